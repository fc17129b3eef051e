#pragma once

#include "models/servicio_tecnico_model.h"
#include "repositories/sync_versiones_repository.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;
struct ServiciosTecnico;

// The technical services of this device (table servicios_tecnicos). It writes no queue rows:
// the state holder calls it inside the transaction that also queues the change. It does not look
// at the queue either: keeping a row that has queued changes is its callers' decision.
class ServicioTecnicoRepository {
public:
    explicit ServicioTecnicoRepository(AppDatabase& db) : _db(db), _versiones(db) {}

    // Every service, in table order. A row whose instrument lists are not JSON of the right
    // shape reads them as empty lists (logged); the other rows are not affected.
    std::vector<ServicioTecnicoModel> obtenerServicios();
    // The same, read in slices with a turn of the event loop between them (leerPorTramos).
    static QCoro::Task<std::vector<ServicioTecnicoModel>> obtenerServiciosPorTramos(QPointer<QObject> dueno,
                                                                                   QPointer<AppDatabase> db);
    std::optional<ServicioTecnicoModel> obtenerServicioPorId(const QString& id);
    // A new service: its id (the current microseconds when it has none) and the consecutive
    // "PENDIENTE-{id}", inserted as it is (a stored id makes the insert fail); the saved record.
    ServicioTecnicoModel guardarServicio(const ServicioTecnicoModel& servicio);
    // Rewrites every column but the id of the row with the record's id. ErrorArgumento without
    // an id; ErrorEstado when no row has it.
    void actualizarServicio(const ServicioTecnicoModel& servicio);
    // The server's copy over the local row (inserted or every column replaced), its `ots` by
    // `otsDeCopiaServidor`, then the version remembered for it (if any) stored as its base.
    // Fallo without an id.
    void guardarOActualizarDesdeApi(const ServicioTecnicoModel& servidor);
    // Only what the server assigns, over a local row that has newer local changes still queued:
    // the server's consecutive, `ots` by the same rule over the local `ots`, and the version
    // remembered for it as its base; every other column stays. Nothing is written to a row that
    // is not there (the version still is). Fallo without an id.
    void guardarAsignadoPorServidor(const ServicioTecnicoModel& servidor);

    // What a server copy stores in `ots`: its own, trimmed, when not blank; else its consecutive,
    // trimmed, unless blank or provisional ("PENDIENTE-..."); else none.
    static std::optional<QString> otsDeCopiaServidor(const ServicioTecnicoModel& servidor);
    // The row's record (lists decoded; see obtenerServicios); the row's texts move into it.
    static ServicioTecnicoModel desdeFila(ServiciosTecnico fila);

    // The consecutive of a service that exists only on this device.
    static QString consecutivoProvisional(const QString& id) { return QStringLiteral("PENDIENTE-") + id; }

private:
    static QString _idDesdeApi(const ServicioTecnicoModel& servidor);

    AppDatabase& _db;
    SyncVersionesRepository _versiones;
};

}  // namespace korvan
