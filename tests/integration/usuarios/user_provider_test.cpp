// The user directory, the signed-in user and user management.

#include "base_usuarios.h"

#include "providers/user_provider.h"
#include "cola/contexto_sincronizacion.h"
#include "repositories/usuario_repository.h"

#include <QSignalSpy>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Builds a user whose display name is derived from the id and who has no phone, mail or pila
// value, so any contact data that shows up later comes from a seed or a stored row.
UserModel usuario(const QString& id, const QString& nombreUsuario, UserRole rol = UserRole::tecnico) {
    UserModel u;
    u.id = id;
    u.nombre = QStringLiteral("Nombre ") + id;
    u.usuario = nombreUsuario;
    u.rol = rol;
    u.empresa = "KORVAN";
    u.cargo = "Técnico";
    return u;
}

// The API map plus a fixed server timestamp. A stored copy that came from the server can then be
// told apart from one stamped with the local clock.
Json mapaServidor(const UserModel& u) {
    Json m = u.aMapaApi();
    m["fecha_actualizacion"] = "2025-02-01 10:00:00";
    return m;
}

class UserProviderTest : public BaseUsuarios {
protected:
    // Two seed users with contact data of their own.
    static std::vector<UserModel> semillas() {
        // The leading and trailing spaces in this phone test the trimming: a match on this seed
        // yields "3001", not " 3001 ".
        UserModel uno = usuario("tecnico-003", "tecnico3");
        uno.telefono = " 3001 ";
        uno.correo = "tres@korvan.co";
        UserModel dos = usuario("tecnico-004", "tecnico4");
        dos.telefono = "3002";
        // A seed user with an empty user name. The ids check shows it still appears in the
        // built-in directory.
        UserModel sinNombreDeUsuario = usuario("superadmin-001", "");
        sinNombreDeUsuario.telefono = "3003";
        return {uno, dos, sinNombreDeUsuario};
    }

    // A user of the local table (the user's contact data as given).
    void guardar(const UserModel& u) { repositorio.guardarOActualizarUsuario(u); }

    // Ids of the provider's in-memory directory, in the order the provider keeps them.
    QStringList ids() const {
        QStringList r;
        for (const UserModel& u : proveedor->usuarios()) r << u.id;
        return r;
    }

    // Signs in as the fixed user "yo-001" with the given role and permission map, and waits for
    // the login to finish.
    void iniciarComo(UserRole rol, MapaPermisos permisos = {}) {
        runSync(proveedor->iniciarSesion(usuario("yo-001", "yo", rol), std::move(permisos)));
    }

