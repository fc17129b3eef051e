/*
 * Reads the stock movement log in one of two ways, either in a single query or in slices, and
 * inserts entries through the table's companion helpers. The sliced read gathers every row
 * unsorted through leerRegistrosPorTramos. It then hands the whole vector to a task run by
 * enSegundoPlano, which sorts it newest first, so the sort does not run on the event loop's
 * thread.
 */
#include "repositories/movimientos_inventario_repository.h"

#include "database/app_database.h"
#include "database/tablas/movimientos_inventario.h"
#include "repositories/escritura_por_lotes.h"
#include "utils/segundo_plano.h"

#include <algorithm>

namespace korvan {

std::vector<MovimientoInventarioModel> MovimientosInventarioRepository::obtenerMovimientos() {
    const auto& t = _db.movimientosInventario();
    std::vector<MovimientoInventarioModel> r;
    for (const MovimientosInventarioData& f : _db.seleccionar(t, {.orden = {t.fecha().desc()}})) {
        r.push_back(f.como<MovimientoInventarioModel>());
    }
    return r;
}

QCoro::Task<std::vector<MovimientoInventarioModel>> MovimientosInventarioRepository::obtenerMovimientosPorTramos(
    QPointer<QObject> dueno, QPointer<AppDatabase> db) {
    auto lectura = leerRegistrosPorTramos<MovimientoInventarioModel>(
        dueno, db, QStringLiteral("SELECT * FROM movimientos_inventario"),
        [db](const FilaSql& fila) { return db->movimientosInventario().mapearFila(fila).como<MovimientoInventarioModel>(); });
    std::vector<MovimientoInventarioModel> leidos = co_await std::move(lectura);
    // The vector is moved into the lambda so the background task owns it. The comparison b < a
    // gives descending fecha, and stable_sort keeps rows with equal fecha in the order they were
    // read.
    auto ordenar = [movimientos = std::move(leidos)]() mutable {
        std::stable_sort(movimientos.begin(), movimientos.end(),
                         [](const MovimientoInventarioModel& a, const MovimientoInventarioModel& b) { return b.fecha < a.fecha; });
        return std::move(movimientos);
    };
    auto orden = enSegundoPlano(std::move(ordenar));
    co_return co_await std::move(orden);
}

void MovimientosInventarioRepository::insertar(const MovimientoInventarioModel& movimiento) {
    _db.insertar(_db.movimientosInventario(), MovimientosInventarioCompanion::desde(movimiento));
}

}  // namespace korvan
