/*
 * Builds the form controls: labelled text fields with on-demand validation and a show/hide toggle
 * for passwords, a plainer field, a primary button with a busy state, a spinner placed into any
 * button's icon, and the logo. CustomTextField runs its validator only when validar is called,
 * then shows the message under the field and sets a conError property that style sheets can match.
 * validarFormulario runs that over every such field in a form. CustomButton and GiroEnBoton each
 * drive a QTimer that advances an angle and repaints, and both draw through pintarGiro's
 * 270-degree arc. GiroEnBoton saves the button's own icon when switched on and puts it back when
 * switched off.
 */
#include "widgets/controles.h"

#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace {

constexpr QRgb kColorIconoCampo = 0x001E3F;
constexpr QRgb kColorErrorCampo = colores::rojoCampo;

// The return after the switch covers values outside the enum's four cases.
Qt::InputMethodHints pistasDe(TipoTeclado tipo) {
    switch (tipo) {
    case TipoTeclado::texto: return Qt::ImhNone;
    case TipoTeclado::numero: return Qt::ImhFormattedNumbersOnly;
    case TipoTeclado::telefono: return Qt::ImhDialableCharactersOnly;
    case TipoTeclado::correo: return Qt::ImhEmailCharactersOnly;
    }
    return Qt::ImhNone;
}

}  // namespace

QLabel* etiquetaDeCampo(const QString& texto) {
    return etiquetaTexto(texto, fuente(13, QFont::DemiBold), QColor(0x424242));
}

// Returns a new parentless container with the label above the control, espacio pixels apart. The
// control takes the label as its accessible name.
QWidget* conEtiqueta(const QString& etiqueta, QWidget* control, int espacio) {
    auto* caja = new QWidget;
    auto* disposicion = new QVBoxLayout(caja);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(espacio);
    disposicion->addWidget(etiquetaDeCampo(etiqueta));
    control->setAccessibleName(etiqueta);
    disposicion->addWidget(control);
    return caja;
}

// --- CustomTextField ---

CustomTextField::CustomTextField(Propiedades propiedades, QWidget* padre)
    : QWidget(padre),
      _validator(std::move(propiedades.validator)),
      _campo(new QLineEdit),
      _error(etiquetaTexto({}, fuente(12), QColor(kColorErrorCampo))),
      _ocultarTexto(propiedades.isPassword) {
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(6);
    if (!propiedades.label.isEmpty()) disposicion->addWidget(etiquetaDeCampo(propiedades.label));

    _campo->setObjectName(QStringLiteral("campoPersonalizado"));
    _campo->setAccessibleName(propiedades.label);
    _campo->setFont(fuente(16));
    // A password field adds sensitive-data and no-prediction hints to its keyboard hints.
    _campo->setInputMethodHints(pistasDe(propiedades.keyboardType) |
                                (propiedades.isPassword ? Qt::ImhSensitiveData | Qt::ImhNoPredictiveText : Qt::ImhNone));
    // Its look (and the disabled one) is in the theme, under the object name.
    if (!propiedades.icon.isNull()) {
        _campo->addAction(iconoTenido(propiedades.icon, QColor(kColorIconoCampo)), QLineEdit::LeadingPosition);
    }
    if (propiedades.isPassword) {
        _campo->setEchoMode(QLineEdit::Password);
        // The eye action starts with an empty icon, and alternarOcultar sets its real one.
        _accionOjo = _campo->addAction(QIcon(), QLineEdit::TrailingPosition);
        _accionOjo->setObjectName(QStringLiteral("accionOjo"));
        connect(_accionOjo, &QAction::triggered, this, &CustomTextField::alternarOcultar);
        // Start from the shown state and toggle once into the hidden one with its icon.
        _ocultarTexto = false;
        alternarOcultar();
    }
    disposicion->addWidget(_campo);

    _error->setObjectName(QStringLiteral("errorCampo"));
    _error->setWordWrap(true);
    _error->setContentsMargins(12, 0, 12, 0);
    // The error label stays hidden until validar finds a failure.
    _error->hide();
    disposicion->addWidget(_error);
}

// This method uses _accionOjo, which only password fields create, so it must only run for them.
void CustomTextField::alternarOcultar() {
    _ocultarTexto = !_ocultarTexto;
    _campo->setEchoMode(_ocultarTexto ? QLineEdit::Password : QLineEdit::Normal);
    // The crossed-out eye while hidden, the open eye while shown.
    _accionOjo->setIcon(iconoTenido(icono(_ocultarTexto ? Icono::ojoTachado : Icono::ojo), QColor(colores::grisTexto)));
    // The tooltip names what a click will do, not the current state.
    _accionOjo->setToolTip(_ocultarTexto ? QStringLiteral("Mostrar") : QStringLiteral("Ocultar"));
}

