/*
 * Draws the application's icons as black vector paths on a 24 x 24 grid and wraps them in QIcon
 * engines that render at any size. icono makes a MotorIcono, which paints into a transparent
 * offscreen image at the target's pixel ratio, centred and scaled to the shorter side, and then
 * composites that image onto the target. That layer lets the Clear cut-outs in dibujar erase only
 * the icon's own strokes. iconoTenido wraps any icon in MotorTenido, which paints through
 * pixmapTenido to recolour every painted pixel while keeping its alpha. Both engines share
 * MotorVectorial's transparent-start pixmap.
 */
#include "widgets/iconos.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace korvan {

namespace {

// A diagonal slash over what is drawn, with a clear gap on each side of it.
void tachar(QPainter& p, const QPen& trazo) {
    // A 4.5 wide Clear stroke under the 2.0 wide slash erases (4.5 - 2) / 2 = 1.25 on each side,
    // which is what leaves the gap.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 4.5, Qt::SolidLine, Qt::RoundCap));
    // Runs from the grid's top left to its bottom right, within 3 of each edge.
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
    // Composition must go back to SourceOver before redrawing, or the slash itself would erase.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(trazo);
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
}

// Draws on a 24 x 24 grid scaled to the target rectangle.
// Head and shoulders, moved `x` to the side.
void dibujarPersonaIcono(QPainter& p, qreal x) {
    // Head of radius 4, centred at x 12 + `x`, y 8.
    p.drawEllipse(QPointF(12 + x, 8), 4, 4);
    QPainterPath hombros;
    // arcMoveTo starts the path on the arc itself, so no line is drawn from the origin.
    hombros.arcMoveTo(QRectF(4 + x, 14, 16, 14), 180);
    // Starts at 180° and sweeps -180° (clockwise), so the arc goes over the top of the 16 x 14
    // ellipse: from its left side at y 21, up to y 14, and down to its right side.
    hombros.arcTo(QRectF(4 + x, 14, 16, 14), 180, -180);
    p.drawPath(hombros);
}

void dibujar(QPainter& p, Icono cual) {
    // Default stroke for every icon: 2.0 wide with round caps and joins. Cases change the pen,
    // brush or composition as they need, and nothing resets them, since each call draws a single
    // icon.
    QPen trazo(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(trazo);
    p.setBrush(Qt::NoBrush);
    // Circle 19 across, inset 2.5, so a 2 wide stroke keeps a 1.5 margin inside the 24 grid.
    const QRectF circulo(2.5, 2.5, 19, 19);
    switch (cual) {
    case Icono::exito:
        p.drawEllipse(circulo);
        p.drawPolyline(QPolygonF({QPointF(7.5, 12.3), QPointF(10.6, 15.4), QPointF(16.6, 9.2)}));
        break;
    // The pen is turned off and the brush set to black so the dot below the line is a solid disc
    // of radius 1.25.
    case Icono::error:
        p.drawEllipse(circulo);
        p.drawLine(QPointF(12, 7), QPointF(12, 13.2));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(12, 16.6), 1.25, 1.25);
        break;
    // Same pieces as the error icon, with the dot moved above the line.
    case Icono::informacion:
        p.drawEllipse(circulo);
        p.drawLine(QPointF(12, 10.8), QPointF(12, 17));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(12, 7.4), 1.25, 1.25);
        break;
    case Icono::advertencia: {
        QPainterPath triangulo;
        triangulo.moveTo(12, 2.5);
        triangulo.lineTo(22.5, 21);
        triangulo.lineTo(1.5, 21);
        triangulo.closeSubpath();
        // The triangle is filled without an outline, so the cut-out inside shows as transparent.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(triangulo);
        // The exclamation mark is cut out of the filled triangle.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 9.2), QPointF(12, 14.2));
        p.setPen(Qt::NoPen);
        // With Clear only the shape matters, so the black brush set above erases a disc 2.4
        // across.
        p.drawEllipse(QPointF(12, 17.6), 1.2, 1.2);
        break;
    }
    // Three arcs joined and closed form the outline of a cloud.
    case Icono::sinConexion: {
        QPainterPath nube;
        nube.moveTo(6.5, 19);
        nube.arcTo(QRectF(1.5, 10, 10, 9), 270, -180);
        nube.arcTo(QRectF(5, 4.5, 12, 11), 160, -150);
        nube.arcTo(QRectF(14, 9, 9, 10), 90, -180);
        nube.closeSubpath();
        p.drawPath(nube);
        // This slash is drawn straight over the cloud, with no gap cut around it.
        p.drawLine(QPointF(3.5, 20.5), QPointF(20.5, 3.5));
        break;
    }
    case Icono::ojo:
    case Icono::ojoTachado: {
        QPainterPath contorno;
        contorno.moveTo(1.5, 12);
        // Two quadratic curves between the same end points at x 1.5 and 22.5 make a pointed almond
        // shape.
        contorno.quadTo(12, 1.5, 22.5, 12);
        contorno.quadTo(12, 22.5, 1.5, 12);
        p.drawPath(contorno);
        p.drawEllipse(QPointF(12, 12), 3.3, 3.3);
        // tachar erases a band across both the outline and the pupil, then draws the slash in the
        // shared stroke.
        if (cual == Icono::ojoTachado) tachar(p, trazo);
        break;
    }
    case Icono::atras:
        p.drawLine(QPointF(4.5, 12), QPointF(20, 12));
        // Arrowhead opening to the right, with its point on the shaft's left end.
        p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(4, 12), QPointF(11, 19)}));
        break;
    case Icono::actualizar: {
        QPainterPath arco;
        // Starts at 60° and sweeps 300° counterclockwise, leaving a 60° gap at the upper right for
        // the filled arrowhead.
        arco.arcMoveTo(QRectF(4, 4, 16, 16), 60);
        arco.arcTo(QRectF(4, 4, 16, 16), 60, 300);
        p.drawPath(arco);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // Filled triangle near the gap's start, at the top right of the grid.
        p.drawPolygon(QPolygonF({QPointF(20.5, 2.8), QPointF(21, 10.2), QPointF(13.8, 8.2)}));
        break;
    }
    case Icono::persona:
        dibujarPersonaIcono(p, 0);
        break;
    case Icono::candado: {
        // The lock body's top edge is at y 11, where the shackle path starts and ends.
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        QPainterPath arco;
        arco.moveTo(8, 11);
        arco.lineTo(8, 7.5);
        // Top half of an 8 wide circle, from its left side clockwise to its right, between the
        // shackle's two straight sides.
        arco.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        arco.lineTo(16, 11);
        p.drawPath(arco);
        p.drawLine(QPointF(12, 14.5), QPointF(12, 17.5));
        break;
    }
    case Icono::menu:
        // Three full-width lines, 6 apart.
        for (const qreal y : {6.0, 12.0, 18.0}) p.drawLine(QPointF(3.5, y), QPointF(20.5, y));
        break;
    case Icono::campana: {
        QPainterPath cuerpo;
        cuerpo.moveTo(6.5, 17);
        cuerpo.lineTo(6.5, 11);
        // Top half of an 11 x 12 ellipse joining the two straight sides of the bell.
        cuerpo.arcTo(QRectF(6.5, 4.5, 11, 12), 180, -180);
        cuerpo.lineTo(17.5, 17);
        p.drawPath(cuerpo);
        p.drawLine(QPointF(4.5, 17.5), QPointF(19.5, 17.5));
        p.drawLine(QPointF(12, 2.8), QPointF(12, 4.5));
        QPainterPath badajo;
        badajo.arcMoveTo(QRectF(10, 17.5, 4, 4), 180);
        // From 180° sweeping +180° (counterclockwise) runs through 270°, the bottom, so the
        // clapper is a lower half circle under the base line.
        badajo.arcTo(QRectF(10, 17.5, 4, 4), 180, 180);
        p.drawPath(badajo);
        break;
    }
    case Icono::campanaTachada:
        // The recursive call leaves the shared stroke pen in place, and tachar then cuts through
        // it.
        dibujar(p, Icono::campana);
        tachar(p, trazo);
        break;
    case Icono::correo:
        p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
        // A V from both top corners to the middle of the envelope.
        p.drawPolyline(QPolygonF({QPointF(3.5, 6.5), QPointF(12, 13), QPointF(20.5, 6.5)}));
        break;
    case Icono::bandeja:
        p.drawRoundedRect(QRectF(3, 3.5, 18, 17), 2, 2);
        // A line across the tray with a dip in the middle between x 9.5 and 14.5.
        p.drawPolyline(QPolygonF({QPointF(3, 13.5), QPointF(8, 13.5), QPointF(9.5, 16.5), QPointF(14.5, 16.5),
                                  QPointF(16, 13.5), QPointF(21, 13.5)}));
        break;
    case Icono::todoLeido:
        p.drawPolyline(QPolygonF({QPointF(1.5, 12.5), QPointF(6, 17), QPointF(14.5, 8)}));
        // The second check starts at 9.5, inside the first, so the two overlap.
        p.drawPolyline(QPolygonF({QPointF(9.5, 16), QPointF(10.5, 17), QPointF(22, 6)}));
        break;
    case Icono::filtro:
        // drawPolygon closes the funnel, and with no brush only the outline shows.
        p.drawPolygon(QPolygonF({QPointF(3, 4.5), QPointF(21, 4.5), QPointF(14, 12.5), QPointF(14, 19.5),
                                 QPointF(10, 17.5), QPointF(10, 12.5)}));
        break;
    case Icono::tablero:
        // Four tiles: a tall and a short one in each column, in opposite order.
        p.drawRoundedRect(QRectF(3.5, 3.5, 7, 9), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13.5, 3.5, 7, 5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13.5, 11.5, 7, 9), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3.5, 15.5, 7, 5), 1.5, 1.5);
        break;
    case Icono::salir:
        // An open bracket on the left, with an arrow out to the right.
        p.drawPolyline(QPolygonF({QPointF(10, 3.5), QPointF(4.5, 3.5), QPointF(4.5, 20.5), QPointF(10, 20.5)}));
        p.drawLine(QPointF(9.5, 12), QPointF(20.5, 12));
        p.drawPolyline(QPolygonF({QPointF(16, 7.5), QPointF(20.5, 12), QPointF(16, 16.5)}));
        break;
    case Icono::sincronizar: {
        // This circle is 16 across, so it shadows the shared 19-wide circle of this function for
        // this case only.
        const QRectF circulo(4, 4, 16, 16);
        QPainterPath arriba;
        arriba.arcMoveTo(circulo, 25);
        // Two 140° arcs on opposite sides of the circle, each with a filled triangle at one end as
        // its arrowhead.
        arriba.arcTo(circulo, 25, 140);
        p.drawPath(arriba);
        QPainterPath abajo;
        abajo.arcMoveTo(circulo, 205);
        abajo.arcTo(circulo, 205, 140);
        p.drawPath(abajo);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(1.3, 9.6), QPointF(7.3, 9.6), QPointF(4.3, 13.8)}));
        p.drawPolygon(QPolygonF({QPointF(16.7, 14.4), QPointF(22.7, 14.4), QPointF(19.7, 10.2)}));
        break;
    }
    case Icono::subir:
        // Arrow up from y 16 to y 4, over a base line at y 20.
        p.drawLine(QPointF(12, 16), QPointF(12, 4));
        p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        p.drawLine(QPointF(5, 20), QPointF(19, 20));
        break;
    case Icono::expandir:
        // A chevron pointing down.
        p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
        break;
    case Icono::tecnico: {
        p.drawEllipse(QPointF(12, 11), 3.5, 3.5);
        QPainterPath casco;
        casco.moveTo(7, 7.5);
        // Upper half of a 9 wide circle over the head, with a brim line below it.
        casco.arcTo(QRectF(7.5, 2.5, 9, 9), 180, -180);
        p.drawPath(casco);
        p.drawLine(QPointF(6, 7.5), QPointF(18, 7.5));
        QPainterPath hombros;
        hombros.arcMoveTo(QRectF(4.5, 16, 15, 12), 180);
        // The same over-the-top shoulders as dibujarPersonaIcono, in a 15 x 12 ellipse.
        hombros.arcTo(QRectF(4.5, 16, 15, 12), 180, -180);
        p.drawPath(hombros);
        break;
    }
    case Icono::calendario:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        // Header line at y 10, with two rings above the top edge.
        p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // Five filled dots in two rows: three above and two below.
        for (const QPointF& d : {QPointF(8, 14), QPointF(12, 14), QPointF(16, 14), QPointF(8, 17.5), QPointF(12, 17.5)}) {
            p.drawEllipse(d, 1.1, 1.1);
        }
        break;
    case Icono::instrumento: {
        QPainterPath esfera;
        // From 200° sweeping -220° (clockwise) over the top to -20°, leaving a 140° opening at the
        // bottom.
        esfera.arcMoveTo(QRectF(3, 4, 18, 18), 200);
        esfera.arcTo(QRectF(3, 4, 18, 18), 200, -220);
        p.drawPath(esfera);
        // The needle starts at the dial's centre (12, 13), where a filled hub is drawn after it.
        p.drawLine(QPointF(12, 13), QPointF(16, 8.5));
        p.drawLine(QPointF(8.5, 20), QPointF(15.5, 20));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(12, 13), 1.8, 1.8);
        break;
    }
    case Icono::articulo:
        // A page with three text lines, the last one shorter.
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(8.5, 16), QPointF(12.5, 16));
        break;
    case Icono::premio:
        p.drawEllipse(QPointF(12, 9), 5.5, 5.5);
        // A ribbon with two tails hanging below the circle.
        p.drawPolyline(QPolygonF({QPointF(8.8, 13.6), QPointF(7.5, 21), QPointF(12, 18.6), QPointF(16.5, 21),
                                  QPointF(15.2, 13.6)}));
        break;
    case Icono::cajas:
        // A box under a wider lid, with a handle line.
        p.drawRect(QRectF(4, 8.5, 16, 12));
        p.drawRect(QRectF(2.5, 4, 19, 4.5));
        p.drawLine(QPointF(10, 12.5), QPointF(14, 12.5));
        break;
    case Icono::actualizacionSistema:
        // A tall rounded rectangle with a downward arrow inside it.
        p.drawRoundedRect(QRectF(6, 2.5, 12, 19), 2, 2);
        p.drawLine(QPointF(12, 6.5), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(8.5, 11.5), QPointF(12, 15), QPointF(15.5, 11.5)}));
        break;
    case Icono::edificio:
        // A block with two rows of window dashes, a door and a ground line.
        p.drawRect(QRectF(5, 3.5, 14, 17));
        p.drawLine(QPointF(2.5, 20.5), QPointF(21.5, 20.5));
        for (const qreal y : {7.0, 11.0}) {
            p.drawLine(QPointF(8.5, y), QPointF(10.5, y));
            p.drawLine(QPointF(13.5, y), QPointF(15.5, y));
        }
        p.drawRect(QRectF(10.5, 15, 3, 5.5));
        break;
    case Icono::personaMas:
        // The figure moves 2.5 left to make room for the plus sign, centred at (20, 9).
        dibujarPersonaIcono(p, -2.5);
        p.drawLine(QPointF(20, 6), QPointF(20, 12));
        p.drawLine(QPointF(17, 9), QPointF(23, 9));
        break;
    case Icono::buscar:
        // Lens of radius 6.5, with the handle starting near its edge on the diagonal.
        p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        p.drawLine(QPointF(15.3, 15.3), QPointF(21, 21));
        break;
    case Icono::opciones:
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // Three filled dots of radius 2, stacked vertically 7 apart.
        for (const qreal y : {5.0, 12.0, 19.0}) p.drawEllipse(QPointF(12, y), 2, 2);
        break;
    case Icono::camara:
        // A body with a raised top and a round lens.
        p.drawRoundedRect(QRectF(2.5, 7, 19, 13), 2.5, 2.5);
        p.drawPolyline(QPolygonF({QPointF(8, 7), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(16, 7)}));
        p.drawEllipse(QPointF(12, 13.5), 3.8, 3.8);
        break;
    case Icono::computador:
        // A screen on a stand and a foot.
        p.drawRoundedRect(QRectF(2.5, 3.5, 19, 13), 1.5, 1.5);
        p.drawLine(QPointF(12, 16.5), QPointF(12, 20.5));
        p.drawLine(QPointF(7.5, 20.5), QPointF(16.5, 20.5));
        break;
    case Icono::celular:
        // A tall rounded body with a short line near its bottom.
        p.drawRoundedRect(QRectF(6.5, 2, 11, 20), 2.5, 2.5);
        p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
        break;
    case Icono::circulo:
        p.drawEllipse(circulo);
        break;
    // A square with its top right corner cut, with two inner rectangles.
    case Icono::guardar:
        p.drawPolygon(QPolygonF({QPointF(3.5, 3.5), QPointF(17, 3.5), QPointF(20.5, 7), QPointF(20.5, 20.5),
                                 QPointF(3.5, 20.5)}));
        p.drawRect(QRectF(7.5, 3.5, 8, 5));
        p.drawRect(QRectF(7, 13, 10, 7.5));
        break;
    case Icono::restablecer: {
        QPainterPath arco;
        // The mirror image of actualizar: it starts at 120° and sweeps -300° (clockwise), so the
        // gap and the arrowhead are at the top left.
        arco.arcMoveTo(QRectF(4, 4, 16, 16), 120);
        arco.arcTo(QRectF(4, 4, 16, 16), 120, -300);
        p.drawPath(arco);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(3.5, 2.8), QPointF(3, 10.2), QPointF(10.2, 8.2)}));
        break;
    }
    case Icono::historial: {
        QPainterPath arco;
        arco.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 150);
        // Sweeps -330° (clockwise), leaving a 30° gap at the upper left, where the filled
        // arrowhead sits.
        arco.arcTo(QRectF(3.5, 3.5, 17, 17), 150, -330);
        p.drawPath(arco);
        p.drawPolyline(QPolygonF({QPointF(12, 7.5), QPointF(12, 12), QPointF(15, 14)}));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(1.5, 6.5), QPointF(5.5, 12.5), QPointF(8, 6)}));
        break;
    }
    case Icono::escudo: {
        QPainterPath escudo;
        escudo.moveTo(12, 2.5);
        escudo.lineTo(20, 5.5);
        escudo.lineTo(20, 11);
        // Two cubic curves meet at (12, 21.5) to form the pointed bottom.
        escudo.cubicTo(20, 16, 16.5, 19.5, 12, 21.5);
        escudo.cubicTo(7.5, 19.5, 4, 16, 4, 11);
        escudo.lineTo(4, 5.5);
        escudo.closeSubpath();
        p.drawPath(escudo);
        break;
    }
    case Icono::flecha:
        // A chevron pointing right.
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        break;
    case Icono::documento:
        p.drawPolygon(QPolygonF({QPointF(5, 2.5), QPointF(14, 2.5), QPointF(19, 7.5), QPointF(19, 21.5), QPointF(5, 21.5)}));
        // The folded corner: its outline repeats the cut corner of the page polygon.
        p.drawPolyline(QPolygonF({QPointF(14, 2.5), QPointF(14, 7.5), QPointF(19, 7.5)}));
        p.drawLine(QPointF(8.5, 12.5), QPointF(15.5, 12.5));
        p.drawLine(QPointF(8.5, 16.5), QPointF(15.5, 16.5));
        break;
    case Icono::lapiz:
        // A slanted five-sided body with a line across near its upper end.
        p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(5, 15.5), QPointF(16, 4.5), QPointF(19.5, 8), QPointF(8.5, 19)}));
        p.drawLine(QPointF(13.5, 7), QPointF(17, 10.5));
        break;
    case Icono::personas: {
        p.drawEllipse(QPointF(9, 8.5), 3.5, 3.5);
        // A second, smaller head behind and to the right of the first.
        p.drawEllipse(QPointF(16.5, 7), 3, 3);
        QPainterPath hombros;
        hombros.arcMoveTo(QRectF(2, 14.5, 14, 13), 180);
        hombros.arcTo(QRectF(2, 14.5, 14, 13), 180, -180);
        p.drawPath(hombros);
        QPainterPath segundo;
        segundo.moveTo(15.5, 12.8);
        // An open curve that suggests the second person's shoulder.
        segundo.cubicTo(19.5, 12.5, 22, 14.5, 22, 19);
        p.drawPath(segundo);
        break;
    }
    case Icono::dispositivos:
        // A screen with a stand, and a narrow upright rectangle beside it.
        p.drawRoundedRect(QRectF(2, 4, 14, 10), 1.5, 1.5);
        p.drawLine(QPointF(6, 18), QPointF(12, 18));
        p.drawLine(QPointF(9, 14), QPointF(9, 18));
        p.drawRoundedRect(QRectF(15.5, 8.5, 6.5, 12), 1.5, 1.5);
        break;
    case Icono::reloj:
        p.drawEllipse(circulo);
        // Hands from the centre, up and towards the lower right.
        p.drawPolyline(QPolygonF({QPointF(12, 6.8), QPointF(12, 12), QPointF(15.6, 14.2)}));
        break;
    case Icono::ayuda: {
        p.drawEllipse(circulo);
        QPainterPath gancho;
        gancho.moveTo(9.3, 9.6);
        // Sweeps 235° clockwise from the left of a small circle, then a straight line down to y
        // 13.6, above the dot.
        gancho.arcTo(QRectF(9.3, 6.6, 5.4, 5.4), 180, -235);
        gancho.lineTo(12, 13.6);
        p.drawPath(gancho);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(12, 17), 1.25, 1.25);
        break;
    }
    case Icono::nubeHecha:
    case Icono::nubeSubir: {
        QPainterPath nube;
        // The same cloud path as sinConexion, drawn without a slash.
        nube.moveTo(6.5, 19);
        nube.arcTo(QRectF(1.5, 10, 10, 9), 270, -180);
        nube.arcTo(QRectF(5, 4.5, 12, 11), 160, -150);
        nube.arcTo(QRectF(14, 9, 9, 10), 90, -180);
        nube.closeSubpath();
        p.drawPath(nube);
        if (cual == Icono::nubeHecha) {
            // Either a check or an up arrow inside the cloud.
            p.drawPolyline(QPolygonF({QPointF(8.8, 13.6), QPointF(11, 15.8), QPointF(15.2, 11.4)}));
        } else {
            p.drawLine(QPointF(12, 16.5), QPointF(12, 10.5));
            p.drawPolyline(QPolygonF({QPointF(9.5, 13), QPointF(12, 10.5), QPointF(14.5, 13)}));
        }
        break;
    }
    case Icono::carpeta: {
        QPainterPath carpeta;
        carpeta.moveTo(2.5, 6);
        carpeta.lineTo(9, 6);
        carpeta.lineTo(11, 8);
        carpeta.lineTo(21.5, 8);
        carpeta.lineTo(21.5, 19);
        carpeta.lineTo(2.5, 19);
        carpeta.closeSubpath();
        // The brush is set while the stroke pen stays on, so the folder is filled and its outline
        // reaches 1 beyond the path.
        p.setBrush(Qt::black);
        p.drawPath(carpeta);
        break;
    }
    case Icono::camion:
        p.drawRect(QRectF(2, 6, 12, 10));
        p.drawPolyline(QPolygonF({QPointF(14, 9), QPointF(18.5, 9), QPointF(22, 12.5), QPointF(22, 16), QPointF(14, 16)}));
        // The wheels are cut out of what lies below them, then drawn.
        for (const qreal x : {6.5, 17.5}) {
            // Clear with the black brush erases a solid disc over the body's lines. SourceOver
            // then draws the wheel's outline, with no brush, in the emptied space. Both steps run
            // once per wheel.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setBrush(Qt::black);
            p.drawEllipse(QPointF(x, 17.5), 2, 2);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(x, 17.5), 2, 2);
        }
        break;
    case Icono::recibo: {
        QPainterPath recibo;
        recibo.moveTo(5, 2.5);
        recibo.lineTo(19, 2.5);
        recibo.lineTo(19, 21.5);
        // Four teeth, each 3.5 wide, from x 19 leftwards. The last point is 15.5 - 3 x 3.5 = 5,
        // right under the start, so closeSubpath runs straight up to (5, 2.5).
        for (int i = 0; i < 4; ++i) {
            recibo.lineTo(17.25 - i * 3.5, 19.8);
            recibo.lineTo(15.5 - i * 3.5, 21.5);
        }
        recibo.closeSubpath();
        p.drawPath(recibo);
        for (const qreal y : {7.5, 11.0, 14.5}) p.drawLine(QPointF(8.5, y), QPointF(15.5, y));
        break;
    }
    case Icono::cotizacion:
        p.drawRect(QRectF(4.5, 2.5, 15, 19));
        p.drawLine(QPointF(12, 5.5), QPointF(12, 18.5));
        // The lambda builds an S of three cubic curves, crossed by the vertical line above.
        p.drawPath([] {
            QPainterPath s;
            s.moveTo(15, 8.2);
            s.cubicTo(14, 6.8, 9, 6.8, 9, 9.4);
            s.cubicTo(9, 12.2, 15, 11.4, 15, 14.4);
            s.cubicTo(15, 17.2, 10, 17.2, 9, 15.6);
            return s;
        }());
        break;
    case Icono::formulario:
        p.drawRect(QRectF(4.5, 2.5, 15, 19));
        // Each row has a 3 x 3 box centred on its y and a line to its right.
        for (const qreal y : {7.5, 12.0, 16.5}) {
            p.drawRect(QRectF(7.5, y - 1.5, 3, 3));
            p.drawLine(QPointF(12.5, y), QPointF(16.5, y));
        }
        break;
    case Icono::clip: {
        QPainterPath clip;
        // One open path that doubles back on itself through three arcs of shrinking size.
        clip.moveTo(15.5, 7);
        clip.lineTo(15.5, 16.5);
        clip.arcTo(QRectF(8.5, 13, 7, 7), 0, -180);
        clip.lineTo(8.5, 5.5);
        clip.arcTo(QRectF(8.5, 2, 5, 5), 180, -180);
        clip.lineTo(13.5, 15.5);
        clip.arcTo(QRectF(10.5, 14, 3, 3), 0, -180);
        clip.lineTo(10.5, 7);
        p.drawPath(clip);
        break;
    }
    case Icono::descargar:
        // Arrow down from y 3.5 onto a line at y 20.
        p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(7, 10.5), QPointF(12, 15.5), QPointF(17, 10.5)}));
        p.drawLine(QPointF(4.5, 20), QPointF(19.5, 20));
        break;
    case Icono::compartir:
        // The lines are drawn before the dots, so the filled dots cover the line ends.
        p.drawLine(QPointF(7, 12), QPointF(17, 6));
        p.drawLine(QPointF(7, 12), QPointF(17, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(6, 12), 3, 3);
        p.drawEllipse(QPointF(18, 5.5), 3, 3);
        p.drawEllipse(QPointF(18, 18.5), 3, 3);
        break;
    case Icono::imprimir:
        p.drawRect(QRectF(7, 2.5, 10, 5));
        p.drawRoundedRect(QRectF(2.5, 7.5, 19, 9), 1.5, 1.5);
        // Erases the body where the sheet overlaps it, then draws the sheet's outline, so the
        // body's lower edge does not show through.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(7, 13, 10, 8.5));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(7, 13, 10, 8.5));
        break;
    case Icono::ubicacion: {
        QPainterPath gota;
        gota.moveTo(12, 21.5);
        // Two cubic curves meet at the point (12, 21.5), joined over the top by a half circle 14
        // across.
        gota.cubicTo(QPointF(7.5, 16.5), QPointF(5, 13), QPointF(5, 9.5));
        gota.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
        gota.cubicTo(QPointF(19, 13), QPointF(16.5, 16.5), QPointF(12, 21.5));
        p.drawPath(gota);
        p.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
        break;
    }
    case Icono::ciudad:
        // Three blocks of different heights on a ground line.
        p.drawRect(QRectF(3, 10, 6.5, 10.5));
        p.drawRect(QRectF(9.5, 3.5, 7, 17));
        p.drawRect(QRectF(16.5, 12.5, 4.5, 8));
        p.drawLine(QPointF(1.5, 20.5), QPointF(22.5, 20.5));
        for (const qreal y : {7.5, 11.5, 15.5}) p.drawLine(QPointF(12, y), QPointF(14, y));
        p.drawLine(QPointF(5.5, 14), QPointF(7, 14));
        break;
    case Icono::moto:
        // Two wheels of radius 3.5, joined through a frame and a handlebar.
        p.drawEllipse(QPointF(5.5, 16.5), 3.5, 3.5);
        p.drawEllipse(QPointF(18.5, 16.5), 3.5, 3.5);
        p.drawPolyline(QPolygonF({QPointF(5.5, 16.5), QPointF(9.5, 11), QPointF(15, 11), QPointF(18.5, 16.5)}));
        p.drawPolyline(QPolygonF({QPointF(15, 11), QPointF(13.5, 6.5), QPointF(16.5, 6.5)}));
        p.drawLine(QPointF(8, 9), QPointF(12, 9));
        break;
    case Icono::vehiculo:
        // The wheels are filled discs drawn after the body, overlapping its lower edge.
        p.drawRoundedRect(QRectF(2.5, 11, 19, 6), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(5.5, 11), QPointF(7.5, 6), QPointF(16.5, 6), QPointF(18.5, 11)}));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(7, 19), 2.2, 2.2);
        p.drawEllipse(QPointF(17, 19), 2.2, 2.2);
        break;
    case Icono::laboratorio: {
        QPainterPath frasco;
        // The flask path is left open at the top, and the rim is drawn as its own line.
        frasco.moveTo(9.5, 3);
        frasco.lineTo(9.5, 9.5);
        frasco.lineTo(4.5, 18.8);
        frasco.quadTo(QPointF(3.8, 21), QPointF(6.3, 21));
        frasco.lineTo(17.7, 21);
        frasco.quadTo(QPointF(20.2, 21), QPointF(19.5, 18.8));
        frasco.lineTo(14.5, 9.5);
        frasco.lineTo(14.5, 3);
        p.drawPath(frasco);
        p.drawLine(QPointF(8, 3), QPointF(16, 3));
        p.drawLine(QPointF(7, 15), QPointF(17, 15));
        break;
    }
    case Icono::tareaHecha:
        // A board with a clip rectangle over its top edge and a check mark.
        p.drawRoundedRect(QRectF(4.5, 4, 15, 17.5), 2, 2);
        p.drawRect(QRectF(9, 2.5, 6, 3));
        p.drawPolyline(QPolygonF({QPointF(8.5, 13.5), QPointF(11, 16), QPointF(15.5, 11)}));
        break;
    case Icono::navegacion:
        // Four points: an arrowhead with a notch at the bottom.
        p.drawPolygon(QPolygonF({QPointF(12, 2.5), QPointF(19.5, 21), QPointF(12, 17), QPointF(4.5, 21)}));
        break;
    case Icono::reporteProblema:
        // An octagon with corners cut 5.8 from each edge, holding the same mark as the error icon.
        p.drawPolygon(QPolygonF({QPointF(8.3, 2.5), QPointF(15.7, 2.5), QPointF(21.5, 8.3), QPointF(21.5, 15.7),
                                 QPointF(15.7, 21.5), QPointF(8.3, 21.5), QPointF(2.5, 15.7), QPointF(2.5, 8.3)}));
        p.drawLine(QPointF(12, 7), QPointF(12, 13.2));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(12, 16.6), 1.25, 1.25);
        break;
    case Icono::personaAsignada:
        // The figure moves 2.5 left, with a check mark at its right.
        dibujarPersonaIcono(p, -2.5);
        p.drawPolyline(QPolygonF({QPointF(16.5, 9), QPointF(18.5, 11), QPointF(22, 7)}));
        break;
    case Icono::mas:
        // Two crossing lines, 15 long.
        p.drawLine(QPointF(12, 4.5), QPointF(12, 19.5));
        p.drawLine(QPointF(4.5, 12), QPointF(19.5, 12));
        break;
    case Icono::papelera:
        // A lid line, a handle above it, a tapered body and two slightly slanted lines.
        p.drawLine(QPointF(3.5, 6.5), QPointF(20.5, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        p.drawPolygon(QPolygonF({QPointF(5.5, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18.5, 6.5)}));
        p.drawLine(QPointF(10, 10), QPointF(10.3, 17));
        p.drawLine(QPointF(14, 10), QPointF(13.7, 17));
        break;
    case Icono::analitica:
        // Three bars of different heights on a base line.
        p.drawLine(QPointF(3.5, 20.5), QPointF(20.5, 20.5));
        p.drawRect(QRectF(5.5, 12.5, 3, 8));
        p.drawRect(QRectF(10.5, 6.5, 3, 14));
        p.drawRect(QRectF(15.5, 9.5, 3, 11));
        break;
    case Icono::llave:
    case Icono::herramientas: {
        // The wrench: a handle from bottom left to an open jaw at the top right.
        p.drawLine(QPointF(4.5, 19.5), QPointF(13.2, 10.8));
        QPainterPath boca;
        boca.moveTo(13.2, 10.8);
        // Sweeps 270° clockwise from 225°, leaving a 90° opening as the jaw. arcTo joins the
        // handle's end to the arc's start with a short line.
        boca.arcTo(QRectF(12, 3, 9, 9), 225, -270);
        p.drawPath(boca);
        if (cual == Icono::herramientas) {
            // The screwdriver across it: handle at the top left, blade to the bottom right.
            p.drawLine(QPointF(5, 5), QPointF(8.5, 8.5));
            p.drawLine(QPointF(8.5, 8.5), QPointF(19.5, 19.5));
            p.drawRoundedRect(QRectF(3, 3, 4.5, 4.5), 1, 1);
        }
        break;
    }
    case Icono::menosCirculo:
        // The shared circle with a horizontal line across its middle.
        p.drawEllipse(circulo);
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
        break;
    case Icono::buscarTachado:
        p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        p.drawLine(QPointF(15.3, 15.3), QPointF(21, 21));
        // The slash is drawn straight over the lens, with no gap cut around it as tachar would.
        p.drawLine(QPointF(3.5, 20.5), QPointF(20.5, 3.5));
        break;
    case Icono::arribaAbajo:
        // Two arrows side by side: up on the left, down on the right.
        p.drawLine(QPointF(8, 4.5), QPointF(8, 19.5));
        p.drawPolyline(QPolygonF({QPointF(4, 8.5), QPointF(8, 4.5), QPointF(12, 8.5)}));
        p.drawLine(QPointF(16, 4.5), QPointF(16, 19.5));
        p.drawPolyline(QPolygonF({QPointF(12, 15.5), QPointF(16, 19.5), QPointF(20, 15.5)}));
        break;
    }
}

