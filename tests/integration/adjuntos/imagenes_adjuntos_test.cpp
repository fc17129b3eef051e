// Photo compaction, the image files read from local paths, and picked attachments.

#include "carpeta_temporal.h"
#include "fotos_prueba.h"
#include "plataforma_falsa.h"
#include "run_sync.h"

#include "utils/adjunto.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/imagenes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace korvan {
namespace {

using pruebas::fotoConRuido;
using pruebas::runSync;

// Saves the image into memory in the given format. A calidad of -1 leaves the quality to Qt's
// default, and a failed save is reported as a test failure.
QByteArray codificar(const QImage& imagen, const char* formato, int calidad = -1) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(imagen.save(&b, formato, calidad));
    return bytes;
}

// With `orientar`, QImageReader applies the EXIF orientation. Without it, pixels are read as
// stored, which shows whether the output still needs turning.
QImage decodificar(const QByteArray& bytes, bool orientar = true) {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    QImageReader lector(&b);
    lector.setAutoTransform(orientar);
    return lector.read();
}

// The JPEG with an EXIF block (APP1) right after its start marker, carrying only the
// orientation tag.
QByteArray conOrientacion(const QByteArray& jpeg, quint8 orientacion) {
    const QByteArray tiff = QByteArray("MM\x00\x2A\x00\x00\x00\x08", 8) + QByteArray("\x00\x01", 2) +
                            QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00", 9) + char(orientacion) +
                            QByteArray("\x00\x00", 2) + QByteArray("\x00\x00\x00\x00", 4);
    const QByteArray datos = QByteArray("Exif\x00\x00", 6) + tiff;
    // A JPEG segment's length counts its own two length bytes plus the payload. It is written high
    // byte first.
    const int largo = datos.size() + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(largo >> 8);
    app1 += char(largo & 0xFF);
    // Inserted after the first two bytes, so the new segment comes before every segment of the
    // original file.
    return jpeg.left(2) + app1 + datos + jpeg.mid(2);
}

// Qt's warnings while it lives (the image readers report through them), from any thread.
class AvisosQt {
public:
    // Keeps the previous handler and puts it back in the destructor. The storage is static, so
    // only one instance should live at a time.
    AvisosQt() { _anterior = qInstallMessageHandler(&AvisosQt::recibir); }
    ~AvisosQt() {
        qInstallMessageHandler(_anterior);
        std::lock_guard bloqueo(_mutex);
        // Cleared so that the next instance starts with no warnings.
        _avisos.clear();
    }
    QStringList avisos() const {
        std::lock_guard bloqueo(_mutex);
        return _avisos;
    }

private:
    // Debug and info messages are dropped, and warnings, critical and fatal messages are kept. The
    // mutex guards the list because readers may report from other threads.
    static void recibir(QtMsgType tipo, const QMessageLogContext&, const QString& texto) {
        if (tipo == QtDebugMsg || tipo == QtInfoMsg) return;
        std::lock_guard bloqueo(_mutex);
        _avisos << texto;
    }
    // Static because the handler Qt calls is a plain function with no instance to reach.
    static inline std::mutex _mutex;
    static inline QStringList _avisos;
    QtMessageHandler _anterior = nullptr;
};

TEST(CompactarImagen, FotoGrandeGiradaQuedaDerechaA1600YMasPequena) {
    // 4000 × 3000 at quality 95 with orientation 6 gives a file well above the size that triggers
    // compaction.
    const QByteArray entrada = conOrientacion(codificar(fotoConRuido(4000, 3000), "jpeg", 95), 6);
    ASSERT_GT(entrada.size(), kTamanoSinCompactar);
    const QByteArray salida = runSync(compactarImagen(entrada));
    EXPECT_LT(salida.size(), entrada.size());
    EXPECT_TRUE(salida.startsWith("\xFF\xD8"));
    // No orientation left to apply: read as stored, it is already upright.
    const QImage imagen = decodificar(salida, false);
    // Stored 4000 × 3000, turned a quarter to 3000 × 4000, then scaled so the longer side is 1600:
    // 3000 × 1600 / 4000 = 1200.
    EXPECT_EQ(imagen.size(), QSize(1200, 1600));
    // Orientation 6 turns the stored image a quarter clockwise: the red corner is now top right.
    const QColor arribaDerecha = imagen.pixelColor(1100, 100), arribaIzquierda = imagen.pixelColor(100, 100);
    EXPECT_GT(arribaDerecha.red(), 150);
    EXPECT_LT(arribaDerecha.blue(), 100);
    EXPECT_GT(arribaIzquierda.blue(), 150);
}