bool CustomTextField::validar() {
    // A field without a validator always passes. A validator returns a message on failure and
    // nullopt on success.
    const std::optional<QString> fallo = _validator ? _validator(_campo->text()) : std::nullopt;
    _error->setText(fallo.value_or(QString()));
    _error->setVisible(fallo.has_value());
    _campo->setProperty("conError", fallo.has_value());
    // Re-polishing is needed because changing a dynamic property does not by itself re-apply style
    // sheet rules that select on it.
    _campo->style()->unpolish(_campo);
    _campo->style()->polish(_campo);
    return !fallo.has_value();
}

// isVisibleTo(this) still reports the error while the whole form is hidden, where isVisible would
// not.
QString CustomTextField::error() const { return _error->isVisibleTo(this) ? _error->text() : QString(); }

bool validarFormulario(QWidget* formulario) {
    bool valido = true;
    // validar is evaluated before &&, so every field is checked and shows its message instead of
    // stopping at the first failure.
    for (CustomTextField* campo : formulario->findChildren<CustomTextField*>()) valido = campo->validar() && valido;
    return valido;
}

// --- AppTextField ---

AppTextField::AppTextField(Propiedades propiedades, QWidget* padre) : QWidget(padre), _campo(new QLineEdit) {
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(6);
    if (!propiedades.label.isEmpty()) disposicion->addWidget(etiquetaDeCampo(propiedades.label));
    _campo->setObjectName(QStringLiteral("campoApp"));
    _campo->setAccessibleName(propiedades.label);
    _campo->setPlaceholderText(propiedades.hint);
    // Its look (and the disabled one) is the theme's house field, as every one-line field's.
    if (!propiedades.icon.isNull()) {
        _campo->addAction(iconoTenido(propiedades.icon, QColor(colores::grisTextoOscuro)), QLineEdit::LeadingPosition);
    }
    // textEdited fires only on user edits, not on setText, so filling the field in code does not
    // call onChanged.
    if (propiedades.onChanged) connect(_campo, &QLineEdit::textEdited, this, propiedades.onChanged);
    disposicion->addWidget(_campo);
}

// --- CustomButton ---

namespace {
constexpr int kAltoBoton = 60;
constexpr qreal kRadioBoton = 18;
const QString kTextoCargando = QStringLiteral("Iniciando sesión...");

QFont fuenteBoton() {
    QFont f = fuente(17, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}
}  // namespace

CustomButton::CustomButton(Propiedades propiedades, QWidget* padre)
    : QAbstractButton(padre),
      _onPressed(std::move(propiedades.onPressed)),
      _ancho(propiedades.width),
      _textoCargando(propiedades.textoCargando.value_or(kTextoCargando)),
      _giro(new QTimer(this)) {
    setText(propiedades.text);
    setFont(fuenteBoton());
    setCursor(Qt::PointingHandCursor);
    // The width is fixed when one is given and expands otherwise. The height is always fixed.
    setSizePolicy(_ancho ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    // At 16 ms and 8 degrees per tick, a full turn takes 45 ticks, about 0.72 s.
    _giro->setInterval(16);
    connect(_giro, &QTimer::timeout, this, [this] {
        _angulo = (_angulo + 8) % 360;
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Clicks that arrive while loading are ignored.
        if (_onPressed && !_cargando) _onPressed();
    });
    // Applying the initial loading state here also sets the enabled state and the accessible name.
    establecerCargando(propiedades.isLoading);
}

void CustomButton::establecerCargando(bool cargando) {
    _cargando = cargando;
    // The button is enabled only when it has an action and is not busy, so a button without
    // onPressed is always disabled.
    setEnabled(_onPressed && !_cargando);
    if (_cargando) {
        _giro->start();
    } else {
        _giro->stop();
    }
    setAccessibleName(textoVisible());
    update();
}

QString CustomButton::textoVisible() const { return _cargando ? _textoCargando : text(); }

QSize CustomButton::sizeHint() const {
    const MargenSombra m = margenDeSombra(sombraDeElevacion(4));
    // The body is the given width, or the shown text's width plus 80 (40 per side). The shadow
    // margins are added around the 60 px body.
    const int ancho = _ancho.value_or(QFontMetrics(fuenteBoton()).horizontalAdvance(textoVisible()) + 80);
    return QSize(ancho + m.izquierda + m.derecha, kAltoBoton + m.arriba + m.abajo);
}

QSize CustomButton::minimumSizeHint() const {
    // An expanding button can shrink to 120 wide, while a fixed-width one keeps its full size.
    return _ancho ? sizeHint() : QSize(120, sizeHint().height());
}

void CustomButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const MargenSombra m = margenDeSombra(sombraDeElevacion(4));
    const QRectF caja = QRectF(rect()).adjusted(m.izquierda, m.arriba, -m.derecha, -m.abajo);
    // Turned off by its screen: flat grey, as the theme's disabled buttons. Busy keeps its colour,
    // and a button without an action looks like an enabled one (it only does nothing).
    const bool apagado = !isEnabled() && !_cargando && _onPressed;
    const QColor relleno = apagado ? QColor(colores::fondoDeshabilitado)
                           : isDown() ? QColor(0xE07418)
                                      : QColor(colores::naranjaPrimario);
    pintarCaja(p, caja, kRadioBoton, relleno, apagado ? Sombra{} : sombraDeElevacion(4));
    p.setFont(fuenteBoton());
    p.setPen(apagado ? QColor(colores::grisDeshabilitado) : QColor(Qt::white));
    if (!_cargando) {
        p.drawText(caja, Qt::AlignCenter, text());
        return;
    }
    // Progress circle of 22 x 22 (line 2.5), 15 of space, then the busy text, centred together.
    const QFontMetricsF metricas(fuenteBoton());
    const qreal anchoTexto = metricas.horizontalAdvance(_textoCargando);
    // The spinner, the gap and the text are centred as one group. With the centre at 200 and 150
    // px of text, the group starts at 200 − 93.5 = 106.5.
    const qreal inicio = caja.center().x() - (22 + 15 + anchoTexto) / 2;
    // The circle is inset by half the line width, 1.25, so the stroke stays inside the 22 px
    // square.
    const QRectF circulo(inicio + 1.25, caja.center().y() - 11 + 1.25, 22 - 2.5, 22 - 2.5);
    pintarGiro(p, circulo, Qt::white, 2.5, _angulo);
    p.setPen(Qt::white);
    p.drawText(QRectF(inicio + 22 + 15, caja.top(), anchoTexto + 2, caja.height()), Qt::AlignLeft | Qt::AlignVCenter,
               _textoCargando);
}

void pintarGiro(QPainter& pintor, const QRectF& circulo, const QColor& color, qreal grosor, int angulo) {
    pintor.save();
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(color, grosor, Qt::SolidLine, Qt::RoundCap));
    pintor.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree. A growing angulo moves the start clockwise, and the
    // 270-degree arc leaves a quarter open as the visible gap.
    pintor.drawArc(circulo, -angulo * 16, 270 * 16);
    pintor.restore();
}

