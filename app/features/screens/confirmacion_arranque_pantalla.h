#pragma once

#include <QWidget>

#include <chrono>

namespace korvan {

// Confirms once more, from a screen, that a just-installed update came up: after the end of the
// screen's current frame and 15 s more, if the screen is still shown. The confirmation does its
// work at most once per process; its error is only logged ("ERROR CONFIRMANDO ARRANQUE WINDOWS: ").
void confirmarArranqueDesdePantalla(QWidget* pantalla);

// Replaces the 15 s wait (tests).
void establecerEsperaConfirmacionPantalla(std::chrono::milliseconds espera);

}  // namespace korvan
