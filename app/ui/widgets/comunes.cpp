/*
 * Builds the shared screen pieces from a few free painting helpers that widgets call from their
 * paintEvent. pintarInsignia draws a filled circle holding a tinted icon or a short text,
 * pintarLinea and pintarLineas stack elided one-line texts, and pintarChip draws the rounded pill.
 * partirTexto breaks text into lines with QTextLayout. TextoAjustado and EstadoChip both call it
 * and answer heightForWidth, so a layout gives them the height their lines need at the width they
 * get. The helpers that set pen, brush or font wrap that in save and restore, so a caller can use
 * several of them in a row on one painter.
 */
#include "widgets/comunes.h"

#include "theme.h"
#include "utils/colores_korvan.h"
#include "utils/formato.h"
#include "widgets/iconos.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace korvan {

QLabel* etiquetaTexto(const QString& texto, const QFont& fuente, const QColor& color, QWidget* padre) {
    auto* etiqueta = new QLabel(padre);
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->setText(texto);
    etiqueta->setFont(fuente);
    // An invalid (default) QColor leaves the palette untouched, so the label keeps the inherited
    // text colour.
    if (color.isValid()) {
        QPalette paleta = etiqueta->palette();
        paleta.setColor(QPalette::WindowText, color);
        etiqueta->setPalette(paleta);
    }
    return etiqueta;
}

// --- IconoTenido ---

IconoTenido::IconoTenido(const QIcon& icono, int tamano, const QColor& color, QWidget* padre)
    : QWidget(padre), _icono(icono), _tamano(tamano), _color(color) {
    // A fixed size means layouts never stretch or squeeze it, and the pixmap drawn at (0,0) has
    // exactly this side.
    setFixedSize(tamano, tamano);
}

void IconoTenido::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The widget's device pixel ratio goes along with the logical size, so the tinted pixmap is
    // requested at the screen's density.
    p.drawPixmap(0, 0, pixmapTenido(_icono, _tamano, _color, devicePixelRatioF()));
}

// --- Round badges and one-line texts ---

void pintarInsignia(QPainter& p, const QRectF& circulo, const QColor& fondo, const QColor& tinta, const QIcon& icono,
                    const QString& texto) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fondo);
    p.drawEllipse(circulo);
    if (!icono.isNull()) {
        // The icon's side is half the circle's width, rounded. A 40 px circle gets a 20 px icon
        // whose top-left corner sits 10 px left of and above the centre.
        const int lado = qRound(circulo.width() / 2);
        p.drawPixmap(QPointF(circulo.center().x() - lado / 2.0, circulo.center().y() - lado / 2.0),
                     pixmapTenido(icono, lado, tinta, p.device() ? p.device()->devicePixelRatioF() : 1.0));
    } else if (!texto.isEmpty()) {
        // Without an icon, the text is drawn bold at 42% of the circle's height, about 16.8 for a
        // 40 px circle. With neither icon nor text, only the circle is drawn.
        p.setFont(fuente(circulo.height() * 0.42, QFont::Bold));
        p.setPen(tinta);
        p.drawText(circulo, Qt::AlignCenter, texto);
    }
    p.restore();
}

Insignia::Insignia(int diametro, const QColor& fondo, const QColor& tinta, const QIcon& icono, const QString& texto,
                   QWidget* padre)
    : QWidget(padre), _diametro(diametro), _fondo(fondo), _tinta(tinta), _icono(icono), _texto(texto) {
    setFixedSize(diametro, diametro);
}

void Insignia::paintEvent(QPaintEvent*) {
    QPainter p(this);
    pintarInsignia(p, QRectF(0, 0, _diametro, _diametro), _fondo, _tinta, _icono, _texto);
}

void pintarLinea(QPainter& p, const QRect& caja, const QString& texto, const QFont& f, const QColor& color,
                 Qt::Alignment alineacion) {
    // An empty text or a box with no width draws nothing and leaves the painter untouched.
    if (texto.isEmpty() || caja.width() <= 0) return;
    p.save();
    p.setFont(f);
    p.setPen(color);
    // The text is elided to the box's width before drawing, so it never spills past the box.
    p.drawText(caja, static_cast<int>(alineacion), QFontMetrics(f).elidedText(texto, Qt::ElideRight, caja.width()));
    p.restore();
}

