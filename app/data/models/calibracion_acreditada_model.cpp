/*
 * Reads the fields of a calibration request and of its instruments from a JSON document, each
 * model keeping its own copy and turning a non-object into an empty object when built. Text fields
 * go through json::textoFormaDe and come out empty when missing, and lists are filtered so only
 * object elements count. The request builds instrument models on demand from its "equipos" list,
 * and equipo searches that freshly built list by id.
 */
#include "models/calibracion_acreditada_model.h"

namespace korvan {

namespace {

// A missing reading becomes the empty text, so callers cannot tell it from a stored empty string.
QString textoCalibracion(const Json& mapa, std::string_view clave) { return json::textoFormaDe(mapa, clave).value_or(QString()); }

// Ensures every model wraps an object, so later member lookups never meet an array or a scalar.
Json objetoOVacio(Json mapa) { return mapa.is_object() ? std::move(mapa) : Json::object(); }

}  // namespace

CalibracionEquipoModel CalibracionEquipoModel::fromMap(Json mapa) { return CalibracionEquipoModel(objetoOVacio(std::move(mapa))); }

QString CalibracionEquipoModel::_s(std::string_view clave) const { return textoCalibracion(_mapa, clave); }

Json CalibracionEquipoModel::campos() const {
    const Json* datos = json::miembro(_mapa, "datos");
    return datos && datos->is_object() ? *datos : Json::object();
}

// Elements that are not objects are dropped, so positions in the result can differ from those in
// the stored list.
std::vector<Json> CalibracionEquipoModel::archivos() const {
    std::vector<Json> r;
    const Json* lista = json::miembro(_mapa, "archivos");
    if (!lista || !lista->is_array()) return r;
    for (const Json& a : *lista) {
        if (a.is_object()) r.push_back(a);
    }
    return r;
}

bool CalibracionEquipoModel::tieneArchivo(const QString& categoria) const {
    const Json* lista = json::miembro(_mapa, "archivos");
    if (!lista || !lista->is_array()) return false;
    for (const Json& a : *lista) {
        // The category must match exactly, case included; the first match ends the search.
        if (a.is_object() && textoCalibracion(a, "categoria") == categoria) return true;
    }
    return false;
}

CalibracionAcreditadaModel CalibracionAcreditadaModel::fromMap(Json documento) {
    return CalibracionAcreditadaModel(objetoOVacio(std::move(documento)));
}

QString CalibracionAcreditadaModel::_s(std::string_view clave) const { return textoCalibracion(_documento, clave); }

std::optional<FechaHora> CalibracionAcreditadaModel::creadoEn() const {
    const QString texto = _s("creado_en");
    if (texto.isEmpty()) return std::nullopt;
    // A text that does not parse gives none, just like an absent one.
    return FechaHora::parsear(texto);
}

std::vector<CalibracionEquipoModel> CalibracionAcreditadaModel::equipos() const {
    std::vector<CalibracionEquipoModel> r;
    const Json* lista = json::miembro(_documento, "equipos");
    if (!lista || !lista->is_array()) return r;
    for (const Json& e : *lista) {
        if (e.is_object()) r.push_back(CalibracionEquipoModel::fromMap(e));
    }
    return r;
}

std::optional<CalibracionEquipoModel> CalibracionAcreditadaModel::equipo(const QString& id) const {
    // Rebuilds the whole list on each call and moves the first match out; with duplicate ids the
    // first wins, and an empty id matches an instrument stored without one.
    for (CalibracionEquipoModel& e : equipos()) {
        if (e.id() == id) return std::move(e);
    }
    return std::nullopt;
}

QString CalibracionAcreditadaModel::etiquetaModalidad(const QString& modalidad) {
    return modalidad == modalidad_calibracion::entregaDirecta ? QStringLiteral("Entrega directa al laboratorio")
                                                              : QStringLiteral("Recepción en Luxandrivo");
}

}  // namespace korvan
