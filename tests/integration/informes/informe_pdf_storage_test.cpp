// The report PDF kept on the device and on the server, against the API stand-in: the upload's
// form and the file's name, what is refused before anything is written, an upload that fails
// keeping the local copy, and fetching: the local file first, a downloaded PDF kept, nothing for
// a JSON answer, a lookup without a file, or a download that is no PDF.

#include "carpeta_temporal.h"
#include "entorno_api.h"
#include "run_sync.h"

#include "services/api/api_client.h"
#include "services/api/sesion_actual.h"
#include "services/informe_pdf_storage_service.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::RespuestaGuion;
using pruebas::runSync;

// Starts with the %PDF- header and a version, which the checks accept, unlike the bare or dashless
// headers refused below.
const QByteArray kPdf("%PDF-1.3\n% prueba\n%%EOF\n");

// SetUp sets the session token after the client is built, and the upload still carries it in its
// session header.
class InformePdfStorage : public ::testing::Test {
protected:
    void SetUp() override {
        diagnostico::establecerSalida([this](const QString& linea) { lineas << linea; });
        sesion.establecerTokenSesionActual(QStringLiteral("sesion-informes"));
    }
    void TearDown() override { diagnostico::restablecer(); }

    // The local store keeps its files in informes_pdf under the temporary folder.
    QDir carpetaPdf() const { return QDir(carpeta.archivo(QStringLiteral("informes_pdf"))); }
    QStringList archivos() const { return carpetaPdf().entryList(QDir::Files); }
    QByteArray leer(const QString& nombre) const {
        QFile f(carpetaPdf().filePath(nombre));
        // A missing file reads as empty, so comparing it with kPdf fails instead of throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    pruebas::EntornoApi entorno;
    pruebas::CarpetaTemporal carpeta;
    SesionActual sesion;
    std::unique_ptr<ApiClient> cliente = std::make_unique<ApiClient>(sesion);
    InformePdfStorageService almacen{*cliente, PdfLocalStore(carpeta.ruta())};
    QStringList lineas;
};

TEST_F(InformePdfStorage, GuardaLaCopiaLocalYLaSubeConSusCampos) {
    // Status ok is what counts; the id inside data is not checked.
    entorno.api.responder("POST", "/informes_pdf.php", RespuestaGuion::json(200, R"({"status":"ok","data":{"id":5}})"));
    EXPECT_TRUE(runSync(almacen.guardar(kPdf, QStringLiteral("Informe_SRV/01.pdf"), QStringLiteral("srv/1:b"))))
        << lineas.join(u'\n').toStdString();
    // The local file is named after the service id, not the given name: "/" and ":" become "_", so
    // srv/1:b gives srv_1_b.pdf.
    EXPECT_EQ(archivos(), QStringList{QStringLiteral("srv_1_b.pdf")});
    EXPECT_EQ(leer(QStringLiteral("srv_1_b.pdf")), kPdf);
    const auto peticiones = entorno.api.peticionesA("/informes_pdf.php");
    ASSERT_EQ(peticiones.size(), 1u);
    const auto& p = peticiones[0];
    EXPECT_EQ(p.metodo, "POST");
    // Form parts arrive in this order, with the file last.
    EXPECT_EQ(p.ordenPartes, (std::vector<std::string>{"accion", "servicio_id", "nombre", "archivo"}));
    EXPECT_EQ(p.parte("accion")->contenido, "guardar");
    EXPECT_EQ(p.parte("servicio_id")->contenido, "srv/1:b");
    EXPECT_EQ(p.parte("nombre")->contenido, "Informe_SRV/01.pdf");
    // The given name, slash included, goes unchanged into both the name field and the file part.
    EXPECT_EQ(p.parte("archivo")->nombreArchivo, "Informe_SRV/01.pdf");
    EXPECT_EQ(p.parte("archivo")->tipoContenido, "application/octet-stream");
    EXPECT_EQ(p.parte("archivo")->contenido, kPdf.toStdString());
    EXPECT_EQ(p.cabecera("x-korvan-session"), "sesion-informes");
    // A later save replaces the file.
    const QByteArray otro = kPdf + "% segunda\n";
    // The new name is ignored locally: the same service overwrites srv_1_b.pdf.
    EXPECT_TRUE(runSync(almacen.guardar(otro, QStringLiteral("x.pdf"), QStringLiteral("srv/1:b"))));
    EXPECT_EQ(leer(QStringLiteral("srv_1_b.pdf")), otro);
}

TEST_F(InformePdfStorage, LoQueNoEsPdfOUnServicioEnBlancoNoEscribeNiEnvia) {
    // Refused inputs: a header with no version, a header without the dash, no bytes, and a valid
    // PDF under a service of spaces. The last one is reported with the same PDF message.
    const struct {
        QByteArray bytes;
        QString servicio;
    } casos[] = {
        {QByteArray("%PDF"), QStringLiteral("s1")},
        {QByteArray("%PDF1.4 sin guion"), QStringLiteral("s1")},
        {QByteArray(), QStringLiteral("s1")},
        {kPdf, QStringLiteral("   ")},
    };
    for (const auto& c : casos) {
        try {
            runSync(almacen.guardar(c.bytes, QStringLiteral("a.pdf"), c.servicio));
            // Reached only if guardar returned without throwing.
            ADD_FAILURE() << c.bytes.toStdString();
        } catch (const ErrorArgumento& e) {
            EXPECT_EQ(e.mensaje(), QStringLiteral("El archivo no contiene un PDF válido."));
        }
    }
    EXPECT_TRUE(archivos().isEmpty());
    // Checked after all four cases: no file written and no request sent, so refusal happens before
    // any write or upload.
    EXPECT_EQ(entorno.api.cuantas(), 0u);
}

TEST_F(InformePdfStorage, SinConexionConservaLaCopiaYDevuelveFalso) {
    entorno.api.responder("POST", "/informes_pdf.php", RespuestaGuion::cerrada());
    // A failed upload returns false instead of throwing, and the copy written before it stays.
    EXPECT_FALSE(runSync(almacen.guardar(kPdf, QStringLiteral("a.pdf"), QStringLiteral("s1"))));
    EXPECT_EQ(leer(QStringLiteral("s1.pdf")), kPdf);
    // Exactly one log line for the failed upload.
    EXPECT_EQ(lineas.filter(QStringLiteral("No se pudo subir el PDF al servidor: ")).size(), 1);
    // An error answer counts the same.
    entorno.api.responder("POST", "/informes_pdf.php", RespuestaGuion::json(500, R"({"status":"error","message":"caído"})"));
    EXPECT_FALSE(runSync(almacen.guardar(kPdf, QStringLiteral("a.pdf"), QStringLiteral("s2"))));
    EXPECT_EQ(leer(QStringLiteral("s2.pdf")), kPdf);
}

TEST_F(InformePdfStorage, ObtenerPrefiereLaCopiaLocalYGuardaLaDescargada) {
    // A local file is given as it is, without a request, even when it is no PDF.
    PdfLocalStore(carpeta.ruta()).guardar(QStringLiteral("local"), QByteArray("dañado"));
    EXPECT_EQ(runSync(almacen.obtener(QStringLiteral("local"))), QByteArray("dañado"));
    EXPECT_EQ(entorno.api.cuantas(), 0u);

    // Two one-time answers used in order: the lookup by service gives the file id, then the
    // download of id 42 returns the PDF.
    entorno.api.responderUnaVez("GET", "/informes_pdf.php", RespuestaGuion::json(200, R"({"status":"ok","archivo":{"id":42}})"));
    entorno.api.responderUnaVez("GET", "/informes_pdf.php", RespuestaGuion::texto(200, kPdf.toStdString(), "application/pdf"));
    EXPECT_EQ(runSync(almacen.obtener(QStringLiteral("remoto"))), kPdf);
    const auto peticiones = entorno.api.peticionesA("/informes_pdf.php");
    ASSERT_EQ(peticiones.size(), 2u);
    EXPECT_EQ(peticiones[0].parametro("servicio_id"), "remoto");
    // The lookup asks for JSON; the download request is not checked for this header.
    EXPECT_EQ(peticiones[0].cabecera("accept"), "application/json");
    EXPECT_EQ(peticiones[1].parametro("id"), "42");
    // The download is kept under the service's name, which is why the next call sends nothing.
    EXPECT_EQ(leer(QStringLiteral("remoto.pdf")), kPdf);
    // The second time it is the local copy.
    EXPECT_EQ(runSync(almacen.obtener(QStringLiteral("remoto"))), kPdf);
    EXPECT_EQ(entorno.api.peticionesA("/informes_pdf.php").size(), 2u);
}

TEST_F(InformePdfStorage, ObtenerNoDaNadaSinArchivoValidoEnElServidor) {
    const struct {
        const char* caso;
        std::vector<RespuestaGuion> respuestas;
        // The request count shows where each case stops: a bad lookup after one request, a bad
        // download after two.
        std::size_t peticiones;
    } casos[] = {
        {"archivo como lista", {RespuestaGuion::json(200, R"({"status":"ok","archivo":[]})")}, 1},
        {"archivo sin id", {RespuestaGuion::json(200, R"({"status":"ok","archivo":{"nombre":"x.pdf"}})")}, 1},
        {"id vacío", {RespuestaGuion::json(200, R"({"status":"ok","archivo":{"id":""}})")}, 1},
        {"descarga con error JSON",
         {RespuestaGuion::json(200, R"({"status":"ok","archivo":{"id":"7"}})"),
          RespuestaGuion::json(200, R"({"status":"error","message":"no existe"})")},
         2},
        {"descarga que no es PDF",
         {RespuestaGuion::json(200, R"({"status":"ok","archivo":{"id":"7"}})"), RespuestaGuion::texto(200, "%PDF", "application/pdf")},
         2},
        {"sin conexión", {RespuestaGuion::cerrada()}, 1},
    };
    for (const auto& c : casos) {
        // Earlier requests are forgotten so each case's count starts at zero.
        entorno.api.olvidarPeticiones();
        for (const RespuestaGuion& r : c.respuestas) entorno.api.responderUnaVez("GET", "/informes_pdf.php", r);
        EXPECT_FALSE(runSync(almacen.obtener(QStringLiteral("s9"))).has_value()) << c.caso;
        EXPECT_EQ(entorno.api.peticionesA("/informes_pdf.php").size(), c.peticiones) << c.caso;
        // No case leaves a file, not even after a download that was received.
        EXPECT_TRUE(archivos().isEmpty()) << c.caso;
    }
    // Across all six cases only two write this line; the others end without it.
    EXPECT_EQ(lineas.filter(QStringLiteral("Error recuperando PDF del servidor: ")).size(), 2);
}

}  // namespace
}  // namespace korvan
