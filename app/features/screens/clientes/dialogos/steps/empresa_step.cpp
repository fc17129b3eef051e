/*
 * Builds the company step of the new-client wizard: a title and four fields, of which name and NIT
 * carry checks and the other two are optional. validarFormulario runs those checks through the
 * shared form validator. obtenerDatos turns the current texts into an active EmpresaModel stamped
 * with the current time.
 */
#include "screens/clientes/dialogos/steps/empresa_step.h"

#include "screens/clientes/dialogos/steps/campos.h"
#include "widgets/comunes.h"

#include <QVBoxLayout>

namespace korvan {

using namespace campos_cliente;

EmpresaStep::EmpresaStep(QWidget* padre) : QWidget(padre) {
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(14);
    disposicion->addWidget(new TituloSeccion(QStringLiteral("Información de la empresa")));
    // Required once trimmed: a name of spaces only shows "Ingrese el nombre de la empresa".
    _nombre = campo(QStringLiteral("Nombre de la empresa"), requerido(QStringLiteral("Ingrese el nombre de la empresa")));
    // The length is counted on the text as typed, blanks included.
    _nit = campo(
        QStringLiteral("NIT"),
        [](const QString& t) -> std::optional<QString> {
            // Checked in order: blank input gets the "Ingrese" message first. Input that is not
            // blank but is under 5 characters gets "no es válido"; e.g. "1234" fails and "12345"
            // passes.
            if (t.trimmed().isEmpty()) return QStringLiteral("Ingrese el NIT");
            if (t.size() < 5) return QStringLiteral("El NIT no es válido");
            return std::nullopt;
        },
        TipoTeclado::numero);
    _codigoCliente = campo(QStringLiteral("Código cliente (Opcional)"));
    _nombreComercial = campo(QStringLiteral("Nombre comercial (Opcional)"));
    for (QWidget* w : {_nombre, _nit, _codigoCliente, _nombreComercial}) disposicion->addWidget(w);
    disposicion->addStretch(1);
}

// Qualified so the free function runs over this widget's fields rather than recursing into this
// member.
bool EmpresaStep::validarFormulario() { return korvan::validarFormulario(this); }

// The NIT is stored trimmed, although its length check counted the untrimmed text. fechaCreacion
// is taken at call time, so two calls give different stamps.
EmpresaModel EmpresaStep::obtenerDatos() const {
    return {.nombre = texto(_nombre),
            .nit = texto(_nit),
            .codigoCliente = opcional(_codigoCliente),
            .nombreComercial = opcional(_nombreComercial),
            .activa = true,
            .fechaCreacion = FechaHora::ahora()};
}

}  // namespace korvan
