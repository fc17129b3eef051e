#pragma once

// A technical service: one visit of a technician to a location of a client company, with its
// state, its dates and the instruments planned and handled. The record is a plain value; a
// change is a new record made with `copyWith`.

#include "utils/fecha_hora.h"
#include "utils/json.h"
#include "utils/reemplazo.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvan {

// The states of a visit, stored and sent exactly as written and compared exactly. A new service
// is "Programado"; "Cancelado" only ever comes from the server.
namespace EstadoServicioTecnico {
inline const QString programado = QStringLiteral("Programado");
inline const QString enProceso = QStringLiteral("En proceso");
inline const QString solicitudReprogramacion = QStringLiteral("Solicitud de reprogramación");
inline const QString reprogramado = QStringLiteral("Reprogramado");
inline const QString completado = QStringLiteral("Completado");
inline const QString incompleto = QStringLiteral("Incompleto");
inline const QString finalizado = QStringLiteral("Finalizado");
inline const QString cancelado = QStringLiteral("Cancelado");
}  // namespace EstadoServicioTecnico

// What a copy may change. `id`, `consecutivo`, `estado` and `equiposIds` are replaced when given
// and never cleared; the others are replaced when given, cleared by `std::nullopt`, and kept when
// left out. Every other field is always copied.
struct CambiosServicioTecnico {
    std::optional<QString> id{};
    std::optional<QString> consecutivo{};
    Reemplazo<QString> nombreQuienFirma{};
    Reemplazo<QString> cargoQuienFirma{};
    Reemplazo<QByteArray> firmaQuienRecibe{};
    Reemplazo<FechaHora> fechaInicio{};
    Reemplazo<FechaHora> fechaReprogramacion{};
    Reemplazo<FechaHora> fechaFinalizacion{};
    std::optional<QString> estado{};
    Reemplazo<QString> observaciones{};
    std::optional<std::vector<QString>> equiposIds{};
};

struct ServicioTecnicoModel {
    // Made on the device: the time of scheduling in microseconds, as decimal text.
    std::optional<QString> id{};
    // The server's number; "PENDIENTE-{id}" while the service exists only on the device, empty in
    // a record rebuilt from a queued request.
    QString consecutivo{};
    QString empresaId{};
    QString ubicacionId{};
    QString contactoId{};  // the contact who asked for the visit
    std::optional<QString> quienRecibeId{};
    std::optional<QString> nombreQuienFirma{};
    std::optional<QString> cargoQuienFirma{};
    std::optional<QByteArray> firmaQuienRecibe{};  // PNG
    QString tecnicoId{};                            // empty when none is assigned
    std::optional<QString> vehiculo{};              // licence plate
    FechaHora fecha{};                              // the visit's scheduled date and time
    std::optional<FechaHora> fechaInicio{};
    std::optional<FechaHora> fechaReprogramacion{};
    std::optional<FechaHora> fechaFinalizacion{};
    QString usuarioCreacion{};
    std::optional<QString> ots{};  // the service-order number
    QString tipoServicio{};        // the kinds of service, joined with ", "
    QString prioridad = QStringLiteral("Media");
    QString estado = EstadoServicioTecnico::programado;
    std::optional<QString> observaciones{};
    bool requiereCertificado = false;
    bool requiereInforme = true;
    std::vector<QString> equiposIds{};  // catalogue instruments handled
    // The instruments planned at scheduling, in entry order: objects with "tipo" and "cantidad".
    std::vector<Json> equiposProgramados{};

    // From start to finalisation, when both are known.
    std::optional<std::chrono::microseconds> duracionServicio() const;
    ServicioTecnicoModel copyWith(const CambiosServicioTecnico& cambios) const;

    // The request body of a create or an update, and the queued payload: the 24 keys in their
    // fixed order (none as the empty text, dates as ISO-8601 without a zone for local values,
    // the flags as booleans, the two lists as JSON text), then "versionBase" when given.
    Json cuerpoPeticion(std::optional<std::int64_t> versionBase = std::nullopt) const;

    // A service object of the server (snake_case keys), read leniently: missing texts are empty
    // (or none for the optional ones), a missing "fecha" is now, "prioridad" defaults to "Media",
    // "estado" to "Programado", "requiere_informe" to true.
    static ServicioTecnicoModel desdeApi(const Json& mapa);
    // A queued request body (camelCase keys, or snake_case ones) read the same way: each
    // snake_case key takes its own value or, when it is missing, its camelCase twin's.
    static ServicioTecnicoModel desdeMapaParaSync(const Json& mapa);

    // Whether the server's copy is the service this record describes, as a create the server
    // refused as existing must check: the consecutive is not compared; texts are compared
    // trimmed (an optional one missing counts as empty), the date and the optional dates at
    // millisecond precision whatever their zone, the lists by their JSON text, the signature by
    // its bytes.
    bool equivalenteA(const ServicioTecnicoModel& servidor) const;

    bool operator==(const ServicioTecnicoModel&) const = default;
};

// The JSON text of a list of ids, and of the planned instruments.
QString textoListaIds(const std::vector<QString>& ids);
QString textoEquiposProgramados(const std::vector<Json>& equipos);

}  // namespace korvan
