#include "widgets/capa_modal.h"

#include "theme.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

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

// The application window a widget belongs to, also for a popup or a window opened from it.
QWidget* raiz(QWidget* w) {
    while (w->parentWidget()) w = w->parentWidget();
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

}  // namespace

QColor CapaModal::colorFondo() { return QColor(0, 0, 0, 110); }

CapaModal::CapaModal(QWidget* contexto) : QWidget(ventanaPara(contexto)) {
    setObjectName(QStringLiteral("capaModal"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    hide();
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
        parentWidget()->installEventFilter(this);
    }
}

CapaModal::~CapaModal() { BloqueoModal::instancia().quitar(this); }

CapaModal* CapaModal::superior(const QWidget* widget) {
    return widget ? BloqueoModal::instancia().superior(raiz(const_cast<QWidget*>(widget))) : nullptr;
}

void CapaModal::abrir(QWidget* foco) {
    if (!parentWidget()) return;
    _focoAnterior = QApplication::focusWidget();
    _foco = foco;
    setGeometry(parentWidget()->rect());
    colocarPanel();
    BloqueoModal::instancia().agregar(this);
    show();
    raise();
    if (foco) foco->setFocus(Qt::OtherFocusReason);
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

void CapaModal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colorFondo());
}

void CapaModal::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    colocarPanel();
}

bool CapaModal::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == parentWidget() && evento->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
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

// A click or a wheel turn on the backdrop does nothing and reaches nothing behind it.
void CapaModal::mousePressEvent(QMouseEvent* evento) { evento->accept(); }
void CapaModal::mouseReleaseEvent(QMouseEvent* evento) { evento->accept(); }
void CapaModal::mouseDoubleClickEvent(QMouseEvent* evento) { evento->accept(); }
void CapaModal::wheelEvent(QWheelEvent* evento) { evento->accept(); }

}  // namespace korvan