    // The queue's context row cannot be written.
    void bloquearContextoCola() {
        // The two triggers abort every insert into and update of the queue's context table, so any
        // write of the active user fails. TearDown drops them again.
        db.ejecutar("CREATE TRIGGER falla_i BEFORE INSERT ON korvan_contexto BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
        db.ejecutar("CREATE TRIGGER falla_u BEFORE UPDATE ON korvan_contexto BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    }

    void TearDown() override {
        db.ejecutar("DROP TRIGGER IF EXISTS falla_i");
        db.ejecutar("DROP TRIGGER IF EXISTS falla_u");
        // The provider is destroyed explicitly after the triggers are gone and before the base
        // teardown runs.
        proveedor.reset();
        BaseUsuarios::TearDown();
    }

    UsuarioRepository repositorio{db};
    // A provider built with the three users above as its seed. Until a load replaces it, its
    // directory is exactly those three users.
    std::unique_ptr<UserProvider> proveedor = std::make_unique<UserProvider>(db, semillas());
};

}  // namespace

TEST_F(UserProviderTest, DirectorioDeSemillaLuegoBaseLocalLuegoServidor) {
    // Built without seeds, the provider falls back to its built-in directory, listed below in its
    // own order.
    UserProvider conSemillaPropia(db);
    QStringList semilla;
    for (const UserModel& u : conSemillaPropia.usuarios()) semilla << u.id + u' ' + u.usuario;
    EXPECT_EQ(semilla, (QStringList{"gerencia-001 gerencia", "calidad-001 calidad", "director-001 director.servicios",
                                    "ingeniera-001 ingeniera.junior", "tecnico-001 tecnico1", "tecnico-002 tecnico2",
                                    "tecnico-003 tecnico3", "tecnico-004 tecnico4", "superadmin-001 "}));
    for (const UserModel& u : conSemillaPropia.usuarios()) {
        EXPECT_TRUE(u.activo);
        EXPECT_FALSE(u.correo);  // no contact data is built in
    }

    QSignalSpy avisos(proveedor.get(), &UserProvider::cambiado);
    // Loading from an empty table replaces the seed directory with nothing and emits `cambiado`
    // once.
    proveedor->cargarUsuariosDesdeBaseLocal();
    EXPECT_TRUE(proveedor->usuarios().empty());  // an empty table empties the directory
    EXPECT_EQ(avisos.count(), 1);

    responder("GET", "/usuarios.php",
              {{"status", "ok"}, {"data", {mapaServidor(usuario("b-1", "b")), mapaServidor(usuario("a-1", "a"))}}});
    runSync(proveedor->sincronizarUsuariosDesdeApi());
    // The downloaded users keep the server's order, b-1 before a-1, and are also written to the
    // local table.
    EXPECT_EQ(ids(), (QStringList{"b-1", "a-1"}));
    EXPECT_EQ(repositorio.obtenerUsuarios().size(), 2u);
    EXPECT_TRUE(registro().contains("SYNC USUARIOS: recibidos desde API = 2"));

    // A failed download raises nothing and keeps the directory.
    api.responder("GET", "/usuarios.php", RespuestaGuion::json(500, R"({"status":"error","message":"caído"})"));
    // With a 500 answer, the sync catches the ApiException, logs it and keeps the downloaded
    // directory.
    runSync(proveedor->sincronizarUsuariosDesdeApi());
    EXPECT_EQ(ids(), (QStringList{"b-1", "a-1"}));
    EXPECT_TRUE(registro().contains("SYNC USUARIOS: error = ApiException (500): caído"));
}

TEST_F(UserProviderTest, ElContactoQueFaltaSeTomaDeLaSemilla) {
    // Same id as the second seed but a different user name: the id alone is enough to match.
    UserModel sinTelefono = usuario("tecnico-004", "otro");
    // The user name matches the second seed only after trimming and ignoring case. The blank phone
    // counts as missing, so the seed's "3002" is used.
    UserModel telefonoEnBlanco = usuario("x-1", " TECNICO4 ");
    telefonoEnBlanco.telefono = "   ";
    UserModel conTelefono = usuario("tecnico-003", "tecnico3");
    conTelefono.telefono = " 3109 ";
    // Its id names the second seed user, its user name the first one.
    UserModel ambos = usuario("tecnico-004", "tecnico3");
    guardar(sinTelefono);
    guardar(telefonoEnBlanco);
    guardar(conTelefono);
    // A blank user name matches no seed by name, and the id matches none either, so no phone is
    // filled in.
    guardar(usuario("x-2", " "));  // no user name: matches no seed user by name

    proveedor->cargarUsuariosDesdeBaseLocal();
    EXPECT_EQ(proveedor->obtenerPorId("tecnico-004")->telefono, "3002");
    // The first seed has no phone in the fixture setup, so this "3002" comes from the second seed,
    // which x-1 matches by user name.
    EXPECT_EQ(proveedor->obtenerPorId("x-1")->telefono, "3002");
    EXPECT_EQ(proveedor->obtenerPorId("tecnico-003")->telefono, "3109");  // its own, trimmed
    EXPECT_EQ(proveedor->obtenerPorId("tecnico-003")->correo, "tres@korvan.co");
    // The mail is taken only from the matched seed. The second seed has none, so x-1 stays without
    // mail.
    EXPECT_EQ(proveedor->obtenerPorId("x-1")->correo, std::nullopt);
    EXPECT_EQ(proveedor->obtenerPorId("x-2")->telefono, std::nullopt);
    // The filled-in contacts exist only in the provider's directory. The row on disk keeps its
    // null phone.
    EXPECT_EQ(repositorio.obtenerPorId("tecnico-004")->telefono, std::nullopt);  // the table is not changed

    // The local load takes the first seed user matching by id or user name; the login the one
    // with the same id first.
    guardar(ambos);
    // The row for tecnico-004 now has user name tecnico3. In seed order the first seed matches it
    // by name before the second matches it by id, so the load gives "3001".
    proveedor->cargarUsuariosDesdeBaseLocal();
    EXPECT_EQ(proveedor->obtenerPorId("tecnico-004")->telefono, "3001");
    // At login an id match takes priority over a name match, so the same user gets the second
    // seed's "3002".
    runSync(proveedor->iniciarSesion(ambos, {}));
    EXPECT_EQ(proveedor->usuarioActual()->telefono, "3002");
}

TEST_F(UserProviderTest, IniciarYCerrarSesion) {
    QSignalSpy avisos(proveedor.get(), &UserProvider::cambiado);
    runSync(proveedor->iniciarSesion(usuario("sup-1", "sup", UserRole::supervisorServicios),
                                     {{"usuarios.ver", "all"}, {"dispositivos.retirar", "propios"}}));
    // Login writes the active user id into the queue's context, alongside the in-memory current
    // user.
    EXPECT_EQ(ContextoSincronizacion::de(db).usuarioActivo(), "sup-1");
    EXPECT_EQ(proveedor->usuarioActual()->id, "sup-1");
    EXPECT_EQ(proveedor->permisos().rolPermisosServidor(), UserRole::supervisorServicios);
    // With a server map present, certificate access follows the map, which lacks that key, and not
    // the role's defaults.
    EXPECT_FALSE(proveedor->permisos().puedeVerCertificados(UserRole::supervisorServicios));  // the map decides
    EXPECT_TRUE(proveedor->puede("dispositivos.retirar"));
    EXPECT_FALSE(proveedor->puede("agenda.ver"));
    // The inventory checks follow the map: one entry allows the own inventory, and nothing in the
    // map allows the general one.
    EXPECT_TRUE(proveedor->puedeVerInventarioPropio());
    EXPECT_FALSE(proveedor->puedeVerInventarioGeneral());  // not in the map
    EXPECT_EQ(avisos.count(), 1);

    // A superAdministrador keeps the role defaults, but its own map still answers `puede`.
    runSync(proveedor->iniciarSesion(usuario("sa-1", "sa", UserRole::superAdministrador), {{"dispositivos.retirar", "all"}}));
    // For this role no server map is kept as the permission source, so the role defaults apply.
    // `puede` still reads the map passed in.
    EXPECT_EQ(proveedor->permisos().permisosServidor(), std::nullopt);
    EXPECT_TRUE(proveedor->puede("dispositivos.retirar"));
    EXPECT_TRUE(proveedor->puedeAdministrarInventario());

    runSync(proveedor->cerrarSesion());
    EXPECT_EQ(ContextoSincronizacion::de(db).usuarioActivo(), std::nullopt);
    EXPECT_EQ(proveedor->usuarioActual(), std::nullopt);
    EXPECT_TRUE(proveedor->permisosActuales().isEmpty());
    EXPECT_FALSE(proveedor->puede("dispositivos.retirar"));
    EXPECT_FALSE(proveedor->puedeVerInventarioPropio());
    EXPECT_FALSE(proveedor->puedeEditarDocumentoPerfil("sa-1"));
    // Logout clears the user, the permissions and the context, but the three-seed directory stays
    // loaded.
    EXPECT_EQ(proveedor->usuarios().size(), 3u);  // the directory stays
    // One `cambiado` for each login and one for the logout.
    EXPECT_EQ(avisos.count(), 3);
}

TEST_F(UserProviderTest, SinContextoDeColaNoSeIniciaSesionPeroSiSeCierra) {
    iniciarComo(UserRole::gerencia, {{"usuarios.ver", "all"}});
    bloquearContextoCola();

    // The context write fails, so the login throws and leaves the previous user and role in place.
    // The context is written before the in-memory state changes.
    EXPECT_NE(errorDe(proveedor->iniciarSesion(usuario("otro", "otro", UserRole::tecnico), {{"agenda.ver", "all"}})), "");
    EXPECT_EQ(proveedor->usuarioActual()->id, "yo-001");  // nothing changed
    EXPECT_EQ(proveedor->permisos().rolPermisosServidor(), UserRole::gerencia);

    // Logout does not depend on the context write: it logs the failure and still clears the
    // session in memory.
    runSync(proveedor->cerrarSesion());  // raises nothing
    EXPECT_EQ(proveedor->usuarioActual(), std::nullopt);
    EXPECT_EQ(proveedor->permisos().permisosServidor(), std::nullopt);
    bool registrado = false;
    for (const QString& l : registro()) {
        // The log masking takes "sesión:" for a secret's label and hides the first word after it.
        registrado |= l.startsWith("USUARIO: no se pudo actualizar el contexto de la cola al cerrar sesión") &&
                      l.endsWith("disco lleno (código 1811)");
    }
    // The prefix and suffix are checked apart because the masking rewrites the text between them.
    EXPECT_TRUE(registrado) << registro().join("\n").toStdString();
}

TEST_F(UserProviderTest, DocumentosDePerfilYUsuariosAsignables) {
    guardar(usuario("t-1", "t1", UserRole::tecnico));
    guardar(usuario("g-1", "g1", UserRole::gerencia));
    UserModel inactivo = usuario("t-2", "t2", UserRole::tecnico);
    inactivo.activo = false;
    guardar(inactivo);
    guardar(usuario("s-1", "s1", UserRole::supervisorServicios));
    guardar(usuario("i-1", "i1", UserRole::ingenieraJunior));
    guardar(usuario("d-1", "d1", UserRole::directorServicios));
    // The load replaces the seeds with the six stored users, keeping table order.
    proveedor->cargarUsuariosDesdeBaseLocal();
    QStringList asignables;
    for (const UserModel& u : proveedor->usuariosParaServicios()) asignables << u.id;
    // Assignable users are the active ones of the technician, supervisor, junior engineer and
    // director roles, in directory order. The inactive technician and the gerencia user are left
    // out.
    EXPECT_EQ(asignables, (QStringList{"t-1", "s-1", "i-1", "d-1"}));

    iniciarComo(UserRole::tecnico);
    EXPECT_TRUE(proveedor->puedeEditarDocumentoPerfil("yo-001"));
    // A technician may edit only its own profile documents. The superAdministrador below may edit
    // anyone's.
    EXPECT_FALSE(proveedor->puedeEditarDocumentoPerfil("t-1"));
    iniciarComo(UserRole::superAdministrador);
    EXPECT_TRUE(proveedor->puedeEditarDocumentoPerfil("t-1"));
}

TEST_F(UserProviderTest, LaGestionEsSoloDelSuperAdministradorYSeCompruebaAntesDeEnviar) {
    guardar(usuario("t-1", "t1"));
    const QString error = "Bad state: Solo superAdministrador puede crear, actualizar o desactivar usuarios.";
    // First with no session, then as gerencia. Every management call fails with the same role
    // error before any request is sent or any row is written.
    for (const std::optional<UserRole>& rol : {std::optional<UserRole>(), std::optional(UserRole::gerencia)}) {
        if (rol) iniciarComo(*rol);
        EXPECT_EQ(errorDe(proveedor->agregarUsuario(usuario("t-9", "t9"))), error);
        EXPECT_EQ(errorDe(proveedor->actualizarUsuario(usuario("t-1", "t1"))), error);
        EXPECT_EQ(errorDe(proveedor->eliminarUsuario("t-1")), error);
        EXPECT_EQ(errorDe(proveedor->asignarPasswordUsuario("a", "Nueva12345", "t-1")), error);
    }
    EXPECT_EQ(api.cuantas(), 0u);
    EXPECT_EQ(repositorio.obtenerUsuarios().size(), 1u);
}

TEST_F(UserProviderTest, AgregarUsuarioGuardaLaCopiaDelServidor) {
    iniciarComo(UserRole::superAdministrador);
    guardar(usuario("t-1", "t1"));
    proveedor->cargarUsuariosDesdeBaseLocal();
    // The id is trimmed before the duplicate check, so " t-1 " collides with the stored t-1. A
    // blank id is rejected outright.
    EXPECT_EQ(errorDe(proveedor->agregarUsuario(usuario(" t-1 ", "t1"))), "Bad state: Ya existe el usuario con ID t-1.");
    EXPECT_EQ(errorDe(proveedor->agregarUsuario(usuario("  ", "x"))), "Invalid argument(s): El ID del usuario es obligatorio.");
    EXPECT_EQ(api.cuantas(), 0u);

    UserModel copia = usuario("t-2", "t2");
    copia.nombre = "Nombre del servidor";
    responder("POST", "/usuarios.php", {{"status", "ok"}, {"data", mapaServidor(copia)}});
    QSignalSpy avisos(proveedor.get(), &UserProvider::cambiado);
    // The stored row and the directory take the server's returned copy, with its name, not the
    // model that was sent. The user is added after t-1, and `cambiado` is emitted once.
    runSync(proveedor->agregarUsuario(usuario("t-2", "t2")));
    EXPECT_EQ(repositorio.obtenerPorId("t-2")->nombre, "Nombre del servidor");
    EXPECT_EQ(ids(), (QStringList{"t-1", "t-2"}));
    EXPECT_EQ(proveedor->obtenerPorId("t-2")->nombre, "Nombre del servidor");
    EXPECT_EQ(avisos.count(), 1);

    // A failed request writes nothing.
    responder("POST", "/usuarios.php", {{"status", "error"}, {"message", "No"}}, 422);
    // The 422 ApiException reaches the caller unchanged, and neither the table nor the directory
    // gains t-3.
    EXPECT_EQ(errorDe(proveedor->agregarUsuario(usuario("t-3", "t3"))), "ApiException (422): No");
    EXPECT_EQ(repositorio.obtenerPorId("t-3"), std::nullopt);
    EXPECT_EQ(ids(), (QStringList{"t-1", "t-2"}));
}

TEST_F(UserProviderTest, UnaDescargaDuranteLaCreacionNoConvierteElExitoEnError) {
    iniciarComo(UserRole::superAdministrador);
    RespuestaGuion retenida = RespuestaGuion::json(200, Json{{"status", "ok"}, {"data", mapaServidor(usuario("t-5", "t5"))}}.dump());
    // The scripted answer is held until `api.liberar()`, so a local write can happen while the
    // creation waits on the request.
    retenida.esperarLiberacion = true;
    api.responder("POST", "/usuarios.php", retenida);

    QCoro::Task<> creacion = proveedor->agregarUsuario(usuario("t-5", "t5"));
    // Waits until the POST has actually been issued before writing the competing row.
    ASSERT_TRUE(esperarCondicion([&] { return api.cuantas() > 0; }));
    guardar(usuario("t-5", "t5"));  // the central download stored the new user meanwhile
    // Releasing the held answer lets the creation finish after a row for t-5 already exists.
    api.liberar();

    // The creation does not fail on the existing row. It overwrites that row with the server copy,
    // whose server timestamp is checked below, and the directory holds t-5 only once.
    EXPECT_EQ(errorDe(std::move(creacion)), "");
    EXPECT_EQ(repositorio.obtenerPorId("t-5")->fechaActualizacion, FechaHora::local(2025, 2, 1, 10));  // the server copy
    EXPECT_EQ(ids().count("t-5"), 1);
}

TEST_F(UserProviderTest, ActualizarDesactivarYAsignarContrasena) {
    iniciarComo(UserRole::superAdministrador);
    guardar(usuario("t-1", "t1"));
    proveedor->cargarUsuariosDesdeBaseLocal();
    const QString noExiste = "Bad state: No existe un usuario con ID t-9 en la base local.";
    // All three calls check the local table first, so an unknown id fails without any request.
    EXPECT_EQ(errorDe(proveedor->actualizarUsuario(usuario("t-9", "t9"))), noExiste);
    EXPECT_EQ(errorDe(proveedor->eliminarUsuario("t-9")), noExiste);
    EXPECT_EQ(errorDe(proveedor->asignarPasswordUsuario("a", "b", "t-9")), noExiste);
    EXPECT_EQ(api.cuantas(), 0u);

    responder("PUT", "/usuarios.php", {{"status", "ok"}});
    responder("DELETE", "/usuarios.php", {{"status", "ok"}});
    responder("POST", "/auth_set_password.php", {{"status", "ok"}});

    UserModel cambiado = usuario("t-1", "t1");
    cambiado.telefono = "";  // a cleared phone is sent and stored as empty text
    // The update sends PUT and stores the empty phone as empty text, not null. The row is stamped
    // with the clock, and the signed-in user is unchanged.
    runSync(proveedor->actualizarUsuario(cambiado));
    EXPECT_EQ(api.peticionesA("/usuarios.php").back().metodo, "PUT");
    EXPECT_EQ(repositorio.obtenerPorId("t-1")->telefono, "");
    EXPECT_EQ(proveedor->obtenerPorId("t-1")->fechaActualizacion, FechaHora::local(2025, 3, 1, 8));
    EXPECT_EQ(proveedor->usuarioActual()->id, "yo-001");

    // One hour in microseconds. The deactivation stamp below is one hour later than the update's
    // stamp.
    ahora += 3'600'000'000;
    runSync(proveedor->eliminarUsuario("t-1"));
    EXPECT_EQ(api.peticionesA("/usuarios.php").back().metodo, "DELETE");
    EXPECT_FALSE(repositorio.obtenerPorId("t-1")->activo);
    EXPECT_FALSE(proveedor->obtenerPorId("t-1")->activo);
    // Deactivation keeps the row but sets it inactive, both on disk and in the directory.
    EXPECT_EQ(repositorio.obtenerPorId("t-1")->fechaActualizacion, FechaHora::local(2025, 3, 1, 9));

    // An inactive user: no request for a deactivation, and no password.
    const std::size_t antes = api.cuantas();
    // Deactivating a user who is already inactive returns without a request, and a password cannot
    // be set for an inactive user. The request count is unchanged.
    runSync(proveedor->eliminarUsuario("t-1"));
    EXPECT_EQ(errorDe(proveedor->asignarPasswordUsuario("a", "Nueva12345", "t-1")),
              "Bad state: No se puede asignar contraseña a un usuario inactivo.");
    EXPECT_EQ(api.cuantas(), antes);

    guardar(usuario("t-2", "t2"));
    // An active, locally stored user gets exactly one request to the password endpoint.
    runSync(proveedor->asignarPasswordUsuario("Actual", "Nueva12345", "t-2"));
    EXPECT_EQ(api.peticionesA("/auth_set_password.php").size(), 1u);
}
