#pragma once

// How screens show dates and internal codes.

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <initializer_list>
#include <optional>

namespace korvan {

// "dd/MM/yyyy" from the value's own fields (a UTC value shows its UTC clock, a local value its
// local clock; nothing is converted), the year without added leading zeros; with `conHora` a
// blank and "HH:mm" follow. "—" when there is no value.
QString formatoFecha(const std::optional<FechaHora>& valor, bool conHora = false);
// A text is read as ISO-8601 (with or without separators; without a zone it is local time).
// "—" when it does not parse.
QString formatoFecha(const QString& valor, bool conHora = false);
// A value of an API answer: its text form is read as above; null gives "—".
QString formatoFecha(const Json& valor, bool conHora = false);

// An internal code as a readable label: every "_" becomes a blank and the first character is
// put in upper case ("en_proceso" -> "En proceso"). The empty text stays empty.
QString humanizar(const QString& texto);

// The values that are not blank, in order, joined with `separador` (" · "): an empty value
// leaves no separator behind ("Serial SN-1", not "Serial SN-1 · "). The empty text when none is.
QString unirPresentes(std::initializer_list<QString> valores, QStringView separador = u" · ");

}  // namespace korvan
