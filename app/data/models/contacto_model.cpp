/*
 * Moves a location's contact between the struct and server JSON, sending absent optional texts as
 * null and filling missing incoming texts with defaults.
 */
#include "models/contacto_model.h"

#include "models/campos_api.h"

namespace korvan {

ContactoModel ContactoModel::copyWith(std::optional<QString> nuevoId, std::optional<QString> nuevaUbicacionId) const {
    ContactoModel c = *this;
    // A value left out keeps the current one, so this call can set an id or location but never
    // clear it.
    if (nuevoId) c.id = std::move(nuevoId);
    if (nuevaUbicacionId) c.ubicacionId = std::move(nuevaUbicacionId);
    return c;
}

Json ContactoModel::mapaParaApi() const {
    return Json{
        {"id", campos_api::textoONulo(id)},
        {"ubicacionId", campos_api::textoONulo(ubicacionId)},
        {"tipo", json::utf8(tipo)},
        {"nombre", json::utf8(nombre)},
        {"cargo", campos_api::textoONulo(cargo)},
        {"telefono", json::utf8(telefono)},
        {"correo", campos_api::textoONulo(correo)},
        {"activo", activo},
    };
}

ContactoModel ContactoModel::desdeApi(const Json& mapa) {
    ContactoModel c;
    c.id = json::textoFormaDe(mapa, "id");
    c.ubicacionId = campos_api::textoFormaDeAlguna(mapa, {"ubicacionId", "ubicacion_id"});
    // A missing tipo falls back to solicitante, the same as the struct's default, so a contact
    // read from the server and a new one agree.
    c.tipo = json::textoFormaDe(mapa, "tipo").value_or(TipoContacto::solicitante);
    c.nombre = json::textoFormaDe(mapa, "nombre").value_or(QString());
    c.cargo = json::textoFormaDe(mapa, "cargo");
    c.telefono = json::textoFormaDe(mapa, "telefono").value_or(QString());
    c.correo = json::textoFormaDe(mapa, "correo");
    c.activo = campos_api::bandera(mapa, "activo");
    return c;
}

}  // namespace korvan
