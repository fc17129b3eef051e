#pragma once

// A source of timers driven by hand: nothing fires until the test advances the clock, and then
// every timer that falls due fires in time order, periodic ones once per period crossed.

#include "utils/temporizadores.h"

#include <chrono>
#include <cstdint>
#include <list>

namespace korvan::pruebas {

class RelojManual : public FuenteTemporizadores {
public:
    std::unique_ptr<Temporizador> crear(bool periodico, std::function<void()> alVencer) override;

    // Moves the clock forward, firing what falls due on the way; the events each firing posts
    // (resumed coroutines, queued signals) run before the next one.
    void avanzar(std::chrono::milliseconds lapso);
    std::chrono::milliseconds ahora() const { return _ahora; }
    // Timers created and still alive, running or not.
    int vivos() const { return static_cast<int>(_temporizadores.size()); }
    int activos() const;

private:
    class Manual;
    std::chrono::milliseconds _ahora{0};
    std::list<Manual*> _temporizadores;
    std::uint64_t _secuencia = 0;
};

}  // namespace korvan::pruebas
