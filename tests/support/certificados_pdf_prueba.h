/*
 * Builds ready-made certificate inputs for PDF tests from plain UTF-8 literals. plantillaPdf finds
 * a template by its code, while textosPdf, ponerTodos and filasPdf turn literal pairs into
 * MapaTextos maps and row lists. Each certificate builder starts from generalPdf with its own
 * resolution and puts its own fields on top with ponerTodos. It then gathers its rows into a
 * TablasTexto under named tables and returns them with its template as one CertificadoPrueba.
 * empresaPdf supplies the issuing company apart from any certificate.
 */
#pragma once

// Certificates built for their documents: a weighing certificate (client, instrument and test
// blocks, the three tables with a blank row, the closing values), a temperature and a service
// certificate, each a template and the values its document is made from. The tests, the preview
// images and the benchmark share them.

#include "certificados/certificado_pdf_service.h"
#include "certificados/plantillas_certificado.h"

#include <QString>

#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvan::pruebas {

// plantilla is held by value, so initializing it from the reference plantillaPdf returns copies
// the template into each CertificadoPrueba.
struct CertificadoPrueba {
    PlantillaCertificado plantilla;
    CertificadoParaPdf datos;
};

// A null result from porCodigo becomes std::invalid_argument carrying the code, so a mistyped code
// stops the test setup here instead of dereferencing null.
inline const PlantillaCertificado& plantillaPdf(const char* codigo) {
    const PlantillaCertificado* p = PlantillasCertificado::porCodigo(QString::fromUtf8(codigo));
    if (!p) throw std::invalid_argument(codigo);
    return *p;
}

inline MapaTextos textosPdf(std::initializer_list<std::pair<const char*, const char*>> pares) {
    MapaTextos mapa;
    for (const auto& [clave, valor] : pares) mapa.poner(QString::fromUtf8(clave), QString::fromUtf8(valor));
    return mapa;
}

// Calls poner once per pair, in the order given, on a map the caller already filled.
inline void ponerTodos(MapaTextos& mapa, std::initializer_list<std::pair<const char*, const char*>> cambios) {
    for (const auto& [clave, valor] : cambios) mapa.poner(QString::fromUtf8(clave), QString::fromUtf8(valor));
}

// The client (five filled, the site blank), the instrument (seven filled, the internal code
// left out), the test date and seal, the closing values.
inline MapaTextos generalPdf(const char* resolucion) {
    // consecutivo_korvan keeps its surrounding spaces and sede holds only spaces, so whatever
    // reads these maps gets untrimmed and blank-looking input.
    MapaTextos general = textosPdf({{"consecutivo_korvan", "  K-2025-0042 "},
                                    {"cliente", "Básculas del Café Ltda."},
                                    {"nit", "900.123.456-7"},
                                    {"direccion", "Cra 7 # 45-10"},
                                    {"ciudad", "Bogotá"},
                                    {"sede", "   "},
                                    {"ubicacion", "Laboratorio de control"},
                                    {"instrumento", "Balanza analítica"},
                                    {"tipo", "Electrónica"},
                                    {"marca", "Ohaus"},
                                    {"modelo", "PX224"},
                                    {"serial", "B-0042"},
                                    {"rango", "0 g \u2212 220 g"},
                                    {"fecha", "2025-03-07"},
                                    {"sello", "57"},
                                    {"temperatura_ambiente", "20,4"},
                                    {"humedad_ambiente", "45"},
                                    {"patrones", "Juego de pesas clase F1, certificado 2024-118"},
                                    {"observaciones", "Instrumento nivelado antes de la prueba."},
                                    {"elaboro", "María Pérez"},
                                    {"elaboro_cargo", "técnica de metrología"},
                                    {"aprobo", "Iñaki Ruiz"},
                                    {"aprobo_cargo", "director técnico"}});
    // resolucion is taken from the argument, so each builder sets its own: "0.1 g" for weighing,
    // "0.1 °C" for temperature, "1" for service.
    general.poner(QStringLiteral("resolucion"), QString::fromUtf8(resolucion));
    return general;
}

// Makes one row per value, each a map with the single key clave. An empty value still makes a row,
// which is how repeatability gets its blank second row.
inline std::vector<MapaTextos> filasPdf(const char* clave, std::initializer_list<const char*> valores) {
    std::vector<MapaTextos> filas;
    for (const char* v : valores) filas.push_back(textosPdf({{clave, v}}));
    return filas;
}

