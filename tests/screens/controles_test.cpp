#include "run_sync.h"
#include "teclado.h"
#include "theme.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::escribir;
using pruebas::procesarEventos;

QImage imagenDe(const QIcon& icono) { return icono.pixmap(24, 24).toImage(); }

TEST(CustomTextField, ContrasenaOcultaConInterruptorDeOjo) {
    CustomTextField campo({.label = QStringLiteral("Contraseña"), .isPassword = true});
    campo.show();
    QLineEdit* texto = campo.controller();
    texto->setFocus();
    escribir(texto, QStringLiteral("contraseña¡ñ"));
    EXPECT_EQ(texto->text(), QStringLiteral("contraseña¡ñ"));

    auto* ojo = texto->findChild<QAction*>(QStringLiteral("accionOjo"));
    ASSERT_NE(ojo, nullptr);
    const QColor gris(colores::grisTexto);
    EXPECT_TRUE(campo.ocultarTexto());
    EXPECT_EQ(texto->echoMode(), QLineEdit::Password);
    EXPECT_EQ(imagenDe(ojo->icon()), imagenDe(iconoTenido(icono(Icono::ojoTachado), gris)));

    ojo->trigger();
    EXPECT_FALSE(campo.ocultarTexto());
    EXPECT_EQ(texto->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(imagenDe(ojo->icon()), imagenDe(iconoTenido(icono(Icono::ojo), gris)));

    ojo->trigger();
    EXPECT_TRUE(campo.ocultarTexto());
    EXPECT_EQ(texto->echoMode(), QLineEdit::Password);
    EXPECT_EQ(texto->text(), QStringLiteral("contraseña¡ñ"));

    const CustomTextField visible({.label = QStringLiteral("Usuario")});
    EXPECT_FALSE(visible.ocultarTexto());
    EXPECT_EQ(visible.controller()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(visible.controller()->findChild<QAction*>(QStringLiteral("accionOjo")), nullptr);
}

TEST(CustomTextField, ValidacionDelFormulario) {
    QWidget formulario;
    auto* disposicion = new QVBoxLayout(&formulario);
    const Validador obligatorio = [](const QString& texto) -> std::optional<QString> {
        if (texto.trimmed().isEmpty()) return QStringLiteral("Campo obligatorio");
        return std::nullopt;
    };
    auto* usuario = new CustomTextField({.label = QStringLiteral("Usuario"), .validator = obligatorio});
    auto* clave = new CustomTextField({.label = QStringLiteral("Contraseña"), .isPassword = true, .validator = obligatorio});
    auto* nota = new CustomTextField({.label = QStringLiteral("Nota")});
    disposicion->addWidget(usuario);
    disposicion->addWidget(clave);
    disposicion->addWidget(nota);
    formulario.show();

    usuario->controller()->setText(QStringLiteral("ana"));
    EXPECT_FALSE(validarFormulario(&formulario));
    EXPECT_EQ(usuario->error(), QString());
    EXPECT_EQ(clave->error(), QStringLiteral("Campo obligatorio"));
    EXPECT_TRUE(clave->findChild<QLabel*>(QStringLiteral("errorCampo"))->isVisible());

    // The error stays until the form is validated again.
    clave->controller()->setFocus();
    escribir(clave->controller(), QStringLiteral("ñ"));
    EXPECT_EQ(clave->error(), QStringLiteral("Campo obligatorio"));
    EXPECT_TRUE(validarFormulario(&formulario));
    EXPECT_EQ(clave->error(), QString());
}

TEST(AppTextField, CadaEdicionLlamaOnChanged) {
    QStringList cambios;
    AppTextField campo({.label = QStringLiteral("Buscar"),
                        .hint = QStringLiteral("Código"),
                        .icon = icono(Icono::informacion),
                        .onChanged = [&cambios](const QString& texto) { cambios << texto; }});
    campo.show();
    EXPECT_EQ(campo.controller()->placeholderText(), QStringLiteral("Código"));
    campo.controller()->setFocus();
    escribir(campo.controller(), QStringLiteral("añ"));
    EXPECT_EQ(cambios, (QStringList{QStringLiteral("a"), QStringLiteral("añ")}));
}

TEST(CustomButton, OcupadoIgnoraToquesYMuestraIniciandoSesion) {
    int pulsaciones = 0;
    CustomButton boton({.text = QStringLiteral("Guardar"), .onPressed = [&pulsaciones] { ++pulsaciones; }, .isLoading = true});
    boton.resize(300, boton.sizeHint().height());
    boton.show();
    procesarEventos();
    EXPECT_EQ(boton.textoVisible(), QStringLiteral("Iniciando sesión..."));
    QTest::mouseClick(&boton, Qt::LeftButton);
    EXPECT_EQ(pulsaciones, 0);

    boton.establecerCargando(false);
    EXPECT_EQ(boton.textoVisible(), QStringLiteral("Guardar"));
    QTest::mouseClick(&boton, Qt::LeftButton);
    EXPECT_EQ(pulsaciones, 1);
}

TEST(CustomButton, ApagadoPorSuPantallaSeVeApagado) {
    CustomButton encendido({.text = QStringLiteral("Guardar"), .onPressed = [] {}});
    CustomButton apagado({.text = QStringLiteral("Guardar"), .onPressed = [] {}});
    for (CustomButton* boton : {&encendido, &apagado}) {
        boton->resize(300, boton->sizeHint().height());
        boton->show();
    }
    apagado.setEnabled(false);
    procesarEventos();
    const QImage imagen = apagado.grab().toImage();
    EXPECT_NE(encendido.grab().toImage(), imagen);
    EXPECT_EQ(imagen.pixelColor(imagen.rect().center() - QPoint(100, 0)), QColor(colores::fondoDeshabilitado));
}

TEST(CustomButton, SinAccionSeVeIgualYNoHaceNada) {
    CustomButton conAccion({.text = QStringLiteral("Guardar"), .onPressed = [] {}});
    CustomButton sinAccion({.text = QStringLiteral("Guardar")});
    for (CustomButton* boton : {&conAccion, &sinAccion}) {
        boton->resize(300, boton->sizeHint().height());
        boton->show();
    }
    procesarEventos();
    EXPECT_FALSE(sinAccion.isEnabled());
    EXPECT_EQ(conAccion.grab().toImage(), sinAccion.grab().toImage());
    QTest::mouseClick(&sinAccion, Qt::LeftButton);

    // A fixed width when given, otherwise as wide as the space allows.
    const CustomButton fijo({.text = QStringLiteral("Entrar"), .width = 200});
    EXPECT_EQ(fijo.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(conAccion.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(AppLogo, ConservaSusProporciones) {
    AppLogo logo;
    logo.resize(1000, logo.height());
    const QRectF amplio = logo.rectImagen();
    ASSERT_FALSE(amplio.isEmpty());
    EXPECT_DOUBLE_EQ(amplio.height(), AppLogo::kAltoPredeterminado);
    const qreal proporcion = amplio.width() / amplio.height();

    logo.resize(120, logo.height());
    const QRectF estrecho = logo.rectImagen();
    EXPECT_DOUBLE_EQ(estrecho.width(), 120);
    EXPECT_LT(estrecho.height(), AppLogo::kAltoPredeterminado);
    EXPECT_NEAR(estrecho.width() / estrecho.height(), proporcion, 1e-6);
}

TEST(AppTheme, BotonesElevadosYPlanos) {
    AppTheme::aplicar();
    QWidget pantalla;
    auto* disposicion = new QVBoxLayout(&pantalla);
    auto* elevado = new QPushButton(QStringLiteral("INICIAR SESIÓN"));
    auto* plano = new QPushButton(QStringLiteral("Ver"));
    plano->setFlat(true);
    disposicion->addWidget(elevado);
    disposicion->addWidget(plano);
    pantalla.resize(400, 300);
    pantalla.show();
    procesarEventos();
    EXPECT_EQ(elevado->height(), 55);
    EXPECT_EQ(elevado->width(), disposicion->contentsRect().width());
    EXPECT_LT(plano->height(), 55);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(colores::fondoPantalla));
    qApp->setStyleSheet({});
}

}  // namespace
}  // namespace korvan
