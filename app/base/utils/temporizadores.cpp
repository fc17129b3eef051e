/*
 * Backs temporizadoresDelSistema with QTimer. One static source hands out timers that each own a
 * QTimer, single-shot unless periodic. Its timeout runs the stored callback on the event loop, and
 * destroying the timer destroys its QTimer, which stops it.
 */
#include "utils/temporizadores.h"

#include <QTimer>

namespace korvan {

namespace {

class TemporizadorQt : public Temporizador {
public:
    TemporizadorQt(bool periodico, std::function<void()> alVencer) {
        _qt.setSingleShot(!periodico);
        QObject::connect(&_qt, &QTimer::timeout, [alVencer = std::move(alVencer)] { alVencer(); });
    }
    // QTimer::start on a running timer starts it again from zero, as the interface requires.
    void iniciar(std::chrono::milliseconds intervalo) override { _qt.start(intervalo); }
    void detener() override { _qt.stop(); }
    bool activo() const override { return _qt.isActive(); }

private:
    QTimer _qt;
};

class FuenteQt : public FuenteTemporizadores {
public:
    std::unique_ptr<Temporizador> crear(bool periodico, std::function<void()> alVencer) override {
        return std::make_unique<TemporizadorQt>(periodico, std::move(alVencer));
    }
};

}  // namespace

FuenteTemporizadores& temporizadoresDelSistema() {
    static FuenteQt fuente;
    return fuente;
}

}  // namespace korvan
