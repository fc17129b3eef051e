#pragma once

// A request for calibration at an external accredited laboratory and one of its instruments:
// read-only views over their own copies of the JSON document of the module-document store
// (module "calibracion"). Every change makes a new document and a new model.

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace korvan {

inline const QString kModuloCalibracion = QStringLiteral("calibracion");

namespace modalidad_calibracion {
inline const QString entregaDirecta = QStringLiteral("entrega_directa");
inline const QString recepcionLuxandrivo = QStringLiteral("recepcion_luxandrivo");
}  // namespace modalidad_calibracion

// One instrument of a request.
class CalibracionEquipoModel {
public:
    static CalibracionEquipoModel fromMap(Json mapa);
    CalibracionEquipoModel() : CalibracionEquipoModel(fromMap(Json::object())) {}

    // Text readers: the value's text form, empty when absent or null.
    QString id() const { return _s("id"); }
    QString consecutivo() const { return _s("consecutivo"); }
    QString equipo() const { return _s("equipo"); }
    QString marca() const { return _s("marca"); }
    QString modelo() const { return _s("modelo"); }
    QString serial() const { return _s("serial"); }
    QString etapa() const { return _s("etapa"); }
    QString magnitud() const { return _s("magnitud"); }
    QString detalleTipo() const { return _s("detalle_tipo"); }
    // A copy of "datos" when it is an object, else an empty object.
    Json campos() const;
    // Copies of the object elements of "archivos"; empty when it is not a list.
    std::vector<Json> archivos() const;
    bool tieneArchivo(const QString& categoria) const;

    const Json& mapa() const { return _mapa; }

private:
    explicit CalibracionEquipoModel(Json mapa) : _mapa(std::move(mapa)) {}
    QString _s(std::string_view clave) const;
    Json _mapa;
};

class CalibracionAcreditadaModel {
public:
    // Takes any map (a non-object reads as an empty document).
    static CalibracionAcreditadaModel fromMap(Json documento);
    CalibracionAcreditadaModel() : CalibracionAcreditadaModel(fromMap(Json::object())) {}

    QString id() const { return _s("id"); }
    QString consecutivo() const { return _s("consecutivo"); }
    QString estado() const { return _s("estado"); }
    QString laboratorio() const { return _s("laboratorio"); }
    QString modalidad() const { return _s("modalidad"); }
    QString nit() const { return _s("nit"); }
    QString empresaNombre() const { return _s("empresa_nombre"); }
    QString sede() const { return _s("sede"); }
    // The date of "creado_en"; none when it does not parse.
    std::optional<FechaHora> creadoEn() const;
    // The object elements of "equipos", in order; empty when it is not a list.
    std::vector<CalibracionEquipoModel> equipos() const;
    // The instrument whose id is `id`, if the request holds it.
    std::optional<CalibracionEquipoModel> equipo(const QString& id) const;

    const Json& mapa() const { return _documento; }

    // "Entrega directa al laboratorio" for "entrega_directa", "Recepción en Luxandrivo" for any
    // other value.
    static QString etiquetaModalidad(const QString& modalidad);

private:
    explicit CalibracionAcreditadaModel(Json documento) : _documento(std::move(documento)) {}
    QString _s(std::string_view clave) const;
    Json _documento;
};

}  // namespace korvan
