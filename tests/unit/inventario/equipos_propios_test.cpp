// The own-equipment record read from the server, and the screen's rules: the calibration text and
// warning in fixed time zones (one with a clock change), the filter, the responsible user and the
// form's checks.

#include "models/inventario_equipo_model.h"
#include "screens/inventario/reglas_equipos_propios.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace korvan;
namespace r = korvan::reglas_equipos_propios;

namespace {

// Fixture that pins the clock to 6 May 2025 07:08:09 local time, so any field that falls back to
// "now" can be compared exactly with FechaHora::ahora().
class RelojFijoEquipos : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda calls FechaHora::local on each read of the clock, so the instant is worked
        // out under whatever TZ is set when the clock is read.
        reloj::fijar([] { return FechaHora::local(2025, 5, 6, 7, 8, 9).microsegundosDesdeEpoca(); });
    }
    // Puts the real clock back so later tests in the binary do not inherit the fixed instant.
    void TearDown() override { reloj::restablecer(); }
};

// Table-driven test: each case parses one JSON map with fromApiMap, and its predicate checks a
// single field of the resulting model.
TEST_F(RelojFijoEquipos, ElRegistroDelServidorCampoACampo) {
    struct Caso {
        const char* nombre;
        Json mapa;
        std::function<bool(const InventarioEquipoModel&)> cumple;
    };
    // Read after SetUp has pinned the clock, so this equals the fixed instant that an unreadable
    // fechaActualizacion must fall back to.
    const FechaHora ahora = FechaHora::ahora();
    // Rules the cases require: the camelCase key wins over snake_case. cantidad is 1 when absent,
    // null, letters or decimal text, a double 2.9 truncates to 2, and 0 stays 0. A blank
    // fechaCalibracion gives none without falling through to the snake_case date. Ids are trimmed
    // and blank ones become none. nombre keeps its spaces.
    const Caso casos[] = {
        {"codigo_interno solo", {{"codigo_interno", "C-2"}}, [](const auto& e) { return e.codigoInterno == "C-2"; }},
        {"ambas claves", {{"codigoInterno", "C-1"}, {"codigo_interno", "C-2"}}, [](const auto& e) { return e.codigoInterno == "C-1"; }},
        {"cantidad ausente", Json::object(), [](const auto& e) { return e.cantidad == 1; }},
        {"cantidad nula", {{"cantidad", nullptr}}, [](const auto& e) { return e.cantidad == 1; }},
        {"cantidad letras", {{"cantidad", "tres"}}, [](const auto& e) { return e.cantidad == 1; }},
        {"cantidad texto 2.5", {{"cantidad", "2.5"}}, [](const auto& e) { return e.cantidad == 1; }},
        {"cantidad 2.9", {{"cantidad", 2.9}}, [](const auto& e) { return e.cantidad == 2; }},
        {"cantidad texto 3", {{"cantidad", "3"}}, [](const auto& e) { return e.cantidad == 3; }},
        {"cantidad 0", {{"cantidad", 0}}, [](const auto& e) { return e.cantidad == 0; }},
        {"estado ausente", Json::object(), [](const auto& e) { return e.estado == "Activo"; }},
        {"fechaActualizacion ilegible", {{"fechaActualizacion", "ayer"}},
         [ahora](const auto& e) { return e.fechaActualizacion == ahora; }},
        {"fechaActualizacion local", {{"fecha_actualizacion", "2025-02-03 04:05:06"}},
         [](const auto& e) { return e.fechaActualizacion == FechaHora::local(2025, 2, 3, 4, 5, 6); }},
        {"fechaCalibracion en blanco", {{"fechaCalibracion", "  "}, {"fecha_calibracion", "2024-01-01"}},
         [](const auto& e) { return !e.fechaCalibracion; }},
        {"fecha_calibracion", {{"fecha_calibracion", "2024-03-10"}},
         [](const auto& e) { return e.fechaCalibracion == FechaHora::local(2024, 3, 10); }},
        {"id con blancos alrededor", {{"id", "  e1 "}}, [](const auto& e) { return e.id == QStringLiteral("e1"); }},
        {"id de blancos", {{"id", "   "}}, [](const auto& e) { return !e.id; }},
        {"id numérico", {{"id", 42}}, [](const auto& e) { return e.id == QStringLiteral("42"); }},
        {"nombre sin recortar, opcional en blanco", {{"nombre", " Balanza "}, {"marca", "  "}},
         [](const auto& e) { return e.nombre == " Balanza " && !e.marca; }},
    };
    // The case name goes into the failure message because the predicate alone does not say which
    // field failed.
    for (const Caso& c : casos) {
        EXPECT_TRUE(c.cumple(InventarioEquipoModel::fromApiMap(c.mapa))) << c.nombre;
    }
}

