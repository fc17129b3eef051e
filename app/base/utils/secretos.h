#pragma once

#include <QString>

namespace korvan::secretos {

// Hides secrets in a text meant for a log line, a message shown to users or a stored error:
// - every known secret value (the module tokens of the build, and values given to `registrar`)
//   becomes "***";
// - a module token ("KORVAN-" followed by upper-case letters, digits and hyphens) becomes "***"
//   (header names such as "X-KORVAN-SESSION" stay);
// - the words "token", "password", words beginning with "contrase", "sesion", "sesión" and
//   "session", alone or ending a longer name ("access_token", "X-KORVAN-SESSION", "apiToken",
//   "nueva_contraseña"), quoted or not, followed by ":" or "=" and a value, keep the name and
//   lose the value: `password: x` gives `password=***`, `"password":"x"` gives
//   `"password":"***"`, `"refresh_token": "x"` gives `"refresh_token": "***"`.
QString enmascarar(const QString& texto);

// Adds a value (a session token, say) that must never appear in clear from now on. Values
// shorter than 6 characters are ignored: they would mask ordinary words.
void registrar(const QString& valor);
// Forgets a value given to `registrar`.
void olvidar(const QString& valor);

}  // namespace korvan::secretos
