/*
 * Guesses a picked file's MIME type from its name, and converts a user's personal document to and
 * from the queued payload map. toMap writes the file's bytes as a JSON list of integers 0 to 255
 * and the date as ISO-8601 text. fromMap reverses this and throws ErrorFormato, rather than return
 * a partial document, when the date or a byte cannot be read.
 */
#include "models/usuario_documento_model.h"

#include "models/campos_api.h"
#include "utils/errores.h"

#include <QHash>
#include <QStringList>

namespace korvan {

QString obtenerMimeType(const QString& nombreArchivo) {
    const QStringList partes = nombreArchivo.toLower().split(u'.');
    // Lower-casing first makes the match case-free. "Foto.Final.JPG" gives "jpg"; a name without a
    // dot gives no extension and a trailing dot gives an empty one, and both end at octet-stream.
    const QString extension = partes.size() < 2 ? QString() : partes.last();
    static const QHash<QString, QString> kTipos{
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("docx"), QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
    };
    return kTipos.value(extension, QStringLiteral("application/octet-stream"));
}

UsuarioDocumentoModel UsuarioDocumentoModel::copyWith(std::optional<QString> nuevoId) const {
    UsuarioDocumentoModel d = *this;
    // The id is replaced even when nuevoId is none, which clears it.
    d.id = std::move(nuevoId);
    return d;
}

Json UsuarioDocumentoModel::toMap() const {
    Json bytes = Json::array();
    // The char goes through unsigned char so that a byte 0xFF is written as 255, not -1.
    for (const char c : contenido) bytes.push_back(static_cast<int>(static_cast<unsigned char>(c)));
    return Json{
        {"id", campos_api::textoONulo(id)},
        {"usuarioId", json::utf8(usuarioId)},
        {"tipoDocumento", json::utf8(tipoDocumento)},
        {"nombreArchivo", campos_api::textoONulo(nombreArchivo)},
        {"mimeType", campos_api::textoONulo(mimeType)},
        {"contenido", std::move(bytes)},
        {"fechaActualizacion", json::utf8(fechaActualizacion.aIso8601())},
    };
}

UsuarioDocumentoModel UsuarioDocumentoModel::fromMap(const Json& mapa) {
    UsuarioDocumentoModel d;
    d.id = campos_api::textoEstricto(mapa, "id");
    d.usuarioId = campos_api::textoEstricto(mapa, "usuarioId").value_or(QString());
    d.tipoDocumento = campos_api::textoEstricto(mapa, "tipoDocumento").value_or(QString());
    d.nombreArchivo = campos_api::textoEstricto(mapa, "nombreArchivo");
    d.mimeType = campos_api::textoEstricto(mapa, "mimeType");

    // A null "contenido" is treated like an absent one: no bytes and no error.
    if (const Json* lista = json::miembro(mapa, "contenido"); lista && !lista->is_null()) {
        if (!lista->is_array()) throw ErrorFormato(QStringLiteral("El contenido del documento no es una lista de bytes."));
        d.contenido.reserve(static_cast<qsizetype>(lista->size()));
        for (const Json& byte : *lista) {
            // Anything but an integer becomes -1 so that it fails the range test below; 3.5, "7"
            // or true all throw.
            const auto valor = byte.is_number_integer() || byte.is_number_unsigned() ? byte.get<std::int64_t>() : -1;
            if (valor < 0 || valor > 255) {
                throw ErrorFormato(QStringLiteral("El contenido del documento tiene un byte no válido: ") +
                                   json::textoForma(byte));
            }
            d.contenido.append(static_cast<char>(valor));
        }
    }

    const std::optional<QString> fecha = json::textoFormaDe(mapa, "fechaActualizacion");
    const auto leida = fecha ? FechaHora::parsear(*fecha) : std::nullopt;
    if (!leida) {
        throw ErrorFormato(QStringLiteral("Fecha de actualización no válida en el documento: ") +
                           fecha.value_or(QStringLiteral("null")));
    }
    d.fechaActualizacion = *leida;
    return d;
}

}  // namespace korvan
