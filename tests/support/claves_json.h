#pragma once

// The keys of a JSON object in their order, for tests that check a map's key order.

#include "utils/json.h"

#include <string>
#include <vector>

namespace korvan::pruebas {

inline std::vector<std::string> claves(const Json& mapa) {
    std::vector<std::string> r;
    for (const auto& [clave, valor] : mapa.items()) r.push_back(clave);
    return r;
}

}  // namespace korvan::pruebas
