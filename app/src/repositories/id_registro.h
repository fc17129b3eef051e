#pragma once

#include <QString>

namespace korvan {

class AppDatabase;

// The id of a master-data record created on this device: the current time in microseconds
// since the epoch, as decimal text (the server keeps it as the record's id). Records created in
// one burst (the wizard stores several opening-hours entries of a location in a row) must not
// share an id even where the clock moves in coarse steps, so within one database each id is
// above the one it gave before. GUI thread only.
QString nuevoIdRegistro(AppDatabase& db);

}  // namespace korvan
