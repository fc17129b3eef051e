/*
 * Keeps a cached list of used spare parts in step with the repository. Every write (add, delete,
 * sync by service) goes to the repository first, and then `cargarRepuestos` rereads the whole
 * table and emits `cambiado`, so listeners always see the table after the write. The two
 * consumption paths reload only when `ConsumoRepuestoService` reports success, so a refused
 * consumption leaves the cache and listeners as they were.
 */
#include "providers/repuesto_utilizado_provider.h"

#include "database/app_database.h"

namespace korvan {

RepuestoUtilizadoProvider::RepuestoUtilizadoProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _consumo(db) {}

void RepuestoUtilizadoProvider::cargarRepuestos() {
    _repuestos = _repositorio.obtenerRepuestos();
    Q_EMIT cambiado();
}

void RepuestoUtilizadoProvider::agregarRepuesto(const RepuestoUtilizadoModel& repuesto) {
    _repositorio.guardarRepuesto(repuesto);
    cargarRepuestos();
}

void RepuestoUtilizadoProvider::eliminarRepuesto(const QString& id) {
    _repositorio.eliminarRepuesto(id);
    cargarRepuestos();
}

void RepuestoUtilizadoProvider::sincronizarPorIntervencion(const QString& intervencionId,
                                                           const std::vector<RepuestoUtilizadoModel>& repuestos) {
    _repositorio.sincronizarPorIntervencion(intervencionId, repuestos);
    cargarRepuestos();
}

bool RepuestoUtilizadoProvider::eliminarPorEquipoIntervenido(const QString& equipoIntervenidoId, const QString& intervencionId,
                                                             const QString& tecnicoId) {
    const bool eliminados = _db.transaccion([&] {
        // The instrument's parts are filtered out before consuming, so the stock is brought to
        // what the service keeps after the deletion. For example, with parts on instruments A and
        // B, removing B consumes with A's parts only.
        std::vector<RepuestoUtilizadoModel> restantes = _repositorio.obtenerPorIntervencion(intervencionId);
        std::erase_if(restantes, [&](const RepuestoUtilizadoModel& r) { return r.equipoId == equipoIntervenidoId; });
        // Consumption runs before the delete, so a refusal returns before any row is removed or
        // queued.
        if (!_consumo.consumirRepuestosEnServicio(restantes, intervencionId, tecnicoId)) return false;
        _repositorio.eliminarPorEquipoIntervenido(intervencionId, equipoIntervenidoId);
        return true;
    });
    // The reload waits for the transaction to end; a refused consumption emits no `cambiado`.
    if (eliminados) cargarRepuestos();
    return eliminados;
}

bool RepuestoUtilizadoProvider::consumirRepuestosEnServicio(const std::vector<RepuestoUtilizadoModel>& repuestos,
                                                            const QString& intervencionId, const QString& tecnicoId) {
    const bool consumido = _consumo.consumirRepuestosEnServicio(repuestos, intervencionId, tecnicoId);
    if (consumido) cargarRepuestos();
    return consumido;
}

}  // namespace korvan
