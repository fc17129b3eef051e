#pragma once

// The rules of the tools screen and its form, without widgets: the state normalisation, the rows
// and their filter, the counts, the responsible user's name and the candidates, the state pill's
// symbol and the reading of the form.

#include "models/inventario_herramienta_model.h"
#include "models/user_model.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace korvan::reglas_herramientas {

// The eight states the filter and the form offer, in this order.
const QStringList& estados();

// Trimmed and lower-cased, then "asignada" -> "asignado", "en mantenimiento" -> "mantenimiento",
// "dañada" -> "dañado"; any other text as it is after the first step.
QString normalizarEstado(const QString& estado);

// A tool as the screen lists it: a place in one list of the holder (which stays as it is: every
// load makes a new one), so no tool is copied; its normalised state, and its code, name, brand,
// model and serial lower-cased, worked out at the first search that reads them.
class FilaHerramienta {
public:
    using Lista = std::vector<InventarioHerramientaModel>;

    const InventarioHerramientaModel& herramienta() const { return (*_lista->herramientas)[_indice]; }
    QString clave() const { return herramienta().id.value_or(QString()); }
    const QString& estadoNormalizado() const { return _lista->estados[_indice]; }
    // "Sin asignar", the responsible user's name in the directory the rows were made with, or
    // "Usuario no encontrado".
    QString responsable() const;
    // Whether `busqueda` (already lower-cased) is inside one of the five texts.
    bool contiene(const QString& busqueda) const;

    bool operator==(const FilaHerramienta& otra) const {
        return (_lista == otra._lista && _indice == otra._indice) ||
               (herramienta() == otra.herramienta() && responsable() == otra.responsable());
    }
    using Nombres = QHash<QString, QString>;

private:
    friend std::vector<FilaHerramienta> filasDe(std::shared_ptr<const Lista> herramientas, std::shared_ptr<const Nombres> nombres);
    struct Compartida {
        std::shared_ptr<const Lista> herramientas;
        std::shared_ptr<const Nombres> nombres;
        std::vector<QString> estados;
        mutable std::vector<std::optional<QString>> textos;
    };
    FilaHerramienta(std::shared_ptr<const Compartida> lista, std::size_t indice) : _lista(std::move(lista)), _indice(indice) {}

    std::shared_ptr<const Compartida> _lista;
    std::size_t _indice = 0;
};
// The rows of a list of the holder, in its order, with the directory's names by user id.
std::vector<FilaHerramienta> filasDe(std::shared_ptr<const FilaHerramienta::Lista> herramientas,
                                     std::shared_ptr<const FilaHerramienta::Nombres> nombres);

// What the screen's two filters hold: the search text (`textoBusqueda` of the field) and the
// chosen state (none: every state).
struct Criterio {
    QString busqueda{};
    std::optional<QString> estado{};
};
QString textoBusqueda(const QString& campo);
// The search text inside the tool's code, name, brand, model or serial (a missing one is empty),
// and its normalised state equal to the chosen one's.
bool pasa(const FilaHerramienta& fila, const Criterio& criterio);

// The four counts over the whole list: tools, not units, leaving out every "inactivo" one.
struct Resumen {
    int total = 0, disponibles = 0, asignadas = 0, mantenimiento = 0;
    bool operator==(const Resumen&) const = default;
};
Resumen resumir(const std::vector<FilaHerramienta>& filas);

// The names of the directory by user id.
QHash<QString, QString> nombresPorId(const std::vector<UserModel>& usuarios);
// "Sin asignar" without a responsible user, the user's name, or "Usuario no encontrado".
QString nombreResponsable(const std::optional<QString>& id, const QHash<QString, QString>& nombres);
// The users the form offers as responsible: active, with the role technician, director of
// services or junior engineer, in directory order.
std::vector<UserModel> responsablesDisponibles(const std::vector<UserModel>& usuarios);
// The value of the entry "Sin asignar".
inline const QString kSinAsignar = QStringLiteral("__SIN_ASIGNAR__");

// The state pill's symbol, by the exact stored text.
enum class SimboloEstado { correcto, persona, llave, advertencia, menos, archivo, pregunta };
SimboloEstado simboloEstado(const QString& estado);

// What the form holds when "Guardar" is pressed. The state and the responsible user are none
// while the selector shows no choice (a value outside its entries, kept as the tool had it).
struct DatosFormulario {
    QString codigo{}, nombre{}, marca{}, modelo{}, serial{};
    std::optional<QString> estado{};
    QString cantidad{};
    std::optional<QString> responsable{};
    QString observaciones{};
};
inline const QString kObligatorios = QStringLiteral("Código interno y nombre son obligatorios.");
// The tool the form describes: `base` (the edited tool, or a new one with the state
// "Disponible" and no responsible user) with code and name trimmed, brand, model, serial and
// remarks trimmed (empty: none), the chosen state and responsible user ("__SIN_ASIGNAR__": none;
// no choice: `base`'s), the quantity read as a whole number (anything else: 1), changed at
// `ahora`. `kObligatorios` when the code or the name is blank.
std::variant<InventarioHerramientaModel, QString> leerFormulario(const InventarioHerramientaModel& base,
                                                                 const DatosFormulario& datos, FechaHora ahora);

// The audit lines each build of the screen writes.
QStringList lineasAuditoria(const std::optional<UserModel>& actual, bool puedeAdministrar);

}  // namespace korvan::reglas_herramientas
