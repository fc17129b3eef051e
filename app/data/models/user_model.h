#pragma once

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <array>
#include <optional>

namespace korvan {

// The nine roles, in their fixed order (the order in which user management lists them; the
// position is the value's index). A role travels and is stored by its name.
enum class UserRole {
    tecnico,
    ingenieraJunior,
    directorServicios,
    gerencia,
    controlInternoCalidad,
    superAdministrador,
    comercial,
    supervisorServicios,
    logistica,
};

// Every role, in the fixed order.
const std::array<UserRole, 9>& todosLosRoles();
// "tecnico", "ingenieraJunior", ...
QString nombreRol(UserRole rol);
// The role whose name is exactly `nombre` (case-sensitive, no trimming), or nothing.
std::optional<UserRole> rolDesdeNombre(const QString& nombre);
// The text shown for the role: "Técnico", "Ingeniera Junior", ...
QString etiquetaRol(UserRole rol);
// "UserRole." + name. The inventory screens look for role names inside this text.
QString textoRol(UserRole rol);

// The fields a copy of a user replaces; a field left out (or none) keeps the old value, so a
// copy cannot set a field to none.
struct CambiosUsuario {
    std::optional<QString> nombre{};
    std::optional<QString> usuario{};
    std::optional<QString> correo{};
    std::optional<QString> telefono{};
    std::optional<UserRole> rol{};
    std::optional<QString> empresa{};
    std::optional<QString> cargo{};
    std::optional<QString> pilaVigente{};
    std::optional<bool> activo{};
    std::optional<FechaHora> fechaActualizacion{};
};

// One user. `id` is chosen by the administrator and never changes.
struct UserModel {
    QString id{};
    QString nombre{};
    QString usuario{};
    std::optional<QString> correo{};
    std::optional<QString> telefono{};
    UserRole rol = UserRole::tecnico;
    QString empresa{};
    QString cargo{};
    // The current social-security contribution record, kept and sent back exactly as the server
    // sends it.
    std::optional<QString> pilaVigente{};
    bool activo = true;
    std::optional<FechaHora> fechaActualizacion{};

    UserModel copyWith(const CambiosUsuario& cambios) const;

    // The API map: "id", "nombre", "usuario", "correo", "telefono", "rol", "empresa", "cargo",
    // "activo", "pila_vigente", "fecha_actualizacion" in this order. A missing value is null;
    // the date is the ISO-8601 text of the record's time (of now, local, when it has none).
    Json aMapaApi() const;

    bool operator==(const UserModel&) const = default;
};

// Display rules. One user of the directory (by id "ingeniera-001" or by the user name
// "ingeniera.junior", trimmed and without case) is shown under a fixed name and job title.
bool esOlgaNilo(const UserModel& usuario);
// "Nilo Baraza" for that user, otherwise the user's name.
QString nombreVisible(const UserModel& usuario);
// "Técnico" for that user, otherwise the user's job title.
QString cargoVisible(const UserModel& usuario);

}  // namespace korvan
