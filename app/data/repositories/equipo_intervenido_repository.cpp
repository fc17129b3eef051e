/*
 * Reads and writes the equipo_intervenidos table through the shared AppDatabase, turning rows into
 * EquipoIntervenidoModel with comoModelos or como. Reads order by rowid, so results come in
 * insertion order. Writes build an EquipoIntervenidosCompanion from the model and then either
 * insert-or-replace by id or update by id. actualizarEquipo falls back to guardarEquipo both for a
 * record without id and when the update changed no row, so the caller ends with a stored record
 * either way.
 */
#include "repositories/equipo_intervenido_repository.h"

#include "database/app_database.h"
#include "database/tablas/equipo_intervenidos.h"

namespace korvan {

std::vector<EquipoIntervenidoModel> EquipoIntervenidoRepository::obtenerPorIntervencion(const QString& intervencionId) {
    const auto& t = _db.equipoIntervenidos();
    return comoModelos<EquipoIntervenidoModel>(
        _db.seleccionar(t, {.donde = t.intervencionId().igual(intervencionId), .orden = {Orden{QStringLiteral("rowid")}}}));
}

std::vector<EquipoIntervenidoModel> EquipoIntervenidoRepository::obtenerEquipos() {
    return comoModelos<EquipoIntervenidoModel>(
        _db.seleccionar(_db.equipoIntervenidos(), {.orden = {Orden{QStringLiteral("rowid")}}}));
}

std::optional<EquipoIntervenidoModel> EquipoIntervenidoRepository::obtenerPorIntervencionYEquipo(const QString& intervencionId,
                                                                                                const QString& equipoId) {
    const auto& t = _db.equipoIntervenidos();
    // The two conditions are joined with &&, so the same catalogue instrument under another
    // service does not match.
    const auto fila = _db.seleccionarUno(t, {.donde = t.intervencionId().igual(intervencionId) && t.equipoId().igual(equipoId)});
    if (!fila) return std::nullopt;
    return fila->como<EquipoIntervenidoModel>();
}

EquipoIntervenidoModel EquipoIntervenidoRepository::guardarEquipo(const EquipoIntervenidoModel& equipo) {
    // An existing id is kept. Otherwise copyWith gives a copy carrying idNuevo(), and that copy is
    // both written and returned, so the caller learns the generated id.
    const EquipoIntervenidoModel guardado = equipo.tieneId() ? equipo : equipo.copyWith(equipo.idNuevo());
    _db.insertar(_db.equipoIntervenidos(), EquipoIntervenidosCompanion::desde(guardado), ModoInsercion::InsertarOActualizar);
    return guardado;
}

void EquipoIntervenidoRepository::guardarDesdeApi(const EquipoIntervenidoModel& equipo) {
    // Unlike guardarEquipo, a server record without id is dropped here rather than given a local
    // id.
    if (!equipo.tieneId()) return;
    _db.insertar(_db.equipoIntervenidos(), EquipoIntervenidosCompanion::desde(equipo), ModoInsercion::InsertarOActualizar);
}

EquipoIntervenidoModel EquipoIntervenidoRepository::actualizarEquipo(const EquipoIntervenidoModel& equipo) {
    if (!equipo.tieneId()) return guardarEquipo(equipo);
    const auto& t = _db.equipoIntervenidos();
    EquipoIntervenidosCompanion valores = EquipoIntervenidosCompanion::desde(equipo);
    // Emptying the id in the companion keeps the key column out of the SET; the row is picked by
    // the WHERE on equipo.id instead.
    valores.id = Valor<QString>{};
    // actualizar gives the number of rows changed. 0 means no row had that id, so the record is
    // inserted under its own id, because tieneId() is true at this point.
    if (_db.actualizar(t, valores, t.id().igual(*equipo.id)) == 0) return guardarEquipo(equipo);
    return equipo;
}

void EquipoIntervenidoRepository::eliminarEquipo(const QString& id) {
    if (id.isEmpty()) return;
    const auto& t = _db.equipoIntervenidos();
    _db.eliminar(t, t.id().igual(id));
}

}  // namespace korvan
