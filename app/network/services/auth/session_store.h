#pragma once

#include "plataforma/servicios_plataforma.h"
#include "utils/fecha_hora.h"
#include "utils/json.h"
#include "utils/turnos.h"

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
// and their count ("korvan.sesion.n"), at most 64 chunks. A write never removes the stored
// session before the new one is complete: it first writes a copy under "korvan.sesion.copia.0",
// ... and "korvan.sesion.copia.n" (whose count, while present, makes the copy the stored
// session), then the main keys, then removes the copy's count and the chunks no longer counted.
// Each count is the commit point of its keys, so a write cut off at any point reads back as the
// session stored before it or as the whole new one, never as none or a mixture; when it is done,
// only the main keys remain, laid out as they always were.
// The operations run one at a time, in the order they were called.
class SecureSessionStore : public SessionStore {
public:
    static constexpr int kMaximoFragmentos = 64;

    explicit SecureSessionStore(std::shared_ptr<plataforma::AlmacenSeguro> almacen, qsizetype tamanoFragmento = 1200);

    QCoro::Task<std::optional<StoredSession>> leer() override;
    // A session that would need more than 64 chunks raises ErrorAlmacenSeguro before the
    // stored one is touched. Chunks never split a surrogate pair.
    QCoro::Task<> guardar(StoredSession sesion) override;
    // Removes the counts first (from then on no session reads back), then every chunk.
    QCoro::Task<> borrar() override;

private:
    // One set of keys: a count and its chunks.
    struct Juego {
        QString cuenta;
        QString prefijo;
        QString fragmento(int i) const { return prefijo + QString::number(i); }
    };

    // The session stored now: the copy while its count is there and it reads whole, else the
    // main keys'. Storage errors pass.
    QCoro::Task<std::optional<StoredSession>> leerVigente();
    QCoro::Task<std::optional<StoredSession>> leerJuego(Juego juego);
    // The chunks, then the count.
    QCoro::Task<> escribirJuego(Juego juego, QStringList fragmentos);
    // The first chunk number from `desde` on whose key is absent (at most 64).
    QCoro::Task<int> finDeFragmentos(Juego juego, int desde);
    // Deletes the chunks `desde` to `hasta` - 1, the last first, so that a delete cut off leaves
    // the rest in one run from `desde` for the next one to find.
    QCoro::Task<> borrarFragmentos(Juego juego, int desde, int hasta);
    QCoro::Task<> borrarSinTurno();

    std::shared_ptr<plataforma::AlmacenSeguro> _almacen;
    qsizetype _tamanoFragmento;
    FilaDeTurnos _turnos;
};

}  // namespace korvan
