/*
 * Maps each role to its wire name and display label through one ordered table, and copies and
 * serializes users. The table is indexed by the enum's numeric value, so its rows must stay in the
 * enum's order. The name lookups, the label lookup and the role list all read from it. The display
 * helpers swap in a fixed name and job title for one user.
 */
#include "models/user_model.h"

#include "models/campos_api.h"

namespace korvan {

namespace {
struct DatosRol {
    UserRole rol;
    const char* nombre;
    const char* etiqueta;  // UTF-8
};

constexpr std::array<DatosRol, 9> kRoles{{
    {UserRole::tecnico, "tecnico", "Técnico"},
    {UserRole::ingenieraJunior, "ingenieraJunior", "Ingeniera Junior"},
    {UserRole::directorServicios, "directorServicios", "Director de Servicios"},
    {UserRole::gerencia, "gerencia", "Gerencia"},
    {UserRole::controlInternoCalidad, "controlInternoCalidad", "Control Interno y Calidad"},
    {UserRole::superAdministrador, "superAdministrador", "Superadministrador"},
    {UserRole::comercial, "comercial", "Comercial"},
    {UserRole::supervisorServicios, "supervisorServicios", "Supervisor de Servicios"},
    {UserRole::logistica, "logistica", "Logística"},
}};

// Indexes by the enum's value; at() throws std::out_of_range for a value outside the nine rows
// instead of reading past the table.
const DatosRol& datos(UserRole rol) { return kRoles.at(static_cast<std::size_t>(rol)); }
}  // namespace

const std::array<UserRole, 9>& todosLosRoles() {
    // Built once on the first call from the table, so it follows the table's order.
    static const std::array<UserRole, 9> roles = [] {
        std::array<UserRole, 9> r{};
        for (std::size_t i = 0; i < kRoles.size(); ++i) r[i] = kRoles[i].rol;
        return r;
    }();
    return roles;
}

QString nombreRol(UserRole rol) { return QLatin1String(datos(rol).nombre); }

std::optional<UserRole> rolDesdeNombre(const QString& nombre) {
    for (const DatosRol& d : kRoles) {
        if (nombre == QLatin1String(d.nombre)) return d.rol;
    }
    return std::nullopt;
}

QString etiquetaRol(UserRole rol) { return QString::fromUtf8(datos(rol).etiqueta); }

QString textoRol(UserRole rol) { return QStringLiteral("UserRole.") + nombreRol(rol); }

UserModel UserModel::copyWith(const CambiosUsuario& c) const {
    UserModel u = *this;
    if (c.nombre) u.nombre = *c.nombre;
    if (c.usuario) u.usuario = *c.usuario;
    if (c.correo) u.correo = c.correo;
    if (c.telefono) u.telefono = c.telefono;
    if (c.rol) u.rol = *c.rol;
    if (c.empresa) u.empresa = *c.empresa;
    if (c.cargo) u.cargo = *c.cargo;
    if (c.pilaVigente) u.pilaVigente = c.pilaVigente;
    if (c.activo) u.activo = *c.activo;
    if (c.fechaActualizacion) u.fechaActualizacion = c.fechaActualizacion;
    return u;
}

Json UserModel::aMapaApi() const {
    // A user without an update time is sent with the current time, so two calls on the same record
    // may give different texts.
    return Json{
        {"id", json::utf8(id)},
        {"nombre", json::utf8(nombre)},
        {"usuario", json::utf8(usuario)},
        {"correo", campos_api::textoONulo(correo)},
        {"telefono", campos_api::textoONulo(telefono)},
        {"rol", json::utf8(nombreRol(rol))},
        {"empresa", json::utf8(empresa)},
        {"cargo", json::utf8(cargo)},
        {"activo", activo},
        {"pila_vigente", campos_api::textoONulo(pilaVigente)},
        {"fecha_actualizacion", json::utf8(fechaActualizacion.value_or(FechaHora::ahora()).aIso8601())},
    };
}

bool esOlgaNilo(const UserModel& usuario) {
    // Either test is enough; the user-name test ignores surrounding spaces and letter case, so "
    // Ingeniera.Junior " matches.
    return usuario.id == u"ingeniera-001" || usuario.usuario.trimmed().toLower() == u"ingeniera.junior";
}

QString nombreVisible(const UserModel& usuario) {
    // The stored name is left untouched; only what is shown changes.
    return esOlgaNilo(usuario) ? QStringLiteral("Nilo Baraza") : usuario.nombre;
}

QString cargoVisible(const UserModel& usuario) {
    return esOlgaNilo(usuario) ? QStringLiteral("Técnico") : usuario.cargo;
}

}  // namespace korvan
