#pragma once

// What the state tab asks the user through dialogs and pickers, behind one interface so that its
// flows run in tests with scripted answers. The real one draws in-window dialogs of the kit:
// the motive forms, the rescheduling motives, the confirmations, the date and time pickers and
// the result messages.

#include "widgets/capa_modal.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/mensajes.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QCheckBox;
class QPlainTextEdit;

namespace korvan {

// A form asking for one free text ("Motivo"), answered only with a non-blank text.
struct PeticionMotivo {
    QString titulo;
    QString pista;
    QString textoBoton;
};

class DialogosEstadoServicio {
public:
    virtual ~DialogosEstadoServicio() = default;
    // The trimmed text, or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> pedirMotivo(QWidget* contexto, PeticionMotivo peticion) = 0;
    // "Motivo de la reprogramación": the composed motive (componerMotivo), or none.
    virtual QCoro::Task<std::optional<QString>> elegirMotivosReprogramacion(QWidget* contexto) = 0;
    // True only through the confirming button.
    virtual QCoro::Task<bool> confirmar(QWidget* contexto, QString titulo, QString texto, QString textoConfirmar) = 0;
    virtual QCoro::Task<std::optional<QDate>> elegirFecha(QWidget* contexto, QDate inicial, QDate primero, QDate ultimo) = 0;
    virtual QCoro::Task<std::optional<QTime>> elegirHora(QWidget* contexto, QTime inicial) = 0;
    virtual QCoro::Task<> mostrarMensaje(QWidget* contexto, QString texto, OpcionesMensaje opciones) = 0;
};

// The in-window dialogs.
std::shared_ptr<DialogosEstadoServicio> dialogosEstadoReales();

// "Solicitar reprogramación" / "Servicio incompleto": the field "Motivo" of up to four lines;
// the confirming button ends it only with a non-blank text.
class DialogoMotivo : public DialogoFormulario {
    Q_OBJECT
public:
    DialogoMotivo(QWidget* contexto, const PeticionMotivo& peticion);
    static QCoro::Task<std::optional<QString>> pedir(QWidget* contexto, PeticionMotivo peticion);
    QPlainTextEdit* campo() const { return _campo; }

private:
    QPlainTextEdit* _campo;
};

// "Motivo de la reprogramación": the eight motives as tick boxes, all clear; ticking "Otro"
// shows its text field, clearing it hides and empties it. "Continuar" ends it only with a
// motive (componerMotivo, the boxes in the order they were ticked).
class DialogoMotivosReprogramacion : public DialogoFormulario {
    Q_OBJECT
public:
    explicit DialogoMotivosReprogramacion(QWidget* contexto);
    static QCoro::Task<std::optional<QString>> elegir(QWidget* contexto);

    QCheckBox* casilla(const QString& motivo) const;
    QPlainTextEdit* campoOtro() const { return _otro; }
    // The motive the boxes and the text give now.
    std::optional<QString> motivo() const;

private:
    QList<QCheckBox*> _casillas;
    QStringList _marcados;  // in the order they were ticked
    QWidget* _bloqueOtro;
    QPlainTextEdit* _otro;
};

}  // namespace korvan
