#include "navegador.h"
#include "run_sync.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QApplication>
#include <QLabel>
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
        _ventana = std::make_unique<QMainWindow>();
        _navegador = new Navegador;
        _ventana->setCentralWidget(_navegador);
        _ventana->resize(800, 600);
        _ventana->show();
    }

    QWidget* apilarPagina() {
        auto* pagina = new QWidget;
        _navegador->apilar(pagina);
        return pagina;
    }

    static DialogoMensaje* dialogoAbierto() {
        procesarEventos();
        return qobject_cast<DialogoMensaje*>(QApplication::activeModalWidget());
    }

    static QString texto(const QWidget* dialogo, const char* nombre) {
        const auto* etiqueta = dialogo->findChild<QLabel*>(QString::fromLatin1(nombre));
        return etiqueta ? etiqueta->text() : QString();
    }

    static void pulsarAceptar(DialogoMensaje* dialogo) {
        auto* boton = dialogo->findChild<QPushButton*>(QStringLiteral("botonAceptar"));
        ASSERT_NE(boton, nullptr);
        QTest::mouseClick(boton, Qt::LeftButton);
    }

    std::unique_ptr<QMainWindow> _ventana;
    Navegador* _navegador = nullptr;
};

TEST_F(DialogoMensajeTest, ExitoYErrorConSusTitulosIconoYBotonAceptar) {
    struct Caso {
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
        const QString mensaje = QStringLiteral("La operación terminó: ñandú «¿sí?»");
        QCoro::Task<> tarea = mostrarMensaje(pagina, mensaje, caso.opciones);
        DialogoMensaje* dialogo = dialogoAbierto();
        ASSERT_NE(dialogo, nullptr) << caso.titulo;
        EXPECT_TRUE(dialogo->isVisible());
        EXPECT_TRUE(dialogo->isModal());
        EXPECT_EQ(dialogo->tipo(), caso.tipo);
        EXPECT_EQ(texto(dialogo, "tituloMensaje"), QString::fromUtf8(caso.titulo));
        EXPECT_EQ(texto(dialogo, "textoMensaje"), mensaje);
        EXPECT_EQ(dialogo->findChild<IconoTenido*>(QStringLiteral("iconoMensaje"))->color(), caso.colorIcono);
        const auto botones = dialogo->findChildren<QPushButton*>();
        ASSERT_EQ(botones.size(), 1);
        EXPECT_EQ(botones.first()->text(), QStringLiteral("ACEPTAR"));

        pulsarAceptar(dialogo);
        runSync(std::move(tarea));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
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
        QCoro::Task<> tarea = mostrarMensaje(pagina, caso.mensaje, {.error = true});
        DialogoMensaje* dialogo = dialogoAbierto();
        ASSERT_NE(dialogo, nullptr);
        const auto* etiqueta = dialogo->findChild<QLabel*>(QStringLiteral("textoMensaje"));
        const auto* area = dialogo->findChild<QWidget*>(QStringLiteral("desplazableMensaje"));
        ASSERT_TRUE(etiqueta && area);
        const int necesario = etiqueta->heightForWidth(etiqueta->width());
        EXPECT_GE(etiqueta->height(), necesario);
        if (caso.desplaza) {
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
        QCoro::Task<> tarea = mostrarDialogoMensaje(pagina, QStringLiteral("Mensaje"), tipo, QStringLiteral("Título"));
        DialogoMensaje* dialogo = dialogoAbierto();
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->findChild<IconoTenido*>(QStringLiteral("iconoMensaje"))->color(), color);
        // The icon is drawn in its colour: the centre column of the icon holds that colour.
        const QImage imagen = dialogo->findChild<IconoTenido*>(QStringLiteral("iconoMensaje"))->grab().toImage();
        bool hallado = false;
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
    QTest::keyClick(dialogo, Qt::Key_Escape);
    dialogo->close();
    procesarEventos();
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_FALSE(tarea.isReady());
    // Enter presses the default button.
    QTest::keyClick(dialogo, Qt::Key_Return);
    runSync(std::move(tarea));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DialogoMensajeTest, VolverAListaCierraLaPantallaAntesDeQueElLlamadorContinue) {
    QWidget* lista = apilarPagina();
    QWidget* pantalla = apilarPagina();
    bool pantallaVivaAlContinuar = true;
    auto llamador = [](QWidget* pantalla, bool* viva) -> QCoro::Task<> {
        QPointer<QWidget> yo(pantalla);
        auto dialogo = mostrarMensaje(pantalla, QStringLiteral("Guardado"), {.volverALista = true});
        co_await std::move(dialogo);
        *viva = !yo.isNull();
    };
    QCoro::Task<> tarea = llamador(pantalla, &pantallaVivaAlContinuar);
    pulsarAceptar(dialogoAbierto());
    runSync(std::move(tarea));
    EXPECT_FALSE(pantallaVivaAlContinuar);
    EXPECT_EQ(_navegador->count(), 1);
    EXPECT_EQ(_navegador->currentWidget(), lista);
}

TEST_F(DialogoMensajeTest, VolverAListaSinEfectoEnErrorNiSinPaginaDebajoNiConPantallaRetirada) {
    // An error report never closes the screen.
    QWidget* lista = apilarPagina();
    QWidget* pantalla = apilarPagina();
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
    _ventana.reset();
    runSync(std::move(tarea));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace korvan
