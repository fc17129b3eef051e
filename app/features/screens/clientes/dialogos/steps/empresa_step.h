#pragma once

#include "models/empresa_model.h"

#include <QWidget>

namespace korvan {

class CustomTextField;

// The company form of the new-client wizard: name, NIT, client code and trade name. Whether the
// NIT is already registered is known only when the company is saved.
class EmpresaStep : public QWidget {
    Q_OBJECT
public:
    explicit EmpresaStep(QWidget* padre = nullptr);

    // Runs the checks of every field (their messages show under them); true when all pass.
    bool validarFormulario();
    // A new company from the fields (texts trimmed, optional ones absent when blank), active,
    // created now, without id.
    EmpresaModel obtenerDatos() const;

private:
    CustomTextField* _nombre;
    CustomTextField* _nit;
    CustomTextField* _codigoCliente;
    CustomTextField* _nombreComercial;
};

}  // namespace korvan
