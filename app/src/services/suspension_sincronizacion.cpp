/*
 * Holds the process-wide state behind the sync suspension. It keeps a counter of suspensions, a
 * flag for the pass in progress, and a QObject whose signal wakes whoever waits for that pass to
 * end. All of it lives in one function-local static, created on first use and shared by every
 * caller.
 */
#include "services/suspension_sincronizacion.h"

#include "utils/diagnostico.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

namespace korvan {

namespace {

// Announces the end of a pass to whoever waits for it.
class AvisoFinPasada : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void pasadaTerminada();
};

struct Estado {
    int suspensiones = 0;
    bool pasadaEnCurso = false;
    AvisoFinPasada aviso;
};

Estado& estado() {
    static Estado e;
    return e;
}

}  // namespace

void SuspensionSincronizacion::suspender() { ++estado().suspensiones; }

void SuspensionSincronizacion::reanudar() {
    Estado& e = estado();
    // An unmatched `reanudar` is logged and ignored. Otherwise the counter could go to -1, and a
    // later `suspender` would bring it back to 0 and leave sending allowed while suspended.
    if (e.suspensiones == 0) {
        diagnostico::escribir(QStringLiteral("SYNC: "), QStringLiteral("reanudación sin suspensión previa; se ignora."));
        return;
    }
    --e.suspensiones;
}

bool SuspensionSincronizacion::estaSuspendida() { return estado().suspensiones > 0; }

int SuspensionSincronizacion::suspensiones() { return estado().suspensiones; }

void SuspensionSincronizacion::iniciarPasada() { estado().pasadaEnCurso = true; }

void SuspensionSincronizacion::terminarPasada() {
    Estado& e = estado();
    // Only a running pass emits, so a repeated `terminarPasada` does not wake the waiters twice.
    if (!e.pasadaEnCurso) return;
    e.pasadaEnCurso = false;
    Q_EMIT e.aviso.pasadaTerminada();
}

bool SuspensionSincronizacion::pasadaEnCurso() { return estado().pasadaEnCurso; }

QCoro::Task<> SuspensionSincronizacion::esperarPasada() {
    // A pass may start again between the signal and this coroutine's resumption: look again.
    while (estado().pasadaEnCurso) {
        // A fresh signal awaitable each round; after waking, the loop checks the flag again before
        // returning.
        auto fin = qCoro(&estado().aviso, &AvisoFinPasada::pasadaTerminada);
        co_await fin;
    }
}

QCoro::Task<> SuspensionSincronizacion::suspenderYEsperar() {
    // Suspending first means the engine starts no new pass once the running one ends, so when the
    // wait returns nothing is in flight.
    suspender();
    auto espera = esperarPasada();
    co_await std::move(espera);
}

}  // namespace korvan

#include "suspension_sincronizacion.moc"
