/*
 * Keeps the user directory, the signed-in user and its permission map, and fills each user's
 * missing e-mail and phone from a seed list matched by id or user name.
 * cargarUsuariosDesdeBaseLocal reads the directory from the local table, and the downloads call it
 * after storing the server's users. Management calls check for a superAdministrador, ask the
 * server through _servicio, then write the local table and patch the directory in place. Sign-in
 * and sign-out first change the sync queue's active user, then drop cached query answers, and only
 * then replace the current user and the server permission map; each change of state ends with
 * cambiado.
 */
#include "providers/user_provider.h"

#include "database/app_database.h"
#include "repositories/modulo_documento_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QPointer>

#include <algorithm>

namespace korvan {

namespace {
const QString kEtiqueta = QStringLiteral("USER PROVIDER: ");
const QString kEtiquetaSync = QStringLiteral("SYNC USUARIOS: ");

// Key for comparing user names: trims and lowercases, so " Tecnico1 " and "tecnico1" give the same
// key.
QString claveNombreUsuario(const QString& usuario) { return usuario.trimmed().toLower(); }

// Same user name, trimmed and without case. A seed user without a user name (one the deployment
// did not set) matches nobody by name.
bool mismoUsuario(const UserModel& semilla, const UserModel& usuario) {
    return !claveNombreUsuario(semilla.usuario).isEmpty() && claveNombreUsuario(semilla.usuario) == claveNombreUsuario(usuario.usuario);
}

// The user's e-mail and phone, trimmed; where the user has none (or blanks only), the seed
// user's when that one has some.
UserModel completarContacto(const UserModel& usuario, const UserModel* semilla) {
    // Prefers the user's own value, trimmed, when it has non-blank text; otherwise the seed's,
    // trimmed; otherwise the own value as it was, so a blanks-only value with no seed value stays
    // untrimmed and an absent one stays absent. Example: own "  " and seed " 555 " give "555".
    const auto elegir = [](const std::optional<QString>& propio, const std::optional<QString>& deSemilla) {
        if (propio && !propio->trimmed().isEmpty()) return std::optional<QString>(propio->trimmed());
        if (deSemilla && !deSemilla->trimmed().isEmpty()) return std::optional<QString>(deSemilla->trimmed());
        return propio;
    };
    // Only e-mail and phone are replaced; every other field is the user's own.
    UserModel completo = usuario;
    completo.correo = elegir(usuario.correo, semilla ? semilla->correo : std::nullopt);
    completo.telefono = elegir(usuario.telefono, semilla ? semilla->telefono : std::nullopt);
    return completo;
}

ErrorEstado noEncontrado(const QString& id) {
    return ErrorEstado(QStringLiteral("No existe un usuario con ID ") + id + QStringLiteral(" en la base local."));
}
}  // namespace

// _usuarios is initialised from _usuariosIniciales, which works because the header declares the
// seed list first, so it is already built when the directory copies it; reordering those members
// would read it before it exists. The API client is built from the database's current session.
UserProvider::UserProvider(AppDatabase& db, std::vector<UserModel> usuariosIniciales, QObject* padre)
    : QObject(padre),
      _db(db),
      _repositorio(db),
      _servicio(SesionActual::de(db)),
      _usuariosIniciales(std::move(usuariosIniciales)),
      _usuarios(_usuariosIniciales) {}

std::vector<UserModel> UserProvider::usuariosInicialesPorDefecto() {
    struct Semilla {
        const char* id;
        const char* usuario;
        UserRole rol;
        const char* cargo;
    };
    static constexpr Semilla kSemillas[] = {
        {"gerencia-001", "gerencia", UserRole::gerencia, "Director Ejecutivo"},
        {"calidad-001", "calidad", UserRole::controlInternoCalidad, "Directora de Control Interno y Calidad"},
        {"director-001", "director.servicios", UserRole::directorServicios, "Director de Servicios"},
        {"ingeniera-001", "ingeniera.junior", UserRole::ingenieraJunior, "Ingeniera Junior"},
        {"tecnico-001", "tecnico1", UserRole::tecnico, "Supervisor de Mantenimiento"},
        {"tecnico-002", "tecnico2", UserRole::tecnico, "Técnico"},
        {"tecnico-003", "tecnico3", UserRole::tecnico, "Técnico"},
        {"tecnico-004", "tecnico4", UserRole::tecnico, "Técnico"},
        {"superadmin-001", "", UserRole::superAdministrador, "Desarrolladora"},
    };
    std::vector<UserModel> usuarios;
    for (const Semilla& s : kSemillas) {
        UserModel u;
        u.id = QString::fromUtf8(s.id);
        u.usuario = QString::fromUtf8(s.usuario);
        u.rol = s.rol;
        u.cargo = QString::fromUtf8(s.cargo);
        // Every seed user starts active.
        u.activo = true;
        usuarios.push_back(std::move(u));
    }
    return usuarios;
}

// A failure anywhere in the read or in the completion leaves _usuarios untouched, because the new
// list is assigned only once it is whole.
void UserProvider::cargarUsuariosDesdeBaseLocal() {
    try {
        const std::vector<UserModel> guardados = _repositorio.obtenerUsuarios();
        diagnostico::escribir(diagnostico::categoria::usuarios(), kEtiqueta, QStringLiteral("usuarios en la base local: %1").arg(guardados.size()));
        // An empty table empties the directory: the seed list is not kept as a fallback once the
        // table has been read.
        if (guardados.empty()) {
            _usuarios.clear();
            Q_EMIT cambiado();
            diagnostico::escribir(diagnostico::categoria::usuarios(), kEtiqueta, QStringLiteral("la base local no tiene usuarios."));
            return;
        }
        std::vector<UserModel> completos;
        completos.reserve(guardados.size());
        for (const UserModel& u : guardados) {
            // Takes the first seed that matches by id or by user name, whichever comes first in
            // the seed list; sign-in instead tries every id before any name.
            const auto semilla = std::find_if(_usuariosIniciales.begin(), _usuariosIniciales.end(), [&](const UserModel& s) {
                return s.id == u.id || mismoUsuario(s, u);
            });
            completos.push_back(completarContacto(u, semilla == _usuariosIniciales.end() ? nullptr : &*semilla));
        }
        _usuarios = std::move(completos);
        Q_EMIT cambiado();
        diagnostico::escribir(diagnostico::categoria::usuarios(), kEtiqueta, QStringLiteral("usuarios cargados: %1").arg(_usuarios.size()));
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::usuarios(), kEtiqueta, QStringLiteral("error cargando usuarios desde la base local: ") +
                                             diagnostico::textoDeExcepcion(std::current_exception()));
    }
}

