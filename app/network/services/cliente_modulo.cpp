#include "services/cliente_modulo.h"

#include "services/api/api_exception.h"

namespace korvan {

ClienteModulo::ClienteModulo(SesionActual& sesion, const ModuloApi& modulo, LimitesApi limites)
    : _propio(std::make_unique<ApiClient>(sesion, limites)), _api(*_propio), _modulo(modulo) {}

ClienteModulo::ClienteModulo(ApiClient& api, const ModuloApi& modulo) : _api(api), _modulo(modulo) {}

QString ClienteModulo::token() const { return _modulo.token(); }

QCoro::Task<Json> ClienteModulo::get(ParametrosApi query) {
    auto consulta = _api.get(_modulo.endpoint, token(), std::move(query));
    co_return co_await std::move(consulta);
}

QCoro::Task<Json> ClienteModulo::post(Json formulario) {
    auto envio = _api.post(std::move(formulario), _modulo.endpoint, token());
    co_return co_await std::move(envio);
}

QCoro::Task<Json> ClienteModulo::put(Json formulario) {
    auto envio = _api.put(std::move(formulario), _modulo.endpoint, token());
    co_return co_await std::move(envio);
}

QCoro::Task<Json> ClienteModulo::delete_(ParametrosApi query) {
    auto envio = _api.delete_(_modulo.endpoint, std::move(query), token());
    co_return co_await std::move(envio);
}

QCoro::Task<Json> ClienteModulo::postMultipart(QList<ArchivoMultipart> archivos, ParametrosApi campos, ParametrosApi query) {
    auto envio = _api.postMultipart(std::move(archivos), std::move(campos), _modulo.endpoint, token(), std::move(query));
    co_return co_await std::move(envio);
}

namespace {
// The objects of the answer's "data" list, moved out, not copied (a list may hold tens of
// thousands of records); none when "data" is not a list.
std::optional<std::vector<Json>> objetosDeLista(Json& respuesta) {
    Json* datos = respuesta.is_object() && respuesta.contains("data") ? &respuesta["data"] : nullptr;
    if (!datos || !datos->is_array()) return std::nullopt;
    std::vector<Json> objetos;
    objetos.reserve(datos->size());
    for (Json& elemento : *datos) {
        if (elemento.is_object()) objetos.push_back(std::move(elemento));
    }
    return objetos;
}
}  // namespace

QCoro::Task<std::vector<Json>> ClienteModulo::listar(QString mensajeSinLista) {
    auto consulta = _api.get(_modulo.endpoint, token());
    Json respuesta = co_await std::move(consulta);
    std::optional<std::vector<Json>> objetos = objetosDeLista(respuesta);
    if (!objetos) throw ApiException(mensajeSinLista, std::nullopt, json::texto(respuesta));
    co_return std::move(*objetos);
}

QCoro::Task<std::optional<std::vector<Json>>> ClienteModulo::listarSiHay() {
    auto consulta = _api.get(_modulo.endpoint, token());
    Json respuesta = co_await std::move(consulta);
    co_return objetosDeLista(respuesta);
}

QCoro::Task<Json> ClienteModulo::postSesion(QString endpoint, Json formulario) {
    auto envio = _api.postSesion(std::move(endpoint), std::move(formulario));
    co_return co_await std::move(envio);
}

bool estadoOk(const Json& respuesta) {
    const Json* status = json::miembro(respuesta, "status");
    return status && status->is_string() && status->get_ref<const std::string&>() == "ok";
}

}  // namespace korvan
