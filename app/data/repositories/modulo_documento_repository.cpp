/*
 * Stores JSON documents per module in modulo_documentos, keyed by module and id and marked as
 * local or remote, and ties local changes to the sync queue. guardarYEncolar writes a document and
 * its queue row in one transaction. reemplazarRemotos overwrites only documents without a queued
 * change, and reemplazarDesdeServidor runs the server request and that replacement while the sync
 * engine is suspended. recorrerDesde walks a module's rows after a rowid in slices, giving the
 * event loop a turn when a slice runs long. Query responses are cached under the module "consulta"
 * with the id "user:key".
 */
#include "repositories/modulo_documento_repository.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "database/tablas/sync_pendientes.h"
#include "repositories/tabla_bajo_demanda.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace korvan {

namespace {

// The module under which cached query responses are stored.
const QString kModuloConsulta = QStringLiteral("consulta");

// "crear", "liberar", "emitir" and "registrar" queue a create. Any other action, for example
// "editar", queues an update.
TipoOperacion operacionDeAccion(const QString& accion) {
    static const QStringList kCrean = {QStringLiteral("crear"), QStringLiteral("liberar"), QStringLiteral("emitir"),
                                       QStringLiteral("registrar")};
    return kCrean.contains(accion) ? TipoOperacion::crear : TipoOperacion::actualizar;
}

// Throws rather than skipping, so a single unreadable document fails the whole obtener or listar
// call.
Json documentoDe(const FilaSql& fila, const QString& modulo) {
    std::optional<Json> documento = json::parsear(fila.texto(u"datos").value_or(QString()));
    if (!documento || !documento->is_object()) {
        throw ErrorFormato(QStringLiteral("Un documento guardado del módulo %1 no es un objeto JSON.").arg(modulo));
    }
    return std::move(*documento);
}

}  // namespace

ModuloDocumentoRepository::ModuloDocumentoRepository(AppDatabase& db) : _db(db), _cola(db) {}

void ModuloDocumentoRepository::_asegurarTabla() {
    asegurarTablaBajoDemanda(_db, "modulo_documentos", AppDatabase::sentenciaModuloDocumentos());
}

// Serialized to UTF-8 text and stored through guardarTexto.
void ModuloDocumentoRepository::guardar(const QString& modulo, const QString& id, const Json& documento, bool local) {
    guardarTexto(modulo, id, QByteArray::fromStdString(json::textoUtf8(documento)), local);
}

void ModuloDocumentoRepository::guardarTexto(const QString& modulo, const QString& id, const QByteArray& documento,
                                             bool local) {
    _asegurarTabla();
    // The UTF-8 bytes go in as they are and are stored as text.
    _db.ejecutar(QStringLiteral("INSERT OR REPLACE INTO modulo_documentos (modulo, id, datos, actualizado_en, origen) "
                                "VALUES (?, ?, CAST(? AS TEXT), ?, ?)"),
                 {modulo, id, documento, FechaHora::ahora().aIso8601(),
                  local ? QStringLiteral("local") : QStringLiteral("remoto")});
}

// The document and the queue row are written in one transaction, so both are stored or neither is.
void ModuloDocumentoRepository::guardarYEncolar(const AccionModulo& accion) {
    _asegurarTabla();
    _db.transaccion([&] {
        guardar(accion.modulo, accion.registroId, accion.documento, true);
        // When payloadTexto is empty, an {accion, op_id, datos} object becomes the payload.
        // Otherwise the payload is left empty and the text is passed on.
        _cola.agregar({.endpoint = accion.endpoint,
                       .entidad = accion.modulo,
                       .operacion = operacionDeAccion(accion.accion),
                       .id = accion.operacionId,
                       .payload = accion.payloadTexto.isEmpty() ? Json{{"accion", json::utf8(accion.accion)},
                                                                       {"op_id", json::utf8(accion.operacionId)},
                                                                       {"datos", accion.datos}}
                                                                 : Json(),
                       .registroId = accion.registroId,
                       .payloadTexto = accion.payloadTexto});
    });
}

