#pragma once

// How the client reads an answer of the web API: the answer text, the JSON object inside it,
// the summary of a page that is not JSON, and the rules that turn an answer into a result or an
// ApiException.

#include "utils/json.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace korvan {
class SesionActual;
}

namespace korvan::respuesta_api {

// What the transport gives back of one answer.
struct RespuestaHttp {
    int estado = 0;
    QByteArray cuerpo;
    QByteArray tipoContenido;  // "content-type", empty when missing
    QByteArray retryAfter;     // "retry-after", empty when missing
};

// The body decoded as UTF-8 (malformed sequences replaced) without surrounding white space or
// byte-order mark.
QString textoRespuesta(const QByteArray& cuerpo);

// The answer object: the whole text when it is a JSON object; otherwise the span from the first
// "{" to the last "}" when that span is an object that carries "status", "data", "message" or
// "code" (a PHP notice or HTML around the JSON is tolerated, a foreign page that merely holds
// braces is not). A text nested deeper than json::kProfundidadMaxima has no object.
std::optional<Json> decodificarObjetoJson(const QString& texto);

// A page that is not JSON reduced to at most 160 characters of its visible text.
QString resumenRespuestaNoJson(const QString& texto);

// The "retry-after" header as whole seconds; nothing for any other form (an HTTP date).
std::optional<qint64> segundosReintento(const QByteArray& cabecera);

// A good answer: a 2xx status whose object does not say "status": "error". Any other is reported
// as an ApiException that carries the answer's text.
bool esRespuestaBuena(int estado, const Json& objeto);

// The answer's object (`decodificarObjetoJson`) and, for an answer that is reported, its text
// (`textoRespuesta`): pure work on the body, which a large answer does off the GUI thread. A body
// that is a JSON object as it stands (after white space and a byte-order mark) is parsed from its
// bytes; the text of a good answer is never made.
struct RespuestaDecodificada {
    std::optional<QString> texto;
    std::optional<Json> objeto;
    // The objects of the answer's "data" list went to the reader given to `decodificar`, and
    // `objeto` holds that list empty.
    bool listaEntregada = false;
};
RespuestaDecodificada decodificar(const QByteArray& cuerpo, int estado);
// The same, but the object elements of a good answer's "data" list go to `alElemento` as they are
// parsed (json::parsearEntregandoLista) when the body is a JSON object as it stands. Any other
// answer is decoded as above and `listaEntregada` is false (`alElemento` may have run for
// nothing; what it gathered is to be dropped).
RespuestaDecodificada decodificar(const QByteArray& cuerpo, int estado, const std::function<void(Json&)>& alElemento);

// The answer rules: returns the answer object or throws ApiException. An answer object whose
// "code" is a session-loss code starts the handler of `sesion` (the calling client's) without
// waiting, whatever the status, once per answer.
Json procesar(const RespuestaHttp& respuesta, SesionActual* sesion = nullptr);
// The same over the answer already decoded from its body (`decodificar` with its status).
Json procesar(const RespuestaHttp& respuesta, RespuestaDecodificada decodificada, SesionActual* sesion = nullptr);

}  // namespace korvan::respuesta_api
