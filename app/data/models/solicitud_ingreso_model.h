#pragma once

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace korvan {

// An admission request: a client company announces one or more of its instruments for the
// laboratory. Its items are laboratory items whose `solicitudId` is the request's id, item n
// (from 1) with the id "<request id>-n" and the consecutive "<request consecutive>.n". Members
// carry the names of the table's fields (`solicitudes_ingresos`), so a row maps onto it one to
// one; the same names are the API's camelCase keys.
struct SolicitudIngresoModel {
    QString id{};           // made on the device: the creation time in microseconds
    QString consecutivo{};  // "LAB-PEND-<base-36 milliseconds>" until the server gives its own
    FechaHora fechaSolicitud{};
    QString solicitadoPorId{};
    std::optional<QString> empresaId{};
    std::optional<QString> ubicacionId{};
    std::optional<QString> contactoId{};
    std::optional<QString> nit{};
    std::optional<QString> centroCostos{};
    std::optional<QString> correoFacturacion{};
    std::optional<QString> observacionesFacturacion{};
    std::optional<QString> aNombreDe{};
    std::optional<QString> direccionInforme{};
    std::optional<QString> telefonoInforme{};
    std::optional<QString> ciudadInforme{};
    std::optional<QString> correoInforme{};
    QString tipoSolicitud{};  // "INDIVIDUAL" (1 to 4 items) or "MASIVA" (5 or more)
    std::int64_t cantidadEquipos = 0;
    QString estado{};  // "SOLICITADA" when made on the device; later states come from the server
    std::optional<QString> observaciones{};
    FechaHora fechaCreacion{};
    std::optional<FechaHora> fechaActualizacion{};

    // The queued creation's payload and the API's form: the 22 keys in this order, texts as
    // they are (none as null), `cantidadEquipos` a number, the dates as the local date-time
    // "yyyy-MM-ddTHH:mm:ss.mmm" without zone (`fechaActualizacion` none as null).
    Json aMapaApi() const;

    bool operator==(const SolicitudIngresoModel&) const = default;
};

}  // namespace korvan
