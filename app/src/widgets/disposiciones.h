#pragma once

// Layouts of the shared parts: items flowing in lines that wrap, and the KPI grid whose number
// of columns follows the available width.

#include <QLayout>
#include <QList>

namespace korvan {

// Items side by side in their preferred sizes, wrapping to a new line when the next one does
// not fit; lines are packed towards the start or the end side.
class DisposicionFlujo : public QLayout {
public:
    DisposicionFlujo(Qt::Alignment alineacion, int espacio, QWidget* padre = nullptr);
    ~DisposicionFlujo() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem* itemAt(int indice) const override;
    QLayoutItem* takeAt(int indice) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int colocar(const QRect& rect, bool aplicar) const;

    QList<QLayoutItem*> _items;
    Qt::Alignment _alineacion;
    int _espacio;
};

// Equal columns (their number chosen from the width, see `columnasPara`) 12 apart; items flow
// from left to right and wrap, rows 12 apart, each row as high as its highest item.
class DisposicionRejilla : public QLayout {
public:
    static constexpr int kEspacio = 12;

    explicit DisposicionRejilla(QWidget* padre = nullptr);
    ~DisposicionRejilla() override;

    // 4 columns above 1100 of width, 3 above 760, 2 above 480, else 1.
    static int columnasPara(qreal ancho);
    // Width of each item at `ancho`.
    static qreal anchoItem(qreal ancho);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem* itemAt(int indice) const override;
    QLayoutItem* takeAt(int indice) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int colocar(const QRect& rect, bool aplicar) const;

    QList<QLayoutItem*> _items;
};

}  // namespace korvan
