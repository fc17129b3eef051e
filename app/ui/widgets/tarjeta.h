#pragma once

#include "theme.h"

#include <QColor>
#include <QWidget>

namespace korvan {

// A white rounded box with a shadow. Its layout's margins are the space kept for the shadow
// plus the inner spacing, so that children sit inside the box.
class Tarjeta : public QWidget {
    Q_OBJECT
public:
    // The theme's card: corner radius 18, elevation 3.
    explicit Tarjeta(QWidget* padre = nullptr);
    Tarjeta(qreal radio, const Sombra& sombra, int relleno, QWidget* padre = nullptr);

    // A band of `ancho` in `color` along the left side, inside the rounded outline.
    void establecerBordeIzquierdo(const QColor& color, int ancho);
    // The rounded box without the space of the shadow, in the widget's coordinates.
    QRectF caja() const;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    qreal _radio;
    Sombra _sombra;
    QColor _colorBorde;
    int _anchoBorde = 0;
};

}  // namespace korvan
