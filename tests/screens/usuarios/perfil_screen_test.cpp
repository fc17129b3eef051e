// Profile screen: documents picked or drawn are stored and queued; the viewer decides by content.

#include "base_pantallas_usuarios.h"

#include "providers/usuario_documento_provider.h"
#include "repositories/usuario_documento_repository.h"
#include "screens/perfil/perfil_screen.h"
#include "screens/perfil/visor_documento.h"
#include "services/api/api_client.h"
#include "services/usuario_documento_service.h"
#include "widgets/panel_firma.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPdfWriter>
#include <QPainter>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Encodes a solid image of the given size as PNG bytes in memory.
QByteArray png(QSize tamano) {
    QImage imagen(tamano, QImage::Format_RGB32);
    imagen.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagen.save(&buffer, "PNG");
    return bytes;
}

class PerfilScreenTest : public BasePantallasUsuarios {
protected:
    PerfilScreen* abrir() {
        // One technician, tec-1, is stored and signed in, so the screen shows that user's
        // documents.
        directorio({usuario("tec-1", UserRole::tecnico)});
        return mostrar(new PerfilScreen(usuarios, repositorio, documentos, *plataforma.archivos));
    }
    // A file in the test's folder.
    QString archivo(const QString& nombre, const QByteArray& bytes) {
        // Written in the test's temporary folder; the returned name is the full path handed to the
        // file picker.
        QFile f(carpeta.archivo(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Picks `ruta` for the document of `tipo` and waits until the screen holds it or reports.
    void elegir(PerfilScreen* s, const QString& tipo, const QString& ruta) {
        // The fake picker's answer is queued before elegir asks for a file, so the picker returns
        // this path.
        plataforma.archivos->respuestas.push_back({ruta});
        s->elegir(tipo);
        const QString nombre = QFileInfo(ruta).fileName();
        (void)QTest::qWaitFor([&] {
            // Ends on either outcome: a message, as for rejected files, or the document of that
            // type holding the picked file name. The 5 s limit keeps a failure from hanging.
            return DialogoMensaje::abierto(&ventana) || (s->documento(tipo) && s->documento(tipo)->nombreArchivo == nombre);
        }, 5000);
    }
    bool repoTiene(const QString& tipo) { return repositorio.obtenerPorTipo("tec-1", tipo).has_value(); }
    QStringList cola() {
        QStringList r;
        // Each pending sync entry as its operation and record id, for example "CREAR " followed by
        // the document's id.
        for (const SyncPendiente& p : SyncPendientesRepository(db).obtenerPendientes()) r << p.operacion + u' ' + p.registroId;
        return r;
    }

    // Declared in this order because each member uses the ones above it: the service takes the
    // client, and the provider takes the repository and the service. They also use db and sesion
    // from the base class, which is built first.
    std::unique_ptr<ApiClient> cliente = std::make_unique<ApiClient>(sesion);
    UsuarioDocumentoService servicio{*cliente};
    UsuarioDocumentoRepository repositorio{db};
    UsuarioDocumentoProvider documentos{db, repositorio, servicio};
};


TEST_F(PerfilScreenTest, SinUsuarioSoloDiceQueNoHayUsuario) {
    // There is no directorio call, so no user is signed in.
    auto* s = mostrar(new PerfilScreen(usuarios, repositorio, documentos, *plataforma.archivos));
    EXPECT_EQ(textos(s), QStringList{"No hay un usuario activo."});
    EXPECT_EQ(s->lista(), nullptr);
}

TEST_F(PerfilScreenTest, UnArchivoElegidoSeGuardaConSuTipoMimeYSeEncola) {
    PerfilScreen* s = abrir();
    EXPECT_FALSE(s->cargando(TipoDocumentoUsuario::carnet));
    // Column 1 of row 0 starts as "Sin archivo" and then shows the stored file name.
    EXPECT_EQ(s->lista()->modelo().index(0, 1).data().toString(), "Sin archivo");

    elegir(s, TipoDocumentoUsuario::carnet, archivo("Scan.PDF", "%PDF-1.4 carnet"));
    const auto carnet = repositorio.obtenerPorTipo("tec-1", TipoDocumentoUsuario::carnet);
    ASSERT_TRUE(carnet);
    // Scan.PDF, with an upper-case extension and bytes starting with %PDF, is stored as
    // application/pdf under its own name.
    EXPECT_EQ(carnet->mimeType, "application/pdf");
    EXPECT_EQ(carnet->nombreArchivo, "Scan.PDF");
    EXPECT_EQ(s->lista()->modelo().index(0, 1).data().toString(), "Scan.PDF");
    // A single CREAR entry for the new document's id is queued.
    EXPECT_EQ(cola(), QStringList{"CREAR " + *carnet->id});
    // The picker was offered image types and PDF only.
    EXPECT_EQ(plataforma.archivos->llamadas.back().extensiones, (QStringList{"jpg", "jpeg", "png", "webp", "pdf"}));

    // A PDF as the photo is kept as it is; the avatar keeps the person icon.
    elegir(s, TipoDocumentoUsuario::foto, archivo("foto.pdf", "%PDF-1.4 foto"));
    EXPECT_EQ(repositorio.obtenerPorTipo("tec-1", TipoDocumentoUsuario::foto)->mimeType, "application/pdf");
    // A PDF stored as the photo does not make the avatar show a photo; the 40x30 PNG that follows
    // does.
    EXPECT_FALSE(s->avatar()->muestraFoto());
    elegir(s, TipoDocumentoUsuario::foto, archivo("foto.png", png(QSize(40, 30))));
    EXPECT_TRUE(s->avatar()->muestraFoto());
}

TEST_F(PerfilScreenTest, UnArchivoDeMasDe8MBSeRechazaSinGuardarNada) {
    PerfilScreen* s = abrir();
    const QString grande = archivo("grande.png", {});
    QFile f(grande);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // 8388609 bytes is 8 × 1024 × 1024 + 1, one byte over the limit the message calls 8 MB.
    ASSERT_TRUE(f.resize(8388609));
    f.close();
    elegir(s, TipoDocumentoUsuario::seguridadSocial, grande);
    EXPECT_EQ(textoMensaje(), "El archivo \"grande.png\" supera 8 MB.");
    aceptarMensaje();
    // After the rejection, nothing is stored and nothing is queued.
    EXPECT_FALSE(repoTiene(TipoDocumentoUsuario::seguridadSocial));
    EXPECT_TRUE(cola().isEmpty());
}

TEST_F(PerfilScreenTest, FirmaDibujadaEnPantalla) {
    PerfilScreen* s = abrir();
    // For the signature, elegir opens a sheet of options instead of the file picker; the draw
    // option then opens a second dialog.
    s->elegir(TipoDocumentoUsuario::firma);
    CapaModal* hoja = dialogo();
    ASSERT_NE(hoja, nullptr);
    hoja->findChild<QPushButton*>("opcionFirmarEnPantalla")->click();
    CapaModal* d = dialogo();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d, hoja);
    EXPECT_EQ(d->titulo(), "Firmar en pantalla");
    auto* panel = d->findChild<PanelFirma*>();
    pulsar(d, 2);  // "Guardar firma" on an empty pad does nothing
    ASSERT_EQ(dialogo(), d);

    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(40, 60));
    QTest::mouseMove(panel, QPoint(200, 150));
    // A first stroke, then wiped with Limpiar, which leaves the pad empty again.
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(300, 90));
    pulsar(d, 0);  // "Limpiar"
    EXPECT_TRUE(panel->vacio());
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(40, 60));
    QTest::mouseMove(panel, QPoint(200, 150));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(200, 150));
    // With a stroke on the pad, Guardar firma stores the drawing; the wait lets the save finish.
    pulsar(d, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return repoTiene(TipoDocumentoUsuario::firma); }, 5000));

    const auto firma = repositorio.obtenerPorTipo("tec-1", TipoDocumentoUsuario::firma);
    // Stored as PNG under firma_ plus the user id.
    EXPECT_EQ(firma->nombreArchivo, "firma_tec-1.png");
    EXPECT_EQ(firma->mimeType, "image/png");
    const QImage imagen = QImage::fromData(firma->contenido, "PNG");
    ASSERT_FALSE(imagen.isNull());
    // The corner at (2, 2) is away from the stroke and must be white.
    EXPECT_EQ(imagen.pixelColor(2, 2), QColor(Qt::white));
    // (120, 105) is the midpoint of (40, 60) and (200, 150), so it lies on the drawn line.
    EXPECT_EQ(imagen.pixelColor(120, 105).lightness(), 0);  // on the stroke from (40,60) to (200,150)
    // Only one queue entry, because the save ran once, after the first stroke had been cleared.
    EXPECT_EQ(cola().size(), 1);
}

