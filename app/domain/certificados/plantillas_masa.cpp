// Weighing and mass templates: "pesaje_2026", "pesaje", "masas_patron".

#include "certificados/construccion_plantillas.h"
#include "certificados/plantillas_certificado.h"

namespace korvan {

// Builds the general fields shared by both weighing templates. The EMP field is built apart so its
// help text can be set before it goes into the list. The row calculations read its value under the
// key "emp". They read the two load fields under the keys that _tablasPesaje passes to
// _errorContraCarga.
std::vector<CampoDef> PlantillasCertificado::_camposPesaje() {
    using namespace plantillas;
    CampoDef emp = campo("emp", "Error máximo permitido (EMP, misma unidad)", TipoCampo::numero);
    emp.ayuda = t("Define la columna \"Aceptable\". Sin EMP no se declara conformidad.");
    return {
        campo("tipo_instrumento", "Tipo de instrumento", TipoCampo::opciones, {t("Balanza"), t("Báscula")}),
        campo("clase", "Clase de exactitud", TipoCampo::opciones, {t("I"), t("II"), t("III"), t("IIII")}),
        campo("unidad", "Unidad", TipoCampo::opciones, {t("mg"), t("g"), t("kg")}),
        campo("carga_repetibilidad", "Carga de repetibilidad", TipoCampo::numero, {}, true),
        campo("carga_excentricidad", "Carga de excentricidad", TipoCampo::numero, {}, true),
        campo("tipo_plato", "Tipo de plato", TipoCampo::opciones, {t("Rectangular"), t("Redondo"), t("Triangular"), t("Otro")}),
        emp,
    };
}

// New table values on every call: each weighing template has its own.
std::vector<TablaDef> PlantillasCertificado::_tablasPesaje() {
    using namespace plantillas;
    // These three columns are shared by all three tables. "error" and "aceptable" are calculated,
    // and their keys match what errorJuzgado puts into each row.
    const ColumnaDef indicacion = entrada("indicacion", "Indicación", TipoCampo::numero);
    const ColumnaDef error = calculada("error", "Error", TipoCampo::numero);
    const ColumnaDef aceptable = calculada("aceptable", "Aceptable", TipoCampo::texto);
    // Repeatability rows are compared with carga_repetibilidad and eccentricity rows with
    // carga_excentricidad. Indication-error rows are compared with the "patron" typed in the same
    // row. Repeatability starts with five empty rows and asks for at least two, and eccentricity
    // starts with positions 1 to 5 already filled.
    return {
        {.clave = t("repetibilidad"),
         .titulo = t("Prueba de repetibilidad"),
         .columnas = {indicacion, error, aceptable},
         .filasPorDefecto = filasVacias(5),
         .calcularFila = _errorContraCarga(t("carga_repetibilidad")),
         .minFilas = 2},
        {.clave = t("excentricidad"),
         .titulo = t("Prueba de excentricidad"),
         .columnas = {entrada("posicion", "Posición", TipoCampo::texto), indicacion, error, aceptable},
         .filasPorDefecto = filasCon("posicion", {"1", "2", "3", "4", "5"}),
         .calcularFila = _errorContraCarga(t("carga_excentricidad")),
         .minFilas = 1},
        {.clave = t("errores_indicacion"),
         .titulo = t("Prueba de errores de indicación"),
         .columnas = {entrada("patron", "Patrón", TipoCampo::numero), indicacion, error, aceptable},
         .filasPorDefecto = filasVacias(5),
         .calcularFila = _errorIndicacion,
         .minFilas = 1},
    };
}

// The two weighing templates differ only in their header and number rule.
PlantillaCertificado PlantillasCertificado::_pesajeCon(PlantillaCertificado cabecera) {
    // Takes the header by value and fills the rest. Each call builds fresh fields and tables, and
    // the summary comes from _resumenPesaje, which adds the repeatability deviation and the
    // per-table maxima to the common summary.
    cabecera.campos = _camposPesaje();
    cabecera.tablas = _tablasPesaje();
    cabecera.resumen = _resumenPesaje;
    cabecera.metodo = plantillas::t(plantillas::kMetodoComparacion);
    return cabecera;
}

// Differs from _pesaje only in its header texts and number rule: prefix "P", an eight-digit
// year-month-day stamp, and " - " with a blank on each side.
PlantillaCertificado PlantillasCertificado::_pesaje2026() {
    using namespace plantillas;
    return _pesajeCon({.codigo = t("pesaje_2026"),
                       .nombre = t("Calibración de pesaje 2026"),
                       .formato = t("AC-005-2025"),
                       .titulo = t("CERTIFICADO DE CALIBRACIÓN - INSTRUMENTO DE PESAJE"),
                       .instrumento = t("Balanza"),
                       .magnitud = t("Masa"),
                       .numero = _numeroConSello(t("P"), t("yyyyMMdd"), t(" - "))});
}

PlantillaCertificado PlantillasCertificado::_pesaje() {
    using namespace plantillas;
    return _pesajeCon({.codigo = t("pesaje"),
                       .nombre = t("Ajuste y verificación de pesaje"),
                       .formato = t("AC-004-2024"),
                       .titulo = t("PROTOCOLO DE AJUSTE Y VERIFICACIÓN — INSTRUMENTO DE PESAJE"),
                       .instrumento = t("Báscula"),
                       .magnitud = t("Masa"),
                       // A hyphen and one blank, none before the hyphen: "P25- 57".
                       .numero = _numeroConSello(t("P"), t("yy"), t("- "))});
}

// One table, with one typed row per mass. Rows are kept as separate vector entries, so the
// repeated 20 and 100 defaults stay two rows each. _masaConvencional judges each row against the
// "emp_mg" typed in that same row, not against a general field.
PlantillaCertificado PlantillasCertificado::_masasPatron() {
    using namespace plantillas;
    const TablaDef masas{
        .clave = t("masas"),
        .titulo = t("Resultados de calibración por trazabilidad"),
        .columnas = {entrada("nominal_g", "Valor nominal (g)", TipoCampo::numero), entrada("serie", "Serie", TipoCampo::texto),
                     // The seal of one mass, not the certificate's.
                     entrada("sello", "Sello", TipoCampo::texto), entrada("desviacion_mg", "Desviación (mg)", TipoCampo::numero),
                     entrada("emp_mg", "EMP (mg)", TipoCampo::numero), entrada("temperatura", "Temperatura °C", TipoCampo::numero),
                     entrada("humedad", "Humedad %HR", TipoCampo::numero),
                     calculada("masa_convencional", "Masa convencional", TipoCampo::texto),
                     calculada("conforme", "Conforme", TipoCampo::texto)},
        .filasPorDefecto = filasCon("nominal_g", {"10", "20", "20", "50", "100", "100", "200", "500"}),
        .calcularFila = _masaConvencional,
        .minFilas = 1};
    // Unlike the weighing templates, the header and the rest are filled in one initializer. The
    // summary is the common _resumenComparacion, without the weighing extras.
    return {.codigo = t("masas_patron"),
            .nombre = t("Calibración de masas patrón"),
            .formato = t("AC-003-2023"),
            .titulo = t("CERTIFICADO DE CALIBRACIÓN — JUEGO DE MASAS PATRÓN"),
            .instrumento = t("Juego de masas patrón"),
            .magnitud = t("Masa"),
            .numero = _numeroConSello(t("M"), t("yyMMdd"), t("-")),
            .campos = {campo("clase", "Clase (OIML R 111 / NTC 1848)", TipoCampo::opciones,
                             {t("E1"), t("E2"), t("F1"), t("F2"), t("M1"), t("M2"), t("M3")}),
                       campo("valor_nominal", "Valor nominal del juego")},
            .tablas = {masas},
            .resumen = _resumenComparacion,
            .metodo = t(kMetodoComparacion)};
}

}  // namespace korvan
