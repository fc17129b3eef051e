/*
 * Checks the shared widgets one at a time: where the brief notice sits and when it expires, and
 * that a card repainted in parts matches its whole paint. It also covers where the combo popup
 * opens, how a section header, a chip, a banner and KPI cards wrap or elide their text, and
 * whether empty states and section titles take their text as plain text. Each test builds the
 * widgets, shows them when geometry matters, pumps events through procesarEventos and then reads
 * sizes, pixels or child labels found by object name. The notice test runs on a RelojManual, so
 * its lifetime is stepped by hand instead of waited out.
 */
#include "reloj_manual.h"
#include "theme.h"
#include "run_sync.h"
#include "widgets/aviso_breve.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"
#include "widgets/kpi.h"
#include "widgets/tarjeta.h"

#include "screens/informes/partes_informe.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QMainWindow>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace std::chrono_literals;
using pruebas::procesarEventos;

// With a focused line edit as the window's central widget, the notice must hang above the window's
// bottom edge, centred, and keep the keyboard focus where it was.
TEST(AvisoBreve, AbajoEnLaVentanaSinTomarNadaYSeVaALosCuatroSegundos) {
    pruebas::RelojManual reloj;
    QMainWindow ventana;
    auto* campo = new QLineEdit;
    ventana.setCentralWidget(campo);
    ventana.resize(800, 600);
    ventana.show();
    campo->setFocus();
    // Pumping events here lets show, resize and setFocus settle before any geometry or focus is
    // read.
    procesarEventos();

    // The notice is asked for through the field, yet visible() finds it by the window, so it is
    // looked up per top-level window rather than per widget.
    AvisoBreve* primero = mostrarAvisoBreve(campo, QStringLiteral("Actualización publicada correctamente."), reloj);
    ASSERT_NE(primero, nullptr);
    EXPECT_EQ(AvisoBreve::visible(&ventana), primero);
    EXPECT_TRUE(primero->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(campo->hasFocus());
    const QRect caja = primero->geometry();
    // QRect::bottom() is the last row inside the box, so +1 gives its edge: with a 600 px window
    // the edge must be at 576, a 24 px margin.
    EXPECT_EQ(caja.bottom() + 1, ventana.height() - 24);
    EXPECT_NEAR(caja.center().x(), ventana.width() / 2, 1);
    EXPECT_LE(caja.width(), 560);

    // A long text wraps inside the band, which follows the window's size.
    AvisoBreve* segundo = mostrarAvisoBreve(campo, QStringLiteral("No se pudo seleccionar el archivo: ") + QString(300, u'x'), reloj);
    // The second call happens while the first notice is still up, with no clock advance between
    // them.
    procesarEventos();
    EXPECT_EQ(AvisoBreve::visible(&ventana), segundo) << "el nuevo reemplaza al anterior";
    EXPECT_GT(segundo->height(), caja.height());
    // After the window shrinks to 400 x 500 the band must follow it: width at most 400 - 48 = 352
    // (24 px per side) and edge at 500 - 24 = 476.
    ventana.resize(400, 500);
    procesarEventos();
    EXPECT_LE(segundo->width(), 400 - 48);
    EXPECT_EQ(segundo->geometry().bottom() + 1, 500 - 24);

    // The clock is only moved by hand, so one millisecond short of kDuracion keeps the notice and
    // the last millisecond hides it, with no real waiting.
    reloj.avanzar(AvisoBreve::kDuracion - 1ms);
    EXPECT_EQ(AvisoBreve::visible(&ventana), segundo);
    reloj.avanzar(1ms);
    EXPECT_EQ(AvisoBreve::visible(&ventana), nullptr);
    // Hiding only schedules deletion; delivering the pending DeferredDelete events performs it, so
    // findChildren can prove that no notice widget is left in the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ventana.findChildren<AvisoBreve*>().isEmpty());
}

// A card repainted in part (a table over it repaints only the table's area) must show there
// exactly what the whole card shows: its shadow and rounded corners are left out only where the
// part does not reach them.
TEST(Tarjeta, PintadaEnPartesIgualQueEntera) {
    // The card is never shown; render() paints it straight into images.
    Tarjeta tarjeta;
    tarjeta.resize(320, 220);
    const QColor fondo(0xF5F7FA);
    // Renders only the given region into a fresh image filled with the page colour. The target
    // offset is the region's top-left, so every pixel lands at the same coordinates as in a full
    // render and the two images can be compared pixel by pixel.
    auto pintar = [&](const QRegion& zona) {
        QImage imagen(tarjeta.size(), QImage::Format_ARGB32_Premultiplied);
        imagen.fill(fondo);
        tarjeta.render(&imagen, zona.boundingRect().topLeft(), zona, QWidget::RenderFlags());
        return imagen;
    };
    const QImage entera = pintar(QRegion(tarjeta.rect()));
    // The rounded box of the card, rounded to whole pixels for the probes and regions below.
    const QRect caja = tarjeta.caja().toRect();
    // The same box painted in one rounded fill over its shadow's layers (a transform that is not
    // a plain translation, here one off by a billionth, always takes that way).
    QImage deUnaVez(tarjeta.size(), QImage::Format_ARGB32_Premultiplied);
    deUnaVez.fill(fondo);
    {
        QPainter p(&deUnaVez);
        p.setTransform(QTransform(1, 1e-9, 0, 1, 0, 0));
        // Radius 18, white fill and the level-3 elevation shadow must be exactly what the card
        // paints, or the whole-image comparison below fails.
        pintarCaja(p, tarjeta.caja(), 18, Qt::white, sombraDeElevacion(3));
    }
    // QImage equality checks every pixel, so the card's own painting must match the single rounded
    // fill exactly.
    EXPECT_EQ(entera, deUnaVez);
    // Inside the box, the shadow and the corners are painted at all.
    EXPECT_NE(entera.pixelColor(caja.center()), entera.pixelColor(caja.center().x(), caja.bottom() + 3));
    EXPECT_NE(entera.pixelColor(caja.topLeft()), QColor(Qt::white));
    // Each region touches a different part: the lower band takes both bottom corners, the centre
    // avoids shadow and corners, the corner square starts 4 px outside the box, the right strip
    // reaches 20 px past the box's right edge, and the last case is two disjoint rectangles.
    const struct {
        const char* caso;
        QRegion zona;
    } partes[] = {
        {"banda de abajo con sus esquinas", QRegion(caja.left(), caja.top() + 60, caja.width(), caja.height() - 60)},
        {"solo el centro", QRegion(caja.adjusted(30, 30, -30, -30))},
        {"esquina de arriba a la izquierda", QRegion(caja.left() - 4, caja.top() - 4, 24, 24)},
        {"franja sobre la sombra de la derecha", QRegion(caja.right() - 40, caja.top() + 20, 60, 40)},
        {"dos trozos", QRegion(0, 0, 40, 40) + QRegion(caja.adjusted(50, 50, -50, -50))},
    };
    for (const auto& parte : partes) {
        const QImage enParte = pintar(parte.zona);
        int distintos = 0;
        // Iterating a QRegion yields its rectangles. Only pixels inside the painted region are
        // compared, because everything outside it stays the background fill in the partial image.
        for (const QRect& r : parte.zona) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    if (enParte.pixel(x, y) != entera.pixel(x, y)) ++distintos;
                }
            }
        }
        EXPECT_EQ(distintos, 0) << parte.caso;
    }
}

