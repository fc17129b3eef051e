/*
 * Reads and creates traceability entries through the module client. The list is read as it comes,
 * and a creation posts the entry's API map, then reads the entry back from the answer's "data"
 * object. A queued payload is first rebuilt as an entry, so it travels the same way as a direct
 * creation. A queued map may carry its two ids in camelCase or in snake_case; `conGemelo` picks
 * one, and the entry's own server reader reads the rest.
 */
#include "services/trazabilidad_equipo_service.h"

#include "cola/modulos_api.h"
#include "services/api/api_exception.h"

namespace korvan {

namespace {
// The member, or its twin when the member is missing or null.
Json conGemelo(const Json& mapa, std::string_view clave, std::string_view gemela) {
    const Json* v = json::miembro(mapa, clave);
    // A camelCase key that is present but null falls through to the snake_case key: {"usuarioId":
    // null, "usuario_id": "7"} gives "7".
    if (!v || v->is_null()) v = json::miembro(mapa, gemela);
    return v ? *v : Json(nullptr);
}
}  // namespace

TrazabilidadEquipoService::TrazabilidadEquipoService(SesionActual& sesion, LimitesApi limites)
    : _cliente(sesion, modulos::trazabilidadEquipo, limites) {}

QCoro::Task<std::vector<TrazabilidadEquipoModel>> TrazabilidadEquipoService::obtenerTodos() {
    auto lista = _cliente.listarComoSiHay(&TrazabilidadEquipoModel::desdeApi);
    co_return co_await std::move(lista);
}

QCoro::Task<TrazabilidadEquipoModel> TrazabilidadEquipoService::crear(TrazabilidadEquipoModel entrada) {
    auto envio = _cliente.post(entrada.aMapaApi());
    const Json respuesta = co_await std::move(envio);
    const Json* datos = json::miembro(respuesta, "data");
    if (!datos || !datos->is_object()) {
        throw ApiException(QStringLiteral("La API no devolvió la trazabilidad creada."), std::nullopt, json::texto(respuesta));
    }
    co_return TrazabilidadEquipoModel::desdeApi(*datos);
}

QCoro::Task<TrazabilidadEquipoModel> TrazabilidadEquipoService::crearDesdeMapaParaSync(Json payload) {
    auto envio = crear(trazabilidadDesdeMapaParaSync(payload));
    co_return co_await std::move(envio);
}

TrazabilidadEquipoModel TrazabilidadEquipoService::trazabilidadDesdeMapaParaSync(const Json& payload) {
    const auto miembro = [&](std::string_view clave) {
        const Json* v = json::miembro(payload, clave);
        return v ? *v : Json(nullptr);
    };
    // The payload is rewritten in the server's snake_case keys so that `desdeApi` reads it like an
    // answer; any other key of the payload is dropped.
    const Json leida{{"id", miembro("id")},
                     {"equipo_en_servicio_id", conGemelo(payload, "equipoEnServicioId", "equipo_en_servicio_id")},
                     {"estado", miembro("estado")},
                     {"fecha", miembro("fecha")},
                     {"usuario_id", conGemelo(payload, "usuarioId", "usuario_id")},
                     {"observacion", miembro("observacion")}};
    return TrazabilidadEquipoModel::desdeApi(leida);
}

}  // namespace korvan
