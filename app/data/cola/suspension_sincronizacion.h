#pragma once

#include "utils/guarda.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace korvan {

// A suspension of sending; sending resumes (this suspension's share of it) when it is destroyed.
class Suspension : public Guarda {
public:
    using Guarda::Guarda;
};

// A running push pass; the pass ends, and whoever waits for it resumes, when it is destroyed.
class Pasada : public Guarda {
public:
    using Guarda::Guarda;
};

// The suspension of sending shared by everybody who must keep the push engine still for a while
// (a change of the active queue user, the laboratory intake), and the pass that is running.
// Suspension is a counter, not a flag: every live Suspension counts one and sending is allowed
// only at zero, so two overlapping suspensions cannot end each other early.
//
// The push engine holds a Pasada for each pass, starts no pass and stops before its next
// operation while `estaSuspendida`; `suspenderYEsperar` suspends and then waits for the pass
// that is running, if any.
class SuspensionSincronizacion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] Suspension suspender();
    // `suspender`, then the end of the running pass: when it returns, nothing is being sent.
    [[nodiscard]] QCoro::Task<Suspension> suspenderYEsperar();
    bool estaSuspendida() const { return _suspensiones > 0; }
    int suspensiones() const { return _suspensiones; }

    // ErrorEstado when a pass is already running: there is one pass at a time.
    [[nodiscard]] Pasada iniciarPasada();
    bool pasadaEnCurso() const { return _pasadaEnCurso; }
    // Returns once no pass is running (at once when none is).
    QCoro::Task<> esperarPasada();

    // Pass requests a suspension kept back: refused while suspended, or a pass that stopped
    // before its end. The push engine counts them; whoever suspended the engine for a while (a
    // download step) may ask for a pass once it resumes, if this count moved meanwhile.
    void anotarRetenida() { ++_retenidas; }
    int retenidas() const { return _retenidas; }

Q_SIGNALS:
    void pasadaTerminada();

private:
    int _suspensiones = 0;
    bool _pasadaEnCurso = false;
    int _retenidas = 0;
};

}  // namespace korvan