// A combo with three names and the middle one current; the open list must start at or below the
// field's bottom row.
TEST(Desplegable, LaListaAbiertaNoTapaElTextoDeSuCampo) {
    // The application theme is applied first so the combo and its popup are shown under it.
    AppTheme::aplicar();
    QWidget ventana;
    ventana.resize(420, 520);
    auto* combo = new QComboBox(&ventana);
    combo->setGeometry(20, 30, 320, 40);
    combo->addItems({QStringLiteral("Ana Ruiz"), QStringLiteral("Luis Mora"), QStringLiteral("Rosa Quintero")});
    combo->setCurrentIndex(1);
    ventana.show();
    // Waiting for exposure makes mapToGlobal and the popup's geometry real screen coordinates.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    combo->showPopup();
    procesarEventos();
    // The popup's top-level window, not the view inside it, carries the on-screen geometry to
    // compare.
    const QWidget* lista = combo->view()->window();
    ASSERT_TRUE(lista->isVisible());
    const QRect campo(combo->mapToGlobal(QPoint(0, 0)), combo->size());
    // Below the field (sharing at most its bottom edge), not over its text.
    EXPECT_GE(lista->geometry().top(), campo.bottom()) << "la lista se abre sobre el campo";
    combo->hidePopup();
}

// A 260 px wide window forces the long title and subtitle of the collapsible section to wrap
// inside its header button.
TEST(SeccionDesplegable, UnTituloQueSeParteCabeEnSuCabecera) {
    QWidget ventana;
    auto* columna = new QVBoxLayout(&ventana);
    auto* seccion = new SeccionDesplegable(QStringLiteral("Estado del equipo: Fuera de servicio por falla de la celda de carga"),
                                           QStringLiteral("Mínimo 2 fotografías por equipo"), false, QStringLiteral("seccion_prueba"));
    columna->addWidget(seccion);
    columna->addStretch();
    ventana.resize(260, 500);
    ventana.show();
    procesarEventos();
    const QToolButton* cabecera = seccion->cabecera();
    for (const char* nombre : {"tituloSeccion", "subtituloSeccion"}) {
        SCOPED_TRACE(nombre);
        const auto* texto = cabecera->findChild<QLabel*>(QString::fromLatin1(nombre));
        ASSERT_NE(texto, nullptr);
        // heightForWidth gives the height that every wrapped line needs at the label's current
        // width, so a label at least that tall clips no line.
        EXPECT_GE(texto->height(), texto->heightForWidth(texto->width())) << "todas sus líneas";
        EXPECT_TRUE(cabecera->rect().contains(texto->geometry())) << "dentro de la cabecera";
    }
    const auto* titulo = cabecera->findChild<QLabel*>(QStringLiteral("tituloSeccion"));
    // Two font lines minus a 2 px allowance: a title laid out on a single line would fail this.
    EXPECT_GT(titulo->height(), 2 * QFontMetrics(titulo->font()).height() - 2) << "el título ocupa dos líneas o más";

    // A longer title later grows the header again.
    const int alto = cabecera->height();
    // Changing the title after the section is shown must lay the header out again, taller than
    // before.
    seccion->establecerTitulo(titulo->text() + QStringLiteral(" principal y del indicador digital"));
    procesarEventos();
    EXPECT_GT(cabecera->height(), alto);
    EXPECT_TRUE(cabecera->rect().contains(titulo->geometry()));
}

