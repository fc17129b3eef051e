#pragma once

// The form of the tools screen: "Nueva herramienta" or "Editar herramienta" on the shared dialog
// API. "Guardar" reads the fields (a blank code or name is refused with an error dialog over the
// form) and hands the tool to the save its opener gave; a failed save shows its own error over
// the form, which stays open with what was typed. The dialog ends with `kGuardar` once the tool
// is stored.

#include "models/inventario_herramienta_model.h"
#include "models/user_model.h"
#include "screens/inventario/formulario_registro.h"

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace korvan {

class FormularioHerramienta : public FormularioRegistro {
    Q_OBJECT
public:
    static constexpr int kGuardar = 1;
    // Stores the tool; an exception keeps the form open and is shown over it.
    using Guardado = std::function<void(const InventarioHerramientaModel& herramienta)>;

    // A new tool without `herramienta`, else its edit; `candidatos`: the users offered as
    // responsible.
    FormularioHerramienta(QWidget* contexto, std::optional<InventarioHerramientaModel> herramienta,
                          const std::vector<UserModel>& candidatos);

    void establecerGuardado(Guardado guardado) { _guardado = std::move(guardado); }

    QComboBox* estado() const { return _estado; }
    QComboBox* responsable() const { return _responsable; }
    QPlainTextEdit* observaciones() const { return _observaciones; }

private:
    bool pulsar(int boton);

    InventarioHerramientaModel _base;
    QComboBox* _estado = nullptr;
    QComboBox* _responsable = nullptr;
    QPlainTextEdit* _observaciones = nullptr;
    Guardado _guardado;
};

}  // namespace korvan
