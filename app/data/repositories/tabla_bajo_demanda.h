#pragma once

#include <QString>

namespace korvan {

class AppDatabase;

// Runs the CREATE TABLE IF NOT EXISTS statement of a plain-SQL table the first time the table is
// needed on this database object, and never again for it. The marker `nombre` lives on the
// database object, so it goes away with it; a failed statement leaves the marker unset and the
// next call tries again.
void asegurarTablaBajoDemanda(AppDatabase& db, const char* nombre, const QString& sentencia);

}  // namespace korvan
