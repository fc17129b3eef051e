/*
 * Downloads admission requests and posts new ones. _desdeApi reads each server object field by
 * field, and valorDe lets most fields come under a camelCase or a snake_case key. Required texts
 * become empty when missing. Optional texts are trimmed and become none when blank. Of the three
 * dates, two are required and fail with ErrorFormato, and one is optional. The post sends the
 * payload as given and returns the server's answer unread.
 */
#include "services/solicitud_ingreso_service.h"

#include "cola/modulos_api.h"
#include "utils/errores.h"

#include <string_view>

namespace korvan {

namespace {

// The member under its first key, or under the second when the first is absent or null; none
// when neither holds a value.
const Json* valorDe(const Json& objeto, std::string_view clave, std::string_view gemela = {}) {
    const Json* v = json::miembro(objeto, clave);
    // The second key is consulted only when one was given; the empty default makes this a
    // single-key lookup. For example, {"fechaSolicitud": null, "fecha_solicitud": "…"} reads the
    // snake_case value.
    if ((!v || v->is_null()) && !gemela.empty()) v = json::miembro(objeto, gemela);
    // An explicit null under whichever key was chosen is treated like an absent member.
    return v && !v->is_null() ? v : nullptr;
}

// An optional text: trimmed, none when blank.
std::optional<QString> textoOpcional(const Json* valor) {
    if (!valor) return std::nullopt;
    // Trimming makes "  " none and " a " "a".
    QString texto = json::textoForma(*valor).trimmed();
    if (texto.isEmpty()) return std::nullopt;
    return texto;
}

}  // namespace

SolicitudIngresoService::SolicitudIngresoService(SesionActual& sesion, LimitesApi limites)
    : _cliente(sesion, modulos::solicitudesIngresos, limites) {}

QCoro::Task<std::vector<SolicitudIngresoModel>> SolicitudIngresoService::obtenerSolicitudesDesdeApi() {
    // The module client fetches the list and reads each object with the static _desdeApi.
    auto lista = _cliente.listarComoSiHay(&SolicitudIngresoService::_desdeApi);
    co_return co_await std::move(lista);
}

QCoro::Task<Json> SolicitudIngresoService::guardarSolicitudEnApi(Json payload) {
    auto envio = _cliente.post(std::move(payload));
    // The server's answer is passed back without being checked.
    co_return co_await std::move(envio);
}

QString SolicitudIngresoService::_textoObligatorio(const Json* valor) {
    // A missing required text becomes empty rather than an error; only the required dates fail.
    if (!valor || valor->is_null()) return {};
    // Unlike the optional texts, required texts are not trimmed.
    return json::textoForma(*valor);
}

std::optional<FechaHora> SolicitudIngresoService::_fecha(const Json* valor) {
    if (!valor || valor->is_null()) return std::nullopt;
    const QString texto = json::textoForma(*valor).trimmed();
    // A blank text is treated as no date before parsing; a text that does not parse is also none.
    if (texto.isEmpty()) return std::nullopt;
    return FechaHora::parsear(texto);
}

FechaHora SolicitudIngresoService::_fechaObligatoria(const Json* valor) {
    const std::optional<FechaHora> fecha = _fecha(valor);
    // An absent, null, blank or unparseable value all reach this throw.
    if (!fecha) throw ErrorFormato(QStringLiteral("La API devolvió una fecha obligatoria inválida."));
    return *fecha;
}

SolicitudIngresoModel SolicitudIngresoService::_desdeApi(const Json& o) {
    SolicitudIngresoModel s;
    // "id" and "consecutivo" have no snake_case alternative.
    s.id = _textoObligatorio(valorDe(o, "id"));
    s.consecutivo = _textoObligatorio(valorDe(o, "consecutivo"));
    s.fechaSolicitud = _fechaObligatoria(valorDe(o, "fechaSolicitud", "fecha_solicitud"));
    s.solicitadoPorId = _textoObligatorio(valorDe(o, "solicitadoPorId", "solicitado_por_id"));
    s.empresaId = textoOpcional(valorDe(o, "empresaId", "empresa_id"));
    s.ubicacionId = textoOpcional(valorDe(o, "ubicacionId", "ubicacion_id"));
    s.contactoId = textoOpcional(valorDe(o, "contactoId", "contacto_id"));
    s.nit = textoOpcional(valorDe(o, "nit"));
    s.centroCostos = textoOpcional(valorDe(o, "centroCostos", "centro_costos"));
    s.correoFacturacion = textoOpcional(valorDe(o, "correoFacturacion", "correo_facturacion"));
    s.observacionesFacturacion = textoOpcional(valorDe(o, "observacionesFacturacion", "observaciones_facturacion"));
    s.aNombreDe = textoOpcional(valorDe(o, "aNombreDe", "a_nombre_de"));
    s.direccionInforme = textoOpcional(valorDe(o, "direccionInforme", "direccion_informe"));
    s.telefonoInforme = textoOpcional(valorDe(o, "telefonoInforme", "telefono_informe"));
    s.ciudadInforme = textoOpcional(valorDe(o, "ciudadInforme", "ciudad_informe"));
    s.correoInforme = textoOpcional(valorDe(o, "correoInforme", "correo_informe"));
    s.tipoSolicitud = _textoObligatorio(valorDe(o, "tipoSolicitud", "tipo_solicitud"));
    // A whole number, as a JSON number (5 or 5.0) or as its decimal text; anything else is 0.
    const Json* cantidad = valorDe(o, "cantidadEquipos", "cantidad_equipos");
    s.cantidadEquipos = cantidad ? json::enteroDe(*cantidad).value_or(0) : 0;
    s.estado = _textoObligatorio(valorDe(o, "estado"));
    s.observaciones = textoOpcional(valorDe(o, "observaciones"));
    s.fechaCreacion = _fechaObligatoria(valorDe(o, "fechaCreacion", "fecha_creacion"));
    // This is the only optional date: a value that does not parse becomes none silently instead of
    // failing the record.
    s.fechaActualizacion = _fecha(valorDe(o, "fechaActualizacion", "fecha_actualizacion"));
    return s;
}

}  // namespace korvan
