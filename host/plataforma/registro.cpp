/*
 * Builds the platform services the host hands to the entry point: a fresh shared
 * ServiciosPlataforma with one system-backed implementation registered for each service.
 */
#include "registro.h"

#include "almacen_seguro_keychain.h"
#include "estado_red_qt.h"
#include "impresion_qt.h"
#include "procesos_sistema.h"
#include "selector_archivos_qt.h"

namespace korvan::anfitrion {

std::shared_ptr<plataforma::ServiciosPlataforma> registrarServiciosDePlataforma() {
    auto servicios = std::make_shared<plataforma::ServiciosPlataforma>();
    servicios->registrarEstadoRed(std::make_shared<EstadoRedQt>());
    servicios->registrarSelectorArchivos(std::make_shared<SelectorArchivosQt>());
    // The key store uses its default service name, "korvan".
    servicios->registrarAlmacenSeguro(std::make_shared<AlmacenSeguroKeychain>());
    servicios->registrarImpresion(std::make_shared<ImpresionQt>());
    servicios->registrarProcesos(std::make_shared<ProcesosSistema>());
    return servicios;
}

}  // namespace korvan::anfitrion
