/*
 * Writes an admission request as the API's camelCase map, which is also the payload of the queued
 * creation. Every date is first turned into local time and then written as ISO-8601 without a
 * zone. Optional texts become null when absent, and the equipment count stays a number.
 */
#include "models/solicitud_ingreso_model.h"

#include "models/campos_api.h"

namespace korvan {

namespace {
// aLocal runs before formatting, so a UTC value is shifted to the device's local wall-clock time,
// e.g. 10:00 UTC on a device at UTC-5 is sent as 05:00 with no "Z".
Json fechaLocal(const FechaHora& fecha) { return json::utf8(fecha.aLocal().aIso8601()); }
}  // namespace

Json SolicitudIngresoModel::aMapaApi() const {
    using campos_api::textoONulo;
    // Only fechaActualizacion can be null; fechaSolicitud and fechaCreacion are always written as
    // dates.
    return Json{{"id", json::utf8(id)},
                {"consecutivo", json::utf8(consecutivo)},
                {"fechaSolicitud", fechaLocal(fechaSolicitud)},
                {"solicitadoPorId", json::utf8(solicitadoPorId)},
                {"empresaId", textoONulo(empresaId)},
                {"ubicacionId", textoONulo(ubicacionId)},
                {"contactoId", textoONulo(contactoId)},
                {"nit", textoONulo(nit)},
                {"centroCostos", textoONulo(centroCostos)},
                {"correoFacturacion", textoONulo(correoFacturacion)},
                {"observacionesFacturacion", textoONulo(observacionesFacturacion)},
                {"aNombreDe", textoONulo(aNombreDe)},
                {"direccionInforme", textoONulo(direccionInforme)},
                {"telefonoInforme", textoONulo(telefonoInforme)},
                {"ciudadInforme", textoONulo(ciudadInforme)},
                {"correoInforme", textoONulo(correoInforme)},
                {"tipoSolicitud", json::utf8(tipoSolicitud)},
                {"cantidadEquipos", cantidadEquipos},
                {"estado", json::utf8(estado)},
                {"observaciones", textoONulo(observaciones)},
                {"fechaCreacion", fechaLocal(fechaCreacion)},
                {"fechaActualizacion", fechaActualizacion ? fechaLocal(*fechaActualizacion) : Json(nullptr)}};
}

}  // namespace korvan
