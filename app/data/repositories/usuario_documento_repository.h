#pragma once

#include "models/usuario_documento_model.h"
#include "repositories/sync_pendientes_repository.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// A local change of a personal document as it was stored and queued.
struct DocumentoGuardado {
    UsuarioDocumentoModel documento;  // with its final id
    TipoOperacion operacion;          // crear (first of its type) or actualizar
};

// The personal documents on this device (table usuarios_documentos). The table has no unique
// key on user and type: the writers keep one document per user and type, each looking up and
// writing in one transaction and reusing the id of the user's document of that type.
class UsuarioDocumentoRepository {
public:
    explicit UsuarioDocumentoRepository(AppDatabase& db) : _db(db) {}

    // Writes the document (insert, or every column of the row with the same id) and gives it
    // with its final id: the given one trimmed; for none or a blank one the id of the user's
    // document of that type, else a new record id. Queues nothing.
    UsuarioDocumentoModel guardarDocumento(const UsuarioDocumentoModel& documento);
    // A change made on this device: in one transaction the row is written as by
    // `guardarDocumento` and its operation is queued for "usuarios_documentos.php" ("CREAR" when
    // the user had no document of that type, else "ACTUALIZAR", under the queue id
    // "UsuarioDocumento_" + id + "_" + operation, with the queue's merge rules). A failure leaves
    // neither.
    DocumentoGuardado guardarYEncolar(const UsuarioDocumentoModel& documento);
    // The write of a server copy, under its trimmed id; ErrorArgumento when the id or the user id
    // is blank. The user's document of the same type under another id is replaced by it (one
    // document per user and type), unless that one has a queued change: then nothing is written
    // and none is given.
    std::optional<UsuarioDocumentoModel> guardarDocumentoDesdeApi(const UsuarioDocumentoModel& documento);
    // The user's document of that type, or none. Should the table hold two, the one changed last
    // is given and the finding is logged.
    std::optional<UsuarioDocumentoModel> obtenerPorTipo(const QString& usuarioId, const QString& tipoDocumento);
    // The user's documents, in table order.
    std::vector<UsuarioDocumentoModel> obtenerPorUsuario(const QString& usuarioId);

private:
    UsuarioDocumentoModel _escribir(const UsuarioDocumentoModel& documento, const QString& id);
    // The id a local save writes under, and whether the user had a document of that type.
    std::pair<QString, bool> _idParaGuardar(const UsuarioDocumentoModel& documento);

    AppDatabase& _db;
};

}  // namespace korvan
