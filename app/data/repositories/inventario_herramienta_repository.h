#pragma once

#include "models/inventario_herramienta_model.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The tools register's local table (inventario_herramientas). Writes join the caller's
// transaction when there is one.
class InventarioHerramientaRepository {
public:
    explicit InventarioHerramientaRepository(AppDatabase& db) : _db(db) {}

    // Every row in the order the table gives them; no sorting.
    std::vector<InventarioHerramientaModel> obtenerTodas();
    // The same list read in slices, with a turn of the event loop between them (a long register
    // does not hold the window).
    static QCoro::Task<std::vector<InventarioHerramientaModel>> obtenerTodasPorTramos(QPointer<QObject> dueno,
                                                                                     QPointer<AppDatabase> db);
    std::optional<InventarioHerramientaModel> obtenerPorId(const QString& id);
    // Inserts the tool (a plain insert: an id already stored fails) under its id, or, without
    // one, the current microseconds as decimal text; returns the id.
    QString guardar(const InventarioHerramientaModel& herramienta);
    // Writes the ten other columns over the row of the tool's id ("No se puede actualizar una
    // herramienta sin ID." without one); no row of that id: nothing changes, no failure.
    void actualizar(const InventarioHerramientaModel& herramienta);
    // Inserts the server's tool, or replaces every other column of the stored row of its id
    // ("Una herramienta recibida desde API debe tener ID." without one).
    void guardarOActualizarDesdeApi(const InventarioHerramientaModel& herramienta);

private:
    AppDatabase& _db;
};

}  // namespace korvan
