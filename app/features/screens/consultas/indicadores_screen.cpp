/*
 * Builds the indicators dashboard: a gradient header with the user's name and headline figures, a
 * bar of period chips, a date-range button and, for most roles, company and technician filters,
 * then one titled block of KPI tiles and charts for each section the server's "indicadores" object
 * contains. The period and the filters become the query parameters of `cargar`, which tags each
 * request with a sequence number and keeps only the newest answer before `reconstruir` rebuilds
 * the whole content widget. Changes of the consultas, user and company holders feed back into the
 * same rebuild, and the first load waits until the screen has painted once.
 */
#include "screens/consultas/indicadores_screen.h"

#include "providers/consultas_provider.h"
#include "providers/empresa_provider.h"
#include "providers/user_provider.h"
#include "screens/clientes/contexto_clientes.h"
#include "screens/consultas/partes_consultas.h"
#include "screens/consultas/reglas_consultas.h"
#include "screens/pantallas_comun.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/formato.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/disposiciones.h"
#include "widgets/graficos.h"
#include "widgets/iconos.h"
#include "widgets/kpi.h"
#include "widgets/selector_fecha.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace rc = reglas_consultas;

// Holds the screen's coroutine steps as static members; each takes the screen through `Yo` rather
// than `this`, so the step reaches the screen's members only through that handle after every
// await.
struct IndicadoresScreen::Flujos {
    using Yo = Dueno<IndicadoresScreen>;
    // Runs one indicators query; `numero` is the sequence value that `cargar` assigned, used to
    // drop answers that a later load has overtaken.
    static QCoro::Task<> cargar(Yo yo, ParametrosApi parametros, std::uint64_t numero);
    // Asks for the start and then the end of a custom period with two date pickers.
    static QCoro::Task<> elegirRango(Yo yo);
};

namespace {

// Label passed to `lanzarAccion` and to the diagnostic log, so failures of this screen's flows and
// of the company load carry the same prefix.
const QString kEtiquetaIndicadores = QStringLiteral("INDICADORES: ");
// The accent colours of tiles, charts and compact rows; sections reuse them, so equal colours do
// not mean related figures.
const QColor kAzulIndicadores(0x1565C0);
const QColor kVerdeIndicadores(0x2E7D32);
const QColor kNaranjaIndicadores(0xEF6C00);
const QColor kMoradoIndicadores(0x6A1B9A);
const QColor kTurquesaIndicadores(0x00838F);
const QColor kRojoIndicadores(0xC62828);
const QColor kGrisAzulIndicadores(0x455A64);

// Two items side by side in equal halves from `ParIndicadores::kAnchoLadoALado` of width on, else
// stacked; 12 apart either way.
class DisposicionParIndicadores : public DisposicionColocada {
public:
    using DisposicionColocada::DisposicionColocada;
    // Only the horizontal direction expands; the height follows from the width through `colocar`.
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    // Hints at the narrowest side-by-side width, with the height the pair would need there.
    QSize sizeHint() const override { return QSize(ParIndicadores::kAnchoLadoALado, heightForWidth(ParIndicadores::kAnchoLadoALado)); }
    // A zero minimum lets the pair shrink below the threshold, which is what switches it to the
    // stacked arrangement.
    QSize minimumSize() const override { return QSize(0, 0); }

private:
    // Computes the pair's height for `rect` and, only when `aplicar` is set, also moves the two
    // items; the same code thus serves both height-for-width queries and real placement.
    int colocar(const QRect& rect, bool aplicar) const override {
        constexpr int kEspacio = 12;
        // Any count other than two places nothing and reports zero height.
        if (_items.size() != 2) return 0;
        if (rect.width() >= ParIndicadores::kAnchoLadoALado) {
            // Example: 813 wide gives (813 - 12) / 2 = 400 for the first item, and the second gets
            // 813 - 400 - 12 = 401, so the odd pixel goes to the right-hand item and the pair
            // fills the row exactly.
            const int ancho = (rect.width() - kEspacio) / 2;
            // Both halves get the taller of the two heights, so side-by-side cards line up at top
            // and bottom.
            const int alto = std::max(_items[0]->heightForWidth(ancho), _items[1]->heightForWidth(ancho));
            if (aplicar) {
                _items[0]->setGeometry(QRect(rect.left(), rect.top(), ancho, alto));
                _items[1]->setGeometry(QRect(rect.left() + ancho + kEspacio, rect.top(), rect.width() - ancho - kEspacio, alto));
            }
            return alto;
        }
        // Stacked: each item is asked for its height at the full width.
        const int alto0 = _items[0]->heightForWidth(rect.width());
        const int alto1 = _items[1]->heightForWidth(rect.width());
        if (aplicar) {
            _items[0]->setGeometry(QRect(rect.left(), rect.top(), rect.width(), alto0));
            _items[1]->setGeometry(QRect(rect.left(), rect.top() + alto0 + kEspacio, rect.width(), alto1));
        }
        // Example: heights 120 and 200 give 120 + 12 + 200 = 332.
        return alto0 + kEspacio + alto1;
    }
};

// The value of `clave` in `seccion` (none when missing).
const Json* valorDe(const Json& seccion, std::string_view clave) { return rc::miembroPresente(seccion, clave); }

// Wraps a KPI card and names it "kpi:" plus its title, so tiles with the same title share that
// object name.
QWidget* tile(const QString& titulo, const QString& valor, Icono cual, const QColor& color,
              const std::optional<QString>& nota = std::nullopt) {
    auto* t = new TarjetaKpi(titulo, valor, icono(cual), color, nota);
    t->setObjectName(QStringLiteral("kpi:") + titulo);
    return t;
}

// A tile whose value is the section's `clave` formatted by `rc::valorIndicador`; a missing key
// hands it a null pointer, leaving the placeholder to that formatter.
QWidget* tileDe(const Json& seccion, const QString& titulo, std::string_view clave, Icono cual, const QColor& color) {
    return tile(titulo, rc::valorIndicador(valorDe(seccion, clave)), cual, color);
}

// A bar chart of the series under `clave`; a missing series becomes an empty Json, so the chart is
// still built, just with no points from the data.
QWidget* barras(const Json& seccion, const QString& titulo, std::string_view clave, const QColor& color) {
    const Json* serie = valorDe(seccion, clave);
    auto* g = new GraficoBarras(titulo, PuntoGrafico::desde(serie ? *serie : Json()), color);
    g->setObjectName(QStringLiteral("grafico:") + titulo);
    return g;
}

// Puts two widgets into a `ParIndicadores`, which takes them into its own layout.
QWidget* par(QWidget* a, QWidget* b) { return new ParIndicadores(a, b); }

// The section's "nota" text as a grey note, with `notaGris`'s flag set as the function's name
// indicates.
QWidget* notaCursiva(const Json& seccion) {
    return partes_consultas::notaGris(rc::texto(seccion, "nota"), true);
}

// A compact row of the administration lists: an icon and two lines.
QWidget* filaCompacta(Icono cual, const QColor& color, const QString& primera, const QString& segunda) {
    // The object name is the same for every compact row, unlike tiles and charts.
    auto* fila = new QWidget;
    fila->setObjectName(QStringLiteral("filaCompacta"));
    auto* disposicion = new QHBoxLayout(fila);
    disposicion->setContentsMargins(4, 4, 4, 4);
    disposicion->setSpacing(10);
    // Top alignment keeps the 20-pixel icon beside the first line when the two text lines wrap.
    disposicion->addWidget(new IconoTenido(icono(cual), 20, color), 0, Qt::AlignTop);
    auto* lineas = new QVBoxLayout;
    lineas->setSpacing(2);
    lineas->addWidget(new TextoAjustado(primera, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal)));
    lineas->addWidget(new TextoAjustado(segunda, fuente(12.5), QColor(colores::grisTextoOscuro)));
    disposicion->addLayout(lineas, 1);
    return fila;
}

