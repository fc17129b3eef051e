// The send handler of the own-equipment register. It writes nothing locally: the server's copy
// arrives with the next download.

#include "sync/despacho.h"

#include "cola/modulos_api.h"
#include "services/inventario_equipo_service.h"

namespace korvan::despacho {

QCoro::Task<> procesarInventarioEquipo(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    using S = InventarioEquipoService;
    return enviarMapa<S>(std::move(s), &modulos::equiposPropios,
                         {&S::guardarMapaEnApi, &S::actualizarMapaEnApi, &S::eliminarMapaEnApi}, std::move(p));
}

}  // namespace korvan::despacho
