/*
 * Labels the update types, maps each to the state it proposes, and reads a laboratory document and
 * its entries out of JSON. The two tables are built once on first use and searched linearly by
 * type. Every typed reader goes through entradasDe, so a missing or malformed list gives empty
 * results instead of failing. A DocumentoLaboratorio holds one immutable JSON shared by all its
 * copies, and the readers rebuild their values from it on each call.
 */
#include "models/documento_laboratorio.h"

#include "models/lecturas_api.h"

#include <algorithm>

namespace korvan {

const std::vector<std::pair<QString, QString>>& etiquetasTipoActualizacion() {
    // A function-local static is built on the first call and then shared, so returning a reference
    // avoids a copy on every lookup.
    static const std::vector<std::pair<QString, QString>> etiquetas = {
        {tipo_actualizacion::recepcion, QStringLiteral("Recepción")},
        {tipo_actualizacion::diagnostico, QStringLiteral("Diagnóstico")},
        {tipo_actualizacion::intervencion, QStringLiteral("Intervención")},
        {tipo_actualizacion::continuidad, QStringLiteral("Continuidad")},
        {tipo_actualizacion::actualizacion, QStringLiteral("Actualización de intervención")},
        {tipo_actualizacion::finalizacion, QStringLiteral("Finalización")},
        {tipo_actualizacion::certificacion, QStringLiteral("Certificación")},
    };
    return etiquetas;
}

const std::vector<std::pair<QString, QString>>& estadoPorTipoActualizacion() {
    // continuidad and intervencion both propose "En intervención", so a proposed state does not
    // identify the type that gave it.
    static const std::vector<std::pair<QString, QString>> estados = {
        {tipo_actualizacion::recepcion, QStringLiteral("Recibido")},
        {tipo_actualizacion::diagnostico, QStringLiteral("En diagnóstico")},
        {tipo_actualizacion::intervencion, QStringLiteral("En intervención")},
        {tipo_actualizacion::continuidad, QStringLiteral("En intervención")},
        {tipo_actualizacion::finalizacion, QStringLiteral("Finalizado")},
        {tipo_actualizacion::certificacion, QStringLiteral("Listo para entrega")},
    };
    return estados;
}

namespace tipo_actualizacion {

namespace {
const QString* buscar(const std::vector<std::pair<QString, QString>>& tabla, const QString& tipo) {
    const auto it = std::find_if(tabla.begin(), tabla.end(), [&tipo](const auto& par) { return par.first == tipo; });
    // The pointer refers into a static table, so it stays valid for the whole run.
    return it == tabla.end() ? nullptr : &it->second;
}
}  // namespace

bool esValido(const QString& tipo) { return buscar(etiquetasTipoActualizacion(), tipo) != nullptr; }

QString etiqueta(const QString& tipo) {
    const QString* e = buscar(etiquetasTipoActualizacion(), tipo);
    // An unknown type such as "reparacion" is shown as "reparacion" itself rather than hidden.
    return e ? *e : tipo;
}

std::optional<QString> estadoPropuesto(const QString& tipo) {
    const QString* e = buscar(estadoPorTipoActualizacion(), tipo);
    // actualizacion passes esValido yet gets nullopt here, since it has no row in the state table.
    return e ? std::optional<QString>(*e) : std::nullopt;
}

}  // namespace tipo_actualizacion

ActualizacionLaboratorio ActualizacionLaboratorio::fromMap(const Json& e) {
    ActualizacionLaboratorio a;
    a.id = json::textoFormaDe(e, "id");
    a.equipoEnServicioId = json::textoFormaDe(e, "equipo_en_servicio_id");
    a.tipo = json::textoFormaDe(e, "tipo");
    a.tecnicoId = json::textoFormaDe(e, "tecnico_id");
    a.diagnostico = json::textoFormaDe(e, "diagnostico");
    a.trabajoRealizado = json::textoFormaDe(e, "trabajo_realizado");
    a.observaciones = json::textoFormaDe(e, "observaciones");
    a.ocurridoEn = json::textoFormaDe(e, "ocurrido_en");
    a.estadoAnterior = json::textoFormaDe(e, "estado_anterior");
    a.estadoResultante = json::textoFormaDe(e, "estado_resultante");
    a.tecnicoNombre = json::textoFormaDe(e, "tecnico_nombre");
    a.usuarioId = json::textoFormaDe(e, "usuario_id");
    a.usuarioNombre = json::textoFormaDe(e, "usuario_nombre");
    a.archivos = DocumentoLaboratorio::entradasDe(e, "archivos");
    // A missing _pendiente reads as false.
    a.pendiente = json::boolDe(e, "_pendiente").value_or(false);
    return a;
}

Json DocumentoLaboratorio::vacio(const QString& equipoId) {
    // The id is written as UTF-8 and both lists start empty, so the readers below find their keys
    // on a fresh document.
    return Json{{"id", json::utf8(equipoId)}, {"actualizaciones", Json::array()}, {"tecnicos", Json::array()}};
}

DocumentoLaboratorio DocumentoLaboratorio::fromMap(Json documento) {
    // The document is moved into a shared const object, so copies of the view share one JSON that
    // none of them can change.
    return DocumentoLaboratorio(std::make_shared<const Json>(std::move(documento)));
}

// A missing id reads as the empty text, unlike estado, which reports absence as nullopt.
QString DocumentoLaboratorio::id() const { return json::textoFormaDe(*_documento, "id").value_or(QString()); }

std::optional<QString> DocumentoLaboratorio::estado() const { return json::textoFormaDe(*_documento, "estado"); }

bool DocumentoLaboratorio::pendiente() const { return json::boolDe(*_documento, "_pendiente").value_or(false); }

std::vector<ActualizacionLaboratorio> DocumentoLaboratorio::actualizaciones() const {
    std::vector<ActualizacionLaboratorio> r;
    // Each call rebuilds the vector from the JSON, so a caller that loops over it should keep the
    // result.
    for (const Json& e : entradasDe(*_documento, "actualizaciones")) r.push_back(ActualizacionLaboratorio::fromMap(e));
    return r;
}

std::vector<TecnicoAsignado> DocumentoLaboratorio::tecnicos() const {
    std::vector<TecnicoAsignado> r;
    for (const Json& t : entradasDe(*_documento, "tecnicos")) {
        // A technician entry with missing keys still appears, with an empty id or name.
        r.push_back({json::textoFormaDe(t, "tecnico_id").value_or(QString()), json::textoFormaDe(t, "nombre").value_or(QString())});
    }
    return r;
}

std::vector<Json> DocumentoLaboratorio::entradasDe(const Json& documento, std::string_view clave) {
    return lectura::mapasDeLista(documento, clave);
}

}  // namespace korvan
