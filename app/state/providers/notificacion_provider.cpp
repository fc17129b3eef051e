/*
 * Holds the in-memory notification list mirrored from the repository, adds and removes entries in
 * step with the database's transactions, and filters the list per user. A new notification waits
 * in `_enEspera` until `trasTransaccion` reports whether the transaction committed; only then does
 * it enter `_notificaciones`, while counting for the two-minute duplicate rule meanwhile. Removals
 * likewise leave the list only on commit. Visibility depends on the role name: three roles see
 * every event once by `claveEvento`, while the others see their own personal ones and their
 * role's.
 */
#include "providers/notificacion_provider.h"

#include "database/app_database.h"
#include "services/api/sesion_actual.h"
#include "services/cliente_modulo.h"
#include "utils/diagnostico.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace korvan {

namespace {

const QString kEtiquetaProviderNotificaciones = QStringLiteral("🔔 PROVIDER: ");

// Roles that see every role's notifications, each event once.
bool veTodasLasNotificaciones(const QString& rol) {
    return rol == QLatin1String("superAdministrador") || rol == QLatin1String("controlInternoCalidad") ||
           rol == QLatin1String("gerencia");
}

// One event sent to several roles at the same minute has one key.
QString claveEvento(const NotificacionModel& n) {
    const FechaHora& f = n.fecha;
    // Fields are joined with '|' and the date is cut to the minute, so sends at 10:05:10 and
    // 10:05:50 share a key but 10:05:50 and 10:06:05 do not.
    return n.servicioId + u'|' + n.titulo + u'|' + n.mensaje + u'|' +
           QStringLiteral("%1-%2-%3-%4-%5").arg(f.anio()).arg(f.mes()).arg(f.dia()).arg(f.hora()).arg(f.minuto());
}

}  // namespace

bool esNotificacionDuplicada(const NotificacionModel& a, const NotificacionModel& b) {
    // Microseconds per minute; the division truncates, so 119 s apart gives 1 (duplicate) and 120
    // s gives 2 (not).
    constexpr std::int64_t kMinuto = 60LL * 1000 * 1000;
    const std::int64_t minutos = std::llabs(a.fecha.microsegundosHasta(b.fecha)) / kMinuto;
    return a.titulo == b.titulo && a.servicioId == b.servicioId && a.destinatarioRol == b.destinatarioRol &&
           a.destinatarioUsuarioId == b.destinatarioUsuarioId && minutos < 2;
}

NotificacionProvider::NotificacionProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _sesion(SesionActual::de(db)) {}

void NotificacionProvider::cargarNotificaciones() {
    _notificaciones = _repositorio.obtenerNotificaciones();
    diagnostico::escribir(diagnostico::categoria::notificaciones(), kEtiquetaProviderNotificaciones,
                          QStringLiteral("notificaciones cargadas = %1").arg(_notificaciones.size()));
    for (const NotificacionModel& n : _notificaciones) {
        diagnostico::escribir(diagnostico::categoria::notificaciones(), kEtiquetaProviderNotificaciones, QStringLiteral("titulo=") + n.titulo + QStringLiteral(", rol=") +
                                                                   n.destinatarioRol + QStringLiteral(", id=") + n.id);
    }
    Q_EMIT cambiado();
}

bool NotificacionProvider::agregarNotificacion(const NotificacionModel& notificacion) {
    // Checked against both the loaded list and those waiting on a transaction, so a second add
    // before commit is refused too.
    const auto esDuplicada = [&](const NotificacionModel& n) { return esNotificacionDuplicada(n, notificacion); };
    if (std::any_of(_notificaciones.begin(), _notificaciones.end(), esDuplicada) ||
        std::any_of(_enEspera.begin(), _enEspera.end(), esDuplicada)) {
        return false;
    }
    _repositorio.guardarNotificacion(notificacion);
    // Held only once it is kept: a rolled-back save leaves no notification in memory whose
    // two-minute window would drop the real one of a retry.
    _enEspera.push_back(notificacion);
    // The callback captures a QPointer and the id rather than the model, finds the waiting entry
    // again by id, and does nothing if the provider was destroyed before the transaction ended.
    _db.trasTransaccion([yo = QPointer<NotificacionProvider>(this), id = notificacion.id](bool confirmada) {
        if (!yo) return;
        const auto it = std::find_if(yo->_enEspera.begin(), yo->_enEspera.end(),
                                     [&](const NotificacionModel& n) { return n.id == id; });
        if (it == yo->_enEspera.end()) return;
        const NotificacionModel guardada = *it;
        // Leaves the waiting list whether the transaction committed or rolled back.
        yo->_enEspera.erase(it);
        const bool yaCargada = std::any_of(yo->_notificaciones.begin(), yo->_notificaciones.end(),
                                           [&](const NotificacionModel& n) { return n.id == id; });
        // A `cargarNotificaciones` run during the transaction may already have read the row from
        // the table; inserting it again would show it twice.
        if (!confirmada || yaCargada) return;
        yo->_notificaciones.insert(yo->_notificaciones.begin(), guardada);
        Q_EMIT yo->cambiado();
    });
    return true;
}

