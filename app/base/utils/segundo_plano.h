#pragma once

// CPU-heavy work off the GUI thread: `trabajo` runs on the thread pool over what it captured
// (copies or values moved in; nothing shared), and the coroutine resumes on the event loop with
// its result. An exception of the work is raised there, as it was thrown.

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvan {

namespace detalle {
template <class R>
struct ResultadoSegundoPlano {
    std::optional<R> valor;
    std::exception_ptr error;
};
}  // namespace detalle

template <class F, class R = std::invoke_result_t<F&>>
QCoro::Task<R> enSegundoPlano(F trabajo) {
    // The result travels in a shared pointer: the future copies what it holds.
    using Resultado = std::shared_ptr<detalle::ResultadoSegundoPlano<R>>;
    QFuture<Resultado> futuro = QtConcurrent::run([trabajo = std::move(trabajo)]() mutable {
        auto resultado = std::make_shared<detalle::ResultadoSegundoPlano<R>>();
        try {
            resultado->valor.emplace(trabajo());
        } catch (...) {
            resultado->error = std::current_exception();
        }
        return resultado;
    });
    const Resultado resultado = co_await std::move(futuro);
    if (resultado->error) std::rethrow_exception(resultado->error);
    co_return std::move(*resultado->valor);
}

// Releases a large value (a list of tens of thousands of records) on the thread pool instead of
// the GUI thread, without waiting. The value must be its sole owner's: nothing on the GUI thread
// may still reach into it (implicitly shared texts inside it are fine). A download lets go of
// the records it received only after it has read its list back: the process has one malloc arena
// (memoria_proceso.h), and a release running beside a read-back of tens of thousands of records
// contends for its lock at every allocation of both (the read-back took twice as long).
template <class T>
void soltarEnSegundoPlano(T valor) {
    (void)QtConcurrent::run([valor = std::move(valor)]() mutable { T soltado = std::move(valor); });
}

}  // namespace korvan
