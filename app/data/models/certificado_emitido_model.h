#pragma once

// An issued certificate: a read-only wrapper around one stored document (module "certificado").
// A model made from a whole document keeps it; the state holder's list holds models of the
// listed fields only (`deListado`), whose general values and rows are read by id when a form or
// a PDF needs them.

#include "certificados/valores_certificado.h"
#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace korvan {

class CertificadoEmitidoModel {
public:
    // The keys of the listed fields, in this order.
    static constexpr std::array<std::string_view, 13> kCamposListado = {
        "id",     "plantilla",          "origen_tipo",    "origen_id",          "consecutivo", "numero_certificado", "serial",
        "equipo_descripcion", "empresa_nombre", "responsable_nombre", "estado", "version", "fecha_emision"};
    // The text form of each listed field (`kCamposListado` order); none when absent or null.
    using CamposListado = std::array<std::optional<QString>, kCamposListado.size()>;

    CertificadoEmitidoModel();
    // Wraps a copy of the document.
    static CertificadoEmitidoModel fromMap(const Json& mapa);
    // A model of the listed fields only.
    static CertificadoEmitidoModel deListado(CamposListado campos);

    // "cert:" + kind + ":" + origin id + ":" + template code, cleaned like an origin id
    // (CertificadoOrigen::limpiarId) and cut to its first 160 characters.
    static QString idPara(const QString& origenTipo, const QString& origenId, const QString& plantilla);
    static constexpr int kLargoMaximoId = 160;

    // The value's text form, or the empty text when the key is absent.
    QString id() const { return _texto(0); }
    QString plantilla() const { return _texto(1); }
    QString origenTipo() const { return _texto(2); }
    QString origenId() const { return _texto(3); }
    QString numeroCertificado() const { return _texto(5); }
    QString serial() const { return _texto(6); }
    QString equipoDescripcion() const { return _texto(7); }
    QString empresaNombre() const { return _texto(8); }
    QString responsable() const { return _texto(9); }
    QString estado() const { return _texto(10); }
    // None when absent or empty.
    std::optional<QString> consecutivo() const;
    // "version" as a whole number; 1 when absent or unreadable.
    std::int64_t version() const;
    // "fecha_emision" read as a date-time; none when unreadable.
    std::optional<FechaHora> fechaEmision() const;
    // "fecha_emision" as stored (its text form), the empty text when absent.
    QString fechaEmisionTexto() const { return _texto(12); }

    // Whether the model holds the whole document (`fromMap`).
    bool completo() const;
    // Whether both are copies of one model (the same stored values, not just equal ones).
    bool mismoModelo(const CertificadoEmitidoModel& otro) const { return _d == otro._d; }
    // What the copies of one model share, as a key (valid while a copy lives).
    const void* identidad() const { return _d.get(); }
    // The whole document; ErrorEstado for a model of the listed fields.
    const Json& mapa() const;
    // "datos"."general" as texts (a null value as the empty text); empty when "datos" or
    // "general" is not an object. ErrorEstado for a model of the listed fields.
    MapaTextos general() const;
    // "datos"."tablas": table key -> its rows as texts (elements that are not objects skipped, a
    // value that is not a list gives no rows); empty when "tablas" is missing or not an object.
    // ErrorEstado for a model of the listed fields.
    TablasTexto filas() const;

private:
    struct Datos {
        CamposListado campos;
        std::optional<Json> documento;
    };
    explicit CertificadoEmitidoModel(std::shared_ptr<const Datos> datos) : _d(std::move(datos)) {}
    QString _texto(std::size_t campo) const { return _d->campos[campo].value_or(QString()); }

    std::shared_ptr<const Datos> _d;
};

}  // namespace korvan
