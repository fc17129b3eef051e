/*
 * Builds the logistics work list and the detail sheet for one of its processes. The constructor
 * sets up a title bar with a refresh action, a tab bar, and one stacked page per tab. Each page
 * has chips, a loading view, a list and an empty view. Every change signal from the provider runs
 * actualizar, which refreshes permission, chip state, banner, tiles and rows on both pages, then
 * picks which content view is shown. Row actions start the static coroutines in Flujos, each
 * holding its own copy of the process. DetalleLogistica shows the certificates for a process's
 * origin and turns them into PDF previews on the navigator.
 */
#include "screens/logistica/logistica_screen.h"

#include "navegador.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/certificado_provider.h"
#include "providers/consultas_provider.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/laboratorio_provider.h"
#include "providers/logistica_provider.h"
#include "providers/user_provider.h"
#include "informes/laboratorio_pdf_service.h"
#include "raiz_app.h"
#include "screens/consultas/hoja_vida_screen.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/laboratorio/acciones_equipo_laboratorio.h"
#include "screens/logistica/dialogos_logistica.h"
#include "screens/logistica/reglas_logistica.h"
#include "screens/pantalla_de_lista.h"
#include "screens/pantallas_comun.h"
#include "screens/soporte/archivos_soporte_widget.h"
#include "theme.h"
#include "utils/colores_korvan.h"
#include "utils/errores.h"
#include "utils/formato.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/barra_titulo.h"
#include "widgets/chip_seleccionable.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/kpi.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace korvan {

namespace rl = reglas_logistica;

namespace {

// Log tag passed to every lanzarAccion and lanzarSinEsperar call in this file, including those
// from the detail sheet.
const QString kEtiquetaPantallaLog = QStringLiteral("LOGISTICA: ");
// Tints of the laboratory-report and certificate row actions.
const QColor kAzulInformeLog(0x1565C0);
const QColor kVerdeCertificadoLog(0x2E7D32);

// Both states take their text from rl::textoConsecutivo. A process without a consecutive is drawn
// in normal weight and dark grey, and one that has it is drawn bold in the main text colour.
void pintarConsecutivoLog(QPainter& p, const QRect& caja, const ProcesoLogisticaModel& proceso, const EstadoPintura&) {
    const bool pendiente = !proceso.consecutivo();
    pintarLinea(p, caja, rl::textoConsecutivo(proceso), fuente(14, pendiente ? QFont::Normal : QFont::Bold),
                QColor(pendiente ? colores::grisTextoOscuro : colores::textoPrincipal));
}

// The state pill with the label as it is (an unknown key shows as stored).
void pintarEstadoLog(QPainter& p, const QRect& caja, const ProcesoLogisticaModel& proceso, const EstadoPintura&) {
    const QString texto = ProcesoLogisticaModel::etiquetaEstado(proceso.estado());
    // An empty label paints nothing, so the cell stays blank instead of holding an empty pill.
    if (texto.isEmpty()) return;
    const QSize t = tamanoChip(texto, fuenteChip());
    // The pill is centred vertically on the cell, and its width is clamped to the cell. For
    // example, a 120 px chip in a 100 px column is drawn 100 px wide instead of spilling into the
    // next column.
    const QRectF pill(caja.left(), caja.center().y() - t.height() / 2.0 + 0.5, std::min(t.width(), caja.width()), t.height());
    pintarChip(p, pill, {texto}, ColoresKorvan::estado(proceso.estado()), fuenteChip());
}

// Builds a new grid on every call; actualizar puts it in place of the previous one, so the tiles
// always carry the latest counts.
QWidget* rejillaLogistica(const rl::ConteoEstados& c) {
    auto* r = new RejillaKpi({
        new TarjetaKpi(QStringLiteral("Pendientes de recepción"), QString::number(c.pendientes), icono(Icono::bandeja), QColor(0xEF6C00)),
        new TarjetaKpi(QStringLiteral("Recibidos (por enviar)"), QString::number(c.recibidos), icono(Icono::cajas), QColor(0x00838F)),
        new TarjetaKpi(QStringLiteral("Enviados (por cerrar)"), QString::number(c.enviados), icono(Icono::camion), QColor(0x1565C0)),
        new TarjetaKpi(QStringLiteral("Finalizados"), QString::number(c.finalizados), icono(Icono::tareaHecha), QColor(0x2E7D32)),
    });
    r->setObjectName(QStringLiteral("rejillaLogistica"));
    return r;
}

}  // namespace

