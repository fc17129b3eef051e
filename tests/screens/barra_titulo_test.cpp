/*
 * Tests the title bar placed at the top of pages stacked on a Navegador. They cover its fixed
 * height, the centred plain-text title, and the back button, which shows only when a page lies
 * below and pops the stack when clicked. They also check that action buttons follow their
 * QAction's enabled and visible state, that the busy mode set by establecerOcupada shows a turning
 * arc and blocks triggers, and that long titles are elided. Each test shows a sized navigator
 * first and pushes pages through apilarConBarra, so geometry and visibility are laid out before
 * assertions read them.
 */
#include "navegador.h"
#include "run_sync.h"
#include "widgets/barra_titulo.h"
#include "widgets/iconos.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::procesarEventos;

// A page holding a title bar, pushed on `navegador`.
BarraTitulo* apilarConBarra(Navegador& navegador, const QString& titulo, const QList<QAction*>& acciones = {}) {
    // The page has a zero-margin layout, so the bar starts at the page's edge, and the stretch
    // below keeps the bar at its own height instead of letting it fill the page.
    auto* pagina = new QWidget;
    auto* disposicion = new QVBoxLayout(pagina);
    disposicion->setContentsMargins(0, 0, 0, 0);
    auto* barra = new BarraTitulo(titulo, acciones);
    disposicion->addWidget(barra);
    disposicion->addStretch(1);
    navegador.apilar(pagina);
    // Letting pending events run means sizes, positions and back-button visibility are settled
    // when the bar is returned.
    procesarEventos();
    return barra;
}

TEST(BarraTitulo, TituloCentradoEnBlancoSobreAzulYAtrasSoloConPaginaDebajo) {
    Navegador navegador;
    navegador.resize(700, 300);
    // The navigator must be shown; otherwise isVisible is false for every child and the layout
    // geometry is not final.
    navegador.show();
    BarraTitulo* primera = apilarConBarra(navegador, QStringLiteral("Empresas"));
    EXPECT_EQ(primera->height(), 56);
    // The first page has nothing below it, so no back button is offered.
    EXPECT_FALSE(primera->conAtras());
    EXPECT_FALSE(primera->findChild<QToolButton*>(QStringLiteral("botonAtras"))->isVisible());
    const auto* titulo = primera->findChild<QLabel*>(QStringLiteral("tituloBarra"));
    EXPECT_EQ(titulo->text(), QStringLiteral("Empresas"));
    EXPECT_EQ(titulo->textFormat(), Qt::PlainText);
    // The title label's centre must match the bar's centre x exactly, not just roughly.
    EXPECT_EQ(titulo->geometry().center().x(), primera->rect().center().x());
    const QImage imagen = primera->grab().toImage();
    // Pixel (3,3) lies in the corner, away from the title, so it samples only the bar's
    // background.
    EXPECT_EQ(imagen.pixelColor(3, 3), QColor(0x00172C));
    bool blanco = false;
    // Scans the bar's middle row across the title's width and stops at the first white pixel; one
    // is enough because glyph strokes never fill the whole row.
    for (int x = titulo->geometry().left(); x < titulo->geometry().right() && !blanco; ++x) {
        blanco = imagen.pixelColor(x, primera->height() / 2) == QColor(Qt::white);
    }
    EXPECT_TRUE(blanco) << "the title is white";

    // With a second page above the first, the back button becomes visible.
    BarraTitulo* segunda = apilarConBarra(navegador, QStringLiteral("Detalle"));
    auto* atras = segunda->findChild<QToolButton*>(QStringLiteral("botonAtras"));
    ASSERT_TRUE(atras->isVisible());
    EXPECT_EQ(atras->toolTip(), QStringLiteral("Atrás"));
    // The title stays centred in the bar, not in the space after the button.
    EXPECT_EQ(segunda->findChild<QLabel*>(QStringLiteral("tituloBarra"))->geometry().center().x(),
              segunda->rect().center().x());
    // The click pops the top page: the count drops from 2 to 1, and the current widget is the page
    // that apilarConBarra built around the first bar.
    QTest::mouseClick(atras, Qt::LeftButton);
    procesarEventos();
    EXPECT_EQ(navegador.count(), 1);
    EXPECT_EQ(navegador.currentWidget(), primera->parentWidget());
}

