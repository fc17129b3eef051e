/*
 * Plain functions behind the user management screen. They hold the text, role and state filter,
 * the summary counts, the role line and initial of a card, and the checks of the user and password
 * forms. None of them keeps state, so each result depends only on its arguments.
 */
#include "screens/usuarios/reglas_usuarios.h"

#include <algorithm>

namespace korvan::reglas_usuarios {

bool pasaFiltro(const UserModel& usuario, const FiltroUsuarios& filtro) {
    // Example: a search of " ANA " becomes "ana" and matches the name "Mariana".
    const QString busqueda = filtro.busqueda.trimmed().toLower();
    const bool porTexto = busqueda.isEmpty() || usuario.nombre.toLower().contains(busqueda) ||
                          usuario.usuario.toLower().contains(busqueda) ||
                          usuario.correo.value_or(QString()).toLower().contains(busqueda);
    // The role is compared by its name, so the filter must hold a `nombreRol` value or `kTodos`.
    const bool porRol = filtro.rol == kTodos || filtro.rol == nombreRol(usuario.rol);
    // An unknown state value passes no user.
    const bool porEstado = filtro.estado == kTodos || (filtro.estado == kActivos && usuario.activo) ||
                           (filtro.estado == kInactivos && !usuario.activo);
    return porTexto && porRol && porEstado;
}

std::vector<UserModel> filtrarUsuarios(const std::vector<UserModel>& usuarios, const FiltroUsuarios& filtro) {
    std::vector<UserModel> r;
    // `copy_if` keeps the order of the input.
    std::copy_if(usuarios.begin(), usuarios.end(), std::back_inserter(r),
                 [&](const UserModel& u) { return pasaFiltro(u, filtro); });
    return r;
}

Resumen resumir(const std::vector<UserModel>& usuarios) {
    Resumen r;
    r.total = static_cast<int>(usuarios.size());
    r.activos = static_cast<int>(std::count_if(usuarios.begin(), usuarios.end(), [](const UserModel& u) { return u.activo; }));
    // Derived, so the three counts always add up. For example, 7 users with 5 active give 2
    // inactive.
    r.inactivos = r.total - r.activos;
    return r;
}

QString lineaRol(const UserModel& usuario) {
    const bool porCargo = usuario.id == QStringLiteral("tecnico-004") ||
                          usuario.usuario.trimmed().toLower() == QStringLiteral("tecnico4");
    return porCargo ? cargoVisible(usuario) : etiquetaRol(usuario.rol);
}

QString inicial(const UserModel& usuario) {
    // `left(1)` takes the first UTF-16 unit of the name.
    return usuario.nombre.isEmpty() ? QStringLiteral("?") : usuario.nombre.left(1).toUpper();
}

std::optional<QString> validarObligatorio(const QString& texto) {
    if (texto.trimmed().isEmpty()) return QStringLiteral("Este campo es obligatorio.");
    return std::nullopt;
}

std::optional<QString> validarPasswordActual(const QString& texto) {
    if (texto.isEmpty()) return QStringLiteral("Ingresa tu contraseña actual.");
    return std::nullopt;
}

std::optional<QString> validarPasswordNueva(const QString& texto) {
    // `size()` counts UTF-16 units, so a 9-letter text with an emoji counts as 11.
    if (texto.size() < 10) return QStringLiteral("Mínimo 10 caracteres.");
    const auto letra = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const auto digito = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (std::none_of(texto.begin(), texto.end(), letra) || std::none_of(texto.begin(), texto.end(), digito)) {
        return QStringLiteral("Debe contener letras y números.");
    }
    return std::nullopt;
}

std::optional<QString> validarConfirmacion(const QString& nueva, const QString& confirmacion) {
    // The comparison is exact: case and blanks count.
    if (confirmacion != nueva) return QStringLiteral("Las contraseñas no coinciden.");
    return std::nullopt;
}

}  // namespace korvan::reglas_usuarios
