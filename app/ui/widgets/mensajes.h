#pragma once

// The result dialog through which every screen reports the outcome of an action.

#include "widgets/capa_modal.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

namespace korvan {

enum class TipoMensajeKorvan { exito, error, advertencia, informacion };

// Colour of the kind's icon: green, red, dark orange, blue.
QColor colorDeTipo(TipoMensajeKorvan tipo);

struct OpcionesMensaje {
    bool error = false;
    // "ACEPTAR" of a success report also closes the calling screen. No effect on an error.
    bool volverALista = false;
};

// Success ("¡Operación realizada!") or error ("¡Ha ocurrido un error!") report of an action
// with `mensaje` in its body. Completes when the dialog has been closed.
QCoro::Task<> mostrarMensaje(QWidget* contexto, QString mensaje, OpcionesMensaje opciones = {});

// A dialog modal to the window of `contexto`: the kind's icon, the title, the message and one
// button "ACEPTAR", which alone closes it. With `cerrarPantallaAlAceptar`, when the calling
// screen is still on its navigator and there is a page below it, "ACEPTAR" also goes back one
// page, before the caller resumes. Completes when the dialog has been closed.
QCoro::Task<> mostrarDialogoMensaje(QWidget* contexto, QString mensaje, TipoMensajeKorvan tipo, QString titulo,
                                    bool cerrarPantallaAlAceptar = false);

// The result dialog, a preset of `CapaModal`: the kind's icon and the title above the message
// (wrapped, breaking inside a long word when it must, and scrolling inside the dialog when taller
// than the window allows) and one centred button "ACEPTAR", which alone ends it (Enter presses
// it; Escape, a click on the backdrop and `close()` do nothing).
class DialogoMensaje : public CapaModal {
    Q_OBJECT
public:
    DialogoMensaje(QWidget* pantalla, const QString& mensaje, TipoMensajeKorvan tipo, const QString& titulo,
                   bool cerrarPantallaAlAceptar);

    TipoMensajeKorvan tipo() const { return _tipo; }
    // The result dialog open on top in the window of `widget`, if any.
    static DialogoMensaje* abierto(const QWidget* widget);

private:
    QPointer<QWidget> _pantalla;
    TipoMensajeKorvan _tipo;
};

}  // namespace korvan
