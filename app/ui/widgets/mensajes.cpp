/*
 * Builds the result dialog and the two awaitable helpers that show it. mostrarMensaje turns an
 * error flag into a kind, a fixed title and the go-back choice, then hands them to
 * mostrarDialogoMensaje. That function builds a DialogoMensaje and waits on ejecutar until the
 * dialog ends. The dialog is a CapaModal preset with Escape cancelling switched off. When asked,
 * its ending also takes the screen's navigator back one page.
 */
#include "widgets/mensajes.h"

#include "navegador.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QPushButton>
#include <QScrollArea>

namespace korvan {

namespace {

// Maps each kind to its icon. The return after the switch covers a value outside the four named
// kinds.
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

// The return after the switch gives a value outside the four named kinds the information colour.
QColor colorDeTipo(TipoMensajeKorvan tipo) {
    switch (tipo) {
    case TipoMensajeKorvan::exito: return QColor(0x4CAF50);
    case TipoMensajeKorvan::error: return QColor(0xF44336);
    case TipoMensajeKorvan::advertencia: return QColor(0xEF6C00);
    case TipoMensajeKorvan::informacion: return QColor(0x2196F3);
    }
    return QColor(0x2196F3);
}

// The preset gives one primary button with its own object name, a width of 400 and no cancelling
// by Escape, so the button is the dialog's one exit.
DialogoMensaje::DialogoMensaje(QWidget* pantalla, const QString& mensaje, TipoMensajeKorvan tipo,
                               const QString& titulo, bool cerrarPantallaAlAceptar)
    : CapaModal(pantalla, {.botones = {{QStringLiteral("ACEPTAR"), Rol::principal, QStringLiteral("botonAceptar")}},
                           .ancho = 400,
                           .escapeCancela = false,
                           .aspecto = Aspecto::mensaje}),
      _pantalla(pantalla),
      _tipo(tipo) {
    setObjectName(QStringLiteral("dialogoMensaje"));
    setAccessibleName(titulo);
    // The tinted icon, size 42, sits above the body, centred, with 14 of spacing after it. The
    // title follows with 10.
    auto* iconoTipo = new IconoTenido(icono(iconoDeTipo(tipo)), 42, colorDeTipo(tipo));
    iconoTipo->setObjectName(QStringLiteral("iconoMensaje"));
    agregarSobreCuerpo(iconoTipo, 14, Qt::AlignHCenter);
    auto* encabezado = new TextoAjustado(titulo, fuente(20, QFont::Bold), QColor(colores::textoPrincipal), 0, Qt::AlignHCenter);
    encabezado->setObjectName(QStringLiteral("tituloMensaje"));
    agregarSobreCuerpo(encabezado, 10);
    // The message is shown in full: the dialog grows with it, and a message taller than the
    // window allows scrolls inside the dialog.
    auto* texto = new TextoAjustado(mensaje, fuente(15), QColor(0x424242), 0, Qt::AlignHCenter);
    texto->setObjectName(QStringLiteral("textoMensaje"));
    establecerCuerpo(texto);
    desplazable()->setObjectName(QStringLiteral("desplazableMensaje"));
    // Focus goes to the only button, so Enter presses it.
    establecerFoco(boton(0));
    // "ACEPTAR" of a report that closes its screen goes back one page before the caller resumes.
    if (cerrarPantallaAlAceptar) {
        // _pantalla is a QPointer. If the screen was destroyed before the button is pressed, it
        // reads null and no navigator is looked up. Going back happens only when the navigator has
        // a page below.
        connect(this, &CapaModal::terminado, this, [this] {
            Navegador* navegador = _pantalla ? Navegador::de(_pantalla) : nullptr;
            if (navegador && navegador->puedeRetroceder()) navegador->retroceder();
        });
    }
}

// Null when nothing is open, or when the modal on top is another kind of CapaModal, since
// qobject_cast then fails.
DialogoMensaje* DialogoMensaje::abierto(const QWidget* widget) {
    return qobject_cast<DialogoMensaje*>(CapaModal::superior(widget));
}

// The texts are taken by value, so they live in the coroutine frame across the suspension.
// volverALista is dropped for errors.
QCoro::Task<> mostrarMensaje(QWidget* contexto, QString mensaje, OpcionesMensaje opciones) {
    const TipoMensajeKorvan tipo = opciones.error ? TipoMensajeKorvan::error : TipoMensajeKorvan::exito;
    QString titulo = opciones.error ? QStringLiteral("¡Ha ocurrido un error!") : QStringLiteral("¡Operación realizada!");
    const bool cerrarPantalla = !opciones.error && opciones.volverALista;
    auto dialogo = mostrarDialogoMensaje(contexto, std::move(mensaje), tipo, std::move(titulo), cerrarPantalla);
    co_await std::move(dialogo);
}

QCoro::Task<> mostrarDialogoMensaje(QWidget* contexto, QString mensaje, TipoMensajeKorvan tipo, QString titulo,
                                    bool cerrarPantallaAlAceptar) {
    // Without a window to show it in (no screen is shown) there is nothing to wait for.
    auto espera = ejecutar(new DialogoMensaje(contexto, mensaje, tipo, titulo, cerrarPantallaAlAceptar));
    co_await std::move(espera);
}

}  // namespace korvan
