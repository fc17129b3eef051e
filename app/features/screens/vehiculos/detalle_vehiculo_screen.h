#pragma once

#include "models/vehiculo_model.h"
#include "screens/vehiculos/contexto_vehiculos.h"
#include "utils/tareas.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace korvan {

class CustomButton;

// One vehicle as it was read when the screen opened (it does not follow later changes): the
// header, its data, its three documents (a present one opens in the viewer its file name's
// extension asks for) and, unless the user is a technician, "Editar vehículo" and "Eliminar
// vehículo". A vehicle that is not in the table shows only a notice.
class DetalleVehiculoScreen : public QWidget {
    Q_OBJECT
public:
    DetalleVehiculoScreen(ContextoVehiculos contexto, QString id, QWidget* padre = nullptr);

    const std::optional<VehiculoModel>& vehiculo() const { return _vehiculo; }
    // The value of a data row by its label ("Placa", "Modelo", "Técnico asignado", ...).
    QString dato(const QString& etiqueta) const;
    // A document card's subtitle and whether it reacts to taps.
    QString subtituloDocumento(DocumentoVehiculo documento) const;
    bool documentoAbrible(DocumentoVehiculo documento) const;
    QPushButton* botonEditar() const { return _editar; }
    QPushButton* botonEliminar() const { return _eliminar; }

    // Opens a present document: its viewer (PDF or image, by the lower-cased extension of its
    // file name) or the dialog saying it cannot be shown. Completes when the dialog is closed.
    QCoro::Task<> abrirDocumento(DocumentoVehiculo documento);
    void editar();
    // Asks, then deletes (logically), asks for a push pass and goes back to the list.
    void confirmarEliminar();

private:
    struct Flujos;
    void construir();

    ContextoVehiculos _contexto;
    std::optional<VehiculoModel> _vehiculo;
    std::vector<std::pair<QString, QLabel*>> _datos;
    std::array<QLabel*, 3> _subtitulos{};
    QPushButton* _editar = nullptr;
    QPushButton* _eliminar = nullptr;
};

}  // namespace korvan
