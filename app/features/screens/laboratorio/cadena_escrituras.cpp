#include "screens/laboratorio/cadena_escrituras.h"

#include "utils/tareas.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

namespace korvan {

QCoro::Task<> CadenaEscrituras::agregar(std::function<void()> escribir) {
    const quint64 turno = _agregados++;
    const QPointer<CadenaEscrituras> yo(this);
    // Never within the change that asked for it: a turn of the event loop first, and more until
    // every write before it has ended (each runs in one turn, so the wait is short).
    do {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!yo) throw TareaAbandonada();
    } while (yo->_terminados != turno);
    std::exception_ptr error;
    try {
        escribir();
    } catch (...) {
        error = std::current_exception();
    }
    if (yo) ++yo->_terminados;
    if (error) std::rethrow_exception(error);
}

QCoro::Task<> CadenaEscrituras::terminada() {
    const QPointer<CadenaEscrituras> yo(this);
    while (yo->_terminados != yo->_agregados) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!yo) throw TareaAbandonada();
    }
}

}  // namespace korvan
