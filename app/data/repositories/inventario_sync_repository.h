#pragma once

// What the stock downloads need to know of the queue, and how they write the server's balances
// and movements without overwriting a local quantity that a queued stock operation still
// changes (assignments, adjustments, consumption and returns, write-offs and their reception).

#include "models/inventario_tecnico_model.h"
#include "models/movimiento_inventario_model.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

class AppDatabase;

class InventarioSyncRepository {
public:
    explicit InventarioSyncRepository(AppDatabase& db) : _db(db) {}

    // The parts of the general stock with a queued stock change: the part named by each queued
    // row of "inventarios.php" (its payload's part, else its "id", else the row's record id; a
    // row whose payload cannot be read names its record id), "ajustar_stock_inventario.php" and
    // "asignar_repuesto_tecnico.php" (their payload's part, if any).
    QSet<QString> inventariosConStockPendiente();

    // The balances ("technician|part") with a queued operation of the balances, movements,
    // assignments, write-offs or receptions: the pair its payload names (a missing technician
    // or part taken from the write-off it names), and the pair of a balance whose id is a queued
    // row's record id.
    QSet<QString> paresConPendientes();
    static QString clavePar(const QString& tecnicoId, const QString& inventarioId) { return tecnicoId + u'|' + inventarioId; }

    // Writes the server's balances, in batches with a turn of the event loop between them
    // (escribirPorLotes), and gives how many it wrote. Skipped: a balance without technician or
    // part and one whose pair is protected (`paresConPendientes`, read again at every batch). A
    // balance updates the local one of its pair (quantity, date, remarks; its id stays) or is
    // inserted under the server's id, else technician id + "_" + part id; local balances are
    // never deleted. Two local balances of one pair that the server's list would write are
    // found before the first write (ErrorEstado, nothing written).
    static QCoro::Task<int> guardarAsignacionesDesdeApi(QPointer<QObject> dueno, QPointer<AppDatabase> db,
                                                        std::vector<InventarioTecnicoModel> saldos);
    // Adds the server's movements that have an id and a part and are not in the log yet (an
    // existing entry is never changed), in batches; gives how many were added.
    static QCoro::Task<int> guardarMovimientosDesdeApi(QPointer<QObject> dueno, QPointer<AppDatabase> db,
                                                       std::vector<MovimientoInventarioModel> movimientos);

private:
    AppDatabase& _db;
};

}  // namespace korvan
