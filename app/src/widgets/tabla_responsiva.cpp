/*
 * Shows rows of data either as a grid table inside a card or, below a minimum width, as a stack of
 * one card per row. The content is rebuilt whenever the width crosses that threshold. Each rebuild
 * deletes the old content and asks the Datos callbacks again for every cell and action widget. In
 * the table form, CuerpoTabla paints the heading band, the hovered row and the dividers behind a
 * QGridLayout and maps clicks to row numbers, and DesplazamientoHorizontal scrolls a table too
 * wide for its space. Taps from either form go through tocar, which runs the callback later from
 * the event loop.
 */
#include "widgets/tabla_responsiva.h"

#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/disposiciones.h"
#include "widgets/tarjeta.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace {

// Card corner radius, minimum heights of the heading and data rows, side margins and column gap in
// the table, padding inside each row card, gap between cards, and the width of field titles in the
// card form.
constexpr int kRadioTarjeta = 12;
constexpr int kAltoEncabezado = 56;
constexpr int kAltoFila = 48;
constexpr int kMargenHorizontal = 24;
constexpr int kEspacioColumnas = 32;
constexpr int kRellenoTarjeta = 14;
constexpr int kEspacioEntreTarjetas = 10;
constexpr int kAnchoTituloLinea = 120;

QFont fuenteResuelta(int tamano, bool negrita) {
    // Only size and weight are set, so the family comes from the application font.
    QFont f;
    f.setPixelSize(tamano);
    if (negrita) f.setBold(true);
    return f;
}

// The rows of the table form: paints the heading band, the dividers and the hovered row, and
// turns a click on a row into a tap.
class CuerpoTabla : public QWidget {
public:
    CuerpoTabla(const Tarjeta* tarjeta, std::function<void(int)> alTocar)
        : _tarjeta(tarjeta), _alTocar(std::move(alTocar)), _rejilla(new QGridLayout(this)) {
        _rejilla->setContentsMargins(kMargenHorizontal, 0, kMargenHorizontal, 0);
        _rejilla->setHorizontalSpacing(kEspacioColumnas);
        _rejilla->setVerticalSpacing(0);
        if (_alTocar) {
            // Hover tracking and the hand cursor are turned on only when rows can be tapped.
            setMouseTracking(true);
            setCursor(Qt::PointingHandCursor);
        }
    }

