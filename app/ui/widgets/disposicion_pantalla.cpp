/*
 * Gives a screen its palette background, and fills it with a frameless scroll area whose content
 * centres one column of limited width, which the screen then lays out.
 */
#include "widgets/disposicion_pantalla.h"

#include "theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

void aplicarFondoPantalla(QWidget* pantalla) {
    pantalla->setAutoFillBackground(true);
    QPalette paleta = pantalla->palette();
    paleta.setColor(QPalette::Window, QColor(colores::fondoPantalla));
    pantalla->setPalette(paleta);
}

QWidget* columnaCentrada(QWidget* pantalla, int anchoMaximo, Qt::Alignment vertical) {
    auto* desplazable = new QScrollArea(pantalla);
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    auto* contenido = new QWidget;
    auto* centro = new QHBoxLayout(contenido);
    centro->setContentsMargins(24, 24, 24, 24);
    auto* columna = new QWidget;
    columna->setMaximumWidth(anchoMaximo);
    centro->addWidget(columna, 1, vertical);
    desplazable->setWidget(contenido);
    // pantalla must not already have a layout, or this one would not take; the returned column has
    // none, so the caller sets its own.
    auto* disposicion = new QVBoxLayout(pantalla);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->addWidget(desplazable);
    return columna;
}

}  // namespace korvan
