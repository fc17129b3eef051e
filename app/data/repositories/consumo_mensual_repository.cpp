/*
 * Reads inventory movements of one kind within optional date and technician bounds.
 * `condicionConsumo` builds the WHERE text and its bound values once. The plain reads run that
 * condition in a single query; the sliced read appends a rowid cursor and a limit, reads 2000 rows
 * per statement, and yields to the event loop between statements. Dates are compared as seconds
 * since the epoch.
 */
#include "repositories/consumo_mensual_repository.h"

#include "database/app_database.h"
#include "database/tablas/movimientos_inventario.h"
#include "utils/tareas.h"


#include <qcoro/qcorotimer.h>

#include <chrono>
#include <limits>

namespace korvan {

namespace {

// Rows per statement of the sliced read; a statement returning fewer ends the loop.
constexpr int kFilasConsumoPorTramo = 2000;

// The WHERE of one kind within the bounds, with its values in order.
struct CondicionConsumo {
    QString sql;
    std::vector<ValorSql> valores;
};

CondicionConsumo condicionConsumo(const QString& tipo, const FiltroConsumo& f) {
    // Values are appended in the same order as their placeholders, starting with the kind.
    CondicionConsumo c{QStringLiteral("tipo = ?"), {tipo}};
    if (f.desde) {
        c.sql += QStringLiteral(" AND fecha >= ?");
        c.valores.emplace_back(f.desde->segundosDesdeEpoca());
    }
    if (f.hasta) {
        c.sql += QStringLiteral(" AND fecha < ?");
        c.valores.emplace_back(f.hasta->segundosDesdeEpoca());
    }
    // A blank technician filters nothing; another is compared as given.
    if (f.tecnicoId && !f.tecnicoId->trimmed().isEmpty()) {
        c.sql += QStringLiteral(" AND tecnico_id = ?");
        c.valores.emplace_back(*f.tecnicoId);
    }
    return c;
}

std::vector<MovimientoInventarioModel> movimientosDeTipo(AppDatabase& db, const QString& tipo, const FiltroConsumo& filtro) {
    const CondicionConsumo c = condicionConsumo(tipo, filtro);
    const auto& t = db.movimientosInventario();
    std::vector<MovimientoInventarioModel> r;
    for (const FilaSql& fila : db.consultar(QStringLiteral("SELECT * FROM movimientos_inventario WHERE ") + c.sql, c.valores)) {
        r.push_back(t.mapearFila(fila).como<MovimientoInventarioModel>());
    }
    return r;
}

}  // namespace

std::vector<MovimientoInventarioModel> ConsumoMensualRepository::obtenerConsumosServicio(const FiltroConsumo& filtro) {
    return movimientosDeTipo(_db, tipo_movimiento::consumoServicio, filtro);
}

std::vector<MovimientoInventarioModel> ConsumoMensualRepository::obtenerDevolucionesServicio(const FiltroConsumo& filtro) {
    return movimientosDeTipo(_db, tipo_movimiento::devolucionServicio, filtro);
}

QCoro::Task<std::vector<MovimientoInventarioModel>> ConsumoMensualRepository::obtenerConsumosServicioPorTramos(
    QPointer<QObject> dueno, QPointer<AppDatabase> db, FiltroConsumo filtro) {
    const CondicionConsumo c = condicionConsumo(tipo_movimiento::consumoServicio, filtro);
    const QString tramo = QStringLiteral("SELECT rowid AS rowid_tramo, * FROM movimientos_inventario WHERE ") + c.sql +
                          QStringLiteral(" AND rowid > ? ORDER BY rowid LIMIT ?");
    std::vector<MovimientoInventarioModel> r;
    // Starts below every rowid, so the first statement begins at the start of the table.
    std::int64_t ultimo = std::numeric_limits<std::int64_t>::min();
    while (true) {
        if (!dueno || !db) throw TareaAbandonada();
        // Copied each pass because the cursor and the limit are appended after the filter values.
        std::vector<ValorSql> valores = c.valores;
        valores.emplace_back(ultimo);
        valores.emplace_back(std::int64_t{kFilasConsumoPorTramo});
        const std::vector<FilaSql> filas = db->consultar(tramo, valores);
        const auto& t = db->movimientosInventario();
        for (const FilaSql& fila : filas) r.push_back(t.mapearFila(fila).como<MovimientoInventarioModel>());
        // Example: 4000 matching rows give statements of 2000, 2000 and then 0, and that last,
        // empty one ends the loop.
        if (filas.size() < static_cast<std::size_t>(kFilasConsumoPorTramo)) break;
        // The rowid is read through its alias so that the `*` columns cannot shadow it; a missing
        // value keeps the old cursor.
        ultimo = filas.back().entero(u"rowid_tramo").value_or(ultimo);
        // A zero-delay sleep only gives pending events a turn; the owner and the database are
        // checked again at the top of the loop.
        auto turno = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turno);
    }
    co_return r;
}

}  // namespace korvan
