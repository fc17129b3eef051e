#pragma once

#include "models/notificacion_model.h"
#include "models/seguimiento_servicio_model.h"
#include "models/servicio_tecnico_model.h"
#include "repositories/seguimiento_servicio_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "services/seguimiento_servicio_service.h"
#include "services/servicio_tecnico_service.h"
#include "utils/vuelo_compartido.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;
class NotificacionProvider;
class UserProvider;

// The technical services: the list of every local service, the selected one (the detail screen,
// its tabs, the report form and the visit's life cycle work on it), scheduling, changes and the
// visit's life cycle, the follow-up events of a service, and the download of the server's
// services. Every change is written with its queued operation for "servicios_tecnicos.php" in one
// transaction and answered once written; the server sees it through the push engine. Announces
// each change with `cambiado`.
class ServicioTecnicoProvider : public QObject {
    Q_OBJECT
public:
    // With `iniciar`, loads the local table and then downloads, without waiting (a failed
    // download is logged and the local list stays). `limites`: the time limits of its API clients.
    ServicioTecnicoProvider(AppDatabase& db, NotificacionProvider& notificaciones, UserProvider& usuarios,
                            bool iniciar = true, LimitesApi limites = {}, QObject* padre = nullptr);
    ~ServicioTecnicoProvider() override;

    // Every local service as of the last completed local load (table order).
    const std::vector<ServicioTecnicoModel>& servicios() const { return _servicios; }
    const std::optional<ServicioTecnicoModel>& servicioSeleccionado() const { return _seleccionado; }

    // Replaces the list with the table's services (read in slices) and notifies; after
    // `dispose` it changes nothing. A read error reaches the caller.
    QCoro::Task<> cargarServicios();
    // Downloads every service, one download at a time: a call while one runs shares its outcome,
    // error included. The push engine is held from the request until the writes are done. A
    // service without id is skipped; one with any queued row of its record keeps its local row;
    // the others are written in batches (escribirPorLotes) with their versions confirmed. Then
    // the list is reloaded. The first service that cannot be written ends it with its error
    // (those written before stay).
    QCoro::Task<> sincronizarServiciosDesdeApi();
    // Selects the stored copy of the service (by id; the given record when the table has none,
    // or when it has no id) and notifies.
    void seleccionarServicio(const ServicioTecnicoModel& servicio);
    // Schedules a new service: only a signed-in user who may schedule (ErrorEstado "No tienes
    // permisos para agendar servicios técnicos." before anything is written). The row (id and
    // "PENDIENTE-{id}") and its queued "CREAR" in one transaction; then it is selected, the list
    // reloaded and the notifications sent (the six roles; the assignment and the technician's
    // when a technician is set). `nombreTecnico`: the technician's name in the assignment.
    QCoro::Task<ServicioTecnicoModel> agregarServicio(ServicioTecnicoModel servicio, QString nombreTecnico);
    // Writes the change with its queued "ACTUALIZAR" (merged by the queue's rules) in one
    // transaction; then selects the record as given and replaces it in the list (when it is
    // there). ErrorArgumento without id; ErrorEstado when the table has no such service.
    void actualizarServicio(const ServicioTecnicoModel& servicio);
    // Ends the holder: no more changes of the list or notices; the follow-up client is closed
    // once the queries in flight have ended.
    void dispose();

    // ---- the visit's life cycle, on the selected service (none selected: nothing happens) ----

    // Whether the signed-in user may act on the service: nobody signed in, no; a supervisor of
    // services only on the services assigned to them (ids compared trimmed, both non-empty);
    // every other role, yes.
    bool esServicioPropio(const ServicioTecnicoModel& servicio) const;
    // ErrorEstado "El Supervisor solo puede intervenir técnicamente los servicios que tiene
    // asignados." when the service is not the user's own.
    void exigirServicioPropio(const ServicioTecnicoModel& servicio) const;

    // Follow-up events with their notifications; `iniciarServicio` only from "Programado".
    void iniciarServicio();
    void registrarLlegadaEmpresa();
    void registrarAnuncioIngreso();
    void registrarIngresoAutorizado();
    void registrarLlegadaSitioEjecucion();
    void registrarEntregaEquipos();
    // "Programado" -> "En proceso" (event, start time).
    void iniciarEjecucionServicio();
    // "Completado", "Incompleto" or "Reprogramado" -> "Finalizado" (event, end time).
    void finalizarServicio();
    void marcarCompletado();
    // The reason replaces the observations.
    void marcarIncompleto(const QString& motivo);
    void marcarReprogramado(const QString& motivo);
    // -> "Reprogramado" with the new date, the reason added to the observations. Only with a
    // reason and for the roles superAdministrador, directorServicios, controlInternoCalidad and
    // supervisorServicios (`rol`: the acting user's role name); the ownership is not asked.
    void reprogramarServicio(const QString& motivo, const FechaHora& nuevaFecha, const QString& rol);

    // ---- follow-up events ----

    // The service's events, the local ones merged with the server's: one query per service at a
    // time (a call meanwhile shares it). Without the server (or when the merge fails) the local
    // events as they were, by date; the failure is only logged. A failed local read reaches the
    // caller.
    QCoro::Task<std::vector<SeguimientoServicioModel>> obtenerSeguimientosServicio(QString servicioId);

    // The roles every service notification goes to.
    static const QStringList& rolesNotificacion();

Q_SIGNALS:
    void cambiado();

private:
    static QCoro::Task<> _descargar(QPointer<ServicioTecnicoProvider> titular);
    static QCoro::Task<std::vector<SeguimientoServicioModel>> _consultarSeguimientos(QPointer<ServicioTecnicoProvider> titular,
                                                                                    QString servicioId);
    void _notificar();

    // One follow-up event of the selected service; nothing without one.
    void _registrarEventoOperativo(const QString& evento);
    struct PasoDeEvento;
    void _pasoDeEvento(const PasoDeEvento& paso);
    // Writes the changed service (selected), then the roles' notification and, when given, the
    // technician's; notifies.
    void _cambioDeEstado(const ServicioTecnicoModel& cambiado, const QString& titulo, const QString& mensajeRoles,
                         const std::optional<QString>& mensajeTecnico);

    // The notifications of a service (sent now, not awaited; a failure is only logged).
    void _crearNotificacion(const ServicioTecnicoModel& servicio, const QString& titulo, const QString& mensaje);
    void _crearNotificacionAsignacion(const ServicioTecnicoModel& servicio, const QString& nombreTecnico);
    void _crearNotificacionTecnico(const ServicioTecnicoModel& servicio, const QString& titulo, const QString& mensaje);
    void _enviarNotificacion(const NotificacionModel& notificacion);

    AppDatabase& _db;
    QPointer<NotificacionProvider> _notificaciones;
    QPointer<UserProvider> _usuarios;
    ServicioTecnicoRepository _repositorio;
    SeguimientoServicioRepository _seguimientos;
    ServicioTecnicoService _servicio;
    SeguimientoServicioService _servicioSeguimientos;
    std::vector<ServicioTecnicoModel> _servicios;
    std::optional<ServicioTecnicoModel> _seleccionado;
    bool _desechado = false;
    VueloCompartido<void> _descarga;
    VuelosCompartidos<QString, std::vector<SeguimientoServicioModel>> _consultasSeguimiento;
};

// The agenda's holder: placed at the root for the agenda screens; it holds nothing yet.
class AgendaProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void cambiado();
};

}  // namespace korvan