// yo watches this object across the await: if the provider was destroyed while the request ran,
// the coroutine stops without touching any member.
QCoro::Task<> UserProvider::descargarUsuariosDesdeApi() {
    QPointer<UserProvider> yo(this);
    diagnostico::escribir(diagnostico::categoria::usuarios(), kEtiquetaSync, QStringLiteral("inicio"));
    try {
        auto descarga = _servicio.obtenerUsuariosDesdeApi();
        const std::vector<UserModel> recibidos = co_await std::move(descarga);
        if (!yo) co_return;
        diagnostico::escribir(diagnostico::categoria::usuarios(), kEtiquetaSync, QStringLiteral("recibidos desde API = %1").arg(recibidos.size()));
        // Users are stored one at a time; if one store throws, the earlier ones stay written, the
        // reload is skipped and the error goes to the catch below.
        for (const UserModel& u : recibidos) _repositorio.guardarOActualizarUsuario(u);
        // The reload rebuilds the whole directory from the table, so server users also get the
        // seed contact data, and emits cambiado.
        cargarUsuariosDesdeBaseLocal();
        diagnostico::escribir(diagnostico::categoria::usuarios(), kEtiquetaSync, QStringLiteral("usuarios de la API guardados en la base local."));
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::usuarios(), kEtiquetaSync,
                              QStringLiteral("error = ") + diagnostico::textoDeExcepcion(std::current_exception()));
        // Rethrown so that a caller awaiting this task sees the failure after it has been logged.
        throw;
    }
}

// For background runs: awaits the download and swallows whatever it raises.
QCoro::Task<> UserProvider::sincronizarUsuariosDesdeApi() {
    try {
        auto descarga = descargarUsuariosDesdeApi();
        co_await std::move(descarga);
    } catch (...) {
        // Already logged by the download.
    }
}

QCoro::Task<> UserProvider::_establecerUsuarioCola(std::optional<QString> usuarioId) {
    // Delegates to the sync repository's static setter with this provider's database; nullopt
    // leaves the queue without an active user.
    return SyncPendientesRepository::establecerUsuarioActivo(&_db, std::move(usuarioId));
}

QCoro::Task<> UserProvider::iniciarSesion(UserModel usuario, MapaPermisos permisos) {
    QPointer<UserProvider> yo(this);
    // The queue changes first; if that throws, the exception leaves here and the current user,
    // cached answers and permissions stay as before.
    auto cambio = _establecerUsuarioCola(usuario.id);
    co_await std::move(cambio);
    if (!yo) co_return;

    // The seed is looked up by exact id across the whole list first, and by user name only when no
    // id matches.
    auto semilla = std::find_if(_usuariosIniciales.begin(), _usuariosIniciales.end(),
                                [&](const UserModel& s) { return s.id == usuario.id; });
    if (semilla == _usuariosIniciales.end()) {
        semilla = std::find_if(_usuariosIniciales.begin(), _usuariosIniciales.end(),
                               [&](const UserModel& s) { return mismoUsuario(s, usuario); });
    }
    // Answers cached for another user are never shown to this one.
    _olvidarConsultas(usuario.id);
    // Example: a signed-in user with id tecnico-002 and no phone gets the phone of seed
    // tecnico-002, if that seed has one.
    _usuarioActual = completarContacto(usuario, semilla == _usuariosIniciales.end() ? nullptr : &*semilla);
    _permisosActuales = permisos;
    // The same map is kept twice: _permisosActuales answers puede(), and _permisos applies it to
    // the role's checks.
    _permisos.establecerPermisosServidor(usuario.rol, permisos);
    Q_EMIT cambiado();
}

