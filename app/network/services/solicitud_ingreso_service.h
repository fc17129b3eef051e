#pragma once

#include "models/solicitud_ingreso_model.h"
#include "services/cliente_modulo.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

// The admission requests on the web API ("solicitudes_ingresos.php", with the admission
// requests' token): the list and the creation (requests are never updated or deleted). It must
// outlive its calls.
class SolicitudIngresoService {
public:
    explicit SolicitudIngresoService(SesionActual& sesion, LimitesApi limites = {});

    // GET: every object of the answer's "data" list read by `_desdeApi`, in order (no records
    // when "data" is not a list). The whole list is read before it is given: one request with an
    // unreadable required date fails the call.
    QCoro::Task<std::vector<SolicitudIngresoModel>> obtenerSolicitudesDesdeApi();
    // POST of a queued creation's payload (form-encoded); the decoded answer.
    QCoro::Task<Json> guardarSolicitudEnApi(Json payload);

    // One server request: each field from its camelCase key, or from its snake_case key when
    // that one is absent or null. Required texts untrimmed (missing: empty); optional texts
    // trimmed (blank: none); `cantidadEquipos` a whole number or the decimal text of one (0
    // otherwise); the required dates by `_fechaObligatoria`, `fechaActualizacion` by `_fecha`.
    static SolicitudIngresoModel _desdeApi(const Json& objeto);
    // The value's text form as it is; the empty text for none or null.
    static QString _textoObligatorio(const Json* valor);
    // The value's text form, trimmed, as an ISO-8601 date or date-time (date alone, "T" or a
    // blank before the time, an optional fraction; "Z" or an offset: UTC; no zone: local time).
    // None for none, null, an empty or an unreadable text.
    static std::optional<FechaHora> _fecha(const Json* valor);
    // `_fecha`, required: ErrorFormato "La API devolvió una fecha obligatoria inválida." when it
    // gives none.
    static FechaHora _fechaObligatoria(const Json* valor);

    void dispose() { _cliente.dispose(); }

private:
    ClienteModulo _cliente;
};

}  // namespace korvan
