/*
 * Holds the technical services as a local list plus a selected service, and writes every
 * scheduling or change together with its offline-queue row in one transaction. On start it loads
 * the local table and then downloads the server's services, holding the push engine while the
 * download's records are written and reloading the list afterwards. Follow-up events are read
 * locally and merged with the server's, one shared query per service. Each change fans out
 * notifications to roles and to the assigned technician through `NotificacionProvider`, whose
 * failures are only logged. The `_desechado` flag set by `dispose` stops list replacement and
 * `cambiado`.
 */
#include "providers/servicio_tecnico_provider.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "providers/notificacion_provider.h"
#include "providers/user_provider.h"
#include "repositories/cola_offline.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/sync_versiones_repository.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace korvan {

namespace {

// The prefix for this provider's log lines and the label of its background tasks.
const QString kEtiquetaServicios = QStringLiteral("SERVICIO TECNICO PROVIDER: ");

void registrarServicios(const QString& texto, diagnostico::Nivel nivel = diagnostico::Nivel::informacion) {
    diagnostico::escribir(diagnostico::categoria::servicios(), kEtiquetaServicios, texto, {}, nivel);
}

}  // namespace

ServicioTecnicoProvider::ServicioTecnicoProvider(AppDatabase& db, NotificacionProvider& notificaciones, UserProvider& usuarios,
                                                 bool iniciar, LimitesApi limites, QObject* padre)
    : QObject(padre),
      _db(db),
      _notificaciones(&notificaciones),
      _usuarios(&usuarios),
      _repositorio(db),
      _seguimientos(db),
      _servicio(SesionActual::de(db), limites),
      _servicioSeguimientos(SesionActual::de(db), limites) {
    // Without `iniciar` the list starts empty and nothing loads until `cargarServicios` is called.
    if (!iniciar) return;
    lanzarSinEsperar(this, [](Dueno<ServicioTecnicoProvider> yo) -> QCoro::Task<> {
        // A failed local load ends the start here (logged); a failed download keeps the local list.
        auto carga = yo->cargarServicios();
        co_await yo(std::move(carga));
        try {
            auto descarga = yo->sincronizarServiciosDesdeApi();
            co_await yo(std::move(descarga));
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            registrarServicios(QStringLiteral("no fue posible sincronizar desde API. Se conserva la información local."),
                               diagnostico::Nivel::aviso);
            registrarServicios(QStringLiteral("ERROR: ") + diagnostico::textoDeExcepcion(std::current_exception()),
                               diagnostico::Nivel::aviso);
        }
    }, kEtiquetaServicios);
}

ServicioTecnicoProvider::~ServicioTecnicoProvider() = default;

void ServicioTecnicoProvider::_notificar() {
    // After `dispose`, changes can still be written, but no signal is emitted.
    if (!_desechado) Q_EMIT cambiado();
}

QCoro::Task<> ServicioTecnicoProvider::cargarServicios() {
    const Dueno<ServicioTecnicoProvider> yo(this);
    auto lectura = ServicioTecnicoRepository::obtenerServiciosPorTramos(this, &_db);
    std::vector<ServicioTecnicoModel> servicios = co_await yo(std::move(lectura));
    // A `dispose` during the slice read drops the result: the list keeps its old contents and no
    // signal is sent.
    if (yo->_desechado) co_return;
    // The list it replaces (tens of thousands of records) is released off the GUI thread.
    soltarEnSegundoPlano(std::exchange(yo->_servicios, std::move(servicios)));
    yo->_notificar();
}

QCoro::Task<> ServicioTecnicoProvider::sincronizarServiciosDesdeApi() {
    // `_descarga` makes concurrent callers share one run. The static `_descargar` gets a guarded
    // pointer instead of `this`.
    return _descarga.unirse([titular = QPointer(this)] { return _descargar(titular); });
}