void NotificacionProvider::eliminarNotificaciones(const std::vector<QString>& ids) {
    // An empty list touches neither the repository nor the transaction hooks.
    if (ids.empty()) return;
    _repositorio.eliminarConPendientes(ids);
    _db.trasTransaccion([yo = QPointer<NotificacionProvider>(this), ids](bool confirmada) {
        if (!yo || !confirmada) return;
        const QSet<QString> quitadas(ids.begin(), ids.end());
        const auto antes = yo->_notificaciones.size();
        std::erase_if(yo->_notificaciones, [&](const NotificacionModel& n) { return quitadas.contains(n.id); });
        // Emits only when something actually left the list; ids that are not held change nothing.
        if (yo->_notificaciones.size() != antes) Q_EMIT yo->cambiado();
    });
}

void NotificacionProvider::marcarComoLeida(const QString& id) {
    _repositorio.marcarComoLeida(id);
    const auto it = std::find_if(_notificaciones.begin(), _notificaciones.end(),
                                 [&](const NotificacionModel& n) { return n.id == id; });
    // The row is marked even when the id is not held in memory; only the held copy and the signal
    // depend on finding it.
    if (it == _notificaciones.end()) return;
    *it = it->comoLeida();
    Q_EMIT cambiado();
}

void NotificacionProvider::marcarTodasComoLeidas(const std::optional<UserModel>& usuario) {
    // Iterates a returned copy, so each `marcarComoLeida` can replace elements of
    // `_notificaciones` without disturbing this loop; each call emits its own `cambiado`.
    for (const NotificacionModel& n : notificacionesParaUsuario(usuario)) {
        if (!n.leida) marcarComoLeida(n.id);
    }
}

std::vector<NotificacionModel> notificacionesVisiblesPara(const std::vector<NotificacionModel>& lista,
                                                          const std::optional<UserModel>& usuario) {
    std::vector<NotificacionModel> visibles;
    if (!usuario) return visibles;
    const QString rol = nombreRol(usuario->rol);
    const auto personalDeOtro = [&](const NotificacionModel& n) {
        // Used only after `esPersonal()` is checked: personal notifications for this user are kept
        // and those for another user are dropped.
        return n.esPersonal() && *n.destinatarioUsuarioId != usuario->id;
    };
    if (veTodasLasNotificaciones(rol)) {
        QSet<QString> vistas;
        for (const NotificacionModel& n : lista) {
            if (n.esPersonal()) {
                if (!personalDeOtro(n)) visibles.push_back(n);
                continue;
            }
            // Personal ones bypass the event key, so one event sent both personally and to a role
            // can appear twice.
            const QString clave = claveEvento(n);
            if (vistas.contains(clave)) continue;
            vistas.insert(clave);
            visibles.push_back(n);
        }
        return visibles;
    }
    for (const NotificacionModel& n : lista) {
        if (n.esPersonal()) {
            if (!personalDeOtro(n)) visibles.push_back(n);
        } else if (n.destinatarioRol == rol && rol != QLatin1String("tecnico")) {
            visibles.push_back(n);
        }
    }
    return visibles;
}

std::vector<NotificacionModel> NotificacionProvider::notificacionesParaUsuario(
    const std::optional<UserModel>& usuario) const {
    return notificacionesVisiblesPara(_notificaciones, usuario);
}

int NotificacionProvider::cantidadNoLeidasParaUsuario(const std::optional<UserModel>& usuario) const {
    const auto visibles = notificacionesParaUsuario(usuario);
    return static_cast<int>(std::count_if(visibles.begin(), visibles.end(), [](const auto& n) { return !n.leida; }));
}

QCoro::Task<> NotificacionProvider::sincronizarDesdeApi(std::optional<UserModel> usuario) {
    QPointer<NotificacionProvider> yo(this);
    auto cliente = std::make_unique<ClienteModulo>(_sesion, modulos::notificaciones);
    auto peticion = cliente->get();
    const Json respuesta = co_await std::move(peticion);
    // The provider may be destroyed while the request is awaited; the task then returns without
    // touching members.
    if (!yo) co_return;

    std::vector<NotificacionModel> recibidas;
    // A missing or non-array 'data' leaves `recibidas` empty, and that empty list is still passed
    // to `guardarDesdeApi` before the reload.
    if (const Json* datos = json::miembro(respuesta, "data"); datos && datos->is_array()) {
        for (const Json& elemento : *datos) {
            // Elements that `desdeApi` cannot read are skipped without stopping the loop.
            if (auto n = NotificacionModel::desdeApi(elemento)) recibidas.push_back(std::move(*n));
        }
    }
    _repositorio.guardarDesdeApi(recibidas);
    cargarNotificaciones();
    diagnostico::escribir(diagnostico::categoria::notificaciones(), QStringLiteral("🔔 NOTIFICACIONES: "),
                          QStringLiteral("%1 recibidas del servidor para ").arg(recibidas.size()) +
                              (usuario ? nombreRol(usuario->rol) : QString()));
}

}  // namespace korvan
