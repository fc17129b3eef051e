/*
 * Forwards each call to the ClienteModulo built for the contacts endpoint; the listing passes
 * ContactoModel::desdeApi as the per-element converter, with its own error text.
 */
#include "services/contacto_service.h"

namespace korvan {

QCoro::Task<std::vector<ContactoModel>> ContactoService::obtenerContactosDesdeApi() {
    return _modulo.listarComo(QStringLiteral("La API no devolvió una lista de contactos."), &ContactoModel::desdeApi);
}

QCoro::Task<Json> ContactoService::crearMapaEnApi(Json payload) { return _modulo.post(std::move(payload)); }

QCoro::Task<Json> ContactoService::actualizarMapaEnApi(Json payload) { return _modulo.put(std::move(payload)); }

}  // namespace korvan
