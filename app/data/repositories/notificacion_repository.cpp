/*
 * Keeps the notificaciones table and the offline queue in step. Local writes (create, mark read)
 * change the row and queue the matching operation in the same transaction, so neither happens
 * without the other. guardarDesdeApi merges the server's list but leaves alone every record that
 * still has queued work. eliminarConPendientes removes rows together with their queued operations.
 */
#include "repositories/notificacion_repository.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/notificaciones.h"
#include "repositories/cola_offline.h"
#include "repositories/sync_pendientes_repository.h"

namespace korvan {

std::vector<NotificacionModel> NotificacionRepository::obtenerNotificaciones() {
    std::vector<NotificacionModel> lista;
    for (const Notificacione& f : _db.seleccionar(_db.notificaciones())) lista.push_back(f.como<NotificacionModel>());
    return lista;
}

void NotificacionRepository::guardarNotificacion(const NotificacionModel& notificacion) {
    _db.transaccion([&] {
        _db.insertar(_db.notificaciones(), NotificacionesCompanion::desde(notificacion));
        ColaOffline::encolar(_db, modulos::notificaciones, TipoOperacion::crear,
                             notificacion.aPayload(), notificacion.id);
    });
}

bool NotificacionRepository::existeNotificacion(const QString& id) {
    const NotificacionesTable& t = _db.notificaciones();
    return _db.seleccionarUno(t, {.donde = t.id().igual(id)}).has_value();
}

std::vector<QString> NotificacionRepository::idsQueEmpiezanPor(const QString& prefijo) {
    std::vector<QString> ids;
    // The prefix is matched by comparing the leading substr of the id with the bound prefix, so
    // characters such as % or _ count literally, unlike with LIKE. Example: prefix "SRV1_" matches
    // "SRV1_a" but not "SRV10", whose first five characters are "SRV10".
    for (const FilaSql& f : _db.consultar(QStringLiteral("SELECT id FROM notificaciones WHERE substr(id, 1, ?) = ? ORDER BY rowid"),
                                          {static_cast<std::int64_t>(prefijo.size()), prefijo})) {
        ids.push_back(f.texto(u"id").value_or(QString()));
    }
    return ids;
}

void NotificacionRepository::eliminarConPendientes(const std::vector<QString>& ids) {
    if (ids.empty()) return;
    _db.transaccion([&] {
        const NotificacionesTable& t = _db.notificaciones();
        _db.eliminar(t, t.id().enLista(ids));
        SyncPendientesRepository(_db).eliminarDeRegistros(modulos::notificaciones.endpoint, ids);
    });
}

bool NotificacionRepository::marcarComoLeida(const QString& id) {
    return _db.transaccion([&] {
        const NotificacionesTable& t = _db.notificaciones();
        NotificacionesCompanion cambio;
        cambio.leida = true;
        _db.actualizar(t, cambio, t.id().igual(id));
        // The row is read back after the update so the queued payload carries every stored field,
        // not only leida. An unknown id makes the update change nothing, and the function returns
        // false before anything is queued.
        const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
        if (!fila) return false;
        ColaOffline::encolar(_db, modulos::notificaciones, TipoOperacion::actualizar,
                             fila->como<NotificacionModel>().aPayload(), id);
        return true;
    });
}

void NotificacionRepository::guardarDesdeApi(const std::vector<NotificacionModel>& lista) {
    _db.transaccion([&] {
        SyncPendientesRepository cola(_db);
        const NotificacionesTable& t = _db.notificaciones();
        for (NotificacionModel n : lista) {
            // A record with queued local work is skipped entirely, so the server's copy cannot
            // overwrite a change that has not been sent yet.
            if (cola.tienePendienteDeRegistro(modulos::notificaciones, n.id)) continue;
            const auto local = _db.seleccionarUno(t, {.donde = t.id().igual(n.id)});
            // A read mark made here is never cleared by the server's copy.
            n.leida = n.leida || (local && local->leida);
            _db.insertar(t, NotificacionesCompanion::desde(n), ModoInsercion::InsertarOActualizar);
        }
    });
}

}  // namespace korvan
