#pragma once

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

// The two states of a write-off.
namespace estado_baja {
inline const QString pendiente = QStringLiteral("PENDIENTE");
inline const QString recibido = QStringLiteral("RECIBIDO");
}  // namespace estado_baja

// A spare part a technician wrote off as damaged in a service report (table
// repuestos_dados_de_baja, "repuestos_dados_de_baja.php"). While "PENDIENTE" it reserves its
// quantity of the technician's balance of the part; the laboratory's reception makes it
// "RECIBIDO", which is final.
struct RepuestoDadoDeBajaModel {
    std::optional<QString> id{};  // absent before the first save
    QString servicioId{};
    QString tecnicoId{};
    QString inventarioId{};
    QString codigo{};
    QString nombre{};
    std::optional<QString> marca{};
    QString unidad{};
    double cantidad = 0.0;  // valid only when finite and above 0
    QString motivo{};
    FechaHora fecha{};
    QString estado = estado_baja::pendiente;

    // The queued create or update payload (camelCase, in this order) under `id`: "estado" is
    // always "PENDIENTE", "fecha" ISO-8601 ("Z" only for a UTC value).
    Json payload(const QString& id) const;

    bool operator==(const RepuestoDadoDeBajaModel&) const = default;
};

}  // namespace korvan
