#pragma once

#include "models/movimiento_inventario_model.h"
#include "repositories/movimientos_inventario_repository.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The stock movement log, newest first: empty and not loading at creation (nothing loads then).
// `cambiado` when a load starts and when it ends.
class MovimientosInventarioProvider : public QObject {
    Q_OBJECT
public:
    explicit MovimientosInventarioProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<MovimientoInventarioModel>& movimientos() const { return _movimientos; }
    bool cargando() const { return _cargando; }
    const std::optional<QString>& error() const { return _error; }

    // Reads the log from the table; a failure keeps the previous list and sets `error` ("No fue
    // posible cargar los movimientos de inventario."). Raises nothing.
    void cargarMovimientos();
    // The same load read in slices, with a turn of the event loop between them and the sort off
    // the GUI thread (a screen that must not hold the window); it fails as `cargarMovimientos`.
    QCoro::Task<> cargarMovimientosPorTramos();
    // Downloads the whole log, adds the entries it does not have (in batches,
    // InventarioSyncRepository::guardarMovimientosDesdeApi) and reads the log back in slices.
    // Errors of the download and of its writes reach the caller; the read back fails as
    // `cargarMovimientos` does.
    virtual QCoro::Task<> sincronizarDesdeApi();

signals:
    void cambiado();

private:
    void _fallarCarga(std::exception_ptr error);

    AppDatabase& _db;
    MovimientosInventarioRepository _repositorio;
    std::vector<MovimientoInventarioModel> _movimientos;
    bool _cargando = false;
    std::optional<QString> _error;
};

}  // namespace korvan
