#pragma once

// What a certificate is issued for: one instrument of a technical service, a catalogue
// instrument, or an instrument held in the laboratory, with the general values it prefills.

#include "certificados/valores_certificado.h"
#include "utils/fecha_hora.h"

#include <QString>

#include <optional>

namespace korvan {

namespace TipoOrigenCertificado {
inline const QString servicio = QStringLiteral("servicio");
inline const QString equipo = QStringLiteral("equipo");
inline const QString equipoEnServicio = QStringLiteral("equipo_en_servicio");
}  // namespace TipoOrigenCertificado

struct CertificadoOrigen {
    QString origenTipo;  // TipoOrigenCertificado
    QString origenId;    // already cleaned with `limpiarId`
    std::optional<QString> servicioId{};
    std::optional<QString> informeRef{};
    std::optional<QString> equipoId{};
    std::optional<QString> empresaId{};
    // General values the origin prefills, by field key.
    MapaTextos valores{};

    // Every character other than A-Z, a-z, 0-9, ":", "_", "." and "-" replaced by "_", one
    // 16-bit unit at a time (a character beyond 16 bits gives two), so the length is kept.
    static QString limpiarId(const QString& texto);

    bool operator==(const CertificadoOrigen&) const = default;
};

// What an origin takes of a technical service (its record is passed on as it is).
struct ServicioDelOrigen {
    QString id;
    QString consecutivo;
};

// What an origin takes of an instrument held in the laboratory: its record and the client block
// it carries in memory.
struct EquipoLaboratorioDelOrigen {
    QString id;
    QString consecutivo;
    std::optional<QString> equipoId{};   // the catalogue instrument
    std::optional<QString> empresaId{};  // the client company
    std::optional<QString> clienteNombre{};
    std::optional<QString> clienteNit{};
    std::optional<QString> clienteDireccion{};
    std::optional<QString> clienteCiudad{};
    std::optional<QString> tipoEquipo{};
    std::optional<QString> marca{};
    std::optional<QString> modelo{};
    std::optional<QString> serial{};
    std::optional<QString> serialInterno{};
    std::optional<QString> intervaloMedicion{};
    std::optional<QString> ubicacionEquipo{};
    std::optional<FechaHora> fechaIngreso{};
};

}  // namespace korvan