// Walks the map in iteration order; the test requires exactly these sixteen keys in this order.
TEST(MapaEquipoPropio, DieciseisClavesEnOrden) {
    // Fields not named keep their defaults, so fechaCalibracion is empty and must be sent as JSON
    // null.
    InventarioEquipoModel e{.id = QStringLiteral("e1"), .cantidad = 3, .fechaActualizacion = FechaHora::local(2025, 1, 2, 3, 4, 5)};
    const Json m = e.mapaParaApi();
    std::vector<std::string> claves;
    for (auto it = m.begin(); it != m.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"id", "codigoInterno", "nombre", "categoria", "rango", "marca", "referencia",
                                                "modelo", "serial", "estado", "cantidad", "responsableUsuarioId",
                                                "fechaCalibracion", "certificadoCalibracion", "observaciones",
                                                "fechaActualizacion"}));
    EXPECT_EQ(m["cantidad"], Json(3));
    EXPECT_TRUE(m["fechaCalibracion"].is_null());
    // The update date is written as local time with milliseconds and no zone suffix.
    EXPECT_EQ(m["fechaActualizacion"], Json("2025-01-02T03:04:05.000"));
}

// The time zone of the process for one test, restored after it.
class ZonaHoraria {
public:
    // Saves the previous TZ before replacing it, then calls tzset so the C library's local-time
    // conversions pick up the new zone.
    explicit ZonaHoraria(const char* zona) : _antes(qgetenv("TZ")) {
        qputenv("TZ", zona);
        tzset();
    }
    // Writes back the saved TZ and calls tzset again, so the next case or test converts under the
    // earlier zone.
    ~ZonaHoraria() {
        qputenv("TZ", _antes);
        tzset();
    }

private:
    // The TZ value found at construction; the destructor restores it.
    QByteArray _antes;
};

// Calibrated 10 March 2024 16:30 and seen at 15:00 on a March 2025 day. In Bogota the due date is
// 10/03/2025: day 8 gives two days, 9 "mañana", 10 "hoy", 11 "Vencida". Day 6 shows only the date,
// with no warning.
TEST(CalibracionEquipoPropio, TextoYAvisoPorDiaYZona) {
    struct Caso {
        const char* zona;
        int dia;  // of March 2025, seen at 15:00
        const char* texto;
        bool aviso;
    };
    // In New York the clock moves on 9 March 2025: a day of 23 hours truncates to one day less.
    const Caso casos[] = {
        {"America/Bogota", 6, "10/03/2025", false}, {"America/Bogota", 8, "Vence en 2 días", true},
        {"America/Bogota", 9, "Vence mañana", true}, {"America/Bogota", 10, "Vence hoy", true},
        {"America/Bogota", 11, "Vencida", true},     {"Europe/Madrid", 6, "10/03/2025", false},
        {"Europe/Madrid", 8, "Vence en 2 días", true}, {"America/New_York", 6, "Vence en 3 días", true},
        {"America/New_York", 8, "Vence mañana", true}, {"America/New_York", 9, "Vence hoy", true},
        {"America/New_York", 11, "Vencida", true},
    };
    // The ZonaHoraria lives for one iteration, so both dates of a case are built and compared in
    // that case's zone.
    for (const Caso& c : casos) {
        const ZonaHoraria zona(c.zona);
        const FechaHora calibracion = FechaHora::local(2024, 3, 10, 16, 30);
        const FechaHora visto = FechaHora::local(2025, 3, c.dia, 15);
        EXPECT_EQ(r::textoCalibracion(calibracion, visto), QString::fromUtf8(c.texto)) << c.zona << " " << c.dia;
        EXPECT_EQ(r::calibracionProxima(calibracion, visto), c.aviso) << c.zona << " " << c.dia;
    }
    // Bogota stays set for the remaining checks until the end of the test.
    const ZonaHoraria bogota("America/Bogota");
    // 29 February 2024 plus a year lands on 1 March 2025, because 2025 has no 29 February.
    EXPECT_EQ(r::textoCalibracion(FechaHora::local(2024, 2, 29), FechaHora::local(2025, 1, 1)), QStringLiteral("01/03/2025"));
    // Without a calibration date the text is "No aplica" and no warning is raised.
    EXPECT_EQ(r::textoCalibracion(std::nullopt, FechaHora::local(2025, 1, 1)), QStringLiteral("No aplica"));
    EXPECT_FALSE(r::calibracionProxima(std::nullopt, FechaHora::local(2025, 1, 1)));
}

