/*
 * Two helpers shared by the client screens: one gives a screen its background and a bare vertical
 * layout, and the other tells whether a screen is still on view after some asynchronous work.
 */
#include "screens/clientes/contexto_clientes.h"

#include "navegador.h"
#include "theme.h"

#include <QVBoxLayout>

namespace korvan {

QVBoxLayout* prepararPantalla(QWidget* pantalla, const QString& nombre) {
    pantalla->setObjectName(nombre);
    pantalla->setAutoFillBackground(true);
    QPalette paleta = pantalla->palette();
    paleta.setColor(QPalette::Window, QColor(colores::fondoPantalla));
    pantalla->setPalette(paleta);
    auto* disposicion = new QVBoxLayout(pantalla);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    return disposicion;
}

bool sigueMostrada(const QWidget* pantalla) {
    if (!pantalla) return false;
    // A screen on a navigator's stack counts even when covered, while a screen outside any
    // navigator counts only while it is visible.
    return Navegador::de(pantalla) != nullptr || pantalla->isVisible();
}

}  // namespace korvan
