#include "theme.h"

#include <QApplication>
#include <QComboBox>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>

#include <cmath>

namespace korvan {

QColor conOpacidad(QColor color, qreal opacidad) {
    color.setAlphaF(static_cast<float>(qBound(0.0, opacidad, 1.0)));
    return color;
}

QFont fuente(qreal tamano, QFont::Weight peso) {
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPixelSize(qMax(1, qRound(tamano)));
    f.setWeight(peso);
    return f;
}

Sombra sombraDeElevacion(int elevacion) {
    if (elevacion <= 0) return {};
    return {0.5 + elevacion * 0.5, 2.0 + elevacion * 2.0, QColor(0, 0, 0, qMin(70, 24 + elevacion * 6))};
}

Sombra sombraSuave() { return {2, 8, QColor(0, 0, 0, 13)}; }

MargenSombra margenDeSombra(const Sombra& sombra) {
    if (sombra.desenfoque <= 0 && sombra.desplazamientoY <= 0) return {};
    const int medio = static_cast<int>(std::ceil(sombra.desenfoque / 2.0));
    const int dy = static_cast<int>(std::ceil(sombra.desplazamientoY));
    return {medio, qMax(0, medio - dy), medio, medio + dy};
}

namespace {

// The layered boxes of a blurred shadow, approximated by rounded boxes whose alphas add up to the
// shadow colour in the middle and fade towards the edge of the blur.
void pintarCapasSombra(QPainter& pintor, const QRectF& caja, qreal radio, const Sombra& sombra) {
    const int capas = qMax(2, static_cast<int>(std::ceil(sombra.desenfoque)));
    const QRectF base = caja.translated(0, sombra.desplazamientoY);
    for (int i = 0; i < capas; ++i) {
        const qreal expansion = sombra.desenfoque / 2.0 * (1.0 - static_cast<qreal>(i) / capas);
        QColor capa = sombra.color;
        capa.setAlphaF(sombra.color.alphaF() / capas * 1.6f);
        pintor.setBrush(capa);
        pintor.drawRoundedRect(base.adjusted(-expansion, -expansion, expansion, expansion), radio + expansion, radio + expansion);
    }
}

// The part of an opaque box with whole-pixel sides, painted on whole device pixels, that its
// rounded corners leave square: two crossed rectangles, each pixel of which the rounded box covers
// fully. Empty when the box is not such a box.
QRegion cruzCubierta(const QPainter& pintor, const QRectF& caja, qreal radio, const QColor& relleno) {
    if (relleno.alpha() != 255 || QRectF(caja.toRect()) != caja) return {};
    const QTransform t = pintor.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy())) return {};
    const QRect r = caja.toRect();
    const int esquina = static_cast<int>(std::ceil(qMax<qreal>(0, radio)));
    if (2 * esquina >= r.width() || 2 * esquina >= r.height()) return {};
    return QRegion(r.adjusted(esquina, 0, -esquina, 0)) + QRegion(r.adjusted(0, esquina, 0, -esquina));
}

// Whether any of `zona` (in the painter's coordinates) lies in what is being painted now.
bool alcanzaLoPintado(const QPainter& pintor, const QRegion& zona) {
    if (zona.isEmpty()) return false;
    const QPaintEngine* motor = pintor.paintEngine();
    const QRegion sistema = motor ? motor->systemClip() : QRegion();
    return sistema.isEmpty() || sistema.intersects(pintor.deviceTransform().map(zona));
}

}  // namespace

void pintarCaja(QPainter& pintor, const QRectF& caja, qreal radio, const QColor& relleno, const Sombra& sombra) {
    pintor.save();
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    const bool conSombra = sombra.color.alpha() > 0 && sombra.desenfoque > 0;
    // Under an opaque box the shadow never shows, and the box's square middle needs no rounded
    // fill: the shadow and the rounded corners are painted only outside that middle, which is
    // filled plainly (a rounded fill as large as a table costs many times a plain one), and
    // nothing of it when the part being painted does not reach them. The pixels are the same.
    const QRegion cruz = cruzCubierta(pintor, caja, radio, relleno);
    if (cruz.isEmpty()) {
        if (conSombra) pintarCapasSombra(pintor, caja, radio, sombra);
        pintor.setBrush(relleno);
        pintor.drawRoundedRect(caja, radio, radio);
        pintor.restore();
        return;
    }
    if (conSombra) {
        const qreal medio = sombra.desenfoque / 2.0;
        const QRect exterior = caja.translated(0, sombra.desplazamientoY).adjusted(-medio, -medio, medio, medio).toAlignedRect();
        const QRegion fuera = QRegion(exterior.united(caja.toRect()).adjusted(-1, -1, 1, 1)) - cruz;
        if (alcanzaLoPintado(pintor, fuera)) {
            pintor.save();
            pintor.setClipRegion(fuera, Qt::IntersectClip);
            pintarCapasSombra(pintor, caja, radio, sombra);
            pintor.restore();
        }
    }
    for (const QRect& r : cruz) pintor.fillRect(r, relleno);
    const QRegion esquinas = QRegion(caja.toRect()) - cruz;
    if (alcanzaLoPintado(pintor, esquinas)) {
        pintor.setClipRegion(esquinas, Qt::IntersectClip);
        pintor.setBrush(relleno);
        pintor.drawRoundedRect(caja, radio, radio);
    }
    pintor.restore();
}

