#pragma once

#include "cola/endpoints.h"
#include "models/equipo_model.h"
#include "services/cliente_modulo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

// The clients' instrument catalogue on the server ("equipos.php", module calls with the
// equipment token). Only the download goes through here: creations and changes travel through
// the queue. The service must outlive its calls.
class EquipoService {
public:
    static inline const QString kEndpoint = endpoints::equipos;

    explicit EquipoService(SesionActual& sesion) : _modulo(sesion, kEndpoint, QStringLiteral("equipos")) {}

    // GET: the instruments of the answer's "data" list in its order (elements that are not
    // objects are skipped). ApiException "La API no devolvió una lista de equipos." (the answer
    // as body) when "data" is no list.
    QCoro::Task<std::vector<EquipoModel>> obtenerTodos();

    // An instrument of the server (snake_case keys): every value in its text form; a missing id
    // and optional fields stay absent, the required texts are empty and "estado" is "Activo".
    static EquipoModel desdeApi(const Json& mapa);

    void dispose() { _modulo.dispose(); }

private:
    ClienteModulo _modulo;
};

}  // namespace korvan
