#pragma once

#include "utils/fecha_hora.h"

#include <QString>

namespace korvan {

// The id of a master-data record created on this device: the current time in microseconds
// since the epoch, as decimal text (the server keeps it as the record's id). Two ids made in
// one process never repeat, also within one microsecond.
inline QString nuevoIdRegistro() { return QString::number(reloj::microsegundosUnicos()); }

}  // namespace korvan
