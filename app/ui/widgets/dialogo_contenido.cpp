/*
 * Builds an in-window dialog on CapaModal: a panel with a wrapped title, the caller's content
 * inside a scroll area that scrolls only vertically, and a right-aligned row of buttons.
 * colocarPanel sizes that panel from the window: its width is the requested width capped by the
 * window, and the scroll area is as high as the content at that width, capped by what the window
 * leaves after title, buttons, padding and shadow. A filter on the content runs colocarPanel again
 * whenever the content's layout changes. Buttons and Enter go through pulsar, which asks alPulsar;
 * Escape goes straight to terminar, which closes and emits cerrado. ejecutarDialogo opens the
 * dialog, waits for that signal, deletes it and gives back the index.
 */
#include "widgets/dialogo_contenido.h"

#include "theme.h"
#include "widgets/comunes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace korvan {

namespace {

constexpr int kRellenoDialogoContenido = 24;
constexpr int kMargenVentanaDialogoContenido = 16;

// Prefers the layout's height for the given width, then the widget's own, then its size hint, so
// wrapped text reports its height at the panel's inner width rather than a one-line hint.
int altoContenidoDialogo(QWidget* w, int ancho) {
    if (QLayout* l = w->layout(); l && l->hasHeightForWidth()) return l->totalHeightForWidth(ancho);
    if (w->hasHeightForWidth()) return w->heightForWidth(ancho);
    return w->sizeHint().height();
}

}  // namespace

DialogoContenido::DialogoContenido(QWidget* contexto, Propiedades p)
    : CapaModal(contexto), _titulo(p.titulo), _alPulsar(std::move(p.alPulsar)), _posicion(p.posicion), _ancho(p.ancho) {
    setObjectName(QStringLiteral("dialogoFormulario"));
    setAccessibleName(_titulo);
    _panel = new PanelDialogo(this);
    _panel->setObjectName(QStringLiteral("panelDialogo"));
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    auto* disposicion = new QVBoxLayout(_panel);
    // Each side is the shadow's margin plus 24 px of padding, so the contents sit inside the drawn
    // panel and not under its shadow.
    disposicion->setContentsMargins(m.izquierda + kRellenoDialogoContenido, m.arriba + kRellenoDialogoContenido, m.derecha + kRellenoDialogoContenido, m.abajo + kRellenoDialogoContenido);
    // colocarPanel counts two gaps of 16 (title to content, content to buttons); a change here
    // must be matched there.
    disposicion->setSpacing(16);

    _encabezado = new TextoAjustado(_titulo, fuente(20, QFont::Bold), QColor(colores::textoPrincipal));
    _encabezado->setObjectName(QStringLiteral("tituloDialogo"));
    disposicion->addWidget(_encabezado);

    // Without content an empty QWidget is used, so _contenido is never null for colocarPanel, the
    // event filter and ejecutarDialogo.
    _contenido = p.contenido ? p.contenido : new QWidget;
    auto* desplazable = new QScrollArea;
    desplazable->setObjectName(QStringLiteral("desplazableDialogo"));
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable widget follows the viewport width; with the horizontal bar off, content only
    // ever grows downward and scrolls vertically.
    desplazable->setWidgetResizable(true);
    desplazable->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    desplazable->setWidget(_contenido);
    _desplazable = desplazable;
    _contenido->installEventFilter(this);
    disposicion->addWidget(desplazable, 1);

    _filaBotones = new QWidget;
    auto* fila = new QHBoxLayout(_filaBotones);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(8);
    fila->addStretch(1);
    // The index i is what cerrado and alPulsar report; when several buttons are marked principal,
    // the last one is the one Enter presses.
    for (int i = 0; i < p.botones.size(); ++i) {
        const Boton& b = p.botones[i];
        auto* boton = new QPushButton(b.texto);
        boton->setObjectName(QStringLiteral("botonDialogo%1").arg(i));
        boton->setCursor(Qt::PointingHandCursor);
        boton->setFlat(!b.principal);
        // A focused button then ignores Enter, which passes up to keyPressEvent and presses the
        // main button rather than the focused one.
        boton->setAutoDefault(false);
        if (b.principal) {
            _principal = i;
            boton->setMinimumWidth(140);
        }
        connect(boton, &QPushButton::clicked, this, [this, i] { pulsar(i); });
        fila->addWidget(boton);
        _botones << boton;
    }
    disposicion->addWidget(_filaBotones);
}

QPushButton* DialogoContenido::boton(int indice) const {
    // Out-of-range indexes give nullptr.
    return indice >= 0 && indice < _botones.size() ? _botones[indice] : nullptr;
}

