#include "utils/imagenes.h"

#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>

namespace korvan {

namespace {

// No photo of ours comes near this; a file that claims more pixels is not decoded at all
// (4 bytes a pixel: 256 MB).
constexpr qint64 kPixelesMaximos = 64LL * 1000 * 1000;

// Opens `bytes` for decoding with the orientation applied; none when the header cannot be
// read or the image claims too many pixels.
bool lectorAdmisible(QImageReader& lector) {
    lector.setAutoTransform(true);
    // The reader's own bound on what one decode may allocate, in megabytes, for formats whose
    // header says nothing of the size.
    lector.setAllocationLimit(static_cast<int>(kPixelesMaximos * 4 / (1024 * 1024)));
    if (!lector.canRead()) return false;
    const QSize tamano = lector.size();
    return !tamano.isValid() || static_cast<qint64>(tamano.width()) * tamano.height() <= kPixelesMaximos;
}

// halves away from zero
int redondear(qint64 numerador, qint64 denominador) { return static_cast<int>((2 * numerador + denominador) / (2 * denominador)); }

// Nearest-neighbour: each target pixel takes the source pixel at (target index x source size)
// / target size, truncated, in each direction.
QImage muestrear(const QImage& origen, int ancho, int alto) {
    QImage destino(ancho, alto, QImage::Format_RGB32);
    const qint64 anchoOrigen = origen.width(), altoOrigen = origen.height();
    std::vector<int> columnas(static_cast<std::size_t>(ancho));
    for (int x = 0; x < ancho; ++x) columnas[static_cast<std::size_t>(x)] = static_cast<int>(x * anchoOrigen / ancho);
    for (int y = 0; y < alto; ++y) {
        const auto* fuenteFila = reinterpret_cast<const QRgb*>(origen.constScanLine(static_cast<int>(y * altoOrigen / alto)));
        auto* filaDestino = reinterpret_cast<QRgb*>(destino.scanLine(y));
        for (int x = 0; x < ancho; ++x) filaDestino[x] = fuenteFila[columnas[static_cast<std::size_t>(x)]];
    }
    return destino;
}

// Pixels on white, for JPEG has no transparency and a transparent area must not turn black.
// The decoded image is converted where it lies: a photo of tens of megapixels must not be held
// twice. Only formats of a smaller depth (8-bit grey, palettes, 24 bits) need a new 32-bit
// image, beside which the smaller original lives until it is converted.
void ponerSobreBlanco(QImage& imagen) {
    if (!imagen.hasAlphaChannel()) {
        imagen.convertTo(QImage::Format_RGB32);
        return;
    }
    imagen.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (imagen.isNull()) return;
    // Source over white with premultiplied channels: each channel plus what the alpha leaves.
    const int ancho = imagen.width();
    for (int y = 0; y < imagen.height(); ++y) {
        auto* fila = reinterpret_cast<QRgb*>(imagen.scanLine(y));
        for (int x = 0; x < ancho; ++x) {
            const QRgb p = fila[x];
            const int resto = 255 - qAlpha(p);
            fila[x] = qRgb(qRed(p) + resto, qGreen(p) + resto, qBlue(p) + resto);
        }
    }
    imagen.reinterpretAsFormat(QImage::Format_RGB32);
}

QStringList canonicas(const QStringList& carpetas) {
    QStringList resultado;
    for (const QString& carpeta : carpetas) {
        const QString canonica = QFileInfo(carpeta).canonicalFilePath();
        if (!canonica.isEmpty() && QFileInfo(canonica).isDir() && !resultado.contains(canonica)) resultado << canonica;
    }
    return resultado;
}

bool dentroDe(const QString& ruta, const QStringList& carpetas) {
    for (const QString& carpeta : carpetas) {
        const QString raiz = carpeta.endsWith(u'/') ? carpeta : carpeta + u'/';
        if (ruta.startsWith(raiz)) return true;
    }
    return false;
}

bool decodificaComoImagen(const QByteArray& bytes) { return !leerImagenAcotada(bytes).isNull(); }

void registrarOmision(const QString& motivo, const QString& ruta) {
    diagnostico::escribir(diagnostico::categoria::archivos(), QStringLiteral("ARCHIVO LOCAL: "), motivo, {{QStringLiteral("RUTA"), ruta}});
}

}  // namespace

QImage leerImagenAcotada(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    if (!lectorAdmisible(lector)) return {};
    return lector.read();
}

QByteArray compactarImagenAhora(const QByteArray& bytes) {
    if (bytes.size() <= kTamanoSinCompactar) return bytes;
    try {
        QImage imagen = leerImagenAcotada(bytes);
        if (imagen.isNull()) return bytes;
        ponerSobreBlanco(imagen);
        if (imagen.isNull()) return bytes;

        const qint64 ancho = imagen.width(), alto = imagen.height();
        if (qMax(ancho, alto) > kLadoMaximoImagen) {
            if (alto > ancho) {
                imagen = muestrear(imagen, redondear(ancho * kLadoMaximoImagen, alto), kLadoMaximoImagen);
            } else {
                imagen = muestrear(imagen, kLadoMaximoImagen, redondear(alto * kLadoMaximoImagen, ancho));
            }
        }

        QByteArray jpeg;
        QBuffer salida(&jpeg);
        salida.open(QIODevice::WriteOnly);
        QImageWriter escritor(&salida, "jpeg");
        escritor.setQuality(kCalidadJpeg);
        escritor.setProgressiveScanWrite(false);
        escritor.setOptimizedWrite(false);
        if (!escritor.write(imagen)) return bytes;
        return jpeg.size() < bytes.size() ? jpeg : bytes;
    } catch (...) {
        return bytes;
    }
}

namespace {

// A picked photo decoded within the reader's limits, upright and on white; null when it cannot be.
QImage fotoElegidaSobreBlanco(const QByteArray& bytes) {
    QImage imagen = leerImagenAcotada(bytes);
    if (!imagen.isNull()) ponerSobreBlanco(imagen);
    return imagen;
}

// The photo as a baseline JPEG of `calidad`; none, with the writer's reason, when it cannot be written.
std::optional<QByteArray> jpegDeFotoElegida(const QImage& imagen, int calidad, QString* error = nullptr) {
    QByteArray jpeg;
    QBuffer salida(&jpeg);
    salida.open(QIODevice::WriteOnly);
    QImageWriter escritor(&salida, "jpeg");
    escritor.setQuality(calidad);
    if (!escritor.write(imagen)) {
        if (error) *error = escritor.errorString();
        return std::nullopt;
    }
    return jpeg;
}

}  // namespace

QByteArray fotoConAnchoMaximo(const QByteArray& bytes, int anchoMaximo, int calidad) {
    QImage imagen = fotoElegidaSobreBlanco(bytes);
    if (imagen.isNull()) throw ErrorEstado(QStringLiteral("El archivo no es una imagen legible."));
    if (imagen.width() > anchoMaximo) imagen = imagen.scaledToWidth(anchoMaximo, Qt::SmoothTransformation);
    QString error;
    std::optional<QByteArray> jpeg = jpegDeFotoElegida(imagen, calidad, &error);
    if (!jpeg) throw ErrorEstado(QStringLiteral("No se pudo preparar la fotografía: ") + error);
    return *jpeg;
}

QCoro::Task<QByteArray> compactarImagen(QByteArray bytes) {
    if (bytes.size() <= kTamanoSinCompactar) co_return bytes;
    try {
        QFuture<QByteArray> trabajo = QtConcurrent::run([copia = bytes] { return compactarImagenAhora(copia); });
        co_return co_await trabajo;
    } catch (...) {
        co_return bytes;
    }
}

std::optional<QByteArray> recodificarFotoAhora(const QByteArray& bytes, int ladoMaximo, int calidad) {
    try {
        QImage imagen = fotoElegidaSobreBlanco(bytes);
        if (imagen.isNull()) return std::nullopt;
        if (ladoMaximo > 0 && qMax(imagen.width(), imagen.height()) > ladoMaximo) {
            imagen = imagen.scaled(ladoMaximo, ladoMaximo, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        return jpegDeFotoElegida(imagen, calidad);
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> recodificarFoto(QByteArray bytes, int ladoMaximo, int calidad) {
    QFuture<std::optional<QByteArray>> trabajo =
        QtConcurrent::run([copia = std::move(bytes), ladoMaximo, calidad] { return recodificarFotoAhora(copia, ladoMaximo, calidad); });
    co_return co_await trabajo;
}

QStringList carpetasAplicacion() {
    return canonicas({QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                      QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation),
                      QStandardPaths::writableLocation(QStandardPaths::CacheLocation)});
}

QCoro::Task<std::optional<QByteArray>> readLocalFile(QString ruta, QStringList carpetas) {
    QString local = ruta;
    if (ruta.startsWith(QLatin1String("file:"))) {
        const QUrl url(ruta);
        if (!url.isValid() || !url.isLocalFile()) {
            registrarOmision(QStringLiteral("URI de archivo no válida; se omite."), ruta);
            co_return std::nullopt;
        }
        local = url.toLocalFile();
    }
    const QString canonica = local.isEmpty() ? QString() : QFileInfo(local).canonicalFilePath();
    if (canonica.isEmpty() || !QFileInfo(canonica).isFile()) {
        registrarOmision(QStringLiteral("el archivo no existe; se omite."), ruta);
        co_return std::nullopt;
    }
    if (!dentroDe(canonica, canonicas(carpetas))) {
        registrarOmision(QStringLiteral("la ruta está fuera de las carpetas de la aplicación; no se lee."), ruta);
        co_return std::nullopt;
    }
    QFile archivo(canonica);
    if (!archivo.open(QIODevice::ReadOnly)) {
        registrarOmision(QStringLiteral("no se pudo leer el archivo; se omite."), ruta);
        co_return std::nullopt;
    }
    const QByteArray bytes = archivo.readAll();
    archivo.close();

    QFuture<bool> verificacion = QtConcurrent::run([copia = bytes] { return decodificaComoImagen(copia); });
    const bool esImagen = co_await verificacion;
    if (!esImagen) {
        registrarOmision(QStringLiteral("el archivo no es una imagen; se omite."), ruta);
        co_return std::nullopt;
    }
    co_return bytes;
}

}  // namespace korvan
