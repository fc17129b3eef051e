/*
 * Adds one contact of a fixed kind to a fixed location through ContactoProvider. The constructor
 * builds a ContactoStep limited to that kind, then a "Cancelar" button and a main "Guardar"
 * button. The main button's click starts guardar() with lanzarSinEsperar and does not wait for it.
 * guardar() validates the form and passes guardado_dialogo::guardar a lambda that reads the
 * matching group, adds the contact tied to _ubicacionId, sets _guardado and logs it. It also
 * passes a function that turns an error into a user message. ejecutar() wraps a new dialog in
 * guardado_dialogo::ejecutarHastaGuardar and returns its result.
 */
#include "screens/clientes/dialogos/nuevo_contacto_dialog.h"

#include "screens/clientes/dialogos/guardado_dialogo.h"
#include "screens/clientes/dialogos/steps/contacto_step.h"
#include "providers/contacto_provider.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

NuevoContactoDialog::NuevoContactoDialog(QWidget* contexto, ContactoProvider& contactos, QString ubicacionId, QString tipo)
    : DialogoFormulario(contexto, {.titulo = QStringLiteral("Nuevo Contacto")}),
      _contactos(contactos),
      _ubicacionId(std::move(ubicacionId)),
      _tipo(std::move(tipo)) {
    setObjectName(QStringLiteral("nuevoContactoDialog"));
    // The kind is passed on so the form builds only that kind's group of fields, which is the
    // group guardar reads back.
    _formulario = new ContactoStep(std::optional<QString>(_tipo));
    columna()->addWidget(_formulario);
    establecerFoco(_formulario);
    // After the form, so that Tab goes from the form to "Cancelar" and then to the main button.
    _cancelar = agregarBoton({QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")});
    _guardar = guardado_dialogo::botonPrincipal(QStringLiteral("Guardar"),
                                                [this] {
        // The click handler returns at once; the save runs as a separate task, and its log lines
        // carry the "CONTACTO: " prefix.
        lanzarSinEsperar(this, [](Dueno<NuevoContactoDialog> yo) { return yo->guardar(); }, QStringLiteral("CONTACTO: "));
    });
    agregarAFilaBotones(_guardar);
}

void NuevoContactoDialog::establecerGuardando(bool guardando) {
    _guardando = guardando;
    _cancelar->setEnabled(!guardando);
    _guardar->establecerCargando(guardando);
}

QCoro::Task<> NuevoContactoDialog::guardar() {
    // A second click while a save is running, or a form whose checks fail, ends here without
    // touching the provider; the failed checks show their messages under the fields.
    if (_guardando || !_formulario->validarFormulario()) co_return;
    auto guardado = guardado_dialogo::guardar<NuevoContactoDialog>(
        this, QStringLiteral("CONTACTO: "),
        [](NuevoContactoDialog& d) {
            // Only quienRecibe reads the receiver's fields; any other kind reads the requester's
            // fields.
            const ContactoModel datos = d._tipo == TipoContacto::quienRecibe ? d._formulario->obtenerQuienRecibe()
                                                                              : d._formulario->obtenerSolicitante();
            // The location id is set on a copy of the read contact before it is stored. The id in
            // the provider's returned contact is used only for the log line.
            const ContactoModel guardado = d._contactos.agregarContacto(datos.copyWith(std::nullopt, d._ubicacionId));
            // This is reached only after agregarContacto has returned, so guardado() reports true
            // only for a contact that was added.
            d._guardado = true;
            diagnostico::escribir(diagnostico::categoria::clientes(), QStringLiteral("CONTACTO GUARDADO: "),
                                  guardado.id.value_or(QString()) + QStringLiteral(" -> ubicación: ") + d._ubicacionId);
        },
        [](const QString& error) { return QStringLiteral("No fue posible guardar el contacto: ") + error; });
    co_await std::move(guardado);
}

// The boolean result is whatever ejecutarHastaGuardar yields for the freshly built dialog.
QCoro::Task<bool> NuevoContactoDialog::ejecutar(QWidget* contexto, ContactoProvider& contactos, QString ubicacionId, QString tipo) {
    return guardado_dialogo::ejecutarHastaGuardar(
        new NuevoContactoDialog(contexto, contactos, std::move(ubicacionId), std::move(tipo)));
}

}  // namespace korvan
