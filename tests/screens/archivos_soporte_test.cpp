// The supporting-files list: how entries read and show, opening through the session download,
// and saving under a sanitised name into the folder the user chose.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "utils/diagnostico.h"
#include "utils/nombre_archivo.h"
#include "screens/soporte/archivos_soporte_widget.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::procesarEventos;
using pruebas::runSync;

EntradaSoporte soporte(const char* json) { return EntradaSoporte::desdeJson(*json::parsear(std::string_view(json))); }

TEST(ArchivosSoporte, LeeLasEntradasYReconoceLosPdf) {
    const struct {
        const char* json;
        bool pdf;
    } casos[] = {
        {R"({"nombre":"GUIA.PDF"})", true},
        {R"({"nombre":"soporte","mime":"application/pdf"})", true},
        {R"({"nombre":"informe.Pdf","mime":null})", true},
        {R"({"nombre":"foto.jpg","mime":"image/jpeg"})", false},
        {R"({"nombre":"pdf.txt"})", false},
        {R"({})", false},
    };
    for (const auto& c : casos) EXPECT_EQ(esPdfSoporte(soporte(c.json)), c.pdf) << c.json;

    const EntradaSoporte e = soporte(R"({"id":17,"categoria":"acta_de_entrega","local":true})");
    EXPECT_EQ(e.id, QStringLiteral("17"));
    EXPECT_EQ(e.nombre, QStringLiteral("archivo"));
    EXPECT_TRUE(e.local);
    EXPECT_EQ(textoCategoriaSoporte(e.categoria), QStringLiteral("Acta de entrega"));
    EXPECT_EQ(iconoCategoriaSoporte(e.categoria), Icono::clip);
    EXPECT_EQ(iconoCategoriaSoporte(QStringLiteral("guia")), Icono::camion);
    EXPECT_EQ(textoCategoriaSoporte(QString()), QString());
}

TEST(ArchivosSoporte, UnaListaVaciaYUnaEntradaLocalNoSeAbren) {
    pruebas::MarcoPrueba marco;
    ArchivosSoporteWidget vacio({});
    auto* aviso = vacio.findChild<QLabel*>(QStringLiteral("sinSoportes"));
    ASSERT_NE(aviso, nullptr);
    EXPECT_EQ(aviso->text(), QStringLiteral("Sin soportes adjuntos."));

    ArchivosSoporteWidget lista({soporte(R"({"id":"1","nombre":"nuevo.jpg","categoria":"evidencia","local":true})")});
    EXPECT_EQ(lista.vista()->model()->index(0, 1).data().toString(), QStringLiteral("Evidencia · pendiente de sincronizar"));
    EXPECT_FALSE(lista.abrir(0));
    EXPECT_FALSE(lista.abrir(5));
}

TEST(ArchivosSoporte, AbreLoDescargadoEnSuPaginaOMuestraElError) {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::EntornoApi entorno;
    QImage imagen(40, 30, QImage::Format_RGB32);
    imagen.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    imagen.save(&buffer, "PNG");
    entorno.api.responderUnaVez("GET", "/archivos_soporte.php", pruebas::RespuestaGuion::texto(200, png.toStdString(), "image/png"));
    {
        pruebas::MarcoPrueba marco;
        auto* widget = new ArchivosSoporteWidget({soporte(R"({"id":"9","nombre":"foto.png","categoria":"evidencia"})")});
        marco.navegador().apilar(widget);
        procesarEventos();
        ASSERT_TRUE(widget->abrir(0));
        (void)QTest::qWaitFor([&] { return marco.actual<VisorArchivoSoporte>() || DialogoMensaje::abierto(&marco.ventana()); }, 20000);
        auto* visor = marco.actual<VisorArchivoSoporte>();
        if (auto* d = DialogoMensaje::abierto(&marco.ventana())) {
            FAIL() << d->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto().toStdString();
        }
        ASSERT_NE(visor, nullptr);
        EXPECT_EQ(visor->nombre(), QStringLiteral("foto.png"));
        EXPECT_FALSE(visor->esPdf());
        EXPECT_EQ(visor->findChild<QLabel*>(QStringLiteral("sinVistaPrevia")), nullptr);
        const auto peticiones = entorno.api.peticionesA("/archivos_soporte.php");
        ASSERT_EQ(peticiones.size(), 1u);
        ASSERT_EQ(peticiones[0].consulta.count("id"), 1u);
        EXPECT_EQ(peticiones[0].consulta.find("id")->second, "9");

        // An answer that is JSON instead of the file.
        entorno.api.responderUnaVez("GET", "/archivos_soporte.php",
                                    pruebas::RespuestaGuion::json(200, R"({"status":"error","message":"no"})"));
        marco.navegador().retroceder();
        procesarEventos();
        ASSERT_TRUE(widget->abrir(0));
        (void)QTest::qWaitFor([&] { return DialogoMensaje::abierto(&marco.ventana()) != nullptr; }, 20000);
        DialogoMensaje* dialogo = DialogoMensaje::abierto(&marco.ventana());
        ASSERT_NE(dialogo, nullptr);
        EXPECT_TRUE(dialogo->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))
                        ->texto()
                        .startsWith(QStringLiteral("No se pudo abrir el archivo: ")));
        EXPECT_EQ(marco.actual<VisorArchivoSoporte>(), nullptr);
    }
    diagnostico::restablecer();
}

TEST(ArchivosSoporte, GuardaConNombreSaneadoEnLaCarpetaElegida) {
    pruebas::PlataformaFalsa plataforma;
    QTemporaryDir carpeta;
    const QString saneado = sanearNombreArchivo(QStringLiteral("../../x"));
    ASSERT_FALSE(saneado.contains(u'/'));
    // The dialog answers with the suggested name in the folder the user picked.
    plataforma.archivos->respuestas.push_back({carpeta.filePath(saneado)});
    const auto ruta = runSync(guardarArchivoSoporte(*plataforma.archivos, QByteArray("contenido"), QStringLiteral("../../x")));
    ASSERT_EQ(plataforma.archivos->llamadas.size(), 1u);
    EXPECT_EQ(plataforma.archivos->llamadas[0].nombreSugerido, saneado);
    ASSERT_TRUE(ruta.has_value());
    EXPECT_EQ(*ruta, carpeta.filePath(saneado));
    QFile escrito(*ruta);
    ASSERT_TRUE(escrito.open(QIODevice::ReadOnly));
    EXPECT_EQ(escrito.readAll(), QByteArray("contenido"));

    // Whatever file name comes back, it is written as a plain name inside the chosen folder.
    EXPECT_EQ(rutaGuardadoSoporte(carpeta.filePath(QStringLiteral("a\x01b:c.pdf")), QStringLiteral("a.pdf")),
              carpeta.filePath(sanearNombreArchivo(QStringLiteral("a\x01b:c.pdf"))));
    // Cancelled: nothing written.
    EXPECT_FALSE(runSync(guardarArchivoSoporte(*plataforma.archivos, QByteArray("x"), QStringLiteral("y.pdf"))).has_value());
}

}  // namespace
}  // namespace korvan
