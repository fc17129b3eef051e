#pragma once

// Tasks started without waiting for them, and the owner a coroutine checks after each await.
//
// A coroutine that can outlive the object it works for (a screen, a state holder) holds a
// Dueno<T> instead of `this` and goes through it after every await:
//
//     lanzarSinEsperar(this, [](Dueno<Pantalla> yo) -> QCoro::Task<> {
//         auto carga = servicio.cargar();
//         const auto datos = co_await yo(std::move(carga));  // stops here if the screen is gone
//         yo->mostrar(datos);                                 // the owner, alive
//     });
//
// When the owner is gone the coroutine does not go on: the await (or `->`, or `comprobar`)
// raises TareaAbandonada, which unwinds it, and lanzarSinEsperar ends it silently. A catch-all
// handler inside the coroutine should rethrow TareaAbandonada.

#include "utils/errores.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvan {

// The owner of a running task is gone: the task stops where it noticed.
class TareaAbandonada : public ErrorKorvan {
public:
    TareaAbandonada()
        : ErrorKorvan("", QStringLiteral("La tarea terminó: ya no hay quien reciba su resultado."),
                      CodigoError::tareaAbandonada) {}
};

template <class T = QObject>
    requires std::derived_from<T, QObject>
class Dueno {
public:
    explicit Dueno(T* objeto) : _objeto(objeto) {}

    bool vive() const { return !_objeto.isNull(); }
    // After an await that did not go through the owner: stops the coroutine if the owner is gone.
    void comprobar() const {
        if (!_objeto) throw TareaAbandonada();
    }
    // The owner, alive; the coroutine stops here if it is gone.
    T& objeto() const {
        comprobar();
        return *_objeto;
    }
    T* operator->() const { return &objeto(); }

    // `co_await yo(tarea)`: the result of the task; the coroutine stops there instead if the
    // owner went away meanwhile (whatever the task gave, its error included).
    template <class R>
    QCoro::Task<R> operator()(QCoro::Task<R> tarea) const {
        return esperar(_objeto, std::move(tarea));
    }

private:
    template <class R>
    static QCoro::Task<R> esperar(QPointer<T> objeto, QCoro::Task<R> tarea) {
        if constexpr (std::is_void_v<R>) {
            try {
                co_await std::move(tarea);
            } catch (...) {
                if (!objeto) throw TareaAbandonada();
                throw;
            }
            if (!objeto) throw TareaAbandonada();
        } else {
            std::optional<R> resultado;
            try {
                resultado.emplace(co_await std::move(tarea));
            } catch (...) {
                if (!objeto) throw TareaAbandonada();
                throw;
            }
            if (!objeto) throw TareaAbandonada();
            co_return std::move(*resultado);
        }
    }

    QPointer<T> _objeto;
};

namespace detalle {

// Logs the failure of a detached task with `prefijo` + its text; the end of an abandoned task is
// not a failure and is not logged.
void registrarFalloDeTarea(std::exception_ptr error, const QString& prefijo);

template <class T, class F>
QCoro::Task<> ejecutarConDueno(Dueno<T> dueno, F cuerpo, QString prefijo) {
    // `cuerpo` lives in this frame until the task ends, so the captures of a coroutine lambda
    // stay valid across its suspensions.
    try {
        auto tarea = cuerpo(dueno);
        co_await std::move(tarea);
    } catch (...) {
        registrarFalloDeTarea(std::current_exception(), prefijo);
    }
}

void soltar(QCoro::Task<> tarea);

}  // namespace detalle

inline const QString kPrefijoFalloTarea = QStringLiteral("ERROR CRÍTICO: ");

// Starts `cuerpo(Dueno<T>(dueno))` without waiting for it, tied to `dueno` (see above). An
// exception of the task other than TareaAbandonada is written to the diagnostic log as `prefijo`
// + its text, never lost silently and never thrown into the event loop. Nothing starts when the
// owner is already gone.
template <class T, class F>
    requires std::derived_from<T, QObject> && std::invocable<F&, Dueno<T>>
void lanzarSinEsperar(T* dueno, F cuerpo, QString prefijo = kPrefijoFalloTarea) {
    if (!dueno) return;
    detalle::soltar(detalle::ejecutarConDueno(Dueno<T>(dueno), std::move(cuerpo), std::move(prefijo)));
}

// Starts work that lives as long as the process (it has no owner) without waiting for it; its
// exception is logged as above.
void lanzarSinEsperarDelProceso(QCoro::Task<> tarea, QString prefijo = kPrefijoFalloTarea);

}  // namespace korvan
