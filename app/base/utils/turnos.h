#pragma once

// One piece of work at a time, in the order it was asked for: a coroutine takes a turn before its
// work and keeps the returned guard while the work runs; the next turn starts once that guard
// closes, on a later turn of the event loop. Turns are numbered when `turno()` is called, so calls
// made one after the other run in that order. GUI thread only; the queue must outlive the work
// that takes its turns.

#include "utils/guarda.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace korvan {

class FilaDeTurnos : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes when every turn asked for before this one has ended; the turn lasts until the
    // guard closes.
    QCoro::Task<Guarda> turno();
    // Whether a turn is running or waiting.
    bool ocupada() const { return _atendido != _siguiente; }

Q_SIGNALS:
    void turnoTerminado();

private:
    quint64 _siguiente = 0;  // number of the next turn asked for
    quint64 _atendido = 0;   // number of the turn running now (or the next one, when none runs)
};

}  // namespace korvan
