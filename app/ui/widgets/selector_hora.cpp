#include "widgets/selector_hora.h"

#include "theme.h"
#include "widgets/dialogo_formulario.h"

#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <memory>

namespace korvan {

QCoro::Task<std::optional<QTime>> elegirHora(QWidget* contexto, QTime inicial, QString titulo) {
    auto* dialogo = new DialogoFormulario(contexto, {.titulo = titulo, .anchoMaximo = 320});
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
    auto elegida = std::make_shared<std::optional<QTime>>();
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &DialogoFormulario::terminar);
    QObject::connect(aceptar, &QPushButton::clicked, dialogo, [elegida, dialogo, hora] {
        *elegida = QTime(hora->time().hour(), hora->time().minute());
        dialogo->terminar();
    });
    return DialogoFormulario::mostrarYEsperar(dialogo, hora, std::optional<QTime>(),
                                              [elegida](DialogoFormulario&) { return *elegida; });
}

}  // namespace korvan
