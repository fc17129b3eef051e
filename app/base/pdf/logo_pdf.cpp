/*
 * Reads the packaged logo from the Qt resources, raising Fallo when it is unreadable or empty, and
 * wraps a loader so that a missing loader, a std::exception or non-image bytes yield no image.
 */
#include "pdf/logo_pdf.h"

#include "utils/errores.h"

#include <QFile>

namespace korvan::pdf {

QByteArray cargarLogoEmpaquetado() {
    QFile archivo(kRutaLogo);
    QByteArray bytes;
    if (archivo.open(QIODevice::ReadOnly)) bytes = archivo.readAll();
    if (bytes.isEmpty()) throw Fallo(QStringLiteral("No se encontró el logo de la empresa (%1).").arg(kRutaLogo));
    return bytes;
}

std::optional<Imagen> logoSiHay(const CargadorLogo& cargar) {
    try {
        return cargar ? Imagen::leer(cargar()) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace korvan::pdf
