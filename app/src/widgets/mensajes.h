#pragma once

// The result dialog through which every screen reports the outcome of an action.

#include <QColor>
#include <QDialog>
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

// A modal dialog above the screen of `contexto`: the kind's icon, the title, the message and one
// button "ACEPTAR", which alone closes it. With `cerrarPantallaAlAceptar`, when the calling
// screen is still on its navigator and there is a page below it, "ACEPTAR" also goes back one
// page, before the caller resumes. Completes when the dialog has been closed.
QCoro::Task<> mostrarDialogoMensaje(QWidget* contexto, QString mensaje, TipoMensajeKorvan tipo, QString titulo,
                                    bool cerrarPantallaAlAceptar = false);

class DialogoMensaje : public QDialog {
    Q_OBJECT
public:
    DialogoMensaje(QWidget* pantalla, const QString& mensaje, TipoMensajeKorvan tipo, const QString& titulo,
                   bool cerrarPantallaAlAceptar);

    TipoMensajeKorvan tipo() const { return _tipo; }
    // Only "ACEPTAR" closes the dialog: Escape and closing the window do nothing.
    void reject() override {}

signals:
    // "ACEPTAR" was pressed and its effects are done.
    void cerrado();

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    void aceptar();

    QPointer<QWidget> _pantalla;
    TipoMensajeKorvan _tipo;
    bool _cerrarPantalla;
};

}  // namespace korvan
