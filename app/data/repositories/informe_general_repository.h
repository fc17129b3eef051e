#pragma once

#include "models/informe_general_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The service reports on this device (table informes_generales, one row per service). Every
// save queues the report for "informes_generales.php" as "CREAR" under the report's id, also
// when the row was updated: a report saved again before it was sent replaces its own queued
// operation. Reports are never downloaded or deleted here.
class InformeGeneralRepository {
public:
    explicit InformeGeneralRepository(AppDatabase& db) : _db(db) {}

    std::vector<InformeGeneralModel> obtenerInformes();
    std::optional<InformeGeneralModel> obtenerPorServicio(const QString& servicioId);
    // Stores the report and queues it, the lookup of the service's stored report included, in
    // one transaction. The id is the stored report's, else the record's, else the current time in
    // microseconds; the stored row is then replaced whole. Returns the id. Any database error
    // leaves neither the row nor the queued operation.
    QString guardarInforme(const InformeGeneralModel& informe);

    // The queued payload under `id` (camelCase, in this order): "fecha" as "yyyy-MM-dd HH:mm:ss"
    // from its own fields, "fechaEnvio" so or the empty text when absent, absent texts null,
    // "fotos" an array of texts.
    static Json payload(const InformeGeneralModel& informe, const QString& id);

private:
    AppDatabase& _db;
};

}  // namespace korvan
