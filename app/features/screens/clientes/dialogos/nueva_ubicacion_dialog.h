#pragma once

#include "models/ubicacion_model.h"
#include "widgets/dialogo_formulario.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvan {

class CustomButton;
class UbicacionProvider;
class UbicacionStep;

// Adds one location of a company (the company's main location or a branch) or edits one. The
// saved location goes to the local table with its queued operation.
class NuevaUbicacionDialog : public DialogoFormulario {
    Q_OBJECT
public:
    NuevaUbicacionDialog(QWidget* contexto, UbicacionProvider& ubicaciones, QString empresaId, QString tipo,
                         std::optional<UbicacionModel> ubicacionEditar);

    // Opens the dialog and gives the id of the saved location, or none when cancelled.
    static QCoro::Task<std::optional<QString>> ejecutar(QWidget* contexto, UbicacionProvider& ubicaciones, QString empresaId,
                                                     QString tipo, std::optional<UbicacionModel> ubicacionEditar = std::nullopt);

    UbicacionStep* formulario() const { return _formulario; }
    bool guardando() const { return _guardando; }
    const std::optional<QString>& resultado() const { return _resultado; }

    // What the main button does: validates, saves, and closes with the saved id; a failure is
    // reported and the dialog stays open with what was entered.
    QCoro::Task<> guardar();

    // Turns the busy state on or off: the buttons that could leave or repeat are off meanwhile.
    void establecerGuardando(bool guardando);

private:

    UbicacionProvider& _ubicaciones;
    QString _empresaId;
    QString _tipo;
    std::optional<UbicacionModel> _editar;
    UbicacionStep* _formulario;
    QPushButton* _cancelar;
    CustomButton* _guardar;
    bool _guardando = false;
    std::optional<QString> _resultado;
};

}  // namespace korvan
