#pragma once

// Small pieces the business screens share: whether a screen is still shown after a wait, the
// page that only says something, the screens' background and the busy bar.

#include "utils/tareas.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class QProgressBar;

namespace korvan {

// Whether the screen still exists and is shown: on its navigator's stack (covered or not), or
// visible on its own. A flow checks it after every wait and stops silently when it is false.
bool sigueMostrada(const QWidget* pantalla);
template <class Pantalla>
bool sigueMostrada(const QPointer<Pantalla>& pantalla) {
    return sigueMostrada(static_cast<const QWidget*>(pantalla.data()));
}

// A flow of a screen (a coroutine holding the screen as its owner) stops once the screen is gone
// or no longer shown: this raises TareaAbandonada then.
template <class T>
void comprobarMostrada(const Dueno<T>& yo) {
    if (!yo.vive() || !sigueMostrada(static_cast<const QWidget*>(&yo.objeto()))) throw TareaAbandonada();
}

// `co_await mostrada(yo, tarea)`: the task's result (or its error), unless the screen went away
// or was closed meanwhile; then the flow stops there (TareaAbandonada), whatever the task gave.
template <class T>
QCoro::Task<> mostrada(Dueno<T> yo, QCoro::Task<> tarea) {
    std::exception_ptr error;
    try {
        co_await std::move(tarea);
    } catch (...) {
        error = std::current_exception();
    }
    comprobarMostrada(yo);
    if (error) std::rethrow_exception(error);
}
template <class T, class R>
QCoro::Task<R> mostrada(Dueno<T> yo, QCoro::Task<R> tarea) {
    std::optional<R> resultado;
    std::exception_ptr error;
    try {
        resultado.emplace(co_await std::move(tarea));
    } catch (...) {
        error = std::current_exception();
    }
    comprobarMostrada(yo);
    if (error) std::rethrow_exception(error);
    co_return std::move(*resultado);
}

// The error's text form ("ApiException (500): ...", "Bad state: ..."), where a screen shows it
// as it stands.
QString textoForma(std::exception_ptr error);

// A page that only says something: the title bar with `titulo` and `texto` centred below it.
QWidget* paginaMensaje(const QString& titulo, const QString& texto);

// Gives `pantalla` the screens' background colour.
void fondoDePantalla(QWidget* pantalla);

// An indeterminate progress bar, thin, in the theme's orange.
QProgressBar* barraOcupado(QWidget* padre = nullptr);

}  // namespace korvan
