/*
 * Makes a technician's stock balances match the parts recorded for one service, inside one
 * database transaction. consumirRepuestosEnServicio checks the ids and opens the transaction.
 * _consumir then totals the requested quantities per stock id with Solicitudes and adds, at zero,
 * the parts that earlier movements of the service hold but the request no longer lists. For each
 * id it compares the total with the net of earlier consumption and return movements, then changes
 * the balance by the difference. Every check goes through exigirConsumo, whose exception rolls the
 * transaction back and becomes false. Each balance change writes a movement and its queue entry
 * through escribirMovimiento.
 */
#include "services/consumo_repuesto_service.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "database/tablas/movimientos_inventario.h"
#include "database/tablas/repuestos_dados_de_baja.h"
#include "models/movimiento_inventario_model.h"
#include "models/repuesto_dado_de_baja_model.h"
#include "repositories/movimientos_inventario_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QHash>

#include <cmath>

namespace korvan {

namespace {

// The refusal: raised inside the transaction, it rolls everything back and becomes the answer false.
class ConsumoRepuestoInvalido : public Fallo {
public:
    ConsumoRepuestoInvalido() : Fallo(QStringLiteral("Consumo de repuestos rechazado.")) {}
};

// The single refusal point: the exception leaves the transaction lambda, so nothing written so far
// is kept.
void exigirConsumo(bool condicion) {
    if (!condicion) throw ConsumoRepuestoInvalido();
}

// Diagnostic lines in the inventory category, with no label; they do not affect the result.
void registrarConsumo(const QString& texto) { diagnostico::escribir(diagnostico::categoria::inventario(), QString(), texto); }
QString textoCantidad(double valor) { return json::textoNumero(valor); }

// The quantities asked for per stock id, in the order of their first appearance.
struct Solicitudes {
    // Keeps first-appearance order, which the QHash does not, so ids are processed in request
    // order.
    std::vector<QString> claves;
    QHash<QString, double> totales;

