// The engine over the templates. Calculated rows are compared as text (see apoyo_certificados.h):
// reals in their shortest exact form, typed texts in double quotes. Figures worked by hand in
// the comments.

#include "apoyo_certificados.h"

#include "certificados/calculos_metrologicos.h"
#include "certificados/motor_certificados.h"

#include <gtest/gtest.h>

#include <atomic>

namespace korvan {
namespace {

using pruebas::filasMostradas;
using pruebas::filasNuevas;
using pruebas::generalCompleto;
using pruebas::mostrar;
using pruebas::plantilla;

// Shortcut for tests that name one template by its code: the template comes from the shared test
// support, and the general fields and tables go to the engine unchanged.
ResultadoCertificado calcular(const char* codigo, const MapaTextos& general, const TablasTexto& tablas) {
    return MotorCertificados::calcular(plantilla(codigo), general, tablas);
}

// Builds the expected lists from UTF-8 literals so that accented labels such as "Resolución" and
// the dash in table titles equal the QString values the engine returns; the order is kept, and the
// comparisons with faltantes depend on it.
QStringList textos(std::initializer_list<const char*> lista) {
    QStringList resultado;
    for (const char* texto : lista) resultado << QString::fromUtf8(texto);
    return resultado;
}

// The missing list names the required general fields first, in the template's order, and then the
// tables that are short of rows.
TEST(MotorCertificados, PesajeVacioListaLoQueFaltaEnOrden) {
    // Nothing typed: a blank client counts as missing; only the eccentricity rows count as rows
    // (their positions are preset).
    const auto resultado = calcular("pesaje_2026", MapaTextos{{"cliente", "   "}}, filasNuevas(plantilla("pesaje_2026")));
    // "Cliente" is listed although a value was given, because three spaces count as blank. The
    // eccentricity table has no row message because its five preset positions already count as
    // rows.
    EXPECT_EQ(resultado.faltantes,
              textos({"Cliente", "Instrumento", "Serial", "Resolución / División", "Fecha de calibración",
                      "N.º de etiqueta / sello", "Carga de repetibilidad", "Carga de excentricidad", "Elaboró / Calibró", "Aprobó",
                      "Al menos 2 fila(s) en \"Prueba de repetibilidad\"",
                      "Al menos 1 fila(s) en \"Prueba de errores de indicación\""}));
    // filasNuevas leaves repeatability with no rows, so nothing is shown for it.
    EXPECT_EQ(filasMostradas(resultado, "repetibilidad"), QStringList());
    // Each preset eccentricity row shows only its typed position, in quotes because it is text.
    // There is no load and no indication, so no calculated column is added.
    EXPECT_EQ(filasMostradas(resultado, "excentricidad"),
              textos({R"(posicion="1")", R"(posicion="2")", R"(posicion="3")", R"(posicion="4")", R"(posicion="5")"}));
    EXPECT_EQ(filasMostradas(resultado, "errores_indicacion"), QStringList());
}

// A new certificate of every template, with the general fields filled: preset default rows count
// as rows, empty ones do not.
TEST(MotorCertificados, CertificadoNuevoDeCadaPlantilla) {
    // Each template code is paired with the row messages expected when every general field is
    // filled. An empty list means the preset rows already meet the template's minimums.
    const std::pair<const char*, QStringList> casos[] = {
        {"pesaje_2026",
         textos({"Al menos 2 fila(s) en \"Prueba de repetibilidad\"", "Al menos 1 fila(s) en \"Prueba de errores de indicación\""})},
        {"pesaje",
         textos({"Al menos 2 fila(s) en \"Prueba de repetibilidad\"", "Al menos 1 fila(s) en \"Prueba de errores de indicación\""})},
        {"masas_patron", {}},
        {"pie_de_rey", {}},
        {"cloro_libre", {}},
        {"servicio", {}},
        {"penetrometro", {}},
        {"phmetro", {}},
        {"refractometro", {}},
        {"termohigrometro", textos({"Al menos 1 fila(s) en \"Resultados de calibración — Temperatura [°C]\""})},
        {"termometro_punzon", textos({"Al menos 1 fila(s) en \"Resultados de calibración — Temperatura [°C]\""})},
        {"termometro_infrarrojo", textos({"Al menos 1 fila(s) en \"Termómetro digital infrarrojo\""})},
    };
    // Every template gets both loads. Templates that have no such fields must still report only
    // their row messages, so extra general keys add nothing to faltantes.
    for (const auto& [codigo, faltantes] : casos) {
        const PlantillaCertificado& p = plantilla(codigo);
        const auto resultado = MotorCertificados::calcular(
            p, generalCompleto({{"carga_repetibilidad", "100"}, {"carga_excentricidad", "100"}}), filasNuevas(p));
        EXPECT_EQ(resultado.faltantes, faltantes) << codigo;
        // One entry per table of the template, in its order.
        QStringList claves;
        // The result keys are compared with the template's table keys as ordered lists, so a
        // dropped, added or reordered table fails the test.
        for (const auto& [clave, filas] : resultado.tablas) claves << clave;
        QStringList esperadas;
        for (const TablaDef& tabla : p.tablas) esperadas << tabla.clave;
        EXPECT_EQ(claves, esperadas) << codigo;
    }
}

// Blank rows are neither counted nor shown, and a table the template does not define is not in the
// result.
TEST(MotorCertificados, FilasEnBlancoNoCuentanYUnaTablaAjenaSeIgnora) {
    const MapaTextos general = generalCompleto({{"carga_repetibilidad", "100"}, {"carga_excentricidad", "100"}});
    // One cell of whitespace and one empty cell: a row whose cells are all blank is treated as no
    // row.
    const MapaTextos blanca{{"indicacion", "  "}, {"error", ""}};
    // Three repeatability rows (blank, one reading, empty map), of which only the middle one
    // counts. "otra" is not a table of the pesaje template.
    TablasTexto tablas{{"repetibilidad", {blanca, {{"indicacion", "100.1"}}, {}}},
                       {"excentricidad", {{{"posicion", "1"}}}},
                       {"errores_indicacion", {{{"patron", "50"}, {"indicacion", "50"}}}},
                       {"otra", {{{"indicacion", "1"}}}}};
    auto resultado = calcular("pesaje", general, tablas);
    // One reading is not enough for repeatability, and gives no standard deviation.
    EXPECT_EQ(resultado.faltantes, textos({"Al menos 2 fila(s) en \"Prueba de repetibilidad\""}));
    // Only one row is shown although three were given, so blank rows are dropped from the output
    // as well as from the count.
    EXPECT_EQ(filasMostradas(resultado, "repetibilidad").size(), 1);
    // A standard deviation needs at least two readings. With one, the summary still has the key,
    // shown as nada.
    EXPECT_EQ(mostrar(*resultado.resumen.buscar(u"desviacion_estandar")), QStringLiteral("nada"));
    EXPECT_FALSE(resultado.tablas.contiene(u"otra"));

    // A second reading is added with a decimal comma, "99,9". It is accepted as a number, which
    // brings repeatability up to the two rows it needs.
    tablas.poner(QStringLiteral("repetibilidad"), {blanca, {{"indicacion", "100.1"}}, {{"indicacion", "99,9"}}});
    resultado = calcular("pesaje", general, tablas);
    EXPECT_EQ(resultado.faltantes, QStringList());
}

// Shows what happens when a row already holds a value under a key the engine calculates itself.
TEST(MotorCertificados, CeldaTecleadaConClaveCalculada) {
    // A stale "error" typed or kept in the row: replaced in place by the new calculation; kept as
    // typed (a text, left out of the summary) when the calculation has nothing to give.
    const TablasTexto tablas{{"repetibilidad", {{{"indicacion", "100.1"}, {"error", "0.5"}}, {{"error", "0.5"}}}}};
    // With load 100, 100.1 − 100 rounds to 0.1. That real takes the place of the typed "0.5" right
    // after indicacion. There is no EMP here, so the judgement columns are nada.
    auto resultado = calcular("pesaje_2026", generalCompleto({{"carga_repetibilidad", "100"}}), tablas);
    EXPECT_EQ(filasMostradas(resultado, "repetibilidad"),
              textos({R"(indicacion="100.1" error=0.1 aceptable=nada _conforme=nada)", R"(error="0.5")"}));
    // The maximum is 0.1. The second row's "0.5" stayed text, so it is not counted; if it were,
    // the maximum would be 0.5.
    EXPECT_EQ(mostrar(*resultado.resumen.buscar(u"error_maximo")), QStringLiteral("0.1"));

    // Without a load no error can be calculated, so both typed errors stay as text and the summary
    // has no maximum.
    resultado = calcular("pesaje_2026", generalCompleto(), tablas);  // no load: nothing calculated
    EXPECT_EQ(filasMostradas(resultado, "repetibilidad"), textos({R"(indicacion="100.1" error="0.5")", R"(error="0.5")"}));
    EXPECT_EQ(mostrar(*resultado.resumen.buscar(u"error_maximo")), QStringLiteral("nada"));
}

TEST(MotorCertificados, Pesaje) {
    // Load 100, EMP 0.2, resolution "0,1" (1 decimal):
    //   100.1 - 100 = 0.0999999999999943 -> 0.1, within 0.2: "SI"
    //    99.7 - 100 = -0.2999999999999972 -> -0.3, beyond 0.2: "NO"
    //   mean 99.9, s = sqrt((0.2² + 0.2²) / 1) = 0.2828... -> 2 decimals: 0.28
    // Eccentricity at 50: 50.1 -> 0.1 "SI"; indication error 20.2 against 20 -> 0.2 "SI" (the limit
    // itself). Largest error of the three tables: -0.3; one "NO" makes the certificate fail.
    const MapaTextos general =
        generalCompleto({{"carga_repetibilidad", "100"}, {"carga_excentricidad", "50"}, {"emp", "0.2"}, {"resolucion", "0,1"}});
    // Repeatability gets one reading inside the EMP and one outside it. Eccentricity gets one row
    // with a reading and one with only its position. Indication error gets one reading exactly at
    // the limit.
    const TablasTexto tablas{{"repetibilidad", {{{"indicacion", "100.1"}}, {{"indicacion", "99.7"}}}},
                             {"excentricidad", {{{"posicion", "1"}, {"indicacion", "50.1"}}, {{"posicion", "2"}}}},
                             {"errores_indicacion", {{{"patron", "20"}, {"indicacion", "20.2"}}}}};
    const auto resultado = calcular("pesaje_2026", general, tablas);
    // Errors are reals (no quotes), the verdict is the text "SI" or "NO", and _conforme is the
    // matching boolean.
    EXPECT_EQ(filasMostradas(resultado, "repetibilidad"),
              textos({R"(indicacion="100.1" error=0.1 aceptable="SI" _conforme=true)",
                      R"(indicacion="99.7" error=-0.3 aceptable="NO" _conforme=false)"}));
    // Position 2 has no indication, so it keeps only its typed cell and gets no calculated
    // columns.
    EXPECT_EQ(filasMostradas(resultado, "excentricidad"),
              textos({R"(posicion="1" indicacion="50.1" error=0.1 aceptable="SI" _conforme=true)", R"(posicion="2")"}));
    // 20.2 − 20 rounds to 0.2, equal to the EMP of 0.2. The expected "SI" shows the limit counts
    // as acceptable.
    EXPECT_EQ(filasMostradas(resultado, "errores_indicacion"),
              textos({R"(patron="20" indicacion="20.2" error=0.2 aceptable="SI" _conforme=true)"}));
    // The summary keys come in a fixed order. error_maximo keeps its sign (−0.3, the largest in
    // magnitude), and the deviation is rounded to 2 decimals.
    EXPECT_EQ(mostrar(resultado.resumen),
              QStringLiteral("error_maximo=-0.3 conforme=false desviacion_estandar=0.28 error_max_excentricidad=0.1 "
                             "error_max_indicacion=0.2"));
    // One "NO" row is enough to make the whole certificate non-conforming.
    EXPECT_EQ(resultado.conforme(), false);
    EXPECT_EQ(resultado.faltantes, QStringList());
    // The pesaje_2026 number is built from the filled general fields. Its pattern differs from the
    // pesaje number in ToMapSinClavesInternas.
    EXPECT_EQ(resultado.numero, QStringLiteral("P20250314 - 57"));
}

TEST(MotorCertificados, PesajeCargaYEmp) {
    struct Caso {
        const char* carga;
        const char* emp;
        const char* indicacion;
        const char* fila;
    };
    // Each case is one repeatability reading with a given load and EMP, plus the single row
    // expected back.
    const Caso casos[] = {
        // No load: nothing calculated. A load without EMP: an error, no judgement.
        {"", "0.2", "100.1", R"(indicacion="100.1")"},
        {"100", "", "100.1", R"(indicacion="100.1" error=0.1 aceptable=nada _conforme=nada)"},
        // 99.9 - 100 = -0.09999999999999432 -> -0.1, exactly the limit: "SI".
        {"100", "0.1", "99.9", R"(indicacion="99.9" error=-0.1 aceptable="SI" _conforme=true)"},
        // An error beyond the range of a real is no error, and not acceptable.
        {"1e308", "0.1", "-1e308", R"(indicacion="-1e308" error=nada aceptable="NO" _conforme=false)"},
    };
    // Only the load and the EMP change between cases. The rest comes from generalCompleto.
    for (const Caso& caso : casos) {
        const auto resultado = calcular("pesaje",
                                        generalCompleto({{"carga_repetibilidad", caso.carga}, {"emp", caso.emp}}),
                                        TablasTexto{{"repetibilidad", {{{"indicacion", caso.indicacion}}}}});
        // The stream arguments label a failure with the load and the EMP.
        EXPECT_EQ(filasMostradas(resultado, "repetibilidad"), textos({caso.fila})) << caso.carga << " " << caso.emp;
    }
}

// The number of decimals taken from the resolution text decides how the error is rounded.
TEST(MotorCertificados, DecimalesDeLaResolucion) {
    // 100.123 - 100 = 0.12300000000000466.
    const std::pair<const char*, const char*> casos[] = {{"0,01 g", "0.12"}, {"", "0.123"}, {"1 g", "0"}, {"0,0001", "0.123"}};
    // "0,01 g" gives 2 decimals, so 0.12. "1 g" gives 0 decimals, so 0. "0,0001" gives 4 decimals,
    // 0.1230, which shows as 0.123. An empty resolution shows 0.123 too, not the raw
    // 0.12300000000000466.
    for (const auto& [resolucion, error] : casos) {
        const auto resultado = calcular("pesaje",
                                        generalCompleto({{"carga_repetibilidad", "100"}, {"resolucion", resolucion}}),
                                        TablasTexto{{"repetibilidad", {{{"indicacion", "100.123"}}}}});
        // Reads the error cell of the first repeatability row directly, since only one row was
        // given.
        const ValorCalculado* valor = resultado.tablas.buscar(u"repetibilidad")->front().buscar(u"error");
        EXPECT_EQ(mostrar(*valor), QString::fromUtf8(error)) << resolucion;
    }
}

// Each mass row is judged against its own emp_mg, not a general EMP.
TEST(MotorCertificados, MasasPatron) {
    // Resolution "0,01" (2 decimals for the summary's error). 20 g, deviation -0.15 mg against
    // 0.25 mg: "SI". 50 g, +0.4 against 0.25: "NO". 100 g, -5 without limit: no judgement, but
    // its deviation still counts for the largest error. 200 g without deviation: nothing. A
    // deviation that prints as 0.000 takes "+", never "− 0.000".
    const TablasTexto tablas{{"masas",
                              {{{"nominal_g", "20"}, {"desviacion_mg", "-0,15"}, {"emp_mg", "0,25"}},
                               {{"nominal_g", "50"}, {"desviacion_mg", "0.4"}, {"emp_mg", "0.25"}},
                               {{"nominal_g", "100"}, {"desviacion_mg", "-5"}},
                               {{"nominal_g", "200"}},
                               {{"nominal_g", "10"}, {"desviacion_mg", "-0.0001"}, {"emp_mg", "0.1"}}}}};
    // Only the resolution is given in the general fields. Loads and EMP play no part in this
    // template.
    const auto resultado = calcular("masas_patron", generalCompleto({{"resolucion", "0,01"}}), tablas);
    // masa_convencional is the nominal in grams plus the deviation to 3 decimals, with U+2212 for
    // a negative sign. −0.0001 prints as 0.000 and so takes "+". The error is the deviation
    // itself.
    EXPECT_EQ(filasMostradas(resultado, "masas"),
              textos({R"(nominal_g="20" desviacion_mg="-0,15" emp_mg="0,25" masa_convencional="20 g − 0.150 mg" error=-0.15 conforme="SI" _conforme=true)",
                      R"(nominal_g="50" desviacion_mg="0.4" emp_mg="0.25" masa_convencional="50 g + 0.400 mg" error=0.4 conforme="NO" _conforme=false)",
                      R"(nominal_g="100" desviacion_mg="-5" masa_convencional="100 g − 5.000 mg" error=-5 conforme=nada _conforme=nada)",
                      R"(nominal_g="200")",
                      R"(nominal_g="10" desviacion_mg="-0.0001" emp_mg="0.1" masa_convencional="10 g + 0.000 mg" error=-0.0001 conforme="SI" _conforme=true)"}));
    // error_maximo is −5, from the unjudged 100 g row, because it is the largest in magnitude.
    // conforme is false because of the 50 g row. This template's summary has only these two keys.
    EXPECT_EQ(mostrar(resultado.resumen), QStringLiteral("error_maximo=-5 conforme=false"));
    // The masas_patron number has its own prefix and no spaces.
    EXPECT_EQ(resultado.numero, QStringLiteral("M250314-57"));
}

// The nominal keeps its decimals below 1 g: "0,5" becomes 0.5, "0.001" stays 0.001. From 1 g up it
// is printed as whole grams.
TEST(MotorCertificados, MasaConvencionalConSuValorNominal) {
    // Below 1 g the nominal keeps its own decimals (sets go down to 1 mg); from 1 g up, whole grams.
    const std::pair<const char*, const char*> casos[] = {
        {"0,5", "0.5 g + 0.012 mg"}, {"0.001", "0.001 g + 0.012 mg"}, {"0.05", "0.05 g + 0.012 mg"},
        {"1", "1 g + 0.012 mg"},     {"20", "20 g + 0.012 mg"},       {"500", "500 g + 0.012 mg"},
    };
    // Each case is a single mass with a deviation of +0.012 mg. Only the nominal changes.
    for (const auto& [nominal, masa] : casos) {
        const TablasTexto tablas{{"masas", {{{"nominal_g", nominal}, {"desviacion_mg", "0.012"}}}}};
        const auto resultado = calcular("masas_patron", generalCompleto(), tablas);
        const ValorCalculado* valor = resultado.tablas.buscar(u"masas")->front().buscar(u"masa_convencional");
        // ASSERT ends this iteration before the pointer below is dereferenced.
        ASSERT_NE(valor, nullptr) << nominal;
        // The expected text is wrapped in double quotes because mostrar quotes text values.
        EXPECT_EQ(mostrar(*valor), u'"' + QString::fromUtf8(masa) + u'"') << nominal;
    }
    // A negative deviation on a milligram mass.
    const auto miligramo = calcular("masas_patron", generalCompleto(),
                                    TablasTexto{{"masas", {{{"nominal_g", "0.001"}, {"desviacion_mg", "-0.002"}}}}});
    // A negative deviation takes U+2212, not the ASCII hyphen, even on a 1 mg nominal.
    EXPECT_EQ(mostrar(*miligramo.tablas.buscar(u"masas")->front().buscar(u"masa_convencional")),
              QStringLiteral("\"0.001 g \u2212 0.002 mg\""));
}

// When errors of equal magnitude have opposite signs, the largest error found is the first one.
TEST(MotorCertificados, ErroresIgualesDeSignoContrarioDejanElPrimero) {
    // Repeatability 100.3 against 100: +0.3; indication 49.7 against 50: -0.3. Equal magnitudes:
    // the first table's error is the largest one found.
    const MapaTextos general = generalCompleto({{"carga_repetibilidad", "100"}, {"carga_excentricidad", "50"}});
    const TablasTexto tablas{{"repetibilidad", {{{"indicacion", "100.3"}}, {{"indicacion", "100"}}}},
                             {"excentricidad", {{{"posicion", "1"}, {"indicacion", "50.1"}}}},
                             {"errores_indicacion", {{{"patron", "50"}, {"indicacion", "49.7"}}}}};
    // Repeatability is checked first. Its +0.3 is met before the indication table's −0.3.
    const auto resultado = calcular("pesaje_2026", general, tablas);
    // The overall maximum keeps +0.3 from repeatability, so the tie does not replace the first
    // error found.
    EXPECT_EQ(mostrar(*resultado.resumen.buscar(u"error_maximo")), QStringLiteral("0.3"));
    // The indication table's own maximum is still its −0.3.
    EXPECT_EQ(mostrar(*resultado.resumen.buscar(u"error_max_indicacion")), QStringLiteral("-0.3"));
}

// The summary's conformity is built only from the rows that could be judged.
TEST(MotorCertificados, ConformidadDelResumen) {
    // Each mass has its own limit, so rows may be judged or not: unjudged rows are ignored.
    const MapaTextos si{{"nominal_g", "10"}, {"desviacion_mg", "0.1"}, {"emp_mg", "0.2"}};
    const MapaTextos no{{"nominal_g", "10"}, {"desviacion_mg", "0.3"}, {"emp_mg", "0.2"}};
    const MapaTextos sinLimite{{"nominal_g", "10"}, {"desviacion_mg", "0.3"}};
    // si: 0.1 within 0.2. no: 0.3 beyond 0.2. sinLimite has no emp_mg. Mixing judged and unjudged
    // rows gives the verdict of the judged rows. Only unjudged rows give no verdict at all
    // (nullopt).
    const std::pair<std::vector<MapaTextos>, std::optional<bool>> casos[] = {
        {{si, sinLimite, si}, true},
        {{si, no}, false},
        {{sinLimite, sinLimite}, std::nullopt},
    };
    for (const auto& [filas, conforme] : casos) {
        // conforme() is compared as std::optional<bool>, so nullopt is a result in its own right,
        // not false.
        EXPECT_EQ(calcular("masas_patron", generalCompleto(), TablasTexto{{"masas", filas}}).conforme(), conforme);
    }
}

// One tolerance applies to every row, whatever its unit.
TEST(MotorCertificados, PieDeReyUnaToleranciaParaMmEIn) {
    // Tolerance 0.05, resolution "0,01": 10.02 - 10 -> 0.02 (mm), 1.01 - 1 -> 0.01 (in): both
    // within; a third row 25.08 - 25 -> 0.08 beyond it turns the summary false. No result column.
    const MapaTextos general = generalCompleto({{"tolerancia", "0.05"}, {"resolucion", "0,01"}});
    // 10.02 − 10 = 0.02 (mm) and 1.01 − 1 = 0.01 (in), both within 0.05.
    std::vector<MapaTextos> filas{{{"unidad", "mm"}, {"patron", "10"}, {"instrumento", "10.02"}},
                                  {{"unidad", "in"}, {"patron", "1"}, {"instrumento", "1.01"}}};
    auto resultado = calcular("pie_de_rey", general, TablasTexto{{"mediciones", filas}});
    // pie_de_rey has no verdict column. The judgement appears only in _conforme.
    EXPECT_EQ(filasMostradas(resultado, "mediciones"),
              textos({R"(unidad="mm" patron="10" instrumento="10.02" error=0.02 _conforme=true)",
                      R"(unidad="in" patron="1" instrumento="1.01" error=0.01 _conforme=true)"}));
    EXPECT_EQ(mostrar(resultado.resumen), QStringLiteral("error_maximo=0.02 conforme=true"));

    // 25.08 − 25 rounds to 0.08, beyond 0.05. It becomes the maximum and makes the summary false.
    filas.push_back({{"unidad", "mm"}, {"patron", "25"}, {"instrumento", "25.08"}});
    resultado = calcular("pie_de_rey", general, TablasTexto{{"mediciones", filas}});
    EXPECT_EQ(mostrar(resultado.resumen), QStringLiteral("error_maximo=0.08 conforme=false"));
}

// Five templates share the "mediciones" table of patron and instrumento. They differ in which
// extra column they add: a textual result, a correction, or none.
TEST(MotorCertificados, ComparacionesConResultadoOCorreccion) {
    struct Caso {
        const char* codigo;
        const char* resolucion;
        const char* tolerancia;
        const char* patron;
        const char* instrumento;
        const char* fila;
        const char* resumen;
    };
    // Each case gives the resolution, the tolerance, one reading pair, and the expected row and
    // summary.
    const Caso casos[] = {
        // 1.15 - 1 = 0.1499999999999999 -> 0.15 beyond 0.1.
        {"cloro_libre", "0,01", "0.1", "1", "1.15", R"(patron="1" instrumento="1.15" error=0.15 resultado="No aprobado" _conforme=false)",
         "error_maximo=0.15 conforme=false"},
        {"cloro_libre", "0,01", "", "1", "1.15", R"(patron="1" instrumento="1.15" error=0.15 resultado="Verificar" _conforme=nada)",
         "error_maximo=0.15 conforme=nada"},
        // A preset reference without reading: nothing calculated, nothing in the summary.
        {"cloro_libre", "0,01", "0.1", "2.5", "", R"(patron="2.5" instrumento="")", "error_maximo=nada conforme=nada"},
        // 10.4 - 10 = 0.40000000000000036 -> 0.4; correction 10 - 10.4 -> -0.4.
        {"penetrometro", "0,1", "", "10", "10.4", R"(patron="10" instrumento="10.4" error=0.4 correccion=-0.4 _conforme=nada)",
         "error_maximo=0.4 conforme=nada"},
        // 7.05 - 7.01 = 0.04000000000000003 -> 0.04 within 0.05.
        {"phmetro", "0,01", "0.05", "7.01", "7.05", R"(patron="7.01" instrumento="7.05" error=0.04 resultado="Aprobado" _conforme=true)",
         "error_maximo=0.04 conforme=true"},
        // 50.3 - 50 = 0.29999999999999716 -> 0.3 beyond 0.2.
        {"refractometro", "0,1", "0.2", "50", "50.3", R"(patron="50" instrumento="50.3" error=0.3 resultado="No aprobado" _conforme=false)",
         "error_maximo=0.3 conforme=false"},
        // No result column, still judged: 37.8 - 37 = 0.7999999999999972 -> 0.8 beyond 0.5.
        {"termometro_infrarrojo", "0,1", "0.5", "37", "37.8", R"(patron="37" instrumento="37.8" error=0.8 _conforme=false)",
         "error_maximo=0.8 conforme=false"},
    };
    // Every case is calculated with a fresh general map, so no tolerance or resolution carries
    // over between cases.
    for (const Caso& caso : casos) {
        const auto resultado =
            calcular(caso.codigo, generalCompleto({{"resolucion", caso.resolucion}, {"tolerancia", caso.tolerancia}}),
                     TablasTexto{{"mediciones", {{{"patron", caso.patron}, {"instrumento", caso.instrumento}}}}});
        // SCOPED_TRACE adds the template code to any failure reported later in this iteration.
        SCOPED_TRACE(caso.codigo);
        EXPECT_EQ(filasMostradas(resultado, "mediciones"), textos({caso.fila}));
        EXPECT_EQ(mostrar(resultado.resumen), QString::fromUtf8(caso.resumen));
    }
}

// The service template has a required text field, a preset activity table, and no summary or
// verdict.
TEST(MotorCertificados, ServicioSinResumen) {
    const PlantillaCertificado& servicio = plantilla("servicio");
    // filasNuevas fills the preset activities, so the table meets its row minimum without typing.
    TablasTexto tablas = filasNuevas(servicio);
    // A single space in tipo_servicio counts as blank.
    auto resultado = MotorCertificados::calcular(servicio, generalCompleto({{"tipo_servicio", " "}}), tablas);
    // The activities are preset, so the table has its rows; the service type is required.
    EXPECT_EQ(resultado.faltantes, textos({"Tipo de servicio"}));
    // Empty summary: the service template calculates nothing.
    EXPECT_TRUE(resultado.resumen.vacio());
    EXPECT_EQ(resultado.conforme(), std::nullopt);
    // The service number has no letter prefix.
    EXPECT_EQ(resultado.numero, QStringLiteral("250314-57"));

    // Replacing the activities keeps typed cells as text, in their order.
    tablas.poner(QStringLiteral("actividades"), {{{"actividad", "Limpieza general"}, {"check", "Ok"}}});
    resultado = MotorCertificados::calcular(servicio, generalCompleto(), tablas);
    EXPECT_EQ(filasMostradas(resultado, "actividades"), textos({R"(actividad="Limpieza general" check="Ok")"}));
    // toMap gives tablas, resumen (an empty object here) and numero. Row values stay text because
    // nothing is calculated.
    EXPECT_EQ(resultado.toMap().dump(),
              R"({"tablas":{"actividades":[{"actividad":"Limpieza general","check":"Ok"}]},"resumen":{},"numero":"250314-57"})");
}

// A row's reference value is corrected with the general coefficients, a·patron + b. Its error is
// the reading minus that corrected value.
TEST(MotorCertificados, Temperatura) {
    // Resolution "0,01": "corregido" to 4 decimals, "error" to 2.
    //   a = 1.002, b = -0.05, reference 25.00: c = 25.05 - 0.05 = 25 (to 4 decimals 25.0000);
    //     reading 25.10: error = 25.10 - 25 = 0.10.
    //   b = -0.15: c = 24.9 (24.9000), error = 25.10 - 24.9 = 0.2.
    //   A reference without reading: "corregido" only.
    // Humidity with a = 1, b = 0.5: reference 60 -> 60.5, reading 61 -> 0.5.
    const MapaTextos general = generalCompleto(
        {{"resolucion", "0,01"}, {"coef_temp_a", "1.002"}, {"coef_temp_b", "-0.05"}, {"coef_hum_a", "1"}, {"coef_hum_b", "0.5"}});
    // Temperature has a full row and a reference without a reading. Humidity has one full row.
    const TablasTexto tablas{{"temperatura", {{{"patron", "25.00"}, {"ibc", "25.10"}}, {{"patron", "25.00"}}}},
                             {"humedad", {{{"patron", "60"}, {"ibc", "61"}}}}};
    auto resultado = calcular("termohigrometro", general, tablas);
    // Corregido is stored as the real 25 and shown in its shortest form. The reference-only row
    // gets corregido but no error.
    EXPECT_EQ(filasMostradas(resultado, "temperatura"),
              textos({R"(patron="25.00" ibc="25.10" corregido=25 error=0.1 _conforme=nada)", R"(patron="25.00" corregido=25 _conforme=nada)"}));
    const auto& fila = resultado.tablas.buscar(u"temperatura")->front();
    // The stored reals are formatted only on output. Here 4 decimals give "25.0000" and 2 decimals
    // give "0.10".
    EXPECT_EQ(CalculosMetrologicos::formatear(4, *realDe(*fila.buscar(u"corregido"))), QStringLiteral("25.0000"));
    EXPECT_EQ(CalculosMetrologicos::formatear(2, *realDe(*fila.buscar(u"error"))), QStringLiteral("0.10"));
    // Humidity: 1·60 + 0.5 = 60.5, then 61 − 60.5 = 0.5.
    EXPECT_EQ(filasMostradas(resultado, "humedad"), textos({R"(patron="60" ibc="61" corregido=60.5 error=0.5 _conforme=nada)"}));
    // No tolerance field: no conformity.
    EXPECT_EQ(resultado.conforme(), std::nullopt);
    // The maximum is 0.5, from humidity, which is larger than temperature's 0.1. The maximum
    // covers both tables.
    EXPECT_EQ(mostrar(*resultado.resumen.buscar(u"error_maximo")), QStringLiteral("0.5"));

    // Only coef_temp_b changes. 1.002·25 − 0.15 = 24.9, then 25.10 − 24.9 = 0.2.
    MapaTextos otraB = general;
    otraB.poner(QStringLiteral("coef_temp_b"), QStringLiteral("-0.15"));
    resultado = calcular("termohigrometro", otraB, tablas);
    EXPECT_EQ(filasMostradas(resultado, "temperatura").front(), QStringLiteral(R"(patron="25.00" ibc="25.10" corregido=24.9 error=0.2 _conforme=nada)"));

    // Without "a" the reference cannot be corrected: nothing calculated (a = 1 and b = 0 must be typed).
    MapaTextos sinA = general;
    // A blank "a" counts as missing. It does not default to 1.
    sinA.poner(QStringLiteral("coef_temp_a"), QStringLiteral(" "));
    // termometro_punzon has no humidity table, so the given humidity rows are ignored.
    resultado = calcular("termometro_punzon", sinA, tablas);
    EXPECT_EQ(filasMostradas(resultado, "temperatura"), textos({R"(patron="25.00" ibc="25.10")", R"(patron="25.00")"}));
    EXPECT_FALSE(resultado.tablas.contiene(u"humedad"));
}

// With no table rows, the summary comes from the general fields only: corrected extremes and the
// issue and expiry dates.
TEST(MotorCertificados, TemperaturaExtremosYVencimiento) {
    // Always 2 decimals, whatever the resolution (here 0 decimals):
    //   ambient line 1.001·x - 0.2: 30.456 -> 30.286456 -> 30.29; 18 -> 17.818 -> 17.82
    //   humidity line 0.98·x + 1.5: 75 -> 75; 40.333 -> 41.02634 -> 41.03
    const MapaTextos extremos = generalCompleto({{"resolucion", "1 °C"},
                                                 {"coef_amb_a", "1.001"},
                                                 {"coef_amb_b", "-0.2"},
                                                 {"coef_hum_a", "0.98"},
                                                 {"coef_hum_b", "1.5"},
                                                 {"temp_max", "30.456"},
                                                 {"temp_min", "18"},
                                                 {"hum_max", "75"},
                                                 {"hum_min", "40,333"}});
    // Each case is a template code, its general fields, and the whole summary expected as text.
    struct Caso {
        const char* codigo;
        MapaTextos general;
        const char* resumen;
    };
    // sinFecha is extremos without fecha and temp_min, so those two summary keys become nada.
    MapaTextos sinFecha;  // no calibration date, no minimum temperature
    for (const auto& [clave, valor] : extremos) {
        if (clave != u"fecha" && clave != u"temp_min") sinFecha.poner(clave, valor);
    }
    // 2024-01-15 to 2025-01-14 spans 29 February 2024. A date-time keeps its written day,
    // 2025-03-14, for expiry. An unreadable date "ayer" is still shown as the issue date but gives
    // no expiry.
    const Caso casos[] = {
        {"termohigrometro", extremos,
         R"(error_maximo=nada conforme=nada temp_max_corregida=30.29 temp_min_corregida=17.82 hum_max_corregida=75 hum_min_corregida=41.03 fecha_emision="2025-03-14" fecha_vencimiento="2026-03-14")"},
        // A span over 29 February ends one day earlier.
        {"termometro_punzon", generalCompleto({{"fecha", "2024-01-15"}}),
         R"(error_maximo=nada conforme=nada temp_max_corregida=nada temp_min_corregida=nada hum_max_corregida=nada hum_min_corregida=nada fecha_emision="2024-01-15" fecha_vencimiento="2025-01-14")"},
        // A date-time with a zone expires a year after the day as written.
        {"termometro_punzon", generalCompleto({{"fecha", "2025-03-14T23:30:00-05:00"}}),
         R"(error_maximo=nada conforme=nada temp_max_corregida=nada temp_min_corregida=nada hum_max_corregida=nada hum_min_corregida=nada fecha_emision="2025-03-14T23:30:00-05:00" fecha_vencimiento="2026-03-14")"},
        {"termometro_punzon", generalCompleto({{"fecha", "ayer"}}),
         R"(error_maximo=nada conforme=nada temp_max_corregida=nada temp_min_corregida=nada hum_max_corregida=nada hum_min_corregida=nada fecha_emision="ayer" fecha_vencimiento=nada)"},
        // The punch thermometer corrects the humidity extremes too.
        {"termometro_punzon", sinFecha,
         R"(error_maximo=nada conforme=nada temp_max_corregida=30.29 temp_min_corregida=nada hum_max_corregida=75 hum_min_corregida=41.03 fecha_emision=nada fecha_vencimiento=nada)"},
    };
    // Empty tables: error_maximo is always nada here.
    for (const Caso& caso : casos) {
        const auto resultado = calcular(caso.codigo, caso.general, TablasTexto());
        EXPECT_EQ(mostrar(resultado.resumen), QString::fromUtf8(caso.resumen)) << caso.codigo;
        // Neither template has a tolerance, so every case is expected to have no verdict.
        EXPECT_EQ(resultado.conforme(), std::nullopt);
    }
}

// toMap drops keys that begin with an underscore, whether calculated (_conforme) or typed (_nota).
TEST(MotorCertificados, ToMapSinClavesInternas) {
    const MapaTextos general = generalCompleto({{"carga_repetibilidad", "100"}, {"emp", "0.2"}});
    const TablasTexto tablas{{"repetibilidad", {{{"indicacion", "100.1"}}, {{"indicacion", "99.7"}}}},
                             {"errores_indicacion", {{{"patron", "20"}, {"indicacion", "20.2"}, {"_nota", "x"}}}}};
    // The JSON has every template table, even an untouched one such as excentricidad ([]). A
    // summary value with nothing to give becomes null.
    const Json mapa = calcular("pesaje", general, tablas).toMap();
    // Reals are written as JSON numbers and texts as strings. The typed _nota of the indication
    // row is absent from the output.
    EXPECT_EQ(mapa.dump(),
              R"({"tablas":{"repetibilidad":[{"indicacion":"100.1","error":0.1,"aceptable":"SI"},)"
              R"({"indicacion":"99.7","error":-0.3,"aceptable":"NO"}],)"
              R"("excentricidad":[],"errores_indicacion":[{"patron":"20","indicacion":"20.2","error":0.2,"aceptable":"SI"}]},)"
              R"("resumen":{"error_maximo":-0.3,"conforme":false,"desviacion_estandar":0.28,"error_max_excentricidad":null,)"
              R"("error_max_indicacion":0.2},"numero":"P25- 57"})");
}

// Fixes the project's clock for each test and counts how many times it is read.
class MotorCertificadosReloj : public ::testing::Test {
protected:
    // 30 June 2025 at 23:30 in Bogotá (already 1 July in UTC).
    void SetUp() override {
        // The lambda adds one to lecturas on every read, so tests can show when the date comes
        // from the clock.
        reloj::fijar([this] {
            ++lecturas;
            // Local 23:30 on 30 June, so the date taken from the clock is 250630, not the UTC day.
            return FechaHora::local(2025, 6, 30, 23, 30).microsegundosDesdeEpoca();
        });
    }
    // Restores the real clock so tests after this one do not see the fixed instant.
    void TearDown() override { reloj::restablecer(); }
    // Reset to 0 before each case, so each case counts only its own reads.
    std::atomic<int> lecturas{0};
};

// The certificate number joins the template prefix, the date as yymmdd and the seal, with "1" when
// the seal is blank.
TEST_F(MotorCertificadosReloj, NumeroConFechaYSello) {
    struct Caso {
        const char* fecha;  // nullptr: absent
        const char* sello;
        const char* numero;
        int lecturas;
    };
    // Readable dates never read the clock (0). The seal is trimmed, so " 57 " gives 57, and only
    // the date part before "T" is used. "14/03/2025", an empty date or an absent one each read the
    // clock exactly once.
    const Caso casos[] = {
        {"2025-03-14", "  ", "pH250314-1", 0},
        {"2025-03-14", " 57 ", "pH250314-57", 0},
        {"2025-03-14T10:00:00", "57", "pH250314-57", 0},
        // The day as written, whatever the zone after it.
        {"2025-03-14T23:30:00-05:00", "57", "pH250314-57", 0},
        {"2025-03-14T00:30:00+09:00", "57", "pH250314-57", 0},
        {"2025-03-14T23:30:00Z", "57", "pH250314-57", 0},
        // Unreadable or missing: today's local date from the project's clock.
        {"14/03/2025", "57", "pH250630-57", 1},
        {"", "57", "pH250630-57", 1},
        {nullptr, nullptr, "pH250630-1", 1},
    };
    // Each case starts from an empty general map, so only the date and the seal are present.
    for (const Caso& caso : casos) {
        MapaTextos general;
        // A null fecha or sello means the key is not put at all, which is different from an empty
        // text.
        if (caso.fecha) general.poner(QStringLiteral("fecha"), QString::fromUtf8(caso.fecha));
        if (caso.sello) general.poner(QStringLiteral("sello"), QString::fromUtf8(caso.sello));
        // Resets the counter so the check below counts only this case's calculation.
        lecturas = 0;
        EXPECT_EQ(calcular("phmetro", general, TablasTexto()).numero, QString::fromUtf8(caso.numero)) << (caso.fecha ? caso.fecha : "(sin fecha)");
        // A readable date must not touch the clock. An unreadable or missing one must read it
        // exactly once.
        EXPECT_EQ(lecturas, caso.lecturas) << (caso.fecha ? caso.fecha : "(sin fecha)");
    }
    // A blank seal is "1" for the humidity seal too.
    EXPECT_EQ(calcular("termohigrometro", MapaTextos{{"fecha", "2025-03-14"}}, TablasTexto()).numero,
              QStringLiteral("TH250314-1 / HR250314-2"));
}

}  // namespace
}  // namespace korvan
