#pragma once

// The turns the event loop takes while a long save runs: a zero-interval timer counts its firings
// while `mientras` holds and keeps what `muestra` gave at each (how many rows are stored, say), so
// that a test sees the window answer between two writes.

#include <QObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace korvan::pruebas {

class TurnosDelBucle {
public:
    TurnosDelBucle(std::function<bool()> mientras, std::function<int()> muestra) {
        _tic.setInterval(0);
        QObject::connect(&_tic, &QTimer::timeout, [this, mientras = std::move(mientras), muestra = std::move(muestra)] {
            if (!mientras()) return;
            ++_turnos;
            _muestras.insert(muestra());
        });
        _tic.start();
    }
    void detener() { _tic.stop(); }
    int turnos() const { return _turnos; }
    // Whether a turn saw a value strictly between `desde` and `hasta`.
    bool vioEntre(int desde, int hasta) const {
        return std::any_of(_muestras.begin(), _muestras.end(), [&](int n) { return n > desde && n < hasta; });
    }

private:
    QTimer _tic;
    int _turnos = 0;
    QSet<int> _muestras;
};

}  // namespace korvan::pruebas
