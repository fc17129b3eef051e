/*
 * Keeps the photo evidence of each handled instrument in table evidencias_fotograficas and queues
 * each local create or delete for the evidencias module, with a payload holding only the id. Local
 * changes pair the row write with encolarFoto inside a transaction.
 * sincronizarPorEquipoIntervenido makes the stored set match a given list: eliminarExcepto first
 * deletes what is not in it, then agregarSiFalta inserts what is missing, all inside one outer
 * transaction. guardarDescargadasDesdeApi overwrites rows from the server but skips, and logs, any
 * photo with queued operations or an operation in progress.
 */
#include "repositories/evidencia_fotografica_repository.h"

#include "cola/contexto_sincronizacion.h"
#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/evidencias_fotograficas.h"
#include "repositories/cola_offline.h"
#include "utils/diagnostico.h"
#include "utils/ids.h"

#include <QSet>

namespace korvan {

namespace {

void encolarFoto(AppDatabase& db, TipoOperacion operacion, const QString& id) {
    // The queued payload carries only the id, not the photo bytes.
    ColaOffline::encolar(db, modulos::evidencias, operacion, Json{{"id", json::utf8(id)}}, id);
}

bool fotoProtegida(AppDatabase& db, const QString& id) {
    // Either check protects the local copy: a queued row for the id, or an operation in progress
    // for the same endpoint, entity and id.
    return SyncPendientesRepository(db).tienePendienteDeRegistro(modulos::evidencias, id) ||
           ContextoSincronizacion::de(db).operacionesEnCurso().estaEnCurso(modulos::evidencias.endpoint,
                                                                            modulos::evidencias.entidad, id);
}

}  // namespace

std::vector<EvidenciaFotograficaModel> EvidenciaFotograficaRepository::obtenerPorEquipoIntervenido(const QString& equipoIntervenidoId) {
    const auto& t = _db.evidenciasFotograficas();
    return comoModelos<EvidenciaFotograficaModel>(_db.seleccionar(
        t, {.donde = t.equipoIntervenidoId().igual(equipoIntervenidoId), .orden = {Orden{QStringLiteral("rowid")}}}));
}

std::vector<EvidenciaFotograficaModel> EvidenciaFotograficaRepository::obtenerEvidencias() {
    return comoModelos<EvidenciaFotograficaModel>(
        _db.seleccionar(_db.evidenciasFotograficas(), {.orden = {Orden{QStringLiteral("rowid")}}}));
}

std::vector<QString> EvidenciaFotograficaRepository::idsPorEquipoIntervenido(const QString& equipoIntervenidoId) {
    std::vector<QString> ids;
    // Only the id column is read, so listing an instrument's photos does not load their blobs.
    for (const FilaSql& f : _db.consultar(QStringLiteral("SELECT id FROM evidencias_fotograficas WHERE equipo_intervenido_id = ? "
                                                         "ORDER BY rowid"),
                                          {equipoIntervenidoId})) {
        // A null id becomes an empty string in the list.
        ids.push_back(f.texto(u"id").value_or(QString()));
    }
    return ids;
}

QSet<QString> EvidenciaFotograficaRepository::existentes(const QSet<QString>& ids) {
    QSet<QString> hay;
    for (const QString& id : ids) {
        // One query per id. The result is the subset of `ids` that has a row, and an empty input
        // gives an empty set without querying.
        if (!_db.consultar(QStringLiteral("SELECT 1 AS x FROM evidencias_fotograficas WHERE id = ?"), {id}).empty()) hay.insert(id);
    }
    return hay;
}

std::optional<QByteArray> EvidenciaFotograficaRepository::bytesDe(const QString& id) {
    const std::vector<FilaSql> filas = _db.consultar(QStringLiteral("SELECT foto FROM evidencias_fotograficas WHERE id = ?"), {id});
    // nullopt means no row. A row whose foto is null gives an empty array instead, so the two
    // cases stay apart.
    if (filas.empty()) return std::nullopt;
    return filas.front().bytes(u"foto").value_or(QByteArray());
}

void EvidenciaFotograficaRepository::sincronizarPorEquipoIntervenido(const QString& equipoIntervenidoId,
                                                                     const std::vector<EvidenciaFotograficaModel>& fotos,
                                                                     const QString& intervencionId) {
    // Deletes run before inserts, so a photo that gets a new id in agregarSiFalta cannot be
    // deleted in the same pass. Example: stored a and b, given a, c and one without id. Then b is
    // deleted and queued, a stays, and c plus a new "ev" id are inserted and queued.
    _db.transaccion([&] {
        QSet<QString> conservadas;
        for (const EvidenciaFotograficaModel& f : fotos) {
            // Photos without id, or with an empty one, are not kept by id; they are added
            // afterwards as new photos.
            if (f.id && !f.id->isEmpty()) conservadas.insert(*f.id);
        }
        eliminarExcepto(equipoIntervenidoId, conservadas);
        for (const EvidenciaFotograficaModel& f : fotos) agregarSiFalta(equipoIntervenidoId, f, intervencionId);
    });
}

void EvidenciaFotograficaRepository::eliminarExcepto(const QString& equipoIntervenidoId, const QSet<QString>& conservar) {
    const auto& t = _db.evidenciasFotograficas();
    _db.transaccion([&] {
        for (const QString& id : idsPorEquipoIntervenido(equipoIntervenidoId)) {
            // Each other id of the instrument is deleted separately, so each gets its own queued
            // deletion.
            if (conservar.contains(id)) continue;
            _db.eliminar(t, t.id().igual(id));
            encolarFoto(_db, TipoOperacion::eliminar, id);
        }
    });
}

QString EvidenciaFotograficaRepository::agregarSiFalta(const QString& equipoIntervenidoId, const EvidenciaFotograficaModel& foto,
                                                     const QString& intervencionId) {
    const bool conId = foto.id && !foto.id->isEmpty();
    // An empty id is treated like none and replaced with a new "ev" identifier.
    const QString id = conId ? *foto.id : Ids::nuevo(QStringLiteral("ev"));
    // A given id that already has a row is returned as is: the stored photo is not overwritten and
    // nothing is queued.
    if (conId && !existentes({id}).isEmpty()) return id;
    _db.transaccion([&] {
        _db.insertar(_db.evidenciasFotograficas(), EvidenciasFotograficasCompanion{.id = id,
                                                                                  .equipoIntervenidoId = equipoIntervenidoId,
                                                                                  .intervencionId = intervencionId,
                                                                                  .foto = foto.foto,
                                                                                  .fecha = foto.fecha});
        encolarFoto(_db, TipoOperacion::crear, id);
    });
    return id;
}

void EvidenciaFotograficaRepository::eliminarPorEquipoIntervenido(const QString& equipoIntervenidoId) {
    const auto& t = _db.evidenciasFotograficas();
    _db.transaccion([&] {
        // The photos are read before the delete so their ids can still be queued after the rows
        // are gone.
        const std::vector<EvidenciaFotograficaModel> fotos = obtenerPorEquipoIntervenido(equipoIntervenidoId);
        _db.eliminar(t, t.equipoIntervenidoId().igual(equipoIntervenidoId));
        for (const EvidenciaFotograficaModel& f : fotos) encolarFoto(_db, TipoOperacion::eliminar, *f.id);
    });
}

std::vector<EvidenciaFotograficaModel> EvidenciaFotograficaRepository::guardarDescargadasDesdeApi(
    const QString& equipoIntervenidoId, const std::vector<EvidenciaFotograficaModel>& fotos) {
    for (const EvidenciaFotograficaModel& f : fotos) {
        // Downloaded photos without an id are skipped.
        if (!f.id || f.id->isEmpty()) continue;
        if (fotoProtegida(_db, *f.id)) {
            diagnostico::escribir(diagnostico::categoria::servicios(), QStringLiteral("EVIDENCIA: "),
                                  QStringLiteral("se conserva registro local protegido: ") + *f.id);
            continue;
        }
        // Unlike agregarSiFalta, which leaves an existing row alone, this replaces the row with
        // that id.
        _db.insertar(_db.evidenciasFotograficas(), EvidenciasFotograficasCompanion::desde(f), ModoInsercion::InsertarOActualizar);
    }
    // The result is every photo of the instrument as now stored, including protected local ones
    // and rows absent from the download, not only `fotos`.
    return obtenerPorEquipoIntervenido(equipoIntervenidoId);
}

}  // namespace korvan
