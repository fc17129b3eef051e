/*
 * Holds the logistics state labels and the fixed chain of three transitions, finds a transition by
 * its action, and builds the immutable data behind ProcesoLogisticaModel. fromMap reads the five
 * cached texts once from the document. The other readers go back to the stored document on each
 * call. Copies of a model share one Datos through the shared pointer, and nothing here changes it
 * after construction.
 */
#include "models/proceso_logistica_model.h"

#include "models/campos_api.h"
#include "models/lecturas_api.h"

#include <algorithm>

namespace korvan {

const std::vector<std::pair<QString, QString>>& etiquetasEstadoLogistica() {
    // Built on the first call as a function-local static, so every caller gets a reference to the
    // same vector; its order is the order in which the four states are listed.
    static const std::vector<std::pair<QString, QString>> etiquetas = {
        {estado_logistica::pendienteRecepcion, QStringLiteral("Pendiente de recepción")},
        {estado_logistica::recibido, QStringLiteral("Recibido por Logística")},
        {estado_logistica::enviado, QStringLiteral("Enviado")},
        {estado_logistica::finalizado, QStringLiteral("Finalizado")},
    };
    return etiquetas;
}

const std::vector<TransicionLogistica>& transicionesLogistica() {
    // Each transition's target is the next one's source, so the three form a single chain
    // pendiente_recepcion, recibido, enviado, finalizado, with no step back and no skip.
    static const std::vector<TransicionLogistica> transiciones = {
        {QStringLiteral("recibir"), estado_logistica::pendienteRecepcion, estado_logistica::recibido},
        {QStringLiteral("enviar"), estado_logistica::recibido, estado_logistica::enviado},
        {QStringLiteral("finalizar"), estado_logistica::enviado, estado_logistica::finalizado},
    };
    return transiciones;
}

const TransicionLogistica* transicionDe(const QString& accion) {
    const auto& t = transicionesLogistica();
    const auto it = std::find_if(t.begin(), t.end(), [&accion](const TransicionLogistica& x) { return x.accion == accion; });
    // The pointer points into the static vector, so it stays valid for the whole run; an action
    // not in the table, e.g. "devolver", gives nullptr.
    return it == t.end() ? nullptr : &*it;
}

ProcesoLogisticaModel ProcesoLogisticaModel::fromMap(Json documento) {
    auto d = std::make_shared<Datos>();
    // A non-object, such as an array or null, is replaced by an empty object, so every later
    // lookup runs on an object and, e.g., fromMap(Json::array()) gives all-empty texts.
    d->documento = documento.is_object() ? std::move(documento) : Json::object();
    const auto texto = [&d](std::string_view clave) { return json::textoFormaDe(d->documento, clave).value_or(QString()); };
    d->id = texto("id");
    d->estado = texto("estado");
    d->origenId = texto("origen_id");
    d->origenTipo = texto("origen_tipo");
    d->tipoProceso = texto("tipo_proceso");
    return ProcesoLogisticaModel(std::move(d));
}

QString ProcesoLogisticaModel::_texto(std::string_view clave) const {
    return json::textoFormaDe(_d->documento, clave).value_or(QString());
}

std::optional<QString> ProcesoLogisticaModel::_o(std::string_view clave) const {
    return campos_api::textoFormaNoVacia(_d->documento, clave);
}

std::optional<FechaHora> ProcesoLogisticaModel::fecha(std::string_view clave) const {
    const std::optional<QString> texto = json::textoFormaDe(_d->documento, clave);
    // An absent key gives none without parsing; a present text gives whatever FechaHora::parsear
    // makes of it.
    return texto ? FechaHora::parsear(*texto) : std::nullopt;
}

std::vector<Json> ProcesoLogisticaModel::archivos() const { return lectura::mapasDeLista(_d->documento, "archivos"); }

QString ProcesoLogisticaModel::etiquetaEstado(const QString& estado) {
    for (const auto& [clave, etiqueta] : etiquetasEstadoLogistica()) {
        if (clave == estado) return etiqueta;
    }
    // Keys not in the table come back unchanged, e.g. "devuelto" shows as "devuelto".
    return estado;
}

}  // namespace korvan
