#pragma once

// The permission checks every module asks. Each check takes a role and answers from the role's
// built-in default, unless a server permission map is installed for that very role: then the
// check answers from the map alone (one of its keys present, with the scope it requires).
// A map installed for one role never changes the answers for another role.
//
// The application's checks are those of the user directory (`UserProvider::permisos()`), which
// installs the signed-in user's map at sign-in and clears it at sign-out; installing replaces
// map and role at once, so a check never sees half of a change. GUI thread only.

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
    // Installs a copy of `mapa` as the server map of `rol`. No role, an empty map or the role
    // superAdministrador clear it instead (a superAdministrador always gets the role defaults).
    void establecerPermisosServidor(std::optional<UserRole> rol, const MapaPermisos& mapa);

    // The installed map and its role (none when nothing is installed).
    const std::optional<MapaPermisos>& permisosServidor() const { return _permisosServidor; }
    const std::optional<UserRole>& rolPermisosServidor() const { return _rolPermisosServidor; }

    bool puedeVerUsuarios(UserRole rol) const;
    bool puedeVerHistorialEmpresas(UserRole rol) const;
    bool puedeVerCalibraciones(UserRole rol) const;
    bool puedeCrearCalibraciones(UserRole rol) const;
    bool puedeGestionarCalibraciones(UserRole rol) const;
    bool puedeEnviarALogistica(UserRole rol) const;
    bool puedeVerLogistica(UserRole rol) const;
    bool puedeGestionarLogistica(UserRole rol) const;
    bool puedeVerCertificados(UserRole rol) const;
    bool puedeEmitirCertificados(UserRole rol) const;
    bool puedeAgendarServicios(UserRole rol) const;
    bool puedeVerAgenda(UserRole rol) const;
    bool puedeExportarServicios(UserRole rol) const;
    bool puedeResolverCorreos(UserRole rol) const;
    bool puedeVerInventarioPropio(UserRole rol) const;
    bool puedeAdministrarInventario(UserRole rol) const;
    bool puedeVerInventarioGeneral(UserRole rol) const;
    bool puedeVerInventariosTecnicos(UserRole rol) const;
    bool puedeGestionarLaboratorio(UserRole rol) const;
    bool puedeAsignarTecnicosLaboratorio(UserRole rol) const;

private:
    // The role default, unless a map is installed for `rol`: then true when one of the keys is
    // present (with exactly the scope `alcance`, when one is required).
    bool _srv(UserRole rol, bool porDefecto, std::initializer_list<const char*> claves,
              const char* alcance = nullptr) const;

    std::optional<MapaPermisos> _permisosServidor;
    std::optional<UserRole> _rolPermisosServidor;
};

}  // namespace korvan
