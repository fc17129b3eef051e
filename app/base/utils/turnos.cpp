/*
 * Numbers each caller's turn and waits until the served number reaches it.
 */
#include "utils/turnos.h"

#include <qcoro/qcorosignal.h>

namespace korvan {

QCoro::Task<Guarda> FilaDeTurnos::turno() {
    const quint64 mio = _siguiente++;
    // A loop, because every closing guard wakes all waiters.
    while (_atendido != mio) {
        auto fin = qCoro(this, &FilaDeTurnos::turnoTerminado);
        co_await std::move(fin);
    }
    co_return Guarda([this] {
        ++_atendido;
        Q_EMIT turnoTerminado();
    });
}

}  // namespace korvan
