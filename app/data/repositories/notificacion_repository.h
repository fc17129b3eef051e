#pragma once

// The local store of the in-app notifications (table notificaciones). Every local change is
// queued for "notificaciones.php" in the same transaction.

#include "models/notificacion_model.h"

#include <QString>

#include <vector>

namespace korvan {

class AppDatabase;

class NotificacionRepository {
public:
    explicit NotificacionRepository(AppDatabase& db) : _db(db) {}

    // Every row, in table order.
    std::vector<NotificacionModel> obtenerNotificaciones();
    // One transaction: the row with all its fields and its queued "CREAR". An id that exists
    // fails on the table's key and stores nothing.
    void guardarNotificacion(const NotificacionModel& notificacion);
    bool existeNotificacion(const QString& id);
    // The ids of the stored notifications whose id begins with `prefijo`.
    std::vector<QString> idsQueEmpiezanPor(const QString& prefijo);
    // One transaction: the rows and every queued operation of them; for notifications that
    // never reached the server (the caller checks it).
    void eliminarConPendientes(const std::vector<QString>& ids);
    // One transaction: the row read, and its queued "ACTUALIZAR" with the stored row; an id
    // that is not stored changes and queues nothing. True when the row exists.
    bool marcarComoLeida(const QString& id);
    // One transaction over the server's list: a notification whose record has a queued
    // operation keeps its local row; the others are inserted or overwritten, and a row read
    // here stays read whatever the server says.
    void guardarDesdeApi(const std::vector<NotificacionModel>& lista);

private:
    AppDatabase& _db;
};

}  // namespace korvan
