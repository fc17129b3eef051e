#pragma once

// Who an item of the laboratory belongs to, for the lists that show items. The client's name and
// NIT of an item live in memory only: a record built by the request save carries the request's
// `aNombreDe` and `nit`, and every item read back from the table has neither. A list therefore
// takes them from the item's request, as that save does, whenever the item has none of its own.

#include "models/equipo_en_servicio_model.h"
#include "models/solicitud_ingreso_model.h"

#include <QHash>
#include <QString>

#include <vector>

namespace korvan {

// The requests of a loaded list by their id, built in one pass; the list must outlive it and not
// change meanwhile. Of two requests with one id the first counts.
class IndiceSolicitudes {
public:
    IndiceSolicitudes() = default;
    explicit IndiceSolicitudes(const std::vector<SolicitudIngresoModel>& solicitudes);

    const SolicitudIngresoModel* porId(const QString& id) const;

private:
    QHash<QString, const SolicitudIngresoModel*> _porId;
};

struct ClienteEquipo {
    QString nombre;  // empty: none known
    QString nit;     // empty: none known
};

// The item's own client name and NIT when it carries them (not blank), each one otherwise taken
// from its request (`aNombreDe`, `nit`), none without a request.
ClienteEquipo clienteDeEquipo(const EquipoEnServicioModel& equipo, const SolicitudIngresoModel* solicitud);
// The same, finding the request by the item's `solicitudId` in `solicitudes`.
ClienteEquipo clienteDeEquipo(const EquipoEnServicioModel& equipo, const IndiceSolicitudes& solicitudes);

// The item carrying its client: the name and NIT of `clienteDeEquipo` written into `cliente` and
// `nit`, and the request's company id into `empresaId` when the item has none of its own. What
// the laboratory screens show of an item, and what its reports, its certificate and its release
// to logistics copy from it.
EquipoEnServicioModel conCliente(EquipoEnServicioModel equipo, const SolicitudIngresoModel* solicitud);

}  // namespace korvan
