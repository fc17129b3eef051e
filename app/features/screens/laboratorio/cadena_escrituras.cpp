#include "screens/laboratorio/cadena_escrituras.h"

#include "utils/tareas.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

namespace korvan {

QCoro::Task<> CadenaEscrituras::agregar(std::function<void()> escribir) {
    const quint64 turno = _agregados++;
    const QPointer<CadenaEscrituras> yo(this);
    // Never within the change that asked for it: one turn of the event loop first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    while (yo && yo->_terminados != turno) co_await qCoro(yo.data(), &CadenaEscrituras::avanzo);
    if (!yo) throw TareaAbandonada();
    std::exception_ptr error;
    try {
        escribir();
    } catch (...) {
        error = std::current_exception();
    }
    ++yo->_terminados;
    Q_EMIT yo->avanzo();
    if (error) std::rethrow_exception(error);
}

QCoro::Task<> CadenaEscrituras::terminada() {
    const QPointer<CadenaEscrituras> yo(this);
    while (yo && yo->_terminados != yo->_agregados) co_await qCoro(yo.data(), &CadenaEscrituras::avanzo);
    if (!yo) throw TareaAbandonada();
}

}  // namespace korvan
