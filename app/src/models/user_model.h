#pragma once

#include "utils/fecha_hora.h"

#include <QString>

#include <optional>

namespace korvan {

// The nine roles, in their fixed order. A role travels and is stored by its name.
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

// "tecnico", "ingenieraJunior", ...
QString nombreRol(UserRole rol);
// The role whose name is exactly `nombre` (case-sensitive, no trimming), or nothing.
std::optional<UserRole> rolDesdeNombre(const QString& nombre);

// One user.
struct UserModel {
    QString id;
    QString nombre;
    QString usuario;
    std::optional<QString> correo;
    std::optional<QString> telefono;
    UserRole rol = UserRole::tecnico;
    QString empresa;
    QString cargo;
    std::optional<QString> pilaVigente;
    bool activo = true;
    std::optional<FechaHora> fechaActualizacion;

    bool operator==(const UserModel&) const = default;
};

}  // namespace korvan
