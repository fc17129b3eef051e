#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace korvan {

// Starts a task without waiting for it. The task runs to its end even though nobody holds it;
// an exception it raises is written to the diagnostic log as `prefijo` + its text, never lost
// silently and never thrown into the event loop.
void lanzarSinEsperar(QCoro::Task<> tarea, QString prefijo = QStringLiteral("ERROR CRÍTICO: "));

}  // namespace korvan
