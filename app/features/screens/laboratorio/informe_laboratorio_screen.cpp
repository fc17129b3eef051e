/*
 * Shows one item in laboratory service: a card with its title, state chip, details and actions,
 * the assigned technicians, the history of updates and a floating button to register a new update.
 * The constructor builds the widgets once, and reconstruir rewrites their contents from the
 * providers each time. Provider `cambiado` signals queue a single deferred rebuild. The user's
 * actions start coroutine flows through lanzarAccion; after each await, a flow checks that the
 * screen still lives before touching it again. The history is a QListView whose model resets only
 * when row identity changes, and whose delegate paints cards at heights that altoTarjeta computes
 * from the same wrapped lines.
 */
#include "screens/laboratorio/informe_laboratorio_screen.h"

#include "navegador.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/certificado_provider.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/laboratorio_provider.h"
#include "providers/logistica_provider.h"
#include "providers/user_provider.h"
#include "informes/laboratorio_pdf_service.h"
#include "raiz_app.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/laboratorio/acciones_equipo_laboratorio.h"
#include "screens/laboratorio/dialogos_laboratorio.h"
#include "screens/laboratorio/informe_general_laboratorio_screen.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/nombre_archivo.h"
#include "utils/colores_korvan.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/formato.h"
#include "widgets/accion_pantalla.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace korvan {

namespace rtl = reglas_trabajo_lab;

namespace {

// Tag given to lanzarAccion and to the diagnostic log for every flow of this screen.
const QString kEtiquetaInformeLab = QStringLiteral("LABORATORIO EQUIPO: ");

// Returns the text, or an em dash when it is absent or empty, so no card line ends in a bare
// label; for example, an unset serial gives "Serial: —".
QString oGuionLab(const std::optional<QString>& texto) {
    return texto && !texto->isEmpty() ? *texto : QStringLiteral("—");
}

}  // namespace

// Flows take a Yo owner handle instead of a raw pointer; each one checks yo.vive() or calls
// exigirMostrada after an await before it uses the screen again.
struct InformeLaboratorioScreen::Flujos {
    using Yo = Dueno<InformeLaboratorioScreen>;
    static QCoro::Task<> cargar(Yo yo);
    static QCoro::Task<> asignar(Yo yo);
    static QCoro::Task<> registrar(Yo yo);
    static QCoro::Task<> informe(Yo yo);
};