// Both providers are held through QPointer, which becomes null if a provider is destroyed. That is
// why every use below checks _ctx first.
ContextoLogistica ContextoLogistica::de(RaizApp& raiz) { return {&raiz.buscar<LogisticaProvider>(), &raiz.buscar<UserProvider>()}; }

// Each flow takes the owner handle and the process by value, so it works on its own copy of the
// row even if the list is refilled while it waits.
struct LogisticaScreen::Flujos {
    using Yo = Dueno<LogisticaScreen>;
    static QCoro::Task<> detalle(Yo yo, ProcesoLogisticaModel proceso);
    static QCoro::Task<> informeLab(Yo yo, ProcesoLogisticaModel proceso);
    static QCoro::Task<> paso(Yo yo, ProcesoLogisticaModel proceso);
};

// Order matters: tabs and pages exist before the signals are connected, and the final actualizar
// fills both pages from what the provider already holds.
LogisticaScreen::LogisticaScreen(ContextoLogistica contexto, QWidget* padre) : QWidget(padre), _ctx(std::move(contexto)) {
    setObjectName(QStringLiteral("logisticaScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    auto* pagina = new QVBoxLayout(this);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    // establecerOcupada marks this action busy while a download runs; actualizar clears it again
    // from the provider's loading flag.
    _actualizar = new QAction(icono(Icono::actualizar), QStringLiteral("Actualizar"), this);
    connect(_actualizar, &QAction::triggered, this, &LogisticaScreen::actualizarDesdeServidor);
    pagina->addWidget(new BarraTitulo(QStringLiteral("Logística y entregas"), {_actualizar}));

    _pestanas = new QTabBar;
    _pestanas->setObjectName(QStringLiteral("pestanasLogistica"));
    // Tab titles and page types both come from rl::pestanas(), so tab i, _paginas[i] and stack
    // index i always refer to the same kind of process.
    _pestanas->addTab(iconoTenido(icono(Icono::llave), Qt::white), rl::pestanas()[0].first);
    _pestanas->addTab(iconoTenido(icono(Icono::premio), Qt::white), rl::pestanas()[1].first);
    pagina->addWidget(bandaDePestanas(_pestanas, QStringLiteral("barraPestanasLogistica")));

    _pilaPestanas = new QStackedWidget;
    // The type is set before construirPagina because the page's object names are built from it.
    for (std::size_t i = 0; i < _paginas.size(); ++i) {
        _paginas[i].tipo = rl::pestanas()[i].second;
        construirPagina(_paginas[i]);
        _pilaPestanas->addWidget(_paginas[i].raiz);
    }
    pagina->addWidget(_pilaPestanas, 1);
    // The tab index is used directly as the stack index, which relies on the matching order set up
    // above.
    connect(_pestanas, &QTabBar::currentChanged, _pilaPestanas, &QStackedWidget::setCurrentIndex);

    // A data change redoes the whole screen, while a user change only recomputes the permission
    // that decides the step action.
    if (_ctx.logistica) connect(_ctx.logistica, &LogisticaProvider::cambiado, this, &LogisticaScreen::actualizar);
    if (_ctx.usuarios) connect(_ctx.usuarios, &UserProvider::cambiado, this, &LogisticaScreen::actualizarPermiso);
    actualizar();
}

void LogisticaScreen::construirPagina(Pagina& pagina) {
    pagina.raiz = new QWidget;
    pagina.raiz->setObjectName(QStringLiteral("pagina_") + pagina.tipo);
    pagina.columna = new QVBoxLayout(pagina.raiz);
    pagina.columna->setContentsMargins(16, 16, 16, 16);
    pagina.columna->setSpacing(12);

    // Adds one chip per rl::filtros() entry, in the same order, so pagina.chips[i] matches
    // filtros()[i] in aplicarFiltro and actualizar.
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("filtrosLogistica"));
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 8, chips);
    for (const auto& [texto, valor] : rl::filtros()) {
        auto* chip = chipSeleccionable(texto);
        // An empty filter value means no filtering and is named chip_todos.
        chip->setObjectName(QStringLiteral("chip_") + (valor.isEmpty() ? QStringLiteral("todos") : valor));
        // The value is copied into the lambda. Clicking a chip on either tab sets the single
        // _filtro that both tabs share.
        connect(chip, &QPushButton::clicked, this, [this, v = valor] { elegirFiltro(v); });
        flujo->addWidget(chip);
        pagina.chips.append(chip);
    }
    pagina.columna->addWidget(chips);

    // The stack order must stay loading (0), list (1), empty (2), because mostrarContenido and
    // contenido cast Contenido values straight to these indices.
    pagina.contenido = new QStackedWidget;
    pagina.contenido->addWidget(paginaCargando());

    Lista::Propiedades p;
    p.columnas = {
        {.titulo = QStringLiteral("Consecutivo"), .texto = &rl::textoConsecutivo, .pintar = &pintarConsecutivoLog, .anchoExtra = 12},
        {.titulo = QStringLiteral("Empresa"), .texto = [](const ProcesoLogisticaModel& x) { return rl::oGuion(x.empresaNombre()); },
         .anchoMaximo = 150},
        {.titulo = QStringLiteral("Equipo"), .texto = [](const ProcesoLogisticaModel& x) { return rl::oGuion(x.equipoDescripcion()); },
         .anchoMaximo = 150},
        {.titulo = QStringLiteral("Serial"), .texto = [](const ProcesoLogisticaModel& x) { return x.serial(); }},
        {.titulo = QStringLiteral("Liberado"),
         .texto = [](const ProcesoLogisticaModel& x) { return formatoFecha(x.fecha("fecha_liberacion"), true); }},
        {.titulo = QStringLiteral("Envío"), .texto = &rl::textoEnvio, .anchoMaximo = 160},
        {.titulo = QStringLiteral("Estado"),
         .texto = [](const ProcesoLogisticaModel& x) { return ProcesoLogisticaModel::etiquetaEstado(x.estado()); },
         .pintar = &pintarEstadoLog,
         .anchoExtra = 26},
    };
    // The list identifies rows by process id.
    p.clave = [](const ProcesoLogisticaModel& x) { return x.id(); };
    // Actions are built per row at call time, so they reflect the current _puedeActuar.
    p.acciones = [this](const ProcesoLogisticaModel& x) { return accionesDe(x); };
    p.alTocar = [this](const ProcesoLogisticaModel& x) { abrirDetalle(x); };
    pagina.lista = new Lista(std::move(p));
    pagina.lista->setObjectName(QStringLiteral("listaLogistica_") + pagina.tipo);
    // The chip filters by state over the tab's processes.
    pagina.lista->establecerCriterio([this](const ProcesoLogisticaModel& x) { return _filtro.isEmpty() || x.estado() == _filtro; });
    pagina.contenido->addWidget(pagina.lista);

    auto* vacio = new QWidget;
    auto* vv = new QVBoxLayout(vacio);
    vv->addStretch(1);
    vv->addWidget(new EstadoVacio(icono(Icono::camion), QStringLiteral("No hay equipos en este estado."),
                                  QStringLiteral("Los equipos aparecen aquí cuando el área técnica usa \"Enviar a Logística para entrega\".")));
    vv->addStretch(1);
    pagina.contenido->addWidget(vacio);
    pagina.columna->addWidget(pagina.contenido, 1);
}