namespace {

QString css(QRgb color) { return QColor(color).name(); }

}  // namespace

QString estiloDeshabilitado(const QString& selector) {
    return QStringLiteral("%1:disabled { background: %2; color: %3; border-color: %2; }")
        .arg(selector, css(colores::fondoDeshabilitado), css(colores::grisDeshabilitado));
}

namespace {

// Every control kind has a disabled look: a disabled control must not look as if it would react.
QString reglasDeshabilitado() {
    QString reglas;
    for (const char* selector : {"QPushButton", "QLineEdit", "QTextEdit", "QPlainTextEdit", "QAbstractSpinBox",
                                 "QComboBox", "QLineEdit#campoPersonalizado"}) {
        reglas += estiloDeshabilitado(QString::fromLatin1(selector)) + u'\n';
    }
    // Text buttons and the controls drawn without a fill only turn grey.
    reglas += QStringLiteral(
                  "QPushButton[flat=\"true\"]:disabled { background: transparent; color: %1; }\n"
                  "QCheckBox:disabled, QRadioButton:disabled, QToolButton:disabled, QLabel:disabled { color: %1; }\n"
                  "QTabBar::tab:disabled { color: %1; }\n"
                  "QMenu::item:disabled { color: %1; }\n")
                  .arg(css(colores::grisDeshabilitado));
    return reglas;
}

// The house look of every text field, one line or several: white, a thin black outline with
// slightly rounded corners and room around the text; with the keyboard focus the outline turns
// orange and thicker, the text staying where it was. It is the default of the whole application,
// so a screen that creates a plain field gets it without doing anything.
// - A field of several lines keeps less room above and below its text: its document adds a margin
//   of its own, and a height of its lines plus 16 still shows every line.
// - A field drawn without a frame (a cell's editor) stays without one; inside a table a one-line
//   editor keeps the outline but not the room above and below, which a row has no space for.
// - Spin boxes keep the platform's look: an outline from the style sheet would cost them their arrows.
QString reglasCampoDeLaCasa() {
    return QStringLiteral(
               "QLineEdit { background: white; color: %1; border: 1px solid black; border-radius: 4px;"
               " padding: 10px 12px; }\n"
               "QLineEdit:focus { border: 2px solid %2; padding: 9px 11px; }\n"
               "QPlainTextEdit, QTextEdit { background: white; color: %1; border: 1px solid black; border-radius: 4px;"
               " padding: 1px 10px; }\n"
               "QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid %2; padding: 0 9px; }\n"
               "QAbstractItemView QLineEdit[frame=\"true\"] { padding: 0 12px; }\n"
               "QAbstractItemView QLineEdit[frame=\"true\"]:focus { padding: 0 11px; }\n"
               "QLineEdit[frame=\"false\"], QLineEdit[frame=\"false\"]:focus {"
               " border: none; border-radius: 0; padding: 0; }\n")
        .arg(css(colores::textoPrincipal), css(colores::naranjaPrimario));
}

// The house look of the column titles of every table that does not paint its own (the shared list
// does): a light tint of the dark blue, bold dark blue titles 10 in from the section's edge, as far
// as the cells' texts, a thin line under them, at least 40 high. A header measures its titles in its
// own font, not the sheet's weight: a table whose columns are as wide as their titles gives its
// header a bold font, or the bold titles would not fit.
QString reglasEncabezados() {
    return QStringLiteral(
               "QHeaderView::section { background: #F3F5F8; color: %1; font-weight: bold; padding: 0 10px;"
               " border: none; border-bottom: 1px solid #DADADA; }\n"
               "QHeaderView::section:horizontal { min-height: 39px; }\n")
        .arg(css(colores::azulOscuro));
}

// The house field and titles, then the login's field (widgets/controles.h), which differs from the
// house field; here so that the disabled look applies to them.
QString reglasCampos() {
    return reglasCampoDeLaCasa() + reglasEncabezados() +
           QStringLiteral(
               "QLineEdit#campoPersonalizado { background: #F8F8F8; color: #1B1C1F; border: 1px solid #DADADA;"
               " border-radius: 18px; padding: 17px 19px; }\n"
               "QLineEdit#campoPersonalizado:focus { border: 2px solid %1; padding: 16px 18px; }\n"
               "QLineEdit#campoPersonalizado[conError=\"true\"] { border: 1px solid %2; }\n"
               "QLineEdit#campoPersonalizado[conError=\"true\"]:focus { border: 2px solid %2; }\n")
               .arg(css(colores::naranjaPrimario), css(colores::rojoCampo));
}

QString hojaEstiloClara() {
    return reglasCampos() + QStringLiteral(R"(
QPushButton {
    background: %1; color: white; border: none; border-radius: 15px;
    min-height: 55px; padding: 0 24px; font-weight: bold;
}
QPushButton:pressed { background: #D96F12; }
QPushButton:focus { outline: none; }
QPushButton[flat="true"] {
    background: transparent; color: %2; min-height: 0; padding: 6px 12px; border-radius: 8px;
}
QPushButton[flat="true"]:hover { background: rgba(1, 25, 48, 15); }
QDialogButtonBox QPushButton { min-height: 0; padding: 8px 18px; border-radius: 8px; }
QToolTip { background: %2; color: white; border: none; padding: 4px 8px; }
/* A drop-down list opens below (or above) its field, never over the field's own text. */
QComboBox { combobox-popup: 0; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: rgba(1, 25, 48, 70); border-radius: 3px; margin: 2px; }
QScrollBar::handle:hover { background: rgba(1, 25, 48, 110); }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)")
        .arg(css(colores::naranjaPrimario), css(colores::azulOscuro)) +
           reglasDeshabilitado();
}

Tema construirTemaClaro() {
    Tema tema;
    tema.fuente = fuente(14);
    QPalette& p = tema.paleta;
    const QColor azul(colores::azulOscuro);
    const QColor texto(colores::textoPrincipal);
    p.setColor(QPalette::Window, QColor(colores::fondoPantalla));
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xEEF2F6));
    p.setColor(QPalette::Text, texto);
    p.setColor(QPalette::PlaceholderText, QColor(colores::grisTexto));
    p.setColor(QPalette::Button, QColor(0xE4E9F0));
    p.setColor(QPalette::ButtonText, azul);
    // A light selection under the main dark text: delegates and editors that draw their own dark
    // text over a selected cell stay as readable as those that take the highlighted text colour.
    p.setColor(QPalette::Highlight, QColor(colores::seleccion));
    p.setColor(QPalette::HighlightedText, texto);
    p.setColor(QPalette::Link, QColor(0x0D47A1));
    p.setColor(QPalette::ToolTipBase, azul);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9E9E9E));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9E9E9E));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9E9E9E));
    tema.hojaEstilo = hojaEstiloClara();
    return tema;
}

