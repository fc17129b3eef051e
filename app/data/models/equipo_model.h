#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

// The fields a copy of an instrument may replace; the others are always kept.
struct CambiosEquipo {
    std::optional<QString> id{};
    std::optional<QString> nombre{};
    std::optional<QString> marca{};
    std::optional<QString> modelo{};
    std::optional<QString> serial{};
    std::optional<QString> serialInterno{};
    std::optional<QString> capacidad{};
};

// One instrument of a client (a scale, a balance, a thermometer), installed at one location of
// its company.
struct EquipoModel {
    std::optional<QString> id{};  // absent only before the first store
    QString empresaId{};
    QString ubicacionId{};
    QString codigoInterno{};
    std::optional<QString> codigoCliente{};
    std::optional<QString> serial{};
    std::optional<QString> serialInterno{};
    std::optional<QString> activoFijo{};
    QString nombre{};
    QString tipo{};
    QString marca{};
    QString modelo{};
    std::optional<QString> fabricante{};
    std::optional<QString> rango{};
    std::optional<QString> resolucion{};
    std::optional<QString> capacidad{};
    QString estado = QStringLiteral("Activo");
    std::optional<QString> observaciones{};

    EquipoModel copyWith(const CambiosEquipo& cambios) const;

    // An instrument of the server (snake_case keys): every value in its text form; a missing id
    // and optional fields stay absent, the required texts are empty and "estado" is "Activo".
    static EquipoModel desdeApi(const Json& mapa);

    bool operator==(const EquipoModel&) const = default;
};

}  // namespace korvan
