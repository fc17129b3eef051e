/*
 * Keeps the general parts inventory. It reads the inventory whole or in slices, writes parts,
 * merges the server's list in batches, and deletes a part together with its dependent rows and
 * queued operations. columnasDe builds every written row and adds stock and the general-use flag
 * only on request. Deletion first gathers the related rows and queue entries and refuses if any of
 * those entries is being sent right now.
 */
#include "repositories/inventario_repository.h"

#include "cola/contexto_sincronizacion.h"
#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/inventarios.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "database/tablas/movimientos_inventario.h"
#include "database/tablas/repuestos_dados_de_baja.h"
#include "database/tablas/repuestos_utilizados.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/inventario_sync_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/errores.h"

#include <memory>

namespace korvan {

namespace {

InventarioModel deFila(const Inventario& fila) { return fila.como<InventarioModel>(); }

// The columns every write of a part sets; the stock and the general-use flag only when asked.
InventariosCompanion columnasDe(const InventarioModel& m, const QString& id, bool conStock, bool conBandera) {
    InventariosCompanion c{.id = id,
                           .codigo = m.codigo,
                           .nombre = m.nombre,
                           .marca = m.marca,
                           .categoria = m.categoria,
                           .unidad = m.unidad,
                           .stockMinimo = m.stockMinimo,
                           .ubicacion = m.ubicacion,
                           .observaciones = m.observaciones};
    // When the caller passes false, the stock and flag fields stay unset and are not written.
    // Example: actualizarRepuesto passes false for both, so editing a name never overwrites the
    // stored stock.
    if (conStock) c.stock = m.stock;
    if (conBandera) c.usoGeneral = m.usoGeneral;
    return c;
}

// The ids of the rows of `tabla` whose inventario_id is the part.
QSet<QString> idsDeLaParte(AppDatabase& db, const QString& tabla, const QString& parte) {
    QSet<QString> ids;
    // The table name is placed into the text with arg, and the part id is bound as a parameter. A
    // null id reads as the empty text.
    for (const FilaSql& f : db.consultar(QStringLiteral("SELECT id FROM %1 WHERE inventario_id = ?").arg(tabla), {parte})) {
        ids.insert(f.texto(u"id").value_or(QString()));
    }
    return ids;
}

// What ties queued rows to a part about to be deleted.
struct RelacionesDeParte {
    QString parte;
    // The ids of the part's rows in the technician-balance, movement, used-part and
    // written-off-part tables, read before anything is deleted.
    QSet<QString> saldos, movimientos, utilizados, bajas;

