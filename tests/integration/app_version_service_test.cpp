/*
 * Checks the version service against the loopback API. It asks /app_version.php as a public client
 * and compares the server's minimum and current versions with the app's own version, giving up to
 * date, optional or mandatory. Each check builds a new ApiClient and AppVersionService over the
 * fixture's session, so a test can pass its own limits per call. Every failure, whether an HTTP
 * error, a non-JSON body, a wrong data shape or a timeout, is expected to come out as up to date.
 */
#include "ajustes.h"
#include "entorno_api.h"
#include "run_sync.h"
#include "services/api/api_client.h"
#include "services/api/sesion_actual.h"
#include "services/app_version_service.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;
using namespace std::chrono_literals;

namespace {

class AppVersionServiceTest : public ::testing::Test {
protected:
    EntornoApi entorno;
    ApiSimulada& api = entorno.api;
    SesionActual sesion;

    // Builds the client and the service again on every call and drives the asynchronous check to
    // its end. The default LimitesApi uses whatever limits an empty one carries.
    ResultadoVersion verificar(LimitesApi limites = {}) {
        ApiClient cliente(sesion, limites);
        AppVersionService servicio(cliente);
        return runSync(servicio.verificar());
    }
    // Wraps the data in the ok envelope as a fixed answer; each call replaces the previous script
    // for the path.
    void responderDatos(const Json& data) {
        api.responder("GET", "/app_version.php", RespuestaGuion::json(200, Json{{"status", "ok"}, {"data", data}}.dump()));
    }
};

TEST_F(AppVersionServiceTest, PreguntaComoClientePublicoDeWindows) {
    // A token is set here only so the test can show that it stays out of the request.
    sesion.establecerTokenSesionActual(QStringLiteral("sesion-que-no-viaja-123"));
    responderDatos(Json::object());
    verificar();
    const auto p = api.peticionesA("/app_version.php").at(0);
    EXPECT_EQ(p.parametro("plataforma"), "windows");
    // The version check travels without any session header, even though the session holds a token.
    EXPECT_FALSE(p.tieneCabecera("X-KORVAN-SESSION"));
    EXPECT_FALSE(p.tieneCabecera("X-KORVAN-TOKEN"));
}

TEST_F(AppVersionServiceTest, DecideEntreAlDiaOpcionalYObligatoria) {
    // Every row below is judged against this own version; if it differed, the table's expected
    // states would not hold.
    ASSERT_EQ(ajustes::versionApp(), "1.1.2+8");
    // 64 uppercase letters; the optional row expects them back lowercased, while the numeric row's
    // 63-letter hash is expected to be dropped.
    const std::string sha(64, 'A');
    struct Caso {
        const char* nombre;
        Json data;
        EstadoActualizacion estado;
        std::optional<QString> minima = std::nullopt;
        std::optional<QString> actual = std::nullopt;
        std::optional<QString> mensaje = std::nullopt;
        std::optional<QString> sha256 = std::nullopt;
        std::optional<QString> url = std::nullopt;
    };
    // Worked rows: minimum 1.1.3 above 1.1.2+8 with no current version gives mandatory, with the
    // current version taken from the minimum and a default message. Minimum 1.0.0 with current
    // 1.1.2+9 gives optional, since the build number counts; the blank message becomes the
    // default, the URL is trimmed and the hash lowercased. Minimum 1.1.2+9 gives mandatory even
    // though the current 1.1.0 is lower. A numeric minimum 2 is read as "2".
    const std::vector<Caso> casos = {
        {"misma versión", {{"version_minima", "1.1.2+8"}, {"version_actual", "1.1.2+8"}}, EstadoActualizacion::alDia},
        {"datos vacíos", Json::object(), EstadoActualizacion::alDia},
        {"solo mínima mayor", {{"version_minima", "1.1.3"}}, EstadoActualizacion::obligatoria, "1.1.3", "1.1.3",
         "Esta versión de KORVAN ya no está autorizada. Instale la versión 1.1.3 o superior."},
        {"opcional con mensaje en blanco",
         {{"version_minima", "1.0.0"}, {"version_actual", "1.1.2+9"}, {"mensaje", "  "}, {"sha256", sha},
          {"url_descarga", " https://x/p.zip "}},
         EstadoActualizacion::opcional, "1.0.0", "1.1.2+9", "Hay una nueva versión de KORVAN disponible: 1.1.2+9.",
         QString::fromStdString(std::string(64, 'a')), "https://x/p.zip"},
        {"la mínima decide", {{"version_minima", "1.1.2+9"}, {"version_actual", "1.1.0"}, {"mensaje", " Actualice "}},
         EstadoActualizacion::obligatoria, "1.1.2+9", "1.1.0", "Actualice"},
        {"mínima numérica", {{"version_minima", 2}, {"sha256", std::string(63, 'a')}}, EstadoActualizacion::obligatoria,
         "2", "2", "Esta versión de KORVAN ya no está autorizada. Instale la versión 2 o superior."},
    };
    for (const Caso& caso : casos) {
        // Names the failing row in the test output, since every row runs inside one test.
        SCOPED_TRACE(caso.nombre);
        responderDatos(caso.data);
        const ResultadoVersion r = verificar();
        EXPECT_EQ(r.estado, caso.estado);
        // Blocking goes with the mandatory state and nothing else.
        EXPECT_EQ(r.bloquear, caso.estado == EstadoActualizacion::obligatoria);
        if (caso.estado == EstadoActualizacion::alDia) {
            // An up to date result carries no details at all, even when the server sent some.
            EXPECT_FALSE(r.versionMinima || r.versionActual || r.mensaje || r.sha256 || r.urlDescarga);
            continue;
        }
        EXPECT_EQ(r.versionMinima, caso.minima);
        EXPECT_EQ(r.versionActual, caso.actual);
        EXPECT_EQ(r.mensaje, caso.mensaje);
        EXPECT_EQ(r.sha256, caso.sha256);
        EXPECT_EQ(r.urlDescarga, caso.url);
    }
}

// Each scripted answer carries a minimum of 9.0.0, which would mean mandatory if it were read, so
// an up to date result proves that the failure was ignored.
TEST_F(AppVersionServiceTest, CualquierFalloCuentaComoAlDia) {
    RespuestaGuion lenta = RespuestaGuion::json(200, R"({"data":{"version_minima":"9.0.0"}})");
    // Held until liberar; with the 100 ms ordinary limit the client gives up first.
    lenta.esperarLiberacion = true;
    const std::vector<RespuestaGuion> respuestas = {
        RespuestaGuion::json(500, R"({"data":{"version_minima":"9.0.0"}})"),
        RespuestaGuion::texto(200, "<html>portal</html>"),
        RespuestaGuion::json(200, R"({"status":"ok","data":[1]})"),
        lenta,
    };
    LimitesApi rapidos;
    rapidos.ordinario = 100ms;
    for (const RespuestaGuion& r : respuestas) {
        api.responder("GET", "/app_version.php", r);
        EXPECT_EQ(verificar(rapidos).estado, EstadoActualizacion::alDia);
    }
    api.liberar();
}

}  // namespace
