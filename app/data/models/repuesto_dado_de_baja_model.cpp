/*
 * Builds the queued payload of a write-off under an id the caller passes in; the record's own id
 * and estado fields are not sent.
 */
#include "models/repuesto_dado_de_baja_model.h"

#include "models/campos_api.h"

namespace korvan {

Json RepuestoDadoDeBajaModel::payload(const QString& idBaja) const {
    // A missing make is sent as null through textoONulo, while the state sent is always PENDIENTE
    // whatever the record holds.
    return Json{{"id", json::utf8(idBaja)},
                {"servicioId", json::utf8(servicioId)},
                {"tecnicoId", json::utf8(tecnicoId)},
                {"inventarioId", json::utf8(inventarioId)},
                {"codigo", json::utf8(codigo)},
                {"nombre", json::utf8(nombre)},
                {"marca", campos_api::textoONulo(marca)},
                {"unidad", json::utf8(unidad)},
                {"cantidad", cantidad},
                {"motivo", json::utf8(motivo)},
                {"estado", json::utf8(estado_baja::pendiente)},
                {"fecha", json::utf8(fecha.aIso8601())}};
}

}  // namespace korvan
