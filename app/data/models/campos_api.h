#pragma once

// Readers of the fields of the server's records shared by the models of the master data.

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>
#include <string_view>

namespace korvan::campos_api {

// The member as a text: nothing when it is absent or null; ErrorFormato when it is anything
// but a JSON string.
std::optional<QString> textoEstricto(const Json& objeto, std::string_view clave);

// The server's flag: true only for the value true, the number 1 or the text "1"; anything
// else, absence included, is false.
bool bandera(const Json& objeto, std::string_view clave);

// The text form of the member (a number in decimal) of the first key present and not null.
std::optional<QString> textoFormaDeAlguna(const Json& objeto, std::initializer_list<std::string_view> claves);

// The text form of the member read as an ISO-8601 date-time (a text without zone is local
// time): nothing when absent or null; ErrorFormato when it cannot be read.
std::optional<FechaHora> fechaEstricta(const Json& objeto, std::string_view clave);

// The text form of the member; nothing when it is absent, null or the empty text.
std::optional<QString> textoFormaNoVacia(const Json& objeto, std::string_view clave);

// A decimal number written with a point (blanks around it ignored); nothing when the text is not
// one.
std::optional<double> decimal(const QString& texto);

// A quantity of the server or of a queued payload: a JSON number as it is, anything else read
// as the decimal text of its text form; 0 when absent, null or unreadable.
double cantidad(const Json& objeto, std::string_view clave);

// The member's text form, trimmed, read as an ISO-8601 date-time (local time without a zone);
// the current local time when it is absent, empty or unreadable.
FechaHora fechaOAhora(const Json& objeto, std::string_view clave);

// The text as a JSON string, none as null.
Json textoONulo(const std::optional<QString>& texto);

// None, or a text that is empty once trimmed.
inline bool enBlanco(const std::optional<QString>& texto) { return !texto || texto->trimmed().isEmpty(); }

}  // namespace korvan::campos_api