DialogoContenido* DialogoContenido::abierto(const QWidget* widget) {
    // Null when the topmost layer is another kind of CapaModal.
    return qobject_cast<DialogoContenido*>(CapaModal::superior(widget));
}

void DialogoContenido::colocarPanel() {
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    const int extraAncho = m.izquierda + m.derecha + 2 * kRellenoDialogoContenido;
    // Shadow margins are added back to the window limit so only the visible panel keeps 16 px from
    // the window edges. Example with 12 px of shadow per side: extraAncho is 72; a 400 wide window
    // gives min(532, 368 + 24) = 392 wide, interior 320.
    const int ancho = qMin(_ancho + extraAncho, qMax(0, width() - 2 * kMargenVentanaDialogoContenido) + m.izquierda + m.derecha);
    const int interior = qMax(1, ancho - extraAncho);
    const int fijo = m.arriba + m.abajo + 2 * kRellenoDialogoContenido + 2 * 16 + _encabezado->heightForWidth(interior) +
                     _filaBotones->sizeHint().height();
    // Never below 40, so the content keeps some room in very short windows.
    const int altoMaximo = qMax(40, height() - 2 * kMargenVentanaDialogoContenido + m.arriba + m.abajo - fijo);
    const int altoContenido = altoContenidoDialogo(_contenido, interior);
    // Content taller than the window allows shrinks down to its minimum, and scrolls beyond it.
    auto* desplazable = static_cast<QScrollArea*>(_desplazable);
    desplazable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    desplazable->setFixedHeight(qMin(altoContenido, altoMaximo));
    // The panel is exactly the fixed parts plus the scroll area, so it hugs short content.
    _panel->setFixedSize(ancho, fijo + desplazable->height());
    // For a bottom sheet the panel is pushed down by its bottom shadow margin, so the visible
    // panel meets the window's bottom edge; otherwise it is centred vertically.
    const int y = _posicion == Posicion::abajo ? height() - _panel->height() + m.abajo
                                               : (height() - _panel->height()) / 2;
    _panel->move((width() - ancho) / 2, y);
}

bool DialogoContenido::eventFilter(QObject* objeto, QEvent* evento) {
    // Placement is deferred to the next event-loop pass so it runs after the content's layout has
    // settled; nothing is done while hidden.
    if (objeto == _contenido && evento->type() == QEvent::LayoutRequest && isVisible()) {
        QTimer::singleShot(0, this, &DialogoContenido::colocarPanel);
    }
    return CapaModal::eventFilter(objeto, evento);
}

void DialogoContenido::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape) {
        terminar(-1);
    } else if ((evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) && _principal >= 0) {
        pulsar(_principal);
    }
    // Every key is accepted, so none passes on from the dialog to the widgets beneath it.
    evento->accept();
}

void DialogoContenido::pulsar(int boton) {
    // Ignores clicks arriving after the dialog closed; an alPulsar answering false keeps it open.
    if (!isVisible()) return;
    if (_alPulsar && !_alPulsar(boton)) return;
    terminar(boton);
}

void DialogoContenido::terminar(int boton) {
    // The visibility check keeps cerrado from being emitted twice for one opening.
    if (!isVisible()) return;
    cerrar();
    emit cerrado(boton);
}

QCoro::Task<std::optional<int>> ejecutarDialogo(DialogoContenido* nuevo) {
    // QPointer goes null if the dialog is destroyed meanwhile, and deleting a null pointer then
    // does nothing.
    QPointer<DialogoContenido> dialogo = nuevo;
    if (!dialogo->tieneVentana()) {
        delete dialogo;
        co_return std::nullopt;
    }
    // Shared so the value outlives the connection's lambda; it stays empty when the dialog ends
    // without emitting cerrado, which yields nullopt.
    auto resultado = std::make_shared<std::optional<int>>();
    QObject::connect(dialogo, &DialogoContenido::cerrado, dialogo, [resultado](int boton) { *resultado = boton; });
    auto espera = esperarFinDialogo(dialogo, &DialogoContenido::cerrado);
    // Focus goes to the content's last focused widget, else the first descendant accepting Tab
    // focus, else the dialog itself so it still gets Escape and Enter.
    QWidget* foco = dialogo->contenido()->focusWidget();
    if (!foco) {
        const auto campos = dialogo->contenido()->findChildren<QWidget*>();
        for (QWidget* w : campos) {
            if (w->focusPolicy() & Qt::TabFocus) {
                foco = w;
                break;
            }
        }
    }
    dialogo->abrir(foco ? foco : static_cast<QWidget*>(dialogo));
    co_await std::move(espera);
    delete dialogo;
    co_return std::optional<int>(*resultado);
}

}  // namespace korvan
