#pragma once

// The technician's stock following the parts a visit uses. For one service and one technician it
// compares the quantities asked for now with what the movement log says that service already
// took, and moves only the difference: more used takes from the technician's balance
// ("consumo_servicio"), less used gives back ("devolucion_servicio"). Each movement is written
// and queued for "movimientos_inventario.php" ("MOVIMIENTO_" + its id, "CREAR", never merged);
// the balance itself is not queued. All in one transaction (a savepoint inside a caller's):
// a refusal anywhere leaves balances, movements and queue exactly as they were.
//
// Quantities are plain doubles, summed in list order; nothing is rounded and no tolerance is
// applied, so an availability exactly equal to what is asked for passes.

#include "models/repuesto_utilizado_model.h"

#include <QString>

#include <vector>

namespace korvan {

class AppDatabase;

class ConsumoRepuestoService {
public:
    explicit ConsumoRepuestoService(AppDatabase& db) : _db(db) {}

    // Makes the technician's balances follow `repuestos` (only their stock id and quantity are
    // read) for that service. True when they match it now, also when nothing had to move;
    // false when refused, before touching the database for a blank technician or service id,
    // otherwise with everything rolled back: a blank stock id, a quantity not finite or not
    // above 0, a total that overflows, a part without balance row (even when nothing would
    // move), a balance not finite or negative, a pending write-off quantity not finite or not
    // above 0, or more asked for than the balance less the pending write-offs. Database errors
    // (two balance rows of one pair included) propagate after the rollback.
    bool consumirRepuestosEnServicio(const std::vector<RepuestoUtilizadoModel>& repuestos, const QString& servicioId,
                                     const QString& tecnicoId);

private:
    void _consumir(const std::vector<RepuestoUtilizadoModel>& repuestos, const QString& servicioId, const QString& tecnicoId);

    AppDatabase& _db;
};

}  // namespace korvan
