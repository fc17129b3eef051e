/*
 * Converts a traceability log entry to the camelCase map sent to the API, and builds one from a
 * server map with snake_case keys. Reading goes through a local helper that treats an empty text
 * like a missing member. So an absent id, item id or state becomes the empty text, and an absent
 * user or note stays none.
 */
#include "models/trazabilidad_equipo_model.h"

#include "models/campos_api.h"

namespace korvan {

namespace {
// The text form of a member; none when absent, null or empty.
std::optional<QString> textoLeido(const Json& mapa, std::string_view clave) {
    std::optional<QString> texto = json::textoFormaDe(mapa, clave);
    if (texto && texto->isEmpty()) return std::nullopt;
    return texto;
}
}  // namespace

Json TrazabilidadEquipoModel::aMapaApi() const {
    return Json{{"id", json::utf8(id)},
                {"equipoEnServicioId", json::utf8(equipoEnServicioId)},
                {"estado", json::utf8(estado)},
                {"fecha", json::utf8(fecha.aLocal().aIso8601())},
                {"usuarioId", campos_api::textoONulo(usuarioId)},
                {"observacion", campos_api::textoONulo(observacion)}};
}

TrazabilidadEquipoModel TrazabilidadEquipoModel::desdeApi(const Json& mapa) {
    TrazabilidadEquipoModel t;
    t.id = textoLeido(mapa, "id").value_or(QString());
    t.equipoEnServicioId = textoLeido(mapa, "equipo_en_servicio_id").value_or(QString());
    t.estado = textoLeido(mapa, "estado").value_or(QString());
    const std::optional<QString> fecha = textoLeido(mapa, "fecha");
    const std::optional<FechaHora> leida = fecha ? FechaHora::parsear(*fecha) : std::nullopt;
    // A missing or unreadable date does not fail the read; the entry takes the current time
    // instead.
    t.fecha = leida ? *leida : FechaHora::ahora();
    t.usuarioId = textoLeido(mapa, "usuario_id");
    t.observacion = textoLeido(mapa, "observacion");
    return t;
}

}  // namespace korvan
