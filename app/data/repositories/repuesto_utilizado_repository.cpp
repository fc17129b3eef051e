/*
 * Keeps the spare parts used in each service and queues every local change to them for upload.
 * Each write runs inside `_db.transaccion` and pairs the table change with `_encolar`, so a row
 * and its queued operation are stored together or not at all. `conIdUsable` runs before any write,
 * giving a part its final id up front. `sincronizarPorIntervencion` compares the stored parts with
 * a given list and deletes, inserts or rewrites rows to match it.
 */
#include "repositories/repuesto_utilizado_repository.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/repuestos_utilizados.h"
#include "utils/errores.h"

#include <QSet>

namespace korvan {

namespace {

// Returns the part unchanged when it has an id; otherwise returns a copy carrying `idNuevo()`. The
// inserted row, the queued entry and the returned value all share that one id, and `_encolar`
// would throw on a part without one.
RepuestoUtilizadoModel conIdUsable(const RepuestoUtilizadoModel& repuesto) {
    if (repuesto.tieneId()) return repuesto;
    RepuestoUtilizadoModel copia = repuesto;
    copia.id = repuesto.idNuevo();
    return copia;
}

}  // namespace

// Sorting on rowid returns the parts in insertion order.
std::vector<RepuestoUtilizadoModel> RepuestoUtilizadoRepository::obtenerPorIntervencion(const QString& intervencionId) {
    const auto& t = _db.repuestosUtilizados();
    return comoModelos<RepuestoUtilizadoModel>(
        _db.seleccionar(t, {.donde = t.intervencionId().igual(intervencionId), .orden = {Orden{QStringLiteral("rowid")}}}));
}

std::vector<RepuestoUtilizadoModel> RepuestoUtilizadoRepository::obtenerRepuestos() {
    return comoModelos<RepuestoUtilizadoModel>(
        _db.seleccionar(_db.repuestosUtilizados(), {.orden = {Orden{QStringLiteral("rowid")}}}));
}

void RepuestoUtilizadoRepository::_encolar(TipoOperacion operacion, const RepuestoUtilizadoModel& repuesto) {
    // The queue entry is keyed by the part's id and built from its current map, and the call goes
    // through the per-record replacing path. Later changes to the same part are therefore handled
    // against that part's earlier pending entries.
    if (!repuesto.tieneId()) throw ErrorEstado(QStringLiteral("No se puede sincronizar un repuesto utilizado sin ID."));
    SyncPendientesRepository(_db).reemplazarPendientesDeRegistroEnTransaccion(
        {.endpoint = modulos::repuestosUtilizados.endpoint,
         .entidad = modulos::repuestosUtilizados.entidad,
         .operacion = operacion,
         .id = QStringLiteral("REPUESTO_UTILIZADO_SYNC_") + *repuesto.id,
         .payload = repuesto.toMap(),
         .registroId = *repuesto.id});
}

RepuestoUtilizadoModel RepuestoUtilizadoRepository::guardarRepuesto(const RepuestoUtilizadoModel& repuesto) {
    const RepuestoUtilizadoModel guardado = conIdUsable(repuesto);
    // The insert runs before the enqueue. If the insert throws, for example on an id already
    // stored, the transaction ends before anything is queued.
    _db.transaccion([&] {
        _db.insertar(_db.repuestosUtilizados(), RepuestosUtilizadosCompanion::desde(guardado));
        _encolar(TipoOperacion::crear, guardado);
    });
    return guardado;
}

void RepuestoUtilizadoRepository::eliminarRepuesto(const QString& id) {
    const auto& t = _db.repuestosUtilizados();
    _db.transaccion([&] {
        // The row is read first so the queued delete carries the stored map, not just the id. When
        // no row has that id, the lambda returns without writing or queuing anything.
        const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
        if (!fila) return;
        _encolar(TipoOperacion::eliminar, fila->como<RepuestoUtilizadoModel>());
        _db.eliminar(t, t.id().igual(id));
    });
}

void RepuestoUtilizadoRepository::eliminarPorEquipoIntervenido(const QString& intervencionId, const QString& equipoId) {
    const auto& t = _db.repuestosUtilizados();
    // One condition serves both the select and the delete, so exactly the parts that were queued
    // are the ones deleted.
    const Condicion delEquipo = t.intervencionId().igual(intervencionId) && t.equipoId().igual(equipoId);
    _db.transaccion([&] {
        for (const RepuestoUtilizadoModel& r : comoModelos<RepuestoUtilizadoModel>(_db.seleccionar(t, {.donde = delEquipo}))) {
            _encolar(TipoOperacion::eliminar, r);
        }
        _db.eliminar(t, delEquipo);
    });
}

void RepuestoUtilizadoRepository::sincronizarPorIntervencion(const QString& intervencionId,
                                                             const std::vector<RepuestoUtilizadoModel>& repuestos) {
    const auto& t = _db.repuestosUtilizados();
    _db.transaccion([&] {
        // The stored parts are read inside the transaction, so the comparison and the writes see
        // the same state.
        const std::vector<RepuestoUtilizadoModel> locales = obtenerPorIntervencion(intervencionId);
        QSet<QString> idsLocales;
        for (const RepuestoUtilizadoModel& l : locales) idsLocales.insert(*l.id);
        std::vector<RepuestoUtilizadoModel> normalizados;
        QSet<QString> idsNuevos;
        for (const RepuestoUtilizadoModel& r : repuestos) {
            // A part without an id gets a fresh one here. That id cannot be among `idsLocales`, so
            // the part is always inserted below.
            normalizados.push_back(conIdUsable(r));
            idsNuevos.insert(*normalizados.back().id);
        }
        // Deletions come first. Example: stored {a, b} and given {b, x}: a is queued for deletion
        // and deleted, b is rewritten and queued as an update, and x is inserted and queued as a
        // creation.
        for (const RepuestoUtilizadoModel& l : locales) {
            if (idsNuevos.contains(*l.id)) continue;
            _encolar(TipoOperacion::eliminar, l);
            _db.eliminar(t, t.id().igual(*l.id));
        }
        for (const RepuestoUtilizadoModel& r : normalizados) {
            if (!idsLocales.contains(*r.id)) {
                _db.insertar(t, RepuestosUtilizadosCompanion::desde(r));
                _encolar(TipoOperacion::crear, r);
                continue;
            }
            RepuestosUtilizadosCompanion valores = RepuestosUtilizadosCompanion::desde(r);
            // An empty id value keeps the key column out of the update. The condition on the next
            // line selects the row.
            valores.id = Valor<QString>{};
            _db.actualizar(t, valores, t.id().igual(*r.id));
            _encolar(TipoOperacion::actualizar, r);
        }
    });
}

}  // namespace korvan