// The management banner's large figure with its label below.
QWidget* heroe(const QString& etiqueta, const QString& valor) {
    // Each figure is named "heroe:" plus its label.
    auto* caja = new QWidget;
    caja->setObjectName(QStringLiteral("heroe:") + etiqueta);
    auto* columna = new QVBoxLayout(caja);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(etiquetaTexto(valor, fuente(26, QFont::Bold), Qt::white));
    columna->addWidget(etiquetaTexto(etiqueta, fuente(12.5), QColor(0xBBD0E6)));
    return caja;
}

// A rounded filter pill: the 18-pixel radius is half the 36-pixel minimum height, which gives
// round ends at that height.
QPushButton* botonFiltro(const QString& texto, const QIcon& icono = {}) {
    auto* boton = new QPushButton(icono, texto);
    boton->setCursor(Qt::PointingHandCursor);
    boton->setMinimumHeight(36);
    boton->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #011930; border: 1px solid #CFD8DC; "
                                        "border-radius: 18px; padding: 0 14px; font-weight: 600; }"
                                        "QPushButton:hover { background: #EEF3F8; }"));
    return boton;
}

}  // namespace

// Lays out two widgets with `DisposicionParIndicadores`, switching between side by side and
// stacked by width.
ParIndicadores::ParIndicadores(QWidget* primero, QWidget* segundo, QWidget* padre) : QWidget(padre) {
    auto* disposicion = new DisposicionParIndicadores(this);
    disposicion->addWidget(primero);
    disposicion->addWidget(segundo);
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width tells parent layouts that the height depends on the width given, which is
    // needed because the stacked form is much taller than the side-by-side one.
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
}

