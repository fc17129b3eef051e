/*
 * Checks the certificate template catalogue from the outside: the order and descriptive texts of
 * the templates, the fields and tables each template gives the form, and the certificate numbers
 * each builds from a date and a seal. Every test reads the same static list through
 * PlantillasCertificado::todas(), porCodigo() or the plantilla helper. A template that is added,
 * removed or moved must therefore be mirrored in each expected table here. The expectations are
 * flattened into strings so that one comparison covers a whole template and a failure prints the
 * full difference.
 */
#include "apoyo_certificados.h"

#include "certificados/plantillas_certificado.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::plantilla;

// Method texts shared by the catalogue rows below. kM2 belongs only to termohigrometro and
// termometro_punzon. Every other template, the service certificate included, carries kM1.
const char* const kM1 = "Por comparación directa contra patrones de referencia.";
const char* const kM2 =
    "Comparación directa con un patrón de referencia en un medio isotermo, aplicando la curva de corrección del certificado "
    "del patrón.";

// Compares the catalogue row by row against the expected table, so both the content and the order
// of todas() are fixed. An index shift shows up as a mismatch on every later row.
TEST(PlantillasCertificado, CatalogoEnOrden) {
    // One expected template, with its fields in the order they are compared below.
    struct Fila {
        const char* codigo;
        const char* nombre;
        const char* formato;
        const char* titulo;
        const char* instrumento;
        const char* magnitud;
        const char* metodo;
        bool acreditado;
    };
    // Templates 2, 3, 9 and 11 carry an em dash in their titles, the others a hyphen.
    const Fila catalogo[] = {
        {"pesaje_2026", "Calibración de pesaje 2026", "AC-005-2025", "CERTIFICADO DE CALIBRACIÓN - INSTRUMENTO DE PESAJE",
         "Balanza", "Masa", kM1, true},
        {"pesaje", "Ajuste y verificación de pesaje", "AC-004-2024",
         "PROTOCOLO DE AJUSTE Y VERIFICACIÓN — INSTRUMENTO DE PESAJE", "Báscula", "Masa", kM1, true},
        {"masas_patron", "Calibración de masas patrón", "AC-003-2023", "CERTIFICADO DE CALIBRACIÓN — JUEGO DE MASAS PATRÓN",
         "Juego de masas patrón", "Masa", kM1, true},
        {"pie_de_rey", "Calibrador pie de rey", "AC-002-2021",
         "PROTOCOLO DE CALIBRACIÓN POR COMPARACIÓN - CALIBRADOR PIE DE REY", "Calibrador pie de rey", "Longitud", kM1, true},
        {"cloro_libre", "Medidor de cloro libre", "AC-003-2019", "RESULTADOS DE CALIBRACIÓN - MEDIDOR DE CLORO LIBRE",
         "Medidor de cloro libre", "Concentración (ppm)", kM1, true},
        {"servicio", "Certificado de servicio (generador)", "LXD-010-2024", "CERTIFICADO DE SERVICIO", "Equipo", "No aplica",
         kM1, false},
        {"penetrometro", "Penetrómetro", "AC-002-2020", "PROTOCOLO DE AJUSTE POR COMPARACIÓN - PENETRÓMETRO", "Penetrómetro",
         "Presión (kg/cm²)", kM1, true},
        {"phmetro", "Medidor de pH", "AC-003-2019", "PROTOCOLO DE AJUSTE POR COMPARACIÓN - MEDIDOR DE pH", "Medidor de pH", "pH",
         kM1, true},
        {"refractometro", "Refractómetro", "AC-003-2019", "PROTOCOLO DE CALIBRACIÓN POR COMPARACIÓN — REFRACTÓMETRO",
         "Refractómetro", "%Brix", kM1, true},
        {"termohigrometro", "Termohigrómetro (temperatura y humedad)", "LXD-002-2023",
         "CERTIFICADO DE CALIBRACIÓN - CALIBRATION CERTIFICATE", "Termohigrómetro digital", "Temperatura y humedad", kM2, true},
        {"termometro_punzon", "Termómetro de punzón", "LXD-002-2023", "CERTIFICADO DE CALIBRACIÓN — CALIBRATION CERTIFICATE",
         "Termómetro de punzón digital", "Temperatura", kM2, true},
        {"termometro_infrarrojo", "Termómetro infrarrojo", "AC-001-2023",
         "PROTOCOLO DE CALIBRACIÓN POR COMPARACIÓN - TERMÓMETRO DIGITAL INFRARROJO", "Termómetro infrarrojo", "Temperatura", kM1,
         true},
    };
    // The reference is held, not a copy, and the loop indexes it in step with catalogo.
    const auto& todas = PlantillasCertificado::todas();
    // ASSERT rather than EXPECT, because with a different count the loop below would index past
    // the end of catalogo.
    ASSERT_EQ(todas.size(), std::size(catalogo));
    for (std::size_t i = 0; i < todas.size(); ++i) {
        const PlantillaCertificado& p = todas[i];
        const Fila& fila = catalogo[i];
        // Labels every failure in this pass with the template's code, since the rows are otherwise
        // hard to tell apart in the output.
        SCOPED_TRACE(fila.codigo);
        // The literals are UTF-8, with accents, dashes and symbols, so they are converted with
        // fromUtf8 before being compared with the template's QString fields.
        EXPECT_EQ(p.codigo, QString::fromUtf8(fila.codigo));
        EXPECT_EQ(p.nombre, QString::fromUtf8(fila.nombre));
        EXPECT_EQ(p.formato, QString::fromUtf8(fila.formato));
        EXPECT_EQ(p.titulo, QString::fromUtf8(fila.titulo));
        EXPECT_EQ(p.instrumento, QString::fromUtf8(fila.instrumento));
        EXPECT_EQ(p.magnitud, QString::fromUtf8(fila.magnitud));
        EXPECT_EQ(p.metodo, QString::fromUtf8(fila.metodo));
        EXPECT_EQ(p.acreditado, fila.acreditado);
        // Every template but the service certificate has a summary rule.
        EXPECT_EQ(static_cast<bool>(p.resumen), fila.acreditado);
    }
}

