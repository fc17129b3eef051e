#pragma once

#include "widgets/dialogo_formulario.h"

#include <qcoro/qcorotask.h>

namespace korvan {

class ContactoProvider;
class ContactoStep;
class CustomButton;

// Adds one contact of a given kind ("solicitante" or "quien_recibe") to a location; the contact
// goes to the local table with its queued operation.
class NuevoContactoDialog : public DialogoFormulario {
    Q_OBJECT
public:
    NuevoContactoDialog(QWidget* contexto, ContactoProvider& contactos, QString ubicacionId, QString tipo);

    // Opens the dialog; true when the contact was saved, false when cancelled.
    static QCoro::Task<bool> ejecutar(QWidget* contexto, ContactoProvider& contactos, QString ubicacionId, QString tipo);

    ContactoStep* formulario() const { return _formulario; }
    bool guardado() const { return _guardado; }

    // Validates, saves and closes; a failure is reported and the dialog stays open.
    QCoro::Task<> guardar();

    // Turns the busy state on or off: the buttons that could leave or repeat are off meanwhile.
    void establecerGuardando(bool guardando);

private:

    ContactoProvider& _contactos;
    QString _ubicacionId;
    QString _tipo;
    ContactoStep* _formulario;
    QPushButton* _cancelar;
    CustomButton* _guardar;
    bool _guardando = false;
    bool _guardado = false;
};

}  // namespace korvan
