/*
 * Draws a screen's title bar: a dark band with a back button on the left, a white button for each
 * given action on the right, and the title in between. Each action button mirrors its QAction
 * through the action's changed signal and its dynamic property changes, and each change of an
 * action lays the bar out again. The back button appears only when the bar's page has a page below
 * it in its navigator, checked each time the bar is shown. colocar places every child by hand on
 * resize, on show and on any action change.
 */
#include "widgets/barra_titulo.h"

#include "navegador.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace korvan {

namespace {

constexpr int kLadoBoton = 48;
constexpr int kMargen = 4;
constexpr int kIcono = 24;
// Space kept between the title and the buttons beside it.
constexpr int kEspacioTitulo = 16;

QFont fuenteTitulo() { return fuente(20, QFont::Medium); }

// The property that marks a busy action.
constexpr const char* kPropiedadOcupada = "korvanOcupada";

// A white button of the bar, round highlight under the pointer and while pressed.
class BotonBarra : public QToolButton {
public:
    explicit BotonBarra(QWidget* padre) : QToolButton(padre) {
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        // Tab focus only, so clicking the button does not take the focus from the screen.
        setFocusPolicy(Qt::TabFocus);
        setIconSize(QSize(kIcono, kIcono));
        setFont(fuente(14, QFont::Bold));
        // A radius of 24, half the 48 side, makes the highlight a circle on an icon-only button.
        setStyleSheet(QStringLiteral(
            "QToolButton { color: white; background: transparent; border: none; border-radius: %1px; padding: 0 12px; }"
            "QToolButton:hover, QToolButton:focus { background: rgba(255, 255, 255, 30); }"
            "QToolButton:pressed { background: rgba(255, 255, 255, 55); }"
            "QToolButton:disabled { color: rgba(255, 255, 255, 97); }")
                          .arg(kLadoBoton / 2));
    }

    // Follows the action: white icon (dimmed when disabled) or text, tooltip, state; the turning
    // arc while the action is busy.
    void seguir(QAction* accion) {
        _accion = accion;
        // Clicks trigger the action. Both the changed signal and the filter for dynamic property
        // changes refresh the button, since a busy flag set as a property emits no changed signal.
        connect(this, &QToolButton::clicked, accion, &QAction::trigger);
        connect(accion, &QAction::changed, this, [this] { actualizar(); });
        accion->installEventFilter(this);
        actualizar();
    }

    void actualizar() {
        if (!_accion) return;
        const QIcon base = _accion->icon();
        const bool ocupada = accionOcupada(_accion);
        // The arc takes the icon's place while busy.
        _giro->activar(false);
        if (ocupada) {
            setIcon({});
            setToolButtonStyle(Qt::ToolButtonIconOnly);
            setText(QString());
            _giro->activar(true);
        } else if (base.isNull()) {
            setIcon({});
            setToolButtonStyle(Qt::ToolButtonTextOnly);
            setText(_accion->text());
        } else {
            // Tinted pixmaps for the normal and disabled states keep the icon white whatever its
            // drawn colour, and dim it when disabled.
            QIcon blanco;
            blanco.addPixmap(pixmapTenido(base, kIcono, Qt::white, devicePixelRatioF()), QIcon::Normal);
            blanco.addPixmap(pixmapTenido(base, kIcono, QColor(255, 255, 255, 97), devicePixelRatioF()), QIcon::Disabled);
            setIcon(blanco);
            setToolButtonStyle(Qt::ToolButtonIconOnly);
            setText(QString());
        }
        const QString ayuda = _accion->toolTip();
        setToolTip(ayuda);
        // Screen readers get the tooltip, or the action's text when there is no tooltip.
        setAccessibleName(ayuda.isEmpty() ? _accion->text() : ayuda);
        setEnabled(_accion->isEnabled());
        setVisible(_accion->isVisible());
    }

    QSize sizeHint() const override {
        // Icon-only buttons, busy ones included, are a 48 square; text buttons are the text's
        // width plus the 12 of padding on each side.
        if (toolButtonStyle() == Qt::ToolButtonIconOnly) return QSize(kLadoBoton, kLadoBoton);
        return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 24, kLadoBoton);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (objeto == _accion && evento->type() == QEvent::DynamicPropertyChange) actualizar();
        return QToolButton::eventFilter(objeto, evento);
    }

private:
    QPointer<QAction> _accion;
    GiroEnBoton* _giro = new GiroEnBoton(this, Qt::white);
};

}  // namespace

void establecerOcupada(QAction* accion, bool ocupada) {
    accion->setProperty(kPropiedadOcupada, ocupada);
    // The property change reaches each BotonBarra through its event filter. Disabling keeps a busy
    // action from being triggered again, and clearing the flag enables the action whatever its
    // state was before.
    accion->setEnabled(!ocupada);
}

// A null action counts as not busy.
bool accionOcupada(const QAction* accion) { return accion && accion->property(kPropiedadOcupada).toBool(); }

