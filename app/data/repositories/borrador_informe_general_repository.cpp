/*
 * Stores a service's general-report draft as text in one table, and its photos as blobs in a
 * second table keyed by service and photo id. The photo table is created on first use, so every
 * photo method calls _asegurarFotos before touching it. Draft text and photos are separate rows,
 * so removing a draft deletes the text and then each photo of the service. Photos not kept by a
 * call to eliminarFotosExcepto are dropped.
 */
#include "repositories/borrador_informe_general_repository.h"

#include "database/app_database.h"
#include "database/tablas/borradores_informes_generales.h"
#include "repositories/tabla_bajo_demanda.h"

namespace korvan {

// The composite primary key allows one row per photo id within each service; INSERT OR REPLACE in
// guardarFoto relies on it to overwrite a photo.
const QString BorradorInformeGeneralRepository::kSentenciaFotos = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS borradores_informes_fotos (servicio_id TEXT NOT NULL, foto_id TEXT NOT NULL, bytes BLOB NOT NULL, "
    "PRIMARY KEY (servicio_id, foto_id))");

// Upserts on servicio_id so each service has one draft, with its time stamp refreshed on every
// save in seconds since the epoch. An empty array is replaced by a non-null empty one, so an empty
// draft is bound as an empty value rather than as a null array.
void BorradorInformeGeneralRepository::guardar(const QString& servicioId, const QByteArray& datosUtf8) {
    // The bytes are bound as they are and read by SQLite as text of the database's encoding
    // (UTF-8), so the column holds TEXT like every other writer's.
    _db.ejecutarCambio(QStringLiteral("INSERT INTO borradores_informes_generales (servicio_id, datos, actualizado_en) "
                                      "VALUES (?, CAST(? AS TEXT), ?) ON CONFLICT(servicio_id) DO UPDATE SET "
                                      "datos = excluded.datos, actualizado_en = excluded.actualizado_en"),
                       {servicioId, datosUtf8.isEmpty() ? QByteArray("") : datosUtf8, FechaHora::ahora().segundosDesdeEpoca()},
                       {&_db.borradoresInformesGenerales()});
}

void BorradorInformeGeneralRepository::eliminar(const QString& servicioId) {
    // The text first: photos left behind by a stop in between belong to no draft and go with
    // the service's next draft write or restore.
    eliminarTexto(servicioId);
    // An empty keep-set deletes every photo of the service.
    eliminarFotosExcepto(servicioId, {});
}

void BorradorInformeGeneralRepository::eliminarTexto(const QString& servicioId) {
    const BorradoresInformesGeneralesTable& t = _db.borradoresInformesGenerales();
    _db.eliminar(t, t.servicioId().igual(servicioId));
}

std::optional<QString> BorradorInformeGeneralRepository::obtener(const QString& servicioId) {
    const BorradoresInformesGeneralesTable& t = _db.borradoresInformesGenerales();
    const std::optional<BorradoresInformesGenerale> fila = _db.seleccionarUno(t, {.donde = t.servicioId().igual(servicioId)});
    if (!fila) return std::nullopt;
    return fila->datos;
}

void BorradorInformeGeneralRepository::_asegurarFotos() { asegurarTablaBajoDemanda(_db, "borradores_informes_fotos", kSentenciaFotos); }

void BorradorInformeGeneralRepository::guardarFoto(const QString& servicioId, const QString& fotoId, const QByteArray& bytes) {
    _asegurarFotos();
    _db.ejecutarCambio(QStringLiteral("INSERT OR REPLACE INTO borradores_informes_fotos (servicio_id, foto_id, bytes) VALUES (?, ?, ?)"),
                       {servicioId, fotoId, bytes.isNull() ? QByteArray("") : bytes}, {});
}

std::optional<QByteArray> BorradorInformeGeneralRepository::foto(const QString& servicioId, const QString& fotoId) {
    _asegurarFotos();
    const std::vector<FilaSql> filas = _db.consultar(
        QStringLiteral("SELECT bytes FROM borradores_informes_fotos WHERE servicio_id = ? AND foto_id = ?"), {servicioId, fotoId});
    if (filas.empty()) return std::nullopt;
    // A row whose bytes read as null gives an empty array, so none means only that the photo id is
    // not stored.
    return filas.front().bytes(u"bytes").value_or(QByteArray());
}

QSet<QString> BorradorInformeGeneralRepository::idsFotos(const QString& servicioId) {
    _asegurarFotos();
    QSet<QString> ids;
    for (const FilaSql& f : _db.consultar(QStringLiteral("SELECT foto_id FROM borradores_informes_fotos WHERE servicio_id = ?"), {servicioId})) {
        ids.insert(f.texto(u"foto_id").value_or(QString()));
    }
    return ids;
}

void BorradorInformeGeneralRepository::eliminarFoto(const QString& servicioId, const QString& fotoId) {
    _asegurarFotos();
    _db.ejecutarCambio(QStringLiteral("DELETE FROM borradores_informes_fotos WHERE servicio_id = ? AND foto_id = ?"), {servicioId, fotoId}, {});
}

void BorradorInformeGeneralRepository::eliminarFotosExcepto(const QString& servicioId, const QSet<QString>& conservar) {
    _asegurarFotos();
    // The ids are gathered before any deletion, and each deletion is a separate statement.
    for (const QString& id : idsFotos(servicioId)) {
        if (!conservar.contains(id)) eliminarFoto(servicioId, id);
    }
}

}  // namespace korvan
