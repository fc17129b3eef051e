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

// rowid, the stored id, whether the text is JSON, then each listed field. A field is read only
// from a text that is JSON (json_extract fails the whole statement otherwise); SQLite parses the
// text once per row for all of them.
const QString& consultaListado() {
    static const QString sql = [] {
        QString s = QStringLiteral("SELECT rowid, id, json_valid(datos)");
        for (const std::string_view campo : CertificadoEmitidoModel::kCamposListado) {
            s += QStringLiteral(", CASE WHEN json_valid(datos) THEN json_extract(datos, '$.") +
                 QString::fromLatin1(campo.data(), static_cast<qsizetype>(campo.size())) + QStringLiteral("') END");
        }
        return s + QStringLiteral(" FROM modulo_documentos WHERE modulo = ? AND rowid > ? ORDER BY rowid LIMIT ?");
    }();
    return sql;
}

}  // namespace

CertificadoRepository::CertificadoRepository(AppDatabase& db) : _documentos(db) {}

QCoro::Task<LecturaListadoCertificados> CertificadoRepository::listarDesde(QPointer<QObject> dueno,
                                                                          QPointer<AppDatabase> db,
                                                                          std::int64_t desdeFila) {
    LecturaListadoCertificados lectura;
    lectura.ultimaFila = desdeFila;
    if (!dueno || !db) throw TareaAbandonada();
    asegurarTablaBajoDemanda(*db, "modulo_documentos", AppDatabase::sentenciaModuloDocumentos());
    QElapsedTimer reloj;
    reloj.start();
    while (true) {
        const std::vector<FilaSql> filas =
            db->consultar(consultaListado(), {kModuloCertificado, lectura.ultimaFila, kFilasPorConsulta});
        for (const FilaSql& f : filas) {
            const std::vector<ValorSql>& v = f.valores();
            lectura.ultimaFila = std::get<std::int64_t>(v[0]);
            const QString clave = leerTexto(v[1]).value_or(QString());
            if (!std::holds_alternative<std::int64_t>(v[2]) || std::get<std::int64_t>(v[2]) == 0) {
                lectura.noLegibles.push_back(clave);
                continue;
            }
            CertificadoEmitidoModel::CamposListado campos;
            for (std::size_t i = 0; i < campos.size(); ++i) campos[i] = leerTexto(v[3 + i]);
            lectura.filas.push_back({lectura.ultimaFila, clave, CertificadoEmitidoModel::deListado(std::move(campos))});
        }
        if (filas.size() < static_cast<std::size_t>(kFilasPorConsulta)) break;
        if (reloj.elapsed() >= ContextoSincronizacion::de(*db).duracionLoteDescarga().count()) {
            auto turno = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(turno);
            if (!dueno || !db) throw TareaAbandonada();
            reloj.restart();
        }
    }
    co_return lectura;
}

}  // namespace korvan
