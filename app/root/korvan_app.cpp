#include "korvan_app.h"

#include "database/app_database.h"
#include "providers/calibracion_acreditada_provider.h"
#include "providers/certificado_provider.h"
#include "providers/informe_laboratorio_provider.h"
#include "providers/laboratorio_provider.h"
#include "providers/logistica_provider.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/consultas_provider.h"
#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_intervenido_provider.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/equipo_provider.h"
#include "providers/evidencia_fotografica_provider.h"
#include "providers/herramienta_utilizada_provider.h"
#include "providers/inventario_equipo_provider.h"
#include "providers/inventario_herramienta_provider.h"
#include "providers/horario_empresa_provider.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/consumo_mensual_provider.h"
#include "providers/movimientos_inventario_provider.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/trazabilidad_equipo_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/user_provider.h"
#include "informes/hoja_servicio_pdf_service.h"
#include "informes/informe_laboratorio_pdf_service.h"
#include "providers/informe_general_provider.h"
#include "utils/ciclo_vida.h"
#include "providers/usuario_documento_provider.h"
#include "providers/vehiculo_provider.h"
#include "providers/vehiculo_vencimiento_service.h"
#include "repositories/borrador_ingreso_equipo_repository.h"
#include "repositories/sesion_usuario_repository.h"
#include "repositories/usuario_documento_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/splash/splash_screen.h"
#include "services/api/api_client.h"
#include "services/api/sesion_actual.h"
#include "services/auth/auth_service.h"
#include "services/auth/session_store.h"
#include "services/confirmacion_arranque_windows.h"
#include "services/usuario_documento_service.h"
#include "cola/contexto_sincronizacion.h"
#include "sync/descarga_central_service.h"
#include "sync/sincronizacion_conectividad_service.h"
#include "sync/sync_manager.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

