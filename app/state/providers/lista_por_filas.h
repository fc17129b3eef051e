#pragma once

// The list a document holder loads in the order of storing, the most recently stored first (the
// certificates' and the logistics processes'): the models, their rowids at the same places
// (descending) and the rowid of each stored id. A reload reads only the documents stored after
// the highest rowid seen and puts them first; an id stored again (or no longer readable) leaves
// its earlier place.

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

namespace korvan {

template <class Modelo>
class ListaPorFilas {
public:
    const std::vector<Modelo>& modelos() const { return _modelos; }
    std::size_t size() const { return _modelos.size(); }
    const Modelo& operator[](std::size_t posicion) const { return _modelos[posicion]; }

    // The place of the document stored at that rowid, or none.
    std::optional<std::size_t> posicionDe(std::int64_t fila) const {
        const auto it = std::lower_bound(_filas.begin(), _filas.end(), fila, std::greater<>());
        if (it == _filas.end() || *it != fila) return std::nullopt;
        return static_cast<std::size_t>(it - _filas.begin());
    }

    // Forgets the id: gives the rowid it was listed at (its entry stays until `quitarFilas`), or
    // none when it is not listed.
    std::optional<std::int64_t> olvidar(const QString& clave) {
        const auto previa = _filaDeId.constFind(clave);
        if (previa == _filaDeId.cend()) return std::nullopt;
        const std::int64_t fila = *previa;
        _filaDeId.erase(previa);
        return fila;
    }

    // Forgets every listed id that `guardados` lacks and gives their rowids.
    std::vector<std::int64_t> olvidarAusentes(const QSet<QString>& guardados) {
        std::vector<std::int64_t> salen;
        for (auto it = _filaDeId.begin(); it != _filaDeId.end();) {
            if (guardados.contains(it.key())) {
                ++it;
                continue;
            }
            salen.push_back(it.value());
            it = _filaDeId.erase(it);
        }
        return salen;
    }

    // Takes out the entries at those rowids (any order), in one pass over the list.
    void quitarFilas(std::vector<std::int64_t> salen) {
        if (salen.empty()) return;
        // Both sequences run from the highest rowid down.
        std::sort(salen.begin(), salen.end(), std::greater<>());
        std::size_t destino = 0;
        std::size_t s = 0;
        for (std::size_t i = 0; i < _filas.size(); ++i) {
            while (s < salen.size() && salen[s] > _filas[i]) ++s;
            if (s < salen.size() && _filas[i] == salen[s]) {
                ++s;
                continue;
            }
            if (destino != i) {
                _filas[destino] = _filas[i];
                _modelos[destino] = std::move(_modelos[i]);
            }
            ++destino;
        }
        _filas.resize(destino);
        _modelos.resize(destino);
    }

    // Puts the rows of a slice (`fila`, `clave`, `modelo`; oldest first, as read, each stored
    // after every listed one) first, the newest at the top.
    template <class Fila>
    void anteponer(const std::vector<Fila>& tramo) {
        std::vector<std::int64_t> filas;
        std::vector<Modelo> modelos;
        filas.reserve(tramo.size());
        modelos.reserve(tramo.size());
        for (auto it = tramo.rbegin(); it != tramo.rend(); ++it) {
            filas.push_back(it->fila);
            modelos.push_back(it->modelo);
            _filaDeId.insert(it->clave, it->fila);
        }
        _filas.insert(_filas.begin(), filas.begin(), filas.end());
        _modelos.insert(_modelos.begin(), std::make_move_iterator(modelos.begin()), std::make_move_iterator(modelos.end()));
    }

private:
    std::vector<Modelo> _modelos;
    std::vector<std::int64_t> _filas;
    QHash<QString, std::int64_t> _filaDeId;
};

}  // namespace korvan
