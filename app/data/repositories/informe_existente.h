#pragma once

#include <QString>

namespace korvan {

class AppDatabase;

// Whether a service report of the service is stored on the device (the local report table only);
// a failed lookup reaches the caller.
bool existeInformeParaServicio(AppDatabase& db, const QString& servicioId);

}  // namespace korvan
