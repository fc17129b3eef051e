/*
 * Confirms the Windows startup from a screen. A fire-and-forget coroutine, owned by the screen,
 * yields one event-loop turn and then waits for a delay. It stops if the screen is no longer
 * shown, and otherwise calls the startup confirmation, logging any error instead of letting it
 * escape. The delay is 15 seconds unless changed for later flows.
 */
#include "screens/confirmacion_arranque_pantalla.h"

#include "services/confirmacion_arranque_windows.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"

#include <qcoro/qcorotimer.h>

namespace korvan {

namespace {

constexpr std::chrono::milliseconds kEspera{15000};

// A function-local static read at the start of each pause, so a new value from
// `establecerEsperaConfirmacionPantalla` applies to every flow that begins its pause afterwards.
std::chrono::milliseconds& espera() {
    static std::chrono::milliseconds e = kEspera;
    return e;
}

QCoro::Task<> confirmar(Dueno<QWidget> yo) {
    // A zero-length sleep yields once to the event loop, so the screen can finish appearing before
    // the long wait begins.
    auto finCuadro = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(finCuadro);
    auto pausa = QCoro::sleepFor(espera());
    co_await std::move(pausa);
    exigirMostrada(yo);
    try {
        auto confirmacion = ConfirmacionArranqueWindows::confirmarArranque();
        co_await std::move(confirmacion);
    } catch (...) {
        diagnostico::escribir(QStringLiteral("ERROR CONFIRMANDO ARRANQUE WINDOWS: "),
                              diagnostico::textoDeExcepcion(std::current_exception()));
    }
}

}  // namespace

void confirmarArranqueDesdePantalla(QWidget* pantalla) { lanzarSinEsperar(pantalla, &confirmar); }

void establecerEsperaConfirmacionPantalla(std::chrono::milliseconds nueva) { espera() = nueva; }

}  // namespace korvan
