#include "repositories/certificado_repository.h"

#include "database/app_database.h"
#include "database/valor_sql.h"
#include "utils/json.h"

namespace korvan {

namespace {

// Rows per statement of a slice; a slice runs statements until its time is up.
constexpr std::int64_t kFilasPorConsulta = 250;

// The listed fields as one JSON array (json_extract with one path per field: SQLite parses the
// document once per row), or null when the stored text is not JSON (json_extract would fail the
// whole statement on it).
const QString& expresionListado() {
    static const QString sql = [] {
        QString s = QStringLiteral("CASE WHEN json_valid(datos) THEN CAST(json_extract(datos");
        for (const std::string_view campo : CertificadoEmitidoModel::kCamposListado) {
            s += QStringLiteral(", '$.") + QString::fromLatin1(campo.data(), static_cast<qsizetype>(campo.size())) + u'\'';
        }
        return s + QStringLiteral(") AS BLOB) END");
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
    ModuloDocumentoRepository::FilasLeidas leer = [porTramo = std::move(porTramo)](std::vector<FilaSql> filas) {
        LecturaListadoCertificados tramo;
        tramo.filas.reserve(filas.size());
        for (const FilaSql& f : filas) {
            const std::vector<ValorSql>& v = f.valores();
            tramo.ultimaFila = std::get<std::int64_t>(v[0]);
            QString clave = leerTexto(v[1]).value_or(QString());
            const QByteArray* arreglo = std::get_if<QByteArray>(&v[2]);
            std::optional<CertificadoEmitidoModel::CamposListado> campos = arreglo ? camposDe(*arreglo) : std::nullopt;
            if (!campos) {
                tramo.noLegibles.push_back(std::move(clave));
                continue;
            }
            // The stored id and the document's own "id" are one text, held once.
            if ((*campos)[0] && *(*campos)[0] == clave) clave = *(*campos)[0];
            tramo.filas.push_back({tramo.ultimaFila, std::move(clave), CertificadoEmitidoModel::deListado(std::move(*campos))});
        }
        porTramo(std::move(tramo));
    };
    auto recorrido = ModuloDocumentoRepository::recorrerDesde(std::move(dueno), std::move(db), kModuloCertificado,
                                                              expresionListado(), desdeFila, kFilasPorConsulta, std::move(leer));
    const std::int64_t ultima = co_await std::move(recorrido);
    co_return ultima;
}

}  // namespace korvan
