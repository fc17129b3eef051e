/*
 * Paints the dashboard's counter cards and notification bell by hand and places the cards in a
 * grid. A card picks its compact or large measures, draws a shadowed box, then scales its stacked
 * content to fit; a tap runs the item's action. The grid derives column width from the available
 * width and row height from the proportion, both to measure and to place.
 */
#include "screens/dashboard/tarjeta_tablero.h"

#include "theme.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QPainter>

#include <cmath>

namespace korvan {

namespace {

// The sizes of a card, compact or large.
struct MedidasTarjeta {
    qreal radio, rellenoLados, rellenoArribaAbajo, radioCirculo, icono, bajoCirculo, valor, bajoValor, titulo;
};
// Field order: corner radius, side padding, top and bottom padding, circle radius, icon size, gap
// below the circle, value font size, gap below the value, title font size.
constexpr MedidasTarjeta kTarjetaCompacta{18, 4, 2, 18, 20, 2, 22, 1, 11};
constexpr MedidasTarjeta kTarjetaGrande{22, 10, 12, 32, 34, 12, 34, 6, 17};

const Sombra& sombraTarjeta() {
    // Built on first use and shared by every card.
    static const Sombra s = sombraDeElevacion(5);
    return s;
}

}  // namespace

DashboardCard::DashboardCard(DashboardItem item, QWidget* padre) : QAbstractButton(padre), _item(std::move(item)) {
    // The grid gives each card its size.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    establecerItem(_item);
    // The action is read from `_item` at click time, so a later `establecerItem` changes what a
    // tap does.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_item.alTocar) ejecutarAccion(this, _item.alTocar, QStringLiteral("DASHBOARD: "));
    });
}

