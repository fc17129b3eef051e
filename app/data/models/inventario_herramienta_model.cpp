/*
 * Converts one hand tool between the server's JSON object and the model, and makes its deleted
 * copy. fromApiMap reads each field through the local helpers: one takes the first of two key
 * spellings, the other trims optional texts and turns blank ones into none. The quantity goes
 * through enteroDe, which hands texts to leerEntero. mapaParaApi writes the fields back in a fixed
 * order, and inactiva changes only the state and the change time on a copy.
 */
#include "models/inventario_herramienta_model.h"

#include "models/campos_api.h"

#include <limits>

namespace korvan {

namespace {

// The text form of the first of two keys whose value is present and not null.
std::optional<QString> textoDeClaveOAlterna(const Json& mapa, std::string_view primera, std::string_view segunda) {
    return campos_api::textoFormaDeAlguna(mapa, {primera, segunda});
}

// Blank and absent end up alike: a text that trims to nothing, such as "  ", becomes none.
std::optional<QString> recortadoHerramienta(std::optional<QString> texto) {
    if (!texto) return std::nullopt;
    QString limpio = texto->trimmed();
    if (limpio.isEmpty()) return std::nullopt;
    return limpio;
}

}  // namespace

std::optional<std::int64_t> InventarioHerramientaModel::leerEntero(const QString& texto) {
    const QString limpio = texto.trimmed();
    qsizetype i = 0;
    // At most one leading sign is skipped. An empty text, or one that is only a sign such as "-",
    // gets none on the next line.
    if (i < limpio.size() && (limpio[i] == u'+' || limpio[i] == u'-')) ++i;
    if (i == limpio.size()) return std::nullopt;
    // Every character after the sign must be a decimal digit, so "2.5", "7a" or a blank inside the
    // number give none.
    for (qsizetype j = i; j < limpio.size(); ++j) {
        if (limpio[j] < u'0' || limpio[j] > u'9') return std::nullopt;
    }
    bool ok = false;
    // Digits alone can still exceed 64 bits, for example "99999999999999999999". Then ok stays
    // false and the result is none.
    const qlonglong valor = limpio.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return static_cast<std::int64_t>(valor);
}

std::optional<std::int64_t> InventarioHerramientaModel::enteroDe(const Json& valor) {
    if (valor.is_number_integer()) {
        // An unsigned JSON integer above the int64 maximum, such as 2^63, gives none instead of a
        // wrapped negative value.
        if (valor.is_number_unsigned() && valor.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return valor.get<std::int64_t>();
    }
    // Only integers and texts are read. A JSON float such as 3.0 falls through to none.
    if (valor.is_string()) return leerEntero(json::qs(valor.get_ref<const std::string&>()));
    return std::nullopt;
}

InventarioHerramientaModel InventarioHerramientaModel::fromApiMap(const Json& mapa) {
    InventarioHerramientaModel h;
    h.id = recortadoHerramienta(json::textoFormaDe(mapa, "id"));
    h.codigoInterno = textoDeClaveOAlterna(mapa, "codigoInterno", "codigo_interno").value_or(QString());
    h.nombre = json::textoFormaDe(mapa, "nombre").value_or(QString());
    h.marca = recortadoHerramienta(json::textoFormaDe(mapa, "marca"));
    h.modelo = recortadoHerramienta(json::textoFormaDe(mapa, "modelo"));
    h.serial = recortadoHerramienta(json::textoFormaDe(mapa, "serial"));
    h.estado = json::textoFormaDe(mapa, "estado").value_or(QStringLiteral("Activo"));
    const Json* cantidad = json::miembro(mapa, "cantidad");
    // A missing key and an unreadable value both become 1. Zero and negative quantities from the
    // server are kept.
    h.cantidad = (cantidad ? enteroDe(*cantidad) : std::nullopt).value_or(1);
    h.responsableUsuarioId = recortadoHerramienta(textoDeClaveOAlterna(mapa, "responsableUsuarioId", "responsable_usuario_id"));
    h.observaciones = recortadoHerramienta(json::textoFormaDe(mapa, "observaciones"));
    const std::optional<QString> fecha = textoDeClaveOAlterna(mapa, "fechaActualizacion", "fecha_actualizacion");
    // The text is trimmed before parsing. A missing or unparseable date becomes now on the next
    // line, so the tool always has a change time.
    std::optional<FechaHora> leida = fecha ? FechaHora::parsear(fecha->trimmed()) : std::nullopt;
    h.fechaActualizacion = leida ? *leida : FechaHora::ahora();
    return h;
}

Json InventarioHerramientaModel::mapaParaApi() const {
    using campos_api::textoONulo;
    return Json{
        {"id", textoONulo(id)},
        {"codigoInterno", json::utf8(codigoInterno)},
        {"nombre", json::utf8(nombre)},
        {"marca", textoONulo(marca)},
        {"modelo", textoONulo(modelo)},
        {"serial", textoONulo(serial)},
        {"estado", json::utf8(estado)},
        {"cantidad", cantidad},
        {"responsableUsuarioId", textoONulo(responsableUsuarioId)},
        {"observaciones", textoONulo(observaciones)},
        {"fechaActualizacion", json::utf8(fechaActualizacion.aLocal().aIso8601())},
    };
}

// Every other field is copied unchanged, and the tool this is called on is not modified.
InventarioHerramientaModel InventarioHerramientaModel::inactiva(FechaHora cuando) const {
    InventarioHerramientaModel copia = *this;
    copia.estado = kInactivo;
    copia.fechaActualizacion = cuando;
    return copia;
}

}  // namespace korvan
