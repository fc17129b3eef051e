#pragma once

// The servers of the technicians' balances, the movement log and the write-offs, each a module
// client of its family with its own token.

#include "cola/modulos_api.h"
#include "models/inventario_tecnico_model.h"
#include "models/movimiento_inventario_model.h"
#include "services/cliente_modulo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

// "inventarios_tecnicos.php".
class InventarioTecnicoService {
public:
    explicit InventarioTecnicoService(SesionActual& sesion, LimitesApi limites = {})
        : _cliente(sesion, modulos::inventariosTecnicos, limites) {}

    // GET: the balances of the "data" list (none when it is not a list), read off the GUI thread
    // when the list is long.
    QCoro::Task<std::vector<InventarioTecnicoModel>> obtenerTodos();
    // The same with "tecnico_id"; ErrorArgumento without a request for an empty id.
    QCoro::Task<std::vector<InventarioTecnicoModel>> obtenerPorTecnico(QString tecnicoId);
    // POST / PUT of the balance's form fields; ErrorArgumento without id (no request);
    // ApiException unless the answer's "status" is exactly "ok".
    QCoro::Task<InventarioTecnicoModel> crear(InventarioTecnicoModel saldo);
    QCoro::Task<InventarioTecnicoModel> actualizar(InventarioTecnicoModel saldo);
    // DELETE with "id"; ErrorArgumento without a request for an empty id.
    QCoro::Task<> eliminar(QString id);

private:
    ClienteModulo _cliente;
};

// "movimientos_inventario.php".
class MovimientosInventarioService {
public:
    explicit MovimientosInventarioService(SesionActual& sesion, LimitesApi limites = {})
        : _cliente(sesion, modulos::movimientosInventario, limites) {}

    // GET: the entries of the "data" list (none when it is not a list), read off the GUI thread
    // when the list is long.
    QCoro::Task<std::vector<MovimientoInventarioModel>> obtenerTodos();
    // POST / PUT of the API map; ErrorArgumento without id (no request); ApiException unless the
    // answer's "status" is exactly "ok".
    QCoro::Task<MovimientoInventarioModel> crear(MovimientoInventarioModel movimiento);
    QCoro::Task<MovimientoInventarioModel> actualizar(MovimientoInventarioModel movimiento);
    // DELETE with "id"; ErrorArgumento without a request for an empty id.
    QCoro::Task<> eliminar(QString id);

private:
    ClienteModulo _cliente;
};

// "repuestos_dados_de_baja.php": every answer's "status" must be "ok" in any case, otherwise
// Fallo "No se pudo <acción> el repuesto dado de baja: " + its message (or the whole answer).
class RepuestoDadoDeBajaService {
public:
    explicit RepuestoDadoDeBajaService(SesionActual& sesion, LimitesApi limites = {})
        : _cliente(sesion, modulos::repuestosDadosDeBaja, limites) {}

    // GET with "servicioId" (trimmed; ErrorArgumento when empty): the records of the "data"
    // list, each with "servicioId", "tecnicoId" and "inventarioId" taken from their snake_case
    // keys when missing or null.
    QCoro::Task<std::vector<Json>> obtenerPorServicio(QString servicioId);
    QCoro::Task<> crear(Json payload);
    QCoro::Task<> actualizar(Json payload);
    QCoro::Task<> eliminar(QString id);

private:
    ClienteModulo _cliente;
};

}  // namespace korvan