void DashboardCard::establecerItem(DashboardItem item) {
    _item = std::move(item);
    setCursor(_item.alTocar ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(_item.titulo + QStringLiteral(": ") + _item.valor);
    setToolTip(_item.titulo);
    update();
}

void DashboardCard::establecerCompacta(bool compacta) {
    if (_compacta == compacta) return;
    _compacta = compacta;
    update();
}

void DashboardCard::paintEvent(QPaintEvent*) {
    const MedidasTarjeta& m = _compacta ? kTarjetaCompacta : kTarjetaGrande;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The box is inset by the shadow's margins so the shadow is drawn inside the widget's
    // rectangle.
    const MargenSombra margen = margenDeSombra(sombraTarjeta());
    const QRectF caja = QRectF(rect()).adjusted(margen.izquierda, margen.arriba, -margen.derecha, -margen.abajo);
    pintarCaja(p, caja, m.radio, isDown() ? QColor(0xF2F4F7) : QColor(Qt::white), sombraTarjeta());
    if (hasFocus()) {
        p.setPen(QPen(QColor(colores::naranjaPrimario), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(caja.adjusted(1, 1, -1, -1), m.radio, m.radio);
    }

    const QRectF interior = caja.adjusted(m.rellenoLados, m.rellenoArribaAbajo, -m.rellenoLados, -m.rellenoArribaAbajo);
    const QFont fuenteValor = fuente(m.valor, QFont::Bold);
    const QFont fuenteTitulo = fuente(m.titulo, QFont::Bold);
    const QFontMetricsF medidaValor(fuenteValor);
    const QFontMetricsF medidaTitulo(fuenteTitulo);
    const int anchoTexto = qMax(1, static_cast<int>(interior.width()));
    const QStringList lineas = partirTexto(_item.titulo, fuenteTitulo, anchoTexto, 2);
    const qreal diametro = 2 * m.radioCirculo;
    // Large card example: 64 for the circle, 12 below it, the value's line height, 6, then one or
    // two title lines. If the interior is 120 high and this totals 160, escala is 0.75.
    const qreal alto = diametro + m.bajoCirculo + medidaValor.height() + m.bajoValor +
                       lineas.size() * medidaTitulo.lineSpacing();
    // Larger content is scaled down to fit; it is never scaled up.
    const qreal escala = qMin<qreal>(1.0, interior.height() / alto);

    p.save();
    // The origin moves to the interior's centre, the drawing is scaled, then shifted up by half
    // the unscaled height, so the content stays vertically centred at any scale.
    p.translate(interior.center());
    p.scale(escala, escala);
    p.translate(0, -alto / 2);
    // The width is divided by the scale so that, once scaled, the value and title still span the
    // full interior width.
    const qreal ancho = interior.width() / escala;
    QColor tinte = _item.color;
    // Alpha 31 of 255 gives a faint tint of the item's colour behind the icon.
    tinte.setAlpha(31);
    p.setPen(Qt::NoPen);
    p.setBrush(tinte);
    p.drawEllipse(QRectF(-m.radioCirculo, 0, diametro, diametro));
    p.drawPixmap(QPointF(-m.icono / 2, m.radioCirculo - m.icono / 2),
                 pixmapTenido(_item.icono, static_cast<int>(m.icono), _item.color, devicePixelRatioF()));
    qreal y = diametro + m.bajoCirculo;
    p.setFont(fuenteValor);
    p.setPen(_item.color);
    p.drawText(QRectF(-ancho / 2, y, ancho, medidaValor.height()), Qt::AlignHCenter | Qt::AlignVCenter,
               medidaValor.elidedText(_item.valor, Qt::ElideRight, ancho));
    y += medidaValor.height() + m.bajoValor;
    p.setFont(fuenteTitulo);
    p.setPen(QColor(colores::textoPrincipal));
    for (const QString& linea : lineas) {
        p.drawText(QRectF(-ancho / 2, y, ancho, medidaTitulo.lineSpacing()), Qt::AlignHCenter | Qt::AlignVCenter, linea);
        y += medidaTitulo.lineSpacing();
    }
    p.restore();
}

CampanaNotificaciones::CampanaNotificaciones(QWidget* padre) : QAbstractButton(padre) {
    setFixedSize(48, 48);
    setToolTip(QStringLiteral("Notificaciones"));
    setAccessibleName(QStringLiteral("Notificaciones"));
}

void CampanaNotificaciones::establecerNoLeidas(int noLeidas) {
    _noLeidas = noLeidas;
    setAccessibleDescription(noLeidas > 0 ? QStringLiteral("%1 sin leer").arg(noLeidas) : QString());
    update();
}

void CampanaNotificaciones::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? QColor(0xE4E8EC) : QColor(0xF3F5F7));
    p.drawEllipse(QRectF(0, 0, 48, 48));
    p.drawPixmap(QPointF(10, 10), pixmapTenido(icono(Icono::campana), 28, QColor(0x001528), devicePixelRatioF()));
    if (_noLeidas <= 0) return;
    // The 20-pixel badge sits in the top-right corner of the 48-pixel bell, overlapping its
    // circle.
    const QRectF insignia(28, 0, 20, 20);
    p.setBrush(QColor(0xF44336));
    p.drawEllipse(insignia);
    p.setPen(Qt::white);
    p.setFont(fuente(11, QFont::Bold));
    p.drawText(insignia, Qt::AlignCenter, QString::number(_noLeidas));
}

DisposicionTablero::DisposicionTablero(QWidget* padre) : DisposicionColocada(padre) {}

void DisposicionTablero::establecerForma(int columnas, qreal proporcion) {
    // An unchanged shape skips invalidation. Column counts below 1 are stored as 1, which keeps
    // the division in `colocar` away from zero.
    if (_columnas == columnas && qFuzzyCompare(_proporcion, proporcion)) return;
    _columnas = qMax(1, columnas);
    _proporcion = proporcion;
    invalidate();
}

QSize DisposicionTablero::sizeHint() const { return {600, heightForWidth(600)}; }

QSize DisposicionTablero::minimumSize() const { return {120, 0}; }

// With `aplicar` false only the height is computed; with true each item is also given its
// rectangle.
int DisposicionTablero::colocar(const QRect& rect, bool aplicar) const {
    const QMargins margenes = contentsMargins();
    const QRect area = rect.marginsRemoved(margenes);
    // Example: 600 wide with 3 columns gives (600 - 2*12)/3 = 192 per card, and a height of
    // floor(192 / 1.25) = 153.
    const qreal anchoItem = (area.width() - (_columnas - 1) * kEspacio) / static_cast<qreal>(_columnas);
    const int altoItem = qMax(1, static_cast<int>(std::floor(anchoItem / _proporcion)));
    int filas = 0;
    for (int i = 0; i < _items.size(); ++i) {
        const int columna = i % _columnas;
        const int fila = i / _columnas;
        filas = fila + 1;
        if (!aplicar) continue;
        // Both edges are rounded from the exact position, so rounding does not accumulate across
        // columns and neighbouring cards stay kEspacio apart within a pixel.
        const int x = area.x() + static_cast<int>(std::round(columna * (anchoItem + kEspacio)));
        const int derecha = area.x() + static_cast<int>(std::round(columna * (anchoItem + kEspacio) + anchoItem));
        _items[i]->setGeometry(QRect(x, area.y() + fila * (altoItem + kEspacio), derecha - x, altoItem));
    }
    // Six cards in 3 columns make 2 rows: 2*153 + 12 = 318, plus the margins. No items give only
    // the margins.
    const int alto = filas == 0 ? 0 : filas * altoItem + (filas - 1) * kEspacio;
    return alto + margenes.top() + margenes.bottom();
}

}  // namespace korvan
