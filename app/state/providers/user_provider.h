#pragma once

#include "models/app_permissions.h"
#include "models/user_model.h"
#include "repositories/usuario_repository.h"
#include "services/usuario_service.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The user directory and the signed-in user with its permission map, and the application's
// permission checks (`permisos()`, with the server map of the signed-in user's role). Every
// screen asks it about users; it announces each change with `cambiado`. Its API client uses the
// session of the database (SesionActual::de).
//
// The directory starts as the built-in seed list, becomes the local table's users after the
// first local load (empty when the table is) and is refreshed by each download and changed by
// each management operation; a logout does not clear it. Management operations (create,
// update, deactivate, set a password) are for a superAdministrador only and are checked before
// any request; the server is asked first and the local table is written only after it accepted.
class UserProvider : public QObject {
    Q_OBJECT
public:
    // `usuariosIniciales` is the seed list: the directory until the first local load, and the
    // source of e-mail and phone for users that have none.
    explicit UserProvider(AppDatabase& db, std::vector<UserModel> usuariosIniciales = usuariosInicialesPorDefecto(),
                          QObject* padre = nullptr);

    // The nine built-in seed users (ids, user names, roles and job titles; the deployment's
    // names and contact data are not built in).
    static std::vector<UserModel> usuariosInicialesPorDefecto();

    // Reloads the directory from the local table. Never raises: a failure is logged and the
    // directory stays as it was.
    void cargarUsuariosDesdeBaseLocal();
    // Downloads every user, stores each and reloads. Never raises: a failure is logged, users
    // stored before it stay and the reload is skipped.
    QCoro::Task<> sincronizarUsuariosDesdeApi();
    // The same download for a screen that reports its outcome: the failure is logged and then
    // raised.
    QCoro::Task<> descargarUsuariosDesdeApi();

    // Makes the user the queue's active user (its error passes and nothing else changes), deletes
    // the cached query answers of every other user, then makes it the current user, completed
    // from the seed list, with its permission map, installed also as the server map of its role
    // in `permisos()`.
    QCoro::Task<> iniciarSesion(UserModel usuario, MapaPermisos permisos);
    // Clears the queue's active user (a failure is only logged), deletes every cached query
    // answer, then clears the current user, its map and the server map. Never raises.
    QCoro::Task<> cerrarSesion();

    // Creates the user on the server and stores the server's copy.
    QCoro::Task<> agregarUsuario(UserModel usuario);
    // Sends the user stamped now and writes it locally.
    QCoro::Task<> actualizarUsuario(UserModel usuario);
    // Deactivates the user (users are never deleted); nothing happens for an inactive one.
    QCoro::Task<> eliminarUsuario(QString id);
    // Sets the password of an active user on the server; nothing is stored locally.
    QCoro::Task<> asignarPasswordUsuario(QString passwordActual, QString passwordNueva, QString usuarioId);

    const std::vector<UserModel>& usuarios() const { return _usuarios; }
    // The first directory user with exactly that id.
    std::optional<UserModel> obtenerPorId(const QString& id) const;
    // Active directory users who can be assigned to a visit or an item (directorServicios,
    // ingenieraJunior, tecnico, supervisorServicios), in directory order.
    std::vector<UserModel> usuariosParaServicios() const;

    const std::optional<UserModel>& usuarioActual() const { return _usuarioActual; }
    const MapaPermisos& permisosActuales() const { return _permisosActuales; }
    // The permission checks of every module, with the server map installed at sign-in.
    const AppPermissions& permisos() const { return _permisos; }

    // True when the current permission map holds the key, whatever its scope and the role.
    bool puede(const QString& clave) const;
    // The signed-in user may edit its own documents; a superAdministrador anybody's.
    bool puedeEditarDocumentoPerfil(const QString& usuarioId) const;
    // The checks of the same name for the current user's role; false while nobody is signed in.
    bool puedeVerInventarioPropio() const;
    bool puedeVerInventarioGeneral() const;
    bool puedeVerInventariosTecnicos() const;
    bool puedeAdministrarInventario() const;
    bool puedeAgendarServicios() const;

Q_SIGNALS:
    void cambiado();

private:
    // Deletes the cached answers of the online queries, all or all but those of one user; a
    // failure is only logged.
    void _olvidarConsultas(const std::optional<QString>& salvoUsuario);
    // The one place that changes the queue's active user.
    QCoro::Task<> _establecerUsuarioCola(std::optional<QString> usuarioId);
    void _exigirSuperAdministrador() const;
    void _reemplazarEnDirectorio(const UserModel& usuario);
    bool _actual(bool (AppPermissions::*comprobacion)(UserRole) const) const;

    AppDatabase& _db;
    UsuarioRepository _repositorio;
    UsuarioService _servicio;
    const std::vector<UserModel> _usuariosIniciales;
    std::vector<UserModel> _usuarios;
    std::optional<UserModel> _usuarioActual;
    MapaPermisos _permisosActuales;
    AppPermissions _permisos;
};

}  // namespace korvan
