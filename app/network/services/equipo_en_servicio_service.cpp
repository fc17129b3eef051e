/*
 * Creates, updates, deletes and reads laboratory items through one module client. _toApiMap and
 * _fromApiMap both walk the field table camposEquipoEnServicio and pick a conversion per member
 * type with std::visit. The _string, _bool, _parseDate and _parseAccesorios readers turn loose
 * server values into model values. Create and update both run through _enviarConImagenes: it
 * awaits separarImagenes to pull the four image fields out of the payload, sends the form call,
 * then uploads each split image under the payload's id. Image texts become bytes either by base64
 * decoding or by a file read limited to _carpetas.
 */
#include "services/equipo_en_servicio_service.h"

#include "cola/modulos_api.h"
#include "models/campos_api.h"
#include "services/api/api_exception.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QRegularExpression>

#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvan {

namespace {

// Tag that opens the log line written when an image value gives no bytes.
const QString kEtiquetaServicioEquipos = QStringLiteral("EQUIPO EN SERVICIO: ");
// A value with this prefix is a reference to a file already on the server, so it stays in the form
// body.
const QString kPrefijoReferencia = QStringLiteral("archivo:");
// A text made only of base64 characters counts as image data from this length on. The same length
// also decides when an unreadable value is dropped from the body.
constexpr qsizetype kLargoBase64 = 256;
// A text this long or longer is never taken as a file path.
constexpr qsizetype kLargoMaximoRuta = 1024;

// The image fields in the fixed order of splitting and upload, with their upload names.
struct CampoImagen {
    const char* campo;   // record field, key of the payload
    const char* subida;  // upload name
};
// This order sets the upload order, so the last field here that gets uploaded supplies the "data"
// kept by subirImagenes.
constexpr std::array<CampoImagen, 4> kCamposImagen{{
    {"fotoEquipo", "foto_equipo"},
    {"firmaEntrega", "firma_entrega"},
    {"firmaRecibeLuxandrivo", "firma_recibe_luxandrivo"},
    {"firmaRecibeCliente", "firma_recibe_cliente"},
}};

// Linear lookup in kCamposImagen, e.g. "fotoEquipo" gives "foto_equipo". A field not in the table
// passes through unchanged.
QString nombreDeSubida(const QString& campo) {
    for (const CampoImagen& c : kCamposImagen) {
        if (campo == QLatin1String(c.campo)) return QString::fromLatin1(c.subida);
    }
    return campo;
}

// A data URI counts whatever its length. Otherwise the text needs at least 256 characters, all
// from the base64 alphabet, '=' or whitespace, so a 255-character base64 text does not count.
bool esBase64Largo(const QString& texto) {
    static const QRegularExpression soloBase64(QStringLiteral("^[A-Za-z0-9+/=\\s]+$"));
    return texto.startsWith(QStringLiteral("data:")) || (texto.size() >= kLargoBase64 && soloBase64.match(texto).hasMatch());
}

// The base64 test runs first because '/' is a base64 character, so a long base64 text starting
// with '/' must not pass as a path. A path is accepted only as a Unix absolute path, a
// drive-letter path such as "C:\" or "C:/", or a "file:" URL.
bool pareceRutaLocal(const QString& texto) {
    static const QRegularExpression unidad(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    if (esBase64Largo(texto) || texto.size() >= kLargoMaximoRuta) return false;
    return texto.startsWith(u'/') || unidad.match(texto).hasMatch() || texto.startsWith(QStringLiteral("file:"));
}

// For a data URI everything up to the first comma is cut, leaving only the payload. Whitespace is
// removed before strict decoding, so one invalid character, or a result with no bytes, gives none.
std::optional<QByteArray> decodificarBase64(QString texto) {
    if (texto.startsWith(QStringLiteral("data:"))) {
        const qsizetype coma = texto.indexOf(u',', 1);
        if (coma > 0) texto = texto.mid(coma + 1);
    }
    texto.remove(QRegularExpression(QStringLiteral("\\s")));
    const QByteArray::FromBase64Result r =
        QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.isEmpty()) return std::nullopt;
    return r.decoded;
}

// Reads the member with _string, so a missing key, null or a value with empty text form all give
// none.
std::optional<QString> textoLeido(const Json& mapa, std::string_view clave) {
    const Json* v = json::miembro(mapa, clave);
    return v ? EquipoEnServicioService::_string(*v) : std::nullopt;
}

// The date is turned into local time and written as ISO 8601 text. An absent date becomes JSON
// null.
Json fechaParaApi(const std::optional<FechaHora>& fecha) {
    return fecha ? Json(json::utf8(fecha->aLocal().aIso8601())) : Json(nullptr);
}

}  // namespace