// Needs the three holders to outlive it only weakly: they are kept in guarded pointers and each
// use checks them.
IndicadoresScreen::IndicadoresScreen(ConsultasProvider& consultas, UserProvider& usuarios, EmpresaProvider& empresas,
                                     QWidget* padre)
    : QWidget(padre), _consultas(&consultas), _usuarios(&usuarios), _empresas(&empresas) {
    setMinimumSize(1, 1);
    const QDateTime ahora = FechaHora::ahora().aQDateTime();
    // The starting period runs from 1 January of the current year at midnight until now.
    _desde = QDateTime(QDate(ahora.date().year(), 1, 1), QTime(0, 0));
    _hasta = ahora;

    QVBoxLayout* disposicion = prepararPantalla(this, QStringLiteral("indicadoresScreen"));
    _recargar = new QAction(icono(Icono::actualizar), QStringLiteral("Actualizar"), this);
    // The title bar's refresh action reruns the query with the current period and filters.
    connect(_recargar, &QAction::triggered, this, &IndicadoresScreen::cargar);
    _barraTitulo = new BarraTitulo(tituloPara(rolActual()), {_recargar});
    disposicion->addWidget(_barraTitulo);
    _barra = barraOcupado();
    _barra->setVisible(false);
    disposicion->addWidget(_barra);
    disposicion->addWidget(paginaDesplazable(_columna, QStringLiteral("paginaIndicadores")), 1);
    // The stretch stays last; `reconstruir` inserts the content at index 0 so it always sits above
    // it.
    _columna->addStretch(1);

    // A change of the user can alter both the title and the header, the filters and the technician
    // list, so it rebuilds; a change of companies only affects the filter list.
    connect(&consultas, &ConsultasProvider::cambiado, this, &IndicadoresScreen::alCambiarConsultas);
    connect(&usuarios, &UserProvider::cambiado, this, [this] {
        actualizarTitulo();
        reconstruir();
    });
    connect(&empresas, &EmpresaProvider::cambiado, this, &IndicadoresScreen::reconstruir);
    // Builds header and filters at once, before any answer, so the screen is usable while the
    // first load is pending.
    reconstruir();
}

// None when the user holder is gone or no user is signed in.
std::optional<UserRole> IndicadoresScreen::rolActual() const {
    if (!_usuarios || !_usuarios->usuarioActual()) return std::nullopt;
    return _usuarios->usuarioActual()->rol;
}

// A missing role compares unequal to `gerencia`, so it gets the plain "Indicadores" title.
QString IndicadoresScreen::tituloPara(const std::optional<UserRole>& rol) {
    return rol == UserRole::gerencia ? QStringLiteral("Tablero ejecutivo") : QStringLiteral("Indicadores");
}

QString IndicadoresScreen::lineaEncabezadoPara(const std::optional<UserRole>& rol) {
    return rol == UserRole::gerencia ? QStringLiteral("Estado general de la operación") : QStringLiteral("Mis indicadores");
}

// Filters show with no role and for every role except technician, logistics and commercial.
bool IndicadoresScreen::conFiltros(const std::optional<UserRole>& rol) {
    return !rol || (*rol != UserRole::tecnico && *rol != UserRole::logistica && *rol != UserRole::comercial);
}

// Linear search over the chips of the latest rebuild; nullptr for an unknown type.
QPushButton* IndicadoresScreen::chip(const QString& tipo) const {
    for (const auto& [clave, boton] : _chips) {
        if (clave == tipo) return boton;
    }
    return nullptr;
}

// The first paint only flips `_pintada`; later paints change nothing.
void IndicadoresScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the company list from the local table, then the first load.
    QTimer::singleShot(0, this, [this] {
        if (_empresas) {
            try {
                _empresas->cargarEmpresas();
            } catch (const std::exception& e) {
                diagnostico::error(diagnostico::categoria::consultas(), kEtiquetaIndicadores,
                                   QStringLiteral("no se pudieron cargar las empresas: "), e);
            }
        }
        cargar();
    });
}

// Dates go as the first ten characters of the ISO form, e.g. "yyyy-MM-dd" with time dropped; the
// company and technician ids are sent only when set, so an empty id means no filter.
ParametrosApi IndicadoresScreen::parametros() const {
    ParametrosApi p{{QStringLiteral("desde"), _desde.toString(Qt::ISODate).left(10)},
                    {QStringLiteral("hasta"), _hasta.toString(Qt::ISODate).left(10)}};
    if (!_empresaId.isEmpty()) p.append({QStringLiteral("empresa_id"), _empresaId});
    if (!_tecnicoId.isEmpty()) p.append({QStringLiteral("tecnico_id"), _tecnicoId});
    return p;
}

void IndicadoresScreen::cargar() {
    if (!_consultas) return;
    // Each load takes the next sequence number; the parameters are copied now, so later filter
    // changes do not alter a query in flight.
    const std::uint64_t numero = ++_secuencia;
    lanzarAccion(this, [p = parametros(), numero](Flujos::Yo yo) { return Flujos::cargar(yo, p, numero); }, kEtiquetaIndicadores);
}

QCoro::Task<> IndicadoresScreen::Flujos::cargar(Yo yo, ParametrosApi parametros, std::uint64_t numero) {
    auto consulta = yo->_consultas->indicadores(parametros);
    // The answer may be empty; it still replaces the previous one below, so a failed load leaves
    // no stale figures and the error block can appear.
    std::optional<ResultadoConsulta> resultado = co_await yo(std::move(consulta));
    exigirMostrada(yo);
    // A later load was started meanwhile: its answer is the one to show.
    if (numero != yo->_secuencia) co_return;
    yo->_resultado = std::move(resultado);
    yo->reconstruir();
}

