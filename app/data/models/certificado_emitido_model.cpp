/*
 * Holds an issued certificate as thirteen listed text fields plus, optionally, the whole JSON
 * document, both kept in one immutable Datos shared by every copy of a model. fromMap fills both;
 * deListado fills only the fields, and then mapa throws, so callers must load the full record
 * before reading general values or table rows. The free helpers turn JSON objects into MapaTextos,
 * each value becoming its text form.
 */
#include "models/certificado_emitido_model.h"

#include "models/certificado_origen.h"
#include "utils/errores.h"

namespace korvan {

namespace {

// A function-local static gives a reference that outlives the call, for mapa to return when an
// empty model has no document.
const Json& documentoVacio() {
    static const Json vacio = Json::object();
    return vacio;
}

// A value of a stored map of texts: its text form, a null as the empty text.
QString textoDeValor(const Json& valor) { return valor.is_null() ? QString() : json::textoForma(valor); }

// Every member is kept, in the JSON object's iteration order, a nested value included as its text
// form.
MapaTextos textosDe(const Json& objeto) {
    MapaTextos mapa;
    for (auto it = objeto.begin(); it != objeto.end(); ++it) mapa.poner(json::qs(it.key()), textoDeValor(it.value()));
    return mapa;
}

}  // namespace

CertificadoEmitidoModel::CertificadoEmitidoModel() {
    // Every empty model shares one set of values: a list of placeholders allocates nothing per item.
    static const std::shared_ptr<const Datos> vacio = std::make_shared<const Datos>();
    _d = vacio;
}

CertificadoEmitidoModel CertificadoEmitidoModel::fromMap(const Json& mapa) {
    auto datos = std::make_shared<Datos>();
    // Each listed key is read by position; the fixed indexes used by the accessors (0 id, 4
    // consecutivo, 11 version, 12 fecha_emision) depend on this order, so reordering
    // kCamposListado breaks them.
    for (std::size_t i = 0; i < kCamposListado.size(); ++i) datos->campos[i] = json::textoFormaDe(mapa, kCamposListado[i]);
    // A non-object still counts as a whole document, stored as an empty object, so completo() is
    // true.
    datos->documento = mapa.is_object() ? mapa : Json::object();
    return CertificadoEmitidoModel(std::move(datos));
}

CertificadoEmitidoModel CertificadoEmitidoModel::deListado(CamposListado campos) {
    return CertificadoEmitidoModel(std::make_shared<const Datos>(Datos{std::move(campos), std::nullopt}));
}

QString CertificadoEmitidoModel::idPara(const QString& origenTipo, const QString& origenId, const QString& plantilla) {
    const QString id = CertificadoOrigen::limpiarId(QStringLiteral("cert:") + origenTipo + u':' + origenId + u':' + plantilla);
    // The cut applies after cleaning, so a cleaned id of 200 characters keeps its first 160.
    return id.size() > kLargoMaximoId ? id.left(kLargoMaximoId) : id;
}

std::optional<QString> CertificadoEmitidoModel::consecutivo() const {
    const std::optional<QString>& valor = _d->campos[4];
    if (!valor || valor->isEmpty()) return std::nullopt;
    return valor;
}

std::int64_t CertificadoEmitidoModel::version() const {
    const std::optional<QString>& valor = _d->campos[11];
    if (!valor) return 1;
    // A whole number as text, the usual form, read at once (lists read it for every row).
    bool entero = false;
    const qint64 n = QStringView(*valor).trimmed().toLongLong(&entero);
    if (entero) return n;
    // Any other text is handed to json::enteroDe as a JSON string; 1 when that yields no number.
    return json::enteroDe(Json(json::utf8(*valor))).value_or(1);
}

std::optional<FechaHora> CertificadoEmitidoModel::fechaEmision() const {
    const std::optional<QString>& valor = _d->campos[12];
    if (!valor) return std::nullopt;
    return FechaHora::parsear(*valor);
}

bool CertificadoEmitidoModel::completo() const { return _d->documento.has_value(); }

const Json& CertificadoEmitidoModel::mapa() const {
    if (!_d->documento) {
        // An empty model (no id) has no document to read; it stands for none.
        if (!_d->campos[0]) return documentoVacio();
        // A listed model with an id throws, so no reader mistakes its missing values for empty
        // ones.
        throw ErrorEstado(QStringLiteral("El certificado ") + id() +
                          QStringLiteral(" se cargó sin sus valores; léalo completo por su identificador."));
    }
    return *_d->documento;
}

MapaTextos CertificadoEmitidoModel::general() const {
    // For a model of the listed fields only, mapa() throws here before any member is looked up.
    const Json* datos = json::miembro(mapa(), "datos");
    const Json* general = datos ? json::miembro(*datos, "general") : nullptr;
    if (!general || !general->is_object()) return {};
    return textosDe(*general);
}

TablasTexto CertificadoEmitidoModel::filas() const {
    const Json* datos = json::miembro(mapa(), "datos");
    const Json* tablas = datos ? json::miembro(*datos, "tablas") : nullptr;
    // Each table key gets an entry, with no rows when its value is not a list.
    if (!tablas || !tablas->is_object()) return {};
    TablasTexto resultado;
    for (auto it = tablas->begin(); it != tablas->end(); ++it) {
        std::vector<MapaTextos> filas;
        if (it.value().is_array()) {
            for (const Json& fila : it.value()) {
                if (fila.is_object()) filas.push_back(textosDe(fila));
            }
        }
        resultado.poner(json::qs(it.key()), std::move(filas));
    }
    return resultado;
}

}  // namespace korvan
