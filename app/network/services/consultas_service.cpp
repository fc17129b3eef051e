/*
 * Runs every screen query through one path, _consultar. Each public query builds its parameters,
 * wraps the ModuloApiService call in a ConsultaServidor lambda and derives its cache key from the
 * same parameters with the matching static clave function. _consultar awaits the lambda and stores
 * the answer under that key. If the call fails, it returns the copy stored under that key instead,
 * or rethrows. The user id comes from the UsuarioActual callback, read once before the call and
 * again after it, and the cache is touched only when both readings name the same user.
 */
#include "services/consultas_service.h"

#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <exception>

namespace korvan {

namespace {

// Prefix of both diagnostic lines written by _consultar.
const QString kEtiquetaConsultas = QStringLiteral("CONSULTAS: ");
const QString kHojaVida = QStringLiteral("hoja_vida_equipo.php");
// The same script serves both the company list (with "listado" = "1") and one company's history.
const QString kHistorialEmpresa = QStringLiteral("historial_empresa.php");
const QString kIndicadores = QStringLiteral("dashboard_indicadores.php");

// "nombre=valor" joined with `union`, in the parameters' order.
QString paresUnidos(const ParametrosApi& parametros, QStringView union_) {
    QStringList pares;
    pares.reserve(parametros.size());
    // Example: {{"a","1"},{"b","2"}} joined with "&" gives "a=1&b=2"; names and values are written
    // unescaped.
    for (const auto& [nombre, valor] : parametros) pares << nombre + u'=' + valor;
    return pares.join(union_);
}

}  // namespace

// _modulos is built from *_api, so _api must stay declared before _modulos in the class for the
// pointer to exist when _modulos is initialised.
ConsultasService::ConsultasService(AppDatabase& db, SesionActual& sesion, UsuarioActual usuario, LimitesApi limites)
    : _documentos(db),
      _usuario(std::move(usuario)),
      _api(std::make_unique<ApiClient>(sesion, limites)),
      _modulos(*_api) {}

ConsultasService::~ConsultasService() = default;

// Trimming here as well as in hojaVida means " AB1 " and "AB1" share the key "hoja_vida:AB1" for
// direct callers too.
QString ConsultasService::claveHojaVida(const QString& serial) { return QStringLiteral("hoja_vida:") + serial.trimmed(); }

ParametrosApi ConsultasService::parametrosEmpresas(const FiltrosEmpresas& filtros) {
    // "listado" always comes first, then the filters in the fixed order q, nit, ciudad, sede.
    // Example: q "x" and ciudad "Cali" give listado=1, q=x, ciudad=Cali, and the key
    // "empresas:listado=1&q=x&ciudad=Cali".
    ParametrosApi parametros{{QStringLiteral("listado"), QStringLiteral("1")}};
    for (const auto& [nombre, valor] : {std::pair{QStringLiteral("q"), filtros.q}, std::pair{QStringLiteral("nit"), filtros.nit},
                                        std::pair{QStringLiteral("ciudad"), filtros.ciudad},
                                        std::pair{QStringLiteral("sede"), filtros.sede}}) {
        // Only an empty string is dropped; a filter of spaces is sent and keyed as it is.
        if (!valor.isEmpty()) parametros.append({nombre, valor});
    }
    return parametros;
}

QString ConsultasService::claveEmpresas(const ParametrosApi& parametros) {
    return QStringLiteral("empresas:") + paresUnidos(parametros, u"&");
}

QString ConsultasService::claveIndicadores(const ParametrosApi& parametros) {
    return QStringLiteral("indicadores:") + paresUnidos(parametros, u"&");
}

// Only the values enter the key: no id gives "historial:", and id "7" gives "historial:7".
QString ConsultasService::claveHistorial(const ParametrosApi& parametros) {
    QStringList valores;
    for (const auto& par : parametros) valores << par.second;
    return QStringLiteral("historial:") + valores.join(u'|');
}

std::optional<QString> ConsultasService::_usuarioActual() const {
    // Without a callback there is no user, and an empty id counts as none, so the cache is skipped
    // in both cases.
    std::optional<QString> usuario = _usuario ? _usuario() : std::nullopt;
    if (usuario && usuario->isEmpty()) return std::nullopt;
    return usuario;
}

QCoro::Task<ResultadoConsulta> ConsultasService::hojaVida(QString serial) {
    const QString limpio = serial.trimmed();
    // limpio is captured by value, so the request uses the trimmed serial that also built the key.
    ConsultaServidor consulta = [this, limpio] {
        return _modulos.obtener(kHojaVida, {{QStringLiteral("serial"), limpio}});
    };
    auto resultado = _consultar(claveHojaVida(limpio), std::move(consulta));
    co_return co_await std::move(resultado);
}

QCoro::Task<ResultadoConsulta> ConsultasService::listadoEmpresas(FiltrosEmpresas filtros) {
    const ParametrosApi parametros = parametrosEmpresas(filtros);
    // The coroutine lambda's captures live in the std::function that _consultar keeps in its frame
    // until the returned task has been awaited.
    ConsultaServidor consulta = [this, parametros]() -> QCoro::Task<Json> {
        auto lectura = _modulos.listar(kHistorialEmpresa, parametros);
        std::vector<Json> empresas = co_await std::move(lectura);
        Json lista = Json::array();
        // The objects are moved into a JSON array, so an empty list still yields {"empresas": []}.
        for (Json& empresa : empresas) lista.push_back(std::move(empresa));
        co_return Json{{"empresas", std::move(lista)}};
    };
    auto resultado = _consultar(claveEmpresas(parametros), std::move(consulta));
    co_return co_await std::move(resultado);
}

QCoro::Task<ResultadoConsulta> ConsultasService::indicadores(ParametrosApi parametros) {
    // The parameters are sent and keyed in the given order, so the same pairs in another order hit
    // a different cache entry.
    ConsultaServidor consulta = [this, parametros] { return _modulos.obtener(kIndicadores, parametros); };
    auto resultado = _consultar(claveIndicadores(parametros), std::move(consulta));
    co_return co_await std::move(resultado);
}

QCoro::Task<ResultadoConsulta> ConsultasService::historialEmpresa(QString empresaId) {
    ParametrosApi parametros;
    // With an empty id no parameter is sent, and every such call shares the key "historial:".
    if (!empresaId.isEmpty()) parametros.append({QStringLiteral("empresa_id"), empresaId});
    ConsultaServidor consulta = [this, parametros] { return _modulos.obtener(kHistorialEmpresa, parametros); };
    auto resultado = _consultar(claveHistorial(parametros), std::move(consulta));
    co_return co_await std::move(resultado);
}

QCoro::Task<ResultadoConsulta> ConsultasService::_consultar(QString clave, ConsultaServidor consulta) {
    // The user the query is made for; the answer is cached (and a cached copy read) only while
    // the same user is still signed in.
    const std::optional<QString> usuario = _usuarioActual();
    // The failure is kept so that the cache lookup runs after the handler and the original
    // exception can still be rethrown at the end.
    std::exception_ptr fallo;
    try {
        auto peticion = consulta();
        Json datos = co_await std::move(peticion);
        // Reading the user again after the await means an answer that arrives after a sign-out or
        // a user change is stored under neither user. If guardarConsulta throws, the catch below
        // handles it like a server failure.
        if (usuario && _usuarioActual() == usuario) _documentos.guardarConsulta(*usuario, clave, datos);
        co_return ResultadoConsulta{.datos = std::move(datos), .desdeCache = false};
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        fallo = std::current_exception();
    }
    if (usuario && _usuarioActual() == usuario) {
        try {
            std::optional<Json> guardado = _documentos.obtenerConsulta(*usuario, clave);
            // The stored copy is used only when it holds a "datos" member that is a JSON object;
            // anything else falls through to the rethrow.
            if (guardado && guardado->contains("datos") && (*guardado)["datos"].is_object()) {
                diagnostico::escribir(diagnostico::categoria::consultas(), kEtiquetaConsultas,
                                      QStringLiteral("sin respuesta del servidor; se usa la copia guardada"),
                                      {{QStringLiteral("CLAVE"), clave},
                                       {QStringLiteral("ERROR"), diagnostico::textoDeExcepcion(fallo)}});
                co_return ResultadoConsulta{.datos = Json((*guardado)["datos"]), .desdeCache = true};
            }
        } catch (...) {
            // An unreadable copy counts as none: the server's failure is what the caller gets.
            diagnostico::escribir(diagnostico::categoria::consultas(), kEtiquetaConsultas,
                                  QStringLiteral("no se pudo leer la copia guardada: ") +
                                      diagnostico::textoDeExcepcion(std::current_exception()),
                                  {{QStringLiteral("CLAVE"), clave}}, diagnostico::Nivel::aviso);
        }
    }
    // Reached with no user, a changed user, no usable copy or an unreadable one: the caller gets
    // the server's failure.
    std::rethrow_exception(fallo);
}

}  // namespace korvan
