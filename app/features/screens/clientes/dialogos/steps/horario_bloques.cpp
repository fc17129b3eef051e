/*
 * Holds the rules for opening-hour blocks edited per location. A block is valid when it has a day
 * and a start before its end. Within one location, the blocks sharing a weekday must not overlap
 * once sorted by start. expandirBloques turns the blocks into one HorarioEmpresaModel per block
 * and day, keyed by location position.
 */
#include "screens/clientes/dialogos/steps/horario_bloques.h"

#include <algorithm>

namespace korvan {

namespace {
// Seconds are dropped; e.g. 07:30:59 gives 450.
int minutos(const QTime& t) { return t.hour() * 60 + t.minute(); }

bool ubicacionValida(const std::vector<HorarioBloque>& bloques) {
    std::map<int, std::vector<const HorarioBloque*>> porDia;
    for (const HorarioBloque& b : bloques) {
        // An end of 00:00 gives 0 minutes, so such a block always fails here.
        if (b.diasSeleccionados.empty() || minutos(b.inicio) >= minutos(b.fin)) return false;
        // A block with several days is listed under each of them, so it is compared against every
        // other block on each of its days.
        for (int dia : b.diasSeleccionados) porDia[dia].push_back(&b);
    }
    for (auto& [dia, delDia] : porDia) {
        // A stable sort keeps input order for blocks with equal starts; such pairs then fail the
        // check below unless the earlier one ends at its own start, which the rule above forbids.
        std::stable_sort(delDia.begin(), delDia.end(),
                         [](const HorarioBloque* a, const HorarioBloque* b) { return minutos(a->inicio) < minutos(b->inicio); });
        for (std::size_t i = 1; i < delDia.size(); ++i) {
            // Each block is compared only with its predecessor by start. E.g. 08:00–12:00 and
            // 11:00–14:00 on Monday fail because 660 < 720, while 12:00–14:00 passes because 720 <
            // 720 is false.
            if (minutos(delDia[i]->inicio) < minutos(delDia[i - 1]->fin)) return false;
        }
    }
    return true;
}
}  // namespace

HorarioBloque bloqueInicial() { return {.inicio = QTime(7, 0), .fin = QTime(17, 0), .diasSeleccionados = {1, 2, 3, 4, 5}}; }

QString formatearHora(const QTime& hora) {
    // Zero-padded to two digits, e.g. 7:05 becomes "07:05".
    return QStringLiteral("%1:%2").arg(hora.hour(), 2, 10, QLatin1Char('0')).arg(hora.minute(), 2, 10, QLatin1Char('0'));
}

// With no locations, all_of returns true.
bool horarioValido(const std::vector<std::vector<HorarioBloque>>& bloquesPorUbicacion) {
    return std::all_of(bloquesPorUbicacion.begin(), bloquesPorUbicacion.end(), ubicacionValida);
}

std::map<int, std::vector<HorarioEmpresaModel>> expandirBloques(const std::vector<std::vector<HorarioBloque>>& bloquesPorUbicacion) {
    std::map<int, std::vector<HorarioEmpresaModel>> resultado;
    for (std::size_t posicion = 0; posicion < bloquesPorUbicacion.size(); ++posicion) {
        // operator[] creates the key even for a location with no blocks, so every position
        // appears, possibly with an empty list.
        std::vector<HorarioEmpresaModel>& entradas = resultado[static_cast<int>(posicion)];
        for (const HorarioBloque& b : bloquesPorUbicacion[posicion]) {
            for (int dia : b.diasSeleccionados) {
                // The location id is left empty here; the entries are matched to a location only
                // by their map key.
                entradas.push_back({.ubicacionId = QString(),
                                    .diaSemana = dia,
                                    .horaInicio = formatearHora(b.inicio),
                                    .horaFin = formatearHora(b.fin),
                                    .activo = true});
            }
        }
    }
    return resultado;
}

}  // namespace korvan