    QGridLayout* rejilla() const { return _rejilla; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (_rejilla->rowCount() == 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Clipped to the rounded outline of the card around the scrolling area.
        QPainterPath contorno;
        // The card's box is moved into this widget's coordinates by subtracting this widget's
        // offset inside the card, so even while scrolled sideways the painting stays within the
        // card's rounded corners.
        contorno.addRoundedRect(_tarjeta->caja().translated(-mapTo(_tarjeta, QPoint(0, 0))), kRadioTarjeta, kRadioTarjeta);
        p.setClipPath(contorno);
        // The heading band spans the full width, from the top down to the bottom of grid row 0.
        const QRect encabezado(0, 0, width(), filaRect(0).bottom() + 1);
        p.fillRect(encabezado, conOpacidad(QColor(colores::azulOscuro), 0.06));
        // Only data rows (above 0) get the hover tint, so the heading band is never highlighted.
        if (_filaSobre > 0) p.fillRect(QRect(0, filaRect(_filaSobre).top(), width(), filaRect(_filaSobre).height()),
                                       conOpacidad(QColor(colores::azulOscuro), 0.04));
        p.setPen(QPen(QColor(0xE0E0E0), 1));
        // A divider goes under each row except the last; the half pixel places the 1-pixel line on
        // pixel centres.
        for (int fila = 0; fila < _rejilla->rowCount() - 1; ++fila) {
            const qreal y = filaRect(fila).bottom() + 0.5;
            p.drawLine(QPointF(0, y), QPointF(width(), y));
        }
    }

    void mousePressEvent(QMouseEvent* evento) override {
        _filaPulsada = _alTocar ? filaEn(evento->position().toPoint()) : -1;
        // The press is accepted only on a data row when taps are enabled; otherwise it goes on to
        // the parent, and no release arrives here.
        evento->setAccepted(_filaPulsada > 0);
    }

    void mouseReleaseEvent(QMouseEvent* evento) override {
        const int fila = filaEn(evento->position().toPoint());
        // A tap needs press and release on the same data row; subtracting 1 skips the heading, so
        // grid row 3 reports data row 2.
        if (fila > 0 && fila == _filaPulsada) _alTocar(fila - 1);
        _filaPulsada = -1;
    }

    void mouseMoveEvent(QMouseEvent* evento) override {
        const int fila = filaEn(evento->position().toPoint());
        if (fila != _filaSobre) {
            _filaSobre = fila;
            update();
        }
        QWidget::mouseMoveEvent(evento);
    }

    void leaveEvent(QEvent*) override {
        _filaSobre = -1;
        update();
    }

private:
    QRect filaRect(int fila) const {
        // The union of the row's cells over every column gives its top and bottom.
        QRect r;
        // Uniting every column's cell gives the row's full vertical extent even when some cells
        // are empty.
        for (int c = 0; c < _rejilla->columnCount(); ++c) r |= _rejilla->cellRect(fila, c);
        return r;
    }

    // The grid row under a point: 0 is the heading row, -1 none.
    int filaEn(const QPoint& punto) const {
        // Rows are scanned from the top, and a point in a gap between rows returns -1.
        for (int fila = 0; fila < _rejilla->rowCount(); ++fila) {
            const QRect r = filaRect(fila);
            if (punto.y() >= r.top() && punto.y() <= r.bottom()) return fila;
        }
        return -1;
    }

    const Tarjeta* _tarjeta;
    std::function<void(int)> _alTocar;
    QGridLayout* _rejilla;
    int _filaPulsada = -1;
    int _filaSobre = -1;
};

// Scrolls its content sideways only; as high as the content plus the scroll bar when the
// content is wider than the space.
class DesplazamientoHorizontal : public QScrollArea {
public:
    explicit DesplazamientoHorizontal(QWidget* contenido) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Both backgrounds stay unfilled so the card painted behind the table shows through.
        viewport()->setAutoFillBackground(false);
        contenido->setAutoFillBackground(false);
        setWidget(contenido);
        // Horizontally it takes all the space offered; vertically it takes exactly what
        // heightForWidth gives.
        QSizePolicy politica(QSizePolicy::Expanding, QSizePolicy::Fixed);
        politica.setHeightForWidth(true);
        setSizePolicy(politica);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override {
        // The scroll bar's height is added only when the content's minimum width is above the
        // width offered: content needing 700 at a width of 500 gets the bar's height added.
        const int barra = widget()->minimumSizeHint().width() > ancho ? horizontalScrollBar()->sizeHint().height() : 0;
        return widget()->sizeHint().height() + barra;
    }
    // The height follows the current width: the layout asks again after every resize.
    QSize sizeHint() const override {
        return QSize(widget()->sizeHint().width(), heightForWidth(width()));
    }
    // Minimum width 0 lets the table shrink below its content and scroll instead.
    QSize minimumSizeHint() const override { return QSize(0, widget()->sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* evento) override {
        QScrollArea::resizeEvent(evento);
        // Whether the scroll bar is needed changes with the width.
        if (heightForWidth(evento->size().width()) != evento->size().height()) updateGeometry();
    }
};

// One row of the card form: reacts to a tap when the table has a tap action.
class TarjetaFila : public Tarjeta {
public:
    TarjetaFila(std::function<void()> alTocar)
        : Tarjeta(kRadioTarjeta, sombraDeElevacion(1), kRellenoTarjeta), _alTocar(std::move(alTocar)) {
        if (_alTocar) setCursor(Qt::PointingHandCursor);
    }

protected:
    // Accepting the press only with an action is what makes the release come back to this card.
    void mousePressEvent(QMouseEvent* evento) override { evento->setAccepted(static_cast<bool>(_alTocar)); }
    void mouseReleaseEvent(QMouseEvent* evento) override {
        // The tap fires only if the release is still inside the card's box, so dragging off the
        // card cancels it.
        if (_alTocar && caja().contains(evento->position())) _alTocar();
    }

private:
    std::function<void()> _alTocar;
};

}  // namespace

QLabel* celdaTexto(const QString& texto) {
    auto* etiqueta = new QLabel;
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->setText(texto);
    return etiqueta;
}

TablaResponsivaBase::TablaResponsivaBase(Datos datos, QWidget* padre)
    : QWidget(padre), _datos(std::move(datos)), _disposicion(new QVBoxLayout(this)) {
    // No content exists until the first resize, which picks the form from the real width.
    _disposicion->setContentsMargins(0, 0, 0, 0);
    _disposicion->setSpacing(0);
}

void TablaResponsivaBase::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Widths at or above anchoMinimo give the table: with anchoMinimo 600, 600 gives the table and
    // 599 the cards.
    const Forma forma = evento->size().width() >= _datos.anchoMinimo ? Forma::tabla : Forma::tarjetas;
    // Resizing within the same form keeps the existing widgets; only the first resize or a change
    // of form rebuilds.
    if (!_contenido || forma != _forma) construir(forma);
}

void TablaResponsivaBase::construir(Forma forma) {
    _forma = forma;
    // Deleting the old content deletes its cell and action widgets, so the callbacks must hand out
    // new widgets on every build.
    delete _contenido;
    if (_datos.titulos.isEmpty()) return;  // a table needs at least one column
    _contenido = forma == Forma::tabla ? construirTabla() : construirTarjetas();
    _disposicion->addWidget(_contenido);
}

void TablaResponsivaBase::tocar(int fila) {
    // Run after the event that caused it: the action may replace or remove this table.
    QTimer::singleShot(0, this, [this, fila] { _datos.alTocar(fila); });
}