// The provider pointers are set only when RaizApp::de finds a root, and reconstruir and the flows
// test them before each use.
InformeLaboratorioScreen::InformeLaboratorioScreen(EquipoEnServicioModel equipo, std::optional<ServicioTecnicoModel> servicio,
                                                   std::optional<EquipoModel> instrumento, QWidget* padre)
    : QWidget(padre), _equipo(std::move(equipo)), _servicio(std::move(servicio)), _instrumento(std::move(instrumento)) {
    aplicarFondoPantalla(this);
    // Starts as the individual report action; reconstruir renames and re-icons it when the
    // admission is massive.
    _accionInforme = new QAction(icono(Icono::articulo), QStringLiteral("Informe individual"), this);
    _accionInformeGeneral = new QAction(icono(Icono::documento), QStringLiteral("Informe general del equipo"), this);
    _accionInformeGeneral->setToolTip(QStringLiteral("Informe general del equipo"));
    _accionActualizar = nuevaAccionActualizar(this, QStringLiteral("Actualizar"));
    connect(_accionInforme, &QAction::triggered, this, [this] { generarInforme(); });
    connect(_accionInformeGeneral, &QAction::triggered, this, [this] {
        // Stacks the general report for the item as equipoActual returns it now, not for the copy
        // given to the constructor.
        if (Navegador* n = Navegador::de(this)) n->apilar(new InformeGeneralLaboratorioScreen(equipoActual()));
    });
    connect(_accionActualizar, &QAction::triggered, this, [this] { actualizar(); });
    // The body widget is the single page added under the bar; the three actions appear in the bar
    // in this order.
    QStackedLayout* paginas = paginasBajoBarra(this, QStringLiteral("Laboratorio · ") + _equipo.consecutivo,
                                               {_accionInforme, _accionInformeGeneral, _accionActualizar});
    auto* cuerpo = new QWidget;
    paginas->addWidget(cuerpo);
    // Column centred at width 1000; the 96-pixel bottom margin leaves space below the last card,
    // where the floating register button sits.
    _columna = new QVBoxLayout(columnaCentrada(cuerpo, 1000, Qt::AlignTop));
    _columna->setContentsMargins(0, 0, 0, 96);
    _columna->setSpacing(12);

    // The holder for the synchronisation banner; each reconstruir empties it and adds a fresh
    // banner.
    _banner = new QWidget;
    _banner->setLayout(new QVBoxLayout);
    _banner->layout()->setContentsMargins(0, 0, 0, 0);
    _columna->addWidget(_banner);

    auto* tarjeta = new Tarjeta;
    auto* interior = static_cast<QVBoxLayout*>(tarjeta->layout());
    // The title row; reconstruir appends a new state chip to it on every pass after it removes the
    // old one.
    _filaTitulo = new QHBoxLayout;
    _titulo = etiquetaTexto(QString(), fuente(18, QFont::Bold), QColor(colores::textoPrincipal));
    _titulo->setObjectName(QStringLiteral("tituloEquipo"));
    _filaTitulo->addWidget(_titulo, 1);
    interior->addLayout(_filaTitulo);
    _lineas = etiquetaTexto(QString(), fuente(14), QColor(colores::grisTextoOscuro));
    _lineas->setObjectName(QStringLiteral("lineasEquipo"));
    _lineas->setWordWrap(true);
    interior->addWidget(_lineas);
    // Filled by reconstruir from AccionesEquipoLaboratorio::acciones for the current item.
    _acciones = new FilaAccionesLaboratorio;
    interior->addWidget(_acciones);
    _columna->addWidget(tarjeta);

    auto* filaTecnicos = new QHBoxLayout;
    filaTecnicos->addWidget(new TituloSeccion(QStringLiteral("Técnicos asignados"), icono(Icono::personas)), 1);
    _asignar = new QPushButton(QStringLiteral("Asignar"));
    _asignar->setFlat(true);
    _asignar->setObjectName(QStringLiteral("botonAsignar"));
    connect(_asignar, &QPushButton::clicked, this, [this] { asignar(); });
    filaTecnicos->addWidget(_asignar);
    _columna->addLayout(filaTecnicos);
    // The chips are cleared and recreated on every rebuild; the container keeps zero margins so
    // the chips line up with the section title.
    _chips = new QWidget;
    _chips->setLayout(new QHBoxLayout);
    _chips->layout()->setContentsMargins(0, 0, 0, 0);
    _columna->addWidget(_chips);

    _tituloHistorial = etiquetaTexto(QString(), fuente(16, QFont::Bold), QColor(colores::azulOscuro));
    _columna->addWidget(_tituloHistorial);
    // Busy bar, empty state and history: the visibility rules in reconstruir show exactly one of
    // the three.
    _cargando = barraOcupado();
    _columna->addWidget(_cargando);
    _vacio = new EstadoVacio(icono(Icono::historial), QStringLiteral("Aún no hay actualizaciones."),
                             QStringLiteral("Registre la recepción, el diagnóstico y la intervención. El equipo puede permanecer "
                                            "varios días: use \"Continuidad\"."));
    _columna->addWidget(_vacio);
    _historial = new HistorialLaboratorio;
    _columna->addWidget(_historial);

    // A child of the screen rather than of the column, so it floats over the content;
    // colocarBotonFlotante places it on each rebuild and resize.
    _registrar = new QPushButton(iconoTenido(icono(Icono::mas), Qt::white), QStringLiteral("Registrar actualización"), this);
    _registrar->setObjectName(QStringLiteral("botonRegistrar"));
    _registrar->setCursor(Qt::PointingHandCursor);
    _registrar->setIconSize(QSize(22, 22));
    connect(_registrar, &QPushButton::clicked, this, [this] { registrar(); });

    if (RaizApp* raiz = RaizApp::de(this)) {
        _laboratorio = &raiz->buscar<LaboratorioProvider>();
        _equipos = &raiz->buscar<EquipoEnServicioProvider>();
        _usuarios = &raiz->buscar<UserProvider>();
        // Every change of what the page shows redraws it once, after the change's event.
        const auto pedir = [this] {
            // Coalesces bursts: if three providers signal during the same event, only one
            // reconstruir runs.
            if (_reconstruccionPendiente) return;
            _reconstruccionPendiente = true;
            // The zero-delay timer runs after the current event. The flag is cleared before the
            // rebuild, so a change raised during the rebuild queues a new one.
            QTimer::singleShot(0, this, [this] {
                _reconstruccionPendiente = false;
                reconstruir();
            });
        };
        connect(_laboratorio, &LaboratorioProvider::cambiado, this, pedir);
        connect(_equipos, &EquipoEnServicioProvider::cambiado, this, pedir);
        connect(_usuarios, &UserProvider::cambiado, this, pedir);
        // Changes in logistics and certificates also redraw the page, even though reconstruir does
        // not read these providers directly.
        connect(&raiz->buscar<LogisticaProvider>(), &LogisticaProvider::cambiado, this, pedir);
        connect(&raiz->buscar<CertificadoProvider>(), &CertificadoProvider::cambiado, this, pedir);
    }
    // Fills the page at once from the local state; the remote pull comes after.
    reconstruir();
    // The first pull is deferred until after construction and takes the same path as the
    // Actualizar button.
    QTimer::singleShot(0, this, [this] { actualizar(); });
}

InformeLaboratorioScreen::~InformeLaboratorioScreen() = default;

// Starts from the copy given to the constructor. When the provider has the same id, the loaded
// copy is used instead, with client, nit and company filled from the given copy where the loaded
// one lacks them.
EquipoEnServicioModel InformeLaboratorioScreen::equipoActual() const {
    EquipoEnServicioModel actual = _equipo;
    // Without a provider or an id, the given copy passes on unchanged to equipoConCliente.
    if (_equipos && _equipo.id) {
        if (std::optional<EquipoEnServicioModel> e = _equipos->obtenerPorId(*_equipo.id)) {
            // The loaded copy carries no client of memory; the one given may.
            if (!e->cliente) e->cliente = _equipo.cliente;
            if (!e->nit) e->nit = _equipo.nit;
            if (!e->empresaId) e->empresaId = _equipo.empresaId;
            actual = std::move(*e);
        }
    }
    // Else the client its admission request names.
    RaizApp* raiz = RaizApp::de(this);
    return raiz ? AccionesEquipoLaboratorio::equipoConCliente(*raiz, std::move(actual)) : actual;
}

