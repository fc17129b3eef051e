#pragma once

// What every screen action shares: whether its screen is still shown after a wait, the text a
// screen shows for an error, and the starting of an action that nobody awaits, whose unhandled
// errors are logged and reported over the screen instead of escaping into the event loop.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>

namespace korvan {

// The screen (held by a QPointer, so that a destroyed one reads as none) still exists and is still a page (or inside a page) of a navigator. An action
// checks this after every wait and stops silently when it no longer holds.
bool sigueMostrada(const QWidget* pantalla);

// The text a screen shows for an error (its text form, secrets masked).
QString textoDeError(std::exception_ptr error);

// Starts `accion` of `pantalla` without waiting for it. An error it lets out is written to the
// log as `etiqueta` + its text and, while the screen is still shown, reported in the error
// dialog over it.
void lanzarAccion(QWidget* pantalla, QCoro::Task<> accion, QString etiqueta);

}  // namespace korvan
