/*
 * Keeps pages as a stack on a `QStackedWidget`: `apilar` pushes and shows a page, `retroceder`
 * pops the current one, and `de` finds the navigator that holds a given widget.
 */
#include "navegador.h"

namespace korvan {

Navegador::Navegador(QWidget* padre) : QStackedWidget(padre) {}

void Navegador::apilar(QWidget* pagina) {
    // The page added last becomes the one shown.
    setCurrentIndex(addWidget(pagina));
}

void Navegador::retroceder() {
    if (!puedeRetroceder()) return;
    QWidget* pagina = currentWidget();
    removeWidget(pagina);
    // Shows the last remaining page, which is the page below the one removed.
    setCurrentIndex(count() - 1);
    pagina->hide();
    // Deletion is deferred, so code of the removed page still running in this event, such as the
    // handler that called `retroceder`, does not run on a destroyed object.
    pagina->deleteLater();
}

Navegador* Navegador::de(const QWidget* widget) {
    // Walks up from the widget itself. Each ancestor is checked as a direct page of its parent, so
    // a widget deep inside a page finds the navigator holding that page. It returns null at the
    // top of the tree.
    for (const QWidget* actual = widget; actual; actual = actual->parentWidget()) {
        auto* navegador = qobject_cast<Navegador*>(actual->parentWidget());
        if (navegador && navegador->indexOf(const_cast<QWidget*>(actual)) >= 0) return navegador;
    }
    return nullptr;
}

}  // namespace korvan
