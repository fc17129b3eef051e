#pragma once

// A follow-up event of a visit: one timestamped step ("EN DESPLAZAMIENTO", "LLEGADA A LA
// EMPRESA", ...). The device only adds events; the server's list of a service's events is merged
// into the local table whenever they are shown.

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

// The follow-up events of a visit, in the order of a normal visit.
namespace EventoOperativo {
inline const QString enDesplazamiento = QStringLiteral("EN DESPLAZAMIENTO");
inline const QString llegadaEmpresa = QStringLiteral("LLEGADA A LA EMPRESA");
inline const QString anuncioIngreso = QStringLiteral("ANUNCIO PARA INGRESAR");
inline const QString ingresoAutorizado = QStringLiteral("INGRESO AUTORIZADO");
inline const QString llegadaSitio = QStringLiteral("LLEGADA AL SITIO DEL SERVICIO");
inline const QString entregaEquipos = QStringLiteral("ENTREGA DE EQUIPOS PARA INTERVENIR");
inline const QString inicioServicio = QStringLiteral("INICIO DEL SERVICIO");
inline const QString finServicio = QStringLiteral("FIN DEL SERVICIO");
}  // namespace EventoOperativo

struct SeguimientoServicioModel {
    QString id{};  // made on the device: "seg-" ... (Ids::nuevo)
    QString servicioId{};
    QString evento{};
    FechaHora fecha{};                 // local time for the events made on the device
    std::optional<QString> usuarioId{};  // empty for the events made on the device

    // The queued creation: "id", "servicioId", "evento", "fecha" (the queue's date text, local,
    // without zone or fraction) and "usuarioId" null.
    Json payload() const;
    // An event of the server's list: texts trimmed (blank is missing), "servicioId" or else
    // "servicio_id", "usuarioId" or else "usuario_id", a missing or unreadable "fecha" is now.
    static SeguimientoServicioModel desdeApi(const Json& mapa);

    bool operator==(const SeguimientoServicioModel&) const = default;
};

}  // namespace korvan
