#pragma once

#include "models/equipo_intervenido_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The instruments handled during visits (table equipo_intervenidos). Every write sets all
// columns (an absent optional field is written as null). No queue rows are written here: the
// holder queues each change in the same transaction.
class EquipoIntervenidoRepository {
public:
    explicit EquipoIntervenidoRepository(AppDatabase& db) : _db(db) {}

    // The records of one service, in table order.
    std::vector<EquipoIntervenidoModel> obtenerPorIntervencion(const QString& intervencionId);
    std::vector<EquipoIntervenidoModel> obtenerEquipos();
    // The record of that service and catalogue instrument, or none (two is an ErrorEstado).
    std::optional<EquipoIntervenidoModel> obtenerPorIntervencionYEquipo(const QString& intervencionId, const QString& equipoId);
    // Inserts or overwrites by id; a record without id gets a new one (`idNuevo`). The stored record.
    EquipoIntervenidoModel guardarEquipo(const EquipoIntervenidoModel& equipo);
    // The same for a server record; nothing for one without id.
    void guardarDesdeApi(const EquipoIntervenidoModel& equipo);
    // Overwrites every column but the id of the row with the record's id; inserts it (as
    // `guardarEquipo`) when no row has that id or the record has none. The stored record.
    EquipoIntervenidoModel actualizarEquipo(const EquipoIntervenidoModel& equipo);
    // Nothing for an empty id.
    void eliminarEquipo(const QString& id);

private:
    AppDatabase& _db;
};

}  // namespace korvan
