/*
 * Builds the laboratory item widgets: a clickable state counter card and the traceability history
 * sheet of one item. HistorialTrazabilidad stacks a drag handle, the item's consecutive and
 * summary line, and then either an empty note or one EntradaHistorial per record, passing a flag
 * to the last one. Each EntradaHistorial paints its coloured dot and the line down to the next
 * record, and shows a state pill whose colour and icon come from rel::apariencia through
 * iconoEstadoTrazabilidad. ContadorEstado keeps a value and a marked flag and repaints only when
 * either changes.
 */
#include "screens/laboratorio/partes_equipos_laboratorio.h"

#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace korvan {

namespace rel = reglas_equipos_lab;

namespace {

// kColumnaPunto is the width of the left column holding a history entry's dot and line, and kPunto
// is the dot's diameter.
constexpr int kColumnaPunto = 28;
constexpr int kPunto = 14;

// The pill of a traceability state: its icon and the state text as stored, bold, in its colour,
// on the colour at 10 % with a border at 35 %.
class PildoraTrazabilidad : public QWidget {
public:
    explicit PildoraTrazabilidad(const QString& estado, QWidget* padre = nullptr)
        : QWidget(padre), _texto(estado), _apariencia(rel::apariencia(estado)) {
        setFont(fuente(12, QFont::Bold));
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        setAccessibleName(estado);
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        // The width adds 12 left padding, the 14 icon, a 6 gap, the text and 12 right padding. The
        // height is the text height plus 10.
        return {12 + 14 + 6 + m.horizontalAdvance(_texto) + 12, m.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Insetting by half a pixel keeps the 1-pixel border on whole pixels. A radius of half the
        // height makes the ends fully round.
        const QRectF caja = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(conOpacidad(_apariencia.color, 0.35), 1));
        p.setBrush(conOpacidad(_apariencia.color, 0.10));
        p.drawRoundedRect(caja, caja.height() / 2, caja.height() / 2);
        const QPixmap icono = pixmapTenido(iconoEstadoTrazabilidad(_apariencia.icono), 14, _apariencia.color, devicePixelRatioF());
        p.drawPixmap(12, (height() - 14) / 2, icono);
        p.setPen(_apariencia.color);
        // Text that does not fit the widget's width is cut with an ellipsis instead of overflowing
        // the pill.
        p.drawText(QRect(12 + 14 + 6, 0, width() - 12 - 14 - 6 - 6, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font()).elidedText(_texto, Qt::ElideRight, width() - 12 - 14 - 6 - 6));
    }

private:
    QString _texto;
    rel::AparienciaEstado _apariencia;
};

}  // namespace

