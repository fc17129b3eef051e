#pragma once

// What the client dialogs share around a save: the busy main button and the short wait that
// lets it show before the synchronous local write runs.

#include "widgets/controles.h"

#include <qcoro/qcorotask.h>

namespace korvan::guardado_dialogo {

inline const QString kTextoGuardando = QStringLiteral("Guardando...");

// The dialogs' main button ("Guardar", "Actualizar", "Siguiente"): it shows "Guardando..."
// while busy.
CustomButton* botonPrincipal(const QString& texto, std::function<void()> alPulsar);

// One turn of the event loop, so that the busy state is drawn before the save.
QCoro::Task<> dejarPintar();

}  // namespace korvan::guardado_dialogo
