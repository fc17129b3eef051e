/*
 * Maps each `UserRole` to its stored name and back, through one fixed table read linearly in both
 * directions.
 */
#include "models/user_model.h"

#include <array>

namespace korvan {

namespace {
// The array size must match the number of entries. A role left out of the table gets an empty name
// and can never be parsed back.
constexpr std::array<std::pair<UserRole, const char*>, 9> kNombres{{
    {UserRole::tecnico, "tecnico"},
    {UserRole::ingenieraJunior, "ingenieraJunior"},
    {UserRole::directorServicios, "directorServicios"},
    {UserRole::gerencia, "gerencia"},
    {UserRole::controlInternoCalidad, "controlInternoCalidad"},
    {UserRole::superAdministrador, "superAdministrador"},
    {UserRole::comercial, "comercial"},
    {UserRole::supervisorServicios, "supervisorServicios"},
    {UserRole::logistica, "logistica"},
}};
}  // namespace

QString nombreRol(UserRole rol) {
    for (const auto& [r, nombre] : kNombres) {
        if (r == rol) return QLatin1String(nombre);
    }
    // Reached only for a role value missing from the table.
    return {};
}

std::optional<UserRole> rolDesdeNombre(const QString& nombre) {
    for (const auto& [r, texto] : kNombres) {
        if (nombre == QLatin1String(texto)) return r;
    }
    // Any text that is not exactly one of the table's names gives nothing.
    return std::nullopt;
}

}  // namespace korvan
