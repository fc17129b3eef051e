/*
 * Shows a location form (UbicacionStep) in a dialog, either empty for a new site or location, or
 * filled from the record being edited. Its main button starts `guardar` as a task: validation, the
 * busy state, one event-loop turn so the busy button can be drawn, then a synchronous write
 * through the provider. On success the dialog finishes with the location id; on failure it leaves
 * the busy state and shows the error. `ejecutar` builds the dialog, waits for it to finish, reads
 * the id and deletes it.
 */
#include "dialogs/cliente/nueva_ubicacion_dialog.h"

#include "dialogs/cliente/guardado_dialogo.h"
#include "dialogs/cliente/steps/ubicacion_step.h"
#include "providers/ubicacion_provider.h"
#include "screens/clientes/contexto_clientes.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"
#include "widgets/mensajes.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

namespace {
// Any `tipo` other than `TipoUbicacion::sede` gets the "Ubicación" titles.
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
    cuerpo()->addWidget(_formulario);
    _cancelar = agregarBotonTexto(QStringLiteral("Cancelar"));
    _cancelar->setObjectName(QStringLiteral("botonCancelar"));
    connect(_cancelar, &QPushButton::clicked, this, &DialogoFormulario::terminar);
    // Each click starts `guardar` without being awaited, handing it a `Dueno` of the dialog rather
    // than the raw `this`. The prefix labels the task's diagnostics.
    _guardar = guardado_dialogo::botonPrincipal(_editar ? QStringLiteral("Actualizar") : QStringLiteral("Guardar"), [this] {
        lanzarSinEsperar(this, [](Dueno<NuevaUbicacionDialog> yo) { return yo->guardar(); }, QStringLiteral("UBICACION: "));
    });
    botones()->addWidget(_guardar);
}

void NuevaUbicacionDialog::establecerGuardando(bool guardando) {
    _guardando = guardando;
    _cancelar->setEnabled(!guardando);
    _guardar->establecerCargando(guardando);
}

QCoro::Task<> NuevaUbicacionDialog::guardar() {
    // `_guardando` makes a second click during a save do nothing. An invalid form returns before
    // the busy state, so the buttons stay enabled.
    if (_guardando || !_formulario->validarFormulario()) co_return;
    const Dueno<NuevaUbicacionDialog> yo(this);
    establecerGuardando(true);
    auto pausa = guardado_dialogo::dejarPintar();
    co_await yo(std::move(pausa));
    // The dialog may have finished during the pause, for example through Cancelar before
    // `establecerGuardando` disabled it. In that case nothing is written.
    if (yo->terminadoYa()) co_return;

    const bool editando = yo->_editar.has_value();
    std::optional<QString> error;
    try {
        const UbicacionModel datos = yo->_formulario->obtenerDatos();
        QString id;
        if (!editando) {
            // A new location gets the dialog's company and type no matter what the form holds. A
            // stored result without an id becomes the empty string, which is rejected below.
            id = yo->_ubicaciones.agregarUbicacion(datos.copyWith({.empresaId = yo->_empresaId, .tipo = yo->_tipo}))
                     .id.value_or(QString());
        } else {
            const UbicacionModel& original = *yo->_editar;
            if (!original.id || original.id->isEmpty()) {
                throw Fallo(QStringLiteral("La ubicación que se desea editar no tiene un ID válido."));
            }
            // Only the form's other fields are taken when editing. The id, company, type, phone,
            // e-mail and active flag stay as in the original, so this dialog never changes them.
            UbicacionModel editada = datos;
            editada.id = original.id;
            editada.empresaId = original.empresaId;
            editada.tipo = original.tipo;
            editada.telefono = original.telefono;
            editada.correo = original.correo;
            editada.activa = original.activa;
            yo->_ubicaciones.actualizarUbicacion(editada);
            id = *original.id;
        }
        if (id.isEmpty()) throw Fallo(QStringLiteral("No se pudo obtener el ID de la ubicación guardada."));
        yo->_resultado = id;
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        // Every other failure, including the two `Fallo`s above, becomes user text and is logged
        // with the same label.
        error = textoParaUsuario(std::current_exception());
        diagnostico::escribir(QStringLiteral("UBICACION: "), QStringLiteral("error al guardar: ") + *error);
    }
    if (!error) {
        yo->terminar();
        co_return;
    }
    // The buttons are re-enabled before the message, so after closing it the user can correct the
    // form and save again.
    yo->establecerGuardando(false);
    auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No fue posible ") +
                                                  (editando ? QStringLiteral("actualizar") : QStringLiteral("guardar")) +
                                                  QStringLiteral(" la ubicación: ") + *error,
                                {.error = true});
    co_await yo(std::move(aviso));
}

QCoro::Task<std::optional<QString>> NuevaUbicacionDialog::ejecutar(QWidget* contexto, UbicacionProvider& ubicaciones,
                                                               QString empresaId, QString tipo,
                                                               std::optional<UbicacionModel> ubicacionEditar) {
    QPointer<NuevaUbicacionDialog> dialogo =
        new NuevaUbicacionDialog(contexto, ubicaciones, std::move(empresaId), std::move(tipo), std::move(ubicacionEditar));
    // Without a window the dialog is never shown. The caller gets nothing, as if it had been
    // cancelled.
    if (!dialogo->tieneVentana()) {
        delete dialogo;
        co_return std::nullopt;
    }
    dialogo->abrir(dialogo->formulario());
    auto espera = DialogoFormulario::esperar(dialogo.data());
    co_await std::move(espera);
    // The `QPointer` is null if the dialog was destroyed while waiting, and the result is then
    // nothing. `resultado()` holds an id only after a successful save.
    std::optional<QString> resultado = dialogo ? dialogo->resultado() : std::nullopt;
    delete dialogo;
    co_return resultado;
}

}  // namespace korvan
