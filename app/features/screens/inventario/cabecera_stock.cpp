/*
 * Builds the head of the stock screens and paints its count cards. Each card is a checkable button
 * that draws its own shadow, border, badge, label and count, adding a tint and a check mark when
 * destacarEleccion was called. The head turns the search field's text, after the optional
 * normaliser, into busquedaCambiada only when the result differs from the last one sent, and turns
 * each card click into tarjetaPulsada with that card's index. disponer switches both rows between
 * side by side and stacked.
 */
#include "screens/inventario/cabecera_stock.h"

#include "screens/pantallas_comun.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

namespace korvan {

namespace {

constexpr int kAnchoFiltroCabecera = 230;

}  // namespace

// --- TarjetaResumenStock ---

TarjetaResumenStock::TarjetaResumenStock(const QString& etiqueta, const QIcon& icono, const QColor& color, QWidget* padre)
    : QAbstractButton(padre), _etiqueta(etiqueta), _icono(icono), _color(color) {
    // Checkable so that isChecked drives the raised, bordered look painted below; a click toggles
    // it like any checkable button.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(etiqueta);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TarjetaResumenStock::establecerCantidad(int cantidad) {
    // Same count: no repaint and no new accessible description.
    if (cantidad == _cantidad) return;
    _cantidad = cantidad;
    // The count goes in the accessible description and the label in the name, so assistive tools
    // can read both.
    setAccessibleDescription(QString::number(cantidad));
    update();
}

QSize TarjetaResumenStock::sizeHint() const {
    // Room is always kept for the elevation-3 shadow, the deepest one painted, so checking a card
    // never changes its height.
    const MargenSombra m = margenDeSombra(sombraDeElevacion(3));
    return QSize(200, 60 + m.arriba + m.abajo);
}

QSize TarjetaResumenStock::minimumSizeHint() const { return QSize(120, sizeHint().height()); }

void TarjetaResumenStock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Sombra sombra = sombraDeElevacion(isChecked() ? 3 : 1);
    // Inset by the elevation-3 margins whatever the state, so the box stays in place while the
    // shadow grows.
    const MargenSombra m = margenDeSombra(sombraDeElevacion(3));
    const QRectF caja = QRectF(rect()).adjusted(m.izquierda, m.arriba, -m.derecha, -m.abajo);
    pintarCaja(p, caja, 12, Qt::white, sombra);
    const bool destacada = _destacar && isChecked();
    if (isChecked()) {
        // A checked card gets a 2-wide border in its colour, or 2.5 wide over an 8 % tint when
        // highlighted; the 1-pixel inset keeps the pen inside the box.
        p.setPen(QPen(_color, destacada ? 2.5 : 2));
        p.setBrush(destacada ? QBrush(conOpacidad(_color, 0.08)) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(caja.adjusted(1, 1, -1, -1), 11, 11);
    }
    if (hasFocus()) {
        // A dotted focus ring 3 pixels inside the box, drawn over any checked border.
        p.setPen(QPen(QColor(colores::naranjaPrimario), 2, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(caja.adjusted(3, 3, -3, -3), 9, 9);
    }
    // A 36-square badge, 14 from the box's left, centred vertically.
    const QRectF circulo(caja.left() + 14, caja.center().y() - 18, 36, 36);
    pintarInsignia(p, circulo, conOpacidad(_color, 0.12), _color, _icono);
    const int x = static_cast<int>(circulo.right()) + 12;
    const int marca = destacada ? 26 : 0;
    // Text runs from 12 past the badge to 10 short of the right edge, less 26 for the check mark
    // when highlighted. Example: a box from x 0 to 200 puts the badge at 14 to 50 and the text at
    // 62, 128 wide, or 102 when highlighted.
    const int ancho = static_cast<int>(caja.right()) - x - 10 - marca;
    pintarLinea(p, QRect(x, static_cast<int>(caja.top()) + 8, ancho, 18), _etiqueta, fuente(12, destacada ? QFont::Bold : QFont::Normal),
                destacada ? _color : QColor(colores::grisTextoOscuro));
    pintarLinea(p, QRect(x, static_cast<int>(caja.top()) + 26, ancho, 28), QString::number(_cantidad), fuente(22, QFont::Bold),
                destacada ? _color : QColor(colores::textoPrincipal));
    if (destacada) {
        const int lado = 20;
        // The check mark is 20 square, 10 from the right edge, centred, and tinted in the card's
        // colour at the screen's pixel ratio.
        p.drawPixmap(static_cast<int>(caja.right()) - 10 - lado, static_cast<int>(caja.center().y()) - lado / 2,
                     pixmapTenido(icono(Icono::exito), lado, _color, devicePixelRatioF()));
    }
}

// --- CabeceraStock ---

CabeceraStock::CabeceraStock(const Definicion& d, QWidget* padre) : QWidget(padre) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    auto* barra = new QWidget;
    _barra = new QBoxLayout(QBoxLayout::LeftToRight, barra);
    _barra->setContentsMargins(0, 0, 0, 0);
    _barra->setSpacing(12);
    auto* campo = new AppTextField({.label = d.etiquetaBusqueda, .hint = d.ayudaBusqueda, .icon = icono(Icono::buscar)});
    // The field keeps the object name its look is given under.
    campo->setObjectName(d.nombreBusqueda);
    _busqueda = campo->controller();
    // The normaliser is captured as a plain function pointer; without one the raw text is used.
    connect(_busqueda, &QLineEdit::textChanged, this, [this, normalizar = d.textoBusqueda](const QString& texto) {
        const QString busqueda = normalizar ? normalizar(texto) : texto;
        // Compares the normalised text, so with a trimming normaliser a typed trailing space emits
        // nothing.
        if (busqueda == _busquedaActual) return;
        _busquedaActual = busqueda;
        Q_EMIT busquedaCambiada(busqueda);
    });
    // The clear button shows while there is text, and empties the field.
    _busqueda->setClearButtonEnabled(true);
    _barra->addWidget(campo, 1);
    _filtro = new QComboBox;
    _filtro->setObjectName(d.nombreFiltro);
    _filtro->setMinimumHeight(40);
    // Held at the bottom of the row so it lines up with the field when the two stand side by side.
    _barra->addWidget(conEtiqueta(d.etiquetaFiltro, _filtro, 4), 0, Qt::AlignBottom);
    v->addWidget(barra);

    auto* resumen = new QWidget;
    resumen->setObjectName(d.nombreResumen);
    _filaResumen = new QBoxLayout(QBoxLayout::LeftToRight, resumen);
    _filaResumen->setContentsMargins(0, 0, 0, 0);
    _filaResumen->setSpacing(4);
    // _tarjetas and d.tarjetas are both four long, so i indexes both.
    for (std::size_t i = 0; i < _tarjetas.size(); ++i) {
        const Tarjeta& t = d.tarjetas[i];
        auto* tarjeta = new TarjetaResumenStock(t.etiqueta, icono(t.icono), t.color);
        if (d.destacarEleccion) tarjeta->destacarEleccion();
        // The head starts without a filter: the first card is the chosen one.
        tarjeta->setChecked(i == 0);
        // Only the index is emitted; the click has already toggled the card, and which cards stay
        // checked is left to the screen.
        connect(tarjeta, &QAbstractButton::clicked, this, [this, i] { Q_EMIT tarjetaPulsada(static_cast<int>(i)); });
        _tarjetas[i] = tarjeta;
        _filaResumen->addWidget(tarjeta, 1);
    }
    v->addWidget(resumen);
}

void CabeceraStock::disponer(bool amplia) {
    _barra->setDirection(amplia ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The width bounds go on the filter's parent widget, not on the combo box: fixed at 230 when
    // wide, and free up to the maximum when stacked, so it stretches to the field's width.
    QWidget* filtro = _filtro->parentWidget();
    filtro->setMinimumWidth(amplia ? kAnchoFiltroCabecera : 0);
    filtro->setMaximumWidth(amplia ? kAnchoFiltroCabecera : QWIDGETSIZE_MAX);
    _filaResumen->setDirection(amplia ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

}  // namespace korvan
