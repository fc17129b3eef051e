// The send handlers of the laboratory items, their traceability entries and the admission requests.

#include "sync/despacho.h"

#include "database/tablas/equipos_en_servicio.h"
#include "repositories/solicitud_ingreso_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/equipo_en_servicio_service.h"
#include "services/solicitud_ingreso_service.h"
#include "services/trazabilidad_equipo_service.h"
#include "utils/errores.h"

namespace korvan::despacho {

namespace {
// The consecutive the server gave a created item: the text form of "data"."consecutivo".
std::optional<QString> consecutivoDelServidor(const Json& respuesta) {
    // Given {"data":{"consecutivo":17}} this yields the text form of 17. A missing or non-object
    // "data", a missing key or an empty text all yield nothing.
    const Json* datos = json::miembro(respuesta, "data");
    if (!datos || !datos->is_object()) return std::nullopt;
    std::optional<QString> consecutivo = json::textoFormaDe(*datos, "consecutivo");
    if (consecutivo && consecutivo->isEmpty()) return std::nullopt;
    return consecutivo;
}
}  // namespace

QCoro::Task<> procesarEquipoEnServicio(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(p.operacion);
    // Unparseable operation text fails with a plain Fallo, not a permanent conflict.
    if (!op) throw Fallo(QStringLiteral("Operación no soportada para equipos_en_servicio.php: ") + p.operacion);
    Json datos = payload(p);
    EquipoEnServicioService& servicio = s->servicio<EquipoEnServicioService>();
    // Deletes and updates send the payload and return without reading the response. Only creates
    // go on to read a consecutive.
    if (op == TipoOperacion::eliminar) {
        auto envio = servicio.eliminarMapaEnApi(std::move(datos));
        co_await std::move(envio);
        co_return;
    }
    if (op == TipoOperacion::actualizar) {
        auto envio = servicio.actualizarMapaEnApi(std::move(datos));
        co_await std::move(envio);
        co_return;
    }
    auto envio = servicio.crearMapaEnApi(std::move(datos));
    const Json respuesta = co_await std::move(envio);
    const std::optional<QString> consecutivo = consecutivoDelServidor(respuesta);
    // When the server returned no consecutive, the local row is left as it is.
    if (!consecutivo) co_return;
    // Only the consecutive of the local row follows the server.
    if (!s->db) throw ErrorEstado(QStringLiteral("La base local se cerró durante el envío."));
    AppDatabase& db = *s->db;
    const EquiposEnServicioTable& t = db.equiposEnServicio();
    // Only consecutivo is set on the companion, so the update touches just that column of the row
    // with the queued id.
    EquiposEnServicioCompanion valores;
    valores.consecutivo = *consecutivo;
    db.actualizar(t, valores, t.id().igual(p.registroId));
}

QCoro::Task<> procesarTrazabilidadEquipo(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    // An empty optional also differs from crear, so unparseable text fails too.
    if (operacionDesdeTexto(p.operacion) != TipoOperacion::crear) {
        throw Fallo(QStringLiteral("Operación no soportada para trazabilidad_equipo.php: ") + p.operacion);
    }
    auto envio = s->servicio<TrazabilidadEquipoService>().crearDesdeMapaParaSync(payload(p));
    co_await std::move(envio);
}

QCoro::Task<> procesarSolicitudIngreso(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    if (operacionDesdeTexto(p.operacion) != TipoOperacion::crear) {
        throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: operación no soportada para solicitudes: ") + p.operacion);
    }
    auto envio = s->servicio<SolicitudIngresoService>().guardarSolicitudEnApi(payload(p));
    const Json respuesta = co_await std::move(envio);
    const std::optional<QString> consecutivo = consecutivoDelServidor(respuesta);
    if (!consecutivo) co_return;
    // The consecutive is written to the local request only when the server returned one. baseViva
    // is reached after the send.
    SolicitudIngresoRepository(baseViva(s->db)).actualizarConsecutivo(p.registroId, *consecutivo);
}

}  // namespace korvan::despacho