ContadorEstado::ContadorEstado(const QString& etiqueta, const QIcon& icono, const QColor& color, QWidget* padre)
    : QAbstractButton(padre), _etiqueta(etiqueta), _icono(icono), _color(color) {
    setAccessibleName(etiqueta);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ContadorEstado::establecerValor(int valor) {
    // Setting the same value does nothing, which avoids an extra repaint and an extra
    // accessibility update.
    if (valor == _valor) return;
    _valor = valor;
    // The number is also exposed as the accessible description, since it is only painted.
    setAccessibleDescription(QString::number(valor));
    update();
}

void ContadorEstado::establecerMarcado(bool marcado) {
    if (marcado == _marcado) return;
    _marcado = marcado;
    update();
}

QSize ContadorEstado::sizeHint() const { return {180, 76}; }
QSize ContadorEstado::minimumSizeHint() const { return {110, 76}; }

void ContadorEstado::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal grosor = _marcado ? 2 : 1;
    // The box is inset by half the pen width, so the 2-pixel marked border stays inside the
    // widget.
    const QRectF caja = QRectF(rect()).adjusted(grosor / 2, grosor / 2, -grosor / 2, -grosor / 2);
    p.setPen(QPen(_marcado ? _color : conOpacidad(_color, 0.25), grosor));
    p.setBrush(_marcado ? conOpacidad(_color, 0.06) : QColor(Qt::white));
    p.drawRoundedRect(caja, 12, 12);
    const QRect circulo(14, (height() - 40) / 2, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(conOpacidad(_color, 0.12));
    p.drawEllipse(circulo);
    // The 22-pixel icon sits 9 pixels in from the 40-pixel circle's corner, which centres it:
    // (40-22)/2 = 9.
    p.drawPixmap(circulo.left() + 9, circulo.top() + 9, pixmapTenido(_icono, 22, _color, devicePixelRatioF()));
    const int x = circulo.right() + 12;
    // Width is clamped at 0, so a widget narrower than the icon column draws nothing instead of
    // using a negative width.
    const int ancho = qMax(0, width() - x - 10);
    p.setFont(fuente(22, QFont::Bold));
    p.setPen(_color);
    // The value fills the band from y 10 to 40, and the label the band from 40 to 64, within the
    // fixed height of 76.
    p.drawText(QRect(x, 10, ancho, 30), Qt::AlignLeft | Qt::AlignVCenter, QString::number(_valor));
    const QFont f = fuente(12.5);
    p.setFont(f);
    p.setPen(QColor(colores::grisTextoOscuro));
    p.drawText(QRect(x, 40, ancho, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(_etiqueta, Qt::ElideRight, ancho));
}

QIcon iconoEstadoTrazabilidad(rel::IconoEstadoTraz cual) {
    using I = rel::IconoEstadoTraz;
    switch (cual) {
        case I::entrada: return icono(Icono::descargar);
        case I::caja: return icono(Icono::cajas);
        case I::lupa: return icono(Icono::buscar);
        case I::herramienta: return icono(Icono::llave);
        case I::hecho: return icono(Icono::exito);
        case I::camion: return icono(Icono::camion);
        case I::circulo: break;
    }
    // Both the circle value and any value not listed above fall back to the circle icon.
    return icono(Icono::circulo);
}

EntradaHistorial::EntradaHistorial(const TrazabilidadEquipoModel& entrada, bool ultima, QWidget* padre)
    : QWidget(padre), _color(rel::apariencia(entrada.estado).color), _ultima(ultima) {
    auto* columna = new QVBoxLayout(this);
    // The left margin of 28+8 leaves the dot column free. Every entry but the last keeps an
    // 18-pixel bottom gap, which its connecting line runs through.
    columna->setContentsMargins(kColumnaPunto + 8, 0, 0, ultima ? 0 : 18);
    columna->setSpacing(6);
    columna->addWidget(new PildoraTrazabilidad(entrada.estado), 0, Qt::AlignLeft);
    auto* fecha = etiquetaTexto(rel::fechaEntrada(entrada), fuente(13), QColor(colores::grisTextoOscuro));
    fecha->setObjectName(QStringLiteral("fechaEntrada"));
    columna->addWidget(fecha);
    const QString observacion = entrada.observacion.value_or(QString());
    // A missing or whitespace-only observation adds no text line.
    if (!observacion.trimmed().isEmpty()) {
        auto* texto = new TextoAjustado(observacion, fuente(13), QColor(colores::grisTexto));
        texto->setObjectName(QStringLiteral("observacionEntrada"));
        columna->addWidget(texto);
    }
}

void EntradaHistorial::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cx = kColumnaPunto / 2.0;
    // The dot is centred in the 28-pixel column at x 14, with its top 4 pixels down, giving centre
    // y = 4 + 7 = 11.
    const qreal cy = 4 + kPunto / 2.0;
    if (!_ultima) {
        p.setPen(QPen(conOpacidad(_color, 0.25), 2));
        // The line starts at the dot's bottom edge and runs to this entry's own bottom. It is
        // skipped for the last entry, so the history ends at its dot.
        p.drawLine(QPointF(cx, cy + kPunto / 2.0), QPointF(cx, height()));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    p.drawEllipse(QPointF(cx, cy), kPunto / 2.0, kPunto / 2.0);
}

HistorialTrazabilidad::HistorialTrazabilidad(const EquipoEnServicioModel& equipo,
                                             const std::vector<TrazabilidadEquipoModel>& entradas, QWidget* padre)
    : QWidget(padre) {
    setObjectName(QStringLiteral("historialTrazabilidad"));
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(6);
    // The sheet's drag handle.
    auto* asa = new QFrame;
    asa->setObjectName(QStringLiteral("asaHoja"));
    asa->setFixedSize(40, 4);
    asa->setStyleSheet(QStringLiteral("#asaHoja { background: #BDBDBD; border-radius: 2px; }"));
    columna->addWidget(asa, 0, Qt::AlignHCenter);
    columna->addSpacing(4);
    auto* consecutivo = etiquetaTexto(equipo.consecutivo, fuente(16, QFont::Bold), QColor(colores::textoPrincipal));
    consecutivo->setObjectName(QStringLiteral("consecutivoHistorial"));
    columna->addWidget(consecutivo);
    auto* linea = etiquetaTexto(rel::lineaEquipoHistorial(equipo), fuente(14), QColor(colores::grisTextoOscuro));
    linea->setObjectName(QStringLiteral("lineaEquipoHistorial"));
    columna->addWidget(linea);
    columna->addSpacing(12);
    // With no records, a note is shown instead, and the loop below adds nothing.
    if (entradas.empty()) {
        auto* vacio = etiquetaTexto(QStringLiteral("No hay registros de trazabilidad."), fuente(14), QColor(colores::grisTexto));
        vacio->setObjectName(QStringLiteral("historialVacio"));
        columna->addWidget(vacio);
    }
    // Only the final record gets ultima = true, so it alone draws no line below its dot.
    for (std::size_t i = 0; i < entradas.size(); ++i) columna->addWidget(new EntradaHistorial(entradas[i], i + 1 == entradas.size()));
    columna->addStretch(1);
}

QList<EntradaHistorial*> HistorialTrazabilidad::entradas() const {
    // Only direct children are searched. Widgets nested inside each entry, such as its pill, are
    // never returned.
    return findChildren<EntradaHistorial*>(Qt::FindDirectChildrenOnly);
}

}  // namespace korvan