EquipoEnServicioService::EquipoEnServicioService(SesionActual& sesion, LimitesApi limites, QStringList carpetas)
    : _cliente(sesion, modulos::equiposEnServicio, limites), _carpetas(std::move(carpetas)) {}

// ---- readers and the payload ----

std::optional<QString> EquipoEnServicioService::_string(const Json& valor) {
    // Any value whose text form is empty also gives none; numbers and other scalars come back as
    // their text form.
    if (valor.is_null()) return std::nullopt;
    QString texto = json::textoForma(valor);
    if (texto.isEmpty()) return std::nullopt;
    return texto;
}

std::optional<bool> EquipoEnServicioService::_bool(const Json& valor) {
    if (valor.is_null()) return std::nullopt;
    if (valor.is_boolean()) return valor.get<bool>();
    // Any non-zero number is true, e.g. 0.5 gives true and 0 gives false.
    if (valor.is_number()) return valor.get<double>() != 0.0;
    const QString texto = json::textoForma(valor).toLower();
    if (texto.isEmpty()) return std::nullopt;
    // The comparison runs on the lower-cased text, so "SÍ" and "True" also give true. Any unlisted
    // text, e.g. "yes", gives none.
    if (texto == u"1" || texto == u"true" || texto == u"si" || texto == QStringLiteral("sí")) return true;
    if (texto == u"0" || texto == u"false" || texto == u"no") return false;
    return std::nullopt;
}

std::optional<FechaHora> EquipoEnServicioService::_parseDate(const Json& valor) {
    if (valor.is_null()) return std::nullopt;
    const QString texto = json::textoForma(valor);
    if (texto.isEmpty()) return std::nullopt;
    return FechaHora::parsear(texto);
}

// An array gives the text form of each element. A scalar that is not a string gives a one-item
// list of its text form. A string is tried as JSON: "[\"a\",\"b\"]" gives two items, while "cable"
// (not a JSON array) gives the single item "cable". An empty string gives an empty list.
QStringList EquipoEnServicioService::_parseAccesorios(const Json& valor) {
    QStringList lista;
    if (valor.is_null()) return lista;
    if (valor.is_array()) {
        for (const Json& e : valor) lista << json::textoForma(e);
        return lista;
    }
    if (!valor.is_string()) return {json::textoForma(valor)};
    const QString texto = json::qs(valor.get_ref<const std::string&>());
    if (texto.isEmpty()) return lista;
    const std::optional<Json> decodificado = json::parsear(texto);
    if (!decodificado || !decodificado->is_array()) return {texto};
    for (const Json& e : *decodificado) lista << json::textoForma(e);
    return lista;
}

Json EquipoEnServicioService::_toApiMap(const EquipoEnServicioModel& equipo) {
    Json mapa = Json::object();
    // "id" is written only when the model has one; every table field is always written, null when
    // absent.
    if (equipo.id) mapa["id"] = json::utf8(*equipo.id);
    for (const CampoEquipoEnServicio& c : camposEquipoEnServicio()) {
        mapa[c.clave] = std::visit(
            [&](auto miembro) -> Json {
                const auto& valor = equipo.*miembro;
                using T = std::remove_cvref_t<decltype(valor)>;
                if constexpr (std::is_same_v<T, QStringList>) {
                    Json lista = Json::array();
                    for (const QString& a : valor) lista.push_back(json::utf8(a));
                    return lista;
                } else if constexpr (std::is_same_v<T, QString>) {
                    return json::utf8(valor);
                } else if constexpr (std::is_same_v<T, FechaHora>) {
                    return fechaParaApi(valor);
                } else if constexpr (std::is_same_v<T, std::optional<FechaHora>>) {
                    return fechaParaApi(valor);
                } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
                    return valor ? Json(*valor) : Json(nullptr);
                } else {
                    // The remaining member types go through campos_api::textoONulo.
                    return campos_api::textoONulo(valor);
                }
            },
            c.miembro);
    }
    return mapa;
}