// const_cast gives the action lambdas a non-const pointer so they can call the open methods. The
// report action is always present but disabled when rl::informeLabHabilitado is false, and the
// certificate and consult actions both open the detail.
QList<AccionFila> LogisticaScreen::accionesDe(const ProcesoLogisticaModel& x) const {
    auto* yo = const_cast<LogisticaScreen*>(this);
    QList<AccionFila> r{
        {.icono = icono(Icono::documento), .ayuda = QStringLiteral("Abrir informe LAB"), .alPulsar = [yo, x] { yo->abrirInformeLab(x); },
         .color = kAzulInformeLog, .habilitada = rl::informeLabHabilitado(x)},
        {.icono = icono(Icono::premio), .ayuda = QStringLiteral("Ver certificado CERT"), .alPulsar = [yo, x] { yo->abrirDetalle(x); },
         .color = kVerdeCertificadoLog},
        {.icono = icono(Icono::ojo), .ayuda = QStringLiteral("Consultar"), .alPulsar = [yo, x] { yo->abrirDetalle(x); }},
    };
    // The step action is appended only when rl::pasoPara, given the permission, returns a step;
    // its text also serves as the tooltip.
    if (const std::optional<rl::PasoLogistica> paso = rl::pasoPara(x, _puedeActuar)) {
        r.append({.texto = paso->texto, .ayuda = paso->texto, .alPulsar = [yo, x] { yo->abrirPaso(x); },
                  .color = QColor(colores::naranjaOscuro)});
    }
    return r;
}

