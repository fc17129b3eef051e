// The loopback stand-in answers what each test scripts and logs every request.

#include "api_simulada.h"
#include "run_sync.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <gtest/gtest.h>

#include <memory>

using namespace korvan::pruebas;

namespace {

// What leer keeps of a finished reply: the status is 0 when no HTTP answer arrived, such as on a
// cut connection, and of the headers only Retry-After is kept.
struct Respuesta {
    int estado = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray cuerpo;
    QByteArray cabecera;
};

class ApiSimuladaTest : public ::testing::Test {
protected:
    // The network manager goes before the stand-in: keep-alive connections would otherwise
    // hold the stand-in's shutdown.
    ApiSimulada api;
    std::unique_ptr<QNetworkAccessManager> red = std::make_unique<QNetworkAccessManager>();

    void TearDown() override { red.reset(); }

    // Joins the base URL and the path as text, so the path must begin with "/" and may carry a
    // query string.
    QNetworkRequest peticion(const QString& ruta) { return QNetworkRequest(QUrl(api.urlBase() + ruta)); }

    // Suspends until the reply has finished, then reads everything before scheduling deletion.
    // deleteLater frees the reply only once control is back in the event loop, so the reads above
    // stay valid.
    static QCoro::Task<Respuesta> leer(QNetworkReply* respuesta) {
        co_await respuesta;
        Respuesta r;
        // toInt yields 0 when there is no status attribute, which is what the cut-connection case
        // sees.
        r.estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.error = respuesta->error();
        r.cuerpo = respuesta->readAll();
        r.cabecera = respuesta->rawHeader("Retry-After");
        respuesta->deleteLater();
        co_return r;
    }
};

}  // namespace

// The scripted status, body and header come back unchanged, and the log keeps the method, the path
// without its query, the decoded query parameters, the headers and the raw body.
TEST_F(ApiSimuladaTest, ContestaLoGuionadoYRegistraLaPeticion) {
    auto guion = RespuestaGuion::json(429, R"({"status":"error","message":"espere"})");
    guion.cabeceras.push_back({"Retry-After", "12"});
    api.responder("POST", "/auth_login.php", guion);

    QNetworkRequest p = peticion(QStringLiteral("/auth_login.php?id=7&x=a+b"));
    p.setRawHeader("X-KORVAN-PLATAFORMA", "windows");
    p.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    const Respuesta r = runSync(leer(red->post(p, QByteArray("usuario=ana&password=x%2By"))));

    EXPECT_EQ(r.estado, 429);
    EXPECT_EQ(r.cuerpo, QByteArray(R"({"status":"error","message":"espere"})"));
    EXPECT_EQ(r.cabecera, QByteArray("12"));
    const auto registro = api.peticiones();
    ASSERT_EQ(registro.size(), 1u);
    EXPECT_EQ(registro[0].metodo, "POST");
    EXPECT_EQ(registro[0].ruta, "/auth_login.php");
    EXPECT_EQ(registro[0].parametro("id"), "7");
    // The "+" in the query string is read as a space.
    EXPECT_EQ(registro[0].parametro("x"), "a b");
    // The header was sent in uppercase and is looked up in lowercase, so the lookup ignores case.
    EXPECT_EQ(registro[0].cabecera("x-korvan-plataforma"), "windows");
    // The body is logged exactly as sent; "%2B" is not form-decoded.
    EXPECT_EQ(registro[0].cuerpo, "usuario=ana&password=x%2By");
}

