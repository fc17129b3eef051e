#include "widgets/capa_modal.h"

#include "theme.h"
#include "widgets/comunes.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace korvan {

Sombra PanelDialogo::sombra() { return {4, 20, QColor(0, 0, 0, 36)}; }

void PanelDialogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const MargenSombra m = margenDeSombra(sombra());
    pintarCaja(p, QRectF(rect()).adjusted(m.izquierda, m.arriba, -m.derecha, -m.abajo), kRadio, Qt::white, sombra());
}

namespace {

QWidget* ventanaPara(QWidget* contexto) {
    if (contexto && contexto->window()) return contexto->window();
    if (QWidget* activa = QApplication::activeWindow()) return activa;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() == Qt::Window) return w;
    }
    return nullptr;
}

// The widget an input event is meant for: the receiver itself, the owner of a shortcut, or a
// widget that shows an action.
QWidget* widgetDe(QObject* objeto) {
    if (auto* w = qobject_cast<QWidget*>(objeto)) return w;
    if (auto* atajo = qobject_cast<QShortcut*>(objeto)) return qobject_cast<QWidget*>(atajo->parent());
    if (auto* accion = qobject_cast<QAction*>(objeto)) {
        for (QObject* asociado : accion->associatedObjects()) {
            if (auto* w = qobject_cast<QWidget*>(asociado)) return w;
        }
    }
    return nullptr;
}

// Whether `w` is a window of its own: a top-level window that is not a popup (a menu, the list
// of a combo box, a completion list) or a tooltip, as the file, print and message dialogs of the
// platform are.
bool ventanaPropia(const QWidget* w) {
    if (!w->isWindow()) return false;
    const Qt::WindowType tipo = w->windowType();
    return tipo != Qt::Popup && tipo != Qt::ToolTip;
}

// The window whose in-window dialogs cover `w`: its top-level window, also through a popup
// opened from it. A window of its own is covered by none, even with a parent: a platform dialog
// opened from an in-window dialog is not behind it.
QWidget* raiz(QWidget* w) {
    while (w->parentWidget() && !ventanaPropia(w)) w = w->parentWidget();
    return w;
}

// Whether `w` lies in `capa`, also through a popup or a window opened from inside it.
bool dentro(const CapaModal* capa, const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (w == capa) return true;
    }
    return false;
}

bool esEntrada(QEvent::Type tipo) {
    switch (tipo) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::FocusIn:
        return true;
    default:
        return false;
    }
}

// The dialogs open now, the last one on top. One filter on the application keeps input away
// from everything in their windows that is not inside the top dialog.
class BloqueoModal : public QObject {
public:
    static BloqueoModal& instancia() {
        static auto* bloqueo = new BloqueoModal(qApp);
        return *bloqueo;
    }

    void agregar(CapaModal* capa) {
        quitar(capa);
        _capas << capa;
        if (_capas.size() == 1) qApp->installEventFilter(this);
    }

    void quitar(CapaModal* capa) {
        _capas.removeAll(capa);
        _capas.removeAll(nullptr);
        if (_capas.isEmpty()) qApp->removeEventFilter(this);
    }

    CapaModal* superior(const QWidget* ventana) const {
        for (qsizetype i = _capas.size() - 1; i >= 0; --i) {
            CapaModal* capa = _capas[i];
            if (capa && capa->parentWidget() == ventana && capa->isVisible()) return capa;
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (!esEntrada(evento->type())) return false;
        QWidget* destino = widgetDe(objeto);
        if (!destino) return false;
        CapaModal* capa = superior(raiz(destino));
        if (!capa || dentro(capa, destino)) return false;
        if (evento->type() == QEvent::FocusIn) {
            // Something behind the dialog took the focus: it goes back into the dialog.
            QTimer::singleShot(0, capa, &CapaModal::recuperarFoco);
            return false;
        }
        return true;
    }

private:
    using QObject::QObject;
    QList<QPointer<CapaModal>> _capas;
};

// The window keeps this much around the box on each side.
constexpr int kMargenVentana = 16;
// A body cut to fit the window keeps at least this height.
constexpr int kAltoMinimoCuerpo = 40;

struct ValoresAspecto {
    int tamanoTitulo;
    QRgb colorTitulo;
    int espacio;            // after the title and after each part above the body
    int espacioBotones;     // between the body and the row of buttons
    int separacionBotones;  // between two buttons of the row
};

ValoresAspecto valoresDe(CapaModal::Aspecto aspecto) {
    switch (aspecto) {
    case CapaModal::Aspecto::formulario: return {20, colores::azulOscuro, 16, 16, 12};
    case CapaModal::Aspecto::mensaje: return {20, colores::textoPrincipal, 10, 22, 12};
    case CapaModal::Aspecto::compacto: return {18, colores::textoPrincipal, 12, 12, 12};
    case CapaModal::Aspecto::contenido: break;
    }
    return {20, colores::textoPrincipal, 16, 16, 8};
}

// The style sheet of a main button in each look (the theme's own in the content dialog).
QString hojaPrincipal(CapaModal::Aspecto aspecto) {
    switch (aspecto) {
    case CapaModal::Aspecto::formulario:
        return QStringLiteral("QPushButton { min-height: 44px; max-height: 44px; border-radius: 12px; padding: 0 22px; }") +
               estiloDeshabilitado(QStringLiteral("QPushButton"));
    case CapaModal::Aspecto::mensaje:
        return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                              " min-height: 44px; max-height: 44px; min-width: 120px; padding: 0 28px; }"
                              "QPushButton:pressed { background: #D35F00; }")
            .arg(QColor(colores::naranjaOscuro).name());
    case CapaModal::Aspecto::compacto:
        return QStringLiteral("QPushButton { min-height: 40px; max-height: 40px; border-radius: 10px;"
                              " padding: 0 20px; font-size: 14px; }");
    case CapaModal::Aspecto::contenido: break;
    }
    return {};
}

