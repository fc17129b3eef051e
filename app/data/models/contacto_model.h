#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

// The two kinds of contact of a location.
namespace TipoContacto {
inline const QString solicitante = QStringLiteral("solicitante");  // requests services for the site
inline const QString quienRecibe = QStringLiteral("quien_recibe");  // receives the technician
}  // namespace TipoContacto

// A contact person of a location.
struct ContactoModel {
    std::optional<QString> id{};
    std::optional<QString> ubicacionId{};
    QString tipo = TipoContacto::solicitante;
    QString nombre{};
    std::optional<QString> cargo{};
    QString telefono{};
    std::optional<QString> correo{};
    bool activo = true;

    // A copy with the given id and location (a value left out is kept).
    ContactoModel copyWith(std::optional<QString> nuevoId, std::optional<QString> nuevaUbicacionId = std::nullopt) const;

    // The payload queued for the server: "id", "ubicacionId", "tipo", "nombre", "cargo",
    // "telefono", "correo", "activo" (boolean).
    Json mapaParaApi() const;

    // A contact of the server: every value in its text form; the location from "ubicacionId",
    // else "ubicacion_id"; "tipo" "solicitante" when missing; name and phone the empty text when
    // missing; "activo" true only for true, 1 or "1".
    static ContactoModel desdeApi(const Json& mapa);

    bool operator==(const ContactoModel&) const = default;
};

}  // namespace korvan
