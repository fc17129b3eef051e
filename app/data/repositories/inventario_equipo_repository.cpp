/*
 * Reads and writes the own-equipment table through its typed operations. Every write goes through
 * filaDeEquipoPropio, which takes all columns from the record and then sets the id that the caller
 * chose.
 */
#include "repositories/inventario_equipo_repository.h"

#include "database/app_database.h"
#include "database/tablas/inventario_equipos.h"
#include "repositories/id_registro.h"
#include "utils/errores.h"

namespace korvan {

namespace {
InventarioEquiposCompanion filaDeEquipoPropio(const InventarioEquipoModel& e, const QString& id) {
    InventarioEquiposCompanion fila = InventarioEquiposCompanion::desde(e);
    fila.id = id;
    return fila;
}
}  // namespace

std::vector<InventarioEquipoModel> InventarioEquipoRepository::obtenerTodos() {
    return comoModelos<InventarioEquipoModel>(_db.seleccionar(_db.inventarioEquipos()));
}

std::optional<InventarioEquipoModel> InventarioEquipoRepository::obtenerPorId(const QString& id) {
    const InventarioEquiposTable& t = _db.inventarioEquipos();
    const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!fila) return std::nullopt;
    return fila->como<InventarioEquipoModel>();
}

QString InventarioEquipoRepository::guardar(const InventarioEquipoModel& equipo) {
    // An id that is present but empty is treated like a missing one and gets a new id from
    // nuevoIdRegistro.
    const QString id = equipo.id && !equipo.id->isEmpty() ? *equipo.id : nuevoIdRegistro();
    _db.insertar(_db.inventarioEquipos(), filaDeEquipoPropio(equipo, id));
    return id;
}

void InventarioEquipoRepository::actualizar(const InventarioEquipoModel& equipo) {
    if (!equipo.id || equipo.id->isEmpty()) throw Fallo(QStringLiteral("No se puede actualizar un equipo sin ID."));
    const InventarioEquiposTable& t = _db.inventarioEquipos();
    InventarioEquiposCompanion fila = filaDeEquipoPropio(equipo, *equipo.id);
    // Resetting the id keeps the key column out of the written columns; the row is found by the
    // condition alone.
    fila.id = Valor<QString>();
    _db.actualizar(t, fila, t.id().igual(*equipo.id));
}

void InventarioEquipoRepository::eliminar(const QString& id) {
    if (id.isEmpty()) return;
    const InventarioEquiposTable& t = _db.inventarioEquipos();
    _db.eliminar(t, t.id().igual(id));
}

void InventarioEquipoRepository::guardarOActualizarDesdeApi(const InventarioEquipoModel& equipo) {
    if (!equipo.id || equipo.id->isEmpty()) throw Fallo(QStringLiteral("Un equipo recibido desde API debe tener ID."));
    // Unlike guardar, this insert falls back to updating the row of the same id, so the server's
    // copy can arrive any number of times and still leave one row.
    _db.insertar(_db.inventarioEquipos(), filaDeEquipoPropio(equipo, *equipo.id), ModoInsercion::InsertarOActualizar);
}

}  // namespace korvan
