#pragma once

// The Windows update package: the paths it may hold, the limits it must keep, and its unpacking
// into a private staging folder with the manifest of what was written.

#include <QByteArray>
#include <QString>

#include <vector>

namespace korvan {

// The package's limits; tests make them small.
struct LimitesPaquete {
    qint64 bytesPaquete = 524288000;   // the downloaded ZIP, at most
    int entradas = 100;                // file entries, at most
    qint64 bytesEntrada = 104857600;   // one file unpacked, at most
    qint64 bytesTotales = 314572800;   // every file unpacked, together
};

// One path a package may hold, relative to the installation folder with "/" as separator, in the
// spelling its file is written under; `requerida` when every package must hold it.
struct RutaPaquete {
    QString ruta;
    bool requerida = false;
};

// The allowed paths (36), the required ones (8) among them in the order the incomplete-package
// message names them.
const std::vector<RutaPaquete>& rutasPaquete();

// Lower case of the ASCII letters only: no other character has a lower case here, so no sign
// outside ASCII (the Kelvin sign, a dotted capital I) can pass for a letter of an allowed path.
QString minusculasAscii(QString texto);

// One file written into the staging folder: its path as in rutasPaquete, its size and the
// lower-case hexadecimal SHA-256 of its bytes.
struct ArchivoPreparado {
    QString ruta;
    qint64 bytes = 0;
    QByteArray sha256;
};
using Manifiesto = std::vector<ArchivoPreparado>;

// Name of the manifest file at the root of the staging folder; no package path can take it.
inline constexpr char kNombreManifiesto[] = "korvan_manifiesto.txt";

// Creates the staging folder `ruta` (its parent folders as needed): owner-only, and only when
// nothing of that name exists (Fallo otherwise).
void crearCarpetaPreparacion(const QString& ruta);

// Reads the ZIP of the open file `descriptor` (taken over and closed) and writes each allowed
// file into `carpeta` (the staging folder, new and empty) under its listed spelling, created
// exclusively (never through a link) and owner-only. Entries are checked in the order of the ZIP
// directory: count, path, duplicate, allow-list, kind (links, devices and encrypted entries are
// refused), size (counted while inflating, never read from the headers), running total. Then
// every required path must be there. Gives the manifest; raises Fallo with the message of the
// first check that fails. Blocking: runs off the GUI thread.
Manifiesto desempaquetarPaquete(int descriptor, const QString& carpeta, const LimitesPaquete& limites);

// Writes the manifest file into `carpeta`: one line per file, "<sha256>\t<bytes>\t<path with \>".
void escribirManifiesto(const QString& carpeta, const Manifiesto& manifiesto);

// Reads everything under `carpeta` again: exactly the manifest's files (and the manifest file),
// each a plain file of its size and digest, no link anywhere. Raises Fallo naming the first path
// that differs. Blocking: runs off the GUI thread.
void comprobarManifiesto(const QString& carpeta, const Manifiesto& manifiesto);

}  // namespace korvan
