#pragma once

// Server version numbers of technical services, for optimistic concurrency: a version seen in a
// server answer is remembered in memory (`recordar`, kept in the database's synchronisation
// context), becomes the stored base once the server's copy has been written into the local
// table (`confirmarCopiaDelServidor`), and a queued update tells the server which version it
// was based on (`versionBase`). The base lives in the
// plain-SQL table korvan_versiones_remotas, created on first use.

#include "utils/json.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

namespace korvan {

class AppDatabase;
class ContextoSincronizacion;

class SyncVersionesRepository {
public:
    explicit SyncVersionesRepository(AppDatabase& db) : _db(db) {}

    // Remembers the version of a service read from the API (its "id" and "version"). A missing
    // or empty id, and a version that is not a whole number above 0 (as a number or a text), are
    // ignored and keep what was remembered before.
    void recordar(const std::optional<QString>& id, const Json& version);
    // Makes the remembered version of the service its stored base; nothing when none is
    // remembered.
    void confirmarCopiaDelServidor(const QString& id);
    // The stored base version of the service, or none.
    std::optional<std::int64_t> versionBase(const QString& id);

private:
    void _asegurarTabla();
    QHash<QString, std::int64_t>& _vistas();

    AppDatabase& _db;
    bool _tablaAsegurada = false;  // this object has made sure of the table once
    // The database's synchronisation context, found once (a download remembers and confirms
    // thousands of versions in a row).
    QPointer<ContextoSincronizacion> _contexto;
};

}  // namespace korvan
