#pragma once

#include "models/user_model.h"
#include "services/cliente_modulo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

// The users endpoints of the web API: "usuarios.php" (module calls with the users token) and
// "auth_set_password.php" (a session call). Changes of users are never queued: the server is
// asked first and the caller writes locally only what it accepted. The service must outlive
// its calls.
class UsuarioService {
public:
    explicit UsuarioService(SesionActual& sesion) : _modulo(sesion, modulos::usuarios) {}

    // GET: the users of the answer's "data" list (the answer's "status" must be "ok"). One
    // unreadable user fails the whole list.
    QCoro::Task<std::vector<UserModel>> obtenerUsuariosDesdeApi();
    // POST of the user's API map; the user as the server saved it, which must carry the same id.
    QCoro::Task<UserModel> guardarUsuarioEnApi(UserModel usuario);
    // PUT of the user's API map without "correo", "telefono" and "pila_vigente" when they are none.
    QCoro::Task<> actualizarUsuarioEnApi(UserModel usuario);
    // DELETE with the query parameter "id"; ErrorArgumento for a blank id, before any request.
    QCoro::Task<> desactivarUsuarioEnApi(QString id);
    // Sets the password of `usuarioId`, authorised by the administrator's own current password.
    // Both passwords travel exactly as typed and are never logged. ErrorArgumento for a blank
    // id or an empty password, before any request.
    QCoro::Task<> asignarPasswordInicial(QString passwordActual, QString passwordNueva, QString usuarioId);

    // A user of an answer. The texts must be JSON strings (e-mail, phone and contribution record
    // may be absent); the role must be a role name once trimmed; "activo" must be true/false,
    // 1/0 or "1"/"0"; an empty or unreadable "fecha_actualizacion" is none. ErrorFormato
    // otherwise.
    static UserModel usuarioDesdeApi(const Json& mapa);

    void dispose() { _modulo.dispose(); }

private:
    ClienteModulo _modulo;
};

}  // namespace korvan
