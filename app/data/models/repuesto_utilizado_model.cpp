/*
 * Makes the id of a newly fitted spare part and writes a part as the request and queue map.
 */
#include "models/repuesto_utilizado_model.h"

#include "models/campos_api.h"
#include "utils/fecha_hora.h"

namespace korvan {

QString RepuestoUtilizadoModel::idNuevo() const {
    // The three ids alone repeat when the same stock item is fitted twice to the same instrument;
    // the trailing microsecond count is what separates such ids, e.g. "s1_e2_i3_<microseconds>".
    return intervencionId + u'_' + equipoId + u'_' + inventarioId + u'_' + QString::number(reloj::microsegundosUnicos());
}

Json RepuestoUtilizadoModel::toMap() const {
    using campos_api::textoONulo;
    // Unlike the other texts, id, marca and observacion go through textoONulo, so each is sent as
    // null when absent.
    return Json{{"id", textoONulo(id)},
                {"intervencionId", json::utf8(intervencionId)},
                {"equipoId", json::utf8(equipoId)},
                {"inventarioId", json::utf8(inventarioId)},
                {"codigo", json::utf8(codigo)},
                {"nombre", json::utf8(nombre)},
                {"marca", textoONulo(marca)},
                {"unidad", json::utf8(unidad)},
                {"cantidad", cantidad},
                {"observacion", textoONulo(observacion)}};
}

}  // namespace korvan
