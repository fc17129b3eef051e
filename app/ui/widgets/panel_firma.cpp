/*
 * Records left-button drags as strokes, one polygon per press with points appended on each move
 * until release. It draws them clipped inside a grey-framed white rounded area. The same drawing
 * routine serves the screen and the PNG export, so the pen set by establecerPluma shows in both.
 * cambiado fires when a stroke starts and when the pad is cleared, not on each move.
 */
#include "widgets/panel_firma.h"

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvan {

namespace {
constexpr qreal kGrosorFirma = 3;
constexpr qreal kRadioFirma = 12;
}  // namespace

PanelFirma::PanelFirma(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("panelFirma"));
    setAccessibleName(QStringLiteral("Área de firma"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Height stays at kAlto (250) while width follows the layout.
    setFixedHeight(kAlto);
}

void PanelFirma::limpiar() {
    _trazos.clear();
    _trazando = false;
    update();
    emit cambiado();
}

void PanelFirma::establecerPluma(Qt::PenCapStyle extremos, Qt::PenJoinStyle uniones) {
    _extremos = extremos;
    _uniones = uniones;
    update();
}

void PanelFirma::dibujarTrazos(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, kGrosorFirma, Qt::SolidLine, _extremos, _uniones));
    for (const QPolygonF& trazo : _trazos) {
        // isNull holds only when width and height are both zero, so a purely horizontal or
        // vertical stroke still draws as a polyline.
        if (trazo.boundingRect().isNull()) {
            // A tap (one point, or the same point again) leaves a dot.
            p.setBrush(Qt::black);
            // The dot's diameter equals the pen width: radius 3 / 2 = 1.5.
            p.drawEllipse(trazo.front(), kGrosorFirma / 2, kGrosorFirma / 2);
            p.setBrush(Qt::NoBrush);
        } else {
            p.drawPolyline(trazo);
        }
    }
}

void PanelFirma::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-wide border falls on whole pixels inside the widget.
    const QRectF marco = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0xBDBDBD), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(marco, kRadioFirma, kRadioFirma);
    QPainterPath recorte;
    recorte.addRoundedRect(marco, kRadioFirma, kRadioFirma);
    // Strokes reaching the edge are cut at the rounded corners instead of spilling past the frame.
    p.setClipPath(recorte);
    dibujarTrazos(p);
}

void PanelFirma::mousePressEvent(QMouseEvent* evento) {
    if (evento->button() != Qt::LeftButton) return;
    _trazando = true;
    _trazos.push_back(QPolygonF{evento->position()});
    update();
    emit cambiado();
}

void PanelFirma::mouseMoveEvent(QMouseEvent* evento) {
    // Moves with no left press in progress are ignored, and the empty check guards back().
    if (!_trazando || _trazos.empty()) return;
    _trazos.back() << evento->position();
    update();
}

void PanelFirma::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton) _trazando = false;
}

QByteArray PanelFirma::exportarPng() const {
    if (_trazos.empty()) return {};
    // expandedTo keeps a zero-sized pad from producing a null image.
    QImage imagen(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    imagen.fill(Qt::white);
    {
        QPainter p(&imagen);
        dibujarTrazos(p);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An encoding failure returns empty bytes, the same as an empty pad.
    if (!imagen.save(&buffer, "PNG")) return {};
    return png;
}

}  // namespace korvan
