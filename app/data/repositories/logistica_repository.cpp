/*
 * Reads logistics process documents from the shared modulo_documentos table, creating the table on
 * demand before each read. procesoDe parses a stored value as a JSON object. lecturaDe turns
 * (rowid, id, data) rows into FilaProceso entries and keeps the ids of those it cannot read.
 * listarDesde hands that conversion to ModuloDocumentoRepository::recorrerDesde, so slices reach
 * the caller as they are read. abiertoDe filters in SQL, so only the one matching document is
 * parsed.
 */
#include "repositories/logistica_repository.h"

#include "database/app_database.h"
#include "database/valor_sql.h"
#include "repositories/tabla_bajo_demanda.h"

namespace korvan {

namespace {

// The number of rows each query of listarDesde asks for.
constexpr std::int64_t kProcesosPorConsulta = 250;

// The document read from its stored bytes; none when it is not a JSON object.
std::optional<ProcesoLogisticaModel> procesoDe(const ValorSql& valor) {
    // Only a byte value is read. The queries CAST the data to BLOB so that a stored text arrives
    // as bytes; any other value, such as NULL, gives none.
    const QByteArray* texto = std::get_if<QByteArray>(&valor);
    if (!texto) return std::nullopt;
    std::optional<Json> documento = json::parsear(std::string_view(texto->constData(), static_cast<std::size_t>(texto->size())));
    if (!documento || !documento->is_object()) return std::nullopt;
    return ProcesoLogisticaModel::fromMap(std::move(*documento));
}

// Relies on the column order rowid, id, data. An unreadable document puts its id in noLegibles and
// is left out of filas.
LecturaProcesos lecturaDe(const std::vector<FilaSql>& filas) {
    LecturaProcesos tramo;
    tramo.filas.reserve(filas.size());
    for (const FilaSql& f : filas) {
        const std::vector<ValorSql>& v = f.valores();
        QString clave = leerTexto(v[1]).value_or(QString());
        std::optional<ProcesoLogisticaModel> modelo = procesoDe(v[2]);
        if (!modelo) {
            tramo.noLegibles.push_back(std::move(clave));
            continue;
        }
        tramo.filas.push_back({std::get<std::int64_t>(v[0]), std::move(clave), std::move(*modelo)});
    }
    return tramo;
}

}  // namespace

std::optional<ProcesoLogisticaModel> LogisticaRepository::abiertoDe(const QString& origenTipo, const QString& origenId) {
    // A document without "estado" reads as NULL there, and NULL IS NOT ? holds, so it counts as
    // open. ORDER BY rowid DESC LIMIT 1 picks the one stored last.
    asegurarTablaBajoDemanda(_db, "modulo_documentos", AppDatabase::sentenciaModuloDocumentos());
    // A text that is not JSON reads as null here (json_extract would fail the statement on it);
    // the values compare by their text form, as the model reads them.
    const auto filas = _db.consultar(
        QStringLiteral("SELECT rowid, id, CAST(datos AS BLOB) AS datos FROM ("
                       " SELECT rowid, id, datos, CASE WHEN json_valid(datos) THEN datos END AS j"
                       " FROM modulo_documentos WHERE modulo = ?)"
                       " WHERE CAST(json_extract(j, '$.origen_tipo') AS TEXT) = ?"
                       " AND CAST(json_extract(j, '$.origen_id') AS TEXT) = ?"
                       " AND CAST(json_extract(j, '$.estado') AS TEXT) IS NOT ?"
                       " ORDER BY rowid DESC LIMIT 1"),
        {kModuloLogistica, origenTipo, origenId, estado_logistica::finalizado});
    if (filas.empty()) return std::nullopt;
    // The data column is read by position, because the query gives rowid, id and data in that
    // order.
    return procesoDe(filas.front().valores()[2]);
}

// Unreadable documents are dropped here; the ids collected in noLegibles are not returned.
std::vector<ProcesoLogisticaModel> LogisticaRepository::listar() {
    asegurarTablaBajoDemanda(_db, "modulo_documentos", AppDatabase::sentenciaModuloDocumentos());
    const LecturaProcesos lectura =
        lecturaDe(_db.consultar(QStringLiteral("SELECT rowid, id, CAST(datos AS BLOB) FROM modulo_documentos "
                                               "WHERE modulo = ? ORDER BY rowid DESC"),
                                {kModuloLogistica}));
    std::vector<ProcesoLogisticaModel> r;
    r.reserve(lectura.filas.size());
    for (const FilaProceso& f : lectura.filas) r.push_back(f.modelo);
    return r;
}

QCoro::Task<std::int64_t> LogisticaRepository::listarDesde(QPointer<QObject> dueno, QPointer<AppDatabase> db,
                                                         std::int64_t desdeFila, TramoLeido porTramo) {
    // porTramo is moved into the lambda, which converts each raw slice before handing it on.
    ModuloDocumentoRepository::FilasLeidas leer = [porTramo = std::move(porTramo)](std::vector<FilaSql> filas) {
        porTramo(lecturaDe(filas));
    };
    auto recorrido = ModuloDocumentoRepository::recorrerDesde(std::move(dueno), std::move(db), kModuloLogistica,
                                                              QStringLiteral("CAST(datos AS BLOB)"), desdeFila,
                                                              kProcesosPorConsulta, std::move(leer));
    const std::int64_t ultima = co_await std::move(recorrido);
    co_return ultima;
}

std::int64_t LogisticaRepository::contar() {
    asegurarTablaBajoDemanda(_db, "modulo_documentos", AppDatabase::sentenciaModuloDocumentos());
    // COUNT(*) always yields one row, so front() has a row to read; a missing n reads as 0.
    return _db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM modulo_documentos WHERE modulo = ?"), {kModuloLogistica})
        .front()
        .entero(u"n")
        .value_or(0);
}

// Covers every document of the module, including unreadable ones; an id read as NULL becomes empty
// text.
QSet<QString> LogisticaRepository::ids() {
    asegurarTablaBajoDemanda(_db, "modulo_documentos", AppDatabase::sentenciaModuloDocumentos());
    QSet<QString> r;
    for (const FilaSql& f : _db.consultar(QStringLiteral("SELECT id FROM modulo_documentos WHERE modulo = ?"), {kModuloLogistica})) {
        r.insert(f.texto(u"id").value_or(QString()));
    }
    return r;
}

}  // namespace korvan
