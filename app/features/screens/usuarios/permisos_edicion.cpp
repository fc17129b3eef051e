/*
 * Turns the JSON of the per-user permission endpoint into plain values and builds the form sent
 * back to it. Parsing tolerates missing keys: texts default to empty, and other fields take fixed
 * defaults. The option values ("heredar", "revocar", "conceder:" + scope) are the common
 * vocabulary: valorGuardado derives them from the server's "ajuste", the editor compares and
 * labels them, and CambiosPendientes::aJson splits them back into "efecto" and "alcance".
 * CambiosPendientes keeps only choices that differ from the saved value, in the order they were
 * first made.
 */
#include "screens/usuarios/permisos_edicion.h"

#include "utils/formato.h"

#include <QStringList>

#include <algorithm>

namespace korvan::permisos_edicion {

namespace {
// A missing key, or one with no text form, gives an empty string.
QString textoPermiso(const Json& objeto, std::string_view clave) { return json::textoFormaDe(objeto, clave).value_or(QString()); }
}  // namespace

const std::vector<Opcion>& opciones() {
    // Built once on first call; its order is the order of the options menu.
    static const std::vector<Opcion> kOpciones{
        {QStringLiteral("heredar"), QStringLiteral("Heredado del rol")},
        {QStringLiteral("conceder:all"), QStringLiteral("Conceder · todo")},
        {QStringLiteral("conceder:own"), QStringLiteral("Conceder · solo lo propio")},
        {QStringLiteral("conceder:related"), QStringLiteral("Conceder · relacionado")},
        {QStringLiteral("revocar"), QStringLiteral("Revocar")},
    };
    return kOpciones;
}

// A value outside the five options, such as "conceder:" with an empty scope, is returned
// unchanged.
QString etiquetaDe(const QString& valor) {
    for (const Opcion& o : opciones()) {
        if (o.valor == valor) return o.etiqueta;
    }
    return valor;
}

// A missing "activo" gives nullopt, which differs from "0", so the user counts as active. A
// missing "ajustes" counts as 0.
UsuarioPermisos UsuarioPermisos::desdeJson(const Json& o) {
    return {.id = textoPermiso(o, "id"),
            .nombre = textoPermiso(o, "nombre"),
            .usuario = textoPermiso(o, "usuario"),
            .rol = textoPermiso(o, "rol"),
            .activo = json::textoFormaDe(o, "activo") != QStringLiteral("0"),
            .ajustes = json::enteroDe(o, "ajustes").value_or(0)};
}

QString UsuarioPermisos::lineaSecundaria() const {
    return usuario + QStringLiteral(" · ") + rol + (activo ? QString() : QStringLiteral(" · inactivo"));
}

QString UsuarioPermisos::textoAjustes() const {
    return ajustes > 0 ? QString::number(ajustes) + QStringLiteral(" ajuste(s)") : QString();
}

// The search is lowercased once. Each user's nombre, usuario and rol are joined with spaces, so a
// search can span fields: "ana ana01" matches nombre "Ana" with usuario "ana01".
std::vector<UsuarioPermisos> filtrarUsuarios(const std::vector<UsuarioPermisos>& usuarios, const QString& busqueda) {
    const QString q = busqueda.trimmed().toLower();
    std::vector<UsuarioPermisos> r;
    std::copy_if(usuarios.begin(), usuarios.end(), std::back_inserter(r), [&](const UsuarioPermisos& u) {
        return q.isEmpty() || QStringList{u.nombre, u.usuario, u.rol}.join(u' ').toLower().contains(q);
    });
    return r;
}

QString Permiso::titulo() const { return descripcion.isEmpty() ? codigo : descripcion; }

QString Permiso::lineaSecundaria() const {
    return codigo + QStringLiteral(" · rol: ") + alcanceRol.value_or(QStringLiteral("sin permiso")) +
           (bloqueado ? QStringLiteral(" · bloqueado por regla del sistema") : QString());
}

QString Modulo::resumen() const {
    // A module is only created for its first permission, so the count is over at least one, e.g.
    // "3/7 activos".
    const auto activos = std::count_if(permisos.begin(), permisos.end(), [](const Permiso& p) { return p.efectivo; });
    return QStringLiteral("%1/%2 activos").arg(activos).arg(permisos.size());
}

// A missing, null or non-object "ajuste" means inherited. Any "efecto" other than "revocar",
// including a missing one, counts as a grant. A missing "alcance" gives "conceder:", which
// etiquetaDe shows unchanged.
QString valorGuardado(const Json& permiso) {
    const Json* ajuste = json::miembro(permiso, "ajuste");
    if (!ajuste || !ajuste->is_object()) return QStringLiteral("heredar");
    if (textoPermiso(*ajuste, "efecto") == QStringLiteral("revocar")) return QStringLiteral("revocar");
    return QStringLiteral("conceder:") + textoPermiso(*ajuste, "alcance");
}

DetallePermisos DetallePermisos::desdeJson(const Json& datos) {
    DetallePermisos d;
    // Without a "usuario" object, nombre and rol stay empty, and mostrarDetalle falls back to the
    // title "Permisos".
    if (const Json* usuario = json::miembro(datos, "usuario")) {
        d.nombre = textoPermiso(*usuario, "nombre");
        d.rol = textoPermiso(*usuario, "rol");
    }
    if (const Json* lista = json::miembro(datos, "permisos"); lista && lista->is_array()) {
        for (const Json& p : *lista) {
            if (!p.is_object()) continue;
            // Any non-null value counts as effective, even false or 0.
            const Json* efectivo = json::miembro(p, "efectivo");
            d.permisos.push_back({.codigo = textoPermiso(p, "codigo"),
                                  .descripcion = textoPermiso(p, "descripcion"),
                                  .modulo = json::textoFormaDe(p, "modulo").value_or(QStringLiteral("otros")),
                                  .alcanceRol = json::textoFormaDe(p, "alcance_rol"),
                                  .bloqueado = json::boolDe(p, "bloqueado").value_or(false),
                                  .efectivo = efectivo && !efectivo->is_null(),
                                  .valorGuardado = valorGuardado(p)});
        }
    }
    if (const Json* lista = json::miembro(datos, "historial"); lista && lista->is_array()) {
        for (const Json& c : *lista) {
            if (!c.is_object()) continue;
            const Json* fecha = json::miembro(c, "cambiado_en");
            // A missing "cambiado_en" is passed to formatoFecha as a null Json.
            QString detalle = formatoFecha(fecha ? *fecha : Json(), true) + QStringLiteral(" · ") + textoPermiso(c, "cambiado_por");
            // The reason is added only when it is not empty.
            if (const QString motivo = textoPermiso(c, "motivo"); !motivo.isEmpty()) detalle += QStringLiteral(" · ") + motivo;
            d.historial.push_back({textoPermiso(c, "permiso_codigo") + QStringLiteral(": ") + textoPermiso(c, "antes") +
                                       QStringLiteral(" → ") + textoPermiso(c, "despues"),
                                   detalle});
        }
    }
    return d;
}

// Modules are found by linear search and appended on first sight. Permissions in modules a, b, a
// give [a with 2, b with 1].
std::vector<Modulo> DetallePermisos::modulos() const {
    std::vector<Modulo> r;
    for (const Permiso& p : permisos) {
        auto it = std::find_if(r.begin(), r.end(), [&](const Modulo& m) { return m.clave == p.modulo; });
        // Inserting at the end returns an iterator to the new module, which then takes the
        // permission.
        if (it == r.end()) it = r.insert(r.end(), Modulo{p.modulo, humanizar(p.modulo), {}});
        it->permisos.push_back(p);
    }
    return r;
}

// The pointer points into permisos and becomes invalid once this object is reassigned, as a reload
// does.
const Permiso* DetallePermisos::permiso(const QString& codigo) const {
    const auto it = std::find_if(permisos.begin(), permisos.end(), [&](const Permiso& p) { return p.codigo == codigo; });
    return it == permisos.end() ? nullptr : &*it;
}

// With saved "heredar": choosing "revocar" appends a change, choosing "conceder:all" then replaces
// it in the same position, and choosing "heredar" removes it.
void CambiosPendientes::elegir(const QString& codigo, const QString& valor, const QString& guardado) {
    const auto it = std::find_if(_cambios.begin(), _cambios.end(), [&](const auto& c) { return c.first == codigo; });
    if (valor == guardado) {
        if (it != _cambios.end()) _cambios.erase(it);
    } else if (it != _cambios.end()) {
        it->second = valor;
    } else {
        _cambios.emplace_back(codigo, valor);
    }
}

std::optional<QString> CambiosPendientes::de(const QString& codigo) const {
    const auto it = std::find_if(_cambios.begin(), _cambios.end(), [&](const auto& c) { return c.first == codigo; });
    if (it == _cambios.end()) return std::nullopt;
    return it->second;
}

// "conceder:own" gives efecto "conceder" and alcance "own". "revocar" and "heredar" pass through
// as the efecto, with no alcance. A bare "conceder" gets an empty alcance.
Json CambiosPendientes::aJson() const {
    static const QString kConceder = QStringLiteral("conceder:");
    Json lista = Json::array();
    for (const auto& [codigo, valor] : _cambios) {
        Json cambio{{"permiso_codigo", json::utf8(codigo)}};
        if (valor.startsWith(QStringLiteral("conceder"))) {
            cambio["efecto"] = "conceder";
            cambio["alcance"] = json::utf8(valor.startsWith(kConceder) ? valor.mid(kConceder.size()) : QString());
        } else {
            cambio["efecto"] = json::utf8(valor);
        }
        lista.push_back(std::move(cambio));
    }
    return lista;
}

QString textoGuardar(int cantidad) { return QStringLiteral("Guardar %1 cambio(s)").arg(cantidad); }

// A null cambios means a reset. The changes are sent as JSON text in a string field, not as a
// nested array. A reason "  ok " is sent as "ok".
Json formulario(const QString& usuarioId, const QString& motivo, const CambiosPendientes* cambios) {
    Json f{{"accion", cambios ? "guardar" : "restablecer"}, {"usuario_id", json::utf8(usuarioId)}};
    if (!motivo.trimmed().isEmpty()) f["motivo"] = json::utf8(motivo.trimmed());
    if (cambios) f["cambios"] = json::utf8(json::texto(cambios->aJson()));
    return f;
}

}  // namespace korvan::permisos_edicion