std::optional<Json> ModuloDocumentoRepository::obtener(const QString& modulo, const QString& id) {
    _asegurarTabla();
    const auto filas =
        _db.consultar(QStringLiteral("SELECT datos FROM modulo_documentos WHERE modulo = ? AND id = ?"), {modulo, id});
    if (filas.empty()) return std::nullopt;
    return documentoDe(filas.front(), modulo);
}

// For two documents with the same actualizado_en, the one stored later comes first.
std::vector<Json> ModuloDocumentoRepository::listar(const QString& modulo) {
    _asegurarTabla();
    std::vector<Json> documentos;
    for (const FilaSql& fila : _db.consultar(
             QStringLiteral("SELECT datos FROM modulo_documentos WHERE modulo = ? ORDER BY actualizado_en DESC, rowid DESC"), {modulo})) {
        documentos.push_back(documentoDe(fila, modulo));
    }
    return documentos;
}

void ModuloDocumentoRepository::eliminar(const QString& modulo, const QString& id) {
    _asegurarTabla();
    _db.ejecutar(QStringLiteral("DELETE FROM modulo_documentos WHERE modulo = ? AND id = ?"), {modulo, id});
}

// Documents without an id are skipped. Local documents missing from the server's list stay.
void ModuloDocumentoRepository::reemplazarRemotos(const std::vector<Json>& documentos, const QString& endpoint,
                                                  const QString& modulo) {
    _asegurarTabla();
    _db.transaccion([&] {
        for (const Json& documento : documentos) {
            const QString id = json::textoDe(documento, "id").value_or(QString());
            if (id.isEmpty()) continue;
            // A document with a queued change keeps its local copy until the change is sent.
            if (_cola.tienePendienteDeRegistro(endpoint, modulo, id)) continue;
            guardar(modulo, id, documento, false);
        }
    });
}

// Sequence: note the held count, suspend and wait, request, replace, close the suspension, then
// notify if the held count changed.
QCoro::Task<> ModuloDocumentoRepository::reemplazarDesdeServidor(QPointer<AppDatabase> db,
                                                                 std::function<QCoro::Task<std::vector<Json>>()> pedir,
                                                                 QString endpoint, QString modulo) {
    const Dueno<AppDatabase> base(db.data());
    ContextoSincronizacion& contexto = ContextoSincronizacion::de(base.objeto());
    // A count that differs at the end shows that something was held during the suspension, and
    // avisarEncolado is called for it.
    const int retenidasAntes = contexto.suspension().retenidas();
    auto retencion = contexto.suspension().suspenderYEsperar();
    // The request and the replacement start only after the suspension has been obtained.
    Suspension motorRetenido = co_await base(std::move(retencion));
    auto peticion = pedir();
    const std::vector<Json> documentos = co_await base(std::move(peticion));
    ModuloDocumentoRepository(base.objeto()).reemplazarRemotos(documentos, endpoint, modulo);
    motorRetenido.cerrar();
    if (contexto.suspension().retenidas() != retenidasAntes) contexto.avisarEncolado();
}

