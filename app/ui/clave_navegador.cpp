/*
 * Returns the navigator's current page, or null once the navigator is gone.
 */
#include "clave_navegador.h"

#include "navegador.h"

namespace korvan {

QWidget* ClaveNavegador::contextoActual() const { return _navegador ? _navegador->currentWidget() : nullptr; }

}  // namespace korvan
