/*
 * Two query screens over `ConsultasProvider`: a company list filtered by name, NIT, location and
 * branch, and one company's history with KPI cards and section tables. Each screen starts its
 * query on its first paint through a zero-delay timer, runs the request in a `Flujos` coroutine
 * via `lanzarAccion`, stores the optional result, and rebuilds its content widget in `mostrar`
 * after removing the previous one. The provider's `cambiado` signal updates the busy state and,
 * while there is no result, the loading or error content. Tapping a row pushes a new screen on the
 * `Navegador` found from the widget: the list opens a company's history, and rows in flagged
 * history sections open a `HojaVidaScreen` by serial.
 */
#include "screens/clientes/historial_empresas_screen.h"

#include "navegador.h"
#include "providers/consultas_provider.h"
#include "screens/clientes/contexto_clientes.h"
#include "screens/consultas/hoja_vida_screen.h"
#include "screens/consultas/partes_consultas.h"
#include "screens/consultas/reglas_consultas.h"
#include "screens/pantallas_comun.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "theme.h"
#include "utils/formato.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/kpi.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace rc = reglas_consultas;

// Nested structs, so their static coroutines can reach the screens' private members through the
// `Dueno` handle.
struct EmpresasHistorialScreen::Flujos {
    using Yo = Dueno<EmpresasHistorialScreen>;
    static QCoro::Task<> buscar(Yo yo, FiltrosEmpresas filtros);
};

struct EmpresaHistorialScreen::Flujos {
    using Yo = Dueno<EmpresaHistorialScreen>;
    static QCoro::Task<> cargar(Yo yo);
};

namespace {

// Log label shared by every `lanzarAccion` on both screens.
const QString kEtiquetaHistorialEmpresas = QStringLiteral("HISTORIAL EMPRESAS: ");

// A total of the list: its text, 0 when missing.
QString totalEmpresa(const Json& fila, std::string_view clave) {
    // A missing total shows as "0", never an empty cell.
    return json::textoFormaDe(fila, clave).value_or(QStringLiteral("0"));
}

// Each branch as "nombre (ciudad)", joined with ", ".
QString sedesEmpresa(const Json& fila) {
    QStringList sedes;
    // Example: branches Norte in Cali and Sur in Bogotá give "Norte (Cali), Sur (Bogotá)"; no
    // branches give an empty text.
    for (const FilaConsulta& sede : rc::filas(fila, "sedes")) {
        sedes << rc::texto(sede.datos, "nombre") + QStringLiteral(" (") + rc::texto(sede.datos, "ciudad") + u')';
    }
    return sedes.join(QStringLiteral(", "));
}

void pintarNombreEmpresa(QPainter& p, const QRect& caja, const FilaConsulta& fila, const EstadoPintura&) {
    pintarLinea(p, caja, rc::texto(fila.datos, "nombre"), fuente(14, QFont::Bold), QColor(colores::textoPrincipal));
}

}  // namespace

// --- EmpresasHistorialScreen ---

EmpresasHistorialScreen::EmpresasHistorialScreen(ConsultasProvider& consultas, QWidget* padre)
    : QWidget(padre), _consultas(&consultas) {
    setMinimumSize(1, 1);
    QVBoxLayout* disposicion = prepararPantalla(this, QStringLiteral("empresasHistorialScreen"));
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Empresas — consulta integral")));

    auto* filtros = new QWidget;
    filtros->setObjectName(QStringLiteral("filtrosEmpresas"));
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 12, filtros);
    flujo->setContentsMargins(16, 16, 16, 8);
    // The order of these four fields fixes their indices in `_campos` (0 name, 1 NIT, 2 location,
    // 3 branch), which `buscar` relies on.
    for (const QString& etiqueta : {QStringLiteral("Nombre de la empresa"), QStringLiteral("NIT"),
                                    QStringLiteral("Ubicación (ciudad / dirección)"), QStringLiteral("Sede")}) {
        auto* campo = new AppTextField({.label = etiqueta});
        campo->setMinimumWidth(220);
        // Labels longer than 20 characters get a wider field. Example: "Ubicación (ciudad /
        // dirección)" has 30 characters and gets 260; "Nombre de la empresa" has exactly 20 and
        // stays at 220.
        campo->setFixedWidth(etiqueta.size() > 20 ? 260 : 220);
        // Pressing Enter in any filter starts a search, as the button does.
        connect(campo->controller(), &QLineEdit::returnPressed, this, &EmpresasHistorialScreen::buscar);
        _campos << campo->controller();
        flujo->addWidget(campo);
    }
    _buscar = new QPushButton(iconoTenido(icono(Icono::buscar), Qt::white), QStringLiteral("Buscar"));
    _buscar->setObjectName(QStringLiteral("botonBuscar"));
    _buscar->setCursor(Qt::PointingHandCursor);
    _buscar->setMinimumHeight(48);
    connect(_buscar, &QPushButton::clicked, this, &EmpresasHistorialScreen::buscar);
    flujo->addWidget(_buscar);
    disposicion->addWidget(filtros);

    _barra = barraOcupado();
    _barra->setVisible(false);
    disposicion->addWidget(_barra);
    _cuerpo = new QVBoxLayout;
    _cuerpo->setContentsMargins(16, 8, 16, 16);
    _cuerpo->setSpacing(12);
    disposicion->addLayout(_cuerpo, 1);
    // The initial call sets the button, the busy bar and the content before any signal arrives.
    connect(&consultas, &ConsultasProvider::cambiado, this, &EmpresasHistorialScreen::alCambiarConsultas);
    alCambiarConsultas();
}

void EmpresasHistorialScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // Only the first paint schedules a search; the zero-delay timer starts it after the paint has
    // finished.
    if (_pintada) return;
    _pintada = true;
    QTimer::singleShot(0, this, &EmpresasHistorialScreen::buscar);
}

void EmpresasHistorialScreen::alCambiarConsultas() {
    // A null provider counts as not loading.
    const bool cargando = _consultas && _consultas->cargando();
    _buscar->setEnabled(!cargando);
    _barra->setVisible(cargando);
    mostrar();
}

void EmpresasHistorialScreen::buscar() {
    if (!_consultas) return;
    // Filter fields map by index: the city/address field feeds `ciudad`, NIT `nit`, company name
    // `q`, and branch `sede`.
    const FiltrosEmpresas filtros{.ciudad = _campos[2]->text().trimmed(),
                                  .nit = _campos[1]->text().trimmed(),
                                  .q = _campos[0]->text().trimmed(),
                                  .sede = _campos[3]->text().trimmed()};
    lanzarAccion(this, [filtros](Flujos::Yo yo) { return Flujos::buscar(yo, filtros); }, kEtiquetaHistorialEmpresas);
}

QCoro::Task<> EmpresasHistorialScreen::Flujos::buscar(Yo yo, FiltrosEmpresas filtros) {
    auto consulta = yo->_consultas->listadoEmpresas(filtros);
    std::optional<ResultadoConsulta> resultado = co_await yo(std::move(consulta));
    exigirMostrada(yo);
    // The stored result is empty when the query yields none, and `mostrar` then shows the
    // provider's error instead.
    yo->_resultado = std::move(resultado);
    // A new answer (or a failure) always replaces what was shown.
    if (yo->_contenido) retirarPartes(yo->_cuerpo, {yo->_contenido});
    // Clearing `_contenido` makes the early-return check in `mostrar` fail, so the content is
    // always rebuilt.
    yo->_contenido = nullptr;
    yo->mostrar();
}

void EmpresasHistorialScreen::mostrar() {
    const std::optional<QString> error = _consultas ? _consultas->error() : std::nullopt;
    // With an answer the content changes only with the next answer; without one it follows the
    // holder's error text.
    if (_contenido && (_resultado ? _conResultadoMostrado : (!_conResultadoMostrado && error == _errorMostrado))) return;
    if (_contenido) retirarPartes(_cuerpo, {_contenido});
    // Remembers what is now shown, so the next provider change can compare against it.
    _errorMostrado = error;
    _conResultadoMostrado = _resultado.has_value();
    // `_lista` is set again only when a list is built below.
    _lista = nullptr;
    _contenido = new QWidget;
    auto* columna = new QVBoxLayout(_contenido);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(12);
    _cuerpo->addWidget(_contenido, 1);
    if (!_resultado) {
        // Without a result, the error appears only if the provider reports one; otherwise the area
        // stays blank.
        if (error) columna->addWidget(new EstadoVacio(icono(Icono::sinConexion), *error));
        columna->addStretch(1);
        return;
    }
    columna->addWidget(new BannerSincronizacion(0, {}, _resultado->desdeCache));
    const std::vector<FilaConsulta> filas = rc::filas(_resultado->datos, "empresas");
    // An answer with no companies shows an empty-state message instead of an empty table.
    if (filas.empty()) {
        columna->addWidget(new EstadoVacio(icono(Icono::edificio), QStringLiteral("No hay empresas con esos filtros.")));
        columna->addStretch(1);
        return;
    }
    ListaConsulta::Propiedades p;
    p.columnas = {
        {.titulo = QStringLiteral("Empresa"), .texto = [](const FilaConsulta& f) { return rc::texto(f.datos, "nombre"); },
         .pintar = &pintarNombreEmpresa,
         .anchoExtra = 24},
        {.titulo = QStringLiteral("NIT"), .texto = [](const FilaConsulta& f) { return rc::texto(f.datos, "nit"); }},
        {.titulo = QStringLiteral("Sedes / ubicación"), .texto = [](const FilaConsulta& f) { return sedesEmpresa(f.datos); }},
        {.titulo = QStringLiteral("Servicios"), .texto = [](const FilaConsulta& f) { return totalEmpresa(f.datos, "total_servicios"); }},
        {.titulo = QStringLiteral("Equipos"), .texto = [](const FilaConsulta& f) { return totalEmpresa(f.datos, "total_equipos"); }},
        {.titulo = QStringLiteral("Certificados"),
         .texto = [](const FilaConsulta& f) { return totalEmpresa(f.datos, "total_certificados"); }},
        {.titulo = QStringLiteral("Última atención"), .texto = [](const FilaConsulta& f) { return rc::fecha(f.datos, "ultima_atencion"); }},
    };
    // Rows are keyed by their index in the answer.
    p.clave = [](const FilaConsulta& f) { return QString::number(f.indice); };
    p.acciones = [this](const FilaConsulta& f) {
        return QList<AccionFila>{{.texto = QStringLiteral("Historial"), .ayuda = QStringLiteral("Historial"), .alPulsar = [this, f] { abrir(f); }}};
    };
    // Tapping a row and its "Historial" action both open the same company history.
    p.alTocar = [this](const FilaConsulta& f) { abrir(f); };
    auto* lista = new ListaConsulta(p);
    lista->setObjectName(QStringLiteral("listaEmpresasHistorial"));
    lista->establecerFilas(filas);
    columna->addWidget(lista, 1);
    _lista = lista;
}