int LogisticaScreen::pestana() const { return _pestanas->currentIndex(); }

void LogisticaScreen::elegirPestana(int pestana) { _pestanas->setCurrentIndex(pestana); }

void LogisticaScreen::elegirFiltro(const QString& filtro) {
    _filtro = filtro;
    aplicarFiltro();
}

// Checks the matching chip on both tabs, reapplies the criterion, and then chooses the content
// view again, because a filter can leave a tab with no visible rows.
void LogisticaScreen::aplicarFiltro() {
    for (Pagina& pagina : _paginas) {
        for (qsizetype i = 0; i < pagina.chips.size(); ++i) {
            pagina.chips[i]->setChecked(rl::filtros()[static_cast<std::size_t>(i)].second == _filtro);
        }
        pagina.lista->reaplicarCriterio();
        mostrarContenido(pagina);
    }
}

// Does nothing without a provider. The download is not awaited; the action is marked busy at once,
// and its state is reset when the provider's change signal reaches actualizar.
void LogisticaScreen::actualizarDesdeServidor() {
    if (!_ctx.logistica) return;
    lanzarSinEsperar(_ctx.logistica.data(), [](Dueno<LogisticaProvider> p) { return p->cargar(true); }, kEtiquetaPantallaLog);
    establecerOcupada(_actualizar, true);
}

// Without a user provider the permission is false.
void LogisticaScreen::actualizarPermiso() {
    const std::optional<UserModel> usuario = _ctx.usuarios ? _ctx.usuarios->usuarioActual() : std::nullopt;
    const bool puede = _ctx.usuarios && rl::puedeActuar(usuario, _ctx.usuarios->permisos());
    // Returning early when nothing changed avoids redrawing every row; when the permission does
    // change, each row is redrawn so its step action appears or disappears.
    if (puede == _puedeActuar) return;
    _puedeActuar = puede;
    for (Pagina& pagina : _paginas) pagina.lista->modeloBase()->redibujarTodas();
}

// Permission is computed first so the rows set below get their actions with the right rights.
void LogisticaScreen::actualizar() {
    actualizarPermiso();
    // Page 0's chip count serves both pages, since both are built from the same filter list.
    for (qsizetype i = 0; i < _paginas[0].chips.size(); ++i) {
        for (Pagina& pagina : _paginas) pagina.chips[i]->setChecked(rl::filtros()[static_cast<std::size_t>(i)].second == _filtro);
    }
    // Without a provider, only permission and chips are refreshed, and the pages keep their
    // current content.
    if (!_ctx.logistica) return;
    const LogisticaProvider& p = *_ctx.logistica;
    establecerOcupada(_actualizar, p.cargando());
    for (Pagina& pagina : _paginas) {
        // The banner is module-wide: both tabs show the same one.
        BannerSincronizacion* banner = bannerDeTitular(p, p.sinConexion());
        banner->setObjectName(QStringLiteral("bannerLogistica"));
        // In the column, the banner goes at position 0 and the tiles at position 1.
        reemplazarEnColumna(pagina.columna, pagina.banner, banner, 0);
        std::vector<ProcesoLogisticaModel> procesos = p.porTipo(pagina.tipo);
        // The tiles count every process of the tab before the chip filter is applied, so they do
        // not change when a chip is chosen.
        reemplazarEnColumna(pagina.columna, pagina.rejilla, rejillaLogistica(rl::contar(procesos)), 1);
        pagina.lista->establecerFilas(std::move(procesos));
        mostrarContenido(pagina);
    }
}

