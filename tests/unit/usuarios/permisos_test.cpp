// Roles and the permission checks: role defaults, and a server map that answers only for the
// role it was installed for.

#include "models/app_permissions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvan;

namespace {

using R = UserRole;

struct Comprobacion {
    const char* nombre;
    bool (*pregunta)(UserRole);
    // One mark per role in the fixed order: tecnico, ingenieraJunior, directorServicios,
    // gerencia, controlInternoCalidad, superAdministrador, comercial, supervisorServicios,
    // logistica. "x" grants.
    const char* porDefecto;
};

// clang-format off
const std::vector<Comprobacion> kComprobaciones = {
    //                                                                              tec ing dir ger cal sup com svs log
    {"puedeVerUsuarios",                AppPermissions::puedeVerUsuarios,                ". . x x x x . x ."},
    {"puedeVerHistorialEmpresas",       AppPermissions::puedeVerHistorialEmpresas,       ". . x x x x x x ."},
    {"puedeVerCalibraciones",           AppPermissions::puedeVerCalibraciones,           ". x x x x x x x x"},
    {"puedeCrearCalibraciones",         AppPermissions::puedeCrearCalibraciones,         ". . x . x x x x ."},
    {"puedeGestionarCalibraciones",     AppPermissions::puedeGestionarCalibraciones,     ". x x . x x . x ."},
    {"puedeEnviarALogistica",           AppPermissions::puedeEnviarALogistica,           "x x x . x x . x ."},
    {"puedeVerLogistica",               AppPermissions::puedeVerLogistica,               ". x x x x x . x x"},
    {"puedeGestionarLogistica",         AppPermissions::puedeGestionarLogistica,         ". x x . x x . x x"},
    {"puedeVerCertificados",            AppPermissions::puedeVerCertificados,            "x x x x x x . x x"},
    {"puedeEmitirCertificados",         AppPermissions::puedeEmitirCertificados,         "x x x . x x . x ."},
    {"puedeAgendarServicios",           AppPermissions::puedeAgendarServicios,           ". . x . x x . x ."},
    {"puedeVerAgenda",                  AppPermissions::puedeVerAgenda,                  "x . x x x x . x ."},
    {"puedeExportarServicios",          AppPermissions::puedeExportarServicios,          ". . x x x x . x ."},
    {"puedeResolverCorreos",            AppPermissions::puedeResolverCorreos,            ". . x . x x . . ."},
    {"puedeVerInventarioPropio",        AppPermissions::puedeVerInventarioPropio,        "x x x x x x . x ."},
    {"puedeAdministrarInventario",      AppPermissions::puedeAdministrarInventario,      ". . x . x x . . ."},
    {"puedeVerInventarioGeneral",       AppPermissions::puedeVerInventarioGeneral,       ". x x x x x . x ."},
    {"puedeVerInventariosTecnicos",     AppPermissions::puedeVerInventariosTecnicos,     ". . x x x x . x ."},
    {"puedeGestionarLaboratorio",       AppPermissions::puedeGestionarLaboratorio,       ". x x . x x . x ."},
    {"puedeAsignarTecnicosLaboratorio", AppPermissions::puedeAsignarTecnicosLaboratorio, ". x x . x x . x ."},
};
// clang-format on

bool porDefecto(const Comprobacion& c, UserRole rol) { return c.porDefecto[2 * static_cast<int>(rol)] == 'x'; }

class Permisos : public ::testing::Test {
protected:
    void TearDown() override { AppPermissions::establecerPermisosServidor(std::nullopt, {}); }

    // Every check for every role but `rol` still gives its default.
    static void otrosRolesSinCambio(UserRole rol) {
        for (const Comprobacion& c : kComprobaciones) {
            for (const UserRole otro : todosLosRoles()) {
                if (otro == rol) continue;
                EXPECT_EQ(c.pregunta(otro), porDefecto(c, otro)) << c.nombre << " " << nombreRol(otro).toStdString();
            }
        }
    }
};

}  // namespace

TEST_F(Permisos, SinMapaCadaComprobacionDaElValorDelRol) {
    for (const Comprobacion& c : kComprobaciones) {
        for (const UserRole rol : todosLosRoles()) {
            EXPECT_EQ(c.pregunta(rol), porDefecto(c, rol)) << c.nombre << " " << nombreRol(rol).toStdString();
        }
    }
}

