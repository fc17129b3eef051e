/*
 * Maps a client company to and from server JSON, reading each optional text and date under its
 * camelCase key first and its snake_case key second.
 */
#include "models/empresa_model.h"

#include "models/campos_api.h"

namespace korvan {

namespace {
std::optional<QString> textoDeAlguna(const Json& mapa, std::string_view camel, std::string_view snake) {
    // A camelCase value wins when both keys exist; the snake_case key is read only when the
    // camelCase one gives nothing.
    if (auto t = campos_api::textoEstricto(mapa, camel)) return t;
    return campos_api::textoEstricto(mapa, snake);
}

std::optional<FechaHora> fechaDeAlguna(const Json& mapa, std::string_view camel, std::string_view snake) {
    if (auto f = campos_api::fechaEstricta(mapa, camel)) return f;
    return campos_api::fechaEstricta(mapa, snake);
}
}  // namespace

EmpresaModel EmpresaModel::copyWith(std::optional<QString> nuevoId) const {
    EmpresaModel e = *this;
    // Unlike ContactoModel::copyWith, a nullopt here clears the id instead of keeping it.
    e.id = std::move(nuevoId);
    return e;
}

Json EmpresaModel::mapaParaApi() const {
    return Json{
        {"id", campos_api::textoONulo(id)},
        {"nombre", json::utf8(nombre)},
        {"nit", json::utf8(nit)},
        {"codigoCliente", campos_api::textoONulo(codigoCliente)},
        {"nombreComercial", campos_api::textoONulo(nombreComercial)},
        {"activa", activa},
    };
}

EmpresaModel EmpresaModel::fromMap(const Json& mapa) {
    EmpresaModel e;
    e.id = campos_api::textoEstricto(mapa, "id").value_or(QString());
    e.nombre = campos_api::textoEstricto(mapa, "nombre").value_or(QString());
    e.nit = campos_api::textoEstricto(mapa, "nit").value_or(QString());
    e.codigoCliente = textoDeAlguna(mapa, "codigoCliente", "codigo_cliente");
    e.nombreComercial = textoDeAlguna(mapa, "nombreComercial", "nombre_comercial");
    e.activa = campos_api::bandera(mapa, "activa");
    // A missing creation date is filled with the time of parsing, so two reads of the same object
    // can compare unequal under operator==.
    e.fechaCreacion = fechaDeAlguna(mapa, "fechaCreacion", "fecha_creacion").value_or(FechaHora::ahora());
    e.fechaActualizacion = fechaDeAlguna(mapa, "fechaActualizacion", "fecha_actualizacion");
    return e;
}

}  // namespace korvan
