/*
 * Builds the application frame for tests and seeds the database with rows. The constructor creates
 * an AppDatabase in carpeta or in the frame's own temporary folder, along with its sync context,
 * the session, and session and device-id stores over the fake platform's secure store. It wires
 * them into AuthService, hands everything and plataforma.servicios to a KorvanApp on the window,
 * builds the first page and shows the window. The row helpers fill in fixed company, location,
 * contact and request ids, so tests pass only the fields they compare. Actions on the frame end
 * with procesarEventos, so queued work has run before the test checks.
 */
#include "marco_prueba.h"

#include "database/app_database.h"
#include "database/tablas/equipos_en_servicio.h"
#include "database/tablas/inventarios.h"
#include "database/tablas/notificaciones.h"
#include "database/tablas/servicios_tecnicos.h"
#include "database/tablas/sync_pendientes.h"
#include "providers/user_provider.h"
#include "repositories/sesion_usuario_repository.h"
#include "run_sync.h"
#include "services/api/sesion_actual.h"
#include "services/auth/auth_service.h"
#include "services/auth/device_id_store.h"
#include "cola/contexto_sincronizacion.h"
#include "widgets/capa_modal.h"

namespace korvan::pruebas {

MarcoPrueba::MarcoPrueba(const std::function<QWidget*()>& primeraPagina, QSize tamano, const QString& carpeta,
                         EsperasMarco esperas) {
    // Members are built before the constructor body, so _carpeta's folder and plataforma already
    // exist here.
    auto database = std::make_shared<AppDatabase>(carpeta.isEmpty() ? _carpeta.path() : carpeta);
    auto sincronizacion = std::make_shared<ContextoSincronizacion>(*database);
    auto sesion = std::make_shared<SesionActual>(*database);
    auto sesiones = std::make_shared<SecureSessionStore>(plataforma.almacen, 1200);
    auto dispositivo = std::make_shared<DeviceIdStore>(plataforma.almacen);
    // The lambda keeps its own reference to the device-id store and reads the id each time
    // AuthService calls it.
    auto auth = std::make_shared<AuthService>([dispositivo] { return dispositivo->obtener(); }, sesiones, sesion,
                                              std::make_shared<SesionUsuarioRepository>(*database));
    _raiz = new KorvanApp(&_ventana, {database, auth, sesiones, sincronizacion, sesion, plataforma.servicios}, esperas);
    // Without primeraPagina the first page is an empty QWidget.
    _raiz->construirMarco(primeraPagina ? primeraPagina : [] { return new QWidget; });
    _ventana.resize(tamano);
    _ventana.show();
    // Pending events are processed so the window is laid out and shown before the test acts.
    procesarEventos();
}

MarcoPrueba::~MarcoPrueba() {
    // The root is deleted in the body, before the members _ventana, _carpeta and plataforma are
    // destroyed, in that order, after the body; events are then processed so that work queued
    // during the teardown still runs.
    delete _raiz;
    procesarEventos();
}

void MarcoPrueba::iniciarSesion(const UserModel& usuario, const MapaPermisos& permisos) {
    // runSync waits for the login coroutine to finish before events are processed.
    runSync(_raiz->buscar<UserProvider>().iniciarSesion(usuario, permisos));
    procesarEventos();
}

void MarcoPrueba::cerrarDialogo() {
    // Only the topmost modal layer is ended; with none open, this only processes events.
    if (CapaModal* d = CapaModal::superior(&_ventana)) d->terminar();
    procesarEventos();
}

// The first open creates or upgrades the file; the table is then dropped, a table named _v58 is
// created and user_version is set back to 57, so the next open repeats step 58 and finds the copy
// present but the original missing.
void prepararBaseDetenidaEnMigracion58(const QString& carpeta) {
    AppDatabase db(carpeta);
    db.ejecutar(QStringLiteral("DROP TABLE repuestos_dados_de_baja"));
    db.ejecutar(QStringLiteral("CREATE TABLE repuestos_dados_de_baja_v58 (id TEXT PRIMARY KEY)"));
    db.ejecutar(QStringLiteral("PRAGMA user_version = 57"));
}

UserModel usuarioDePrueba(UserRole rol, const QString& id, const QString& nombre, const QString& cargo) {
    UserModel u;
    u.id = id;
    u.nombre = nombre;
    // The login name comes from the id, so "u-1" gives "usuario.u-1".
    u.usuario = QStringLiteral("usuario.") + id;
    u.rol = rol;
    u.cargo = cargo;
    u.empresa = QStringLiteral("Metrología Andina");
    u.activo = true;
    return u;
}

void agregarServicio(AppDatabase& db, const QString& id, const QString& tecnicoId, const QString& estado,
                     const FechaHora& fecha, bool requiereInforme, bool requiereCertificado) {
    ServiciosTecnico s;
    s.id = id;
    // The consecutive is built from the id, so "0142" gives "SRV-0142".
    s.consecutivo = QStringLiteral("SRV-") + id;
    s.empresaId = QStringLiteral("emp-1");
    s.ubicacionId = QStringLiteral("ubi-1");
    s.contactoId = QStringLiteral("con-1");
    s.tecnicoId = tecnicoId;
    s.fecha = fecha;
    s.usuarioCreacion = QStringLiteral("u-1");
    s.tipoServicio = QStringLiteral("Mantenimiento preventivo");
    s.prioridad = QStringLiteral("Media");
    s.estado = estado;
    s.requiereInforme = requiereInforme;
    s.requiereCertificado = requiereCertificado;
    // Both equipment lists are stored as empty JSON arrays.
    s.equiposIds = QStringLiteral("[]");
    s.equiposProgramados = QStringLiteral("[]");
    db.insertar(db.serviciosTecnicos(), s);
}

void agregarNotificacion(AppDatabase& db, const QString& id, const QString& destinatarioRol,
                         const std::optional<QString>& destinatarioUsuarioId, bool leida, const FechaHora& fecha) {
    Notificacione n;
    n.id = id;
    n.titulo = QStringLiteral("Servicio programado");
    // For id "s1" the message reads "Se programó el servicio s1."; the notification's service id
    // is its own id.
    n.mensaje = QStringLiteral("Se programó el servicio ") + id + QStringLiteral(".");
    n.servicioId = id;
    n.destinatarioRol = destinatarioRol;
    n.destinatarioUsuarioId = destinatarioUsuarioId;
    n.fecha = fecha;
    n.leida = leida;
    db.insertar(db.notificaciones(), n);
}

void agregarEquipoEnServicio(AppDatabase& db, const QString& id) {
    EquiposEnServicioData e;
    e.id = id;
    // The consecutive is "LAB-" plus the id; request and reception state are the same for every
    // row.
    e.consecutivo = QStringLiteral("LAB-") + id;
    e.solicitudId = QStringLiteral("sol-1");
    e.estadoRecepcion = QStringLiteral("Recibido");
    e.estado = QStringLiteral("Ingresado al laboratorio");
    db.insertar(db.equiposEnServicio(), e);
}

void agregarParteInventario(AppDatabase& db, const QString& id) {
    // The default part has stock 4, the struct's default minimum of 0 and no observations.
    agregarParteInventario(db, {.id = id,
                                .codigo = QStringLiteral("REP-") + id,
                                .nombre = QStringLiteral("Celda de carga ") + id,
                                .categoria = QStringLiteral("Repuestos"),
                                .stock = 4});
}

void agregarParteInventario(AppDatabase& db, const ParteDePrueba& parte) {
    Inventario i;
    i.id = parte.id;
    i.codigo = parte.codigo;
    i.nombre = parte.nombre;
    i.categoria = parte.categoria;
    // The unit is always "und"; every other field comes from the part.
    i.unidad = QStringLiteral("und");
    i.stock = parte.stock;
    i.stockMinimo = parte.minimo;
    i.observaciones = parte.observaciones;
    db.insertar(db.inventarios(), i);
}

SyncPendiente pendienteDePrueba(const QString& id, const QString& endpoint, const QString& entidad, const QString& registroId,
                                const QString& operacion, std::int64_t intentos, const std::optional<QString>& ultimoError) {
    SyncPendiente p;
    p.id = id;
    p.entidad = entidad;
    p.registroId = registroId;
    p.operacion = operacion;
    p.endpoint = endpoint;
    p.payload = QStringLiteral("{}");
    // The creation time is taken when the row is built, so it is the moment the test runs.
    p.creadoEn = FechaHora::ahora();
    p.intentos = intentos;
    p.ultimoError = ultimoError;
    return p;
}

void agregarPendienteVehiculo(AppDatabase& db, const QString& id, const QString& registroId, const QString& operacion,
                              std::int64_t intentos, const std::optional<QString>& ultimoError) {
    // Endpoint and entity are fixed for vehicles; the id, record, operation, attempts and last
    // error are the caller's.
    db.insertar(db.syncPendientes(), pendienteDePrueba(id, QStringLiteral("vehiculos.php"), QStringLiteral("Vehiculo"),
                                                       registroId, operacion, intentos, ultimoError));
}

void asignarDuenoPendiente(AppDatabase& db, const QString& id, const std::optional<QString>& usuarioId) {
    // An absent owner is bound as a default-built ValorSql; the id selects the row.
    db.ejecutarCambio(QStringLiteral("UPDATE sync_pendientes SET usuario_id = ? WHERE id = ?"),
                      {usuarioId ? ValorSql(*usuarioId) : ValorSql(), ValorSql(id)}, {&db.syncPendientes()});
}

}  // namespace korvan::pruebas
