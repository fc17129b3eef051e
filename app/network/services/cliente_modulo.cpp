/*
 * Forwards each HTTP verb to the API client with the module's endpoint and the token read at that
 * call, and turns list answers into vectors of the JSON objects found under "data". Both list
 * readers move objects out of the answer and skip non-object elements. They differ only on a
 * missing or non-list "data": `listar` throws ApiException, `listarSiHay` returns an empty vector.
 * The free helpers read "status" and "message" from any answer.
 */
#include "services/cliente_modulo.h"

#include "services/api/api_exception.h"

namespace korvan {

// `_propio` is declared before `_api`, so the owned client exists when `_api` binds to it.
ClienteModulo::ClienteModulo(SesionActual& sesion, const ModuloApi& modulo, LimitesApi limites)
    : _propio(std::make_unique<ApiClient>(sesion, limites)), _api(*_propio), _modulo(modulo) {}

// `_propio` stays null here, so the borrowed client is never destroyed by this object.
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

QCoro::Task<std::vector<Json>> ClienteModulo::listar(QString mensajeSinLista) {
    auto consulta = _api.get(_modulo.endpoint, token());
    Json respuesta = co_await std::move(consulta);
    co_return objetosDeLista(respuesta, mensajeSinLista);
}

std::vector<Json> ClienteModulo::objetosDeLista(Json& respuesta, const QString& mensajeSinLista) {
    const Json* datos = json::miembro(respuesta, "data");
    // No status code is given, and the whole answer as JSON text becomes the exception's body.
    if (!datos || !datos->is_array()) throw ApiException(mensajeSinLista, std::nullopt, json::texto(respuesta));
    // Moved out, not copied: a list may hold tens of thousands of records.
    std::vector<Json> objetos;
    objetos.reserve(datos->size());
    // Iterating the non-const answer lets each element be moved; for data [{a},3,{b}] the result
    // holds two objects, and `reserve` took room for three.
    for (Json& elemento : respuesta["data"]) {
        if (elemento.is_object()) objetos.push_back(std::move(elemento));
    }
    return objetos;
}

QCoro::Task<std::vector<Json>> ClienteModulo::listarSiHay(ParametrosApi query) {
    auto consulta = _api.get(_modulo.endpoint, token(), std::move(query));
    Json respuesta = co_await std::move(consulta);
    std::vector<Json> objetos;
    const Json* datos = json::miembro(respuesta, "data");
    // Unlike `listar`, a missing list is not an error here.
    if (!datos || !datos->is_array()) co_return objetos;
    objetos.reserve(datos->size());
    for (Json& elemento : respuesta["data"]) {
        if (elemento.is_object()) objetos.push_back(std::move(elemento));
    }
    co_return objetos;
}

QCoro::Task<Json> ClienteModulo::postSesion(QString endpoint, Json formulario) {
    auto envio = _api.postSesion(std::move(endpoint), std::move(formulario));
    co_return co_await std::move(envio);
}

bool estadoOk(const Json& respuesta) {
    const Json* status = json::miembro(respuesta, "status");
    // Case-sensitive: "OK" or a non-string status gives false.
    return status && status->is_string() && status->get_ref<const std::string&>() == "ok";
}

bool estadoOkEnMinusculas(const Json& respuesta) {
    // A missing status becomes an empty string and fails; "OK" and "Ok" pass.
    return json::textoFormaDe(respuesta, "status").value_or(QString()).toLower() == QStringLiteral("ok");
}

QString mensajeORespuesta(const Json& respuesta) {
    // An answer without "message" is returned whole as JSON text.
    return json::textoFormaDe(respuesta, "message").value_or(json::texto(respuesta));
}

}  // namespace korvan
