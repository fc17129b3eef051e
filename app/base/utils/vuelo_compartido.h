#pragma once

// Single-flight results: one run of a piece of work per key at a time, whose outcome every
// caller that asks meanwhile shares. The first caller starts the work; later callers of the same
// key, until it ends, wait for that same run and get its result (each a copy) or its error (each
// rethrows it). When the run ends it is forgotten, but only if the key still names that run, so
// a later call starts a new one. Nothing outlives its run: the results are not a cache.
//
// The work is started without an owner of its own: it must check its own owner after its waits
// (Dueno). The registry may go before the runs it started; they end normally and only stop
// forgetting themselves.

#include "utils/tareas.h"

#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvan {

namespace detalle {
// The end of one run, awaited by its callers (a QObject signal: QCoro awaits it).
class FinDeVuelo : public QObject {
    Q_OBJECT
public:
    bool terminado = false;
    std::exception_ptr error;
Q_SIGNALS:
    void fin();
};
}  // namespace detalle

template <class Clave, class T>
class VuelosCompartidos {
public:
    // The outcome of the run of `clave`: the running one's, or a new run of `iniciar()`.
    QCoro::Task<T> unirse(Clave clave, std::function<QCoro::Task<T>()> iniciar) {
        std::shared_ptr<Vuelo> vuelo;
        if (const auto it = _vuelos->find(clave); it != _vuelos->end()) {
            vuelo = it->second;
        } else {
            vuelo = std::make_shared<Vuelo>();
            _vuelos->emplace(clave, vuelo);
            // The work starts here and may even end before the first caller waits.
            lanzarSinEsperarDelProceso(volar(_vuelos, std::move(clave), vuelo, std::move(iniciar)));
        }
        return esperar(std::move(vuelo));
    }

    bool enVuelo(const Clave& clave) const { return _vuelos->contains(clave); }
    std::size_t cantidad() const { return _vuelos->size(); }

    // Completes once every run started before the call has ended (their outcomes are ignored).
    QCoro::Task<> esperarTodos() const {
        std::vector<std::shared_ptr<Vuelo>> vuelos;
        for (const auto& [clave, vuelo] : *_vuelos) vuelos.push_back(vuelo);
        return esperarFines(std::move(vuelos));
    }

private:
    using Valor = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct Vuelo : detalle::FinDeVuelo {
        std::optional<Valor> valor;
    };
    using Mapa = std::map<Clave, std::shared_ptr<Vuelo>>;

    static QCoro::Task<> volar(std::weak_ptr<Mapa> mapa, Clave clave, std::shared_ptr<Vuelo> vuelo,
                               std::function<QCoro::Task<T>()> iniciar) {
        try {
            auto tarea = iniciar();
            if constexpr (std::is_void_v<T>) {
                co_await std::move(tarea);
                vuelo->valor.emplace();
            } else {
                vuelo->valor.emplace(co_await std::move(tarea));
            }
        } catch (...) {
            vuelo->error = std::current_exception();
        }
        vuelo->terminado = true;
        if (const std::shared_ptr<Mapa> vuelos = mapa.lock()) {
            const auto it = vuelos->find(clave);
            if (it != vuelos->end() && it->second == vuelo) vuelos->erase(it);
        }
        Q_EMIT vuelo->fin();
    }

    static QCoro::Task<> esperarFin(std::shared_ptr<Vuelo> vuelo) {
        while (!vuelo->terminado) {
            auto fin = qCoro(static_cast<detalle::FinDeVuelo*>(vuelo.get()), &detalle::FinDeVuelo::fin);
            co_await std::move(fin);
        }
    }

    static QCoro::Task<T> esperar(std::shared_ptr<Vuelo> vuelo) {
        auto fin = esperarFin(vuelo);
        co_await std::move(fin);
        if (vuelo->error) std::rethrow_exception(vuelo->error);
        if constexpr (!std::is_void_v<T>) co_return T(*vuelo->valor);
    }

    static QCoro::Task<> esperarFines(std::vector<std::shared_ptr<Vuelo>> vuelos) {
        for (const std::shared_ptr<Vuelo>& vuelo : vuelos) {
            auto fin = esperarFin(vuelo);
            co_await std::move(fin);
        }
    }

    std::shared_ptr<Mapa> _vuelos = std::make_shared<Mapa>();
};

// One run at a time of one piece of work (a download).
template <class T>
class VueloCompartido {
public:
    QCoro::Task<T> unirse(std::function<QCoro::Task<T>()> iniciar) { return _vuelos.unirse({}, std::move(iniciar)); }
    bool enVuelo() const { return _vuelos.enVuelo({}); }

private:
    VuelosCompartidos<std::monostate, T> _vuelos;
};

}  // namespace korvan
