#pragma once

// What the logistics screen decides without widgets: the texts of a process's row and detail,
// the step a user may take on it, the tiles' counts, the items of a process's laboratory report
// and the texts of failures.

#include "models/app_permissions.h"
#include "models/equipo_en_servicio_model.h"
#include "models/proceso_logistica_model.h"
#include "models/user_model.h"

#include <QString>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace korvan::reglas_logistica {

// The two kinds of process, one per tab.
inline const QString kIntervenido = QStringLiteral("intervenido");
inline const QString kCalibracionAcreditada = QStringLiteral("calibracion_acreditada");
// The origin of a laboratory item.
inline const QString kOrigenEquipo = QStringLiteral("equipo_en_servicio");

inline const QString kPendienteSincronizar = QStringLiteral("Pendiente de sincronizar");

// The two tabs: (title, kind), in order.
const std::vector<std::pair<QString, QString>>& pestanas();
// The five chips: (text, state key), "Todos" with the empty key first.
const std::vector<std::pair<QString, QString>>& filtros();

// The copy of the process `id` in `procesos` (the holder's list); none when it is not there.
std::optional<ProcesoLogisticaModel> porId(const std::vector<ProcesoLogisticaModel>& procesos, const QString& id);

// "Consecutivo" cell: the consecutive, or "Pendiente de sincronizar".
QString textoConsecutivo(const ProcesoLogisticaModel& p);
// The detail's heading: the consecutive, or "Proceso pendiente de sincronizar".
QString tituloDetalle(const ProcesoLogisticaModel& p);
// A text, or "—" when empty.
QString oGuion(const QString& texto);
// "Envío" cell: "—" without modality; the carrier and " · Guía " + the waybill number; else
// "Mensajero: " + the courier.
QString textoEnvio(const ProcesoLogisticaModel& p);
// The detail's label-value lines, in order, each only when its value is neither empty nor "—".
std::vector<std::pair<QString, QString>> lineasDetalle(const ProcesoLogisticaModel& p);

// Whether the user may take steps (a signed-in user whose role may manage logistics).
bool puedeActuar(const std::optional<UserModel>& usuario, const AppPermissions& permisos);
// The button of an action: "Aceptar recepción", "Registrar envío", "Finalizar entrega"; empty
// for any other.
QString textoBotonPaso(const QString& accion);
struct PasoLogistica {
    QString accion;
    QString texto;
};
// The step button a row shows: only for a user who may act and a state that has a next action.
std::optional<PasoLogistica> pasoPara(const ProcesoLogisticaModel& p, bool puedeActuar);

// The tiles: the processes in each of the four states, whatever else they are in.
struct ConteoEstados {
    int pendientes = 0;
    int recibidos = 0;
    int enviados = 0;
    int finalizados = 0;
};
ConteoEstados contar(const std::vector<ProcesoLogisticaModel>& procesos);

// "Abrir informe LAB" is offered only for a laboratory item.
bool informeLabHabilitado(const ProcesoLogisticaModel& p);
// The items of the item's report: those of its admission request among `cargados` (the item alone
// when its request id is blank), the item itself added when it is not among them.
std::vector<EquipoEnServicioModel> equiposDelInforme(const std::vector<EquipoEnServicioModel>& cargados,
                                                     const EquipoEnServicioModel& equipo);
// The report's document name: "Informe_LAB_" + the item's consecutive, sanitised, ".pdf".
QString nombreInformeLab(const QString& consecutivo);

// A step's failure as the error dialog shows it: the error's text form without its first
// "Bad state: " (a refusal reads as it was written).
QString textoFalloPaso(std::exception_ptr error);
// A failure of "Abrir informe LAB": "No fue posible abrir el informe LAB: " + the error's text form.
QString textoFalloInformeLab(std::exception_ptr error);
// The error's text form ("Bad state: ...", "Exception: ..."); the general text for a foreign one.
QString textoFormaError(std::exception_ptr error);

}  // namespace korvan::reglas_logistica
