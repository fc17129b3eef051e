/*
 * Builds the dialog that adds or edits one location of a company, and runs its save. The
 * constructor places an UbicacionStep form, a cancel button and the main button. Pressing the main
 * button starts guardar, which validates the form and hands a write lambda to
 * guardado_dialogo::guardar; that call handles the busy state, the error message and ending the
 * dialog. On success the saved id goes into _resultado, which ejecutar reads when the dialog ends;
 * a cancelled dialog leaves it empty.
 */
#include "screens/clientes/dialogos/nueva_ubicacion_dialog.h"

#include "screens/clientes/dialogos/guardado_dialogo.h"
#include "screens/clientes/dialogos/steps/ubicacion_step.h"
#include "providers/ubicacion_provider.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

namespace {
// A sede type gives "Sede", any other type gives "Ubicación"; for example, editing a non-sede
// location gives "Editar Ubicación".
QString tituloDe(const QString& tipo, bool editar) {
    const bool sede = tipo == TipoUbicacion::sede;
    if (editar) return sede ? QStringLiteral("Editar Sede") : QStringLiteral("Editar Ubicación");
    return sede ? QStringLiteral("Nueva Sede") : QStringLiteral("Nueva Ubicación");
}
}  // namespace

NuevaUbicacionDialog::NuevaUbicacionDialog(QWidget* contexto, UbicacionProvider& ubicaciones, QString empresaId,
                                           QString tipo, std::optional<UbicacionModel> ubicacionEditar)
    : DialogoFormulario(contexto, {.titulo = tituloDe(tipo, ubicacionEditar.has_value())}),
      _ubicaciones(ubicaciones),
      _empresaId(std::move(empresaId)),
      _tipo(std::move(tipo)),
      _editar(std::move(ubicacionEditar)) {
    setObjectName(QStringLiteral("nuevaUbicacionDialog"));
    _formulario = new UbicacionStep(_tipo, false, _editar);
    columna()->addWidget(_formulario);
    establecerFoco(_formulario);
    // After the form, so that Tab goes from the form to "Cancelar" and then to the main button.
    _cancelar = agregarBoton({QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")});
    _guardar = guardado_dialogo::botonPrincipal(_editar ? QStringLiteral("Actualizar") : QStringLiteral("Guardar"), [this] {
        // The click starts guardar without waiting for it, so the button's handler returns right
        // away.
        lanzarSinEsperar(this, [](Dueno<NuevaUbicacionDialog> yo) { return yo->guardar(); }, QStringLiteral("UBICACION: "));
    });
    agregarAFilaBotones(_guardar);
}

// guardado_dialogo::guardar calls this around the write; _guardando also makes a second press of
// the main button return early.
void NuevaUbicacionDialog::establecerGuardando(bool guardando) {
    _guardando = guardando;
    _cancelar->setEnabled(!guardando);
    _guardar->establecerCargando(guardando);
}

QCoro::Task<> NuevaUbicacionDialog::guardar() {
    // A press while a save is running, or with an invalid form, does nothing.
    if (_guardando || !_formulario->validarFormulario()) co_return;
    // Captured before the save, so the failure message can say "actualizar" or "guardar".
    const bool editando = _editar.has_value();
    auto guardado = guardado_dialogo::guardar<NuevaUbicacionDialog>(
        this, QStringLiteral("UBICACION: "),
        [](NuevaUbicacionDialog& d) {
            const UbicacionModel datos = d._formulario->obtenerDatos();
            QString id;
            // For a new location, the form's data gets this dialog's company and type; if the
            // provider gives back an empty id, the check below catches it.
            if (!d._editar) {
                id = d._ubicaciones.agregarUbicacion(datos.copyWith({.empresaId = d._empresaId, .tipo = d._tipo})).id.value_or(QString());
            } else {
                const UbicacionModel& original = *d._editar;
                // An edit without an id has no row to target, so it fails before any write and the
                // message is shown inside the dialog.
                if (!original.id || original.id->isEmpty()) {
                    throw Fallo(QStringLiteral("La ubicación que se desea editar no tiene un ID válido."));
                }
                // What the form does not show stays as it was.
                UbicacionModel editada = datos;
                editada.id = original.id;
                editada.empresaId = original.empresaId;
                editada.tipo = original.tipo;
                editada.telefono = original.telefono;
                editada.correo = original.correo;
                editada.activa = original.activa;
                d._ubicaciones.actualizarUbicacion(editada);
                // An edit reports the original id, which was already checked to be non-empty.
                id = *original.id;
            }
            if (id.isEmpty()) throw Fallo(QStringLiteral("No se pudo obtener el ID de la ubicación guardada."));
            // Setting the result is what makes ejecutar give this id once the dialog ends.
            d._resultado = id;
        },
        [editando](const QString& error) {
            // For example, an error "X" while adding becomes "No fue posible guardar la ubicación:
            // X".
            return QStringLiteral("No fue posible ") + (editando ? QStringLiteral("actualizar") : QStringLiteral("guardar")) +
                   QStringLiteral(" la ubicación: ") + error;
        });
    co_await std::move(guardado);
}

QCoro::Task<std::optional<QString>> NuevaUbicacionDialog::ejecutar(QWidget* contexto, UbicacionProvider& ubicaciones,
                                                               QString empresaId, QString tipo,
                                                               std::optional<UbicacionModel> ubicacionEditar) {
    auto* dialogo = new NuevaUbicacionDialog(contexto, ubicaciones, std::move(empresaId), std::move(tipo), std::move(ubicacionEditar));
    // The dialog ends with resultado(): the saved id after a save, or nothing when cancelled,
    // since no code set it.
    return korvan::ejecutar(dialogo, [](NuevaUbicacionDialog& d, int) { return d.resultado(); });
}

}  // namespace korvan
