#pragma once

#include <optional>
#include <utility>

namespace korvan {

// An optional field of a copy (`copyWith`): left out keeps the current value, `std::nullopt`
// clears it, a value replaces it. A plain std::optional cannot tell "left out" from "cleared".
template <class T>
class Reemplazo {
public:
    Reemplazo() = default;
    Reemplazo(std::nullopt_t) : _dado(true) {}
    Reemplazo(T valor) : _dado(true), _valor(std::move(valor)) {}
    Reemplazo(std::optional<T> valor) : _dado(true), _valor(std::move(valor)) {}

    bool dado() const { return _dado; }
    // The value of the copy's field, `actual` being the field's current value.
    std::optional<T> aplicado(const std::optional<T>& actual) const { return _dado ? _valor : actual; }

private:
    bool _dado = false;
    std::optional<T> _valor;
};

}  // namespace korvan
