/*
 * Builds, reads and serializes the variant values of calculated rows and summaries. Builders turn
 * an absent optional into std::monostate, and valorReal also drops non-finite reals. Readers give
 * nothing for any other alternative. aJson tries real, then truth, then text, and gives null for
 * std::monostate.
 */
#include "certificados/valores_certificado.h"

#include <cmath>

namespace korvan {

ValorCalculado valorReal(std::optional<double> valor) {
    if (!valor || !std::isfinite(*valor)) return {};
    return *valor;
}

ValorCalculado valorVerdad(std::optional<bool> valor) {
    if (!valor) return {};
    return *valor;
}

ValorCalculado valorTexto(const QString& texto) { return ValorCalculado(std::in_place_type<QString>, texto); }

std::optional<double> realDe(const ValorCalculado& valor) {
    if (const double* real = std::get_if<double>(&valor)) return *real;
    return std::nullopt;
}

std::optional<bool> verdadDe(const ValorCalculado& valor) {
    if (const bool* verdad = std::get_if<bool>(&valor)) return *verdad;
    return std::nullopt;
}

const QString* textoDe(const ValorCalculado& valor) { return std::get_if<QString>(&valor); }

Json aJson(const ValorCalculado& valor) {
    if (const auto real = realDe(valor)) return *real;
    if (const auto verdad = verdadDe(valor)) return *verdad;
    if (const QString* texto = textoDe(valor)) return json::utf8(*texto);
    return nullptr;
}

Json aJson(const ValoresCalculados& mapa) {
    Json objeto = Json::object();
    // Keys go out in the map's insertion order.
    for (const auto& [clave, valor] : mapa) objeto[json::utf8(clave)] = aJson(valor);
    return objeto;
}

}  // namespace korvan
