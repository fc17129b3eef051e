#pragma once

#include "utils/fecha_hora.h"

#include <QString>

#include <cstdint>

namespace korvan {

// The id of a master-data record created on this device: the current time in microseconds
// since the epoch, as decimal text (the server keeps it as the record's id). Records created in
// one burst (the wizard stores several opening-hours entries of a location in a row) must not
// share an id even where the clock moves in coarse steps, so within the process each id is
// above the one before it. GUI thread only.
inline QString nuevoIdRegistro() {
    static std::int64_t ultimo = 0;
    const std::int64_t ahora = reloj::microsegundosActuales();
    ultimo = ahora > ultimo ? ahora : ultimo + 1;
    return QString::number(ultimo);
}

}  // namespace korvan
