#pragma once

// The general stock on the server and the three operations that change spare-part quantities on
// this device (a manual stock adjustment, an assignment of stock to a technician, the
// laboratory's reception of a written-off part). Each operation changes the stock or a balance,
// writes its movement and queues its own operation ("CREAR", a queue id of its own, never
// merged), all in one transaction: on the caller's when it runs inside one (a part's edit).

#include "cola/modulos_api.h"
#include "services/cliente_modulo.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

class InventarioService {
public:
    // Its API clients are on the session of `db` (SesionActual::de).
    explicit InventarioService(AppDatabase& db, LimitesApi limites = {});

    // ---- the server: every call with the inventory token; the answer as it came ----
    QCoro::Task<Json> crearInventarioEnApi(Json mapa);
    QCoro::Task<Json> actualizarInventarioEnApi(Json mapa);
    QCoro::Task<Json> eliminarInventarioEnApi(QString id);
    QCoro::Task<Json> ajustarStockEnApi(Json mapa);
    QCoro::Task<Json> asignarRepuestoEnApi(Json mapa);
    // GET "inventarios.php": the objects of the "data" list (ApiException "La API no devolvió
    // una lista de inventario." when it is not one); logs the answer, the kind of "data" and the
    // id, code and name of every element.
    QCoro::Task<std::vector<Json>> obtenerInventarioDesdeApi();

    // ---- stock operations (synchronous; errors leave nothing written) ----
    // Sets the stock of a part, with an "AJUSTE_ENTRADA" or "AJUSTE_SALIDA" movement of the
    // difference and the adjustment queued for "ajustar_stock_inventario.php" ("fecha" UTC with
    // "Z"). An unchanged stock writes nothing.
    void ajustarStock(QString inventarioId, QString usuarioId, double nuevoStock,
                      QString nota = QStringLiteral("Ajuste manual desde Inventario General."));
    // Moves `cantidad` units of the general stock to the technician's balance (created as
    // technician id + "_" + part id when missing), with its "ASIGNACION" movement and the
    // assignment queued for "asignar_repuesto_tecnico.php" ("fecha" local without zone).
    void asignarRepuestoATecnico(QString inventarioId, QString tecnicoId, double cantidad,
                                 std::optional<QString> usuarioId = std::nullopt, std::optional<QString> nota = std::nullopt);
    // Receives a pending write-off in the laboratory: the technician's balance loses its
    // quantity, the write-off becomes "RECIBIDO", its "BAJA" movement is written and the
    // reception queued for "recibir_repuesto_dado_de_baja.php" ("fecha" UTC with "+00:00").
    void registrarRecepcionBaja(QString bajaId, QString usuarioId);

    void dispose();

private:
    AppDatabase& _baseDatos();

    QPointer<AppDatabase> _db;
    ClienteModulo _inventarios;
    ClienteModulo _ajustes;
    ClienteModulo _asignaciones;
};

// "recibir_repuesto_dado_de_baja.php", with its own token.
class RecibirRepuestoDadoDeBajaService {
public:
    explicit RecibirRepuestoDadoDeBajaService(SesionActual& sesion, LimitesApi limites = {})
        : _cliente(sesion, modulos::recepcionesBaja, limites) {}

    // POST of the reception; Fallo "No se pudo confirmar la recepción del repuesto dañado: " +
    // the answer's message (or the whole answer) unless its "status" is "ok" in any case.
    QCoro::Task<> recibir(Json mapa);

private:
    ClienteModulo _cliente;
};

}  // namespace korvan
