#pragma once

#include <QWidget>

namespace korvan {

// Confirms once more, from a screen of a frame, that a just-installed update came up: after the
// end of the screen's current frame and the frame's `EsperasMarco::confirmacionArranque` (15 s)
// more, if the screen is still shown, through the confirmation the root placed
// (ConfirmacionArranqueWindows, which does its work at most once); its error is only logged
// ("ERROR CONFIRMANDO ARRANQUE WINDOWS: "). Nothing for a screen outside a frame.
void confirmarArranqueDesdePantalla(QWidget* pantalla);

}  // namespace korvan
