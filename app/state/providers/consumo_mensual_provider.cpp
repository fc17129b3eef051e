/*
 * Loads the consumption rows for a filter in slices and swaps them into the held list, announcing
 * `cambiado` when the load starts and when it ends. A failure is held until the flag is cleared
 * and only then rethrown to the caller.
 */
#include "providers/consumo_mensual_provider.h"

#include "database/app_database.h"
#include "utils/soltar_por_turnos.h"
#include "utils/tareas.h"

#include <exception>
#include <utility>

namespace korvan {

ConsumoMensualProvider::ConsumoMensualProvider(AppDatabase& db, QObject* padre) : QObject(padre), _db(db) {}

QCoro::Task<> ConsumoMensualProvider::cargarConsumos(FiltroConsumo filtro) {
    const Dueno<ConsumoMensualProvider> yo(this);
    _cargando = true;
    emit cambiado();
    std::exception_ptr fallo;
    try {
        auto lectura = ConsumoMensualRepository::obtenerConsumosServicioPorTramos(this, &_db, std::move(filtro));
        std::vector<MovimientoInventarioModel> leidos = co_await yo(std::move(lectura));
        // The previous list (up to a hundred thousand records) is released over turns of the loop.
        soltarPorTurnos(std::exchange(yo->_consumos, std::move(leidos)));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        fallo = std::current_exception();
    }
    yo->_cargando = false;
    Q_EMIT yo->cambiado();
    // Rethrown only after the flag is cleared and the change announced, so a failure never leaves
    // `cargando` stuck true.
    if (fallo) std::rethrow_exception(fallo);
}

}  // namespace korvan
