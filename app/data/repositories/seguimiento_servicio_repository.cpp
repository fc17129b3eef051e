/*
 * Records follow-up events of services and reads them back. A new event is stored together with
 * its queued creation through `ColaOffline`, and events from the server are upserted by id. Reads
 * return one service's events sorted by date.
 */
#include "repositories/seguimiento_servicio_repository.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/seguimientos_servicio.h"
#include "repositories/cola_offline.h"
#include "utils/ids.h"

namespace korvan {

SeguimientoServicioModel SeguimientoServicioRepository::guardarSeguimiento(const QString& evento, const QString& servicioId) {
    // Each new event gets a fresh id with prefix "seg", the current time and no user.
    const SeguimientoServicioModel nuevo{.id = Ids::nuevo(QStringLiteral("seg")),
                                         .servicioId = servicioId,
                                         .evento = evento,
                                         .fecha = FechaHora::ahora(),
                                         .usuarioId = std::nullopt};
    // The row and its queued creation share a transaction, so a failure in either leaves neither.
    _db.transaccion([&] {
        _db.insertar(_db.seguimientosServicio(), SeguimientosServicioCompanion::desde(nuevo));
        ColaOffline::encolar(_db, modulos::seguimientos, TipoOperacion::crear, nuevo.payload(), nuevo.id);
    });
    return nuevo;
}

std::vector<SeguimientoServicioModel> SeguimientoServicioRepository::obtenerPorServicio(const QString& servicioId) {
    const SeguimientosServicioTable& t = _db.seguimientosServicio();
    std::vector<SeguimientoServicioModel> eventos;
    for (const SeguimientosServicioData& f :
         _db.seleccionar(t, {.donde = t.servicioId().igual(servicioId), .orden = {t.fecha().asc(), Orden{QStringLiteral("rowid")}}})) {
        eventos.push_back(f.como<SeguimientoServicioModel>());
    }
    return eventos;
}

void SeguimientoServicioRepository::importarDesdeApi(const QString& servicioId,
                                                     const std::vector<SeguimientoServicioModel>& eventos) {
    _db.transaccion([&] {
        for (const SeguimientoServicioModel& e : eventos) {
            // Skips events with a blank id or blank event after trimming, and events belonging to
            // another service; each remaining event is inserted or replaces the row with its id.
            if (e.id.trimmed().isEmpty() || e.servicioId != servicioId || e.evento.trimmed().isEmpty()) continue;
            _db.insertar(_db.seguimientosServicio(), SeguimientosServicioCompanion::desde(e), ModoInsercion::InsertarOActualizar);
        }
    });
}

}  // namespace korvan
