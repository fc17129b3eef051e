#include "primer_cuadro.h"

#include <vector>

namespace korvan::primer_cuadro {

namespace {
struct Estado {
    bool dibujado = false;
    std::vector<std::function<void()>> pendientes;
};
Estado& estado() {
    static Estado e;
    return e;
}
}  // namespace

void alDibujarse(std::function<void()> accion) {
    if (estado().dibujado) {
        accion();
        return;
    }
    estado().pendientes.push_back(std::move(accion));
}

void notificar() {
    if (estado().dibujado) return;
    estado().dibujado = true;
    auto pendientes = std::move(estado().pendientes);
    estado().pendientes.clear();
    for (auto& accion : pendientes) accion();
}

bool yaDibujado() { return estado().dibujado; }

}  // namespace korvan::primer_cuadro