// Sets the period from a chip type through `rc::periodo` relative to now, rebuilds so the range
// button shows the new dates at once, then queries.
void IndicadoresScreen::elegirPeriodo(const QString& tipo) {
    const auto [desde, hasta] = rc::periodo(tipo, FechaHora::ahora().aQDateTime());
    _desde = desde;
    _hasta = hasta;
    reconstruir();
    cargar();
}

// Both ends are stored at midnight; only their dates reach the query.
void IndicadoresScreen::establecerRango(QDate desde, QDate hasta) {
    _desde = QDateTime(desde, QTime(0, 0));
    _hasta = QDateTime(hasta, QTime(0, 0));
    reconstruir();
    cargar();
}

// No rebuild here: the list already shows the choice, and the load's own rebuild reselects it
// through `findData`.
void IndicadoresScreen::elegirEmpresa(const QString& id) {
    _empresaId = id;
    cargar();
}

void IndicadoresScreen::elegirTecnico(const QString& id) {
    _tecnicoId = id;
    cargar();
}

// Starts the two-step date choice as a screen flow.
void IndicadoresScreen::elegirRango() {
    lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::elegirRango(yo); }, kEtiquetaIndicadores);
}

QCoro::Task<> IndicadoresScreen::Flujos::elegirRango(Yo yo) {
    const QDate primero(2020, 1, 1);
    const QDate ultimo(2100, 1, 1);
    // The start picker opens on the current start and allows dates from 2020 up to 2100.
    auto inicio = elegirFecha(&yo.objeto(), yo->_desde.date(), primero, ultimo, QStringLiteral("Inicio del periodo"));
    const std::optional<QDate> desde = co_await std::move(inicio);
    exigirMostrada(yo);
    // Cancelling either picker ends the flow and leaves the period unchanged.
    if (!desde) co_return;
    // The end picker cannot go before the chosen start and opens on the current end, or on the
    // start when the end is earlier.
    auto fin = elegirFecha(&yo.objeto(), std::max(yo->_hasta.date(), *desde), *desde, ultimo, QStringLiteral("Fin del periodo"));
    const std::optional<QDate> hasta = co_await std::move(fin);
    exigirMostrada(yo);
    if (!hasta) co_return;
    yo->establecerRango(*desde, *hasta);
}

void IndicadoresScreen::alCambiarConsultas() {
    // The busy bar follows the holder's loading flag on every change.
    const bool cargando = _consultas && _consultas->cargando();
    _barra->setVisible(cargando);
    std::optional<QString> error;
    if (_consultas) error = _consultas->error();
    // The error block shows only without an answer; it changes with the holder's error text.
    if (!_resultado && error != _errorMostrado) reconstruir();
}

// Replaces the title bar rather than retitling it: the new bar is inserted at the top before the
// old one is removed, and the same refresh action moves to it.
void IndicadoresScreen::actualizarTitulo() {
    const QString titulo = tituloPara(rolActual());
    // An unchanged title keeps the current bar.
    if (_barraTitulo->titulo() == titulo) return;
    auto* nueva = new BarraTitulo(titulo, {_recargar});
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, nueva);
    retirarPartes(layout(), {_barraTitulo});
    _barraTitulo = nueva;
}

// Rebuilds everything below the title bar from the current result, error, role, period and
// filters.
void IndicadoresScreen::reconstruir() {
    // Records the error now so `alCambiarConsultas` can tell whether the shown error block is out
    // of date.
    _errorMostrado = _consultas ? _consultas->error() : std::nullopt;
    // The old content and every widget in it, including chips and filter lists, is retired before
    // new ones are made.
    if (_contenido) retirarPartes(_columna, {_contenido});
    _contenido = new QWidget;
    _contenido->setObjectName(QStringLiteral("contenidoIndicadores"));
    auto* columna = new QVBoxLayout(_contenido);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(14);
    _columna->insertWidget(0, _contenido);
    columna->addWidget(encabezado());
    columna->addWidget(barraFiltros());
    // Section titles are gathered afresh by `agregarSecciones`.
    _secciones.clear();
    if (_resultado) {
        // An answer brings the sync banner, which reflects whether it came from the cache,
        // followed by the sections.
        columna->addWidget(new BannerSincronizacion(0, {}, _resultado->desdeCache));
        agregarSecciones(columna);
    } else if (_errorMostrado) {
        // With no answer but an error text, an offline empty state shows that text; with neither,
        // only header and filters remain.
        columna->addWidget(new EstadoVacio(icono(Icono::sinConexion), *_errorMostrado));
    }
}

