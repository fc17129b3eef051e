/*
 * Supplies the fixed wire values for the client platform and device type, and builds the machine
 * name and the request headers from them.
 */
#include "services/auth/plataforma_cliente.h"

#include "ajustes.h"

#include <QSysInfo>

namespace korvan {

QString PlataformaCliente::actual() { return QStringLiteral("windows"); }

QString PlataformaCliente::tipoDispositivo() { return QStringLiteral("pc"); }

QString PlataformaCliente::nombreEquipo() {
    // Trimming drops the space when the host name is empty.
    return (actual() + u' ' + QSysInfo::machineHostName()).trimmed();
}

PlataformaCliente::Cabeceras PlataformaCliente::cabeceras() {
    return {{QByteArrayLiteral("X-KORVAN-PLATAFORMA"), actual().toUtf8()},
            {QByteArrayLiteral("X-KORVAN-APP-VERSION"), ajustes::versionApp().toUtf8()}};
}

}  // namespace korvan
