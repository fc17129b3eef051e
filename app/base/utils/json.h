#pragma once

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// JSON value that keeps the order of its keys and keeps 3 apart from 3.0.
using Json = nlohmann::ordered_json;

namespace json {

std::string utf8(const QString& texto);
QString qs(const std::string& texto);
QString qs(std::string_view texto);

// Deepest nesting of arrays and objects that parsear accepts. Copying, comparing or writing a
// value recurses once per level; a deeper text could exhaust the stack.
inline constexpr int kProfundidadMaxima = 256;

// The elements of a JSON text that is an array of plain strings (no escapes, no control
// characters), as views into `texto`: such a text is read without building a JSON value (a list of
// Base64 photos of tens of megabytes). Nothing when the text has another shape, valid or not:
// then it must go through `parsear`.
std::optional<std::vector<QStringView>> listaDeTextosSimples(QStringView texto);

// The compact JSON text of a list of texts, the same that `texto` gives for that array; written
// straight when no text needs escaping (no JSON value is built).
QString textoDeTextos(const std::vector<QString>& textos);
QString textoDeTextos(const QList<QString>& textos);

// Parses a JSON text; nothing when it is not valid JSON or nests deeper than kProfundidadMaxima.
std::optional<Json> parsear(const QString& texto);
std::optional<Json> parsear(std::string_view textoUtf8);
// Compact JSON text. Invalid UTF-8 inside strings is replaced, never thrown.
QString texto(const Json& valor);
// The same as UTF-8 bytes.
std::string textoUtf8(const Json& valor);

// The member `clave` of an object; nothing when the value is not an object or lacks the key.
const Json* miembro(const Json& objeto, std::string_view clave);

// Text form of a scalar the way the server and the screens read it: a string as it is, an
// integer in decimal, a real in its shortest form ("5.0", "2.5"), a boolean as "true"/"false".
// Null, arrays and objects give nothing.
std::optional<QString> textoDe(const Json& valor);
std::optional<QString> textoDe(const Json& objeto, std::string_view clave);
// Like textoDe, but nothing also for an empty or blank text.
std::optional<QString> textoNoVacio(const Json& objeto, std::string_view clave);
QString textoODefecto(const Json& objeto, std::string_view clave, const QString& defecto = {});
// Text form of any value: a scalar as textoDe gives it, "null" for null, compact JSON text for
// arrays and objects.
QString textoForma(const Json& valor);
// The text form of the member `clave`; nothing when it is absent or null.
std::optional<QString> textoFormaDe(const Json& objeto, std::string_view clave);

// Integer from a number (a real must be whole) or from a decimal text.
std::optional<std::int64_t> enteroDe(const Json& valor);
std::optional<std::int64_t> enteroDe(const Json& objeto, std::string_view clave);
// Real from a number or from a decimal text with a point.
std::optional<double> realDe(const Json& valor);
std::optional<double> realDe(const Json& objeto, std::string_view clave);
// Boolean from true/false, from the numbers 0 and 1, or from "true", "false", "1", "0"
// (any case, surrounding blanks ignored).
std::optional<bool> boolDe(const Json& valor);
std::optional<bool> boolDe(const Json& objeto, std::string_view clave);

// Shortest decimal text of a real that reads back as the same number, with ".0" after a whole
// number and exponent form from 1e21 on (as the server's clients print numbers).
QString textoNumero(double valor);

}  // namespace json
}  // namespace korvan
