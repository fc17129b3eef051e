/*
 * Checks the display helpers: dates in day/month/year form from ISO text, FechaHora values and
 * JSON values, underscore codes turned into labels, a state colour picked by the first word group
 * that matches, chart points read from loosely shaped JSON, and the arithmetic behind chart bars,
 * columns and the KPI grid. A date that is missing, invalid or of the wrong JSON type shows the
 * dash "—".
 */
#include "utils/colores_korvan.h"
#include "utils/formato.h"
#include "widgets/disposiciones.h"
#include "widgets/graficos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvan {
namespace {

struct CasoFechaTexto {
    const char* valor;
    bool conHora;
    const char* esperado;
};

// Text with a zone is converted to UTC and shown on the UTC clock, text without one shows its own
// fields; minutes are truncated, so 07:05:59.999999 shows 07:05, and a date alone with the time
// asked for shows 00:00.
TEST(FormatoFecha, TextosIsoConYSinHoraZonaYFormaBasica) {
    const CasoFechaTexto casos[] = {
        {"", false, "—"},
        {"hola", false, "—"},
        {"2025-02-30", false, "—"},  // not a calendar date
        {"2025-03-01 15:04:05", false, "01/03/2025"},
        {"2025-03-01 15:04:05", true, "01/03/2025 15:04"},
        // With a zone the value is UTC and shows the UTC clock, not Bogotá's 10:04.
        {"2025-03-01T15:04:05Z", true, "01/03/2025 15:04"},
        {"2025-03-01T15:04:05-05:00", true, "01/03/2025 20:04"},
        {"2025-03-01T23:30:00+0000", true, "01/03/2025 23:30"},
        // Basic form without separators, with and without time.
        {"20250301", false, "01/03/2025"},
        {"20250301T150405", true, "01/03/2025 15:04"},
        {"2025-03-03T07:05", true, "03/03/2025 07:05"},
        {"2025-03-03T07:05:59.999999", true, "03/03/2025 07:05"},  // seconds never round up
        {"2025-03-03", true, "03/03/2025 00:00"},
        {" 2025-03-03 ", false, "03/03/2025"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(formatoFecha(QString::fromUtf8(caso.valor), caso.conHora), QString::fromUtf8(caso.esperado))
            << caso.valor << (caso.conHora ? " con hora" : "");
    }
}

// A FechaHora shows the fields of the zone it holds, so 23:30 UTC on 3 March stays on 3 March and
// is not moved to Bogotá's 18:30; the year 999 is not padded.
TEST(FormatoFecha, ValoresFechaHoraMuestranSusPropiosCampos) {
    struct Caso {
        std::optional<FechaHora> valor;
        bool conHora;
        const char* esperado;
    };
    const Caso casos[] = {
        {std::nullopt, false, "—"},
        {std::nullopt, true, "—"},
        {FechaHora::local(2025, 3, 3, 7, 5, 59), true, "03/03/2025 07:05"},
        {FechaHora::local(2025, 3, 3, 7, 5), false, "03/03/2025"},
        // A UTC value late in the day is not moved to Bogotá's previous hours or day.
        {FechaHora::utc(2025, 3, 3, 23, 30), true, "03/03/2025 23:30"},
        {FechaHora::utc(2025, 1, 1, 2, 0), true, "01/01/2025 02:00"},
        {FechaHora::local(999, 1, 1), false, "01/01/999"},
        {FechaHora::local(2024, 12, 31, 23, 59), true, "31/12/2024 23:59"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(formatoFecha(caso.valor, caso.conHora), QString::fromUtf8(caso.esperado))
            << (caso.valor ? caso.valor->aIso8601().toStdString() : "nada");
    }
}

TEST(FormatoFecha, ValoresDeRespuestasJson) {
    EXPECT_EQ(formatoFecha(Json(nullptr)), QStringLiteral("—"));
    EXPECT_EQ(formatoFecha(Json("2025-03-01T15:04:05Z"), true), QStringLiteral("01/03/2025 15:04"));
    // An integer such as 20250301 is read as the basic form, while an object is not searched for a
    // date field.
    EXPECT_EQ(formatoFecha(Json(20250301)), QStringLiteral("01/03/2025"));
    EXPECT_EQ(formatoFecha(Json::object({{"fecha", "2025-03-01"}})), QStringLiteral("—"));
    EXPECT_EQ(formatoFecha(Json(true)), QStringLiteral("—"));
}

// Underscores become blanks and only the first character is upper-cased, non-ASCII letters
// included; the rest keeps its case, and doubled or trailing underscores keep all their blanks.
TEST(Humanizar, CodigosComoEtiquetas) {
    const std::pair<const char*, const char*> casos[] = {
        {"", ""},
        {"en_proceso", "En proceso"},
        {"pendiente_recepcion", "Pendiente recepcion"},
        {"FOTO", "FOTO"},
        {"_a", " a"},  // the blank that replaced "_" is the first character and stays
        {"ñandú_grande", "Ñandú grande"},
        {"a__b_", "A  b "},
        {"9_meses", "9 meses"},
    };
    for (const auto& [entrada, esperado] : casos) {
        EXPECT_EQ(humanizar(QString::fromUtf8(entrada)), QString::fromUtf8(esperado)) << entrada;
    }
}

// The groups are tried in a fixed order, matching words contained in the state regardless of case,
// so "enviado_cliente" turns green before the blue group's "enviado" is tried; a state that
// matches no group, the empty one included, is blue-grey.
TEST(ColoresKorvan, PrimerGrupoQueCoincideDecide) {
    const QColor verde(0x2E7D32), azul(0x1565C0), naranja(0xEF6C00), verdeAzulado(0x00838F), rojo(0xC62828),
        azulGris(0x607D8B);
    const std::pair<const char*, QColor> casos[] = {
        {"Finalizado", verde},
        {"entregado", verde},
        {"EMITIDO", verde},
        {"Aprobado", verde},
        {"enviado_cliente", verde},  // green although it holds "enviado"
        {"enviado", azul},
        {"retornado", azul},
        {"recibido_laboratorio", azul},  // "laboratorio" is tested before "recibido"
        {"Solicitud de reprogramación", naranja},
        {"pendiente", naranja},
        {"no_apto_pendiente", naranja},  // "pendiente" is tested before "no_apto"
        {"En proceso", verdeAzulado},
        {"recibido", verdeAzulado},
        {"editado", verdeAzulado},
        {"ANULADO", rojo},
        {"no_apto", rojo},
        {"Error de envío", rojo},
        {"fallido", rojo},
        {"Cancelado", azulGris},
        {"", azulGris},
    };
    for (const auto& [estado, color] : casos) {
        EXPECT_EQ(ColoresKorvan::estado(QString::fromUtf8(estado)), color) << estado;
    }
}

// A response that is not a list gives no points.
TEST(PuntoGrafico, DesdeRespuestaToleraEntradasMalFormadas) {
    EXPECT_TRUE(PuntoGrafico::desde(Json::object({{"etiqueta", "x"}})).isEmpty());
    EXPECT_TRUE(PuntoGrafico::desde(Json("lista")).isEmpty());
    EXPECT_TRUE(PuntoGrafico::desde(Json(nullptr)).isEmpty());

    const Json lista = Json::parse(R"([
        {"etiqueta": 5, "total": "3.5"},
        {"etiqueta": "sin_total"},
        7,
        "texto",
        {"total": 2},
        {"etiqueta": null, "total": " 12 "},
        {"etiqueta": "", "total": "abc"},
        {"etiqueta": "infinito", "total": "Infinity"},
        {"etiqueta": true, "total": 1.5},
        {"etiqueta": "negativo", "total": -4}
    ])");
    // Non-object items are skipped, so ten entries give eight points; a missing or null label
    // shows the dash and other non-string labels are written as text; a total is read from a
    // number or a numeric string with blanks, and an unreadable or infinite one gives 0.
    const QList<PuntoGrafico> puntos = PuntoGrafico::desde(lista);
    const std::pair<const char*, double> esperados[] = {
        {"5", 3.5}, {"sin_total", 0}, {"—", 2}, {"—", 12}, {"", 0}, {"infinito", 0}, {"true", 1.5}, {"negativo", -4},
    };
    ASSERT_EQ(puntos.size(), std::size(esperados));
    for (qsizetype i = 0; i < puntos.size(); ++i) {
        EXPECT_EQ(puntos[i].etiqueta, QString::fromUtf8(esperados[i].first)) << i;
        EXPECT_DOUBLE_EQ(puntos[i].valor, esperados[i].second) << i;
    }
}

TEST(Graficos, TextoDeValores) {
    const std::pair<double, const char*> casos[] = {
        {7, "7"}, {7.5, "7.5"}, {7.25, "7.3"}, {0, "0"}, {-0.0, "0"}, {-3, "-3"}, {1234567, "1234567"}, {0.04, "0.0"},
    };
    // Whole numbers show no decimals and all others one, so 7.25 shows 7.3, 0.04 shows 0.0 though
    // it is nonzero, and negative zero shows 0.
    for (const auto& [valor, texto] : casos) EXPECT_EQ(textoValorGrafico(valor), QString::fromUtf8(texto)) << valor;
}

TEST(Graficos, FraccionDeBarraYAltoDeColumna) {
    // Every point shows at least 2% of its track; nothing at all when the largest value is 0.
    EXPECT_DOUBLE_EQ(GraficoBarras::fraccion(1, 100), 0.02);
    EXPECT_DOUBLE_EQ(GraficoBarras::fraccion(50, 100), 0.5);
    EXPECT_DOUBLE_EQ(GraficoBarras::fraccion(100, 100), 1.0);
    EXPECT_DOUBLE_EQ(GraficoBarras::fraccion(-5, 10), 0.02);
    EXPECT_DOUBLE_EQ(GraficoBarras::fraccion(0, 0), 0.0);

    // A column is 2 points plus 140 times its share of the maximum: 0 gives 2, 10 of 10 gives 142
    // and 5 of 10 gives 2 + 70 = 72; a maximum of 0 leaves the 2-point floor.
    EXPECT_DOUBLE_EQ(GraficoColumnas::altoColumna(0, 10), 2);
    EXPECT_DOUBLE_EQ(GraficoColumnas::altoColumna(10, 10), 142);
    EXPECT_DOUBLE_EQ(GraficoColumnas::altoColumna(5, 10), 72);
    EXPECT_DOUBLE_EQ(GraficoColumnas::altoColumna(3, 0), 2);
    // A negative value must not give a negative height.
    EXPECT_DOUBLE_EQ(GraficoColumnas::altoColumna(-5, 10), 2);

    // A seven-character label is kept whole; the two longer labels both keep their last six
    // characters.
    EXPECT_EQ(GraficoColumnas::etiquetaCorta(QStringLiteral("2025-03")), QStringLiteral("2025-03"));
    EXPECT_EQ(GraficoColumnas::etiquetaCorta(QStringLiteral("2025-03-15")), QStringLiteral("25-03-15"));
    EXPECT_EQ(GraficoColumnas::etiquetaCorta(QStringLiteral("mes_abcd")), QStringLiteral("s_abcd"));
}

TEST(RejillaKpi, ColumnasSegunAnchoDisponible) {
    const std::pair<qreal, int> casos[] = {
        {1400, 4}, {1100.5, 4}, {1100, 3}, {761, 3}, {760, 2}, {481, 2}, {480, 1}, {200, 1}, {0, 1},
    };
    // Columns drop at strict thresholds: above 1100 gives 4, above 760 gives 3, above 480 gives 2,
    // and anything else 1.
    for (const auto& [ancho, columnas] : casos) EXPECT_EQ(DisposicionRejilla::columnasPara(ancho), columnas) << ancho;
    // The width of one item is 1000 less two 12-point gaps, shared by three columns.
    EXPECT_DOUBLE_EQ(DisposicionRejilla::anchoItem(1000), (1000 - 2 * 12) / 3.0);
}

}  // namespace
}  // namespace korvan
