/*
 * Reads and writes the item traceability log through the typed table binding. It offers single
 * inserts, insert-or-ignore for downloaded entries, deletion by item, and three reads that differ
 * in order. One of those reads runs in slices and then sorts off the GUI thread.
 */
#include "repositories/trazabilidad_equipo_repository.h"

#include "database/app_database.h"
#include "database/tablas/trazabilidades_equipo.h"
#include "repositories/escritura_por_lotes.h"
#include "utils/segundo_plano.h"

#include <algorithm>

namespace korvan {

void TrazabilidadEquipoRepository::insertar(const TrazabilidadEquipoModel& entrada) {
    _db.insertar(_db.trazabilidadesEquipo(), TrazabilidadesEquipoCompanion::desde(entrada));
}

bool TrazabilidadEquipoRepository::insertarSiNoExiste(const TrazabilidadEquipoModel& entrada) {
    // Entries without their own id or an item id are refused before the database is touched. A
    // false here looks the same as a duplicate id: nothing was written.
    if (entrada.id.isEmpty() || entrada.equipoEnServicioId.isEmpty()) return false;
    // InsertarOIgnorar leaves a stored row with the same id untouched; the written-row count is
    // then 0, so the result is false.
    return _db.insertar(_db.trazabilidadesEquipo(), TrazabilidadesEquipoCompanion::desde(entrada),
                        ModoInsercion::InsertarOIgnorar) > 0;
}

void TrazabilidadEquipoRepository::insertarSiNoExiste(const std::vector<TrazabilidadEquipoModel>& entradas) {
    // The whole batch runs in one transaction, so a download of many entries commits once; skipped
    // and ignored entries do not stop the loop.
    _db.transaccion([&] {
        for (const TrazabilidadEquipoModel& entrada : entradas) insertarSiNoExiste(entrada);
    });
}

std::vector<TrazabilidadEquipoModel> TrazabilidadEquipoRepository::obtenerTodos() {
    const TrazabilidadesEquipoTable& t = _db.trazabilidadesEquipo();
    std::vector<TrazabilidadEquipoModel> entradas;
    for (const TrazabilidadesEquipoData& fila : _db.seleccionar(t, {.orden = {t.fecha().desc()}})) {
        entradas.push_back(fila.como<TrazabilidadEquipoModel>());
    }
    return entradas;
}

void TrazabilidadEquipoRepository::eliminarPorEquipo(const QString& equipoId) {
    const TrazabilidadesEquipoTable& t = _db.trazabilidadesEquipo();
    _db.eliminar(t, t.equipoEnServicioId().igual(equipoId));
}

std::vector<TrazabilidadEquipoModel> TrazabilidadEquipoRepository::obtenerPorEquipo(const QString& equipoId) {
    const TrazabilidadesEquipoTable& t = _db.trazabilidadesEquipo();
    return comoModelos<TrazabilidadEquipoModel>(
        _db.seleccionar(t, {.donde = t.equipoEnServicioId().igual(equipoId), .orden = {t.fecha().asc(), Orden{QStringLiteral("rowid")}}}));
}

QCoro::Task<std::vector<TrazabilidadEquipoModel>> TrazabilidadEquipoRepository::obtenerTodosPorTramos(
    QPointer<QObject> dueno, QPointer<AppDatabase> db) {
    auto lectura = leerRegistrosPorTramos<TrazabilidadEquipoModel>(
        std::move(dueno), db, QStringLiteral("SELECT * FROM trazabilidades_equipo"),
        [db](const FilaSql& fila) { return db->trazabilidadesEquipo().mapearFila(fila).como<TrazabilidadEquipoModel>(); });
    // The SELECT has no ORDER BY, so the order comes only from the sort below.
    std::vector<TrazabilidadEquipoModel> entradas = co_await std::move(lectura);
    // Newest first, sorted off the GUI thread (the log grows by every change of every item).
    auto orden = enSegundoPlano([entradas = std::move(entradas)]() mutable {
        // stable_sort on date descending keeps entries of equal date in the order the read gave
        // them; e.g. dates 10, 12a, 12b come out 12a, 12b, 10.
        std::stable_sort(entradas.begin(), entradas.end(),
                         [](const TrazabilidadEquipoModel& a, const TrazabilidadEquipoModel& b) { return a.fecha > b.fecha; });
        return std::move(entradas);
    });
    // The coroutine resumes when the background sort finishes and hands back the vector moved out
    // of the lambda.
    co_return co_await std::move(orden);
}

}  // namespace korvan
