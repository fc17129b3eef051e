/*
 * Parses chart points from an API answer and paints two chart widgets by hand on a shared frame.
 * MarcoGrafico keeps the points and their largest value (never below 0) from construction, places
 * the body under the title using the shadow margins, the inner spacing and the title font, and
 * derives heightForWidth from that body plus the subclass's altoCuerpo. paintEvent draws the box
 * and title, then either the no-data text or the subclass's pintarCuerpo. The bar and column
 * charts compute their rectangles with the same functions they paint with, so the geometry they
 * expose matches what appears on screen.
 */
#include "widgets/graficos.h"

#include "theme.h"
#include "utils/formato.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvan {

namespace {

// Inner spacing of the box on every side. cuerpoEn, heightForWidth and paintEvent all use it, so
// the title, the body and the measured height stay aligned.
constexpr int kRellenoGrafico = 16;
constexpr int kEspacioTituloGrafico = 14;
constexpr qreal kRadioCaja = 14;

// Bars.
constexpr qreal kAnchoEtiqueta = 130;
// Gap between a label and its track. The label's text area is 130 - 8 = 122 wide.
constexpr qreal kSeparacionEtiqueta = 8;
// Width of the value column at the right of each bar line. The track gets the rest: body width -
// 130 - 56.
constexpr qreal kAnchoValor = 56;
// Track height, and also the smallest content height of a bar line.
constexpr qreal kAltoPista = 16;
// Added above and below each bar line's content, so twice per line in altoLinea.
constexpr qreal kMargenLineaGrafico = 4;
constexpr qreal kRadioPista = 6;

// Columns.
constexpr qreal kAltoBanda = 190;
// The tallest column is 140 + 2 = 142. It sits in the fixed 190 band, which also holds the value
// above it and the label below it.
constexpr qreal kAltoColumnaMaximo = 140;
constexpr qreal kAltoColumnaMinimo = 2;
constexpr qreal kMargenColumna = 3;
constexpr qreal kEspacioValor = 4;
constexpr qreal kEspacioEtiqueta = 6;
constexpr qreal kRadioColumna = 6;

// Each call builds a new font through the theme's fuente, so metrics and painting always use the
// same font.
QFont fuenteTituloGrafico() { return fuente(15, QFont::Bold); }
QFont fuenteSinDatos() { return fuente(14); }
QFont fuenteEtiquetaBarra() { return fuente(12.5); }
QFont fuenteValorBarra() { return fuente(12.5, QFont::Bold); }
QFont fuenteValorColumna() { return fuente(11, QFont::Bold); }
QFont fuenteEtiquetaColumna() { return fuente(10); }

}  // namespace

QList<PuntoGrafico> PuntoGrafico::desde(const Json& valor) {
    QList<PuntoGrafico> puntos;
    if (!valor.is_array()) return puntos;
    for (const Json& elemento : valor) {
        if (!elemento.is_object()) continue;
        PuntoGrafico punto;
        const Json* etiqueta = json::miembro(elemento, "etiqueta");
        // A missing or null label becomes a dash instead of an empty string.
        if (!etiqueta || etiqueta->is_null()) {
            punto.etiqueta = QStringLiteral("—");
        } else {
            // Uses textoDe when it yields a text. Otherwise it falls back to json::texto of the
            // same element, so a non-text label still shows something.
            punto.etiqueta = json::textoDe(*etiqueta).value_or(json::texto(*etiqueta));
        }
        // Without a "total" member the value stays at its default 0.
        if (const Json* total = json::miembro(elemento, "total")) {
            if (total->is_number()) {
                punto.valor = total->get<double>();
            } else if (const auto texto = json::textoDe(*total)) {
                bool correcto = false;
                const double leido = texto->toDouble(&correcto);
                punto.valor = correcto ? leido : 0;
            }
            // "Infinity" or "NaN" would make every share meaningless.
            if (!std::isfinite(punto.valor)) punto.valor = 0;
        }
        // Every object element gives one point, even with no usable label or total, so the count
        // of points equals the count of object elements.
        puntos.append(punto);
    }
    return puntos;
}

QString textoValorGrafico(double valor) {
    // Also catches -0, which compares equal to 0, so the chart never prints "-0".
    if (valor == 0) return QStringLiteral("0");
    // A whole value such as 12.0 prints "12". Infinite and NaN values fail isfinite and fall
    // through to the one-decimal form.
    if (std::isfinite(valor) && valor == std::floor(valor)) return QString::number(valor, 'f', 0);
    return QString::number(valor, 'f', 1);
}

