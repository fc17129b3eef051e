#pragma once

// JSON documents of the document modules (laboratory, logistics, accredited calibration,
// certificates) and the offline cache of online-first queries, by module and id, in the
// plain-SQL table modulo_documentos. A local change of a module document is written together
// with the queued module operation that carries it to the server.

#include "database/valor_sql.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/json.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// One action on a module document: the document as it is now and the operation to send.
struct AccionModulo {
    QString accion;       // "crear", "liberar", "recibir", "emitir", "editar", ...
    Json datos;           // the action's data, sent under "datos"
    Json documento;       // the document to store locally
    QString endpoint;     // the module's server script
    QString modulo;       // "laboratorio", "logistica", "calibracion", "certificado"
    QString operacionId;  // the queue id (Ids::operacion())
    QString registroId;   // the document's id
    // When not empty: the whole queued payload {"accion", "op_id", "datos"} already written as
    // JSON text (UTF-8) off the event loop; `datos` is then not read.
    QByteArray payloadTexto{};
};

class ModuloDocumentoRepository {
public:
    explicit ModuloDocumentoRepository(AppDatabase& db);

    // Stores the document (replacing the one with the same module and id), stamped now, with
    // origin "local" or "remoto".
    void guardar(const QString& modulo, const QString& id, const Json& documento, bool local = false);
    // The same with the document already written as JSON text (UTF-8).
    void guardarTexto(const QString& modulo, const QString& id, const QByteArray& documento, bool local = false);
    // In one transaction: the document as a local one and its queued operation ("CREAR" for the
    // actions "crear", "liberar", "emitir" and "registrar", "ACTUALIZAR" for the others; payload
    // {"accion", "op_id", "datos"}). Either both are written or neither. Every action gets its
    // own queue row: module operations are never merged.
    void guardarYEncolar(const AccionModulo& accion);
    // The stored document or none; ErrorFormato when what is stored is not a JSON object.
    std::optional<Json> obtener(const QString& modulo, const QString& id);
    // The module's documents, the one this device wrote last first; ErrorFormato as above.
    std::vector<Json> listar(const QString& modulo);
    void eliminar(const QString& modulo, const QString& id);
    // Stores the server's documents of the module, in one transaction, except those without id
    // and those whose record still has a queued operation; local documents missing from the list
    // stay.
    void reemplazarRemotos(const std::vector<Json>& documentos, const QString& endpoint, const QString& modulo);
    // A pull of server documents: holds the push engine (a running pass ends first) from the
    // request `pedir` starts until its documents are stored by `reemplazarRemotos`, so a pass can
    // never deliver a record between the server's answer and its store; a pass asked for
    // meanwhile is asked for again afterwards. Errors of the request and of the store reach the
    // caller; TareaAbandonada when the database is gone after a wait.
    static QCoro::Task<> reemplazarDesdeServidor(QPointer<AppDatabase> db, std::function<QCoro::Task<std::vector<Json>>()> pedir,
                                                 QString endpoint, QString modulo);

    // Walks the module's documents stored after rowid `desdeFila`, in rowid order (the order of
    // storing), selecting "rowid, id, <expresion>" in statements of `porConsulta` rows; each
    // statement's rows go to `porTramo` as they are read (only when there are any), and once a
    // slice has held the event loop for the database's batch time
    // (ContextoSincronizacion::duracionLoteDescarga) the loop gets a turn. Gives the highest
    // rowid read. TareaAbandonada when `dueno` or the database is gone at a turn (`porTramo` is
    // called only while both live).
    using FilasLeidas = std::function<void(std::vector<FilaSql> filas)>;
    static QCoro::Task<std::int64_t> recorrerDesde(QPointer<QObject> dueno, QPointer<AppDatabase> db, QString modulo,
                                                   QString expresion, std::int64_t desdeFila, std::int64_t porConsulta,
                                                   FilasLeidas porTramo);

    // Queue rows of the endpoint (all owners).
    std::int64_t contarPendientes(const QString& endpoint);
    // Record id -> stored error text of the endpoint's queue rows that have one (for a record
    // with several, the one of its row that comes last in queue order).
    QHash<QString, QString> erroresPendientes(const QString& endpoint);

    // The answers of online queries are cached per user: the document of `clave` for user
    // `usuarioId` is stored under the id `idConsulta(usuarioId, clave)` as
    // {"id": clave, "datos": respuesta, "guardado_en": now}, so one user's answers never stand in
    // for another's.
    static QString idConsulta(const QString& usuarioId, const QString& clave);
    void guardarConsulta(const QString& usuarioId, const QString& clave, const Json& respuesta);
    std::optional<Json> obtenerConsulta(const QString& usuarioId, const QString& clave);
    // Deletes every cached answer, or every one but those of `salvoUsuario`.
    void eliminarConsultas(const std::optional<QString>& salvoUsuario = std::nullopt);

private:
    void _asegurarTabla();

    AppDatabase& _db;
    SyncPendientesRepository _cola;
};

}  // namespace korvan
