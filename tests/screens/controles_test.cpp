/*
 * Tests for the shared form controls and the application theme, run on real widgets. The widgets
 * covered are the password and validated text fields, the change callback, the button's loading,
 * disabled and no-action states, and the logo's proportions. The theme tests cover raised buttons,
 * the mouse wheel over pickers, plain Qt fields and headers, and the contrast of selected text.
 * Each test builds widgets on the stack, shows them, pumps events with procesarEventos, and then
 * checks their state or compares grabbed images pixel by pixel. Each test that calls
 * AppTheme::aplicar clears the application-wide style sheet at its end, so that its styling does
 * not reach the tests that follow.
 */
#include "estilo_de_la_casa.h"
#include "run_sync.h"
#include "screens/laboratorio/tabla_equipos_masivos.h"
#include "teclado.h"
#include "theme.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/lista_agrupada.h"
#include "widgets/lista_responsiva.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace korvan {
namespace {

using pruebas::escribir;
using pruebas::procesarEventos;

// Draws the icon at 24×24 into an image, so that two icons are compared by what they actually
// draw.
QImage imagenDe(const QIcon& icono) { return icono.pixmap(24, 24).toImage(); }

// The eye action is found by its object name. Triggering it switches between hidden text (Password
// echo, crossed-eye icon tinted grey) and shown text (Normal echo, open-eye icon). Two switches
// must leave the typed text unchanged, and a field created without isPassword gets no eye action
// at all.
TEST(CustomTextField, ContrasenaOcultaConInterruptorDeOjo) {
    CustomTextField campo({.label = QStringLiteral("Contraseña"), .isPassword = true});
    campo.show();
    QLineEdit* texto = campo.controller();
    texto->setFocus();
    // The text is typed key by key into the focused editor, and its non-ASCII letters check that
    // such input comes back intact.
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

// validarFormulario returns false if any field's validator rejects its text, and it shows that
// message in the field's "errorCampo" label. Here usuario holds "ana" and passes, clave is empty
// and fails, and nota has no validator.
TEST(CustomTextField, ValidacionDelFormulario) {
    QWidget formulario;
    auto* disposicion = new QVBoxLayout(&formulario);
    // A Validador returns an error message when the text fails and nullopt when it passes. Because
    // of trimmed(), a text of spaces only counts as empty.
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
    // One typed character makes the password non-empty, but the message is only recomputed on the
    // next validarFormulario call.
    escribir(clave->controller(), QStringLiteral("ñ"));
    EXPECT_EQ(clave->error(), QStringLiteral("Campo obligatorio"));
    EXPECT_TRUE(validarFormulario(&formulario));
    EXPECT_EQ(clave->error(), QString());
}

// onChanged receives the whole text after every keystroke, so typing "añ" produces "a" and then
// "añ".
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

// While isLoading is set, the button shows the fixed "Iniciando sesión..." text instead of its
// own, and clicks never reach onPressed. establecerCargando(false) restores the label, and the
// next click is counted exactly once.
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

// Disabling the button from outside with setEnabled must change its look. The grab differs from
// the enabled twin, and the pixel 100 px left of the centre (x = 50 on the 300 px button) shows
// the disabled background colour.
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

// A button built without onPressed reports itself disabled, yet it must draw exactly like one that
// has an action. The click on it below has no callback to reach.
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

// rectImagen is where the logo image is drawn. With 1000 px of width the height is
// kAltoPredeterminado. At 120 px the width fills the space and the height shrinks, keeping the
// same width/height ratio to within 1e-6.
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

// Once the theme is applied, a raised push button is 55 px high and spans the layout's content
// width, while a flat one stays lower. The palette's window colour becomes the house background.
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
    // The style sheet is application-wide, so it is cleared here so that the theme does not carry
    // over into later tests.
    qApp->setStyleSheet({});
}

// One notch of the wheel over the middle of `destino`, delivered as the window system delivers
// it: to the window, which hands it to the widget under the pointer and on up its parents until
// one takes it (a wheel event sent straight to a widget is never handed on).
void girarRueda(QWidget* destino, int delta) {
    // The position is given in the window's coordinates because the event is delivered to the
    // window, not to the widget.
    QWidget* ventana = destino->window();
    const QPoint global = destino->mapToGlobal(destino->rect().center());
    QWheelEvent evento(ventana->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    // The spontaneous flag makes Qt route the event as one from the window system, which is what
    // lets it travel up through the parents.
    QSpontaneKeyEvent::setSpontaneous(&evento);
    qApp->notify(ventana->windowHandle(), &evento);
    procesarEventos();
}

// With the theme applied, a notch of the wheel over a combo box without focus scrolls the
// enclosing page. Once the box has focus, the wheel steps its value instead.
TEST(AppTheme, LaRuedaSobreUnDesplegableSinFocoDesplazaLaPagina) {
    AppTheme::aplicar();
    QScrollArea pagina;
    auto* formulario = new QWidget;
    auto* columna = new QVBoxLayout(formulario);
    auto* campo = new QLineEdit;
    auto* prioridad = new QComboBox;
    prioridad->addItems({QStringLiteral("Alta"), QStringLiteral("Media"), QStringLiteral("Baja"), QStringLiteral("Urgente")});
    columna->addWidget(campo);
    // The 150 px gap keeps the picker inside the 400 px view, so the pointer lands on it. The 2000
    // px gap below gives the page room to scroll.
    columna->addSpacing(150);
    columna->addWidget(prioridad);
    columna->addSpacing(2000);
    pagina.setWidget(formulario);
    pagina.setWidgetResizable(true);
    pagina.resize(400, 400);
    pagina.show();
    // Focus only moves inside an active window, so the test waits for activation before focusing
    // the line edit.
    pagina.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pagina));
    campo->setFocus();
    procesarEventos();
    QScrollBar* barra = pagina.verticalScrollBar();

