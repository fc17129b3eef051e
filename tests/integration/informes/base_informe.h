#pragma once

// The visits' fixture with the other holders the report form reads (services, reports, the
// catalogue, the application's life cycle) and a manual clock for its draft timer.

#include "../visitas/base_visitas.h"

#include "informes/estado_informe_general.h"
#include "providers/informe_general_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "reloj_manual.h"
#include "utils/ciclo_vida.h"

namespace korvan::pruebas {

class BaseInforme : public BaseVisitas {
protected:
    FuentesInforme fuentes() {
        return {.db = db,
                .servicios = servicios,
                .empresas = empresas,
                .ubicaciones = ubicaciones,
                .contactos = contactos,
                .informes = informes,
                .equipos = equiposCatalogo,
                .intervenidos = equipos,
                .usados = usados,
                .inventario = inventario,
                .inventarioTecnico = tecnicos,
                .fotos = fotos,
                .bajas = bajas,
                .cicloVida = ciclo,
                .temporizadores = &reloj};
    }

    NotificacionProvider notificaciones{db};
    ServicioTecnicoProvider servicios{db, notificaciones, usuarios, false};
    InformeGeneralProvider informes{db};
    EquipoProvider equiposCatalogo{db};
    CicloVidaAplicacion ciclo;
    RelojManual reloj;
};

}  // namespace korvan::pruebas
