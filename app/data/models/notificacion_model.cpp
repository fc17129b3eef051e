/*
 * Reads notifications from the server's list, writes them to the queue and marks them read.
 * desdeApi takes snake_case keys and drops elements that have no id, while aPayload writes
 * camelCase keys for the queue.
 */
#include "models/notificacion_model.h"


namespace korvan {

NotificacionModel NotificacionModel::comoLeida() const {
    NotificacionModel copia = *this;
    copia.leida = true;
    return copia;
}

Json NotificacionModel::aPayload() const {
    return Json{{"id", json::utf8(id)},
                {"titulo", json::utf8(titulo)},
                {"mensaje", json::utf8(mensaje)},
                {"servicioId", json::utf8(servicioId)},
                {"destinatarioRol", json::utf8(destinatarioRol)},
                {"destinatarioUsuarioId", destinatarioUsuarioId ? Json(json::utf8(*destinatarioUsuarioId)) : Json(nullptr)},
                {"fecha", json::utf8(fecha.aTextoPlano())},
                {"leida", leida}};
}

std::optional<NotificacionModel> NotificacionModel::desdeApi(const Json& elemento) {
    if (!elemento.is_object()) return std::nullopt;
    const QString id = json::textoDe(elemento, "id").value_or(QString());
    // An element with an empty or missing id gives none, so the caller never receives a
    // notification it cannot identify.
    if (id.isEmpty()) return std::nullopt;
    NotificacionModel n;
    n.id = id;
    n.titulo = json::textoDe(elemento, "titulo").value_or(QString());
    n.mensaje = json::textoDe(elemento, "mensaje").value_or(QString());
    n.servicioId = json::textoDe(elemento, "servicio_id").value_or(QString());
    n.destinatarioRol = json::textoDe(elemento, "destinatario_rol").value_or(QString());
    const QString usuario = json::textoDe(elemento, "destinatario_usuario_id").value_or(QString());
    // An empty addressee id is left as none, so a notification for a whole role never carries "".
    if (!usuario.isEmpty()) n.destinatarioUsuarioId = usuario;
    const auto fecha = json::textoDe(elemento, "fecha");
    // A date without a zone is read as local time. A missing or unreadable date becomes now on the
    // next line.
    const auto leidaFecha = fecha ? FechaHora::parsear(*fecha, FechaHora::SinZona::Local) : std::nullopt;
    n.fecha = leidaFecha ? *leidaFecha : FechaHora::ahora();
    if (const Json* leida = json::miembro(elemento, "leida")) {
        // Without the key, leida stays false. JSON true or a value whose text is "1" marks it
        // read, while the text "true" leaves it unread.
        n.leida = (leida->is_boolean() && leida->get<bool>()) || json::textoDe(*leida) == QStringLiteral("1");
    }
    return n;
}

}  // namespace korvan
