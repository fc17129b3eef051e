// The send handlers of the tools register and of the tool assignments. Neither writes locally.

#include "sync/despacho.h"

#include "cola/modulos_api.h"
#include "models/inventario_herramienta_model.h"
#include "services/inventario_herramienta_service.h"
#include "utils/errores.h"

namespace korvan::despacho {

namespace {

// A required value of an assignment's payload: its text form, trimmed; absent, empty or the text
// "null" fails.
QString campoObligatorioAsignacion(const Json& datos, const char* campo, const SyncPendiente& p) {
    // For example "  " trims to empty and fails, and the literal text "null" fails as well. The
    // error names the record and the field.
    const QString valor = json::textoFormaDe(datos, campo).value_or(QString()).trimmed();
    if (valor.isEmpty() || valor == QLatin1String("null")) {
        throw Fallo(QStringLiteral("El pendiente ") + p.registroId + QStringLiteral(" no contiene ") + QString::fromLatin1(campo) +
                    u'.');
    }
    return valor;
}

}  // namespace

QCoro::Task<> procesarInventarioHerramienta(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(p.operacion);
    // Operation text that does not parse fails through operacionNoSoportada for the tools module.
    if (!op) throw operacionNoSoportada(modulos::herramientas, p);
    // The register never deletes: a deletion row is old and is kept for review, unsent.
    if (*op == TipoOperacion::eliminar) {
        throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: existe un pendiente antiguo ELIMINAR para InventarioHerramienta ") +
                               p.registroId + QStringLiteral(". No se ejecutará DELETE. Se conserva para revisión manual."));
    }
    Json datos = payload(p);
    InventarioHerramientaService& servicio = s->servicio<InventarioHerramientaService>();
    // eliminar was rejected above, so only two cases remain: crear sends through guardarMapaEnApi
    // and anything else through actualizarMapaEnApi.
    auto envio = *op == TipoOperacion::crear ? servicio.guardarMapaEnApi(std::move(datos))
                                             : servicio.actualizarMapaEnApi(std::move(datos));
    co_await std::move(envio);
}

QCoro::Task<> procesarInventarioHerramientaAsignaciones(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const Json datos = payload(p);
    // The quantity is read as text and parsed by leerEntero. An absent value, "0" or "-2" fails
    // before any required field is checked.
    const std::optional<std::int64_t> cantidad =
        InventarioHerramientaModel::leerEntero(json::textoFormaDe(datos, "cantidad").value_or(QString()));
    if (!cantidad || *cantidad <= 0) throw Fallo(QStringLiteral("Cantidad inválida en el movimiento ") + p.registroId + u'.');
    // Binds the payload and the pending entry, so every required-field check reports the same
    // record id.
    const auto campo = [&datos, &p](const char* nombre) { return campoObligatorioAsignacion(datos, nombre, p); };
    // Optional, and passed on as read, absent or not.
    const std::optional<QString> observaciones = json::textoFormaDe(datos, "observaciones");
    InventarioHerramientaAsignacionService& servicio = s->servicio<InventarioHerramientaAsignacionService>();
    // Chooses by the raw operation text rather than operacionDesdeTexto, since assignments use
    // their own three operation names.
    if (p.operacion == QLatin1String("ASIGNACION")) {
        // The required values in their order: the first missing one is named.
        const QString asignacion = campo("asignacion_id");
        const QString movimiento = campo("movimiento_id");
        const QString herramienta = campo("herramienta_id");
        const QString tecnico = campo("tecnico_usuario_id");
        auto envio = servicio.asignar(asignacion, movimiento, herramienta, tecnico, *cantidad,
                                      json::textoFormaDe(datos, "fecha_asignacion"), observaciones);
        co_await std::move(envio);
    } else if (p.operacion == QLatin1String("DEVOLUCION")) {
        // For a return the movement is checked before the assignment. When both are missing,
        // movimiento_id is the one named.
        const QString movimiento = campo("movimiento_id");
        const QString asignacion = campo("asignacion_id");
        auto envio = servicio.devolver(asignacion, movimiento, *cantidad, json::textoFormaDe(datos, "fecha"), observaciones);
        co_await std::move(envio);
    } else if (p.operacion == QLatin1String("TRASLADO")) {
        // A transfer also requires the target assignment and target technician. They are checked
        // after the source movement and assignment.
        const QString movimiento = campo("movimiento_id");
        const QString asignacion = campo("asignacion_id");
        const QString destino = campo("asignacion_destino_id");
        const QString tecnicoDestino = campo("tecnico_destino_id");
        auto envio = servicio.trasladar(asignacion, destino, tecnicoDestino, movimiento, *cantidad,
                                        json::textoFormaDe(datos, "fecha"), observaciones);
        co_await std::move(envio);
    } else {
        // Not a permanent conflict: retried with the normal wait.
        throw ErrorNoSoportado(QStringLiteral("Operación ") + p.operacion +
                               QStringLiteral(" no soportada para inventario_herramienta_asignaciones.php."));
    }
}

}  // namespace korvan::despacho
