#pragma once

// What the client dialogs share around a save: the busy main button, and the save itself: the
// busy state, one turn of the event loop so that it is drawn, the synchronous local write, then
// either the end of the dialog or, after a failure, the error reported inside the dialog, which
// stays open with what was entered.

#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"
#include "widgets/capa_modal.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace korvan::guardado_dialogo {

inline const QString kTextoGuardando = QStringLiteral("Guardando...");

// The dialogs' main button ("Guardar", "Actualizar", "Siguiente"): it shows "Guardando..."
// while busy.
CustomButton* botonPrincipal(const QString& texto, std::function<void()> alPulsar);

// One turn of the event loop, so that the busy state is drawn before the save.
QCoro::Task<> dejarPintar();

// Opens the dialog `D` (which offers `guardado`), waits until it ends and tells whether it saved.
template <class D>
QCoro::Task<bool> ejecutarHastaGuardar(D* dialogo) {
    auto espera = ejecutar(dialogo, [](D& d, int) { return std::optional<bool>(d.guardado()); });
    const std::optional<bool> guardado = co_await std::move(espera);
    co_return guardado.value_or(false);
}

// Runs `escribir` on the dialog `D` (which offers establecerGuardando, terminadoYa and terminar)
// as described above; `mensajeFallo` turns the error's text into the message shown, `etiqueta`
// tags the log line of a failure.
template <class D>
QCoro::Task<> guardar(D* dialogo, QString etiqueta, std::function<void(D&)> escribir,
                      std::function<QString(const QString&)> mensajeFallo) {
    const Dueno<D> yo(dialogo);
    yo->establecerGuardando(true);
    auto pausa = dejarPintar();
    co_await yo(std::move(pausa));
    if (yo->terminadoYa()) co_return;

    std::optional<QString> error;
    try {
        escribir(yo.objeto());
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
        diagnostico::escribir(diagnostico::categoria::clientes(), etiqueta, QStringLiteral("error al guardar: ") +
                                            diagnostico::textoDeExcepcion(std::current_exception()));
    }
    if (!error) {
        yo->terminar();
        co_return;
    }
    yo->establecerGuardando(false);
    auto aviso = mostrarMensaje(&yo.objeto(), mensajeFallo(*error), {.error = true});
    co_await yo(std::move(aviso));
}

}  // namespace korvan::guardado_dialogo
