/*
 * Builds the form preset of CapaModal: the caller's title, buttons, sizes and Escape choice pass
 * straight through, always with the form look and with Enter not pressing the main button, and the
 * body is a widget whose column layout the caller fills through columna(). confirmar builds one
 * such dialog with a wrapped text and two buttons, runs it and turns the pressed button into a yes
 * or no.
 */
#include "widgets/dialogo_formulario.h"

#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

DialogoFormulario::DialogoFormulario(QWidget* contexto, Propiedades p)
    : CapaModal(contexto, {.titulo = std::move(p.titulo),
                           .botones = std::move(p.botones),
                           .ancho = p.ancho,
                           .altoMaximo = p.altoMaximo,
                           .ocuparVentana = p.ocuparVentana,
                           .escapeCancela = p.escapeCancela,
                           .enterPulsaPrincipal = false,
                           .aspecto = Aspecto::formulario,
                           .alPulsar = std::move(p.alPulsar)}) {
    auto* contenido = new QWidget;
    contenido->setObjectName(QStringLiteral("contenidoFormulario"));
    _columna = new QVBoxLayout(contenido);
    _columna->setContentsMargins(0, 0, 8, 0);
    _columna->setSpacing(14);
    establecerCuerpo(contenido);
}

QCoro::Task<bool> confirmar(QWidget* contexto, QString titulo, QString texto, QString textoConfirmar, bool peligro,
                            QIcon iconoConfirmar) {
    auto* dialogo = new DialogoFormulario(
        contexto, {.titulo = titulo,
                   .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar, QStringLiteral("botonCancelar")},
                               {textoConfirmar, peligro ? CapaModal::Rol::peligro : CapaModal::Rol::principal, QStringLiteral("botonConfirmar")}},
                   .ancho = 420,
                   .escapeCancela = true});
    dialogo->setObjectName(QStringLiteral("dialogoConfirmacion"));
    auto* cuerpo = new TextoAjustado(texto, fuente(15), QColor(0x424242));
    cuerpo->setObjectName(QStringLiteral("textoConfirmacion"));
    dialogo->columna()->addWidget(cuerpo);
    if (!iconoConfirmar.isNull()) dialogo->boton(1)->setIcon(iconoTenido(iconoConfirmar, Qt::white));
    // Focus starts on Cancelar, so a key press on the focused button cancels rather than confirms.
    dialogo->establecerFoco(dialogo->boton(0));
    // True only for index 1; Escape, Cancelar and a dialog that could not open (empty result) all
    // end as false.
    auto respuesta = ejecutar(dialogo, [](DialogoFormulario&, int boton) { return std::optional<bool>(boton == 1); });
    const std::optional<bool> confirmado = co_await std::move(respuesta);
    co_return confirmado.value_or(false);
}

}  // namespace korvan
