#pragma once

// The parts of the dashboard: its counter cards, the notification bell, and the grid that lays
// the cards out.

#include "widgets/disposiciones.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

namespace korvan {

// One counter card.
struct DashboardItem {
    QString titulo;
    QString valor;
    QIcon icono;
    QColor color;
    // Run on a tap; without it the card does not react.
    std::function<void()> alTocar{};
};

// A card of elevation 5 whose whole surface reacts to a tap: a circle tinted with the item's
// colour holding its icon, the value in that colour (one line) and the title (at most two lines),
// centred. Compact (windows narrower than 600) or large; the content shrinks to fit the card
// when it is larger and never grows.
class DashboardCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit DashboardCard(DashboardItem item, QWidget* padre = nullptr);

    const DashboardItem& item() const { return _item; }
    void establecerItem(DashboardItem item);
    bool compacta() const { return _compacta; }
    void establecerCompacta(bool compacta);

    QSize sizeHint() const override { return {220, 176}; }
    QSize minimumSizeHint() const override { return {60, 60}; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    DashboardItem _item;
    bool _compacta = false;
};

// The circular notification bell with the number of unread notifications in a red badge when
// there is any.
class CampanaNotificaciones : public QAbstractButton {
    Q_OBJECT
public:
    explicit CampanaNotificaciones(QWidget* padre = nullptr);
    int noLeidas() const { return _noLeidas; }
    void establecerNoLeidas(int noLeidas);
    // Whether the red badge is drawn.
    bool conInsignia() const { return _noLeidas > 0; }

    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    int _noLeidas = 0;
};

// The cards in equal columns 12 apart, each as high as its width divided by the proportion.
class DisposicionTablero : public DisposicionColocada {
public:
    static constexpr int kEspacio = 12;

    explicit DisposicionTablero(QWidget* padre = nullptr);
    void establecerForma(int columnas, qreal proporcion);
    int columnas() const { return _columnas; }

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int colocar(const QRect& rect, bool aplicar) const override;

    int _columnas = 3;
    qreal _proporcion = 1.25;
};

}  // namespace korvan