namespace detalle {

MarcoGrafico::MarcoGrafico(const QString& titulo, const QList<PuntoGrafico>& puntos, QWidget* padre)
    : QWidget(padre), _titulo(titulo), _puntos(puntos) {
    // Because _maximo starts at 0, points that are all negative leave it at 0. fraccion then
    // returns 0 and altoColumna returns 2 for every point.
    for (const PuntoGrafico& punto : _puntos) _maximo = std::max(_maximo, punto.valor);
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width set, parent layouts ask heightForWidth, which in turn follows the
    // subclass's altoCuerpo.
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
}

QRectF MarcoGrafico::cuerpoEn(const QRectF& rect) const {
    const MargenSombra m = margenDeSombra(sombraSuave());
    // Whole pixels keep the bars and columns crisp.
    const qreal arriba = m.arriba + kRellenoGrafico + std::ceil(QFontMetricsF(fuenteTituloGrafico()).height()) + kEspacioTituloGrafico;
    // The body's height comes from altoCuerpo, not from `rect`. Its left edge is the left shadow
    // margin + 16, and its width is the rect width minus both side shadows and 32.
    return QRectF(rect.left() + m.izquierda + kRellenoGrafico, rect.top() + arriba,
                  rect.width() - m.izquierda - m.derecha - 2 * kRellenoGrafico, altoCuerpo());
}

int MarcoGrafico::heightForWidth(int ancho) const {
    // Measures on a zero-height rect at the origin, so the body's bottom equals the full height
    // above the bottom padding. Neither altoCuerpo here depends on width, so the result is the
    // same at any width.
    const QRectF c = cuerpoEn(QRectF(0, 0, ancho, 0));
    return static_cast<int>(std::ceil(c.bottom() + kRellenoGrafico + margenDeSombra(sombraSuave()).abajo));
}

// Preferred width 420 and minimum width 240, each paired with the height that width needs.
QSize MarcoGrafico::sizeHint() const { return QSize(420, heightForWidth(420)); }

QSize MarcoGrafico::minimumSizeHint() const { return QSize(240, heightForWidth(240)); }

qreal MarcoGrafico::altoSinDatos() const { return std::ceil(QFontMetricsF(fuenteSinDatos()).height()); }

void MarcoGrafico::pintarSinDatos(QPainter& pintor) const {
    pintor.setFont(fuenteSinDatos());
    pintor.setPen(QColor(colores::grisTexto));
    pintor.drawText(cuerpo(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Sin datos en el periodo."));
}

void MarcoGrafico::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const MargenSombra m = margenDeSombra(sombraSuave());
    // The box is inset by the shadow margins so the shadow painted around it stays inside the
    // widget.
    const QRectF caja = QRectF(rect()).adjusted(m.izquierda, m.arriba, -m.derecha, -m.abajo);
    pintarCaja(p, caja, kRadioCaja, Qt::white, sombraSuave());
    p.setFont(fuenteTituloGrafico());
    p.setPen(QColor(colores::azulOscuro));
    // The title row starts at the same 16 spacing that cuerpoEn uses. cuerpoEn rounds the title
    // height up and adds 14 below it.
    const QRectF areaTitulo(caja.left() + kRellenoGrafico, caja.top() + kRellenoGrafico, caja.width() - 2 * kRellenoGrafico,
                            QFontMetricsF(fuenteTituloGrafico()).height());
    p.drawText(areaTitulo, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(fuenteTituloGrafico()).elidedText(_titulo, Qt::ElideRight, areaTitulo.width()));
    // pintarCuerpo only runs with at least one point. GraficoColumnas relies on this because it
    // divides the width by the number of points.
    if (_puntos.isEmpty()) {
        pintarSinDatos(p);
    } else {
        pintarCuerpo(p);
    }
}

}  // namespace detalle

// --- GraficoBarras ---

GraficoBarras::GraficoBarras(const QString& titulo, const QList<PuntoGrafico>& puntos, const QColor& color,
                             QWidget* padre)
    : MarcoGrafico(titulo, puntos, padre), _color(color) {}

double GraficoBarras::fraccion(double valor, double maximo) {
    // A largest value of 0 or less gives 0, so no bar is drawn at all, not even the 2% minimum.
    if (maximo <= 0) return 0;
    const double f = valor / maximo;
    // Worked examples: 150 / 200 gives 0.75; 1 / 200 gives 0.005, raised to 0.02; a negative value
    // is also raised to 0.02. A NaN share becomes 0.02.
    return std::isnan(f) ? 0.02 : std::clamp(f, 0.02, 1.0);
}

qreal GraficoBarras::altoLinea() const {
    // The line is as tall as the taller of the two fonts or the 16 track. For example, text 17.3
    // high rounds to 18, plus 2 x 4 gives 26.
    const qreal texto = std::max(QFontMetricsF(fuenteEtiquetaBarra()).height(), QFontMetricsF(fuenteValorBarra()).height());
    return std::ceil(std::max(texto, kAltoPista)) + 2 * kMargenLineaGrafico;
}

qreal GraficoBarras::altoCuerpo() const {
    // With no points the body is one line of the no-data text. Otherwise it is one line per point,
    // for example 5 x 26 = 130.
    return puntos().isEmpty() ? altoSinDatos() : puntos().size() * altoLinea();
}

QRectF GraficoBarras::rectPista(int indice) const {
    // An index out of range gives a null rectangle, which rectBarra passes on unchanged.
    if (indice < 0 || indice >= puntos().size()) return {};
    const QRectF c = cuerpo();
    const qreal alto = altoLinea();
    // Centres the track in its line and floors to a whole pixel: (26 - 16) / 2 = 5 below the
    // line's top.
    const qreal y = c.top() + indice * alto + std::floor((alto - kAltoPista) / 2);
    // The width is clamped at 0 when the body is narrower than 130 + 56 = 186.
    return QRectF(c.left() + kAnchoEtiqueta, y, std::max<qreal>(0, c.width() - kAnchoEtiqueta - kAnchoValor),
                  kAltoPista);
}

QRectF GraficoBarras::rectBarra(int indice) const {
    QRectF barra = rectPista(indice);
    if (barra.isNull()) return barra;
    // Only the width shrinks, so the bar starts at the track's left edge. With a 200-wide track
    // and a 0.75 share it is 150 wide.
    barra.setWidth(barra.width() * fraccion(puntos()[indice].valor, maximo()));
    return barra;
}

void GraficoBarras::pintarCuerpo(QPainter& p) const {
    const QRectF c = cuerpo();
    const qreal alto = altoLinea();
    const QFontMetricsF metricasEtiqueta(fuenteEtiquetaBarra());
    for (int i = 0; i < puntos().size(); ++i) {
        const QRectF linea(c.left(), c.top() + i * alto, c.width(), alto);
        // The label area is 122 wide. The readable form from humanizar is elided to fit it.
        const QRectF areaEtiqueta(linea.left(), linea.top(), kAnchoEtiqueta - kSeparacionEtiqueta, alto);
        p.setFont(fuenteEtiquetaBarra());
        p.setPen(QColor(colores::textoPrincipal));
        p.drawText(areaEtiqueta, Qt::AlignLeft | Qt::AlignVCenter,
                   metricasEtiqueta.elidedText(humanizar(puntos()[i].etiqueta), Qt::ElideRight, areaEtiqueta.width()));

        const QRectF pista = rectPista(i);
        // The rounded clip gives both the faint track and the bar rounded ends. restore removes it
        // so the value text after it is not clipped.
        p.save();
        QPainterPath contorno;
        contorno.addRoundedRect(pista, kRadioPista, kRadioPista);
        p.setClipPath(contorno);
        // The track is the bar colour at 10% opacity; the bar is then painted over it in full
        // colour.
        p.fillRect(pista, conOpacidad(_color, 0.10));
        p.fillRect(rectBarra(i), _color);
        p.restore();

        p.setFont(fuenteValorBarra());
        p.setPen(QColor(colores::textoPrincipal));
        // The value is right-aligned in the last 56 of the line, past the track's right end.
        p.drawText(QRectF(linea.right() - kAnchoValor, linea.top(), kAnchoValor, alto), Qt::AlignRight | Qt::AlignVCenter,
                   textoValorGrafico(puntos()[i].valor));
    }
}

// --- GraficoColumnas ---

GraficoColumnas::GraficoColumnas(const QString& titulo, const QList<PuntoGrafico>& puntos, const QColor& color,
                                 QWidget* padre)
    : MarcoGrafico(titulo, puntos, padre), _color(color) {}

qreal GraficoColumnas::altoColumna(double valor, double maximo) {
    // A largest value of 0 or less still shows every column at the minimum height of 2.
    if (maximo <= 0) return kAltoColumnaMinimo;
    const double f = valor / maximo;
    // A negative value would give a negative height: it shows as the smallest column.
    return (std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0)) * kAltoColumnaMaximo + kAltoColumnaMinimo;
}

