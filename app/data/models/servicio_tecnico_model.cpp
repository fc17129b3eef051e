/*
 * Converts technical services between the record, the server's snake_case objects and the queued
 * camelCase request bodies, and compares a local record with the server's copy. desdeApi is the
 * single reader. desdeMapaParaSync only fills each snake_case key from its camelCase twin and then
 * hands the map to desdeApi. cuerpoPeticion writes the body, with the two lists as JSON text.
 * equivalenteA compares lists through the same text functions, textoListaIds and
 * textoEquiposProgramados, so two lists match exactly when their texts match.
 */
#include "models/servicio_tecnico_model.h"

#include "models/lecturas_api.h"

#include <string>
#include <string_view>
#include <utility>

namespace korvan {

namespace {

// None becomes the empty string rather than null, so a missing text and an empty one are sent
// alike.
Json textoOVacio(const std::optional<QString>& t) { return json::utf8(t.value_or(QString())); }

// A missing date is sent as the empty string, not as null.
Json isoOVacio(const std::optional<FechaHora>& f) { return json::utf8(f ? f->aIso8601() : QString()); }

// The same trimmed text; none counts as the empty text.
bool mismoTexto(const std::optional<QString>& a, const std::optional<QString>& b) {
    // E.g. none, "" and "  " are all equal, and " Ana" equals "Ana".
    return a.value_or(QString()).trimmed() == b.value_or(QString()).trimmed();
}

bool mismoInstante(const FechaHora& a, const FechaHora& b) {
    // Only the instant is compared, so the same moment held in two zones matches, and differences
    // below a millisecond are ignored.
    return a.milisegundosDesdeEpoca() == b.milisegundosDesdeEpoca();
}

bool mismoInstante(const std::optional<FechaHora>& a, const std::optional<FechaHora>& b) {
    // Two nones match; a none never matches a value.
    if (!a || !b) return !a && !b;
    return mismoInstante(*a, *b);
}

// The snake_case keys of a service and their camelCase twins.
constexpr std::pair<std::string_view, std::string_view> kGemelas[] = {
    {"empresa_id", "empresaId"},
    {"ubicacion_id", "ubicacionId"},
    {"contacto_id", "contactoId"},
    {"quien_recibe_id", "quienRecibeId"},
    {"nombre_quien_firma", "nombreQuienFirma"},
    {"cargo_quien_firma", "cargoQuienFirma"},
    {"firma_quien_recibe", "firmaQuienRecibe"},
    {"tecnico_id", "tecnicoId"},
    {"fecha_inicio", "fechaInicio"},
    {"fecha_reprogramacion", "fechaReprogramacion"},
    {"fecha_finalizacion", "fechaFinalizacion"},
    {"usuario_creacion", "usuarioCreacion"},
    {"tipo_servicio", "tipoServicio"},
    {"requiere_certificado", "requiereCertificado"},
    {"requiere_informe", "requiereInforme"},
    {"equipos_ids", "equiposIds"},
    {"equipos_programados", "equiposProgramados"},
};

}  // namespace

// The same text is sent in the request body and used by equivalenteA to compare lists.
QString textoListaIds(const std::vector<QString>& ids) { return json::textoDeTextos(ids); }

QString textoEquiposProgramados(const std::vector<Json>& equipos) {
    // The compact text of the list, element by element (no copy of the elements into a list).
    std::string texto = "[";
    // Each element is serialized alone and joined with commas, e.g. two objects give
    // "[{...},{...}]" and an empty list gives "[]".
    for (std::size_t i = 0; i < equipos.size(); ++i) {
        if (i > 0) texto += ',';
        texto += json::textoUtf8(equipos[i]);
    }
    texto += ']';
    return json::qs(texto);
}

std::optional<std::chrono::microseconds> ServicioTecnicoModel::duracionServicio() const {
    // Gives none when either date is missing; otherwise the span comes from
    // FechaHora::microsegundosHasta.
    if (!fechaInicio || !fechaFinalizacion) return std::nullopt;
    return std::chrono::microseconds(fechaInicio->microsegundosHasta(*fechaFinalizacion));
}

ServicioTecnicoModel ServicioTecnicoModel::copyWith(const CambiosServicioTecnico& c) const {
    // Starts from a full copy, so every field that CambiosServicioTecnico does not name keeps its
    // value.
    ServicioTecnicoModel copia = *this;
    // Plain optionals can only replace: a given value overwrites, and none keeps the old one, so
    // this path never clears id, consecutivo, estado or equiposIds.
    if (c.id) copia.id = c.id;
    if (c.consecutivo) copia.consecutivo = *c.consecutivo;
    // Reemplazo::aplicado receives the current value and yields the replacement, none, or the
    // value unchanged, as set by the change.
    copia.nombreQuienFirma = c.nombreQuienFirma.aplicado(nombreQuienFirma);
    copia.cargoQuienFirma = c.cargoQuienFirma.aplicado(cargoQuienFirma);
    copia.firmaQuienRecibe = c.firmaQuienRecibe.aplicado(firmaQuienRecibe);
    copia.fechaInicio = c.fechaInicio.aplicado(fechaInicio);
    copia.fechaReprogramacion = c.fechaReprogramacion.aplicado(fechaReprogramacion);
    copia.fechaFinalizacion = c.fechaFinalizacion.aplicado(fechaFinalizacion);
    if (c.estado) copia.estado = *c.estado;
    copia.observaciones = c.observaciones.aplicado(observaciones);
    if (c.equiposIds) copia.equiposIds = *c.equiposIds;
    return copia;
}

Json ServicioTecnicoModel::cuerpoPeticion(std::optional<std::int64_t> versionBase) const {
    // "id" is the only optional text sent as null when absent; the other optional texts and dates
    // become empty strings.
    Json cuerpo = {
        {"id", id ? Json(json::utf8(*id)) : Json(nullptr)},
        {"empresaId", json::utf8(empresaId)},
        {"ubicacionId", json::utf8(ubicacionId)},
        {"contactoId", json::utf8(contactoId)},
        {"quienRecibeId", textoOVacio(quienRecibeId)},
        {"nombreQuienFirma", textoOVacio(nombreQuienFirma)},
        {"cargoQuienFirma", textoOVacio(cargoQuienFirma)},
        {"firmaQuienRecibe", firmaQuienRecibe ? firmaQuienRecibe->toBase64().toStdString() : std::string()},
        {"vehiculo", textoOVacio(vehiculo)},
        {"tecnicoId", json::utf8(tecnicoId)},
        {"fecha", json::utf8(fecha.aIso8601())},
        {"fechaInicio", isoOVacio(fechaInicio)},
        {"fechaReprogramacion", isoOVacio(fechaReprogramacion)},
        {"fechaFinalizacion", isoOVacio(fechaFinalizacion)},
        {"usuarioCreacion", json::utf8(usuarioCreacion)},
        {"ots", textoOVacio(ots)},
        {"tipoServicio", json::utf8(tipoServicio)},
        {"prioridad", json::utf8(prioridad)},
        {"estado", json::utf8(estado)},
        {"observaciones", textoOVacio(observaciones)},
        {"requiereCertificado", requiereCertificado},
        {"requiereInforme", requiereInforme},
        {"equiposIds", json::utf8(textoListaIds(equiposIds))},
        {"equiposProgramados", json::utf8(textoEquiposProgramados(equiposProgramados))},
    };
    // The base version is sent as decimal text, not as a number, e.g. 42 gives "42"; without it
    // the key is left out.
    if (versionBase) cuerpo["versionBase"] = std::to_string(*versionBase);
    return cuerpo;
}

ServicioTecnicoModel ServicioTecnicoModel::desdeApi(const Json& m) {
    using namespace lectura;
    ServicioTecnicoModel s;
    // id stays none when the key is missing, while the required texts fall back to the empty
    // string.
    s.id = texto(m, "id");
    s.consecutivo = texto(m, "consecutivo").value_or(QString());
    s.empresaId = texto(m, "empresa_id").value_or(QString());
    s.ubicacionId = texto(m, "ubicacion_id").value_or(QString());
    s.contactoId = texto(m, "contacto_id").value_or(QString());
    s.quienRecibeId = texto(m, "quien_recibe_id");
    s.nombreQuienFirma = texto(m, "nombre_quien_firma");
    s.cargoQuienFirma = texto(m, "cargo_quien_firma");
    // Read through bytesBase64, the counterpart of the toBase64 text that cuerpoPeticion sends.
    s.firmaQuienRecibe = bytesBase64(m, "firma_quien_recibe");
    s.vehiculo = texto(m, "vehiculo");
    s.tecnicoId = texto(m, "tecnico_id").value_or(QString());
    const std::optional<FechaHora> fecha = lectura::fecha(m, "fecha");
    // A missing or unreadable date becomes the current time, so the record always has a date, but
    // two reads of the same map can differ.
    s.fecha = fecha ? *fecha : FechaHora::ahora();
    s.fechaInicio = lectura::fecha(m, "fecha_inicio");
    s.fechaReprogramacion = lectura::fecha(m, "fecha_reprogramacion");
    s.fechaFinalizacion = lectura::fecha(m, "fecha_finalizacion");
    s.usuarioCreacion = texto(m, "usuario_creacion").value_or(QString());
    s.ots = texto(m, "ots");
    s.tipoServicio = texto(m, "tipo_servicio").value_or(QString());
    // These defaults equal the member initialisers, so a missing key leaves the same value as a
    // new record.
    s.prioridad = texto(m, "prioridad").value_or(QStringLiteral("Media"));
    s.estado = texto(m, "estado").value_or(EstadoServicioTecnico::programado);
    s.observaciones = texto(m, "observaciones");
    // The two flags default differently: no certificate, but a report.
    s.requiereCertificado = booleano(m, "requiere_certificado", false);
    s.requiereInforme = booleano(m, "requiere_informe", true);
    s.equiposIds = listaDeTextos(m, "equipos_ids");
    s.equiposProgramados = listaDeMapas(m, "equipos_programados");
    return s;
}

ServicioTecnicoModel ServicioTecnicoModel::desdeMapaParaSync(const Json& mapa) {
    // Works on a copy, so the caller's map is untouched; a non-object reads as an empty one.
    Json copia = mapa.is_object() ? mapa : Json::object();
    for (const auto& [serpiente, camello] : kGemelas) {
        const Json* propio = json::miembro(copia, serpiente);
        // A present non-null snake_case value wins, e.g. {"empresa_id": "3", "empresaId": "5"}
        // keeps "3".
        if (propio && !propio->is_null()) continue;
        const Json* gemelo = json::miembro(copia, camello);
        // Otherwise the twin's value is copied in, or null is written when the twin is missing
        // too, so the snake_case key always exists for desdeApi.
        copia[std::string(serpiente)] = gemelo ? *gemelo : Json(nullptr);
    }
    return desdeApi(copia);
}

bool ServicioTecnicoModel::equivalenteA(const ServicioTecnicoModel& o) const {
    // Required texts are compared after trimming, so "  7" equals "7".
    const auto recortados = [](const QString& a, const QString& b) { return a.trimmed() == b.trimmed(); };
    // Signatures match when both are absent or both are present with equal bytes; one present and
    // one absent differ.
    const bool firmas = (!firmaQuienRecibe && !o.firmaQuienRecibe) ||
                        (firmaQuienRecibe && o.firmaQuienRecibe && *firmaQuienRecibe == *o.firmaQuienRecibe);
    // id is compared exactly, untrimmed and including none, and consecutivo is not compared at
    // all, since a device record and the server's copy carry different numbers.
    return id == o.id && recortados(empresaId, o.empresaId) && recortados(ubicacionId, o.ubicacionId) &&
           recortados(contactoId, o.contactoId) && recortados(tecnicoId, o.tecnicoId) &&
           recortados(usuarioCreacion, o.usuarioCreacion) && recortados(tipoServicio, o.tipoServicio) &&
           recortados(prioridad, o.prioridad) && recortados(estado, o.estado) &&
           mismoTexto(quienRecibeId, o.quienRecibeId) && mismoTexto(nombreQuienFirma, o.nombreQuienFirma) &&
           mismoTexto(cargoQuienFirma, o.cargoQuienFirma) && mismoTexto(vehiculo, o.vehiculo) && mismoTexto(ots, o.ots) &&
           mismoTexto(observaciones, o.observaciones) && mismoInstante(fecha, o.fecha) &&
           mismoInstante(fechaInicio, o.fechaInicio) && mismoInstante(fechaReprogramacion, o.fechaReprogramacion) &&
           mismoInstante(fechaFinalizacion, o.fechaFinalizacion) && requiereCertificado == o.requiereCertificado &&
           requiereInforme == o.requiereInforme && textoListaIds(equiposIds) == textoListaIds(o.equiposIds) &&
           textoEquiposProgramados(equiposProgramados) == textoEquiposProgramados(o.equiposProgramados) && firmas;
}

}  // namespace korvan
