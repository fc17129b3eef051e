// The send handlers of the spare-part stock: parts, technicians' balances, movements, stock
// adjustments, assignments, write-offs and their reception. None writes locally.

#include "sync/despacho.h"

#include "cola/modulos_api.h"
#include "models/campos_api.h"
#include "models/inventario_tecnico_model.h"
#include "models/movimiento_inventario_model.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/cliente_modulo.h"
#include "services/inventario_service.h"
#include "services/servicios_inventario.h"
#include "utils/errores.h"

#include <cmath>
#include <initializer_list>

namespace korvan::despacho {

namespace {

// The first of `campos` that is absent, null or blank (as trimmed text) fails with
// "Falta el campo requerido "<campo>"" + `final`.
void exigirCampos(const Json& payload, std::initializer_list<const char*> campos, const QString& final) {
    // Fields are checked in the order given. For example, with "movimiento_id" blank and "tipo"
    // absent, the error names movimiento_id.
    for (const char* campo : campos) {
        if (json::textoFormaDe(payload, campo).value_or(QString()).trimmed().isEmpty()) {
            throw Fallo(QStringLiteral("Falta el campo requerido \"") + QString::fromLatin1(campo) + u'"' + final);
        }
    }
}

// Rejects NaN, infinities, zero and negative values. For example 0.5 passes and 0 fails.
bool cantidadPositiva(double cantidad) { return std::isfinite(cantidad) && cantidad > 0; }

std::optional<TipoOperacion> operacionDe(const SyncPendiente& p) { return operacionDesdeTexto(p.operacion); }

}  // namespace

QCoro::Task<> procesarInventarioGeneral(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    using S = InventarioService;
    // The three service methods are passed in create, update and delete order.
    return enviarMapa<S>(std::move(s), &modulos::inventarios,
                         {&S::crearInventarioEnApi, &S::actualizarInventarioEnApi, &S::eliminarInventarioEnApi}, std::move(p));
}

QCoro::Task<> procesarInventarioTecnico(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDe(p);
    if (!op) throw operacionNoSoportada(modulos::inventariosTecnicos, p);
    InventarioTecnicoService& servicio = s->servicio<InventarioTecnicoService>();
    // A delete sends only the record id; the payload is never read.
    if (*op == TipoOperacion::eliminar) {
        auto envio = servicio.eliminar(p.registroId);
        co_await std::move(envio);
        co_return;
    }
    const Json datos = payload(p);
    InventarioTecnicoModel saldo = InventarioTecnicoModel::fromApiMap(datos);
    // A create sends the payload's own id (none: the service refuses it); an update falls back
    // on the record id.
    saldo.id = json::textoFormaDe(datos, "id");
    // For example, an update whose payload has no "id" is sent with p.registroId. A create without
    // one keeps the empty id.
    if (*op == TipoOperacion::actualizar && !saldo.id) saldo.id = p.registroId;
    auto envio = *op == TipoOperacion::crear ? servicio.crear(std::move(saldo)) : servicio.actualizar(std::move(saldo));
    co_await std::move(envio);
}

QCoro::Task<> procesarMovimientoInventario(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDe(p);
    if (!op) throw operacionNoSoportada(modulos::movimientosInventario, p);
    MovimientosInventarioService& servicio = s->servicio<MovimientosInventarioService>();
    if (*op == TipoOperacion::eliminar) {
        auto envio = servicio.eliminar(p.registroId);
        co_await std::move(envio);
        co_return;
    }
    const Json datos = payload(p);
    MovimientoInventarioModel movimiento = MovimientoInventarioModel::fromApiMap(datos);
    // Movements take their id through idEnPayload for both create and update.
    movimiento.id = idEnPayload(datos, p);
    auto envio = *op == TipoOperacion::crear ? servicio.crear(std::move(movimiento)) : servicio.actualizar(std::move(movimiento));
    co_await std::move(envio);
}

QCoro::Task<> procesarAjusteStockInventario(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    // An empty optional also differs from crear, so unparseable operation text fails here as well.
    if (operacionDe(p) != TipoOperacion::crear) {
        throw Fallo(QStringLiteral("Operación no soportada para ") + modulos::ajustesStock.endpoint);
    }
    Json datos = payload(p);
    exigirCampos(datos, {"operacion_id", "movimiento_id", "inventario_id", "tipo", "cantidad", "usuario_id", "fecha"},
                 QStringLiteral(" en el ajuste."));
    if (!cantidadPositiva(campos_api::cantidad(datos, "cantidad"))) {
        throw Fallo(QStringLiteral("La cantidad del ajuste debe ser mayor que cero."));
    }
    // exigirCampos above guarantees "tipo" has a non-blank text form, which this dereference
    // relies on.
    const Json* tipo = json::miembro(datos, "tipo");
    // Only the two exact strings are accepted. A number, or different casing, fails even though it
    // passed the presence check.
    if (!tipo->is_string() || (tipo->get_ref<const std::string&>() != "AJUSTE_ENTRADA" &&
                               tipo->get_ref<const std::string&>() != "AJUSTE_SALIDA")) {
        throw Fallo(QStringLiteral("El tipo de movimiento del ajuste no es válido."));
    }
    // Read before datos is moved into the service call, so it is still available for the error
    // message.
    const QString operacion = json::textoFormaDe(datos, "operacion_id").value_or(QString());
    auto envio = s->servicio<InventarioService>().ajustarStockEnApi(std::move(datos));
    const Json respuesta = co_await std::move(envio);
    // A response that does not pass estadoOkEnMinusculas fails with the adjustment's operation id
    // and mensajeORespuesta of the response.
    if (!estadoOkEnMinusculas(respuesta)) {
        throw Fallo(QStringLiteral("La API no confirmó el ajuste ") + operacion + QStringLiteral(": ") + mensajeORespuesta(respuesta));
    }
}

QCoro::Task<> procesarAsignacionRepuesto(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    Json datos = payload(p);
    const auto recortado = [&datos](const char* clave) { return json::textoFormaDe(datos, clave).value_or(QString()).trimmed(); };
    // The operation type is never checked, so any queued operation is sent as an assignment once
    // the fields below are valid.
    const QString operacion = recortado("operacion_id");
    if (operacion.isEmpty()) throw Fallo(QStringLiteral("La asignación no contiene operacion_id."));
    if (recortado("inventario_id").isEmpty() || recortado("tecnico_id").isEmpty() ||
        !cantidadPositiva(campos_api::cantidad(datos, "cantidad"))) {
        throw Fallo(QStringLiteral("Los datos de la asignación de repuesto están incompletos."));
    }
    auto envio = s->servicio<InventarioService>().asignarRepuestoEnApi(std::move(datos));
    const Json respuesta = co_await std::move(envio);
    if (!estadoOkEnMinusculas(respuesta)) {
        throw Fallo(QStringLiteral("La API no confirmó la asignación ") + operacion + QStringLiteral(": ") +
                    mensajeORespuesta(respuesta));
    }
}

QCoro::Task<> procesarRepuestoDadoDeBaja(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    return enviarConfirmado(
        std::move(s), [](ServiciosEnvio& e) -> ServicioConfirmado& { return e.servicio<RepuestoDadoDeBajaService>(); },
        &modulos::repuestosDadosDeBaja, std::move(p));
}

QCoro::Task<> procesarRecepcionBaja(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    // Only creates are sent. Any other operation, or unparseable text, fails through
    // operacionNoSoportada.
    if (operacionDe(p) != TipoOperacion::crear) throw operacionNoSoportada(modulos::recepcionesBaja, p);
    Json datos = payload(p);
    exigirCampos(datos, {"baja_id", "movimiento_id", "usuario_id", "fecha"},
                 QStringLiteral(" en la recepción de la baja ") + p.registroId + u'.');
    auto envio = s->servicio<RecibirRepuestoDadoDeBajaService>().recibir(std::move(datos));
    co_await std::move(envio);
}

}  // namespace korvan::despacho
