/*
 * Shows a contact form (ContactoStep) in a dialog and stores its contact under one location. The
 * main button starts `guardar`, which validates, marks the dialog busy, yields one event-loop turn
 * so the busy state is drawn, then writes synchronously through the provider. On success it sets
 * `_guardado` and finishes; on failure it re-enables the buttons and shows the error. `ejecutar`
 * opens the dialog, waits for it and reports whether a contact was saved.
 */
#include "dialogs/cliente/nuevo_contacto_dialog.h"

#include "dialogs/cliente/guardado_dialogo.h"
#include "dialogs/cliente/steps/contacto_step.h"
#include "providers/contacto_provider.h"
#include "screens/clientes/contexto_clientes.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"
#include "widgets/mensajes.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

NuevoContactoDialog::NuevoContactoDialog(QWidget* contexto, ContactoProvider& contactos, QString ubicacionId, QString tipo)
    : DialogoFormulario(contexto, {.titulo = QStringLiteral("Nuevo Contacto")}),
      _contactos(contactos),
      _ubicacionId(std::move(ubicacionId)),
      _tipo(std::move(tipo)) {
    setObjectName(QStringLiteral("nuevoContactoDialog"));
    _formulario = new ContactoStep(std::optional<QString>(_tipo));
    cuerpo()->addWidget(_formulario);
    _cancelar = agregarBotonTexto(QStringLiteral("Cancelar"));
    _cancelar->setObjectName(QStringLiteral("botonCancelar"));
    connect(_cancelar, &QPushButton::clicked, this, &DialogoFormulario::terminar);
    _guardar = guardado_dialogo::botonPrincipal(QStringLiteral("Guardar"),
                                                [this] {
        // The click starts `guardar` as a task that is not awaited, holding the dialog through a
        // `Dueno`.
        lanzarSinEsperar(this, [](Dueno<NuevoContactoDialog> yo) { return yo->guardar(); }, QStringLiteral("CONTACTO: "));
    });
    botones()->addWidget(_guardar);
}

void NuevoContactoDialog::establecerGuardando(bool guardando) {
    _guardando = guardando;
    _cancelar->setEnabled(!guardando);
    _guardar->establecerCargando(guardando);
}

QCoro::Task<> NuevoContactoDialog::guardar() {
    // A click while a save is running, or with an invalid form, does nothing.
    if (_guardando || !_formulario->validarFormulario()) co_return;
    const Dueno<NuevoContactoDialog> yo(this);
    establecerGuardando(true);
    auto pausa = guardado_dialogo::dejarPintar();
    co_await yo(std::move(pausa));
    // If the dialog finished during the pause, nothing is written.
    if (yo->terminadoYa()) co_return;

    std::optional<QString> error;
    try {
        // The dialog's type chooses which set of form fields is read. Any type other than
        // `quienRecibe` reads the requester fields.
        const ContactoModel datos = yo->_tipo == TipoContacto::quienRecibe ? yo->_formulario->obtenerQuienRecibe()
                                                                            : yo->_formulario->obtenerSolicitante();
        // The contact is attached to this dialog's location before it is stored.
        const ContactoModel guardado = yo->_contactos.agregarContacto(datos.copyWith(std::nullopt, yo->_ubicacionId));
        diagnostico::escribir(QStringLiteral("CONTACTO GUARDADO: "),
                              guardado.id.value_or(QString()) + QStringLiteral(" -> ubicación: ") + yo->_ubicacionId);
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    if (!error) {
        // The flag is set only on this path, so `ejecutar` reports true only for a completed
        // write.
        yo->_guardado = true;
        yo->terminar();
        co_return;
    }
    yo->establecerGuardando(false);
    auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No fue posible guardar el contacto: ") + *error, {.error = true});
    co_await yo(std::move(aviso));
}

QCoro::Task<bool> NuevoContactoDialog::ejecutar(QWidget* contexto, ContactoProvider& contactos, QString ubicacionId, QString tipo) {
    QPointer<NuevoContactoDialog> dialogo = new NuevoContactoDialog(contexto, contactos, std::move(ubicacionId), std::move(tipo));
    if (!dialogo->tieneVentana()) {
        delete dialogo;
        co_return false;
    }
    dialogo->abrir(dialogo->formulario());
    auto espera = DialogoFormulario::esperar(dialogo.data());
    co_await std::move(espera);
    // The result is false when the dialog was destroyed while waiting or when it was closed
    // without saving.
    const bool guardado = dialogo && dialogo->guardado();
    delete dialogo;
    co_return guardado;
}

}  // namespace korvan
