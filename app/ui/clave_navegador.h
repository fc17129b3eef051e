#pragma once

#include <QPointer>

class QWidget;

namespace korvan {

class Navegador;

// The navigator key: how code outside the screens (the session-loss handler, the periodic
// download) reaches the frame's navigator and the screen it shows. The root object owns one
// (`RaizApp::claveNavegador`) and hands it the navigator when it builds the frame.
class ClaveNavegador {
public:
    Navegador* navegador() const { return _navegador; }
    // The page shown now; none before the frame exists or after it is gone.
    QWidget* contextoActual() const;
    void establecer(Navegador* navegador) { _navegador = navegador; }

private:
    QPointer<Navegador> _navegador;
};

}  // namespace korvan
