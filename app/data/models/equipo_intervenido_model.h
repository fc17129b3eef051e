#pragma once

// An instrument handled during a visit, with what was done to it. `intervencionId` is always the
// id of the technical service; `equipoId` the instrument's id in the clients' catalogue. Photos
// and parts used hang off it by its `id`.

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

struct EquipoIntervenidoModel {
    std::optional<QString> id{};  // none before the first save
    QString intervencionId{};
    FechaHora fechaIntervencion{};
    QString tipoIntervencion{};
    std::optional<QString> tipoServicioRealizado{};
    std::optional<QString> magnitudVariable{};
    std::optional<QString> equipoId{};
    QString nombre{};
    std::optional<QString> marca{};
    std::optional<QString> modelo{};
    std::optional<QString> serial{};
    std::optional<QString> serialInterno{};
    std::optional<QString> capacidad{};
    std::optional<QString> ubicacion{};
    QString estadoEquipo{};
    std::optional<QString> trabajoRealizado{};
    std::optional<QString> selloServicio{};
    std::optional<QString> observaciones{};
    std::optional<QString> recomendaciones{};
    bool requiereCertificado = false;

    // The same record under another id.
    EquipoIntervenidoModel copyWith(const QString& nuevoId) const;
    // True when the id is present and not empty.
    bool tieneId() const { return id && !id->isEmpty(); }
    // The id of a new record: service id "_" catalogue id (or "nuevo") "_" microseconds.
    QString idNuevo() const;

    // The request and queue map: "id" only when there is one, then every field in declaration
    // order ("serialInterno" before "serial"); absent values as null, the flag as a boolean, the
    // date as "yyyy-MM-dd HH:mm:ss" in local time.
    Json toApiMap() const;
    // A server record: each field from its camelCase key, else its snake_case one (the first
    // that is not null, an empty text included); an empty text is missing. The date as ISO-8601
    // (local without zone), else now; the flag a boolean, a number other than zero, or the
    // texts "1", "true", "si", "sí" (true) and "0", "false", "no" (false), anything else false.
    static EquipoIntervenidoModel desdeApi(const Json& mapa);

    bool operator==(const EquipoIntervenidoModel&) const = default;
};

}  // namespace korvan
