/*
 * Implements the queue of pending operations over table sync_pendientes. Producers enqueue through
 * reemplazarPendientesDeRegistro(EnTransaccion) or agregar; both write through _insertar and then
 * give the context's send-now notice. The sender reads rows with obtenerPendientes or
 * watchPendientes and settles each send with eliminarSiNoHaCambiado or registrarError, which
 * compare the stored row with the copy read for sending inside one transaction. The columns
 * ultimo_intento and usuario_id are reached through plain SQL beside the typed table API. The
 * records in flight and the active queue user live in ContextoSincronizacion, looked up from the
 * database on each call.
 */
#include "repositories/sync_pendientes_repository.h"

#include "cola/contexto_sincronizacion.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/secretos.h"

#include <algorithm>
#include <array>

namespace korvan {

namespace {

const QString kCrear = QStringLiteral("CREAR");
const QString kActualizar = QStringLiteral("ACTUALIZAR");
const QString kEliminar = QStringLiteral("ELIMINAR");

// Sort rank of an operation's text. CREAR, ACTUALIZAR and ELIMINAR give the enum's underlying
// values 0, 1 and 2, from their declaration order. Unknown text gives 3, so such rows sort after
// every known operation of their record.
int rangoOperacion(const QString& operacion) {
    const std::optional<TipoOperacion> tipo = operacionDesdeTexto(operacion);
    return tipo ? static_cast<int>(*tipo) : 3;
}

// What shows that a "CREAR" of a record was offered to the server.
struct EvidenciaIntento {
    // The highest count among the merged rows, not their sum: two rows with 2 and 3 attempts give
    // 3.
    std::int64_t intentos = 0;
    std::optional<QString> ultimoError;
    std::optional<QString> ultimoIntento;

