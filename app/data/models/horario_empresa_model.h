#pragma once

#include "utils/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace korvan {

// One opening-hours entry of a location: a weekday and a time range.
struct HorarioEmpresaModel {
    std::optional<QString> id{};
    QString ubicacionId{};
    std::int64_t diaSemana = 1;  // 1 Monday ... 6 Saturday
    std::optional<QString> horaInicio{};  // "HH:mm"
    std::optional<QString> horaFin{};
    bool activo = true;

    // A copy with the given id and location (a value left out is kept).
    HorarioEmpresaModel copyWith(std::optional<QString> nuevoId,
                                 std::optional<QString> nuevaUbicacionId = std::nullopt) const;

    // The payload queued for the server: "id", "ubicacionId", "diaSemana" (integer),
    // "horaInicio", "horaFin", "activo" (boolean).
    Json mapaParaApi() const;

    // An entry of the server: "id" in text form; the location from "ubicacionId", else
    // "ubicacion_id" (empty when both are missing); the weekday from "diaSemana", else
    // "dia_semana", read by `leerEntero`; the times from "horaInicio"/"hora_inicio" and
    // "horaFin"/"hora_fin"; "activo" true only for true, 1 or "1".
    static HorarioEmpresaModel desdeApi(const Json& mapa);

    // An integer as it is; anything else through its text form (null: empty), 0 when that is
    // not a whole decimal number.
    static std::int64_t leerEntero(const Json& valor);

    bool operator==(const HorarioEmpresaModel&) const = default;
};

}  // namespace korvan