// The height `w` asks for at `ancho`.
int altoPara(QWidget* w, int ancho) {
    if (QLayout* l = w->layout(); l && l->hasHeightForWidth()) return l->totalHeightForWidth(ancho);
    if (w->hasHeightForWidth()) return w->heightForWidth(ancho);
    return w->sizeHint().height();
}

}  // namespace

QColor CapaModal::colorFondo() { return QColor(0, 0, 0, 110); }

CapaModal::CapaModal(QWidget* contexto, Opciones opciones) : QWidget(ventanaPara(contexto)), _opciones(std::move(opciones)) {
    setObjectName(QStringLiteral("capaModal"));
    setAccessibleName(_opciones.titulo);
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    hide();
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
        parentWidget()->installEventFilter(this);
    }

    const ValoresAspecto v = valoresDe(_opciones.aspecto);
    _panel = new PanelDialogo(this);
    _panel->setObjectName(QStringLiteral("panelDialogo"));
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    _disposicion = new QVBoxLayout(_panel);
    _disposicion->setContentsMargins(m.izquierda + kRelleno, m.arriba + kRelleno, m.derecha + kRelleno, m.abajo + kRelleno);
    _disposicion->setSpacing(0);
    if (!_opciones.titulo.isEmpty()) {
        auto* titulo = new TextoAjustado(_opciones.titulo, fuente(v.tamanoTitulo, QFont::Bold), QColor(v.colorTitulo));
        titulo->setObjectName(QStringLiteral("tituloDialogo"));
        _disposicion->addWidget(titulo);
        _disposicion->addSpacing(v.espacio);
    }

    _desplazable = new QScrollArea;
    _desplazable->setObjectName(QStringLiteral("desplazableDialogo"));
    _desplazable->setFrameShape(QFrame::NoFrame);
    _desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _desplazable->setWidgetResizable(true);
    _desplazable->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    _disposicion->addWidget(_desplazable);
    establecerCuerpo(_opciones.cuerpo ? _opciones.cuerpo : new QWidget);
    _opciones.cuerpo = nullptr;

    _fila = new QHBoxLayout;
    _fila->setContentsMargins(0, 0, 0, 0);
    _fila->setSpacing(v.separacionBotones);
    // The buttons sit at the right (centred in the result message); those marked so, at the left.
    if (_opciones.aspecto != Aspecto::mensaje) _fila->addStretch(1);
    _disposicion->addSpacing(v.espacioBotones);
    _disposicion->addLayout(_fila);
    for (const Boton& b : _opciones.botones) agregarBoton(b);
}

CapaModal::~CapaModal() { BloqueoModal::instancia().quitar(this); }

void CapaModal::establecerCuerpo(QWidget* cuerpo) {
    if (_cuerpo) _cuerpo->removeEventFilter(this);
    _cuerpo = cuerpo;
    _desplazable->setWidget(cuerpo);
    // The box follows the body when it grows or shrinks (a field shows its error, a branch is added).
    cuerpo->installEventFilter(this);
}

void CapaModal::agregarSobreCuerpo(QWidget* parte, int espacio, Qt::Alignment alineacion) {
    const int posicion = _disposicion->indexOf(_desplazable);
    _disposicion->insertWidget(posicion, parte, 0, alineacion);
    _disposicion->insertSpacing(posicion + 1, espacio < 0 ? valoresDe(_opciones.aspecto).espacio : espacio);
}

