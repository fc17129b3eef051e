#include "registro.h"

#include "almacen_seguro_keychain.h"
#include "estado_red_qt.h"
#include "impresion_qt.h"
#include "selector_archivos_qt.h"

#include <memory>

namespace korvan::anfitrion {

void registrarServiciosDePlataforma() {
    plataforma::registrarEstadoRed(std::make_shared<EstadoRedQt>());
    plataforma::registrarSelectorArchivos(std::make_shared<SelectorArchivosQt>());
    plataforma::registrarAlmacenSeguro(std::make_shared<AlmacenSeguroKeychain>());
    plataforma::registrarImpresion(std::make_shared<ImpresionQt>());
}

}  // namespace korvan::anfitrion