    // Any one trace is enough: an attempt count above zero, a stored error, or an attempt time.
    bool hay() const { return intentos > 0 || ultimoError || ultimoIntento; }
    void sumar(const SyncPendiente& p, std::optional<QString> intento) {
        intentos = std::max(intentos, p.intentos);
        if (p.ultimoError) ultimoError = p.ultimoError;
        // The later attempt time wins by text comparison. That matches time order for ISO 8601 UTC
        // strings of one format, like those registrarError writes.
        if (intento && (!ultimoIntento || *intento > *ultimoIntento)) ultimoIntento = std::move(intento);
    }
};

// Whether the row still holds what was read for sending.
bool mismoContenido(const SyncPendiente& a, const SyncPendiente& b) {
    // Compares the id of neither row, nor attempts, error or creation time. A row whose failed
    // attempt was counted meanwhile still matches; one rewritten with a new payload does not.
    return a.entidad == b.entidad && a.registroId == b.registroId && a.operacion == b.operacion &&
           a.endpoint == b.endpoint && a.payload == b.payload;
}

// The record key (endpoint, entity, record id) that merges, lookups and whole-record deletions all
// share.
Condicion delRegistro(const SyncPendientesTable& t, const QString& endpoint, const QString& entidad,
                      const QString& registroId) {
    return t.endpoint().igual(endpoint) && t.entidad().igual(entidad) && t.registroId().igual(registroId);
}

// A missing value becomes SQL NULL, which is how the active queue user is cleared.
ValorSql textoONulo(const std::optional<QString>& texto) { return texto ? ValorSql{*texto} : ValorSql{}; }

// Payload keys that name the author of an operation, in the order they are looked at.
constexpr std::array<std::string_view, 12> kClavesAutor = {
    "usuario_id", "usuarioId",  "usuarioCreacion", "usuario_creacion",   "creado_por", "solicitadoPorId",
    "solicitado_por_id", "tecnico_id", "tecnicoId", "tecnico_usuario_id", "emitido_por", "liberado_por"};

}  // namespace

// ---- enqueueing ----

QString textoOperacion(TipoOperacion operacion) {
    switch (operacion) {
    case TipoOperacion::crear:
        return kCrear;
    case TipoOperacion::actualizar:
        return kActualizar;
    case TipoOperacion::eliminar:
        return kEliminar;
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

// Exact, case-sensitive match: "crear" gives none.
std::optional<TipoOperacion> operacionDesdeTexto(const QString& texto) {
    if (texto == kCrear) return TipoOperacion::crear;
    if (texto == kActualizar) return TipoOperacion::actualizar;
    if (texto == kEliminar) return TipoOperacion::eliminar;
    return std::nullopt;
}

// Looked up on every call, so each repository over the same database shares one context.
ContextoSincronizacion& SyncPendientesRepository::_contexto() { return ContextoSincronizacion::de(_db); }

// The merge runs as read, delete, insert, then stamping of evidence. A caller outside a
// transaction gets each statement on its own.
void SyncPendientesRepository::reemplazarPendientesDeRegistroEnTransaccion(const OperacionCola& operacion) {
    const auto& t = _db.syncPendientes();
    OperacionCola nueva = operacion;
    EvidenciaIntento evidencia;
    std::optional<FechaHora> creadoEn;
    // In this branch creadoEn stays empty, so the row is stamped now. Evidence stays empty too, so
    // no attempt data is copied. Example: queue id Q1 becomes Q1_PENDIENTE_ followed by the
    // current microseconds.
    if (_contexto().operacionesEnCurso().estaEnCurso(operacion.endpoint, operacion.entidad, operacion.registroId)) {
        // The rows being sent stay as they are; this change travels after them.
        nueva.id = operacion.id + QStringLiteral("_PENDIENTE_") + QString::number(reloj::microsegundosActuales());
    } else {
        // The record's rows, oldest first; the plain-SQL columns tell whether a create was tried.
        std::optional<QString> idCrear;
        std::optional<FechaHora> creadaEn;
        // ORDER BY rowid makes the first CREAR met the one inserted earliest, whose id and time a
        // merge reuses.
        for (const FilaSql& fila :
             _db.consultar(QStringLiteral("SELECT * FROM sync_pendientes WHERE endpoint = ? AND entidad = ? AND "
                                          "registro_id = ? ORDER BY rowid"),
                           {operacion.endpoint, operacion.entidad, operacion.registroId})) {
            // The typed mapping gives the row's fields. The attempt time is read from the raw row,
            // because only plain SQL knows that column.
            const SyncPendiente p = t.mapearFila(fila);
            // Only CREAR rows feed the evidence and the reused id; queued ACTUALIZAR or ELIMINAR
            // rows are simply dropped below.
            if (p.operacion != kCrear) continue;
            if (!idCrear) {
                idCrear = p.id;
                creadaEn = p.creadoEn;
            }
            evidencia.sumar(p, fila.texto(u"ultimo_intento"));
        }
        if (idCrear) {
            // Returning here skips the insert and the send-now notice. Inside
            // reemplazarPendientesDeRegistro the deletion still commits.
            if (operacion.operacion == TipoOperacion::eliminar && !evidencia.hay()) {
                // Never offered to the server: the record simply never existed there.
                _db.eliminar(t, delRegistro(t, operacion.endpoint, operacion.entidad, operacion.registroId));
                return;
            }
            // An update of a record the server has not created yet is sent as its creation with
            // the new payload. Example: rows CREAR C1 and ACTUALIZAR A1, new ACTUALIZAR A2: one
            // CREAR under id C1 carrying A2's payload.
            if (operacion.operacion == TipoOperacion::actualizar) nueva.operacion = TipoOperacion::crear;
            // Covers a new CREAR and an ACTUALIZAR turned into one. An ELIMINAR with evidence
            // keeps its own given id.
            if (nueva.operacion == TipoOperacion::crear) {
                nueva.id = *idCrear;
                // Without the flag creadoEn stays empty and the merged row is stamped now, going
                // behind what was queued since.
                if (operacion.conservarLugarDeCreacion) creadoEn = creadaEn;
            }
        }
        // Every row of the record goes before the insert. That frees idCrear for reuse, since the
        // insert below is a plain one and fails on an existing id.
        _db.eliminar(t, delRegistro(t, operacion.endpoint, operacion.entidad, operacion.registroId));
    }
    // Insertar mode always takes the typed insert path in _insertar, even with payloadTexto set.
    _insertar(nueva, ModoInsercion::Insertar, creadoEn);
    // Evidence can only be non-empty from the else branch, and only when a CREAR row showed an
    // attempt.
    if (nueva.operacion == TipoOperacion::crear && evidencia.hay()) {
        // The create may already be on the server: the merged row keeps the proof, or a later
        // deletion would drop it here instead of deleting it there.
        _db.actualizar(t,
                       SyncPendientesCompanion{.intentos = evidencia.intentos, .ultimoError = evidencia.ultimoError},
                       t.id().igual(nueva.id));
        // The attempt time is written with raw SQL, since the companion only carries attempts and
        // error.
        if (evidencia.ultimoIntento) {
            _db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET ultimo_intento = ? WHERE id = ?"),
                         {*evidencia.ultimoIntento, nueva.id});
        }
    }
    // Given after the row is written, in the in-flight branch as well.
    _contexto().avisarEncolado();
}

void SyncPendientesRepository::reemplazarPendientesDeRegistro(const OperacionCola& operacion) {
    // One transaction, so the read, deletion and insert commit or roll back together.
    _db.transaccion([&] { reemplazarPendientesDeRegistroEnTransaccion(operacion); });
}

void SyncPendientesRepository::agregar(const OperacionCola& operacion) {
    // Upsert mode: a row with the same queue id is rewritten, and no other row of the record is
    // touched.
    _insertar(operacion, ModoInsercion::InsertarOActualizar);
    _contexto().avisarEncolado();
}

void SyncPendientesRepository::_insertar(const OperacionCola& operacion, ModoInsercion modo, std::optional<FechaHora> creadoEn) {
    // intentos and ultimo_error are left out: a new row takes the defaults, a rewritten one keeps
    // them. The triggers stamp the owner from the active queue user.
    if (!operacion.payloadTexto.isEmpty() && modo == ModoInsercion::InsertarOActualizar) {
        // A payload of megabytes goes in as its UTF-8 text with the active queue user already
        // written as its owner: the insert trigger would otherwise rewrite the whole row, payload
        // and all, right after it (a clash still re-stamps it through the update trigger).
        _db.ejecutarCambio(
            QStringLiteral("INSERT INTO sync_pendientes (id, entidad, registro_id, operacion, endpoint, payload, creado_en, usuario_id) "
                           "VALUES (?, ?, ?, ?, ?, CAST(? AS TEXT), ?, "
                           "(SELECT valor FROM korvan_contexto WHERE clave = 'usuario_activo')) "
                           "ON CONFLICT (id) DO UPDATE SET entidad = excluded.entidad, registro_id = excluded.registro_id, "
                           "operacion = excluded.operacion, endpoint = excluded.endpoint, payload = excluded.payload, "
                           "creado_en = excluded.creado_en"),
            {operacion.id, operacion.entidad, operacion.registroId, textoOperacion(operacion.operacion), operacion.endpoint,
             operacion.payloadTexto, creadoEn.value_or(FechaHora::ahora()).segundosDesdeEpoca()},
            {&_db.syncPendientes()});
        return;
    }
    // Typed path: the payload is serialized here from the Json map unless text was supplied, and a
    // missing creadoEn means now.
    _db.insertar(_db.syncPendientes(),
                 SyncPendientesCompanion::insert({.id = operacion.id,
                                                  .entidad = operacion.entidad,
                                                  .registroId = operacion.registroId,
                                                  .operacion = textoOperacion(operacion.operacion),
                                                  .endpoint = operacion.endpoint,
                                                  .payload = operacion.payloadTexto.isEmpty()
                                                                 ? json::texto(operacion.payload)
                                                                 : QString::fromUtf8(operacion.payloadTexto),
                                                  .creadoEn = creadoEn.value_or(FechaHora::ahora())}),
                 modo);
}

// ---- reading ----

bool SyncPendientesRepository::tienePendienteDeRegistro(const QString& endpoint, const QString& entidad,
                                                        const QString& registroId) {
    const auto& t = _db.syncPendientes();
    // An existence check: at most one row is fetched.
    return !_db.seleccionar(t, {.donde = delRegistro(t, endpoint, entidad, registroId), .limite = 1}).empty();
}

bool SyncPendientesRepository::tieneCreacionPendiente(const ModuloApi& modulo, const QString& registroId) {
    const auto& t = _db.syncPendientes();
    // Only a queued CREAR counts. An ACTUALIZAR or ELIMINAR alone means the server has the record.
    const Condicion donde = delRegistro(t, modulo.endpoint, modulo.entidad, registroId) &&
                            t.operacion().igual(textoOperacion(TipoOperacion::crear));
    return !_db.seleccionar(t, {.donde = donde, .limite = 1}).empty();
}

bool SyncPendientesRepository::tieneOtroPendienteDelRegistro(const SyncPendiente& fila) {
    const auto& t = _db.syncPendientes();
    // The row itself is excluded by queue id, so a sole row gives false.
    return !_db.seleccionar(t, {.donde = delRegistro(t, fila.endpoint, fila.entidad, fila.registroId) && t.id().distinto(fila.id),
                                .limite = 1})
                .empty();
}

QSet<QString> SyncPendientesRepository::registrosConPendientes(const QString& endpoint, const QString& entidad) {
    QSet<QString> ids;
    for (const FilaSql& fila : _db.consultar(
             QStringLiteral("SELECT registro_id FROM sync_pendientes WHERE endpoint = ? AND entidad = ?"), {endpoint, entidad})) {
        // Rows with a NULL registro_id are skipped, and the set drops duplicates of one record.
        if (auto id = fila.texto(u"registro_id")) ids.insert(std::move(*id));
    }
    return ids;
}

// Example within one second, rows fetched as a2 (A, ELIMINAR), b1 (B, CREAR), a1 (A, CREAR):
// groups A [a2, a1] then B [b1]; A sorted by rank gives a1, a2; result a1, a2, b1.
std::vector<SyncPendiente> SyncPendientesRepository::obtenerPendientes() {
    const auto& t = _db.syncPendientes();
    const std::vector<SyncPendiente> filas = _db.seleccionar(t, {.orden = {t.creadoEn().asc(), t.id().asc()}});

    std::vector<SyncPendiente> ordenadas;
    ordenadas.reserve(filas.size());
    // Each pass takes one run of rows sharing a creation second. Runs keep the ascending order of
    // the query.
    for (auto inicio = filas.begin(); inicio != filas.end();) {
        const std::int64_t segundo = inicio->creadoEn.segundosDesdeEpoca();
        // The run ends at the first row of another second. Because the fetch is sorted by
        // creadoEn, no row of that second appears later.
        const auto fin = std::find_if(inicio, filas.end(),
                                      [&](const SyncPendiente& p) { return p.creadoEn.segundosDesdeEpoca() != segundo; });
        // Rows of one second: one group per record, in the order of the group's first row.
        std::vector<std::vector<SyncPendiente>> grupos;
        // Maps a record key to its group's position, so rows of a record seen again join the group
        // already made.
        QHash<QString, std::size_t> indice;
        for (auto it = inicio; it != fin; ++it) {
            const QString clave = claveRegistro(it->endpoint, it->entidad, it->registroId);
            auto posicion = indice.constFind(clave);
            if (posicion == indice.constEnd()) {
                posicion = indice.insert(clave, grupos.size());
                grupos.emplace_back();
            }
            grupos[*posicion].push_back(*it);
        }
        for (auto& grupo : grupos) {
            // Operation rank first, then queue id. Queue ids are unique (the upsert conflicts on
            // id), so the order is total despite std::sort not being stable.
            std::sort(grupo.begin(), grupo.end(), [](const SyncPendiente& a, const SyncPendiente& b) {
                const int ra = rangoOperacion(a.operacion), rb = rangoOperacion(b.operacion);
                return ra != rb ? ra < rb : a.id < b.id;
            });
            ordenadas.insert(ordenadas.end(), grupo.begin(), grupo.end());
        }
        inicio = fin;
    }
    return ordenadas;
}

std::unique_ptr<ConsultaVigilada> SyncPendientesRepository::watchPendientes(
    std::function<void(const std::vector<SyncPendiente>&)> alRecibir, std::optional<QString> endpoint,
    std::function<void(std::exception_ptr)> alFallar) {
    const auto& t = _db.syncPendientes();
    Consulta consulta{.orden = {t.creadoEn().asc(), t.id().asc()}};
    // With no endpoint every row is watched.
    if (endpoint) consulta.donde = t.endpoint().igual(*endpoint);
    // The returned object is the handle of the watch; the callbacks are handed over to the
    // database.
    return _db.vigilar(t, std::move(consulta), std::move(alRecibir), std::move(alFallar));
}

void SyncPendientesRepository::eliminar(const QString& id) {
    const auto& t = _db.syncPendientes();
    // Deletes by id only, without the content check of eliminarSiNoHaCambiado.
    _db.eliminar(t, t.id().igual(id));
}

std::int64_t SyncPendientesRepository::eliminarDeRegistros(const QString& endpoint,
                                                          const std::vector<QString>& registroIds) {
    const auto& t = _db.syncPendientes();
    // In slices, so that no statement binds more values than SQLite allows.
    constexpr std::size_t kPorSentencia = 500;
    std::int64_t eliminadas = 0;
    for (std::size_t inicio = 0; inicio < registroIds.size(); inicio += kPorSentencia) {
        // std::min clamps the last slice to the end of the list.
        const auto fin = registroIds.begin() + static_cast<std::ptrdiff_t>(std::min(registroIds.size(), inicio + kPorSentencia));
        const std::vector<QString> tramo(registroIds.begin() + static_cast<std::ptrdiff_t>(inicio), fin);
        // The counts of all slices are summed.
        eliminadas += _db.eliminar(t, t.endpoint().igual(endpoint) && t.registroId().enLista(tramo));
    }
    return eliminadas;
}

QHash<QString, MetadatosPendiente> SyncPendientesRepository::metadatos() {
    QHash<QString, MetadatosPendiente> resultado;
    // Plain SQL, since both columns are outside the typed mapping.
    for (const FilaSql& fila : _db.consultar(QStringLiteral("SELECT id, usuario_id, ultimo_intento FROM sync_pendientes"))) {
        const std::optional<QString> intento = fila.texto(u"ultimo_intento");
        // A later row with the same key replaces an earlier one in the hash.
        resultado.insert(fila.texto(u"id").value_or(QString()),
                         {.ultimoIntento = intento ? FechaHora::parsear(*intento) : std::nullopt,
                          .usuarioId = fila.texto(u"usuario_id")});
    }
    return resultado;
}

// ---- outcome of a send ----

void SyncPendientesRepository::registrarError(const QString& id, const QString& mensaje, const SyncPendiente& leida) {
    const auto& t = _db.syncPendientes();
    // The read, the comparison and the write share one transaction, so the check holds for the row
    // that is updated.
    _db.transaccion([&] {
        const auto actual = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
        // A row merged meanwhile with a new payload, or already deleted, keeps its counters; the
        // error belongs to content no longer queued.
        if (!actual || !mismoContenido(*actual, leida)) return;
        // Stored errors are shown on the panel and written to the log: no secret may be in them.
        _db.actualizar(t,
                       SyncPendientesCompanion{.intentos = actual->intentos + 1,
                                               .ultimoError = std::optional<QString>(secretos::enmascarar(mensaje))},
                       t.id().igual(id));
        // The failure is caught inside the transaction, so the attempts and error above still
        // commit without the time.
        try {
            _db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET ultimo_intento = ? WHERE id = ?"),
                         {FechaHora::ahoraUtc().aIso8601(), id});
        } catch (const std::exception& e) {
            // Without the time the retry simply does not wait; the attempt itself is recorded.
            diagnostico::error(diagnostico::categoria::sync(), QStringLiteral("COLA: "), QStringLiteral("no se pudo guardar la hora del intento: "), e);
        }
    });
}

bool SyncPendientesRepository::eliminarSiNoHaCambiado(const SyncPendiente& leida) {
    const auto& t = _db.syncPendientes();
    // The transaction returns the lambda's result.
    return _db.transaccion([&] {
        const auto actual = _db.seleccionarUno(t, {.donde = t.id().igual(leida.id)});
        if (!actual || !mismoContenido(*actual, leida)) return false;
        // The deletion repeats the content conditions. True only when exactly one row went.
        return _db.eliminar(t, t.id().igual(leida.id) && t.entidad().igual(leida.entidad) &&
                                   t.registroId().igual(leida.registroId) && t.operacion().igual(leida.operacion) &&
                                   t.endpoint().igual(leida.endpoint) && t.payload().igual(leida.payload)) == 1;
    });
}

std::int64_t SyncPendientesRepository::rehabilitarBloqueadasPorErroresCorregidos() {
    // LIKE patterns where % matches any run of text; a row matching any one of them is cleared.
    const std::vector<QString> patrones = {
        QStringLiteral("CONFLICTO_PERMANENTE: La API devolvió una respuesta no válida%"),
        QStringLiteral("%ransaction%closed%"),
        QStringLiteral("%closed transaction%"),
        QStringLiteral("%%1%").arg(QLatin1String(ErrorFormato::kNombre)),
        QStringLiteral("%Request Entity Too Large%"),
        QStringLiteral("%(413)%"),
        QStringLiteral("PAYLOAD_DEMASIADO_GRANDE:%"),
        QStringLiteral("%Error de base de datos%"),
    };
    QStringList condiciones;
    std::vector<ValorSql> valores;
    // One placeholder per pattern, joined with OR; the patterns are bound as values.
    for (const QString& patron : patrones) {
        condiciones << QStringLiteral("ultimo_error LIKE ?");
        valores.emplace_back(patron);
    }
    // Returns the number of rows changed. The table argument names what the statement changes, as
    // in the other raw writes.
    return _db.ejecutarCambio(QStringLiteral("UPDATE sync_pendientes SET ultimo_error = NULL, intentos = 0 WHERE ") +
                                  condiciones.join(QStringLiteral(" OR ")),
                              valores, {&_db.syncPendientes()});
}

// ---- owners ----

std::vector<PendienteSinPropietario> SyncPendientesRepository::diagnosticarSinPropietario() {
    // Ownerless rows, oldest first. With none, the users table is never read.
    const auto huerfanas =
        _db.consultar(QStringLiteral("SELECT * FROM sync_pendientes WHERE usuario_id IS NULL ORDER BY creado_en, id"));
    if (huerfanas.empty()) return {};
    QSet<QString> usuarios;
    // Only ids in this set can be suggested as owners.
    for (const FilaSql& fila : _db.consultar(QStringLiteral("SELECT id FROM usuarios"))) {
        usuarios.insert(fila.texto(u"id").value_or(QString()));
    }
    std::vector<PendienteSinPropietario> resultado;
    resultado.reserve(huerfanas.size());
    for (const FilaSql& fila : huerfanas) {
        SyncPendiente item = _db.syncPendientes().mapearFila(fila);
        std::optional<QString> sugerido = inferirPropietario(item, usuarios);
        resultado.push_back({std::move(item), std::move(sugerido)});
    }
    return resultado;
}

std::int64_t SyncPendientesRepository::recuperarPropietariosIdentificables() {
    // The diagnosis is read before the transaction. The update repeats usuario_id IS NULL, so a
    // row given an owner in between is not overwritten.
    const auto diagnostico = diagnosticarSinPropietario();
    const std::int64_t recuperadas = _db.transaccion([&] {
        std::int64_t total = 0;
        for (const PendienteSinPropietario& p : diagnostico) {
            if (!p.propietarioSugerido) continue;
            // Rows without a suggestion are skipped; the affected counts are summed.
            total += _db.ejecutarCambio(
                QStringLiteral("UPDATE sync_pendientes SET usuario_id = ? WHERE id = ? AND usuario_id IS NULL"),
                {*p.propietarioSugerido, p.item.id}, {&_db.syncPendientes()});
        }
        return total;
    });
    // Written to the log even when nothing was recovered.
    diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("COLA: "), QString::number(recuperadas) +
                                                        QStringLiteral(" operaciones sin propietario recuperadas con su autor original."));
    return recuperadas;
}