// The expectations show a state code turned into its label: the underscore becomes a space and the
// first letter is capitalised, as with "en_proceso" giving "En proceso".
TEST(EstadoChip, TextoLegibleYColorDelEstado) {
    const EstadoChip proceso(QStringLiteral("en_proceso"));
    EXPECT_EQ(proceso.texto(), QStringLiteral("En proceso"));
    EXPECT_EQ(proceso.color(), QColor(0x00838F));
    // A colour passed in replaces the state's own colour, while the label is still derived from
    // the code.
    const EstadoChip propio(QStringLiteral("anulado"), QColor(0x123456));
    EXPECT_EQ(propio.texto(), QStringLiteral("Anulado"));
    EXPECT_EQ(propio.color(), QColor(0x123456));
    // The whole text fits in the pill.
    EXPECT_GE(proceso.sizeHint().width(), QFontMetrics(proceso.font()).horizontalAdvance(proceso.texto()) + 20);
}

// Each case gives pending count, rejected entries and offline flag, then expects the banner's text
// and colour, or a hidden banner.
TEST(BannerSincronizacion, TextoYColorSegunElEstado) {
    const QColor rojo(0xC62828), naranja(0xEF6C00);
    struct Caso {
        int pendientes;
        BannerSincronizacion::Rechazados rechazados;
        bool sinConexion;
        const char* texto;  // nullptr: hidden
        QColor color;
    };
    // Rejected entries win over pending and offline and turn the banner red. In the fifth case the
    // count 2 is the number of rejected entries, both "CONFLICTO_PERMANENTE: " prefixes are
    // dropped, and the "HTTP 422" entry adds nothing to the listed text.
    const Caso casos[] = {
        {0, {}, false, nullptr, {}},
        {3, {}, false, "3 operación(es) guardadas en este dispositivo; se enviarán al recuperar conexión.", naranja},
        {1, {}, true, "1 operación(es) guardadas en este dispositivo; se enviarán al recuperar conexión.", naranja},
        {0, {}, true, "Sin conexión: se muestran los últimos datos sincronizados.", naranja},
        {5,
         {{QStringLiteral("b"), QStringLiteral("CONFLICTO_PERMANENTE: Ya existe. CONFLICTO_PERMANENTE: otra vez")},
          {QStringLiteral("a"), QStringLiteral("HTTP 422")}},
         true,
         "2 operación(es) rechazadas por el servidor: Ya existe. otra vez",
         rojo},
        // A stored error that quotes a secret never shows it.
        {0, {{QStringLiteral("c"), QStringLiteral("rechazado: token=abc123secreto")}}, false,
         "1 operación(es) rechazadas por el servidor: rechazado: token=***", rojo},
    };
    // Each case builds its own parent widget and shows it, so isVisible() reflects whether the
    // banner hid itself inside a shown window.
    for (const auto& caso : casos) {
        QWidget pantalla;
        auto* banner = new BannerSincronizacion(caso.pendientes, caso.rechazados, caso.sinConexion, &pantalla);
        pantalla.show();
        procesarEventos();
        if (!caso.texto) {
            EXPECT_FALSE(banner->isVisible());
            EXPECT_TRUE(banner->texto().isEmpty());
            continue;
        }
        EXPECT_TRUE(banner->isVisible()) << caso.texto;
        EXPECT_EQ(banner->texto(), QString::fromUtf8(caso.texto));
        // The same text must reach the wrapping label named textoBanner, and the tinted icon must
        // carry the banner's colour.
        EXPECT_EQ(banner->findChild<TextoAjustado*>(QStringLiteral("textoBanner"))->texto(), QString::fromUtf8(caso.texto));
        EXPECT_EQ(banner->color(), caso.color) << caso.texto;
        EXPECT_EQ(banner->findChild<IconoTenido*>()->color(), caso.color);
    }
}

