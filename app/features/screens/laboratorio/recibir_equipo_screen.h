#pragma once

#include "models/equipo_en_servicio_model.h"
#include "screens/laboratorio/contexto_recepcion.h"
#include "screens/laboratorio/reglas_recepcion.h"
#include "utils/tareas.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace korvan {

class CustomButton;

// The reception of one item of an admission request: the item's data, the condition it arrived
// in, the twenty inspection questions ("Sí", "No" or "No verificado") with their three notes, the
// accessories that came with it, the general remarks, the responsible technician and a photo.
// "Guardar recepción" stores the item received through the item holder (built on the item as the
// holder holds it then) and tells the chosen technician, both in one transaction with the
// refresh of the item's queued operations (whose failure alone is only reported); it is off
// while a save runs, and only a user who may receive instruments can save.
class RecibirEquipoScreen : public QWidget {
    Q_OBJECT
public:
    RecibirEquipoScreen(EquipoEnServicioModel equipo, ContextoRecepcion contexto, QWidget* padre = nullptr);

    const EquipoEnServicioModel& equipo() const { return _equipo; }
    // The form's parts, in their order.
    QComboBox* condicion() const { return _condicion; }
    QComboBox* pregunta(int indice) const { return _preguntas[static_cast<std::size_t>(indice)]; }
    QPlainTextEdit* notaCarcasa() const { return _notas[0]; }
    QPlainTextEdit* notaComponentes() const { return _notas[1]; }
    QPlainTextEdit* notaFuncionalidad() const { return _notas[2]; }
    QPlainTextEdit* observaciones() const { return _observaciones; }
    int accesorios() const { return static_cast<int>(_accesorios.size()); }
    QLineEdit* nombreAccesorio(int indice) const { return _accesorios[static_cast<std::size_t>(indice)].nombre; }
    QComboBox* estadoAccesorio(int indice) const { return _accesorios[static_cast<std::size_t>(indice)].estado; }
    QComboBox* tecnico() const { return _tecnico; }
    QPushButton* botonFoto() const { return _botonFoto; }
    CustomButton* botonGuardar() const { return _guardar; }
    bool guardando() const { return _guardando; }
    bool conFotoNueva() const { return _fotoNueva.has_value(); }

    // What the form holds now (the new photo in Base64 only with `conFoto`).
    reglas_recepcion::DatosRecepcion datos(bool conFoto = true) const;

    void _agregarAccesorio();
    void _eliminarAccesorio(int indice);
    // The photo through the platform's picture dialog (this desktop has no camera).
    void _tomarFotoEquipo();
    // The save of "Guardar recepción" (started without waiting; nothing while one runs).
    void _guardarRecepcion();

private:
    struct Flujos;
    struct FilaAccesorio {
        QWidget* fila;
        QLineEdit* nombre;
        QComboBox* estado;
    };
    QWidget* tarjetaInformacion();
    QWidget* seccionInspeccion(const char* seccion, QPlainTextEdit*& nota, const QString& tituloNota);
    QWidget* seccionAccesorios();
    QWidget* tarjetaTecnico();
    QWidget* tarjetaFoto();
    void establecerGuardando(bool guardando);
    void mostrarFoto();

    EquipoEnServicioModel _equipo;
    ContextoRecepcion _contexto;
    bool _guardando = false;
    std::optional<QByteArray> _fotoNueva;

    QComboBox* _condicion = nullptr;
    std::array<QComboBox*, 20> _preguntas{};
    std::array<QPlainTextEdit*, 3> _notas{};
    QPlainTextEdit* _observaciones = nullptr;
    QVBoxLayout* _filasAccesorios = nullptr;
    std::vector<FilaAccesorio> _accesorios;
    QComboBox* _tecnico = nullptr;
    QLabel* _foto = nullptr;
    QPushButton* _botonFoto = nullptr;
    CustomButton* _guardar = nullptr;
};

}  // namespace korvan