// --- GiroEnBoton ---

GiroEnBoton::GiroEnBoton(QAbstractButton* boton, const QColor& color)
    : QObject(boton), _boton(boton), _color(color), _giro(new QTimer(this)) {
    // At 33 ms and 15 degrees per tick, a turn takes 24 ticks, about 0.8 s.
    _giro->setInterval(33);
    connect(_giro, &QTimer::timeout, this, [this] {
        _angulo = (_angulo + 15) % 360;
        dibujar();
    });
}

void GiroEnBoton::activar(bool activo) {
    // A repeated call with the same state returns early, so the saved icon is never overwritten by
    // the spinner's own icon.
    if (activo == _activo) return;
    _activo = activo;
    if (activo) {
        _iconoPropio = _boton->icon();
        _angulo = 0;
        dibujar();
        _giro->start();
    } else {
        _giro->stop();
        _boton->setIcon(_iconoPropio);
    }
}

void GiroEnBoton::dibujar() {
    const QSize lado = _boton->iconSize();
    const qreal proporcion = _boton->devicePixelRatioF();
    // The pixmap is made in device pixels and tagged with the ratio, so the arc stays sharp on
    // dense screens.
    QPixmap lienzo(lado * proporcion);
    lienzo.setDevicePixelRatio(proporcion);
    lienzo.fill(Qt::transparent);
    {
        QPainter p(&lienzo);
        // A small arc in the middle of the icon's place: two thirds of it.
        const qreal diametro = qMin(lado.width(), lado.height()) * 2.0 / 3.0;
        // The stroke is an eighth of the diameter but at least 2. A 24 px icon gives a 16 px
        // diameter and a 2 px stroke.
        const qreal grosor = qMax<qreal>(2.0, diametro / 8.0);
        const QRectF circulo((lado.width() - diametro) / 2 + grosor / 2, (lado.height() - diametro) / 2 + grosor / 2,
                             diametro - grosor, diametro - grosor);
        pintarGiro(p, circulo, _color, grosor, _angulo);
    }
    QIcon icono;
    icono.addPixmap(lienzo, QIcon::Normal);
    // The Disabled mode gets the same pixmap, so the spinner is not greyed out when the button is
    // disabled while busy.
    icono.addPixmap(lienzo, QIcon::Disabled);
    _boton->setIcon(icono);
}

// --- AppLogo ---

AppLogo::AppLogo(int height, QWidget* padre)
    : QWidget(padre), _imagen(QStringLiteral(":/assets/images/logos/logo_luxandrivo.png")), _alto(height) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QRectF AppLogo::rectImagen() const {
    if (_imagen.isNull()) return {};
    // The image is scaled to fit inside the widget, keeping its aspect ratio, and centred. A null
    // image gives an empty rectangle.
    QSizeF tamano = QSizeF(_imagen.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - tamano.width()) / 2, (height() - tamano.height()) / 2), tamano);
}

QSize AppLogo::sizeHint() const {
    if (_imagen.isNull()) return QSize(_alto, _alto);
    // The width follows the aspect ratio: a 300×100 image at a height of 40 asks for 120.
    return QSize(qRound(static_cast<qreal>(_imagen.width()) * _alto / _imagen.height()), _alto);
}

void AppLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rectImagen(), _imagen, QRectF(_imagen.rect()));
}

}  // namespace korvan
