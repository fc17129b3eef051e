#pragma once

#include "models/seguimiento_servicio_model.h"

#include <QString>

#include <vector>

namespace korvan {

class AppDatabase;

// The follow-up events of the visits on this device (table seguimientos_servicio). Events are
// only added: a new one is stored with its queued creation for "seguimientos_servicio.php";
// the server's events of a service are merged in (inserted or replaced by id).
class SeguimientoServicioRepository {
public:
    explicit SeguimientoServicioRepository(AppDatabase& db) : _db(db) {}

    // A new event of the service, now, with an "seg" id and no user, stored with its queued
    // "CREAR" in one transaction; the stored record.
    SeguimientoServicioModel guardarSeguimiento(const QString& evento, const QString& servicioId);
    // The service's events by date, those of the same date in table order.
    std::vector<SeguimientoServicioModel> obtenerPorServicio(const QString& servicioId);
    // Writes, in one transaction, the server's events of the service that have an id, belong to
    // exactly that service and name an event (others are skipped); an event stored under the
    // same id is replaced. Local events the server does not list stay.
    void importarDesdeApi(const QString& servicioId, const std::vector<SeguimientoServicioModel>& eventos);

private:
    AppDatabase& _db;
};

}  // namespace korvan
