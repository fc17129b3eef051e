#pragma once

// Expiry warnings of the vehicles' SOAT and technical-mechanical inspection: an active vehicle
// whose document expires in exactly three calendar days, or tomorrow, gets one notification per
// management role, each stored (with its queued "CREAR" for "notificaciones.php") once ever: an
// id already in the local table, made here or downloaded, is not made again.
//
// The central download runs `revisarTrasDescarga` after its vehicles step, succeeded or not.

#include "models/vehiculo_model.h"
#include "repositories/notificacion_repository.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;
class NotificacionProvider;
class VehiculoProvider;

class VehiculoVencimientoService : public QObject {
    Q_OBJECT
public:
    // The roles warned, in order.
    static const QStringList& rolesDestinatarios();

    VehiculoVencimientoService(AppDatabase& db, QPointer<VehiculoProvider> vehiculos, QPointer<NotificacionProvider> notificaciones,
                               QObject* padre = nullptr)
        : QObject(padre), _repositorio(db), _vehiculos(std::move(vehiculos)), _notificaciones(std::move(notificaciones)) {}

    // Checks every vehicle of the list against the local time now (taken once); the number of
    // notifications stored. A database error ends the check there (those stored stay).
    int revisarVehiculos(const std::vector<VehiculoModel>& vehiculos);
    // The vehicles reloaded, checked, then the notifications reloaded.
    int revisarTrasDescarga();

    // Whole days between the local calendar days of `ahora` and `fecha`: the difference of the
    // two local midnights over 24-hour days, truncated toward zero (a clock change between them
    // makes a span of 71 hours count 2).
    static std::int64_t diasRestantes(const FechaHora& fecha, const FechaHora& ahora);

private:
    int _revisarDocumento(const std::optional<FechaHora>& fecha, const FechaHora& ahora, const QString& documento,
                          const VehiculoModel& vehiculo);

    NotificacionRepository _repositorio;
    QPointer<VehiculoProvider> _vehiculos;
    QPointer<NotificacionProvider> _notificaciones;
};

}  // namespace korvan
