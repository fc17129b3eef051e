#pragma once

// Helpers for the refusals and messages that tests read.

#include "run_sync.h"
#include "utils/errores.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QPushButton>
#include <QTest>

#include <functional>

namespace korvan::pruebas {

// The text of the refusal (`ErrorEstado`) that `paso` meets; empty when it goes through.
inline QString rechazo(const std::function<void()>& paso) {
    try {
        paso();
    } catch (const ErrorEstado& e) {
        return e.mensaje();
    }
    return {};
}

// Waits up to 10 s for a message over `ventana`, closes it with "ACEPTAR" and gives its text;
// empty when none opens.
inline QString aceptarMensaje(QWidget* ventana) {
    (void)QTest::qWaitFor([ventana] { return DialogoMensaje::abierto(ventana) != nullptr; }, 10000);
    DialogoMensaje* m = DialogoMensaje::abierto(ventana);
    if (!m) return {};
    const QString texto = m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto();
    m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
    procesarEventos();
    return texto;
}

}  // namespace korvan::pruebas
