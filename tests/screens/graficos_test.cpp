/*
 * Checks the bar and column charts by laying each one out at a given width, grabbing what it
 * paints and reading pixel colours at the rectangles the chart itself reports for each track, bar
 * or column. `dibujar` sizes the widget and grabs it, `tinte` works out the light tint a track is
 * expected to show over white, and `cerca` compares two colours with a tolerance on each channel.
 * The empty case checks that nothing near the chart colour is painted and that the no-data text is
 * drawn instead.
 */
#include "run_sync.h"
#include "textos_pintados.h"
#include "theme.h"
#include "widgets/graficos.h"

#include <QImage>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::procesarEventos;

const QColor kColor(0xF58220);

QImage dibujar(QWidget& grafico, int ancho) {
    // The height comes from heightForWidth so that the grab holds every line, and events are
    // processed so that layout and painting are done before the grab.
    grafico.resize(ancho, grafico.heightForWidth(ancho));
    grafico.show();
    procesarEventos();
    return grafico.grab().toImage();
}

// The colour painted at a point (the widget is drawn at one device pixel per pixel).
QRgb en(const QImage& imagen, QPointF punto) { return imagen.pixelColor(punto.toPoint()).rgb(); }

// Blends each channel over white by the colour's alpha: a channel c at alpha a gives round(c·a +
// 255·(1 − a)); for example red 245 at alpha 0.10 gives round(24.5 + 229.5) = 254.
QRgb tinte(const QColor& color, qreal opacidad) {
    // The tint over white, as the chart paints it.
    const QColor c = conOpacidad(color, opacidad);
    const auto mezcla = [&](int canal) { return qRound(canal * c.alphaF() + 255 * (1 - c.alphaF())); };
    return qRgb(mezcla(c.red()), mezcla(c.green()), mezcla(c.blue()));
}

bool cerca(QRgb a, QRgb b, int tolerancia = 3) {
    // Each channel is compared on its own, so a difference of up to `tolerancia` in any one
    // channel (3 by default) from rounding or antialiasing still counts as the same colour.
    return qAbs(qRed(a) - qRed(b)) <= tolerancia && qAbs(qGreen(a) - qGreen(b)) <= tolerancia &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerancia;
}

TEST(GraficoBarras, BarrasConLaParteDeSuValor) {
    GraficoBarras grafico(QStringLiteral("Servicios por tipo"),
                          {{QStringLiteral("poco"), 1}, {QStringLiteral("medio"), 50}, {QStringLiteral("todo"), 100}},
                          kColor);
    const QImage imagen = dibujar(grafico, 600);
    // Against the largest value 100, the values 50 and 100 give 0.5 and 1.0; the bar for the value
    // 1 is expected at 0.02 of its track.
    const qreal fracciones[] = {0.02, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        const QRectF pista = grafico.rectPista(i);
        const QRectF barra = grafico.rectBarra(i);
        ASSERT_GT(pista.width(), 300) << "the bar takes the width left by label and value";
        EXPECT_NEAR(barra.width() / pista.width(), fracciones[i], 1e-9) << i;
        EXPECT_EQ(barra.left(), pista.left());
        EXPECT_EQ(pista.height(), 16);
        // The bar in the chart colour, the rest of the track in its 10% tint.
        EXPECT_TRUE(cerca(en(imagen, QPointF(barra.left() + barra.width() / 2, barra.center().y())), kColor.rgb()))
            << i;
        if (fracciones[i] < 1) {
            // A full bar covers its whole track, so the tint is only sampled, 10 px in from the
            // track's right end, where the bar is shorter.
            EXPECT_TRUE(cerca(en(imagen, QPointF(pista.right() - 10, pista.center().y())), tinte(kColor, 0.10))) << i;
        }
    }
    // Lines follow each other downwards in list order.
    EXPECT_LT(grafico.rectPista(0).top(), grafico.rectPista(1).top());
}

TEST(GraficoBarras, TodosCeroDibujaPistasVacias) {
    // With every value 0 the bars are expected to have zero width while each track is still drawn
    // in its tint.
    GraficoBarras grafico(QStringLiteral("Cero"), {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 0}}, kColor);
    const QImage imagen = dibujar(grafico, 500);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(grafico.rectBarra(i).width(), 0);
        EXPECT_TRUE(cerca(en(imagen, grafico.rectPista(i).center()), tinte(kColor, 0.10)));
    }
}

TEST(GraficoColumnas, ColumnasConAltoDeSuValor) {
    const QColor azul(0x0D3B66);
    GraficoColumnas grafico(QStringLiteral("Servicios por mes"),
                            {{QStringLiteral("2025-01"), 0}, {QStringLiteral("2025-02"), 10}, {QStringLiteral("2025-03"), 5}},
                            azul);
    const QImage imagen = dibujar(grafico, 600);
    // These expected heights fit 2 + 140 × value / 10 for the largest value 10: 0 gives 2, 10
    // gives 142 and 5 gives 72.
    const qreal altos[] = {2, 142, 72};
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(grafico.rectColumna(i).height(), altos[i]) << i;
    // Equal shares of the width, standing on the same line.
    EXPECT_DOUBLE_EQ(grafico.rectColumna(0).width(), grafico.rectColumna(2).width());
    EXPECT_DOUBLE_EQ(grafico.rectColumna(0).bottom(), grafico.rectColumna(1).bottom());
    EXPECT_LT(grafico.rectColumna(0).left(), grafico.rectColumna(1).left());

    const QRectF alta = grafico.rectColumna(1);
    EXPECT_TRUE(cerca(en(imagen, alta.center()), azul.rgb()));
    EXPECT_TRUE(cerca(en(imagen, QPointF(alta.center().x(), alta.bottom() - 1)), azul.rgb()));
    // Above the lowest column the band is white; its 2 high column is drawn at the base.
    const QRectF baja = grafico.rectColumna(0);
    // 40 px above the top of the 2 px column lies inside the band, where nothing but the white
    // background is expected.
    EXPECT_TRUE(cerca(en(imagen, QPointF(baja.center().x(), baja.top() - 40)), qRgb(255, 255, 255)));
    // The wider tolerance of 40 allows for the edge blending of a column only 2 px high.
    EXPECT_TRUE(cerca(en(imagen, QPointF(baja.center().x(), baja.top() + 1)), azul.rgb(), 40));
}

TEST(Graficos, SinPuntosNoDibujanBarrasNiColumnas) {
    GraficoBarras barras(QStringLiteral("Vacío"), {}, kColor);
    GraficoColumnas columnas(QStringLiteral("Vacío"), {}, kColor);
    for (QWidget* grafico : {static_cast<QWidget*>(&barras), static_cast<QWidget*>(&columnas)}) {
        const QImage imagen = dibujar(*grafico, 400);
        bool conColor = false;
        for (int y = 0; y < imagen.height(); ++y) {
            // The tolerance of 20 is wide, so near shades of the chart colour also count as
            // painted.
            for (int x = 0; x < imagen.width(); ++x) conColor = conColor || cerca(imagen.pixel(x, y), kColor.rgb(), 20);
        }
        EXPECT_FALSE(conColor);
        EXPECT_TRUE(pruebas::textosPintados(*grafico).contains(QStringLiteral("Sin datos en el periodo.")));
    }
    // On an empty chart, asking for index 0 is expected to give a null rectangle.
    EXPECT_TRUE(barras.rectBarra(0).isNull());
    EXPECT_TRUE(columnas.rectColumna(0).isNull());
    // The empty text takes one line, far less than the band of the columns.
    EXPECT_LT(columnas.heightForWidth(400), 150);
}

}  // namespace
}  // namespace korvan
