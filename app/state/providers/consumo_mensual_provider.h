#pragma once

#include "models/movimiento_inventario_model.h"
#include "repositories/consumo_mensual_repository.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

class AppDatabase;

// The consumption rows of the last query (empty at creation) and whether a query runs.
// `cambiado` when a query starts and when it ends.
class ConsumoMensualProvider : public QObject {
    Q_OBJECT
public:
    explicit ConsumoMensualProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<MovimientoInventarioModel>& consumos() const { return _consumos; }
    bool cargando() const { return _cargando; }

    // Replaces the rows with the consumption within `filtro`, read in slices. A failed query
    // keeps the previous rows and reaches the caller; `cargando` is cleared in every case.
    QCoro::Task<> cargarConsumos(FiltroConsumo filtro = {});

signals:
    void cambiado();

private:
    AppDatabase& _db;
    std::vector<MovimientoInventarioModel> _consumos;
    bool _cargando = false;
};

}  // namespace korvan
