#pragma once

// What every screen action shares: whether its screen is still shown after a wait, and the
// starting of an action that nobody awaits, tied to its screen, whose unhandled errors are logged
// and reported over the screen instead of escaping into the event loop.

#include "utils/errores.h"
#include "utils/tareas.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <exception>
#include <functional>

namespace korvan {

namespace detalle {
// Logs `error` as `etiqueta` + its text and, while `pantalla` is still shown, reports it in the
// error dialog over it.
QCoro::Task<> informarFalloDeAccion(QPointer<QWidget> pantalla, std::exception_ptr error, QString etiqueta);
}  // namespace detalle

// The screen still exists and is still a page (or inside a page) of a navigator.
bool sigueMostrada(const QWidget* pantalla);

// After a wait: stops the screen's task (TareaAbandonada, which ends it silently) unless its
// screen is still shown. A removed page lives until the next pass of the event loop; this does
// not let the task go on in between.
template <class T>
void exigirMostrada(const Dueno<T>& yo) {
    if (!yo.vive() || !sigueMostrada(&yo.objeto())) throw TareaAbandonada();
}

// Runs a synchronous action of `pantalla` (a tap's slot): an error it raises is written to the log
// as `etiqueta` + its text and reported in the error dialog over the screen; nothing escapes the
// slot.
void ejecutarAccion(QWidget* pantalla, const std::function<void()>& accion, const QString& etiqueta);

// Starts `cuerpo(Dueno<T>(pantalla))`, an action of `pantalla`, without waiting for it (see
// lanzarSinEsperar). An error it lets out, other than the end of an abandoned task, is written to
// the log as `etiqueta` + its text and, while the screen is still shown, reported in the error
// dialog over it.
template <class T, class F>
    requires std::derived_from<T, QWidget> && std::invocable<F&, Dueno<T>>
void lanzarAccion(T* pantalla, F cuerpo, QString etiqueta) {
    lanzarSinEsperar(
        pantalla,
        [cuerpo = std::move(cuerpo), etiqueta](Dueno<T> yo) -> QCoro::Task<> {
            std::exception_ptr error;
            try {
                auto accion = cuerpo(yo);
                co_await std::move(accion);
            } catch (const TareaAbandonada&) {
                throw;
            } catch (...) {
                error = std::current_exception();
            }
            if (!error) co_return;
            auto informe = detalle::informarFalloDeAccion(yo.vive() ? &yo.objeto() : nullptr, error, etiqueta);
            co_await std::move(informe);
        },
        etiqueta);
}

}  // namespace korvan
