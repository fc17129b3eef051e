#include "repositories/modulo_documento_repository.h"

#include "database/app_database.h"
#include "database/tablas/sync_pendientes.h"
#include "repositories/tabla_bajo_demanda.h"
#include "utils/errores.h"

namespace korvan {

namespace {

const QString kModuloConsulta = QStringLiteral("consulta");

TipoOperacion operacionDeAccion(const QString& accion) {
    static const QStringList kCrean = {QStringLiteral("crear"), QStringLiteral("liberar"), QStringLiteral("emitir"),
                                       QStringLiteral("registrar")};
    return kCrean.contains(accion) ? TipoOperacion::crear : TipoOperacion::actualizar;
}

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

void ModuloDocumentoRepository::guardarYEncolar(const AccionModulo& accion) {
    _asegurarTabla();
    _db.transaccion([&] {
        guardar(accion.modulo, accion.registroId, accion.documento, true);
        _cola.agregar({.endpoint = accion.endpoint,
                       .entidad = accion.modulo,
                       .operacion = operacionDeAccion(accion.accion),
                       .id = accion.operacionId,
                       .payload = Json{{"accion", json::utf8(accion.accion)},
                                       {"op_id", json::utf8(accion.operacionId)},
                                       {"datos", accion.datos}},
                       .registroId = accion.registroId});
    });
}

std::optional<Json> ModuloDocumentoRepository::obtener(const QString& modulo, const QString& id) {
    _asegurarTabla();
    const auto filas =
        _db.consultar(QStringLiteral("SELECT datos FROM modulo_documentos WHERE modulo = ? AND id = ?"), {modulo, id});
    if (filas.empty()) return std::nullopt;
    return documentoDe(filas.front(), modulo);
}

std::vector<Json> ModuloDocumentoRepository::listar(const QString& modulo) {
    _asegurarTabla();
    std::vector<Json> documentos;
    for (const FilaSql& fila : _db.consultar(
             QStringLiteral("SELECT datos FROM modulo_documentos WHERE modulo = ? ORDER BY actualizado_en DESC"), {modulo})) {
        documentos.push_back(documentoDe(fila, modulo));
    }
    return documentos;
}

void ModuloDocumentoRepository::eliminar(const QString& modulo, const QString& id) {
    _asegurarTabla();
    _db.ejecutar(QStringLiteral("DELETE FROM modulo_documentos WHERE modulo = ? AND id = ?"), {modulo, id});
}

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

std::int64_t ModuloDocumentoRepository::contarPendientes(const QString& endpoint) {
    const auto filas = _db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM sync_pendientes WHERE endpoint = ?"), {endpoint});
    return filas.front().entero(u"n").value_or(0);
}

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

void ModuloDocumentoRepository::guardarConsulta(const QString& clave, const Json& respuesta) {
    guardar(kModuloConsulta, clave,
            Json{{"id", json::utf8(clave)}, {"datos", respuesta}, {"guardado_en", json::utf8(FechaHora::ahora().aIso8601())}},
            false);
}

std::optional<Json> ModuloDocumentoRepository::obtenerConsulta(const QString& clave) { return obtener(kModuloConsulta, clave); }

}  // namespace korvan
