/*
 * Talks to the companies endpoint through ClienteModulo. It builds request payloads and reads the
 * company list, noting for each company whether a creation date came with it. It forwards create,
 * update and delete calls. It also decides whether a failed deletion's 404 means the company is
 * already gone, by matching the code and message after folding them to lower case without accents.
 */
#include "services/empresa_service.h"

#include "models/campos_api.h"
#include "services/api/api_exception.h"
#include "services/api/respuesta_api.h"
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
// Lower case without accents, so that "No se encontró" and "no se encontro" read alike.
QString plegado(const QString& texto) {
    // Decomposition (NFD) splits an accented letter into its base and a combining mark; dropping
    // the marks turns "Encontró" into "encontro".
    const QString descompuesto = texto.toLower().normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(descompuesto.size());
    for (const QChar c : descompuesto) {
        if (c.category() != QChar::Mark_NonSpacing) r += c;
    }
    return r;
}

bool contieneAlguno(const QString& texto, std::initializer_list<const char*> partes) {
    for (const char* parte : partes) {
        // A plain substring test, so "no_encontrad" matches inside "empresa_no_encontrada".
        if (texto.contains(QLatin1String(parte))) return true;
    }
    return false;
}
}  // namespace

bool EmpresaService::diceEmpresaInexistente(const ApiException& error) {
    // Without a 404 whose body decodes as a JSON object, the text is never examined.
    if (error.statusCode() != 404 || !error.body() || !respuesta_api::decodificarObjetoJson(*error.body())) return false;
    const QString codigo = plegado(error.code().value_or(QString()));
    // A matching code is enough on its own.
    if (contieneAlguno(codigo, {"no_encontrad", "not_found", "notfound", "no_existe", "inexistente"})) return true;
    const QString mensaje = plegado(error.message());
    // The message needs both a subject word and a "missing" phrase: "No se encontró la empresa"
    // matches, while a bare "Not found" does not.
    return contieneAlguno(mensaje, {"empresa", "registro", "record", "company"}) &&
           contieneAlguno(mensaje, {"no encontrad", "no se encontro", "no existe", "inexistente", "not found",
                                    "does not exist"});
}

namespace {
EmpresaRecibida leerEmpresaRecibida(const Json& mapa) {
    const auto presente = [&mapa](std::string_view clave) {
        const Json* v = json::miembro(mapa, clave);
        // A key counts as present only when it exists and is not null; either spelling of the date
        // is accepted.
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
    // The companies are moved out and the creation-date flag is dropped.
    for (EmpresaRecibida& r : recibidas) empresas.push_back(std::move(r.empresa));
    co_return empresas;
}

QCoro::Task<Json> EmpresaService::guardarMapaEnApi(Json payload) { return _modulo.post(std::move(payload)); }

QCoro::Task<Json> EmpresaService::actualizarMapaEnApi(Json payload) { return _modulo.put(std::move(payload)); }

QCoro::Task<Json> EmpresaService::eliminarEmpresaEnApi(QString id) {
    const QString limpio = id.trimmed();
    // An id of only spaces counts as empty; the trimmed id is what gets sent.
    if (limpio.isEmpty()) throw ErrorArgumento(QStringLiteral("El ID de la empresa es obligatorio."));
    auto envio = _modulo.delete_({{QStringLiteral("id"), limpio}});
    co_return co_await std::move(envio);
}

}  // namespace korvan
