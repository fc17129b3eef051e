#pragma once

// Dispatch of one queued operation to the handler of its endpoint. A handler turns the
// operation into API calls through the module's service and completes when the operation is on
// the server; otherwise it fails and the push pass classifies the failure by its text. Two
// message prefixes carry meaning whatever the failure's kind: "CONFLICTO_PERMANENTE: " (never
// retried until reviewed) and "DEPENDENCIA_PENDIENTE: " (a parent record is not on the server
// yet: deferred without counting an attempt).
//
// Handlers are free coroutines that hold the service bundle by shared ownership, so a send in
// progress keeps what it uses alive even when the engine that started it is gone.

#include "database/tablas/sync_pendientes.h"
#include "services/api/api_client.h"
#include "services/contacto_service.h"
#include "services/empresa_service.h"
#include "services/horario_empresa_service.h"
#include "services/ubicacion_service.h"
#include "services/usuario_documento_service.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvan {

// The API services the handlers send through. The user-document service belongs to whoever
// built the engine and must outlive it; the others are the engine's own.
struct ServiciosEnvio {
    explicit ServiciosEnvio(UsuarioDocumentoService& documentos, LimitesApi limites = {})
        : empresas(limites), ubicaciones(limites), contactos(limites), horarios(limites), documentos(documentos) {}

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

}  // namespace despacho
}  // namespace korvan