// A text without blanks (a URL, a token in a stored error) wraps anywhere in the banner and in
// the pill: neither makes its window wider, and every character is shown.
TEST(TextoSinEspacios, BannerYChipNoEnsanchanLaVentana) {
    const QString token = QStringLiteral("CONFLICTO_PERMANENTE: ") + QString(400, u'Z');
    QMainWindow ventana;
    auto* pagina = new QWidget;
    auto* disposicion = new QVBoxLayout(pagina);
    auto* banner = new BannerSincronizacion(0, {{QStringLiteral("srv-1"), token}}, false);
    auto* chip = new EstadoChip(QString(400, u'p'));
    disposicion->addWidget(banner);
    disposicion->addWidget(chip);
    disposicion->addStretch(1);
    ventana.setCentralWidget(pagina);
    ventana.resize(800, 600);
    ventana.show();
    procesarEventos();

    // Neither the window nor its minimum size hint may grow past 800, so the long runs must not
    // push the layout wider.
    EXPECT_EQ(ventana.width(), 800);
    EXPECT_LE(ventana.minimumSizeHint().width(), 800);
    EXPECT_LE(banner->width(), 800);
    EXPECT_LE(chip->width(), 800);
    const auto* texto = banner->findChild<TextoAjustado*>(QStringLiteral("textoBanner"));
    // lineas(width) returns the lines as wrapped at that width; more than one means the blank-free
    // run was broken mid-word.
    const QStringList lineas = texto->lineas(texto->width());
    EXPECT_GT(lineas.size(), 1);
    QString sinEspacios = banner->texto();
    sinEspacios.remove(u' ');
    // Spaces are removed on both sides, so only the characters must match, not where blanks fell
    // at the breaks.
    EXPECT_EQ(lineas.join(QString()).remove(u' '), sinEspacios);
    EXPECT_GE(texto->height(), texto->heightForWidth(texto->width()));
    EXPECT_TRUE(banner->rect().contains(texto->geometry()));

    // The chip's label holds no spaces, so its lines joined must rebuild the label exactly.
    const QStringList lineasChip = chip->lineas(chip->width());
    EXPECT_GT(lineasChip.size(), 1);
    EXPECT_EQ(lineasChip.join(QString()), chip->texto());
    EXPECT_GE(chip->height(), chip->heightForWidth(chip->width()));
    const QFontMetrics metricas(chip->font());
    // Each chip line must fit in the chip's width less 22 px, the room the pill leaves for text.
    for (const QString& linea : lineasChip) EXPECT_LE(metricas.horizontalAdvance(linea), chip->width() - 22);
    // A short state keeps its one-line pill.
    EXPECT_EQ(EstadoChip(QStringLiteral("pendiente")).lineas(200), QStringList{QStringLiteral("Pendiente")});
}

