#pragma once

#include "models/equipo_en_servicio_model.h"
#include "utils/json.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;
class FilaSql;

// The laboratory items on this device (table equipos_en_servicio) and the removal of admission
// drafts. It knows nothing of the queue's rules or the states: the item holder wraps its writes
// in transactions with the queue rows. The delivery columns and stage dates of the table are
// neither read nor written here (an insert leaves them empty, an update as they are).
//
// Lists are read without the four image texts (a record with `imagenesLeidas` false): years of
// photos would be gigabytes. `obtenerPorId` reads them.
class EquipoEnServicioRepository {
public:
    explicit EquipoEnServicioRepository(AppDatabase& db) : _db(db) {}

    // Every item in table order, without images.
    std::vector<EquipoEnServicioModel> obtenerTodos();
    // The same read in slices with a turn of the event loop between them (leerPorTramos).
    static QCoro::Task<std::vector<EquipoEnServicioModel>> obtenerTodosPorTramos(QPointer<QObject> dueno,
                                                                                 QPointer<AppDatabase> db);
    // The whole item, images included; none without such a row.
    std::optional<EquipoEnServicioModel> obtenerPorId(const QString& id);
    // The item as a list holds it (without images).
    std::optional<EquipoEnServicioModel> obtenerParaLista(const QString& id);
    // The stored state of the item; none without such a row.
    std::optional<QString> estadoGuardado(const QString& id);

    // A plain insert of every stored field (a stored id fails with the constraint error); an
    // absent `solicitudId` is stored as "".
    void insertar(const EquipoEnServicioModel& equipo);
    // Rewrites every stored field of the row with the item's id (absent values clear their
    // column; no row: nothing). A record whose images were not read keeps the stored ones
    // (only image texts it carries are written). Fallo "No se puede actualizar un equipo sin
    // ID." without an id.
    void actualizar(const EquipoEnServicioModel& equipo);
    // Deletes the row (its queued operations and the records that refer to it are the caller's).
    void eliminar(const QString& id);
    // Writes only the state of that row.
    void cambiarEstado(const QString& id, const QString& estado);
    // An item of the server: inserted or rewritten unless the queue holds an operation of it; a
    // server reference ("archivo:...") does not replace a stored photo that is neither empty nor
    // a reference. Fallo "No se puede sincronizar un equipo sin ID." without an id.
    void guardarOActualizarDesdeApi(const EquipoEnServicioModel& equipo);
    // The same for a download that read, once for its batch, the ids with queued operations
    // (nothing written when the id is among them) and whether the stored photo stays
    // (`conservarFoto`: see `conFotoLocal`). True when written.
    bool guardarOActualizarDesdeApi(const EquipoEnServicioModel& equipo, const QSet<QString>& conPendientes,
                                    bool conservarFoto);
    // Of these ids, those whose stored photo is neither empty nor a server reference (one read,
    // the photos themselves are not brought out of the database).
    QSet<QString> conFotoLocal(const QStringList& ids);

    // The walk-in reception's draft (see BorradorIngresoEquipoRepository): written under `id` in
    // the group "RECEPCION_INDIVIDUAL" at index 0 (ErrorArgumento when `datos` is not an object);
    // read back as its object (none without the row or when it holds JSON that is not an
    // object; ErrorFormato when it is not JSON); deleted by id.
    void guardarBorradorIngreso(const Json& datos, const QString& id);
    std::optional<Json> obtenerBorradorIngreso(const QString& id);
    void eliminarBorradorIngreso(const QString& id);

    // True for a server reference to a stored file.
    static bool esReferenciaArchivo(const std::optional<QString>& imagen);

private:
    std::optional<EquipoEnServicioModel> _leerUno(const QString& sql, const QString& id);

    AppDatabase& _db;
};

}  // namespace korvan
