// The online queries against the API stand-in: server first, the answer cached per signed-in
// user, the cached copy after any failure, the cache keys, the parameters on the wire, and the
// loading flag and error text of the holder.

#include "carpeta_temporal.h"
#include "entorno_api.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "providers/consultas_provider.h"
#include "providers/user_provider.h"
#include "repositories/modulo_documento_repository.h"
#include "services/api/api_exception.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace korvan {
namespace {

using pruebas::RespuestaGuion;
using pruebas::runSync;

// Builds a user whose id, login and display name all derive from `id`; for example "u-1" gives the
// name "Usuario u-1". The role defaults to directorServicios.
UserModel usuarioDe(const QString& id, UserRole rol = UserRole::directorServicios) {
    UserModel u;
    u.id = id;
    u.nombre = QStringLiteral("Usuario ") + id;
    u.usuario = id;
    u.rol = rol;
    return u;
}

std::string respuestaOk(const Json& datos) { return Json{{"status", "ok"}, {"data", datos}}.dump(); }

class Consultas : public ::testing::Test {
protected:
    // Diagnostics go to a no-op sink so tests print nothing, and every test starts with "u-1"
    // signed in, so answers are cached under that id.
    void SetUp() override {
        diagnostico::establecerSalida([](const QString&) {});
        iniciar(QStringLiteral("u-1"));
    }
    // Tears down in reverse of dependency: consultas holds usuarios and db, and usuarios holds db.
    // Deferred Qt deletions run before the database goes, so nothing deleted later can still reach
    // it.
    void TearDown() override {
        consultas.reset();
        usuarios.reset();
        pruebas::borrarObjetosDiferidos();
        db.reset();
        diagnostico::restablecer();
    }

    // Runs the sign-in task to completion, so the user switch and any cache clearing it does have
    // happened before the next line.
    void iniciar(const QString& id) { runSync(usuarios->iniciarSesion(usuarioDe(id), {})); }

    // The four queries, each with the endpoint it asks, the key it caches under and a call.
    struct Caso {
        const char* nombre;
        std::string ruta;
        QString clave;
        // Starts the query; the returned task is empty on failure when no cached copy exists.
        std::function<QCoro::Task<std::optional<ResultadoConsulta>>(ConsultasProvider&)> llamar;
        // What the server answers, and what the result holds for it.
        Json datos;
        // Usually equal to `datos`, but the company listing wraps the server's array as
        // {"empresas": [...]}.
        Json resultado;
    };
    // The hoja_vida case passes "  S-1 " and expects the key "hoja_vida:S-1", so the serial is
    // trimmed before keying. The indicadores key keeps the parameters in the order they were
    // given.
    static std::vector<Caso> casos() {
        const Json hoja = {{"serial", "S-1"}, {"equipo", {{"nombre", "Balanza"}}}};
        const Json empresas = Json::array({Json{{"id", 1}, {"nombre", "Alfa"}}});
        const Json indicadores = {{"indicadores", {{"resumen", {{"agendados", 3}}}}}};
        const Json historial = {{"empresa", {{"nombre", "Alfa"}}}};
        return {
            {"hoja_vida", "/hoja_vida_equipo.php", "hoja_vida:S-1",
             [](ConsultasProvider& c) { return c.hojaVida(QStringLiteral("  S-1 ")); }, hoja, hoja},
            {"empresas", "/historial_empresa.php", "empresas:listado=1&nit=900",
             [](ConsultasProvider& c) { return c.listadoEmpresas({.nit = QStringLiteral("900")}); }, empresas,
             Json{{"empresas", empresas}}},
            {"indicadores", "/dashboard_indicadores.php", "indicadores:desde=2026-01-01&hasta=2026-01-13",
             [](ConsultasProvider& c) {
                 return c.indicadores({{QStringLiteral("desde"), QStringLiteral("2026-01-01")},
                                       {QStringLiteral("hasta"), QStringLiteral("2026-01-13")}});
             },
             indicadores, indicadores},
            {"historial", "/historial_empresa.php", "historial:E-7",
             [](ConsultasProvider& c) { return c.historialEmpresa(QStringLiteral("E-7")); }, historial, historial},
        };
    }

    // Reads the cached document straight from the repository, bypassing the provider, to see what
    // was actually stored.
    std::optional<Json> cacheDe(const QString& usuario, const QString& clave) {
        return ModuloDocumentoRepository(*db).obtenerConsulta(usuario, clave);
    }

