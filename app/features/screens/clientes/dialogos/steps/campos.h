#pragma once

// Small pieces the client forms share: a labelled field with its check, the checks themselves
// and the reading of a field's text.

#include "widgets/controles.h"

#include <QString>

#include <optional>

namespace korvan::campos_cliente {

// A field whose text must not be blank once trimmed; `mensaje` otherwise.
Validador requerido(QString mensaje);
// A field that must not be empty (blanks count as text); `mensaje` otherwise.
Validador noVacio(QString mensaje);

CustomTextField* campo(const QString& etiqueta, Validador validador = {}, TipoTeclado teclado = TipoTeclado::texto);

// The field's text trimmed.
QString texto(const CustomTextField* campo);
// The field's text trimmed, or none when blank.
std::optional<QString> opcional(const CustomTextField* campo);

}  // namespace korvan::campos_cliente
