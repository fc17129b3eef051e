#pragma once

// The rules of the technicians' balance screens and their dialogs, without widgets: who may see
// the list and whom it lists, the person a balance screen shows, the number forms, the row of a
// balance with its part found through an index of the stock copy, the two tiles, the parts
// offered for an assignment and the reading of the assignment's quantity.

#include "models/inventario_model.h"
#include "models/inventario_tecnico_model.h"
#include "models/repuesto_dado_de_baja_model.h"
#include "models/user_model.h"
#include "screens/inventario/reglas_inventario.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace korvan::reglas_inventario_tecnico {

using reglas_inventario::EstadoStock;

// A quantity as these screens show it: rounded to a whole number, halves away from zero (2.5 is 3,
// -2.5 is -3), without thousands separators; "-" for what is no finite number.
QString numeroEntero(double valor);
// A quantity in the assignment's dialog and the damaged parts' dialogs: a whole number as above
// (3), any other in the plain number form (2.5), so that what is offered, refused or confirmed is
// the quantity itself.
QString numeroCantidad(double valor);

// The people the list shows, in the directory's order: for a `tecnico` or an `ingenieraJunior`
// only the entry with the user's own id (whatever its role and active flag); for anyone else
// every active `tecnico`, `ingenieraJunior`, `directorServicios` and `supervisorServicios`.
std::vector<UserModel> personasListadas(const std::vector<UserModel>& directorio, const UserModel& actual);
// The person a balance screen shows: the signed-in user for a `tecnico`, whatever id the screen was
// given; else that id. None without a signed-in user.
std::optional<QString> personaDeLaPantalla(const std::optional<UserModel>& actual, const QString& idDado);

// The parts of a stock copy by id (`InventarioModel::idEfectivo`), built once per load: a balance's
// part is found in one lookup, not by a search of the copy per row. The first part of an id wins.
class IndiceRepuestos {
public:
    using Partes = std::vector<InventarioModel>;

    IndiceRepuestos() = default;
    explicit IndiceRepuestos(std::shared_ptr<const Partes> partes);

    const std::shared_ptr<const Partes>& partes() const { return _partes; }
    // The place of the part with `id` in the copy, -1 when absent.
    int lugar(const QString& id) const { return _lugares.value(id, -1); }
    const InventarioModel* buscar(const QString& id) const;

private:
    std::shared_ptr<const Partes> _partes = std::make_shared<const Partes>();
    QHash<QString, int> _lugares;
};

// A balance's state against the minimum of its part in the stock copy (the general stock's): at or
// below 0 "Agotado"; above 0 "Stock bajo" when the part is there and the balance is not above its
// minimum; otherwise "Disponible".
EstadoStock estadoSaldo(double cantidad, const InventarioModel* parte);

// One row of the balance table: the balance and its part in the copy (kept alive by the row).
class FilaSaldo {
public:
    FilaSaldo(InventarioTecnicoModel saldo, std::shared_ptr<const IndiceRepuestos::Partes> partes, int lugar);

    const InventarioTecnicoModel& saldo() const { return _saldo; }
    // The balance's part, none when the copy lacks it.
    const InventarioModel* parte() const { return _lugar < 0 ? nullptr : &(*_partes)[static_cast<std::size_t>(_lugar)]; }
    QString clave() const;
    EstadoStock estado() const { return estadoSaldo(_saldo.cantidad, parte()); }

    // The cells: "CÓDIGO", "REPUESTO", "MARCA", "CATEGORÍA" ("-" or "Repuesto no encontrado" for a
    // part the copy lacks, "-" for a blank brand), "CANTIDAD", "FECHA" (dd/MM/yyyy).
    QString codigo() const;
    QString nombre() const;
    QString marca() const;
    QString categoria() const;
    QString cantidad() const { return numeroEntero(_saldo.cantidad); }
    QString fecha() const;

    bool operator==(const FilaSaldo& otra) const;

private:
    InventarioTecnicoModel _saldo;
    std::shared_ptr<const IndiceRepuestos::Partes> _partes;
    int _lugar;
};
// The rows of `saldos` in their order, each part looked up once in `indice`.
std::vector<FilaSaldo> filasSaldos(const std::vector<InventarioTecnicoModel>& saldos, const IndiceRepuestos& indice);

// The two tiles: the balances shown (those at 0 included) and the sum of their quantities.
struct ResumenSaldos {
    int repuestos = 0;
    double unidades = 0;
};
ResumenSaldos resumirSaldos(const std::vector<InventarioTecnicoModel>& saldos);

// The parts an assignment offers: those of the copy with stock above 0, in the copy's order.
std::vector<InventarioModel> repuestosOfrecidos(const IndiceRepuestos::Partes& partes);
// A part's entry in the dialog's choice list: code, " - ", name and " (Stock: <stock>)".
QString entradaRepuesto(const InventarioModel& parte);
// "Stock disponible: <stock>".
QString lineaStock(const InventarioModel& parte);

// The quantity typed: every "," read as the decimal point; what is no finite number counts as 0.
double leerCantidadAsignada(const QString& texto);
// Whether the warning line shows: a part chosen and the typed quantity above its stock.
bool superaStock(const std::optional<InventarioModel>& parte, const QString& texto);

inline const QString kSeleccioneRepuesto = QStringLiteral("Seleccione un repuesto.");
inline const QString kCantidadMayorQueCero = QStringLiteral("La cantidad debe ser mayor que cero.");
// What "Asignar" makes of the dialog: the balance record to assign (part, person, quantity, the
// time `ahora`; no id, no remark), or the text of its error line.
std::variant<InventarioTecnicoModel, QString> leerAsignacion(const std::optional<InventarioModel>& parte, const QString& texto,
                                                             const QString& tecnicoId, const FechaHora& ahora);

// An error's text form as the assignment dialog's error line shows it: without its first
// "Exception: " that is a word of its own ("ApiException: " is left whole).
QString sinPrimeraExcepcion(QString texto);

// The question before a reception: "¿Confirma que recibió físicamente <cantidad> <unidad> de
// <nombre>?".
QString preguntaRecepcion(const RepuestoDadoDeBajaModel& baja);

}  // namespace korvan::reglas_inventario_tecnico
