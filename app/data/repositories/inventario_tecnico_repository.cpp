/*
 * Reads technicians' balances from inventarios_tecnicos: all rows, the rows of one technician, or
 * the single row of a technician/part pair. Each row is turned into the model by modelos.
 */
#include "repositories/inventario_tecnico_repository.h"

#include "database/app_database.h"
#include "database/tablas/inventarios_tecnicos.h"

namespace korvan {

namespace {
// Converts the rows in the order they were read, reserving the result once.
std::vector<InventarioTecnicoModel> modelos(const std::vector<InventariosTecnico>& filas) {
    std::vector<InventarioTecnicoModel> r;
    r.reserve(filas.size());
    for (const InventariosTecnico& f : filas) r.push_back(f.como<InventarioTecnicoModel>());
    return r;
}
}  // namespace

std::vector<InventarioTecnicoModel> InventarioTecnicoRepository::obtenerAsignaciones() {
    return modelos(_db.seleccionar(_db.inventariosTecnicos()));
}

std::vector<InventarioTecnicoModel> InventarioTecnicoRepository::obtenerPorTecnico(const QString& tecnicoId) {
    const auto& t = _db.inventariosTecnicos();
    return modelos(_db.seleccionar(t, {.donde = t.tecnicoId().igual(tecnicoId)}));
}

std::optional<InventarioTecnicoModel> InventarioTecnicoRepository::obtenerPorTecnicoEInventario(const QString& tecnicoId,
                                                                                                const QString& inventarioId) {
    const auto& t = _db.inventariosTecnicos();
    // Both conditions apply together. The result is none when no row matches the pair.
    const auto fila = _db.seleccionarUno(t, {.donde = t.tecnicoId().igual(tecnicoId) && t.inventarioId().igual(inventarioId)});
    if (!fila) return std::nullopt;
    return fila->como<InventarioTecnicoModel>();
}

}  // namespace korvan
