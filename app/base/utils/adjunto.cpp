/*
 * Builds attachments from files picked in the platform dialog and serialises them to JSON. Each
 * SelectorAdjuntos method opens the dialog at once and hands the pending task to a helper
 * coroutine. The helper awaits the path and returns none for a cancel or an empty path. Otherwise
 * it reads the file through leerArchivoElegido, which enforces the size limit, shrinks photo bytes
 * and wraps the result with the file name.
 */
#include "utils/adjunto.h"

#include "plataforma/servicios_plataforma.h"
#include "utils/imagenes.h"
#include "utils/nombre_archivo.h"
#include "utils/segundo_plano.h"

#include <QCryptographicHash>

namespace korvan {

namespace {

// A stable non-negative number for a name (the first 8 bytes of its SHA-1, top bit cleared).
quint64 hashNombre(const QString& nombre) {
    // The first 8 digest bytes are packed big-endian. Clearing bit 63 keeps the value within the
    // signed 64-bit range; for example, a first byte of 0xFF ends as 0x7F.
    const QByteArray resumen = QCryptographicHash::hash(nombre.toUtf8(), QCryptographicHash::Sha1);
    quint64 valor = 0;
    for (int i = 0; i < 8; ++i) valor = (valor << 8) | static_cast<quint8>(resumen[i]);
    return valor & 0x7FFFFFFFFFFFFFFFULL;
}

// The dialog is already open: nothing of the selector is used once it answers.
QCoro::Task<std::optional<Adjunto>> documentoElegido(QCoro::Task<std::optional<QString>> dialogo) {
    const std::optional<QString> ruta = co_await std::move(dialogo);
    if (!ruta || ruta->isEmpty()) co_return std::nullopt;
    ArchivoElegido archivo = leerArchivoElegido(*ruta);
    co_return Adjunto(archivo.nombre, std::move(archivo.bytes));
}

QCoro::Task<std::optional<Adjunto>> fotoElegida(QCoro::Task<std::optional<QString>> dialogo) {
    const std::optional<QString> ruta = co_await std::move(dialogo);
    if (!ruta || ruta->isEmpty()) co_return std::nullopt;
    ArchivoElegido archivo = leerArchivoElegido(*ruta);
    // Like a camera picker asked for 1600 x 1600 at quality 72: a large photo comes back
    // smaller (never larger than what was read).
    auto compactacion = compactarImagen(std::move(archivo.bytes));
    QByteArray bytes = co_await std::move(compactacion);
    co_return Adjunto(archivo.nombre, std::move(bytes));
}

QCoro::Task<std::optional<Adjunto>> fotoConAnchoElegida(QCoro::Task<std::optional<QString>> dialogo, int anchoMaximo, int calidad) {
    const std::optional<QString> ruta = co_await std::move(dialogo);
    if (!ruta || ruta->isEmpty()) co_return std::nullopt;
    ArchivoElegido archivo = leerArchivoElegido(*ruta);
    // The bytes are moved into the lambda, so the work done through enSegundoPlano owns them; only
    // the name stays here for the result.
    auto preparacion = enSegundoPlano([bytes = std::move(archivo.bytes), anchoMaximo, calidad] {
        return fotoConAnchoMaximo(bytes, anchoMaximo, calidad);
    });
    QByteArray bytes = co_await std::move(preparacion);
    co_return Adjunto(archivo.nombre, std::move(bytes));
}

const QStringList& extensionesFoto() {
    static const QStringList extensiones{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                         QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("webp")};
    return extensiones;
}

}  // namespace

// Every attachment, from the picker or from elsewhere, has its name sanitised here, so
// metadatoLocal and toPayload only see the sanitised name.
Adjunto::Adjunto(const QString& nombre, QByteArray bytes) : _nombre(sanearNombreArchivo(nombre)), _bytes(std::move(bytes)) {}

Json Adjunto::metadatoLocal(const QString& categoria) const {
    // The id depends only on the name and the size, not the content: two different files with the
    // same name and 1024 bytes each get the same "local-<hash>-1024" id.
    return Json{{"id", json::utf8(QStringLiteral("local-%1-%2").arg(hashNombre(_nombre)).arg(_bytes.size()))},
                {"categoria", json::utf8(categoria)},
                {"nombre", json::utf8(_nombre)},
                {"tamano", static_cast<std::int64_t>(_bytes.size())},
                {"local", true}};
}

Json Adjunto::toPayload() const {
    return Json{{"nombre", json::utf8(_nombre)}, {"base64", _bytes.toBase64().toStdString()}};
}

void SelectorAdjuntos::comprobarTamano(const QString& nombre, qint64 tamano) { comprobarTamanoArchivo(nombre, tamano); }

QCoro::Task<std::optional<Adjunto>> SelectorAdjuntos::documento(plataforma::SelectorArchivos& selector) {
    return documentoElegido(selector.abrirArchivo(
        QStringLiteral("Seleccionar documento"), {QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")}));
}

QCoro::Task<std::optional<Adjunto>> SelectorAdjuntos::foto(plataforma::SelectorArchivos& selector, bool camara) {
    // The flag changes nothing; the same photo dialog and compaction run either way.
    Q_UNUSED(camara);
    return fotoElegida(selector.abrirArchivo(QStringLiteral("Seleccionar foto"), extensionesFoto()));
}

QCoro::Task<std::optional<Adjunto>> SelectorAdjuntos::fotoConAncho(plataforma::SelectorArchivos& selector, int anchoMaximo, int calidad) {
    return fotoConAnchoElegida(selector.abrirArchivo(QStringLiteral("Seleccionar foto"), extensionesFoto()), anchoMaximo, calidad);
}

}  // namespace korvan
