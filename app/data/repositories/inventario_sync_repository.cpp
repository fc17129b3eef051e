/*
 * Finds which general-stock parts and which technician/part balances still have a queued stock
 * change in sync_pendientes, and writes the server's balances and movements around them. Both
 * queue readers take fields from each queued row's JSON payload through campoDePayload.
 * guardarAsignacionesDesdeApi reads the protected pairs and an index of the local balances before
 * the first write, and reads both again at the start of every batch run by escribirPorLotes, so a
 * row queued while the event loop turned is still protected. The protected pairs, the index and
 * the count of writes sit in one shared Estado that the coroutine and the batch lambdas all hold.
 * Movements are only ever added, with insert-or-ignore, so they need no protection.
 */
#include "repositories/inventario_sync_repository.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "database/tablas/movimientos_inventario.h"
#include "database/tablas/repuestos_dados_de_baja.h"
#include "database/tablas/sync_pendientes.h"
#include "repositories/escritura_por_lotes.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QHash>

#include <memory>

namespace korvan {

namespace {

// A text field of a queued payload: the first key, or the second when the first is absent or
// null; trimmed; an empty text and "null" count as absent.
std::optional<QString> campoDePayload(const Json& payload, std::string_view clave, std::string_view alterna) {
    // Example: for {"inventarioId": " P1 "} the first key gives nothing, the second gives " P1 ",
    // and trimming yields "P1". For {"inventario_id": "  "} trimming leaves an empty text, so the
    // result is none.
    std::optional<QString> t = json::textoFormaDe(payload, clave);
    if (!t) t = json::textoFormaDe(payload, alterna);
    if (!t) return std::nullopt;
    *t = t->trimmed();
    // A text value "null" is treated like an empty one, so it never becomes a part or technician
    // id.
    if (t->isEmpty() || *t == QStringLiteral("null")) return std::nullopt;
    return t;
}

// All queued rows whose endpoint is one of the given modules' endpoints, fetched with one IN
// query.
std::vector<SyncPendiente> filasDe(AppDatabase& db, std::initializer_list<const ModuloApi*> modulos) {
    std::vector<QString> endpoints;
    for (const ModuloApi* m : modulos) endpoints.push_back(m->endpoint);
    const auto& t = db.syncPendientes();
    return db.seleccionar(t, {.donde = t.endpoint().enLista(endpoints)});
}

// The local balances by pair: the id of each, and the pairs that have more than one.
struct IndiceSaldos {
    // Each pair key maps to the id of the last row read for it, because a later row of the same
    // pair overwrites the entry.
    QHash<QString, QString> idPorPar;
    // Pairs that were seen on more than one row.
    QSet<QString> duplicados;

    static IndiceSaldos leer(AppDatabase& db) {
        IndiceSaldos r;
        // A missing technician or part id is read as empty text, so a balance with no technician
        // gets the key "|P1".
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT id, tecnico_id, inventario_id FROM inventarios_tecnicos"))) {
            const QString par = InventarioSyncRepository::clavePar(f.texto(u"tecnico_id").value_or(QString()),
                                                                   f.texto(u"inventario_id").value_or(QString()));
            // The check comes before the insert, so the second row of a pair is what marks the
            // pair as a duplicate.
            if (r.idPorPar.contains(par)) r.duplicados.insert(par);
            r.idPorPar.insert(par, f.texto(u"id").value_or(QString()));
        }
        return r;
    }
};

// Raised when a pair that is about to be written has more than one local balance.
ErrorEstado saldoDuplicado(const InventarioTecnicoModel& s) {
    return ErrorEstado(QStringLiteral("Hay más de un saldo local del técnico %1 para el repuesto %2.")
                           .arg(s.tecnicoId, s.inventarioId));
}

}  // namespace

// Example: an inventarios.php row with payload "xyz" and record R1 adds "R1". An ajustar_stock row
// whose payload has no part adds nothing.
QSet<QString> InventarioSyncRepository::inventariosConStockPendiente() {
    QSet<QString> ids;
    for (const SyncPendiente& p : filasDe(_db, {&modulos::inventarios, &modulos::ajustesStock, &modulos::asignacionesRepuesto})) {
        // Only rows of the general-stock endpoint fall back to the payload's "id" or to the row's
        // record id.
        const bool general = p.endpoint == modulos::inventarios.endpoint;
        const std::optional<Json> payload = json::parsear(p.payload);
        if (!payload || !payload->is_object()) {
            if (general) ids.insert(p.registroId);
            continue;
        }
        if (const auto parte = campoDePayload(*payload, "inventario_id", "inventarioId")) {
            ids.insert(*parte);
        } else if (general) {
            // Unlike campoDePayload, the "id" text is taken as it is, with no trimming and no
            // check for empty.
            ids.insert(json::textoFormaDe(*payload, "id").value_or(p.registroId));
        }
    }
    return ids;
}

