/*
 * Stores spare-part write-offs per service and keeps them in step with the server through the
 * offline queue. Saving a service's list upserts each record as pending and queues its operation,
 * all in one transaction. It then checks that the pending total of each technician and part fits
 * the technician's balance in inventarios_tecnicos, so a violation undoes the whole save. Imports
 * from the server skip records with queued work, received rows and unreadable data. Deletion
 * refuses received rows and queues an ELIMINAR.
 */
#include "repositories/repuesto_dado_de_baja_repository.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "database/tablas/repuestos_dados_de_baja.h"
#include "models/campos_api.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/errores.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace korvan {

namespace {

std::vector<RepuestoDadoDeBajaModel> modelosDe(const std::vector<RepuestosDadosDeBajaData>& filas) {
    std::vector<RepuestoDadoDeBajaModel> r;
    r.reserve(filas.size());
    for (const RepuestosDadosDeBajaData& f : filas) r.push_back(f.como<RepuestoDadoDeBajaModel>());
    return r;
}

// Rejects NaN, infinities, zero and negatives: 0.5 passes, 0 does not.
bool cantidadValida(double c) { return std::isfinite(c) && c > 0; }

// Gives each record's save operations a queue id fixed by the record id. For example "S1_P2_9"
// becomes "BAJA_SYNC_S1_P2_9"; deletions use a different prefix.
QString idQueue(const QString& id) { return QStringLiteral("BAJA_SYNC_") + id; }

// Checks that the pending write-offs of each pair stay within the technician's balance.
void validarReservasPendientes(AppDatabase& db, const std::vector<std::pair<QString, QString>>& pares) {
    const auto& b = db.repuestosDadosDeBaja();
    const auto& s = db.inventariosTecnicos();
    for (const auto& [tecnico, parte] : pares) {
        const auto pendientes = db.seleccionar(
            b, {.donde = b.tecnicoId().igual(tecnico) && b.inventarioId().igual(parte) && b.estado().igual(estado_baja::pendiente)});
        if (pendientes.empty()) continue;
        double suma = 0;
        for (const RepuestosDadosDeBajaData& p : pendientes) {
            // One unreadable stored quantity aborts the whole check rather than being skipped,
            // since it would make the pair's sum meaningless.
            if (!cantidadValida(p.cantidad)) {
                throw ErrorEstado(QStringLiteral("Hay una baja pendiente con cantidad inválida. Corríjala antes de guardar."));
            }
            suma += p.cantidad;
        }
        const auto saldo = db.seleccionarUno(s, {.donde = s.tecnicoId().igual(tecnico) && s.inventarioId().igual(parte)});
        // Example: pending quantities 2 and 3 against a balance of 4 sum to 5 and throw, while a
        // sum equal to the balance passes. A pair with pending rows but no balance row throws as
        // well.
        if (!std::isfinite(suma) || !saldo || !std::isfinite(saldo->cantidad) || suma > saldo->cantidad) {
            throw ErrorEstado(QStringLiteral("Las bajas pendientes de este repuesto superan el saldo asignado al técnico. Reciba "
                                             "las bajas en laboratorio o corrija las cantidades antes de guardar."));
        }
    }
}

}  // namespace

std::vector<RepuestoDadoDeBajaModel> RepuestoDadoDeBajaRepository::obtenerPorServicio(const QString& servicioId) {
    const auto& t = _db.repuestosDadosDeBaja();
    return modelosDe(_db.seleccionar(t, {.donde = t.servicioId().igual(servicioId), .orden = {t.fecha().asc()}}));
}

std::vector<RepuestoDadoDeBajaModel> RepuestoDadoDeBajaRepository::obtenerTodos() {
    const auto& t = _db.repuestosDadosDeBaja();
    return modelosDe(_db.seleccionar(t, {.orden = {t.fecha().desc()}}));
}

std::vector<RepuestoDadoDeBajaModel> RepuestoDadoDeBajaRepository::obtenerPendientesPorPersona(const QString& tecnicoId) {
    const auto& t = _db.repuestosDadosDeBaja();
    return modelosDe(_db.seleccionar(
        t, {.donde = t.tecnicoId().igual(tecnicoId) && t.estado().igual(estado_baja::pendiente), .orden = {t.fecha().asc()}}));
}

void RepuestoDadoDeBajaRepository::importarDesdeServidor(const std::vector<Json>& registros, const QString& servicioId) {
    const auto& t = _db.repuestosDadosDeBaja();
    SyncPendientesRepository cola(_db);
    _db.transaccion([&] {
        for (const Json& r : registros) {
            const QString id = json::textoFormaDe(r, "id").value_or(QString()).trimmed();
            // A blank or missing id, or any record with queued local work, is skipped before the
            // stored row is read, so unsent local edits survive the import.
            if (id.isEmpty() || cola.tienePendienteDeRegistro(modulos::repuestosDadosDeBaja, id)) continue;
            const auto local = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
            // A stored received row is final, so the server's copy never reopens or changes it.
            if (local && local->estado == estado_baja::recibido) continue;
            const auto fecha = FechaHora::parsear(json::textoFormaDe(r, "fecha").value_or(QString()));
            const auto cantidad = campos_api::decimal(json::textoFormaDe(r, "cantidad").value_or(QString()));
            const QString tecnico = campos_api::textoFormaDeAlguna(r, {"tecnicoId", "tecnico_id"}).value_or(QString());
            const QString parte = campos_api::textoFormaDeAlguna(r, {"inventarioId", "inventario_id"}).value_or(QString());
            // An unreadable date or quantity, a quantity not above zero, or a missing technician
            // or part drops the record without failing the rest of the import.
            if (!fecha || !cantidad || !cantidadValida(*cantidad) || tecnico.isEmpty() || parte.isEmpty()) continue;
            const RepuestoDadoDeBajaModel baja{
                .id = id,
                .servicioId = campos_api::textoFormaDeAlguna(r, {"servicioId", "servicio_id"}).value_or(servicioId),
                .tecnicoId = tecnico,
                .inventarioId = parte,
                .codigo = json::textoFormaDe(r, "codigo").value_or(QString()),
                .nombre = json::textoFormaDe(r, "nombre").value_or(QString()),
                .marca = json::textoFormaDe(r, "marca"),
                .unidad = json::textoFormaDe(r, "unidad").value_or(QString()),
                .cantidad = *cantidad,
                .motivo = json::textoFormaDe(r, "motivo").value_or(QString()),
                .fecha = *fecha,
                .estado = json::textoFormaDe(r, "estado").value_or(estado_baja::pendiente).toUpper()};
            // The whole row is rewritten by id, so a field the server omits is stored as empty or
            // null rather than keeping the local value.
            _db.insertar(t, RepuestosDadosDeBajaCompanion::desde(baja), ModoInsercion::InsertarOActualizar);
        }
    });
}

