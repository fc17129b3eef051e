// The send handlers of what a visit produces: handled instruments and parts used.

#include "sync/despacho.h"

#include "services/servicios_visita.h"
#include "utils/errores.h"

namespace korvan::despacho {

// Sends one queued row of handled instruments: the row's operation text is mapped first, and any
// text with no matching operation raises the module's unsupported-operation error before the
// payload is read.
QCoro::Task<> procesarEquipoIntervenido(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(p.operacion);
    if (!op) throw operacionNoSoportada(modulos::equiposIntervenidos, p);
    Json datos = payload(p);
    EquipoIntervenidoService& servicio = s->servicio<EquipoIntervenidoService>();
    // Create and update have their own calls; every other recognised operation goes to the delete
    // call.
    auto envio = *op == TipoOperacion::crear        ? servicio.crearMapaEnApi(std::move(datos))
                 : *op == TipoOperacion::actualizar ? servicio.actualizarMapaEnApi(std::move(datos))
                                                    : servicio.eliminarMapaEnApi(std::move(datos));
    co_await std::move(envio);
}

QCoro::Task<> procesarRepuestoUtilizado(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    // Parts used go through the shared confirmed-send path, with the service picked by a lambda
    // that returns it as a ServicioConfirmado.
    return enviarConfirmado(
        std::move(s), [](ServiciosEnvio& e) -> ServicioConfirmado& { return e.servicio<RepuestoUtilizadoService>(); },
        &modulos::repuestosUtilizados, std::move(p));
}

}  // namespace korvan::despacho