void pintarLineas(QPainter& p, const QRect& caja, const QList<LineaTexto>& lineas) {
    int y = caja.top();
    for (const LineaTexto& l : lineas) {
        // An empty line is skipped without moving y, so the next line moves up into its slot.
        if (l.texto.isEmpty()) continue;
        pintarLinea(p, QRect(caja.left(), y, caja.width(), l.alto), l.texto, l.fuente, l.color);
        y += l.alto;
    }
}

void pintarInsigniaConLineas(QPainter& p, const QRect& caja, int diametro, const QColor& fondo, const QColor& tinta,
                             const QIcon& icono, const QString& textoInsignia, const QList<LineaTexto>& lineas) {
    // The badge is centred vertically. For a box 56 high and a diameter of 40, its top is 8 px
    // below the box's top.
    pintarInsignia(p, QRectF(caja.left(), caja.top() + (caja.height() - diametro) / 2.0, diametro, diametro), fondo, tinta,
                   icono, textoInsignia);
    // The gap is a third of the diameter but at least 10: a diameter of 40 gives 13, and 24 gives
    // 10.
    const int separacion = qMax(10, diametro / 3);
    // The lines start after the badge and the gap and are stacked from the box's top, not centred
    // like the badge.
    pintarLineas(p, caja.adjusted(diametro + separacion, 0, 0, 0), lineas);
}

// --- Text that wraps anywhere ---

QStringList partirTexto(const QString& texto, const QFont& fuente, int ancho, int maxLineas) {
    QStringList resultado;
    // An empty text or a width of zero or less gives an empty list.
    if (texto.isEmpty() || ancho <= 0) return resultado;
    const QFontMetrics metricas(fuente);
    // A text of one line that fits needs no layout (lists draw this for every row in sight).
    const bool unaLinea = !texto.contains(u'\n') && !texto.contains(QChar::LineSeparator) && !texto.contains(QChar::ParagraphSeparator);
    // The fast path returns the trimmed text as one line and skips QTextLayout entirely.
    if (unaLinea && metricas.horizontalAdvance(texto) <= ancho) return {texto.trimmed()};
    QString contenido = texto;
    // Newlines become line separators, so QTextLayout breaks there while treating the whole text
    // as one paragraph.
    contenido.replace(u'\n', QChar::LineSeparator);
    QTextLayout disposicion(contenido, fuente);
    QTextOption opcion;
    opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    disposicion.setTextOption(opcion);
    disposicion.beginLayout();
    for (QTextLine linea = disposicion.createLine(); linea.isValid(); linea = disposicion.createLine()) {
        linea.setLineWidth(ancho);
        const int inicio = linea.textStart();
        // With maxLineas 3, once two lines are in the result, the third takes everything left and
        // the loop stops. With maxLineas 0, the loop never takes this branch.
        if (maxLineas > 0 && resultado.size() == maxLineas - 1) {
            // The last allowed line takes the whole rest, cut with an ellipsis when too long.
            const QString resto = contenido.mid(inicio).simplified();
            resultado << metricas.elidedText(resto, Qt::ElideRight, ancho);
            break;
        }
        QString parte = contenido.mid(inicio, linea.textLength());
        // The separator that forced this break is part of the line's text range and is dropped
        // here.
        parte.remove(QChar::LineSeparator);
        resultado << parte.trimmed();
    }
    // endLayout closes the layout pass even when the loop ended through break.
    disposicion.endLayout();
    return resultado;
}

TextoAjustado::TextoAjustado(const QString& texto, const QFont& fuente, const QColor& color, int maxLineas,
                             Qt::Alignment alineacion, QWidget* padre)
    : QWidget(padre), _texto(texto), _maxLineas(qMax(0, maxLineas)), _color(color), _alineacion(alineacion) {
    setFont(fuente);
    // The accessible name carries the full text, even when the display is cut with an ellipsis.
    setAccessibleName(texto);
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width on, layouts ask heightForWidth for the height at the width they
    // assign.
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
}

void TextoAjustado::establecerTexto(const QString& texto, const std::optional<QColor>& color) {
    _texto = texto;
    if (color) _color = *color;
    // Setting the cached width to -1 forces the next lineas call to break the new text, even at
    // the same width. updateGeometry then makes the layout ask for sizes again.
    _anchoCache = -1;
    setAccessibleName(texto);
    updateGeometry();
    update();
}

QStringList TextoAjustado::lineas(int ancho) const {
    // Only the last width is cached, in mutable fields because lineas is const. A layout query and
    // the paint that follows at the same width share one break.
    if (ancho != _anchoCache) {
        _lineasCache = partirTexto(_texto, font(), ancho, _maxLineas);
        _anchoCache = ancho;
    }
    return _lineasCache;
}

