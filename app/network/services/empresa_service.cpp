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

namespace {
EmpresaRecibida leerEmpresaRecibida(const Json& mapa) {
    const auto presente = [&mapa](std::string_view clave) {
        const Json* v = json::miembro(mapa, clave);
        return v && !v->is_null();
    };
    return EmpresaRecibida{EmpresaModel::fromMap(mapa), presente("fechaCreacion") || presente("fecha_creacion")};
}
}  // namespace

QCoro::Task<std::vector<EmpresaRecibida>> EmpresaService::obtenerEmpresasRecibidasDesdeApi() {
    auto consulta = _modulo.listarComo(QStringLiteral("La API no devolvió una lista de empresas."), &leerEmpresaRecibida);
    co_return co_await std::move(consulta);
}

QCoro::Task<std::vector<EmpresaModel>> EmpresaService::obtenerEmpresasDesdeApi() {
    auto consulta = obtenerEmpresasRecibidasDesdeApi();
    std::vector<EmpresaRecibida> recibidas = co_await std::move(consulta);
    std::vector<EmpresaModel> empresas;
    empresas.reserve(recibidas.size());
    for (EmpresaRecibida& r : recibidas) empresas.push_back(std::move(r.empresa));
    co_return empresas;
}

QCoro::Task<Json> EmpresaService::guardarMapaEnApi(Json payload) { return _modulo.post(std::move(payload)); }

QCoro::Task<Json> EmpresaService::actualizarMapaEnApi(Json payload) { return _modulo.put(std::move(payload)); }

QCoro::Task<Json> EmpresaService::eliminarEmpresaEnApi(QString id) {
    const QString limpio = id.trimmed();
    if (limpio.isEmpty()) throw ErrorArgumento(QStringLiteral("El ID de la empresa es obligatorio."));
    auto envio = _modulo.delete_({{QStringLiteral("id"), limpio}});
    co_return co_await std::move(envio);
}

}  // namespace korvan
