#pragma once

#include "models/vehiculo_model.h"
#include "screens/vehiculos/contexto_vehiculos.h"
#include "utils/tareas.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QToolButton;

namespace korvan {

class CustomButton;
class CustomTextField;
class TextoAjustado;

// "Nuevo vehículo", the form of a new vehicle or of an edit (the vehicle read by id when the form
// opens): plate (typed in capitals), make, model, type, technician (the users for services,
// following the user directory), state, the three documents (a file picked here is read only when
// saving; a stored document is kept unless another file is picked) and the two expiry dates. A
// stored type, state or technician that is not among the choices shows no choice and is kept; a
// stored date outside the picker's range opens it at the nearest bound. One save at a time; after
// it a push pass is asked for and the success report closes the form.
class NuevoVehiculoScreen : public QWidget {
    Q_OBJECT
public:
    enum class Fecha { soat, tecnomecanica };

    NuevoVehiculoScreen(ContextoVehiculos contexto, std::optional<QString> id, QWidget* padre = nullptr);

    CustomTextField* campoPlaca() const { return _placa; }
    CustomTextField* campoMarca() const { return _marca; }
    CustomTextField* campoModelo() const { return _modelo; }
    QComboBox* tipo() const { return _tipo; }
    QComboBox* tecnico() const { return _tecnico; }
    QComboBox* estado() const { return _estado; }
    CustomButton* botonGuardar() const { return _guardar; }
    bool guardando() const { return _guardando; }
    // A document card's status line, and whether its "Quitar documento seleccionado" shows.
    QString estadoDocumento(DocumentoVehiculo documento) const;
    bool puedeQuitar(DocumentoVehiculo documento) const;
    QString textoFecha(Fecha cual) const;

    // The actions of the form.
    QCoro::Task<> seleccionarDocumento(DocumentoVehiculo documento);
    void quitarDocumento(DocumentoVehiculo documento);
    QCoro::Task<> seleccionarFecha(Fecha cual);
    void guardar();

private:
    struct Flujos;
    struct Documento {
        std::optional<QString> ruta;  // the file picked while the form is open
        std::optional<QByteArray> bytes;  // what the vehicle had
        std::optional<QString> nombre;
        TextoAjustado* estado = nullptr;
        QToolButton* quitar = nullptr;
    };
    void construir();
    QWidget* tarjetaDocumento(DocumentoVehiculo documento);
    QWidget* tileFecha(Fecha cual, const QString& titulo);
    void mostrarDocumento(DocumentoVehiculo documento);
    void mostrarFecha(Fecha cual);
    void llenarTecnicos();
    static void elegirEnCombo(QComboBox* combo, const std::optional<QString>& valor);

    ContextoVehiculos _contexto;
    std::optional<VehiculoModel> _original;
    std::optional<QString> _tipoElegido = QStringLiteral("Moto");
    std::optional<QString> _estadoElegido = EstadoVehiculo::activo;
    std::optional<QString> _tecnicoElegido;
    std::array<Documento, 3> _documentos{};
    std::array<std::optional<FechaHora>, 2> _fechas{};
    std::array<QLabel*, 2> _textosFecha{};
    bool _guardando = false;

    CustomTextField* _placa = nullptr;
    CustomTextField* _marca = nullptr;
    CustomTextField* _modelo = nullptr;
    QComboBox* _tipo = nullptr;
    QComboBox* _tecnico = nullptr;
    QComboBox* _estado = nullptr;
    CustomButton* _guardar = nullptr;
    QWidget* _formulario = nullptr;
};

}  // namespace korvan