// Loading is shown only while the provider loads and the unfiltered model holds no rows. Otherwise
// the list is shown if any filtered row remains, and the empty view if none does. For example,
// loading with 5 rows already held keeps the list, while a filter that hides all 5 shows the empty
// view.
void LogisticaScreen::mostrarContenido(Pagina& pagina) {
    Contenido c = Contenido::vacio;
    if (_ctx.logistica && _ctx.logistica->cargando() && pagina.lista->modelo().rowCount() == 0) {
        c = Contenido::cargando;
    } else if (pagina.lista->filasMostradas()->rowCount() > 0) {
        c = Contenido::lista;
    }
    pagina.contenido->setCurrentIndex(static_cast<int>(c));
}

// Maps the page's current stack index back to Contenido using the stack order set in
// construirPagina.
LogisticaScreen::Contenido LogisticaScreen::contenido(int pestana) const {
    return static_cast<Contenido>(_paginas[static_cast<std::size_t>(pestana)].contenido->currentIndex());
}

// Each open method copies the process into the lambda that starts the matching flow.
void LogisticaScreen::abrirDetalle(const ProcesoLogisticaModel& proceso) {
    lanzarAccion(this, [proceso](Flujos::Yo yo) { return Flujos::detalle(yo, proceso); }, kEtiquetaPantallaLog);
}

void LogisticaScreen::abrirInformeLab(const ProcesoLogisticaModel& proceso) {
    lanzarAccion(this, [proceso](Flujos::Yo yo) { return Flujos::informeLab(yo, proceso); }, kEtiquetaPantallaLog);
}

void LogisticaScreen::abrirPaso(const ProcesoLogisticaModel& proceso) {
    lanzarAccion(this, [proceso](Flujos::Yo yo) { return Flujos::paso(yo, proceso); }, kEtiquetaPantallaLog);
}

// Returns silently when no root is found. The sheet receives the certificates issued for the
// process's origin type and id, and the result of ejecutar is ignored.
QCoro::Task<> LogisticaScreen::Flujos::detalle(Yo yo, ProcesoLogisticaModel proceso) {
    RaizApp* raiz = RaizApp::de(&yo.objeto());
    if (!raiz) co_return;
    std::vector<CertificadoEmitidoModel> certificados =
        raiz->buscar<CertificadoProvider>().delOrigen(proceso.origenTipo(), proceso.origenId());
    auto* hoja = new DetalleLogistica(&yo.objeto(), std::move(proceso), std::move(certificados));
    // Ties the sheet to this screen so it closes when the navigator moves to another page.
    hoja->cerrarAlCambiarPagina(&yo.objeto());
    auto espera = ejecutar(hoja);
    (void)co_await std::move(espera);
}

