/*
 * Turns vehicle expiry dates into stored notifications. `revisarVehiculos` walks the list, skips
 * vehicles with no id or not active, and sends each vehicle's SOAT and Tecnomecánica dates to
 * `_revisarDocumento`. That method measures calendar days with `diasRestantes` and, at exactly 3
 * or 1, stores one notification per recipient role whose id is not already present.
 * `revisarTrasDescarga` first reloads the vehicle provider so the check uses fresh rows, then
 * refreshes the notification provider. Both providers are held by QPointer and may already be
 * gone.
 */
#include "providers/vehiculo_vencimiento_service.h"

#include "providers/notificacion_provider.h"
#include "providers/vehiculo_provider.h"
#include "utils/diagnostico.h"

namespace korvan {

namespace {

void registrarVencimientos(const QString& prefijo, const QString& texto) {
    diagnostico::escribir(diagnostico::categoria::vehiculos(), prefijo, texto);
}

// Keeps only the local calendar date: 23:30 local on a given day becomes 00:00 local of that same
// day.
FechaHora medianocheLocal(const FechaHora& f) {
    const FechaHora local = f.aLocal();
    return FechaHora::local(local.anio(), local.mes(), local.dia());
}

QString textoFechaVencimiento(const std::optional<FechaHora>& f) { return f ? f->aIso8601() : QStringLiteral("null"); }

}  // namespace

const QStringList& VehiculoVencimientoService::rolesDestinatarios() {
    static const QStringList roles{QStringLiteral("ingenieraJunior"), QStringLiteral("directorServicios"), QStringLiteral("gerencia"),
                                   QStringLiteral("controlInternoCalidad"), QStringLiteral("superAdministrador")};
    return roles;
}

std::int64_t VehiculoVencimientoService::diasRestantes(const FechaHora& fecha, const FechaHora& ahora) {
    constexpr std::int64_t kMicrosegundosDia = 86'400'000'000LL;
    // Worked example: with `ahora` at 18:00 on day 10 and `fecha` at 08:00 on day 13, the two
    // midnights are 72 hours apart, giving 3. A date already past gives a negative count.
    return medianocheLocal(ahora).microsegundosHasta(medianocheLocal(fecha)) / kMicrosegundosDia;
}

int VehiculoVencimientoService::revisarVehiculos(const std::vector<VehiculoModel>& vehiculos) {
    // Taken once, so every document in this pass is compared against the same day and stamped with
    // the same time.
    const FechaHora ahora = FechaHora::ahora().aLocal();
    registrarVencimientos(QStringLiteral("🚗 VENCIMIENTOS: "), QStringLiteral("vehículos recibidos = ") + QString::number(vehiculos.size()));
    int guardadas = 0;
    for (const VehiculoModel& v : vehiculos) {
        registrarVencimientos(QStringLiteral("🚗 VENCIMIENTOS: "),
                              QStringLiteral("vehículo=") + v.placa + QStringLiteral(", id=") + v.id.value_or(QStringLiteral("null")) +
                                  QStringLiteral(", estado=") + v.estado + QStringLiteral(", SOAT=") +
                                  textoFechaVencimiento(v.fechaVencimientoSoat) + QStringLiteral(", TECNOMECANICA=") +
                                  textoFechaVencimiento(v.fechaVencimientoTecnomecanica));
        // The vehicle id is part of every notification id, so a vehicle without one cannot be
        // checked.
        if (!v.id || v.id->isEmpty()) {
            registrarVencimientos(QStringLiteral("⚠️ VENCIMIENTOS: "), QStringLiteral("vehículo ") + v.placa + QStringLiteral(" sin ID"));
            continue;
        }
        if (v.estado != EstadoVehiculo::activo) {
            registrarVencimientos(QStringLiteral("⚠️ VENCIMIENTOS: "), QStringLiteral("vehículo ") + v.placa + QStringLiteral(" no está Activo"));
            continue;
        }
        guardadas += _revisarDocumento(v.fechaVencimientoSoat, ahora, QStringLiteral("SOAT"), v);
        guardadas += _revisarDocumento(v.fechaVencimientoTecnomecanica, ahora, QStringLiteral("Tecnomecánica"), v);
    }
    return guardadas;
}

int VehiculoVencimientoService::_revisarDocumento(const std::optional<FechaHora>& fecha, const FechaHora& ahora, const QString& documento,
                                                  const VehiculoModel& vehiculo) {
    if (!fecha) return 0;
    const std::int64_t dias = diasRestantes(*fecha, ahora);
    registrarVencimientos(QStringLiteral("📅 VENCIMIENTOS: "), vehiculo.placa + QStringLiteral(" - ") + documento +
                                                                 QStringLiteral(" - días restantes = ") + QString::number(dias));
    // Only these two counts warn; 2, 0 and past dates store nothing.
    if (dias != 3 && dias != 1) return 0;
    const QString mensaje = QStringLiteral("El ") + documento + QStringLiteral(" del vehículo ") + vehiculo.placa +
                            (dias == 3 ? QStringLiteral(" vence en 3 días.") : QStringLiteral(" vence mañana."));
    int guardadas = 0;
    for (const QString& rol : rolesDestinatarios()) {
        // The id is deterministic: vehicle "7", SOAT, 3 days, role "gerencia" gives
        // "vehiculo-7-SOAT-3-gerencia". A repeated check that reaches the same count finds the row
        // and stores nothing new.
        const QString id = QStringLiteral("vehiculo-") + *vehiculo.id + u'-' + documento + u'-' + QString::number(dias) + u'-' + rol;
        // Checked per role, so a pass that stopped partway stores only the roles still missing.
        if (_repositorio.existeNotificacion(id)) continue;
        _repositorio.guardarNotificacion({.id = id,
                                          .titulo = QStringLiteral("Vencimiento de ") + documento,
                                          .mensaje = mensaje,
                                          .servicioId = *vehiculo.id,
                                          .destinatarioRol = rol,
                                          .destinatarioUsuarioId = std::nullopt,
                                          .fecha = ahora,
                                          .leida = false});
        registrarVencimientos(QStringLiteral("✅ VENCIMIENTO: "), QStringLiteral("notificación guardada id=") + id);
        // Counts only new rows; ids that were skipped add nothing.
        ++guardadas;
    }
    return guardadas;
}

int VehiculoVencimientoService::revisarTrasDescarga() {
    // With no vehicle provider, nothing is checked and the notifications are not reloaded.
    if (!_vehiculos) return 0;
    _vehiculos->cargarVehiculos();
    const int guardadas = revisarVehiculos(_vehiculos->vehiculos());
    // Reloaded after the check, so the notifications stored in this pass are shown.
    if (_notificaciones) _notificaciones->cargarNotificaciones();
    return guardadas;
}

}  // namespace korvan
