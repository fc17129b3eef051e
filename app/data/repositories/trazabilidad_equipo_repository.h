#pragma once

#include "models/trazabilidad_equipo_model.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

class AppDatabase;

// The traceability log of the laboratory items (table trazabilidades_equipo): entries are only
// added, never changed; they are deleted only with an item taken back before it reached the
// server.
class TrazabilidadEquipoRepository {
public:
    explicit TrazabilidadEquipoRepository(AppDatabase& db) : _db(db) {}

    // A plain insert: an id already stored fails with the database's constraint error.
    void insertar(const TrazabilidadEquipoModel& entrada);
    // Downloaded entries, in one transaction: each with an id and an item id is inserted unless
    // its id is stored (the stored row stays as it is); the others are skipped.
    void insertarSiNoExiste(const std::vector<TrazabilidadEquipoModel>& entradas);
    // One of them, on the caller's transaction; true when a row was written.
    bool insertarSiNoExiste(const TrazabilidadEquipoModel& entrada);
    // Deletes the entries of one item (their queued operations are the caller's).
    void eliminarPorEquipo(const QString& equipoId);
    // Every entry, newest first (entries of one second in no defined order).
    std::vector<TrazabilidadEquipoModel> obtenerTodos();
    // The entries of one item, oldest first (entries of one second in the order stored); an
    // unknown id gives none.
    std::vector<TrazabilidadEquipoModel> obtenerPorEquipo(const QString& equipoId);
    // The same read in slices with a turn of the event loop between them (leerPorTramos).
    static QCoro::Task<std::vector<TrazabilidadEquipoModel>> obtenerTodosPorTramos(QPointer<QObject> dueno,
                                                                                   QPointer<AppDatabase> db);

private:
    AppDatabase& _db;
};

}  // namespace korvan