    pruebas::EntornoApi entorno;
    pruebas::CarpetaTemporal carpeta;
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(carpeta.ruta());
    std::unique_ptr<UserProvider> usuarios = std::make_unique<UserProvider>(*db, std::vector<UserModel>{});
    std::unique_ptr<ConsultasProvider> consultas = std::make_unique<ConsultasProvider>(*db, *usuarios);
};

// For each query, one good answer fills the cache. Then three kinds of failure must each return
// the same data flagged desdeCache, with no error text.
TEST_F(Consultas, CadaConsultaGuardaSuCopiaYLaDevuelveSinConexionOTrasUnError) {
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nombre);
        entorno.api.responder("GET", c.ruta, RespuestaGuion::json(200, respuestaOk(c.datos)));
        const auto enLinea = runSync(c.llamar(*consultas));
        ASSERT_TRUE(enLinea.has_value());
        EXPECT_EQ(enLinea->datos, c.resultado);
        EXPECT_FALSE(enLinea->desdeCache);
        // The stored document carries its own key as "id" and the result as "datos", not the raw
        // server payload.
        const std::optional<Json> guardada = cacheDe(QStringLiteral("u-1"), c.clave);
        ASSERT_TRUE(guardada.has_value());
        EXPECT_EQ(guardada->value("id", Json()), json::utf8(c.clave));
        EXPECT_EQ(guardada->value("datos", Json()), c.resultado);

        // A closed connection, an error status inside a 200 reply, and an HTTP 500 are all treated
        // alike once a copy exists.
        for (const RespuestaGuion& fallo :
             {RespuestaGuion::cerrada(), RespuestaGuion::json(200, R"({"status":"error","message":"Caído"})"),
              RespuestaGuion::json(500, R"({"status":"error","message":"Interno"})")}) {
            entorno.api.responder("GET", c.ruta, fallo);
            const auto desdeCopia = runSync(c.llamar(*consultas));
            ASSERT_TRUE(desdeCopia.has_value());
            EXPECT_EQ(desdeCopia->datos, c.resultado);
            EXPECT_TRUE(desdeCopia->desdeCache);
            // Falling back to the copy counts as success, so no error is exposed to the UI.
            EXPECT_EQ(consultas->error(), std::nullopt);
        }
    }
}

