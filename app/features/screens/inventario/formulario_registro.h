#pragma once

// What the register forms of the inventory (tools, own equipment) share on the shared dialog
// API: labelled text fields found by their label, choices whose stored value may lie outside
// their items, the three-line notes, and error dialogs shown over the open form.

#include "widgets/dialogo_formulario.h"

#include <QHash>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace korvan {

class FormularioRegistro : public DialogoFormulario {
    Q_OBJECT
public:
    // The text field labelled `etiqueta`, null when there is none.
    QLineEdit* campo(const QString& etiqueta) const { return _campos.value(etiqueta); }

protected:
    // `etiqueta`: the tag of the log lines of the form's own work.
    FormularioRegistro(QWidget* contexto, Propiedades propiedades, QString etiqueta);

    // A text field under `etiqueta` (numeric keyboard with `numerico`), at the end of the column.
    void agregarCampo(const QString& etiqueta, const QString& texto, bool numerico = false);
    // The text of the field labelled `etiqueta`.
    QString texto(const QString& etiqueta) const;
    // A choice under `etiqueta` at the end of the column, with `elementos`; a stored `valor`
    // outside them shows no selection (and the caller keeps the value unless another is picked).
    QComboBox* agregarSeleccion(const QString& etiqueta, const QStringList& elementos, const QString& valor);
    // An empty choice under `etiqueta` at the end of the column, for items with data.
    QComboBox* agregarSeleccion(const QString& etiqueta);
    // "Observaciones": text of three lines, at the end of the column.
    QPlainTextEdit* agregarObservaciones(const QString& texto);
    // An error dialog over the form, which stays open.
    void avisar(const QString& texto);

private:
    QString _etiqueta;
    QHash<QString, QLineEdit*> _campos;
};

}  // namespace korvan
