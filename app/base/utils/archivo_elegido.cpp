/*
 * Enforces the attachment size limit and reads a picked file whole. The size is checked against
 * the file's metadata before opening and again on the bytes actually read.
 */
#include "utils/archivo_elegido.h"

#include "utils/errores.h"

#include <QFile>
#include <QFileInfo>

namespace korvan {

void comprobarTamanoArchivo(const QString& nombre, qint64 tamano) {
    if (tamano > kTamanoMaximoArchivo) {
        throw ErrorEstado(QStringLiteral("El archivo \"") + nombre + QStringLiteral("\" supera 8 MB."));
    }
}

ArchivoElegido leerArchivoElegido(const QString& ruta) {
    const QFileInfo info(ruta);
    const QString nombre = info.fileName();
    const auto noLegible = [&] {
        return ErrorEstado(QStringLiteral("No se pudo leer el archivo \"") + nombre + QStringLiteral("\"."));
    };
    if (!info.isFile()) throw noLegible();
    comprobarTamanoArchivo(nombre, info.size());
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) throw noLegible();
    // Read at most one byte over the limit, so that a file that grew meanwhile is refused too.
    QByteArray bytes = archivo.read(kTamanoMaximoArchivo + 1);
    comprobarTamanoArchivo(nombre, bytes.size());
    // A read error is reported as an unreadable file even when the bytes read so far were within
    // the limit.
    if (archivo.error() != QFileDevice::NoError) throw noLegible();
    return {nombre, std::move(bytes)};
}

}  // namespace korvan
