/*
 * Builds a form dialog with Cancelar and Aceptar buttons around a large centred time editor
 * starting at inicial, and lets ejecutar map the pressed button to the result. That is the edited
 * time for Aceptar, and none for any other button or when the editor is gone.
 */
#include "widgets/selector_hora.h"

#include "theme.h"
#include "widgets/dialogo_formulario.h"

#include <QPointer>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace korvan {

QCoro::Task<std::optional<QTime>> elegirHora(QWidget* contexto, QTime inicial, QString titulo) {
    auto* dialogo = new DialogoFormulario(
        contexto, {.titulo = titulo,
                   .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar, QStringLiteral("botonCancelar")},
                               {QStringLiteral("Aceptar"), CapaModal::Rol::principal, QStringLiteral("botonAceptar")}},
                   .ancho = 320});
    dialogo->setObjectName(QStringLiteral("selectorHora"));
    auto* hora = new QTimeEdit(inicial);
    hora->setObjectName(QStringLiteral("editorHora"));
    hora->setDisplayFormat(QStringLiteral("HH:mm"));
    hora->setFont(fuente(28, QFont::Bold));
    hora->setAlignment(Qt::AlignCenter);
    hora->setMinimumHeight(64);
    dialogo->columna()->addWidget(hora);
    dialogo->establecerFoco(hora);
    return ejecutar(dialogo, [hora = QPointer<QTimeEdit>(hora)](DialogoFormulario&, int boton) -> std::optional<QTime> {
        if (boton != 1 || !hora) return std::nullopt;
        // Rebuilt from hour and minute so any seconds in the editor's value are dropped: an
        // inicial of 09:30:45 left untouched comes back as 09:30:00.
        return QTime(hora->time().hour(), hora->time().minute());
    });
}

}  // namespace korvan
