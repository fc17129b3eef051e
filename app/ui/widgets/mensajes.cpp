#include "widgets/mensajes.h"

#include "navegador.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace korvan {

namespace {

constexpr int kAnchoDialogo = 400;
constexpr int kRellenoDialogo = 24;

Icono iconoDeTipo(TipoMensajeKorvan tipo) {
    switch (tipo) {
    case TipoMensajeKorvan::exito: return Icono::exito;
    case TipoMensajeKorvan::error: return Icono::error;
    case TipoMensajeKorvan::advertencia: return Icono::advertencia;
    case TipoMensajeKorvan::informacion: return Icono::informacion;
    }
    return Icono::informacion;
}

}  // namespace

QColor colorDeTipo(TipoMensajeKorvan tipo) {
    switch (tipo) {
    case TipoMensajeKorvan::exito: return QColor(0x4CAF50);
    case TipoMensajeKorvan::error: return QColor(0xF44336);
    case TipoMensajeKorvan::advertencia: return QColor(0xEF6C00);
    case TipoMensajeKorvan::informacion: return QColor(0x2196F3);
    }
    return QColor(0x2196F3);
}

namespace {

constexpr int kAltoBotonDialogo = 44;
constexpr int kMargenVentana = 16;

}  // namespace

DialogoMensaje::DialogoMensaje(QWidget* pantalla, const QString& mensaje, TipoMensajeKorvan tipo,
                               const QString& titulo, bool cerrarPantallaAlAceptar)
    : CapaModal(pantalla), _pantalla(pantalla), _tipo(tipo), _cerrarPantalla(cerrarPantallaAlAceptar) {
    setObjectName(QStringLiteral("dialogoMensaje"));
    setAccessibleName(titulo);
    _panel = new PanelDialogo(this);
    _panel->setObjectName(QStringLiteral("panelMensaje"));

    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    auto* disposicion = new QVBoxLayout(_panel);
    disposicion->setContentsMargins(m.izquierda + kRellenoDialogo, m.arriba + kRellenoDialogo, m.derecha + kRellenoDialogo,
                                    m.abajo + kRellenoDialogo);
    disposicion->setSpacing(0);

    auto* iconoTipo = new IconoTenido(icono(iconoDeTipo(tipo)), 42, colorDeTipo(tipo));
    iconoTipo->setObjectName(QStringLiteral("iconoMensaje"));
    disposicion->addWidget(iconoTipo, 0, Qt::AlignHCenter);
    disposicion->addSpacing(14);

    _titulo = new TextoAjustado(titulo, fuente(20, QFont::Bold), QColor(colores::textoPrincipal), 0, Qt::AlignHCenter);
    _titulo->setObjectName(QStringLiteral("tituloMensaje"));
    disposicion->addWidget(_titulo);
    disposicion->addSpacing(10);

    // The message is shown in full: the dialog grows with it, and a message taller than the
    // window allows scrolls inside the dialog.
    _texto = new TextoAjustado(mensaje, fuente(15), QColor(0x424242), 0, Qt::AlignHCenter);
    _texto->setObjectName(QStringLiteral("textoMensaje"));
    auto* desplazable = new QScrollArea;
    desplazable->setObjectName(QStringLiteral("desplazableMensaje"));
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    desplazable->setWidgetResizable(true);
    desplazable->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    desplazable->setWidget(_texto);
    _desplazable = desplazable;
    disposicion->addWidget(desplazable);
    disposicion->addSpacing(22);

    auto* boton = new QPushButton(QStringLiteral("ACEPTAR"));
    boton->setObjectName(QStringLiteral("botonAceptar"));
    boton->setAutoDefault(true);
    boton->setCursor(Qt::PointingHandCursor);
    boton->setFont(fuente(15, QFont::Bold));
    boton->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
        " min-height: %2px; max-height: %2px; min-width: 120px; padding: 0 28px; }"
        "QPushButton:pressed { background: #D35F00; }")
                             .arg(QColor(colores::naranjaOscuro).name())
                             .arg(kAltoBotonDialogo));
    connect(boton, &QPushButton::clicked, this, &DialogoMensaje::aceptar);
    _boton = boton;
    disposicion->addWidget(boton, 0, Qt::AlignHCenter);
}

