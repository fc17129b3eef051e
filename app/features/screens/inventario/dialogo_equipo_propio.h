#pragma once

// The form of the own-equipment screen: "Nuevo equipo" or "Editar equipo" on the shared dialog
// API, 600 px wide. "Guardar" checks code and name, then the quantity (each refusal an error
// dialog over the form, which stays open), hands the record to `alGuardar` and closes; the
// screen writes it after the close.

#include "models/inventario_equipo_model.h"
#include "models/user_model.h"
#include "screens/inventario/formulario_registro.h"

#include <QDate>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvan {

class FormularioEquipoPropio : public FormularioRegistro {
    Q_OBJECT
public:
    static constexpr int kGuardar = 1;

    // A new record without `equipo`, else its edit; `usuarios`: the directory (the responsible
    // candidates are taken from it).
    FormularioEquipoPropio(QWidget* contexto, std::optional<InventarioEquipoModel> equipo, const std::vector<UserModel>& usuarios);

    void establecerAlGuardar(std::function<void(const InventarioEquipoModel&)> alGuardar) { _alGuardar = std::move(alGuardar); }

    QComboBox* categoria() const { return _categoria; }
    QComboBox* estado() const { return _estado; }
    QComboBox* responsable() const { return _responsable; }
    QLabel* textoFecha() const { return _textoFecha; }
    QPushButton* botonQuitarFecha() const { return _quitarFecha; }
    const std::optional<QDate>& fechaCalibracion() const { return _fecha; }
    // The day the picker opens at.
    QDate inicioSelector() const;
    void establecerFecha(std::optional<QDate> fecha);
    // Opens the date picker (a picked day sets the date).
    void elegirFechaCalibracion();

private:
    bool pulsar(int boton);

    InventarioEquipoModel _base;
    QComboBox* _categoria = nullptr;
    QComboBox* _estado = nullptr;
    QComboBox* _responsable = nullptr;
    QLabel* _textoFecha = nullptr;
    QPushButton* _quitarFecha = nullptr;
    QPlainTextEdit* _observaciones = nullptr;
    std::optional<QDate> _fecha;
    std::function<void(const InventarioEquipoModel&)> _alGuardar;
};

}  // namespace korvan
