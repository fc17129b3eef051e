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

#include "database/app_database.h"
#include "database/tablas/sync_pendientes.h"
#include "services/api/api_client.h"
#include "services/api/sesion_actual.h"
#include "services/contacto_service.h"
#include "services/empresa_service.h"
#include "services/horario_empresa_service.h"
#include "services/ubicacion_service.h"
#include "services/usuario_documento_service.h"
#include "utils/json.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace korvan {

// The API services the handlers send through and the local database. The user-document
// service belongs to whoever built the engine and must outlive it; the others are the engine's
// own, on the session of the database (SesionActual::de). Handlers that build an API client per
// call use `sesion` and `limites`.
struct ServiciosEnvio {
    ServiciosEnvio(AppDatabase& db, UsuarioDocumentoService& documentos, LimitesApi limites = {})
        : db(&db),
          sesion(&SesionActual::de(db)),
          limites(limites),
          empresas(*sesion, limites),
          ubicaciones(*sesion, limites),
          contactos(*sesion, limites),
          horarios(*sesion, limites),
          documentos(documentos) {}

    QPointer<AppDatabase> db;
    QPointer<SesionActual> sesion;
    LimitesApi limites;
    EmpresaService empresas;
    UbicacionService ubicaciones;
    ContactoService contactos;
    HorarioEmpresaService horarios;
    UsuarioDocumentoService& documentos;
};

namespace despacho {

// How an endpoint is served today.
enum class Manejo {
    Manejado,           // its handler exists
    ManejadorPendiente, // a known endpoint whose module is not built yet: the row stays queued as it is
    Desconocido,        // not an endpoint of the system: the send fails and is retried with the wait
};
Manejo manejoDe(const QString& endpoint);

// Runs the handler of the row's endpoint. An unknown endpoint fails with "SYNC MANAGER: endpoint
// no soportado: " + endpoint; an endpoint whose handler does not exist yet must not reach here
// (ErrorEstado).
QCoro::Task<> procesar(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);

// The row's payload as a JSON object; ErrorFormato when it is anything else.
Json payload(const SyncPendiente& pendiente);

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

// The endpoints that need no module service of their own.
//  - The generic handler sends the queued map as it is to the photo evidence, service
//    follow-up, equipment catalogue, notification, general report and tools-used endpoints,
//    with the module token of each (a photo's create is rebuilt from its local row, the photo
//    compacted). "CREAR" posts, "ACTUALIZAR" puts the map; "ELIMINAR" deletes with the record id
//    (a record the server no longer has counts as deleted). A 400 or 422 answer is a permanent
//    conflict; any other failure passes unchanged.
//  - The module-document handler posts the operations of the logistics, accredited
//    calibration, issued certificate and laboratory intervention modules with session
//    authentication and stores the server's document under its id. A 409 keeps the local
//    document (and the server's copy beside it when it has another id); other 4xx answers
//    except 401, 408, 413 and 429 are permanent conflicts.
// Both build their own API client for each call.
QCoro::Task<> procesarGenerico(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
QCoro::Task<> procesarModulo(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente);
// The module-token family of an endpoint served by the generic handler; none for any other.
std::optional<QString> familiaTokenGenerico(const QString& endpoint);
// The module name (key of its documents) of a document module's endpoint; none for any other.
std::optional<QString> moduloDeDocumentos(const QString& endpoint);

}  // namespace despacho
}  // namespace korvan
