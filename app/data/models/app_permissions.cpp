#include "models/app_permissions.h"

namespace korvan {

namespace {
using R = UserRole;

struct PermisosInstalados {
    std::optional<MapaPermisos> mapa;
    std::optional<UserRole> rol;
};

PermisosInstalados& instalados() {
    static PermisosInstalados valor;
    return valor;
}

bool entre(UserRole rol, std::initializer_list<UserRole> roles) {
    for (const UserRole r : roles) {
        if (r == rol) return true;
    }
    return false;
}
}  // namespace

void AppPermissions::establecerPermisosServidor(std::optional<UserRole> rol, const MapaPermisos& mapa) {
    if (!rol || mapa.isEmpty() || *rol == R::superAdministrador) {
        instalados() = {};
        return;
    }
    instalados() = {mapa, rol};
}

const std::optional<MapaPermisos>& AppPermissions::permisosServidor() { return instalados().mapa; }
const std::optional<UserRole>& AppPermissions::rolPermisosServidor() { return instalados().rol; }

bool AppPermissions::_srv(UserRole rol, bool porDefecto, std::initializer_list<const char*> claves,
                          const char* alcance) {
    const PermisosInstalados& p = instalados();
    if (!p.mapa || p.rol != rol) return porDefecto;
    for (const char* clave : claves) {
        const auto it = p.mapa->constFind(QLatin1String(clave));
        if (it == p.mapa->constEnd()) continue;
        if (!alcance || *it == QLatin1String(alcance)) return true;
    }
    return false;
}

bool AppPermissions::puedeVerUsuarios(UserRole rol) {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia,
                               R::supervisorServicios});
    return _srv(rol, d, {"usuarios.ver"});
}

bool AppPermissions::puedeVerHistorialEmpresas(UserRole rol) {
    return entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia,
                       R::supervisorServicios, R::comercial});
}

bool AppPermissions::puedeVerCalibraciones(UserRole rol) {
    return _srv(rol, rol != R::tecnico, {"calibracion_acreditada.ver"});
}

bool AppPermissions::puedeCrearCalibraciones(UserRole rol) {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::comercial,
                               R::supervisorServicios});
    return _srv(rol, d, {"calibracion_acreditada.crear"});
}

bool AppPermissions::puedeGestionarCalibraciones(UserRole rol) {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios,
                               R::ingenieraJunior, R::supervisorServicios});
    return _srv(rol, d, {"calibracion_acreditada.gestionar"});
}

bool AppPermissions::puedeEnviarALogistica(UserRole rol) {
    return entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::ingenieraJunior,
                       R::supervisorServicios, R::tecnico});
}

bool AppPermissions::puedeVerLogistica(UserRole rol) {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia,
                               R::supervisorServicios, R::ingenieraJunior, R::logistica});
    return _srv(rol, d, {"entrega.ver"});
}

bool AppPermissions::puedeGestionarLogistica(UserRole rol) {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios,
                               R::ingenieraJunior, R::logistica, R::supervisorServicios});
    return _srv(rol, d, {"entrega.registrar"});
}

bool AppPermissions::puedeVerCertificados(UserRole rol) {
    return _srv(rol, rol != R::comercial, {"certificados.ver"});
}

bool AppPermissions::puedeEmitirCertificados(UserRole rol) {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios,
                               R::ingenieraJunior, R::tecnico, R::supervisorServicios});
    return _srv(rol, d, {"certificados.emitir"});
}

bool AppPermissions::puedeAgendarServicios(UserRole rol) {
    const bool d =
        entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::supervisorServicios});
    return _srv(rol, d, {"agenda.programar"});
}

bool AppPermissions::puedeVerAgenda(UserRole rol) {
    const bool d = puedeAgendarServicios(rol) || entre(rol, {R::gerencia, R::tecnico});
    return _srv(rol, d, {"agenda.ver", "agenda.programar"});
}

bool AppPermissions::puedeExportarServicios(UserRole rol) {
    return entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia,
                       R::supervisorServicios});
}

bool AppPermissions::puedeResolverCorreos(UserRole rol) {
    return entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios});
}

bool AppPermissions::puedeVerInventarioPropio(UserRole rol) { return !entre(rol, {R::comercial, R::logistica}); }

bool AppPermissions::puedeAdministrarInventario(UserRole rol) {
    // No server map can grant these two roles the administration of the stock.
    if (entre(rol, {R::supervisorServicios, R::ingenieraJunior})) return false;
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios});
    return _srv(rol, d, {"inventario_general.editar", "inventario_general.crear"});
}

bool AppPermissions::puedeVerInventarioGeneral(UserRole rol) {
    const bool d =
        puedeAdministrarInventario(rol) || entre(rol, {R::gerencia, R::ingenieraJunior, R::supervisorServicios});
    return _srv(rol, d, {"inventario_general.ver"});
}

bool AppPermissions::puedeVerInventariosTecnicos(UserRole rol) {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia,
                               R::supervisorServicios});
    return _srv(rol, d, {"inventario_tecnico.ver"}, "all");
}

bool AppPermissions::puedeGestionarLaboratorio(UserRole rol) {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios,
                               R::ingenieraJunior, R::supervisorServicios});
    return _srv(rol, d, {"lab_intervencion.ejecutar"}, "all");
}

bool AppPermissions::puedeAsignarTecnicosLaboratorio(UserRole rol) { return puedeGestionarLaboratorio(rol); }

}  // namespace korvan
