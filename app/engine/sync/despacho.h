#pragma once

// Dispatch of one queued operation to the handler of its endpoint. A handler turns the
// operation into API calls through the module's service and completes when the operation is on
// the server; otherwise it fails and the push pass classifies the failure by its text. Two
// message prefixes carry meaning whatever the failure's kind: "CONFLICTO_PERMANENTE: " (never
// retried until reviewed) and "DEPENDENCIA_PENDIENTE: " (a parent record is not on the server
// yet: deferred without counting an attempt).
//
// Handlers are free coroutines that hold the service bundle by shared ownership, so a send in
// progress keeps what it uses alive even when the engine that started it is gone; the database
// is reached through a guarded pointer checked after every wait.

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/sync_pendientes.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/api_client.h"
#include "services/api/sesion_actual.h"
#include "utils/errores.h"
#include "utils/json.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

namespace korvan {

class ServicioConfirmado;
class UsuarioDocumentoService;

// What the handlers send through: the local database, its session, the API time limits and the
// modules' services. The user-document service belongs to whoever built the engine and must
// outlive it; every other service is the bundle's own, built on the session of the database
// (SesionActual::de) with `limites` at its first use and shared by the sends that follow.
// Handlers that build an API client per call use `sesion` and `limites`.
struct ServiciosEnvio {
    ServiciosEnvio(AppDatabase& db, UsuarioDocumentoService& documentos, LimitesApi limites = {})
        : db(&db), sesion(&SesionActual::de(db)), limites(limites), documentos(documentos) {}

    QPointer<AppDatabase> db;
    QPointer<SesionActual> sesion;
    LimitesApi limites;
    UsuarioDocumentoService& documentos;