int TextoAjustado::heightForWidth(int ancho) const {
    // At least one line's height is reported, so an empty text still takes one line of space.
    return qMax<qsizetype>(1, lineas(ancho).size()) * QFontMetrics(font()).lineSpacing();
}

QSize TextoAjustado::sizeHint() const {
    // As wide as the text on one line, but a long text asks for no more than about sixty
    // characters: the layout gives it what there is and it wraps.
    const QFontMetrics metricas(font());
    int ancho = 0;
    // The widest paragraph plus one pixel is used. This is then capped at 60 average characters,
    // for example 420 px when the average character is 7 px.
    for (const QString& parrafo : _texto.split(u'\n')) ancho = qMax(ancho, metricas.horizontalAdvance(parrafo) + 1);
    ancho = qMin(ancho, metricas.averageCharWidth() * 60);
    return QSize(ancho, heightForWidth(ancho));
}

QSize TextoAjustado::minimumSizeHint() const {
    // The minimum is three average characters wide and one line high.
    return QSize(QFontMetrics(font()).averageCharWidth() * 3, QFontMetrics(font()).lineSpacing());
}

void TextoAjustado::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An invalid colour falls back to the palette's window text colour.
    p.setPen(_color.isValid() ? _color : palette().color(QPalette::WindowText));
    const int alto = QFontMetrics(font()).lineSpacing();
    const QStringList partes = lineas(width());
    // Lines from the top, or centred in a taller space when asked.
    int y = _alineacion & Qt::AlignVCenter ? qMax(0, (height() - alto * static_cast<int>(partes.size())) / 2) : 0;
    for (const QString& linea : partes) {
        // Only the horizontal bits of the alignment are kept, and each line is centred vertically
        // in its own row.
        p.drawText(QRect(0, y, width(), alto), (_alineacion & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, linea);
        y += alto;
    }
}

// --- EstadoChip ---

namespace {
constexpr int kChipRellenoH = 10;
constexpr int kChipRellenoV = 4;
// The border sits inside the padding's outer edge.
constexpr int kChipBorde = 1;
// The margins are padding plus border: 11 px horizontally and 5 px vertically.
constexpr int kChipMargenH = kChipRellenoH + kChipBorde;
constexpr int kChipMargenV = kChipRellenoV + kChipBorde;
}  // namespace

QFont fuenteChip() { return fuente(12, QFont::DemiBold); }

QSize tamanoChip(const QString& texto, const QFont& fuente) {
    const QFontMetricsF metricas(fuente);
    // The width is the text advance rounded up, plus 2, plus both margins. A text of 50.3 px gives
    // 51 + 2 + 22 = 75. The height is the font height rounded up plus 10.
    return QSize(qCeil(metricas.horizontalAdvance(texto)) + 2 + 2 * kChipMargenH,
                 qCeil(metricas.height()) + 2 * kChipMargenV);
}

void pintarChip(QPainter& pintor, const QRectF& caja, const QStringList& lineas, const QColor& color,
                const QFont& fuente) {
    pintor.save();
    pintor.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on pixel centres, inside the box.
    const QRectF borde = caja.adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius is half the height but at most 20. A one-line pill gets fully round ends, while a
    // taller wrapped pill keeps corners of 20.
    const qreal radio = qMin<qreal>(20, borde.height() / 2);
    pintor.setPen(QPen(conOpacidad(color, 0.5), 1));
    pintor.setBrush(conOpacidad(color, 0.12));
    pintor.drawRoundedRect(borde, radio, radio);
    pintor.setPen(color);
    pintor.setFont(fuente);
    const QFontMetricsF metricas(fuente);
    const qreal alto = metricas.height();
    const QRectF interior = caja.adjusted(kChipMargenH, kChipMargenV, -kChipMargenH, -kChipMargenV);
    // The block of lines is centred in the interior. Two lines of 15 in an interior 40 high start
    // 5 px below its top.
    qreal y = interior.top() + (interior.height() - alto * lineas.size()) / 2;
    for (const QString& linea : lineas) {
        pintor.drawText(QRectF(interior.left(), y, interior.width(), alto), Qt::AlignCenter, linea);
        y += alto;
    }
    pintor.restore();
}

