#pragma once

#include "models/trazabilidad_equipo_model.h"
#include "services/cliente_modulo.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

// The traceability entries on the web API ("trazabilidad_equipo.php", with the laboratory items'
// token). It must outlive its calls.
class TrazabilidadEquipoService {
public:
    explicit TrazabilidadEquipoService(SesionActual& sesion, LimitesApi limites = {});

    // GET: every object of the answer's "data" list as an entry, in order; none when "data" is
    // not a list.
    QCoro::Task<std::vector<TrazabilidadEquipoModel>> obtenerTodos();
    // POST of the entry's API form; the entry of the answer's "data" object (ApiException "La
    // API no devolvió la trazabilidad creada." with the answer as body otherwise).
    QCoro::Task<TrazabilidadEquipoModel> crear(TrazabilidadEquipoModel entrada);
    // The same for a queued payload (`trazabilidadDesdeMapaParaSync`).
    QCoro::Task<TrazabilidadEquipoModel> crearDesdeMapaParaSync(Json payload);
    // A queued payload as an entry: "equipoEnServicioId" and "usuarioId" may come in snake_case
    // (taken when the camelCase key is missing or null), then read as a server entry.
    static TrazabilidadEquipoModel trazabilidadDesdeMapaParaSync(const Json& payload);

    void dispose() { _cliente.dispose(); }

private:
    ClienteModulo _cliente;
};

}  // namespace korvan