EquipoEnServicioModel EquipoEnServicioService::_fromApiMap(const Json& mapa) {
    EquipoEnServicioModel e;
    // Read with textoLeido, so an empty or null id stays absent.
    e.id = textoLeido(mapa, "id");
    // The object's members are matched to the fields in one walk (a member looked up per field
    // walked the whole object for each of some sixty fields, tens of thousands of items a list).
    static const std::unordered_map<std::string_view, std::size_t> indicePorColumna = [] {
        std::unordered_map<std::string_view, std::size_t> indice;
        const auto campos = camposEquipoEnServicio();
        for (std::size_t i = 0; i < campos.size(); ++i) indice.emplace(campos[i].columna, i);
        return indice;
    }();
    // One slot per table field, in table order. A slot left null means the member is missing, so
    // that field takes its default.
    std::vector<const Json*> miembros(camposEquipoEnServicio().size(), nullptr);
    // A value that is not an object leaves every slot null, so every field gets its default.
    if (mapa.is_object()) {
        for (auto it = mapa.begin(); it != mapa.end(); ++it) {
            const auto campo = indicePorColumna.find(it.key());
            // The first member of a name is the one json::miembro gives.
            if (campo != indicePorColumna.end() && !miembros[campo->second]) miembros[campo->second] = &it.value();
        }
    }
    // The index walks the table in the same order the slots were filled, so slot i belongs to
    // field i.
    std::size_t indice = 0;
    for (const CampoEquipoEnServicio& c : camposEquipoEnServicio()) {
        const Json* v = miembros[indice++];
        std::visit(
            [&](auto miembro) {
                auto& campo = e.*miembro;
                using T = std::remove_cvref_t<decltype(campo)>;
                if constexpr (std::is_same_v<T, QStringList>) {
                    campo = v ? _parseAccesorios(*v) : QStringList();
                } else if constexpr (std::is_same_v<T, QString>) {
                    campo = v ? _string(*v).value_or(QString()) : QString();
                } else if constexpr (std::is_same_v<T, FechaHora>) {
                    const std::optional<FechaHora> fecha = v ? _parseDate(*v) : std::nullopt;
                    // A required date that is missing or does not parse takes the current time.
                    campo = fecha ? *fecha : FechaHora::ahora();
                } else if constexpr (std::is_same_v<T, std::optional<FechaHora>>) {
                    campo = v ? _parseDate(*v) : std::nullopt;
                } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
                    campo = v ? _bool(*v) : std::nullopt;
                } else {
                    campo = v ? _string(*v) : std::nullopt;
                }
            },
            c.miembro);
    }
    // The defaults are applied after the walk, so they cover both a missing member and one whose
    // text was empty.
    if (e.estado.isEmpty()) e.estado = QStringLiteral("Ingresado al laboratorio");
    if (e.estadoRecepcion.isEmpty()) e.estadoRecepcion = QStringLiteral("Conforme");
    // estadoEntrega is optional; since _string turns an empty text into none, both a missing and
    // an empty value end up as "Conforme".
    if (!e.estadoEntrega) e.estadoEntrega = QStringLiteral("Conforme");
    return e;
}

// ---- calls ----

QCoro::Task<std::vector<EquipoEnServicioModel>> EquipoEnServicioService::obtenerTodos() {
    // Each list element is read with _fromApiMap. How a non-list answer is handled is up to the
    // client's listarComoSiHay.
    auto lista = _cliente.listarComoSiHay(&EquipoEnServicioService::_fromApiMap);
    co_return co_await std::move(lista);
}

QCoro::Task<std::optional<QByteArray>> EquipoEnServicioService::_bytesDeImagen(QString texto) {
    // Base64 and data URIs are decoded in place. A text that is neither base64 nor a path gives
    // none without touching the disk.
    if (esBase64Largo(texto)) co_return decodificarBase64(texto);
    if (!pareceRutaLocal(texto)) co_return std::nullopt;
    // The file read is limited to the configured folders.
    auto lectura = readLocalFile(texto, _carpetas);
    co_return co_await std::move(lectura);
}

QCoro::Task<EquipoEnServicioService::MapaSeparado> EquipoEnServicioService::separarImagenes(Json mapa) {
    MapaSeparado separado{std::move(mapa), {}};
    // The id is read only to label log lines.
    const QString id = json::textoFormaDe(separado.datos, "id").value_or(QString());
    for (const CampoImagen& c : kCamposImagen) {
        const Json* valor = json::miembro(separado.datos, c.campo);
        // A missing or non-string value is left in the body untouched.
        if (!valor || !valor->is_string()) continue;
        const QString texto = json::qs(valor->get_ref<const std::string&>()).trimmed();
        if (texto.isEmpty() || texto.startsWith(kPrefijoReferencia)) continue;
        auto lectura = _bytesDeImagen(texto);
        // Each read is awaited before the next field, so images are read one at a time, in table
        // order.
        std::optional<QByteArray> bytes = co_await std::move(lectura);
        if (bytes) {
            separado.imagenes.emplace_back(QString::fromLatin1(c.campo), std::move(*bytes));
            separado.datos.erase(c.campo);
        } else if (pareceRutaLocal(texto) || texto.size() >= kLargoBase64) {
            separado.datos.erase(c.campo);
            diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaServicioEquipos,
                                  QStringLiteral("imagen sin datos legibles; se omite del envío."),
                                  {{QStringLiteral("ID"), id}, {QStringLiteral("CAMPO"), QString::fromLatin1(c.campo)}},
                                  diagnostico::Nivel::aviso);
        }
    }
    co_return std::move(separado);
}

