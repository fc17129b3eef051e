// Comparison templates ("pie_de_rey", "cloro_libre", "penetrometro", "phmetro", "refractometro",
// "termometro_infrarrojo"), the service certificate ("servicio") and the temperature templates
// ("termohigrometro", "termometro_punzon").

#include "certificados/construccion_plantillas.h"
#include "certificados/plantillas_certificado.h"

namespace korvan {

namespace {

// The columns of a temperature or humidity table: a calculated column between the two inputs.
std::vector<ColumnaDef> columnasCurva() {
    using namespace plantillas;
    // Both the temperature and the humidity table use these keys. corregido and error are not
    // editable; the row calculation from _curva fills them.
    return {entrada("patron", "Valor medido patrón", TipoCampo::numero), calculada("corregido", "Valor corregido", TipoCampo::numero),
            entrada("ibc", "Valor medido IBC", TipoCampo::numero), calculada("error", "Error", TipoCampo::numero)};
}

}  // namespace

// Completes a comparison template. Any campos and tablas the header held are replaced, so the
// header supplies only identity, number rule and texts. The two flags go unchanged to
// _comparacion. The template with a correccion column passes conCorreccion true, and the templates
// with a resultado column pass conResultado true.
PlantillaCertificado PlantillasCertificado::_comparativa(PlantillaCertificado cabecera, const char* etiquetaTolerancia,
                                                          const char* tituloTabla, std::vector<ColumnaDef> columnas,
                                                          std::vector<MapaTextos> filas, bool conCorreccion, bool conResultado) {
    using namespace plantillas;
    // The tolerance is the only own field and is not required, so a blank tolerance never appears
    // in faltantes.
    cabecera.campos = {campo("tolerancia", etiquetaTolerancia, TipoCampo::numero)};
    // Here the single table is always keyed mediciones, with minFilas 1.
    cabecera.tablas = {{.clave = t("mediciones"),
                        .titulo = t(tituloTabla),
                        .columnas = std::move(columnas),
                        .filasPorDefecto = std::move(filas),
                        .calcularFila = _comparacion(conCorreccion, conResultado),
                        .minFilas = 1}};
    // Every template built through here shares this summary rule and the direct-comparison method
    // text.
    cabecera.resumen = _resumenComparacion;
    cabecera.metodo = t(kMetodoComparacion);
    return cabecera;
}

// Default rows preset only the unit, one row per choice. Because the engine counts a preset cell
// as data, both rows are kept and satisfy minFilas even if no measurement is typed. Seal 57 on 14
// March 2025 gives L250314-57.
PlantillaCertificado PlantillasCertificado::_pieDeRey() {
    using namespace plantillas;
    // One tolerance for every row, whatever the row's unit.
    return _comparativa({.codigo = t("pie_de_rey"),
                         .nombre = t("Calibrador pie de rey"),
                         .formato = t("AC-002-2021"),
                         .titulo = t("PROTOCOLO DE CALIBRACIÓN POR COMPARACIÓN - CALIBRADOR PIE DE REY"),
                         .instrumento = t("Calibrador pie de rey"),
                         .magnitud = t("Longitud"),
                         .numero = _numeroConSello(t("L"), t("yyMMdd"), t("-"))},
                        "Tolerancia (±, misma unidad)", "Protocolo de calibración por comparación",
                        {entrada("unidad", "Unidad", TipoCampo::opciones, {t("mm"), t("in")}),
                         entrada("patron", "Patrón", TipoCampo::numero), entrada("instrumento", "Instrumento", TipoCampo::numero),
                         calculada("error", "Error", TipoCampo::numero)},
                        filasCon("unidad", {"mm", "in"}), false, false);
}

// The only template here with a four-digit year: seal 57 on 14 March 2025 gives C20250314-57. The
// three default rows preset the patron value, so the engine keeps them as holding data.
PlantillaCertificado PlantillasCertificado::_cloroLibre() {
    using namespace plantillas;
    return _comparativa({.codigo = t("cloro_libre"),
                         .nombre = t("Medidor de cloro libre"),
                         .formato = t("AC-003-2019"),
                         .titulo = t("RESULTADOS DE CALIBRACIÓN - MEDIDOR DE CLORO LIBRE"),
                         .instrumento = t("Medidor de cloro libre"),
                         .magnitud = t("Concentración (ppm)"),
                         .numero = _numeroConSello(t("C"), t("yyyyMMdd"), t("-"))},
                        "Tolerancia (± ppm)", "Resultados de calibración",
                        {entrada("patron", "Patrón (ppm)", TipoCampo::numero),
                         entrada("instrumento", "Instrumento (ppm)", TipoCampo::numero),
                         entrada("temperatura", "Temperatura (°C)", TipoCampo::numero), calculada("error", "Error", TipoCampo::numero),
                         calculada("resultado", "Resultado", TipoCampo::texto)},
                        filasCon("patron", {"0", "1", "2.5"}), false, true);
}

// Built directly, not through _comparativa: it has its own fields, one activities table and no
// summary rule.
PlantillaCertificado PlantillasCertificado::_servicio() {
    using namespace plantillas;
    // The ten default rows preset the activity name, so all ten are kept and satisfy minFilas 1
    // even when no Realizada cell is chosen.
    const TablaDef actividades{
        .clave = t("actividades"),
        .titulo = t("Tareas realizadas"),
        .columnas = {entrada("actividad", "Actividad", TipoCampo::texto),
                     entrada("check", "Realizada", TipoCampo::opciones, {t("Ok"), t("No aplica")})},
        .filasPorDefecto = filasCon("actividad", {"Limpieza general", "Verificación electrónica", "Verificación mecánica",
                                                  "Lubricación de componentes", "Ajuste de partes mecánicas", "Ajuste de variable",
                                                  "Calibración de variable", "Programación de parámetros", "Prueba operativa",
                                                  "Garantía"}),
        .minFilas = 1};
    // With no summary rule the engine leaves resumen empty, so conforme() gives nothing. The empty
    // prefix makes numbers such as 250314-57. tipo_servicio is the only own field marked required.
    return {.codigo = t("servicio"),
            .nombre = t("Certificado de servicio (generador)"),
            .formato = t("LXD-010-2024"),
            .titulo = t("CERTIFICADO DE SERVICIO"),
            .instrumento = t("Equipo"),
            .magnitud = t("No aplica"),
            .numero = _numeroConSello({}, t("yyMMdd"), t("-")),  // no letter
            .campos = {campo("tipo_servicio", "Tipo de servicio", TipoCampo::opciones,
                             {t("Mantenimiento preventivo análogo"), t("Mantenimiento preventivo digital"),
                              t("Mantenimiento correctivo análogo"), t("Mantenimiento correctivo digital"), t("Diagnóstico"),
                              t("Calibración"), t("Garantía")},
                             true),
                       campo("magnitud_servicio", "Magnitud o variable", TipoCampo::opciones,
                             {t("Temperatura"), t("Humedad"), t("Pesaje"), t("Presión"), t("Fisicoquímico"), t("Microbiológico"),
                              t("No aplica"), t("Otro")}),
                       campo("referencia", "Referencia"),
                       campo("numero_otc", "N.º OTC"),
                       campo("descripcion_servicio", "Descripción del servicio", TipoCampo::multilinea),
                       campo("equipo_operativo", "Equipo operativo", TipoCampo::opciones, {t("Sí"), t("No")}),
                       campo("equipo_baja", "Equipo de baja", TipoCampo::opciones, {t("No"), t("Sí")})},
            .tablas = {actividades},
            // No summary: the service certificate carries no results and no conformity.
            .metodo = t(kMetodoComparacion),
            .acreditado = false};
}

// Passes conCorreccion true to match its correccion column. The default rows preset the husillo, 8
// mm and 11 mm, so both are kept. Seal 57 on 14 March 2025 gives P250314-57.
PlantillaCertificado PlantillasCertificado::_penetrometro() {
    using namespace plantillas;
    return _comparativa({.codigo = t("penetrometro"),
                         .nombre = t("Penetrómetro"),
                         .formato = t("AC-002-2020"),
                         .titulo = t("PROTOCOLO DE AJUSTE POR COMPARACIÓN - PENETRÓMETRO"),
                         .instrumento = t("Penetrómetro"),
                         .magnitud = t("Presión (kg/cm²)"),
                         .numero = _numeroConSello(t("P"), t("yyMMdd"), t("-"))},
                        "Tolerancia (± kg/cm²)", "Protocolo de ajuste por comparación",
                        {entrada("husillo", "Husillo", TipoCampo::texto), entrada("patron", "Patrón (kg/cm²)", TipoCampo::numero),
                         entrada("instrumento", "Instrumento (kg/cm²)", TipoCampo::numero),
                         calculada("error", "Error", TipoCampo::numero), calculada("correccion", "Corrección", TipoCampo::numero)},
                        filasCon("husillo", {"8 mm", "11 mm"}), true, false);
}

// The prefix has two letters, so seal 57 on 14 March 2025 gives pH250314-57. The default rows
// preset patron 4.01, 7.01 and 10.01, and formato AC-003-2019 is the same as for cloro_libre.
PlantillaCertificado PlantillasCertificado::_phmetro() {
    using namespace plantillas;
    return _comparativa({.codigo = t("phmetro"),
                         .nombre = t("Medidor de pH"),
                         .formato = t("AC-003-2019"),
                         .titulo = t("PROTOCOLO DE AJUSTE POR COMPARACIÓN - MEDIDOR DE pH"),
                         .instrumento = t("Medidor de pH"),
                         .magnitud = t("pH"),
                         .numero = _numeroConSello(t("pH"), t("yyMMdd"), t("-"))},
                        "Tolerancia (± pH)", "Medidor de pH",
                        {entrada("patron", "Patrón (pH)", TipoCampo::numero), entrada("instrumento", "Instrumento (pH)", TipoCampo::numero),
                         entrada("temperatura", "Temperatura (°C)", TipoCampo::numero), calculada("error", "Error", TipoCampo::numero),
                         calculada("resultado", "Resultado", TipoCampo::texto)},
                        filasCon("patron", {"4.01", "7.01", "10.01"}), false, true);
}

// The default rows preset patron 50 and 0, in that order, and count as holding data. conResultado
// is true to match the resultado column.
PlantillaCertificado PlantillasCertificado::_refractometro() {
    using namespace plantillas;
    return _comparativa({.codigo = t("refractometro"),
                         .nombre = t("Refractómetro"),
                         .formato = t("AC-003-2019"),
                         .titulo = t("PROTOCOLO DE CALIBRACIÓN POR COMPARACIÓN — REFRACTÓMETRO"),
                         .instrumento = t("Refractómetro"),
                         .magnitud = t("%Brix"),
                         .numero = _numeroConSello(t("R"), t("yyMMdd"), t("-"))},
                        "Tolerancia (± %Brix)", "Refractómetro",
                        {entrada("patron", "Valor estándar @20 °C (%Brix)", TipoCampo::numero),
                         entrada("instrumento", "Valor de medición (%Brix)", TipoCampo::numero),
                         entrada("temperatura", "Temperatura (°C)", TipoCampo::numero), calculada("error", "Error", TipoCampo::numero),
                         calculada("resultado", "Resultado", TipoCampo::texto)},
                        filasCon("patron", {"50", "0"}), false, true);
}

// Unlike the other comparison templates, its default rows are three empty maps, which the engine
// skips. So minFilas 1 is met only once a row holds typed text.
PlantillaCertificado PlantillasCertificado::_termometroInfrarrojo() {
    using namespace plantillas;
    return _comparativa({.codigo = t("termometro_infrarrojo"),
                         .nombre = t("Termómetro infrarrojo"),
                         .formato = t("AC-001-2023"),
                         .titulo = t("PROTOCOLO DE CALIBRACIÓN POR COMPARACIÓN - TERMÓMETRO DIGITAL INFRARROJO"),
                         .instrumento = t("Termómetro infrarrojo"),
                         .magnitud = t("Temperatura"),
                         .numero = _numeroConSello(t("IR"), t("yyMMdd"), t("-"))},
                        "Tolerancia (± °C)", "Termómetro digital infrarrojo",
                        {entrada("patron", "Patrón (°C)", TipoCampo::numero), entrada("instrumento", "Instrumento (°C)", TipoCampo::numero),
                         calculada("error", "Error", TipoCampo::numero)},
                        filasVacias(3), false, false);
}

// Each pair holds a and b of a line y = a·x + b. The temperature and humidity pairs reach the
// tables only as key names passed to _curva. None of these fields is required, so blank
// coefficients never add to faltantes.
std::vector<CampoDef> PlantillasCertificado::_camposTemperatura() {
    using namespace plantillas;
    return {campo("coef_temp_a", "Corrección patrón temperatura: a (y = a·x + b)", TipoCampo::numero),
            campo("coef_temp_b", "Corrección patrón temperatura: b", TipoCampo::numero),
            campo("coef_amb_a", "Corrección termohigrómetro ambiente (temp.): a", TipoCampo::numero),
            campo("coef_amb_b", "Corrección termohigrómetro ambiente (temp.): b", TipoCampo::numero),
            campo("coef_hum_a", "Corrección patrón humedad: a", TipoCampo::numero),
            campo("coef_hum_b", "Corrección patrón humedad: b", TipoCampo::numero),
            campo("fecha_recepcion", "Fecha de recepción", TipoCampo::fecha),
            campo("temp_max", "Temperatura máxima (°C)", TipoCampo::numero),
            campo("temp_min", "Temperatura mínima (°C)", TipoCampo::numero),
            campo("hum_max", "Humedad máxima (%hr)", TipoCampo::numero),
            campo("hum_min", "Humedad mínima (%hr)", TipoCampo::numero)};
}

// One value, built once, that both temperature templates hold.
const TablaDef& PlantillasCertificado::_tablaTemperatura() {
    // Built once, on the first call. Each template that lists it copies it into its own tablas
    // vector, because a braced list copies from the const reference. Its three empty default rows
    // are skipped by the engine.
    static const TablaDef tabla{.clave = plantillas::t("temperatura"),
                                .titulo = plantillas::t("Resultados de calibración — Temperatura [°C]"),
                                .columnas = columnasCurva(),
                                .filasPorDefecto = plantillas::filasVacias(3),
                                .calcularFila = _curva(plantillas::t("coef_temp_a"), plantillas::t("coef_temp_b")),
                                .minFilas = 1};
    return tabla;
}

TablaDef PlantillasCertificado::_tablaHumedad() {
    using namespace plantillas;
    // Built fresh on each call. Its one default row presets patron 60, so it is kept and meets
    // minFilas without typing.
    return {.clave = t("humedad"),
            .titulo = t("Resultados de calibración — Humedad [%hr]"),
            .columnas = columnasCurva(),
            .filasPorDefecto = filasCon("patron", {"60"}),
            .calcularFila = _curva(t("coef_hum_a"), t("coef_hum_b")),
            .minFilas = 1};
}

// The only template here with two tables, and each is checked against minFilas on its own. Both
// tables feed the one temperature summary.
PlantillaCertificado PlantillasCertificado::_termohigrometro() {
    using namespace plantillas;
    return {.codigo = t("termohigrometro"),
            .nombre = t("Termohigrómetro (temperatura y humedad)"),
            .formato = t("LXD-002-2023"),
            .titulo = t("CERTIFICADO DE CALIBRACIÓN - CALIBRATION CERTIFICATE"),
            .instrumento = t("Termohigrómetro digital"),
            .magnitud = t("Temperatura y humedad"),
            // "TH250314-57 / HR250314-58": the humidity seal follows the temperature one.
            .numero =
                [](const FechaHora& fecha, const QString& sello) {
                    // The day is formatted once, so both halves show the same date.
                    const QString dia = _f(fecha, QStringLiteral("yyMMdd"));
                    // Seal 57 gives TH250314-57 / HR250314-58, and seal A1 gives HR250314-A1-HR. A
                    // blank seal arrives here as 1 from the engine and gives HR250314-2.
                    return QStringLiteral("TH") + dia + u'-' + sello + QStringLiteral(" / HR") + dia + u'-' + _selloHumedad(sello);
                },
            .campos = _camposTemperatura(),
            .tablas = {_tablaTemperatura(), _tablaHumedad()},
            .resumen = _resumenTemperatura,
            .metodo = t(kMetodoIsotermo)};
}

// Shares the temperature table and the isothermal method with termohigrometro but uses an ordinary
// number rule: seal 57 on 14 March 2025 gives TP250314-57.
PlantillaCertificado PlantillasCertificado::_termometroPunzon() {
    using namespace plantillas;
    return {.codigo = t("termometro_punzon"),
            .nombre = t("Termómetro de punzón"),
            .formato = t("LXD-002-2023"),
            .titulo = t("CERTIFICADO DE CALIBRACIÓN — CALIBRATION CERTIFICATE"),
            .instrumento = t("Termómetro de punzón digital"),
            .magnitud = t("Temperatura"),
            .numero = _numeroConSello(t("TP"), t("yyMMdd"), t("-")),
            // The humidity fields too: the summary corrects the humidity extremes all the same.
            .campos = _camposTemperatura(),
            .tablas = {_tablaTemperatura()},
            .resumen = _resumenTemperatura,
            .metodo = t(kMetodoIsotermo)};
}

}  // namespace korvan
