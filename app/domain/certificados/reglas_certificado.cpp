// Row calculations and summary rules of the certificate templates.

#include "certificados/calculos_metrologicos.h"
#include "certificados/plantillas_certificado.h"

#include <cmath>

namespace korvan {

namespace {

using Calculos = CalculosMetrologicos;

// "SI" / "NO" of a judged row; nothing when it was not judged.
ValorCalculado siNoDe(std::optional<bool> juicio) {
    // An absent judgement becomes std::monostate, so the cell is left empty rather than printed as
    // "NO".
    if (!juicio) return {};
    return valorTexto(*juicio ? QStringLiteral("SI") : QStringLiteral("NO"));
}

// An error against a limit: its value, "SI"/"NO" under `claveJuicio`, the conformity.
ValoresCalculados errorJuzgado(double error, std::optional<double> limite, const QString& claveJuicio) {
    // When conforme gives no judgement, both the juicio column and "_conforme" hold nothing.
    // _resumenComparacion then skips the row when it decides conformity, but the row's error still
    // counts toward the maximum.
    const std::optional<bool> juicio = Calculos::conforme(limite, error);
    ValoresCalculados resultado;
    resultado.poner(QStringLiteral("error"), valorReal(error));
    resultado.poner(claveJuicio, siNoDe(juicio));
    resultado.poner(QStringLiteral("_conforme"), valorVerdad(juicio));
    return resultado;
}

// The numeric "error" of every row, in order.
std::vector<std::optional<double>> erroresDe(const std::vector<ValoresCalculados>& filas) {
    // Rows with no "error" entry, or whose error is not a real (for instance nothing, after
    // valorReal dropped a non-finite value), are skipped. So the list can be shorter than the
    // rows, and every element it holds has a value.
    std::vector<std::optional<double>> errores;
    for (const ValoresCalculados& fila : filas) {
        if (const ValorCalculado* error = fila.buscar(u"error")) {
            if (const auto valor = realDe(*error)) errores.push_back(valor);
        }
    }
    return errores;
}

// The nominal value of a mass as a certificate prints it: whole grams from 1 g up; below 1 g with
// the decimals the value has (0.5 g, 0.001 g), up to the microgram, so a milligram mass never
// prints as "0 g" or "1 g".
QString nominalImpreso(double nominal) {
    // Decimals grow one at a time until rounding no longer changes the value. For example, 0.5
    // stops at 1 decimal ("0.5") and 0.001 at 3, and a value that never settles stops at 6.
    constexpr int kMaxDecimalesNominal = 6;
    // From 1 g up, any fraction is dropped by formatting with zero decimals.
    if (std::fabs(nominal) >= 1) return Calculos::formatear(0, nominal);
    int decimales = 0;
    while (decimales < kMaxDecimalesNominal && std::fabs(Calculos::redondear(decimales, nominal) - nominal) > 1e-12) ++decimales;
    return Calculos::formatear(decimales, nominal);
}

const std::vector<ValoresCalculados>& filasDe(const TablasCalculadas& tablas, QStringView clave) {
    // The static empty vector lets callers get a reference when the table key is absent; returning
    // a local would leave the reference dangling.
    static const std::vector<ValoresCalculados> ninguna;
    const std::vector<ValoresCalculados>* filas = tablas.buscar(clave);
    return filas ? *filas : ninguna;
}

}  // namespace

// The closure keeps its own copy of the field key. Example: indicación 100.02, carga 100,
// decimales 2 gives error 0.02, judged against the general "emp". A missing indication or load
// gives an empty result.
CalculoFila PlantillasCertificado::_errorContraCarga(QString campoCarga) {
    return [campoCarga](const MapaTextos& fila, const MapaTextos& general, int decimales) -> ValoresCalculados {
        const auto indicacion = _n(fila, u"indicacion");
        const auto carga = _n(general, campoCarga);
        if (!indicacion || !carga) return {};
        return errorJuzgado(_r(decimales, *indicacion - *carga), _n(general, u"emp"), QStringLiteral("aceptable"));
    };
}

// Each row is compared with its own standard: the error is indicación − patrón, rounded to the
// table decimals.
ValoresCalculados PlantillasCertificado::_errorIndicacion(const MapaTextos& fila, const MapaTextos& general, int decimales) {
    const auto patron = _n(fila, u"patron");
    const auto indicacion = _n(fila, u"indicacion");
    if (!patron || !indicacion) return {};
    return errorJuzgado(_r(decimales, *indicacion - *patron), _n(general, u"emp"), QStringLiteral("aceptable"));
}

// The error is instrument − patron, and the correction is patron − instrument, rounded on its own.
// With no judgement against "tolerancia", the result text is "Verificar". "_conforme" is always
// put, even when the result column is off.
CalculoFila PlantillasCertificado::_comparacion(bool conCorreccion, bool conResultado) {
    return [conCorreccion, conResultado](const MapaTextos& fila, const MapaTextos& general, int decimales) -> ValoresCalculados {
        const auto patron = _n(fila, u"patron");
        const auto instrumento = _n(fila, u"instrumento");
        if (!patron || !instrumento) return {};
        const double error = _r(decimales, *instrumento - *patron);
        ValoresCalculados resultado;
        resultado.poner(QStringLiteral("error"), valorReal(error));
        if (conCorreccion) resultado.poner(QStringLiteral("correccion"), valorReal(_r(decimales, *patron - *instrumento)));
        const std::optional<bool> juicio = Calculos::conforme(_n(general, u"tolerancia"), error);
        if (conResultado) {
            resultado.poner(QStringLiteral("resultado"), valorTexto(!juicio ? QStringLiteral("Verificar")
                                                                 : *juicio ? QStringLiteral("Aprobado")
                                                                           : QStringLiteral("No aprobado")));
        }
        resultado.poner(QStringLiteral("_conforme"), valorVerdad(juicio));
        return resultado;
    };
}

// With a=1.001, b=−0.2 and patron 50, corregido is 49.85, kept to two more decimals than the
// error. Without an ibc reading the row still shows corregido, but its error and "_conforme" are
// nothing. The judgement uses the unrounded difference, while the printed error is rounded.
CalculoFila PlantillasCertificado::_curva(QString claveA, QString claveB) {
    return [claveA, claveB](const MapaTextos& fila, const MapaTextos& general, int decimales) -> ValoresCalculados {
        const auto patron = _n(fila, u"patron");
        const auto ibc = _n(fila, u"ibc");  // the reading of the instrument under calibration
        const auto a = _n(general, claveA);
        const auto b = _n(general, claveB);
        if (!patron || !a || !b) return {};
        const double corregido = *a * *patron + *b;
        ValoresCalculados resultado;
        resultado.poner(QStringLiteral("corregido"), valorReal(_r(decimales + 2, corregido)));
        std::optional<bool> juicio;
        if (ibc) {
            resultado.poner(QStringLiteral("error"), valorReal(_r(decimales, *ibc - corregido)));
            juicio = Calculos::conforme(_n(general, u"tolerancia"), *ibc - corregido);
        }
        resultado.poner(QStringLiteral("_conforme"), valorVerdad(juicio));
        return resultado;
    };
}

// General values and decimals are ignored. The error stored is the deviation unrounded, so the
// summary maximum sees the typed value. Example: 100 g with −0.12 mg prints "100 g − 0.120 mg",
// and 0.5 g with −0.0004 mg prints "0.5 g + 0.000 mg".
ValoresCalculados PlantillasCertificado::_masaConvencional(const MapaTextos& fila, const MapaTextos&, int) {
    const auto nominal = _n(fila, u"nominal_g");
    const auto desviacion = _n(fila, u"desviacion_mg");
    if (!nominal || !desviacion) return {};
    // Each mass is judged against the limit typed in its own row.
    const std::optional<bool> juicio = Calculos::conforme(_n(fila, u"emp_mg"), *desviacion);
    // The sign follows the deviation as printed: one that rounds to zero is "+ 0.000", never
    // a minus before zero.
    const QString signo = Calculos::redondear(3, *desviacion) >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    ValoresCalculados resultado;
    resultado.poner(QStringLiteral("masa_convencional"),
                    valorTexto(nominalImpreso(*nominal) + QStringLiteral(" g ") + signo + u' ' +
                               Calculos::formatear(3, std::fabs(*desviacion)) + QStringLiteral(" mg")));
    resultado.poner(QStringLiteral("error"), valorReal(desviacion));
    resultado.poner(QStringLiteral("conforme"), siNoDe(juicio));
    resultado.poner(QStringLiteral("_conforme"), valorVerdad(juicio));
    return resultado;
}

// Walks every table in map order. error_maximo is the largest absolute error over all rows,
// rounded. conforme is true only if every judged row conforms; unjudged rows are ignored, and it
// stays nothing when no row was judged.
ValoresCalculados PlantillasCertificado::_resumenComparacion(const MapaTextos&, const TablasCalculadas& tablas, int decimales) {
    std::vector<std::optional<double>> errores;
    bool hayJuicio = false;
    bool todosConformes = true;
    for (const auto& [clave, filas] : tablas) {
        const auto deTabla = erroresDe(filas);
        errores.insert(errores.end(), deTabla.begin(), deTabla.end());
        for (const ValoresCalculados& fila : filas) {
            const ValorCalculado* juicio = fila.buscar(u"_conforme");
            const auto verdad = juicio ? verdadDe(*juicio) : std::nullopt;
            if (!verdad) continue;
            hayJuicio = true;
            todosConformes = todosConformes && *verdad;
        }
    }
    const auto maximo = Calculos::maximoAbsoluto(errores);
    ValoresCalculados resumen;
    resumen.poner(QStringLiteral("error_maximo"), maximo ? valorReal(_r(decimales, *maximo)) : ValorCalculado{});
    resumen.poner(QStringLiteral("conforme"), hayJuicio ? valorVerdad(todosConformes) : ValorCalculado{});
    return resumen;
}

// Repeatability indications are read back as text from the calculated rows, where the typed cells
// come first. Values that Calculos::numero cannot parse are skipped. The two per-table maxima are
// stored unrounded, unlike error_maximo.
ValoresCalculados PlantillasCertificado::_resumenPesaje(const MapaTextos& general, const TablasCalculadas& tablas, int decimales) {
    std::vector<double> indicaciones;
    for (const ValoresCalculados& fila : filasDe(tablas, u"repetibilidad")) {
        const ValorCalculado* indicacion = fila.buscar(u"indicacion");
        const QString* texto = indicacion ? textoDe(*indicacion) : nullptr;
        if (const auto valor = texto ? Calculos::numero(*texto) : std::nullopt) indicaciones.push_back(*valor);
    }
    const auto desviacion = Calculos::desviacionEstandar(indicaciones);
    ValoresCalculados resumen = _resumenComparacion(general, tablas, decimales);
    // One decimal more than the errors.
    resumen.poner(QStringLiteral("desviacion_estandar"),
                  desviacion ? valorReal(_r(decimales + 1, *desviacion)) : ValorCalculado{});
    resumen.poner(QStringLiteral("error_max_excentricidad"),
                  valorReal(Calculos::maximoAbsoluto(erroresDe(filasDe(tablas, u"excentricidad")))));
    resumen.poner(QStringLiteral("error_max_indicacion"),
                  valorReal(Calculos::maximoAbsoluto(erroresDe(filasDe(tablas, u"errores_indicacion")))));
    return resumen;
}

ValoresCalculados PlantillasCertificado::_resumenTemperatura(const MapaTextos& general, const TablasCalculadas& tablas, int decimales) {
    // A reading corrected with a reference's line y = a·x + b, always to 2 decimals.
    const auto corregida = [&general](QStringView campo, QStringView claveA, QStringView claveB) -> ValorCalculado {
        const auto v = _n(general, campo);
        const auto a = _n(general, claveA);
        const auto b = _n(general, claveB);
        if (!v || !a || !b) return {};
        return valorReal(_r(2, *a * *v + *b));
    };
    ValoresCalculados resumen = _resumenComparacion(general, tablas, decimales);
    resumen.poner(QStringLiteral("temp_max_corregida"), corregida(u"temp_max", u"coef_amb_a", u"coef_amb_b"));
    resumen.poner(QStringLiteral("temp_min_corregida"), corregida(u"temp_min", u"coef_amb_a", u"coef_amb_b"));
    resumen.poner(QStringLiteral("hum_max_corregida"), corregida(u"hum_max", u"coef_hum_a", u"coef_hum_b"));
    resumen.poner(QStringLiteral("hum_min_corregida"), corregida(u"hum_min", u"coef_hum_a", u"coef_hum_b"));
    // The issue date is the typed text as is. When the text cannot be parsed, fecha_emision still
    // carries it while fecha_vencimiento is nothing.
    const QString* fecha = general.buscar(u"fecha");
    resumen.poner(QStringLiteral("fecha_emision"), fecha ? valorTexto(*fecha) : ValorCalculado{});
    // 365 days after the calibration date (a span over 29 February ends one day earlier).
    const auto calibracion = fecha ? FechaHora::parsearComoEscrita(*fecha) : std::nullopt;
    resumen.poner(QStringLiteral("fecha_vencimiento"),
                  calibracion ? valorTexto(_f(FechaHora::utc(calibracion->anio(), calibracion->mes(), calibracion->dia() + 365),
                                              QStringLiteral("yyyy-MM-dd")))
                              : ValorCalculado{});
    return resumen;
}

}  // namespace korvan
