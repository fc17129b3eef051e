#pragma once

#include "models/vehiculo_model.h"

#include <vector>

namespace korvan {

class AppDatabase;

// The vehicles of the table `vehiculos`; the columns `anio` and `observaciones` are not read.
class VehiculoRepository {
public:
    explicit VehiculoRepository(AppDatabase& db) : _db(db) {}

    // Every row with its documents, in the table's order.
    std::vector<VehiculoModel> obtenerVehiculos();

private:
    AppDatabase& _db;
};

}  // namespace korvan
