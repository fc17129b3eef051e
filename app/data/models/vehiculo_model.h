#pragma once

// A company vehicle (motorcycle or pick-up truck) assigned to a technician, with its three
// documents (property card, SOAT, technical-mechanical inspection), the last two with their
// expiry dates.

#include "utils/fecha_hora.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvan {

namespace EstadoVehiculo {
inline const QString activo = QStringLiteral("Activo");
inline const QString inactivo = QStringLiteral("Inactivo");
}  // namespace EstadoVehiculo

struct VehiculoModel {
    std::optional<QString> id{};  // the creation time in microseconds once stored
    QString placa{};
    QString marca{};
    std::optional<QString> modelo{};
    QString tipo{};  // "Moto" or "Camioneta" (a downloaded one may carry any text)
    std::optional<QString> tecnicoId{};
    QString estado = EstadoVehiculo::activo;
    std::optional<QByteArray> tarjetaPropiedad{};
    std::optional<QString> tarjetaPropiedadNombre{};
    std::optional<QByteArray> soat{};
    std::optional<QString> soatNombre{};
    std::optional<QByteArray> tecnomecanica{};
    std::optional<QString> tecnomecanicaNombre{};
    std::optional<FechaHora> fechaVencimientoSoat{};
    std::optional<FechaHora> fechaVencimientoTecnomecanica{};

    bool operator==(const VehiculoModel&) const = default;
};

}  // namespace korvan
