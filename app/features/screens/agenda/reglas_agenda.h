#pragma once

// The rules of the agenda and of the day list, without widgets: which services a user sees, the
// day a service stands on, the month's layout, the technicians' colours, dots and legend, the
// search by company, the day list's order and texts and the state pills' colours.

#include "models/empresa_model.h"
#include "models/servicio_tecnico_model.h"
#include "models/user_model.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvan::reglas_agenda {

// The technicians' palette; the technician at place i of the sorted ids takes colour i mod 12.
inline constexpr std::array<QRgb, 12> kPaletaTecnicos = {0xFF1565C0, 0xFFE65100, 0xFF7B1FA2, 0xFFC62828,
                                                         0xFF00838F, 0xFF827717, 0xFFAD1457, 0xFF4E342E,
                                                         0xFF283593, 0xFF558B2F, 0xFF6D4C41, 0xFF0277BD};
// At most this many technician dots under a day.
inline constexpr int kPuntosPorDia = 4;

// The moment a service stands at: its rescheduling date when it has one, else its date.
FechaHora momentoDe(const ServicioTecnicoModel& servicio);
// The calendar day (local time) of that moment.
QDate diaDe(const ServicioTecnicoModel& servicio);
// Whether `usuario` sees the service: a technician only his own (`tecnicoId` equal to his id);
// every other role, and nobody signed in, all of them.
bool esVisible(const ServicioTecnicoModel& servicio, const std::optional<UserModel>& usuario);
// The search as the field's text gives it: without surrounding blanks, in lower case.
QString textoBusqueda(const QString& campo);

// ---- the month ----

// The first day of the month of `dia`, and of the months before and after it.
QDate primerDiaDelMes(QDate dia);
QDate mesAnterior(QDate mes);
QDate mesSiguiente(QDate mes);
// The blank cells before the first day (Monday 0 ... Sunday 6).
int desplazamiento(QDate mes);
// Rows of the grid: four to six.
int semanas(QDate mes);
// The day in cell `posicion` (from 0) of the grid; invalid for a blank cell.
QDate diaDeCelda(QDate mes, int posicion);
// "Enero 2026".
QString tituloMes(QDate mes);
const QStringList& nombresMeses();
// "L", "M", "M", "J", "V", "S", "D".
const QStringList& inicialesSemana();

// ---- the agenda's index over the services ----

struct EntradaLeyenda {
    QString tecnicoId;
    QColor color;
};

struct DiaAgenda {
    bool conServicios = false;
    std::vector<QColor> puntos;  // at most kPuntosPorDia
};

// What the month shows: one entry per day of the month and the legend.
struct MesAgenda {
    QDate mes;
    int desplazamiento = 0;
    int semanas = 0;
    std::vector<DiaAgenda> dias;  // dias[d - 1]
    std::vector<EntradaLeyenda> leyenda;
};

// The services the agenda works with, read once per change of the services, the signed-in user
// or the companies: the visible ones in list order with their day, trimmed technician and company
// (by place among the companies' distinct lower-cased names), and the colours of the technicians
// of all of them. A month and a search are then worked out from it.
class IndiceAgenda {
public:
    void reconstruir(const std::vector<ServicioTecnicoModel>& servicios, const std::optional<UserModel>& usuario,
                     const std::vector<EmpresaModel>& empresas);

    // The colour of a technician of the visible services (invalid for another id).
    QColor colorDe(const QString& tecnicoId) const;
    // The month of `mes` with only the services whose company name holds `busqueda` (as
    // `textoBusqueda` gives it; empty: all).
    MesAgenda calcularMes(QDate mes, const QString& busqueda) const;
    int visibles() const { return static_cast<int>(_servicios.size()); }

private:
    struct Servicio {
        std::int64_t dia;  // Julian day
        int tecnico;       // place in _tecnicos, -1 without a technician
        int empresa;       // place in _nombresEmpresas, -1 without a known company
    };
    // Which companies' names hold the search (empty search: none is asked).
    std::vector<char> coincidencias(const QString& busqueda) const;

    std::vector<Servicio> _servicios;
    QStringList _tecnicos;            // the technicians' ids, in order of first appearance
    std::vector<QColor> _colores;     // per place in _tecnicos
    QStringList _nombresEmpresas;     // distinct lower-cased names
    QHash<QString, int> _empresaDeId;  // company id -> place in _nombresEmpresas
};

// ---- the day list ----

// The services `usuario` sees that stand on `dia`, by their moment.
std::vector<ServicioTecnicoModel> serviciosDelDia(const std::vector<ServicioTecnicoModel>& servicios,
                                                  const std::optional<UserModel>& usuario, QDate dia);
// "Lunes, 5 de enero".
QString tituloDia(QDate dia);
// "2026 · 3 servicios", "2026 · 1 servicio".
QString resumenDia(QDate dia, int cuantos);
// "08:05": the moment's hours and minutes, 24-hour clock, local time.
QString horaDe(const ServicioTecnicoModel& servicio);
// The pill of a state: its text ("Sin estado" when empty) and colour by the lower-cased text,
// the first rule that matches winning: "final" green, "proceso" blue, "pend" orange, "cancel"
// red, anything else grey.
QString textoEstado(const QString& estado);
QColor colorEstado(const QString& estado);

}  // namespace korvan::reglas_agenda