// A closed drop-down without the keyboard focus leaves the wheel to the page around it: the wheel
// rolling over a picker while the user scrolls a form scrolls the form and never changes the
// picker. A drop-down takes the focus from a click or Tab, not from the wheel passing over it; one
// that has the focus takes the wheel as before.
class RuedaSoloConFoco : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        switch (evento->type()) {
        case QEvent::Polish:
            if (auto* desplegable = qobject_cast<QComboBox*>(objeto); desplegable && desplegable->focusPolicy() == Qt::WheelFocus) {
                desplegable->setFocusPolicy(Qt::StrongFocus);
            }
            return false;
        case QEvent::Wheel: {
            auto* desplegable = qobject_cast<QComboBox*>(objeto);
            if (!desplegable || desplegable->hasFocus()) return false;
            const QWidget* emergente = QApplication::activePopupWidget();
            if (emergente && emergente->parentWidget() == desplegable) return false;
            // Ignored and not handled: the application hands the event on to the parents.
            evento->ignore();
            return true;
        }
        default:
            return false;
        }
    }
};

}  // namespace

const Tema& AppTheme::lightTheme() {
    static const Tema tema = construirTemaClaro();
    return tema;
}

void AppTheme::aplicar(const Tema& tema) {
    if (auto* estilo = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(estilo);
    QApplication::setPalette(tema.paleta);
    QApplication::setFont(tema.fuente);
    qApp->setStyleSheet(tema.hojaEstilo);
    const QString filtro = QStringLiteral("ruedaSoloConFoco");
    if (!qApp->findChild<QObject*>(filtro, Qt::FindDirectChildrenOnly)) {
        auto* rueda = new RuedaSoloConFoco(qApp);
        rueda->setObjectName(filtro);
        qApp->installEventFilter(rueda);
    }
}

}  // namespace korvan