TEST_F(Permisos, UnMapaDelServidorSoloCambiaLasRespuestasDeSuRol) {
    AppPermissions::establecerPermisosServidor(R::gerencia, {{"usuarios.ver", "all"}});
    EXPECT_TRUE(AppPermissions::puedeVerUsuarios(R::gerencia));
    EXPECT_FALSE(AppPermissions::puedeVerCertificados(R::gerencia));  // key absent: denied despite the default
    EXPECT_FALSE(AppPermissions::puedeVerAgenda(R::gerencia));
    EXPECT_TRUE(AppPermissions::puedeVerHistorialEmpresas(R::gerencia));  // never overridden
    EXPECT_TRUE(AppPermissions::puedeExportarServicios(R::gerencia));
    otrosRolesSinCambio(R::gerencia);

    AppPermissions::establecerPermisosServidor(R::directorServicios, {{"agenda.ver", "all"}});
    EXPECT_TRUE(AppPermissions::puedeVerAgenda(R::directorServicios));
    EXPECT_FALSE(AppPermissions::puedeAgendarServicios(R::directorServicios));
    EXPECT_TRUE(AppPermissions::puedeVerCertificados(R::gerencia));  // the previous map is gone
    otrosRolesSinCambio(R::directorServicios);
}

TEST_F(Permisos, ElAlcanceSeComparaExactoDondeSeExige) {
    struct Caso {
        const char* alcance;
        bool esperado;
    };
    for (const Caso& caso : std::vector<Caso>{{"all", true}, {"own", false}, {"ALL", false}, {" all", false}}) {
        SCOPED_TRACE(caso.alcance);
        AppPermissions::establecerPermisosServidor(R::supervisorServicios,
                                                   {{"inventario_tecnico.ver", caso.alcance},
                                                    {"lab_intervencion.ejecutar", caso.alcance},
                                                    {"usuarios.ver", caso.alcance}});
        EXPECT_EQ(AppPermissions::puedeVerInventariosTecnicos(R::supervisorServicios), caso.esperado);
        EXPECT_EQ(AppPermissions::puedeAsignarTecnicosLaboratorio(R::supervisorServicios), caso.esperado);
        EXPECT_TRUE(AppPermissions::puedeVerUsuarios(R::supervisorServicios));  // no scope required
    }
}

TEST_F(Permisos, NingunMapaDaLaAdministracionDelInventarioAIngenieraOSupervisor) {
    for (const UserRole rol : {R::ingenieraJunior, R::supervisorServicios}) {
        AppPermissions::establecerPermisosServidor(rol, {{"inventario_general.editar", "all"},
                                                         {"inventario_general.crear", "all"}});
        EXPECT_FALSE(AppPermissions::puedeAdministrarInventario(rol));
        EXPECT_FALSE(AppPermissions::puedeVerInventarioGeneral(rol));  // its own key is absent
    }
    AppPermissions::establecerPermisosServidor(R::gerencia, {{"inventario_general.crear", "all"}});
    EXPECT_TRUE(AppPermissions::puedeAdministrarInventario(R::gerencia));
}

TEST_F(Permisos, SuperAdministradorOUnMapaVacioDejanSinMapa) {
    AppPermissions::establecerPermisosServidor(R::tecnico, {{"usuarios.ver", "all"}});
    EXPECT_TRUE(AppPermissions::puedeVerUsuarios(R::tecnico));

    AppPermissions::establecerPermisosServidor(R::superAdministrador, {{"usuarios.ver", "all"}});
    EXPECT_EQ(AppPermissions::permisosServidor(), std::nullopt);
    EXPECT_EQ(AppPermissions::rolPermisosServidor(), std::nullopt);
    EXPECT_FALSE(AppPermissions::puedeVerUsuarios(R::tecnico));
    EXPECT_TRUE(AppPermissions::puedeResolverCorreos(R::superAdministrador));

    AppPermissions::establecerPermisosServidor(R::tecnico, {{"usuarios.ver", "all"}});
    AppPermissions::establecerPermisosServidor(R::tecnico, {});
    EXPECT_EQ(AppPermissions::permisosServidor(), std::nullopt);
    EXPECT_TRUE(AppPermissions::puedeVerCertificados(R::tecnico));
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
