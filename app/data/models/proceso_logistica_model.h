#pragma once

// A logistics process: the way of one instrument out of the laboratory (released, received by
// logistics, dispatched, delivered), one JSON document of the module-document store (module
// "logistica"). The model is a read-only view over its own copy of the document, cheap to copy;
// every change makes a new document and a new model.

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvan {

inline const QString kModuloLogistica = QStringLiteral("logistica");

namespace estado_logistica {
inline const QString pendienteRecepcion = QStringLiteral("pendiente_recepcion");
inline const QString recibido = QStringLiteral("recibido");
inline const QString enviado = QStringLiteral("enviado");
inline const QString finalizado = QStringLiteral("finalizado");
}  // namespace estado_logistica

// The four state keys with their labels, in order.
const std::vector<std::pair<QString, QString>>& etiquetasEstadoLogistica();

// A step of a process: its action and the state it goes from and to.
struct TransicionLogistica {
    QString accion;
    QString desde;
    QString hasta;
};
// "recibir", "enviar", "finalizar", in this order.
const std::vector<TransicionLogistica>& transicionesLogistica();
const TransicionLogistica* transicionDe(const QString& accion);

class ProcesoLogisticaModel {
public:
    // Takes any map (a non-object reads as an empty document).
    static ProcesoLogisticaModel fromMap(Json documento);

    ProcesoLogisticaModel() : ProcesoLogisticaModel(fromMap(Json::object())) {}

    // Text readers: the value's text form, empty when absent or null.
    const QString& id() const { return _d->id; }
    const QString& estado() const { return _d->estado; }
    const QString& origenId() const { return _d->origenId; }
    const QString& origenTipo() const { return _d->origenTipo; }
    const QString& tipoProceso() const { return _d->tipoProceso; }
    QString serial() const { return _texto("serial"); }
    QString equipoDescripcion() const { return _texto("equipo_descripcion"); }
    QString empresaNombre() const { return _texto("empresa_nombre"); }

    // Optional readers: none when absent, null or empty.
    std::optional<QString> consecutivo() const { return _o("consecutivo"); }
    std::optional<QString> observaciones() const { return _o("observaciones"); }
    std::optional<QString> empresaId() const { return _o("empresa_id"); }
    std::optional<QString> numeroGuia() const { return _o("numero_guia"); }
    std::optional<QString> transportadora() const { return _o("transportadora"); }
    std::optional<QString> mensajero() const { return _o("mensajero"); }
    std::optional<QString> modalidadEnvio() const { return _o("modalidad_envio"); }
    std::optional<QString> personaRecibe() const { return _o("persona_recibe"); }
    std::optional<QString> certificadoRef() const { return _o("certificado_ref"); }
    std::optional<QString> informeRef() const { return _o("informe_ref"); }

    // The date under the key; none when absent or not readable.
    std::optional<FechaHora> fecha(std::string_view clave) const;
    // Copies of the object elements of "archivos"; empty when it is not a list.
    std::vector<Json> archivos() const;
    bool abierto() const { return _d->estado != estado_logistica::finalizado; }

    const Json& mapa() const { return _d->documento; }

    // The label of a state key; any other text as it is.
    static QString etiquetaEstado(const QString& estado);

private:
    struct Datos {
        Json documento;
        QString id, estado, origenId, origenTipo, tipoProceso;
    };
    explicit ProcesoLogisticaModel(std::shared_ptr<const Datos> d) : _d(std::move(d)) {}
    QString _texto(std::string_view clave) const;
    std::optional<QString> _o(std::string_view clave) const;

    std::shared_ptr<const Datos> _d;
};

}  // namespace korvan
