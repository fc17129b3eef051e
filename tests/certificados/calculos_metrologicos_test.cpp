// The test program's main sets the es_CO locale (decimal comma): every reading and writing below
// must still use a point, so none of it depends on the locale.

#include "certificados/calculos_metrologicos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace korvan {
namespace {

using Calculos = CalculosMetrologicos;
// Short name for std::nullopt, so the case tables read "no value".
constexpr auto nada = std::nullopt;

// Each case pairs an input text, possibly absent, with the number numero must give or with
// nothing; a failure prints the input, or "(nada)" when it is absent.
TEST(CalculosMetrologicos, NumeroLeeNotacionEspanolaEInglesa) {
    struct Caso {
        std::optional<QStringView> texto;
        std::optional<double> esperado;
    };
    const Caso casos[] = {
        {u"12,5", 12.5},
        {u"1.234,5", 1234.5},
        // Both separators: the last one is the decimal separator, every other one is dropped.
        {u"1,234.5", 1234.5},
        {u"1,234,567.8", 1234567.8},
        {u"1.234.567,8", 1234567.8},
        {u"1,234.5.6", nada},  // the decimal separator twice
        {u" 7 ", 7},
        {u"1 234,5", 1234.5},
        {u"-3,25", -3.25},
        {u"+2", 2},
        {u"2,5E-1", 0.25},
        {u",5", 0.5},
        {u"5.", 5},
        {u"1,2,3", nada},
        {u"", nada},
        {u"   ", nada},
        {u"abc", nada},
        {u".", nada},
        {u"-", nada},
        {u"1e", nada},
        {u"0x1A", nada},
        {u"1\t2", nada},
        {nada, nada},
        // Not-a-number, infinite, beyond the range of a real: nothing, never a non-finite value.
        {u"nan", nada},
        {u"inf", nada},
        {u"-Infinity", nada},
        {u"1e400", nada},
        {u"1e-400", nada},
        // Digits of another script are not read as digits.
        {u"\u0661\u0662", nada},
        {u"1\u0662", nada},
    };
    // EXPECT_EQ on optional<double> compares exactly, so each result must be the very double its
    // literal gives.
    for (const Caso& caso : casos) {
        EXPECT_EQ(Calculos::numero(caso.texto), caso.esperado) << (caso.texto ? caso.texto->toString() : QStringLiteral("(nada)")).toStdString();
    }
}

// Rounding goes half away from zero and never yields a negative zero.
TEST(CalculosMetrologicos, RedondearMitadLejosDeCeroSinCeroNegativo) {
    struct Caso {
        int decimales;
        double valor;
        double esperado;
    };
    // Negative decimals round to tens or hundreds: 15 to one ten below zero decimals gives 20, and
    // 149 to hundreds gives 100.
    const Caso casos[] = {
        {2, 1.005, 1.01},  // 100.49999999999999 nudged over the half
        {0, 0.5, 1},
        {0, -0.5, -1},
        {0, -0.4, 0},
        {2, -0.001, 0},
        {1, 100.1 - 100, 0.1},
        {-1, 15, 20},
        {-2, 149, 100},
        // Beyond the whole-number rounding: the value itself (a negative zero as +0).
        {19, 0.1, 0.1},
        {19, -0.0, 0},
        {2, 1e17, 1e17},
        {2, -1e17, -1e17},
        {18, 0.5, 0.5},
    };
    for (const Caso& caso : casos) {
        const double redondeado = Calculos::redondear(caso.decimales, caso.valor);
        EXPECT_EQ(redondeado, caso.esperado) << caso.decimales << " " << caso.valor;
        // signbit is what tells -0 from +0, since -0 == 0 holds and the first expectation alone
        // would pass.
        EXPECT_FALSE(std::signbit(redondeado) && redondeado == 0) << caso.decimales << " " << caso.valor;
    }
}

// formatear writes a point whatever the locale and exactly `decimales` digits after it; -0.004 to
// two places gives "0.00", not "-0.00".
TEST(CalculosMetrologicos, FormatearConPuntoYDecimalesFijos) {
    struct Caso {
        int decimales;
        double valor;
        const char* esperado;
    };
    const Caso casos[] = {
        {3, 0.1234, "0.123"},
        {0, 10, "10"},
        {2, 2.5, "2.50"},
        {2, -2.5, "-2.50"},
        {0, -0.4, "0"},
        {2, -0.004, "0.00"},
        {2, 1.005, "1.01"},
        {2, 1234567.891, "1234567.89"},
        {2, 1e17, "100000000000000000.00"},
        {19, 0.5, "0.5000000000000000000"},
        {19, -1e-25, "0.0000000000000000000"},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(Calculos::formatear(caso.decimales, caso.valor), QString::fromUtf8(caso.esperado)) << caso.valor;
    }
}

// conforme compares the size of the error with the size of the limit, so a limit of -0.5 accepts
// 0.4; no limit gives nothing, and NaN on either side is not conforming.
TEST(CalculosMetrologicos, ConformeContraElLimiteSinSigno) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Caso {
        std::optional<double> emp;
        double error;
        std::optional<bool> esperado;
    };
    // 99.9 - 100 is -0.09999999999999432; rounded to one place it is -0.1, exactly at the 0.1
    // limit. 0.1 + 1e-13 also passes, so a tiny excess is tolerated.
    const Caso casos[] = {
        {0.5, -0.5, true},  {-0.5, 0.4, true},   {0.5, 0.5001, false},         {nada, 3, nada},
        {0.1, 0.1 + 1e-13, true}, {0.1, Calculos::redondear(1, 99.9 - 100), true},
        {nan, 0, false},    {0.5, nan, false},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(Calculos::conforme(caso.emp, caso.error), caso.esperado) << caso.error;
    }
}

