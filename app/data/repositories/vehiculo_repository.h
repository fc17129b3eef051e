#pragma once

#include "models/vehiculo_model.h"

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The vehicles of the table `vehiculos`; the columns `anio` and `observaciones` are never read or
// written (an insert leaves them empty, an update as they are).
class VehiculoRepository {
public:
    explicit VehiculoRepository(AppDatabase& db) : _db(db) {}

    // Every row with its documents, in the table's order.
    std::vector<VehiculoModel> obtenerVehiculos();
    // Every row in the table's order with the documents' names and `cargados`, without their
    // bytes (what the lists show).
    std::vector<VehiculoModel> obtenerVehiculosSinDocumentos();
    // The row whose id equals `id` exactly, with its documents.
    std::optional<VehiculoModel> obtenerPorId(const QString& id);
    // Inserts the vehicle (a missing or empty id becomes the current microseconds); an id that
    // exists fails on the table's key. The row as stored.
    VehiculoModel guardarVehiculo(const VehiculoModel& vehiculo);
    // Overwrites every field but the id of the row of the vehicle's id (absent optional fields
    // become NULL); an id without a row changes nothing.
    void actualizarVehiculo(const VehiculoModel& vehiculo);
    // The download's write of one vehicle, in one transaction: nothing when any queued row of
    // "vehiculos.php" names its id (false), otherwise `_upsertDesdeApi` (true). An id missing or
    // empty fails ("No se puede sincronizar un vehículo sin ID.").
    bool guardarOActualizarDesdeApiSiNoHayPendiente(const VehiculoModel& vehiculo);

private:
    // The server's fields and dates over the row (an absent date clears it); each document whose
    // bytes the server sent comes with the server's name, the others keep the row's bytes and name.
    void _upsertDesdeApi(const VehiculoModel& vehiculo);

    AppDatabase& _db;
};

}  // namespace korvan