QCoro::Task<std::int64_t> ModuloDocumentoRepository::recorrerDesde(QPointer<QObject> dueno, QPointer<AppDatabase> db,
                                                                  QString modulo, QString expresion, std::int64_t desdeFila,
                                                                  std::int64_t porConsulta, FilasLeidas porTramo) {
    // Starting at desdeFila makes an empty walk return desdeFila unchanged.
    std::int64_t ultimaFila = desdeFila;
    if (!dueno || !db) throw TareaAbandonada();
    asegurarTablaBajoDemanda(*db, "modulo_documentos", AppDatabase::sentenciaModuloDocumentos());
    // "+modulo" keeps the planner off the (modulo, id) key, which would sort every later row of
    // the module for each statement: the rows are walked in rowid order from the slice's start.
    const QString sql = QStringLiteral("SELECT rowid, id, ") + expresion +
                        QStringLiteral(" FROM modulo_documentos WHERE +modulo = ? AND rowid > ? ORDER BY rowid LIMIT ?");
    QElapsedTimer reloj;
    reloj.start();
    while (true) {
        // Example: porConsulta 250 and desdeFila 0. A slice of 250 rows ending at rowid 812 makes
        // the next query ask for rowid > 812; a slice of 40 rows ends the walk.
        std::vector<FilaSql> filas = db->consultar(sql, {modulo, ultimaFila, porConsulta});
        const std::size_t leidas = filas.size();
        if (leidas > 0) {
            ultimaFila = std::get<std::int64_t>(filas.back().valores()[0]);
            porTramo(std::move(filas));
        }
        // A short slice means no rows remain. When the last slice is full, one more query is
        // needed, and it returns nothing.
        if (leidas < static_cast<std::size_t>(porConsulta)) break;
        // Yields only once the elapsed time reaches the download batch duration. The owner and the
        // database are checked again after the turn, since either may have been destroyed
        // meanwhile.
        if (reloj.elapsed() >= ContextoSincronizacion::de(*db).duracionLoteDescarga().count()) {
            auto turno = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(turno);
            if (!dueno || !db) throw TareaAbandonada();
            reloj.restart();
        }
    }
    co_return ultimaFila;
}

// Counts every queued row of the endpoint, whatever its error state.
std::int64_t ModuloDocumentoRepository::contarPendientes(const QString& endpoint) {
    const auto filas = _db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM sync_pendientes WHERE endpoint = ?"), {endpoint});
    return filas.front().entero(u"n").value_or(0);
}

// The result maps a record id to its error. When a record has several failed rows, the last in
// creado_en, id order wins, because insert replaces the earlier value.
QHash<QString, QString> ModuloDocumentoRepository::erroresPendientes(const QString& endpoint) {
    // Only the two columns: the rows' payloads (whole documents) are never read here.
    QHash<QString, QString> errores;
    for (const FilaSql& f : _db.consultar(QStringLiteral("SELECT registro_id, ultimo_error FROM sync_pendientes "
                                                         "WHERE endpoint = ? AND ultimo_error <> '' ORDER BY creado_en, id"),
                                          {endpoint})) {
        errores.insert(f.texto(u"registro_id").value_or(QString()), f.texto(u"ultimo_error").value_or(QString()));
    }
    return errores;
}

// Example: user "U1" and key "k" give "U1:k".
QString ModuloDocumentoRepository::idConsulta(const QString& usuarioId, const QString& clave) {
    return usuarioId + u':' + clave;
}

// Stored as remote, wrapped with the key, the response and the time it was saved.
void ModuloDocumentoRepository::guardarConsulta(const QString& usuarioId, const QString& clave, const Json& respuesta) {
    guardar(kModuloConsulta, idConsulta(usuarioId, clave),
            Json{{"id", json::utf8(clave)}, {"datos", respuesta}, {"guardado_en", json::utf8(FechaHora::ahora().aIso8601())}},
            false);
}

std::optional<Json> ModuloDocumentoRepository::obtenerConsulta(const QString& usuarioId, const QString& clave) {
    return obtener(kModuloConsulta, idConsulta(usuarioId, clave));
}

void ModuloDocumentoRepository::eliminarConsultas(const std::optional<QString>& salvoUsuario) {
    _asegurarTabla();
    if (!salvoUsuario) {
        _db.ejecutar(QStringLiteral("DELETE FROM modulo_documentos WHERE modulo = ?"), {kModuloConsulta});
        return;
    }
    // With an empty key the prefix is "U1:". Rows whose id does not start with it are deleted, so
    // "U1:k" stays and "U2:k" goes; the colon keeps "U10:k" from matching.
    const QString prefijo = idConsulta(*salvoUsuario, {});
    _db.ejecutar(QStringLiteral("DELETE FROM modulo_documentos WHERE modulo = ? AND substr(id, 1, length(?)) <> ?"),
                 {kModuloConsulta, prefijo, prefijo});
}

}  // namespace korvan
