#include "utils/tareas.h"

#include "utils/diagnostico.h"

namespace korvan {

namespace {
QCoro::Task<> vigilar(QCoro::Task<> tarea, QString prefijo) {
    try {
        co_await std::move(tarea);
    } catch (...) {
        diagnostico::escribir(prefijo, diagnostico::textoDeExcepcion(std::current_exception()));
    }
}
}  // namespace

void lanzarSinEsperar(QCoro::Task<> tarea, QString prefijo) {
    // The returned task is dropped on purpose: its frame lives until the coroutine ends.
    auto vigilada = vigilar(std::move(tarea), std::move(prefijo));
    Q_UNUSED(vigilada);
}

}  // namespace korvan
