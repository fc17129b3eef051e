#pragma once

#include "navegador.h"

#include <QObject>
#include <QPointer>

class QMainWindow;

namespace korvan {

// The root object: owns the application frame placed in the host's main window.
class KorvanApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kTitulo = "KORVAN Professional";

    explicit KorvanApp(QMainWindow* ventana);

    // Builds the frame (the page stack of the navigator) inside the window, with the theme.
    void construirMarco();
    Navegador* marco() const { return _marco; }

private:
    QPointer<QMainWindow> _ventana;
    QPointer<Navegador> _marco;
};

}  // namespace korvan
