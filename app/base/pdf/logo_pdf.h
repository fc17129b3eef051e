#pragma once

// The company logo the documents print, packaged with the application (the same picture the
// screens show). Builders read it through a loader they are handed, so that tests can give
// another picture or none.

#include <QByteArray>
#include <QString>

#include <functional>

namespace korvan::pdf {

inline const QString kRutaLogo = QStringLiteral(":/assets/images/logos/logo_luxandrivo.png");

// Gives the logo's bytes; raises when there is none.
using CargadorLogo = std::function<QByteArray()>;

// The packaged logo. Fallo "No se encontró el logo de la empresa (<ruta>)." when the asset is
// missing or empty.
QByteArray cargarLogoEmpaquetado();

}  // namespace korvan::pdf
