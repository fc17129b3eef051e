#pragma once

#include "models/movimiento_inventario_model.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

class AppDatabase;

// The stock movement log on this device (table movimientos_inventario). Entries are written
// inside the transaction of the operation that causes them and never changed.
class MovimientosInventarioRepository {
public:
    explicit MovimientosInventarioRepository(AppDatabase& db) : _db(db) {}

    // Every entry, newest `fecha` first (entries of one second in no defined order).
    std::vector<MovimientoInventarioModel> obtenerMovimientos();
    // The same, read in slices with a turn of the event loop between them and sorted off the
    // GUI thread.
    static QCoro::Task<std::vector<MovimientoInventarioModel>> obtenerMovimientosPorTramos(QPointer<QObject> dueno,
                                                                                         QPointer<AppDatabase> db);
    // Inserts one entry (on the caller's transaction when there is one).
    void insertar(const MovimientoInventarioModel& movimiento);

private:
    AppDatabase& _db;
};

}  // namespace korvan