    // Without the focus the picker keeps its value and the page scrolls, both ways; the wheel
    // gives it no focus either.
    girarRueda(prioridad, -120);
    const int bajada = barra->value();
    EXPECT_GT(bajada, 0);
    girarRueda(prioridad, -120);
    EXPECT_GT(barra->value(), bajada);
    // One notch back up returns exactly to the first position, so each notch moves the page by the
    // same step.
    girarRueda(prioridad, 120);
    EXPECT_EQ(barra->value(), bajada);
    EXPECT_EQ(prioridad->currentText(), QStringLiteral("Alta"));
    EXPECT_TRUE(campo->hasFocus());

    // With the focus (a click or Tab put it there) the wheel changes the value and the page stays.
    prioridad->setFocus(Qt::TabFocusReason);
    // Two notches down from "Alta" go through "Media" to "Baja", while the scroll bar stays where
    // it was.
    girarRueda(prioridad, -120);
    girarRueda(prioridad, -120);
    EXPECT_EQ(prioridad->currentText(), QStringLiteral("Baja"));
    EXPECT_EQ(barra->value(), bajada);
    qApp->setStyleSheet({});
}

// A plain QLineEdit must draw pixel-identically to the AppTextField's own editor. A QPlainTextEdit
// must share its outline and text indent and show three lines without scrolling. A frameless
// editor must keep no outline. The table's header must match the house header.
TEST(AppTheme, LosCamposYLosEncabezadosSinEstiloPropioSeVenComoLosDeLaCasa) {
    const pruebas::TemaDeLaCasa tema;
    const QString texto = QStringLiteral("Balanza analítica");
    QWidget pantalla;
    auto* columna = new QVBoxLayout(&pantalla);
    auto* propio = new AppTextField({});
    propio->controller()->setText(texto);
    auto* simple = new QLineEdit(texto);
    auto* lineas = new QPlainTextEdit(texto + QStringLiteral("\nBáscula de piso\nBalanza de precisión"));
    // As high as the screens make a field of three lines: the lines plus 16.
    lineas->setFixedHeight(3 * lineas->fontMetrics().lineSpacing() + 16);
    auto* sinMarco = new QLineEdit(texto);
    sinMarco->setFrame(false);
    QStandardItemModel modelo(2, 2);
    modelo.setHorizontalHeaderLabels({QStringLiteral("Serial"), QStringLiteral("Marca")});
    auto* tabla = new QTableView;
    tabla->setModel(&modelo);
    // Titles over the start of their cells' texts, as every table of the application has them.
    tabla->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QWidget* parte : std::initializer_list<QWidget*>{propio, simple, lineas, sinMarco, tabla}) {
        columna->addWidget(parte);
    }
    pantalla.resize(480, 600);
    pantalla.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pantalla));
    procesarEventos();
    // Focus is removed so that no field draws a focus state, which would make the grabs differ.
    pruebas::quitarFoco();

    // A plain one-line field is drawn exactly as the form's own text field.
    QLineEdit* casa = propio->controller();
    EXPECT_EQ(simple->height(), casa->height());
    EXPECT_EQ(simple->grab().toImage(), casa->grab().toImage());

    // A field of several lines: the same outline, its text as far in, every line in view.
    EXPECT_EQ(pruebas::contornoDe(lineas), pruebas::contornoDe(casa));
    // Finds where ink first appears against white in each grab, within rows 3 to height−3. Equal
    // results mean the text starts equally far in.
    const auto sangria = [](QWidget* campo) {
        const QImage imagen = campo->grab().toImage();
        return pruebas::primeraTinta(imagen, qRgb(255, 255, 255), 3, imagen.height() - 3, 3);
    };
    EXPECT_EQ(sangria(lineas), sangria(casa));
    // A scroll maximum of 0 means all three lines fit in the fixed height, so nothing is hidden.
    EXPECT_EQ(lineas->verticalScrollBar()->maximum(), 0);

    // A field drawn without a frame (a cell's editor) stays without an outline.
    EXPECT_EQ(pruebas::contornoDe(sinMarco).contorno, pruebas::contornoDe(casa).interior);

    pruebas::esperarEncabezadoDeLaCasa(tabla->horizontalHeader(), "tabla simple");
}