void RepuestoDadoDeBajaRepository::sincronizarPorServicio(const std::vector<RepuestoDadoDeBajaModel>& bajas,
                                                          const QString& servicioId) {
    const auto& t = _db.repuestosDadosDeBaja();
    SyncPendientesRepository cola(_db);
    _db.transaccion([&] {
        // delServicio holds the ids already stored under this service and decides CREAR versus
        // ACTUALIZAR. pares starts with the service's pending pairs so their balances are
        // rechecked even when the new list leaves them out.
        QSet<QString> delServicio;
        std::vector<std::pair<QString, QString>> pares;
        const auto agregarPar = [&pares](const QString& tecnico, const QString& parte) {
            const std::pair<QString, QString> par{tecnico, parte};
            // Each pair is added once, in first-seen order, so each balance is checked once.
            if (std::find(pares.begin(), pares.end(), par) == pares.end()) pares.push_back(par);
        };
        for (const RepuestosDadosDeBajaData& f : _db.seleccionar(t, {.donde = t.servicioId().igual(servicioId)})) {
            delServicio.insert(f.id);
            if (f.estado == estado_baja::pendiente) agregarPar(f.tecnicoId, f.inventarioId);
        }
        for (const RepuestoDadoDeBajaModel& b : bajas) {
            // A record with a missing or empty id gets servicioId_inventarioId_ followed by a
            // unique microsecond count, for example "S1_P2_123456".
            const QString id = b.id && !b.id->isEmpty()
                                   ? *b.id
                                   : servicioId + u'_' + b.inventarioId + u'_' + QString::number(reloj::microsegundosUnicos());
            // A received write-off is final, whichever service its stored row names.
            const auto guardada = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
            // The received check comes before validation, so even an invalid edit of a received
            // row is ignored rather than rejected.
            if (guardada && guardada->estado == estado_baja::recibido) continue;
            if (b.tecnicoId.trimmed().isEmpty() || b.inventarioId.trimmed().isEmpty() || !cantidadValida(b.cantidad)) {
                // Throwing inside the transaction discards every row and queue change this save
                // has already made.
                throw ErrorArgumento(QStringLiteral("El técnico, el repuesto y una cantidad válida son obligatorios."));
            }
            agregarPar(b.tecnicoId, b.inventarioId);
            RepuestoDadoDeBajaModel fila = b;
            fila.id = id;
            fila.estado = estado_baja::pendiente;
            _db.insertar(t, RepuestosDadosDeBajaCompanion::desde(fila), ModoInsercion::InsertarOActualizar);
            // The queued payload is built from the caller's record b with the chosen id, not from
            // fila with its forced pending state.
            cola.reemplazarPendientesDeRegistroEnTransaccion(
                {.endpoint = modulos::repuestosDadosDeBaja.endpoint,
                 .entidad = modulos::repuestosDadosDeBaja.entidad,
                 .operacion = delServicio.contains(id) ? TipoOperacion::actualizar : TipoOperacion::crear,
                 .id = idQueue(id),
                 .payload = b.payload(id),
                 .registroId = id});
        }
        // Validation runs after all inserts, so each sum includes this save's rows plus other
        // services' pending rows for the same pair.
        validarReservasPendientes(_db, pares);
    });
}

void RepuestoDadoDeBajaRepository::eliminar(const QString& id) {
    const auto& t = _db.repuestosDadosDeBaja();
    SyncPendientesRepository cola(_db);
    _db.transaccion([&] {
        const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
        // An unknown id returns without queuing anything. Otherwise the row is deleted and a
        // deletion carrying only the id is queued under BAJA_SYNC_ELIMINAR_ plus the id.
        if (!fila) return;
        if (fila->estado == estado_baja::recibido) throw Fallo(QStringLiteral("No se puede eliminar una baja que ya fue recibida."));
        _db.eliminar(t, t.id().igual(id));
        cola.reemplazarPendientesDeRegistroEnTransaccion({.endpoint = modulos::repuestosDadosDeBaja.endpoint,
                                                          .entidad = modulos::repuestosDadosDeBaja.entidad,
                                                          .operacion = TipoOperacion::eliminar,
                                                          .id = QStringLiteral("BAJA_SYNC_ELIMINAR_") + id,
                                                          .payload = Json{{"id", json::utf8(id)}},
                                                          .registroId = id});
    });
}

}  // namespace korvan
