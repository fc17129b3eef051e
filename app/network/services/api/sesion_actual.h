#pragma once

// The process-wide session state that every ApiClient reads at the moment it builds a request:
// the current session token and the handler the client starts when the server declares the
// session lost. Both belong to the GUI thread.

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace korvan {

// The current session token; empty while nobody holds a session.
QString tokenSesionActual();
// Replaces the token (an empty text clears it). The new token is registered with the secret
// masking before it can reach any request, and the old one is forgotten.
void establecerTokenSesionActual(const QString& token);

// Handler of a lost session. The API client starts it without waiting for it.
using ManejadorSesionPerdida = std::function<QCoro::Task<>()>;
const ManejadorSesionPerdida& alInvalidarSesion();
// Installs the handler (an empty function removes it).
void establecerAlInvalidarSesion(ManejadorSesionPerdida manejador);

// The server codes that end a session.
const QSet<QString>& codigosSesionInvalida();

}  // namespace korvan
