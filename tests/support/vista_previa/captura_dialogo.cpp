// korvan_captura_dialogo: on a real X display, opens the result dialog over a window and reads
// the screen back as the X server shows it (no compositor is assumed). Passes when the area
// around the dialog's box shows the window dimmed, with no black, and the box is white.
//
//   korvan_captura_dialogo <captura.png>
//
// Run by captura_xvfb.py on a private Xvfb display.

#include "navegador.h"
#include "run_sync.h"
#include "theme.h"
#include "widgets/capa_modal.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>

using namespace korvan;

namespace {

// Counts failed checks; main returns 1 if any check failed.
int fallos = 0;

// Prints each outcome and keeps going, so one run reports every failure.
void comprobar(bool cierto, const char* que) {
    std::printf("%s: %s\n", cierto ? "ok" : "FALLO", que);
    if (!cierto) ++fallos;
}

// `base` seen through the dialog's backdrop.
QColor atenuado(const QColor& base) {
    // Uses only the backdrop's alpha and treats its colour as black: each channel is scaled by 1 -
    // alpha, so alpha 0.5 turns 200 into 100.
    const QColor fondo = CapaModal::colorFondo();
    const qreal a = fondo.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a), base.greenF() * (1 - a), base.blueF() * (1 - a));
}

// Compares red, green and blue separately, with the tolerance inclusive; alpha is ignored.
bool cerca(const QColor& a, const QColor& b, int tolerancia) {
    return qAbs(a.red() - b.red()) <= tolerancia && qAbs(a.green() - b.green()) <= tolerancia &&
           qAbs(a.blue() - b.blue()) <= tolerancia;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication aplicacion(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    AppTheme::aplicar();
    // Only the first argument after the program name is used, as the path for the capture.
    const QStringList argumentos = aplicacion.arguments().mid(1);
    if (argumentos.isEmpty()) {
        std::fputs("uso: korvan_captura_dialogo <captura.png>\n", stderr);
        return 2;
    }

    QMainWindow ventana;
    auto* navegador = new Navegador;
    ventana.setCentralWidget(navegador);
    auto* pagina = new QWidget;
    auto* disposicion = new QGridLayout(pagina);
    disposicion->addWidget(etiquetaTexto(QStringLiteral("Servicios técnicos"), fuente(22, QFont::Bold),
                                         QColor(colores::azulOscuro)),
                           0, 0);
    disposicion->addWidget(new QPushButton(QStringLiteral("NUEVO SERVICIO")), 1, 0);
    disposicion->setRowStretch(2, 1);
    navegador->apilar(pagina);
    ventana.setGeometry(40, 40, 900, 600);
    ventana.show();
    // Waits up to 10 s for the window to be mapped, so the grab reads the window and not an empty
    // screen.
    if (!QTest::qWaitForWindowExposed(&ventana, 10000)) {
        std::fputs("la ventana no apareció\n", stderr);
        return 1;
    }

    // The task is held rather than awaited, so the dialog stays open while the screen is checked;
    // the half-second wait lets it appear.
    QCoro::Task<> tarea = mostrarMensaje(
        pagina, QStringLiteral("No fue posible guardar el servicio: sin conexión con el servidor."), {.error = true});
    QTest::qWait(500);
    DialogoMensaje* dialogo = DialogoMensaje::abierto(&ventana);
    comprobar(dialogo != nullptr, "el diálogo está abierto");
    if (!dialogo) return 1;
    int ventanas = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) ventanas += w->isVisible() ? 1 : 0;
    // Counting visible top-level widgets checks that the dialog is drawn inside the main window
    // and not as a window of its own.
    comprobar(ventanas == 1, "ninguna ventana aparte para el diálogo");

    // What the X server shows in the window's area.
    const QPoint origen = ventana.mapToGlobal(QPoint(0, 0));
    const QImage pantalla =
        ventana.screen()->grabWindow(0, origen.x(), origen.y(), ventana.width(), ventana.height()).toImage();
    const QFileInfo archivo(argumentos.first());
    comprobar(QDir().mkpath(archivo.absolutePath()) && pantalla.save(archivo.absoluteFilePath()), "captura guardada");
    comprobar(pantalla.size() == ventana.size(), "captura del tamaño de la ventana");

    // The box is in the dialog's coordinates; shifting it by the dialog's offset puts it in window
    // coordinates, which match the grabbed image.
    const QRect caja = dialogo->caja().translated(dialogo->mapTo(&ventana, QPoint(0, 0)));
    // Around the box, out to 48 pixels (the shadow and beyond): never black.
    int negros = 0, revisados = 0;
    // A 48-pixel ring around the box. Pixels inside the box or outside the capture are skipped,
    // and a pixel counts as black when its brightest channel is under 60.
    const QRect exterior = caja.adjusted(-48, -48, 48, 48);
    for (int y = exterior.top(); y <= exterior.bottom(); ++y) {
        for (int x = exterior.left(); x <= exterior.right(); ++x) {
            if (caja.contains(x, y) || !pantalla.rect().contains(x, y)) continue;
            const QColor c = pantalla.pixelColor(x, y);
            ++revisados;
            if (qMax(c.red(), qMax(c.green(), c.blue())) < 60) ++negros;
        }
    }
    std::printf("pixeles alrededor del cuadro: %d, negros: %d\n", revisados, negros);
    // Requiring more than 10000 checked pixels catches a ring that falls mostly outside the
    // capture.
    comprobar(revisados > 10000 && negros == 0, "alrededor del diálogo no hay negro");

    const QColor esperado = atenuado(QColor(colores::fondoPantalla));
    // Both the corner 5 pixels in and the point 40 pixels left of the box must match the dimmed
    // window background within 6 per channel.
    const QColor esquina = pantalla.pixelColor(pantalla.width() - 5, pantalla.height() - 5);
    const QColor lado = pantalla.pixelColor(caja.left() - 40, caja.center().y());
    std::printf("fondo esperado %s, esquina %s, junto al cuadro %s\n", qPrintable(esperado.name()),
                qPrintable(esquina.name()), qPrintable(lado.name()));
    comprobar(cerca(esquina, esperado, 6), "la ventana se ve atenuada");
    comprobar(cerca(lado, esperado, 6), "junto al cuadro se ve la ventana atenuada");
    comprobar(pantalla.pixelColor(caja.left() + 20, caja.top() + 20) == QColor(Qt::white), "el cuadro es blanco");

    // Clicking ACEPTAR lets the message task finish; runSync then drives it to completion before
    // the check that the dialog is gone.
    dialogo->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
    pruebas::runSync(std::move(tarea));
    comprobar(DialogoMensaje::abierto(&ventana) == nullptr, "ACEPTAR lo cierra");
    return fallos == 0 ? 0 : 1;
}
