/*
 * Reads one opening-hours entry by id and forwards ready create and update payloads to the module
 * client.
 */
#include "services/horario_empresa_service.h"

#include "services/api/api_exception.h"

namespace korvan {

QCoro::Task<HorarioEmpresaModel> HorarioEmpresaService::obtenerHorarioPorIdDesdeApi(QString id) {
    auto consulta = _modulo.get({{QStringLiteral("id"), id}});
    const Json respuesta = co_await std::move(consulta);
    const Json* datos = json::miembro(respuesta, "data");
    if (!datos || !datos->is_object()) {
        // The raw answer text goes into the exception as its body.
        throw ApiException(QStringLiteral("La API no devolvió un horario válido."), std::nullopt, json::texto(respuesta));
    }
    co_return HorarioEmpresaModel::desdeApi(*datos);
}

// The payload is forwarded unchanged; the answer is the client's.
QCoro::Task<Json> HorarioEmpresaService::crearMapaEnApi(Json payload) { return _modulo.post(std::move(payload)); }

QCoro::Task<Json> HorarioEmpresaService::actualizarMapaEnApi(Json payload) { return _modulo.put(std::move(payload)); }

}  // namespace korvan