QCoro::Task<> ServicioTecnicoProvider::_descargar(QPointer<ServicioTecnicoProvider> titular) {
    const Dueno<ServicioTecnicoProvider> yo(titular.data());
    const QPointer<AppDatabase> db = &yo->_db;
    const QPointer<ContextoSincronizacion> contexto = &ContextoSincronizacion::de(yo->_db);
    // The retention count before the hold is snapshotted. A different count at the end means a
    // pass was asked for meanwhile.
    const int retenidasAntes = contexto->suspension().retenidas();
    // Shared as const, so the batch writer's lambda and this frame use the same records without
    // copying them.
    std::shared_ptr<const std::vector<ServicioTecnicoRecibido>> recibidos;
    {
        // A pass asked for while the engine was held is asked for again once it is let go,
        // whatever the download's outcome.
        const Guarda reanudar([contexto, retenidasAntes] {
            if (contexto && contexto->suspension().retenidas() != retenidasAntes) contexto->avisarEncolado();
        });
        // The push engine is held from the request until the writes are done, so that no pass
        // sends a record between the server's answer and the write of its older copy.
        auto retencion = contexto->suspension().suspenderYEsperar();
        const Suspension motorRetenido = co_await yo(std::move(retencion));
        auto descarga = yo->_servicio.obtenerTodos();
        recibidos = std::make_shared<const std::vector<ServicioTecnicoRecibido>>(co_await yo(std::move(descarga)));
        SyncVersionesRepository versiones(yo->_db);
        // A version is remembered for every received record, including ones skipped below for a
        // missing id or a pending operation.
        for (const ServicioTecnicoRecibido& r : *recibidos) versiones.recordar(r.servicio.id, r.version);

        // Called per index by the batch writer with the set of ids that still have queued
        // operations.
        auto escribirUno = [yo, recibidos](std::size_t i, const QSet<QString>& conPendientes) {
            const ServicioTecnicoModel& s = (*recibidos)[i].servicio;
            if (!s.id || s.id->isEmpty()) {
                registrarServicios(QStringLiteral("servicio ignorado sin ID."));
                return;
            }
            // A local row with a pending operation is not overwritten, so the local edit still
            // waiting to be pushed is not lost to the server's copy.
            if (conPendientes.contains(*s.id)) {
                registrarServicios(QStringLiteral("se conserva el registro local porque tiene una operación pendiente. ID=") + *s.id);
                return;
            }
            yo->_repositorio.guardarOActualizarDesdeApi(s);
        };
        auto escritura = escribirPorLotes(titular.data(), db, recibidos->size(),
                                          lotesProtegidos(db, modulos::serviciosTecnicos, std::move(escribirUno)));
        co_await yo(std::move(escritura));
    }
    auto carga = yo->cargarServicios();
    co_await yo(std::move(carga));
    // The writing is over and holds no copy of the records any more.
    soltarEnSegundoPlano(std::move(recibidos));
    registrarServicios(QStringLiteral("sincronización desde API a base local completada. Servicios locales: %1")
                           .arg(yo->_servicios.size()));
}

void ServicioTecnicoProvider::seleccionarServicio(const ServicioTecnicoModel& servicio) {
    std::optional<ServicioTecnicoModel> guardado;
    // A service without an id skips the lookup, and the given record is selected as is.
    if (servicio.id) guardado = _repositorio.obtenerServicioPorId(*servicio.id);
    _seleccionado = guardado ? *guardado : servicio;
    _notificar();
}

