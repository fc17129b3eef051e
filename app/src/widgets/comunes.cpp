/*
 * Builds the small shared widgets: a plain-text label factory, a square icon painted in one colour
 * through pixmapTenido, a text that wraps to its width and stops after a line limit, a state pill,
 * an empty-state block and a section heading. TextoLimitado works out its lines in lineas() and
 * uses that one result for heightForWidth, sizeHint and painting, so the height it reserves
 * matches the rows it draws. EstadoVacio and TituloSeccion are assembled in their constructors
 * from etiquetaTexto and IconoTenido, and their labels get object names. The classes share no
 * state.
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
    // Plain text makes markup characters in `texto` show literally instead of being read as rich
    // text.
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->setText(texto);
    etiqueta->setFont(fuente);
    // A default-constructed (invalid) colour leaves the inherited palette as it is.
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
    // The size is fixed, so the pixmap drawn at 0,0 covers the widget exactly.
    setFixedSize(tamano, tamano);
}

void IconoTenido::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Passing the device pixel ratio makes the tinted pixmap render at device resolution, so it
    // stays sharp on high-density screens; the tint is produced on every paint.
    p.drawPixmap(0, 0, pixmapTenido(_icono, _tamano, _color, devicePixelRatioF()));
}

// --- TextoLimitado ---

TextoLimitado::TextoLimitado(const QString& texto, int maxLineas, const QFont& fuente, const QColor& color,
                             QWidget* padre)
    : QWidget(padre), _texto(texto), _maxLineas(qMax(1, maxLineas)), _color(color) {
    setFont(fuente);
    // QTextLayout breaks lines at QChar::LineSeparator, so each newline in the text becomes a
    // forced break in lineas().
    _texto.replace(u'\n', QChar::LineSeparator);
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width set, parent layouts ask heightForWidth once the width is known, and
    // the height grows with the number of wrapped lines.
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
}

QStringList TextoLimitado::lineas(int ancho) const {
    QStringList resultado;
    // Empty text or a non-positive width gives no lines, and heightForWidth still reserves one
    // line for that case.
    if (_texto.isEmpty() || ancho <= 0) return resultado;
    const QFontMetrics metricas(font());
    QTextLayout disposicion(_texto, font());
    QTextOption opcion;
    // Lines break at spaces, but a word wider than the line is split anywhere instead of
    // overflowing.
    opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    disposicion.setTextOption(opcion);
    disposicion.beginLayout();
    for (QTextLine linea = disposicion.createLine(); linea.isValid(); linea = disposicion.createLine()) {
        linea.setLineWidth(ancho);
        const int inicio = linea.textStart();
        // The check triggers when the line about to be added is the last one allowed. With
        // maxLineas 2, the first line is added as is; on the second, size is 1, so all the
        // remaining text, whitespace collapsed, is elided to the width. With maxLineas 1 the whole
        // text goes on one elided line.
        if (resultado.size() == _maxLineas - 1) {
            // The last allowed line takes the whole rest, cut with an ellipsis when too long.
            const QString resto = _texto.mid(inicio).simplified();
            resultado << metricas.elidedText(resto, Qt::ElideRight, ancho);
            break;
        }
        // Trimming removes the space at a soft break and the separator at a forced break.
        resultado << _texto.mid(inicio, linea.textLength()).trimmed();
    }
    disposicion.endLayout();
    return resultado;
}

int TextoLimitado::heightForWidth(int ancho) const {
    // Height is the line count times line spacing, with at least one line: 3 lines at a spacing of
    // 18 give 54, and empty text gives 18.
    return qMax<qsizetype>(1, lineas(ancho).size()) * QFontMetrics(font()).lineSpacing();
}

QSize TextoLimitado::sizeHint() const {
    // The preferred width is the whole text on one line plus one pixel, and the height is whatever
    // heightForWidth gives at that width.
    const int ancho = QFontMetrics(font()).horizontalAdvance(_texto) + 1;
    return QSize(ancho, heightForWidth(ancho));
}

QSize TextoLimitado::minimumSizeHint() const {
    // The widget can shrink to three average characters and one line; narrower text is cut with an
    // ellipsis by lineas().
    return QSize(QFontMetrics(font()).averageCharWidth() * 3, QFontMetrics(font()).lineSpacing());
}

void TextoLimitado::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(_color);
    const QFontMetrics metricas(font());
    int y = 0;
    // Lines are recomputed at the current width each time, and each one is drawn vertically
    // centred in its own band of lineSpacing height.
    for (const QString& linea : lineas(width())) {
        p.drawText(QRect(0, y, width(), metricas.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, linea);
        y += metricas.lineSpacing();
    }
}

// --- EstadoChip ---

namespace {
// Horizontal and vertical padding inside the pill, measured from inside the 1-pixel border.
constexpr int kChipRellenoH = 10;
constexpr int kChipRellenoV = 4;
}  // namespace

EstadoChip::EstadoChip(const QString& estado, std::optional<QColor> color, QWidget* padre)
    : QWidget(padre), _texto(humanizar(estado)), _color(color.value_or(ColoresKorvan::estado(estado))) {
    setFont(fuente(12, QFont::DemiBold));
    // With a fixed policy, layouts always give the pill exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(_texto);
}

QSize EstadoChip::sizeHint() const {
    const QFontMetricsF metricas(font());
    // Text advance rounded up, plus 2, plus padding and the 1-pixel border on both sides. Text
    // 50.3 wide gives 51 + 2 + 22 = 75; the height is the rounded font height plus 10.
    return QSize(qCeil(metricas.horizontalAdvance(_texto)) + 2 + 2 * (kChipRellenoH + 1),
                 qCeil(metricas.height()) + 2 * (kChipRellenoV + 1));
}

void EstadoChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel pen on pixel centres inside the widget, so the border
    // is crisp and not clipped.
    const QRectF caja = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Capping the radius at half the height gives fully round ends, and no radius goes above 20.
    const qreal radio = qMin<qreal>(20, caja.height() / 2);
    // The border is drawn at half opacity and the fill at 12% of the same colour, so the pill
    // reads as a tint of the state colour.
    p.setPen(QPen(conOpacidad(_color, 0.5), 1));
    p.setBrush(conOpacidad(_color, 0.12));
    p.drawRoundedRect(caja, radio, radio);
    p.setPen(_color);
    // The text area leaves out the padding and border; if the pill is given less than its
    // sizeHint, the text is elided.
    const QRect interior = rect().adjusted(kChipRellenoH + 1, 0, -(kChipRellenoH + 1), 0);
    p.drawText(interior, Qt::AlignCenter, QFontMetrics(font()).elidedText(_texto, Qt::ElideRight, interior.width()));
}

// --- EstadoVacio ---

EstadoVacio::EstadoVacio(const QIcon& icono, const QString& titulo, const std::optional<QString>& subtitulo,
                         QWidget* padre)
    : QWidget(padre) {
    // Equal stretches above and below keep the icon and texts centred vertically in whatever
    // height the block gets.
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(40, 40, 40, 40);
    disposicion->setSpacing(0);
    disposicion->addStretch(1);
    disposicion->addWidget(new IconoTenido(icono, 64, QColor(colores::grisIcono)), 0, Qt::AlignHCenter);
    disposicion->addSpacing(16);
    auto* tituloEtiqueta = etiquetaTexto(titulo, fuente(16, QFont::DemiBold));
    tituloEtiqueta->setObjectName(QStringLiteral("tituloVacio"));
    tituloEtiqueta->setAlignment(Qt::AlignCenter);
    tituloEtiqueta->setWordWrap(true);
    disposicion->addWidget(tituloEtiqueta);
    // The subtitle and the gap before it exist only when a subtitle is given.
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
    // 22 above and 12 below separate the heading from the content before it and after it.
    disposicion->setContentsMargins(0, 22, 0, 12);
    disposicion->setSpacing(0);
    const QColor azul(colores::azulOscuro);
    // A null icon adds neither the icon nor its 8-pixel gap, so the text starts at the left edge.
    if (!icono.isNull()) {
        disposicion->addWidget(new IconoTenido(icono, 24, azul), 0, Qt::AlignVCenter);
        disposicion->addSpacing(8);
    }
    auto* etiqueta = etiquetaTexto(titulo, fuente(18, QFont::ExtraBold), azul);
    etiqueta->setObjectName(QStringLiteral("tituloSeccion"));
    etiqueta->setWordWrap(true);
    // Stretch 1 gives the label all the remaining width, where it wraps.
    disposicion->addWidget(etiqueta, 1);
}

}  // namespace korvan
