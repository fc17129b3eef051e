/*
 * Keeps one personal document per user and type without a unique key, by resolving the id in the
 * same transaction as the write. Local saves go through _idParaGuardar and then _escribir.
 * guardarYEncolar also replaces the record's queued operations through SyncPendientesRepository on
 * that transaction. Server copies first delete the user's other rows of the same type, unless one
 * of them has a queued change; in that case the copy is dropped.
 */
#include "repositories/usuario_documento_repository.h"

#include "database/app_database.h"
#include "cola/modulos_api.h"
#include "database/tablas/usuarios_documentos.h"
#include "repositories/id_registro.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

namespace korvan {

UsuarioDocumentoModel UsuarioDocumentoRepository::_escribir(const UsuarioDocumentoModel& d, const QString& id) {
    UsuariosDocumentosCompanion fila = UsuariosDocumentosCompanion::desde(d);
    fila.id = id;
    // With InsertarOActualizar, a row with this id has every column replaced; otherwise a new row
    // is inserted.
    _db.insertar(_db.usuariosDocumentos(), fila, ModoInsercion::InsertarOActualizar);
    // The returned model carries the id actually written, which may differ from the caller's.
    return d.copyWith(id);
}

std::pair<QString, bool> UsuarioDocumentoRepository::_idParaGuardar(const UsuarioDocumentoModel& documento) {
    // The lookup runs even when the document brings an id, because whether a stored document
    // exists decides crear versus actualizar.
    const auto existente = obtenerPorTipo(documento.usuarioId, documento.tipoDocumento);
    QString id = documento.id.value_or(QString()).trimmed();
    if (id.isEmpty()) {
        const QString idExistente = existente ? existente->id.value_or(QString()).trimmed() : QString();
        // Precedence: the document's trimmed id, then the stored document's trimmed id, then a new
        // record id. E.g. an id of "  " with a stored id "D7" writes under "D7".
        id = idExistente.isEmpty() ? nuevoIdRegistro() : idExistente;
    }
    return {id, existente.has_value()};
}

UsuarioDocumentoModel UsuarioDocumentoRepository::guardarDocumento(const UsuarioDocumentoModel& documento) {
    return _db.transaccion([&] { return _escribir(documento, _idParaGuardar(documento).first); });
}

DocumentoGuardado UsuarioDocumentoRepository::guardarYEncolar(const UsuarioDocumentoModel& documento) {
    return _db.transaccion([&] {
        // Id resolution, write and queueing share one transaction, so no other save can add a
        // second row of the same type between the lookup and the write.
        const auto [id, teniaDocumento] = _idParaGuardar(documento);
        DocumentoGuardado guardado{_escribir(documento, id),
                                   teniaDocumento ? TipoOperacion::actualizar : TipoOperacion::crear};
        SyncPendientesRepository(_db).reemplazarPendientesDeRegistroEnTransaccion(
            {.endpoint = modulos::usuariosDocumentos.endpoint,
             .entidad = modulos::usuariosDocumentos.entidad,
             .operacion = guardado.operacion,
             .id = modulos::usuariosDocumentos.entidad + u'_' + id + u'_' + textoOperacion(guardado.operacion),
             .payload = guardado.documento.toMap(),
             .registroId = id});
        return guardado;
    });
}

std::optional<UsuarioDocumentoModel> UsuarioDocumentoRepository::guardarDocumentoDesdeApi(
    const UsuarioDocumentoModel& documento) {
    const QString id = documento.id.value_or(QString()).trimmed();
    if (id.isEmpty()) throw ErrorArgumento(QStringLiteral("El documento recibido desde la API debe tener un ID."));
    if (documento.usuarioId.trimmed().isEmpty()) {
        throw ErrorArgumento(QStringLiteral("El documento recibido desde la API debe tener usuarioId."));
    }
    return _db.transaccion([&]() -> std::optional<UsuarioDocumentoModel> {
        const UsuariosDocumentosTable& t = _db.usuariosDocumentos();
        // Same user and same type but another id: these are the rows this server copy replaces.
        const auto delMismoTipo = t.usuarioId().igual(documento.usuarioId) &&
                                  t.tipoDocumento().igual(documento.tipoDocumento) && t.id().distinto(id);
        SyncPendientesRepository cola(_db);
        for (const UsuariosDocumento& otro : _db.seleccionar(t, {.donde = delMismoTipo})) {
            // A queued change on any of them keeps the local rows and drops the server copy,
            // returning none before anything is deleted.
            if (cola.tienePendienteDeRegistro(modulos::usuariosDocumentos, otro.id)) return std::nullopt;
        }
        // The delete runs only after every candidate has been checked, so a refusal leaves the
        // table untouched.
        _db.eliminar(t, delMismoTipo);
        return _escribir(documento, id);
    });
}

std::optional<UsuarioDocumentoModel> UsuarioDocumentoRepository::obtenerPorTipo(const QString& usuarioId,
                                                                                const QString& tipoDocumento) {
    const UsuariosDocumentosTable& t = _db.usuariosDocumentos();
    const auto filas = _db.seleccionar(t, {.donde = t.usuarioId().igual(usuarioId) && t.tipoDocumento().igual(tipoDocumento),
                                           .orden = {t.fechaActualizacion().desc(), Orden{QStringLiteral("rowid DESC")}},
                                           .limite = 2});
    if (filas.empty()) return std::nullopt;
    if (filas.size() > 1) {
        diagnostico::escribir(diagnostico::categoria::usuarios(), QStringLiteral("USUARIO DOCUMENTO: "),
                              QStringLiteral("hay más de un documento del mismo tipo; se usa el más reciente"),
                              {{QStringLiteral("USUARIO"), usuarioId},
                               {QStringLiteral("TIPO"), tipoDocumento},
                               {QStringLiteral("ID"), filas.front().id}});
    }
    return filas.front().como<UsuarioDocumentoModel>();
}

std::vector<UsuarioDocumentoModel> UsuarioDocumentoRepository::obtenerPorUsuario(const QString& usuarioId) {
    const UsuariosDocumentosTable& t = _db.usuariosDocumentos();
    std::vector<UsuarioDocumentoModel> documentos;
    for (const UsuariosDocumento& fila :
         _db.seleccionar(t, {.donde = t.usuarioId().igual(usuarioId), .orden = {Orden{QStringLiteral("rowid")}}})) {
        documentos.push_back(fila.como<UsuarioDocumentoModel>());
    }
    return documentos;
}

}  // namespace korvan
