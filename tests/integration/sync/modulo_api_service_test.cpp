// The module API client against the loopback stand-in: session reads with parameters and
// module operations posted as form fields.

#include "entorno_api.h"
#include "run_sync.h"

#include "services/api/api_client.h"
#include "services/api/api_exception.h"
#include "services/api/sesion_actual.h"
#include "services/modulo_api_service.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Checks ModuloApiService through a real ApiClient bound to a signed-in SesionActual, with answers
// scripted for /logistica.php and each call awaited with runSync. Every request is expected to
// carry the session in X-KORVAN-SESSION and no module token. obtener demands an object under data,
// and listar keeps only the objects of a data list. enviarOperacion form-encodes the payload,
// writing nested values as JSON text, and lets the client's ApiException through.
const QString kSesionModulos = QStringLiteral("sesion-modulos-0123456789");

class ModuloApiServiceTest : public ::testing::Test {
protected:
    // Set before any request, so each request carries the session header.
    void SetUp() override { sesion.establecerTokenSesionActual(kSesionModulos); }
    void TearDown() override { cliente.reset(); }

    // Scripts only 200 answers; the 409 case registers its answer directly.
    void responder(const std::string& metodo, const Json& respuesta) {
        api.responder(metodo, "/logistica.php", RespuestaGuion::json(200, respuesta.dump()));
    }

    // Declaration order is construction order: api refers into entorno, cliente needs sesion, and
    // servicio holds *cliente, so these members must keep this order.
    EntornoApi entorno;
    ApiSimulada& api = entorno.api;
    SesionActual sesion;
    std::unique_ptr<ApiClient> cliente = std::make_unique<ApiClient>(sesion);
    ModuloApiService servicio{*cliente};
};

}  // namespace

TEST_F(ModuloApiServiceTest, ObtenerEsUnaLecturaDeSesionQueExigeUnObjetoEnData) {
    responder("GET", Json{{"status", "ok"}, {"data", {{"id", "log-1"}}}});
    // Parameters travel in the query string; "a b" arrives decoded, with its space.
    EXPECT_EQ(runSync(servicio.obtener("logistica.php", {{"id", "log-1"}, {"q", "a b"}})), (Json{{"id", "log-1"}}));
    const auto p = api.peticionesA("/logistica.php").at(0);
    EXPECT_EQ(p.metodo, "GET");
    EXPECT_EQ(p.parametro("id"), "log-1");
    EXPECT_EQ(p.parametro("q"), "a b");
    EXPECT_EQ(p.cabecera("X-KORVAN-SESSION"), kSesionModulos.toStdString());
    EXPECT_FALSE(p.tieneCabecera("X-KORVAN-TOKEN"));

    // An array, a null and a missing data all fail alike, with no status code because the HTTP
    // answer was 200, and with the raw body kept on the exception.
    for (const Json& respuesta : {Json{{"status", "ok"}, {"data", Json::array({{{"id", 1}}})}},
                                  Json{{"status", "ok"}, {"data", nullptr}}, Json{{"status", "ok"}}}) {
        SCOPED_TRACE(respuesta.dump());
        responder("GET", respuesta);
        try {
            runSync(servicio.obtener("logistica.php", {}));
            ADD_FAILURE() << "se esperaba ApiException";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.message(), "Respuesta sin datos.");
            EXPECT_EQ(e.statusCode(), std::nullopt);
            EXPECT_EQ(e.body(), json::texto(respuesta));
        }
    }
}

TEST_F(ModuloApiServiceTest, ListarDaLosObjetosDeLaListaOUnaListaVacia) {
    // Elements that are not objects (7, "x", null) are dropped; the objects keep their order.
    responder("GET", Json{{"status", "ok"}, {"data", Json::array({Json{{"id", 1}}, 7, "x", Json{{"id", 2}}, nullptr})}});
    EXPECT_EQ(runSync(servicio.listar("logistica.php")), (std::vector<Json>{Json{{"id", 1}}, Json{{"id", 2}}}));
    EXPECT_TRUE(api.peticionesA("/logistica.php").at(0).consulta.empty());

    // A data that is a single object rather than a list gives an empty list, not an error.
    responder("GET", Json{{"status", "ok"}, {"data", {{"id", 1}}}});
    EXPECT_TRUE(runSync(servicio.listar("logistica.php", {{"estado", "enviado"}})).empty());
    EXPECT_EQ(api.peticionesA("/logistica.php").at(1).parametro("estado"), "enviado");
}

TEST_F(ModuloApiServiceTest, EnviarOperacionPublicaElPayloadComoFormulario) {
    responder("POST", Json{{"status", "ok"}, {"data", {{"id", "log-1"}, {"estado", "liberado"}}}});
    const Json payload = {{"accion", "liberar"}, {"op_id", "op-1"}, {"datos", {{"nota", "a&b"}}}};
    EXPECT_EQ(runSync(servicio.enviarOperacion("logistica.php", payload)), (Json{{"id", "log-1"}, {"estado", "liberado"}}));
    const auto p = api.peticionesA("/logistica.php").at(0);
    EXPECT_EQ(p.metodo, "POST");
    // The nested datos is written as JSON text and percent-encoded, so its & becomes %26 and
    // cannot split the form.
    EXPECT_EQ(p.cuerpo, "accion=liberar&op_id=op-1&datos=%7B%22nota%22%3A%22a%26b%22%7D");
    EXPECT_EQ(p.cabecera("X-KORVAN-SESSION"), kSesionModulos.toStdString());

    responder("POST", Json{{"status", "ok"}, {"data", Json::array()}});
    // Unlike obtener, a data that is not an object yields nullopt instead of throwing.
    EXPECT_EQ(runSync(servicio.enviarOperacion("logistica.php", payload)), std::nullopt);

    // The client's errors pass through unchanged.
    api.responder("POST", "/logistica.php", RespuestaGuion::json(409, R"({"status":"error","code":"transicion_invalida","message":"No"})"));
    try {
        runSync(servicio.enviarOperacion("logistica.php", payload));
        ADD_FAILURE() << "se esperaba ApiException";
    } catch (const ApiException& e) {
        // Both the HTTP status and the server's code survive on the exception.
        EXPECT_EQ(e.statusCode(), 409);
        EXPECT_EQ(e.code(), "transicion_invalida");
    }
}
