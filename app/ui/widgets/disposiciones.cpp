/*
 * Custom QLayouts that place their items themselves. DisposicionColocada keeps the items and
 * routes both setGeometry and heightForWidth through its subclass's colocar(rect, aplicar), which
 * returns the height used and moves items only when aplicar is true, so measuring and placing
 * follow the same arithmetic. DisposicionFlujo wraps items at their size hints into lines, like
 * words; DisposicionRejilla sets them in one to four equal columns chosen by width, each row as
 * high as its tallest item. Both skip hidden items when placing.
 */
#include "widgets/disposiciones.h"

#include <QWidget>

#include <cmath>

namespace korvan {

namespace {

// Height of an item at a given width.
int altoItem(const QLayoutItem* item, int ancho) {
    return item->hasHeightForWidth() ? item->heightForWidth(ancho) : item->sizeHint().height();
}

}  // namespace

// --- DisposicionColocada ---

DisposicionColocada::~DisposicionColocada() { qDeleteAll(_items); }

void DisposicionColocada::addItem(QLayoutItem* item) { _items.append(item); }

// value() gives nullptr past the end, which is how QLayout's iteration over itemAt knows to stop.
QLayoutItem* DisposicionColocada::itemAt(int indice) const { return _items.value(indice); }

QLayoutItem* DisposicionColocada::takeAt(int indice) {
    // The taken item belongs to the caller; out of range gives nullptr.
    return indice >= 0 && indice < _items.size() ? _items.takeAt(indice) : nullptr;
}

// Measures with a zero-height rect and moves nothing.
int DisposicionColocada::heightForWidth(int ancho) const { return colocar(QRect(0, 0, ancho, 0), false); }

void DisposicionColocada::setGeometry(const QRect& rect) {
    // The base call comes first so geometry() already reports the new rect.
    QLayout::setGeometry(rect);
    colocar(rect, true);
}

// --- DisposicionFlujo ---

DisposicionFlujo::DisposicionFlujo(Qt::Alignment alineacion, int espacio, QWidget* padre)
    : DisposicionColocada(padre), _alineacion(alineacion), _espacio(espacio) {
    setContentsMargins(0, 0, 0, 0);
}

// The hint is every visible item on a single line: widths 50 and 70 with a gap of 8 give 128.
QSize DisposicionFlujo::sizeHint() const {
    int ancho = 0;
    int alto = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        ancho += item->sizeHint().width() + (ancho > 0 ? _espacio : 0);
        alto = qMax(alto, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(ancho + m.left() + m.right(), alto + m.top() + m.bottom());
}

QSize DisposicionFlujo::minimumSize() const {
    QSize minimo;
    for (const QLayoutItem* item : _items) minimo = minimo.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return minimo + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int DisposicionFlujo::colocar(const QRect& rect, bool aplicar) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Split into lines first, then place each line from the chosen side.
    QList<QList<QLayoutItem*>> lineas(1);
    int usado = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        const int ancho = item->sizeHint().width();
        // An item opens a new line only when the current one already holds something, so an item
        // wider than the area still gets a line of its own. Area 200, gap 8, widths 90, 90, 30:
        // 90, then 188, then 226 > 200 starts line two.
        if (!lineas.last().isEmpty() && usado + _espacio + ancho > area.width()) {
            lineas.append(QList<QLayoutItem*>());
            usado = 0;
        }
        usado += (lineas.last().isEmpty() ? 0 : _espacio) + ancho;
        lineas.last().append(item);
    }
    int y = area.top();
    for (const auto& linea : lineas) {
        if (linea.isEmpty()) continue;
        // Starting at minus one gap cancels the gap counted after the last item.
        int anchoLinea = -_espacio;
        int altoLinea = 0;
        for (const QLayoutItem* item : linea) {
            anchoLinea += item->sizeHint().width() + _espacio;
            altoLinea = qMax(altoLinea, item->sizeHint().height());
        }
        // QRect::right() is left + width - 1, hence the + 1; any alignment without AlignRight
        // places from the left.
        int x = (_alineacion & Qt::AlignRight) ? area.right() + 1 - anchoLinea : area.left();
        for (QLayoutItem* item : linea) {
            const QSize tamano = item->sizeHint();
            // Shorter items are centred vertically within their line.
            if (aplicar) item->setGeometry(QRect(QPoint(x, y + (altoLinea - tamano.height()) / 2), tamano));
            x += tamano.width() + _espacio;
        }
        y += altoLinea + _espacio;
    }
    // Drops the gap after the last line; with no visible items the height is just the margins.
    const int alto = y > area.top() ? y - _espacio - area.top() : 0;
    return alto + contentsMargins().top() + contentsMargins().bottom();
}

// --- DisposicionRejilla ---

DisposicionRejilla::DisposicionRejilla(QWidget* padre) : DisposicionColocada(padre) { setContentsMargins(0, 0, 0, 0); }

// Example: 900 gives 3 columns, exactly 480 gives 1.
int DisposicionRejilla::columnasPara(qreal ancho) {
    if (ancho > 1100) return 4;
    if (ancho > 760) return 3;
    if (ancho > 480) return 2;
    return 1;
}

qreal DisposicionRejilla::anchoItem(qreal ancho) {
    const int n = columnasPara(ancho);
    // Example with width 900: three cells of (900 - 2 * kEspacio) / 3 each.
    return (ancho - (n - 1) * kEspacio) / n;
}

QSize DisposicionRejilla::sizeHint() const {
    int ancho = 0;
    for (const QLayoutItem* item : _items) ancho = qMax(ancho, item->sizeHint().width());
    const QMargins m = contentsMargins();
    const int total = ancho + m.left() + m.right();
    // Width is the widest item's hint; the height is measured at that width.
    return QSize(total, heightForWidth(total));
}

QSize DisposicionRejilla::minimumSize() const {
    int ancho = 0;
    for (const QLayoutItem* item : _items) ancho = qMax(ancho, item->minimumSize().width());
    const QMargins m = contentsMargins();
    // Height 0 here, since the real height comes from heightForWidth.
    return QSize(ancho + m.left() + m.right(), 0);
}

int DisposicionRejilla::colocar(const QRect& rect, bool aplicar) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columnas = columnasPara(area.width());
    const qreal anchoCelda = anchoItem(area.width());
    int y = area.top();
    QList<QLayoutItem*> visibles;
    for (QLayoutItem* item : _items) {
        if (!item->isEmpty()) visibles.append(item);
    }
    for (qsizetype inicio = 0; inicio < visibles.size(); inicio += columnas) {
        const auto fila = visibles.mid(inicio, columnas);
        int altoFila = 0;
        // Row height is the tallest item at the floored cell width.
        for (const QLayoutItem* item : fila) altoFila = qMax(altoFila, altoItem(item, qFloor(anchoCelda)));
        for (qsizetype c = 0; c < fila.size(); ++c) {
            // When only measuring, rows are still summed but nothing is moved.
            if (!aplicar) break;
            // Edges are rounded from the exact positions so that the columns stay equal.
            const qreal izquierda = area.left() + c * (anchoCelda + kEspacio);
            const int x0 = qRound(izquierda);
            const int x1 = qRound(izquierda + anchoCelda);
            // Example with a gap of 16 and width 900: cells of 289.33 give columns 0–289, 305–595
            // and 611–900.
            fila[c]->setGeometry(QRect(x0, y, x1 - x0, altoFila));
        }
        y += altoFila + kEspacio;
    }
    // Removes the gap after the last row; no visible items gives 0.
    const int alto = visibles.isEmpty() ? 0 : y - kEspacio - area.top();
    return alto + contentsMargins().top() + contentsMargins().bottom();
}

}  // namespace korvan
