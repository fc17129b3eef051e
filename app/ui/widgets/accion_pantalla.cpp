/*
 * Reports the failures of screen actions. A synchronous action's exception is caught and handed to
 * a coroutine started without waiting. That coroutine always logs the error, and shows the error
 * dialog only while the screen is still in a navigator.
 */
#include "widgets/accion_pantalla.h"

#include "navegador.h"
#include "utils/diagnostico.h"
#include "widgets/mensajes.h"

namespace korvan {

bool sigueMostrada(const QWidget* pantalla) { return pantalla && Navegador::de(pantalla) != nullptr; }

namespace detalle {

QCoro::Task<> informarFalloDeAccion(QPointer<QWidget> pantalla, std::exception_ptr error, QString etiqueta) {
    diagnostico::escribir(diagnostico::categoria::ui(), etiqueta, diagnostico::textoDeExcepcion(error));
    // A null or removed screen, or one no longer in a navigator, still gets the log entry but no
    // dialog.
    if (!sigueMostrada(pantalla)) co_return;
    auto dialogo = mostrarMensaje(pantalla, textoParaUsuario(error), {.error = true});
    co_await std::move(dialogo);
}

}  // namespace detalle

void ejecutarAccion(QWidget* pantalla, const std::function<void()>& accion, const QString& etiqueta) {
    try {
        accion();
    } catch (...) {
        lanzarSinEsperarDelProceso(detalle::informarFalloDeAccion(pantalla, std::current_exception(), etiqueta), etiqueta);
    }
}

}  // namespace korvan
