#include "ventana_principal.h"

#include "win/dpi.h"
#include "win/tema.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace korvan::anfitrion {

VentanaPrincipal::VentanaPrincipal() {
    setWindowTitle(QString::fromLatin1(kTitulo));
    setAttribute(Qt::WA_DeleteOnClose, false);
}

bool VentanaPrincipal::abrir() {
    QScreen* pantalla = QGuiApplication::screenAt(QPoint(kX, kY));
    if (!pantalla) pantalla = QGuiApplication::primaryScreen();
    if (!pantalla) return false;
    // Qt places windows in device-independent pixels and multiplies them by the screen's device
    // pixel ratio itself; the physical rectangle follows the host's DPI rule.
    const double proporcion = pantalla->devicePixelRatio();
    const unsigned dpi = static_cast<unsigned>(proporcion * kDpiBase + 0.5);
    const Rectangulo fisico = rectanguloVentana(kX, kY, kAncho, kAlto, dpi);
    setGeometry(static_cast<int>(fisico.x / proporcion), static_cast<int>(fisico.y / proporcion),
                static_cast<int>(fisico.ancho / proporcion), static_cast<int>(fisico.alto / proporcion));
    winId();  // creates the native window without showing it
    if (!windowHandle()) return false;
#ifdef Q_OS_WIN
    aplicarTemaBarraTitulo(reinterpret_cast<void*>(winId()));
#endif
    return true;
}

void VentanaPrincipal::mostrarTrasPrimerCuadro(std::function<void()> alDibujarse) {
    _alDibujarse = std::move(alDibujarse);
    // Lay out and paint the frame once before the window appears, so it never shows empty.
    QTimer::singleShot(0, this, [this] {
        (void)grab();
        show();
    });
}

bool VentanaPrincipal::event(QEvent* evento) {
    const bool resultado = QMainWindow::event(evento);
    if (evento->type() == QEvent::Paint && _alDibujarse) {
        auto accion = std::move(_alDibujarse);
        _alDibujarse = nullptr;
        QTimer::singleShot(0, this, std::move(accion));
    }
    return resultado;
}

#ifdef Q_OS_WIN
bool VentanaPrincipal::nativeEvent(const QByteArray& tipo, void* mensaje, qintptr* resultado) {
    const auto* msg = static_cast<MSG*>(mensaje);
    if (msg && esCambioDeColores(msg->message)) aplicarTemaBarraTitulo(reinterpret_cast<void*>(winId()));
    return QMainWindow::nativeEvent(tipo, mensaje, resultado);
}
#endif

}  // namespace korvan::anfitrion
