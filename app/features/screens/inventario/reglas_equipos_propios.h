#pragma once

// The rules of the own-equipment screen and its form, without widgets: categories and states,
// the filter, the responsible user's name, the calibration text and warning, the state colour and
// the form's checks.

#include "models/inventario_equipo_model.h"
#include "models/user_model.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace korvan::reglas_equipos_propios {

// "Todas", "Pesaje", "Comunicación", "Temperatura", "Humedad"; the form offers all but the first.
const QStringList& categorias();
// The seven states the form offers, in order.
const QStringList& estados();

// Kept when the category is "Todas" or equals the record's exactly, and the trimmed lower-cased
// query is empty or found in the lower-cased code, name, brand, model, serial or category.
bool pasaFiltro(const InventarioEquipoModel& equipo, const QString& categoria, const QString& busqueda);
// The indices of the kept records, in the holder's order.
std::vector<std::size_t> filtrar(const std::vector<InventarioEquipoModel>& equipos, const QString& categoria,
                                 const QString& busqueda);

// "Sin asignar" without an id; the directory user's name; the id itself when nobody has it.
QString nombreResponsable(const std::optional<QString>& id, const std::vector<UserModel>& usuarios);

// The next calibration: the local calendar day one year after the calibration's, at local
// midnight (29 February gives 1 March).
FechaHora vencimientoCalibracion(const FechaHora& calibracion);
// Whole days from today's local midnight to the due date: the duration divided by 24 hours,
// truncated toward zero.
std::int64_t diasParaVencer(const FechaHora& calibracion, const FechaHora& ahora);
// "No aplica", "Vencida", "Vence hoy", "Vence mañana", "Vence en N días" (2 or 3) or the due
// date as dd/MM/yyyy.
QString textoCalibracion(const std::optional<FechaHora>& calibracion, const FechaHora& ahora);
// On when 3 days or fewer remain, overdue included; off without a calibration date.
bool calibracionProxima(const std::optional<FechaHora>& calibracion, const FechaHora& ahora);

// The table's state dot, by the lower-cased state.
QColor colorEstado(const QString& estado);
// Brand and model, those present and not empty, joined by " / ".
QString marcaModelo(const InventarioEquipoModel& equipo);
// dd/MM/yyyy of the value's own fields.
QString fechaCorta(const FechaHora& fecha);

// The users the form offers as responsible: tecnico, directorServicios and ingenieraJunior, in
// directory order, shown as name + " (" + role identifier + ")".
std::vector<std::pair<QString, QString>> candidatosResponsable(const std::vector<UserModel>& usuarios);

// The form's checks in order: code or name blank, then the quantity not a whole number of 1 or
// more. The quantity on success, the error text otherwise.
std::variant<std::int64_t, QString> validarFormulario(const QString& codigo, const QString& nombre, const QString& cantidad);

// Trimmed; blank gives none.
std::optional<QString> textoNulo(const QString& texto);

// The calibration picker's first day: the stored date, else today, brought into the picker's
// range 1 January 2000 .. 1 January 2100 at its nearest bound.
QDate inicioSelectorCalibracion(const std::optional<QDate>& fecha, const QDate& hoy);

}  // namespace korvan::reglas_equipos_propios
