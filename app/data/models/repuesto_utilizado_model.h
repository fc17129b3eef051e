#pragma once

// A spare part fitted to an instrument handled during a visit, with its quantity. `equipoId` is
// the handled instrument's id (EquipoIntervenidoModel::id), `inventarioId` the part's id in the
// general stock; code, name, make and unit are copied from the stock item.

#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

struct RepuestoUtilizadoModel {
    std::optional<QString> id{};  // none or blank until the first save
    QString intervencionId{};
    QString equipoId{};
    QString inventarioId{};
    QString codigo{};
    QString nombre{};
    std::optional<QString> marca{};
    QString unidad{};
    double cantidad = 0.0;
    std::optional<QString> observacion{};

    // True when the id is present and not blank.
    bool tieneId() const { return id && !id->trimmed().isEmpty(); }
    // The id of a new part: service "_" handled instrument "_" stock item "_" microseconds.
    QString idNuevo() const;

    // The request and queue map: "id", "intervencionId", "equipoId", "inventarioId", "codigo",
    // "nombre", "marca", "unidad", "cantidad" (a real number), "observacion"; absent values null.
    Json toMap() const;

    bool operator==(const RepuestoUtilizadoModel&) const = default;
};

}  // namespace korvan
