// The send handler of technical services.

#include "sync/despacho.h"

#include "repositories/servicio_tecnico_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "repositories/sync_versiones_repository.h"
#include "services/api/api_exception.h"
#include "services/servicio_tecnico_service.h"
#include "sync/errores_api_envio.h"
#include "utils/errores.h"

namespace korvan::despacho {

namespace {

// The fields a stale update names: the "campos" list of the 409 answer joined with ", "; empty
// when the body is not an object with such a list.
QString camposEnConflicto(const ApiException& error) {
    const std::optional<Json> cuerpo = json::parsear(error.body().value_or(QStringLiteral("{}")));
    const Json* campos = cuerpo ? json::miembro(*cuerpo, "campos") : nullptr;
    if (!campos || !campos->is_array()) return {};
    QStringList nombres;
    // Each element is taken in its text form. For example ["estado","notas"] gives "estado,
    // notas".
    for (const Json& campo : *campos) nombres << json::textoForma(campo);
    return nombres.join(QStringLiteral(", "));
}

Fallo conflictoDeVersion(const QString& id, const ApiException& error) {
    return Fallo(QStringLiteral("CONFLICTO_PERMANENTE: CONFLICTO_VERSION: el servicio ") + id +
                 QStringLiteral(" fue modificado desde otro dispositivo en: ") + camposEnConflicto(error) +
                 QStringLiteral(". Sus cambios locales se conservan; concílielos antes de reenviar."));
}

// The server's copy after a create or an update: its version remembered, then written over the
// local row; only what the server assigns when another change of the service is queued.
void escribirCopiaDelServidor(AppDatabase& db, const SyncPendiente& p, const ServicioTecnicoRecibido& copia) {
    // The version is recorded first, outside the transaction, so the next update of this service
    // is sent with it as its base.
    SyncVersionesRepository(db).recordar(copia.servicio.id, copia.version);
    ServicioTecnicoRepository servicios(db);
    // The check for other pending entries and the row write run in one transaction, so no other
    // pending entry can be queued between them.
    db.transaccion([&] {
        // A later queued change of the same service means only server-assigned fields are saved,
        // so that change's local values are not overwritten before it is sent.
        if (SyncPendientesRepository(db).tieneOtroPendienteDelRegistro(p)) {
            servicios.guardarAsignadoPorServidor(copia.servicio);
        } else {
            servicios.guardarOActualizarDesdeApi(copia.servicio);
        }
    });
}

}  // namespace

QCoro::Task<> procesarServicioTecnico(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(p.operacion);
    // An unparseable operation matches none of the three branches and reaches the final Fallo.
    if (op == TipoOperacion::crear) {
        const ServicioTecnicoModel servicio = ServicioTecnicoService::servicioDesdeMapaParaSync(payload(p));
        auto envio = s->servicio<ServicioTecnicoService>().crear(servicio);
        const ServicioTecnicoRecibido copia = co_await std::move(envio);
        escribirCopiaDelServidor(baseViva(s->db), p, copia);
        co_return;
    }
    if (op == TipoOperacion::actualizar) {
        const ServicioTecnicoModel servicio = ServicioTecnicoService::servicioDesdeMapaParaSync(payload(p));
        // The base is the version last recorded for this service and may be absent.
        const std::optional<std::int64_t> base = SyncVersionesRepository(baseViva(s->db)).versionBase(p.registroId);
        auto envio = resultadoApiDe(s->servicio<ServicioTecnicoService>().actualizar(servicio, base));
        ResultadoApi<ServicioTecnicoRecibido> resultado = co_await std::move(envio);
        if (resultado.error) {
            // Only a 409 whose code is "conflicto_version" becomes a permanent conflict. Any other
            // 409, or any other error, rethrows the original exception.
            if (resultado.error->statusCode() == 409 && resultado.error->code() == QStringLiteral("conflicto_version")) {
                throw conflictoDeVersion(p.registroId, *resultado.error);
            }
            throw *resultado.error;
        }
        escribirCopiaDelServidor(baseViva(s->db), p, *resultado.valor);
        co_return;
    }
    if (op == TipoOperacion::eliminar) {
        // A delete sends only the record id and writes nothing locally.
        auto envio = s->servicio<ServicioTecnicoService>().eliminar(p.registroId);
        co_await std::move(envio);
        co_return;
    }
    throw Fallo(QStringLiteral("Operación no soportada para ServicioTecnico: ") + p.operacion);
}

}  // namespace korvan::despacho