    void sumar(const QString& clave, double cantidad) {
        auto it = totales.find(clave);
        if (it == totales.end()) {
            // Example: ("A",2), ("B",1), ("A",3) give claves A, B and totals A=5, B=1.
            claves.push_back(clave);
            it = totales.insert(clave, 0.0);
        }
        *it += cantidad;
        // Checked after every addition, so two quantities of 1e308 that sum to infinity refuse the
        // whole call.
        exigirConsumo(std::isfinite(*it));
    }
};

// Writes one movement of the service and queues its creation.
void escribirMovimiento(AppDatabase& db, const QString& clave, const QString& tecnicoId, const QString& servicioId,
                        const QString& tipo, double cantidad) {
    // One microsecond value stamps both the movement id and its date.
    const std::int64_t micros = reloj::microsegundosUnicos();
    const QString marca = tipo == tipo_movimiento::consumoServicio ? QStringLiteral("_consumo_") : QStringLiteral("_devolucion_");
    // Example: service "S1", id "R9", a consumption at 123 gives "S1_R9_consumo_123".
    const MovimientoInventarioModel movimiento{.id = servicioId + u'_' + clave + marca + QString::number(micros),
                                               .inventarioId = clave,
                                               .tecnicoId = tecnicoId,
                                               .servicioId = servicioId,
                                               .tipo = tipo,
                                               .cantidad = cantidad,
                                               .fecha = FechaHora::desdeMicrosegundos(micros, false)};
    MovimientosInventarioRepository(db).insertar(movimiento);
    // The queue entry is written in the same transaction as the movement, so a later refusal also
    // removes it.
    SyncPendientesRepository(db).agregar({.endpoint = modulos::movimientosInventario.endpoint,
                                          .entidad = modulos::movimientosInventario.entidad,
                                          .operacion = TipoOperacion::crear,
                                          .id = QStringLiteral("MOVIMIENTO_") + movimiento.id,
                                          .payload = movimiento.toApiMap(),
                                          .registroId = movimiento.id});
}

}  // namespace

bool ConsumoRepuestoService::consumirRepuestosEnServicio(const std::vector<RepuestoUtilizadoModel>& repuestos,
                                                         const QString& servicioId, const QString& tecnicoId) {
    // A blank id returns false before any transaction is opened.
    if (tecnicoId.trimmed().isEmpty() || servicioId.trimmed().isEmpty()) return false;
    try {
        // Only the refusal becomes false; any other exception from _consumir or the transaction
        // propagates.
        _db.transaccion([&] { _consumir(repuestos, servicioId, tecnicoId); });
    } catch (const ConsumoRepuestoInvalido&) {
        return false;
    }
    return true;
}

void ConsumoRepuestoService::_consumir(const std::vector<RepuestoUtilizadoModel>& repuestos, const QString& servicioId,
                                       const QString& tecnicoId) {
    Solicitudes solicitudes;
    for (const RepuestoUtilizadoModel& r : repuestos) {
        // The trimmed id is the key, so " R1" and "R1" are summed together.
        const QString clave = r.inventarioId.trimmed();
        exigirConsumo(!clave.isEmpty() && std::isfinite(r.cantidad) && r.cantidad > 0);
        solicitudes.sumar(clave, r.cantidad);
    }
    const auto& m = _db.movimientosInventario();
    const Condicion delServicio = m.tecnicoId().igual(tecnicoId) && m.servicioId().igual(servicioId);
    // Ordering by rowid reads movements in insertion order.
    const Orden porTabla{QStringLiteral("rowid")};
    for (const MovimientosInventarioData& anterior : _db.seleccionar(m, {.donde = delServicio, .orden = {porTabla}})) {
        // A part no longer asked for is given back whole.
        if (!solicitudes.totales.contains(anterior.inventarioId)) solicitudes.sumar(anterior.inventarioId, 0.0);
    }

    const auto& s = _db.inventariosTecnicos();
    const auto& b = _db.repuestosDadosDeBaja();
    for (const QString& clave : solicitudes.claves) {
        const double solicitada = solicitudes.totales.value(clave);
        const auto saldo = _db.seleccionarUno(s, {.donde = s.tecnicoId().igual(tecnicoId) && s.inventarioId().igual(clave)});
        // A missing balance row refuses the call even when the difference would be zero.
        exigirConsumo(saldo.has_value());
        const double asignada = saldo->cantidad;
        exigirConsumo(std::isfinite(asignada) && asignada >= 0);
        registrarConsumo(QStringLiteral("========== CONSUMO BD =========="));
        registrarConsumo(QStringLiteral("TECNICO: ") + tecnicoId);
        registrarConsumo(QStringLiteral("INVENTARIO: ") + clave);
        registrarConsumo(QStringLiteral("CANTIDAD SOLICITADA: ") + textoCantidad(solicitada));
        registrarConsumo(QStringLiteral("ASIGNACION ID: ") + saldo->id);
        registrarConsumo(QStringLiteral("CANTIDAD BD ANTES: ") + textoCantidad(asignada));
        registrarConsumo(QStringLiteral("================================"));

        const std::vector<MovimientosInventarioData> movimientos =
            _db.seleccionar(m, {.donde = m.inventarioId().igual(clave) && delServicio, .orden = {porTabla}});
        registrarConsumo(QStringLiteral("=============================================="));
        registrarConsumo(QStringLiteral("🔎 BUSCANDO MOVIMIENTOS ANTERIORES"));
        registrarConsumo(QStringLiteral("SERVICIO: ") + servicioId);
        registrarConsumo(QStringLiteral("TÉCNICO: ") + tecnicoId);
        registrarConsumo(QStringLiteral("INVENTARIO: ") + clave);
        registrarConsumo(QStringLiteral("MOVIMIENTOS ENCONTRADOS: ") + QString::number(movimientos.size()));
        double consumida = 0;
        double devuelta = 0;
        for (const MovimientosInventarioData& mov : movimientos) {
            registrarConsumo(QStringLiteral("➡️ ID: ") + mov.id + QStringLiteral(" | TIPO: ") + mov.tipo + QStringLiteral(" | CANTIDAD: ") +
                      textoCantidad(mov.cantidad) + QStringLiteral(" | SERVICIO: ") + mov.servicioId.value_or(QStringLiteral("null")) +
                      QStringLiteral(" | TÉCNICO: ") + mov.tecnicoId.value_or(QStringLiteral("null")) +
                      QStringLiteral(" | INVENTARIO: ") + mov.inventarioId);
            // Types other than consumption and return do not count toward the net.
            if (mov.tipo == tipo_movimiento::consumoServicio) consumida += mov.cantidad;
            if (mov.tipo == tipo_movimiento::devolucionServicio) devuelta += mov.cantidad;
        }
        registrarConsumo(QStringLiteral("=============================================="));

        // Example: 5 asked, 3 consumed and 1 returned earlier gives a net of 2, so 3 more are
        // taken. Asking 1 gives -1, so 1 is returned. Equal totals change nothing and write no
        // movement.
        const double diferencia = solicitada - (consumida - devuelta);
        if (diferencia > 0) {
            double pendiente = 0;
            for (const RepuestosDadosDeBajaData& baja :
                 _db.seleccionar(b, {.donde = b.tecnicoId().igual(tecnicoId) && b.inventarioId().igual(clave) &&
                                              b.estado().igual(estado_baja::pendiente)})) {
                exigirConsumo(std::isfinite(baja.cantidad) && baja.cantidad > 0);
                // Pending write-offs of this technician and part reduce what may be taken, though
                // they are not subtracted from the stored balance.
                pendiente += baja.cantidad;
            }
            exigirConsumo(std::isfinite(pendiente));
            // Example: balance 10 with 4 pending allows a difference of 6 exactly, and refuses 7.
            exigirConsumo(diferencia <= asignada - pendiente);
            const double nueva = asignada - diferencia;
            registrarConsumo(QStringLiteral("========== DESCUENTO INVENTARIO =========="));
            registrarConsumo(QStringLiteral("CANTIDAD ANTES: ") + textoCantidad(asignada));
            registrarConsumo(QStringLiteral("DIFERENCIA A DESCONTAR: ") + textoCantidad(diferencia));
            registrarConsumo(QStringLiteral("CANTIDAD NUEVA: ") + textoCantidad(nueva));
            registrarConsumo(QStringLiteral("ASIGNACION ID: ") + saldo->id);
            registrarConsumo(QStringLiteral("==========================================="));
            _db.actualizar(s, InventariosTecnicosCompanion{.cantidad = nueva}, s.id().igual(saldo->id));
            // Read back only for the diagnostic line.
            const auto despues = _db.seleccionarUno(s, {.donde = s.id().igual(saldo->id)});
            registrarConsumo(QStringLiteral("========== VERIFICACIÓN DESPUÉS =========="));
            registrarConsumo(QStringLiteral("CANTIDAD BD DESPUÉS: ") + (despues ? textoCantidad(despues->cantidad) : QStringLiteral("null")));
            registrarConsumo(QStringLiteral("==========================================="));
            escribirMovimiento(_db, clave, tecnicoId, servicioId, tipo_movimiento::consumoServicio, diferencia);
        } else if (diferencia < 0) {
            // A return only adds to the balance, so it needs no availability or write-off check.
            _db.actualizar(s, InventariosTecnicosCompanion{.cantidad = asignada + std::abs(diferencia)}, s.id().igual(saldo->id));
            escribirMovimiento(_db, clave, tecnicoId, servicioId, tipo_movimiento::devolucionServicio, std::abs(diferencia));
        }
    }
}

}  // namespace korvan