namespace korvan {

namespace {

// The periodic download the entry point installed on `raiz`, if any, read when it is due.
QCoro::Task<> descargarSiHayManejador(QPointer<KorvanApp> raiz) {
    if (!raiz) co_return;
    const KorvanApp::DescargaPeriodica descarga = raiz->descargaPeriodica();
    if (!descarga) co_return;
    auto ejecucion = descarga();
    co_await std::move(ejecucion);
}

QCoro::Task<> iniciarSiExiste(QPointer<SincronizacionConectividadService> conectividad) {
    if (!conectividad) co_return;
    auto inicio = conectividad->iniciar();
    co_await std::move(inicio);
}

}  // namespace

KorvanApp::KorvanApp(QMainWindow* ventana, ObjetosDeArranque objetos, EsperasMarco esperas)
    : RaizApp(ventana, std::move(objetos), esperas), _ventana(ventana) {
    _colocarEntradas();
}

KorvanApp::~KorvanApp() { liberar(); }

namespace {

// What the central download works with: the root's context, and its registry as the lookup of
// the holders (each created at its first lookup).
ModulosDescarga modulosDe(KorvanApp& raiz) {
    return {.contexto = &raiz.contextoSincronizacion(),
            .titulares = TitularesDescarga([raiz = QPointer<KorvanApp>(&raiz)](std::type_index tipo) -> void* {
                return raiz ? raiz->colocadoComo(tipo) : nullptr;
            })};
}

// The central download over the root's holders; a download already running is neither waited
// for nor repeated, and nothing is looked up for it.
QCoro::Task<> descargaCentralDe(QPointer<KorvanApp> raiz, bool completa) {
    if (!raiz) throw ErrorEstado(QStringLiteral("No hay aplicación desde la que descargar los datos centrales."));
    if (raiz->contextoSincronizacion().descargaEnCurso()) co_return;
    auto descarga = DescargaCentralService::ejecutarCon(modulosDe(*raiz), completa);
    co_await std::move(descarga);
}

// A push pass that carries what is queued now, awaited; nothing once the engine is gone.
QCoro::Task<> esperarPasadaConLoEncolado(QPointer<SyncManager> motor) {
    if (!motor) co_return;
    auto pasada = motor->sincronizarLoEncolado();
    co_await std::move(pasada);
}

// One push pass of the engine, awaited (it returns at once while another runs or sending is
// suspended); nothing once the engine is gone.
QCoro::Task<> esperarPasadaPush(QPointer<SyncManager> motor) {
    if (!motor) co_return;
    auto pasada = motor->sincronizarPendientes();
    co_await std::move(pasada);
}

// The first load of the tools used, started when the holder is created; a failure is only logged
// (the next load creates the table again).
void cargarHerramientasSinFallar(HerramientaUtilizadaProvider& herramientas) {
    try {
        herramientas.cargarHerramientas();
    } catch (const std::exception& e) {
        diagnostico::error(diagnostico::categoria::servicios(), QStringLiteral("HERRAMIENTAS: "),
                           QStringLiteral("no fue posible cargar las herramientas utilizadas: "), e);
    }
}

// The first load of the vehicles, run when the holder is created; a failure is only logged (the
// list stays empty until the next load).
void cargarVehiculosSinFallar(VehiculoProvider& vehiculos) {
    try {
        vehiculos.cargarVehiculos();
    } catch (const std::exception& e) {
        diagnostico::error(diagnostico::categoria::db(), QStringLiteral("VEHICULOS: "),
                           QStringLiteral("no fue posible cargar los vehículos: "), e);
    }
}
}  // namespace

void KorvanApp::_colocarEntradas() {
    colocarValor<AppDatabase>(_objetos.database);
    colocarValor<AuthService>(_objetos.authService);
    colocarValor<SessionStore>(_objetos.sessionStore);
    colocarValor<SesionActual>(_objetos.sesion);
    // The start-up confirmation of a just-installed update: once for the application.
    colocar<ConfirmacionArranqueWindows>([] { return std::make_shared<ConfirmacionArranqueWindows>(); });

    AppDatabase& db = *_objetos.database;
    colocar<UserProvider>([&db] {
        auto usuarios = std::make_shared<UserProvider>(db);
        usuarios->cargarUsuariosDesdeBaseLocal();
        return usuarios;
    });
    colocar<ApiClient>([this] { return std::make_shared<ApiClient>(sesionActual()); });
    colocar<UsuarioDocumentoService>([this] {
        return std::make_shared<UsuarioDocumentoService>(buscar<ApiClient>());
    });
    colocar<UsuarioDocumentoRepository>([&db] { return std::make_shared<UsuarioDocumentoRepository>(db); });
    colocar<SesionUsuarioRepository>([&db] { return std::make_shared<SesionUsuarioRepository>(db); });
    colocar<UsuarioRepository>([&db] { return std::make_shared<UsuarioRepository>(db); });
    // Client master data: companies (which need the user directory for their deletion), their
    // locations, contacts and opening hours, and the clients' instrument catalogue.
    colocar<EmpresaProvider>([this, &db] { return std::make_shared<EmpresaProvider>(db, buscar<UserProvider>()); });
    colocar<UbicacionProvider>([&db] { return std::make_shared<UbicacionProvider>(db); });
    colocar<ContactoProvider>([&db] { return std::make_shared<ContactoProvider>(db); });
    colocar<HorarioEmpresaProvider>([&db] { return std::make_shared<HorarioEmpresaProvider>(db); });
    colocar<HorarioProvider>([] { return std::make_shared<HorarioProvider>(); });
    colocar<EquipoProvider>([&db] { return std::make_shared<EquipoProvider>(db); });
    colocar<UsuarioDocumentoProvider>([this, &db] {
        // A saved personal document waits for one push pass.
        return std::make_shared<UsuarioDocumentoProvider>(db, buscar<UsuarioDocumentoRepository>(),
                                                          buscar<UsuarioDocumentoService>(),
                                                          [this] { return esperarPasadaPush(&buscar<SyncManager>()); });
    });
    colocar<NotificacionProvider>([&db] {
        auto notificaciones = std::make_shared<NotificacionProvider>(db);
        // Until the central download loads it, the holder starts from the local table.
        notificaciones->cargarNotificaciones();
        return notificaciones;
    });
    // Laboratory items (their state changes alert through the notifications) and their
    // traceability log.
    colocar<EquipoEnServicioProvider>([this, &db] {
        return std::make_shared<EquipoEnServicioProvider>(db, buscar<NotificacionProvider>());
    });
    colocar<TrazabilidadEquipoProvider>([&db] { return std::make_shared<TrazabilidadEquipoProvider>(db); });
    // Admission requests (loaded by the central download) and the admission forms' drafts.
    colocar<SolicitudIngresoProvider>([&db] { return std::make_shared<SolicitudIngresoProvider>(db); });
    colocar<BorradorIngresoEquipoRepository>([&db] { return std::make_shared<BorradorIngresoEquipoRepository>(db); });
    // Technical services (loaded and downloaded when first looked up) and the agenda.
    colocar<ServicioTecnicoProvider>([this, &db] {
        return std::make_shared<ServicioTecnicoProvider>(db, buscar<NotificacionProvider>(), buscar<UserProvider>());
    });
    colocar<AgendaProvider>([] { return std::make_shared<AgendaProvider>(); });
    // Spare-part stock: the general stock, the technicians' balances, the movement log and the
    // write-offs (none loads at creation).
    colocar<InventarioProvider>([this, &db] { return std::make_shared<InventarioProvider>(db, buscar<UserProvider>()); });
    colocar<InventarioTecnicoProvider>([this, &db] {
        return std::make_shared<InventarioTecnicoProvider>(db, buscar<UserProvider>());
    });
    colocar<MovimientosInventarioProvider>([&db] { return std::make_shared<MovimientosInventarioProvider>(db); });
    colocar<RepuestoDadoDeBajaProvider>([&db] { return std::make_shared<RepuestoDadoDeBajaProvider>(db); });
    // The monthly consumption report's last query.
    colocar<ConsumoMensualProvider>([&db] { return std::make_shared<ConsumoMensualProvider>(db); });
    // The tools register: created by its first lookup (the central download's or the tools
    // screen's), which starts its local load and then its download.
    colocar<InventarioHerramientaProvider>([&db] { return std::make_shared<InventarioHerramientaProvider>(db); });
    // The own measuring equipment: nothing runs at creation (its screen loads, then downloads).
    colocar<InventarioEquipoProvider>([this, &db] {
        return std::make_shared<InventarioEquipoProvider>(db, buscar<UserProvider>());
    });
    // What a visit produces: handled instruments, their photos, the parts used (with their
    // consumption from the technician's stock) and the tools used, read when first looked up.
    colocar<EquipoIntervenidoProvider>([&db] { return std::make_shared<EquipoIntervenidoProvider>(db); });
    colocar<EvidenciaFotograficaProvider>([&db] { return std::make_shared<EvidenciaFotograficaProvider>(db); });
    colocar<RepuestoUtilizadoProvider>([&db] { return std::make_shared<RepuestoUtilizadoProvider>(db); });
    colocar<HerramientaUtilizadaProvider>([&db] {
        auto herramientas = std::make_shared<HerramientaUtilizadaProvider>(db);
        cargarHerramientasSinFallar(*herramientas);
        return herramientas;
    });
    // The company's vehicles, read when first looked up (the new-service form offers a
    // technician's own).
    colocar<VehiculoProvider>([&db] {
        auto vehiculos = std::make_shared<VehiculoProvider>(db);
        cargarVehiculosSinFallar(*vehiculos);
        return vehiculos;
    });
    // The vehicles' expiry warnings, run by the central download after its vehicles' step.
    colocar<VehiculoVencimientoService>([this, &db] {
        return std::make_shared<VehiculoVencimientoService>(db, &buscar<VehiculoProvider>(), &buscar<NotificacionProvider>());
    });
    // The service reports (all of them read at creation) and the weighing reports' empty holder.
    colocar<InformeGeneralProvider>([&db] { return std::make_shared<InformeGeneralProvider>(db); });
    colocar<InformePesajeProvider>([] { return std::make_shared<InformePesajeProvider>(); });
    // Leaving the foreground, quitting and closing the window, for the forms that keep drafts.
    colocar<CicloVidaAplicacion>([this] {
        auto ciclo = std::make_shared<CicloVidaAplicacion>();
        if (qGuiApp) {
            QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, ciclo.get(),
                             &CicloVidaAplicacion::estadoCambiado);
        }
        ciclo->observarVentana(_ventana);
        return ciclo;
    });
    // The service sheet of a visit, built from the local records (its users store it through an
    // InformePdfStorageService of their own over the root's ApiClient).
    colocar<HojaServicioPdfService>([this, &db] {
        return std::make_shared<HojaServicioPdfService>(db, buscar<UserProvider>(), buscar<UsuarioDocumentoRepository>());
    });
    // The general laboratory reports (stored on this device only) and their PDF.
    colocar<InformeLaboratorioProvider>([&db] { return std::make_shared<InformeLaboratorioProvider>(db); });
    colocar<InformeLaboratorioPdfService>([this, &db] {
        return std::make_shared<InformeLaboratorioPdfService>(db, buscar<UserProvider>(), buscar<UsuarioDocumentoRepository>());
    });
    // Issued certificates: the reload after a save waits for the push pass that carries it.
    colocar<CertificadoProvider>([this, &db] {
        return std::make_shared<CertificadoProvider>(db, [this] { return esperarPasadaConLoEncolado(&buscar<SyncManager>()); });
    });
    // Laboratory documents and logistics processes: after each change, one push pass that carries
    // it, then the local reload; the logistics holder loads its local list right after creation.
    colocar<LaboratorioProvider>([this, &db] {
        return std::make_shared<LaboratorioProvider>(db, [this] { return esperarPasadaConLoEncolado(&buscar<SyncManager>()); });
    });
    colocar<LogisticaProvider>([this, &db] {
        return std::make_shared<LogisticaProvider>(db, [this] { return esperarPasadaConLoEncolado(&buscar<SyncManager>()); });
    });
    // Requests for accredited calibration: loads its local list right after creation; after each
    // write, the push pass that carries it, then the local reload.
    colocar<CalibracionAcreditadaProvider>([this, &db] {
        return std::make_shared<CalibracionAcreditadaProvider>(db, [this] { return esperarPasadaConLoEncolado(&buscar<SyncManager>()); });
    });
    // The online queries of the history and indicator screens, cached per signed-in user.
    colocar<ConsultasProvider>([this, &db] { return std::make_shared<ConsultasProvider>(db, buscar<UserProvider>()); });
    // The holders, repositories and services of the business modules are placed here by the
    // modules that bring them, in the order in which they look each other up; a module's
    // download step (its descriptor, sync/modulos_sincronizacion.cpp) finds its holder here by
    // the type it is placed as.
}

