/*
 * Resolves an item's client name and NIT from the item itself or else from its admission request,
 * and writes them into a copy of the item. IndiceSolicitudes keeps pointers into the caller's
 * vector of requests, so lookups read requests without copying them. Both clienteDeEquipo
 * overloads end in the same pointer-based rule, and conCliente builds on that rule and then adds
 * the request's company id.
 */
#include "models/cliente_equipo_laboratorio.h"

namespace korvan {

namespace {

// A whitespace-only value counts as absent, so "  " on the item falls through to the request's
// value.
bool conTexto(const std::optional<QString>& valor) { return valor && !QStringView(*valor).trimmed().isEmpty(); }

QString propioOSolicitud(const std::optional<QString>& propio, const std::optional<QString>& deSolicitud) {
    if (conTexto(propio)) return *propio;
    if (conTexto(deSolicitud)) return *deSolicitud;
    return {};
}

}  // namespace

IndiceSolicitudes::IndiceSolicitudes(const std::vector<SolicitudIngresoModel>& solicitudes) {
    _porId.reserve(static_cast<qsizetype>(solicitudes.size()));
    for (const SolicitudIngresoModel& s : solicitudes) {
        // The check keeps the first request of a repeated id; a plain insert would replace it with
        // the last one.
        if (!_porId.contains(s.id)) _porId.insert(s.id, &s);
    }
}

const SolicitudIngresoModel* IndiceSolicitudes::porId(const QString& id) const { return _porId.value(id, nullptr); }

ClienteEquipo clienteDeEquipo(const EquipoEnServicioModel& equipo, const SolicitudIngresoModel* solicitud) {
    // A static empty optional makes both branches of each conditional an lvalue of one type, so a
    // missing request simply yields no fallback.
    static const std::optional<QString> ninguno;
    return {.nombre = propioOSolicitud(equipo.cliente, solicitud ? solicitud->aNombreDe : ninguno),
            .nit = propioOSolicitud(equipo.nit, solicitud ? solicitud->nit : ninguno)};
}

ClienteEquipo clienteDeEquipo(const EquipoEnServicioModel& equipo, const IndiceSolicitudes& solicitudes) {
    // An item with no solicitudId, or an empty one, skips the lookup and gets only its own values.
    const QString solicitudId = equipo.solicitudId.value_or(QString());
    return clienteDeEquipo(equipo, solicitudId.isEmpty() ? nullptr : solicitudes.porId(solicitudId));
}

EquipoEnServicioModel conCliente(EquipoEnServicioModel equipo, const SolicitudIngresoModel* solicitud) {
    ClienteEquipo cliente = clienteDeEquipo(equipo, solicitud);
    if (!cliente.nombre.isEmpty()) equipo.cliente = std::move(cliente.nombre);
    if (!cliente.nit.isEmpty()) equipo.nit = std::move(cliente.nit);
    // Only a blank empresaId is filled; a request's company never overrides the item's own.
    if (!conTexto(equipo.empresaId) && solicitud && conTexto(solicitud->empresaId)) equipo.empresaId = solicitud->empresaId;
    return equipo;
}

}  // namespace korvan
