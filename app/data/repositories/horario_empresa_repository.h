#pragma once

#include "models/horario_empresa_model.h"

#include <QString>

#include <vector>

namespace korvan {

class AppDatabase;

// The opening hours on this device (table horarios_empresas), through the typed table
// operations.
class HorarioEmpresaRepository {
public:
    explicit HorarioEmpresaRepository(AppDatabase& db) : _db(db) {}

    // The entries of one location, in table order.
    std::vector<HorarioEmpresaModel> obtenerPorUbicacion(const QString& ubicacionId);
    // Plain insert; the id stays when present, else the current time in microseconds. Gives the
    // stored record.
    HorarioEmpresaModel agregarHorario(const HorarioEmpresaModel& horario);

private:
    AppDatabase& _db;
};

}  // namespace korvan
