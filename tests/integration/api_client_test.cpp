/*
 * Tests ApiClient against a scripted HTTP server (EntornoApi/ApiSimulada) and raw TCP peers
 * (PeerTcp). Each test scripts answers with responder or responderUnaVez, runs client coroutines
 * to completion with runSync, and then inspects the requests the server recorded and the fields of
 * the ApiException raised. The fixture shares one SesionActual, whose token decides whether
 * session headers are sent. ajustes::establecerUrlBaseApi redirects every later call to another
 * server, so tests that change it choose the base for each case. errorDe turns an expected failure
 * into an ApiException that can be inspected.
 */
#include "ajustes.h"
#include "entorno_api.h"
#include "run_sync.h"
#include "services/api/api_client.h"
#include "services/api/api_exception.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QBuffer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <functional>

using namespace korvan;
using namespace korvan::pruebas;
using namespace std::chrono_literals;

namespace {

// Sent by module calls as X-KORVAN-TOKEN; kSesion is sent as X-KORVAN-SESSION whenever the session
// holds it.
const QString kTokenModulo = QStringLiteral("KORVAN-MODULO-PRUEBA");
const QString kSesion = QStringLiteral("sesion-de-prueba-0123456789");

// Recorded header and parameter values are std::string, so expected QStrings are converted before
// comparing.
std::string s(const QString& t) { return t.toStdString(); }

// Runs a local event loop for the given time, so timers and detached coroutines started earlier
// can make progress while the test waits.
void esperar(std::chrono::milliseconds tiempo) {
    QEventLoop bucle;
    QTimer::singleShot(tiempo, &bucle, &QEventLoop::quit);
    bucle.exec();
}

// Runs a call and gives its ApiException; fails the test when the call does not raise one.
template <typename T>
ApiException errorDe(QCoro::Task<T> tarea) {
    try {
        runSync(std::move(tarea));
    } catch (const ApiException& e) {
        return e;
    }
    // Reached only when the call completed without raising. The placeholder lets the caller's
    // checks run, and they then fail visibly. Any other exception type propagates out of errorDe.
    ADD_FAILURE() << "se esperaba ApiException";
    return ApiException(QStringLiteral("sin error"));
}

std::shared_ptr<QBuffer> bufferCon(const QByteArray& bytes) {
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(bytes);
    // The streaming upload reads from this device, so it is handed over already open for reading.
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

class ApiClientTest : public ::testing::Test {
protected:
    EntornoApi entorno;
    ApiSimulada& api = entorno.api;
    SesionActual sesion;
    std::unique_ptr<ApiClient> cliente = std::make_unique<ApiClient>(sesion);

    // Destroys the client in TearDown, before any fixture member, so it never outlives sesion or
    // the scripted server.
    void TearDown() override { cliente.reset(); }
};

// A table of every call kind with its expected method, route and header family. Modulo must carry
// X-KORVAN-TOKEN; Sesion carries X-KORVAN-SESSION only while a token is set; Publica carries
// neither.
TEST_F(ApiClientTest, CadaFamiliaDeLlamadasLlevaSusCabeceras) {
    enum Familia { Modulo, Sesion, Publica };
    struct Caso {
        const char* nombre;
        std::string metodo;
        std::string ruta;
        Familia familia;
        bool accept;
        bool formulario;
        std::function<QCoro::Task<>(ApiClient&)> llamar;
    };
    // Wraps a Task<Json> into a Task<>, so every case fits the single signature of llamar.
    const auto json = [](QCoro::Task<Json> t) -> QCoro::Task<> { co_await std::move(t); };
    const std::vector<Caso> casos = {
        {"get", "GET", "/empresas.php", Modulo, true, false,
         [&](ApiClient& c) { return json(c.get("empresas.php", kTokenModulo, {{"q", "a+b c"}})); }},
        {"post", "POST", "/empresas.php", Modulo, true, true,
         [&](ApiClient& c) { return json(c.post(Json{{"id", "1"}}, "empresas.php", kTokenModulo)); }},
        {"put", "PUT", "/empresas.php", Modulo, true, true,
         [&](ApiClient& c) { return json(c.put(Json{{"id", "1"}}, "empresas.php", kTokenModulo)); }},
        {"delete", "DELETE", "/empresas.php", Modulo, true, true,
         [&](ApiClient& c) { return json(c.delete_("empresas.php", {{"id", "7"}}, kTokenModulo)); }},
        {"postMultipart", "POST", "/evidencias.php", Modulo, true, false,
         [&](ApiClient& c) { return json(c.postMultipart({{"foto", "a.jpg", "xyz"}}, {}, "evidencias.php", kTokenModulo)); }},
        {"getSesion", "GET", "/auth_me.php", Sesion, true, false, [&](ApiClient& c) { return json(c.getSesion()); }},
        {"getSesionConParametros", "GET", "/dispositivos.php", Sesion, true, false,
         [&](ApiClient& c) { return json(c.getSesionConParametros("dispositivos.php", {{"q", "a+b c"}})); }},
        {"postSesion", "POST", "/auth_logout.php", Sesion, true, true,
         [&](ApiClient& c) { return json(c.postSesion("auth_logout.php")); }},
        {"descargarSesion", "GET", "/descargar.php", Sesion, false, false,
         [&](ApiClient& c) -> QCoro::Task<> {
             // The download yields bytes rather than Json, so it is awaited directly instead of
             // going through the json adapter.
             auto descarga = c.descargarSesion("descargar.php", {});
             co_await std::move(descarga);
         }},
        {"postMultipartDesdeStreamSesion", "POST", "/publicar_actualizacion.php", Sesion, true, false,
         [&](ApiClient& c) {
             return json(c.postMultipartDesdeStreamSesion({{"version", "1.2.0"}}, bufferCon("zip"), 3, "paquete.zip"));
         }},
        {"getPublico", "GET", "/app_version.php", Publica, true, false,
         [&](ApiClient& c) { return json(c.getPublico({{"q", "a+b c"}})); }},
        {"postPublico", "POST", "/auth_login.php", Publica, true, true,
         [&](ApiClient& c) { return json(c.postPublico(Json{{"usuario", "ana"}})); }},
    };
    // The download route answers a PDF because downloads refuse JSON answers, as
    // LaDescargaDevuelveLosBytesSoloSiNoSonJson shows; every other route gets the default answer.
    api.responder("GET", "/descargar.php", RespuestaGuion::texto(200, "%PDF-1.4", "application/pdf"));
    for (const Caso& caso : casos) {
        if (caso.metodo == "GET" && caso.ruta != "/descargar.php") api.responder("GET", caso.ruta, {});
        if (caso.metodo != "GET") api.responder(caso.metodo, caso.ruta, {});
    }

    // Each case runs twice: with the session token, then with an empty QString, which means no
    // session.
    for (const bool conSesion : {true, false}) {
        sesion.establecerTokenSesionActual(conSesion ? kSesion : QString());
        for (const Caso& caso : casos) {
            SCOPED_TRACE(std::string(caso.nombre) + (conSesion ? " con sesión" : " sin sesión"));
            // Without a session the package upload raises before anything is sent (see
            // LaSubidaDelPaqueteRechazaSinSesionOSinBytesAntesDeEnviar), so there is no request to
            // inspect.
            if (!conSesion && caso.ruta == "/publicar_actualizacion.php") continue;  // refused before sending
            // Clears the recorded requests, so the size check below sees only this call's request.
            api.olvidarPeticiones();
            runSync(caso.llamar(*cliente));
            const auto peticiones = api.peticiones();
            ASSERT_EQ(peticiones.size(), 1u);
            const PeticionRecibida& p = peticiones.front();
            EXPECT_EQ(p.metodo, caso.metodo);
            EXPECT_EQ(p.ruta, caso.ruta);
            EXPECT_EQ(p.cabecera("X-KORVAN-PLATAFORMA"), "windows");
            EXPECT_EQ(p.cabecera("X-KORVAN-APP-VERSION"), s(ajustes::versionApp()));
            EXPECT_EQ(p.tieneCabecera("X-KORVAN-TOKEN"), caso.familia == Modulo);
            if (caso.familia == Modulo) {
                EXPECT_EQ(p.cabecera("X-KORVAN-TOKEN"), s(kTokenModulo));
            }
            EXPECT_EQ(p.tieneCabecera("X-KORVAN-SESSION"), conSesion && caso.familia != Publica);
            if (conSesion && caso.familia != Publica) {
                EXPECT_EQ(p.cabecera("X-KORVAN-SESSION"), s(kSesion));
            }
            // The download expects no Accept header; a missing header reads as an empty string.
            EXPECT_EQ(p.cabecera("Accept"), caso.accept ? "application/json" : "");
            if (caso.formulario) {
                EXPECT_EQ(p.cabecera("Content-Type"), "application/x-www-form-urlencoded");
            }
            // "a+b c" must arrive decoded exactly as sent, so '+' and the space have to be encoded
            // distinctly on the wire.
            if (p.consulta.count("q")) {
                EXPECT_EQ(p.parametro("q"), "a+b c");
            }
            // DELETE carries its parameters in the query string and sends an empty body.
            if (caso.metodo == "DELETE") {
                EXPECT_EQ(p.parametro("id"), "7");
                EXPECT_EQ(p.cuerpo, "");
            }
            EXPECT_FALSE(p.tieneCabecera("Cookie"));
        }
    }

    // A module without a configured token still sends the header, empty (seen on the raw wire:
    // the stand-in drops empty headers).
    PeerTcp crudo(PeerTcp::Modo::Responder, "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\n{\"status\":\"ok\"}");
    // Points all later calls at the raw peer. This is the last step of the test, so no earlier
    // case is affected.
    ajustes::establecerUrlBaseApi(crudo.url());
    runSync(cliente->get("empresas.php", QString()));
    EXPECT_TRUE(crudo.recibido().contains("\r\nX-KORVAN-TOKEN: \r\n")) << crudo.recibido().toStdString();
}

TEST_F(ApiClientTest, ElCuerpoDeFormularioCodificaCadaTipoDeValor) {
    api.responder("POST", "/equipos.php", {});
    Json datos = Json::object();
    // Traced encodings: null gives an empty value, 5 gives "5", 5.0 keeps "5.0", true gives
    // "true", and "a+b c&d=ñ" becomes a%2Bb+c%26d%3D%C3%B1 (a space becomes '+'). Lists and maps
    // are sent as compact JSON and then percent-encoded. The expected field order is the insertion
    // order used here.
    datos["nulo"] = nullptr;
    datos["entero"] = 5;
    datos["real"] = 5.0;
    datos["fraccion"] = 2.5;
    datos["activo"] = true;
    datos["texto"] = "a+b c&d=ñ";
    datos["lista"] = Json::array({1, "x"});
    datos["mapa"] = Json{{"k", "v"}};
    runSync(cliente->post(datos, "equipos.php", kTokenModulo));

    const auto p = api.peticionesA("/equipos.php").at(0);
    EXPECT_EQ(p.cuerpo,
              "nulo=&entero=5&real=5.0&fraccion=2.5&activo=true&texto=a%2Bb+c%26d%3D%C3%B1"
              "&lista=%5B1%2C%22x%22%5D&mapa=%7B%22k%22%3A%22v%22%7D");
    EXPECT_EQ(p.cabecera("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(ApiClientTest, LaSubidaMultipartEnviaCamposYArchivosYEscribeSuDiagnostico) {
    api.responder("POST", "/evidencias.php", RespuestaGuion::json(200, R"({"status":"ok","data":{"id":"e1"}})"));
    QStringList lineas;
    // Captures the diagnostic lines written during the upload. restablecer runs right after the
    // call, so later tests write to the normal output again.
    diagnostico::establecerSalida([&](const QString& l) { lineas << l; });
    // The explicit length 7 keeps the NUL byte, which would otherwise end the literal at the first
    // byte. The bytes must come back intact.
    const QByteArray binario("\x00\x01\xFF" "foto", 7);
    const Json r = runSync(cliente->postMultipart(
        {{"foto", "captura \"1\".jpg", binario}, {"firma", "firma.png", "PNG"}},
        {{"servicio_id", "s-1"}, {"nota", "ñandú"}}, "evidencias.php", kTokenModulo, {{"modo", "rapido"}}));
    diagnostico::restablecer();

    EXPECT_EQ(r["data"]["id"], "e1");
    const auto p = api.peticionesA("/evidencias.php").at(0);
    EXPECT_EQ(p.parametro("modo"), "rapido");
    EXPECT_NE(p.cabecera("Content-Type").find("multipart/form-data; boundary="), std::string::npos);
    std::map<std::string, ParteRecibida> partes;
    for (const auto& parte : p.partes) partes[parte.nombre] = parte;
    // Four parts: the two text fields plus the two files, with the field names as keys.
    ASSERT_EQ(partes.size(), 4u);
    EXPECT_EQ(partes["servicio_id"].contenido, "s-1");
    EXPECT_EQ(partes["nota"].contenido, "ñandú");
    // Double quotes in the file name are sent as %22 in the part header, while the diagnostic line
    // prints the name unchanged.
    EXPECT_EQ(partes["foto"].nombreArchivo, "captura %221%22.jpg");
    EXPECT_EQ(partes["foto"].tipoContenido, "application/octet-stream");
    EXPECT_EQ(partes["foto"].contenido, binario.toStdString());
    EXPECT_EQ(partes["firma"].contenido, "PNG");
    EXPECT_EQ(lineas, (QStringList{"=== DIAGNÓSTICO MULTIPART ===", "Archivos recibidos: 2", "Archivos agregados: 2",
                                   "Campo: foto | Nombre: captura \"1\".jpg | Bytes: 7",
                                   "Campo: firma | Nombre: firma.png | Bytes: 3"}));
}

TEST_F(ApiClientTest, LaSubidaDelPaqueteSeTransmiteDesdeSuFlujo) {
    sesion.establecerTokenSesionActual(kSesion);
    api.responder("POST", "/publicar_actualizacion.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    // 300000 bytes streamed from the buffer must arrive complete in the part named "archivo".
    QByteArray paquete(300000, 'z');
    runSync(cliente->postMultipartDesdeStreamSesion({{"version", "1.2.0"}, {"plataforma", "windows"}}, bufferCon(paquete),
                                                    paquete.size(), "korvan.zip"));
    const auto p = api.peticionesA("/publicar_actualizacion.php").at(0);
    std::map<std::string, ParteRecibida> partes;
    for (const auto& parte : p.partes) partes[parte.nombre] = parte;
    EXPECT_EQ(partes["version"].contenido, "1.2.0");
    EXPECT_EQ(partes["archivo"].nombreArchivo, "korvan.zip");
    EXPECT_EQ(partes["archivo"].contenido.size(), 300000u);
}

TEST_F(ApiClientTest, LaSubidaDelPaqueteRechazaSinSesionOSinBytesAntesDeEnviar) {
    int perdidas = 0;
    // Counts invalidation-handler runs; a missing session raises sesion_invalida but must not
    // start the handler.
    sesion.establecerAlInvalidarSesion([&]() -> QCoro::Task<> {
        ++perdidas;
        co_return;
    });
    const ApiException sinSesion = errorDe(cliente->postMultipartDesdeStreamSesion({}, bufferCon("x"), 1, "a.zip"));
    EXPECT_EQ(sinSesion.message(), "La sesión ha expirado. Inicie sesión nuevamente.");
    EXPECT_EQ(sinSesion.code(), "sesion_invalida");
    EXPECT_EQ(perdidas, 0);

    sesion.establecerTokenSesionActual(kSesion);
    try {
        // Declared size 0 with an empty buffer is refused as an empty file.
        runSync(cliente->postMultipartDesdeStreamSesion({}, bufferCon(""), 0, "a.zip"));
        ADD_FAILURE() << "se esperaba ErrorArgumento";
    } catch (const ErrorArgumento& e) {
        EXPECT_EQ(e.mensaje(), "El archivo está vacío.");
    }
    try {
        // Declared size 5 with only 3 bytes available is refused as a size mismatch.
        runSync(cliente->postMultipartDesdeStreamSesion({}, bufferCon("abc"), 5, "a.zip"));
        ADD_FAILURE() << "se esperaba ErrorArgumento";
    } catch (const ErrorArgumento& e) {
        EXPECT_EQ(e.mensaje(), "El tamaño del archivo no coincide con el declarado.");
    }
    // None of the three refusals reached the server.
    EXPECT_EQ(api.cuantas(), 0u);
}

TEST_F(ApiClientTest, CadaLimiteDeTiempoCortaSuFaseConSuMensaje) {
    LimitesApi limites;
    // Every limit is 150 ms, so each case fails quickly in whichever phase it stalls.
    limites.ordinario = 150ms;
    limites.multipartEnvio = 150ms;
    limites.multipartLectura = 150ms;
    limites.actualizacionEnvio = 150ms;
    limites.actualizacionLectura = 150ms;
    sesion.establecerTokenSesionActual(kSesion);
    RespuestaGuion retenida;
    // A held answer is not sent until api.liberar(), so calls to these routes stall in the read
    // phase.
    retenida.esperarLiberacion = true;
    api.responder("GET", "/lento.php", retenida);
    api.responder("POST", "/lento.php", retenida);
    api.responder("POST", "/publicar_actualizacion.php", retenida);

    // More than the kernel's buffers take while nobody reads.
    static constexpr qsizetype kGrande = 8 * 1024 * 1024;
    // This peer never reads. An 8 MiB body fills the kernel buffers, so the send phase stalls and
    // its own limit fires instead of the read limit.
    PeerTcp mudo(PeerTcp::Modo::NoLeer);
    const QString baseLenta = api.urlBase();
    struct Caso {
        const char* nombre;
        QString base;
        std::function<QCoro::Task<Json>(ApiClient&)> llamar;
        QString mensaje;
    };
    const std::vector<Caso> casos = {
        {"ordinaria", baseLenta, [](ApiClient& c) { return c.get("lento.php", kTokenModulo); },
         "Tiempo de espera agotado al comunicarse con la API."},
        {"multipart lectura", baseLenta,
         [](ApiClient& c) { return c.postMultipart({{"f", "a.bin", "123"}}, {}, "lento.php", kTokenModulo); },
         "Tiempo de espera agotado al recibir la respuesta de la API."},
        {"multipart envío", mudo.url(),
         [](ApiClient& c) {
             return c.postMultipart({{"f", "grande.bin", QByteArray(kGrande, 'x')}}, {}, "lento.php", kTokenModulo);
         },
         "Tiempo de espera agotado al enviar el archivo a la API."},
        {"paquete envío", mudo.url(),
         [](ApiClient& c) {
             return c.postMultipartDesdeStreamSesion({}, bufferCon(QByteArray(kGrande, 'x')), kGrande, "p.zip");
         },
         "Se agotó el tiempo para subir la actualización."},
        {"paquete lectura", baseLenta,
         [](ApiClient& c) { return c.postMultipartDesdeStreamSesion({}, bufferCon("zip"), 3, "p.zip"); },
         "Se agotó el tiempo para recibir la respuesta."},
    };
    // Only this client uses the short limits; the fixture's client keeps its defaults.
    ApiClient rapido(sesion, limites);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case picks its server: baseLenta for read-phase stalls, the silent peer for
        // send-phase stalls.
        ajustes::establecerUrlBaseApi(caso.base);
        const ApiException e = errorDe(caso.llamar(rapido));
        EXPECT_EQ(e.message(), caso.mensaje);
        EXPECT_EQ(e.code(), "tiempo_agotado");
        EXPECT_FALSE(e.statusCode());
    }
    // Releases the answers still held back for the stalled calls.
    api.liberar();
}

struct CasoRespuesta {
    const char* nombre;
    int estado;
    std::string cuerpo;
    // Defaults used by the success cases: a JSON content type and no Retry-After header (an empty
    // string).
    std::string tipo = "application/json";
    std::string retryAfter;
    // Expected: either the "data" member of a returned object, or the error.
    std::optional<std::string> dato = {};
    QString mensaje = {};
    std::optional<QString> codigo = {};
    std::optional<qint64> reintento = {};
    // An empty mensajeUsuario means the user message must equal mensaje.
    QString mensajeUsuario = {};
};

TEST_F(ApiClientTest, ReglasDeRespuestaYMapeoDeErrores) {
    // The script's braces must not be taken for JSON. The error text strips tags and the &nbsp;
    // entity, which gives "Portal de acceso".
    const std::string portal =
        R"(<html><head><script>var destino = {"url":"/login"};</script></head><body>Portal&nbsp;de <b>acceso</b></body></html>)";
    // The rules shown: text before the JSON and HTML after it are ignored; a BOM and white space
    // are trimmed; an array of one object is unwrapped, while two objects are refused. Retry-After
    // is taken in seconds, and a date gives none. 413 becomes payload_demasiado_grande. A numeric
    // code 7 becomes "7". Invalid UTF-8 turns into U+FFFD. A 200 with status error ignores its
    // Retry-After.
    const std::vector<CasoRespuesta> casos = {
        {"aviso PHP antes del JSON", 200, "Warning: algo en linea 3\n{\"status\":\"ok\",\"data\":\"a\"}", "text/html", "", "a"},
        {"HTML después del JSON", 200, "{\"status\":\"ok\",\"data\":\"b\"}<br><b>Notice</b>", "text/html", "", "b"},
        {"marca de orden", 200, "\xEF\xBB\xBF  {\"data\":\"c\"}\n", "application/json", "", "c"},
        {"arreglo con un objeto", 200, "[{\"status\":\"ok\",\"data\":\"d\"}]", "application/json", "", "d"},
        {"objeto simple sin claves de la API", 200, "{\"x\":1,\"data\":\"e\"}", "application/json", "", "e"},
        {"arreglo con dos objetos", 200, "[{\"data\":1},{\"data\":2}]", "application/json", "", std::nullopt,
         "La API devolvió una respuesta no válida (HTTP 200): [{\"data\":1},{\"data\":2}]", "respuesta_no_json",
         std::nullopt, "El servidor respondió con un error temporal. Se reintentará automáticamente."},
        {"portal cautivo con llaves", 200, portal, "text/html", "", std::nullopt,
         "La API devolvió una respuesta no válida (HTTP 200): Portal de acceso", "respuesta_no_json", std::nullopt,
         "El servidor respondió con un error temporal. Se reintentará automáticamente."},
        {"vacía", 200, "", "text/plain", "", std::nullopt, "La API devolvió una respuesta no válida (HTTP 200): respuesta vacía",
         "respuesta_no_json", std::nullopt, "El servidor respondió con un error temporal. Se reintentará automáticamente."},
        {"503 HTML con retry-after", 503, "<h1>Servicio no disponible</h1>", "text/html", "120", std::nullopt,
         "Error del servidor (HTTP 503) sin respuesta JSON: Servicio no disponible", "respuesta_no_json", 120,
         "El servidor respondió con un error temporal. Se reintentará automáticamente."},
        {"retry-after como fecha", 502, "caído", "text/plain", "Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt,
         "Error del servidor (HTTP 502) sin respuesta JSON: caído", "respuesta_no_json", std::nullopt,
         "El servidor respondió con un error temporal. Se reintentará automáticamente."},
        {"404 HTML", 404, "<p>Not Found</p>", "text/html", "", std::nullopt, "La ruta no existe en el servidor (HTTP 404).",
         std::nullopt, std::nullopt, "El registro o la ruta no existe en el servidor."},
        {"413 sin JSON", 413, "<p>Too large</p>", "text/html", "60", std::nullopt,
         "El servidor rechazó el envío por tamaño (HTTP 413). Los datos se conservan en el dispositivo.",
         "payload_demasiado_grande", std::nullopt,
         "El envío es demasiado grande para el servidor. Los datos se conservan; se reintentará."},
        {"413 JSON sin código", 413, R"({"status":"error","message":"muy grande"})", "application/json", "", std::nullopt,
         "muy grande", "payload_demasiado_grande", std::nullopt,
         "El envío es demasiado grande para el servidor. Los datos se conservan; se reintentará."},
        {"409 con código y retry-after", 409, R"({"message":"duplicado","code":"registro_duplicado"})", "application/json",
         "30", std::nullopt, "duplicado", "registro_duplicado", 30,
         "Conflicto con la información del servidor: duplicado"},
        {"500 JSON sin mensaje", 500, R"({"status":"error"})", "application/json", "", std::nullopt,
         "Error en la comunicación con la API.", std::nullopt, std::nullopt,
         "Error del servidor. Se reintentará automáticamente."},
        {"422 con mensaje", 422, R"({"message":"Falta el nombre"})", "application/json", "", std::nullopt, "Falta el nombre",
         std::nullopt, std::nullopt, "El servidor rechazó los datos: Falta el nombre"},
        {"403", 403, R"({"message":"no"})", "application/json", "", std::nullopt, "no", std::nullopt, std::nullopt,
         "No tiene permiso para esta operación."},
        {"429", 429, R"({"message":"espere"})", "application/json", "5", std::nullopt, "espere", std::nullopt, 5,
         "Demasiadas solicitudes. Espere un momento e intente de nuevo."},
        {"200 con status error", 200, R"({"status":"error"})", "application/json", "9", std::nullopt,
         "La API reportó un error.", std::nullopt, std::nullopt, "La API reportó un error."},
        {"200 con status error, mensaje y código", 200, R"({"status":"error","message":"m","code":7})", "application/json",
         "", std::nullopt, "m", "7"},
        {"UTF-8 inválido dentro del objeto", 200, "{\"data\":\"a\xFF\"}", "application/json", "", "a\xEF\xBF\xBD"},
    };
    // Each answer also past the size from which it is joined and decoded off the GUI thread
    // (white space around it, which the rules drop).
    const std::string relleno(160 * 1024, ' ');
    for (const bool grande : {false, true}) {
        for (const CasoRespuesta& caso : casos) {
            SCOPED_TRACE(std::string(caso.nombre) + (grande ? " (grande)" : ""));
            // The large variant pads 160 KiB of spaces on each side. Padding is trimmed, so the
            // expectations are the same as for the small variant.
            const std::string cuerpo = grande ? relleno + caso.cuerpo + relleno : caso.cuerpo;
            RespuestaGuion r = RespuestaGuion::texto(caso.estado, cuerpo, caso.tipo);
            // Retry-After is sent only when the case gives one.
            if (!caso.retryAfter.empty()) r.cabeceras.push_back({"Retry-After", caso.retryAfter});
            api.responder("GET", "/regla.php", r);
            // A success returns the whole object, and only its "data" member is compared.
            if (caso.dato) {
                const Json objeto = runSync(cliente->get("regla.php", kTokenModulo));
                EXPECT_EQ(objeto["data"], *caso.dato);
                continue;
            }
            const ApiException e = errorDe(cliente->get("regla.php", kTokenModulo));
            EXPECT_EQ(e.message(), caso.mensaje);
            EXPECT_EQ(e.statusCode(), caso.estado);
            EXPECT_EQ(e.code(), caso.codigo);
            EXPECT_EQ(e.retryAfter(), caso.reintento);
            // The kept body is the raw text, trimmed and with any BOM (U+FEFF) removed, which is
            // why padding does not change it.
            EXPECT_EQ(e.body(), QString::fromUtf8(caso.cuerpo.c_str()).trimmed().remove(QChar(0xFEFF)));
            EXPECT_EQ(e.mensajeUsuario(), caso.mensajeUsuario.isEmpty() ? caso.mensaje : caso.mensajeUsuario);
        }
    }
}

TEST_F(ApiClientTest, FallosDeTransporteSinEstado) {
    const QString sinConexion = QStringLiteral("Sin conexión con el servidor. Los datos se conservan en el dispositivo.");
    const QString noComunica =
        QStringLiteral("No fue posible comunicarse con el servidor. Los datos se conservan en el dispositivo.");

    RespuestaGuion cortada;
    cortada.cortarConexion = true;
    // Per the case name, this answer drops the connection after the headers.
    api.responder("GET", "/cortada.php", cortada);
    // This peer answers a TLS handshake with plain text, so the https connection fails during
    // negotiation.
    PeerTcp tlsFalso(PeerTcp::Modo::Responder, "esto no es TLS\r\n\r\n");
    quint16 puertoCerrado = 0;
    {
        // Takes a free local port and closes it when the scope ends; a later connection to that
        // port is expected to be refused.
        QTcpServer temporal;
        temporal.listen(QHostAddress::LocalHost);
        puertoCerrado = temporal.serverPort();
    }

    struct Caso {
        const char* nombre;
        QString base;
        QString mensaje;
    };
    const std::vector<Caso> casos = {
        {"conexión rechazada", QStringLiteral("http://127.0.0.1:%1").arg(puertoCerrado), sinConexion},
        {"conexión cortada tras las cabeceras", api.urlBase(), sinConexion},
        {"TLS fallido", tlsFalso.url("https"), noComunica},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ajustes::establecerUrlBaseApi(caso.base);
        const ApiException e = errorDe(cliente->get("cortada.php", kTokenModulo));
        EXPECT_EQ(e.message(), caso.mensaje);
        EXPECT_EQ(e.code(), "sin_conexion");
        EXPECT_FALSE(e.statusCode());
        // A transport failure has no HTTP status but still carries a non-empty detail in body().
        EXPECT_TRUE(e.body() && !e.body()->isEmpty());
        // texto() prefixes the message with "ApiException: ".
        EXPECT_EQ(e.texto(), "ApiException: " + caso.mensaje);
    }
}

TEST_F(ApiClientTest, UnaConexionCerradaSinRespuestaNoSeReenvia) {
    // The server reads the request and closes the connection without a byte of answer; the next
    // request would be answered. Whatever the kind of request, the server sees it once and the
    // caller learns that there was no answer.
    sesion.establecerTokenSesionActual(kSesion);
    struct Caso {
        const char* nombre;
        std::string metodo;
        std::string ruta;
        std::function<QCoro::Task<Json>(ApiClient&)> llamar;
    };
    const std::vector<Caso> casos = {
        {"get", "GET", "/a.php", [](ApiClient& c) { return c.get("a.php", kTokenModulo); }},
        {"post", "POST", "/a.php", [](ApiClient& c) { return c.post(Json{{"id", "1"}}, "a.php", kTokenModulo); }},
        {"put", "PUT", "/a.php", [](ApiClient& c) { return c.put(Json{{"id", "1"}}, "a.php", kTokenModulo); }},
        {"delete", "DELETE", "/a.php", [](ApiClient& c) { return c.delete_("a.php", {{"id", "7"}}, kTokenModulo); }},
        {"multipart", "POST", "/a.php",
         [](ApiClient& c) { return c.postMultipart({{"f", "a.bin", "123"}}, {{"k", "v"}}, "a.php", kTokenModulo); }},
        {"paquete", "POST", "/publicar_actualizacion.php",
         [](ApiClient& c) { return c.postMultipartDesdeStreamSesion({}, bufferCon("zip"), 3, "p.zip"); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        api.olvidarPeticiones();
        // The first answer closes without a response and the next would succeed. If the client
        // resent, the server would record a second request.
        api.responderUnaVez(caso.metodo, caso.ruta, RespuestaGuion::cerrada());
        api.responder(caso.metodo, caso.ruta, {});
        ApiClient nuevo(sesion);  // its own connections: nothing left over from the case before
        const ApiException e = errorDe(caso.llamar(nuevo));
        EXPECT_EQ(e.code(), "sin_conexion");
        EXPECT_EQ(e.message(), "Sin conexión con el servidor. Los datos se conservan en el dispositivo.");
        EXPECT_FALSE(e.statusCode());
        // Exactly one recorded request shows that the client did not resend.
        EXPECT_EQ(api.peticionesA(caso.ruta).size(), 1u);
    }
    // The client itself still works: the next request gets its answer.
    EXPECT_NO_THROW(runSync(cliente->get("a.php", kTokenModulo)));
}

TEST_F(ApiClientTest, DespuesDeDisposeTodaLlamadaFallaSinConexion) {
    RespuestaGuion retenida;
    retenida.esperarLiberacion = true;
    api.responder("GET", "/lento.php", retenida);
    auto enCurso = cliente->get("lento.php", kTokenModulo);
    // Disposes the client after 50 ms, while the held request is still waiting for its answer.
    QTimer::singleShot(50, [&] { cliente->dispose(); });
    // The call in flight ends as sin_conexion, and so does any call made after dispose.
    EXPECT_EQ(errorDe(std::move(enCurso)).code(), "sin_conexion");
    EXPECT_EQ(errorDe(cliente->getSesion()).code(), "sin_conexion");
    api.liberar();
}

TEST_F(ApiClientTest, SoloSigueRedireccionesDelMismoOrigen) {
    EntornoApi otro;  // another origin: a different port
    ajustes::establecerUrlBaseApi(api.urlBase());
    otro.api.responder("GET", "/robado.php", RespuestaGuion::json(200, R"({"status":"ok","data":"ajeno"})"));
    api.responder("GET", "/destino.php", RespuestaGuion::json(200, R"({"status":"ok","data":"propio"})"));
    // A 302 to a relative path on the same origin is followed.
    RespuestaGuion local = RespuestaGuion::texto(302, "");
    local.cabeceras.push_back({"Location", "/destino.php"});
    api.responder("GET", "/movido.php", local);
    RespuestaGuion ajena = RespuestaGuion::texto(302, "");
    ajena.cabeceras.push_back({"Location", otro.api.urlBase().toStdString() + "/robado.php"});
    api.responder("GET", "/fuera.php", ajena);

    sesion.establecerTokenSesionActual(kSesion);
    EXPECT_EQ(runSync(cliente->get("movido.php", kTokenModulo))["data"], "propio");
    // The followed request still carries the session header.
    EXPECT_EQ(api.peticionesA("/destino.php").at(0).cabecera("X-KORVAN-SESSION"), s(kSesion));

    // A redirect that keeps the request (307) is not followed: the request would reach the server
    // twice. It is answered as the redirect itself.
    RespuestaGuion temporal = RespuestaGuion::texto(307, "");
    temporal.cabeceras.push_back({"Location", "/destino.php"});
    api.olvidarPeticiones();
    // 307 is not followed for GET or POST. Each call fails with the redirect status and
    // respuesta_no_json.
    for (const std::string metodo : {"GET", "POST"}) {
        SCOPED_TRACE(metodo);
        api.responder(metodo, "/temporal.php", temporal);
        const ApiException e = errorDe(metodo == "GET" ? cliente->get("temporal.php", kTokenModulo)
                                                       : cliente->post(Json{{"id", "9"}}, "temporal.php", kTokenModulo));
        EXPECT_EQ(e.statusCode(), 307);
        EXPECT_EQ(e.code(), "respuesta_no_json");
    }
    // Two requests, one per method; destino.php was never reached.
    EXPECT_EQ(api.peticionesA("/temporal.php").size(), 2u);
    EXPECT_EQ(api.peticionesA("/destino.php").size(), 0u);

    // A 302 to another origin is not followed. The call fails with status 302, and the other
    // server records nothing.
    const ApiException e = errorDe(cliente->get("fuera.php", kTokenModulo));
    EXPECT_EQ(e.statusCode(), 302);
    EXPECT_EQ(e.code(), "respuesta_no_json");
    EXPECT_EQ(otro.api.cuantas(), 0u);
}

TEST_F(ApiClientTest, UnCodigoDeSesionPerdidaLanzaElManejadorUnaVezSinEsperarlo) {
    int iniciados = 0;
    int terminados = 0;
    // The handler increments iniciados at once and terminados only after a 100 ms timer, so the
    // test can tell whether the call waited for it.
    sesion.establecerAlInvalidarSesion([&]() -> QCoro::Task<> {
        ++iniciados;
        QTimer espera;
        espera.start(100);
        co_await espera;
        ++terminados;
    });
    api.responderUnaVez("GET", "/auth_me.php",
                        RespuestaGuion::json(401, R"({"status":"error","code":"sesion_expirada","message":"Sesión vencida"})"));
    // The second answer is a 200 but carries code usuario_inactivo, and it still starts the
    // handler, as iniciados reaching 2 shows.
    api.responderUnaVez("GET", "/auth_me.php", RespuestaGuion::json(200, R"({"status":"ok","code":"usuario_inactivo"})"));

    const ApiException e = errorDe(cliente->getSesion());
    EXPECT_EQ(e.code(), "sesion_expirada");
    EXPECT_EQ(e.message(), "Sesión vencida");
    EXPECT_EQ(e.statusCode(), 401);
    EXPECT_EQ(e.mensajeUsuario(), "La sesión expiró. Inicie sesión nuevamente.");
    EXPECT_EQ(iniciados, 1);
    EXPECT_EQ(terminados, 0);  // the call did not wait for the handler

    const Json ok = runSync(cliente->getSesion());
    EXPECT_EQ(ok["code"], "usuario_inactivo");
    EXPECT_EQ(iniciados, 2);

    // Both handlers need about 100 ms each; after 250 ms both have finished.
    esperar(250ms);
    EXPECT_EQ(terminados, 2);
}

TEST_F(ApiClientTest, UnClienteCuyaSesionSeFueNoEnviaTokenNiLanzaManejador) {
    int perdidas = 0;
    auto propia = std::make_unique<SesionActual>();
    propia->establecerTokenSesionActual(kSesion);
    propia->establecerAlInvalidarSesion([&]() -> QCoro::Task<> {
        ++perdidas;
        co_return;
    });
    ApiClient huerfano(*propia);
    api.responder("GET", "/auth_me.php", RespuestaGuion::json(401, R"({"status":"error","code":"sesion_expirada"})"));
    // The request is built with the token; the session goes while it is on its way.
    auto llamada = huerfano.getSesion();
    // Destroys the session while the call is in flight.
    propia.reset();
    errorDe(std::move(llamada));
    // The 401 with sesion_expirada does not start the handler, because its session is gone.
    EXPECT_EQ(perdidas, 0);

    errorDe(huerfano.getSesion());
    const auto peticiones = api.peticionesA("/auth_me.php");
    ASSERT_EQ(peticiones.size(), 2u);
    EXPECT_EQ(peticiones[0].cabecera("X-KORVAN-SESSION"), s(kSesion));
    // A request built after the session is gone has no session header.
    EXPECT_FALSE(peticiones[1].tieneCabecera("X-KORVAN-SESSION"));
    EXPECT_EQ(perdidas, 0);
}

TEST_F(ApiClientTest, LaDescargaDevuelveLosBytesSoloSiNoSonJson) {
    sesion.establecerTokenSesionActual(kSesion);
    // 18 bytes including NUL bytes; the explicit length keeps them.
    const QByteArray pdf("%PDF-1.4\n\x00\x01" "binario", 18);
    // The three scripted answers are used in order by the three calls below.
    api.responderUnaVez("GET", "/archivo.php",
                        RespuestaGuion::texto(200, pdf.toStdString(), "application/pdf"));
    api.responderUnaVez("GET", "/archivo.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    api.responderUnaVez("GET", "/archivo.php", RespuestaGuion::json(404, R"({"status":"error","message":"No existe"})"));

    EXPECT_EQ(runSync(cliente->descargarSesion("archivo.php", {{"id", "a b"}})), pdf);
    // The parameter "a b" must arrive decoded exactly as sent.
    EXPECT_EQ(api.peticionesA("/archivo.php").at(0).parametro("id"), "a b");

    // A JSON answer to a download is refused even with status 200, and no code is set.
    const ApiException json = errorDe(cliente->descargarSesion("archivo.php", {}));
    EXPECT_EQ(json.message(), "No fue posible descargar el archivo.");
    EXPECT_EQ(json.statusCode(), 200);
    EXPECT_FALSE(json.code());

    const ApiException ausente = errorDe(cliente->descargarSesion("archivo.php", {}));
    // A 404 JSON answer passes its own message through.
    EXPECT_EQ(ausente.message(), "No existe");
    EXPECT_EQ(ausente.statusCode(), 404);
}

}  // namespace

