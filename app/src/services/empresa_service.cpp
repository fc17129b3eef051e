/*
 * Talks to the companies endpoint of the web API through the service's module. It turns a company
 * into the JSON the API takes, lists the companies, and sends creations, updates and deletions.
 */
#include "services/empresa_service.h"

#include "models/campos_api.h"
#include "utils/errores.h"

namespace korvan {

Json EmpresaService::mapaParaApi(const EmpresaModel& e) {
    return Json{
        {"id", campos_api::textoONulo(e.id)},
        {"nombre", json::utf8(e.nombre)},
        {"nit", json::utf8(e.nit)},
        {"codigoCliente", campos_api::textoONulo(e.codigoCliente)},
        {"nombreComercial", campos_api::textoONulo(e.nombreComercial)},
        {"activa", e.activa},
    };
}

QCoro::Task<std::vector<EmpresaModel>> EmpresaService::obtenerEmpresasDesdeApi() {
    return _modulo.listarComo(QStringLiteral("La API no devolvió una lista de empresas."), &EmpresaModel::fromMap);
}

QCoro::Task<Json> EmpresaService::guardarMapaEnApi(Json payload) { return _modulo.post(std::move(payload)); }

QCoro::Task<Json> EmpresaService::actualizarMapaEnApi(Json payload) { return _modulo.put(std::move(payload)); }

QCoro::Task<Json> EmpresaService::eliminarEmpresaEnApi(QString id) {
    const QString limpio = id.trimmed();
    // Since this is a coroutine, the ErrorArgumento for a blank id reaches the caller through the
    // task when it is awaited, and nothing is sent.
    if (limpio.isEmpty()) throw ErrorArgumento(QStringLiteral("El ID de la empresa es obligatorio."));
    auto envio = _modulo.delete_({{QStringLiteral("id"), limpio}});
    co_return co_await std::move(envio);
}

}  // namespace korvan