QString GraficoColumnas::etiquetaCorta(const QString& etiqueta) {
    // A label of up to 7 characters is kept whole.
    return etiqueta.size() > 7 ? etiqueta.mid(2) : etiqueta;
}

// Unlike the bars, the column body has a fixed 190 height whatever the number of points.
qreal GraficoColumnas::altoCuerpo() const { return puntos().isEmpty() ? altoSinDatos() : kAltoBanda; }

QRectF GraficoColumnas::rectColumna(int indice) const {
    if (indice < 0 || indice >= puntos().size()) return {};
    const QRectF c = cuerpo();
    // Each point gets an equal share of the body width. For example, 400 wide with 5 points gives
    // 80 each.
    const qreal parte = c.width() / puntos().size();
    const qreal alto = altoColumna(puntos()[indice].valor, maximo());
    // Columns stand on a baseline lifted above the label row: the body bottom minus the rounded-up
    // label font height minus 6.
    const qreal base = c.bottom() - std::ceil(QFontMetricsF(fuenteEtiquetaColumna()).height()) - kEspacioEtiqueta;
    // Each column is inset 3 on both sides of its share: with shares of 80 it is 74 wide, at body
    // left + i x 80 + 3.
    return QRectF(c.left() + indice * parte + kMargenColumna, base - alto,
                  std::max<qreal>(0, parte - 2 * kMargenColumna), alto);
}