// Icon engines drawn on demand. QIconEngine's own pixmap() leaves the pixmap uninitialised
// where nothing is painted; these start from a transparent one.
class MotorVectorial : public QIconEngine {
public:
    // Fills with transparency, then calls the subclass's paint. Both subclasses ignore the mode
    // and state, so disabled or selected requests look the same as normal.
    QPixmap pixmap(const QSize& tamano, QIcon::Mode modo, QIcon::State estado) override {
        QPixmap pixmap(tamano);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paint(&p, QRect(QPoint(0, 0), tamano), modo, estado);
        return pixmap;
    }
};

class MotorIcono : public MotorVectorial {
public:
    explicit MotorIcono(Icono cual) : _cual(cual) {}

    void paint(QPainter* pintor, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // Drawn on a layer of its own so that the cut-outs do not erase what lies below.
        const qreal proporcion = pintor->device() ? pintor->device()->devicePixelRatioF() : 1.0;
        // The layer is sized in device pixels: a 24 x 24 rect at ratio 2 gives 48 x 48. Setting
        // its ratio keeps the drawing coordinates logical.
        QImage capa(rect.size() * proporcion, QImage::Format_ARGB32_Premultiplied);
        capa.setDevicePixelRatio(proporcion);
        capa.fill(Qt::transparent);
        {
            QPainter p(&capa);
            p.setRenderHint(QPainter::Antialiasing);
            // Scales to the shorter side and centres on the longer one. For a 32 x 24 rect: lado
            // 24, shifted 4 to the right, scale 1.0.
            const qreal lado = qMin(rect.width(), rect.height());
            p.translate((rect.width() - lado) / 2.0, (rect.height() - lado) / 2.0);
            p.scale(lado / 24.0, lado / 24.0);
            // The inner scope ends this painter before the layer is drawn; an image must not be
            // drawn while a painter is still active on it.
            dibujar(p, _cual);
        }
        // The layer's logical size equals `rect`, so it is placed without stretching.
        pintor->drawImage(rect, capa);
    }

