#pragma once

// A company tool noted against an instrument handled during a visit (only read on this device).

#include <QString>

#include <optional>

namespace korvan {

struct HerramientaUtilizadaModel {
    std::optional<QString> id{};
    QString equipoId{};  // empty when the column is null
    QString nombre{};    // empty when the column is null
    std::optional<QString> serial{};

    bool operator==(const HerramientaUtilizadaModel&) const = default;
};

}  // namespace korvan
