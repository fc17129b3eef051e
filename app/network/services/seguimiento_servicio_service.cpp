/*
 * Fetches one service's follow-up events through a module client bound to the follow-up module,
 * reading each object in "data" into a model.
 */
#include "services/seguimiento_servicio_service.h"

namespace korvan {

SeguimientoServicioService::SeguimientoServicioService(SesionActual& sesion, LimitesApi limites)
    : _cliente(sesion, modulos::seguimientos, limites) {}

QCoro::Task<std::vector<SeguimientoServicioModel>> SeguimientoServicioService::obtenerPorServicio(QString servicioId) {
    auto consulta = _cliente.get({{QStringLiteral("servicioId"), servicioId}});
    const Json respuesta = co_await std::move(consulta);
    std::vector<SeguimientoServicioModel> eventos;
    const Json* datos = json::miembro(respuesta, "data");
    // A missing or non-list "data" gives no events rather than an error.
    if (!datos || !datos->is_array()) co_return eventos;
    for (const Json& e : *datos) {
        if (e.is_object()) eventos.push_back(SeguimientoServicioModel::desdeApi(e));
    }
    co_return eventos;
}

}  // namespace korvan
