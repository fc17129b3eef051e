#pragma once

#include "cola/endpoints.h"
#include "models/horario_empresa_model.h"
#include "services/cliente_modulo.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace korvan {

// The opening hours on the server ("horarios_empresas.php", module calls with the
// opening-hours token). They are sent, never downloaded; the push engine reads one entry back
// to compare a create the server refused as existing. The service must outlive its calls.
class HorarioEmpresaService {
public:
    static inline const QString kEndpoint = endpoints::horariosEmpresas;

    // `limites`: the time limits of its own API client (tests shorten them).
    explicit HorarioEmpresaService(SesionActual& sesion, LimitesApi limites = {})
        : _modulo(sesion, kEndpoint, QStringLiteral("horarios"), limites) {}

    // GET with the query parameter "id": the entry of the answer's "data" object.
    // ApiException "La API no devolvió un horario válido." (the answer as body) otherwise.
    QCoro::Task<HorarioEmpresaModel> obtenerHorarioPorIdDesdeApi(QString id);
    // POST of a ready payload; the answer.
    QCoro::Task<Json> crearMapaEnApi(Json payload);
    // PUT of a ready payload; the answer.
    QCoro::Task<Json> actualizarMapaEnApi(Json payload);

    void dispose() { _modulo.dispose(); }

private:
    ClienteModulo _modulo;
};

}  // namespace korvan
