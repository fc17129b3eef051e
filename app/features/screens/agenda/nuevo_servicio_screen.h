#pragma once

#include "screens/agenda/contexto_agenda.h"
#include "screens/agenda/reglas_nuevo_servicio.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace korvan {

class CustomButton;

// The page on which an office user schedules a visit ("Nuevo Servicio"): the client company
// (searched by name or NIT), its main location or a branch, the requesting and the receiving
// contact of that location, the kinds of service in the order selected, the planned
// instruments, the date and time, the technician with his vehicle, the priority, the OTS and the
// observations. "Guardar Servicio" checks the form (the first failing check in a warning), stores
// the service with its queued creation through the services' holder, selects it and confirms;
// accepting the confirmation closes the page. The pickers offer only entries of the chosen
// company and service location, whatever the holders' lists hold; they follow every reload.
class NuevoServicioScreen : public QWidget {
    Q_OBJECT
public:
    using ListaEmpresas = ListaResponsiva<EmpresaModel>;
    inline static const QString kEtiqueta = QStringLiteral("NUEVO SERVICIO: ");

    explicit NuevoServicioScreen(ContextoAgenda contexto, QWidget* padre = nullptr);

    const reglas_nuevo_servicio::FormularioServicio& formulario() const { return _f; }
    bool guardando() const { return _guardando; }

    QLineEdit* busqueda() const { return _busqueda; }
    ListaEmpresas* resultados() const { return _resultados; }
    QComboBox* selectorPrincipal() const { return _principal; }
    QComboBox* selectorSede() const { return _sede; }
    QLabel* direccion() const { return _direccion; }
    QComboBox* selectorSolicita() const { return _solicita; }
    QComboBox* selectorRecibe() const { return _recibe; }
    QComboBox* selectorTecnico() const { return _tecnico; }
    QComboBox* selectorPrioridad() const { return _prioridad; }
    // None while no technician is chosen.
    QComboBox* selectorVehiculo() const { return _vehiculo; }
    QPushButton* chipTipo(const QString& tipo) const;
    QLineEdit* campoOts() const { return _ots; }
    QPlainTextEdit* campoObservaciones() const { return _observaciones; }
    // The rows of the date and the time; their text is the chosen value or the invitation.
    QAbstractButton* filaFecha() const { return _filaFecha; }
    QAbstractButton* filaHora() const { return _filaHora; }
    CustomButton* botonGuardar() const { return _guardar; }
    // The fields of planned instrument `i`.
    QLineEdit* campoTipoEquipo(int i) const;
    QLineEdit* campoCantidad(int i) const;

    // What the pickers and buttons do.
    void elegirEmpresa(const EmpresaModel& empresa);
    void elegirUbicacionPrincipal(const QString& id);
    void elegirSede(const QString& id);
    void elegirTecnico(const QString& id);
    void elegirVehiculo(const std::optional<QString>& placa);
    void alternarTipo(const QString& tipo, bool seleccionado);
    void agregarEquipo();
    void quitarEquipo(int i);
    // What the date and time pickers answer.
    void establecerFecha(QDate fecha);
    void establecerHora(QTime hora);
    // "Guardar Servicio".
    void guardar();

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Flujos;
    QWidget* seccionCliente();
    QWidget* seccionInformacion();
    QWidget* seccionProgramacion();
    QWidget* seccionAsignacion();
    QWidget* seccionVehiculo();
    QWidget* seccionObservaciones();

    void buscar(const QString& texto);
    void limpiarContactos();
    void cargarContactosDeServicio();
    // The pickers of locations, contacts, technicians and vehicles from the holders' lists.
    void mostrarUbicaciones();
    void mostrarContactos();
    void mostrarTecnicos();
    void mostrarVehiculo();
    void mostrarEquipos();
    void mostrarGuardando();

    ContextoAgenda _contexto;
    QPointer<EmpresaProvider> _empresas;
    QPointer<UbicacionProvider> _ubicaciones;
    QPointer<ContactoProvider> _contactos;
    QPointer<UserProvider> _usuarios;
    QPointer<VehiculoProvider> _vehiculos;
    QPointer<ServicioTecnicoProvider> _servicios;
    reglas_nuevo_servicio::FormularioServicio _f;
    bool _guardando = false;
    bool _pintada = false;

    QLineEdit* _busqueda = nullptr;
    ListaEmpresas* _resultados = nullptr;
    QComboBox* _principal = nullptr;
    QPushButton* _editarPrincipal = nullptr;
    QComboBox* _sede = nullptr;
    QPushButton* _nuevaSede = nullptr;
    QLabel* _direccion = nullptr;
    QPushButton* _editarSede = nullptr;
    QComboBox* _solicita = nullptr;
    QComboBox* _recibe = nullptr;
    QPushButton* _nuevoSolicita = nullptr;
    QPushButton* _nuevoRecibe = nullptr;
    std::vector<QPushButton*> _chips;
    QVBoxLayout* _filasEquipos = nullptr;
    QWidget* _equipos = nullptr;
    QLineEdit* _ots = nullptr;
    QAbstractButton* _filaFecha = nullptr;
    QAbstractButton* _filaHora = nullptr;
    QComboBox* _tecnico = nullptr;
    QComboBox* _prioridad = nullptr;
    QVBoxLayout* _cajaVehiculo = nullptr;
    QComboBox* _vehiculo = nullptr;
    QLabel* _sinTecnico = nullptr;
    QPlainTextEdit* _observaciones = nullptr;
    CustomButton* _guardar = nullptr;
};

}  // namespace korvan
