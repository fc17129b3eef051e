/*
 * Replaces the tool list with a fresh read of the table and announces it.
 */
#include "providers/herramienta_utilizada_provider.h"

namespace korvan {

void HerramientaUtilizadaProvider::cargarHerramientas() {
    _herramientas = _repositorio.obtenerHerramientas();
    Q_EMIT cambiado();
}

}  // namespace korvan