QCoro::Task<> UserProvider::cerrarSesion() {
    QPointer<UserProvider> yo(this);
    try {
        // A queue failure is caught so that sign-out always goes on to clear the local state.
        auto cambio = _establecerUsuarioCola(std::nullopt);
        co_await std::move(cambio);
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::usuarios(), QStringLiteral("USUARIO: "),
                              QStringLiteral("no se pudo actualizar el contexto de la cola al cerrar sesión: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()));
    }
    // Checked after the catch, so a destroyed provider is never touched whether the queue change
    // succeeded or not.
    if (!yo) co_return;
    // nullopt keeps no user's cached answers.
    _olvidarConsultas(std::nullopt);
    // No role and an empty map clear the server permissions installed at sign-in.
    _permisos.establecerPermisosServidor(std::nullopt, {});
    _usuarioActual.reset();
    _permisosActuales.clear();
    Q_EMIT cambiado();
}

void UserProvider::_olvidarConsultas(const std::optional<QString>& salvoUsuario) {
    try {
        ModuloDocumentoRepository(_db).eliminarConsultas(salvoUsuario);
    } catch (...) {
        // The copies stay keyed by their user, so nobody else reads them meanwhile.
        diagnostico::escribir(diagnostico::categoria::usuarios(), QStringLiteral("USUARIO: "),
                              QStringLiteral("no se pudieron borrar las consultas guardadas: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()),
                              {}, diagnostico::Nivel::aviso);
    }
}

void UserProvider::_exigirSuperAdministrador() const {
    // Throws when nobody is signed in as well as for any other role; management calls run it
    // before reading or sending anything.
    if (!_usuarioActual || _usuarioActual->rol != UserRole::superAdministrador) {
        throw ErrorEstado(QStringLiteral("Solo superAdministrador puede crear, actualizar o desactivar usuarios."));
    }
}

// Replaces the first directory entry with the same id, or appends the user at the end when none
// has it, so existing users keep their directory order.
void UserProvider::_reemplazarEnDirectorio(const UserModel& usuario) {
    const auto it = std::find_if(_usuarios.begin(), _usuarios.end(), [&](const UserModel& u) { return u.id == usuario.id; });
    if (it == _usuarios.end()) {
        _usuarios.push_back(usuario);
    } else {
        *it = usuario;
    }
}

QCoro::Task<> UserProvider::agregarUsuario(UserModel usuario) {
    QPointer<UserProvider> yo(this);
    _exigirSuperAdministrador();
    // A blank id is refused with ErrorArgumento, and an id already in the local table with
    // ErrorEstado, both before any request.
    const QString id = usuario.id.trimmed();
    if (id.isEmpty()) throw ErrorArgumento(QStringLiteral("El ID del usuario es obligatorio."));
    if (_repositorio.obtenerPorId(id)) {
        throw ErrorEstado(QStringLiteral("Ya existe el usuario con ID ") + id + QStringLiteral("."));
    }
    // What is stored afterwards is the server's reply, not the model sent, so fields the server
    // fills come from the server.
    auto envio = _servicio.guardarUsuarioEnApi(std::move(usuario));
    const UserModel guardado = co_await std::move(envio);
    if (!yo) co_return;
    // A download may have stored the new user while the request was under way: the server's
    // copy is written over it instead of failing a creation the server already made.
    _repositorio.guardarOActualizarUsuario(guardado);
    // Every directory entry with that id is dropped and the server's copy appended, so a created
    // user always ends last in the directory.
    std::erase_if(_usuarios, [&](const UserModel& u) { return u.id == guardado.id; });
    _usuarios.push_back(guardado);
    Q_EMIT cambiado();
}

QCoro::Task<> UserProvider::actualizarUsuario(UserModel usuario) {
    QPointer<UserProvider> yo(this);
    _exigirSuperAdministrador();
    if (!_repositorio.obtenerPorId(usuario.id)) throw noEncontrado(usuario.id);
    // One timestamp is taken here, and the same stamped copy is both sent and stored, so server
    // and local table agree on it.
    const UserModel sellado = usuario.copyWith({.fechaActualizacion = FechaHora::ahora()});
    auto envio = _servicio.actualizarUsuarioEnApi(sellado);
    co_await std::move(envio);
    if (!yo) co_return;
    // A false result means the server already holds the change but the local row was not written;
    // the directory is then left unchanged.
    if (!_repositorio.actualizarUsuario(sellado)) {
        throw ErrorEstado(QStringLiteral("La API actualizó el usuario ") + sellado.id +
                          QStringLiteral(", pero no fue posible actualizarlo en la base local."));
    }
    _reemplazarEnDirectorio(sellado);
    Q_EMIT cambiado();
}

QCoro::Task<> UserProvider::eliminarUsuario(QString id) {
    QPointer<UserProvider> yo(this);
    _exigirSuperAdministrador();
    const std::optional<UserModel> guardado = _repositorio.obtenerPorId(id);
    if (!guardado) throw noEncontrado(id);
    // An already inactive user ends the call with no request and no cambiado.
    if (!guardado->activo) co_return;
    auto envio = _servicio.desactivarUsuarioEnApi(id);
    co_await std::move(envio);
    if (!yo) co_return;
    // Built from the local table's copy, not the directory's, with only activo and the update time
    // changed.
    const UserModel inactivo = guardado->copyWith({.activo = false, .fechaActualizacion = FechaHora::ahora()});
    if (!_repositorio.actualizarUsuario(inactivo)) {
        throw ErrorEstado(QStringLiteral("La API desactivó el usuario ") + id +
                          QStringLiteral(", pero no fue posible actualizarlo en la base local."));
    }
    _reemplazarEnDirectorio(inactivo);
    Q_EMIT cambiado();
}

// The user must exist locally and be active; nothing is touched after the await, so this coroutine
// keeps no watch on the object's lifetime.
QCoro::Task<> UserProvider::asignarPasswordUsuario(QString passwordActual, QString passwordNueva, QString usuarioId) {
    _exigirSuperAdministrador();
    const std::optional<UserModel> guardado = _repositorio.obtenerPorId(usuarioId);
    if (!guardado) throw noEncontrado(usuarioId);
    if (!guardado->activo) throw ErrorEstado(QStringLiteral("No se puede asignar contraseña a un usuario inactivo."));
    auto envio = _servicio.asignarPasswordInicial(std::move(passwordActual), std::move(passwordNueva), std::move(usuarioId));
    co_await std::move(envio);
}

std::optional<UserModel> UserProvider::obtenerPorId(const QString& id) const {
    // Exact, untrimmed id comparison by linear search; the result is a copy, so later directory
    // changes do not alter it.
    const auto it = std::find_if(_usuarios.begin(), _usuarios.end(), [&](const UserModel& u) { return u.id == id; });
    if (it == _usuarios.end()) return std::nullopt;
    return *it;
}

std::vector<UserModel> UserProvider::usuariosParaServicios() const {
    std::vector<UserModel> r;
    for (const UserModel& u : _usuarios) {
        // Role and activo both count; an inactive technician is left out.
        const bool asignable = u.rol == UserRole::directorServicios || u.rol == UserRole::ingenieraJunior ||
                               u.rol == UserRole::tecnico || u.rol == UserRole::supervisorServicios;
        if (u.activo && asignable) r.push_back(u);
    }
    return r;
}

// Only the key's presence is tested; the value stored under it is not read.
bool UserProvider::puede(const QString& clavePermiso) const { return _permisosActuales.contains(clavePermiso); }

bool UserProvider::puedeEditarDocumentoPerfil(const QString& usuarioId) const {
    if (!_usuarioActual) return false;
    // False while nobody is signed in; otherwise true for the user's own id, or for any id when
    // the current role is superAdministrador.
    return usuarioId == _usuarioActual->id || _usuarioActual->rol == UserRole::superAdministrador;
}

// Calls the given AppPermissions check through a member pointer on the current role; with nobody
// signed in it short-circuits to false without calling it.
bool UserProvider::_actual(bool (AppPermissions::*comprobacion)(UserRole) const) const {
    return _usuarioActual && (_permisos.*comprobacion)(_usuarioActual->rol);
}

bool UserProvider::puedeVerInventarioPropio() const { return _actual(&AppPermissions::puedeVerInventarioPropio); }
bool UserProvider::puedeVerInventarioGeneral() const { return _actual(&AppPermissions::puedeVerInventarioGeneral); }
bool UserProvider::puedeVerInventariosTecnicos() const { return _actual(&AppPermissions::puedeVerInventariosTecnicos); }
bool UserProvider::puedeAdministrarInventario() const { return _actual(&AppPermissions::puedeAdministrarInventario); }
bool UserProvider::puedeAgendarServicios() const { return _actual(&AppPermissions::puedeAgendarServicios); }

}  // namespace korvan