// The header band: a role line, the user's name and, when the answer has a summary, the large
// figures.
QWidget* IndicadoresScreen::encabezado() {
    auto* banda = new BandaDegradada(QColor(0x0D47A1), true);
    banda->setObjectName(QStringLiteral("encabezadoIndicadores"));
    auto* columna = new QVBoxLayout(banda);
    columna->setContentsMargins(20, 18, 20, 18);
    columna->setSpacing(4);
    const std::optional<UserRole> rol = rolActual();
    auto* linea = etiquetaTexto(lineaEncabezadoPara(rol), fuente(13), QColor(0xBBD0E6));
    linea->setObjectName(QStringLiteral("lineaEncabezado"));
    columna->addWidget(linea);
    const QString nombre = _usuarios && _usuarios->usuarioActual() ? _usuarios->usuarioActual()->nombre : QString();
    auto* titulo = new TextoAjustado(nombre, fuente(22, QFont::Bold), Qt::white);
    titulo->setObjectName(QStringLiteral("nombreEncabezado"));
    columna->addWidget(titulo);
    // Without an answer the summary lookup runs on an empty object, so no figures appear.
    const Json indicadores = _resultado ? rc::objeto(_resultado->datos, "indicadores") : Json::object();
    const Json* resumen = json::miembro(indicadores, "resumen");
    // Figures show only for a non-empty summary object.
    if (resumen && resumen->is_object() && !resumen->empty()) {
        auto* heroes = new QWidget;
        heroes->setObjectName(QStringLiteral("heroes"));
        auto* fila = new DisposicionFlujo(Qt::AlignLeft, 36, heroes);
        fila->setContentsMargins(0, 10, 0, 0);
        fila->addWidget(heroe(QStringLiteral("Servicios"), rc::valorIndicador(valorDe(*resumen, "total_servicios"))));
        fila->addWidget(heroe(QStringLiteral("Realizados"), rc::valorIndicador(valorDe(*resumen, "realizados"))));
        fila->addWidget(heroe(QStringLiteral("Pendientes"), rc::valorIndicador(valorDe(*resumen, "pendientes"))));
        // The laboratory figure is added only when the summary carries a non-null value for it.
        if (rc::presenteNoNulo(*resumen, "equipos_laboratorio")) {
            fila->addWidget(heroe(QStringLiteral("En laboratorio"), rc::valorIndicador(valorDe(*resumen, "equipos_laboratorio"))));
        }
        fila->addWidget(heroe(QStringLiteral("Certificados"), rc::valorIndicador(valorDe(*resumen, "certificados_emitidos"))));
        columna->addWidget(heroes);
    }
    return banda;
}

// Rebuilds the chips, the period button and, for roles that allow them, the company and technician
// lists.
QWidget* IndicadoresScreen::barraFiltros() {
    auto* barra = new QWidget;
    barra->setObjectName(QStringLiteral("filtrosIndicadores"));
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 10, barra);
    flujo->setContentsMargins(0, 0, 0, 0);
    // Chip pointers from the previous rebuild are dropped, since their widgets were retired with
    // the old content.
    _chips.clear();
    for (const auto& [tipo, texto] : {std::pair{QStringLiteral("mes"), QStringLiteral("Este mes")},
                                      std::pair{QStringLiteral("trimestre"), QStringLiteral("Trimestre")},
                                      std::pair{QStringLiteral("anio"), QStringLiteral("Año")}}) {
        auto* boton = botonFiltro(texto);
        boton->setObjectName(QStringLiteral("chip:") + tipo);
        // Each chip captures its type by value, so the handler stays valid after the loop ends.
        connect(boton, &QPushButton::clicked, this, [this, tipo] { elegirPeriodo(tipo); });
        flujo->addWidget(boton);
        _chips.append({tipo, boton});
    }
    // The range button shows the current start and end dates.
    _periodoBoton = botonFiltro(formatoFecha(FechaHora::desdeQDateTime(_desde)) + QStringLiteral(" – ") +
                                    formatoFecha(FechaHora::desdeQDateTime(_hasta)),
                                icono(Icono::calendario));
    _periodoBoton->setObjectName(QStringLiteral("botonPeriodo"));
    connect(_periodoBoton, &QPushButton::clicked, this, &IndicadoresScreen::elegirRango);
    flujo->addWidget(_periodoBoton);

    // Null pointers mark absent lists for roles without filters; the list handlers check them.
    _empresasLista = _tecnicosLista = nullptr;
    if (conFiltros(rolActual())) {
        _empresasLista = new QComboBox;
        _empresasLista->setObjectName(QStringLiteral("filtroEmpresa"));
        _empresasLista->setFixedWidth(240);
        // The first entry carries an empty id, which `parametros` leaves out of the query.
        _empresasLista->addItem(QStringLiteral("Todas"), QString());
        if (_empresas) {
            for (const EmpresaModel& e : _empresas->empresas()) {
                // Companies without an id cannot be filtered on and are skipped.
                if (!e.id) continue;
                _empresasLista->addItem(e.nombre, *e.id);
                // The name also goes into the tooltip, since the list is a fixed 240 pixels wide.
                _empresasLista->setItemData(_empresasLista->count() - 1, e.nombre, Qt::ToolTipRole);
            }
        }
        // `findData` gives -1 when the stored id is not in the list; `max` turns that into 0, the
        // "Todas" entry, while `_empresaId` itself stays as it was.
        _empresasLista->setCurrentIndex(std::max(0, _empresasLista->findData(_empresaId)));
        // `activated` fires on the user's choice only, not on the `setCurrentIndex` calls made
        // here during rebuilds, so rebuilding does not start a new load.
        connect(_empresasLista, &QComboBox::activated, this,
                [this](int i) { elegirEmpresa(_empresasLista ? _empresasLista->itemData(i).toString() : QString()); });
        flujo->addWidget(conEtiqueta(QStringLiteral("Empresa"), _empresasLista, 2));

        _tecnicosLista = new QComboBox;
        _tecnicosLista->setObjectName(QStringLiteral("filtroTecnico"));
        _tecnicosLista->setFixedWidth(220);
        _tecnicosLista->addItem(QStringLiteral("Todos"), QString());
        if (_usuarios) {
            // Technicians come from the holder's list of users for services, keyed by their id.
            for (const UserModel& u : _usuarios->usuariosParaServicios()) _tecnicosLista->addItem(u.nombre, u.id);
        }
        _tecnicosLista->setCurrentIndex(std::max(0, _tecnicosLista->findData(_tecnicoId)));
        connect(_tecnicosLista, &QComboBox::activated, this,
                [this](int i) { elegirTecnico(_tecnicosLista ? _tecnicosLista->itemData(i).toString() : QString()); });
        flujo->addWidget(conEtiqueta(QStringLiteral("Técnico"), _tecnicosLista, 2));
    }
    return barra;
}

