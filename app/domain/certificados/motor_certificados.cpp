/*
 * Turns a template and the texts a user typed into a ResultadoCertificado in one pass. calcular
 * first gets the decimals from the "resolucion" general value. It then walks the template's tables
 * in order, keeping each row that holds any non-blank cell and adding that row's calculated
 * values. Only after every table is filled does it run the summary rule, so the summary sees all
 * kept rows with their "_" keys. Last, it lists the missing required fields and any table short of
 * rows, then builds the number from the calibration date and the seal.
 */
#include "certificados/motor_certificados.h"

#include "certificados/calculos_metrologicos.h"

#include <algorithm>

namespace korvan {

namespace {

// Whitespace-only cells count as empty. A default row with one preset cell counts as holding data.
bool filaConDatos(const MapaTextos& fila) {
    return std::any_of(fila.begin(), fila.end(), [](const auto& celda) { return !celda.second.trimmed().isEmpty(); });
}

bool enBlanco(const QString* texto) { return !texto || texto->trimmed().isEmpty(); }

}  // namespace

std::optional<bool> ResultadoCertificado::conforme() const {
    const ValorCalculado* valor = resumen.buscar(u"conforme");
    return valor ? verdadDe(*valor) : std::nullopt;
}

Json ResultadoCertificado::toMap() const {
    Json jsonTablas = Json::object();
    for (const auto& [clave, filas] : tablas) {
        Json lista = Json::array();
        for (const ValoresCalculados& fila : filas) {
            Json celdas = Json::object();
            for (const auto& [columna, valor] : fila) {
                // Drops the "_" keys, which exist only to pass a row's conformity on to the
                // summary.
                if (!columna.startsWith(u'_')) celdas[json::utf8(columna)] = aJson(valor);
            }
            lista.push_back(std::move(celdas));
        }
        jsonTablas[json::utf8(clave)] = std::move(lista);
    }
    return Json{{"tablas", std::move(jsonTablas)}, {"resumen", aJson(resumen)}, {"numero", json::utf8(numero)}};
}

ResultadoCertificado MotorCertificados::calcular(const PlantillaCertificado& plantilla, const MapaTextos& general,
                                                 const TablasTexto& tablas) {
    ResultadoCertificado resultado;
    const QString* resolucion = general.buscar(u"resolucion");
    const int decimales =
        CalculosMetrologicos::decimalesDeResolucion(resolucion ? std::optional<QStringView>(*resolucion) : std::nullopt);

    for (const TablaDef& tabla : plantilla.tablas) {
        std::vector<ValoresCalculados> calculadas;
        if (const std::vector<MapaTextos>* filas = tablas.buscar(tabla.clave)) {
            for (const MapaTextos& fila : *filas) {
                if (!filaConDatos(fila)) continue;
                ValoresCalculados calculada;
                for (const auto& [clave, texto] : fila) calculada.poner(clave, valorTexto(texto));
                if (tabla.calcularFila) {
                    for (const auto& [clave, valor] : tabla.calcularFila(fila, general, decimales)) calculada.poner(clave, valor);
                }
                calculadas.push_back(std::move(calculada));
            }
        }
        resultado.tablas.poner(tabla.clave, std::move(calculadas));
    }

    if (plantilla.resumen) resultado.resumen = plantilla.resumen(general, resultado.tablas, decimales);

    for (const CampoDef& campo : PlantillasCertificado::camposGenerales(plantilla)) {
        if (campo.requerido && enBlanco(general.buscar(campo.clave))) resultado.faltantes.append(campo.etiqueta);
    }
    for (const TablaDef& tabla : plantilla.tablas) {
        // Never null: the first loop put every template table in, with an empty vector when
        // nothing was typed for it.
        const std::size_t filas = resultado.tablas.buscar(tabla.clave)->size();
        // A negative minFilas acts as zero. Example: with minFilas 1 and only blank rows, 0 < 1,
        // so the text Al menos 1 fila(s) en "..." is added.
        if (filas < static_cast<std::size_t>(std::max(tabla.minFilas, 0))) {
            resultado.faltantes.append(QStringLiteral("Al menos %1 fila(s) en \"%2\"").arg(QString::number(tabla.minFilas), tabla.titulo));
        }
    }

    const QString* textoFecha = general.buscar(u"fecha");
    // The calibration day as written, whatever zone follows it.
    const std::optional<FechaHora> fecha = textoFecha ? FechaHora::parsearComoEscrita(*textoFecha) : std::nullopt;
    const QString* textoSello = general.buscar(u"sello");
    // A blank or absent seal becomes "1", so a number is still formed.
    const QString sello = enBlanco(textoSello) ? QStringLiteral("1") : textoSello->trimmed();
    // Without a readable date, the current time supplies the date part.
    if (plantilla.numero) resultado.numero = plantilla.numero(fecha ? *fecha : FechaHora::ahora(), sello);
    return resultado;
}

}  // namespace korvan
