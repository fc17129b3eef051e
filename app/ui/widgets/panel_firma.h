#pragma once

// The signature pad: a white drawing area framed in grey with curved corners, on which the
// mouse, a pen or a finger draws strokes with a black pen 3 units wide (round ends and joins
// unless told otherwise); a single point leaves a dot. The strokes are exported as a PNG image
// of the area on white.

#include <QByteArray>
#include <QPolygonF>
#include <QWidget>

class QPainter;

#include <vector>

namespace korvan {

class PanelFirma : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAncho = 500;
    static constexpr int kAlto = 250;

    explicit PanelFirma(QWidget* padre = nullptr);

    bool vacio() const { return _trazos.empty(); }
    void limpiar();
    const std::vector<QPolygonF>& trazos() const { return _trazos; }
    // The strokes drawn on white at the pad's size, as PNG bytes; empty when nothing is drawn.
    QByteArray exportarPng() const;
    // The pen's ends and joins, on screen and in every drawing of the strokes.
    void establecerPluma(Qt::PenCapStyle extremos, Qt::PenJoinStyle uniones);
    // Draws the strokes with the pad's pen on `p`, in the pad's coordinates.
    void dibujarTrazos(QPainter& p) const;

    QSize sizeHint() const override { return QSize(kAncho, kAlto); }
    QSize minimumSizeHint() const override { return QSize(200, 120); }

signals:
    void cambiado();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    std::vector<QPolygonF> _trazos;
    bool _trazando = false;
    Qt::PenCapStyle _extremos = Qt::RoundCap;
    Qt::PenJoinStyle _uniones = Qt::RoundJoin;
};

}  // namespace korvan
