#pragma once

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

// The kinds of movement written on this device, compared exactly (letter case included);
// entries of the server keep the kind it sends.
namespace tipo_movimiento {
inline const QString asignacion = QStringLiteral("ASIGNACION");
inline const QString ajusteEntrada = QStringLiteral("AJUSTE_ENTRADA");
inline const QString ajusteSalida = QStringLiteral("AJUSTE_SALIDA");
inline const QString baja = QStringLiteral("BAJA");
inline const QString consumoServicio = QStringLiteral("consumo_servicio");
inline const QString devolucionServicio = QStringLiteral("devolucion_servicio");
}  // namespace tipo_movimiento

// One entry of the stock movement log (table movimientos_inventario,
// "movimientos_inventario.php"). Entries are never changed on this device.
struct MovimientoInventarioModel {
    QString id{};
    QString inventarioId{};
    std::optional<QString> tecnicoId{};
    std::optional<QString> servicioId{};
    QString tipo{};
    double cantidad = 0.0;  // always positive for the kinds written here
    FechaHora fecha{};
    std::optional<QString> usuarioId{};
    std::optional<QString> observaciones{};

    // The API map (snake_case, in this order): "fecha" in ISO-8601 with "Z" for a UTC value and
    // without zone for a local one; absent values as null.
    Json toApiMap() const;
    // An entry of the server: texts in their text form, an empty one counting as absent (id,
    // part and kind then empty); "cantidad" a number or a decimal text with a point (else 0);
    // "fecha" an ISO-8601 text ("T" or a blank between date and time; local without zone), else
    // the current local time.
    static MovimientoInventarioModel fromApiMap(const Json& mapa);

    bool operator==(const MovimientoInventarioModel&) const = default;
};

}  // namespace korvan
