#pragma once

#include <QByteArray>
#include <QString>

namespace korvan {

// A file a user picked, read whole: its name without folder and its bytes.
struct ArchivoElegido {
    QString nombre;
    QByteArray bytes;
};

// Files users attach are held whole in memory; 8 MB (8388608 bytes) is the most accepted.
inline constexpr qint64 kTamanoMaximoArchivo = 8388608;

// ErrorEstado "El archivo \"nombre\" supera 8 MB." when `tamano` is over the limit.
void comprobarTamanoArchivo(const QString& nombre, qint64 tamano);

// Reads the picked file at `ruta`. ErrorEstado "El archivo \"nombre\" supera 8 MB." for a larger
// one (checked before reading), and "No se pudo leer el archivo \"nombre\"." for a path that is
// not a readable regular file.
ArchivoElegido leerArchivoElegido(const QString& ruta);

}  // namespace korvan
