#pragma once

#include "models/ubicacion_model.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace korvan {

class CustomTextField;

// The location form: one location of the kind `tipo` (its name is required for a branch only)
// and, for a company's main location with `mostrarSedes`, the section of additional branches
// that the new-client wizard offers.
class UbicacionStep : public QWidget {
    Q_OBJECT
public:
    UbicacionStep(QString tipo, bool mostrarSedes, const std::optional<UbicacionModel>& ubicacion = std::nullopt,
                  QWidget* padre = nullptr);

    // Checks the location and every branch (all of them, so every message shows).
    bool validarFormulario();
    // The location from the fields: name trimmed (absent when blank), address, city and
    // department trimmed, the form's kind, active; no id, company, phone or e-mail.
    UbicacionModel obtenerDatos() const;
    // One branch per branch form, in order, kind "SEDE".
    std::vector<UbicacionModel> obtenerSedes() const;

    // Adds an empty branch form at the end; removes the branch at `indice` (the others are
    // numbered again).
    void agregarSede();
    void eliminarSede(int indice);
    int cantidadSedes() const { return static_cast<int>(_sedes.size()); }

private:
    struct FormularioSede {
        QWidget* tarjeta;
        QLabel* titulo;
        CustomTextField* nombre;
        CustomTextField* direccion;
        CustomTextField* ciudad;
        CustomTextField* departamento;
    };
    void renumerar();

    QString _tipo;
    CustomTextField* _nombre;
    CustomTextField* _direccion;
    CustomTextField* _ciudad;
    CustomTextField* _departamento;
    QVBoxLayout* _listaSedes = nullptr;
    QWidget* _sinSedes = nullptr;
    std::vector<FormularioSede> _sedes;
};

}  // namespace korvan
