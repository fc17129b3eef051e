/*
 * Wraps the API client's session calls and unwraps the answer's "data" member. The three calls
 * differ only in how a missing or mistyped "data" is treated: `obtener` throws, `listar` yields an
 * empty list and `enviarOperacion` yields none.
 */
#include "services/modulo_api_service.h"

#include "services/api/api_exception.h"

namespace korvan {

QCoro::Task<Json> ModuloApiService::obtener(QString endpoint, ParametrosApi parametros) {
    auto consulta = _api.getSesionConParametros(std::move(endpoint), std::move(parametros));
    const Json respuesta = co_await std::move(consulta);
    const Json* datos = json::miembro(respuesta, "data");
    if (!datos || !datos->is_object()) {
        throw ApiException(QStringLiteral("Respuesta sin datos."), std::nullopt, json::texto(respuesta));
    }
    // The member is copied out because `respuesta` ends with the coroutine.
    co_return Json(*datos);
}

QCoro::Task<std::vector<Json>> ModuloApiService::listar(QString endpoint, ParametrosApi parametros) {
    auto consulta = _api.getSesionConParametros(std::move(endpoint), std::move(parametros));
    const Json respuesta = co_await std::move(consulta);
    std::vector<Json> elementos;
    if (const Json* datos = json::miembro(respuesta, "data"); datos && datos->is_array()) {
        for (const Json& elemento : *datos) {
            // Keeping only objects lets callers read fields from every element without testing its
            // type.
            if (elemento.is_object()) elementos.push_back(elemento);
        }
    }
    co_return elementos;
}

QCoro::Task<std::optional<Json>> ModuloApiService::enviarOperacion(QString endpoint, Json payload) {
    auto envio = _api.postSesion(std::move(endpoint), std::move(payload));
    const Json respuesta = co_await std::move(envio);
    const Json* datos = json::miembro(respuesta, "data");
    if (!datos || !datos->is_object()) co_return std::nullopt;
    co_return Json(*datos);
}

}  // namespace korvan
