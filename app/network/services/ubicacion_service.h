#pragma once

#include "cola/endpoints.h"
#include "models/ubicacion_model.h"
#include "services/cliente_modulo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

// The locations on the server ("ubicaciones.php", module calls with the locations token). The
// service must outlive its calls.
class UbicacionService {
public:
    static inline const QString kEndpoint = endpoints::ubicaciones;

    // `limites`: the time limits of its own API client (tests shorten them).
    explicit UbicacionService(SesionActual& sesion, LimitesApi limites = {})
        : _modulo(sesion, kEndpoint, QStringLiteral("ubicaciones"), limites) {}

    // GET: the locations of the answer's "data" list in its order (elements that are not
    // objects are skipped). ApiException "La API no devolvió una lista de ubicaciones." (the
    // answer as body) when "data" is no list.
    QCoro::Task<std::vector<UbicacionModel>> obtenerUbicacionesDesdeApi();
    // POST of a ready payload; the answer.
    QCoro::Task<Json> crearMapaEnApi(Json payload);
    // PUT of a ready payload; the answer.
    QCoro::Task<Json> actualizarMapaEnApi(Json payload);
    // PUT of the location's update map; the answer.
    QCoro::Task<Json> actualizarUbicacionEnApi(UbicacionModel ubicacion);

    // The locations module token, read from the build settings.
    QString token() const { return _modulo.token(); }

    void dispose() { _modulo.dispose(); }

private:
    ClienteModulo _modulo;
};

}  // namespace korvan
