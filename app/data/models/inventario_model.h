#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

// The fields a copy of a part may replace; `id` and `usoGeneral` are always kept, and a field
// left out keeps its value (an optional field cannot be cleared this way).
struct CambiosInventario {
    std::optional<QString> codigo{};
    std::optional<QString> nombre{};
    std::optional<QString> marca{};
    std::optional<QString> categoria{};
    std::optional<QString> unidad{};
    std::optional<double> stock{};
    std::optional<double> stockMinimo{};
    std::optional<QString> ubicacion{};
    std::optional<QString> observaciones{};
};

// One spare part of the general stock (table inventarios, "inventarios.php").
struct InventarioModel {
    std::optional<QString> id{};
    QString codigo{};
    QString nombre{};
    std::optional<QString> marca{};
    QString categoria{};
    // The general-use flag, stored as the server or a creation gives it and sent as stored.
    bool usoGeneral = false;
    QString unidad = QStringLiteral("Unidad");
    double stock = 0.0;
    // The stock screens mark a part at or below it as low.
    double stockMinimo = 0.0;
    std::optional<QString> ubicacion{};
    std::optional<QString> observaciones{};

    // The id the table and the queue use: `id` when present (even empty), else `codigo`.
    QString idEfectivo() const { return id.value_or(codigo); }

    InventarioModel copyWith(const CambiosInventario& cambios) const;

    // A part of the server. Texts take the text form of any value (absent or null: the
    // defaults); "usoGeneral" (else "uso_general") is true for true, 1, "1" or "true" in any
    // case; "stock" must be a number or null and "stockMinimo" (else "stock_minimo") too:
    // ErrorFormato for anything else.
    static InventarioModel fromMap(const Json& mapa);
    // The same after the download's corrections: "stock_minimo" copied to a missing
    // "stockMinimo", and both quantities read from a text with a decimal comma or point (a text
    // that is no number, a missing or null value: 0).
    static InventarioModel desdeDescarga(const Json& mapa);
    // The payload of "inventarios.php": the twelve keys in their order, absent values as null,
    // the flag under "usoGeneral" and again under "uso_general".
    Json toMap() const;

    bool operator==(const InventarioModel&) const = default;
};

}  // namespace korvan
