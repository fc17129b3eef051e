#pragma once

// "Agregar Repuesto": records a spare part used on one instrument handled in the selected
// service. The part is picked from the general stock through "Buscar repuesto"; the quantity
// must be covered by the service technician's balance of that part. The dialog moves no stock:
// the consumption of the service's parts does.

#include "models/inventario_model.h"
#include "models/inventario_tecnico_model.h"
#include "models/repuesto_utilizado_model.h"
#include "models/servicio_tecnico_model.h"
#include "widgets/dialogo_formulario.h"

#include <QPointer>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace korvan {

class InventarioProvider;
class InventarioTecnicoProvider;
class RepuestoUtilizadoProvider;
class ServicioTecnicoProvider;

// What "Guardar" makes of the dialog's values, in the order of its checks: nothing (no part, a
// quantity that is not a number above 0), a refusal with its text, or the record to store.
struct EvaluacionRepuesto {
    enum class Resultado { nada, rechazo, registro };
    Resultado resultado = Resultado::nada;
    QString mensaje{};
    RepuestoUtilizadoModel repuesto{};
};
using SaldoTecnico = std::function<std::optional<InventarioTecnicoModel>(const QString& tecnicoId, const QString& inventarioId)>;
EvaluacionRepuesto evaluarRepuestoUtilizado(const std::optional<InventarioModel>& parte, const QString& cantidad,
                                            const QString& observacion, const std::optional<ServicioTecnicoModel>& servicio,
                                            const QString& equipoId, const SaldoTecnico& saldo);

class NuevoRepuestoDialog : public DialogoFormulario {
    Q_OBJECT
public:
    struct Titulares {
        ServicioTecnicoProvider& servicios;
        InventarioProvider& inventario;
        InventarioTecnicoProvider& inventarioTecnico;
        RepuestoUtilizadoProvider& repuestos;
    };

    NuevoRepuestoDialog(QWidget* contexto, Titulares titulares, QString equipoId);
    // Opens the dialog and completes when it closes.
    static QCoro::Task<> mostrar(QWidget* contexto, Titulares titulares, QString equipoId);

    const std::optional<InventarioModel>& seleccionado() const { return _seleccionado; }
    void seleccionar(const InventarioModel& parte);
    QPushButton* botonBuscar() const { return _buscar; }
    QLineEdit* campoCantidad() const { return _cantidad; }
    QLineEdit* campoObservacion() const { return _observacion; }
    // "Buscar repuesto": hides the dialog while the search screen is shown.
    void buscarRepuesto();
    // "Guardar": true when the part was stored (the dialog then closes).
    bool guardar();

private:
    void _mostrarSeleccion();

    Titulares _titulares;
    QString _equipoId;
    QPointer<QWidget> _abridor;  // the screen that opened it, on its navigator
    std::optional<InventarioModel> _seleccionado;
    QPushButton* _buscar;
    QWidget* _tarjeta;
    QLineEdit* _cantidad;
    QLineEdit* _observacion;
};

}  // namespace korvan