// Combines two sources of protected pairs: the pair each payload names, and the pair of every
// balance whose id is a queued row's record id.
QSet<QString> InventarioSyncRepository::paresConPendientes() {
    QSet<QString> pares;
    QSet<QString> registros;
    const auto& bajas = _db.repuestosDadosDeBaja();
    for (const SyncPendiente& p : filasDe(_db, {&modulos::inventariosTecnicos, &modulos::movimientosInventario,
                                                &modulos::asignacionesRepuesto, &modulos::recepcionesBaja,
                                                &modulos::repuestosDadosDeBaja})) {
        // registros only decides whether the second query runs. That query reads the queue again
        // by endpoint, so rows whose payload cannot be parsed still count there.
        registros.insert(p.registroId);
        const std::optional<Json> payload = json::parsear(p.payload);
        if (!payload || !payload->is_object()) continue;
        std::optional<QString> tecnico = campoDePayload(*payload, "tecnico_id", "tecnicoId");
        std::optional<QString> parte = campoDePayload(*payload, "inventario_id", "inventarioId");
        const std::optional<QString> baja = campoDePayload(*payload, "baja_id", "bajaId");
        // Example: a reception row with {"baja_id": "B7"} and no technician takes both ids from
        // write-off B7. If B7 is not stored, the row adds no pair.
        if ((!tecnico || !parte) && baja) {
            if (const auto fila = _db.seleccionarUno(bajas, {.donde = bajas.id().igual(*baja)})) {
                if (!tecnico) tecnico = fila->tecnicoId;
                if (!parte) parte = fila->inventarioId;
            }
        }
        // A pair is added only when both ids are known after the write-off lookup.
        if (tecnico && parte) pares.insert(clavePar(*tecnico, *parte));
    }
    // The balances whose id is the record of one of those rows.
    if (!registros.isEmpty()) {
        // The same five endpoints as the first loop are bound as parameters, one "?" each.
        std::vector<ValorSql> endpoints;
        QStringList marcas;
        for (const ModuloApi* m : {&modulos::inventariosTecnicos, &modulos::movimientosInventario, &modulos::asignacionesRepuesto,
                                   &modulos::recepcionesBaja, &modulos::repuestosDadosDeBaja}) {
            endpoints.emplace_back(m->endpoint);
            marcas << QStringLiteral("?");
        }
        for (const FilaSql& f : _db.consultar(QStringLiteral("SELECT tecnico_id, inventario_id FROM inventarios_tecnicos WHERE id IN "
                                                             "(SELECT registro_id FROM sync_pendientes WHERE endpoint IN (%1))")
                                                  .arg(marcas.join(u',')),
                                              endpoints)) {
            pares.insert(clavePar(f.texto(u"tecnico_id").value_or(QString()), f.texto(u"inventario_id").value_or(QString())));
        }
    }
    return pares;
}

