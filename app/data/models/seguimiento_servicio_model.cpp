/*
 * Writes a device-made follow-up event for the queue and reads one event of the server's list,
 * taking the service and user ids from either their camelCase or their snake_case key.
 */
#include "models/seguimiento_servicio_model.h"

#include "models/lecturas_api.h"

namespace korvan {

namespace {
// The first of the two keys that is present (the second only when the first is absent or null).
std::optional<QString> textoDeUna(const Json& m, std::string_view clave, std::string_view alterna) {
    // A present null counts as missing, so {"servicioId": null, "servicio_id": "9"} reads "9"; a
    // non-null first key is used even when it trims to blank, and the alternate is then not tried.
    const Json* propio = json::miembro(m, clave);
    return lectura::textoRecortado(m, propio && !propio->is_null() ? clave : alterna);
}
}  // namespace

Json SeguimientoServicioModel::payload() const {
    // "usuarioId" is always sent as null, whatever the record's usuarioId holds.
    return Json{{"id", json::utf8(id)},
                {"servicioId", json::utf8(servicioId)},
                {"evento", json::utf8(evento)},
                {"fecha", json::utf8(fecha.aTextoPlano())},
                {"usuarioId", nullptr}};
}

SeguimientoServicioModel SeguimientoServicioModel::desdeApi(const Json& m) {
    SeguimientoServicioModel s;
    s.id = lectura::textoRecortado(m, "id").value_or(QString());
    s.servicioId = textoDeUna(m, "servicioId", "servicio_id").value_or(QString());
    s.evento = lectura::textoRecortado(m, "evento").value_or(QString());
    // A missing or unreadable date becomes the current time, so reading the same event twice can
    // give two different dates.
    s.fecha = lectura::fecha(m, "fecha").value_or(FechaHora::ahora());
    s.usuarioId = textoDeUna(m, "usuarioId", "usuario_id");
    return s;
}

}  // namespace korvan