QWidget* TablaResponsivaBase::construirTabla() {
    // The card has no padding, so the heading band and dividers reach its edges.
    auto* tarjeta = new Tarjeta(kRadioTarjeta, sombraDeElevacion(1), 0);
    tarjeta->setObjectName(QStringLiteral("formaTabla"));
    std::function<void(int)> alTocar;
    // With no tap action the body gets an empty function, which turns off hover, the hand cursor
    // and clicks.
    if (_datos.alTocar) alTocar = [this](int fila) { tocar(fila); };
    auto* cuerpo = new CuerpoTabla(tarjeta, alTocar);
    QGridLayout* rejilla = cuerpo->rejilla();

    QStringList titulos = _datos.titulos;
    // The Acciones heading is an extra last column, added only when actions are provided.
    if (_datos.acciones) titulos << QStringLiteral("Acciones");
    const QColor azul(colores::azulOscuro);
    for (int c = 0; c < titulos.size(); ++c) {
        auto* titulo = etiquetaTexto(titulos[c], fuente(14, QFont::Bold), azul);
        titulo->setObjectName(QStringLiteral("encabezadoTabla"));
        rejilla->addWidget(titulo, 0, c, Qt::AlignLeft | Qt::AlignVCenter);
        // Equal stretch shares the extra width evenly among all columns.
        rejilla->setColumnStretch(c, 1);
    }
    rejilla->setRowMinimumHeight(0, kAltoEncabezado);
    for (int f = 0; f < _datos.filas; ++f) {
        for (int c = 0; c < _datos.titulos.size(); ++c) {
            // Data sits in grid row f + 1 because row 0 holds the headings.
            rejilla->addWidget(_datos.celda(c, f), f + 1, c, Qt::AlignLeft | Qt::AlignVCenter);
        }
        if (_datos.acciones) {
            auto* acciones = new QWidget;
            auto* fila = new QHBoxLayout(acciones);
            fila->setContentsMargins(0, 0, 0, 0);
            fila->setSpacing(4);
            for (QWidget* accion : _datos.acciones(f)) fila->addWidget(accion);
            // The actions go in the column just after the data columns, under the Acciones
            // heading.
            rejilla->addWidget(acciones, f + 1, static_cast<int>(_datos.titulos.size()), Qt::AlignLeft | Qt::AlignVCenter);
        }
        rejilla->setRowMinimumHeight(f + 1, kAltoFila);
    }
    // The body goes inside a sideways scroller, so a table wider than the card scrolls instead of
    // overflowing.
    tarjeta->layout()->addWidget(new DesplazamientoHorizontal(cuerpo));
    return tarjeta;
}

QWidget* TablaResponsivaBase::construirTarjetas() {
    auto* pila = new QWidget;
    pila->setObjectName(QStringLiteral("formaTarjetas"));
    auto* disposicion = new QVBoxLayout(pila);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(kEspacioEntreTarjetas);
    for (int f = 0; f < _datos.filas; ++f) {
        std::function<void()> alTocar;
        if (_datos.alTocar) alTocar = [this, f] { tocar(f); };
        auto* tarjeta = new TarjetaFila(alTocar);
        auto* interior = static_cast<QVBoxLayout*>(tarjeta->layout());

        // Column 0 becomes the card's bold heading, and the loop below starts at column 1.
        QWidget* encabezado = _datos.celda(0, f);
        encabezado->setFont(fuenteResuelta(15, true));
        if (auto* etiqueta = qobject_cast<QLabel*>(encabezado)) etiqueta->setWordWrap(true);
        interior->addWidget(encabezado);
        interior->addSpacing(8);

        for (int c = 1; c < _datos.titulos.size(); ++c) {
            auto* linea = new QHBoxLayout;
            linea->setContentsMargins(0, 3, 0, 3);
            linea->setSpacing(0);
            auto* titulo = etiquetaTexto(_datos.titulos[c], fuente(12), QColor(colores::grisTexto));
            titulo->setWordWrap(true);
            // Field titles have a fixed width, so every value in a card starts at the same x.
            titulo->setFixedWidth(kAnchoTituloLinea);
            linea->addWidget(titulo, 0, Qt::AlignTop);
            QWidget* celda = _datos.celda(c, f);
            // A text wraps in the rest of the width; any other control keeps its size at the left.
            auto* etiqueta = qobject_cast<QLabel*>(celda);
            if (etiqueta) etiqueta->setWordWrap(true);
            linea->addWidget(celda, 1, etiqueta ? Qt::AlignTop : Qt::AlignTop | Qt::AlignLeft);
            interior->addLayout(linea);
        }

        if (_datos.acciones) {
            auto* separador = new QFrame;
            separador->setFrameShape(QFrame::HLine);
            separador->setFixedHeight(18);
            separador->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            interior->addWidget(separador);
            // Actions are aligned to the right and wrap onto more lines when the card is too
            // narrow for them.
            auto* flujo = new DisposicionFlujo(Qt::AlignRight, 4);
            for (QWidget* accion : _datos.acciones(f)) flujo->addWidget(accion);
            interior->addLayout(flujo);
        }
        disposicion->addWidget(tarjeta);
    }
    // A gap after the last card is added only when there is at least one card.
    if (_datos.filas > 0) disposicion->addSpacing(kEspacioEntreTarjetas);
    return pila;
}

}  // namespace korvan
