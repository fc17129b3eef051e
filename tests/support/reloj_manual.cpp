/*
 * Implements a hand-driven timer source for tests. Each timer made by crear adds itself to the
 * clock's list when built and removes itself when destroyed, so the list holds only live timers.
 * iniciar sets a due time relative to the clock's current time and takes a rising sequence number.
 * avanzar then repeatedly picks the earliest running timer due by the target, moves the clock to
 * it, reschedules or stops it, runs its callback and drains the event loop. It finally sets the
 * clock to the target.
 */
#include "reloj_manual.h"

#include "run_sync.h"

#include <algorithm>

namespace korvan::pruebas {

class RelojManual::Manual : public Temporizador {
public:
    Manual(RelojManual& reloj, bool periodico, std::function<void()> alVencer)
        : reloj(reloj), periodico(periodico), alVencer(std::move(alVencer)) {
        reloj._temporizadores.push_back(this);
    }
    ~Manual() override { reloj._temporizadores.remove(this); }

    void iniciar(std::chrono::milliseconds i) override {
        intervalo = i;
        vence = reloj._ahora + i;
        // Each start takes a fresh number, so a restarted timer goes behind others due at the same
        // moment.
        orden = ++reloj._secuencia;
        corriendo = true;
    }
    void detener() override { corriendo = false; }
    bool activo() const override { return corriendo; }

    RelojManual& reloj;
    bool periodico;
    std::function<void()> alVencer;
    std::chrono::milliseconds intervalo{0};
    std::chrono::milliseconds vence{0};
    std::uint64_t orden = 0;  // among timers due at once, the one started first fires first
    bool corriendo = false;
};

std::unique_ptr<Temporizador> RelojManual::crear(bool periodico, std::function<void()> alVencer) {
    return std::make_unique<Manual>(*this, periodico, std::move(alVencer));
}

int RelojManual::activos() const {
    return static_cast<int>(std::count_if(_temporizadores.begin(), _temporizadores.end(), [](Manual* t) { return t->corriendo; }));
}

void RelojManual::avanzar(std::chrono::milliseconds lapso) {
    const std::chrono::milliseconds destino = _ahora + lapso;
    procesarEventos();
    for (;;) {
        Manual* siguiente = nullptr;
        for (Manual* t : _temporizadores) {
            if (!t->corriendo || t->vence > destino) continue;
            if (!siguiente || t->vence < siguiente->vence || (t->vence == siguiente->vence && t->orden < siguiente->orden)) {
                siguiente = t;
            }
        }
        if (!siguiente) break;
        _ahora = siguiente->vence;
        if (siguiente->periodico) {
            // A zero interval still moves forward by 1 ms; otherwise the loop would pick the same
            // timer forever.
            siguiente->vence += std::max(siguiente->intervalo, std::chrono::milliseconds(1));
        } else {
            siguiente->corriendo = false;
        }
        // The callback may destroy or restart the timer: copy what it runs.
        const std::function<void()> alVencer = siguiente->alVencer;
        alVencer();
        procesarEventos();
    }
    _ahora = destino;
}

}  // namespace korvan::pruebas
