#pragma once

#include "models/movimiento_inventario_model.h"
#include "utils/fecha_hora.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The bounds of a consumption query, all optional and combined with AND: `desde` inclusive,
// `hasta` exclusive (midnight after the last day shown), `tecnicoId` compared as given when it
// is not blank after trimming.
struct FiltroConsumo {
    std::optional<FechaHora> desde{};
    std::optional<FechaHora> hasta{};
    std::optional<QString> tecnicoId{};
};

// The movements of the parts consumed in and returned from technical services (table
// movimientos_inventario), in the order the table gives them.
class ConsumoMensualRepository {
public:
    explicit ConsumoMensualRepository(AppDatabase& db) : _db(db) {}

    // Movements of kind "consumo_servicio" within the bounds.
    std::vector<MovimientoInventarioModel> obtenerConsumosServicio(const FiltroConsumo& filtro = {});
    // Movements of kind "devolucion_servicio" within the bounds.
    std::vector<MovimientoInventarioModel> obtenerDevolucionesServicio(const FiltroConsumo& filtro = {});
    // `obtenerConsumosServicio` read in slices of rows with a turn of the event loop between
    // them (TareaAbandonada when the owner or the database is gone between slices).
    static QCoro::Task<std::vector<MovimientoInventarioModel>> obtenerConsumosServicioPorTramos(QPointer<QObject> dueno,
                                                                                              QPointer<AppDatabase> db,
                                                                                              FiltroConsumo filtro);

private:
    AppDatabase& _db;
};

}  // namespace korvan