QPushButton* CapaModal::nuevoBoton(const QString& texto, Rol rol) const {
    auto* boton = new QPushButton(texto);
    const bool principal = rol == Rol::principal || rol == Rol::peligro;
    boton->setCursor(Qt::PointingHandCursor);
    boton->setFlat(!principal);
    switch (_opciones.aspecto) {
    case Aspecto::contenido:
        boton->setAutoDefault(false);
        if (principal) boton->setMinimumWidth(140);
        break;
    case Aspecto::formulario:
    case Aspecto::mensaje:
        boton->setFont(fuente(15, principal ? QFont::Bold : QFont::DemiBold));
        if (principal) boton->setAutoDefault(true);
        break;
    case Aspecto::compacto: break;
    }
    if (principal) {
        QString hoja = hojaPrincipal(_opciones.aspecto);
        if (rol == Rol::peligro) hoja += QStringLiteral("QPushButton { background: #D32F2F; }");
        if (!hoja.isEmpty()) boton->setStyleSheet(hoja);
    }
    return boton;
}

QPushButton* CapaModal::agregarBoton(const Boton& b) {
    const int indice = static_cast<int>(_botones.size());
    QPushButton* boton = nuevoBoton(b.texto, b.rol);
    boton->setObjectName(b.nombre.isEmpty() ? QStringLiteral("botonDialogo%1").arg(indice) : b.nombre);
    connect(boton, &QPushButton::clicked, this, [this, indice] { pulsar(indice); });
    if (_opciones.aspecto == Aspecto::mensaje) {
        _fila->addWidget(boton, 0, Qt::AlignHCenter);
    } else if (b.aLaIzquierda) {
        // Before the stretch, after the other buttons at the left.
        int posicion = 0;
        while (posicion < _fila->count() && !_fila->itemAt(posicion)->spacerItem()) ++posicion;
        _fila->insertWidget(posicion, boton);
    } else {
        _fila->addWidget(boton);
    }
    _botones << boton;
    _roles << b.rol;
    return boton;
}

QPushButton* CapaModal::boton(int indice) const {
    return indice >= 0 && indice < _botones.size() ? _botones[indice] : nullptr;
}

void CapaModal::agregarAFilaBotones(QWidget* control) { _fila->addWidget(control); }

QRect CapaModal::caja() const {
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    return _panel->geometry().adjusted(m.izquierda, m.arriba, -m.derecha, -m.abajo);
}

CapaModal* CapaModal::superior(const QWidget* widget) {
    return widget ? BloqueoModal::instancia().superior(raiz(const_cast<QWidget*>(widget))) : nullptr;
}

QWidget* CapaModal::focoAlAbrir() {
    if (_focoInicial) return _focoInicial;
    if (QWidget* enfocado = _cuerpo->focusWidget()) return enfocado;
    const auto hijos = _cuerpo->findChildren<QWidget*>();
    for (QWidget* w : hijos) {
        if (w->focusPolicy() & Qt::TabFocus) return w;
    }
    return this;
}

void CapaModal::abrir() {
    if (!parentWidget()) return;
    QWidget* foco = focoAlAbrir();
    _focoAnterior = QApplication::focusWidget();
    _foco = foco;
    setGeometry(parentWidget()->rect());
    colocarPanel();
    BloqueoModal::instancia().agregar(this);
    show();
    raise();
    foco->setFocus(Qt::OtherFocusReason);
}

void CapaModal::cerrar() {
    BloqueoModal::instancia().quitar(this);
    hide();
    if (CapaModal* otra = superior(parentWidget())) {
        otra->recuperarFoco();
    } else if (_focoAnterior && _focoAnterior->isVisible() && _focoAnterior->isEnabled()) {
        _focoAnterior->setFocus(Qt::OtherFocusReason);
    }
}

void CapaModal::terminar(int indice) {
    if (_indiceFinal) return;
    _indiceFinal = indice;
    cerrar();
    emit terminado(indice);
}

void CapaModal::pulsar(int indice) {
    if (_indiceFinal) return;
    if (_roles[indice] != Rol::cancelar && _opciones.alPulsar && !_opciones.alPulsar(indice)) return;
    terminar(indice);
}