QCoro::Task<> LogisticaScreen::Flujos::informeLab(Yo yo, ProcesoLogisticaModel proceso) {
    const QString origenId = proceso.origenId();
    // Rejects the request before loading anything when the rule disables the report or the origin
    // id is blank.
    if (!rl::informeLabHabilitado(proceso) || origenId.trimmed().isEmpty()) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("El proceso no tiene un equipo de laboratorio válido."), {.error = true});
        co_await yo(std::move(aviso));
        co_return;
    }
    RaizApp* raiz = RaizApp::de(&yo.objeto());
    if (!raiz) co_return;
    // Shared ownership keeps both providers alive across the awaits below.
    const std::shared_ptr<EquipoEnServicioProvider> equipos = raiz->compartido<EquipoEnServicioProvider>();
    const std::shared_ptr<LaboratorioProvider> laboratorio = raiz->compartido<LaboratorioProvider>();
    QByteArray bytes;
    QString consecutivo;
    std::exception_ptr error;
    try {
        // Reloads the equipment first so the lookup by origin id sees the current list.
        auto recarga = equipos->cargarEquipos();
        co_await yo(std::move(recarga));
        std::optional<EquipoEnServicioModel> equipo = equipos->obtenerPorId(origenId);
        if (!equipo) throw Fallo(QStringLiteral("No se encontró el equipo asociado al informe LAB."));
        // The consecutive is kept outside the try block for the preview title and file name.
        consecutivo = equipo->consecutivo;
        // The items carry the client their request names, as every laboratory report shows it.
        std::vector<EquipoEnServicioModel> items = rl::equiposDelInforme(equipos->equipos(), *equipo);
        // The root is looked up again after the reload instead of reusing raiz, and
        // equipoConCliente is applied to each item and to the main equipment alike.
        RaizApp& raizActual = RaizApp::exigir(&yo.objeto());
        for (EquipoEnServicioModel& x : items) x = AccionesEquipoLaboratorio::equipoConCliente(raizActual, std::move(x));
        equipo = AccionesEquipoLaboratorio::equipoConCliente(raizActual, std::move(*equipo));
        // The item count decides the path. An individual report is built from the laboratory
        // document on a worker thread, while a bulk report needs the request id of its intake.
        if (!LaboratorioPdfService::esMasivo(static_cast<int>(items.size()))) {
            auto carga = laboratorio->cargarEquipo(origenId);
            co_await yo(std::move(carga));
            const Json documento = laboratorio->doc(origenId).mapa();
            // The lambda captures copies of the equipment and the document, so the worker thread
            // touches no screen state.
            auto hechura = QtConcurrent::run([e = *equipo, documento] { return LaboratorioPdfService::individual(e, documento); });
            bytes = co_await std::move(hechura);
            // This future is awaited directly rather than through yo(...), so the owner is checked
            // explicitly here.
            yo.comprobar();
        } else {
            // An absent or blank request id becomes an empty string and ends in a Fallo.
            const QString solicitud = equipo->solicitudId.value_or(QString()).trimmed();
            if (solicitud.isEmpty()) throw Fallo(QStringLiteral("No se encontró el identificador del ingreso masivo."));
            auto informe = LaboratorioPdfService::masivoDeSolicitud(laboratorio.get(), solicitud, items, equipo->consecutivo);
            bytes = co_await yo(std::move(informe));
        }
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    // The screen must still be shown before any message or page is opened.
    exigirMostrada(yo);
    if (error) {
        auto aviso = mostrarMensaje(&yo.objeto(), rl::textoFalloInformeLab(error), {.error = true});
        co_await yo(std::move(aviso));
        co_return;
    }
    // The preview is pushed only when a navigator is found.
    if (Navegador* n = Navegador::de(&yo.objeto())) {
        n->apilar(new VistaPreviaPdfScreen(std::move(bytes), QStringLiteral("Informe LAB ") + consecutivo, rl::nombreInformeLab(consecutivo)));
    }
}

// Permission is checked again at run time, because it may have changed since the row's actions
// were built.
QCoro::Task<> LogisticaScreen::Flujos::paso(Yo yo, ProcesoLogisticaModel proceso) {
    RaizApp* raiz = RaizApp::de(&yo.objeto());
    if (!raiz || !yo->_puedeActuar) co_return;
    const std::shared_ptr<LogisticaProvider> logistica = raiz->compartido<LogisticaProvider>();
    const std::optional<UserModel> usuario = raiz->buscar<UserProvider>().usuarioActual();
    // An absent user passes an empty name.
    auto dialogo = DialogoPasoLogistica::abrirPaso(&yo.objeto(), *logistica, std::move(proceso), usuario ? usuario->nombre : QString(),
                                                   &raiz->serviciosPlataforma().selectorArchivos());
    const std::optional<QString> exito = co_await yo(std::move(dialogo));
    // A dialog that returns no value ends the flow without a message; a returned value is the
    // success text shown below.
    if (!exito) co_return;
    exigirMostrada(yo);
    auto aviso = mostrarMensaje(&yo.objeto(), *exito);
    co_await yo(std::move(aviso));
}

void LogisticaScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // Only the first paint schedules the download; _pintada keeps later paints from repeating it.
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the server's processes, then the local reload.
    QTimer::singleShot(0, this, [yo = QPointer(this)] {
        if (yo) yo->actualizarDesdeServidor();
    });
}

// ---- Detail ----

struct DetalleLogistica::Flujos {
    // Loads one certificate's PDF and pushes its preview, or shows why it failed.
    static QCoro::Task<> certificado(Dueno<DetalleLogistica> yo, CertificadoEmitidoModel certificado);
};

