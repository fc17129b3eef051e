#pragma once

#include "models/inventario_model.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

class AppDatabase;

// The general stock on this device (table inventarios). The general-use flag (uso_general) is
// stored as a creation or a download gives it and read back with the part; an edit leaves it.
class InventarioRepository {
public:
    explicit InventarioRepository(AppDatabase& db) : _db(db) {}

    // Every part, in table order.
    std::vector<InventarioModel> obtenerInventario();
    // The same, read in slices with a turn of the event loop between them (leerPorTramos).
    static QCoro::Task<std::vector<InventarioModel>> obtenerInventarioPorTramos(QPointer<QObject> dueno,
                                                                             QPointer<AppDatabase> db);
    // A plain insert under the effective id, the flag included (an existing id is a constraint
    // error).
    void guardarRepuesto(const InventarioModel& repuesto);
    // Rewrites every column but the stock, the flag and the id of the row with `id` (none: does
    // nothing; no such row is no error).
    void actualizarRepuesto(const InventarioModel& repuesto);

    // Writes a download (records already read, in the server's order) in batches with a turn of
    // the event loop between them (escribirPorLotes). Skipped: an empty effective id and a part
    // with a queued part operation (`conOperacion`, read before the request, and the queue read
    // again at every batch). A new part is inserted with the server's stock; an existing one
    // gets the server's fields (its flag too), and its stock only while no stock operation of it
    // is queued (read at every batch). Parts the server no longer lists stay. A database failure
    // midway leaves the batches written before it (the next download writes them again).
    static QCoro::Task<> sincronizarDesdeApi(QPointer<QObject> dueno, QPointer<AppDatabase> db,
                                             std::vector<InventarioModel> registros, QSet<QString> conOperacion);

    // The real delete of a part on the caller's transaction: ErrorEstado when the part is not
    // stored, or when a queued row of a related record (its balances, movements, parts used,
    // write-offs, and the stock operations that name it) is being sent; otherwise those queued
    // rows, then its balances, movements, parts used and write-offs, and last the part.
    void eliminarRepuestoEnTransaccion(const QString& id);

private:
    AppDatabase& _db;
};

}  // namespace korvan