    // Matches a queued operation by its module. For the four tables that hold the part, the
    // operation matches if its record id is one of the part's rows or if its payload names the
    // part. Example: a queued movement whose record id is in movimientos matches even when its
    // payload cannot be parsed.
    bool relacionada(const SyncPendiente& p) const {
        const auto es = [&p](const ModuloApi& m) { return p.endpoint == m.endpoint && p.entidad == m.entidad; };
        const std::optional<Json> payload = json::parsear(p.payload);
        const bool legible = payload && payload->is_object();
        std::optional<QString> parteDelPayload;
        if (legible) {
            parteDelPayload = json::textoFormaDe(*payload, "inventario_id");
            if (!parteDelPayload) parteDelPayload = json::textoFormaDe(*payload, "inventarioId");
        }
        // An unreadable payload leaves parteDelPayload empty, so the comparison is false.
        const bool nombraLaParte = parteDelPayload == parte;
        if (es(modulos::asignacionesRepuesto)) return saldos.contains(p.registroId) || nombraLaParte;
        if (es(modulos::movimientosInventario)) return movimientos.contains(p.registroId) || nombraLaParte;
        if (es(modulos::repuestosUtilizados)) return utilizados.contains(p.registroId) || nombraLaParte;
        if (es(modulos::repuestosDadosDeBaja)) return bajas.contains(p.registroId) || nombraLaParte;
        // The remaining modules match only through a readable payload, including
        // inventariosTecnicos, which can also match on its record id.
        if (!legible) return false;
        if (es(modulos::inventariosTecnicos)) return nombraLaParte || saldos.contains(p.registroId);
        if (es(modulos::recepcionesBaja)) {
            // A reception is tied to the part through the write-off it names under baja_id.
            return nombraLaParte || bajas.contains(json::textoFormaDe(*payload, "baja_id").value_or(QString()));
        }
        if (es(modulos::ajustesStock)) return nombraLaParte;
        return false;
    }
};

}  // namespace

std::vector<InventarioModel> InventarioRepository::obtenerInventario() {
    std::vector<InventarioModel> r;
    for (const Inventario& fila : _db.seleccionar(_db.inventarios())) r.push_back(deFila(fila));
    return r;
}

QCoro::Task<std::vector<InventarioModel>> InventarioRepository::obtenerInventarioPorTramos(QPointer<QObject> dueno,
                                                                                         QPointer<AppDatabase> db) {
    return leerRegistrosPorTramos<InventarioModel>(dueno, db, QStringLiteral("SELECT * FROM inventarios"),
                                                   [db](const FilaSql& fila) { return deFila(db->inventarios().mapearFila(fila)); });
}

void InventarioRepository::guardarRepuesto(const InventarioModel& repuesto) {
    _db.insertar(_db.inventarios(), columnasDe(repuesto, repuesto.idEfectivo(), true, true));
}

void InventarioRepository::actualizarRepuesto(const InventarioModel& repuesto) {
    if (!repuesto.id) return;
    InventariosCompanion c = columnasDe(repuesto, *repuesto.id, false, false);
    // Clearing the id leaves only the descriptive columns to write; the row is found by the
    // condition.
    c.id = {};
    const auto& t = _db.inventarios();
    _db.actualizar(t, c, t.id().igual(*repuesto.id));
}

QCoro::Task<> InventarioRepository::sincronizarDesdeApi(QPointer<QObject> dueno, QPointer<AppDatabase> db,
                                                       std::vector<InventarioModel> registros, QSet<QString> conOperacion) {
    struct Guardas {
        QSet<QString> conOperacion;
        QSet<QString> conStock;
    };
    // The guard sets live in one shared object, so the batch-start callback can refresh what the
    // per-record callback reads.
    const auto guardas = std::make_shared<Guardas>();
    const auto lista = std::make_shared<const std::vector<InventarioModel>>(std::move(registros));
    LotesEscritura lotes;
    // Recomputed at the start of each batch: the caller's ids plus the ids now queued for the
    // inventory module, and the parts with a queued stock operation.
    lotes.alIniciarLote = [db, guardas, antes = std::move(conOperacion)] {
        guardas->conOperacion = antes;
        guardas->conOperacion.unite(SyncPendientesRepository(*db).registrosConPendientes(modulos::inventarios.endpoint,
                                                                                        modulos::inventarios.entidad));
        guardas->conStock = InventarioSyncRepository(*db).inventariosConStockPendiente();
    };
    lotes.escribir = [db, guardas, lista](std::size_t i) {
        const InventarioModel& m = (*lista)[i];
        const QString id = m.idEfectivo();
        // A record with no effective id, or with a queued operation, is skipped whole, so a local
        // edit waiting to be sent is not overwritten.
        if (id.isEmpty() || guardas->conOperacion.contains(id)) return;
        const auto& t = db->inventarios();
        // The local stock of a part with a queued stock operation stays; a part new here takes
        // the server's stock whatever is queued.
        const bool conStock = !guardas->conStock.contains(id) || !db->seleccionarUno(t, {.donde = t.id().igual(id)});
        // Example: part "5" is stored with stock 3 and has a queued stock change, while the server
        // says 10. conStock is false, so the row keeps 3. Part "6", not stored yet, takes 10.
        db->insertar(t, columnasDe(m, id, conStock, true), ModoInsercion::InsertarOActualizar);
    };
    auto escritura = escribirPorLotes(dueno, db, lista->size(), std::move(lotes));
    co_await std::move(escritura);
}

void InventarioRepository::eliminarRepuestoEnTransaccion(const QString& id) {
    const auto& t = _db.inventarios();
    // A missing part fails before any row or queue entry is touched.
    if (!_db.seleccionarUno(t, {.donde = t.id().igual(id)})) {
        throw ErrorEstado(QStringLiteral("El repuesto no existe en el inventario general."));
    }
    const RelacionesDeParte relaciones{.parte = id,
                                       .saldos = idsDeLaParte(_db, QStringLiteral("inventarios_tecnicos"), id),
                                       .movimientos = idsDeLaParte(_db, QStringLiteral("movimientos_inventario"), id),
                                       .utilizados = idsDeLaParte(_db, QStringLiteral("repuestos_utilizados"), id),
                                       .bajas = idsDeLaParte(_db, QStringLiteral("repuestos_dados_de_baja"), id)};
    SyncPendientesRepository cola(_db);
    std::vector<SyncPendiente> relacionadas;
    for (SyncPendiente& p : cola.obtenerPendientes()) {
        if (relaciones.relacionada(p)) relacionadas.push_back(std::move(p));
    }
    const SyncOperacionesEnCurso& enCurso = ContextoSincronizacion::de(_db).operacionesEnCurso();
    // Every related operation is checked before any is removed, so a refusal leaves the queue as
    // it was.
    for (const SyncPendiente& p : relacionadas) {
        if (enCurso.estaEnCurso(p.endpoint, p.entidad, p.registroId)) {
            throw ErrorEstado(QStringLiteral("No se puede eliminar el repuesto: tiene una sincronización en curso."));
        }
    }
    // Queue entries are removed first, then the dependent rows in the four tables, and the part's
    // own row last.
    for (const SyncPendiente& p : relacionadas) cola.eliminar(p.id);
    _db.eliminar(_db.inventariosTecnicos(), _db.inventariosTecnicos().inventarioId().igual(id));
    _db.eliminar(_db.movimientosInventario(), _db.movimientosInventario().inventarioId().igual(id));
    _db.eliminar(_db.repuestosUtilizados(), _db.repuestosUtilizados().inventarioId().igual(id));
    _db.eliminar(_db.repuestosDadosDeBaja(), _db.repuestosDadosDeBaja().inventarioId().igual(id));
    _db.eliminar(t, t.id().igual(id));
}

}  // namespace korvan
