/*
 * Draws a white rounded box with a shadow, optionally with a coloured band on its left, and
 * reserves the shadow's space through its layout margins. caja subtracts those same shadow
 * margins, so the painted box and the placed children line up.
 */
#include "widgets/tarjeta.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvan {

Tarjeta::Tarjeta(QWidget* padre) : Tarjeta(18, sombraDeElevacion(3), 16, padre) {}

Tarjeta::Tarjeta(qreal radio, const Sombra& sombra, int relleno, QWidget* padre)
    : QWidget(padre), _radio(radio), _sombra(sombra) {
    const MargenSombra m = margenDeSombra(sombra);
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setSpacing(0);
    // Each side gets its shadow margin plus relleno: with a left shadow margin of 10 and relleno
    // 16, children start 26 in from the left edge.
    disposicion->setContentsMargins(m.izquierda + relleno, m.arriba + relleno, m.derecha + relleno,
                                    m.abajo + relleno);
}

void Tarjeta::establecerBordeIzquierdo(const QColor& color, int ancho) {
    _colorBorde = color;
    _anchoBorde = ancho;
    update();
}

QRectF Tarjeta::caja() const {
    const MargenSombra m = margenDeSombra(_sombra);
    return QRectF(rect()).adjusted(m.izquierda, m.arriba, -m.derecha, -m.abajo);
}

void Tarjeta::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF c = caja();
    pintarCaja(p, c, _radio, Qt::white, _sombra);
    if (_anchoBorde > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath contorno;
        contorno.addRoundedRect(c, _radio, _radio);
        // Clipping to the outline rounds the band's ends to match the box's left corners.
        p.setClipPath(contorno);
        p.fillRect(QRectF(c.left(), c.top(), _anchoBorde, c.height()), _colorBorde);
    }
}

}  // namespace korvan
