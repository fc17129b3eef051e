#pragma once

#include "models/user_model.h"
#include "repositories/sesion_usuario_repository.h"
#include "services/api/api_client.h"
#include "services/api/sesion_actual.h"
#include "services/auth/session_store.h"
#include "utils/errores.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvan {

class ApiException;

enum class AuthFailure {
    credencialesInvalidas,
    cuentaBloqueada,
    demasiadosIntentos,
    dispositivoNoAutorizado,
    plataformaNoAutorizada,
    actualizacionRequerida,
    sinConexion,
    respuestaInvalida,
    rolDesconocido,
    servidor,
};

// "AuthFailure." + the kind's name.
QString textoDe(AuthFailure failure);

// Every expected failure of a login; `message` is shown to the user as it is.
// Text form: "AuthException(AuthFailure.x): message [HTTP: status, código: code]" with "null"
// for an absent value.
class AuthException : public ErrorKorvan {
public:
    AuthException(AuthFailure failure, const QString& message, std::optional<qint64> retryAfter = std::nullopt,
                  std::optional<int> httpStatus = std::nullopt, std::optional<QString> codigo = std::nullopt);

    AuthFailure failure() const { return _failure; }
    const QString& message() const { return mensaje(); }
    const std::optional<qint64>& retryAfter() const { return _retryAfter; }
    const std::optional<int>& httpStatus() const { return _httpStatus; }
    const std::optional<QString>& codigo() const { return _codigo; }

private:
    AuthFailure _failure;
    std::optional<qint64> _retryAfter;
    std::optional<int> _httpStatus;
    std::optional<QString> _codigo;
};

// What the login screen shows for a failed attempt: an AuthException's message, and for any
// other error "No se pudo iniciar sesión. Intenta de nuevo.".
QString textoFalloLogin(std::exception_ptr error);

struct AuthResult {
    UserModel usuario;
    MapaPermisos permisos;
    // False when the secure key store could not keep the session of a login: it lasts for this
    // process only (the login screen says so).
    bool sesionGuardada = true;
};

// Signs a user in, restores a stored session at start (usable without a network for 14 days
// after its last successful validation, and never past its expiry) and signs out. Keeps the
// stored session and the token of the application's session (`sesion`) in step.
// Every delete of the stored session is noted first in the local database (`sesionRecordada`)
// and the note dropped once the delete is done: while a note is there no stored session is
// restored or loaded, and the next start deletes it. So a sign-out completes even when the key
// store cannot delete, and what it left behind never signs anybody in again.
class AuthService {
public:
    using ObtenerIdDispositivo = std::function<QCoro::Task<QString>()>;
    static constexpr qint64 kGraciaSinConexionSegundos = 1209600;

    AuthService(ObtenerIdDispositivo obtenerIdDispositivo, std::shared_ptr<SessionStore> sesiones,
                std::shared_ptr<SesionActual> sesion, std::shared_ptr<SesionUsuarioRepository> sesionRecordada);

    // Raises AuthException. When the key store cannot keep the session, the session still starts,
    // in memory only (`AuthResult::sesionGuardada` false), and nothing of it is left stored.
    // A session it stores forgets a pending delete.
    QCoro::Task<AuthResult> login(QString usuario, QString password);
    // The restored session, or nothing; never raises for server or network reasons. Nothing
    // while a delete is pending: the stored session is deleted instead (a failure is logged).
    QCoro::Task<std::optional<AuthResult>> restaurar();
    // The stored session whose token the process starts with; never raises. Nothing while a
    // delete is pending: the stored session is deleted instead (a failure is logged).
    QCoro::Task<std::optional<StoredSession>> sesionAlIniciar();
    // Tells the server when a token is set (its errors ignored), then ends the session as
    // descartarSesion does; the delete is noted before the server is told.
    QCoro::Task<> logout();
    // Ends the session locally, without telling the server: clears the session token, then
    // deletes the stored session (borrarSesionGuardada).
    QCoro::Task<> descartarSesion();
    // Deletes the stored session and keeps the token. A key store that fails is logged: the
    // note keeps what it left from being restored. Its error passes only when the note could not
    // be written either.
    QCoro::Task<> borrarSesionGuardada();

    // The user of a server (or stored) user object. The role must be one of the role names
    // exactly (AuthException rolDesconocido otherwise) and the object must carry a non-empty
    // "id" (AuthException respuestaInvalida otherwise).
    static UserModel usuarioDesdeMapa(const Json& mapa);
    // A server date-time in UTC: a blank may stand for "T", and a time without a zone
    // designator is read as UTC. Nothing for anything else.
    static std::optional<FechaHora> fechaUtc(const Json& valor);
    // The login failure of an API error. Only a server that was not reached, or did not answer
    // in time, is "no connection".
    static AuthException desdeApi(const ApiException& error);

private:
    QCoro::Task<std::optional<AuthResult>> desdeGuardada(StoredSession sesion);
    // Whether a delete is pending; nothing when the database cannot tell.
    std::optional<bool> borradoPendiente();
    // Notes a pending delete; false (logged) when the database refused.
    bool anotarBorradoPendiente();
    void olvidarBorradoPendiente();
    // Deletes the stored session and forgets the note (also the delete a start finds pending); a
    // key store's failure is logged, and passes only when nothing was noted.
    QCoro::Task<> borrarAnotada(bool anotado);

    ObtenerIdDispositivo _obtenerIdDispositivo;
    std::shared_ptr<SessionStore> _sesiones;
    std::shared_ptr<SesionActual> _sesion;
    std::shared_ptr<SesionUsuarioRepository> _sesionRecordada;
    ApiClient _api;
};

}  // namespace korvan
