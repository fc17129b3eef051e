/*
 * Shows one person's assigned spare parts, with a loading page and a content page stacked under a
 * title bar that carries "Actualizar". The content page holds a header card, a row of two KPI
 * tiles and a card with the balance table and its two buttons. The three actions (load,
 * assignment, damaged parts) run as coroutines in Flujos, each started through lanzarAccion. The
 * load awaits the general stock, reads the person's balances and takes a copy of the stock, and
 * then mostrarDatos rebuilds the tiles and rows from `_saldos` and `_indice`. `_cargando` decides
 * which page shows, and `_serieCarga` lets only the newest load write its result.
 */
#include "screens/inventario/inventario_repuestos_tecnico_screen.h"

#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "providers/user_provider.h"
#include "screens/inventario/dialogos_inventario_tecnico.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/segundo_plano.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/kpi.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>

namespace korvan {

namespace ri = reglas_inventario;
namespace rt = reglas_inventario_tecnico;
using rt::FilaSaldo;

// The coroutines behind the screen's actions. Each one takes the screen as `Yo` and reaches its
// members through `yo->` and `yo.objeto()`.
struct InventarioRepuestosTecnicoScreen::Flujos {
    using Yo = Dueno<InventarioRepuestosTecnicoScreen>;
    static QCoro::Task<> cargar(Yo yo);
    static QCoro::Task<> agregar(Yo yo);
    static QCoro::Task<> daniados(Yo yo);
    static QCoro::Task<> error(Yo yo, QString texto);
};

namespace {

// The tag that all three actions pass to lanzarAccion.
const QString kEtiquetaSaldos = QStringLiteral("INVENTARIO TÉCNICO: ");
// The widest the centred content column may grow.
constexpr int kAnchoColumnaSaldos = 1100;
// The REPUESTO column is capped at this width.
constexpr int kAnchoNombreRepuesto = 280;
const QColor kAzulResumen(0x1565C0);
const QColor kVerdeResumen(0x2E7D32);

// Paints the quantity in bold at size 14, which is why the CANTIDAD column asks for anchoExtra.
void pintarCantidadSaldo(QPainter& p, const QRect& caja, const FilaSaldo& fila, const EstadoPintura&) {
    pintarLinea(p, caja, fila.cantidad(), fuente(14, QFont::Bold), QColor(colores::textoPrincipal));
}

// Paints the state text in demi-bold at size 14, in the colour of the part's state.
void pintarEstadoSaldo(QPainter& p, const QRect& caja, const FilaSaldo& fila, const EstadoPintura&) {
    pintarLinea(p, caja, ri::textoEstado(fila.estado()), fuente(14, QFont::DemiBold), ri::colorEstado(fila.estado()));
}

// The room a column painted in `peso` takes beyond its texts in the list's plain cell font, so
// the table's measured widths fit the heavier letters.
int anchoExtraEnPeso(QFont::Weight peso, const QStringList& textos) {
    // Both metrics use size 14, so only the weight differs between them.
    const QFontMetrics plano(fuente(14));
    const QFontMetrics pesado(fuente(14, peso));
    int extra = 0;
    // The widest difference wins. For example, if "00000" measures 40 plain and 44 bold, extra
    // becomes 4 and the function returns 5.
    for (const QString& t : textos) extra = qMax(extra, pesado.horizontalAdvance(t) - plano.horizontalAdvance(t));
    // The extra pixel is added on top of the difference. An empty list returns 1.
    return extra + 1;
}

}  // namespace

// The header shows the name and position passed in here; later changes to the user do not change
// them.
InventarioRepuestosTecnicoScreen::InventarioRepuestosTecnicoScreen(ContextoInventarioTecnico contexto, QString tecnicoId,
                                                                   QString nombre, QString cargo, QWidget* padre)
    : QWidget(padre),
      _contexto(std::move(contexto)),
      _tecnicoId(std::move(tecnicoId)),
      _nombre(std::move(nombre)),
      _cargo(std::move(cargo)) {
    setObjectName(QStringLiteral("inventarioRepuestosTecnicoScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    _actualizar = nuevaAccionActualizar(this, QStringLiteral("Actualizar"));
    // "Actualizar" runs the same load as the first frame does.
    connect(_actualizar, &QAction::triggered, this, &InventarioRepuestosTecnicoScreen::cargarDatos);
    _paginas = paginasBajoBarra(this, QStringLiteral("Inventario de repuestos"), {_actualizar});
    _pagCargando = paginaCargando();
    _pagCargando->setObjectName(QStringLiteral("cargandoSaldos"));
    _pagContenido = construirContenido();
    _paginas->addWidget(_pagCargando);
    _paginas->addWidget(_pagContenido);
    // A change of user only shows or hides the buttons. It does not reload the balances.
    if (_contexto.usuarios) {
        connect(_contexto.usuarios.data(), &UserProvider::cambiado, this, &InventarioRepuestosTecnicoScreen::mostrarBotones);
    }
    // Must come after construirContenido, which created `_filaResumen` and `_lista`. It builds the
    // tiles and an empty table from the still empty `_saldos`.
    mostrarDatos();
    // `_cargando` starts true, so the loading page shows and the action stays busy until the first
    // load ends.
    mostrarEstado();
}

QWidget* InventarioRepuestosTecnicoScreen::construirContenido() {
    auto* pagina = new QWidget;
    // The column is centred, at most kAnchoColumnaSaldos wide, and pinned to the top.
    QWidget* columna = columnaCentrada(pagina, kAnchoColumnaSaldos, Qt::AlignTop);
    auto* partes = new QVBoxLayout(columna);
    partes->setContentsMargins(0, 0, 0, 0);
    partes->setSpacing(16);

    // The header: the person as the screen was opened.
    auto* encabezado = new Tarjeta(14, sombraDeElevacion(1), 16);
    encabezado->setObjectName(QStringLiteral("encabezadoTecnico"));
    auto* fila = new QHBoxLayout;
    fila->setSpacing(16);
    // A 56-pixel badge holding the person icon on blue at 12% opacity.
    fila->addWidget(new Insignia(56, conOpacidad(kAzulResumen, 0.12), kAzulResumen, icono(Icono::persona)), 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto* nombre = etiquetaTexto(_nombre, fuente(22, QFont::Bold), QColor(colores::azulOscuro));
    nombre->setObjectName(QStringLiteral("nombreTecnico"));
    nombre->setWordWrap(true);
    auto* cargo = etiquetaTexto(_cargo, fuente(15), QColor(colores::grisTexto));
    cargo->setObjectName(QStringLiteral("cargoTecnico"));
    cargo->setWordWrap(true);
    textos->addWidget(nombre);
    textos->addWidget(cargo);
    fila->addLayout(textos, 1);
    // The cast relies on the Tarjeta's layout being a QVBoxLayout, as tarjetaInventario also does.
    static_cast<QVBoxLayout*>(encabezado->layout())->addLayout(fila);
    partes->addWidget(encabezado);

    // The two tiles, made again at each load.
    auto* resumen = new QWidget;
    resumen->setObjectName(QStringLiteral("resumenSaldos"));
    // Kept in a member so that mostrarDatos can replace the two tiles at each load.
    _filaResumen = new QHBoxLayout(resumen);
    _filaResumen->setContentsMargins(0, 0, 0, 0);
    _filaResumen->setSpacing(12);
    partes->addWidget(resumen);

    partes->addWidget(tarjetaInventario());
    // The stretch keeps the cards at the top when the page is taller than they are.
    partes->addStretch(1);
    return pagina;
}

QWidget* InventarioRepuestosTecnicoScreen::tarjetaInventario() {
    _tarjetaTabla = new Tarjeta(14, sombraDeElevacion(1), 16);
    _tarjetaTabla->setObjectName(QStringLiteral("tarjetaInventarioAsignado"));
    auto* columna = static_cast<QVBoxLayout*>(_tarjetaTabla->layout());
    columna->setSpacing(16);

    auto* titulo = new QWidget;
    auto* filaTitulo = new QHBoxLayout(titulo);
    filaTitulo->setContentsMargins(0, 0, 0, 0);
    filaTitulo->setSpacing(12);
    filaTitulo->addWidget(new IconoTenido(icono(Icono::cajas), 28, QColor(colores::azulOscuro)), 0, Qt::AlignVCenter);
    auto* lineas = new QVBoxLayout;
    lineas->setSpacing(2);
    lineas->addWidget(etiquetaTexto(QStringLiteral("INVENTARIO ASIGNADO"), fuente(17, QFont::Bold), QColor(colores::azulOscuro)));
    auto* linea = etiquetaTexto(QStringLiteral("Repuestos disponibles para esta persona"), fuente(14), QColor(colores::grisTexto));
    linea->setWordWrap(true);
    lineas->addWidget(linea);
    filaTitulo->addLayout(lineas, 1);

    // The two buttons share one container, so mostrarBotones shows or hides them together.
    _botones = new QWidget;
    _botones->setObjectName(QStringLiteral("botonesInventarioAsignado"));
    auto* filaBotones = new QHBoxLayout(_botones);
    filaBotones->setContentsMargins(0, 0, 0, 0);
    filaBotones->setSpacing(12);
    _agregar = new QPushButton(iconoTenido(icono(Icono::mas), Qt::white), QStringLiteral("Agregar repuesto"));
    _agregar->setObjectName(QStringLiteral("botonAgregarRepuesto"));
    _agregar->setCursor(Qt::PointingHandCursor);
    _daniados = new QPushButton(iconoTenido(icono(Icono::advertencia), QColor(colores::naranjaOscuro)), QStringLiteral("Dañados"));
    _daniados->setObjectName(QStringLiteral("botonDaniados"));
    _daniados->setFlat(true);
    _daniados->setCursor(Qt::PointingHandCursor);
    filaBotones->addWidget(_agregar);
    filaBotones->addWidget(_daniados);
    connect(_agregar, &QPushButton::clicked, this, &InventarioRepuestosTecnicoScreen::agregarRepuesto);
    connect(_daniados, &QPushButton::clicked, this, &InventarioRepuestosTecnicoScreen::mostrarDaniadosPendientes);

    // A plain QBoxLayout rather than a QHBoxLayout, so that disponerCabeceraTabla can flip its
    // direction.
    _cabeceraTabla = new QBoxLayout(QBoxLayout::LeftToRight);
    _cabeceraTabla->setSpacing(12);
    _cabeceraTabla->addWidget(titulo, 1);
    _cabeceraTabla->addWidget(_botones, 0, Qt::AlignVCenter);
    columna->addLayout(_cabeceraTabla);

    Lista::Propiedades p;
    // CANTIDAD and ESTADO are painted in heavier fonts by their pintar functions, so anchoExtra
    // widens them by the gap between the heavy and plain widths. CANTIDAD is measured on a
    // five-digit sample, and ESTADO on the three state texts.
    p.columnas = {
        {.titulo = QStringLiteral("CÓDIGO"), .texto = [](const FilaSaldo& f) { return f.codigo(); }},
        {.titulo = QStringLiteral("REPUESTO"), .texto = [](const FilaSaldo& f) { return f.nombre(); }, .anchoMaximo = kAnchoNombreRepuesto},
        {.titulo = QStringLiteral("MARCA"), .texto = [](const FilaSaldo& f) { return f.marca(); }},
        {.titulo = QStringLiteral("CATEGORÍA"), .texto = [](const FilaSaldo& f) { return f.categoria(); }},
        {.titulo = QStringLiteral("CANTIDAD"), .texto = [](const FilaSaldo& f) { return f.cantidad(); }, .pintar = &pintarCantidadSaldo,
         .anchoExtra = anchoExtraEnPeso(QFont::Bold, {QStringLiteral("00000")})},
        {.titulo = QStringLiteral("ESTADO"),
         .texto = [](const FilaSaldo& f) { return ri::textoEstado(f.estado()); },
         .color = [](const FilaSaldo& f) { return ri::colorEstado(f.estado()); },
         .pintar = &pintarEstadoSaldo,
         .anchoExtra = anchoExtraEnPeso(QFont::DemiBold, {ri::textoEstado(ri::EstadoStock::disponible),
                                                          ri::textoEstado(ri::EstadoStock::bajo),
                                                          ri::textoEstado(ri::EstadoStock::agotado)})},
        {.titulo = QStringLiteral("FECHA"), .texto = [](const FilaSaldo& f) { return f.fecha(); }},
    };
    p.clave = [](const FilaSaldo& f) { return f.clave(); };
    // A table at every width: it scrolls sideways when narrower than its columns.
    p.anchoMinimo = 0;
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaSaldos"));
    columna->addWidget(_lista);
    mantenerAltoDeFilas(_lista);
    // The card's resizes reach eventFilter, which then rearranges the title and the buttons.
    _tarjetaTabla->installEventFilter(this);
    return _tarjetaTabla;
}

bool InventarioRepuestosTecnicoScreen::eventFilter(QObject* objeto, QEvent* evento) {
    // Only resizes of the table card are handled. Every event still goes on to the base filter.
    if (objeto == _tarjetaTabla && evento->type() == QEvent::Resize) disponerCabeceraTabla();
    return QWidget::eventFilter(objeto, evento);
}

void InventarioRepuestosTecnicoScreen::disponerCabeceraTabla() {
    // Null until tarjetaInventario has built the header row.
    if (!_cabeceraTabla) return;
    // From 600 of the card's width the title and the buttons stand side by side.
    const bool lado = _tarjetaTabla->width() >= kAnchoLado;
    // For example, a card 599 wide stacks the buttons under the title, aligned left. At 600 they
    // stand beside it, centred vertically.
    _cabeceraTabla->setDirection(lado ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _cabeceraTabla->setAlignment(_botones, lado ? Qt::AlignVCenter : Qt::AlignLeft);
}

bool InventarioRepuestosTecnicoScreen::puedeAdministrar() const {
    // Needs a user holder, a signed-in user and the permission. If any of these is missing the
    // result is false and the buttons stay hidden.
    return _contexto.usuarios && _contexto.usuarios->usuarioActual() && _contexto.usuarios->puedeAdministrarInventario();
}

std::optional<QString> InventarioRepuestosTecnicoScreen::persona() const {
    // Without a user holder the rule gets nullopt for the current user, and only `_tecnicoId` is
    // left to decide.
    return rt::personaDeLaPantalla(_contexto.usuarios ? _contexto.usuarios->usuarioActual() : std::nullopt, _tecnicoId);
}

QString InventarioRepuestosTecnicoScreen::repuestos() const {
    // Reads back the value label named "valorKpi" inside the tile. It returns an empty string when
    // the tile or the label is missing.
    const auto* valor = _tarjetaRepuestos ? _tarjetaRepuestos->findChild<QLabel*>(QStringLiteral("valorKpi")) : nullptr;
    return valor ? valor->text() : QString();
}

QString InventarioRepuestosTecnicoScreen::unidades() const {
    const auto* valor = _tarjetaUnidades ? _tarjetaUnidades->findChild<QLabel*>(QStringLiteral("valorKpi")) : nullptr;
    return valor ? valor->text() : QString();
}

void InventarioRepuestosTecnicoScreen::mostrarEstado() {
    // The busy state of "Actualizar" follows `_cargando`.
    establecerOcupada(_actualizar, _cargando);
    _paginas->setCurrentWidget(_cargando ? _pagCargando : _pagContenido);
}

void InventarioRepuestosTecnicoScreen::mostrarDatos() {
    // The figures come from the balances of the last successful load.
    const rt::ResumenSaldos resumen = rt::resumirSaldos(_saldos);
    // The old tiles are removed before new ones are made. On the constructor's first call there
    // are none yet, so this is skipped.
    if (_tarjetaRepuestos) retirarPartes(_filaResumen, {_tarjetaRepuestos, _tarjetaUnidades});
    _tarjetaRepuestos = new TarjetaKpi(QStringLiteral("Repuestos"), QString::number(resumen.repuestos), icono(Icono::cajas), kAzulResumen);
    _tarjetaRepuestos->setObjectName(QStringLiteral("resumenRepuestos"));
    _tarjetaUnidades = new TarjetaKpi(QStringLiteral("Unidades"), rt::numeroEntero(resumen.unidades), icono(Icono::tareaHecha), kVerdeResumen);
    _tarjetaUnidades->setObjectName(QStringLiteral("resumenUnidades"));
    // A stretch of 1 on each tile splits the row's width equally.
    _filaResumen->addWidget(_tarjetaRepuestos, 1);
    _filaResumen->addWidget(_tarjetaUnidades, 1);
    // Each balance is joined with its part from the index of the stock copy.
    _lista->establecerFilas(rt::filasSaldos(_saldos, _indice));
    // Permission is checked again on each display, since the user may have changed.
    mostrarBotones();
}

void InventarioRepuestosTecnicoScreen::mostrarBotones() {
    if (_botones) _botones->setVisible(puedeAdministrar());
}

void InventarioRepuestosTecnicoScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // Only the first paint starts a load.
    if (_pintada) return;
    _pintada = true;
    // After the first frame.
    QTimer::singleShot(0, this, &InventarioRepuestosTecnicoScreen::cargarDatos);
}

// All three actions go through lanzarAccion with the same tag.
void InventarioRepuestosTecnicoScreen::cargarDatos() { lanzarAccion(this, &Flujos::cargar, kEtiquetaSaldos); }
void InventarioRepuestosTecnicoScreen::agregarRepuesto() { lanzarAccion(this, &Flujos::agregar, kEtiquetaSaldos); }
void InventarioRepuestosTecnicoScreen::mostrarDaniadosPendientes() { lanzarAccion(this, &Flujos::daniados, kEtiquetaSaldos); }

// --- flows ---

QCoro::Task<> InventarioRepuestosTecnicoScreen::Flujos::error(Yo yo, QString texto) {
    // Shows the text as an error message and waits until it is dismissed.
    auto aviso = mostrarMensaje(&yo.objeto(), texto, {.error = true});
    co_await mostrada(yo, std::move(aviso));
}

QCoro::Task<> InventarioRepuestosTecnicoScreen::Flujos::cargar(Yo yo) {
    // Does nothing once sigueMostrada reports that the screen is no longer shown.
    if (!sigueMostrada(&yo.objeto())) co_return;
    // Each load takes the next number. For example, if load 3 is running and "Actualizar" starts
    // load 4, then when load 3 ends its number no longer matches and it returns without touching
    // anything. `_cargando` stays true until load 4 ends.
    const int serie = ++yo->_serieCarga;
    yo->_cargando = true;
    yo->mostrarEstado();
    // A copy of the context, so that after each await the holders are read from this copy.
    const ContextoInventarioTecnico c = yo->_contexto;
    std::optional<QString> fallo;
    std::vector<InventarioTecnicoModel> saldos;
    std::shared_ptr<const std::vector<InventarioModel>> copia;
    try {
        // Without the stock or balance holder the task is abandoned rather than reported as an
        // error.
        if (!c.inventario || !c.saldos) throw TareaAbandonada();
        // The general stock from the table, in slices: a long stock does not hold the window.
        auto carga = c.inventario->cargarInventarioPorTramos();
        co_await mostrada(yo, std::move(carga));
        // Checked again because the holders may be gone after the await.
        if (!c.inventario || !c.saldos) throw TareaAbandonada();
        // A screen with no person asks for the balances of an empty id.
        saldos = c.saldos->obtenerPorTecnico(yo->persona().value_or(QString()));
        // The copy is taken after the load in slices has finished, so it includes what was loaded.
        copia = c.inventario->instantanea();
    } catch (const TareaAbandonada&) {
        // Abandonment goes on up. Any other exception becomes the text shown to the user.
        throw;
    } catch (...) {
        fallo = textoForma(std::current_exception());
    }
    // A later load took over: its result is the one shown.
    if (serie != yo->_serieCarga) co_return;
    // Only the newest load clears `_cargando`.
    yo->_cargando = false;
    if (fallo) {
        // The previous lists stay.
        yo->mostrarEstado();
        // Shows the loading failure as an error message and waits for it, leaving the previous
        // balances on screen.
        auto aviso = error(yo, QStringLiteral("No fue posible cargar el inventario: ") + *fallo);
        co_await std::move(aviso);
        co_return;
    }
    // The balances are replaced only when the load succeeds.
    yo->_saldos = std::move(saldos);
    // The index of the previous copy goes on the thread pool: with it may go the last reference to
    // a copy of 20,000 parts, whose release would hold the window.
    soltarEnSegundoPlano(std::exchange(yo->_indice, rt::IndiceRepuestos(std::move(copia))));
    // Rebuilds the tiles and the table first, then switches to the content page.
    yo->mostrarDatos();
    yo->mostrarEstado();
}

QCoro::Task<> InventarioRepuestosTecnicoScreen::Flujos::agregar(Yo yo) {
    // Without a person, or with an empty one, nothing can be assigned.
    const std::optional<QString> persona = yo->persona();
    if (!persona || persona->isEmpty()) {
        auto aviso = error(yo, QStringLiteral("No fue posible identificar al técnico."));
        co_await std::move(aviso);
        co_return;
    }
    // The offered parts come from the stock copy of the last load. A part added to the general
    // stock after that is not offered until the next load.
    std::vector<InventarioModel> ofrecidos = rt::repuestosOfrecidos(*yo->_indice.partes());
    if (ofrecidos.empty()) {
        auto aviso = error(yo, QStringLiteral("No hay repuestos disponibles en el inventario general."));
        co_await std::move(aviso);
        co_return;
    }
    const ContextoInventarioTecnico c = yo->_contexto;
    // The save callback captures the context, not the screen. It throws ErrorEstado when the
    // balance holder is gone, and records the current user's id, or nullopt when nobody is signed
    // in.
    auto* dialogo = new AgregarRepuestoTecnicoDialog(&yo.objeto(), std::move(ofrecidos), *persona, [c](const InventarioTecnicoModel& asignacion) {
        if (!c.saldos) throw ErrorEstado(QStringLiteral("El inventario de técnicos ya no está disponible."));
        const std::optional<UserModel> actual = c.usuarios ? c.usuarios->usuarioActual() : std::nullopt;
        c.saldos->agregarAsignacion(asignacion, actual ? std::optional<QString>(actual->id) : std::nullopt);
    });
    auto espera = AgregarRepuestoTecnicoDialog::ejecutar(dialogo);
    // False when the dialog closes without an assignment.
    const bool asignado = co_await mostrada(yo, std::move(espera));
    if (!asignado) co_return;
    // The reload is awaited first, so the table already shows the new balance when the success
    // message appears.
    auto carga = cargar(yo);
    co_await std::move(carga);
    auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Repuesto asignado correctamente."));
    co_await mostrada(yo, std::move(aviso));
}

QCoro::Task<> InventarioRepuestosTecnicoScreen::Flujos::daniados(Yo yo) {
    // Each round starts over: permission, person, pending list, choice, confirmation.
    const ContextoInventarioTecnico c = yo->_contexto;
    // Again after each reception, with what is still pending.
    for (;;) {
        // Checked on every round, because the user may change while the dialogs are open.
        if (!yo->puedeAdministrar()) {
            auto aviso = error(yo, QStringLiteral("No tiene permisos para recibir repuestos dañados."));
            co_await std::move(aviso);
            co_return;
        }
        const std::optional<QString> persona = yo->persona();
        if (!persona || persona->isEmpty()) {
            auto aviso = error(yo, QStringLiteral("No fue posible identificar a la persona del inventario."));
            co_await std::move(aviso);
            co_return;
        }
        std::vector<RepuestoDadoDeBajaModel> pendientes;
        std::optional<QString> fallo;
        try {
            // Without the write-off holder the task is abandoned.
            if (!c.bajas) throw TareaAbandonada();
            pendientes = c.bajas->cargarPendientesPorPersona(*persona);
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            fallo = textoForma(std::current_exception());
        }
        if (fallo) {
            auto aviso = error(yo, QStringLiteral("No fue posible consultar los repuestos dañados: ") + *fallo);
            co_await std::move(aviso);
            co_return;
        }
        exigirMostrada(yo);
        // With nothing pending, a dedicated message shows and the loop ends.
        if (pendientes.empty()) {
            auto aviso = mostrarSinDaniadosPendientes(&yo.objeto());
            co_await mostrada(yo, std::move(aviso));
            co_return;
        }
        // The callback gives no text while a user is signed in and an error text otherwise. It
        // does not look at the part it receives.
        auto* lista = new DaniadosPendientesDialog(&yo.objeto(), pendientes, [usuarios = c.usuarios](const RepuestoDadoDeBajaModel&) {
            return usuarios && usuarios->usuarioActual()
                       ? std::nullopt
                       : std::optional<QString>(QStringLiteral("No fue posible identificar al usuario actual."));
        });
        auto eleccion = DaniadosPendientesDialog::ejecutar(lista);
        // Empty when the list closes without a choice, which ends the loop.
        const std::optional<RepuestoDadoDeBajaModel> baja = co_await mostrada(yo, std::move(eleccion));
        if (!baja) co_return;
        auto pregunta = confirmar(&yo.objeto(), QStringLiteral("Confirmar recepción"), rt::preguntaRecepcion(*baja),
                                  QStringLiteral("Confirmar"), false);
        const bool confirmado = co_await mostrada(yo, std::move(pregunta));
        if (!confirmado) co_return;
        try {
            if (!c.saldos) throw TareaAbandonada();
            const std::optional<UserModel> actual = c.usuarios ? c.usuarios->usuarioActual() : std::nullopt;
            // A write-off without an id, or no signed-in user, passes an empty string.
            c.saldos->registrarRecepcionDaniado(baja->id.value_or(QString()), actual ? actual->id : QString());
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            fallo = textoForma(std::current_exception());
        }
        if (fallo) {
            auto aviso = error(yo, QStringLiteral("No fue posible registrar la recepción: ") + *fallo);
            co_await std::move(aviso);
            co_return;
        }
        // The table keeps its balances until the next load.
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Repuesto dañado recibido correctamente."));
        co_await mostrada(yo, std::move(aviso));
    }
}

}  // namespace korvan
