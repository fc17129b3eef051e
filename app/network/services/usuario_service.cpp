/*
 * Reads users from the API strictly and sends their changes. `usuarioDesdeApi` raises ErrorFormato
 * unless the identity texts come as JSON strings, the role as a known name and "activo" in one of
 * three accepted forms. The list and the create call both read users through it, so one bad user
 * fails the whole call. Writes check their arguments before any request; the create and password
 * calls also need an "ok" status, and the create an answer carrying the same id.
 */
#include "services/usuario_service.h"

#include "models/campos_api.h"
#include "utils/errores.h"

namespace korvan {

namespace {
QString textoRequerido(const Json& mapa, std::string_view clave) {
    // When the strict reading gives none, the error names the key, for example "cargo".
    const auto texto = campos_api::textoEstricto(mapa, clave);
    if (!texto) throw ErrorFormato(QStringLiteral("El usuario recibido no tiene \"%1\".").arg(json::qs(clave)));
    return *texto;
}

UserRole rolDesdeTexto(const Json& mapa) {
    const Json* valor = json::miembro(mapa, "rol");
    // The text form is taken before validation so that the error can show what arrived, or "null"
    // for a missing key.
    const QString forma = valor ? json::textoForma(*valor) : QStringLiteral("null");
    // A non-string value, such as a number, or a blank string is rejected here; surrounding spaces
    // are trimmed before the name lookup.
    if (!valor || !valor->is_string() || forma.trimmed().isEmpty()) {
        throw ErrorFormato(QStringLiteral("La API devolvió un rol vacío o inválido: ") + forma);
    }
    const QString limpio = forma.trimmed();
    const auto rol = rolDesdeNombre(limpio);
    if (!rol) throw ErrorFormato(QStringLiteral("Rol no reconocido por la aplicación: ") + limpio);
    return *rol;
}

bool activoDesdeApi(const Json& mapa) {
    const Json* valor = json::miembro(mapa, "activo");
    if (valor) {
        if (valor->is_boolean()) return valor->get<bool>();
        // Only the integers 0 and 1 and the strings "0" and "1" are accepted; 2, 1.0 or "true"
        // fall through to the error.
        if (valor->is_number_integer() || valor->is_number_unsigned()) {
            const auto n = valor->get<std::int64_t>();
            if (n == 0 || n == 1) return n == 1;
        }
        if (valor->is_string()) {
            const std::string& t = valor->get_ref<const std::string&>();
            if (t == "0" || t == "1") return t == "1";
        }
    }
    // A missing key also reaches this point and is reported as "null".
    throw ErrorFormato(QStringLiteral("Valor de activo no válido recibido de la API: ") +
                       (valor ? json::textoForma(*valor) : QStringLiteral("null")));
}
}  // namespace

UserModel UsuarioService::usuarioDesdeApi(const Json& mapa) {
    UserModel u;
    u.id = textoRequerido(mapa, "id");
    u.nombre = textoRequerido(mapa, "nombre");
    u.usuario = textoRequerido(mapa, "usuario");
    u.empresa = textoRequerido(mapa, "empresa");
    u.cargo = textoRequerido(mapa, "cargo");
    u.correo = campos_api::textoEstricto(mapa, "correo");
    u.telefono = campos_api::textoEstricto(mapa, "telefono");
    u.pilaVigente = campos_api::textoEstricto(mapa, "pila_vigente");
    u.rol = rolDesdeTexto(mapa);
    u.activo = activoDesdeApi(mapa);
    const QString fecha = campos_api::textoEstricto(mapa, "fecha_actualizacion").value_or(QString());
    // An empty or missing date gives none, and a text that parsear cannot read also leaves none.
    u.fechaActualizacion = fecha.isEmpty() ? std::nullopt : FechaHora::parsear(fecha);
    return u;
}

QCoro::Task<std::vector<UserModel>> UsuarioService::obtenerUsuariosDesdeApi() {
    auto consulta = _modulo.get();
    const Json respuesta = co_await std::move(consulta);
    const Json* datos = json::miembro(respuesta, "data");
    // A status other than ok, a missing "data" and a "data" that is not a list all raise the same
    // Fallo; an empty list is valid and gives no users.
    if (!estadoOk(respuesta) || !datos || !datos->is_array()) {
        throw Fallo(QStringLiteral("La API no devolvió una lista válida de usuarios."));
    }
    std::vector<UserModel> usuarios;
    for (const Json& elemento : *datos) {
        if (!elemento.is_object()) throw ErrorFormato(QStringLiteral("La lista de usuarios contiene un elemento que no es un usuario."));
        usuarios.push_back(usuarioDesdeApi(elemento));
    }
    co_return usuarios;
}

QCoro::Task<UserModel> UsuarioService::guardarUsuarioEnApi(UserModel usuario) {
    auto envio = _modulo.post(usuario.aMapaApi());
    const Json respuesta = co_await std::move(envio);
    if (!estadoOk(respuesta)) throw Fallo(QStringLiteral("El servidor no confirmó la creación del usuario."));
    const Json* datos = json::miembro(respuesta, "data");
    if (!datos || !datos->is_object()) {
        throw ErrorFormato(QStringLiteral("El servidor no devolvió los datos del usuario creado."));
    }
    UserModel guardado = usuarioDesdeApi(*datos);
    // The returned id must equal the sent one exactly, or the call fails even though the server
    // confirmed the creation.
    if (guardado.id != usuario.id) {
        throw ErrorFormato(QStringLiteral("El ID devuelto por el servidor no coincide con el usuario solicitado."));
    }
    co_return guardado;
}

QCoro::Task<> UsuarioService::actualizarUsuarioEnApi(UserModel usuario) {
    Json mapa = usuario.aMapaApi();
    // at() requires the map to carry all three keys; a null one is removed so that the request
    // leaves the field out instead of sending it empty.
    for (const char* clave : {"correo", "telefono", "pila_vigente"}) {
        if (mapa.at(clave).is_null()) mapa.erase(clave);
    }
    auto envio = _modulo.put(std::move(mapa));
    co_await std::move(envio);
}

QCoro::Task<> UsuarioService::desactivarUsuarioEnApi(QString id) {
    if (id.trimmed().isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede desactivar un usuario sin id."));
    auto envio = _modulo.delete_({{QStringLiteral("id"), id}});
    co_await std::move(envio);
}

QCoro::Task<> UsuarioService::asignarPasswordInicial(QString passwordActual, QString passwordNueva, QString usuarioId) {
    if (usuarioId.trimmed().isEmpty()) throw ErrorArgumento(QStringLiteral("El ID del usuario es obligatorio."));
    // Passwords are not trimmed: only the empty text is rejected, so a password of spaces is sent
    // as typed.
    if (passwordActual.isEmpty() || passwordNueva.isEmpty()) {
        throw ErrorArgumento(QStringLiteral("Debes ingresar la contraseña actual y la nueva contraseña."));
    }
    Json formulario{{"usuario_id", json::utf8(usuarioId)},
                    {"password_actual", json::utf8(passwordActual)},
                    {"password_nueva", json::utf8(passwordNueva)}};
    auto envio = _modulo.postSesion(QStringLiteral("auth_set_password.php"), std::move(formulario));
    const Json respuesta = co_await std::move(envio);
    if (!estadoOk(respuesta)) throw Fallo(QStringLiteral("El servidor no confirmó la asignación de la contraseña."));
}

}  // namespace korvan
