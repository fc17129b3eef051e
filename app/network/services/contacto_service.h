#pragma once

#include "cola/endpoints.h"
#include "models/contacto_model.h"
#include "services/cliente_modulo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

// The contacts on the server ("contactos.php", module calls with the contacts token). The
// service must outlive its calls.
class ContactoService {
public:
    static inline const QString kEndpoint = endpoints::contactos;

    // `limites`: the time limits of its own API client (tests shorten them).
    explicit ContactoService(SesionActual& sesion, LimitesApi limites = {})
        : _modulo(sesion, kEndpoint, QStringLiteral("contactos"), limites) {}

    // GET: the contacts of the answer's "data" list in its order (elements that are not objects
    // are skipped). ApiException "La API no devolvió una lista de contactos." (the answer as
    // body) when "data" is no list.
    QCoro::Task<std::vector<ContactoModel>> obtenerContactosDesdeApi();
    // POST of a ready payload; the answer.
    QCoro::Task<Json> crearMapaEnApi(Json payload);
    // PUT of a ready payload; the answer.
    QCoro::Task<Json> actualizarMapaEnApi(Json payload);

    void dispose() { _modulo.dispose(); }

private:
    ClienteModulo _modulo;
};

}  // namespace korvan
