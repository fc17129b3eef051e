#pragma once

// JSON documents of the document modules (laboratory, logistics, accredited calibration,
// certificates) and the offline cache of online-first queries, by module and id, in the
// plain-SQL table modulo_documentos. A local change of a module document is written together
// with the queued module operation that carries it to the server.

#include "repositories/sync_pendientes_repository.h"
#include "utils/json.h"

#include <QHash>
#include <QString>

#include <cstdint>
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

    // Queue rows of the endpoint (all owners).
    std::int64_t contarPendientes(const QString& endpoint);
    // Record id -> stored error text of the endpoint's queue rows that have one (for a record
    // with several, the one of its row that comes last in queue order).
    QHash<QString, QString> erroresPendientes(const QString& endpoint);

    // The answer of an online query, cached as {"id": clave, "datos": respuesta, "guardado_en": now}.
    void guardarConsulta(const QString& clave, const Json& respuesta);
    std::optional<Json> obtenerConsulta(const QString& clave);

private:
    void _asegurarTabla();

    AppDatabase& _db;
    SyncPendientesRepository _cola;
};

}  // namespace korvan