void CapaModal::colocarPanel() {
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    const int ancho = qMin(_opciones.ancho, qMax(1, width() - 2 * kMargenVentana));
    const int interior = qMax(1, ancho - 2 * kRelleno);
    // Everything but the body: the padding, the title, the parts above the body, the spacing and
    // the row of buttons.
    int fijo = 2 * kRelleno;
    for (int i = 0; i < _disposicion->count(); ++i) {
        QLayoutItem* item = _disposicion->itemAt(i);
        if (item->widget() == _desplazable || (item->isEmpty() && !item->spacerItem())) continue;
        fijo += item->hasHeightForWidth() ? item->heightForWidth(interior) : item->sizeHint().height();
    }
    // The body as high as it asks (or as the box allows with `ocuparVentana`), up to what the
    // maximum and the window leave for it; beyond that it scrolls, and only then takes the focus
    // so that the keys scroll it.
    const int pedido = altoPara(_cuerpo, interior);
    const int libre = qMax(kAltoMinimoCuerpo, qMin(_opciones.altoMaximo, qMax(1, height() - 2 * kMargenVentana)) - fijo);
    const int alto = _opciones.ocuparVentana ? libre : qMin(pedido, libre);
    _desplazable->setFocusPolicy(pedido > alto ? Qt::StrongFocus : Qt::NoFocus);
    _desplazable->setFixedHeight(alto);
    _panel->setFixedSize(ancho + m.izquierda + m.derecha, fijo + alto + m.arriba + m.abajo);
    const int y = _opciones.posicion == Posicion::abajo ? height() - _panel->height() + m.abajo
                                                        : (height() - _panel->height()) / 2;
    _panel->move((width() - _panel->width()) / 2, y);
}

void CapaModal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colorFondo());
}

void CapaModal::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    colocarPanel();
}

void CapaModal::keyPressEvent(QKeyEvent* evento) {
    const int tecla = evento->key();
    if (tecla == Qt::Key_Escape) {
        if (_opciones.escapeCancela && !_cierreRetenido) terminar(-1);
    } else if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && _opciones.enterPulsaPrincipal) {
        for (int i = 0; i < _roles.size(); ++i) {
            if (_roles[i] == Rol::principal || _roles[i] == Rol::peligro) {
                pulsar(i);
                break;
            }
        }
    }
    // No key goes on to the window behind.
    evento->accept();
}

bool CapaModal::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == parentWidget() && evento->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (objeto == _cuerpo && evento->type() == QEvent::LayoutRequest && isVisible()) {
        colocarPanel();
    }
    return QWidget::eventFilter(objeto, evento);
}

void CapaModal::recuperarFoco() {
    if (!isVisible() || dentro(this, QApplication::focusWidget())) return;
    if (_foco) _foco->setFocus(Qt::OtherFocusReason);
    else focusNextPrevChild(true);
}

bool CapaModal::focusNextPrevChild(bool siguiente) {
    // Tab and Shift+Tab go round the dialog's own controls only.
    QWidget* actual = QApplication::focusWidget();
    if (!actual || !isAncestorOf(actual)) actual = this;
    QWidget* w = actual;
    do {
        w = siguiente ? w->nextInFocusChain() : w->previousInFocusChain();
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(siguiente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w != actual);
    if (_foco) _foco->setFocus(Qt::OtherFocusReason);
    return true;
}

void CapaModal::closeEvent(QCloseEvent* evento) { evento->ignore(); }

// A click or a wheel turn on the backdrop reaches nothing behind it; a tap there ends a dialog
// that asks for it (pressed and released outside the box).
void CapaModal::mousePressEvent(QMouseEvent* evento) {
    _toqueFuera = evento->button() == Qt::LeftButton && !caja().contains(evento->position().toPoint());
    evento->accept();
}
void CapaModal::mouseReleaseEvent(QMouseEvent* evento) {
    const bool fuera = _toqueFuera && evento->button() == Qt::LeftButton && !caja().contains(evento->position().toPoint());
    _toqueFuera = false;
    evento->accept();
    if (fuera && _opciones.toqueFueraCancela && !_cierreRetenido) terminar(-1);
}
void CapaModal::mouseDoubleClickEvent(QMouseEvent* evento) { evento->accept(); }
void CapaModal::wheelEvent(QWheelEvent* evento) { evento->accept(); }

namespace detalle {

QCoro::Task<std::optional<int>> esperarFin(QPointer<CapaModal> dialogo) {
    if (!dialogo) co_return std::nullopt;
    if (dialogo->terminadoYa()) {
        const std::optional<int> final = dialogo->indiceFinal();
        co_return final;
    }
    auto aviso = std::make_unique<AvisoFinDialogo>();
    AvisoFinDialogo* receptor = aviso.get();
    auto indice = std::make_shared<std::optional<int>>();
    QObject::connect(dialogo.data(), &CapaModal::terminado, receptor, [receptor, indice](int i) {
        *indice = i;
        emit receptor->listo();
    });
    QObject::connect(dialogo.data(), &QObject::destroyed, receptor, &AvisoFinDialogo::listo);
    auto espera = qCoro(receptor, &AvisoFinDialogo::listo);
    co_await espera;
    const std::optional<int> resultado = dialogo ? *indice : std::nullopt;
    co_return resultado;
}

}  // namespace detalle

QCoro::Task<std::optional<int>> ejecutar(CapaModal* dialogo) {
    return ejecutar(dialogo, [](CapaModal&, int indice) { return std::optional<int>(indice); });
}

}  // namespace korvan
