#pragma once

// The rules of the two lists of laboratory items, without widgets: the equipment list (its
// search, state colours and responsible technician) and the traceability browser (the state
// appearance, the six counters, the state filter and the search), with the row both lists show.

#include "models/cliente_equipo_laboratorio.h"
#include "models/equipo_en_servicio_model.h"
#include "models/solicitud_ingreso_model.h"
#include "models/trazabilidad_equipo_model.h"
#include "models/user_model.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <span>
#include <vector>

namespace korvan {

class EquipoEnServicioProvider;

namespace reglas_equipos_lab {

// One item as the lists show it: the item, its client's name and NIT (its own, else its
// request's) and, for the equipment list, the name of its technician.
struct FilaEquipoLab {
    EquipoEnServicioModel equipo;
    QString cliente;      // empty: none known
    QString nit;          // empty: none known
    QString responsable;  // "Sin asignar" when the technician is none or unknown

    bool operator==(const FilaEquipoLab&) const = default;
};

inline const QString kSinAsignar = QStringLiteral("Sin asignar");

// The name of the user `tecnicoId` in `nombres` (id -> name), "Sin asignar" when none.
QString responsable(const std::optional<QString>& tecnicoId, const QHash<QString, QString>& nombres);
// The rows of `equipos` in their order, with the client of `clienteDeEquipo` and the technician's
// name among `usuarios`.
std::vector<FilaEquipoLab> filasEquipos(const std::vector<EquipoEnServicioModel>& equipos,
                                        const std::vector<SolicitudIngresoModel>& solicitudes,
                                        const std::vector<UserModel>& usuarios);

// --- Equipment list ---

// The four counters of the list, over every loaded item (states compared exactly).
struct ContadoresEquipos {
    int total = 0;
    int ingresados = 0;
    int enIntervencion = 0;
    int listos = 0;
    bool operator==(const ContadoresEquipos&) const = default;
};
ContadoresEquipos contarEquipos(const EquipoEnServicioProvider& equipos);

inline const QString kIngresado = QStringLiteral("Ingresado al laboratorio");
inline const QString kEnIntervencion = QStringLiteral("En intervención");
inline const QString kListoParaEntrega = QStringLiteral("Listo para entrega");

// The query trimmed and in lower case, as both searches use it.
QString consultaNormalizada(const QString& texto);
// Whether the row passes the list's search (`consulta` already normalised; empty: every row):
// contained in the lower-case consecutive, client name, instrument type, serial, brand or state.
bool coincideListaEquipos(const FilaEquipoLab& fila, const QString& consulta);
// The colour of the state pill (exact text; blue grey for any other).
QColor colorEstadoEquipo(const QString& estado);
// "dd/MM/yyyy" of the admission date.
QString fechaIngreso(const EquipoEnServicioModel& equipo);
// `valor` trimmed, or "—" when blank or missing.
QString oGuion(const std::optional<QString>& valor);
QString oGuion(const QString& valor);

// --- Traceability browser ---

inline const QString kTodos = QStringLiteral("Todos");

// The six states of the counters and of the drop-down (after "Todos"), in their order.
const std::array<QString, 6>& estadosTrazabilidad();

enum class IconoEstadoTraz { entrada, caja, lupa, herramienta, hecho, camion, circulo };
struct AparienciaEstado {
    QColor color;
    IconoEstadoTraz icono;
};
// The colour and icon of a state text, compared trimmed and in lower case ("en diagnostico"
// without its accent and "en intervencion" likewise); grey with an empty circle for any other.
AparienciaEstado apariencia(const QString& estado);
// Whether `estado` equals `filtro` by that comparison ("Todos" passes every state).
bool mismoEstado(const QString& estado, const QString& filtro);
// How many items of `equipos` hold each of the six states, in their order.
std::array<int, 6> contarPorEstadoTrazabilidad(std::span<const EquipoEnServicioModel> equipos);
// The filter after tapping the counter of `estado`: that state, or "Todos" when it already is.
QString alternarFiltro(const QString& actual, const QString& estado);
// Whether the row passes the state filter and the search (trimmed, lower case, contained in the
// consecutive, company, NIT, serial, instrument type, brand or model).
bool coincideTrazabilidad(const FilaEquipoLab& fila, const QString& filtro, const QString& consulta);
// "dd/MM/yyyy HH:mm" of an entry's date in local time.
QString fechaEntrada(const TrazabilidadEquipoModel& entrada);
// The second line of the history: the instrument type (or "Equipo") and " • Serial: " + serial
// when the item has one.
QString lineaEquipoHistorial(const EquipoEnServicioModel& equipo);

}  // namespace reglas_equipos_lab
}  // namespace korvan
