/*
 * Builds and runs the modal result dialog. DialogoMensaje lays out an icon, a title, a scrollable
 * message and one button on a frameless, translucent window, and paints its own white rounded box
 * inside margins kept free for the shadow. aceptar closes the dialog, may go back one page on the
 * screen's navigator, and then emits cerrado. mostrarDialogoMensaje opens the dialog without
 * blocking and suspends on an AvisoCierre until cerrado or the dialog's destruction, then deletes
 * the dialog; mostrarMensaje only turns its options into a kind, a title and the close flag.
 */
#include "widgets/mensajes.h"

#include "navegador.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace korvan {

namespace {

constexpr qreal kRadioDialogo = 16;
constexpr int kAnchoDialogo = 400;
constexpr int kRellenoDialogo = 24;

// The return after the switch covers a value outside the four enumerators.
Icono iconoDeTipo(TipoMensajeKorvan tipo) {
    switch (tipo) {
    case TipoMensajeKorvan::exito: return Icono::exito;
    case TipoMensajeKorvan::error: return Icono::error;
    case TipoMensajeKorvan::advertencia: return Icono::advertencia;
    case TipoMensajeKorvan::informacion: return Icono::informacion;
    }
    return Icono::informacion;
}

// One shadow description serves both the layout margins and the painting, so the space kept around
// the box fits the shadow that is drawn.
Sombra sombraDialogo() { return {4, 20, QColor(0, 0, 0, 36)}; }

// Tells the waiting coroutine that the dialog is done. It belongs to the coroutine, so it is
// alive when the queued resumption arrives even if the dialog was destroyed with its window.
class AvisoCierre : public QObject {
    Q_OBJECT
signals:
    void listo();
};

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

DialogoMensaje::DialogoMensaje(QWidget* pantalla, const QString& mensaje, TipoMensajeKorvan tipo,
                               const QString& titulo, bool cerrarPantallaAlAceptar)
    : QDialog(pantalla ? pantalla->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      _pantalla(pantalla),
      _tipo(tipo),
      _cerrarPantalla(cerrarPantallaAlAceptar) {
    setObjectName(QStringLiteral("dialogoMensaje"));
    // With a translucent background, whatever lies outside the painted rounded box and its shadow
    // shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(titulo);
    setModal(true);

    const MargenSombra m = margenDeSombra(sombraDialogo());
    auto* disposicion = new QVBoxLayout(this);
    // Each margin is the shadow's extent on that side plus 24 of inner padding.
    disposicion->setContentsMargins(m.izquierda + kRellenoDialogo, m.arriba + kRellenoDialogo, m.derecha + kRellenoDialogo,
                                    m.abajo + kRellenoDialogo);
    disposicion->setSpacing(0);

    auto* iconoTipo = new IconoTenido(icono(iconoDeTipo(tipo)), 42, colorDeTipo(tipo));
    iconoTipo->setObjectName(QStringLiteral("iconoMensaje"));
    disposicion->addWidget(iconoTipo, 0, Qt::AlignHCenter);
    disposicion->addSpacing(14);

    auto* tituloEtiqueta = etiquetaTexto(titulo, fuente(20, QFont::Bold), QColor(colores::textoPrincipal));
    tituloEtiqueta->setObjectName(QStringLiteral("tituloMensaje"));
    tituloEtiqueta->setAlignment(Qt::AlignCenter);
    tituloEtiqueta->setWordWrap(true);
    disposicion->addWidget(tituloEtiqueta);
    disposicion->addSpacing(10);

    auto* texto = etiquetaTexto(mensaje, fuente(15), QColor(0x424242));
    texto->setObjectName(QStringLiteral("textoMensaje"));
    texto->setAlignment(Qt::AlignCenter);
    texto->setWordWrap(true);
    // The message is shown in full: the dialog grows with it, and a message taller than the
    // window scrolls inside the dialog instead of being cut.
    auto* desplazable = new QScrollArea;
    desplazable->setObjectName(QStringLiteral("desplazableMensaje"));
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    desplazable->setWidgetResizable(true);
    // The scroll area, its viewport and the label are made transparent so the white box painted by
    // the dialog shows behind the message.
    desplazable->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    desplazable->setWidget(texto);
    disposicion->addWidget(desplazable);
    disposicion->addSpacing(22);

    auto* boton = new QPushButton(QStringLiteral("ACEPTAR"));
    boton->setObjectName(QStringLiteral("botonAceptar"));
    boton->setDefault(true);
    boton->setCursor(Qt::PointingHandCursor);
    boton->setFont(fuente(15, QFont::Bold));
    boton->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
        " min-height: 44px; min-width: 120px; padding: 0 28px; }"
        "QPushButton:pressed { background: #D35F00; }")
                             .arg(QColor(colores::naranjaOscuro).name()));
    // Because reject() does nothing, this connection is the only way the dialog closes normally.
    connect(boton, &QPushButton::clicked, this, &DialogoMensaje::aceptar);
    disposicion->addWidget(boton, 0, Qt::AlignHCenter);

