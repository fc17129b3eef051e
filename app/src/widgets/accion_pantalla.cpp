/*
 * Starts screen actions that nobody awaits and reports their failures. The action runs inside a
 * watcher that logs the masked error text under its label and, while the screen is still in a
 * navigator, shows an error dialog over it. The watcher itself runs through lanzarSinEsperar, so a
 * failure of the dialog is logged too.
 */
#include "widgets/accion_pantalla.h"

#include "navegador.h"
#include "utils/diagnostico.h"
#include "utils/secretos.h"
#include "utils/tareas.h"
#include "widgets/mensajes.h"

namespace korvan {

namespace {

QCoro::Task<> vigilarAccion(QPointer<QWidget> pantalla, QCoro::Task<> accion, QString etiqueta) {
    QString texto;
    try {
        co_await std::move(accion);
        co_return;
    } catch (...) {
        texto = textoDeError(std::current_exception());
    }
    diagnostico::escribir(etiqueta, texto);
    // If the screen is gone after the failure, the error is only logged.
    if (!sigueMostrada(pantalla)) co_return;
    auto dialogo = mostrarMensaje(pantalla, texto, {.error = true});
    co_await std::move(dialogo);
}

}  // namespace

bool sigueMostrada(const QWidget* pantalla) { return pantalla && Navegador::de(pantalla) != nullptr; }

QString textoDeError(std::exception_ptr error) {
    return secretos::enmascarar(diagnostico::textoDeExcepcion(std::move(error)));
}

void lanzarAccion(QWidget* pantalla, QCoro::Task<> accion, QString etiqueta) {
    lanzarSinEsperar(vigilarAccion(pantalla, std::move(accion), etiqueta), etiqueta);
}

}  // namespace korvan
