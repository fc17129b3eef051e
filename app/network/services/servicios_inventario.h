#pragma once

// The servers of the technicians' balances, the movement log and the write-offs, each a module
// client of its family with its own token.

#include "cola/modulos_api.h"
#include "models/inventario_tecnico_model.h"
#include "models/movimiento_inventario_model.h"
#include "services/cliente_modulo.h"
#include "services/servicio_confirmado.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

// What the balance and the movement services share, over their family's module client: the
// records of a GET's "data" list (none when it is not a list; read off the GUI thread when the
// list is long); POST / PUT of a record's API map, refused without id (ErrorArgumento, no
// request), ApiException with the answer as body unless its "status" is exactly "ok"; DELETE
// with "id", refused for an empty id. `T` gives `fromApiMap`, `toApiMap` and `id` (a text, or
// an optional one).
template <class T>
class ServicioRegistrosConfirmados {
public:
    // The refusals' texts.
    struct Textos {
        const char* crearSinId;
        const char* actualizarSinId;
        const char* eliminarSinId;
        const char* crearSinConfirmar;
        const char* actualizarSinConfirmar;
    };

    ServicioRegistrosConfirmados(SesionActual& sesion, const ModuloApi& modulo, LimitesApi limites, Textos textos)
        : _cliente(sesion, modulo, limites), _textos(textos) {}

    QCoro::Task<std::vector<T>> obtenerTodos() { return _listar({}); }
    QCoro::Task<T> crear(T registro) { return _enviar(true, std::move(registro)); }
    QCoro::Task<T> actualizar(T registro) { return _enviar(false, std::move(registro)); }
    QCoro::Task<> eliminar(QString id);

protected:
    QCoro::Task<std::vector<T>> _listar(ParametrosApi query);

private:
    QCoro::Task<T> _enviar(bool crear, T registro);

    ClienteModulo _cliente;
    Textos _textos;
};

// "inventarios_tecnicos.php".
class InventarioTecnicoService : public ServicioRegistrosConfirmados<InventarioTecnicoModel> {
public:
    explicit InventarioTecnicoService(SesionActual& sesion, LimitesApi limites = {});

    // The same list with "tecnico_id"; ErrorArgumento without a request for an empty id.
    QCoro::Task<std::vector<InventarioTecnicoModel>> obtenerPorTecnico(QString tecnicoId);
};

// "movimientos_inventario.php".
class MovimientosInventarioService : public ServicioRegistrosConfirmados<MovimientoInventarioModel> {
public:
    explicit MovimientosInventarioService(SesionActual& sesion, LimitesApi limites = {});
};

// "repuestos_dados_de_baja.php": every answer's "status" must be "ok" in any case, otherwise
// Fallo "No se pudo <acción> el repuesto dado de baja: " + its message (or the whole answer).
class RepuestoDadoDeBajaService : public ServicioConfirmado {
public:
    explicit RepuestoDadoDeBajaService(SesionActual& sesion, LimitesApi limites = {})
        : ServicioConfirmado(sesion, modulos::repuestosDadosDeBaja, limites, QStringLiteral("el repuesto dado de baja")) {}

    // GET with "servicioId" (trimmed; ErrorArgumento when empty): the records of the "data"
    // list, each with "servicioId", "tecnicoId" and "inventarioId" taken from their snake_case
    // keys when missing or null.
    QCoro::Task<std::vector<Json>> obtenerPorServicio(QString servicioId);
};

}  // namespace korvan
