/*
 * Tests for the in-window message dialog, run through a real shown window whose navigator holds
 * the pages that open messages. Each test starts a message coroutine, lets pending events run so
 * the dialog is in place, inspects it, presses "ACEPTAR" and then drives the coroutine to
 * completion with runSync. The cases cover the success and error titles and icon colours, full
 * text layout with scrolling, the fact that only "ACEPTAR" closes the dialog, and the option that
 * closes the calling screen. They also cover the window being destroyed under the dialog,
 * window-modal input blocking with focus restore, and wrapping of text that has no spaces.
 */
#include "navegador.h"
#include "run_sync.h"
#include "widgets/comunes.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/mensajes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSignalSpy>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace korvan {
namespace {

using pruebas::procesarEventos;
using pruebas::runSync;

// A window whose navigator holds `paginas` pages; the last one is the calling screen.
class DialogoMensajeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is owned by the unique_ptr, so a test can destroy it early with reset(); the
        // navigator becomes the window's central widget and goes with it.
        _ventana = std::make_unique<QMainWindow>();
        _navegador = new Navegador;
        _ventana->setCentralWidget(_navegador);
        _ventana->resize(800, 600);
        _ventana->show();
    }

    QWidget* apilarPagina() {
        // Pages are pushed in call order, so the page pushed last is the current one and plays the
        // calling screen.
        auto* pagina = new QWidget;
        _navegador->apilar(pagina);
        return pagina;
    }

    DialogoMensaje* dialogoAbierto() const {
        // The dialog is created by the started coroutine, so pending events run first and only
        // then is the window asked for its open dialog; without this the lookup could return null.
        procesarEventos();
        return DialogoMensaje::abierto(_ventana.get());
    }

    static QString texto(const QWidget* dialogo, const char* nombre) {
        const auto* etiqueta = dialogo->findChild<TextoAjustado*>(QString::fromLatin1(nombre));
        // A missing label yields an empty string, so the comparison fails instead of dereferencing
        // null.
        return etiqueta ? etiqueta->texto() : QString();
    }

    static void pulsarAceptar(DialogoMensaje* dialogo) {
        auto* boton = dialogo->findChild<QPushButton*>(QStringLiteral("botonAceptar"));
        // ASSERT_NE here returns only from this helper, not from the calling test, which then goes
        // on to runSync with the dialog still open.
        ASSERT_NE(boton, nullptr);
        QTest::mouseClick(boton, Qt::LeftButton);
    }

    std::unique_ptr<QMainWindow> _ventana;
    Navegador* _navegador = nullptr;
};

TEST_F(DialogoMensajeTest, ExitoYErrorConSusTitulosIconoYBotonAceptar) {
    struct Caso {
        // An empty OpcionesMensaje gives a success message, and setting .error gives an error
        // message.
        OpcionesMensaje opciones;
        const char* titulo;
        TipoMensajeKorvan tipo;
        QColor colorIcono;
    };
    const Caso casos[] = {
        {{}, "¡Operación realizada!", TipoMensajeKorvan::exito, QColor(0x4CAF50)},
        {{.error = true}, "¡Ha ocurrido un error!", TipoMensajeKorvan::error, QColor(0xF44336)},
    };
    QWidget* pagina = apilarPagina();
    for (const auto& caso : casos) {
        // Accents, ñ and guillemets check that the text reaches the label unchanged.
        const QString mensaje = QStringLiteral("La operación terminó: ñandú «¿sí?»");
        // The task is created before the dialog is inspected and is awaited only after the click;
        // awaiting it first would block on a dialog nobody closes.
        QCoro::Task<> tarea = mostrarMensaje(pagina, mensaje, caso.opciones);
        DialogoMensaje* dialogo = dialogoAbierto();
        ASSERT_NE(dialogo, nullptr) << caso.titulo;
        EXPECT_TRUE(dialogo->isVisible());
        EXPECT_EQ(dialogo->tipo(), caso.tipo);
        EXPECT_EQ(texto(dialogo, "tituloMensaje"), QString::fromUtf8(caso.titulo));
        EXPECT_EQ(texto(dialogo, "textoMensaje"), mensaje);
        EXPECT_EQ(dialogo->findChild<IconoTenido*>(QStringLiteral("iconoMensaje"))->color(), caso.colorIcono);
        const auto botones = dialogo->findChildren<QPushButton*>();
        // Exactly one button: the dialog offers no cancel or secondary action.
        ASSERT_EQ(botones.size(), 1);
        EXPECT_EQ(botones.first()->text(), QStringLiteral("ACEPTAR"));

        pulsarAceptar(dialogo);
        runSync(std::move(tarea));
        // Once the task finishes, the window reports no open dialog.
        EXPECT_EQ(DialogoMensaje::abierto(_ventana.get()), nullptr);
        // Without .volverALista the calling page is still current after accepting.
        EXPECT_EQ(_navegador->currentWidget(), pagina) << "the screen stays open";
    }
}