TEST_F(Consultas, LaPrimeraConsultaSinCopiaFallaConElErrorLimpio) {
    // Counts change notifications. One failed query emits exactly two, one at the start of loading
    // and one at the end.
    QSignalSpy cambios(consultas.get(), &ConsultasProvider::cambiado);
    entorno.api.responder("GET", "/hoja_vida_equipo.php",
                          RespuestaGuion::json(404, R"({"status":"error","message":"Equipo no encontrado"})"));
    EXPECT_EQ(runSync(consultas->hojaVida(QStringLiteral("X-9"))), std::nullopt);
    EXPECT_EQ(consultas->error(), QStringLiteral("Equipo no encontrado"));
    EXPECT_FALSE(consultas->cargando());
    EXPECT_EQ(cambios.size(), 2);

    // A cached copy whose "datos" is no object counts as none.
    ModuloDocumentoRepository(*db).guardarConsulta(QStringLiteral("u-1"), QStringLiteral("historial:E-8"), Json::array());
    entorno.api.responder("GET", "/historial_empresa.php", RespuestaGuion::cerrada());
    EXPECT_EQ(runSync(consultas->historialEmpresa(QStringLiteral("E-8"))), std::nullopt);
    EXPECT_EQ(consultas->error(),
              QStringLiteral("Sin conexión con el servidor. Los datos se conservan en el dispositivo."));

    // An answer without a "data" object fails as the server would.
    entorno.api.responder("GET", "/historial_empresa.php", RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
    EXPECT_EQ(runSync(consultas->historialEmpresa(QStringLiteral("E-9"))), std::nullopt);
    EXPECT_EQ(consultas->error(), QStringLiteral("Respuesta sin datos."));

    // The next query clears the error when it starts.
    entorno.api.responder("GET", "/historial_empresa.php", RespuestaGuion::json(200, respuestaOk(Json::object())));
    // The task starts running as soon as it is created. Before it is awaited, the loading flag is
    // already set and the previous error cleared.
    auto tarea = consultas->historialEmpresa(QStringLiteral("E-9"));
    EXPECT_TRUE(consultas->cargando());
    EXPECT_EQ(consultas->error(), std::nullopt);
    EXPECT_TRUE(runSync(std::move(tarea)).has_value());
    EXPECT_FALSE(consultas->cargando());
}

// An ApiException's message passes through unchanged, whatever its status code. An ErrorEstado is
// shown with the "Bad state: " prefix.
TEST(ConsultasTextoError, QuitaLaClaseYElEstadoDelTexto) {
    const std::vector<std::pair<std::exception_ptr, QString>> casos = {
        {std::make_exception_ptr(ApiException(QStringLiteral("M"), 404)), QStringLiteral("M")},
        {std::make_exception_ptr(ApiException(QStringLiteral("Falla (2): x"), 500)), QStringLiteral("Falla (2): x")},
        {std::make_exception_ptr(ApiException(QStringLiteral("Sin red"))), QStringLiteral("Sin red")},
        {std::make_exception_ptr(ErrorEstado(QStringLiteral("Plantilla desconocida: x"))),
         QStringLiteral("Bad state: Plantilla desconocida: x")},
    };
    for (const auto& [fallo, esperado] : casos) EXPECT_EQ(ConsultasProvider::textoError(fallo), esperado);
}

// The company key always begins with listado=1, then q, nit, ciudad and sede in that fixed order.
// Values are not escaped, so "a b" keeps its space.
TEST_F(Consultas, LasClavesDeCadaConsulta) {
    const std::vector<std::pair<ParametrosApi, QString>> empresas = {
        {ConsultasService::parametrosEmpresas({}), "empresas:listado=1"},
        {ConsultasService::parametrosEmpresas({.nit = "900"}), "empresas:listado=1&nit=900"},
        {ConsultasService::parametrosEmpresas({.ciudad = "Cali", .nit = "9", .q = "a b", .sede = "Norte"}),
         "empresas:listado=1&q=a b&nit=9&ciudad=Cali&sede=Norte"},
    };
    for (const auto& [parametros, clave] : empresas) EXPECT_EQ(ConsultasService::claveEmpresas(parametros), clave);
    // Only outer whitespace, including tabs, is trimmed. Inner spaces, slashes and non-ASCII
    // letters stay in the key.
    EXPECT_EQ(ConsultasService::claveHojaVida(QStringLiteral(" \tS 1/Ñ ")), QStringLiteral("hoja_vida:S 1/Ñ"));
    // Indicator parameters keep their given order, and a value such as "t&1" is copied into the
    // key as is.
    EXPECT_EQ(ConsultasService::claveIndicadores({{"hasta", "2026-01-13"}, {"desde", "2026-01-01"}, {"tecnico_id", "t&1"}}),
              QStringLiteral("indicadores:hasta=2026-01-13&desde=2026-01-01&tecnico_id=t&1"));
    EXPECT_EQ(ConsultasService::claveHistorial({}), QStringLiteral("historial:"));
    EXPECT_EQ(ConsultasService::claveHistorial({{"empresa_id", "E-7"}}), QStringLiteral("historial:E-7"));

    // The same keys on the wire's side: what reaches the server and what is cached.
    entorno.api.responder("GET", "/historial_empresa.php", RespuestaGuion::json(200, respuestaOk(Json::object())));
    entorno.api.responder("GET", "/hoja_vida_equipo.php", RespuestaGuion::json(200, respuestaOk(Json::object())));
    // An empty company id sends no query string at all, yet still caches under "historial:".
    ASSERT_TRUE(runSync(consultas->historialEmpresa(QString())).has_value());
    ASSERT_TRUE(runSync(consultas->historialEmpresa(QStringLiteral(" E-7"))).has_value());
    ASSERT_TRUE(runSync(consultas->hojaVida(QStringLiteral(" A+B&x=1# "))).has_value());
    const auto historial = entorno.api.peticionesA("/historial_empresa.php");
    ASSERT_EQ(historial.size(), 2u);
    EXPECT_TRUE(historial[0].consulta.empty());
    // The company id is not trimmed, unlike the serial: " E-7" is sent and keyed with its leading
    // space.
    EXPECT_EQ(historial[1].parametro("empresa_id"), " E-7");
    EXPECT_TRUE(cacheDe("u-1", "historial:").has_value());
    EXPECT_TRUE(cacheDe("u-1", "historial: E-7").has_value());
    const auto hoja = entorno.api.peticionesA("/hoja_vida_equipo.php").at(0);
    EXPECT_EQ(hoja.consulta.size(), 1u);
    // The serial reaches the server as one parameter whose value is exactly "A+B&x=1#". The
    // reserved characters are encoded, so they do not split or end the query.
    EXPECT_EQ(hoja.parametro("serial"), "A+B&x=1#");
    EXPECT_TRUE(hoja.tieneCabecera("X-KORVAN-APP-VERSION"));
    EXPECT_FALSE(hoja.tieneCabecera("X-KORVAN-TOKEN"));
    EXPECT_TRUE(cacheDe("u-1", "hoja_vida:A+B&x=1#").has_value());

    // Letter case matters: another spelling of the serial has no copy.
    entorno.api.responder("GET", "/hoja_vida_equipo.php", RespuestaGuion::cerrada());
    // Keys compare case-sensitively, so the lowercase serial misses the copy and the offline call
    // fails.
    EXPECT_EQ(runSync(consultas->hojaVida(QStringLiteral("a+b&x=1#"))), std::nullopt);
    EXPECT_TRUE(runSync(consultas->hojaVida(QStringLiteral("A+B&x=1#")))->desdeCache);
}

// Copies belong to a user: signing in as someone else deletes them, the same user keeps them, and
// signing out deletes all.
TEST_F(Consultas, LaCopiaEsDelUsuarioQueInicioSesion) {
    const Json datos = {{"indicadores", {{"administracion", {{"usuarios_activos", 12}}}}}};
    const ParametrosApi parametros = {{"desde", "2026-01-01"}, {"hasta", "2026-02-01"}};
    entorno.api.responder("GET", "/dashboard_indicadores.php", RespuestaGuion::json(200, respuestaOk(datos)));
    ASSERT_TRUE(runSync(consultas->indicadores(parametros)).has_value());

    // Another user signs in on the same device: the first one's copies are gone, and offline the
    // query fails instead of showing them.
    iniciar(QStringLiteral("u-2"));
    EXPECT_EQ(cacheDe("u-1", ConsultasService::claveIndicadores(parametros)), std::nullopt);
    entorno.api.responder("GET", "/dashboard_indicadores.php", RespuestaGuion::cerrada());
    EXPECT_EQ(runSync(consultas->indicadores(parametros)), std::nullopt);
    EXPECT_TRUE(consultas->error().has_value());

    // The same user signing in again keeps its copies; logging out deletes every copy.
    entorno.api.responder("GET", "/dashboard_indicadores.php", RespuestaGuion::json(200, respuestaOk(datos)));
    ASSERT_TRUE(runSync(consultas->indicadores(parametros)).has_value());
    // Signing in again as the user already signed in leaves that user's copies in place.
    iniciar(QStringLiteral("u-2"));
    EXPECT_TRUE(cacheDe("u-2", ConsultasService::claveIndicadores(parametros)).has_value());
    runSync(usuarios->cerrarSesion());
    EXPECT_EQ(cacheDe("u-2", ConsultasService::claveIndicadores(parametros)), std::nullopt);

    // Without a signed-in user an answer is shown but nothing is cached or read.
    entorno.api.responder("GET", "/dashboard_indicadores.php", RespuestaGuion::json(200, respuestaOk(datos)));
    const auto sinUsuario = runSync(consultas->indicadores(parametros));
    ASSERT_TRUE(sinUsuario.has_value());
    EXPECT_FALSE(sinUsuario->desdeCache);
    // With nobody signed in, the query still returns the server's answer, but no consulta row is
    // written.
    EXPECT_TRUE(db->consultar(QStringLiteral("SELECT id FROM modulo_documentos WHERE modulo = 'consulta'")).empty());
    // Even a row saved under an empty user id is ignored when nobody is signed in; the offline
    // call still fails.
    ModuloDocumentoRepository(*db).guardarConsulta(QString(), ConsultasService::claveIndicadores(parametros), datos);
    entorno.api.responder("GET", "/dashboard_indicadores.php", RespuestaGuion::cerrada());
    EXPECT_EQ(runSync(consultas->indicadores(parametros)), std::nullopt);
}

// The answer is held back until liberar(), so the user switch happens while the request is in
// flight.
TEST_F(Consultas, UnaRespuestaQueLlegaConOtroUsuarioNoSeGuarda) {
    RespuestaGuion retenida = RespuestaGuion::json(200, respuestaOk(Json{{"serial", "S-1"}}));
    retenida.esperarLiberacion = true;
    entorno.api.responder("GET", "/hoja_vida_equipo.php", retenida);
    auto tarea = consultas->hojaVida(QStringLiteral("S-1"));
    iniciar(QStringLiteral("u-2"));
    entorno.api.liberar();
    EXPECT_TRUE(runSync(std::move(tarea)).has_value());
    // The late answer is still returned to the caller, but it is stored for neither the old user
    // nor the new one.
    EXPECT_TRUE(db->consultar(QStringLiteral("SELECT id FROM modulo_documentos WHERE modulo = 'consulta'")).empty());
}

}  // namespace
}  // namespace korvan