// One-shot answers are used in the order they were queued and before the fixed answer, which then
// serves every later request; a path with no script answers 404.
TEST_F(ApiSimuladaTest, RespuestasDeUnaVezAntesDeLaFijaYSinGuionEs404) {
    api.responder("GET", "/a.php", RespuestaGuion::json(200, R"({"n":0})"));
    api.responderUnaVez("GET", "/a.php", RespuestaGuion::json(500, R"({"n":1})"));
    api.responderUnaVez("GET", "/a.php", RespuestaGuion::texto(200, "<html>portal</html>"));
    // The first one-shot answer (500) comes out, the second one-shot follows, and only then the
    // fixed JSON.
    EXPECT_EQ(runSync(leer(red->get(peticion("/a.php")))).estado, 500);
    EXPECT_EQ(runSync(leer(red->get(peticion("/a.php")))).cuerpo, QByteArray("<html>portal</html>"));
    EXPECT_EQ(runSync(leer(red->get(peticion("/a.php")))).cuerpo, QByteArray(R"({"n":0})"));
    EXPECT_EQ(runSync(leer(red->get(peticion("/otro.php")))).estado, 404);
    // All three requests to /a.php are logged, the ones answered by one-shot scripts included;
    // /otro.php is left out by the path filter.
    EXPECT_EQ(api.peticionesA("/a.php").size(), 3u);
}

TEST_F(ApiSimuladaTest, DemoraRetencionYConexionCortada) {
    auto lenta = RespuestaGuion::json(200, "{}");
    lenta.demora = std::chrono::milliseconds(150);
    api.responder("GET", "/lenta.php", lenta);
    QElapsedTimer reloj;
    reloj.start();
    EXPECT_EQ(runSync(leer(red->get(peticion("/lenta.php")))).estado, 200);
    // At least the 150 ms scripted delay passed before the answer came.
    EXPECT_GE(reloj.elapsed(), 150);

    auto retenida = RespuestaGuion::json(200, R"({"ok":1})");
    retenida.esperarLiberacion = true;
    api.responder("GET", "/retenida.php", retenida);
    QNetworkReply* pendiente = red->get(peticion("/retenida.php"));
    procesarEventos();
    // The timer fires after 100 ms while runSync below is running the event loop, and only then is
    // the held answer sent.
    QTimer::singleShot(100, [this] { api.liberar(); });
    EXPECT_EQ(runSync(leer(pendiente)).cuerpo, QByteArray(R"({"ok":1})"));

    auto cortada = RespuestaGuion::json(200, R"({"status":"ok"})");
    cortada.cortarConexion = true;
    api.responder("GET", "/cortada.php", cortada);
    const Respuesta r = runSync(leer(red->get(peticion("/cortada.php"))));
    EXPECT_NE(r.error, QNetworkReply::NoError);
    EXPECT_TRUE(r.cuerpo.isEmpty());
}

TEST_F(ApiSimuladaTest, RegistraLasPartesDeUnEnvioMultiparte) {
    api.responder("POST", "/subir.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    auto* partes = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart campo;
    campo.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="id")");
    campo.setBody("42");
    QHttpPart archivo;
    archivo.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="archivo"; filename="foto.jpg")");
    archivo.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    // The length is given explicitly so that the zero byte inside is kept rather than ending the
    // data.
    archivo.setBody(QByteArray("\xFF\xD8\x00\x01", 4));
    partes->append(campo);
    partes->append(archivo);
    QNetworkReply* respuesta = red->post(peticion("/subir.php"), partes);
    // The multipart body must live as long as the upload; parenting it to the reply frees it when
    // leer deletes the reply.
    partes->setParent(respuesta);
    EXPECT_EQ(runSync(leer(respuesta)).estado, 200);

    const auto registro = api.peticionesA("/subir.php");
    ASSERT_EQ(registro.size(), 1u);
    ASSERT_EQ(registro[0].partes.size(), 2u);
    const auto* id = registro[0].parte("id");
    const auto* archivoRecibido = registro[0].parte("archivo");
    ASSERT_TRUE(id && archivoRecibido);
    EXPECT_EQ(id->contenido, "42");
    EXPECT_EQ(archivoRecibido->nombreArchivo, "foto.jpg");
    EXPECT_EQ(archivoRecibido->tipoContenido, "application/octet-stream");
    // Built with an explicit length so that all four bytes, the zero one included, are compared.
    EXPECT_EQ(archivoRecibido->contenido, std::string("\xFF\xD8\x00\x01", 4));
}
