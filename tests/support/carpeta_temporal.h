#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvan::pruebas {

// A folder of one test, removed with everything in it when the test ends.
class CarpetaTemporal {
public:
    CarpetaTemporal() { EXPECT_TRUE(_dir.isValid()) << "no se pudo crear la carpeta temporal"; }
    QString ruta() const { return _dir.path(); }
    QString archivo(const QString& nombre) const { return QDir(_dir.path()).filePath(nombre); }

private:
    QTemporaryDir _dir;
};

}  // namespace korvan::pruebas
