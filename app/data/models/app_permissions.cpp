/*
 * Answers, for each action of the application, whether a given role may perform it. Most checks
 * build a default from a fixed list of roles with entre and pass it to _srv, which keeps that
 * default unless a server map is installed for the same role, in which case only the listed keys
 * decide. Some checks (company history, sending to logistics, exporting services, resolving mails,
 * own inventory) never consult the server map. Several checks build their default on another
 * check, so changing one role list can change the answers of others.
 */
#include "models/app_permissions.h"

namespace korvan {

namespace {
using R = UserRole;

// Linear membership test; an empty list gives false.
bool entre(UserRole rol, std::initializer_list<UserRole> roles) {
    for (const UserRole r : roles) {
        if (r == rol) return true;
    }
    return false;
}
}  // namespace

// Clearing both members in every rejected case keeps them either both set or both empty, which
// _srv relies on when it compares the role.
void AppPermissions::establecerPermisosServidor(std::optional<UserRole> rol, const MapaPermisos& mapa) {
    if (!rol || mapa.isEmpty() || *rol == R::superAdministrador) {
        _permisosServidor.reset();
        _rolPermisosServidor.reset();
        return;
    }
    _permisosServidor = mapa;
    _rolPermisosServidor = rol;
}

bool AppPermissions::_srv(UserRole rol, bool porDefecto, std::initializer_list<const char*> claves,
                          const char* alcance) const {
    // With no map, or a map installed for another role, the default stands: a map installed for
    // tecnico leaves every check for gerencia at its built-in answer.
    if (!_permisosServidor || _rolPermisosServidor != rol) return porDefecto;
    // Keys are tried in order; a key present with the wrong scope does not end the search, so a
    // later key can still grant. Once a map applies, no matching key means false even when the
    // default was true.
    for (const char* clave : claves) {
        const auto it = _permisosServidor->constFind(QLatin1String(clave));
        if (it == _permisosServidor->constEnd()) continue;
        if (!alcance || *it == QLatin1String(alcance)) return true;
    }
    return false;
}

bool AppPermissions::puedeVerUsuarios(UserRole rol) const {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia,
                               R::supervisorServicios});
    return _srv(rol, d, {"usuarios.ver"});
}

bool AppPermissions::puedeVerHistorialEmpresas(UserRole rol) const {
    return entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia,
                       R::supervisorServicios, R::comercial});
}

bool AppPermissions::puedeVerCalibraciones(UserRole rol) const {
    // Default: every role except tecnico.
    return _srv(rol, rol != R::tecnico, {"calibracion_acreditada.ver"});
}

bool AppPermissions::puedeCrearCalibraciones(UserRole rol) const {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::comercial,
                               R::supervisorServicios});
    return _srv(rol, d, {"calibracion_acreditada.crear"});
}

bool AppPermissions::puedeGestionarCalibraciones(UserRole rol) const {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios,
                               R::ingenieraJunior, R::supervisorServicios});
    return _srv(rol, d, {"calibracion_acreditada.gestionar"});
}

bool AppPermissions::puedeEnviarALogistica(UserRole rol) const {
    return entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::ingenieraJunior,
                       R::supervisorServicios, R::tecnico});
}

bool AppPermissions::puedeVerLogistica(UserRole rol) const {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia,
                               R::supervisorServicios, R::ingenieraJunior, R::logistica});
    return _srv(rol, d, {"entrega.ver"});
}

bool AppPermissions::puedeGestionarLogistica(UserRole rol) const {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios,
                               R::ingenieraJunior, R::logistica, R::supervisorServicios});
    return _srv(rol, d, {"entrega.registrar"});
}

bool AppPermissions::puedeVerCertificados(UserRole rol) const {
    // Default: every role except comercial.
    return _srv(rol, rol != R::comercial, {"certificados.ver"});
}

bool AppPermissions::puedeEmitirCertificados(UserRole rol) const {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios,
                               R::ingenieraJunior, R::tecnico, R::supervisorServicios});
    return _srv(rol, d, {"certificados.emitir"});
}

bool AppPermissions::puedeAgendarServicios(UserRole rol) const {
    const bool d =
        entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::supervisorServicios});
    return _srv(rol, d, {"agenda.programar"});
}

bool AppPermissions::puedeVerAgenda(UserRole rol) const {
    // Without a map, any role that may schedule may also view. With a map for this role, the outer
    // _srv decides alone, and either agenda.ver or agenda.programar grants viewing.
    const bool d = puedeAgendarServicios(rol) || entre(rol, {R::gerencia, R::tecnico});
    return _srv(rol, d, {"agenda.ver", "agenda.programar"});
}

bool AppPermissions::puedeExportarServicios(UserRole rol) const {
    return entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia,
                       R::supervisorServicios});
}

bool AppPermissions::puedeResolverCorreos(UserRole rol) const {
    return entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios});
}

// Every role except comercial and logistica; no server key is consulted.
bool AppPermissions::puedeVerInventarioPropio(UserRole rol) const { return !entre(rol, {R::comercial, R::logistica}); }

bool AppPermissions::puedeAdministrarInventario(UserRole rol) const {
    // No server map can grant these two roles the administration of the stock.
    if (entre(rol, {R::supervisorServicios, R::ingenieraJunior})) return false;
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios});
    // Either key grants administration, with any scope.
    return _srv(rol, d, {"inventario_general.editar", "inventario_general.crear"});
}

bool AppPermissions::puedeVerInventarioGeneral(UserRole rol) const {
    // Without a map, anyone who may administer may view, and supervisorServicios and
    // ingenieraJunior may view even though administration is closed to them.
    const bool d =
        puedeAdministrarInventario(rol) || entre(rol, {R::gerencia, R::ingenieraJunior, R::supervisorServicios});
    return _srv(rol, d, {"inventario_general.ver"});
}

bool AppPermissions::puedeVerInventariosTecnicos(UserRole rol) const {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia,
                               R::supervisorServicios});
    // The key counts only with the scope exactly "all"; the key with any other scope leaves the
    // answer false.
    return _srv(rol, d, {"inventario_tecnico.ver"}, "all");
}

bool AppPermissions::puedeGestionarLaboratorio(UserRole rol) const {
    const bool d = entre(rol, {R::superAdministrador, R::controlInternoCalidad, R::directorServicios,
                               R::ingenieraJunior, R::supervisorServicios});
    // As with technicians' inventories, only the scope "all" grants.
    return _srv(rol, d, {"lab_intervencion.ejecutar"}, "all");
}

// Shares the laboratory check, so whatever grants or denies managing the laboratory does the same
// for assigning technicians.
bool AppPermissions::puedeAsignarTecnicosLaboratorio(UserRole rol) const { return puedeGestionarLaboratorio(rol); }

}  // namespace korvan
