#pragma once

#include <QString>

namespace korvan {

// Makes a name from the server or from a user safe to use as one file name inside a folder of
// ours: no path separators, no "..", no control or reserved characters, no leading dot or
// blank, no trailing dot or blank, no reserved device name, at most 150 characters (the
// extension is kept). A name with nothing usable left becomes `respaldo`.
QString sanearNombreArchivo(const QString& nombre, const QString& respaldo = QStringLiteral("archivo"));

}  // namespace korvan
