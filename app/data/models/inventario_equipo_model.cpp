/*
 * Reads and writes a company inventory instrument for the server. `fromApiMap` accepts camelCase
 * or snake_case for multi-word keys and turns blank optional texts into none. `cantidadDe` turns
 * any JSON quantity into a whole number, falling back to 1. `mapaParaApi` writes camelCase keys
 * with ISO-8601 dates. Parsing whole numbers from text is shared with the tool inventory model.
 */
#include "models/inventario_equipo_model.h"

#include "models/campos_api.h"
#include "models/inventario_herramienta_model.h"

#include <cmath>
#include <limits>

namespace korvan {

namespace {

// Trims surrounding spaces, so "  ABC " becomes "ABC" and "   " becomes none.
std::optional<QString> textoEquipoONada(std::optional<QString> texto) {
    if (!texto) return std::nullopt;
    QString limpio = texto->trimmed();
    if (limpio.isEmpty()) return std::nullopt;
    return limpio;
}

// The camelCase spelling is tried before the snake_case one.
std::optional<QString> claveEquipoOAlterna(const Json& mapa, std::string_view primera, std::string_view segunda) {
    return campos_api::textoFormaDeAlguna(mapa, {primera, segunda});
}

Json fechaEquipoJson(const FechaHora& f) {
    return json::utf8(f.aIso8601());
}

}  // namespace

std::int64_t InventarioEquipoModel::cantidadDe(const Json* valor) {
    // A missing or null quantity means one item.
    if (!valor || valor->is_null()) return 1;
    if (valor->is_number_unsigned()) {
        const auto v = valor->get<std::uint64_t>();
        // An unsigned value above the int64 maximum, e.g. 2^64−1, cannot be held and falls back to
        // 1.
        return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 1 : static_cast<std::int64_t>(v);
    }
    if (valor->is_number_integer()) return valor->get<std::int64_t>();
    if (valor->is_number_float()) {
        // Fractions are cut toward zero: 2.9 gives 2 and −2.9 gives −2.
        const double d = std::trunc(valor->get<double>());
        // Beyond what a whole number column holds: unreadable.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return 1;
        return static_cast<std::int64_t>(d);
    }
    // Text goes through the tool model's integer reader, and an unreadable text falls back to 1.
    if (valor->is_string()) return InventarioHerramientaModel::leerEntero(json::qs(valor->get_ref<const std::string&>())).value_or(1);
    // Booleans, arrays and objects give 1.
    return 1;
}

InventarioEquipoModel InventarioEquipoModel::fromApiMap(const Json& mapa) {
    InventarioEquipoModel e;
    e.id = textoEquipoONada(json::textoFormaDe(mapa, "id"));
    e.codigoInterno = claveEquipoOAlterna(mapa, "codigoInterno", "codigo_interno").value_or(QString());
    // Required texts are kept as read, spaces included, and are empty only when missing. Only the
    // optional texts are trimmed.
    e.nombre = json::textoFormaDe(mapa, "nombre").value_or(QString());
    e.categoria = json::textoFormaDe(mapa, "categoria").value_or(QString());
    e.rango = textoEquipoONada(json::textoFormaDe(mapa, "rango"));
    e.marca = textoEquipoONada(json::textoFormaDe(mapa, "marca"));
    e.referencia = textoEquipoONada(json::textoFormaDe(mapa, "referencia"));
    e.modelo = textoEquipoONada(json::textoFormaDe(mapa, "modelo"));
    e.serial = textoEquipoONada(json::textoFormaDe(mapa, "serial"));
    // A missing state defaults to "Activo", matching the member's default.
    e.estado = json::textoFormaDe(mapa, "estado").value_or(QStringLiteral("Activo"));
    e.cantidad = cantidadDe(json::miembro(mapa, "cantidad"));
    e.responsableUsuarioId = textoEquipoONada(claveEquipoOAlterna(mapa, "responsableUsuarioId", "responsable_usuario_id"));
    if (const auto texto = textoEquipoONada(claveEquipoOAlterna(mapa, "fechaCalibracion", "fecha_calibracion"))) {
        // The trimmed text is parsed, and an unparsable calibration date leaves the field none.
        e.fechaCalibracion = FechaHora::parsear(*texto);
    }
    e.certificadoCalibracion =
        textoEquipoONada(claveEquipoOAlterna(mapa, "certificadoCalibracion", "certificado_calibracion"));
    e.observaciones = textoEquipoONada(json::textoFormaDe(mapa, "observaciones"));
    const std::optional<QString> cambio = claveEquipoOAlterna(mapa, "fechaActualizacion", "fecha_actualizacion");
    const std::optional<FechaHora> leida = cambio ? FechaHora::parsear(*cambio) : std::nullopt;
    // Unlike the calibration date, a missing or unparsable update date becomes the moment of
    // reading, so it always has a value and is always sent.
    e.fechaActualizacion = leida ? *leida : FechaHora::ahora();
    return e;
}

// Absent optionals go out as null and the quantity as an integer. Both dates are ISO-8601 text,
// with the calibration date null when absent.
Json InventarioEquipoModel::mapaParaApi() const {
    using campos_api::textoONulo;
    return Json{
        {"id", textoONulo(id)},
        {"codigoInterno", json::utf8(codigoInterno)},
        {"nombre", json::utf8(nombre)},
        {"categoria", json::utf8(categoria)},
        {"rango", textoONulo(rango)},
        {"marca", textoONulo(marca)},
        {"referencia", textoONulo(referencia)},
        {"modelo", textoONulo(modelo)},
        {"serial", textoONulo(serial)},
        {"estado", json::utf8(estado)},
        {"cantidad", cantidad},
        {"responsableUsuarioId", textoONulo(responsableUsuarioId)},
        {"fechaCalibracion", fechaCalibracion ? fechaEquipoJson(*fechaCalibracion) : Json(nullptr)},
        {"certificadoCalibracion", textoONulo(certificadoCalibracion)},
        {"observaciones", textoONulo(observaciones)},
        {"fechaActualizacion", fechaEquipoJson(fechaActualizacion)},
    };
}

}  // namespace korvan
