#pragma once

#include "models/vehiculo_model.h"
#include "repositories/vehiculo_repository.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The company's vehicles as last read from the local table (active and inactive, table order);
// `cambiado` after each load. The list carries each document's name and whether it holds bytes,
// never the bytes: the screens that show or edit one vehicle read it whole with
// `obtenerVehiculo`. The root loads it when it creates it.
//
// Each write (add, edit, logical delete) stores the row and queues its operation for
// "vehiculos.php" in one transaction ({"id": id} as payload: what is sent is the row as it is at
// sending time), through the queue's per-record merge; the list is read again once that
// transaction has committed. No deletion is ever queued: the logical delete is an edit to
// "Inactivo".
class VehiculoProvider : public QObject {
    Q_OBJECT
public:
    explicit VehiculoProvider(AppDatabase& db, QObject* padre = nullptr) : QObject(padre), _db(db), _repositorio(db) {}

    const std::vector<VehiculoModel>& vehiculos() const { return _vehiculos; }

    // Reads the table into the list and notifies; a read error reaches the caller with the list
    // kept.
    void cargarVehiculos();
    // The vehicle of that id read from the table with its documents, or none.
    std::optional<VehiculoModel> obtenerVehiculo(const QString& id);
    // The loaded vehicles assigned to `tecnicoId` whose state is "Activo", in list order (the
    // table is not read).
    std::vector<VehiculoModel> obtenerVehiculosDeTecnico(const QString& tecnicoId) const;

    // Stores a new vehicle (a missing id becomes the current microseconds) and queues its
    // "CREAR"; the stored id.
    QString agregarVehiculo(const VehiculoModel& vehiculo);
    // Writes every field but the id over its row (absent documents become empty: pass the ones to
    // keep) and queues "ACTUALIZAR". ErrorArgumento "No se puede actualizar un vehículo sin ID."
    // before anything is written.
    void actualizarVehiculo(const VehiculoModel& vehiculo);
    // The logical delete: the stored vehicle with state "Inactivo", queued as an edit (over an
    // unsent creation it stays a creation, of the inactive vehicle). ErrorArgumento "No se puede
    // dar de baja un vehículo sin ID." for an id blank once trimmed; ErrorEstado "No existe el
    // vehículo local con ID: " + id when there is no row.
    void eliminarVehiculo(const QString& id);
    // The server's vehicles into the table, one transaction each (a vehicle with any queued row
    // of "vehiculos.php" keeps its row; one without an id is skipped), the push engine held from
    // the request until the last write; then the load. A failed request raises and writes
    // nothing; a failure midway keeps what was written and raises without the load.
    QCoro::Task<> sincronizarVehiculosDesdeApi();

signals:
    void cambiado();

private:
    template <class F>
    void _escribir(F&& escritura);
    void _encolar(const QString& id, bool crear);

    AppDatabase& _db;
    VehiculoRepository _repositorio;
    std::vector<VehiculoModel> _vehiculos;
};

}  // namespace korvan