// porCodigo returns a pointer into the list that todas() returns, so identity with the element is
// what is checked. The match is exact: a capitalised code, a trailing space or an empty code each
// give nullptr. Index 1 is pesaje, and 11 is the last template, termometro_infrarrojo.
TEST(PlantillasCertificado, PorCodigoExacto) {
    EXPECT_EQ(PlantillasCertificado::porCodigo(u"pesaje"), &PlantillasCertificado::todas()[1]);
    EXPECT_EQ(PlantillasCertificado::porCodigo(u"termometro_infrarrojo"), &PlantillasCertificado::todas()[11]);
    EXPECT_EQ(PlantillasCertificado::porCodigo(u"Pesaje"), nullptr);
    EXPECT_EQ(PlantillasCertificado::porCodigo(u"pesaje "), nullptr);
    EXPECT_EQ(PlantillasCertificado::porCodigo(u""), nullptr);
}

// Field keys in form order ("!" required), tables as "key[least rows/default rows]: columns"
// ("*" calculated) and the cells the default rows preset ("-" for an empty row): what the form
// draws and the engine reads.
TEST(PlantillasCertificado, CamposYTablas) {
    // Joins the field keys with spaces and marks required ones with "!". For pesaje this gives
    // "... carga_repetibilidad! carga_excentricidad! ...".
    const auto campos = [](const PlantillaCertificado& p) {
        QStringList claves;
        for (const CampoDef& campo : p.campos) claves << campo.clave + (campo.requerido ? QStringLiteral("!") : QString());
        return claves.join(u' ');
    };
    // Describes each table as its key, minFilas and number of default rows, then its columns, with
    // non-editable columns marked "*". Tables are joined by " | ".
    const auto tablas = [](const PlantillaCertificado& p) {
        QStringList partes;
        for (const TablaDef& tabla : p.tablas) {
            QStringList columnas;
            for (const ColumnaDef& columna : tabla.columnas) columnas << columna.clave + (columna.editable ? QString() : QStringLiteral("*"));
            // For example, the repetibilidad table of pesaje has minFilas 2 and five default rows,
            // so it prints "repetibilidad[2/5]: indicacion error* aceptable*".
            partes << QStringLiteral("%1[%2/%3]: %4").arg(tabla.clave).arg(tabla.minFilas).arg(tabla.filasPorDefecto.size()).arg(columnas.join(u' '));
        }
        return partes.join(QStringLiteral(" | "));
    };
    // Lists every default row of every table in table order. Each row appears as its key=value
    // cells, an empty row as "-", and rows are joined by ", ".
    const auto presets = [](const PlantillaCertificado& p) {
        QStringList filas;
        for (const TablaDef& tabla : p.tablas) {
            for (const MapaTextos& fila : tabla.filasPorDefecto) {
                QStringList celdas;
                for (const auto& [clave, valor] : fila) celdas << clave + u'=' + valor;
                filas << (celdas.isEmpty() ? QStringLiteral("-") : celdas.join(u' '));
            }
        }
        return filas.join(QStringLiteral(", "));
    };
    // The three tables shared by pesaje_2026 and pesaje.
    const QString pesaje = QStringLiteral(
        "repetibilidad[2/5]: indicacion error* aceptable* | excentricidad[1/5]: posicion indicacion error* aceptable* | "
        "errores_indicacion[1/5]: patron indicacion error* aceptable*");
    // The temperature table shared by termohigrometro and termometro_punzon; termohigrometro adds
    // its humidity table after it.
    const QString temperatura = QStringLiteral("temperatura[1/3]: patron corregido* ibc error*");
    const QString camposTemperatura =
        QStringLiteral("coef_temp_a coef_temp_b coef_amb_a coef_amb_b coef_hum_a coef_hum_b fecha_recepcion temp_max temp_min hum_max hum_min");
    // Fifteen rows for the three pesaje tables of five default rows each. The five repetibilidad
    // rows are empty, the five excentricidad rows preset posicion 1 to 5, and the five
    // errores_indicacion rows are empty again.
    const QString pesajeFilas = QStringLiteral("-, -, -, -, -, posicion=1, posicion=2, posicion=3, posicion=4, posicion=5, -, -, -, -, -");
    struct Caso {
        const char* codigo;
        QString campos;
        QString tablas;
        QString filas;
    };
    // One case per template, in catalogue order. The campos string holds only the template's own
    // fields, not the general blocks checked further down.
    const Caso casos[] = {
        {"pesaje_2026", "tipo_instrumento clase unidad carga_repetibilidad! carga_excentricidad! tipo_plato emp", pesaje, pesajeFilas},
        {"pesaje", "tipo_instrumento clase unidad carga_repetibilidad! carga_excentricidad! tipo_plato emp", pesaje, pesajeFilas},
        {"masas_patron", "clase valor_nominal",
         "masas[1/8]: nominal_g serie sello desviacion_mg emp_mg temperatura humedad masa_convencional* conforme*",
         "nominal_g=10, nominal_g=20, nominal_g=20, nominal_g=50, nominal_g=100, nominal_g=100, nominal_g=200, nominal_g=500"},
        {"pie_de_rey", "tolerancia", "mediciones[1/2]: unidad patron instrumento error*", "unidad=mm, unidad=in"},
        {"cloro_libre", "tolerancia", "mediciones[1/3]: patron instrumento temperatura error* resultado*",
         "patron=0, patron=1, patron=2.5"},
        {"servicio", "tipo_servicio! magnitud_servicio referencia numero_otc descripcion_servicio equipo_operativo equipo_baja",
         "actividades[1/10]: actividad check",
         "actividad=Limpieza general, actividad=Verificación electrónica, actividad=Verificación mecánica, "
         "actividad=Lubricación de componentes, actividad=Ajuste de partes mecánicas, actividad=Ajuste de variable, "
         "actividad=Calibración de variable, actividad=Programación de parámetros, actividad=Prueba operativa, actividad=Garantía"},
        {"penetrometro", "tolerancia", "mediciones[1/2]: husillo patron instrumento error* correccion*",
         "husillo=8 mm, husillo=11 mm"},
        {"phmetro", "tolerancia", "mediciones[1/3]: patron instrumento temperatura error* resultado*",
         "patron=4.01, patron=7.01, patron=10.01"},
        {"refractometro", "tolerancia", "mediciones[1/2]: patron instrumento temperatura error* resultado*", "patron=50, patron=0"},
        {"termohigrometro", camposTemperatura, temperatura + QStringLiteral(" | humedad[1/1]: patron corregido* ibc error*"),
         "-, -, -, patron=60"},
        {"termometro_punzon", camposTemperatura, temperatura, "-, -, -"},
        {"termometro_infrarrojo", "tolerancia", "mediciones[1/3]: patron instrumento error*", "-, -, -"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        EXPECT_EQ(campos(plantilla(caso.codigo)), caso.campos);
        EXPECT_EQ(tablas(plantilla(caso.codigo)), caso.tablas);
        EXPECT_EQ(presets(plantilla(caso.codigo)), caso.filas);
    }
    // The full list of general fields: the common blocks around the template's own.
    const auto generales = PlantillasCertificado::camposGenerales(plantilla("masas_patron"));
    QStringList claves;
    for (const CampoDef& campo : generales) claves << campo.clave;
    EXPECT_EQ(claves.join(u' '),
              QStringLiteral("cliente nit direccion ciudad sede ubicacion instrumento tipo marca modelo serial codigo_interno rango "
                             "resolucion fecha sello temperatura_ambiente humedad_ambiente clase valor_nominal patrones observaciones "
                             "elaboro elaboro_cargo aprobo aprobo_cargo"));
    // The last field of pesaje is emp, as the campos string above shows, and its help text ties
    // the "aceptable" column to it.
    EXPECT_EQ(plantilla("pesaje").campos.back().ayuda,
              QStringLiteral("Define la columna \"Aceptable\". Sin EMP no se declara conformidad."));
}

// Each template turns a local date and a seal into its number with its own prefix and date layout.
// With the test's day and seal 57, masas_patron gives M, the two-digit date and "-57". pesaje_2026
// uses the four-digit year with " - ", and pesaje keeps only the two-digit year. termohigrometro
// gives two numbers, the second with seal 58.
TEST(PlantillasCertificado, NumerosDelCatalogo) {
    const FechaHora dia = FechaHora::local(2025, 3, 14);
    const QString sello = QStringLiteral("57");
    const std::pair<const char*, const char*> numeros[] = {
        {"pesaje_2026", "P20250314 - 57"},  {"pesaje", "P25- 57"},           {"masas_patron", "M250314-57"},
        {"pie_de_rey", "L250314-57"},       {"cloro_libre", "C20250314-57"},  {"servicio", "250314-57"},
        {"penetrometro", "P250314-57"},     {"phmetro", "pH250314-57"},       {"refractometro", "R250314-57"},
        {"termohigrometro", "TH250314-57 / HR250314-58"},                      {"termometro_punzon", "TP250314-57"},
        {"termometro_infrarrojo", "IR250314-57"},
    };
    // ASSERT so that a template added to the catalogue without a row here fails instead of going
    // unchecked.
    ASSERT_EQ(std::size(numeros), PlantillasCertificado::todas().size());
    for (const auto& [codigo, numero] : numeros) EXPECT_EQ(plantilla(codigo).numero(dia, sello), QString::fromUtf8(numero));

    // The local date's own fields (23:30 in Bogotá is already the 15th in UTC), two-digit years.
    EXPECT_EQ(plantilla("masas_patron").numero(FechaHora::local(2025, 3, 14, 23, 30), sello), QStringLiteral("M250314-57"));
    // A year whose last two digits are below ten keeps its leading zero, as do single-digit months
    // and days, giving M050102.
    EXPECT_EQ(plantilla("masas_patron").numero(FechaHora::local(2005, 1, 2), sello), QStringLiteral("M050102-57"));
}

// Only termohigrometro derives a second seal; pesaje and servicio show that the seal is copied
// exactly as given.
TEST(PlantillasCertificado, NumerosConOtrosSellos) {
    const FechaHora dia = FechaHora::local(2025, 3, 14);
    struct Caso {
        const char* codigo;
        const char* sello;
        const char* numero;
    };
    const Caso casos[] = {
        {"pesaje", "12", "P25- 12"},
        {"servicio", "12", "250314-12"},
        {"termohigrometro", "12", "TH250314-12 / HR250314-13"},
        // The humidity seal is the seal as a whole number plus one: leading zeros dropped, the
        // sign kept, any length.
        {"termohigrometro", "007", "TH250314-007 / HR250314-8"},
        {"termohigrometro", "A12", "TH250314-A12 / HR250314-A12-HR"},
        {"termohigrometro", "99", "TH250314-99 / HR250314-100"},
        {"termohigrometro", "99999999999999999999", "TH250314-99999999999999999999 / HR250314-100000000000000000000"},
        {"termohigrometro", "-5", "TH250314--5 / HR250314--4"},
        {"termohigrometro", "-10", "TH250314--10 / HR250314--9"},
        {"termohigrometro", "-1", "TH250314--1 / HR250314-0"},
        {"termohigrometro", "-0", "TH250314--0 / HR250314-1"},
        {"termohigrometro", "+5", "TH250314-+5 / HR250314-6"},
        {"termohigrometro", "1.5", "TH250314-1.5 / HR250314-1.5-HR"},
        {"termohigrometro", "-", "TH250314-- / HR250314---HR"},
        {"termohigrometro", "\u0661\u0662", "TH250314-\u0661\u0662 / HR250314-\u0661\u0662-HR"},
    };
    // Worked humidity seals: "99" becomes 100, "-1" becomes 0, "-0" becomes 1 and "+5" becomes 6.
    // The twenty-digit seal carries over to twenty-one digits with no overflow. A seal that is not
    // a whole number ("A12", "1.5", "-" or the non-ASCII characters) is kept unchanged with "-HR"
    // appended instead.
    for (const Caso& caso : casos) {
        EXPECT_EQ(plantilla(caso.codigo).numero(dia, QString::fromUtf8(caso.sello)), QString::fromUtf8(caso.numero)) << caso.sello;
    }
}

}  // namespace
}  // namespace korvan