QCoro::Task<std::optional<Json>> EquipoEnServicioService::subirImagenes(QString id, std::vector<Imagen> imagenes) {
    // Keeps the last "data" object received; a later answer without one does not clear it.
    std::optional<Json> resultado;
    for (Imagen& imagen : imagenes) {
        const QString campo = nombreDeSubida(imagen.first);
        ArchivoMultipart archivo{QStringLiteral("archivo"), {}, std::move(imagen.second)};
        // The check uses the upload name, so every signature field goes unchanged as PNG. Any
        // other field, i.e. the photo, is compacted and sent as JPEG.
        if (campo.startsWith(QStringLiteral("firma"))) {
            archivo.nombreArchivo = campo + QStringLiteral(".png");
        } else {
            auto compactacion = compactarImagen(std::move(archivo.bytes));
            archivo.bytes = co_await std::move(compactacion);
            archivo.nombreArchivo = campo + QStringLiteral(".jpg");
        }
        // Each upload carries one file part "archivo", the form fields "id" and "campo", and the
        // query "accion=adjunto". An exception here ends the loop and skips the remaining images.
        auto subida = _cliente.postMultipart({std::move(archivo)}, {{QStringLiteral("id"), id}, {QStringLiteral("campo"), campo}},
                                             {{QStringLiteral("accion"), QStringLiteral("adjunto")}});
        const Json respuesta = co_await std::move(subida);
        const Json* datos = json::miembro(respuesta, "data");
        if (datos && datos->is_object()) resultado = *datos;
    }
    co_return resultado;
}

QCoro::Task<Json> EquipoEnServicioService::_enviarConImagenes(Json mapa, bool crear) {
    // The id is read before the payload is moved into separarImagenes.
    const QString id = json::textoFormaDe(mapa, "id").value_or(QString());
    auto separacion = separarImagenes(std::move(mapa));
    MapaSeparado separado = co_await std::move(separacion);
    // The form call goes out before any upload, so an item without an id is already sent when the
    // exception below is thrown.
    auto envio = crear ? _cliente.post(std::move(separado.datos)) : _cliente.put(std::move(separado.datos));
    Json respuesta = co_await std::move(envio);
    // With no images the answer is returned as it came and nothing is logged.
    if (separado.imagenes.empty()) co_return respuesta;
    if (id.isEmpty()) throw ApiException(QStringLiteral("No se pueden subir imágenes de un equipo sin id."));
    const std::size_t cantidad = separado.imagenes.size();
    auto subida = subirImagenes(id, std::move(separado.imagenes));
    const std::optional<Json> datos = co_await std::move(subida);
    diagnostico::escribir(diagnostico::categoria::laboratorio(), QStringLiteral("EQUIPO EN SERVICIO "),
                          id + QStringLiteral(": %1 imagen(es) subida(s) como archivo.").arg(cantidad));
    // "data" is replaced only when an upload returned a data object and the form answer is itself
    // an object.
    if (datos && respuesta.is_object()) respuesta["data"] = *datos;
    co_return respuesta;
}

// true selects POST in _enviarConImagenes.
QCoro::Task<Json> EquipoEnServicioService::crearMapaEnApi(Json mapa) { return _enviarConImagenes(std::move(mapa), true); }

QCoro::Task<Json> EquipoEnServicioService::actualizarMapaEnApi(Json mapa) {
    // false selects PUT.
    return _enviarConImagenes(std::move(mapa), false);
}

QCoro::Task<> EquipoEnServicioService::eliminarMapaEnApi(Json mapa) {
    const QString id = json::textoFormaDe(mapa, "id").value_or(QString());
    // The missing-id check runs before any request.
    if (id.isEmpty()) throw Fallo(QStringLiteral("No se puede eliminar EquipoEnServicio sin id."));
    auto borrado = _cliente.delete_({{QStringLiteral("id"), id}});
    co_await std::move(borrado);
}

}  // namespace korvan
