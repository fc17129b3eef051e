// The send handler of the own-equipment register. It writes nothing locally: the server's copy
// arrives with the next download.

#include "sync/despacho.h"

#include "cola/modulos_api.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/inventario_equipo_service.h"

namespace korvan::despacho {

QCoro::Task<> procesarInventarioEquipo(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(p.operacion);
    if (!op) throw operacionNoSoportada(modulos::equiposPropios, p);
    InventarioEquipoService& servicio = s->servicio<InventarioEquipoService>();
    if (*op == TipoOperacion::eliminar) {
        auto envio = servicio.eliminarMapaEnApi(p.registroId);
        co_await std::move(envio);
        co_return;
    }
    Json datos = payload(p);
    auto envio = *op == TipoOperacion::crear ? servicio.guardarMapaEnApi(std::move(datos))
                                             : servicio.actualizarMapaEnApi(std::move(datos));
    co_await std::move(envio);
}

}  // namespace korvan::despacho