TEST_F(DialogoMensajeTest, ElMensajeSeMuestraCompleto) {
    QWidget* pagina = apilarPagina();
    struct Caso {
        QString mensaje;
        bool desplaza;  // taller than the window: it scrolls inside the dialog
    };
    const Caso casos[] = {
        {QStringLiteral("No fue posible guardar el servicio: sin conexión con el servidor. Los cambios "
                        "quedaron en este dispositivo y se enviarán cuando vuelva la conexión."),
         false},
        {QStringLiteral("Línea de error muy larga. ").repeated(120), true},
    };
    for (const auto& caso : casos) {
        // Passing .error on its own leaves the other options at their defaults.
        QCoro::Task<> tarea = mostrarMensaje(pagina, caso.mensaje, {.error = true});
        DialogoMensaje* dialogo = dialogoAbierto();
        ASSERT_NE(dialogo, nullptr);
        const auto* etiqueta = dialogo->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"));
        const auto* area = dialogo->findChild<QWidget*>(QStringLiteral("desplazableMensaje"));
        ASSERT_TRUE(etiqueta && area);
        // necesario is the height the label needs at its current width; a label at least that tall
        // shows every line, and the case then decides whether the scroll area or the label carries
        // that height.
        const int necesario = etiqueta->heightForWidth(etiqueta->width());
        EXPECT_GE(etiqueta->height(), necesario);
        if (caso.desplaza) {
            // For the 120-times repeated line the scroll area is shorter than the text, yet the
            // whole dialog still fits within the window's height.
            EXPECT_LT(area->height(), necesario);
            EXPECT_LE(dialogo->height(), _ventana->height());
        } else {
            EXPECT_GE(area->height(), necesario);
        }
        pulsarAceptar(dialogo);
        runSync(std::move(tarea));
    }
}

TEST_F(DialogoMensajeTest, CadaTipoConSuColorDeIcono) {
    const std::pair<TipoMensajeKorvan, QColor> casos[] = {
        {TipoMensajeKorvan::exito, QColor(0x4CAF50)},
        {TipoMensajeKorvan::error, QColor(0xF44336)},
        {TipoMensajeKorvan::advertencia, QColor(0xEF6C00)},
        {TipoMensajeKorvan::informacion, QColor(0x2196F3)},
    };
    QWidget* pagina = apilarPagina();
    for (const auto& [tipo, color] : casos) {
        // mostrarDialogoMensaje takes the type and title explicitly, which covers the warning and
        // information types that mostrarMensaje's options do not reach.
        QCoro::Task<> tarea = mostrarDialogoMensaje(pagina, QStringLiteral("Mensaje"), tipo, QStringLiteral("Título"));
        DialogoMensaje* dialogo = dialogoAbierto();
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->findChild<IconoTenido*>(QStringLiteral("iconoMensaje"))->color(), color);
        // The icon is drawn in its colour: the centre column of the icon holds that colour.
        const QImage imagen = dialogo->findChild<IconoTenido*>(QStringLiteral("iconoMensaje"))->grab().toImage();
        bool hallado = false;
        // The scan walks down the middle column and stops at the first fully opaque pixel whose
        // RGB equals the expected colour, so antialiased or translucent edge pixels do not count.
        for (int y = 0; y < imagen.height() && !hallado; ++y) {
            const QColor pixel = imagen.pixelColor(imagen.width() / 2, y);
            hallado = pixel.alpha() == 255 && pixel.rgb() == color.rgb();
        }
        EXPECT_TRUE(hallado) << color.name().toStdString();
        pulsarAceptar(dialogo);
        runSync(std::move(tarea));
    }
}

TEST_F(DialogoMensajeTest, SoloAceptarCierraElDialogo) {
    QWidget* pagina = apilarPagina();
    QCoro::Task<> tarea = mostrarMensaje(pagina, QStringLiteral("Guardado"));
    DialogoMensaje* dialogo = dialogoAbierto();
    ASSERT_NE(dialogo, nullptr);
    // Both Escape and a direct close() must be ignored: the dialog stays visible and the awaiting
    // task stays unfinished.
    QTest::keyClick(dialogo, Qt::Key_Escape);
    dialogo->close();
    procesarEventos();
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_FALSE(tarea.isReady());
    // Enter presses the default button.
    QTest::keyClick(dialogo, Qt::Key_Return);
    runSync(std::move(tarea));
    EXPECT_EQ(DialogoMensaje::abierto(_ventana.get()), nullptr);
}

