#pragma once

// The rules of receiving instruments into the laboratory, shared by the follow-up list of
// admission requests, the reception of one item and the mass reception: who may receive, the
// consolidated state of a request, the colours of states, the starting condition of a mass row
// and the received copy of an item each reception stores.

#include "models/equipo_en_servicio_model.h"
#include "models/notificacion_model.h"
#include "models/solicitud_ingreso_model.h"
#include "models/user_model.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace korvan {

class EquipoEnServicioProvider;

namespace reglas_recepcion {

inline const QString kEstadoRecibido = QStringLiteral("Recibido");
inline const QString kSinPermiso = QStringLiteral("No tiene permisos para recibir equipos.");

// The conditions of a single reception (the item's and each accessory's), in their order.
inline const QStringList kCondicionesRecepcion{QStringLiteral("Conforme"), QStringLiteral("Con observaciones"),
                                               QStringLiteral("Con daño"), QStringLiteral("No es posible verificar")};
// The conditions of a mass reception, in their order ("Daño" where the single one says "Con daño").
inline const QStringList kCondicionesMasiva{QStringLiteral("Conforme"), QStringLiteral("Con observaciones"),
                                            QStringLiteral("Daño"), QStringLiteral("No es posible verificar")};
inline const QString kConObservaciones = QStringLiteral("Con observaciones");

// Whether the signed-in user may receive instruments: by the role alone (superAdministrador,
// controlInternoCalidad, directorServicios, ingenieraJunior); nobody signed in may not.
bool puedeRecibirEquipo(const std::optional<UserModel>& usuario);

// The state a request shows, over the states of its own items in list order: none gives the
// request's own `estado`; when every trimmed state is the same text, that text; otherwise the
// least advanced of "Ingresado al laboratorio", "Recibido", "En diagnóstico", "En intervención",
// "Finalizado", "Entregado" found among them (compared trimmed, in lower case; written as the
// table writes it), or the request's own `estado` when none is one of those.
QString estadoSolicitudConsolidado(const SolicitudIngresoModel& solicitud, std::span<const QString> estadosEquipos);

// The colour of a laboratory state and of a reception state (compared in lower case, not
// trimmed); grey for any other text.
QColor colorEstado(const QString& estado);
QColor colorRecepcion(const QString& estadoRecepcion);

// `valor`, or `sinValor` when it is empty (the fallbacks of the cards and rows).
QString oTexto(const QString& valor, const QString& sinValor);
QString oTexto(const std::optional<QString>& valor, const QString& sinValor);

// A request whose type, in upper case, is "MASIVA".
bool esMasiva(const SolicitudIngresoModel& solicitud);
// "Recibir equipo" is offered enabled unless the item's state in lower case is exactly "recibido".
bool recepcionHabilitada(const QString& estado);

// The condition a mass row starts with: the item's reception state trimmed when it is one of the
// mass conditions, "Daño" for "Con daño", otherwise "Conforme".
QString condicionInicialMasiva(const QString& estadoRecepcion);

// What a row of the mass reception holds.
struct FilaMasiva {
    QString condicion;
    QString observacion;
    QString intervalo;
};
// The item as the mass reception stores it: "Recibido" proposed, the row's condition as the
// reception state, its trimmed observation only for "Con observaciones" with text, its trimmed
// interval only when not blank, `tecnicoId` (the first technician chosen) as its responsible
// technician when given; everything else as `actual` holds it.
EquipoEnServicioModel equipoRecibidoMasivo(const EquipoEnServicioModel& actual, const FilaMasiva& fila,
                                           const std::optional<QString>& tecnicoId = std::nullopt);
// The copy a mass reception builds on when an earlier attempt of the same screen already stored
// the item: `actual` (the item as the holder holds it now) with each field the save sets only when
// filled (the observation, the interval, the technician) back at its value in `antes` (the item
// before that attempt) while it still holds what the attempt stored (`guardado`). A value the
// corrected screen no longer sets then does not stay behind; one changed since by someone else
// stays.
EquipoEnServicioModel baseRecepcionRepetida(const EquipoEnServicioModel& actual, const EquipoEnServicioModel& antes,
                                            const EquipoEnServicioModel& guardado);

// A technician as a laboratory document lists it: user id and name.
using TecnicoAsignado = std::pair<QString, QString>;
// The technicians a mass reception leaves on an item's laboratory document: those it lists
// (`base`), then each chosen one (`elegidos`, in chip order) whose id it does not list yet.
std::vector<TecnicoAsignado> tecnicosConElegidos(const std::vector<TecnicoAsignado>& base,
                                                 const std::vector<TecnicoAsignado>& elegidos);
// The document's technicians a repeated mass reception builds on: `antes` (before the first
// attempt that changed them) while the document still lists what the last attempt left
// (`guardados`), else what it lists now (`actuales`).
std::vector<TecnicoAsignado> baseTecnicosRepetida(const std::vector<TecnicoAsignado>& actuales,
                                                  const std::vector<TecnicoAsignado>& antes,
                                                  const std::vector<TecnicoAsignado>& guardados);

// The notice that tells technician `tecnicoId` what a reception assigned to him: addressed to
// his user under the role "tecnico", about `servicioId` (the request, or the item without one),
// dated now and unread.
NotificacionModel avisoAsignacion(QString id, QString titulo, QString mensaje, QString servicioId, QString tecnicoId);
// The single reception's notice of one item: "Equipo asignado", "Se le ha asignado el equipo
// <consecutivo> para atención.", under an id made of the item's and the moment.
NotificacionModel avisoAsignacionEquipo(const EquipoEnServicioModel& recibido, const QString& tecnicoId);
// The mass reception's notice of a whole request of `equipos` items: "Equipos asignados", "Se le
// han asignado los <n> equipos de la solicitud <consecutivo> para atención.", under an id made of
// the request's and the technician's, one per request and technician.
NotificacionModel avisoAsignacionSolicitud(const SolicitudIngresoModel& solicitud, int equipos, const QString& tecnicoId);

// One question of the reception inspection and the item field its answer goes to.
struct PreguntaInspeccion {
    const char* seccion;
    const char* texto;
    std::optional<bool> EquipoEnServicioModel::* campo;
};
// The twenty questions in the order shown, by section.
const std::array<PreguntaInspeccion, 20>& preguntasInspeccion();

struct AccesorioRecibido {
    QString nombre;
    QString condicion;
};
// "<name trimmed> — <condition>" of every row whose trimmed name is not empty, in row order.
QStringList accesoriosGuardados(std::span<const AccesorioRecibido> filas);

// What the single reception's form holds.
struct DatosRecepcion {
    QString condicion = QStringLiteral("Conforme");
    std::optional<QString> tecnicoId{};          // none: the item keeps its technician
    std::optional<QString> fotoBase64{};         // none: the stored photo stays
    QString observacionesGenerales{}, observacionesCarcasa{}, observacionesComponentes{}, observacionesFuncionalidad{};
    std::array<std::optional<bool>, 20> respuestas{};  // by `preguntasInspeccion`; none: "No verificado"
    std::vector<AccesorioRecibido> accesorios{};
};
// The item as the single reception stores it: "Recibido" proposed, the chosen technician (or its
// own), the condition, the new photo (or the stored one), the four texts trimmed (a blank one
// clears), each answered question (an unanswered one keeps the stored answer) and the
// accessories (replacing the stored list); everything else as `actual` holds it.
EquipoEnServicioModel equipoRecibido(const EquipoEnServicioModel& actual, const DatosRecepcion& datos);

// The copy a reception builds on: the item as the holder holds it now, or the copy the screen was
// opened with when the holder no longer has it.
EquipoEnServicioModel copiaVigente(const EquipoEnServicioProvider* equipos, const EquipoEnServicioModel& abierto);

}  // namespace reglas_recepcion
}  // namespace korvan
