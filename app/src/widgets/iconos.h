#pragma once

// The shared parts' own icons, drawn as vectors so that they are sharp at any size, and the
// tinting that gives any single-colour icon the colour a part asks for.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace korvan {

enum class Icono {
    exito,        // check mark in a circle, outlined
    error,        // exclamation mark in a circle, outlined
    advertencia,  // warning triangle
    informacion,  // letter i in a circle, outlined
    sinConexion,  // crossed-out cloud
    ojo,          // open eye
    ojoTachado,   // crossed-out eye
    atras,        // arrow pointing left
    actualizar,   // circular arrow
    campana,          // bell, outlined
    campanaTachada,   // crossed-out bell
    correo,           // envelope
    bandeja,          // inbox tray
    todoLeido,        // two check marks
    calendario,       // calendar page
    filtro,           // funnel
};

QIcon icono(Icono cual);
// `base` with every visible pixel in `color`, at any size.
QIcon iconoTenido(const QIcon& base, const QColor& color);

// `icono` drawn at `tamano` logical pixels for `proporcion` device pixels per pixel, every
// visible pixel in `color` (its shape kept through its alpha).
QPixmap pixmapTenido(const QIcon& icono, int tamano, const QColor& color, qreal proporcion = 1.0);

}  // namespace korvan
