#pragma once

// An in-app notification: addressed to a role (every user of that role sees it) or, when
// `destinatarioUsuarioId` is set and not empty, to one user.

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

struct NotificacionModel {
    QString id{};
    QString titulo{};
    QString mensaje{};
    QString servicioId{};        // the technical service concerned, or ""
    QString destinatarioRol{};   // a role name ("gerencia", "tecnico", ...)
    std::optional<QString> destinatarioUsuarioId{};
    FechaHora fecha{};
    bool leida = false;

    // Personal to one user (a non-empty addressee id).
    bool esPersonal() const { return destinatarioUsuarioId && !destinatarioUsuarioId->isEmpty(); }
    // The same notification, read.
    NotificacionModel comoLeida() const;
    // The queued request map: camelCase keys, "destinatarioUsuarioId" null when none, "fecha"
    // as the queue's date text, "leida" a boolean.
    Json aPayload() const;
    // One element of the server's list (snake_case keys); none for an element that is not an
    // object or has no id. A missing or unreadable date is now; "leida" is read only for the
    // text "1", the number 1 or true.
    static std::optional<NotificacionModel> desdeApi(const Json& elemento);

    bool operator==(const NotificacionModel&) const = default;
};

}  // namespace korvan
