#include "cola/suspension_sincronizacion.h"

#include "utils/errores.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace korvan {

namespace {

// Holds the suspension object by QPointer: it is never touched after it is gone.
QCoro::Task<> esperarFinDePasada(QPointer<SuspensionSincronizacion> suspension) {
    // A pass may start again between the signal and this coroutine's resumption: look again.
    while (suspension && suspension->pasadaEnCurso()) {
        auto fin = qCoro(suspension.data(), &SuspensionSincronizacion::pasadaTerminada);
        co_await std::move(fin);
    }
}

QCoro::Task<Suspension> suspenderYEsperarPasada(QPointer<SuspensionSincronizacion> suspension, Suspension propia) {
    auto espera = esperarFinDePasada(suspension);
    co_await std::move(espera);
    co_return std::move(propia);
}

}  // namespace

Suspension SuspensionSincronizacion::suspender() {
    ++_suspensiones;
    return Suspension([yo = QPointer(this)] {
        if (yo) --yo->_suspensiones;
    });
}

QCoro::Task<Suspension> SuspensionSincronizacion::suspenderYEsperar() {
    return suspenderYEsperarPasada(QPointer(this), suspender());
}

Pasada SuspensionSincronizacion::iniciarPasada() {
    if (_pasadaEnCurso) throw ErrorEstado(QStringLiteral("Ya hay una pasada de sincronización en curso."));
    _pasadaEnCurso = true;
    return Pasada([yo = QPointer(this)] {
        if (!yo) return;
        yo->_pasadaEnCurso = false;
        Q_EMIT yo->pasadaTerminada();
    });
}

QCoro::Task<> SuspensionSincronizacion::esperarPasada() { return esperarFinDePasada(QPointer(this)); }

}  // namespace korvan