    // The module service `S` (constructed on the session with the time limits, or on the
    // database for a service built with it). ErrorEstado once the session is gone.
    template <class S>
    S& servicio() {
        std::shared_ptr<void>& instancia = _servicios[std::type_index(typeid(S))];
        if (!instancia) {
            if (!sesion || !db) throw ErrorEstado(QStringLiteral("La sesión de la aplicación se cerró durante el envío."));
            if constexpr (std::is_constructible_v<S, AppDatabase&, LimitesApi>) {
                instancia = std::make_shared<S>(*db, limites);
            } else {
                instancia = std::make_shared<S>(*sesion, limites);
            }
        }
        return *static_cast<S*>(instancia.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> _servicios;
};

namespace despacho {

// How an endpoint is served today (by its module's descriptor, sync/modulos_sincronizacion.h).
enum class Manejo {
    Manejado,           // its handler exists
    ManejadorPendiente, // a queued module whose handler is not built yet: the row stays queued as it is
    Desconocido,        // not an endpoint of the queue: the send fails and is retried with the wait
};
Manejo manejoDe(const QString& endpoint);

// Runs the handler of the row's endpoint. An unknown endpoint fails with "SYNC MANAGER: endpoint
// no soportado: " + endpoint; an endpoint whose handler does not exist yet must not reach here
// (ErrorEstado).
QCoro::Task<> procesar(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);

// The row's payload as a JSON object; ErrorFormato when it is anything else.
Json payload(const SyncPendiente& pendiente);

// "Operación no soportada para <endpoint>: <operación>".
Fallo operacionNoSoportada(const ModuloApi& modulo, const SyncPendiente& pendiente);
// The record's id on the server: the payload's "id" as text, else the row's record id.
QString idEnPayload(const Json& datos, const SyncPendiente& pendiente);

// A row of a family whose service confirms every answer (ServicioConfirmado, reached through
// `servicioDe`): "CREAR" posts the payload, "ACTUALIZAR" puts it with "id" = `idEnPayload`,
// "ELIMINAR" deletes that id; any other operation is `operacionNoSoportada`.
QCoro::Task<> enviarConfirmado(std::shared_ptr<ServiciosEnvio> servicios, ServicioConfirmado& (*servicioDe)(ServiciosEnvio&),
                               const ModuloApi* modulo, SyncPendiente pendiente);

// The three calls of a family's service `S` that send a queued map as it is: the payload
// posted, the payload put, a deletion by id.
template <class S>
struct LlamadasMapa {
    QCoro::Task<Json> (S::*crear)(Json);
    QCoro::Task<Json> (S::*actualizar)(Json);
    QCoro::Task<Json> (S::*eliminar)(QString);
};

// A row of such a family: "CREAR" posts and "ACTUALIZAR" puts the queued payload, "ELIMINAR"
// deletes the row's record id (its payload is not read then); any other operation is
// `operacionNoSoportada`. Nothing is written locally.
template <class S>
QCoro::Task<> enviarMapa(std::shared_ptr<ServiciosEnvio> servicios, const ModuloApi* modulo, LlamadasMapa<S> llamadas,
                         SyncPendiente pendiente) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(pendiente.operacion);
    if (!op) throw operacionNoSoportada(*modulo, pendiente);
    S& servicio = servicios->servicio<S>();
    auto envio = *op == TipoOperacion::eliminar ? (servicio.*llamadas.eliminar)(pendiente.registroId)
                 : *op == TipoOperacion::crear  ? (servicio.*llamadas.crear)(payload(pendiente))
                                                : (servicio.*llamadas.actualizar)(payload(pendiente));
    co_await std::move(envio);
}

// The handlers' database, checked after a wait: ErrorEstado once it is gone.
AppDatabase& baseViva(const QPointer<AppDatabase>& db);

// A parent record the operation needs: an empty id is a permanent conflict, a parent missing on
// the server defers the operation.
void validarDependenciaRemota(bool existe, const QString& nombre, const QString& id);

// A time as "HH:mm" (8:5:00 gives 08:05); a text without ":" is returned trimmed as it is.
QString normalizarHora(const std::optional<QString>& valor);

// The handlers of the master data and of users' personal documents.
QCoro::Task<> procesarEmpresa(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarUbicacion(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarContacto(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarHorarioEmpresa(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarUsuarioDocumento(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);

// The laboratory items ("CREAR" posts the item without its images, then uploads them, and writes
// the server's consecutive into the local row; "ACTUALIZAR" puts it the same way; "ELIMINAR"
// deletes by the payload's "id") and their traceability entries ("CREAR" only).
QCoro::Task<> procesarEquipoEnServicio(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarTrazabilidadEquipo(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
// Admission requests ("CREAR" only; any other operation is a permanent conflict, sent nowhere):
// the payload is posted and the answer's "data"."consecutivo", when not empty, renames the
// stored request and its items (SolicitudIngresoRepository::actualizarConsecutivo).
QCoro::Task<> procesarSolicitudIngreso(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
// Technical services: "CREAR" and "ACTUALIZAR" rebuild the service from the payload and send it
// (an update with the stored base version as "versionBase"; a create the server refuses as
// existing is accepted when its copy is the same service); the version of the answer is
// remembered and the server's copy written into the local row, whole, or, when a newer local
// change of the service was queued meanwhile, only what the server assigns (consecutive, `ots`,
// version), so that the change is neither lost nor overwritten and goes next on the new base.
// A stale base version is the permanent conflict "CONFLICTO_VERSION" naming the changed fields.
// "ELIMINAR" deletes on the server and writes nothing.
QCoro::Task<> procesarServicioTecnico(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
// The handlers of the spare-part stock (sync/despacho_inventario.cpp). They write nothing
// locally. The part's create, update and delete, and the write-off's, map one to one onto
// their service; balances and movements are rebuilt from the payload; an adjustment, an
// assignment and a reception check their payload's fields in order before any request and
// need the answer's "status" "ok" (in any case).
QCoro::Task<> procesarInventarioGeneral(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarInventarioTecnico(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarMovimientoInventario(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarAjusteStockInventario(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarAsignacionRepuesto(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarRepuestoDadoDeBaja(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarRecepcionBaja(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
// The tools register (sync/despacho_herramientas.cpp): "CREAR" posts and "ACTUALIZAR" puts the
// queued payload; "ELIMINAR" is a permanent conflict, never sent. The tool assignments:
// "ASIGNACION", "DEVOLUCION" and "TRASLADO" check a whole positive "cantidad", then their
// required values in order, and send; any other operation fails and is retried.
QCoro::Task<> procesarInventarioHerramienta(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarInventarioHerramientaAsignaciones(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
// The own-equipment register (sync/despacho_equipos_propios.cpp): "CREAR" posts and "ACTUALIZAR"
// puts the queued payload, "ELIMINAR" deletes the row's record id; nothing is written locally.
QCoro::Task<> procesarInventarioEquipo(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
// The company vehicles: the row as stored at sending time ("CREAR" one multipart request with
// its documents; "ACTUALIZAR" the fields, then each stored document, one after the other, a
// failure failing the operation). "ELIMINAR", and a vehicle without a local row, are permanent
// conflicts sent nowhere.
QCoro::Task<> procesarVehiculo(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);

// What a visit produces (sync/despacho_visitas.cpp); neither writes locally. Handled
// instruments: "CREAR" posts and "ACTUALIZAR" puts the queued payload as it is, "ELIMINAR"
// deletes the payload's "id" (none: ErrorArgumento, no request). Parts used: "CREAR" posts the
// payload, "ACTUALIZAR" puts it with "id" = its own "id" as text or the record id, "ELIMINAR"
// deletes that id; each answer needs "status" "ok" (any case).
QCoro::Task<> procesarEquipoIntervenido(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarRepuestoUtilizado(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);

// The endpoints that need no module service of their own.
//  - The generic handler sends the queued map as it is to the photo evidence, service
//    follow-up, equipment catalogue, notification, general report and tools-used endpoints,
//    with the module token of each (its module's `familiaToken`; a photo's create is rebuilt
//    from its local row, the photo compacted). "CREAR" posts, "ACTUALIZAR" puts the map;
//    "ELIMINAR" deletes with the record id (a record the server no longer has counts as
//    deleted). A 400 or 422 answer is a permanent conflict; any other failure passes unchanged.
//  - The module-document handler posts the operations of the logistics, accredited
//    calibration, issued certificate and laboratory intervention modules with session
//    authentication and stores the server's document under its id, in the documents of its
//    module's name (the module's `entidad`). A 409 keeps the local document (and the server's
//    copy beside it when it has another id); other 4xx answers except 401, 408, 413 and 429 are
//    permanent conflicts.
// Both build their own API client for each call.
QCoro::Task<> procesarGenerico(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarModulo(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);

}  // namespace despacho
}  // namespace korvan
