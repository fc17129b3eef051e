#pragma once

// A queue of writes on the event loop: each write runs on a later turn of the loop, once every
// write added before it has ended, whatever their outcome; each caller sees its own write's
// failure, and `terminada` waits for every write added so far.

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

namespace korvan {

class CadenaEscrituras : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Adds `escribir` at the end of the queue; completes once it ran, with its failure.
    QCoro::Task<> agregar(std::function<void()> escribir);
    // Completes once every write added so far has ended (at once when none waits).
    QCoro::Task<> terminada();
    // Writes added and not yet ended.
    int pendientes() const { return static_cast<int>(_agregados - _terminados); }

private:
    quint64 _agregados = 0;
    quint64 _terminados = 0;
};

}  // namespace korvan
