#pragma once

#include "models/usuario_documento_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The personal documents on this device (table usuarios_documentos). The table has no unique
// key on user and type: the writers keep one document per user and type by reusing its id.
// Nothing here queues; the caller queues a local change.
class UsuarioDocumentoRepository {
public:
    explicit UsuarioDocumentoRepository(AppDatabase& db) : _db(db) {}

    // Writes the document (insert, or every column of the row with the same id) and gives it
    // with its final id: the given one trimmed; for none or a blank one the id of the user's
    // document of that type, else the current time in microseconds.
    UsuarioDocumentoModel guardarDocumento(const UsuarioDocumentoModel& documento);
    // The same write for a server copy, under its trimmed id; ErrorArgumento when the id or the
    // user id is blank.
    UsuarioDocumentoModel guardarDocumentoDesdeApi(const UsuarioDocumentoModel& documento);
    // The user's document of that type, or none. Should the table ever hold two, the one
    // changed last is given.
    std::optional<UsuarioDocumentoModel> obtenerPorTipo(const QString& usuarioId, const QString& tipoDocumento);
    // The user's documents, in table order.
    std::vector<UsuarioDocumentoModel> obtenerPorUsuario(const QString& usuarioId);

private:
    UsuarioDocumentoModel _escribir(const UsuarioDocumentoModel& documento, const QString& id);

    AppDatabase& _db;
};

}  // namespace korvan
