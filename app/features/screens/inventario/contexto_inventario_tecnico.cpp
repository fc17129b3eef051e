/*
 * Gives the technicians' balance screens pointers to four holders found through the application
 * root: balances, stock, users and write-offs.
 */
#include "screens/inventario/contexto_inventario_tecnico.h"

#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"

namespace korvan {

ContextoInventarioTecnico ContextoInventarioTecnico::de(RaizApp& raiz) {
    // Each field is a QPointer, so it reads as null once its holder is destroyed.
    return {.saldos = &raiz.buscar<InventarioTecnicoProvider>(),
            .inventario = &raiz.buscar<InventarioProvider>(),
            .usuarios = &raiz.buscar<UserProvider>(),
            .bajas = &raiz.buscar<RepuestoDadoDeBajaProvider>()};
}

}  // namespace korvan