TEST(ReglasEquiposPropios, FiltroResponsableYFormulario) {
    const std::vector<InventarioEquipoModel> equipos{
        {.codigoInterno = QStringLiteral("H-1"), .nombre = QStringLiteral("Higrómetro"), .categoria = QStringLiteral("Humedad")},
        {.codigoInterno = QStringLiteral("T-1"), .nombre = QStringLiteral("Termómetro"), .categoria = QStringLiteral("Temperatura"),
         .serial = QStringLiteral("SX9")},
        {.codigoInterno = QStringLiteral("H-2"), .nombre = QStringLiteral("Otro"), .categoria = QStringLiteral("humedad")},
    };
    // The category must match exactly, case included, so "humedad" (index 2) is left out; "Todas"
    // disables the category filter. The search is trimmed and case-insensitive over category and
    // serial, so "humedad" as a search finds indices 0 and 2.
    EXPECT_EQ(r::filtrar(equipos, QStringLiteral("Humedad"), QString()), (std::vector<std::size_t>{0}));
    EXPECT_EQ(r::filtrar(equipos, QStringLiteral("Todas"), QStringLiteral("  TEMPERA ")), (std::vector<std::size_t>{1}));
    EXPECT_EQ(r::filtrar(equipos, QStringLiteral("Todas"), QStringLiteral("sx9")), (std::vector<std::size_t>{1}));
    EXPECT_EQ(r::filtrar(equipos, QStringLiteral("Todas"), QStringLiteral("humedad")), (std::vector<std::size_t>{0, 2}));

    UserModel ana;
    ana.id = QStringLiteral("u1");
    ana.nombre = QStringLiteral("Ana");
    ana.rol = UserRole::tecnico;
    // A copy of ana with another id and the gerencia role, used to show that role is excluded from
    // the candidates.
    UserModel gerente = ana;
    gerente.id = QStringLiteral("u2");
    gerente.rol = UserRole::gerencia;
    // No id gives "Sin asignar", a known id gives the user's name, and an unknown id is shown as
    // the id itself.
    EXPECT_EQ(r::nombreResponsable(std::nullopt, {ana}), QStringLiteral("Sin asignar"));
    EXPECT_EQ(r::nombreResponsable(QStringLiteral("u1"), {ana}), QStringLiteral("Ana"));
    EXPECT_EQ(r::nombreResponsable(QStringLiteral("u404"), {ana}), QStringLiteral("u404"));
    // Only the technician remains; the label is the name followed by the role's identifier in
    // parentheses.
    const auto candidatos = r::candidatosResponsable({gerente, ana});
    ASSERT_EQ(candidatos.size(), 1u);
    EXPECT_EQ(candidatos.front().second, QStringLiteral("Ana (tecnico)"));

    // Each case expects either the parsed quantity or the error text that validarFormulario
    // returns.
    struct CasoForm {
        const char* codigo;
        const char* nombre;
        const char* cantidad;
        std::variant<std::int64_t, QString> esperado;
    };
    const QString obligatorio = QStringLiteral("Código y nombre son obligatorios.");
    const QString cantidad = QStringLiteral("La cantidad debe ser mayor que cero.");
    // Blank code or name is reported before the quantity is looked at: the first case has quantity
    // 0 yet gets the "obligatorio" message. Quantity must be a whole number above zero after
    // trimming, so " 7 " gives 7 and "2.5" fails.
    const CasoForm casos[] = {
        {"  ", "Balanza", "0", obligatorio}, {"C", " ", "2", obligatorio}, {"C", "N", "0", cantidad},
        {"C", "N", "dos", cantidad},         {"C", "N", "", cantidad},     {"C", "N", "2.5", cantidad},
        {"C", "N", " 7 ", std::int64_t{7}},
    };
    for (const CasoForm& c : casos) {
        EXPECT_EQ(r::validarFormulario(QString::fromUtf8(c.codigo), QString::fromUtf8(c.nombre), QString::fromUtf8(c.cantidad)),
                  c.esperado)
            << c.codigo << "|" << c.nombre << "|" << c.cantidad;
    }
    // Initial dates outside the selector's range become the bound: 1990 gives 1 January 2000 and
    // 2150 gives 1 January 2100. With no date, the given today is used.
    EXPECT_EQ(r::inicioSelectorCalibracion(QDate(1990, 5, 1), QDate(2025, 1, 1)), QDate(2000, 1, 1));
    EXPECT_EQ(r::inicioSelectorCalibracion(QDate(2150, 5, 1), QDate(2025, 1, 1)), QDate(2100, 1, 1));
    EXPECT_EQ(r::inicioSelectorCalibracion(std::nullopt, QDate(2025, 1, 1)), QDate(2025, 1, 1));
}

}  // namespace