std::optional<QString> SyncPendientesRepository::inferirPropietario(const SyncPendiente& fila,
                                                                    const QSet<QString>& usuariosConocidos) {
    // An unparsable or non-object payload names nobody.
    const std::optional<Json> payload = json::parsear(fila.payload);
    if (!payload || !payload->is_object()) return std::nullopt;
    std::vector<const Json*> fuentes = {&*payload};
    // The top level is searched first, then a "datos" object when present.
    if (const Json* datos = json::miembro(*payload, "datos"); datos && datos->is_object()) fuentes.push_back(datos);

    std::optional<QString> candidato;
    for (const Json* fuente : fuentes) {
        for (const std::string_view clave : kClavesAutor) {
            const std::optional<QString> valor = json::textoDe(*fuente, clave);
            if (!valor) continue;
            const QString id = valor->trimmed();
            // Blank values and ids that are not known users are ignored, so a stray key cannot
            // block an otherwise clear owner.
            if (id.isEmpty() || !usuariosConocidos.contains(id)) continue;
            // Example: usuario_id "u1" and datos.creado_por "u1" give u1; an extra tecnico_id "u2"
            // makes it none.
            if (candidato && *candidato != id) return std::nullopt;  // two authors: nobody is assumed
            candidato = id;
        }
    }
    return candidato;
}

