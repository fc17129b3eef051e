#pragma once

#include "plataforma/servicios_plataforma.h"
#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace korvan {

// Permission key to scope, as the server hands it out for the signed-in user.
using MapaPermisos = QMap<QString, QString>;

// Every key and value of a JSON object in its text form; anything but an object gives an empty map.
MapaPermisos permisosDesdeJson(const Json& valor);

// The persisted session.
struct StoredSession {
    QString token;
    FechaHora expiraEn;          // UTC
    FechaHora ultimaValidacion;  // UTC
    Json usuario = Json::object();  // the user object as the server sent it
    MapaPermisos permisos;

    // A copy with the same token and the given expiry, permissions, last validation and user.
    StoredSession copyWith(FechaHora expira, MapaPermisos nuevosPermisos, FechaHora validacion, Json nuevoUsuario) const;

    // {"token", "expira_en", "ultima_validacion", "usuario", "permisos"} in this order; the
    // date-times as ISO-8601 UTC text with "Z".
    Json toJson() const;
    // Nothing unless the value is an object with a non-empty text "token", two readable
    // date-times and the objects "usuario" and "permisos".
    static std::optional<StoredSession> fromJson(const Json& valor);
};

// Where the signed-in session is kept between runs.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    // The stored session, or nothing; never raises.
    virtual QCoro::Task<std::optional<StoredSession>> leer() = 0;
    // Replaces the stored session; raises the storage's errors.
    virtual QCoro::Task<> guardar(StoredSession sesion) = 0;
    // Deletes the stored session; raises the storage's errors.
    virtual QCoro::Task<> borrar() = 0;
};

// The session in the secure key store: its JSON text cut into chunks ("korvan.sesion.0", ...)
// and their count ("korvan.sesion.n", written last and deleted first, so an interrupted write
// reads back as no session or as the whole new one). At most 64 chunks.
class SecureSessionStore : public SessionStore {
public:
    static constexpr int kMaximoFragmentos = 64;

    explicit SecureSessionStore(std::shared_ptr<plataforma::AlmacenSeguro> almacen, qsizetype tamanoFragmento = 1200);

    QCoro::Task<std::optional<StoredSession>> leer() override;
    // A session that would need more than 64 chunks raises ErrorAlmacenSeguro before the
    // stored one is touched. Chunks never split a surrogate pair.
    QCoro::Task<> guardar(StoredSession sesion) override;
    QCoro::Task<> borrar() override;

private:
    std::shared_ptr<plataforma::AlmacenSeguro> _almacen;
    qsizetype _tamanoFragmento;
};

}  // namespace korvan
