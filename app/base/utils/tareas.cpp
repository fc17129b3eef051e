#include "utils/tareas.h"

#include "utils/diagnostico.h"

namespace korvan {

namespace detalle {

void registrarFalloDeTarea(std::exception_ptr error, const QString& prefijo) {
    try {
        std::rethrow_exception(error);
    } catch (const TareaAbandonada&) {
        // Its owner is gone: the task ended where it should.
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::tareas(), prefijo, diagnostico::textoDeExcepcion(std::current_exception()), {}, diagnostico::Nivel::error);
    }
}

void soltar(QCoro::Task<> tarea) {
    // The task is dropped on purpose: its frame lives until the coroutine ends.
    Q_UNUSED(tarea);
}

}  // namespace detalle

namespace {
QCoro::Task<> vigilar(QCoro::Task<> tarea, QString prefijo) {
    try {
        co_await std::move(tarea);
    } catch (...) {
        detalle::registrarFalloDeTarea(std::current_exception(), prefijo);
    }
}
}  // namespace

void lanzarSinEsperarDelProceso(QCoro::Task<> tarea, QString prefijo) {
    detalle::soltar(vigilar(std::move(tarea), std::move(prefijo)));
}

}  // namespace korvan