// Depends on _cantidadSolicitud, so it reflects the count taken at the last reconstruir.
bool InformeLaboratorioScreen::masivo() const { return LaboratorioPdfService::esMasivo(_cantidadSolicitud); }

// Returns the card's title and detail text as the last rebuild set them.
QStringList InformeLaboratorioScreen::textosTarjeta() const { return {_titulo->text(), _lineas->text()}; }

// Reads everything fresh on each pass. It also caches _mostrados and _cantidadSolicitud, which
// masivo and the asignar and registrar flows read later.
void InformeLaboratorioScreen::reconstruir() {
    const EquipoEnServicioModel e = equipoActual();
    const QString id = e.id.value_or(QString());
    // Without the provider, an empty default document is used, which leads to the empty-state path
    // below.
    const DocumentoLaboratorio doc = _laboratorio ? _laboratorio->doc(id) : DocumentoLaboratorio();
    const std::vector<ActualizacionLaboratorio> actualizaciones = doc.actualizaciones();
    const std::optional<UserModel> usuario = _usuarios ? _usuarios->usuarioActual() : std::nullopt;
    _mostrados = rtl::tecnicosMostrados(e, doc.tecnicos(), _usuarios ? _usuarios->usuarios() : std::vector<UserModel>{});
    // Counts the items in the same admission as this one; for example, 12 items gives
    // esMasivo(12). Without the items provider, the count is 1.
    _cantidadSolicitud = _equipos ? static_cast<int>(rtl::equiposDeSolicitud(_equipos->equipos(), e).size()) : 1;
    const bool esMasivo = masivo();

    _accionInforme->setIcon(icono(esMasivo ? Icono::analitica : Icono::articulo));
    const QString ayudaInforme = esMasivo ? QStringLiteral("Informe general del ingreso (%1 equipos)").arg(_cantidadSolicitud)
                                          : QStringLiteral("Informe individual");
    _accionInforme->setText(ayudaInforme);
    _accionInforme->setToolTip(ayudaInforme);

    // The synchronisation banner.
    while (QLayoutItem* resto = _banner->layout()->takeAt(0)) {
        if (QWidget* w = resto->widget()) w->deleteLater();
        delete resto;
    }
    if (_laboratorio) {
        BannerSincronizacion::Rechazados rechazados;
        // Copies each key and message of the provider's error map into the banner's rejected list.
        for (auto it = _laboratorio->errores().cbegin(); it != _laboratorio->errores().cend(); ++it) rechazados.append({it.key(), it.value()});
        _banner->layout()->addWidget(new BannerSincronizacion(static_cast<int>(_laboratorio->pendientes()), rechazados,
                                                              _laboratorio->sinConexion()));
    }

    // The item's card.
    QString nombre = e.tipoEquipo.value_or(QString());
    // The name falls back from the item type, to the instrument name, to "Equipo". trimmed only
    // strips the ends: type "Balanza" with no brand or model gives "Balanza  " and then "Balanza",
    // while a missing brand with a model keeps a double space inside.
    if (nombre.isEmpty() && _instrumento) nombre = _instrumento->nombre;
    if (nombre.isEmpty()) nombre = QStringLiteral("Equipo");
    _titulo->setText((nombre + u' ' + e.marca.value_or(QString()) + u' ' + e.modelo.value_or(QString())).trimmed());
    // The previous chip is taken out of the row and deleted later, so exactly one chip shows the
    // current state.
    if (_chipEstado) {
        _filaTitulo->removeWidget(_chipEstado);
        _chipEstado->deleteLater();
    }
    _chipEstado = new EstadoChip(e.estado);
    _filaTitulo->addWidget(_chipEstado, 0, Qt::AlignTop);
    QStringList lineas{QStringLiteral("Serial: ") + oGuionLab(e.serial), QStringLiteral("Cliente: ") + oGuionLab(e.cliente),
                       QStringLiteral("Ingreso: ") + formatoFecha(std::optional(e.fechaIngreso), true),
                       QStringLiteral("Servicio requerido: ") + oGuionLab(e.servicioRequerido)};
    // For example, 12 items in a massive admission read "Ingreso masivo (12 equipos): informe
    // general".
    lineas << (esMasivo ? QStringLiteral("Ingreso masivo (%1 equipos): informe general").arg(_cantidadSolicitud)
                        : QStringLiteral("Informe individual (%1 equipo(s) en el ingreso)").arg(_cantidadSolicitud));
    _lineas->setText(lineas.join(u'\n'));
    _acciones->establecer(AccionesEquipoLaboratorio::acciones(this, e, _servicio));

    // The technicians.
    const AppPermissions permisos = _usuarios ? _usuarios->permisos() : AppPermissions();
    // The assign button shows only when puedeAsignar allows it for the current user and
    // permissions; with no user provider, default permissions are used.
    _asignar->setVisible(rtl::puedeAsignar(usuario, permisos));
    while (QLayoutItem* resto = _chips->layout()->takeAt(0)) {
        if (QWidget* w = resto->widget()) w->deleteLater();
        delete resto;
    }
    auto* filaChips = static_cast<QHBoxLayout*>(_chips->layout());
    // The placeholder label stands in for the chips when no technicians are shown.
    if (_mostrados.empty()) {
        filaChips->addWidget(etiquetaTexto(QStringLiteral("Sin técnicos asignados."), fuente(14), QColor(colores::grisTexto)));
    }
    for (const auto& [tecnicoId, tecnicoNombre] : _mostrados) {
        // A technician with an empty name shows by id.
        auto* chip = new EstadoChip(tecnicoNombre.isEmpty() ? tecnicoId : tecnicoNombre, QColor(colores::azulOscuro));
        chip->setObjectName(QStringLiteral("chipTecnico"));
        filaChips->addWidget(chip);
    }
    // The trailing stretch keeps the chips packed to the left.
    filaChips->addStretch(1);

    // The history, the last registered first.
    _tituloHistorial->setText(QStringLiteral("Historial de la intervención (%1)").arg(actualizaciones.size()));
    // The history reverses the order itself; the count in the title includes every update.
    _historial->establecer(actualizaciones);
    const bool cargando = _laboratorio && _laboratorio->cargando();
    _cargando->setVisible(actualizaciones.empty() && cargando);
    _vacio->setVisible(actualizaciones.empty() && !cargando);
    _historial->setVisible(!actualizaciones.empty());

    // Visibility depends on the user, the permissions, the technicians shown and the item state.
    // The button is sized and placed only when it shows.
    _registrar->setVisible(rtl::puedeRegistrar(usuario, permisos, _mostrados, e.estado));
    if (_registrar->isVisible()) {
        _registrar->adjustSize();
        colocarBotonFlotante(_registrar, this);
    }
}

void InformeLaboratorioScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Keeps the floating button anchored as the screen changes size.
    if (_registrar && _registrar->isVisible()) colocarBotonFlotante(_registrar, this);
}

// All four actions start their flow through lanzarAccion with the screen's tag.
void InformeLaboratorioScreen::actualizar() { lanzarAccion(this, &Flujos::cargar, kEtiquetaInformeLab); }
void InformeLaboratorioScreen::asignar() { lanzarAccion(this, &Flujos::asignar, kEtiquetaInformeLab); }
void InformeLaboratorioScreen::registrar() { lanzarAccion(this, &Flujos::registrar, kEtiquetaInformeLab); }
void InformeLaboratorioScreen::generarInforme() { lanzarAccion(this, &Flujos::informe, kEtiquetaInformeLab); }

QCoro::Task<> InformeLaboratorioScreen::Flujos::cargar(Yo yo) {
    if (!yo->_laboratorio) co_return;
    QPointer<LaboratorioProvider> laboratorio = yo->_laboratorio;
    const QString id = yo->equipoActual().id.value_or(QString());
    // Refresh stays disabled while the pull runs, so a second click cannot start another pull.
    yo->_accionActualizar->setEnabled(false);
    // A failed pull only sets the holder's offline notice; the local document stays shown.
    auto carga = laboratorio->cargarEquipo(id, true);
    co_await std::move(carga);
    // If the screen has gone while the pull ran, the flow ends without touching it.
    if (!yo.vive()) co_return;
    yo->_accionActualizar->setEnabled(true);
    yo->reconstruir();
}

// The dialog starts with the currently shown technicians ticked and offers the users that
// usuariosParaServicios returns.
QCoro::Task<> InformeLaboratorioScreen::Flujos::asignar(Yo yo) {
    if (!yo->_usuarios || !yo->_laboratorio) co_return;
    const std::vector<UserModel> candidatos = yo->_usuarios->usuariosParaServicios();
    QSet<QString> seleccion;
    for (const rtl::Tecnico& t : yo->_mostrados) seleccion.insert(t.first);
    auto* dialogo = new DialogoTecnicosIntervencion(&yo.objeto(), candidatos, seleccion);
    auto espera = ejecutar(dialogo, [](DialogoTecnicosIntervencion& d, int indice) -> std::optional<QSet<QString>> {
        // Any button other than save gives nullopt, and the flow then ends without changes.
        if (indice != DialogoTecnicosIntervencion::kGuardar) return std::nullopt;
        return d.seleccion();
    });
    const std::optional<QSet<QString>> elegidos = co_await std::move(espera);
    exigirMostrada(yo);
    if (!elegidos) co_return;
    std::vector<std::pair<QString, QString>> lista;
    // The list follows the order of the candidates; a selected id that is not among the candidates
    // is dropped.
    for (const UserModel& u : candidatos) {
        if (elegidos->contains(u.id)) lista.emplace_back(u.id, u.nombre);
    }
    try {
        // A failure is only logged; the page keeps the previous list.
        yo->_laboratorio->asignarTecnicos(yo->equipoActual().id.value_or(QString()), lista);
    } catch (...) {
        // Not shown: the page keeps the previous list.
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaInformeLab,
                              QStringLiteral("no se asignaron técnicos: ") + diagnostico::textoDeExcepcion(std::current_exception()), {},
                              diagnostico::Nivel::error);
    }
}

