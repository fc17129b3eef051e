/*
 * Lists, creates and updates locations through the module client; the create and update calls pass
 * their payload on unchanged.
 */
#include "services/ubicacion_service.h"

#include "utils/errores.h"

namespace korvan {

QCoro::Task<std::vector<UbicacionModel>> UbicacionService::obtenerUbicacionesDesdeApi() {
    // An empty token or one of only spaces fails with ErrorArgumento before any request is made.
    if (_modulo.token().trimmed().isEmpty()) {
        throw ErrorArgumento(QStringLiteral("No se puede consultar ubicaciones sin un token de sesión."));
    }
    auto consulta =
        _modulo.listarComo(QStringLiteral("La API no devolvió una lista de ubicaciones."), &UbicacionModel::desdeApi);
    co_return co_await std::move(consulta);
}

QCoro::Task<Json> UbicacionService::crearMapaEnApi(Json payload) { return _modulo.post(std::move(payload)); }

QCoro::Task<Json> UbicacionService::actualizarMapaEnApi(Json payload) { return _modulo.put(std::move(payload)); }

QCoro::Task<Json> UbicacionService::actualizarUbicacionEnApi(UbicacionModel ubicacion) {
    return _modulo.put(ubicacion.mapaActualizacion());
}

}  // namespace korvan
