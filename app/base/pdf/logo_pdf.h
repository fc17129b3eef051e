#pragma once

// The company logo the documents print, packaged with the application (the same picture the
// screens show). Builders read it through a loader they are handed, so that tests can give
// another picture or none.

#include "pdf/documento_pdf.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace korvan::pdf {

inline const QString kRutaLogo = QStringLiteral(":/assets/images/logos/logo_luxandrivo.png");

// Gives the logo's bytes; raises when there is none.
using CargadorLogo = std::function<QByteArray()>;

// The packaged logo. Fallo "No se encontró el logo de la empresa (<ruta>)." when the asset is
// missing or empty.
QByteArray cargarLogoEmpaquetado();

// The logo through `cargar`, for the documents that go on without one: none when there is no
// loader, when it raises or when its bytes are no image.
std::optional<Imagen> logoSiHay(const CargadorLogo& cargar);

}  // namespace korvan::pdf
