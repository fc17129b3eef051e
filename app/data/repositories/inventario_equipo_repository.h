#pragma once

#include "models/inventario_equipo_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The own-equipment register's local table (inventario_equipos). Writes join the caller's
// transaction when there is one.
class InventarioEquipoRepository {
public:
    explicit InventarioEquipoRepository(AppDatabase& db) : _db(db) {}

    // Every row in the order the table gives them; no sorting.
    std::vector<InventarioEquipoModel> obtenerTodos();
    std::optional<InventarioEquipoModel> obtenerPorId(const QString& id);
    // A plain insert of the sixteen columns under the record's id, or, without one (or empty),
    // the current microseconds as decimal text; returns the id. An id already stored fails.
    QString guardar(const InventarioEquipoModel& equipo);
    // The fifteen other columns over the row of the record's id ("No se puede actualizar un equipo
    // sin ID." without one); no row of that id: nothing changes, no failure.
    void actualizar(const InventarioEquipoModel& equipo);
    // Deletes the row of that id; an empty id does nothing.
    void eliminar(const QString& id);
    // Inserts the server's record, or replaces every column of the stored row of its id ("Un
    // equipo recibido desde API debe tener ID." without one).
    void guardarOActualizarDesdeApi(const InventarioEquipoModel& equipo);

private:
    AppDatabase& _db;
};

}  // namespace korvan
