#pragma once

// The dialogs of the general stock screen: the edit of a part and the new part. Both are entry
// forms on the shared dialog API; "Guardar" reads the fields and, when they hold a part, hands it
// to the save its opener gave (the screen runs it as one of its actions) while the dialog shows
// itself busy; a second press meanwhile does nothing. Fields that hold no part are refused with
// an error dialog over the form, which stays open with what was typed.

#include "models/inventario_model.h"
#include "widgets/dialogo_formulario.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <variant>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace korvan {

enum class TipoTeclado;

class FormularioRepuesto : public DialogoFormulario {
    Q_OBJECT
public:
    // The button index "Guardar" ends the dialog with once its part is stored.
    static constexpr int kGuardar = 1;
    // Stores the part; it ends the dialog with `terminar(kGuardar)` when it is done, and turns the
    // busy state off otherwise (the dialog then stays open as it was).
    using Guardado = std::function<void(QPointer<FormularioRepuesto> dialogo, InventarioModel parte)>;

    void establecerGuardado(Guardado guardado) { _guardado = std::move(guardado); }
    // Busy: "Guardar" reads "Guardando..." and both buttons are off.
    void establecerGuardando(bool guardando);
    bool guardando() const { return _guardando; }

    // The line field labelled `etiqueta`, the notes and the category's choice (none in a dialog
    // where it is typed).
    QLineEdit* campo(const QString& etiqueta) const { return _campos.value(etiqueta); }
    QPlainTextEdit* notas() const { return _notas; }
    QComboBox* categorias() const { return _categorias; }

protected:
    FormularioRepuesto(QWidget* contexto, const QString& titulo, int ancho);

    // The part the fields hold, or the text of the refusal.
    virtual std::variant<InventarioModel, QString> leer() const = 0;

    void agregarCampo(const QString& etiqueta, const QString& texto, TipoTeclado teclado);
    void agregarNotas(const QString& etiqueta, const QString& texto, int lineas);
    void agregarCategorias(const QString& etiqueta, const QStringList& entradas);
    QString texto(const QString& etiqueta) const;
    QString textoNotas() const;
    QString categoriaElegida() const;

private:
    bool pulsar(int boton);

    QHash<QString, QLineEdit*> _campos;
    QPlainTextEdit* _notas = nullptr;
    QComboBox* _categorias = nullptr;
    Guardado _guardado;
    bool _guardando = false;
};

// "Editar repuesto": the part's fields, its category chosen among `categorias`, and the stock and
// minimum in the plain number form. Saves the part as edited (reglas_inventario::editar).
class EditarRepuestoDialog : public FormularioRepuesto {
    Q_OBJECT
public:
    EditarRepuestoDialog(QWidget* contexto, InventarioModel parte, const QStringList& categorias);

    // The part as the dialog received it.
    const InventarioModel& parte() const { return _parte; }

protected:
    std::variant<InventarioModel, QString> leer() const override;

private:
    InventarioModel _parte;
};

// "Nuevo repuesto": nine fields as typed, the unit "Unidad" and both quantities "0" at the start.
// Saves a new part whose id is the current time in microseconds (reglas_inventario::nuevoRepuesto).
class NuevoRepuestoInventarioDialog : public FormularioRepuesto {
    Q_OBJECT
public:
    explicit NuevoRepuestoInventarioDialog(QWidget* contexto);

protected:
    std::variant<InventarioModel, QString> leer() const override;
};

}  // namespace korvan