// "pesaje_2026", resolution 0.1 g, loads of 100 g, EMP 0.5: repeatability 100.1, blank, 100.0,
// 99.9; eccentricity 100.1, 100.2, 99.9 at positions 1 to 3; the indication error
// `indicacionMaxima` - 0 beside 50.1 - 50. `filasExtra` more rows in each table.
inline CertificadoPrueba certificadoPesajePdf(const char* indicacionMaxima = "1500", int filasExtra = 0) {
    MapaTextos general = generalPdf("0.1 g");
    ponerTodos(general, {{"tipo_instrumento", "Balanza"},
                         {"clase", "II"},
                         {"unidad", "g"},
                         {"carga_repetibilidad", "100"},
                         {"carga_excentricidad", "100"},
                         {"tipo_plato", "Rectangular"},
                         {"emp", "0.5"}});
    std::vector<MapaTextos> repetibilidad = filasPdf("indicacion", {"100.1", "", "100.0", "99.9"});
    std::vector<MapaTextos> excentricidad{textosPdf({{"posicion", "1"}, {"indicacion", "100.1"}}),
                                          textosPdf({{"posicion", "2"}, {"indicacion", "100.2"}}),
                                          textosPdf({{"posicion", "3"}, {"indicacion", "99.9"}})};
    std::vector<MapaTextos> indicacion{textosPdf({{"patron", "50"}, {"indicacion", "50.1"}}),
                                       textosPdf({{"patron", "0"}, {"indicacion", indicacionMaxima}})};
    // A zero or negative filasExtra adds nothing. Otherwise each pass adds one row to each of the
    // three tables, so their lengths grow together.
    for (int i = 0; i < filasExtra; ++i) {
        // i % 3 - 1 cycles through -1, 0 and 1. That gives i=0 → "99.9", i=1 → "100.0", i=2 →
        // "100.1", then the cycle repeats.
        const QString decima = QString::number(100 + (i % 3 - 1) * 0.1, 'f', 1);
        repetibilidad.push_back(MapaTextos{{QStringLiteral("indicacion"), decima}});
        // Positions cycle 1 to 5 through i % 5 + 1. The indication error rows add patron i*10
        // beside i*10 + 0.1, e.g. i=3 gives "30" and "30.1".
        excentricidad.push_back(MapaTextos{{QStringLiteral("posicion"), QString::number(i % 5 + 1)}, {QStringLiteral("indicacion"), decima}});
        indicacion.push_back(MapaTextos{{QStringLiteral("patron"), QString::number(i * 10)},
                                        {QStringLiteral("indicacion"), QString::number(i * 10 + 0.1, 'f', 1)}});
    }
    // The three lists are moved into TablasTexto, so the local vectors are not used again after
    // this point.
    TablasTexto filas;
    filas.poner(QStringLiteral("repetibilidad"), std::move(repetibilidad));
    filas.poner(QStringLiteral("excentricidad"), std::move(excentricidad));
    filas.poner(QStringLiteral("errores_indicacion"), std::move(indicacion));
    // The braced data list gives general, the tables, a count and a text, in the order
    // CertificadoParaPdf takes them.
    return {plantillaPdf("pesaje_2026"), {std::move(general), std::move(filas), 3, QStringLiteral("P20250307 - 57")}};
}

// "termometro_punzon", resolution 0.1 °C: the reference's line y = 1.0012 x - 0.05 at 20 and
// 50 °C, the ambient extremes with their corrections, the reception date typed as 7/3/2025.
inline CertificadoPrueba certificadoTemperaturaPdf() {
    // Reuses the shared general fields and then puts a second instrumento on top of the one
    // generalPdf already set.
    MapaTextos general = generalPdf("0.1 °C");
    ponerTodos(general, {{"instrumento", "Termómetro de punzón digital"},
                         {"coef_temp_a", "1.0012"},
                         {"coef_temp_b", "-0.05"},
                         {"coef_amb_a", "1"},
                         {"coef_amb_b", "0.2"},
                         {"coef_hum_a", "1"},
                         {"coef_hum_b", "-1"},
                         {"fecha_recepcion", "7/3/2025"},
                         {"temp_max", "21.5"},
                         {"temp_min", "19.8"},
                         {"hum_max", "55"},
                         {"hum_min", "41"}});
    TablasTexto filas;
    // The temperature table has two rows, each pairing the reference value (patron) with the
    // reading in ibc.
    filas.poner(QStringLiteral("temperatura"), std::vector<MapaTextos>{textosPdf({{"patron", "20"}, {"ibc", "20.1"}}),
                                                                       textosPdf({{"patron", "50"}, {"ibc", "49.9"}})});
    return {plantillaPdf("termometro_punzon"), {std::move(general), std::move(filas), 1, QStringLiteral("TP250307-57")}};
}

// "servicio": a preventive maintenance with three tasks, one of them with a range written with
// a minus sign and a less-or-equal sign.
inline CertificadoPrueba certificadoServicioPdf() {
    MapaTextos general = generalPdf("1");
    ponerTodos(general, {{"tipo_servicio", "Mantenimiento preventivo digital"},
                         {"magnitud_servicio", "Pesaje"},
                         {"descripcion_servicio", "Limpieza, ajuste y prueba operativa del equipo."},
                         {"equipo_operativo", "Sí"},
                         {"equipo_baja", "No"}});
    TablasTexto filas;
    // The third activity carries a superscript ², ± and °, so special characters appear in a table
    // cell and not only in the general fields.
    filas.poner(QStringLiteral("actividades"),
                std::vector<MapaTextos>{textosPdf({{"actividad", "Limpieza general"}, {"check", "Ok"}}),
                                        textosPdf({{"actividad", "Ajuste de cero \u2212 0,5 g \u2264 e \u2264 0,5 g"}, {"check", "Ok"}}),
                                        textosPdf({{"actividad", "Área del plato 0,2 m² ± 1 °C"}, {"check", "No aplica"}})});
    return {plantillaPdf("servicio"), {std::move(general), std::move(filas), 2, QStringLiteral("250307-57")}};
}

// Returns the company's name, tax number and address, in the order EmpresaCertificado takes them.
inline EmpresaCertificado empresaPdf() {
    return {QStringLiteral("Metrología Andina S.A.S."), QStringLiteral("901.555.222-1"), QStringLiteral("Calle 10 # 20-30, Medellín")};
}

}  // namespace korvan::pruebas
