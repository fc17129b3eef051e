/*
 * Converts a handled instrument between the model and the server's JSON. `toApiMap` writes
 * camelCase keys for the request and the queue, while `desdeApi` reads either spelling of each key
 * through the two local helpers. Those helpers set the reading rules: an empty text counts as
 * missing, and the certificate flag accepts booleans, numbers and a few yes/no words. `idNuevo`
 * builds an id that `copyWith` can place on a copy of the record.
 */
#include "models/equipo_intervenido_model.h"

#include "models/campos_api.h"

#include <initializer_list>
#include <string_view>

namespace korvan {

namespace {

// The first member of `claves` that is not null; an empty text counts as missing.
std::optional<QString> textoDeEquipo(const Json& mapa, std::initializer_list<std::string_view> claves) {
    std::optional<QString> texto = campos_api::textoFormaDeAlguna(mapa, claves);
    // The lookup stops at the first non-null key even when its text is empty, and that empty
    // result becomes none here. For example, {"serialInterno": "", "serial_interno": "X"} gives no
    // internal serial.
    if (texto && texto->isEmpty()) return std::nullopt;
    return texto;
}

// A server's yes or no: true and false, a number, or the texts of both; anything else is none.
std::optional<bool> siONoDeEquipo(const Json& valor) {
    if (valor.is_boolean()) return valor.get<bool>();
    // Any non-zero number counts as true, including fractions such as 0.5 and negatives; 0 and 0.0
    // count as false.
    if (valor.is_number()) return valor.get<double>() != 0;
    // Lowering first makes the match case-insensitive, so "TRUE", "Sí" and "NO" are recognised.
    // The text is not trimmed, so " si" is not.
    const QString texto = json::textoForma(valor).toLower();
    if (texto == u"1" || texto == u"true" || texto == u"si" || texto == QStringLiteral("sí")) return true;
    if (texto == u"0" || texto == u"false" || texto == u"no") return false;
    // Any other text, e.g. "yes" or "2", gives none, and `desdeApi` turns that into false.
    return std::nullopt;
}

}  // namespace

EquipoIntervenidoModel EquipoIntervenidoModel::copyWith(const QString& nuevoId) const {
    // Every other field, including the date and the certificate flag, is carried over unchanged.
    EquipoIntervenidoModel copia = *this;
    copia.id = nuevoId;
    return copia;
}

QString EquipoIntervenidoModel::idNuevo() const {
    // The result never depends on the current `id`. Example: service "S1" with no catalogue id at
    // 123456 microseconds gives "S1_nuevo_123456".
    return intervencionId + u'_' + equipoId.value_or(QStringLiteral("nuevo")) + u'_' + QString::number(reloj::microsegundosUnicos());
}

Json EquipoIntervenidoModel::toApiMap() const {
    using campos_api::textoONulo;
    Json m = Json::object();
    // With no id the key is left out entirely, unlike the optional fields below, which are sent as
    // null.
    if (id) m["id"] = json::utf8(*id);
    m["intervencionId"] = json::utf8(intervencionId);
    // The date is converted to local time before formatting, so the text carries no zone.
    m["fechaIntervencion"] = json::utf8(fechaIntervencion.aLocal().aTextoPlano());
    m["tipoIntervencion"] = json::utf8(tipoIntervencion);
    m["tipoServicioRealizado"] = textoONulo(tipoServicioRealizado);
    m["magnitudVariable"] = textoONulo(magnitudVariable);
    m["equipoId"] = textoONulo(equipoId);
    m["nombre"] = json::utf8(nombre);
    m["marca"] = textoONulo(marca);
    m["modelo"] = textoONulo(modelo);
    m["serialInterno"] = textoONulo(serialInterno);
    m["serial"] = textoONulo(serial);
    m["capacidad"] = textoONulo(capacidad);
    m["ubicacion"] = textoONulo(ubicacion);
    m["estadoEquipo"] = json::utf8(estadoEquipo);
    m["trabajoRealizado"] = textoONulo(trabajoRealizado);
    m["selloServicio"] = textoONulo(selloServicio);
    m["observaciones"] = textoONulo(observaciones);
    m["recomendaciones"] = textoONulo(recomendaciones);
    // Always a JSON boolean, never null, because the model always holds a value.
    m["requiereCertificado"] = requiereCertificado;
    return m;
}

EquipoIntervenidoModel EquipoIntervenidoModel::desdeApi(const Json& mapa) {
    EquipoIntervenidoModel e;
    // The id has only one key. An empty id reads as none, so `tieneId` is false for it.
    e.id = textoDeEquipo(mapa, {"id"});
    // Required texts fall back to empty when neither key yields a non-empty value.
    e.intervencionId = textoDeEquipo(mapa, {"intervencionId", "intervencion_id"}).value_or(QString());
    const std::optional<QString> fecha = textoDeEquipo(mapa, {"fechaIntervencion", "fecha_intervencion"});
    const std::optional<FechaHora> leida = fecha ? FechaHora::parsear(*fecha) : std::nullopt;
    // A missing or unparsable date becomes the moment of reading, so reading the same map twice
    // can give two different dates.
    e.fechaIntervencion = leida.value_or(FechaHora::ahora());
    e.tipoIntervencion = textoDeEquipo(mapa, {"tipoIntervencion", "tipo_intervencion"}).value_or(QString());
    e.tipoServicioRealizado = textoDeEquipo(mapa, {"tipoServicioRealizado", "tipo_servicio_realizado"});
    e.magnitudVariable = textoDeEquipo(mapa, {"magnitudVariable", "magnitud_variable"});
    e.equipoId = textoDeEquipo(mapa, {"equipoId", "equipo_id"});
    e.nombre = textoDeEquipo(mapa, {"nombre"}).value_or(QString());
    e.marca = textoDeEquipo(mapa, {"marca"});
    e.modelo = textoDeEquipo(mapa, {"modelo"});
    e.serial = textoDeEquipo(mapa, {"serial"});
    e.serialInterno = textoDeEquipo(mapa, {"serialInterno", "serial_interno"});
    e.capacidad = textoDeEquipo(mapa, {"capacidad"});
    e.ubicacion = textoDeEquipo(mapa, {"ubicacion"});
    e.estadoEquipo = textoDeEquipo(mapa, {"estadoEquipo", "estado_equipo"}).value_or(QString());
    e.trabajoRealizado = textoDeEquipo(mapa, {"trabajoRealizado", "trabajo_realizado"});
    e.selloServicio = textoDeEquipo(mapa, {"selloServicio", "sello_servicio"});
    e.observaciones = textoDeEquipo(mapa, {"observaciones"});
    e.recomendaciones = textoDeEquipo(mapa, {"recomendaciones"});
    // The camelCase key is tried first, then the snake_case one, and an absent or null key moves
    // on to the next. The first present value decides: an unrecognised value makes the flag false.
    // If neither key is present, the default false stays.
    for (const char* clave : {"requiereCertificado", "requiere_certificado"}) {
        const Json* valor = json::miembro(mapa, clave);
        if (!valor || valor->is_null()) continue;
        e.requiereCertificado = siONoDeEquipo(*valor).value_or(false);
        break;
    }
    return e;
}

}  // namespace korvan