// Needs the user and laboratory providers, a current user and a root; if any is missing, the flow
// ends at once.
QCoro::Task<> InformeLaboratorioScreen::Flujos::registrar(Yo yo) {
    if (!yo->_usuarios || !yo->_laboratorio) co_return;
    const std::optional<UserModel> usuario = yo->_usuarios->usuarioActual();
    if (!usuario) co_return;
    RaizApp* raiz = RaizApp::de(&yo.objeto());
    if (!raiz) co_return;
    const EquipoEnServicioModel e = yo->equipoActual();
    const QString id = e.id.value_or(QString());
    const DocumentoLaboratorio doc = yo->_laboratorio->doc(id);
    // The technician choices in the dialog come from the current user and the shown technicians.
    const std::vector<rtl::Tecnico> opciones = rtl::opcionesTecnico(*usuario, yo->_mostrados);
    QPointer<LaboratorioProvider> laboratorio = yo->_laboratorio;
    QPointer<LogisticaProvider> logistica = &raiz->buscar<LogisticaProvider>();
    // The type saved, set by the dialog's save.
    const auto tipoGuardado = std::make_shared<QString>();
    // The lambda captures copies and QPointers only, never the screen, so it stays valid while the
    // dialog runs. It returns error text for the dialog to show, or nullopt on success.
    auto guardar = [laboratorio, logistica, id, estado = e.estado, usuario = *usuario,
                    tipoGuardado](const DatosRegistroLaboratorio& d) -> std::optional<QString> {
        // Reports that the screen is gone when the provider has been destroyed.
        if (!laboratorio) return QStringLiteral("La pantalla ya no está disponible.");
        RegistroActualizacion r;
        r.equipoId = id;
        r.estadoActual = estado;
        r.tipo = d.tipo;
        r.diagnostico = d.diagnostico;
        r.trabajoRealizado = d.trabajo;
        r.observaciones = d.observaciones;
        r.ocurridoEn = d.fecha;
        r.tecnicoId = d.tecnicoId;
        r.tecnicoNombre = d.tecnicoNombre;
        r.usuarioId = usuario.id;
        r.usuarioNombre = usuario.nombre;
        // True only while the logistics provider lives and activoPara(id) has a value.
        r.enLogistica = logistica && logistica->activoPara(id).has_value();
        r.fotos = d.fotos;
        // A throw becomes user text returned to the dialog; tipoGuardado stays empty in that case,
        // so a failed save alone leaves no notice.
        try {
            laboratorio->registrar(r);
        } catch (...) {
            return textoParaUsuario(std::current_exception());
        }
        *tipoGuardado = d.tipo;
        return std::nullopt;
    };
    // Defaults: the type comes from the previous updates, the technician from the user and the
    // shown list, and the date is now.
    auto* dialogo = new DialogoRegistroLaboratorio(&yo.objeto(), rtl::tipoPorDefecto(doc.actualizaciones()), opciones,
                                                   rtl::tecnicoPorDefecto(*usuario, yo->_mostrados), FechaHora::ahora(),
                                                   &raiz->serviciosPlataforma().selectorArchivos(), guardar);
    auto espera = ejecutar(dialogo);
    (void)co_await std::move(espera);
    exigirMostrada(yo);
    // Empty means no save succeeded, either because the dialog was cancelled or because every
    // attempt failed.
    if (tipoGuardado->isEmpty()) co_return;
    if (yo->_equipos) {
        // Reloads the item list before the notice; the screen must still be shown after this await
        // as well.
        auto recarga = yo->_equipos->cargarEquipos();
        co_await std::move(recarga);
        exigirMostrada(yo);
    }
    auto aviso = mostrarMensaje(&yo.objeto(), tipo_actualizacion::etiqueta(*tipoGuardado) + QStringLiteral(" registrada."));
    co_await std::move(aviso);
}

// Builds the PDF in one of two ways. The individual report copies the item and the lab document
// and renders them on a worker thread. A massive admission renders every item of its request
// through masivoDeSolicitud, awaited via yo.
QCoro::Task<> InformeLaboratorioScreen::Flujos::informe(Yo yo) {
    if (!yo->_laboratorio) co_return;
    const EquipoEnServicioModel e = yo->equipoActual();
    const QString id = e.id.value_or(QString());
    std::exception_ptr error;
    QByteArray bytes;
    try {
        if (!yo->masivo()) {
            const Json documento = yo->_laboratorio->doc(id).mapa();
            // Captures by value, so the worker never reads the screen or the provider.
            auto hechura = QtConcurrent::run([e, documento] { return LaboratorioPdfService::individual(e, documento); });
            bytes = co_await std::move(hechura);
        } else {
            std::vector<EquipoEnServicioModel> items = rtl::equiposDeSolicitud(yo->_equipos->equipos(), e);
            // Each item of the admission gets its client resolved before rendering, just as the
            // single item does in equipoActual.
            for (EquipoEnServicioModel& x : items) x = AccionesEquipoLaboratorio::equipoConCliente(RaizApp::exigir(&yo.objeto()), std::move(x));
            auto informe = LaboratorioPdfService::masivoDeSolicitud(yo->_laboratorio, e.solicitudId.value_or(QString()), std::move(items),
                                                                    e.consecutivo);
            bytes = co_await yo(std::move(informe));
        }
    } catch (const TareaAbandonada&) {
        // An abandoned task propagates unchanged and is not reported as a failed report.
        throw;
    } catch (...) {
        // Other errors are kept and shown only after the screen is confirmed as still shown.
        error = std::current_exception();
    }
    exigirMostrada(yo);
    if (error) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No se pudo generar el informe: ") + textoParaUsuario(error), {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    if (Navegador* n = Navegador::de(&yo.objeto())) {
        // For example, consecutivo "LAB-7" gives "Informe_LAB-7.pdf" before it is sanitised as a
        // file name.
        const QString nombre = sanearNombreArchivo(QStringLiteral("Informe_") + e.consecutivo + QStringLiteral(".pdf"));
        n->apilar(new VistaPreviaPdfScreen(bytes, QStringLiteral("Informe ") + e.consecutivo, nombre));
    }
}

