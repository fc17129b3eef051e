#pragma once

// Runs a coroutine to completion on the test's event loop and gives its result, rethrowing its
// exception (QCoro's own waitFor hangs when the task throws).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace korvan::pruebas {

// A test that waits longer than this is stuck: it aborts with a message instead of hanging CI.
inline constexpr std::chrono::seconds kEsperaMaximaRunSync{120};

namespace detalle {
inline void vigilarEspera(QEventLoop& bucle, bool& terminado) {
    QTimer::singleShot(kEsperaMaximaRunSync, &bucle, [&terminado] {
        if (!terminado) {
            std::fputs("runSync: la tarea no terminó a tiempo\n", stderr);
            std::abort();
        }
    });
}
}  // namespace detalle

template <typename T>
T runSync(QCoro::Task<T> tarea) {
    QEventLoop bucle;
    bool terminado = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> resultado{};
    auto envoltura = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(tarea);
            } else {
                resultado.emplace(co_await std::move(tarea));
            }
        } catch (...) {
            error = std::current_exception();
        }
        terminado = true;
        bucle.quit();
    };
    auto ejecucion = envoltura();
    if (!terminado) {
        detalle::vigilarEspera(bucle, terminado);
        bucle.exec();
    }
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*resultado);
}

// Lets queued events and zero-time timers run.
inline void procesarEventos(int veces = 3) {
    for (int i = 0; i < veces; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs the event loop until the condition holds or 10 s have passed; gives the condition.
inline bool esperarCondicion(const std::function<bool()>& condicion) {
    QElapsedTimer reloj;
    reloj.start();
    while (!condicion() && reloj.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return condicion();
}

}  // namespace korvan::pruebas