// Five KPI cards in a grid whose column count follows the width, with 12 px gaps between columns
// and between rows.
TEST(RejillaKpi, TarjetasEnColumnasIgualesQueSeParten) {
    QList<QWidget*> tarjetas;
    for (int i = 0; i < 5; ++i) {
        tarjetas << new TarjetaKpi(QStringLiteral("Indicador %1").arg(i), QString::number(i * 10), icono(Icono::exito),
                                   QColor(0x2E7D32));
    }
    RejillaKpi rejilla(tarjetas);
    struct Caso {
        int ancho;
        int columnas;
    };
    // Worked widths: 1000 px gives 3 columns of (1000 - 2*12)/3 = 325; 1200 gives 4 of (1200 -
    // 36)/4 = 291; 600 gives 2 of 294; 400 gives 1 of 400.
    for (const Caso caso : {Caso{1000, 3}, Caso{1200, 4}, Caso{600, 2}, Caso{400, 1}}) {
        // The height comes from heightForWidth so every row fits at that width.
        rejilla.resize(caso.ancho, rejilla.heightForWidth(caso.ancho));
        rejilla.show();
        procesarEventos();
        const int anchoEsperado = (caso.ancho - (caso.columnas - 1) * 12) / caso.columnas;
        for (int i = 0; i < tarjetas.size(); ++i) {
            // A 1 px tolerance absorbs rounding when the width does not divide evenly among the
            // columns.
            EXPECT_NEAR(tarjetas[i]->width(), anchoEsperado, 1) << caso.ancho << " tarjeta " << i;
            // A card shares the first card's y exactly when its index is below the column count,
            // which proves the row breaks.
            EXPECT_EQ(tarjetas[i]->y() == tarjetas[0]->y(), i < caso.columnas) << caso.ancho << " tarjeta " << i;
            if (i % caso.columnas > 0) {
                // Only neighbours in the same row are checked for the 12 px horizontal gap.
                EXPECT_EQ(tarjetas[i]->x() - tarjetas[i - 1]->geometry().right() - 1, 12) << caso.ancho;
            }
        }
        // The row gap is checked only when a second row exists; with 5 cards that holds for 1, 2,
        // 3 and 4 columns.
        if (caso.columnas < tarjetas.size()) {
            EXPECT_EQ(tarjetas[caso.columnas]->y() - tarjetas[0]->geometry().bottom() - 1, 12) << caso.ancho;
        }
    }
}

// A long KPI title must fit in at most two lines at 150 px, with the second ending in an ellipsis,
// and stay whole and unbroken at 2000 px.
TEST(TarjetaKpi, TituloEnDosLineasComoMaximo) {
    const QString largo = QStringLiteral("Equipos en laboratorio con diagnóstico técnico pendiente de aprobación por el cliente");
    TarjetaKpi tarjeta(largo, QStringLiteral("9"), icono(Icono::informacion), QColor(0x1565C0), QStringLiteral("3 vencidos"));
    const auto* titulo = tarjeta.findChild<TextoAjustado*>(QStringLiteral("tituloKpi"));
    ASSERT_NE(titulo, nullptr);
    const QStringList lineas = titulo->lineas(150);
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_TRUE(lineas.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(titulo->lineas(2000), QStringList{largo});
    EXPECT_EQ(tarjeta.findChild<QLabel*>(QStringLiteral("valorKpi"))->text(), QStringLiteral("9"));
    EXPECT_EQ(tarjeta.findChild<QLabel*>(QStringLiteral("detalleKpi"))->text(), QStringLiteral("3 vencidos"));
    // A card built without a detail text has no detalleKpi label at all.
    const TarjetaKpi sinDetalle(QStringLiteral("x"), QStringLiteral("1"), icono(Icono::exito), QColor(0x2E7D32));
    EXPECT_EQ(sinDetalle.findChild<QLabel*>(QStringLiteral("detalleKpi")), nullptr);
}

// Markup in an empty-state title is shown as literal text, and the subtitle label exists only when
// a subtitle is given.
TEST(EstadoVacioYTituloSeccion, TextosComoTextoPlano) {
    const EstadoVacio conSubtitulo(icono(Icono::sinConexion), QStringLiteral("<b>No</b> hay datos"), QStringLiteral("Sin conexión"));
    const auto* titulo = conSubtitulo.findChild<QLabel*>(QStringLiteral("tituloVacio"));
    EXPECT_EQ(titulo->text(), QStringLiteral("<b>No</b> hay datos"));
    EXPECT_EQ(titulo->textFormat(), Qt::PlainText);
    EXPECT_EQ(conSubtitulo.findChild<QLabel*>(QStringLiteral("subtituloVacio"))->text(), QStringLiteral("Sin conexión"));
    const EstadoVacio sinSubtitulo(icono(Icono::sinConexion), QStringLiteral("Vacío"));
    EXPECT_EQ(sinSubtitulo.findChild<QLabel*>(QStringLiteral("subtituloVacio")), nullptr);

    // A section title without an icon has no tinted icon child; given an icon, it is tinted with a
    // fixed colour.
    const TituloSeccion seccion(QStringLiteral("Informes (3)"));
    EXPECT_EQ(seccion.findChild<QLabel*>(QStringLiteral("tituloSeccion"))->text(), QStringLiteral("Informes (3)"));
    EXPECT_EQ(seccion.findChild<IconoTenido*>(), nullptr);
    const TituloSeccion conIcono(QStringLiteral("Equipos"), icono(Icono::informacion));
    EXPECT_EQ(conIcono.findChild<IconoTenido*>()->color(), QColor(0x011930));
}

}  // namespace
}  // namespace korvan