QCoro::Task<ServicioTecnicoModel> ServicioTecnicoProvider::agregarServicio(ServicioTecnicoModel servicio, QString nombreTecnico) {
    const Dueno<ServicioTecnicoProvider> yo(this);
    // A missing user provider counts as lacking permission.
    if (!_usuarios || !_usuarios->puedeAgendarServicios()) {
        throw ErrorEstado(QStringLiteral("No tienes permisos para agendar servicios técnicos."));
    }
    ServicioTecnicoModel guardado;
    _db.transaccion([&] {
        guardado = _repositorio.guardarServicio(servicio);
        // Throwing inside the transaction callback leaves it before the queue row is added.
        if (!guardado.id || guardado.id->isEmpty()) {
            throw ErrorEstado(QStringLiteral("El servicio guardado no tiene un ID válido."));
        }
        ColaOffline::encolar(_db, modulos::serviciosTecnicos, TipoOperacion::crear, guardado.cuerpoPeticion(), *guardado.id);
    });
    _seleccionado = guardado;
    // The service is selected before the reload, so it stays selected while the list is being
    // read.
    auto carga = cargarServicios();
    co_await yo(std::move(carga));
    // Notices go out in order: the six roles, the assignment (four roles), then the technician.
    // The last two are skipped when no technician is set.
    yo->_crearNotificacion(guardado, QStringLiteral("Nuevo servicio programado"),
                           QStringLiteral("Se ha programado el servicio ") + guardado.consecutivo + u'.');
    yo->_crearNotificacionAsignacion(guardado, nombreTecnico);
    yo->_crearNotificacionTecnico(guardado, QStringLiteral("Nuevo servicio asignado"),
                                  QStringLiteral("Se te ha asignado el servicio ") + guardado.consecutivo + u'.');
    co_return guardado;
}