// The contrast ratio of two colours as the accessibility guidelines define it: 1 for one colour,
// 21 for black on white.
double contraste(const QColor& a, const QColor& b) {
    // Linearises each sRGB channel: values up to 0.04045 are divided by 12.92, and larger ones go
    // through the 2.4 power curve. The weighted sum of the three channels gives the relative
    // luminance, which is 1 for white and 0 for black.
    const auto luminancia = [](const QColor& c) {
        const auto canal = [](float v) { return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
    };
    const double la = luminancia(a), lb = luminancia(b);
    // The 0.05 offset keeps the ratio finite for black. White on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How readable the text drawn inside `caja` is: its most common colour is the background, and the
// pixel that stands out most from it is the text's ink.
double contrasteDelTexto(const QImage& imagen, const QRect& caja) {
    // Counts every pixel colour in the box, with both its edges included.
    QHash<QRgb, int> cuenta;
    for (int y = caja.top(); y <= caja.bottom(); ++y) {
        for (int x = caja.left(); x <= caja.right(); ++x) ++cuenta[imagen.pixel(x, y)];
    }
    // Keeps the colour with the highest count. Because the comparison is strict, on a tie the
    // colour met first in hash order stays.
    QRgb fondo = 0;
    for (auto i = cuenta.cbegin(); i != cuenta.cend(); ++i) {
        if (i.value() > cuenta.value(fondo)) fondo = i.key();
    }
    // Starts at 1, the ratio of a colour to itself, so a box of a single colour reports 1 and
    // fails any threshold above it.
    double mayor = 1;
    for (auto i = cuenta.cbegin(); i != cuenta.cend(); ++i) mayor = std::max(mayor, contraste(QColor(fondo), QColor(i.key())));
    return mayor;
}

struct Seleccion {
    QImage imagen;
    QRect caja;  // the selected cell or text, in the image
};

// A view shown with one selected cell, its viewport drawn.
Seleccion dibujarSeleccion(QAbstractItemView* vista, const QModelIndex& indice) {
    // The view is activated and focused before selecting, so that the selection is drawn as it
    // looks in an active window. The box is shrunk by 2 px on each side to keep cell borders and
    // grid lines out of the count.
    vista->resize(700, 300);
    vista->show();
    vista->activateWindow();
    (void)QTest::qWaitForWindowActive(vista);
    vista->setFocus();
    vista->setCurrentIndex(indice);
    vista->selectionModel()->select(indice, QItemSelectionModel::ClearAndSelect);
    procesarEventos();
    return {vista->viewport()->grab().toImage(), vista->visualRect(indice).adjusted(2, 2, -2, -2)};
}

// Pairs a label for failure messages with a function that builds its widgets locally, draws the
// selection and returns the grab. The widgets are destroyed once the grab has been taken.
struct CasoSeleccion {
    const char* donde;
    std::function<Seleccion()> dibujar;
};

// 4.5 is the accessibility guidelines' minimum contrast ratio for normal text. Selected text must
// reach it in every case below.
TEST(AppTheme, LoSeleccionadoSeLeeEnTablasListasYCampos) {
    AppTheme::aplicar();
    const std::vector<CasoSeleccion> casos = {
        {"tabla de una solicitud masiva",
         [] {
             // Two entries, of which only the first has a brand. The selected cell is that brand,
             // with its column widened to 200 px so that the text fits.
             std::vector<reglas_ingreso::EntradaEquipo> entradas(2);
             entradas[0].marca = QStringLiteral("Ohaus Adventurer");
             ModeloEquiposMasivos modelo(entradas, [](int, const auto&) {});
             QTableView tabla;
             tabla.setModel(&modelo);
             tabla.setItemDelegate(new DelegadoEquiposMasivos(&tabla));
             tabla.setColumnWidth(ModeloEquiposMasivos::marca, 200);
             return dibujarSeleccion(&tabla, modelo.index(0, ModeloEquiposMasivos::marca));
         }},
        {"lista agrupada",
         [] {
             ListaAgrupada lista(true);
             lista.establecerGrupos({{.clave = QStringLiteral("g"),
                                      .titulo = QStringLiteral("Equipos"),
                                      .elementos = {{.clave = QStringLiteral("e"), .titulo = QStringLiteral("Balanza analítica")}}}});
             Seleccion s = dibujarSeleccion(&lista, lista.indice(0, 0));
             s.caja.setWidth(s.caja.width() / 2);  // the title, not the end of the row
             return s;
         }},
        {"lista compartida",
         [] {
             // This list selects a row by its key rather than by index, so the box is taken from
             // its selection model's current index.
             ListaResponsiva<QString> lista({.columnas = {{QStringLiteral("Equipo"), [](const QString& s) { return s; }}},
                                                    .clave = [](const QString& s) { return s; },
                                                    .anchoMinimo = 0});
             lista.establecerFilas({QStringLiteral("Balanza analítica"), QStringLiteral("Termómetro")});
             lista.resize(700, 300);
             lista.show();
             lista.seleccionarClave(QStringLiteral("Balanza analítica"));
             procesarEventos();
             QAbstractItemView* vista = lista.vista();
             return Seleccion{vista->viewport()->grab().toImage(),
                              vista->visualRect(lista.seleccion()->currentIndex()).adjusted(2, 2, -2, -2)};
         }},
        {"lista de un desplegable",
         [] {
             QStringListModel modelo({QStringLiteral("Alta"), QStringLiteral("Urgente")});
             QListView lista;
             lista.setModel(&modelo);
             return dibujarSeleccion(&lista, modelo.index(1));
         }},
        {"texto marcado en un campo",
         [] {
             // A run of wide letters longer than the 200 px field, so that the selected text
             // covers the whole measured line. The box is that line, centred vertically and
             // trimmed at the sides to keep the frame out.
             QLineEdit campo(QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"));
             campo.resize(200, campo.sizeHint().height());
             campo.show();
             campo.activateWindow();
             (void)QTest::qWaitForWindowActive(&campo);
             campo.setFocus();
             campo.selectAll();
             procesarEventos();
             const QFontMetrics medidas(campo.font());
             const QRect linea(0, (campo.height() - medidas.height()) / 2, campo.width(), medidas.height());
             return Seleccion{campo.grab().toImage(), linea.adjusted(8, 2, -8, -2)};
         }},
    };
    // An empty box would end the loop with a bare failure. The assertion stops the test and names
    // the case instead.
    for (const CasoSeleccion& caso : casos) {
        const Seleccion s = caso.dibujar();
        ASSERT_FALSE(s.caja.isEmpty()) << caso.donde;
        EXPECT_GE(contrasteDelTexto(s.imagen, s.caja), 4.5) << caso.donde;
    }
    qApp->setStyleSheet({});
}

}  // namespace
}  // namespace korvan
