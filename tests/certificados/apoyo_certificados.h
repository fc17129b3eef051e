#pragma once

// Helpers of the certificate tests: compact text of calculated values, complete general values,
// the default rows of a template.

#include "certificados/motor_certificados.h"
#include "certificados/plantillas_certificado.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <charconv>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace korvan::pruebas {

// A real in its shortest exact fixed-point form (0.1 is the double nearest to 0.1, not 0.09999999999999432),
// a text in double quotes (a typed "0.1" stays apart from a calculated 0.1), true/false, "nada".
inline QString mostrar(const ValorCalculado& valor) {
    if (const auto real = realDe(valor)) {
        char texto[400];
        const auto fin = std::to_chars(std::begin(texto), std::end(texto), *real, std::chars_format::fixed).ptr;
        return QString::fromLatin1(texto, fin - texto);
    }
    if (const auto verdad = verdadDe(valor)) return *verdad ? QStringLiteral("true") : QStringLiteral("false");
    if (const QString* texto = textoDe(valor)) return u'"' + *texto + u'"';
    return QStringLiteral("nada");
}

// "clave=valor clave=valor ..." in the map's order.
inline QString mostrar(const ValoresCalculados& mapa) {
    QStringList partes;
    for (const auto& [clave, valor] : mapa) partes << clave + u'=' + mostrar(valor);
    return partes.join(u' ');
}

inline const PlantillaCertificado& plantilla(const char* codigo) {
    const PlantillaCertificado* encontrada = PlantillasCertificado::porCodigo(QString::fromUtf8(codigo));
    if (!encontrada) throw std::invalid_argument(codigo);
    return *encontrada;
}

// Every required common field filled (and the service type), resolution 0,1, calibration date
// 2025-03-14, seal 57; then the given values put over them (a blank text included).
inline MapaTextos generalCompleto(std::initializer_list<std::pair<QString, QString>> cambios = {}) {
    MapaTextos general{{"cliente", "Lácteos del Valle S.A.S."}, {"instrumento", "Balanza"}, {"serial", "SN-100"},
                       {"resolucion", "0,1"},  {"fecha", "2025-03-14"},  {"sello", "57"},
                       {"elaboro", "Ana Ruiz"}, {"aprobo", "Luis Mora"}, {"tipo_servicio", "Diagnóstico"}};
    for (const auto& [clave, valor] : cambios) general.poner(clave, valor);
    return general;
}

// The rows a new certificate of the template starts with.
inline TablasTexto filasNuevas(const PlantillaCertificado& plantilla) {
    TablasTexto tablas;
    for (const TablaDef& tabla : plantilla.tablas) tablas.poner(tabla.clave, tabla.filasPorDefecto);
    return tablas;
}

// The calculated rows of one table, each as `mostrar` writes it.
inline QStringList filasMostradas(const ResultadoCertificado& resultado, const char* tabla) {
    QStringList filas;
    if (const auto* calculadas = resultado.tablas.buscar(QString::fromUtf8(tabla))) {
        for (const ValoresCalculados& fila : *calculadas) filas << mostrar(fila);
    }
    return filas;
}

}  // namespace korvan::pruebas

inline void PrintTo(const QStringList& lista, std::ostream* salida) {
    *salida << '[' << lista.join(QStringLiteral(" | ")).toStdString() << ']';
}
