#pragma once

#include <functional>

namespace korvan::primer_cuadro {

// Runs `accion` once after the main window has drawn its first frame (at once when that has
// already happened).
void alDibujarse(std::function<void()> accion);
// Called by the host when the first frame has been drawn.
void notificar();
bool yaDibujado();

}  // namespace korvan::primer_cuadro