TEST_F(PerfilScreenTest, ElVisorDecidePorElContenido) {
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        // The inner braces destroy the painter before the writer and the buffer, so the PDF is
        // complete in pdf once the block closes.
        QPdfWriter escritor(&buffer);
        QPainter p(&escritor);
        p.drawText(100, 100, "Carnet");
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter escritor(&buffer, "jpeg");
        escritor.setTransformation(QImageIOHandler::TransformationRotate90);  // EXIF orientation 6
        // A 60x20 red image written with a 90° rotation, so a viewer that applies the rotation
        // reports 20x60.
        QImage imagen(QSize(60, 20), QImage::Format_RGB32);
        imagen.fill(Qt::red);
        ASSERT_TRUE(escritor.write(imagen));
    }
    struct Caso {
        QByteArray contenido;
        VisorDocumento::Forma forma;
        QSize tamano;
        int paginas;
    };
    // "%PDF roto" still counts as a PDF, with no pages, while the shorter "%PD" counts as
    // unsupported.
    for (const Caso& c : {Caso{pdf, VisorDocumento::Forma::pdf, {}, 1}, Caso{"%PDF roto", VisorDocumento::Forma::pdf, {}, 0},
                          Caso{jpeg, VisorDocumento::Forma::imagen, {20, 60}, 0},  // turned upright
                          Caso{png(QSize(8, 4)), VisorDocumento::Forma::imagen, {8, 4}, 0},
                          Caso{"%PD", VisorDocumento::Forma::noSoportado, {}, 0},
                          Caso{"no es una imagen", VisorDocumento::Forma::noSoportado, {}, 0}}) {
        VisorDocumento visor(c.contenido);
        EXPECT_EQ(visor.forma(), c.forma) << c.contenido.left(8).toStdString();
        EXPECT_EQ(visor.tamanoImagen(), c.tamano);
        EXPECT_EQ(visor.paginasPdf(), c.paginas);
        const QImage vista = visor.grab().toImage();
        if (c.paginas > 0) {
            // For a PDF with a page, the middle of row 40 is white, the page's background.
            EXPECT_EQ(vista.pixelColor(vista.width() / 2, 40), QColor(Qt::white));  // the page, on white
        }
    }

    // Empty content is an error; any other opens the dialog titled by the type.
    PerfilScreen* s = abrir();
    // Empty content shows an error message instead of the viewer.
    auto vacio = visualizarDocumento(s, {.tipoDocumento = "CARNET", .mimeType = "image/png"});
    EXPECT_EQ(textoMensaje(), "El documento no contiene datos para visualizar.");
    aceptarMensaje();
    // The message is accepted first; only then is the task awaited.
    runSync(std::move(vacio));
    // The content is a PDF although the type says image/png, and the viewer follows the bytes.
    auto ver = visualizarDocumento(s, {.tipoDocumento = "CARNET", .mimeType = "image/png", .contenido = pdf});
    CapaModal* d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo(), "Documento: CARNET");
    EXPECT_EQ(d->findChild<VisorDocumento*>()->forma(), VisorDocumento::Forma::pdf);  // the content decides
    // Button 0 closes the viewer so that its task can be awaited.
    pulsar(d, 0);
    runSync(std::move(ver));
}

}  // namespace