TEST_F(DialogoMensajeTest, VolverAListaCierraLaPantallaAntesDeQueElLlamadorContinue) {
    QWidget* lista = apilarPagina();
    QWidget* pantalla = apilarPagina();
    bool pantallaVivaAlContinuar = true;
    // The lambda captures nothing and takes its arguments by value, so the pointers live in the
    // coroutine frame across the suspension.
    auto llamador = [](QWidget* pantalla, bool* viva) -> QCoro::Task<> {
        // The QPointer becomes null when the screen is destroyed, which lets the code after
        // co_await tell whether the screen still exists.
        QPointer<QWidget> yo(pantalla);
        auto dialogo = mostrarMensaje(pantalla, QStringLiteral("Guardado"), {.volverALista = true});
        co_await std::move(dialogo);
        *viva = !yo.isNull();
    };
    QCoro::Task<> tarea = llamador(pantalla, &pantallaVivaAlContinuar);
    pulsarAceptar(dialogoAbierto());
    runSync(std::move(tarea));
    // The screen is already gone when the caller resumes, and the navigator is back to the list
    // page alone.
    EXPECT_FALSE(pantallaVivaAlContinuar);
    EXPECT_EQ(_navegador->count(), 1);
    EXPECT_EQ(_navegador->currentWidget(), lista);
}

TEST_F(DialogoMensajeTest, VolverAListaSinEfectoEnErrorNiSinPaginaDebajoNiConPantallaRetirada) {
    // An error report never closes the screen.
    QWidget* lista = apilarPagina();
    QWidget* pantalla = apilarPagina();
    // .error overrides .volverALista: both pages remain after accepting.
    QCoro::Task<> error = mostrarMensaje(pantalla, QStringLiteral("Falló"), {.error = true, .volverALista = true});
    pulsarAceptar(dialogoAbierto());
    runSync(std::move(error));
    EXPECT_EQ(_navegador->count(), 2);
    EXPECT_EQ(_navegador->currentWidget(), pantalla);

    // A screen already removed before "ACEPTAR": only the dialog closes, no other page goes.
    QWidget* otra = apilarPagina();
    QCoro::Task<> retirada = mostrarMensaje(otra, QStringLiteral("Guardado"), {.volverALista = true});
    DialogoMensaje* dialogo = dialogoAbierto();
    _navegador->retroceder();
    procesarEventos();
    pulsarAceptar(dialogo);
    runSync(std::move(retirada));
    EXPECT_EQ(_navegador->count(), 2);
    EXPECT_EQ(_navegador->currentWidget(), pantalla);

    // The only page of the navigator stays.
    _navegador->retroceder();
    procesarEventos();
    ASSERT_EQ(_navegador->count(), 1);
    QCoro::Task<> unica = mostrarMensaje(lista, QStringLiteral("Guardado"), {.volverALista = true});
    pulsarAceptar(dialogoAbierto());
    runSync(std::move(unica));
    EXPECT_EQ(_navegador->count(), 1);
    EXPECT_EQ(_navegador->currentWidget(), lista);
}

TEST_F(DialogoMensajeTest, ElLlamadorContinuaSiLaVentanaDesapareceConElDialogo) {
    QWidget* pagina = apilarPagina();
    QCoro::Task<> tarea = mostrarMensaje(pagina, QStringLiteral("Guardado"));
    ASSERT_NE(dialogoAbierto(), nullptr);
    // A QPointer is kept because the dialog is destroyed together with the window.
    QPointer<DialogoMensaje> dialogo = DialogoMensaje::abierto(_ventana.get());
    // Destroying the window while the dialog is open must still let the task finish, otherwise
    // runSync would never return.
    _ventana.reset();
    runSync(std::move(tarea));
    EXPECT_TRUE(dialogo.isNull());
}

