#pragma once

// Parsing a JSON object whose long list is read element by element (a download of tens of
// thousands of records), without the whole list held as JSON at once.

#include "utils/json.h"

#include <functional>
#include <optional>
#include <string_view>

namespace korvan::json {

// A JSON object parsed as `parsear` does, except that its member `clave`, when it is a list,
// is not kept: each object element of that list goes to `alElemento` as soon as it is read (in
// the list's order, then it is dropped), its other elements are dropped, and the member is left
// an empty list. A long list is so read without holding all of it at once. `entregada` says
// whether that happened; when it did not (the member is missing or no list, the text is not an
// object, or the member comes twice) the value is exactly the one `parsear` gives, but
// `alElemento` may have been called already. Nothing when `parsear` gives nothing.
struct ObjetoConLista {
    Json objeto;
    bool entregada = false;
};
std::optional<ObjetoConLista> parsearEntregandoLista(std::string_view textoUtf8, std::string_view clave,
                                                     const std::function<void(Json& elemento)>& alElemento);

}  // namespace korvan::json
