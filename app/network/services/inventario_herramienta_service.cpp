/*
 * Builds the bodies for assigning, returning and transferring tools. Assignment is a POST; return
 * and transfer are PUTs told apart by "operacion". Every call sends a date, the given text or now,
 * and observations or null.
 */
#include "services/inventario_herramienta_service.h"

#include "models/campos_api.h"

namespace korvan {

namespace {
// A given date is sent as it came, without parsing. An absent one becomes the current time in ISO
// 8601.
Json fechaDadaOAhora(const std::optional<QString>& fecha) {
    return json::utf8(fecha ? *fecha : FechaHora::ahora().aIso8601());
}
}  // namespace

QCoro::Task<Json> InventarioHerramientaAsignacionService::asignar(QString asignacionId, QString movimientoId,
                                                                  QString herramientaId, QString tecnicoUsuarioId,
                                                                  std::int64_t cantidad, std::optional<QString> fechaAsignacion,
                                                                  std::optional<QString> observaciones) {
    // Ids go as given and "cantidad" as a JSON integer. Absent observations become null through
    // textoONulo.
    return _cliente.post(Json{{"asignacion_id", json::utf8(asignacionId)},
                              {"movimiento_id", json::utf8(movimientoId)},
                              {"herramienta_id", json::utf8(herramientaId)},
                              {"tecnico_usuario_id", json::utf8(tecnicoUsuarioId)},
                              {"cantidad", cantidad},
                              {"fecha_asignacion", fechaDadaOAhora(fechaAsignacion)},
                              {"observaciones", campos_api::textoONulo(observaciones)}});
}

QCoro::Task<Json> InventarioHerramientaAsignacionService::devolver(QString asignacionId, QString movimientoId,
                                                                   std::int64_t cantidad, std::optional<QString> fecha,
                                                                   std::optional<QString> observaciones) {
    // "operacion" selects the return on the shared PUT. The date key here is "fecha", not
    // "fecha_asignacion".
    return _cliente.put(Json{{"operacion", "DEVOLVER"},
                             {"movimiento_id", json::utf8(movimientoId)},
                             {"asignacion_id", json::utf8(asignacionId)},
                             {"cantidad", cantidad},
                             {"fecha", fechaDadaOAhora(fecha)},
                             {"observaciones", campos_api::textoONulo(observaciones)}});
}

QCoro::Task<Json> InventarioHerramientaAsignacionService::trasladar(QString asignacionId, QString asignacionDestinoId,
                                                                    QString tecnicoDestinoId, QString movimientoId,
                                                                    std::int64_t cantidad, std::optional<QString> fecha,
                                                                    std::optional<QString> observaciones) {
    // The transfer also names the destination assignment and technician, both sent as given.
    return _cliente.put(Json{{"operacion", "TRASLADAR"},
                             {"movimiento_id", json::utf8(movimientoId)},
                             {"asignacion_id", json::utf8(asignacionId)},
                             {"asignacion_destino_id", json::utf8(asignacionDestinoId)},
                             {"tecnico_destino_id", json::utf8(tecnicoDestinoId)},
                             {"cantidad", cantidad},
                             {"fecha", fechaDadaOAhora(fecha)},
                             {"observaciones", campos_api::textoONulo(observaciones)}});
}

}  // namespace korvan
