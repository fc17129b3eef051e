#pragma once

#include "models/solicitud_ingreso_model.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The admission requests on this device (table solicitudes_ingresos) and the renaming of their
// items' consecutives. It knows nothing of the queue: the holder wraps the insert and its
// queued creation in one transaction, the download keeps the rows of queued requests.
class SolicitudIngresoRepository {
public:
    explicit SolicitudIngresoRepository(AppDatabase& db) : _db(db) {}

    // Every request in the order the table received them (rowid).
    std::vector<SolicitudIngresoModel> obtenerTodas();
    // The same read in slices with a turn of the event loop between them (leerPorTramos).
    static QCoro::Task<std::vector<SolicitudIngresoModel>> obtenerTodasPorTramos(QPointer<QObject> dueno,
                                                                                 QPointer<AppDatabase> db);
    std::optional<SolicitudIngresoModel> obtenerPorId(const QString& id);

    // A new request: its consecutive is kept when it begins with "LAB-", otherwise it becomes
    // the provisional "LAB-PEND-" followed by the current milliseconds since the epoch in base
    // 36 (0-9, A-Z). A stored id fails with the constraint error.
    void insertar(const SolicitudIngresoModel& solicitud);
    // A server copy: all 22 columns of the row with its id written (inserted when new; the row
    // keeps its place in the table's order). Nothing else is written.
    void guardarOActualizarDesdeApi(const SolicitudIngresoModel& solicitud);
    // The consecutive the server gave the request, with its items renamed, in one transaction:
    // the request's `consecutivo` (only that column) and, of its items (`solicitud_id`, read
    // alone), each whose consecutive is the old one followed by "." and ASCII digits up to its
    // end takes the new one followed by that same rest. Nothing when the request is not stored
    // or already has that consecutive. True when it wrote.
    bool actualizarConsecutivo(const QString& id, const QString& consecutivo);

    // The provisional consecutive for this moment.
    static QString consecutivoProvisional();

private:
    AppDatabase& _db;
};

}  // namespace korvan
