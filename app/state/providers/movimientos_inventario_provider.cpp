/*
 * Keeps the stock movement list that screens read, loading it either in one blocking read or as a
 * coroutine that reads in slices, and refreshing it from the API. Both loads set `cargando`, clear
 * `error` and emit `cambiado` before reading, then reset `cargando` and emit again afterwards. A
 * failure goes through `_fallarCarga`, which sets the user message and logs, leaving the previous
 * list in place. `sincronizarDesdeApi` chains download, write and the sliced reload, each awaited
 * through the owner guard `yo`.
 */
#include "providers/movimientos_inventario_provider.h"

#include "database/app_database.h"
#include "repositories/inventario_sync_repository.h"
#include "services/api/sesion_actual.h"
#include "services/servicios_inventario.h"
#include "utils/diagnostico.h"
#include "utils/soltar_por_turnos.h"
#include "utils/tareas.h"

#include <memory>
#include <utility>

namespace korvan {

MovimientosInventarioProvider::MovimientosInventarioProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db) {}

void MovimientosInventarioProvider::cargarMovimientos() {
    _cargando = true;
    _error.reset();
    emit cambiado();
    try {
        // Assigned only when the read returns, so a throw keeps the old list.
        _movimientos = _repositorio.obtenerMovimientos();
    } catch (...) {
        _fallarCarga(std::current_exception());
    }
    _cargando = false;
    emit cambiado();
}

void MovimientosInventarioProvider::_fallarCarga(std::exception_ptr error) {
    _error = QStringLiteral("No fue posible cargar los movimientos de inventario.");
    diagnostico::escribir(diagnostico::categoria::inventario(), QStringLiteral("Error al cargar movimientos de inventario: "),
                          diagnostico::textoDeExcepcion(error), {}, diagnostico::Nivel::error);
}

QCoro::Task<> MovimientosInventarioProvider::cargarMovimientosPorTramos() {
    const Dueno<MovimientosInventarioProvider> yo(this);
    _cargando = true;
    _error.reset();
    emit cambiado();
    // Fails as `cargarMovimientos` does: the error is shown, not raised.
    std::exception_ptr fallo;
    try {
        auto lectura = MovimientosInventarioRepository::obtenerMovimientosPorTramos(this, &_db);
        std::vector<MovimientoInventarioModel> todos = co_await yo(std::move(lectura));
        // The previous list (up to a hundred thousand records) is released over turns of the loop.
        soltarPorTurnos(std::exchange(yo->_movimientos, std::move(todos)));
    } catch (const TareaAbandonada&) {
        // An abandoned task passes straight through: it is not shown as a load error, and
        // `cargando` is left as it was.
        throw;
    } catch (...) {
        fallo = std::current_exception();
    }
    if (fallo) yo->_fallarCarga(fallo);
    yo->_cargando = false;
    Q_EMIT yo->cambiado();
}

QCoro::Task<> MovimientosInventarioProvider::sincronizarDesdeApi() {
    const Dueno<MovimientosInventarioProvider> yo(this);
    auto servicio = std::make_shared<MovimientosInventarioService>(SesionActual::de(_db));
    auto descarga = servicio->obtenerTodos();
    std::vector<MovimientoInventarioModel> recibidos = co_await yo(std::move(descarga));
    auto escritura = InventarioSyncRepository::guardarMovimientosDesdeApi(this, &yo->_db, std::move(recibidos));
    co_await yo(std::move(escritura));
    // The reload shows its own failures and does not raise them, so only download and write errors
    // reach the caller.
    auto recarga = yo->cargarMovimientosPorTramos();
    co_await std::move(recarga);
}

}  // namespace korvan
