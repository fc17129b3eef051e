#pragma once

#include "models/contacto_model.h"
#include "models/empresa_model.h"
#include "models/horario_empresa_model.h"
#include "models/ubicacion_model.h"
#include "screens/clientes/contexto_clientes.h"
#include "widgets/dialogo_formulario.h"

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <vector>

class QLabel;

namespace korvan {

class CustomButton;

// The new-client wizard: the company, its main location and branches, the opening hours of
// every location and the two contacts of every location, in four steps. Nothing is stored until
// "Guardar" on the last step, which stores everything, each record with its queued operation,
// in one transaction: after a failure nothing stays and "Guardar" can be pressed again.
class NuevoClienteDialog : public DialogoFormulario {
    Q_OBJECT
public:
    static constexpr int kPasos = 4;

    NuevoClienteDialog(QWidget* contexto, ContextoClientes clientes);

    // Opens the wizard; true once the client has been saved, false when cancelled.
    static QCoro::Task<bool> ejecutar(QWidget* contexto, ContextoClientes clientes);

    // 0 to 3.
    int pasoActual() const { return _paso; }
    // The form of the step shown (EmpresaStep, UbicacionStep, HorarioStep or ContactoStep).
    QWidget* formularioActual() const { return _formulario; }
    bool guardando() const { return _guardando; }
    bool guardado() const { return _guardado; }

    // The right button: checks the step and moves on; on the last step saves.
    QCoro::Task<> siguientePaso();
    // The left button: "Cancelar" on the first step, "Atrás" on the others.
    void botonIzquierdo();

    // Turns the busy state on or off: the buttons that could leave or repeat are off meanwhile.
    void establecerGuardando(bool guardando);

private:
    void mostrarPaso(int paso);
    QCoro::Task<> guardar(std::map<int, std::vector<ContactoModel>> contactos);
    // The whole save, on one transaction; gives the company's id.
    QString guardarEnTransaccion(const std::map<int, std::vector<ContactoModel>>& contactos,
                                 std::vector<UbicacionModel>& guardadas);

    ContextoClientes _clientes;
    int _paso = 0;
    bool _guardando = false;
    bool _guardado = false;
    std::optional<EmpresaModel> _empresa;
    std::optional<UbicacionModel> _principal;
    std::vector<UbicacionModel> _sedes;
    std::map<int, std::vector<HorarioEmpresaModel>> _horarios;

    QWidget* _indicador;
    QLabel* _encabezado;
    QWidget* _formulario = nullptr;
    QPushButton* _izquierdo;
    CustomButton* _derecho = nullptr;
};

}  // namespace korvan