EstadoChip::EstadoChip(const QString& estado, std::optional<QColor> color, QWidget* padre)
    : QWidget(padre), _texto(humanizar(estado)), _color(color.value_or(ColoresKorvan::estado(estado))) {
    setFont(fuenteChip());
    // As wide as its text, but never wider than the space it gets: then the text wraps. The
    // pill is as high as its lines and centred in any extra height it is given.
    QSizePolicy politica(QSizePolicy::Maximum, QSizePolicy::Preferred);
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
    setAccessibleName(_texto);
}

QStringList EstadoChip::lineas(int ancho) const {
    const int interior = ancho - 2 * kChipMargenH;
    // If the interior is at least as wide as the one-line text (the sizeHint width minus the
    // margins), the text stays whole without a layout pass. Otherwise it is broken at the interior
    // width, kept at 1 px or more.
    if (interior >= sizeHint().width() - 2 * kChipMargenH) return {_texto};
    return partirTexto(_texto, font(), qMax(1, interior));
}

int EstadoChip::heightForWidth(int ancho) const {
    const qsizetype n = qMax<qsizetype>(1, lineas(ancho).size());
    // The height is the font height times the line count, rounded up, plus 10 for the vertical
    // margins.
    return qCeil(QFontMetricsF(font()).height() * n) + 2 * kChipMargenV;
}

QSize EstadoChip::sizeHint() const { return tamanoChip(_texto, font()); }

QSize EstadoChip::minimumSizeHint() const {
    // The minimum width is the margins plus three average characters, and the minimum height is
    // the one-line height.
    return QSize(2 * kChipMargenH + QFontMetrics(font()).averageCharWidth() * 3, sizeHint().height());
}

void EstadoChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The pill is drawn at the height its lines need, capped at the widget's height, and centred
    // in any extra height.
    const int alto = qMin(height(), heightForWidth(width()));
    pintarChip(p, QRectF(0, (height() - alto) / 2, width(), alto), lineas(width()), _color, font());
}

// --- EstadoVacio ---

EstadoVacio::EstadoVacio(const QIcon& icono, const QString& titulo, const std::optional<QString>& subtitulo,
                         QWidget* padre)
    : QWidget(padre) {
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(40, 40, 40, 40);
    disposicion->setSpacing(0);
    // The stretches before and after the content centre the whole block vertically in the space
    // given.
    disposicion->addStretch(1);
    disposicion->addWidget(new IconoTenido(icono, 64, QColor(colores::grisIcono)), 0, Qt::AlignHCenter);
    disposicion->addSpacing(16);
    auto* tituloEtiqueta = etiquetaTexto(titulo, fuente(16, QFont::DemiBold));
    // The object names give style sheets a selector for the empty state's title and subtitle.
    tituloEtiqueta->setObjectName(QStringLiteral("tituloVacio"));
    tituloEtiqueta->setAlignment(Qt::AlignCenter);
    tituloEtiqueta->setWordWrap(true);
    disposicion->addWidget(tituloEtiqueta);
    // The subtitle and its 8 px gap are only added when a subtitle is given.
    if (subtitulo) {
        disposicion->addSpacing(8);
        auto* sub = etiquetaTexto(*subtitulo, fuente(14), QColor(colores::grisTexto));
        sub->setObjectName(QStringLiteral("subtituloVacio"));
        sub->setAlignment(Qt::AlignCenter);
        sub->setWordWrap(true);
        disposicion->addWidget(sub);
    }
    disposicion->addStretch(1);
}

// --- TituloSeccion ---

TituloSeccion::TituloSeccion(const QString& titulo, const QIcon& icono, QWidget* padre) : QWidget(padre) {
    auto* disposicion = new QHBoxLayout(this);
    // The top margin is 22 and the bottom margin 12, so the heading sits closer to the content it
    // introduces.
    disposicion->setContentsMargins(0, 22, 0, 12);
    disposicion->setSpacing(0);
    const QColor azul(colores::azulOscuro);
    if (!icono.isNull()) {
        disposicion->addWidget(new IconoTenido(icono, 24, azul), 0, Qt::AlignVCenter);
        disposicion->addSpacing(8);
    }
    auto* etiqueta = etiquetaTexto(titulo, fuente(18, QFont::ExtraBold), azul);
    etiqueta->setObjectName(QStringLiteral("tituloSeccion"));
    etiqueta->setWordWrap(true);
    // The label takes the stretch and wraps, while the icon keeps its fixed 24 px.
    disposicion->addWidget(etiqueta, 1);
}

}  // namespace korvan