void EmpresasHistorialScreen::abrir(const FilaConsulta& fila) {
    Navegador* navegador = Navegador::de(this);
    if (!navegador || !_consultas) return;
    // The new screen gets the id and name read from the row.
    navegador->apilar(new EmpresaHistorialScreen(*_consultas, rc::texto(fila.datos, "id"), rc::texto(fila.datos, "nombre")));
}

// --- EmpresaHistorialScreen ---

EmpresaHistorialScreen::EmpresaHistorialScreen(ConsultasProvider& consultas, QString empresaId, QString nombre, QWidget* padre)
    : QWidget(padre), _consultas(&consultas), _empresaId(std::move(empresaId)), _nombre(std::move(nombre)) {
    setMinimumSize(1, 1);
    QVBoxLayout* disposicion = prepararPantalla(this, QStringLiteral("empresaHistorialScreen"));
    // The PDF action stays hidden until there is a result to print.
    _pdf = new QAction(icono(Icono::descargar), QStringLiteral("Descargar historial (PDF)"), this);
    _pdf->setToolTip(QStringLiteral("Descargar historial (PDF)"));
    _pdf->setVisible(false);
    connect(_pdf, &QAction::triggered, this, &EmpresaHistorialScreen::imprimir);
    disposicion->addWidget(new BarraTitulo(_nombre, {_pdf}));
    _cuerpo = new QVBoxLayout;
    _cuerpo->setContentsMargins(0, 0, 0, 0);
    disposicion->addLayout(_cuerpo, 1);
    // Provider changes redraw only while no history is loaded, so the loading or error state
    // follows the provider but a loaded history is never replaced.
    connect(&consultas, &ConsultasProvider::cambiado, this, [this] {
        if (!_resultado) mostrar();
    });
    mostrar();
}

void EmpresaHistorialScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    if (_pintada) return;
    _pintada = true;
    // The history is loaded once, after the first paint; provider signals do not fetch it again.
    QTimer::singleShot(0, this, [this] {
        lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::cargar(yo); }, kEtiquetaHistorialEmpresas);
    });
}

QCoro::Task<> EmpresaHistorialScreen::Flujos::cargar(Yo yo) {
    if (!yo->_consultas) co_return;
    auto consulta = yo->_consultas->historialEmpresa(yo->_empresaId);
    std::optional<ResultadoConsulta> resultado = co_await yo(std::move(consulta));
    exigirMostrada(yo);
    yo->_resultado = std::move(resultado);
    yo->mostrar();
}