TEST(CompactarImagen, LoQueNoSeCompactaVuelveIgual) {
    struct Caso {
        const char* que;
        QByteArray entrada;
    };
    // The first 20 bytes are kept, and the rest is replaced by an equal number of filler bytes.
    // The file stays larger than the limit but cannot be decoded.
    QByteArray corrupta = codificar(fotoConRuido(1800, 1200), "jpeg", 95);
    corrupta = corrupta.left(20) + QByteArray(corrupta.size(), '\x5A');
    QByteArray pdf("%PDF-1.4\n");
    pdf += QByteArray(400 * 1024, 'x');
    // Each row must come back byte for byte. The first is a tagged JPEG under the limit, the
    // second is exactly kTamanoSinCompactar, which shows the limit itself is not compacted. The
    // others are a large non-image and an undecodable JPEG.
    const std::vector<Caso> casos = {
        {"imagen de 300 KB", conOrientacion(codificar(QImage(60, 40, QImage::Format_RGB32), "jpeg"), 6) +
                                 QByteArray(300 * 1024, '\0')},
        {"exactamente 350 KB", QByteArray(kTamanoSinCompactar, '\x01')},
        {"un PDF", pdf},
        {"un JPEG corrupto", corrupta},
    };
    for (const Caso& c : casos) EXPECT_EQ(runSync(compactarImagen(c.entrada)), c.entrada) << c.que;
}

TEST(CompactarImagen, UnPngMedianoSeVuelveJpegSinCambiarDeTamano) {
    // 800 × 600 is under the 1600 bound, so the only change expected is the re-encoding to JPEG.
    const QByteArray png = codificar(fotoConRuido(800, 600), "png");
    ASSERT_GT(png.size(), kTamanoSinCompactar);
    const QByteArray salida = runSync(compactarImagen(png));
    ASSERT_LT(salida.size(), png.size());
    EXPECT_TRUE(salida.startsWith("\xFF\xD8"));
    EXPECT_EQ(decodificar(salida).size(), QSize(800, 600));
}

TEST(CompactarImagen, SoloDevuelveElJpegCuandoEsEstrictamenteMasPequeno) {
    // A picture stored at low quality: its JPEG of quality 72 is larger than the file itself.
    const QByteArray fuente = codificar(fotoConRuido(1600, 1600), "jpeg", 30);
    // Bytes after the end marker are never read: the same picture in files of any larger size.
    const auto deTamano = [&](qsizetype tamano) { return fuente + QByteArray(tamano - fuente.size(), '\0'); };
    // What the compaction makes of that picture, whatever file holds it.
    const QByteArray jpeg = compactarImagenAhora(deTamano(SelectorAdjuntos::kTamanoMaximo));
    ASSERT_GT(jpeg.size(), kTamanoSinCompactar);
    ASSERT_GT(jpeg.size(), fuente.size());
    struct Caso {
        const char* que;
        qsizetype tamano;
        bool vuelveLaEntrada;
    };
    // The JPEG replaces the input only when it is strictly smaller. With an input of jpeg.size() +
    // 1 bytes the JPEG is returned, and at jpeg.size() or one byte less the input is returned.
    const std::vector<Caso> casos = {
        {"un byte más que el JPEG", jpeg.size() + 1, false},
        {"del mismo tamaño que el JPEG", jpeg.size(), true},
        {"un byte menos que el JPEG", jpeg.size() - 1, true},
    };
    for (const Caso& c : casos) {
        const QByteArray entrada = deTamano(c.tamano);
        EXPECT_EQ(runSync(compactarImagen(entrada)), c.vuelveLaEntrada ? entrada : jpeg) << c.que;
    }
}

