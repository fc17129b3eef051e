/*
 * Stores and reads a user's personal documents in the app database. Both save paths settle on an
 * id and hand the document to `_escribir`, which inserts the row or overwrites the row with that
 * id. Local saves without an id reuse the id of the user's existing document of that type, or else
 * take a fresh one from `nuevoIdRegistro`. Server copies must arrive with their own id and a user
 * id. Reads map each table row into the domain model through `aDominio`.
 */
#include "repositories/usuario_documento_repository.h"

#include "database/app_database.h"
#include "database/tablas/usuarios_documentos.h"
#include "repositories/id_registro.h"
#include "utils/errores.h"

namespace korvan {

namespace {
UsuarioDocumentoModel aDominio(const UsuariosDocumento& fila) {
    return {.id = fila.id,
            .usuarioId = fila.usuarioId,
            .tipoDocumento = fila.tipoDocumento,
            .nombreArchivo = fila.nombreArchivo,
            .mimeType = fila.mimeType,
            .contenido = fila.contenido,
            .fechaActualizacion = fila.fechaActualizacion};
}
}  // namespace

UsuarioDocumentoModel UsuarioDocumentoRepository::_escribir(const UsuarioDocumentoModel& d, const QString& id) {
    _db.insertar(_db.usuariosDocumentos(),
                 UsuariosDocumentosCompanion::insert({.id = id,
                                                      .usuarioId = d.usuarioId,
                                                      .tipoDocumento = d.tipoDocumento,
                                                      .nombreArchivo = d.nombreArchivo,
                                                      .mimeType = d.mimeType,
                                                      .contenido = d.contenido,
                                                      .fechaActualizacion = d.fechaActualizacion}),
                 ModoInsercion::InsertarOActualizar);
    // The caller gets the document back carrying the id it was written under, which for a local
    // save without an id is the reused or newly made one.
    return d.copyWith(id);
}

UsuarioDocumentoModel UsuarioDocumentoRepository::guardarDocumento(const UsuarioDocumentoModel& documento) {
    QString id = documento.id.value_or(QString()).trimmed();
    if (id.isEmpty()) {
        // Looking up the current row by user and type is what keeps one document per pair: saving
        // a second document of the same type without an id overwrites the first instead of adding
        // a row.
        const auto existente = obtenerPorTipo(documento.usuarioId, documento.tipoDocumento);
        const QString idExistente = existente ? existente->id.value_or(QString()) : QString();
        // An existing row whose id is blank counts as no row, so a new time-based id is taken.
        id = idExistente.trimmed().isEmpty() ? nuevoIdRegistro(_db) : idExistente;
    }
    return _escribir(documento, id);
}

UsuarioDocumentoModel UsuarioDocumentoRepository::guardarDocumentoDesdeApi(const UsuarioDocumentoModel& documento) {
    const QString id = documento.id.value_or(QString()).trimmed();
    if (id.isEmpty()) throw ErrorArgumento(QStringLiteral("El documento recibido desde la API debe tener un ID."));
    if (documento.usuarioId.trimmed().isEmpty()) {
        throw ErrorArgumento(QStringLiteral("El documento recibido desde la API debe tener usuarioId."));
    }
    return _escribir(documento, id);
}

std::optional<UsuarioDocumentoModel> UsuarioDocumentoRepository::obtenerPorTipo(const QString& usuarioId,
                                                                                const QString& tipoDocumento) {
    const UsuariosDocumentosTable& t = _db.usuariosDocumentos();
    // Newest `fechaActualizacion` first, and among equal dates the row inserted last (highest
    // rowid), so two rows with the same date still give one fixed answer.
    const auto filas = _db.seleccionar(t, {.donde = t.usuarioId().igual(usuarioId) && t.tipoDocumento().igual(tipoDocumento),
                                           .orden = {t.fechaActualizacion().desc(), Orden{QStringLiteral("rowid DESC")}},
                                           .limite = 1});
    if (filas.empty()) return std::nullopt;
    return aDominio(filas.front());
}

std::vector<UsuarioDocumentoModel> UsuarioDocumentoRepository::obtenerPorUsuario(const QString& usuarioId) {
    const UsuariosDocumentosTable& t = _db.usuariosDocumentos();
    std::vector<UsuarioDocumentoModel> documentos;
    for (const UsuariosDocumento& fila :
         _db.seleccionar(t, {.donde = t.usuarioId().igual(usuarioId), .orden = {Orden{QStringLiteral("rowid")}}})) {
        documentos.push_back(aDominio(fila));
    }
    return documentos;
}

}  // namespace korvan
