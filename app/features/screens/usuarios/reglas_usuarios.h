#pragma once

// The rules of the user management screen as plain functions: the list filter, the checks of
// the user and password forms, and the summary counts.

#include "models/user_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan::reglas_usuarios {

inline const QString kTodos = QStringLiteral("todos");
inline const QString kActivos = QStringLiteral("activos");
inline const QString kInactivos = QStringLiteral("inactivos");

struct FiltroUsuarios {
    QString busqueda{};
    QString rol = kTodos;     // "todos" or a role name
    QString estado = kTodos;  // "todos", "activos" or "inactivos"
};

// Whether the user passes: the search text (trimmed, any case) is empty or is inside the name,
// the user name or the e-mail; the role filter is "todos" or the user's role name; the state
// filter is "todos" or matches the user's state.
bool pasaFiltro(const UserModel& usuario, const FiltroUsuarios& filtro);
// The users that pass, in their order.
std::vector<UserModel> filtrarUsuarios(const std::vector<UserModel>& usuarios, const FiltroUsuarios& filtro);

struct Resumen {
    int total = 0;
    int activos = 0;
    int inactivos = 0;
};
Resumen resumir(const std::vector<UserModel>& usuarios);

// The role line of a user's card: the role's label, or the display job title for the one
// technician shown by job title ("tecnico-004" or the user name "tecnico4").
QString lineaRol(const UserModel& usuario);
// The badge of a user's card: the first character of the name in capitals, "?" for no name.
QString inicial(const UserModel& usuario);

// Form checks: an error text, or nothing when the value passes.
// Required field: empty or blanks only.
std::optional<QString> validarObligatorio(const QString& texto);
// The administrator's current password: only the empty text is refused (blanks pass).
std::optional<QString> validarPasswordActual(const QString& texto);
// A new password: at least 10 characters, with at least one letter A-Z/a-z and one digit 0-9
// (letters with accents do not count).
std::optional<QString> validarPasswordNueva(const QString& texto);
// The confirmation must equal the new password exactly.
std::optional<QString> validarConfirmacion(const QString& nueva, const QString& confirmacion);

}  // namespace korvan::reglas_usuarios
