#pragma once

// Small builders shared by the files that describe the templates.

#include "certificados/plantillas_certificado.h"

#include <initializer_list>
#include <utility>

namespace korvan::plantillas {

inline QString t(const char* utf8) { return QString::fromUtf8(utf8); }

inline CampoDef campo(const char* clave, const char* etiqueta, TipoCampo tipo = TipoCampo::texto, QStringList opciones = {},
                      bool requerido = false) {
    return {.clave = t(clave), .etiqueta = t(etiqueta), .tipo = tipo, .opciones = std::move(opciones), .requerido = requerido};
}

// An input column and a column the row calculation fills.
inline ColumnaDef entrada(const char* clave, const char* titulo, TipoCampo tipo, QStringList opciones = {}) {
    return {.clave = t(clave), .titulo = t(titulo), .editable = true, .tipo = tipo, .opciones = std::move(opciones)};
}
inline ColumnaDef calculada(const char* clave, const char* titulo, TipoCampo tipo) {
    return {.clave = t(clave), .titulo = t(titulo), .editable = false, .tipo = tipo};
}

// Default rows presetting one cell each ("posicion" 1 to 5, nominal values, ...).
inline std::vector<MapaTextos> filasCon(const char* clave, std::initializer_list<const char*> valores) {
    std::vector<MapaTextos> filas;
    for (const char* valor : valores) filas.push_back(MapaTextos{{t(clave), t(valor)}});
    return filas;
}

inline std::vector<MapaTextos> filasVacias(int cantidad) { return std::vector<MapaTextos>(static_cast<std::size_t>(cantidad)); }

// Calibration methods: direct comparison, and comparison in an isothermal medium with the
// reference's correction line.
inline constexpr const char* kMetodoComparacion = "Por comparación directa contra patrones de referencia.";
inline constexpr const char* kMetodoIsotermo =
    "Comparación directa con un patrón de referencia en un medio isotermo, aplicando la curva de corrección del "
    "certificado del patrón.";

}  // namespace korvan::plantillas
