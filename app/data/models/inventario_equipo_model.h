#pragma once

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace korvan {

// One measuring instrument the company owns and uses itself (table inventario_equipos,
// "inventario_equipos.php"). Deleted for real, and only by a superAdministrador.
struct InventarioEquipoModel {
    // Made on this device: the current microseconds as decimal text; downloaded: the server's.
    std::optional<QString> id{};
    QString codigoInterno{};
    QString nombre{};
    QString categoria{};
    std::optional<QString> rango{};
    std::optional<QString> marca{};
    std::optional<QString> referencia{};
    std::optional<QString> modelo{};
    std::optional<QString> serial{};
    QString estado{};
    std::int64_t cantidad = 1;
    // A user of the directory; none: unassigned.
    std::optional<QString> responsableUsuarioId{};
    // The last calibration; the next one is due a calendar year later.
    std::optional<FechaHora> fechaCalibracion{};
    std::optional<QString> certificadoCalibracion{};
    std::optional<QString> observaciones{};
    FechaHora fechaActualizacion{};

    // "cantidad" of the server: an integer as it is, any other number truncated toward zero, a
    // text read as a whole decimal number; absent, null or unreadable: 1 (zero and negatives kept).
    static std::int64_t cantidadDe(const Json* valor);
    // An object of the server. The second key of a pair is read when the first is absent or null:
    // "id" trimmed (blank: none); "codigoInterno"/"codigo_interno", "nombre", "categoria" untrimmed
    // (absent: empty); the optional texts trimmed (blank: none); "estado" untrimmed ("Activo" when
    // absent); "fechaCalibracion"/"fecha_calibracion" trimmed, blank or unreadable: none;
    // "fechaActualizacion"/"fecha_actualizacion" untrimmed, absent or unreadable: now. Texts
    // without a zone are local times.
    static InventarioEquipoModel fromApiMap(const Json& mapa);
    // The request and queue payload: the sixteen keys of the wire record in order, "cantidad" a
    // number, date-times ISO-8601 (local ones without a zone), absent values null.
    Json mapaParaApi() const;

    bool operator==(const InventarioEquipoModel&) const = default;
};

}  // namespace korvan
