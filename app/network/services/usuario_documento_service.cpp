/*
 * Turns personal documents into the request form and back, and carries them to the server. Reading
 * the list is all-or-nothing: an element that is not an object, or a document that
 * `documentoDesdeApi` rejects, raises ApiException and no partial list is returned. Creation and
 * update both need an id and an answer whose status is ok. An update that the server reports as
 * touching zero rows is retried as a creation of the same document.
 */
#include "services/usuario_documento_service.h"

#include "models/campos_api.h"
#include "repositories/cola_offline.h"
#include "services/api/api_exception.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

namespace korvan {

namespace {
// The answer's "message" in text form when it has one, so that the server's own reason replaces
// the generic text.
QString mensajeO(const Json& respuesta, const QString& defecto) {
    const auto mensaje = json::textoFormaDe(respuesta, "message");
    return mensaje ? *mensaje : defecto;
}

QString idObligatorio(const UsuarioDocumentoModel& documento, const QString& mensaje) {
    // A missing id and an id of only spaces are treated alike; the trimmed id is what is returned.
    const QString id = documento.id.value_or(QString()).trimmed();
    if (id.isEmpty()) throw ErrorArgumento(mensaje);
    return id;
}
}  // namespace

Json UsuarioDocumentoService::mapaApi(const UsuarioDocumentoModel& d) {
    // Building the form checks the id first, so any caller that builds it for a document without
    // an id gets ErrorArgumento; the content goes as standard Base64 and the date is converted to
    // UTC.
    return Json{
        {"id", json::utf8(idObligatorio(d, QStringLiteral("El documento debe tener id")))},
        {"usuario_id", json::utf8(d.usuarioId)},
        {"tipo_documento", json::utf8(d.tipoDocumento)},
        {"nombre_archivo", campos_api::textoONulo(d.nombreArchivo)},
        {"mime_type", campos_api::textoONulo(d.mimeType)},
        {"contenido", d.contenido.toBase64().toStdString()},
        {"fecha_actualizacion", json::utf8(ColaOffline::fecha(d.fechaActualizacion.aUtc()))},
    };
}

UsuarioDocumentoModel UsuarioDocumentoService::documentoDesdeApi(const Json& mapa) {
    // Each field is read in its text form, with a missing one read as the empty text, so a missing
    // field and an empty field fail alike below.
    const auto texto = [&](std::string_view clave) { return json::textoFormaDe(mapa, clave).value_or(QString()); };
    UsuarioDocumentoModel d;
    const QString id = texto("id");
    if (id.isEmpty()) throw ApiException(QStringLiteral("El documento recibido no tiene id"));
    const QString prefijo = QStringLiteral("El documento ") + id;
    d.id = id;
    d.usuarioId = texto("usuario_id");
    if (d.usuarioId.isEmpty()) throw ApiException(prefijo + QStringLiteral(" no tiene usuario_id"));
    d.tipoDocumento = texto("tipo_documento");
    if (d.tipoDocumento.isEmpty()) throw ApiException(prefijo + QStringLiteral(" no tiene tipo_documento"));
    const QString base64 = texto("contenido");
    if (base64.isEmpty()) throw ApiException(prefijo + QStringLiteral(" no contiene contenido"));
    // AbortOnBase64DecodingErrors makes malformed content give no bytes instead of a partial
    // decode, and that raises the error below.
    auto bytes = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::Base64Encoding |
                                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) {
        throw ApiException(QStringLiteral("El contenido del documento ") + id + QStringLiteral(" no contiene un Base64 válido"));
    }
    d.contenido = std::move(*bytes);
    // The server keeps the time as it was sent, in UTC without a zone designator.
    const auto fecha = FechaHora::parsear(texto("fecha_actualizacion"), FechaHora::SinZona::Utc);
    if (!fecha) throw ApiException(QStringLiteral("Fecha de actualización inválida en documento ") + id);
    d.fechaActualizacion = *fecha;
    // The file name and the MIME type are optional and stay none when absent.
    d.nombreArchivo = json::textoFormaDe(mapa, "nombre_archivo");
    d.mimeType = json::textoFormaDe(mapa, "mime_type");
    return d;
}

QCoro::Task<std::vector<UsuarioDocumentoModel>> UsuarioDocumentoService::obtenerTodosLosDocumentosDesdeApi() {
    auto consulta = _modulo.get();
    const Json respuesta = co_await std::move(consulta);
    const Json* datos = json::miembro(respuesta, "data");
    if (!datos || !datos->is_array()) {
        throw ApiException(QStringLiteral("Respuesta inválida al obtener todos los documentos de usuarios"));
    }
    std::vector<UsuarioDocumentoModel> documentos;
    for (const Json& elemento : *datos) {
        if (!elemento.is_object()) throw ApiException(QStringLiteral("Documento inválido en la respuesta de la API"));
        documentos.push_back(documentoDesdeApi(elemento));
    }
    co_return documentos;
}

QCoro::Task<> UsuarioDocumentoService::crearDocumento(UsuarioDocumentoModel documento) {
    // The id is checked before the form is built, with a message specific to syncing, so no
    // request is made for a document without an id.
    idObligatorio(documento, QStringLiteral("El documento debe tener id para sincronizarlo"));
    auto envio = _modulo.post(mapaApi(documento));
    const Json respuesta = co_await std::move(envio);
    if (!estadoOk(respuesta)) throw ApiException(mensajeO(respuesta, QStringLiteral("No fue posible crear el documento")));
}

QCoro::Task<> UsuarioDocumentoService::actualizarDocumento(UsuarioDocumentoModel documento) {
    const QString id = idObligatorio(documento, QStringLiteral("El documento debe tener id para actualizarlo"));
    auto envio = _modulo.put(mapaApi(documento));
    const Json respuesta = co_await std::move(envio);
    if (!estadoOk(respuesta)) {
        throw ApiException(mensajeO(respuesta, QStringLiteral("No fue posible actualizar el documento")));
    }
    const Json* filas = json::miembro(respuesta, "rows_affected");
    // Only a JSON number equal to zero triggers the retry. A missing "rows_affected", or one sent
    // as the text "0", counts as a successful update.
    if (filas && filas->is_number() && filas->get<double>() == 0.0) {
        // The server does not hold the document (its creation never arrived): an update would
        // be refused for ever, so the same document is created instead.
        diagnostico::escribir(diagnostico::categoria::usuarios(), QStringLiteral("USUARIO DOCUMENTO SYNC: "),
                              QStringLiteral("el documento no existe en el servidor; se envía como creación"),
                              {{QStringLiteral("ID"), id}});
        // The document is moved into the creation, which checks the id again and posts the same
        // form; a failure of the creation propagates from this call.
        auto creacion = crearDocumento(std::move(documento));
        co_await std::move(creacion);
    }
}

}  // namespace korvan
