#pragma once

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

// One entry of the traceability log of a laboratory item: when it entered the laboratory or
// changed its state. Entries are only ever added.
struct TrazabilidadEquipoModel {
    QString id{};  // made on the device: the item id, "-" and the microseconds of the change
    QString equipoEnServicioId{};
    QString estado{};
    FechaHora fecha{};
    std::optional<QString> usuarioId{};  // none for entries made on the device
    std::optional<QString> observacion{};

    // The API form ("id", "equipoEnServicioId", "estado", "fecha" as the local date-time without
    // zone, "usuarioId", "observacion"; none as null), also the queued payload.
    Json aMapaApi() const;
    // A server entry (snake_case keys): any value in its text form, an empty text as missing;
    // "fecha" read as ISO-8601 (local without zone), now when missing or unreadable.
    static TrazabilidadEquipoModel desdeApi(const Json& mapa);

    bool operator==(const TrazabilidadEquipoModel&) const = default;
};

}  // namespace korvan