// ---- The history ----
namespace {

// Together these constants fix a card's height, which must match in altoTarjeta, paint and
// updateEditorGeometry.
constexpr int kSeparacionHistorial = 6;   // above and below each card
constexpr int kRellenoHistorial = 14;     // inside the card
constexpr int kAltoPrimeraHistorial = 26; // the type, the mark and the date
constexpr int kAltoLineaHistorial = 20;
constexpr int kHuecoArchivosHistorial = 8;
const QColor kBordeHistorial(0xE0E0E0);

QFont fuenteTipoHistorial() { return fuente(15, QFont::Bold); }
QFont fuenteLineaHistorial() { return fuente(13); }

// An absent value becomes an empty string.
QString textoOVacioHistorial(const std::optional<QString>& v) { return v.value_or(QString()); }

// A name when not empty, else the id, else "—".
QString quienHistorial(const std::optional<QString>& nombre, const std::optional<QString>& id) {
    // For example, an empty name with id "u1" gives "u1".
    if (nombre && !nombre->isEmpty()) return *nombre;
    if (id && !id->isEmpty()) return *id;
    return QStringLiteral("—");
}

// Compares every field the card shows, plus the pending flag, so the model emits dataChanged only
// for rows whose content changed.
bool mismaActualizacionHistorial(const ActualizacionLaboratorio& a, const ActualizacionLaboratorio& b) {
    return a.id == b.id && a.equipoEnServicioId == b.equipoEnServicioId && a.tipo == b.tipo && a.tecnicoId == b.tecnicoId &&
           a.diagnostico == b.diagnostico && a.trabajoRealizado == b.trabajoRealizado && a.observaciones == b.observaciones &&
           a.ocurridoEn == b.ocurridoEn && a.estadoAnterior == b.estadoAnterior && a.estadoResultante == b.estadoResultante &&
           a.tecnicoNombre == b.tecnicoNombre && a.usuarioId == b.usuarioId && a.usuarioNombre == b.usuarioNombre &&
           a.archivos == b.archivos && a.pendiente == b.pendiente;
}

// The content box of a card (inside its border and padding) in the row `fila`.
QRect interiorHistorial(const QRect& fila) {
    // For example, row QRect(0,0,400,200) gives an interior from (14,20) to (385,179): 372 wide
    // and 160 high.
    return fila.adjusted(kRellenoHistorial, kSeparacionHistorial + kRellenoHistorial, -kRellenoHistorial,
                         -(kSeparacionHistorial + kRellenoHistorial));
}

// The lines below the first row, wrapped at `ancho`.
QStringList lineasPartidasHistorial(const historial_lab::TextosTarjeta& t, int ancho) {
    QStringList r;
    // Each line wraps on its own, at no less than 40 pixels, so a very narrow view still gives a
    // finite number of lines.
    for (const QString& linea : t.lineas) r << partirTexto(linea, fuenteLineaHistorial(), qMax(40, ancho));
    return r;
}

int altoArchivosHistorial(std::size_t entradas) {
    // The supporting-files list: one row of 56 per file and its frame.
    return entradas == 0 ? 0 : kHuecoArchivosHistorial + static_cast<int>(entradas) * 56 + 2;
}

// Paints each update as a rounded card. Its height comes from the view's altoTarjeta at the
// viewport's width, so painting and sizing wrap the lines the same way.
class DelegadoHistorialLab : public QStyledItemDelegate {
public:
    explicit DelegadoHistorialLab(HistorialLaboratorio* vista) : QStyledItemDelegate(vista), _vista(vista) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& indice) const override {
        const int ancho = _vista->viewport()->width();
        return {ancho, _vista->altoTarjeta(indice.row(), ancho)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        const FilaHistorialLab& f = _vista->modelo()->fila(indice.row());
        const historial_lab::TextosTarjeta t = historial_lab::textosDe(f.actualizacion);
        const QRect fila = opcion.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The card is inset by the separation above and below, plus half a pixel, so the one-pixel
        // border falls on whole pixels.
        const QRectF tarjeta = QRectF(fila.adjusted(0, kSeparacionHistorial, 0, -kSeparacionHistorial)).adjusted(0.5, 0.5, -0.5, -0.5);
        p->setPen(QPen(kBordeHistorial, 1));
        p->setBrush(Qt::white);
        p->drawRoundedRect(tarjeta, 12, 12);
        const QRect interior = interiorHistorial(fila);
        // The first row: the dot, the type, the upload mark and the date at the right.
        const QRect primera(interior.left(), interior.top(), interior.width(), kAltoPrimeraHistorial);
        p->setPen(Qt::NoPen);
        p->setBrush(t.color);
        p->drawEllipse(QRectF(primera.left(), primera.center().y() - 5, 10, 10));
        // Restoring before the text returns the pen and brush that the border and dot changed.
        p->restore();
        const QFont fuenteFecha = fuente(13);
        const int anchoFecha = QFontMetrics(fuenteFecha).horizontalAdvance(t.fecha) + 4;
        // The type width is clipped to leave room for the 18-pixel dot offset, the date, and 26
        // pixels for the cloud when the update is pending.
        const int anchoTipo = qMin(QFontMetrics(fuenteTipoHistorial()).horizontalAdvance(t.tipo) + 4,
                                   primera.width() - 18 - anchoFecha - (t.pendiente ? 26 : 0));
        pintarLinea(*p, QRect(primera.left() + 18, primera.top(), anchoTipo, primera.height()), t.tipo, fuenteTipoHistorial(),
                    QColor(colores::textoPrincipal));
        if (t.pendiente) {
            const QPixmap nube = pixmapTenido(icono(Icono::nubeSubir), 18, QColor(colores::naranjaOscuro), _vista->devicePixelRatioF());
            // The cloud sits 6 pixels past the end of the type text (18 + 6).
            p->drawPixmap(QRect(primera.left() + 24 + anchoTipo, primera.center().y() - 9, 18, 18), nube);
        }
        pintarLinea(*p, QRect(primera.right() - anchoFecha, primera.top(), anchoFecha, primera.height()), t.fecha, fuenteFecha,
                    QColor(colores::grisTextoOscuro), Qt::AlignRight | Qt::AlignVCenter);
        // The lines, wrapped.
        int y = primera.bottom() + 1 + 4;
        for (const QString& linea : lineasPartidasHistorial(t, interior.width())) {
            pintarLinea(*p, QRect(interior.left(), y, interior.width(), kAltoLineaHistorial), linea, fuenteLineaHistorial(),
                        QColor(colores::grisTextoOscuro));
            y += kAltoLineaHistorial;
        }
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        // The files at the card's foot, under its lines.
        const QRect interior = interiorHistorial(opcion.rect);
        const FilaHistorialLab& f = _vista->modelo()->fila(indice.row());
        const std::size_t entradas = historial_lab::archivosDe(f.actualizacion).size();
        const int alto = altoArchivosHistorial(entradas) - kHuecoArchivosHistorial;
        // Places the file widget at the bottom of the interior without the gap; three files give
        // 178 - 8 = 170 pixels, so the gap stays between the lines and the files.
        editor->setGeometry(interior.left(), interior.bottom() + 1 - alto, interior.width(), alto);
    }

private:
    HistorialLaboratorio* _vista;
};

}  // namespace

