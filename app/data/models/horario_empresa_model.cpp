/*
 * Moves a location's opening-hours entry between the model and the server. `desdeApi` reads
 * camelCase or snake_case keys, with `leerEntero` parsing the weekday, and `mapaParaApi` writes
 * camelCase only. `copyWith` gives an entry a new id or location.
 */
#include "models/horario_empresa_model.h"

#include "models/campos_api.h"

namespace korvan {

HorarioEmpresaModel HorarioEmpresaModel::copyWith(std::optional<QString> nuevoId,
                                                  std::optional<QString> nuevaUbicacionId) const {
    HorarioEmpresaModel h = *this;
    // Both parameters are taken by value, so moving out of them leaves the caller's values
    // untouched.
    if (nuevoId) h.id = std::move(nuevoId);
    if (nuevaUbicacionId) h.ubicacionId = std::move(*nuevaUbicacionId);
    return h;
}

Json HorarioEmpresaModel::mapaParaApi() const {
    return Json{
        {"id", campos_api::textoONulo(id)},
        {"ubicacionId", json::utf8(ubicacionId)},
        {"diaSemana", diaSemana},
        {"horaInicio", campos_api::textoONulo(horaInicio)},
        {"horaFin", campos_api::textoONulo(horaFin)},
        {"activo", activo},
    };
}

std::int64_t HorarioEmpresaModel::leerEntero(const Json& valor) {
    if (valor.is_number_integer() || valor.is_number_unsigned()) return valor.get<std::int64_t>();
    const QString texto = valor.is_null() ? QString() : json::textoForma(valor);
    bool ok = false;
    // Text is trimmed before parsing, so " 3 " reads as 3. "3.5" or "lunes" give 0, which lies
    // outside the 1 to 6 weekday range.
    const qlonglong n = texto.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

HorarioEmpresaModel HorarioEmpresaModel::desdeApi(const Json& mapa) {
    HorarioEmpresaModel h;
    h.id = json::textoFormaDe(mapa, "id");
    h.ubicacionId = campos_api::textoFormaDeAlguna(mapa, {"ubicacionId", "ubicacion_id"}).value_or(QString());
    const Json* dia = json::miembro(mapa, "diaSemana");
    // A null "diaSemana" also falls through to "dia_semana". When both keys are missing the
    // weekday is 0, not the member's default of 1.
    if (!dia || dia->is_null()) dia = json::miembro(mapa, "dia_semana");
    h.diaSemana = dia ? leerEntero(*dia) : 0;
    h.horaInicio = campos_api::textoFormaDeAlguna(mapa, {"horaInicio", "hora_inicio"});
    h.horaFin = campos_api::textoFormaDeAlguna(mapa, {"horaFin", "hora_fin"});
    // A missing "activo" therefore reads as false, unlike the member's default of true.
    h.activo = campos_api::bandera(mapa, "activo");
    return h;
}

}  // namespace korvan
