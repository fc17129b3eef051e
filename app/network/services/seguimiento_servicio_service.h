#pragma once

#include "models/seguimiento_servicio_model.h"
#include "services/cliente_modulo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

// The server's follow-up events of a service ("seguimientos_servicio.php"); their creation
// travels through the queue. It must outlive its calls.
class SeguimientoServicioService {
public:
    explicit SeguimientoServicioService(SesionActual& sesion, LimitesApi limites = {});

    // GET with "servicioId": the events of the answer's "data" list in its order (elements that
    // are not objects are skipped); an answer without a list is no events. API errors pass.
    QCoro::Task<std::vector<SeguimientoServicioModel>> obtenerPorServicio(QString servicioId);

    void dispose() { _cliente.dispose(); }

private:
    ClienteModulo _cliente;
};

}  // namespace korvan