// The sheet's maximum height is three quarters of the window's height, or 600 with no window; for
// example, an 800 px window gives 600.
DetalleLogistica::DetalleLogistica(QWidget* contexto, ProcesoLogisticaModel proceso, std::vector<CertificadoEmitidoModel> certificados)
    : CapaModal(contexto, {.botones = {{QStringLiteral("Cerrar"), Rol::cancelar, QStringLiteral("botonCerrarDetalle")}},
                           .ancho = anchoParaCuerpo(720),
                           .altoMaximo = contexto && contexto->window() ? contexto->window()->height() * 3 / 4 : 600,
                           .ocuparVentana = true,
                           .toqueFueraCancela = true,
                           .posicion = Posicion::abajo}),
      _proceso(std::move(proceso)),
      _listaCertificados(std::move(certificados)) {
    setObjectName(QStringLiteral("detalleLogistica"));
    // A fixed 40×4 grey bar drawn above the body, centred horizontally.
    auto* asa = new QWidget;
    asa->setObjectName(QStringLiteral("asaDetalle"));
    asa->setFixedSize(40, 4);
    asa->setAttribute(Qt::WA_StyledBackground);
    asa->setStyleSheet(QStringLiteral("#asaDetalle { background: #BDBDBD; border-radius: 2px; }"));
    agregarSobreCuerpo(asa, 8, Qt::AlignHCenter);

    auto* cuerpo = new QWidget;
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(12);

    auto* cabecera = new QHBoxLayout;
    QLabel* titulo = etiquetaTexto(rl::tituloDetalle(_proceso), fuente(20, QFont::Bold), QColor(colores::azulOscuro));
    titulo->setObjectName(QStringLiteral("tituloDetalle"));
    titulo->setWordWrap(true);
    cabecera->addWidget(titulo, 1);
    auto* chip = new EstadoChip(ProcesoLogisticaModel::etiquetaEstado(_proceso.estado()), ColoresKorvan::estado(_proceso.estado()));
    chip->setObjectName(QStringLiteral("estadoDetalle"));
    cabecera->addWidget(chip, 0, Qt::AlignTop);
    columna->addLayout(cabecera);

    auto* pares = new QGridLayout;
    pares->setHorizontalSpacing(16);
    pares->setVerticalSpacing(6);
    pares->setColumnStretch(1, 1);
    int fila = 0;
    // One label-value row per line from rl::lineasDetalle. Values wrap and can be selected with
    // the mouse, and object names are built from the label text.
    for (const auto& [etiqueta, valor] : rl::lineasDetalle(_proceso)) {
        QLabel* e = etiquetaTexto(etiqueta, fuente(13, QFont::DemiBold), QColor(colores::grisTextoOscuro));
        e->setObjectName(QStringLiteral("par_") + etiqueta);
        QLabel* v = etiquetaTexto(valor, fuente(14), QColor(colores::textoPrincipal));
        v->setObjectName(QStringLiteral("valor_") + etiqueta);
        v->setWordWrap(true);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pares->addWidget(e, fila, 0, Qt::AlignTop);
        pares->addWidget(v, fila, 1);
        ++fila;
    }
    columna->addLayout(pares);

    columna->addWidget(new TituloSeccion(QStringLiteral("Soportes"), icono(Icono::clip)));
    std::vector<EntradaSoporte> entradas;
    // Each stored file record of the process becomes one supporting-file entry.
    for (const Json& a : _proceso.archivos()) entradas.push_back(EntradaSoporte::desdeJson(a));
    _soportes = new ArchivosSoporteWidget(entradas);
    columna->addWidget(_soportes);

    columna->addWidget(new TituloSeccion(QStringLiteral("Documentos técnicos"), icono(Icono::premio)));
    // The placeholder appears only when the list is empty; the loop below then adds no buttons.
    if (_listaCertificados.empty()) {
        QLabel* sin = etiquetaTexto(QStringLiteral("Sin certificados KORVAN asociados."), fuente(14), QColor(colores::grisTextoOscuro));
        sin->setObjectName(QStringLiteral("sinCertificados"));
        columna->addWidget(sin);
    }
    // One button per certificate, with its index captured for abrirCertificado. The second line
    // shows the consecutive, or rl::kPendienteSincronizar when there is none.
    for (std::size_t i = 0; i < _listaCertificados.size(); ++i) {
        const CertificadoEmitidoModel& c = _listaCertificados[i];
        auto* b = new QPushButton(iconoTenido(icono(Icono::documento), QColor(0xC62828)),
                                  c.numeroCertificado() + u'\n' + c.consecutivo().value_or(rl::kPendienteSincronizar));
        b->setObjectName(QStringLiteral("certificado_") + QString::number(i));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setIconSize(QSize(24, 24));
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; min-height: 0; border: 1px solid #E0E0E0;"
                                        " border-radius: 8px; color: #011930; }"));
        connect(b, &QPushButton::clicked, this, [this, i] { abrirCertificado(static_cast<int>(i)); });
        _certificados.append(b);
        columna->addWidget(b);
    }

    _hojaVida = new QPushButton(iconoTenido(icono(Icono::historial), Qt::white), QStringLiteral("Ver hoja de vida y trazabilidad del equipo"));
    _hojaVida->setObjectName(QStringLiteral("botonHojaVida"));
    _hojaVida->setCursor(Qt::PointingHandCursor);
    connect(_hojaVida, &QPushButton::clicked, this, &DetalleLogistica::abrirHojaVida);
    columna->addSpacing(4);
    columna->addWidget(_hojaVida);
    columna->addStretch(1);
    establecerCuerpo(cuerpo);
}

