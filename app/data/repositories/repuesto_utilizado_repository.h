#pragma once

#include "models/repuesto_utilizado_model.h"
#include "repositories/sync_pendientes_repository.h"

#include <QString>

#include <vector>

namespace korvan {

// The spare parts used in visits (table repuestos_utilizados). Every change is queued in its own
// transaction (a savepoint inside a caller's) for "repuestos_utilizados.php" with the queue's
// merge rules, under "REPUESTO_UTILIZADO_SYNC_" + id, the payload being the part's map: a part
// made and removed before any push is never sent, one made and changed is sent once as made.
// None of these writes moves the technician's stock.
class RepuestoUtilizadoRepository {
public:
    explicit RepuestoUtilizadoRepository(AppDatabase& db) : _db(db) {}

    // The parts of one service, in table order.
    std::vector<RepuestoUtilizadoModel> obtenerPorIntervencion(const QString& intervencionId);
    std::vector<RepuestoUtilizadoModel> obtenerRepuestos();
    // Inserts one part (a new id when it has none) and queues "CREAR"; an id that exists fails
    // and writes nothing. The stored part.
    RepuestoUtilizadoModel guardarRepuesto(const RepuestoUtilizadoModel& repuesto);
    // Queues "ELIMINAR" with the stored map and deletes the row; nothing when there is none.
    void eliminarRepuesto(const QString& id);
    // Queues "ELIMINAR" for every part of that handled instrument in that service and deletes them.
    void eliminarPorEquipoIntervenido(const QString& intervencionId, const QString& equipoId);
    // Makes the stored set of the service equal to `repuestos`: stored parts left out are queued
    // for deletion and deleted; then, in list order, a part without id gets one and is inserted
    // and queued "CREAR", every other is inserted the same when new here, or rewritten (every
    // column but the id, even when nothing differs) and queued "ACTUALIZAR". Any error (two new
    // parts under one id, an id stored under another service) leaves everything as it was.
    void sincronizarPorIntervencion(const QString& intervencionId, const std::vector<RepuestoUtilizadoModel>& repuestos);

private:
    // ErrorEstado "No se puede sincronizar un repuesto utilizado sin ID." for a part without id.
    void _encolar(TipoOperacion operacion, const RepuestoUtilizadoModel& repuesto);

    AppDatabase& _db;
};

}  // namespace korvan
