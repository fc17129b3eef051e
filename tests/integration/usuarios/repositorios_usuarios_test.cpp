// The local stores of users and of the remembered session.

#include "../sync/base_cola.h"

#include "database/conexion_sqlite.h"
#include "repositories/sesion_usuario_repository.h"
#include "repositories/usuario_repository.h"

using namespace korvan;
using korvan::pruebas::BaseCola;

namespace {

// Fixture on the queue test base: both stores work on the base's database `db`, and the base's
// clock `ahora` supplies the stamps that writes record.
class RepositoriosUsuarios : public BaseCola {
protected:
    // Builds a user with every contact field filled, so a test can see which of those fields a
    // later write keeps and which it clears.
    static UserModel usuario(const QString& id) {
        UserModel u;
        u.id = id;
        u.nombre = "Ana";
        u.usuario = "ana";
        u.correo = "ana@x.co";
        u.telefono = "300";
        u.pilaVigente = "2025-01";
        u.rol = UserRole::supervisorServicios;
        u.empresa = "KORVAN";
        u.cargo = "Supervisora";
        return u;
    }

    UsuarioRepository usuarios{db};
    SesionUsuarioRepository sesiones{db};
};

}  // namespace

TEST_F(RepositoriosUsuarios, UnRolGuardadoQueNoEsUnNombreSeLeeComoTecnico) {
    // Only the exact lowercase name maps to its role. A capitalized, empty or space-prefixed value
    // reads back as the technician role. Each id is "u-" plus the stored text, so the empty role
    // gets the id "u-".
    for (const char* rol : {"Gerencia", "", " gerencia", "gerencia"}) {
        db.ejecutar("INSERT INTO usuarios (id, nombre, usuario, rol, empresa, cargo, fecha_actualizacion) "
                    "VALUES (?, 'n', 'u', ?, 'e', 'c', 0)",
                    {QStringLiteral("u-") + rol, QString::fromUtf8(rol)});
    }
    QStringList roles;
    for (const UserModel& u : usuarios.obtenerUsuarios()) roles << nombreRol(u.rol);
    EXPECT_EQ(roles, (QStringList{"tecnico", "tecnico", "tecnico", "gerencia"}));  // table order
}

TEST_F(RepositoriosUsuarios, LaCopiaDelServidorConservaLosContactosQueOmite) {
    usuarios.guardarUsuario(usuario("u1"));
    // Saving an id that already exists throws ErrorBaseDatos instead of overwriting. Merging a
    // copy into an existing row is the job of guardarOActualizarUsuario below.
    EXPECT_THROW(usuarios.guardarUsuario(usuario("u1")), ErrorBaseDatos);

    UserModel servidor = usuario("u1");
    servidor.nombre = "Ana Ruiz";
    servidor.telefono.reset();     // omitted: the stored phone stays
    servidor.pilaVigente.reset();  // likewise
    servidor.correo = "";          // given empty: replaces
    servidor.fechaActualizacion.reset();
    // The merge keeps the stored value of each field left unset (nullopt) and writes each field
    // given as empty text. A copy with no timestamp is stamped with the fixture's clock.
    usuarios.guardarOActualizarUsuario(servidor);

    const UserModel leido = *usuarios.obtenerPorId("u1");
    EXPECT_EQ(leido.nombre, "Ana Ruiz");
    EXPECT_EQ(leido.telefono, "300");
    EXPECT_EQ(leido.pilaVigente, "2025-01");
    EXPECT_EQ(leido.correo, "");
    EXPECT_EQ(leido.fechaActualizacion, FechaHora::local(2025, 3, 1, 8));  // stamped when stored

    usuarios.guardarOActualizarUsuario(usuario("u2"));  // a new one is inserted
    EXPECT_EQ(usuarios.obtenerUsuarios().size(), 2u);
}

TEST_F(RepositoriosUsuarios, ActualizarEscribeCadaColumnaSoloSiExisteLaFila) {
    // With no row for the id, the update returns false and inserts nothing.
    EXPECT_FALSE(usuarios.actualizarUsuario(usuario("nadie")));
    EXPECT_TRUE(usuarios.obtenerUsuarios().empty());

    usuarios.guardarUsuario(usuario("u1"));
    UserModel cambiado = usuario("u1");
    cambiado.correo.reset();
    cambiado.activo = false;
    cambiado.rol = UserRole::logistica;
    cambiado.fechaActualizacion = FechaHora::local(2025, 3, 2, 9);
    // Unlike the server-copy merge, an update writes every column. The cleared mail becomes null,
    // so the whole row read back equals the model.
    EXPECT_TRUE(usuarios.actualizarUsuario(cambiado));
    EXPECT_EQ(usuarios.obtenerPorId("u1"), cambiado);
}

TEST_F(RepositoriosUsuarios, LaSesionRecordadaEsUnaSolaFila) {
    // An empty table reads as no session, and deleting from it does not throw.
    EXPECT_EQ(sesiones.obtenerSesion(), std::nullopt);
    sesiones.eliminarSesion();  // nothing to delete

    sesiones.guardarSesion(true, "u1");
    // The clock moves forward by 60,000,000, and the stamp below is one minute past the fixture's
    // start, so `ahora` counts microseconds.
    ahora += 60'000'000;
    sesiones.guardarSesion(false, "u2");
    // The second save overwrites the single row under the fixed id "sesion-actual" instead of
    // adding one, and takes the new user, the new flag and the new stamp.
    EXPECT_EQ(db.seleccionar(db.sesionesUsuarios()).size(), 1u);
    const auto fila = sesiones.obtenerSesion();
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->id, "sesion-actual");
    EXPECT_EQ(fila->usuarioId, "u2");
    EXPECT_FALSE(fila->recordarSesion);
    EXPECT_EQ(fila->fechaActualizacion, FechaHora::local(2025, 3, 1, 8, 1));

    sesiones.eliminarSesion();
    EXPECT_EQ(sesiones.obtenerSesion(), std::nullopt);
}
