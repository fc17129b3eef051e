#pragma once

// The rules of the general stock screen and its dialogs, without widgets: a part's stock state,
// the screen's filters and counts, the category lists, the two number forms and the reading of
// the dialogs' fields.

#include "models/inventario_model.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace korvan::reglas_inventario {

// A part's state by its stock and its minimum: available above both 0 and the minimum, low above
// 0 but not above the minimum (equal to it included), out of stock at 0 or less.
enum class EstadoStock { disponible, bajo, agotado };
EstadoStock estadoStock(double stock, double minimo);
// "Disponible", "Stock bajo", "Agotado".
QString textoEstado(EstadoStock estado);
// Green, orange, red.
QColor colorEstado(EstadoStock estado);

// The stock filter of the screen: every part, or the parts of one state.
enum class FiltroStock { todos, disponible, bajo, agotado };

// A part as the screen lists it: a place in one list of the holder (which stays as it is: every
// load makes a new one), so no part is copied, and what the filters read: its state, and its code,
// name and category lower-cased, worked out at the first search that reads them. A list of 20,000
// rows is cheap to make, to hand over and to compare.
class FilaRepuesto {
public:
    using Partes = std::vector<InventarioModel>;

    // A row in a list of its own.
    explicit FilaRepuesto(const InventarioModel& parte);

    const InventarioModel& parte() const { return (*_lista->partes)[_indice]; }
    EstadoStock estado() const;
    QString clave() const { return parte().idEfectivo(); }
    // `codigo`, `nombre` and `categoria` lower-cased.
    const QString& codigo() const { return textos().codigo; }
    const QString& nombre() const { return textos().nombre; }
    const QString& categoria() const { return textos().categoria; }

    bool operator==(const FilaRepuesto& otra) const {
        return (_lista == otra._lista && _indice == otra._indice) || parte() == otra.parte();
    }

private:
    friend std::vector<FilaRepuesto> filasDe(std::shared_ptr<const Partes> partes);
    struct Textos {
        QString codigo, nombre, categoria;
    };
    struct Lista {
        std::shared_ptr<const Partes> partes;
        mutable std::vector<std::optional<Textos>> textos;
    };
    FilaRepuesto(std::shared_ptr<const Lista> lista, std::size_t indice) : _lista(std::move(lista)), _indice(indice) {}
    const Textos& textos() const;

    std::shared_ptr<const Lista> _lista;
    std::size_t _indice = 0;
};
// The rows of a list of the holder (`InventarioProvider::instantanea`), in its order.
std::vector<FilaRepuesto> filasDe(std::shared_ptr<const FilaRepuesto::Partes> partes);
// The rows of a copy of `partes`.
std::vector<FilaRepuesto> filasDe(const std::vector<InventarioModel>& partes);

// What the screen's three filters hold: the search text (`textoBusqueda` of the field), the
// chosen category (none: all; compared exactly) and the stock filter.
struct CriterioRepuestos {
    QString busqueda{};
    std::optional<QString> categoria{};
    FiltroStock stock = FiltroStock::todos;
};
// The field's text as the search compares it: without surrounding blanks, lower-cased.
QString textoBusqueda(const QString& campo);
// Whether the part passes all three filters: the search text inside its code, name or category
// (lower-cased), its category equal to the chosen one, its state the filter's.
bool pasa(const FilaRepuesto& fila, const CriterioRepuestos& criterio);

// The four counts over the whole list.
struct Resumen {
    int referencias = 0, disponibles = 0, bajos = 0, agotados = 0;
    bool operator==(const Resumen&) const = default;
};
Resumen resumir(const std::vector<FilaRepuesto>& filas);

// The entries of the category filter: every category of the list once, without empty or blank
// ones, in code-point order.
QStringList categoriasFiltro(const std::vector<InventarioModel>& partes);
// The choices of the edit dialog: the part's own category first, then those of the list in list
// order, each once (empty ones kept, nothing sorted).
QStringList categoriasEdicion(const InventarioModel& parte, const std::vector<InventarioModel>& partes);

// The table's form: a whole number without decimals (12), any other with two (2.50).
QString numeroTabla(double valor);
// The dialogs' form: the shortest text that reads back as the number, ".0" after a whole one.
QString numeroPlano(double valor);
// A quantity typed in a dialog: blanks around it ignored, "," read as the decimal point; none when
// it is no finite number.
std::optional<double> leerCantidad(const QString& texto);

// What the edit dialog holds when "Guardar" is pressed.
struct DatosEdicion {
    QString codigo{}, nombre{}, marca{}, categoria{}, unidad{}, stock{}, stockMinimo{}, ubicacion{}, observaciones{};
};
inline const QString kErrorEdicion = QStringLiteral("Verifica código, descripción, stock y mínimo.");
// The part as edited: code and name trimmed, optional texts trimmed (none when empty), the unit
// trimmed ("Unidad" when empty), the chosen category, the quantities read; everything else of
// `parte` kept. None when the code or the name is blank, or a quantity is no number or below 0.
std::optional<InventarioModel> editar(const InventarioModel& parte, const DatosEdicion& datos);

// The edited part as it is stored: a stock left as the dialog showed it (`mostrada`) takes the
// stored one (`vigente`, when the part is still there), so that a change that reached the holder
// while the dialog was open (its download) is not undone by an adjustment; a stock typed otherwise
// is the adjustment asked for.
InventarioModel conStockVigente(InventarioModel editada, const InventarioModel& mostrada,
                                const std::optional<InventarioModel>& vigente);

// What the new-part dialog holds when "Guardar" is pressed.
struct DatosNuevoRepuesto {
    QString codigo{}, nombre{}, marca{}, categoria{}, unidad{}, stock{}, stockMinimo{}, ubicacion{}, observaciones{};
};
inline const QString kErrorCantidadesNuevo =
    QStringLiteral("Verifica el stock y el stock mínimo: deben ser números iguales o mayores que 0.");
// The new part with `id`: texts as typed (an optional one none when empty), the quantities read
// (an empty field is 0), the flag false. The refusal's text when a quantity is no number, negative
// or not finite.
std::variant<InventarioModel, QString> nuevoRepuesto(const QString& id, const DatosNuevoRepuesto& datos);

}  // namespace korvan::reglas_inventario