namespace historial_lab {

// Builds the texts for one card. The first line names the technician and the person who
// registered; a transition line such as "A → B" is added only when the previous and resulting
// states differ.
TextosTarjeta textosDe(const ActualizacionLaboratorio& a) {
    TextosTarjeta t;
    t.tipo = tipo_actualizacion::etiqueta(textoOVacioHistorial(a.tipo));
    t.fecha = formatoFecha(textoOVacioHistorial(a.ocurridoEn), true);
    t.pendiente = a.pendiente;
    t.color = ColoresKorvan::estado(textoOVacioHistorial(a.estadoResultante));
    t.lineas << QStringLiteral("Técnico: ") + quienHistorial(a.tecnicoNombre, a.tecnicoId) + QStringLiteral(" · registró ") +
                    quienHistorial(a.usuarioNombre, a.usuarioId);
    const QString antes = textoOVacioHistorial(a.estadoAnterior);
    const QString despues = textoOVacioHistorial(a.estadoResultante);
    if (antes != despues) t.lineas << antes + QStringLiteral(" → ") + despues;
    // Fields are listed by key and humanised for their labels; absent or empty fields add no line.
    const std::pair<const char*, const std::optional<QString>*> textos[] = {
        {"diagnostico", &a.diagnostico}, {"trabajo_realizado", &a.trabajoRealizado}, {"observaciones", &a.observaciones}};
    for (const auto& [clave, valor] : textos) {
        if (*valor && !(*valor)->isEmpty()) t.lineas << humanizar(QString::fromLatin1(clave)) + QStringLiteral(": ") + **valor;
    }
    return t;
}

std::vector<EntradaSoporte> archivosDe(const ActualizacionLaboratorio& a) {
    std::vector<EntradaSoporte> r;
    // Only JSON objects become entries; other values are skipped.
    for (const Json& archivo : a.archivos) {
        if (archivo.is_object()) r.push_back(EntradaSoporte::desdeJson(archivo));
    }
    return r;
}

}  // namespace historial_lab

// ---- Model ----

