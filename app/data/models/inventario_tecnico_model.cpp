/*
 * Reads one technician's balance for a part from a server map and writes it back as the POST and
 * PUT form fields. Reading goes through the shared campos_api readers, so empty texts count as
 * absent and a missing date becomes now.
 */
#include "models/inventario_tecnico_model.h"

#include "models/campos_api.h"

namespace korvan {

InventarioTecnicoModel InventarioTecnicoModel::fromApiMap(const Json& mapa) {
    InventarioTecnicoModel m;
    m.id = campos_api::textoFormaNoVacia(mapa, "id");
    m.inventarioId = campos_api::textoFormaNoVacia(mapa, "inventario_id").value_or(QString());
    m.tecnicoId = campos_api::textoFormaNoVacia(mapa, "tecnico_id").value_or(QString());
    m.cantidad = campos_api::cantidad(mapa, "cantidad");
    m.fechaAsignacion = campos_api::fechaOAhora(mapa, "fecha_asignacion");
    m.observaciones = campos_api::textoFormaNoVacia(mapa, "observaciones");
    return m;
}

Json InventarioTecnicoModel::toApiMap() const {
    using campos_api::textoONulo;
    return Json{{"id", textoONulo(id)},
                {"inventario_id", json::utf8(inventarioId)},
                {"tecnico_id", json::utf8(tecnicoId)},
                {"cantidad", cantidad},
                {"fecha_asignacion", json::utf8(fechaAsignacion.aIso8601())},
                {"observaciones", textoONulo(observaciones)}};
}

}  // namespace korvan