TEST(CompactarImagen, LoTransparenteQuedaBlancoYLoTranslucidoSobreBlanco) {
    // Thirds: transparent (with noisy colours under it, which keep the PNG large), red at half
    // opacity, opaque blue.
    QImage imagen(900, 600, QImage::Format_ARGB32);
    // A fixed seed keeps the noise, and so the PNG size, the same on every run.
    QRandomGenerator azar(11);
    for (int y = 0; y < imagen.height(); ++y) {
        auto* fila = reinterpret_cast<QRgb*>(imagen.scanLine(y));
        for (int x = 0; x < imagen.width(); ++x) {
            const int ruido = static_cast<int>(azar.bounded(20));
            // Left third: random RGB with alpha cleared to zero. Middle: red 220–239 at alpha 128.
            // Right: opaque blue 200–219.
            fila[x] = x < 300 ? (azar.generate() & 0x00FFFFFFu) : x < 600 ? qRgba(220 + ruido, ruido, ruido, 128) : qRgba(ruido, ruido, 200 + ruido, 255);
        }
    }
    const QByteArray png = codificar(imagen, "png");
    ASSERT_GT(png.size(), kTamanoSinCompactar);
    const QByteArray salida = runSync(compactarImagen(png));
    ASSERT_TRUE(salida.startsWith("\xFF\xD8"));
    const QImage resultado = decodificar(salida);
    ASSERT_EQ(resultado.size(), QSize(900, 600));
    const QColor transparente = resultado.pixelColor(150, 300), translucido = resultado.pixelColor(450, 300),
                 opaco = resultado.pixelColor(750, 300);
    // A fully transparent pixel must come out near white, whatever colour lies under it.
    EXPECT_GE(std::min({transparente.red(), transparente.green(), transparente.blue()}), 245) << transparente.name().toStdString();
    EXPECT_GE(translucido.red(), 225) << translucido.name().toStdString();
    // Half red over white: the green is about 9.5 × 128/255 + 255 × 127/255 ≈ 4.8 + 127 ≈ 132. The
    // red is about 229.5 × 0.502 + 127 ≈ 242, hence ≥ 225.
    EXPECT_NEAR(translucido.green(), 133, 20) << translucido.name().toStdString();
    EXPECT_NEAR(translucido.blue(), 133, 20) << translucido.name().toStdString();
    EXPECT_GE(opaco.blue(), 180) << opaco.name().toStdString();
    EXPECT_LE(std::max(opaco.red(), opaco.green()), 50) << opaco.name().toStdString();
}