DialogoMensaje* DialogoMensaje::abierto(const QWidget* widget) {
    return qobject_cast<DialogoMensaje*>(CapaModal::superior(widget));
}

QRect DialogoMensaje::caja() const {
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    return _panel->geometry().adjusted(m.izquierda, m.arriba, -m.derecha, -m.abajo);
}

void DialogoMensaje::colocarPanel() {
    // As wide as 400 allows, never wider than the window; as high as the message asks, the
    // message scrolling when the window is too low for all of it.
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    const int anchoLibre = qMax(0, width() - 2 * kMargenVentana);
    const int ancho = qMin(kAnchoDialogo + m.izquierda + m.derecha, anchoLibre + m.izquierda + m.derecha);
    const int anchoInterior = qMax(1, ancho - m.izquierda - m.derecha - 2 * kRellenoDialogo);
    const int fijo = m.arriba + m.abajo + 2 * kRellenoDialogo + 42 + 14 + _titulo->heightForWidth(anchoInterior) + 10 + 22 +
                     kAltoBotonDialogo;
    const int altoTexto = _texto->heightForWidth(anchoInterior);
    const int altoLinea = QFontMetrics(_texto->font()).lineSpacing();
    const int altoMaximo = qMax(altoLinea, qMin(height() * 3 / 5, height() - 2 * kMargenVentana - fijo));
    auto* desplazable = static_cast<QScrollArea*>(_desplazable);
    const bool desplaza = altoTexto > altoMaximo;
    desplazable->setVerticalScrollBarPolicy(desplaza ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // A scrolling message can take the focus, so the keyboard scrolls it too.
    desplazable->setFocusPolicy(desplaza ? Qt::StrongFocus : Qt::NoFocus);
    desplazable->setFixedHeight(qMin(altoTexto, altoMaximo));
    _panel->setFixedSize(ancho, fijo + desplazable->height());
    _panel->move((width() - ancho) / 2, (height() - _panel->height()) / 2);
}

void DialogoMensaje::keyPressEvent(QKeyEvent* evento) {
    // Enter accepts; Escape, like a click on the backdrop, does nothing.
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) aceptar();
    evento->accept();
}

void DialogoMensaje::aceptar() {
    if (!isVisible()) return;
    cerrar();
    if (_cerrarPantalla && _pantalla) {
        Navegador* navegador = Navegador::de(_pantalla);
        if (navegador && navegador->puedeRetroceder()) navegador->retroceder();
    }
    emit cerrado();
}

QCoro::Task<> mostrarMensaje(QWidget* contexto, QString mensaje, OpcionesMensaje opciones) {
    const TipoMensajeKorvan tipo = opciones.error ? TipoMensajeKorvan::error : TipoMensajeKorvan::exito;
    QString titulo = opciones.error ? QStringLiteral("¡Ha ocurrido un error!") : QStringLiteral("¡Operación realizada!");
    const bool cerrarPantalla = !opciones.error && opciones.volverALista;
    auto dialogo = mostrarDialogoMensaje(contexto, std::move(mensaje), tipo, std::move(titulo), cerrarPantalla);
    co_await std::move(dialogo);
}

QCoro::Task<> mostrarDialogoMensaje(QWidget* contexto, QString mensaje, TipoMensajeKorvan tipo, QString titulo,
                                    bool cerrarPantallaAlAceptar) {
    QPointer<DialogoMensaje> dialogo = new DialogoMensaje(contexto, mensaje, tipo, titulo, cerrarPantallaAlAceptar);
    if (!dialogo->tieneVentana()) {
        // No window to show it in (no screen is shown): nothing to wait for.
        delete dialogo;
        co_return;
    }
    auto espera = esperarFinDialogo(dialogo, &DialogoMensaje::cerrado);
    dialogo->abrir(dialogo->findChild<QPushButton*>(QStringLiteral("botonAceptar")));
    co_await std::move(espera);
    delete dialogo;
}

}  // namespace korvan