void ModeloHistorialLab::establecer(std::vector<FilaHistorialLab> filas) {
    // Rows count as the same when the size matches and each position keeps its index and id. In
    // that case only rows that really changed are replaced and signalled; otherwise, for example
    // when a new update shifts every index, the model resets.
    bool mismas = filas.size() == _filas.size();
    for (std::size_t i = 0; mismas && i < filas.size(); ++i) {
        mismas = filas[i].indice == _filas[i].indice && filas[i].actualizacion.id == _filas[i].actualizacion.id;
    }
    if (!mismas) {
        beginResetModel();
        _filas = std::move(filas);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < filas.size(); ++i) {
        if (mismaActualizacionHistorial(filas[i].actualizacion, _filas[i].actualizacion)) continue;
        _filas[i] = std::move(filas[i]);
        emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
    }
}

// A flat list: a valid parent has no children.
int ModeloHistorialLab::rowCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : filas(); }

QVariant ModeloHistorialLab::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid() || indice.row() >= filas()) return {};
    // Answers only the display and accessible-text roles, with one joined string that carries the
    // whole card text.
    if (rol != Qt::DisplayRole && rol != Qt::AccessibleTextRole) return {};
    const historial_lab::TextosTarjeta t = historial_lab::textosDe(fila(indice.row()).actualizacion);
    return (QStringList{t.tipo, t.fecha} + t.lineas).join(QStringLiteral(" · "));
}

// ---- View ----

HistorialLaboratorio::HistorialLaboratorio(QWidget* padre) : QListView(padre), _modelo(new ModeloHistorialLab(this)) {
    // Selection, focus and scrollbars are off, and ajustarAlto fixes the height to all cards, so
    // the enclosing page scrolls rather than the list.
    setObjectName(QStringLiteral("historialLaboratorio"));
    setModel(_modelo);
    setItemDelegate(new DelegadoHistorialLab(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    // A changed row may carry other files.
    connect(_modelo, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& arriba, const QModelIndex& abajo) {
        for (int i = arriba.row(); i <= abajo.row(); ++i) ponerArchivos(i);
        ajustarAlto();
    });
    // After a reset, every row's file widget is rebuilt and the height recomputed.
    connect(_modelo, &QAbstractItemModel::modelReset, this, [this] {
        for (int i = 0; i < _modelo->filas(); ++i) ponerArchivos(i);
        ajustarAlto();
    });
}

// Rows are built newest first while each keeps its original position: three updates give rows with
// indices 2, 1, 0.
void HistorialLaboratorio::establecer(const std::vector<ActualizacionLaboratorio>& actualizaciones) {
    std::vector<FilaHistorialLab> filas;
    filas.reserve(actualizaciones.size());
    for (std::size_t i = actualizaciones.size(); i-- > 0;) filas.push_back({static_cast<int>(i), actualizaciones[i]});
    _modelo->establecer(std::move(filas));
}

// The row's file widget, or null when the row has none.
ArchivosSoporteWidget* HistorialLaboratorio::archivos(int fila) const {
    return qobject_cast<ArchivosSoporteWidget*>(indexWidget(_modelo->index(fila)));
}

// For example, one wrapped line and no files give 2*(6+14) + 26 + 4 + 20 = 90. The wrap width
// ancho - 28 equals the interior width that paint uses.
int HistorialLaboratorio::altoTarjeta(int fila, int ancho) const {
    if (fila < 0 || fila >= _modelo->filas()) return 0;
    const ActualizacionLaboratorio& a = _modelo->fila(fila).actualizacion;
    const int lineas = static_cast<int>(lineasPartidasHistorial(historial_lab::textosDe(a), ancho - 2 * kRellenoHistorial).size());
    return 2 * (kSeparacionHistorial + kRellenoHistorial) + kAltoPrimeraHistorial + 4 + lineas * kAltoLineaHistorial +
           altoArchivosHistorial(historial_lab::archivosDe(a).size());
}

// Removes the widget when the row has no files and keeps it when its entries are equal; otherwise
// it creates a new one.
void HistorialLaboratorio::ponerArchivos(int fila) {
    const std::vector<EntradaSoporte> entradas = historial_lab::archivosDe(_modelo->fila(fila).actualizacion);
    const QModelIndex indice = _modelo->index(fila);
    ArchivosSoporteWidget* actual = archivos(fila);
    if (entradas.empty()) {
        if (actual) setIndexWidget(indice, nullptr);
        return;
    }
    if (actual && actual->entradas() == entradas) return;
    auto* widget = new ArchivosSoporteWidget(entradas);
    widget->setAutoFillBackground(false);
    setIndexWidget(indice, widget);  // the previous one, if any, is deleted
}

// Sums the heights of all cards at the viewport width and fixes the list to that height. It then
// schedules a relayout so the rows pick up their new size hints.
void HistorialLaboratorio::ajustarAlto() {
    const int ancho = viewport()->width();
    int alto = 0;
    for (int i = 0; i < _modelo->filas(); ++i) alto += altoTarjeta(i, ancho);
    setFixedHeight(alto + 2 * frameWidth());
    scheduleDelayedItemsLayout();
}

void HistorialLaboratorio::resizeEvent(QResizeEvent* evento) {
    QListView::resizeEvent(evento);
    // Another width wraps the lines otherwise: the cards take other heights.
    if (evento->size().width() != evento->oldSize().width()) ajustarAlto();
}

}  // namespace korvan
