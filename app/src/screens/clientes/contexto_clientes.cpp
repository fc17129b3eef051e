#include "screens/clientes/contexto_clientes.h"

#include "navegador.h"

namespace korvan {

bool sigueMostrada(const QWidget* pantalla) {
    if (!pantalla) return false;
    return Navegador::de(pantalla) != nullptr || pantalla->isVisible();
}

}  // namespace korvan
