// The rule of the opening-hours blocks of the new-client wizard and their expansion into one
// entry per day.

#include "screens/clientes/dialogos/steps/horario_bloques.h"

#include <gtest/gtest.h>

using namespace korvan;

namespace {

// Builds a block from a start hour and minute, an end hour and minute, and a set of day numbers;
// day 1 is the first day the expansion produces.
HorarioBloque bloque(int h1, int m1, int h2, int m2, std::set<int> dias) {
    return {.inicio = QTime(h1, m1), .fin = QTime(h2, m2), .diasSeleccionados = std::move(dias)};
}

}  // namespace

// A schedule is valid only if every block has at least one day and ends after it starts, and no
// two blocks of the same location share a day with overlapping hours; blocks that only touch are
// valid, and so is a location with no blocks.
TEST(HorarioBloques, Regla) {
    struct Caso {
        const char* que;
        std::vector<std::vector<HorarioBloque>> ubicaciones;
        bool valido;
    };
    const Caso casos[] = {
        {"the starting block", {{bloqueInicial()}}, true},
        {"no day", {{bloque(7, 0, 17, 0, {})}}, false},
        {"start equal to end", {{bloque(17, 0, 17, 0, {1})}}, false},
        {"ends before it starts", {{bloque(17, 0, 8, 0, {1})}}, false},
        {"one minute long", {{bloque(8, 0, 8, 1, {1})}}, true},
        {"overlap on Monday", {{bloque(7, 0, 12, 0, {1}), bloque(11, 0, 15, 0, {1})}}, false},
        {"overlap given in reverse order", {{bloque(11, 0, 15, 0, {1}), bloque(7, 0, 12, 0, {1})}}, false},
        {"touching blocks", {{bloque(7, 0, 12, 0, {1}), bloque(12, 0, 15, 0, {1})}}, true},
        {"same hours on other days", {{bloque(7, 0, 12, 0, {1}), bloque(11, 0, 15, 0, {2})}}, true},
        {"several days meet one on Tuesday", {{bloque(7, 0, 12, 0, {1, 2}), bloque(11, 0, 15, 0, {2})}}, false},
        {"several days, disjoint hours", {{bloque(7, 0, 12, 0, {1, 2, 3}), bloque(13, 0, 17, 0, {1, 2, 3})}}, true},
        {"a block inside another", {{bloque(7, 0, 17, 0, {6}), bloque(9, 0, 10, 0, {6})}}, false},
        {"locations are independent", {{bloque(7, 0, 12, 0, {1})}, {bloque(7, 0, 12, 0, {1})}}, true},
        {"a bad block of the second location", {{bloqueInicial()}, {bloque(9, 0, 9, 0, {2})}}, false},
        {"a location without blocks", {{}}, true},
    };
    // The case name is streamed into the failure message, so a failing case reports which rule it
    // was testing.
    for (const Caso& c : casos) EXPECT_EQ(horarioValido(c.ubicaciones), c.valido) << c.que;
}

TEST(HorarioBloques, UnaEntradaPorDiaDeCadaBloque) {
    // The starting block alone expands to days 1 to 5 from 07:00 to 17:00, with an empty location
    // id and active set; the day set {6, 2} is ordered, so the block yields day 2 before day 6.
    const auto horarios = expandirBloques({{bloqueInicial()}, {bloque(8, 5, 12, 30, {6, 2}), bloque(14, 0, 18, 0, {2})}});
    ASSERT_EQ(horarios.size(), 2u);
    const auto& principal = horarios.at(0);
    ASSERT_EQ(principal.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(principal[static_cast<std::size_t>(i)],
                  (HorarioEmpresaModel{.ubicacionId = "", .diaSemana = i + 1, .horaInicio = "07:00", .horaFin = "17:00", .activo = true}));
    }
    QStringList sede;
    for (const HorarioEmpresaModel& h : horarios.at(1)) {
        sede << QStringLiteral("%1 %2-%3").arg(h.diaSemana).arg(*h.horaInicio, *h.horaFin);
        // Entries built from blocks have no id yet.
        EXPECT_FALSE(h.id);
    }
    // Entries follow block order first and day order within each block, giving 2 and 6 for the
    // morning block and then 2 for the afternoon block.
    EXPECT_EQ(sede, (QStringList{"2 08:05-12:30", "6 08:05-12:30", "2 14:00-18:00"}));
}
