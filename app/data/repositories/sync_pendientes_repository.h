#pragma once

// The queue of pending operations (table sync_pendientes): every local change that must reach
// the web API is written there beside its business row, in the same transaction. This
// repository is the only way into the table. It holds nothing but the database handle; the
// active queue user, the hooks, the send-now timer and the records in flight belong to the
// database's ContextoSincronizacion.

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/sync_pendientes.h"
#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class ContextoSincronizacion;

// What a queued operation does to its record. Text ("CREAR", "ACTUALIZAR", "ELIMINAR") only in
// the table and on the wire.
enum class TipoOperacion { crear, actualizar, eliminar };
QString textoOperacion(TipoOperacion operacion);
// None for any other text (a row written by other means).
std::optional<TipoOperacion> operacionDesdeTexto(const QString& texto);

// One operation to queue. `id` is the queue id the producer made; `payload` is the request map.
struct OperacionCola {
    QString endpoint;
    QString entidad;
    TipoOperacion operacion = TipoOperacion::crear;
    QString id;
    Json payload;
    QString registroId;
    // When the operation merges into a queued "CREAR" of its record, the merged row keeps that
    // creation's place in the send order (its `creadoEn`) instead of going behind what was queued
    // since: for records whose later rows of other records (a part's stock operations) need the
    // creation on the server first.
    bool conservarLugarDeCreacion = false;
    // When not empty: the payload already written as JSON text (UTF-8), off the event loop, for
    // a payload of megabytes; `payload` is then not read.
    QByteArray payloadTexto{};
};

// The two queue columns that only plain SQL knows.
struct MetadatosPendiente {
    std::optional<FechaHora> ultimoIntento;  // last failed send
    std::optional<QString> usuarioId;        // owner
};

struct PendienteSinPropietario {
    SyncPendiente item;
    std::optional<QString> propietarioSugerido;
};

class SyncPendientesRepository {
public:
    explicit SyncPendientesRepository(AppDatabase& db) : _db(db) {}

    // Enqueues with the merge rules of the record (endpoint, entity, record id) on the caller's
    // transaction (or statement by statement outside one), then gives the send-now notice:
    // - the record is being sent: its rows stay and the new row is added under
    //   id + "_PENDIENTE_" + microseconds;
    // - it has a "CREAR" and the new operation is "ELIMINAR": when no "CREAR" of it was ever
    //   attempted, all its rows go and nothing is queued (no notice); otherwise its rows are
    //   replaced by the deletion, so a record that may be on the server is deleted there too;
    // - it has a "CREAR" and the new operation is "CREAR" or "ACTUALIZAR": its rows are replaced
    //   by one "CREAR" with the new payload under the id of its oldest "CREAR" row; when a
    //   "CREAR" of it was attempted, the new row keeps that evidence (the most attempts, the last
    //   error, the latest attempt time), so a later deletion still reaches the server;
    // - otherwise its rows are replaced by the new row under the given id.
    // The new row is a plain insert stamped now (or, with `conservarLugarDeCreacion`, a merged
    // creation with the time of the oldest "CREAR" row); a queue id used by another record fails.
    void reemplazarPendientesDeRegistroEnTransaccion(const OperacionCola& operacion);
    // The same in a transaction of its own.
    void reemplazarPendientesDeRegistro(const OperacionCola& operacion);
    // Inserts the row, or rewrites the one with the same queue id (keeping its attempts, last
    // error and last attempt time); no merge. Then the send-now notice.
    void agregar(const OperacionCola& operacion);

    // True when the record has at least one queued row (a download keeps its local copy).
    bool tienePendienteDeRegistro(const QString& endpoint, const QString& entidad, const QString& registroId);
    bool tienePendienteDeRegistro(const ModuloApi& modulo, const QString& registroId) {
        return tienePendienteDeRegistro(modulo.endpoint, modulo.entidad, registroId);
    }
    // True when a "CREAR" of the record is queued: the server has not created it yet.
    bool tieneCreacionPendiente(const ModuloApi& modulo, const QString& registroId);
    // True when the record of `fila` has a queued row besides `fila` (a change queued while
    // `fila` was being sent).
    bool tieneOtroPendienteDelRegistro(const SyncPendiente& fila);
    // The record ids with at least one queued row of that endpoint and entity: the same guard
    // for a whole batch of downloaded records in one query.
    QSet<QString> registrosConPendientes(const QString& endpoint, const QString& entidad);
    // The whole queue in send order: by creation second; within one second grouped per record
    // (groups in order of their first row) and "CREAR", "ACTUALIZAR", "ELIMINAR", others; then id.
    std::vector<SyncPendiente> obtenerPendientes();
    // All rows (or those of one endpoint) by creation time and id, now and after every change of
    // the table made through the database.
    std::unique_ptr<ConsultaVigilada> watchPendientes(std::function<void(const std::vector<SyncPendiente>&)> alRecibir,
                                                      std::optional<QString> endpoint = std::nullopt,
                                                      std::function<void(std::exception_ptr)> alFallar = {});
    void eliminar(const QString& id);
    // Deletes every row of the endpoint whose record is one of `registroIds` (all entities and
    // owners); gives how many. For records that no longer exist on this device.
    std::int64_t eliminarDeRegistros(const QString& endpoint, const std::vector<QString>& registroIds);
    // queue id -> last attempt and owner.
    QHash<QString, MetadatosPendiente> metadatos();

    // Counts a failed send (attempts + 1, the error, the time of the attempt) only if the row
    // still holds what was read for sending; a row replaced or removed meanwhile is left alone.
    void registrarError(const QString& id, const QString& mensaje, const SyncPendiente& leida);
    // Deletes the sent row only if it still holds what was read; true when it was deleted.
    bool eliminarSiNoHaCambiado(const SyncPendiente& leida);
    // Clears the attempts and error of rows blocked by errors of kinds that are fixed now;
    // returns how many.
    std::int64_t rehabilitarBloqueadasPorErroresCorregidos();

    // Rows without owner, each with the owner its payload names, if any.
    std::vector<PendienteSinPropietario> diagnosticarSinPropietario();
    // Gives the suggested owner to every ownerless row that has one; returns how many.
    std::int64_t recuperarPropietariosIdentificables();

    // Changes the active queue user of the database's context (empty or none: no user). The
    // push engine is suspended (the context's suspenderSincronizacion, when installed) and its
    // running pass awaited first; the context row is written afterwards, synchronously, and
    // sending resumes, also when the write fails (the error then reaches the caller). A database
    // closed meanwhile is an ErrorEstado.
    static QCoro::Task<> establecerUsuarioActivo(QPointer<AppDatabase> db, std::optional<QString> usuarioId);
    // The owner named unambiguously by the payload among the known users; none otherwise.
    static std::optional<QString> inferirPropietario(const SyncPendiente& fila, const QSet<QString>& usuariosConocidos);

private:
    void _insertar(const OperacionCola& operacion, ModoInsercion modo, std::optional<FechaHora> creadoEn = std::nullopt);
    ContextoSincronizacion& _contexto();

    AppDatabase& _db;
};

}  // namespace korvan
