#include "repositories/certificado_repository.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "database/valor_sql.h"
#include "repositories/tabla_bajo_demanda.h"
#include "utils/errores.h"
#include "utils/json.h"
#include "utils/tareas.h"

#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace korvan {

namespace {

// Rows per statement of a slice; a slice runs statements until its time is up.
constexpr std::int64_t kFilasPorConsulta = 250;

// rowid, the stored id, and the listed fields as one JSON array (json_extract with one path per
// field: SQLite parses the document once per row), or null when the stored text is not JSON
// (json_extract would fail the whole statement on it).
const QString& consultaListado() {
    static const QString sql = [] {
        QString s = QStringLiteral("SELECT rowid, id, CASE WHEN json_valid(datos) THEN CAST(json_extract(datos");
        for (const std::string_view campo : CertificadoEmitidoModel::kCamposListado) {
            s += QStringLiteral(", '$.") + QString::fromLatin1(campo.data(), static_cast<qsizetype>(campo.size())) + u'\'';
        }
        // "+modulo" keeps the planner off the (modulo, id) key, which would sort every later row
        // of the module for each slice: the rows are walked in rowid order from the slice's start.
        return s + QStringLiteral(") AS BLOB) END FROM modulo_documentos WHERE +modulo = ? AND rowid > ? ORDER BY rowid LIMIT ?");
    }();
    return sql;
}

// The listed fields from the array of their JSON values: each one's text form, none for null.
std::optional<CertificadoEmitidoModel::CamposListado> camposDe(const QByteArray& arreglo) {
    const std::optional<Json> valores = json::parsear(std::string_view(arreglo.constData(), static_cast<std::size_t>(arreglo.size())));
    if (!valores || !valores->is_array() || valores->size() != CertificadoEmitidoModel::kCamposListado.size()) return std::nullopt;
    CertificadoEmitidoModel::CamposListado campos;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const Json& valor = (*valores)[i];
        if (!valor.is_null()) campos[i] = json::textoForma(valor);
    }
    return campos;
}

}  // namespace

CertificadoRepository::CertificadoRepository(AppDatabase& db) : _documentos(db) {}

QCoro::Task<std::int64_t> CertificadoRepository::listarDesde(QPointer<QObject> dueno, QPointer<AppDatabase> db,
                                                           std::int64_t desdeFila, TramoLeido porTramo) {
    std::int64_t ultimaFila = desdeFila;
    if (!dueno || !db) throw TareaAbandonada();
    asegurarTablaBajoDemanda(*db, "modulo_documentos", AppDatabase::sentenciaModuloDocumentos());
    QElapsedTimer reloj;
    reloj.start();
    while (true) {
        const std::vector<FilaSql> filas = db->consultar(consultaListado(), {kModuloCertificado, ultimaFila, kFilasPorConsulta});
        LecturaListadoCertificados tramo;
        tramo.filas.reserve(filas.size());
        for (const FilaSql& f : filas) {
            const std::vector<ValorSql>& v = f.valores();
            ultimaFila = std::get<std::int64_t>(v[0]);
            QString clave = leerTexto(v[1]).value_or(QString());
            const QByteArray* arreglo = std::get_if<QByteArray>(&v[2]);
            std::optional<CertificadoEmitidoModel::CamposListado> campos = arreglo ? camposDe(*arreglo) : std::nullopt;
            if (!campos) {
                tramo.noLegibles.push_back(std::move(clave));
                continue;
            }
            // The stored id and the document's own "id" are one text, held once.
            if ((*campos)[0] && *(*campos)[0] == clave) clave = *(*campos)[0];
            tramo.filas.push_back({ultimaFila, std::move(clave), CertificadoEmitidoModel::deListado(std::move(*campos))});
        }
        tramo.ultimaFila = ultimaFila;
        if (!tramo.filas.empty() || !tramo.noLegibles.empty()) porTramo(std::move(tramo));
        if (filas.size() < static_cast<std::size_t>(kFilasPorConsulta)) break;
        if (reloj.elapsed() >= ContextoSincronizacion::de(*db).duracionLoteDescarga().count()) {
            auto turno = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(turno);
            if (!dueno || !db) throw TareaAbandonada();
            reloj.restart();
        }
    }
    co_return ultimaFila;
}

}  // namespace korvan
