/*
 * Queues actions until the first notification, then runs them once in order; actions added
 * afterwards run immediately instead.
 */
#include "primer_cuadro.h"

namespace korvan {

void PrimerCuadro::alDibujarse(std::function<void()> accion) {
    if (_dibujado) {
        accion();
        return;
    }
    _pendientes.push_back(std::move(accion));
}

void PrimerCuadro::notificar() {
    if (_dibujado) return;
    _dibujado = true;
    auto pendientes = std::move(_pendientes);
    _pendientes.clear();
    for (auto& accion : pendientes) accion();
}

}  // namespace korvan