TEST(BarraTitulo, AccionesSiguenSuAccion) {
    Navegador navegador;
    navegador.resize(700, 300);
    navegador.show();
    QAction sincronizar(icono(Icono::actualizar), QStringLiteral("Sincronizar"));
    QAction pdf(QStringLiteral("Ver PDF"));
    QSignalSpy sincronizado(&sincronizar, &QAction::triggered);
    BarraTitulo* barra = apilarConBarra(navegador, QStringLiteral("Usuarios"), {&sincronizar, &pdf});
    QList<QToolButton*> botones;
    // The back button is also a QToolButton, so it is filtered out, leaving the action buttons
    // that the test expects in the order they were passed.
    for (QToolButton* b : barra->findChildren<QToolButton*>()) {
        if (b->objectName() != QStringLiteral("botonAtras")) botones << b;
    }
    ASSERT_EQ(botones.size(), 2);
    EXPECT_EQ(botones[0]->toolTip(), QStringLiteral("Sincronizar"));
    // An action with an icon shows only the icon, with its text as the tooltip, while a text-only
    // action shows its text.
    EXPECT_EQ(botones[0]->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(botones[1]->text(), QStringLiteral("Ver PDF"));
    // The last action button ends 5 pixels before the bar's width, and the first one lies wholly
    // to its left.
    EXPECT_EQ(botones[1]->geometry().right(), barra->width() - 5) << "actions at the end";
    EXPECT_LT(botones[0]->geometry().right(), botones[1]->geometry().left());

    QTest::mouseClick(botones[0], Qt::LeftButton);
    EXPECT_EQ(sincronizado.size(), 1);
    // Disabling the action disables its button, so the second click emits nothing and the count
    // stays at 1.
    sincronizar.setEnabled(false);
    EXPECT_FALSE(botones[0]->isEnabled());
    QTest::mouseClick(botones[0], Qt::LeftButton);
    EXPECT_EQ(sincronizado.size(), 1);
    // A hidden action frees its place.
    pdf.setVisible(false);
    procesarEventos();
    EXPECT_FALSE(botones[1]->isVisible());
    EXPECT_EQ(botones[0]->geometry().right(), barra->width() - 5);
}

// A busy action: its button turns an arc in place of the icon (the picture changes between two
// frames), keeps its tooltip and does nothing; idle again, the icon and the action come back.
TEST(BarraTitulo, UnaAccionOcupadaGiraYNoHaceNada) {
    Navegador navegador;
    navegador.resize(700, 300);
    navegador.show();
    QAction actualizar(icono(Icono::actualizar), QStringLiteral("Actualizar"));
    actualizar.setToolTip(QStringLiteral("Actualizar inventarios"));
    QAction texto(QStringLiteral("Ver PDF"));
    QSignalSpy pulsado(&actualizar, &QAction::triggered);
    BarraTitulo* barra = apilarConBarra(navegador, QStringLiteral("Inventarios"), {&actualizar, &texto});
    QList<QToolButton*> botones;
    for (QToolButton* b : barra->findChildren<QToolButton*>()) {
        if (b->objectName() != QStringLiteral("botonAtras")) botones << b;
    }
    ASSERT_EQ(botones.size(), 2);
    // An idle reference image at 24 px in Normal mode, compared again once the busy state ends.
    const QImage quieto = botones[0]->icon().pixmap(24).toImage();

    // Both actions are marked busy, including the text-only one, which must switch to icon-only
    // style.
    for (QAction* a : {&actualizar, &texto}) establecerOcupada(a, true);
    EXPECT_TRUE(accionOcupada(&actualizar));
    EXPECT_FALSE(actualizar.isEnabled());
    EXPECT_EQ(botones[0]->toolTip(), QStringLiteral("Actualizar inventarios"));
    EXPECT_EQ(botones[1]->text(), QString()) << "a text action turns the arc too";
    EXPECT_EQ(botones[1]->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // The busy button is disabled, so its pixmap is sampled in Disabled mode.
    const QImage girando = botones[0]->icon().pixmap(24, QIcon::Disabled).toImage();
    EXPECT_NE(girando, quieto);
    // Waits up to 10 seconds for the Disabled pixmap to differ from the first busy frame, which
    // shows the arc is animating.
    EXPECT_TRUE(QTest::qWaitFor([&] { return botones[0]->icon().pixmap(24, QIcon::Disabled).toImage() != girando; }, 10000))
        << "it turns";
    QTest::mouseClick(botones[0], Qt::LeftButton);
    // Neither a click nor a direct trigger on the disabled action emits triggered.
    actualizar.trigger();
    EXPECT_EQ(pulsado.size(), 0);

    for (QAction* a : {&actualizar, &texto}) establecerOcupada(a, false);
    EXPECT_TRUE(actualizar.isEnabled());
    // Once idle, the icon comes back pixel-identical to the reference and the text returns.
    EXPECT_EQ(botones[0]->icon().pixmap(24).toImage(), quieto);
    EXPECT_EQ(botones[1]->text(), QStringLiteral("Ver PDF"));
    QTest::mouseClick(botones[0], Qt::LeftButton);
    EXPECT_EQ(pulsado.size(), 1);
}

TEST(BarraTitulo, TituloLargoSeCortaSinTaparLosBotones) {
    Navegador navegador;
    // The narrow 400 px window against a title of over 400 characters forces eliding.
    navegador.resize(400, 300);
    navegador.show();
    // A page underneath makes the back button visible too, so it competes with the title for
    // width.
    apilarConBarra(navegador, QStringLiteral("Inicio"));
    QAction actualizar(icono(Icono::actualizar), QStringLiteral("Actualizar"));
    const QString largo = QStringLiteral("Informe-") + QString(400, u'X');
    BarraTitulo* barra = apilarConBarra(navegador, largo, {&actualizar});
    // The long title must not widen the navigator or raise the bar's minimum width above the
    // window.
    EXPECT_EQ(navegador.width(), 400);
    EXPECT_LE(barra->minimumSizeHint().width(), 400);
    const auto* titulo = barra->findChild<QLabel*>(QStringLiteral("tituloBarra"));
    // The elided text ends in the ellipsis character U+2026, and the tooltip keeps the full title.
    EXPECT_TRUE(titulo->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(titulo->toolTip(), largo) << "the whole title can be read";
    // Every visible button, the back button included, must stay clear of the title's rectangle.
    for (const QToolButton* boton : barra->findChildren<QToolButton*>()) {
        if (boton->isVisible()) {
            EXPECT_FALSE(boton->geometry().intersects(titulo->geometry()));
        }
    }
    // The elided text, measured with the label's own font, fits inside the label's width.
    EXPECT_LE(QFontMetrics(titulo->font()).horizontalAdvance(titulo->text()), titulo->width());
}

}  // namespace
}  // namespace korvan
