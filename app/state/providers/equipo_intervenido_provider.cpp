/*
 * Keeps the list of instruments handled during visits in step with the local table and the server.
 * Each write (`_guardar`, `eliminarEquipo`) changes the repository and queues its sync operation
 * inside one database transaction, logs it, then awaits `cargarPorIntervencion` for the record's
 * service. That reload publishes the local rows first, downloads the server's rows, stores those
 * without queued operations, and publishes again. `_publicar` is the only place the list changes,
 * and each call emits `cambiado`.
 */
#include "providers/equipo_intervenido_provider.h"

#include "database/app_database.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"

namespace korvan {

namespace {

// Every log line of this file goes to the services category with the "EQUIPO INTERVENIDO: "
// prefix, at information level unless the caller passes another.
void registrarEquipo(const QString& texto, diagnostico::Nivel nivel = diagnostico::Nivel::informacion) {
    diagnostico::escribir(diagnostico::categoria::servicios(), QStringLiteral("EQUIPO INTERVENIDO: "), texto, {}, nivel);
}

}  // namespace

EquipoIntervenidoProvider::EquipoIntervenidoProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _servicio(SesionActual::de(db)) {}

// The queue row's own id depends only on record id and operation, so a record's repeated update
// yields the same id each time, while its create and delete yield distinct ones.
void EquipoIntervenidoProvider::_encolar(TipoOperacion operacion, const QString& id, Json payload) {
    SyncPendientesRepository(_db).agregar({.endpoint = modulos::equiposIntervenidos.endpoint,
                                           .entidad = modulos::equiposIntervenidos.entidad,
                                           .operacion = operacion,
                                           .id = QStringLiteral("EquipoIntervenido_") + id + u'_' + textoOperacion(operacion),
                                           .payload = std::move(payload),
                                           .registroId = id});
}

EquipoIntervenidoModel EquipoIntervenidoProvider::_guardar(const EquipoIntervenidoModel& equipo, TipoOperacion operacion) {
    return _db.transaccion([&] {
        const EquipoIntervenidoModel guardado =
            operacion == TipoOperacion::crear ? _repositorio.guardarEquipo(equipo) : _repositorio.actualizarEquipo(equipo);
        // The payload and id come from `guardado`, the row as stored, so an id the repository
        // assigns on creation is the one queued.
        _encolar(operacion, *guardado.id, guardado.toApiMap());
        return guardado;
    });
}

QCoro::Task<> EquipoIntervenidoProvider::agregarEquipo(EquipoIntervenidoModel equipo) {
    const EquipoIntervenidoModel guardado = _guardar(equipo, TipoOperacion::crear);
    registrarEquipo(QStringLiteral("guardado localmente y enviado a cola. ID: ") + *guardado.id + QStringLiteral(" ERROR=(cola)"));
    auto carga = cargarPorIntervencion(guardado.intervencionId);
    co_await std::move(carga);
}

QCoro::Task<> EquipoIntervenidoProvider::actualizarEquipo(EquipoIntervenidoModel equipo) {
    // A record without an id goes through creation and, unlike an update, logs nothing here.
    const bool nuevo = !equipo.tieneId();
    const EquipoIntervenidoModel guardado = _guardar(equipo, nuevo ? TipoOperacion::crear : TipoOperacion::actualizar);
    if (!nuevo) {
        registrarEquipo(QStringLiteral("actualización guardada localmente y enviada a cola. ID: ") + *guardado.id +
                        QStringLiteral(" ERROR=(cola)"));
    }
    auto carga = cargarPorIntervencion(guardado.intervencionId);
    co_await std::move(carga);
}

QCoro::Task<> EquipoIntervenidoProvider::eliminarEquipo(QString id, QString intervencionId) {
    _db.transaccion([&] {
        _repositorio.eliminarEquipo(id);
        _encolar(TipoOperacion::eliminar, id, Json{{"id", json::utf8(id)}});
    });
    registrarEquipo(QStringLiteral("eliminado localmente y enviado a cola. ID: ") + id + QStringLiteral(" ERROR=(cola)"));
    auto carga = cargarPorIntervencion(intervencionId);
    co_await std::move(carga);
}

// Replaces the whole list instead of merging, so a per-service load drops rows of other services.
void EquipoIntervenidoProvider::_publicar(std::vector<EquipoIntervenidoModel> equipos) {
    _equipos = std::move(equipos);
    Q_EMIT cambiado();
}

void EquipoIntervenidoProvider::cargarEquipos() { _publicar(_repositorio.obtenerEquipos()); }

QCoro::Task<> EquipoIntervenidoProvider::cargarPorIntervencion(QString intervencionId) {
    _publicar(_repositorio.obtenerPorIntervencion(intervencionId));
    // After the await, members are reached through `yo` rather than `this`.
    const Dueno<EquipoIntervenidoProvider> yo(this);
    try {
        auto consulta = _servicio.obtenerPorIntervencion(intervencionId);
        const std::vector<EquipoIntervenidoModel> remotos = co_await yo(std::move(consulta));
        SyncPendientesRepository cola(yo->_db);
        for (const EquipoIntervenidoModel& remoto : remotos) {
            // Server rows without an id cannot be matched to a local row and are skipped.
            if (!remoto.tieneId()) continue;
            // A record with a queued operation keeps its local row, so a change not yet pushed is
            // not overwritten by the server's older copy.
            if (cola.tienePendienteDeRegistro(modulos::equiposIntervenidos, *remoto.id)) {
                diagnostico::escribir(diagnostico::categoria::servicios(), QString(),
                                      QStringLiteral("Se conserva registro local pendiente: ") + *remoto.id);
                continue;
            }
            yo->_repositorio.guardarDesdeApi(remoto);
        }
        yo->_publicar(yo->_repositorio.obtenerPorIntervencion(intervencionId));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        registrarEquipo(QStringLiteral("no fue posible actualizar desde API: ") + diagnostico::textoDeExcepcion(std::current_exception()),
                        diagnostico::Nivel::error);
    }
}

}  // namespace korvan