// The dialog is a part of the window: it covers it with a dimmed backdrop and, while it is open,
// nothing behind it takes a click, a key, a shortcut or the focus.
TEST_F(DialogoMensajeTest, ModalALaVentanaConFondoAtenuado) {
    QWidget* pagina = apilarPagina();
    auto* campo = new QLineEdit(pagina);
    auto* boton = new QPushButton(QStringLiteral("Guardar"), pagina);
    boton->move(0, 60);
    boton->show();
    campo->show();
    // A page shortcut and, below, a window action with its own shortcut check that neither fires
    // while the dialog is up.
    auto* atajo = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), pagina);
    // An action of a menu of the window (its associated widget is the menu, a popup).
    auto* menu = new QMenu(_ventana.get());
    QAction* imprimir = menu->addAction(QStringLiteral("Imprimir"));
    imprimir->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    // Adding the menu action to the window makes Ctrl+P reachable from the window and not only
    // from the menu.
    _ventana->addAction(imprimir);
    QSignalSpy impreso(imprimir, &QAction::triggered);
    QSignalSpy pulsado(boton, &QPushButton::clicked);
    QSignalSpy activado(atajo, &QShortcut::activated);
    _ventana->activateWindow();
    campo->setFocus();
    procesarEventos();
    // The shortcut works while no dialog is open.
    QTest::keyClick(campo, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(activado.size(), 1);

    QCoro::Task<> tarea = mostrarMensaje(pagina, QStringLiteral("Guardado"));
    DialogoMensaje* dialogo = dialogoAbierto();
    ASSERT_NE(dialogo, nullptr);
    // The dialog is a child covering the window rect, not a separate top-level window.
    EXPECT_EQ(dialogo->window(), _ventana.get()) << "no window of its own";
    EXPECT_EQ(dialogo->geometry(), _ventana->rect());
    auto* aceptar = dialogo->findChild<QPushButton*>(QStringLiteral("botonAceptar"));
    // Opening the dialog moves the focus to "ACEPTAR".
    EXPECT_EQ(QApplication::focusWidget(), aceptar);

    // Each input below targets something behind the dialog or tries to move focus out of it: a
    // click, typing into the field, both shortcuts, Tab, Backtab and a direct setFocus.
    QTest::mouseClick(boton, Qt::LeftButton);
    QTest::keyClicks(campo, QStringLiteral("abc"));
    QTest::keyClick(aceptar, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(aceptar, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(aceptar, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    campo->setFocus();
    procesarEventos();
    EXPECT_EQ(pulsado.size(), 0);
    EXPECT_EQ(activado.size(), 1);
    EXPECT_EQ(impreso.size(), 0);
    EXPECT_TRUE(campo->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), aceptar) << "the focus stays in the dialog";

    // It follows the window's size and stays inside it.
    _ventana->resize(500, 300);
    procesarEventos();
    EXPECT_EQ(dialogo->geometry(), _ventana->rect());
    // caja() is the visible box inside the backdrop; it must fit inside the dialog and be centred
    // horizontally after the resize to 500x300.
    EXPECT_TRUE(dialogo->rect().contains(dialogo->caja()));
    EXPECT_EQ(dialogo->caja().center().x(), dialogo->rect().center().x());

    pulsarAceptar(dialogo);
    runSync(std::move(tarea));
    // After closing, the focus returns to the field that had it before the dialog opened, and the
    // background button takes clicks again.
    EXPECT_EQ(QApplication::focusWidget(), campo) << "the focus goes back where it was";
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(pulsado.size(), 1);
}

// A text without blanks (a URL, a token) wraps inside the dialog, breaking anywhere: the dialog
// is never wider than its window and the whole text can be read.
TEST_F(DialogoMensajeTest, TextoSinEspaciosSeParteDentroDelDialogo) {
    QWidget* pagina = apilarPagina();
    // A prefix of 35 characters plus 365 'x' gives exactly 400 characters with no space to break
    // on.
    const QString largo = QStringLiteral("https://api.example.com/cola?token=") + QString(365, u'x');
    ASSERT_EQ(largo.size(), 400);
    // At 360 wide the text cannot fit on one line, so it must break inside words; both sizes check
    // that the window is never widened to fit.
    for (const QSize tamano : {QSize(800, 600), QSize(360, 280)}) {
        _ventana->resize(tamano);
        procesarEventos();
        QCoro::Task<> tarea = mostrarMensaje(pagina, largo, {.error = true});
        DialogoMensaje* dialogo = dialogoAbierto();
        ASSERT_NE(dialogo, nullptr);
        const auto* texto = dialogo->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"));
        // The box keeps at least 32 pixels of the window's width free, for example at most 328
        // pixels in a 360-pixel window.
        EXPECT_LE(dialogo->caja().width(), _ventana->width() - 32) << tamano.width();
        EXPECT_TRUE(dialogo->rect().contains(dialogo->caja())) << tamano.width();
        EXPECT_EQ(_ventana->size(), tamano) << "the window did not grow";
        const QStringList lineas = texto->lineas(texto->width());
        EXPECT_GT(lineas.size(), 3);
        // Joining the lines with nothing between them restores the input exactly, so breaking
        // neither drops nor adds characters.
        EXPECT_EQ(lineas.join(QString()), largo) << "every character is on some line";
        EXPECT_GE(texto->height(), texto->heightForWidth(texto->width())) << "all lines can be scrolled to";
        const QFontMetrics metricas(texto->font());
        // Every line, measured with the label's own font, fits the label's width.
        for (const QString& linea : lineas) EXPECT_LE(metricas.horizontalAdvance(linea), texto->width());
        pulsarAceptar(dialogo);
        runSync(std::move(tarea));
    }
}

}  // namespace
}  // namespace korvan
