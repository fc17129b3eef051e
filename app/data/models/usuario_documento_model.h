#pragma once

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvan {

// The four personal documents a user may keep (codes stored and sent as they stand).
namespace TipoDocumentoUsuario {
inline const QString foto = QStringLiteral("FOTO");
inline const QString carnet = QStringLiteral("CARNET");
inline const QString seguridadSocial = QStringLiteral("SEGURIDAD_SOCIAL");
inline const QString firma = QStringLiteral("FIRMA");
}  // namespace TipoDocumentoUsuario

// The MIME type of a picked file, by the extension of its name (the text after the last ".",
// any case): jpg/jpeg, png, webp, gif, pdf, doc, docx; "application/octet-stream" for any other
// or for a name without ".".
QString obtenerMimeType(const QString& nombreArchivo);

// One personal document of a user: one whole file. A user has at most one of each type; the
// writers keep it so by reusing the id of the user's document of that type.
struct UsuarioDocumentoModel {
    std::optional<QString> id{};  // empty until the local store gives one
    QString usuarioId{};
    QString tipoDocumento{};
    std::optional<QString> nombreArchivo{};
    std::optional<QString> mimeType{};
    QByteArray contenido{};
    FechaHora fechaActualizacion{};

    // A copy with another id.
    UsuarioDocumentoModel copyWith(std::optional<QString> nuevoId) const;

    // The queued payload: "id", "usuarioId", "tipoDocumento", "nombreArchivo", "mimeType",
    // "contenido" (list of byte values), "fechaActualizacion" (ISO-8601 of the time as held).
    Json toMap() const;
    // Reads the queued payload back. Absent "usuarioId", "tipoDocumento" give the empty text, an
    // absent "contenido" no bytes. ErrorFormato for a missing or unreadable "fechaActualizacion",
    // for a byte list holding anything but integers 0 to 255 and for texts that are not texts.
    static UsuarioDocumentoModel fromMap(const Json& mapa);
};

}  // namespace korvan
