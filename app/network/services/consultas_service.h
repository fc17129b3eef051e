#pragma once

// The read-only queries the history and indicator screens ask the server for: the life sheet of
// an instrument, the company list and the history of one company, and the key indicators. The
// server is always asked first; every answer is kept as the query's cached copy, and when the
// server cannot answer (no connection, time limit, an error answer, an answer without data, a
// failed store) the copy cached for exactly the same query comes back instead, marked as such.
//
// The cache belongs to the signed-in user: copies are stored and read under that user's id (see
// ModuloDocumentoRepository::guardarConsulta), only while the same user is signed in when the
// answer arrives, and a query made while nobody is signed in neither stores nor reads any.
// Nothing here is queued: the cache never travels to the server.

#include "repositories/modulo_documento_repository.h"
#include "services/api/api_client.h"
#include "services/modulo_api_service.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace korvan {

class AppDatabase;
class SesionActual;

// The result of one query: the answer's "data" object, or the cached copy of it.
struct ResultadoConsulta {
    Json datos = Json::object();
    // True when `datos` is the cached copy, taken after the server call failed.
    bool desdeCache = false;
};

// The filters of the company list, each sent only when it is not empty.
struct FiltrosEmpresas {
    QString ciudad{};
    QString nit{};
    QString q{};
    QString sede{};
};

class ConsultasService {
public:
    // The signed-in user's id at the moment it is asked; none (or an empty id) while nobody is.
    using UsuarioActual = std::function<std::optional<QString>()>;

    // The service has its own API client over `sesion`; the database, the session and the
    // service must outlive its calls.
    ConsultasService(AppDatabase& db, SesionActual& sesion, UsuarioActual usuario, LimitesApi limites = {});
    ~ConsultasService();

    // "hoja_vida_equipo.php" with the trimmed serial.
    QCoro::Task<ResultadoConsulta> hojaVida(QString serial);
    // "historial_empresa.php" with "listado" "1" and the filters that are not empty; the result
    // holds {"empresas": the objects of the answer's "data" list} (none when it is no list).
    QCoro::Task<ResultadoConsulta> listadoEmpresas(FiltrosEmpresas filtros);
    // "dashboard_indicadores.php" with the parameters in their order.
    QCoro::Task<ResultadoConsulta> indicadores(ParametrosApi parametros);
    // "historial_empresa.php" with "empresa_id" (as given) when the id is not empty.
    QCoro::Task<ResultadoConsulta> historialEmpresa(QString empresaId);

    // The cache keys, with the values written as they are.
    static QString claveHojaVida(const QString& serial);
    static ParametrosApi parametrosEmpresas(const FiltrosEmpresas& filtros);
    static QString claveEmpresas(const ParametrosApi& parametros);
    static QString claveIndicadores(const ParametrosApi& parametros);
    static QString claveHistorial(const ParametrosApi& parametros);

private:
    using ConsultaServidor = std::function<QCoro::Task<Json>()>;
    // The common rule: the server call, its answer cached under `clave`; after any failure, the
    // copy cached under `clave`, else the failure itself.
    QCoro::Task<ResultadoConsulta> _consultar(QString clave, ConsultaServidor consulta);
    std::optional<QString> _usuarioActual() const;

    ModuloDocumentoRepository _documentos;
    UsuarioActual _usuario;
    std::unique_ptr<ApiClient> _api;
    ModuloApiService _modulos;
};

}  // namespace korvan
