/*
 * Turns the raw body and status of a web API answer into either the answer object or an
 * ApiException. `decodificar` first parses a bare JSON object straight from the bytes. Only when
 * that yields no good answer does it build the trimmed text (`textoRespuesta`) and try the
 * tolerant search (`decodificarObjetoJson`). The overload with `alElemento` streams the "data"
 * list first and falls back to the plain overload. `procesar` then applies the rules: no object
 * gives an error chosen by the status, a session-loss code alerts the session, and a non-2xx
 * status or "status": "error" throws with the object's message.
 */
#include "services/api/respuesta_api.h"

#include "services/api/api_exception.h"
#include "services/api/sesion_actual.h"
#include "utils/json_lista.h"
#include "utils/texto.h"

#include <QRegularExpression>

#include <string_view>

namespace korvan::respuesta_api {

namespace {

constexpr char16_t kMarcaOrden = 0xFEFF;
constexpr qsizetype kLargoResumen = 160;

// Counts U+FEFF as white space along with QChar::isSpace, which does not include it, so a
// byte-order mark at either end is stripped with the spaces.
bool esBlanco(QChar c) { return c.isSpace() || c == kMarcaOrden; }

QString recortar(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    while (inicio < fin && esBlanco(texto.at(inicio))) ++inicio;
    while (fin > inicio && esBlanco(texto.at(fin - 1))) --fin;
    return texto.mid(inicio, fin - inicio);
}

// Marks a found object as an API answer; any one of these keys is enough.
bool pareceRespuestaApi(const Json& objeto) {
    for (const char* clave : {"status", "data", "message", "code"}) {
        if (objeto.contains(clave)) return true;
    }
    return false;
}

}  // namespace

QString textoRespuesta(const QByteArray& cuerpo) { return recortar(QString::fromUtf8(cuerpo)); }

std::optional<Json> decodificarObjetoJson(const QString& entrada) {
    QString texto = entrada;
    // The text from `textoRespuesta` carries no leading mark, but other callers' text may.
    if (texto.startsWith(kMarcaOrden)) texto.remove(0, 1);
    if (texto.isEmpty()) return std::nullopt;
    if (auto valor = json::parsear(texto); valor && valor->is_object()) return valor;

    // Fallback for JSON wrapped in other text: take the span from the first "{" to the last "}".
    // For example, for "Notice: x\n{\"status\":\"ok\"}" the span starts after the notice.
    const qsizetype a = texto.indexOf(u'{');
    const qsizetype b = texto.lastIndexOf(u'}');
    // Gives no object in three cases: there is no span, the last "}" comes before the first "{",
    // or the span is the whole text, which was already parsed and rejected above.
    if (a < 0 || b <= a || (a == 0 && b == texto.size() - 1)) return std::nullopt;
    auto interior = json::parsear(texto.mid(a, b - a + 1));
    // The span must itself parse as an object and carry an API key, so an HTML page that merely
    // contains braces is not taken.
    if (interior && interior->is_object() && pareceRespuestaApi(*interior)) return interior;
    return std::nullopt;
}

QString resumenRespuestaNoJson(const QString& texto) {
    static const QRegularExpression scriptOEstilo(QStringLiteral(R"(<(script|style)[^>]*>[\s\S]*?</\1>)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression etiqueta(QStringLiteral("<[^>]+>"));
    static const QRegularExpression blancos(QStringLiteral("[\\s\\x{FEFF}]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    QString resumen = texto;
    // Order matters: script and style blocks go first, with their contents, and only then the
    // remaining tags, so code inside them never reaches the summary. Each removal leaves a space,
    // so the words on either side stay apart.
    resumen.replace(scriptOEstilo, QStringLiteral(" "));
    resumen.replace(etiqueta, QStringLiteral(" "));
    resumen.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    resumen.replace(blancos, QStringLiteral(" "));
    resumen = resumen.trimmed();
    // A page with no visible text still yields a readable phrase.
    if (resumen.isEmpty()) return QStringLiteral("respuesta vacía");
    if (resumen.size() <= kLargoResumen) return resumen;
    // Longer text is cut by texto::prefijoSinPartir at kLargoResumen, and an ellipsis (U+2026) is
    // appended.
    return texto::prefijoSinPartir(resumen, kLargoResumen) + QChar(0x2026);
}

std::optional<qint64> segundosReintento(const QByteArray& cabecera) {
    bool ok = false;
    // White space around the value is ignored; any text that toLongLong cannot read whole gives
    // nothing.
    const qint64 segundos = cabecera.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return segundos;
}

bool esRespuestaBuena(int estado, const Json& objeto) {
    if (estado < 200 || estado > 299) return false;
    const Json* status = json::miembro(objeto, "status");
    // Only the exact string "error" fails a 2xx answer; a missing status, another string or a
    // non-string value passes.
    return !(status && status->is_string() && status->get_ref<const std::string&>() == "error");
}

namespace {

// The body without a byte-order mark and surrounding white space when it is a bare JSON object
// (from "{" to "}"); nothing otherwise.
std::optional<std::string_view> objetoDesnudo(const QByteArray& cuerpo) {
    // Works on the raw bytes without building a QString, so a good answer taken this way is never
    // converted to UTF-16.
    std::string_view bytes(cuerpo.constData(), static_cast<std::size_t>(cuerpo.size()));
    // Drops a UTF-8 byte-order mark. Only ASCII space, tab, LF and CR count as white space here;
    // any other leading or trailing byte sends the body down the text path.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!bytes.empty() && blanco(bytes.front())) bytes.remove_prefix(1);
    while (!bytes.empty() && blanco(bytes.back())) bytes.remove_suffix(1);
    if (bytes.starts_with('{') && bytes.ends_with('}')) return bytes;
    return std::nullopt;
}

}  // namespace

RespuestaDecodificada decodificar(const QByteArray& cuerpo, int estado, const std::function<void(Json&)>& alElemento) {
    if (const std::optional<std::string_view> bytes = objetoDesnudo(cuerpo)) {
        // Parses the object while handing each element of "data" to `alElemento`; `entregada`
        // tells whether the list was actually delivered that way.
        std::optional<json::ObjetoConLista> leido = json::parsearEntregandoLista(*bytes, "data", alElemento);
        // Only a good answer keeps the streamed result. Otherwise whatever `alElemento` received
        // is abandoned and the body is decoded again in full by the plain overload.
        if (leido && leido->entregada && leido->objeto.is_object() && esRespuestaBuena(estado, leido->objeto)) {
            RespuestaDecodificada r;
            r.objeto = std::move(leido->objeto);
            r.listaEntregada = true;
            return r;
        }
    }
    return decodificar(cuerpo, estado);
}

RespuestaDecodificada decodificar(const QByteArray& cuerpo, int estado) {
    RespuestaDecodificada r;
    // The usual answer, a bare JSON object, straight from its bytes. Anything else (a notice
    // around it, malformed UTF-8, other white space) goes the way of the text, which also sees
    // what this one sees.
    if (const std::optional<std::string_view> bytes = objetoDesnudo(cuerpo)) {
        // A parse failure or a non-object leaves `objeto` empty, and the text path below tries
        // again.
        if (auto objeto = json::parsear(*bytes); objeto && objeto->is_object()) r.objeto = std::move(objeto);
    }
    // A good answer returns without `texto`, which only reported answers need.
    if (r.objeto && esRespuestaBuena(estado, *r.objeto)) return r;
    r.texto = textoRespuesta(cuerpo);
    // The tolerant search runs only when the bytes gave no object; an object already parsed (a bad
    // answer) is kept and just gains its text.
    if (!r.objeto) r.objeto = decodificarObjetoJson(*r.texto);
    return r;
}

Json procesar(const RespuestaHttp& respuesta, SesionActual* sesion) {
    return procesar(respuesta, decodificar(respuesta.cuerpo, respuesta.estado), sesion);
}

Json procesar(const RespuestaHttp& respuesta, RespuestaDecodificada decodificada, SesionActual* sesion) {
    const int estado = respuesta.estado;
    // Made by the decoding for every answer that is reported.
    const QString texto = decodificada.texto.value_or(QString());
    std::optional<Json>& objeto = decodificada.objeto;

    // No object at all: the message depends on the status, and only this branch appends the page
    // summary.
    if (!objeto) {
        if (estado == 413) {
            throw ApiException(QStringLiteral("El servidor rechazó el envío por tamaño (HTTP 413). Los datos se "
                                              "conservan en el dispositivo."),
                               estado, texto, CodigoError::payloadDemasiadoGrande);
        }
        if (estado == 404) throw ApiException(QStringLiteral("La ruta no existe en el servidor (HTTP 404)."), estado, texto);
        // Below 500 the answer is called invalid; from 500 up it is a server error. Both get the
        // page summary appended, e.g. "Error del servidor (HTTP 502) sin respuesta JSON: Bad
        // Gateway".
        const QString plantilla = estado < 500 ? QStringLiteral("La API devolvió una respuesta no válida (HTTP %1): ")
                                               : QStringLiteral("Error del servidor (HTTP %1) sin respuesta JSON: ");
        throw ApiException(plantilla.arg(estado) + resumenRespuestaNoJson(texto), estado, texto,
                           CodigoError::respuestaNoJson, segundosReintento(respuesta.retryAfter));
    }

    std::optional<QString> codigo = json::textoFormaDe(*objeto, "code");
    // Runs before any status check, so a session-loss code alerts the session even on a 2xx
    // answer; with no session given, nothing is alerted.
    if (codigo && codigosSesionInvalida().contains(*codigo) && sesion) sesion->avisarSesionPerdida();

    if (estado < 200 || estado > 299) {
        const QString mensaje =
            json::textoFormaDe(*objeto, "message").value_or(QStringLiteral("Error en la comunicación con la API."));
        // A 413 whose object has no code is still reported as too large; when the server sends a
        // code, that code is kept instead.
        if (!codigo && estado == 413) {
            throw ApiException(mensaje, estado, texto, CodigoError::payloadDemasiadoGrande,
                               segundosReintento(respuesta.retryAfter));
        }
        throw ApiException(mensaje, estado, texto, codigo, segundosReintento(respuesta.retryAfter));
    }
    // A 2xx status whose object says "status": "error" is still thrown, with the object's own
    // message when it has one.
    if (!esRespuestaBuena(estado, *objeto)) {
        throw ApiException(json::textoFormaDe(*objeto, "message").value_or(QStringLiteral("La API reportó un error.")), estado,
                           texto, codigo);
    }
    return std::move(*objeto);
}

}  // namespace korvan::respuesta_api
