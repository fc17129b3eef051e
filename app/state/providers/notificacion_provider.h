#pragma once

#include "models/notificacion_model.h"
#include "models/user_model.h"
#include "repositories/notificacion_repository.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;
class SesionActual;

// The in-app notifications shown by the notifications screen and counted by the dashboard.
// Producers add them with `agregarNotificacion`; the central download reloads them from the
// table and pulls the server's. Announces each change with `cambiado`.
class NotificacionProvider : public QObject {
    Q_OBJECT
public:
    explicit NotificacionProvider(AppDatabase& db, QObject* padre = nullptr);

    // The two steps of the central download are virtual: tests of the download stand in for them.
    // Replaces the list with the table's rows and notifies.
    virtual void cargarNotificaciones();
    // Skips a duplicate of a notification already held (same title, service, role and
    // addressee, less than two whole minutes apart; the held list only, not the table).
    // Otherwise stores it with its queue row, puts it first in the list and notifies. True when
    // it was added. Inside a transaction the list takes it (and notifies) only once the
    // outermost transaction commits; until then it still counts for the duplicate rule, and a
    // rollback forgets it. A failed save leaves the list unchanged and raises.
    bool agregarNotificacion(const NotificacionModel& notificacion);
    // Removes the notifications `ids`, which never reached the server, with their queued
    // operations (one transaction, a savepoint inside the caller's); the list lets them go once
    // the outermost transaction commits, and notifies then.
    void eliminarNotificaciones(const std::vector<QString>& ids);
    // Marks the stored row read (queued); the held copy too, notifying only when it holds it.
    void marcarComoLeida(const QString& id);
    // Marks read, one at a time, every unread notification the user sees.
    void marcarTodasComoLeidas(const std::optional<UserModel>& usuario);
    // The notifications the user sees, in list order; empty without a user.
    std::vector<NotificacionModel> notificacionesParaUsuario(const std::optional<UserModel>& usuario) const;
    int cantidadNoLeidasParaUsuario(const std::optional<UserModel>& usuario) const;
    // Pulls the server's notifications into the table (see NotificacionRepository::
    // guardarDesdeApi) and reloads. The user only names the role in the log. Database and API
    // errors reach the caller; an answer without a list stores nothing and still reloads.
    virtual QCoro::Task<> sincronizarDesdeApi(std::optional<UserModel> usuario);

    const std::vector<NotificacionModel>& notificaciones() const { return _notificaciones; }

Q_SIGNALS:
    void cambiado();

private:
    AppDatabase& _db;
    NotificacionRepository _repositorio;
    // The session of the database, for the server's list.
    SesionActual& _sesion;
    std::vector<NotificacionModel> _notificaciones;
    // Stored in a transaction that has not ended yet.
    std::vector<NotificacionModel> _enEspera;
};

// The notifications of `lista` that `usuario` sees, in list order: none without a user; for
// superAdministrador, controlInternoCalidad and gerencia the personal ones addressed to them and
// every other one once per event (service, title, message and minute; the first in the list is
// shown); for any other role the personal ones addressed to them and those addressed to their
// role, except that a technician sees no role-addressed ones.
std::vector<NotificacionModel> notificacionesVisiblesPara(const std::vector<NotificacionModel>& lista,
                                                          const std::optional<UserModel>& usuario);

// Two notifications of one event: same title, service, role and addressee, and dates less
// than two whole minutes apart in either direction (exactly 120 s apart are two events).
bool esNotificacionDuplicada(const NotificacionModel& a, const NotificacionModel& b);

}  // namespace korvan
