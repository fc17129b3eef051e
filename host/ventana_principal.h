#pragma once

#include <QMainWindow>

#include <functional>

namespace korvan::anfitrion {

// The one main window of the program. It stays hidden until `mostrarTrasPrimerCuadro`: the
// application's frame is drawn once off screen, the window is shown, and the callback runs
// after its first paint on screen.
class VentanaPrincipal : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kTitulo = "LUXANDRIVO";
    static constexpr int kX = 10;
    static constexpr int kY = 10;
    static constexpr int kAncho = 1280;
    static constexpr int kAlto = 720;

    VentanaPrincipal();

    // Places the window at (10, 10) with 1280 x 720 logical pixels scaled by the DPI of the
    // screen nearest to the origin, and creates its native window. False when it cannot.
    bool abrir();
    void mostrarTrasPrimerCuadro(std::function<void()> alDibujarse);

protected:
    bool event(QEvent* evento) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& tipo, void* mensaje, qintptr* resultado) override;
#endif

private:
    std::function<void()> _alDibujarse;
};

}  // namespace korvan::anfitrion
