#pragma once

// How the frame ends a session and what runs after one starts: the session-loss handler, the
// logout of the side menu, and the synchronisation started after a silent restore or a login.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace korvan {

class RaizApp;

namespace sesion_app {

// The short notice over the login screen when ending a session left something undone on the
// device (the local database failed too); the error itself goes to the log.
inline constexpr const char* kAvisoCierreIncompleto =
    "La sesión se cerró, pero no se pudo borrar por completo de este equipo.";

// The session-loss handler of `raiz` (its session's `alInvalidarSesion`): when a user is signed
// in, the session ends locally: the queue's and the current user are cleared, the token and the
// stored session are removed (AuthService::descartarSesion; the remembered-session row stays, the
// server is not told) and the login screen becomes the only page. Nothing happens once the root
// is gone, before its frame exists, while nobody is signed in, or while an earlier call is still
// running.
QCoro::Task<> invalidarSesion(QPointer<RaizApp> raiz);

// The logout of the side menu shown in `contexto`: the current user is cleared, the server is told
// and the session removed (AuthService::logout: a key store that cannot delete does not stop it,
// and what it left is never restored), the remembered-session row deleted, and the login screen
// becomes the only page. A step that fails does not stop the ones after it: its error is logged,
// and only a failure that leaves something undone shows kAvisoCierreIncompleto as a short notice,
// which takes no keys from the login form.
QCoro::Task<> cerrarSesion(QPointer<QWidget> contexto);

// After a silent restore: starts the full central download without waiting for it and, when it
// ended without error, the connectivity service. Errors are logged.
void sincronizarTrasRestaurar(RaizApp& raiz);

// After a login: starts the full central download, runs `mostrarTablero`, then waits for the
// download and, whatever its outcome, starts the connectivity service. Errors are logged.
void sincronizarTrasLogin(RaizApp& raiz, const std::function<void()>& mostrarTablero);

}  // namespace sesion_app
}  // namespace korvan
