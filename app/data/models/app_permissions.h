#pragma once

// The permission checks every module asks. Each check takes a role and answers from the role's
// built-in default, unless a server permission map is installed for that very role: then the
// check answers from the map alone (one of its keys present, with the scope it requires).
// A map installed for one role never changes the answers for another role.
//
// The installed map and its role are process-wide and read only on the GUI thread; installing
// replaces both at once, so a check never sees half of a change.

#include "models/user_model.h"

#include <QMap>
#include <QString>

#include <initializer_list>
#include <optional>

namespace korvan {

// Permission key to scope ("all", ...), as the server hands it out.
using MapaPermisos = QMap<QString, QString>;

class AppPermissions {
public:
    AppPermissions() = delete;

    // Installs a copy of `mapa` as the server map of `rol`. No role, an empty map or the role
    // superAdministrador clear it instead (a superAdministrador always gets the role defaults).
    static void establecerPermisosServidor(std::optional<UserRole> rol, const MapaPermisos& mapa);

    // The installed map and its role (none when nothing is installed).
    static const std::optional<MapaPermisos>& permisosServidor();
    static const std::optional<UserRole>& rolPermisosServidor();

    static bool puedeVerUsuarios(UserRole rol);
    static bool puedeVerHistorialEmpresas(UserRole rol);
    static bool puedeVerCalibraciones(UserRole rol);
    static bool puedeCrearCalibraciones(UserRole rol);
    static bool puedeGestionarCalibraciones(UserRole rol);
    static bool puedeEnviarALogistica(UserRole rol);
    static bool puedeVerLogistica(UserRole rol);
    static bool puedeGestionarLogistica(UserRole rol);
    static bool puedeVerCertificados(UserRole rol);
    static bool puedeEmitirCertificados(UserRole rol);
    static bool puedeAgendarServicios(UserRole rol);
    static bool puedeVerAgenda(UserRole rol);
    static bool puedeExportarServicios(UserRole rol);
    static bool puedeResolverCorreos(UserRole rol);
    static bool puedeVerInventarioPropio(UserRole rol);
    static bool puedeAdministrarInventario(UserRole rol);
    static bool puedeVerInventarioGeneral(UserRole rol);
    static bool puedeVerInventariosTecnicos(UserRole rol);
    static bool puedeGestionarLaboratorio(UserRole rol);
    static bool puedeAsignarTecnicosLaboratorio(UserRole rol);

private:
    // The role default, unless a map is installed for `rol`: then true when one of the keys is
    // present (with exactly the scope `alcance`, when one is required).
    static bool _srv(UserRole rol, bool porDefecto, std::initializer_list<const char*> claves,
                     const char* alcance = nullptr);
};

}  // namespace korvan
