#pragma once

// Layouts of the shared parts: items flowing in lines that wrap, and the KPI grid whose number
// of columns follows the available width.

#include <QLayout>
#include <QList>

namespace korvan {

// A layout that owns its items and places them with one routine that also measures: the
// height for a width is the height that placing would use.
class DisposicionColocada : public QLayout {
public:
    using QLayout::QLayout;
    ~DisposicionColocada() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem* itemAt(int indice) const override;
    QLayoutItem* takeAt(int indice) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    void setGeometry(const QRect& rect) override;

protected:
    // Places the items inside `rect` when `aplicar`; returns the height used, margins included.
    virtual int colocar(const QRect& rect, bool aplicar) const = 0;

    QList<QLayoutItem*> _items;
};

// Items side by side in their preferred sizes, wrapping to a new line when the next one does
// not fit; lines are packed towards the start or the end side.
class DisposicionFlujo : public DisposicionColocada {
public:
    DisposicionFlujo(Qt::Alignment alineacion, int espacio, QWidget* padre = nullptr);

    Qt::Orientations expandingDirections() const override { return {}; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int colocar(const QRect& rect, bool aplicar) const override;

    Qt::Alignment _alineacion;
    int _espacio;
};

// Equal columns (their number chosen from the width, see `columnasPara`) 12 apart; items flow
// from left to right and wrap, rows 12 apart, each row as high as its highest item.
class DisposicionRejilla : public DisposicionColocada {
public:
    static constexpr int kEspacio = 12;

    explicit DisposicionRejilla(QWidget* padre = nullptr);

    // 4 columns above 1100 of width, 3 above 760, 2 above 480, else 1.
    static int columnasPara(qreal ancho);
    // Width of each item at `ancho`.
    static qreal anchoItem(qreal ancho);

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int colocar(const QRect& rect, bool aplicar) const override;
};

}  // namespace korvan