// Called only when an answer is held; each section appears only when its key exists in
// "indicadores", in the fixed order below.
void IndicadoresScreen::agregarSecciones(QVBoxLayout* columna) {
    const Json* indicadores = json::miembro(_resultado->datos, "indicadores");
    // An answer without an "indicadores" object adds nothing after the banner.
    if (!indicadores || !indicadores->is_object()) return;
    const auto seccion = [&](std::string_view clave) { return rc::objeto(*indicadores, clave); };
    // Adds a section heading and records its text in `_secciones`; the two subheadings of the
    // administration block are added directly and are not recorded.
    const auto titulo = [&](const QString& texto, Icono cual) {
        columna->addWidget(new TituloSeccion(texto, icono(cual)));
        _secciones << texto;
    };

    if (indicadores->contains("resumen")) {
        const Json s = seccion("resumen");
        titulo(QStringLiteral("Resumen general"), Icono::tablero);
        // Five tiles always show; the three after them only when the server sends a non-null
        // value.
        QList<QWidget*> t = {tileDe(s, QStringLiteral("Servicios agendados"), "agendados", Icono::calendario, kAzulIndicadores),
                             tileDe(s, QStringLiteral("En proceso"), "en_proceso", Icono::reloj, kNaranjaIndicadores),
                             tileDe(s, QStringLiteral("Realizados"), "realizados", Icono::exito, kVerdeIndicadores),
                             tileDe(s, QStringLiteral("Reprogramados"), "reprogramados", Icono::restablecer, kMoradoIndicadores),
                             tileDe(s, QStringLiteral("Vencidos"), "vencidos", Icono::advertencia, kRojoIndicadores)};
        if (rc::presenteNoNulo(s, "pendientes_entrega")) {
            t << tileDe(s, QStringLiteral("Equipos pendientes de entrega"), "pendientes_entrega", Icono::camion, kTurquesaIndicadores);
        }
        if (rc::presenteNoNulo(s, "equipos_enviados")) {
            t << tileDe(s, QStringLiteral("Equipos enviados"), "equipos_enviados", Icono::navegacion, kAzulIndicadores);
        }
        if (rc::presenteNoNulo(s, "calibraciones_en_proceso")) {
            t << tileDe(s, QStringLiteral("Calibraciones acreditadas en proceso"), "calibraciones_en_proceso", Icono::premio,
                        kGrisAzulIndicadores);
        }
        columna->addWidget(new RejillaKpi(t));
    }
    if (indicadores->contains("productividad")) {
        const Json s = seccion("productividad");
        titulo(QStringLiteral("Productividad"), Icono::tecnico);
        if (rc::presenteNoNulo(s, "tiempo_promedio_horas")) {
            columna->addWidget(tileDe(s, QStringLiteral("Tiempo promedio de atención (horas)"), "tiempo_promedio_horas", Icono::reloj,
                                      kAzulIndicadores));
        }
        const Json* porMes = valorDe(s, "por_mes");
        auto* columnas = new GraficoColumnas(QStringLiteral("Servicios por mes"), PuntoGrafico::desde(porMes ? *porMes : Json()),
                                             kAzulIndicadores);
        columnas->setObjectName(QStringLiteral("grafico:Servicios por mes"));
        columna->addWidget(columnas);
        columna->addWidget(par(barras(s, QStringLiteral("Servicios por técnico"), "por_tecnico", kVerdeIndicadores),
                               barras(s, QStringLiteral("Servicios por estado"), "por_estado", kNaranjaIndicadores)));
        const Json* porEmpresa = valorDe(s, "por_empresa");
        // The company and site charts show together, only when the company series is a non-empty
        // array; the site series alone does not decide it.
        if (porEmpresa && porEmpresa->is_array() && !porEmpresa->empty()) {
            columna->addWidget(par(barras(s, QStringLiteral("Servicios por empresa (top 10)"), "por_empresa", kMoradoIndicadores),
                                   barras(s, QStringLiteral("Servicios por sede (top 10)"), "por_sede", kTurquesaIndicadores)));
        }
    }
    if (indicadores->contains("laboratorio")) {
        const Json s = seccion("laboratorio");
        titulo(QStringLiteral("Laboratorio"), Icono::laboratorio);
        columna->addWidget(new RejillaKpi(
            {tileDe(s, QStringLiteral("Equipos recibidos en el periodo"), "recibidos_periodo", Icono::instrumento, kMoradoIndicadores),
             tileDe(s, QStringLiteral("Pendientes de Logística"), "pendientes_logistica", Icono::camion, kNaranjaIndicadores),
             tileDe(s, QStringLiteral("Permanencia promedio (días)"), "tiempo_promedio_dias", Icono::reloj, kAzulIndicadores)}));
        columna->addWidget(barras(s, QStringLiteral("Equipos por estado (recepción, diagnóstico, intervención, certificación…)"),
                                  "por_estado", kMoradoIndicadores));
    }
    if (indicadores->contains("logistica")) {
        const Json s = seccion("logistica");
        titulo(QStringLiteral("Logística"), Icono::camion);
        columna->addWidget(new RejillaKpi(
            {tileDe(s, QStringLiteral("Pendientes de recepción"), "pendientes_recepcion", Icono::bandeja, kNaranjaIndicadores),
             tileDe(s, QStringLiteral("Pendientes de envío"), "pendientes_envio", Icono::camion, kAzulIndicadores),
             tileDe(s, QStringLiteral("Entregas pendientes de cierre"), "pendientes_cierre", Icono::reloj, kMoradoIndicadores),
             tileDe(s, QStringLiteral("Enviados en el periodo"), "enviados_periodo", Icono::navegacion, kVerdeIndicadores)}));
        columna->addWidget(par(barras(s, QStringLiteral("Envíos por transportadora"), "por_transportadora", kAzulIndicadores),
                               barras(s, QStringLiteral("Procesos por estado"), "por_estado", kNaranjaIndicadores)));
    }
    if (indicadores->contains("calidad")) {
        const Json s = seccion("calidad");
        titulo(QStringLiteral("Calidad"), Icono::exito);
        columna->addWidget(new RejillaKpi(
            {tileDe(s, QStringLiteral("Informes generados"), "informes_generados", Icono::articulo, kAzulIndicadores),
             tileDe(s, QStringLiteral("Requieren revisión en laboratorio"), "requieren_revision_laboratorio", Icono::laboratorio,
                    kMoradoIndicadores),
             tileDe(s, QStringLiteral("Servicios con novedades"), "servicios_con_novedades", Icono::reporteProblema, kNaranjaIndicadores),
             tileDe(s, QStringLiteral("Procesos pendientes"), "procesos_pendientes", Icono::reloj, kGrisAzulIndicadores),
             tileDe(s, QStringLiteral("Certificados editados (reprocesos)"), "certificados_editados", Icono::lapiz, kTurquesaIndicadores),
             tileDe(s, QStringLiteral("Equipos fuera de servicio"), "equipos_fuera_de_servicio", Icono::error, kRojoIndicadores)}));
        columna->addWidget(barras(s, QStringLiteral("Certificados emitidos por tipo"), "certificados_por_plantilla", kVerdeIndicadores));
    }
    if (indicadores->contains("empresas")) {
        const Json s = seccion("empresas");
        titulo(QStringLiteral("Empresas"), Icono::edificio);
        columna->addWidget(tileDe(s, QStringLiteral("Empresas atendidas en el periodo"), "atendidas", Icono::edificio, kAzulIndicadores));
        columna->addWidget(par(barras(s, QStringLiteral("Empresas con más servicios"), "top", kAzulIndicadores),
                               barras(s, QStringLiteral("Servicios por ubicación"), "por_ciudad", kTurquesaIndicadores)));
    }
    if (indicadores->contains("inventario")) {
        const Json s = seccion("inventario");
        titulo(QStringLiteral("Inventario y costos"), Icono::cajas);
        columna->addWidget(new RejillaKpi(
            {tileDe(s, QStringLiteral("Repuestos consumidos (unidades)"), "consumo_unidades", Icono::cajas, kAzulIndicadores),
             tile(QStringLiteral("Costo de repuestos"), rc::dinero(valorDe(s, "costo_repuestos")), Icono::cotizacion, kVerdeIndicadores),
             tile(QStringLiteral("Costo de calibración externa"), rc::dinero(valorDe(s, "costo_calibracion_externa")), Icono::cotizacion,
                  kMoradoIndicadores)}));
        if (rc::presenteNoNulo(s, "nota")) columna->addWidget(notaCursiva(s));
        columna->addWidget(par(barras(s, QStringLiteral("Repuestos más utilizados"), "top_repuestos", kNaranjaIndicadores),
                               barras(s, QStringLiteral("Consumo por técnico"), "consumo_por_tecnico", kAzulIndicadores)));
    }
    if (indicadores->contains("comercial")) {
        const Json s = seccion("comercial");
        titulo(QStringLiteral("Mis solicitudes"), Icono::formulario);
        columna->addWidget(par(barras(s, QStringLiteral("Solicitudes de ingreso por estado"), "solicitudes_ingreso", kAzulIndicadores),
                               barras(s, QStringLiteral("Calibraciones acreditadas por estado"), "calibraciones", kMoradoIndicadores)));
    }
    if (indicadores->contains("administracion")) {
        const Json s = seccion("administracion");
        titulo(QStringLiteral("Supervisión técnica (SuperAdministrador)"), Icono::escudo);
        const Json integridad = rc::objeto(s, "integridad_consecutivos");
        const Json* duplicados = json::miembro(integridad, "srv_duplicados");
        // Counts the duplicate entries only when they are an array; anything else counts as zero.
        const int nDuplicados = duplicados && duplicados->is_array() ? static_cast<int>(duplicados->size()) : 0;
        const Json* ultimoSrv = valorDe(integridad, "ultimo_srv");
        const Json* sinConsecutivo = valorDe(integridad, "servicios_sin_consecutivo");
        // Example: last "SRV-120" and 2 without number read "Último SRV-120 · sin consecutivo: 2";
        // missing or null values read "—" and "0".
        const QString notaIntegridad =
            QStringLiteral("Último ") + (ultimoSrv && !ultimoSrv->is_null() ? json::textoForma(*ultimoSrv) : QStringLiteral("—")) +
            QStringLiteral(" · sin consecutivo: ") +
            (sinConsecutivo && !sinConsecutivo->is_null() ? json::textoForma(*sinConsecutivo) : QStringLiteral("0"));
        // Text of an integrity value, or `defecto` when it is missing or null.
        const auto textoO = [&](std::string_view clave, const QString& defecto) {
            const Json* v = valorDe(integridad, clave);
            return v && !v->is_null() ? json::textoForma(*v) : defecto;
        };
        columna->addWidget(new RejillaKpi(
            {tileDe(s, QStringLiteral("Usuarios activos"), "usuarios_activos", Icono::personas, kAzulIndicadores),
             tileDe(s, QStringLiteral("Sesiones activas"), "sesiones_activas", Icono::dispositivos, kTurquesaIndicadores),
             tileDe(s, QStringLiteral("Permisos denegados (7 días)"), "permisos_denegados_7d", Icono::candado, kNaranjaIndicadores),
             tileDe(s, QStringLiteral("Operaciones sincronizadas hoy"), "operaciones_sincronizadas_hoy", Icono::sincronizar,
                    kVerdeIndicadores),
             tile(QStringLiteral("Integridad de consecutivos SRV"),
                  nDuplicados > 0 ? QString::number(nDuplicados) + QStringLiteral(" duplicados") : QStringLiteral("OK"),
                  nDuplicados > 0 ? Icono::error : Icono::exito, nDuplicados > 0 ? kRojoIndicadores : kVerdeIndicadores,
                  notaIntegridad),
             tile(QStringLiteral("Últimos consecutivos"), textoO("ultimo_cert", QStringLiteral("—")), Icono::documento,
                  kGrisAzulIndicadores,
                  textoO("ultimo_log", QStringLiteral("LOG —")) + QStringLiteral(" · ") + textoO("ultimo_cal", QStringLiteral("CAL —")))}));
        columna->addWidget(par(barras(s, QStringLiteral("Usuarios por rol"), "usuarios_por_rol", kAzulIndicadores),
                               barras(s, QStringLiteral("Notificaciones por estado"), "correos_por_estado", kNaranjaIndicadores)));
        columna->addWidget(new TituloSeccion(QStringLiteral("Notificaciones fallidas"), icono(Icono::correo)));
        const std::vector<FilaConsulta> fallidos = rc::filas(s, "correos_fallidos");
        // An empty list gets a note so the subheading never stands alone.
        if (fallidos.empty()) columna->addWidget(partes_consultas::notaGris(QStringLiteral("Sin notificaciones fallidas.")));
        for (const FilaConsulta& f : fallidos) {
            columna->addWidget(filaCompacta(
                Icono::error, kRojoIndicadores,
                rc::texto(f.datos, "tipo_evento") + QStringLiteral(" → ") + rc::texto(f.datos, "destinatario_correo"),
                rc::fecha(f.datos, "creado_en", true) + QStringLiteral(" · intentos ") + rc::texto(f.datos, "intentos") +
                    QStringLiteral(" · ") + rc::texto(f.datos, "ultimo_error")));
        }
        columna->addWidget(new TituloSeccion(QStringLiteral("Actividad reciente de usuarios"), icono(Icono::historial)));
        for (const FilaConsulta& f : rc::filas(s, "actividad_reciente")) {
            // Only a result of exactly "ok" gets the green success icon; any other result,
            // including an empty one, gets the orange warning.
            const bool ok = rc::texto(f.datos, "resultado") == u"ok";
            columna->addWidget(filaCompacta(ok ? Icono::exito : Icono::advertencia, ok ? kVerdeIndicadores : kNaranjaIndicadores,
                                            rc::texto(f.datos, "usuario_texto") + QStringLiteral(" · ") +
                                                humanizar(rc::texto(f.datos, "evento")),
                                            rc::fecha(f.datos, "ocurrido_en", true)));
        }
        if (rc::presenteNoNulo(s, "nota")) columna->addWidget(notaCursiva(s));
    }
}

}  // namespace korvan