void ServicioTecnicoProvider::actualizarServicio(const ServicioTecnicoModel& servicio) {
    if (!servicio.id || servicio.id->isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede actualizar un servicio sin ID."));
    _db.transaccion([&] {
        _repositorio.actualizarServicio(servicio);
        ColaOffline::encolar(_db, modulos::serviciosTecnicos, TipoOperacion::actualizar, servicio.cuerpoPeticion(), *servicio.id);
    });
    _seleccionado = servicio;
    // A linear search by id; the replacement keeps the list order. When the id is not in the list,
    // only the selection changes.
    const auto it = std::find_if(_servicios.begin(), _servicios.end(),
                                 [&](const ServicioTecnicoModel& s) { return s.id == servicio.id; });
    if (it != _servicios.end()) *it = servicio;
    _notificar();
}

void ServicioTecnicoProvider::dispose() {
    // Repeated calls do nothing after the first.
    if (_desechado) return;
    _desechado = true;
    lanzarSinEsperar(this, [](Dueno<ServicioTecnicoProvider> yo) -> QCoro::Task<> {
        // The follow-up client is closed only after every in-flight query has finished, so none
        // runs on a closed client.
        auto consultas = yo->_consultasSeguimiento.esperarTodos();
        co_await yo(std::move(consultas));
        yo->_servicioSeguimientos.dispose();
    }, kEtiquetaServicios);
}

// ---- notifications ----

const QStringList& ServicioTecnicoProvider::rolesNotificacion() {
    static const QStringList roles = {QStringLiteral("superAdministrador"), QStringLiteral("controlInternoCalidad"),
                                      QStringLiteral("gerencia"),           QStringLiteral("directorServicios"),
                                      QStringLiteral("ingenieraJunior"),    QStringLiteral("supervisorServicios")};
    return roles;
}

void ServicioTecnicoProvider::_enviarNotificacion(const NotificacionModel& notificacion) {
    // A destroyed notification provider makes every notice a silent no-op.
    if (!_notificaciones) return;
    try {
        _notificaciones->agregarNotificacion(notificacion);
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::servicios(), kEtiquetaServicios,
                              QStringLiteral("no se pudo guardar la notificación ") + notificacion.id + QStringLiteral(": ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()),
                              {}, diagnostico::Nivel::aviso);
    }
}

namespace {
NotificacionModel notificacionDe(const ServicioTecnicoModel& s, QString id, const QString& titulo, const QString& mensaje,
                                 const QString& rol, std::optional<QString> usuario = std::nullopt) {
    // Each notice is stamped now and unread; a service without an id gives an empty `servicioId`.
    return {.id = std::move(id),
            .titulo = titulo,
            .mensaje = mensaje,
            .servicioId = s.id.value_or(QString()),
            .destinatarioRol = rol,
            .destinatarioUsuarioId = std::move(usuario),
            .fecha = FechaHora::ahora(),
            .leida = false};
}
}  // namespace

void ServicioTecnicoProvider::_crearNotificacion(const ServicioTecnicoModel& s, const QString& titulo, const QString& mensaje) {
    // One timestamp is shared by every role in a call, so the ids differ only by role, for example
    // "S1-gerencia-<micros>".
    const QString micros = QString::number(reloj::microsegundosActuales());
    for (const QString& rol : rolesNotificacion()) {
        _enviarNotificacion(notificacionDe(s, s.id.value_or(QString()) + u'-' + rol + u'-' + micros, titulo, mensaje, rol));
    }
}

void ServicioTecnicoProvider::_crearNotificacionAsignacion(const ServicioTecnicoModel& s, const QString& nombreTecnico) {
    if (s.tecnicoId.trimmed().isEmpty()) return;
    // Four roles: the roles' list without superAdministrador and gerencia.
    static const QStringList roles = {QStringLiteral("controlInternoCalidad"), QStringLiteral("directorServicios"),
                                      QStringLiteral("ingenieraJunior"), QStringLiteral("supervisorServicios")};
    const QString micros = QString::number(reloj::microsegundosActuales());
    const QString mensaje =
        QStringLiteral("Se asignó el servicio ") + s.consecutivo + QStringLiteral(" al técnico ") + nombreTecnico + u'.';
    for (const QString& rol : roles) {
        _enviarNotificacion(notificacionDe(s, s.id.value_or(QString()) + QStringLiteral("-asignacion-") + rol + u'-' + micros,
                                           QStringLiteral("Servicio técnico asignado"), mensaje, rol));
    }
}

void ServicioTecnicoProvider::_crearNotificacionTecnico(const ServicioTecnicoModel& s, const QString& titulo,
                                                        const QString& mensaje) {
    if (s.tecnicoId.trimmed().isEmpty()) return;
    const QString micros = QString::number(reloj::microsegundosActuales());
    // Addressed both to the "tecnico" role and to the technician's user id as stored (untrimmed),
    // although emptiness is checked on the trimmed value.
    _enviarNotificacion(notificacionDe(s, s.id.value_or(QString()) + QStringLiteral("-tecnico-") + s.tecnicoId + u'-' + micros,
                                       titulo, mensaje, QStringLiteral("tecnico"), s.tecnicoId));
}

// ---- follow-up events ----

QCoro::Task<std::vector<SeguimientoServicioModel>> ServicioTecnicoProvider::obtenerSeguimientosServicio(QString servicioId) {
    // Keyed by service id: calls for the same id share one query, and different ids run side by
    // side.
    return _consultasSeguimiento.unirse(servicioId, [titular = QPointer(this), servicioId] {
        return _consultarSeguimientos(titular, servicioId);
    });
}

QCoro::Task<std::vector<SeguimientoServicioModel>> ServicioTecnicoProvider::_consultarSeguimientos(
    QPointer<ServicioTecnicoProvider> titular, QString servicioId) {
    const Dueno<ServicioTecnicoProvider> yo(titular.data());
    // Read before the remote call and kept as the fallback. A failing local read throws here,
    // outside the try, and reaches the caller.
    std::vector<SeguimientoServicioModel> locales = yo->_seguimientos.obtenerPorServicio(servicioId);
    try {
        auto consulta = yo->_servicioSeguimientos.obtenerPorServicio(servicioId);
        const std::vector<SeguimientoServicioModel> remotos = co_await yo(std::move(consulta));
        yo->_seguimientos.importarDesdeApi(servicioId, remotos);
        // The table is reread after the import, so the result is the local and remote events
        // merged.
        co_return yo->_seguimientos.obtenerPorServicio(servicioId);
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::servicios(), QStringLiteral("SEGUIMIENTO SERVICIO: "),
                              QStringLiteral("no fue posible consultar la API. Se conserva la información local. Error: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()),
                              {}, diagnostico::Nivel::aviso);
    }
    // Reached only after a failure. It returns the events read before the attempt, even if the
    // import had already written some rows.
    co_return locales;
}

}  // namespace korvan
