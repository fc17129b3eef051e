// Roles and the permission checks: role defaults, and a server map that answers only for the
// role it was installed for.

#include "models/app_permissions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvan;

namespace {

using R = UserRole;

// One row of the check table: a name printed on failure, a pointer to a const AppPermissions
// member that takes a role, and the default marks. Tests call through the pointer as
// (permisos.*c.pregunta)(rol), so every row runs against the same object.
struct Comprobacion {
    const char* nombre;
    bool (AppPermissions::*pregunta)(UserRole) const;
    // One mark per role in the fixed order: tecnico, ingenieraJunior, directorServicios,
    // gerencia, controlInternoCalidad, superAdministrador, comercial, supervisorServicios,
    // logistica. "x" grants.
    const char* porDefecto;
};

// clang-format off
const std::vector<Comprobacion> kComprobaciones = {
    //                                                                              tec ing dir ger cal sup com svs log
    {"puedeVerUsuarios",                &AppPermissions::puedeVerUsuarios,               ". . x x x x . x ."},
    {"puedeVerHistorialEmpresas",       &AppPermissions::puedeVerHistorialEmpresas,      ". . x x x x x x ."},
    {"puedeVerCalibraciones",           &AppPermissions::puedeVerCalibraciones,          ". x x x x x x x x"},
    {"puedeCrearCalibraciones",         &AppPermissions::puedeCrearCalibraciones,        ". . x . x x x x ."},
    {"puedeGestionarCalibraciones",     &AppPermissions::puedeGestionarCalibraciones,    ". x x . x x . x ."},
    {"puedeEnviarALogistica",           &AppPermissions::puedeEnviarALogistica,          "x x x . x x . x ."},
    {"puedeVerLogistica",               &AppPermissions::puedeVerLogistica,              ". x x x x x . x x"},
    {"puedeGestionarLogistica",         &AppPermissions::puedeGestionarLogistica,        ". x x . x x . x x"},
    {"puedeVerCertificados",            &AppPermissions::puedeVerCertificados,           "x x x x x x . x x"},
    {"puedeEmitirCertificados",         &AppPermissions::puedeEmitirCertificados,        "x x x . x x . x ."},
    {"puedeAgendarServicios",           &AppPermissions::puedeAgendarServicios,          ". . x . x x . x ."},
    {"puedeVerAgenda",                  &AppPermissions::puedeVerAgenda,                 "x . x x x x . x ."},
    {"puedeExportarServicios",          &AppPermissions::puedeExportarServicios,         ". . x x x x . x ."},
    {"puedeResolverCorreos",            &AppPermissions::puedeResolverCorreos,           ". . x . x x . . ."},
    {"puedeVerInventarioPropio",        &AppPermissions::puedeVerInventarioPropio,       "x x x x x x . x ."},
    {"puedeAdministrarInventario",      &AppPermissions::puedeAdministrarInventario,     ". . x . x x . . ."},
    {"puedeVerInventarioGeneral",       &AppPermissions::puedeVerInventarioGeneral,      ". x x x x x . x ."},
    {"puedeVerInventariosTecnicos",     &AppPermissions::puedeVerInventariosTecnicos,    ". . x x x x . x ."},
    {"puedeGestionarLaboratorio",       &AppPermissions::puedeGestionarLaboratorio,      ". x x . x x . x ."},
    {"puedeAsignarTecnicosLaboratorio", &AppPermissions::puedeAsignarTecnicosLaboratorio, ". x x . x x . x ."},
};
// clang-format on

bool porDefecto(const Comprobacion& c, UserRole rol) { return c.porDefecto[2 * static_cast<int>(rol)] == 'x'; }

// Each TEST_F builds a fresh fixture, so a server map installed in one test never carries into the
// next. Each test starts with no map.
class Permisos : public ::testing::Test {
protected:
    // Every check for every role but `rol` still gives its default.
    void otrosRolesSinCambio(UserRole rol) const {
        // Walks all 20 checks for every role except rol, and prints the check and role names on
        // failure so a bad mark is easy to find in the table.
        for (const Comprobacion& c : kComprobaciones) {
            for (const UserRole otro : todosLosRoles()) {
                if (otro == rol) continue;
                // porDefecto reads the mark at twice the role's numeric value, because marks are
                // separated by single spaces. A role with value 3 reads index 6. The table's
                // column order must therefore follow the enum's numeric order.
                EXPECT_EQ((permisos.*c.pregunta)(otro), porDefecto(c, otro))
                    << c.nombre << " " << nombreRol(otro).toStdString();
            }
        }
    }

    AppPermissions permisos;
};

}  // namespace

TEST_F(Permisos, SinMapaCadaComprobacionDaElValorDelRol) {
    for (const Comprobacion& c : kComprobaciones) {
        for (const UserRole rol : todosLosRoles()) {
            EXPECT_EQ((permisos.*c.pregunta)(rol), porDefecto(c, rol)) << c.nombre << " " << nombreRol(rol).toStdString();
        }
    }
}

