#pragma once

#include <functional>
#include <utility>

namespace korvan {

// The closing half of a paired call (resume after suspend, end after start, finish after mark),
// run when the guard goes out of scope, on every path out of it, exceptions included. A guard
// can be moved (returned, kept across an await) but not copied, so the closing half runs once.
class Guarda {
public:
    Guarda() = default;
    explicit Guarda(std::function<void()> cierre) : _cierre(std::move(cierre)) {}
    Guarda(Guarda&& otra) noexcept : _cierre(std::exchange(otra._cierre, nullptr)) {}
    Guarda& operator=(Guarda&& otra) noexcept {
        if (this != &otra) {
            cerrar();
            _cierre = std::exchange(otra._cierre, nullptr);
        }
        return *this;
    }
    Guarda(const Guarda&) = delete;
    Guarda& operator=(const Guarda&) = delete;
    ~Guarda() { cerrar(); }

    // Runs the closing half now (once); the guard is then empty.
    void cerrar() {
        if (auto cierre = std::exchange(_cierre, nullptr)) cierre();
    }
    bool activa() const { return static_cast<bool>(_cierre); }

private:
    std::function<void()> _cierre;
};

}  // namespace korvan