// The screen is held in a QPointer for later navigation. Any change of the navigator's current
// page ends the sheet with -1, and without a navigator no connection is made.
void DetalleLogistica::cerrarAlCambiarPagina(QWidget* pantalla) {
    _pantalla = pantalla;
    if (Navegador* n = Navegador::de(pantalla)) connect(n, &QStackedWidget::currentChanged, this, [this] { terminar(-1); });
}

// The history page is opened by the process serial only when both a root and a navigator are
// reachable.
void DetalleLogistica::abrirHojaVida() {
    RaizApp* raiz = RaizApp::de(this);
    Navegador* n = _pantalla ? Navegador::de(_pantalla) : nullptr;
    if (raiz && n) n->apilar(new HojaVidaScreen(raiz->buscar<ConsultasProvider>(), _proceso.serial()));
}

void DetalleLogistica::abrirCertificado(int indice) {
    // An out-of-range index is ignored; otherwise the certificate is copied into the flow.
    if (indice < 0 || static_cast<std::size_t>(indice) >= _listaCertificados.size()) return;
    lanzarSinEsperar(this, [c = _listaCertificados[static_cast<std::size_t>(indice)]](Dueno<DetalleLogistica> yo) {
        return Flujos::certificado(yo, c);
    }, kEtiquetaPantallaLog);
}

QCoro::Task<> DetalleLogistica::Flujos::certificado(Dueno<DetalleLogistica> yo, CertificadoEmitidoModel certificado) {
    RaizApp* raiz = RaizApp::de(&yo.objeto());
    if (!raiz) co_return;
    const std::shared_ptr<CertificadoProvider> certificados = raiz->compartido<CertificadoProvider>();
    const QString numero = certificado.numeroCertificado();
    std::optional<QByteArray> pdf;
    std::exception_ptr fallo;
    // Same pattern as the report flow: an abandoned task propagates, and any other failure is
    // stored so it can be shown after the try.
    try {
        auto hechura = certificados->pdf(std::move(certificado));
        pdf = co_await yo(std::move(hechura));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        fallo = std::current_exception();
    }
    if (fallo) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No se pudo generar el certificado: ") + textoParaUsuario(fallo), {.error = true});
        co_await yo(std::move(aviso));
        co_return;
    }
    // The preview is pushed only when the screen still has a navigator and is still shown; the
    // file name is the certificate number plus ".pdf".
    Navegador* n = yo->_pantalla ? Navegador::de(yo->_pantalla) : nullptr;
    if (!n || !sigueMostrada(yo->_pantalla)) co_return;
    n->apilar(new VistaPreviaPdfScreen(std::move(*pdf), QStringLiteral("Certificado ") + numero, numero + QStringLiteral(".pdf")));
}

}  // namespace korvan
