#pragma once

// Lenient readings of the members of a server object, for the records of technical services and
// of what a visit produces (follow-up events, handled instruments). A member that is absent or
// null is missing; what cannot be read as the reading asks counts as missing too, never as an
// error.

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace korvan::lectura {

// The member's text form (a number in decimal, a boolean "true"/"false"); an empty text is
// missing. Not trimmed.
std::optional<QString> texto(const Json& objeto, std::string_view clave);
// The same, trimmed; a blank text is missing.
std::optional<QString> textoRecortado(const Json& objeto, std::string_view clave);
// The member's text form, trimmed, read as an ISO-8601 date with an optional time ("T" or a blank
// between them, an optional fraction, "Z" or a numeric offset): without a zone a local time, with
// one that instant in UTC. Empty or unreadable: missing.
std::optional<FechaHora> fecha(const Json& objeto, std::string_view clave);
// A boolean as it is; a number is true unless zero; any other value as lower-case trimmed text:
// "1", "true", "yes" are true, "0", "false", "no" false. Missing or anything else: `defecto`.
bool booleano(const Json& objeto, std::string_view clave, bool defecto);
// A JSON list, or a text holding one: the text form of each element. Anything else (a text that
// is not a JSON list, "a,b" included): empty.
std::vector<QString> listaDeTextos(const Json& objeto, std::string_view clave);
// The same, keeping only the elements that are objects.
std::vector<Json> listaDeMapas(const Json& objeto, std::string_view clave);
// Copies of the object elements of the member when it is a JSON list (a text is not read);
// empty otherwise.
std::vector<Json> mapasDeLista(const Json& objeto, std::string_view clave);
// Bytes as they are; otherwise the trimmed text decoded as standard Base64. Empty or not valid
// Base64: missing.
std::optional<QByteArray> bytesBase64(const Json& objeto, std::string_view clave);

}  // namespace korvan::lectura
