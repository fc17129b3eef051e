#pragma once

// The laboratory document of one item: the typed updates registered on it (oldest first) and the
// technicians assigned to it, one JSON object in the module-document store (module
// "laboratorio", the item's id as document id). A server copy is stored as it comes and read with
// the same keys.

#include "utils/json.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvan {

inline const QString kModuloLaboratorio = QStringLiteral("laboratorio");

// The seven update types, in the order the update dialogs offer them, with their labels.
const std::vector<std::pair<QString, QString>>& etiquetasTipoActualizacion();
// The state each type proposes; "actualizacion" proposes none (it is absent from the list).
const std::vector<std::pair<QString, QString>>& estadoPorTipoActualizacion();

namespace tipo_actualizacion {
inline const QString recepcion = QStringLiteral("recepcion");
inline const QString diagnostico = QStringLiteral("diagnostico");
inline const QString intervencion = QStringLiteral("intervencion");
inline const QString continuidad = QStringLiteral("continuidad");
inline const QString actualizacion = QStringLiteral("actualizacion");
inline const QString finalizacion = QStringLiteral("finalizacion");
inline const QString certificacion = QStringLiteral("certificacion");

bool esValido(const QString& tipo);
// The label of a type; the type itself when it is not one of the seven.
QString etiqueta(const QString& tipo);
// The state the type proposes, or none.
std::optional<QString> estadoPropuesto(const QString& tipo);
}  // namespace tipo_actualizacion

// One update entry as the document holds it. Text readers give none for an absent or null key.
struct ActualizacionLaboratorio {
    std::optional<QString> id;
    std::optional<QString> equipoEnServicioId;
    std::optional<QString> tipo;
    std::optional<QString> tecnicoId;
    std::optional<QString> diagnostico;
    std::optional<QString> trabajoRealizado;
    std::optional<QString> observaciones;
    std::optional<QString> ocurridoEn;
    std::optional<QString> estadoAnterior;
    std::optional<QString> estadoResultante;
    std::optional<QString> tecnicoNombre;
    std::optional<QString> usuarioId;
    std::optional<QString> usuarioNombre;
    std::vector<Json> archivos;  // the attachment records, never the bytes
    bool pendiente = false;

    static ActualizacionLaboratorio fromMap(const Json& entrada);
};

struct TecnicoAsignado {
    QString tecnicoId;
    QString nombre;
};

// A read-only view over its own copy of one document (cheap to copy).
class DocumentoLaboratorio {
public:
    // {"id", "actualizaciones": [], "tecnicos": []}: the document of an item that has none stored.
    static Json vacio(const QString& equipoId);
    static DocumentoLaboratorio fromMap(Json documento);

    DocumentoLaboratorio() : DocumentoLaboratorio(fromMap(Json::object())) {}

    QString id() const;
    std::optional<QString> estado() const;
    bool pendiente() const;
    std::vector<ActualizacionLaboratorio> actualizaciones() const;
    std::vector<TecnicoAsignado> tecnicos() const;
    const Json& mapa() const { return *_documento; }

    // The object elements of the document's "actualizaciones" and "tecnicos", each copied; empty
    // when the key is missing or not a list. Every reader of a document goes through them.
    static std::vector<Json> entradasDe(const Json& documento, std::string_view clave);

private:
    explicit DocumentoLaboratorio(std::shared_ptr<const Json> documento) : _documento(std::move(documento)) {}

    std::shared_ptr<const Json> _documento;
};

}  // namespace korvan
