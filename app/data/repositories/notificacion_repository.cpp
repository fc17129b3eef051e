#include "repositories/notificacion_repository.h"

#include "database/app_database.h"
#include "database/tablas/notificaciones.h"
#include "repositories/cola_offline.h"
#include "repositories/sync_pendientes_repository.h"

namespace korvan {

namespace {

NotificacionModel notificacionDeFila(const Notificacione& f) {
    return {.id = f.id,
            .titulo = f.titulo,
            .mensaje = f.mensaje,
            .servicioId = f.servicioId,
            .destinatarioRol = f.destinatarioRol,
            .destinatarioUsuarioId = f.destinatarioUsuarioId,
            .fecha = f.fecha,
            .leida = f.leida};
}

// All eight columns.
NotificacionesCompanion filaDeNotificacion(const NotificacionModel& n) {
    return NotificacionesCompanion::insert({.id = n.id,
                                            .titulo = n.titulo,
                                            .mensaje = n.mensaje,
                                            .servicioId = n.servicioId,
                                            .destinatarioRol = n.destinatarioRol,
                                            .destinatarioUsuarioId = n.destinatarioUsuarioId,
                                            .fecha = n.fecha,
                                            .leida = n.leida});
}

const QString& endpointNotificaciones() {
    static const QString texto = QString::fromLatin1(NotificacionRepository::kEndpoint);
    return texto;
}

const QString& entidadNotificacion() {
    static const QString texto = QString::fromLatin1(NotificacionRepository::kEntidad);
    return texto;
}

}  // namespace

std::vector<NotificacionModel> NotificacionRepository::obtenerNotificaciones() {
    std::vector<NotificacionModel> lista;
    for (const Notificacione& f : _db.seleccionar(_db.notificaciones())) lista.push_back(notificacionDeFila(f));
    return lista;
}

void NotificacionRepository::guardarNotificacion(const NotificacionModel& notificacion) {
    _db.transaccion([&] {
        _db.insertar(_db.notificaciones(), filaDeNotificacion(notificacion));
        ColaOffline::encolar(_db, endpointNotificaciones(), entidadNotificacion(), TipoOperacion::crear,
                             notificacion.aPayload(), notificacion.id);
    });
}

bool NotificacionRepository::existeNotificacion(const QString& id) {
    const NotificacionesTable& t = _db.notificaciones();
    return _db.seleccionarUno(t, {.donde = t.id().igual(id)}).has_value();
}

bool NotificacionRepository::marcarComoLeida(const QString& id) {
    return _db.transaccion([&] {
        const NotificacionesTable& t = _db.notificaciones();
        NotificacionesCompanion cambio;
        cambio.leida = true;
        _db.actualizar(t, cambio, t.id().igual(id));
        const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
        if (!fila) return false;
        ColaOffline::encolar(_db, endpointNotificaciones(), entidadNotificacion(), TipoOperacion::actualizar,
                             notificacionDeFila(*fila).aPayload(), id);
        return true;
    });
}

void NotificacionRepository::guardarDesdeApi(const std::vector<NotificacionModel>& lista) {
    _db.transaccion([&] {
        SyncPendientesRepository cola(_db);
        const NotificacionesTable& t = _db.notificaciones();
        for (NotificacionModel n : lista) {
            if (cola.tienePendienteDeRegistro(endpointNotificaciones(), entidadNotificacion(), n.id)) continue;
            const auto local = _db.seleccionarUno(t, {.donde = t.id().igual(n.id)});
            // A read mark made here is never cleared by the server's copy.
            n.leida = n.leida || (local && local->leida);
            _db.insertar(t, filaDeNotificacion(n), ModoInsercion::InsertarOActualizar);
        }
    });
}

}  // namespace korvan
