#pragma once

// Timers whose time source can be replaced: the triggers of the synchronisation ask a source for
// their timers, the program gives them the event loop's, tests give them a clock they advance by
// hand.

#include <chrono>
#include <functional>
#include <memory>

namespace korvan {

class Temporizador {
public:
    virtual ~Temporizador() = default;
    // Starts the countdown, or starts it again from zero when it runs.
    virtual void iniciar(std::chrono::milliseconds intervalo) = 0;
    virtual void detener() = 0;
    virtual bool activo() const = 0;
};

class FuenteTemporizadores {
public:
    virtual ~FuenteTemporizadores() = default;
    // A stopped timer that runs `alVencer` on the event loop when its interval ends (every
    // interval when `periodico`). Destroying it stops it.
    virtual std::unique_ptr<Temporizador> crear(bool periodico, std::function<void()> alVencer) = 0;
};

// The event loop's timers.
FuenteTemporizadores& temporizadoresDelSistema();

}  // namespace korvan
