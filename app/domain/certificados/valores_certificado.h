#pragma once

// The values a certificate works with: texts by key as typed (general values, table rows), and
// the calculated values of a row or of a summary (a real, a text, a truth value or nothing).
// Maps keep the order in which their keys were first put.

#include "utils/json.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace korvan {

// A small map that keeps insertion order (a handful of keys: lookups walk the entries). Putting a
// key that is already there replaces its value in place.
template <class V>
class MapaOrdenado {
public:
    using Entrada = std::pair<QString, V>;

    MapaOrdenado() = default;
    MapaOrdenado(std::initializer_list<Entrada> entradas) {
        for (const Entrada& entrada : entradas) poner(entrada.first, entrada.second);
    }

    const V* buscar(QStringView clave) const {
        for (const Entrada& entrada : _entradas) {
            if (entrada.first == clave) return &entrada.second;
        }
        return nullptr;
    }
    bool contiene(QStringView clave) const { return buscar(clave) != nullptr; }

    void poner(const QString& clave, V valor) {
        for (Entrada& entrada : _entradas) {
            if (entrada.first == clave) {
                entrada.second = std::move(valor);
                return;
            }
        }
        _entradas.emplace_back(clave, std::move(valor));
    }

    std::size_t tamano() const { return _entradas.size(); }
    bool vacio() const { return _entradas.empty(); }
    auto begin() const { return _entradas.begin(); }
    auto end() const { return _entradas.end(); }

    bool operator==(const MapaOrdenado& otro) const = default;

private:
    std::vector<Entrada> _entradas;
};

// Texts by key: the general values of a certificate, or one typed table row.
using MapaTextos = MapaOrdenado<QString>;
// The rows of each table, by table key, as typed.
using TablasTexto = MapaOrdenado<std::vector<MapaTextos>>;

// One calculated value: nothing (std::monostate), a real, a text or a truth value.
using ValorCalculado = std::variant<std::monostate, double, QString, bool>;
// A calculated row (typed cells followed by calculated values) or a summary.
using ValoresCalculados = MapaOrdenado<ValorCalculado>;
// The calculated rows of each table, by table key.
using TablasCalculadas = MapaOrdenado<std::vector<ValoresCalculados>>;

// Builders: nothing for an absent value; a real that is not finite (an overflow of the
// arithmetic on huge typed values) is nothing too, so nothing stored or printed is "inf".
ValorCalculado valorReal(std::optional<double> valor);
ValorCalculado valorVerdad(std::optional<bool> valor);
ValorCalculado valorTexto(const QString& texto);

// Readers: nothing when the value holds another kind.
std::optional<double> realDe(const ValorCalculado& valor);
std::optional<bool> verdadDe(const ValorCalculado& valor);
const QString* textoDe(const ValorCalculado& valor);

// JSON form: a number, a string, true/false or null; a map as an object in its order.
Json aJson(const ValorCalculado& valor);
Json aJson(const ValoresCalculados& mapa);

}  // namespace korvan