void GraficoColumnas::pintarCuerpo(QPainter& p) const {
    const QRectF c = cuerpo();
    const qreal parte = c.width() / puntos().size();
    const QFontMetricsF metricasValor(fuenteValorColumna());
    const QFontMetricsF metricasEtiqueta(fuenteEtiquetaColumna());
    for (int i = 0; i < puntos().size(); ++i) {
        const QRectF columna = rectColumna(i);
        // The corner radius is capped by half the width and by the height, so a column only 2 high
        // gets radius 2 and its corners never overlap.
        const qreal radio = std::min({kRadioColumna, columna.width() / 2, columna.height()});
        QPainterPath forma;
        forma.moveTo(columna.bottomLeft());
        forma.lineTo(columna.left(), columna.top() + radio);
        // Only the top corners are rounded with quadratic curves; the bottom stays square on the
        // baseline.
        forma.quadTo(columna.topLeft(), QPointF(columna.left() + radio, columna.top()));
        forma.lineTo(columna.right() - radio, columna.top());
        forma.quadTo(columna.topRight(), QPointF(columna.right(), columna.top() + radio));
        forma.lineTo(columna.bottomRight());
        forma.closeSubpath();
        // No pen, so the column is a plain fill with no outline around it.
        p.setPen(Qt::NoPen);
        p.setBrush(_color);
        p.drawPath(forma);

        // Only the horizontal extent of this rectangle is used, as the point's share of the width.
        const QRectF area(c.left() + i * parte, 0, parte, 0);
        p.setFont(fuenteValorColumna());
        p.setPen(QColor(colores::textoPrincipal));
        // The value sits just above the column's top with a gap of 4, bottom-aligned, so it rises
        // with the column.
        p.drawText(QRectF(area.left(), columna.top() - kEspacioValor - metricasValor.height(), parte, metricasValor.height()),
                   Qt::AlignHCenter | Qt::AlignBottom, textoValorGrafico(puntos()[i].valor));
        p.setFont(fuenteEtiquetaColumna());
        p.setPen(QColor(colores::grisTextoOscuro));
        // The label is aligned to the body's bottom and elided to the share's width after
        // etiquetaCorta.
        const QRectF areaEtiqueta(area.left(), c.bottom() - metricasEtiqueta.height(), parte, metricasEtiqueta.height());
        p.drawText(areaEtiqueta, Qt::AlignHCenter | Qt::AlignBottom,
                   metricasEtiqueta.elidedText(etiquetaCorta(puntos()[i].etiqueta), Qt::ElideRight, parte));
    }
}

}  // namespace korvan