    const int ancho = kAnchoDialogo + m.izquierda + m.derecha;
    const int anchoVentana = parentWidget() ? parentWidget()->width() : ancho;
    // The width is 400 plus the shadow margins, limited to the window width minus 32, but never
    // below 280. With margins of 20 on each side and a window 360 wide: min(440, max(280, 328)) =
    // 328.
    setFixedWidth(qMin(ancho, qMax(280, anchoVentana - 32)));

    // This reads width() after setFixedWidth, so the text is measured at the width it will
    // actually have.
    const int anchoTexto = width() - m.izquierda - m.derecha - 2 * kRellenoDialogo;
    const int altoTexto = texto->heightForWidth(anchoTexto);
    // The message may take up to three fifths of the window's height, and never less than 120;
    // with no window the limit is 480.
    const int altoMaximo = parentWidget() ? qMax(120, parentWidget()->height() * 3 / 5) : 480;
    // A text 600 high in a window 700 high gets a limit of 420, so the area is 420 high and shows
    // a scroll bar.
    desplazable->setFixedHeight(qMin(altoTexto, altoMaximo));
    if (altoTexto > altoMaximo) desplazable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    else desplazable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This shrinks the dialog to the height its fixed-size contents now need.
    adjustSize();
}

void DialogoMensaje::aceptar() {
    // The dialog is closed first, so it is hidden before the navigator changes page.
    done(QDialog::Accepted);
    if (_cerrarPantalla && _pantalla) {
        Navegador* navegador = Navegador::de(_pantalla);
        // Going back happens only while the screen still exists, since the QPointer is null
        // otherwise, and only if a page lies below it.
        if (navegador && navegador->puedeRetroceder()) navegador->retroceder();
    }
    // cerrado is emitted last, so a coroutine waiting on it resumes after the navigation is done.
    emit cerrado();
}

void DialogoMensaje::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const MargenSombra m = margenDeSombra(sombraDialogo());
    // The box is inset by the shadow margins, leaving that border for the shadow pintarCaja draws
    // around it.
    pintarCaja(p, QRectF(rect()).adjusted(m.izquierda, m.arriba, -m.derecha, -m.abajo), kRadioDialogo, Qt::white,
               sombraDialogo());
}

QCoro::Task<> mostrarMensaje(QWidget* contexto, QString mensaje, OpcionesMensaje opciones) {
    const TipoMensajeKorvan tipo = opciones.error ? TipoMensajeKorvan::error : TipoMensajeKorvan::exito;
    QString titulo = opciones.error ? QStringLiteral("¡Ha ocurrido un error!") : QStringLiteral("¡Operación realizada!");
    // volverALista counts only for a success; an error report never closes the screen.
    const bool cerrarPantalla = !opciones.error && opciones.volverALista;
    auto dialogo = mostrarDialogoMensaje(contexto, std::move(mensaje), tipo, std::move(titulo), cerrarPantalla);
    co_await std::move(dialogo);
}

QCoro::Task<> mostrarDialogoMensaje(QWidget* contexto, QString mensaje, TipoMensajeKorvan tipo, QString titulo,
                                    bool cerrarPantallaAlAceptar) {
    // The unique_ptr ties the notifier to the coroutine frame, so it lives exactly as long as the
    // wait.
    auto aviso = std::make_unique<AvisoCierre>();
    // The QPointer becomes null if the dialog is destroyed with its window while the coroutine
    // waits.
    QPointer<DialogoMensaje> dialogo = new DialogoMensaje(contexto, mensaje, tipo, titulo, cerrarPantallaAlAceptar);
    QObject::connect(dialogo, &DialogoMensaje::cerrado, aviso.get(), &AvisoCierre::listo);
    // Either signal resumes the wait: a press on ACEPTAR, or the dialog being destroyed without
    // one.
    QObject::connect(dialogo, &QObject::destroyed, aviso.get(), &AvisoCierre::listo);
    // open() returns at once; clicks are only processed after the coroutine suspends and control
    // goes back to the event loop, so the signal cannot fire before the wait below.
    dialogo->open();
    auto espera = qCoro(aviso.get(), &AvisoCierre::listo);
    co_await espera;
    // If the dialog was already destroyed, the QPointer is null and this delete does nothing.
    delete dialogo;
}

}  // namespace korvan

#include "mensajes.moc"