    // The icon is fully described by its enum value, so a copy needs nothing else.
    QIconEngine* clone() const override { return new MotorIcono(_cual); }

private:
    Icono _cual;
};

class MotorTenido : public MotorVectorial {
public:
    MotorTenido(const QIcon& base, const QColor& color) : _base(base), _color(color) {}

    void paint(QPainter* pintor, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const qreal proporcion = pintor->device() ? pintor->device()->devicePixelRatioF() : 1.0;
        // Integer centring, so an odd leftover rounds down. For 33 x 24: lado 24, shifted 4.
        const int lado = qMin(rect.width(), rect.height());
        // The tinted pixmap is rebuilt on every paint; nothing is cached.
        pintor->drawPixmap(rect.topLeft() + QPoint((rect.width() - lado) / 2, (rect.height() - lado) / 2),
                           pixmapTenido(_base, lado, _color, proporcion));
    }

    QIconEngine* clone() const override { return new MotorTenido(_base, _color); }

private:
    QIcon _base;
    QColor _color;
};

}  // namespace

// The QIcon takes ownership of the new engine.
QIcon icono(Icono cual) { return QIcon(new MotorIcono(cual)); }

QIcon iconoTenido(const QIcon& base, const QColor& color) { return QIcon(new MotorTenido(base, color)); }

QPixmap pixmapTenido(const QIcon& icono, int tamano, const QColor& color, qreal proporcion) {
    // Sized in device pixels, while painting below uses logical coordinates because of the
    // pixmap's ratio.
    QPixmap pixmap(QSize(tamano, tamano) * proporcion);
    pixmap.setDevicePixelRatio(proporcion);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    icono.paint(&p, QRect(0, 0, tamano, tamano));
    // SourceIn keeps the alpha of what the icon painted and replaces its colour. Transparent areas
    // stay transparent, and an edge pixel at 40% alpha becomes `color` at 40% (further scaled by
    // the colour's own alpha).
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(0, 0, tamano, tamano), color);
    return pixmap;
}

}  // namespace korvan
