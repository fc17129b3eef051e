#pragma once

// The opening hours as the new-client wizard edits them: blocks of hours on chosen weekdays,
// per location, and their rule and expansion into one entry per day.

#include "models/horario_empresa_model.h"

#include <QString>
#include <QTime>

#include <map>
#include <set>
#include <vector>

namespace korvan {

// One block of opening hours of a location.
struct HorarioBloque {
    QTime inicio{8, 0};
    QTime fin{17, 0};
    std::set<int> diasSeleccionados{};  // 1 Monday ... 6 Saturday

    bool operator==(const HorarioBloque&) const = default;
};

// The block every location starts with: 07:00 to 17:00, Monday to Friday.
HorarioBloque bloqueInicial();

// "HH:mm".
QString formatearHora(const QTime& hora);

// The blocks of every location pass when each block has a day and starts before it ends, and
// on each weekday no block of a location starts before the previous one (by start) ends; a
// block may start exactly when another ends. Locations never conflict with each other.
bool horarioValido(const std::vector<std::vector<HorarioBloque>>& bloquesPorUbicacion);

// Per location position, one entry per block and selected day (days ascending, blocks in
// order): the day, the block's hours as "HH:mm", active, no id and no location yet.
std::map<int, std::vector<HorarioEmpresaModel>> expandirBloques(const std::vector<std::vector<HorarioBloque>>& bloquesPorUbicacion);

}  // namespace korvan
