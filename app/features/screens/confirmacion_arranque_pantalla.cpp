/*
 * Runs the start-up confirmation as a fire-and-forget coroutine owned through the screen. It
 * yields once so the current frame ends, then reads the frame's wait, sleeps for it and checks
 * with exigirMostrada that the screen still holds. Only then does it await the root's shared
 * confirmation, logging any exception instead of letting it escape.
 */
#include "screens/confirmacion_arranque_pantalla.h"

#include "raiz_app.h"
#include "services/confirmacion_arranque_windows.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"

#include <qcoro/qcorotimer.h>

namespace korvan {

namespace {

// The wait of the frame that shows `pantalla`; none outside a frame.
std::optional<std::chrono::milliseconds> esperaDe(const QWidget* pantalla) {
    const RaizApp* raiz = RaizApp::de(pantalla);
    if (!raiz) return std::nullopt;
    return raiz->esperas().confirmacionArranque;
}

// The confirmation the root of `pantalla` placed, shared so that it outlives its wait.
std::shared_ptr<ConfirmacionArranqueWindows> confirmacionDe(const QWidget* pantalla) {
    RaizApp* raiz = RaizApp::de(pantalla);
    return raiz ? raiz->compartido<ConfirmacionArranqueWindows>() : nullptr;
}

// A zero-length sleep hands control back to the event loop first, so the frame that shows the
// screen finishes before its wait is read.
QCoro::Task<> confirmarDesdePantalla(Dueno<QWidget> yo) {
    auto finCuadro = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(finCuadro);
    const std::optional<std::chrono::milliseconds> espera = esperaDe(&yo.objeto());
    // No root means the screen is outside a frame, so no confirmation is attempted.
    if (!espera) co_return;
    auto pausa = QCoro::sleepFor(*espera);
    co_await std::move(pausa);
    exigirMostrada(yo);
    try {
        const std::shared_ptr<ConfirmacionArranqueWindows> confirmador = confirmacionDe(&yo.objeto());
        if (!confirmador) co_return;
        auto confirmacion = confirmador->confirmarArranque();
        co_await std::move(confirmacion);
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::actualizacion(), QStringLiteral("ERROR CONFIRMANDO ARRANQUE WINDOWS: "),
                              diagnostico::textoDeExcepcion(std::current_exception()), {}, diagnostico::Nivel::error);
    }
}

}  // namespace

void confirmarArranqueDesdePantalla(QWidget* pantalla) { lanzarSinEsperar(pantalla, &confirmarDesdePantalla); }

}  // namespace korvan
