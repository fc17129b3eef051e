#pragma once

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

// The balance of one technician for one part (table inventarios_tecnicos,
// "inventarios_tecnicos.php"): the units that person holds. At most one per pair; made on this
// device (or received without an id) it has the id technician id + "_" + part id.
struct InventarioTecnicoModel {
    std::optional<QString> id{};
    QString inventarioId{};
    QString tecnicoId{};
    double cantidad = 0.0;
    FechaHora fechaAsignacion{};
    std::optional<QString> observaciones{};

    // The id of a balance of the pair made on this device.
    static QString idDelPar(const QString& tecnicoId, const QString& inventarioId) {
        return tecnicoId + u'_' + inventarioId;
    }

    // A balance of the server (or of a queued payload): texts in their text form (an empty id,
    // part, technician or remark counts as absent), "cantidad" a number or a decimal text with a
    // point (else 0), "fecha_asignacion" an ISO-8601 text (local without zone), else now.
    static InventarioTecnicoModel fromApiMap(const Json& mapa);
    // The form fields of POST and PUT, in this order.
    Json toApiMap() const;

    bool operator==(const InventarioTecnicoModel&) const = default;
};

}  // namespace korvan
