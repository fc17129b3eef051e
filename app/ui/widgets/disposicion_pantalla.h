#pragma once

// The frame every full screen shares: the screen background, and a column of limited width
// centred in the screen that scrolls when it is taller than the window.

#include <Qt>

class QWidget;

namespace korvan {

// Fills `pantalla` with the screen background #F5F7FA.
void aplicarFondoPantalla(QWidget* pantalla);

// Fills `pantalla` with a scrolling area whose content is a column at most `anchoMaximo` wide,
// centred, 24 from the edges, placed vertically by `vertical` (in the middle unless asked);
// returns the column, for the screen to lay its parts out in.
QWidget* columnaCentrada(QWidget* pantalla, int anchoMaximo, Qt::Alignment vertical = Qt::AlignVCenter);

}  // namespace korvan