BarraTitulo::BarraTitulo(const QString& titulo, const QList<QAction*>& acciones, QWidget* padre)
    : QWidget(padre), _titulo(titulo) {
    setObjectName(QStringLiteral("barraTitulo"));
    setAccessibleName(titulo);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    _etiqueta = new QLabel(this);
    _etiqueta->setObjectName(QStringLiteral("tituloBarra"));
    _etiqueta->setTextFormat(Qt::PlainText);
    _etiqueta->setFont(fuenteTitulo());
    QPalette paleta = _etiqueta->palette();
    paleta.setColor(QPalette::WindowText, Qt::white);
    _etiqueta->setPalette(paleta);
    _etiqueta->setAlignment(Qt::AlignCenter);

    auto* atras = new BotonBarra(this);
    atras->setObjectName(QStringLiteral("botonAtras"));
    QIcon flecha;
    flecha.addPixmap(pixmapTenido(icono(Icono::atras), kIcono, Qt::white, devicePixelRatioF()));
    atras->setIcon(flecha);
    atras->setToolTip(QStringLiteral("Atrás"));
    atras->setAccessibleName(QStringLiteral("Atrás"));
    // Hidden until showEvent, where conAtras decides whether it shows.
    atras->hide();
    connect(atras, &QToolButton::clicked, this, [this] {
        // The navigator is looked up at click time; a bar outside any navigator does nothing.
        if (Navegador* navegador = Navegador::de(this)) navegador->retrocederPorUsuario();
    });
    _atras = atras;

    for (QAction* accion : acciones) {
        auto* boton = new BotonBarra(this);
        boton->seguir(accion);
        // A button shown, hidden or renamed moves the others and the title.
        connect(accion, &QAction::changed, this, &BarraTitulo::colocar);
        _botones << boton;
    }
}

bool BarraTitulo::conAtras() const {
    const Navegador* navegador = Navegador::de(this);
    if (!navegador) return false;
    // The page holding the bar must have a page below it.
    for (const QWidget* w = this; w; w = w->parentWidget()) {
        if (w->parentWidget() == navegador) return navegador->indexOf(const_cast<QWidget*>(w)) > 0;
    }
    return false;
}

QSize BarraTitulo::sizeHint() const {
    // Wide enough for the whole title with a button and the gap on each side. For example, a
    // 200-wide title asks for 200 + 2*(48+16) = 328.
    return QSize(QFontMetrics(fuenteTitulo()).horizontalAdvance(_titulo) + 2 * (kLadoBoton + kEspacioTitulo), kAlto);
}

// The bar may shrink to nothing in width; colocar then elides the title.
QSize BarraTitulo::minimumSizeHint() const { return QSize(0, kAlto); }

void BarraTitulo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(colores::barraTitulo));
}

void BarraTitulo::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    colocar();
}

void BarraTitulo::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // conAtras needs the bar's ancestors, so the decision is made on show. A page pushed under a
    // shown bar does not update it until the next show.
    _atras->setVisible(conAtras());
    colocar();
}

void BarraTitulo::colocar() {
    const int y = (height() - kLadoBoton) / 2;
    int izquierda = 0;
    if (!_atras->isHidden()) {
        _atras->setGeometry(kMargen, y, kLadoBoton, kLadoBoton);
        izquierda = kMargen + kLadoBoton;
    }
    int derecha = width() - kMargen;
    // Right-hand buttons are placed from the last one backwards, so the action list reads left to
    // right; hidden buttons take no space.
    for (qsizetype i = _botones.size() - 1; i >= 0; --i) {
        QToolButton* boton = _botones[i];
        if (boton->isHidden()) continue;
        const int ancho = boton->sizeHint().width();
        derecha -= ancho;
        boton->setGeometry(derecha, y, ancho, kLadoBoton);
    }
    const int ocupadoDerecha = width() - derecha;
    // Centred in the bar when it fits between the buttons; else in the space between them, cut
    // with an ellipsis (the whole title shows as a tooltip).
    const QFontMetrics metricas(fuenteTitulo());
    const int natural = metricas.horizontalAdvance(_titulo);
    // To stay centred, the title keeps the same margin on both sides: the larger occupied side
    // plus 16. For example, width 400, a back button (izquierda 52) and two 48 buttons
    // (ocupadoDerecha 100) give lado 116 and 168 of room.
    const int lado = qMax(izquierda, ocupadoDerecha) + kEspacioTitulo;
    QRect area;
    if (natural <= width() - 2 * lado) {
        area = QRect(lado, 0, width() - 2 * lado, height());
    } else {
        // Otherwise the title fills the whole gap between the two sides, off-centre. In that
        // example the area is 400-100-52-32 = 216 wide.
        area = QRect(izquierda + kEspacioTitulo, 0,
                     qMax(0, width() - ocupadoDerecha - izquierda - 2 * kEspacioTitulo), height());
    }
    const QString visible = metricas.elidedText(_titulo, Qt::ElideRight, area.width());
    _etiqueta->setText(visible);
    // The tooltip is set only when the title was cut.
    _etiqueta->setToolTip(visible == _titulo ? QString() : _titulo);
    _etiqueta->setGeometry(area);
}

}  // namespace korvan