// ---- active queue user ----

QCoro::Task<> SyncPendientesRepository::establecerUsuarioActivo(QPointer<AppDatabase> db, std::optional<QString> usuarioId) {
    // Checked before any suspension.
    if (!db) throw ErrorEstado(QStringLiteral("La base de datos local no está disponible."));
    // An empty id is treated as none and stored as NULL.
    if (usuarioId && usuarioId->isEmpty()) usuarioId.reset();
    // Guarded pointers let the checks after the await detect a database or context destroyed
    // meanwhile.
    const QPointer<ContextoSincronizacion> contexto = &ContextoSincronizacion::de(*db);
    Suspension suspension;
    // Without an installed hook nothing is awaited and the write follows at once.
    if (auto suspender = contexto->suspenderSincronizacion) {
        // Nothing may be sent while the owner changes: wait for the running pass first.
        QCoro::Task<Suspension> espera = suspender();
        // The Suspension lives until the coroutine ends, keeping sending paused through the write.
        suspension = co_await std::move(espera);
    }
    // The suspension ends whichever way this returns, also when the write fails.
    if (!db || !contexto) throw ErrorEstado(QStringLiteral("La base de datos local se cerró durante el cambio de usuario."));
    // Cleared before the write, so if the write throws the context holds no user rather than the
    // previous one.
    contexto->_usuarioActivo.reset();
    // Upsert of the single context row, which the owner subquery in _insertar reads.
    db->ejecutar(QStringLiteral("INSERT INTO korvan_contexto (clave, valor) VALUES ('usuario_activo', ?) "
                                "ON CONFLICT(clave) DO UPDATE SET valor = excluded.valor"),
                 {textoONulo(usuarioId)});
    // Set only once the write has succeeded.
    contexto->_usuarioActivo = usuarioId;
}

}  // namespace korvan