// The value of greatest size wins and absent ones are skipped; on a tie the earlier one keeps its
// sign, and no values at all give nothing.
TEST(CalculosMetrologicos, MaximoAbsolutoConservaElSignoDelPrimero) {
    struct Caso {
        std::vector<std::optional<double>> valores;
        std::optional<double> esperado;
    };
    const Caso casos[] = {
        {{nada, 0.2, -0.7, 0.7}, -0.7},
        {{0.4, -0.4}, 0.4},
        {{-0.4, 0.4}, -0.4},
        {{nada, nada}, nada},
        {{}, nada},
    };
    for (const Caso& caso : casos) EXPECT_EQ(Calculos::maximoAbsoluto(caso.valores), caso.esperado);
}

// The sample deviation divides by n - 1. For 1 to 4 the mean is 2.5 and the squared deviations sum
// to 5, so the result is the root of 5 / 3. One value or none gives nothing.
TEST(CalculosMetrologicos, DesviacionEstandarMuestral) {
    EXPECT_EQ(Calculos::desviacionEstandar({1, 2, 3, 4}), 1.2909944487358056);
    EXPECT_EQ(Calculos::desviacionEstandar({5}), nada);
    EXPECT_EQ(Calculos::desviacionEstandar({}), nada);
}

// The most decimals among the numbers in the text wins ("e = 0.1 g; d = 0.005 g" gives 3), and a
// text with no digits falls back to 3.
TEST(CalculosMetrologicos, DecimalesDeResolucion) {
    struct Caso {
        std::optional<QStringView> resolucion;
        int esperado;
    };
    const Caso casos[] = {
        {nada, 3},
        {u"", 3},
        {u"g", 3},
        {u"1 g", 0},
        {u"0,01 g", 2},
        {u"0.5 / 0.001", 3},
        {u"e = 0.1 g; d = 0.005 g", 3},
        {u"1.2.3", 1},  // groups do not overlap: "1.2", then "3" alone
        {u"10. g", 0},
        // Only ASCII digits count: Arabic-Indic "0,01" has none.
        {u"\u0660,\u0660\u0661 g", 3},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(Calculos::decimalesDeResolucion(caso.resolucion), caso.esperado)
            << (caso.resolucion ? caso.resolucion->toString() : QStringLiteral("(nada)")).toStdString();
    }
}

}  // namespace
}  // namespace korvan
