#pragma once

#include <functional>
#include <vector>

namespace korvan {

// The first frame of the main window: actions queued to run once it has been drawn. The root
// object owns one (`KorvanApp::primerCuadro`); the host notifies it.
class PrimerCuadro {
public:
    // Runs `accion` once after the main window has drawn its first frame (at once when that has
    // already happened).
    void alDibujarse(std::function<void()> accion);
    // Called by the host when the first frame has been drawn; the queued actions run in order.
    void notificar();
    bool yaDibujado() const { return _dibujado; }

private:
    bool _dibujado = false;
    std::vector<std::function<void()>> _pendientes;
};

}  // namespace korvan
