/*
 * Builds the busy-capable main button shared by the client dialogs, and the zero-length pause that
 * yields one event-loop turn before a save.
 */
#include "screens/clientes/dialogos/guardado_dialogo.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace korvan::guardado_dialogo {

CustomButton* botonPrincipal(const QString& texto, std::function<void()> alPulsar) {
    auto* boton = new CustomButton({.text = texto, .onPressed = std::move(alPulsar), .width = 220, .textoCargando = kTextoGuardando});
    boton->setObjectName(QStringLiteral("botonPrincipal"));
    return boton;
}

// Even a zero-millisecond sleep returns to the event loop, so pending paints run first.
QCoro::Task<> dejarPintar() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

}  // namespace korvan::guardado_dialogo