// Returns the number of balances updated or inserted.
QCoro::Task<int> InventarioSyncRepository::guardarAsignacionesDesdeApi(QPointer<QObject> dueno, QPointer<AppDatabase> db,
                                                                       std::vector<InventarioTecnicoModel> saldos) {
    struct Estado {
        QSet<QString> protegidos;
        IndiceSaldos locales;
        int escritos = 0;
    };
    // The database is checked before the first dereference; without it the task is abandoned
    // before anything is read.
    if (!db) throw TareaAbandonada();
    const auto estado = std::make_shared<Estado>();
    // The list is moved into a shared const vector, so the write lambda can index it in every
    // batch without copying it.
    const auto lista = std::make_shared<const std::vector<InventarioTecnicoModel>>(std::move(saldos));
    // seEscribe captures estado, so it sees the protected set as refreshed at each batch.
    const auto seEscribe = [estado](const InventarioTecnicoModel& s) {
        return !s.tecnicoId.isEmpty() && !s.inventarioId.isEmpty() &&
               !estado->protegidos.contains(clavePar(s.tecnicoId, s.inventarioId));
    };
    // Before the first write: a pair the list would write that has two local balances stops it.
    estado->protegidos = InventarioSyncRepository(*db).paresConPendientes();
    // The logged count is the size before any batch, not after the later refreshes.
    const qsizetype protegidos = estado->protegidos.size();
    estado->locales = IndiceSaldos::leer(*db);
    // Throws before any write, so nothing is stored when a pair to be written has duplicates.
    // Skipped balances (incomplete or protected) do not trigger the check.
    for (const InventarioTecnicoModel& s : *lista) {
        if (seEscribe(s) && estado->locales.duplicados.contains(clavePar(s.tecnicoId, s.inventarioId))) throw saldoDuplicado(s);
    }
    LotesEscritura lotes;
    // Reread at each batch, so a pair queued, or a balance stored, while the event loop turned is
    // seen by the next batch.
    lotes.alIniciarLote = [db, estado] {
        estado->protegidos = InventarioSyncRepository(*db).paresConPendientes();
        estado->locales = IndiceSaldos::leer(*db);
    };
    lotes.escribir = [db, estado, lista, seEscribe](std::size_t i) {
        const InventarioTecnicoModel& s = (*lista)[i];
        if (!seEscribe(s)) return;
        const QString par = clavePar(s.tecnicoId, s.inventarioId);
        // Checked again because the index is reread for each batch and can gain a duplicate
        // between batches.
        if (estado->locales.duplicados.contains(par)) throw saldoDuplicado(s);
        const auto& t = db->inventariosTecnicos();
        // An existing pair is updated through its local id, which stays as it is. Only quantity,
        // date and remarks change.
        if (const auto local = estado->locales.idPorPar.constFind(par); local != estado->locales.idPorPar.constEnd()) {
            db->actualizar(t,
                           InventariosTecnicosCompanion{.cantidad = s.cantidad,
                                                        .fechaAsignacion = s.fechaAsignacion,
                                                        .observaciones = s.observaciones},
                           t.id().igual(*local));
        } else {
            // An empty server id is treated like an absent one, and the id is derived from the
            // pair.
            const QString id = s.id && !s.id->isEmpty() ? *s.id : InventarioTecnicoModel::idDelPar(s.tecnicoId, s.inventarioId);
            db->insertar(t, InventariosTecnicosCompanion::insert({.id = id,
                                                                  .inventarioId = s.inventarioId,
                                                                  .tecnicoId = s.tecnicoId,
                                                                  .cantidad = s.cantidad,
                                                                  .fechaAsignacion = s.fechaAsignacion,
                                                                  .observaciones = s.observaciones}));
            // Recording the new id makes a second server entry for the same pair in the same batch
            // update this row instead of inserting another.
            estado->locales.idPorPar.insert(par, id);
        }
        // Counts updates and inserts alike.
        ++estado->escritos;
    };
    auto escritura = escribirPorLotes(dueno, db, lista->size(), std::move(lotes));
    co_await std::move(escritura);
    diagnostico::escribir(diagnostico::categoria::inventario(), QStringLiteral("INVENTARIO TÉCNICO: "),
                          QStringLiteral("%1 saldos actualizados desde el servidor (%2 protegidos por pendientes).")
                              .arg(estado->escritos)
                              .arg(protegidos));
    co_return int(estado->escritos);
}

// Returns the number of movements actually added to the log.
QCoro::Task<int> InventarioSyncRepository::guardarMovimientosDesdeApi(QPointer<QObject> dueno, QPointer<AppDatabase> db,
                                                                      std::vector<MovimientoInventarioModel> movimientos) {
    const auto nuevos = std::make_shared<int>(0);
    const auto lista = std::make_shared<const std::vector<MovimientoInventarioModel>>(std::move(movimientos));
    LotesEscritura lotes;
    lotes.escribir = [db, nuevos, lista](std::size_t i) {
        const MovimientoInventarioModel& m = (*lista)[i];
        // A movement with no id or no part is skipped and not counted.
        if (m.id.isEmpty() || m.inventarioId.isEmpty()) return;
        *nuevos += static_cast<int>(
            db->insertar(db->movimientosInventario(), MovimientosInventarioCompanion::desde(m), ModoInsercion::InsertarOIgnorar));
    };
    auto escritura = escribirPorLotes(dueno, db, lista->size(), std::move(lotes));
    co_await std::move(escritura);
    diagnostico::escribir(diagnostico::categoria::inventario(), QStringLiteral("MOVIMIENTOS: "),
                          QStringLiteral("%1 movimientos nuevos desde el servidor.").arg(*nuevos));
    co_return int(*nuevos);
}

}  // namespace korvan