void KorvanApp::_crearInmediatos() {
    // ---- Created as soon as the frame is built, before any screen asks for them ----
    // The push engine (creating it installs the queue's suspend hook) and the connectivity
    // service (started by the start-up and login screens through `iniciarConectividad`); the
    // central download is reached through `descargaCentral` (its holders are looked up when it
    // starts).
    AppDatabase& db = *_objetos.database;
    ContextoSincronizacion& contexto = *_objetos.sincronizacion;
    colocar<SyncManager>([this, &db, &contexto] {
        return std::make_shared<SyncManager>(db, contexto, buscar<UsuarioDocumentoService>());
    });
    colocar<SincronizacionConectividadService>([this, &contexto] {
        return std::make_shared<SincronizacionConectividadService>(
            buscar<SyncManager>(), contexto, [raiz = QPointer<KorvanApp>(this)] { return descargarSiHayManejador(raiz); },
            &serviciosPlataforma().estadoRed());
    });
    const QPointer<SyncManager> motor = &buscar<SyncManager>();
    const QPointer<SincronizacionConectividadService> conectividad = &buscar<SincronizacionConectividadService>();
    _sincronizacion.iniciarConectividad = [conectividad] { return iniciarSiExiste(conectividad); };
    _sincronizacion.descargaCentral = [raiz = QPointer<KorvanApp>(this)](bool completa) {
        return descargaCentralDe(raiz, completa);
    };
    _sincronizacion.sincronizarPendientes = [motor] {
        if (!motor) return;
        lanzarSinEsperar(motor.data(), [](Dueno<SyncManager> yo) -> QCoro::Task<> {
            auto pasada = yo->sincronizarPendientes();
            co_await std::move(pasada);
        }, QStringLiteral("SYNC MANAGER: "));
    };
}

void KorvanApp::construirMarco(const std::function<QWidget*()>& primeraPagina) {
    AppTheme::aplicar();
    const QLocale locale(QLocale::Spanish, QLocale::Colombia);
    QLocale::setDefault(locale);
    // The toolkit's own texts (standard buttons, context menus, file dialogs) in Spanish.
    _traduccionQt = new QTranslator(this);
    if (_traduccionQt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(_traduccionQt);
    }

    _marco = new Navegador(_ventana);
    _marco->setObjectName(QStringLiteral("marcoAplicacion"));
    _marco->setAccessibleName(QString::fromUtf8(kTitulo));
    _marco->setLocale(locale);
    _ventana->setCentralWidget(_marco);
    _claveNavegador.establecer(_marco);
    _crearInmediatos();
    _marco->apilar(primeraPagina ? primeraPagina() : new SplashScreen(esperas().pausaInicio));
}

KorvanApp* KorvanApp::de(const QWidget* widget) { return qobject_cast<KorvanApp*>(RaizApp::de(widget)); }

}  // namespace korvan
