/*
 * Asks the user for a time of day in a form dialog with an HH:mm editor, Cancel and Accept, and
 * returns the hour and minute chosen. It returns nothing on Cancel, when the wait does not report
 * completion, or when the dialog has no window to open in.
 */
#include "widgets/selector_hora.h"

#include "theme.h"
#include "widgets/dialogo_formulario.h"

#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace korvan {

QCoro::Task<std::optional<QTime>> elegirHora(QWidget* contexto, QTime inicial, QString titulo) {
    QPointer<DialogoFormulario> dialogo = new DialogoFormulario(contexto, {.titulo = titulo, .anchoMaximo = 320});
    // Without a window the dialog is never shown; it is deleted and the result is empty.
    if (!dialogo->tieneVentana()) {
        delete dialogo;
        co_return std::nullopt;
    }
    dialogo->setObjectName(QStringLiteral("selectorHora"));
    auto* hora = new QTimeEdit(inicial);
    hora->setObjectName(QStringLiteral("editorHora"));
    hora->setDisplayFormat(QStringLiteral("HH:mm"));
    hora->setFont(fuente(28, QFont::Bold));
    hora->setAlignment(Qt::AlignCenter);
    hora->setMinimumHeight(64);
    dialogo->cuerpo()->addWidget(hora);
    QPushButton* cancelar = dialogo->agregarBotonTexto(QStringLiteral("Cancelar"));
    cancelar->setObjectName(QStringLiteral("botonCancelar"));
    QPushButton* aceptar = dialogo->agregarBotonPrincipal(QStringLiteral("Aceptar"));
    aceptar->setObjectName(QStringLiteral("botonAceptar"));
    // The result lives in the coroutine frame. The accept lambda captures it by reference and runs
    // while the coroutine waits, before the dialog and its buttons are deleted.
    std::optional<QTime> elegida;
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &DialogoFormulario::terminar);
    QObject::connect(aceptar, &QPushButton::clicked, dialogo, [&elegida, d = dialogo.data(), hora] {
        // Rebuilding the time drops seconds and milliseconds: 09:30:45 becomes 09:30:00.
        elegida = QTime(hora->time().hour(), hora->time().minute());
        d->terminar();
    });
    dialogo->abrir(hora);
    auto espera = DialogoFormulario::esperar(dialogo.data());
    const bool terminado = co_await std::move(espera);
    delete dialogo;
    // Cancel leaves the result empty, so only Accept followed by a completed wait yields a time.
    co_return terminado ? elegida : std::nullopt;
}

}  // namespace korvan