// A map answers only for its own role. Checks whose key is in the map grant. Mapped checks whose
// key is absent deny even where the default grants. Some checks ignore the map and keep the role
// default.
TEST_F(Permisos, UnMapaDelServidorSoloCambiaLasRespuestasDeSuRol) {
    permisos.establecerPermisosServidor(R::gerencia, {{"usuarios.ver", "all"}});
    EXPECT_TRUE(permisos.puedeVerUsuarios(R::gerencia));
    EXPECT_FALSE(permisos.puedeVerCertificados(R::gerencia));  // key absent: denied despite the default
    EXPECT_FALSE(permisos.puedeVerAgenda(R::gerencia));
    EXPECT_TRUE(permisos.puedeVerHistorialEmpresas(R::gerencia));  // never overridden
    EXPECT_TRUE(permisos.puedeExportarServicios(R::gerencia));
    // Installing gerencia's map must not disturb any other role, superAdministrador included.
    otrosRolesSinCambio(R::gerencia);

    // A second install replaces the first. Only one role holds a map at a time, so gerencia falls
    // back to its table defaults.
    permisos.establecerPermisosServidor(R::directorServicios, {{"agenda.ver", "all"}});
    EXPECT_TRUE(permisos.puedeVerAgenda(R::directorServicios));
    EXPECT_FALSE(permisos.puedeAgendarServicios(R::directorServicios));
    EXPECT_TRUE(permisos.puedeVerCertificados(R::gerencia));  // the previous map is gone
    otrosRolesSinCambio(R::directorServicios);
}

// Where a check demands a scope, only the exact text "all" grants. Different case or a leading
// blank denies just as "own" does. usuarios.ver needs only its key present.
TEST_F(Permisos, ElAlcanceSeComparaExactoDondeSeExige) {
    struct Caso {
        const char* alcance;
        bool esperado;
    };
    for (const Caso& caso : std::vector<Caso>{{"all", true}, {"own", false}, {"ALL", false}, {" all", false}}) {
        SCOPED_TRACE(caso.alcance);
        // Each pass reinstalls the map for the same role, so every case starts from a map that
        // holds just these three keys with the case's scope.
        permisos.establecerPermisosServidor(R::supervisorServicios,
                                                   {{"inventario_tecnico.ver", caso.alcance},
                                                    {"lab_intervencion.ejecutar", caso.alcance},
                                                    {"usuarios.ver", caso.alcance}});
        EXPECT_EQ(permisos.puedeVerInventariosTecnicos(R::supervisorServicios), caso.esperado);
        EXPECT_EQ(permisos.puedeAsignarTecnicosLaboratorio(R::supervisorServicios), caso.esperado);
        EXPECT_TRUE(permisos.puedeVerUsuarios(R::supervisorServicios));  // no scope required
    }
}

// For ingenieraJunior and supervisorServicios, no map grants inventory administration, even with
// both editar and crear at "all". Gerencia's default column has "." for
// puedeAdministrarInventario, yet the crear key alone grants it.
TEST_F(Permisos, NingunMapaDaLaAdministracionDelInventarioAIngenieraOSupervisor) {
    for (const UserRole rol : {R::ingenieraJunior, R::supervisorServicios}) {
        permisos.establecerPermisosServidor(rol, {{"inventario_general.editar", "all"},
                                                         {"inventario_general.crear", "all"}});
        EXPECT_FALSE(permisos.puedeAdministrarInventario(rol));
        EXPECT_FALSE(permisos.puedeVerInventarioGeneral(rol));  // its own key is absent
    }
    permisos.establecerPermisosServidor(R::gerencia, {{"inventario_general.crear", "all"}});
    EXPECT_TRUE(permisos.puedeAdministrarInventario(R::gerencia));
}

TEST_F(Permisos, SuperAdministradorOUnMapaVacioDejanSinMapa) {
    permisos.establecerPermisosServidor(R::tecnico, {{"usuarios.ver", "all"}});
    EXPECT_TRUE(permisos.puedeVerUsuarios(R::tecnico));

    // A map for superAdministrador is not kept. Both accessors return nullopt, tecnico's earlier
    // grant of usuarios.ver returns to its "." default, and superAdministrador keeps its "x"
    // default for puedeResolverCorreos.
    permisos.establecerPermisosServidor(R::superAdministrador, {{"usuarios.ver", "all"}});
    EXPECT_EQ(permisos.permisosServidor(), std::nullopt);
    EXPECT_EQ(permisos.rolPermisosServidor(), std::nullopt);
    EXPECT_FALSE(permisos.puedeVerUsuarios(R::tecnico));
    EXPECT_TRUE(permisos.puedeResolverCorreos(R::superAdministrador));

    permisos.establecerPermisosServidor(R::tecnico, {{"usuarios.ver", "all"}});
    // An empty map also clears the installed one. Tecnico's puedeVerCertificados goes back to its
    // "x" default even though the previous map lacked that key.
    permisos.establecerPermisosServidor(R::tecnico, {});
    EXPECT_EQ(permisos.permisosServidor(), std::nullopt);
    EXPECT_TRUE(permisos.puedeVerCertificados(R::tecnico));
}

TEST(Roles, NombresEtiquetasYFormaDeTexto) {
    QStringList nombres;
    for (const UserRole rol : todosLosRoles()) {
        nombres << nombreRol(rol);
        EXPECT_EQ(rolDesdeNombre(nombreRol(rol)), rol);
    }
    EXPECT_EQ(nombres, (QStringList{"tecnico", "ingenieraJunior", "directorServicios", "gerencia", "controlInternoCalidad",
                                    "superAdministrador", "comercial", "supervisorServicios", "logistica"}));
    EXPECT_EQ(rolDesdeNombre("Tecnico"), std::nullopt);
    EXPECT_EQ(rolDesdeNombre(" tecnico"), std::nullopt);
    EXPECT_EQ(textoRol(R::logistica), "UserRole.logistica");
    EXPECT_EQ(etiquetaRol(R::superAdministrador), "Superadministrador");
    EXPECT_EQ(etiquetaRol(R::logistica), "Logística");
}
