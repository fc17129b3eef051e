#pragma once

#include "models/inventario_tecnico_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// Reads of the technicians' balances (table inventarios_tecnicos); the stock operations and the
// download write them.
class InventarioTecnicoRepository {
public:
    explicit InventarioTecnicoRepository(AppDatabase& db) : _db(db) {}

    // Every balance, in table order.
    std::vector<InventarioTecnicoModel> obtenerAsignaciones();
    // The balances of one technician (exact id), in table order.
    std::vector<InventarioTecnicoModel> obtenerPorTecnico(const QString& tecnicoId);
    // The balance of the pair, or none; two of one pair is an ErrorEstado.
    std::optional<InventarioTecnicoModel> obtenerPorTecnicoEInventario(const QString& tecnicoId, const QString& inventarioId);

private:
    AppDatabase& _db;
};

}  // namespace korvan
