#pragma once

#include "cola/modulos_api.h"
#include "models/equipo_model.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/json.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The clients' instruments on this device (table equipos). Every change made here is written
// together with its queued operation for "equipos.php"; instruments of the server are stored
// without one and never over a record that still has a queued operation.
class EquipoRepository {
public:
    explicit EquipoRepository(AppDatabase& db) : _db(db) {}

    // Every instrument, in table order.
    std::vector<EquipoModel> obtenerEquipos();
    // The same, read in slices with a turn of the event loop between them (leerPorTramos).
    static QCoro::Task<std::vector<EquipoModel>> obtenerEquiposPorTramos(QPointer<QObject> dueno, QPointer<AppDatabase> db);
    std::optional<EquipoModel> obtenerPorId(const QString& id);
    // The company's instruments whose serial, trimmed, equals `serial` trimmed in any mix of case;
    // for a blank serial, those whose internal serial equals `serialInterno` so (nothing for a
    // blank one or "No aplica"). In table order.
    std::vector<EquipoModel> obtenerPorSerial(const QString& empresaId, const QString& serial, const QString& serialInterno);
    // A new instrument (without id it gets an "eq" identifier; an id present, even empty, is
    // kept) and its queued "CREAR", in one transaction; gives the stored record. A stored id
    // makes the insert fail.
    EquipoModel guardarEquipo(const EquipoModel& equipo);
    // Rewrites every column but the id of the row with the instrument's id (no row: nothing
    // written) and queues "ACTUALIZAR", in one transaction.
    void actualizarEquipo(const EquipoModel& equipo);
    // An instrument of the server: inserted or rewritten, unless the queue holds an operation of
    // it. Fallo "No se puede sincronizar un equipo sin ID." without an id.
    void guardarOActualizarDesdeApi(const EquipoModel& equipo);
    // The same for a download that read the ids with queued operations once for a batch
    // (lotesProtegidos): nothing is written when the id is in `conPendientes`. True when written.
    bool guardarOActualizarDesdeApi(const EquipoModel& equipo, const QSet<QString>& conPendientes);

    // The queued payload: the 18 fields under camelCase keys, absent values as null.
    static Json payload(const EquipoModel& equipo);

private:
    void _encolar(const EquipoModel& equipo, TipoOperacion operacion);
    // The id of a server copy; Fallo "No se puede sincronizar un equipo sin ID." without one.
    static QString _idDesdeApi(const EquipoModel& equipo);

    AppDatabase& _db;
};

}  // namespace korvan
