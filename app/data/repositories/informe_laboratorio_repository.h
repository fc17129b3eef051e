#pragma once

#include "models/informe_laboratorio_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The general laboratory reports (table informes_laboratorio): written by the report form only,
// never queued, sent or downloaded.
class InformeLaboratorioRepository {
public:
    explicit InformeLaboratorioRepository(AppDatabase& db) : _db(db) {}

    // Checks, then writes the report in one statement. ErrorArgumento "Faltan identificadores
    // obligatorios del informe de laboratorio." when the id, the item, the request or the
    // technician is blank; ErrorFormato when `fotos` or `contenido` is not JSON; nothing is
    // written then. A stored report of the same id is replaced column by column (NULLs
    // included); another id for an item that already has a report fails with the database's
    // uniqueness error.
    void guardar(const InformeLaboratorioModel& informe);
    // The report of the item, or none.
    std::optional<InformeLaboratorioModel> obtenerPorEquipo(const QString& equipoEnServicioId);
    // Every stored report, in the table's order.
    std::vector<InformeLaboratorioModel> obtenerTodos();

private:
    AppDatabase& _db;
};

}  // namespace korvan
