#include "ventana_principal.h"

#include "win/dpi.h"
#include "win/icono.h"
#include "win/procesos.h"
#include "win/tema.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace korvan::anfitrion {

namespace {

// The application's icon: on Windows the icon group of the executable's resources; elsewhere the
// same drawing, the build's icon file compiled in as a Qt resource.
QIcon iconoDeLaAplicacion() {
    if constexpr (kEnWindows) {
        QIcon icono;
        for (const int lado : kLadosIcono) {
            const std::vector<std::uint32_t> pixeles = imagenIconoDelEjecutable(kGrupoIcono, lado);
            if (pixeles.empty()) continue;
            // The image only borrows the pixels: copied before they go.
            const QImage prestada(reinterpret_cast<const uchar*>(pixeles.data()), lado, lado, QImage::Format_ARGB32);
            icono.addPixmap(QPixmap::fromImage(prestada.copy()));
        }
        return icono;
    } else {
        return QIcon(QStringLiteral(":/korvan_app/korvan_app.ico"));
    }
}

}  // namespace

VentanaPrincipal::VentanaPrincipal() {
    setWindowTitle(QString::fromLatin1(kTitulo));
    setWindowIcon(iconoDeLaAplicacion());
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
