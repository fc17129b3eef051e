// The send handler of the company vehicles. It reads the vehicle's local row and writes nothing.

#include "sync/despacho.h"

#include "cola/modulos_api.h"
#include "repositories/sync_pendientes_repository.h"
#include "repositories/vehiculo_repository.h"
#include "services/vehiculo_service.h"
#include "utils/errores.h"

namespace korvan::despacho {

QCoro::Task<> procesarVehiculo(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    // Compares the raw text with textoOperacion, so a delete is refused before the database is
    // read.
    if (p.operacion == textoOperacion(TipoOperacion::eliminar)) {
        throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: existe un pendiente antiguo ELIMINAR para Vehiculo ") + p.registroId +
                               QStringLiteral(". No se ejecutará DELETE; se conserva el pendiente para revisión manual."));
    }
    // Create and update both send the vehicle read from the local row; the queued payload is not
    // used.
    const std::optional<VehiculoModel> vehiculo = VehiculoRepository(baseViva(s->db)).obtenerPorId(p.registroId);
    if (!vehiculo) {
        throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: el pendiente del vehículo ") + p.registroId +
                               QStringLiteral(" no tiene un vehículo en la base de datos local. Se conserva para revisión manual."));
    }
    VehiculoService& servicio = s->servicio<VehiculoService>();
    if (p.operacion == textoOperacion(TipoOperacion::crear)) {
        auto envio = servicio.guardarVehiculoEnApi(*vehiculo);
        co_await std::move(envio);
        co_return;
    }
    // Text other than the three operation names fails here, after the row has been found.
    if (p.operacion != textoOperacion(TipoOperacion::actualizar)) throw operacionNoSoportada(modulos::vehiculos, p);
    auto actualizacion = servicio.actualizarVehiculoEnApi(*vehiculo);
    co_await std::move(actualizacion);
    // Documents are sent only after the vehicle update has succeeded, one at a time. Missing or
    // empty ones are skipped, and the name falls back to the document type.
    for (const DocumentoVehiculo d : kDocumentosVehiculo) {
        const std::optional<QByteArray>& bytes = vehiculo->bytesDe(d);
        if (!bytes || bytes->isEmpty()) continue;
        const QString tipo = tipoDocumentoVehiculo(d);
        // The service outlives the wait (the bundle is held by `s`).
        auto documento = s->servicio<VehiculoService>().actualizarDocumentoVehiculoEnApi(p.registroId, tipo,
                                                                                        vehiculo->nombreDe(d).value_or(tipo), *bytes);
        co_await std::move(documento);
    }
}

}  // namespace korvan::despacho
