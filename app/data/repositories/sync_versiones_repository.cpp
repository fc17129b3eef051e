/*
 * Remembers the server version numbers of "servicio" records seen during sync, in a map held by
 * ContextoSincronizacion and so shared by repositories over one database.
 * confirmarCopiaDelServidor persists a remembered number into korvan_versiones_remotas, and
 * versionBase reads the persisted value back. The table is created on the first call that needs
 * it.
 */
#include "repositories/sync_versiones_repository.h"

#include "database/app_database.h"
#include "repositories/tabla_bajo_demanda.h"
#include "cola/contexto_sincronizacion.h"

#include <QHash>

namespace korvan {

namespace {

const QString kEntidad = QStringLiteral("servicio");

// Example: id "42" gives the key "servicio::42".
QString clave(const QString& id) { return kEntidad + QStringLiteral("::") + id; }

// Any text toLongLong rejects, such as "7.5" or "abc", gives none.
std::optional<std::int64_t> enteroDeTexto(const QString& texto) {
    bool ok = false;
    const std::int64_t valor = texto.toLongLong(&ok);
    return ok ? std::optional(valor) : std::nullopt;
}

}  // namespace

void SyncVersionesRepository::recordar(const std::optional<QString>& id, const Json& version) {
    // A missing or empty id, or a null version, remembers nothing.
    if (!id || id->isEmpty() || version.is_null()) return;
    std::optional<std::int64_t> numero;
    if (version.is_number_integer()) {
        numero = version.get<std::int64_t>();
    } else {
        // Versions that are not JSON integers go through their text: "7" gives 7, while 7.5 gives
        // none.
        numero = enteroDeTexto(json::textoForma(version));
    }
    // Only positive numbers are kept, and a newer one replaces the old.
    if (numero && *numero > 0) _vistas().insert(clave(*id), *numero);
}

QHash<QString, std::int64_t>& SyncVersionesRepository::_vistas() {
    // The context pointer is fetched once and cached.
    if (!_contexto) _contexto = &ContextoSincronizacion::de(_db);
    return _contexto->versionesVistas();
}

void SyncVersionesRepository::confirmarCopiaDelServidor(const QString& id) {
    const auto& vistas = _vistas();
    const auto it = vistas.constFind(clave(id));
    // Nothing is persisted for a record whose version was never remembered.
    if (it == vistas.constEnd()) return;
    _asegurarTabla();
    // Upsert on (entidad, registro_id), so a later confirmation replaces the stored version.
    _db.ejecutar(QStringLiteral("INSERT INTO korvan_versiones_remotas (entidad, registro_id, version) VALUES (?, ?, ?) "
                                "ON CONFLICT(entidad, registro_id) DO UPDATE SET version = excluded.version"),
                 {kEntidad, id, *it});
}

std::optional<std::int64_t> SyncVersionesRepository::versionBase(const QString& id) {
    _asegurarTabla();
    const auto filas = _db.consultar(
        QStringLiteral("SELECT version FROM korvan_versiones_remotas WHERE entidad = ? AND registro_id = ?"), {kEntidad, id});
    if (filas.empty()) return std::nullopt;
    const ValorSql& valor = filas.front().valores().front();
    // An integer value is returned directly; any other value is read as text and parsed.
    if (const auto* entero = std::get_if<std::int64_t>(&valor)) return *entero;
    const std::optional<QString> texto = leerTexto(valor);
    return texto ? enteroDeTexto(*texto) : std::nullopt;
}

void SyncVersionesRepository::_asegurarTabla() {
    // The flag is per repository instance; CREATE TABLE IF NOT EXISTS keeps a repeated call
    // harmless.
    if (_tablaAsegurada) return;
    asegurarTablaBajoDemanda(_db, "korvan_versiones_remotas",
                             QStringLiteral("CREATE TABLE IF NOT EXISTS korvan_versiones_remotas (entidad TEXT NOT NULL, "
                                            "registro_id TEXT NOT NULL, version INTEGER NOT NULL, "
                                            "PRIMARY KEY (entidad, registro_id))"));
    _tablaAsegurada = true;
}

}  // namespace korvan