class ArchivoLocal : public ::testing::Test {
protected:
    void SetUp() override {
        // "app" is the application's folder and "fuera" a sibling outside it, used for files that
        // must be refused.
        QDir(carpeta.ruta()).mkpath("app/fotos");
        QDir(carpeta.ruta()).mkpath("fuera");
        // Diagnostic lines are captured into `lineas`, and TearDown restores the normal output.
        diagnostico::establecerSalida([this](const QString& l) { lineas << l; });
    }
    void TearDown() override { diagnostico::restablecer(); }
    QString escribir(const QString& relativa, const QByteArray& bytes) {
        QFile f(carpeta.archivo(relativa));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    pruebas::CarpetaTemporal carpeta;
    // The application's folders of these tests.
    const QStringList carpetasApp{carpeta.archivo("app")};
    QStringList lineas;
};

TEST_F(ArchivoLocal, SoloLeeImagenesDentroDeLasCarpetasDeLaAplicacion) {
    const QByteArray png = codificar(fotoConRuido(20, 10), "png");
    const QString foto = escribir("app/fotos/foto de equipo.png", png);
    const QString ajena = escribir("fuera/foto.png", png);
    const QString texto = escribir("app/fotos/notas.png", "no soy una imagen");
    // A link inside the allowed folder that points outside. Its refusal shows the check uses the
    // resolved target, not just the path.
    QFile::link(ajena, carpeta.archivo("app/fotos/enlace.png"));

    EXPECT_EQ(runSync(readLocalFile(foto, carpetasApp)), png);
    // The file URL escapes the space in the name, and the read must still succeed.
    EXPECT_EQ(runSync(readLocalFile(QUrl::fromLocalFile(foto).toString(), carpetasApp)), png);  // "file:" with %20
    struct Caso {
        const char* que;
        QString ruta;
    };
    const std::vector<Caso> rechazos = {
        {"fuera de las carpetas", ajena},
        {"salida con ..", carpeta.archivo("app/fotos/../../fuera/foto.png")},
        {"enlace que apunta fuera", carpeta.archivo("app/fotos/enlace.png")},
        {"no es imagen", texto},
        {"no existe", carpeta.archivo("app/fotos/no-existe.png")},
        {"URI de otra máquina", QStringLiteral("file://servidor/compartido/foto.png")},
        {"vacía", QString()},
    };
    // Every refusal is a nullopt, not an exception.
    for (const Caso& c : rechazos) EXPECT_EQ(runSync(readLocalFile(c.ruta, carpetasApp)), std::nullopt) << c.que;
    // Flushed before counting, so each refusal's "ARCHIVO LOCAL: " line has reached `lineas`.
    diagnostico::vaciar();
    EXPECT_GE(lineas.filter(QStringLiteral("ARCHIVO LOCAL: ")).size(), static_cast<qsizetype>(rechazos.size()));
}

TEST_F(ArchivoLocal, UnaCabeceraDeMasDe64MegapixelesSeRechazaSinDecodificar) {
    // A small JPEG whose frame header claims 65,000 x 65,000 pixels, larger than what is sent as
    // it is.
    QByteArray jpeg = codificar(fotoConRuido(64, 48), "jpeg");
    // Finds the frame header marker. The height and width are rewritten after it.
    const qsizetype marco = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(marco, 0);
    for (const qsizetype campo : {marco + 5, marco + 7}) {  // after marker, length and precision: height, width
        // 65000 written high byte first. 65000 × 65000 ≈ 4.2 billion pixels, far above 64
        // megapixels.
        jpeg[campo] = char(65000 >> 8);
        jpeg[campo + 1] = char(65000 & 0xFF);
    }
    // Padding pushes the file over the compaction threshold, so compactarImagen must look at it
    // rather than return it on size alone.
    jpeg += QByteArray(kTamanoSinCompactar, '\0');
    QBuffer cabecera;
    cabecera.setData(jpeg);
    cabecera.open(QIODevice::ReadOnly);
    // Confirms that Qt reads the forged size from the header before the code under test is called.
    ASSERT_EQ(QImageReader(&cabecera).size(), QSize(65000, 65000));
    const QString ruta = escribir("app/fotos/enorme.jpg", jpeg);

    // Refused on the header alone: no decoder ever tried (and reported) an allocation.
    const AvisosQt avisos;
    EXPECT_EQ(runSync(compactarImagen(jpeg)), jpeg);
    EXPECT_EQ(runSync(readLocalFile(ruta, carpetasApp)), std::nullopt);
    EXPECT_EQ(avisos.avisos(), QStringList());
}

class Adjuntos : public ArchivoLocal {
protected:
    pruebas::PlataformaFalsa plataforma;
};

TEST_F(Adjuntos, ElLimiteDe8MbAdmiteLoJustoYRechazaUnByteMas) {
    const QString justo = escribir("fuera/justo.pdf", QByteArray(SelectorAdjuntos::kTamanoMaximo, 'a'));
    const QString grande = escribir("fuera/grande.pdf", QByteArray(SelectorAdjuntos::kTamanoMaximo + 1, 'a'));
    // Three scripted picker answers: the file of exactly the limit, the file one byte over, then
    // an empty answer that stands for a cancelled pick.
    plataforma.archivos->respuestas = {{justo}, {grande}, {}};

    const auto adjunto = runSync(SelectorAdjuntos::documento(*plataforma.archivos));
    ASSERT_TRUE(adjunto);
    EXPECT_EQ(adjunto->nombre(), "justo.pdf");
    EXPECT_EQ(adjunto->bytes().size(), SelectorAdjuntos::kTamanoMaximo);
    try {
        runSync(SelectorAdjuntos::documento(*plataforma.archivos));
        ADD_FAILURE() << "un archivo de más de 8 MB pasó";
    } catch (const ErrorEstado& e) {
        // Rejected through ErrorEstado, with the picked file's name in the message.
        EXPECT_EQ(e.mensaje(), "El archivo \"grande.pdf\" supera 8 MB.");
    }
    EXPECT_EQ(runSync(SelectorAdjuntos::documento(*plataforma.archivos)), std::nullopt);  // cancelled
    ASSERT_EQ(plataforma.archivos->llamadas.size(), 3u);
    // The first pick offered documents and the three image extensions, in this order.
    EXPECT_EQ(plataforma.archivos->llamadas[0].extensiones, QStringList({"pdf", "jpg", "jpeg", "png"}));
}

TEST_F(Adjuntos, LaFotoSaleDeLaGaleriaYUnaGrandeSeCompacta) {
    const QByteArray grande = codificar(fotoConRuido(3000, 2000), "jpeg", 95);
    plataforma.archivos->respuestas = {{escribir("fuera/IMG_001.jpg", grande)}};
    const auto foto = runSync(SelectorAdjuntos::foto(*plataforma.archivos));
    ASSERT_TRUE(foto);
    EXPECT_EQ(foto->nombre(), "IMG_001.jpg");
    // 3000 × 2000 scaled so the longer side is 1600: 2000 × 1600 / 3000 ≈ 1066.7, rounded to 1067.
    EXPECT_EQ(decodificar(foto->bytes()).size(), QSize(1600, 1067));
    EXPECT_TRUE(plataforma.archivos->llamadas[0].extensiones.contains("jpg"));
}

TEST_F(Adjuntos, LaFotoSeMidePorElArchivoElegidoAntesDeLeerla) {
    // A picture that compaction would bring far under 8 MB: the size of the picked file counts.
    const QByteArray jpeg = codificar(fotoConRuido(400, 300), "jpeg");
    // Pads the small JPEG with zeros so the file's size, not the picture, decides acceptance.
    const auto inflada = [&](qsizetype tamano) { return jpeg + QByteArray(tamano - jpeg.size(), '\0'); };
    QFile enorme(carpeta.archivo("fuera/enorme.jpg"));
    ASSERT_TRUE(enorme.open(QIODevice::WriteOnly));
    // 3 GiB, so a photo that were read before its size is checked would show up as a failure.
    ASSERT_TRUE(enorme.resize(3LL * 1024 * 1024 * 1024));  // sparse: takes no room on the disk
    enorme.close();
    struct Caso {
        QString ruta;
        QString rechazo;  // empty: accepted
    };
    // Exactly the limit is accepted and compacted under kTamanoSinCompactar. One byte more and the
    // 3 GiB file are rejected by name.
    const std::vector<Caso> casos = {
        {escribir("fuera/justa.jpg", inflada(SelectorAdjuntos::kTamanoMaximo)), {}},
        {escribir("fuera/grande.jpg", inflada(SelectorAdjuntos::kTamanoMaximo + 1)), "El archivo \"grande.jpg\" supera 8 MB."},
        {enorme.fileName(), "El archivo \"enorme.jpg\" supera 8 MB."},
    };
    for (const Caso& c : casos) {
        plataforma.archivos->respuestas = {{c.ruta}};
        try {
            const auto foto = runSync(SelectorAdjuntos::foto(*plataforma.archivos));
            // Fails the row if a rejection was expected but none was thrown.
            EXPECT_TRUE(c.rechazo.isEmpty()) << c.ruta.toStdString();
            ASSERT_TRUE(foto);
            EXPECT_EQ(decodificar(foto->bytes()).size(), QSize(400, 300));
            EXPECT_LT(foto->bytes().size(), kTamanoSinCompactar);
        } catch (const ErrorEstado& e) {
            EXPECT_EQ(e.mensaje(), c.rechazo);
        }
    }
}

TEST(Adjunto, MetadatoLocalYCargaParaLaApi) {
    const Adjunto a(QStringLiteral("guía.pdf"), QByteArray("abcd"));
    const Adjunto b(QStringLiteral("guía.pdf"), QByteArray("wxyz"));
    const Json meta = a.metadatoLocal(QStringLiteral("evidencia"));
    // Same name and size with different content give equal metadata, so the id does not depend on
    // the bytes. A different name gives a different id.
    EXPECT_EQ(meta, b.metadatoLocal(QStringLiteral("evidencia")));
    EXPECT_NE(meta["id"], Adjunto(QStringLiteral("otra.pdf"), QByteArray("abcd")).metadatoLocal("evidencia")["id"]);
    // The id ends in the byte count, 4 here.
    EXPECT_TRUE(QString::fromStdString(meta["id"].get<std::string>()).contains(QRegularExpression("^local-[0-9]+-4$")));
    EXPECT_EQ(meta["categoria"], "evidencia");
    EXPECT_EQ(meta["nombre"], "guía.pdf");
    EXPECT_EQ(meta["tamano"], 4);
    EXPECT_EQ(meta["local"], true);
    // The payload carries the name and the content in base64: "abcd" becomes "YWJjZA==".
    EXPECT_EQ(a.toPayload(), (Json{{"nombre", "guía.pdf"}, {"base64", "YWJjZA=="}}));
    // A name that would leave our folder is made a plain file name.
    EXPECT_EQ(Adjunto(QStringLiteral("../../etc/passwd"), {}).nombre().contains(u'/'), false);
}

}  // namespace
}  // namespace korvan
