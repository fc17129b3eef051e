#pragma once

#include "database/valor_sql.h"
#include "models/ubicacion_model.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The locations on this device (table ubicaciones). The column `tipo` is not part of the typed
// binding: every typed write of a location is followed by a plain UPDATE of its `tipo`, and
// locations are read only with plain SELECTs that include it.
class UbicacionRepository {
public:
    explicit UbicacionRepository(AppDatabase& db) : _db(db) {}

    // The stored locations (those of one company when given), in table order.
    std::vector<UbicacionModel> obtenerUbicaciones(const std::optional<QString>& empresaId = std::nullopt);
    // Every location, in table order, read in slices with a turn of the event loop between them.
    static QCoro::Task<std::vector<UbicacionModel>> obtenerTodasPorTramos(QPointer<QObject> dueno, QPointer<AppDatabase> db);
    std::optional<UbicacionModel> buscarPorId(const QString& id);
    // Plain insert; the id stays when present, else the current time in microseconds. Gives
    // the stored record. Joins the caller's transaction.
    UbicacionModel agregarUbicacion(const UbicacionModel& ubicacion);
    // Rewrites the stored row of the record's id (nothing when there is none).
    void actualizarUbicacion(const UbicacionModel& ubicacion);
    // A location of the server: inserted or rewritten. ErrorArgumento when it has no id.
    void guardarOActualizarDesdeApi(const UbicacionModel& ubicacion);

private:
    void _escribirTipo(const QString& tipo, const QString& id);
    std::vector<UbicacionModel> _leer(const QString& condicion, const std::vector<ValorSql>& valores);

    AppDatabase& _db;
};

}  // namespace korvan
