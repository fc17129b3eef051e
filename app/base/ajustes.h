#pragma once

#include <QString>
#include <QStringList>

namespace korvan::ajustes {

// The version text of this build ("1.1.2+8" by default), sent with every request.
QString versionApp();

// The company as its documents print it: legal name, tax identifier, and the address,
// telephone and e-mail line.
QString razonSocialEmpresa();
QString nitEmpresa();
QString contactoEmpresa();

// Base address of the web API, without a final "/".
QString urlBaseApi();
// Replaces the base address (tests point it at the loopback stand-in). Only "https://"
// addresses, or "http://" on a loopback address, are accepted; anything else throws
// ErrorArgumento and leaves the address as it was.
void establecerUrlBaseApi(const QString& url);
// Back to the address of the build.
void restablecerUrlBaseApi();
bool esUrlBaseAceptable(const QString& url);

// The module token of an endpoint family, by the family's name in the build settings
// (for example "servicios_tecnicos"). An unknown family is a programming error and throws
// ErrorArgumento.
QString tokenModulo(const QString& modulo);
QStringList todosLosTokensModulo();

}  // namespace korvan::ajustes
