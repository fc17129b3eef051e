/*
 * Builds the client forms' text fields and their checks, and reads a field's text back trimmed,
 * either as a required value or as an optional one.
 */
#include "screens/clientes/dialogos/steps/campos.h"

#include <QLineEdit>

namespace korvan::campos_cliente {

// Trims before checking, so "   " fails; compare noVacio below, which lets it pass.
Validador requerido(QString mensaje) {
    return [mensaje = std::move(mensaje)](const QString& t) -> std::optional<QString> {
        if (t.trimmed().isEmpty()) return mensaje;
        return std::nullopt;
    };
}

// No trimming: a single space counts as content and passes.
Validador noVacio(QString mensaje) {
    return [mensaje = std::move(mensaje)](const QString& t) -> std::optional<QString> {
        if (t.isEmpty()) return mensaje;
        return std::nullopt;
    };
}

CustomTextField* campo(const QString& etiqueta, Validador validador, TipoTeclado teclado) {
    return new CustomTextField({.label = etiqueta, .keyboardType = teclado, .validator = std::move(validador)});
}

QString texto(const CustomTextField* campo) { return campo->controller()->text().trimmed(); }

// Blank or all-space input becomes nullopt, so optional model fields end up absent rather than set
// to "".
std::optional<QString> opcional(const CustomTextField* campo) {
    const QString t = texto(campo);
    if (t.isEmpty()) return std::nullopt;
    return t;
}

}  // namespace korvan::campos_cliente
