/*
 * Converts one stock movement entry into the snake_case API map and reads one back from the
 * server. Both directions use the same nine keys. Reading goes through the shared campos_api
 * readers, so an empty text counts as absent and the required texts fall back to empty.
 */
#include "models/movimiento_inventario_model.h"

#include "models/campos_api.h"

namespace korvan {

Json MovimientoInventarioModel::toApiMap() const {
    using campos_api::textoONulo;
    // The id is always written as text, even an empty one, while the optional ids go out as null
    // when absent.
    return Json{{"id", json::utf8(id)},
                {"inventario_id", json::utf8(inventarioId)},
                {"tecnico_id", textoONulo(tecnicoId)},
                {"servicio_id", textoONulo(servicioId)},
                {"tipo", json::utf8(tipo)},
                {"cantidad", cantidad},
                {"fecha", json::utf8(fecha.aIso8601())},
                {"usuario_id", textoONulo(usuarioId)},
                {"observaciones", textoONulo(observaciones)}};
}

MovimientoInventarioModel MovimientoInventarioModel::fromApiMap(const Json& mapa) {
    MovimientoInventarioModel m;
    // An empty or missing id gives an entry with an empty id, not a rejected one.
    m.id = campos_api::textoFormaNoVacia(mapa, "id").value_or(QString());
    m.inventarioId = campos_api::textoFormaNoVacia(mapa, "inventario_id").value_or(QString());
    m.tecnicoId = campos_api::textoFormaNoVacia(mapa, "tecnico_id");
    m.servicioId = campos_api::textoFormaNoVacia(mapa, "servicio_id");
    m.tipo = campos_api::textoFormaNoVacia(mapa, "tipo").value_or(QString());
    m.cantidad = campos_api::cantidad(mapa, "cantidad");
    m.fecha = campos_api::fechaOAhora(mapa, "fecha");
    m.usuarioId = campos_api::textoFormaNoVacia(mapa, "usuario_id");
    m.observaciones = campos_api::textoFormaNoVacia(mapa, "observaciones");
    return m;
}

}  // namespace korvan