void EmpresaHistorialScreen::mostrar() {
    // Unlike the list screen, the content is always rebuilt from scratch.
    if (_contenido) retirarPartes(_cuerpo, {_contenido});
    _pdf->setVisible(_resultado.has_value());
    if (!_resultado) {
        // With no result: a loading page while the provider is busy, otherwise its error text, or
        // "Sin datos." when it has none.
        if (_consultas && _consultas->cargando()) {
            _contenido = paginaCargando();
        } else {
            const std::optional<QString> error = _consultas ? _consultas->error() : std::nullopt;
            _contenido = new EstadoVacio(icono(Icono::sinConexion), error.value_or(QStringLiteral("Sin datos.")));
        }
        _cuerpo->addWidget(_contenido, 1);
        return;
    }
    QVBoxLayout* columna = nullptr;
    _contenido = paginaDesplazable(columna, QStringLiteral("paginaHistorialEmpresa"));
    _cuerpo->addWidget(_contenido, 1);
    const Json& datos = _resultado->datos;
    const Json empresa = rc::objeto(datos, "empresa");
    const Json resumen = rc::objeto(datos, "resumen");
    columna->addWidget(new BannerSincronizacion(0, {}, _resultado->desdeCache));
    const auto fecha = [&](std::string_view clave) { return rc::fecha(resumen, clave); };
    auto* linea = new TextoAjustado(QStringLiteral("NIT ") + rc::texto(empresa, "nit") + QStringLiteral("  ·  Atendida desde ") +
                                        fecha("primera_atencion") + QStringLiteral("  ·  Última atención ") + fecha("ultima_atencion"),
                                    fuente(14), QColor(colores::grisTexto));
    linea->setObjectName(QStringLiteral("lineaEmpresa"));
    columna->addWidget(linea);
    // Missing figures show as "0".
    const auto cifra = [&](std::string_view clave) { return json::textoFormaDe(resumen, clave).value_or(QStringLiteral("0")); };
    const auto tarjeta = [&](const QString& titulo, std::string_view clave, Icono cual, QRgb color,
                             const std::optional<QString>& nota = std::nullopt) -> QWidget* {
        auto* t = new TarjetaKpi(titulo, cifra(clave), icono(cual), QColor(color), nota);
        t->setObjectName(QStringLiteral("kpi:") + titulo);
        return t;
    };
    // Seven KPI cards; only the services card carries a note, for example "12 finalizados".
    columna->addWidget(new RejillaKpi({
        tarjeta(QStringLiteral("Servicios técnicos"), "servicios", Icono::tecnico, 0x1565C0,
                cifra("servicios_finalizados") + QStringLiteral(" finalizados")),
        tarjeta(QStringLiteral("Informes técnicos"), "informes", Icono::articulo, 0x00838F),
        tarjeta(QStringLiteral("Certificados emitidos"), "certificados", Icono::premio, 0x2E7D32),
        tarjeta(QStringLiteral("Equipos intervenidos"), "equipos_intervenidos", Icono::instrumento, 0xEF6C00),
        tarjeta(QStringLiteral("En laboratorio"), "equipos_en_laboratorio", Icono::laboratorio, 0x6A1B9A),
        tarjeta(QStringLiteral("Calibraciones acreditadas"), "calibraciones_acreditadas", Icono::premio, 0x455A64),
        tarjeta(QStringLiteral("Entregas"), "entregas", Icono::camion, 0x0D47A1),
    }));
    for (const rc::SeccionEmpresa& seccion : rc::seccionesEmpresa()) {
        std::function<void(const FilaConsulta&)> alTocar;
        // Only sections flagged `abreHojaVida` get a tap handler, which passes along the section's
        // key.
        if (seccion.abreHojaVida) {
            alTocar = [this, clave = QString::fromLatin1(seccion.clave)](const FilaConsulta& f) { tocarFila(clave, f); };
        }
        columna->addWidget(partes_consultas::seccionTabla(seccion.titulo, rc::filas(datos, seccion.clave), seccion.columnas,
                                                          &rc::celdaFecha, std::move(alTocar)));
    }
    columna->addStretch(1);
}

void EmpresaHistorialScreen::tocarFila(const QString& seccion, const FilaConsulta& fila) {
    const auto& secciones = rc::seccionesEmpresa();
    // The section flag is checked again by key, and a row without a serial opens nothing.
    const bool abre = std::any_of(secciones.begin(), secciones.end(),
                                  [&](const rc::SeccionEmpresa& s) { return s.abreHojaVida && seccion == QLatin1String(s.clave); });
    const QString serial = rc::texto(fila.datos, "serial");
    if (!abre || serial.isEmpty() || !_consultas) return;
    if (Navegador* navegador = Navegador::de(this)) navegador->apilar(new HojaVidaScreen(*_consultas, serial));
}

void EmpresaHistorialScreen::imprimir() {
    if (!_resultado) return;
    // The document is built from the current result and name, and captured by value for the
    // coroutine.
    rc::DocumentoConsulta documento = rc::documentoHistorialEmpresa(_resultado->datos, _nombre);
    lanzarAccion(
        this,
        [documento](Flujos::Yo yo) { return partes_consultas::imprimirDocumento(&yo.objeto(), documento); },
        kEtiquetaHistorialEmpresas);
}

}  // namespace korvan
