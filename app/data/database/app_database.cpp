/*
 * Keeps one SQLite connection for the thread that built the object, opening it at the first
 * statement: the file is created with owner-only permissions, given the schema (fresh, upgraded or
 * left newer), given its queue support and stamped with the current version. Typed reads and
 * writes build their SQL from the table bindings. Insert texts are cached under a key made of
 * table, mode and the bit set of written columns. Every data write goes through
 * `_escribirVinculando`, which reads the change count and announces the touched tables, at once
 * outside a transaction or into the innermost level's set inside one. Transactions form a stack of
 * levels (BEGIN IMMEDIATE, then savepoints s2, s3, …) whose tables and after-calls move down on
 * commit and are dropped on rollback.
 */
#include "database/app_database.h"

#include "database/actualizacion_esquema.h"

#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QStandardPaths>
#include <QStringList>

#include <sqlite3.h>

#include <bit>

namespace korvan {

namespace {

const QString kEtiqueta = QStringLiteral("BASE LOCAL: ");

// Empty when Qt finds no documents location; the constructor then leaves `_ruta` empty and the
// opening fails with "No se encontró la carpeta…".
QString carpetaDocumentos() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// "tabla" or "tabla" AS "alias".
QString origen(const TablaBase& tabla) {
    QString sql = identificadorCitado(tabla.nombreTabla());
    if (tabla.alias()) sql += QStringLiteral(" AS ") + identificadorCitado(*tabla.alias());
    return sql;
}

// Condition values are appended after any values already in `valores`, so the placeholders of the
// WHERE text come last in binding order too.
void agregarCondicion(QString& sql, std::vector<ValorSql>& valores, const std::optional<Condicion>& donde) {
    if (!donde) return;
    sql += QStringLiteral(" WHERE ") + donde->sql();
    valores.insert(valores.end(), donde->valores().begin(), donde->valores().end());
}

}  // namespace

// Only the path and the creating thread are recorded here; the file is touched by the first
// statement through `_conexion`.
AppDatabase::AppDatabase(QString carpeta, QObject* padre)
    : QObject(padre), EsquemaKorvan(this), _hilo(QThread::currentThreadId()) {
    if (carpeta.isEmpty()) carpeta = carpetaDocumentos();
    if (!carpeta.isEmpty()) _ruta = QDir(carpeta).filePath(QLatin1String(nombreArchivo));
}

AppDatabase::~AppDatabase() = default;

// ---- opening ----

ConexionSqlite& AppDatabase::_conexion() {
    // The connection takes no lock of its own (see ConexionSqlite): one thread uses it.
    if (QThread::currentThreadId() != _hilo) {
        throw ErrorEstado(QStringLiteral("La base local solo se puede usar desde el hilo que la abrió."));
    }
    // A failed opening is kept and rethrown on every later call, so the file is never opened a
    // second time in this process.
    if (_errorApertura) std::rethrow_exception(_errorApertura);
    if (!_db) _abrir();
    // Inside a transaction that SQLite has rolled back by itself, a statement would run (and
    // commit) on its own: refuse it, so the caller's transaction fails as a whole.
    if (!_cambiosPorNivel.empty() && !_db->enTransaccion()) _transaccionDeshecha();
    return *_db;
}

void AppDatabase::_abrir() {
    // Any failure below drops the connection and is remembered, so a half-created or half-upgraded
    // file is not used afterwards.
    try {
        const QFileInfo archivo(_ruta);
        // A user without a documents folder yet (a new account) gets one.
        if (_ruta.isEmpty() || !QDir().mkpath(archivo.absolutePath())) {
            throw Fallo(QStringLiteral("No se encontró la carpeta de documentos para la base local."));
        }
        // The file holds personal documents and signatures: it is born readable by its owner only.
        if (!archivo.exists()) {
            QFile nuevo(_ruta);
            // NewOnly makes the open fail if the file appeared since the check, so the owner-only
            // permissions are set only on a file this call creates.
            if (!nuevo.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                throw Fallo(QStringLiteral("No se pudo crear el archivo de la base local: %1").arg(nuevo.errorString()));
            }
        }
        _db = std::make_unique<ConexionSqlite>(_ruta);

        const auto filas = consultar(QStringLiteral("PRAGMA user_version"));
        // A NULL or unreadable value counts as 0, which sends the file down the fresh-schema path.
        const int version = static_cast<int>(leerEntero(filas.front().valores().front()).value_or(0));
        // Version 0 is taken as an empty file: every table is created from today's bindings and no
        // upgrade step runs.
        if (version == 0) {
            _crearEsquema();
        } else if (version > schemaVersion) {
            diagnostico::escribir(diagnostico::categoria::db(), kEtiqueta,
                                  QStringLiteral("el archivo tiene una versión de esquema más nueva que esta compilación; "
                                                 "se abre sin cambiar su versión."),
                                  {{QStringLiteral("VERSION"), QString::number(version)},
                                   {QStringLiteral("ESPERADA"), QString::number(schemaVersion)}});
        } else if (version < schemaVersion) {
            _actualizarEsquema(version);
        }
        // Runs on every opening, fresh, upgraded or newer, since each of its statements checks for
        // what exists before adding it.
        _crearSoporteCola();
        // Only a version below ours is stamped: a file written by a newer build keeps its own.
        if (version < schemaVersion) ejecutar(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
    } catch (...) {
        _db.reset();
        _errorApertura = std::current_exception();
        throw;
    }
}

void AppDatabase::_crearEsquema() {
    // The bound tables come first; `ubicaciones` then gets its `tipo` column, and the plain-SQL
    // documents table, absent from the bindings, comes last.
    for (const TablaBase* tabla : allSchemaEntities()) ejecutar(tabla->sentenciaCreacion());
    _asegurarTipoUbicacion();
    _crearTablaDocumentos();
}

void AppDatabase::_crearTablaDocumentos() { ejecutar(sentenciaModuloDocumentos()); }

QString AppDatabase::sentenciaModuloDocumentos() {
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS modulo_documentos (modulo TEXT NOT NULL, id TEXT NOT NULL, datos TEXT NOT NULL, "
        "actualizado_en TEXT NOT NULL, origen TEXT NOT NULL DEFAULT 'remoto', PRIMARY KEY (modulo, id))");
}

void AppDatabase::_actualizarEsquema(int desde) { ActualizacionEsquema(*this).ejecutar(desde); }

void AppDatabase::_crearSoporteCola() {
    // The queue triggers below read the active user from this key/value table under the key
    // 'usuario_activo'.
    ejecutar(QStringLiteral("CREATE TABLE IF NOT EXISTS korvan_contexto (clave TEXT NOT NULL PRIMARY KEY, valor TEXT)"));
    // The column set is read once, before either ALTER, so each missing column is added exactly
    // once per opening.
    const QSet<QString> columnas = _columnasDe(QStringLiteral("sync_pendientes"));
    if (!columnas.contains(QStringLiteral("usuario_id"))) {
        ejecutar(QStringLiteral("ALTER TABLE sync_pendientes ADD COLUMN usuario_id TEXT"));
    }
    if (!columnas.contains(QStringLiteral("ultimo_intento"))) {
        ejecutar(QStringLiteral("ALTER TABLE sync_pendientes ADD COLUMN ultimo_intento TEXT"));
    }
    // Fills the owner only on rows inserted without one; with no 'usuario_activo' row the subquery
    // gives NULL and the column stays NULL.
    ejecutar(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS trg_sync_pendientes_dueno AFTER INSERT ON sync_pendientes "
        "WHEN NEW.usuario_id IS NULL BEGIN UPDATE sync_pendientes SET usuario_id = "
        "(SELECT valor FROM korvan_contexto WHERE clave = 'usuario_activo') WHERE id = NEW.id; END"));
    // Unlike the insert trigger, any change of `payload` overwrites the owner with the active
    // user, whatever it was before.
    ejecutar(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS trg_sync_pendientes_dueno_upd AFTER UPDATE OF payload ON sync_pendientes "
        "BEGIN UPDATE sync_pendientes SET usuario_id = "
        "(SELECT valor FROM korvan_contexto WHERE clave = 'usuario_activo') WHERE id = NEW.id; END"));
    // The rows of one record are looked up on every write that queues it: without the index each
    // lookup reads the whole queue.
    ejecutar(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_sync_pendientes_registro ON sync_pendientes (endpoint, entidad, registro_id)"));
}

void AppDatabase::_asegurarTipoUbicacion() {
    if (!_columnasDe(QStringLiteral("ubicaciones")).contains(QStringLiteral("tipo"))) {
        // The NOT NULL column needs a default to be added to a table with rows; existing rows
        // receive 'EMPRESA'.
        ejecutar(QStringLiteral("ALTER TABLE ubicaciones ADD COLUMN tipo TEXT NOT NULL DEFAULT 'EMPRESA'"));
    }
}

QSet<QString> AppDatabase::_columnasDe(const QString& tabla) {
    QSet<QString> nombres;
    // A table that does not exist gives no rows and so an empty set.
    for (const FilaSql& fila : consultar(QStringLiteral("PRAGMA table_info(%1)").arg(identificadorCitado(tabla)))) {
        nombres.insert(fila.texto(u"name").value_or(QString()));
    }
    return nombres;
}

// ---- typed statements ----

std::vector<FilaSql> AppDatabase::_seleccionarFilas(const TablaBase& tabla, const Consulta& consulta) {
    QString sql = QStringLiteral("SELECT * FROM ") + origen(tabla);
    std::vector<ValorSql> valores;
    agregarCondicion(sql, valores, consulta.donde);
    if (!consulta.orden.empty()) {
        QStringList orden;
        for (const Orden& o : consulta.orden) orden << o.sql;
        sql += QStringLiteral(" ORDER BY ") + orden.join(QStringLiteral(", "));
    }
    // SQLite reads a negative LIMIT as no limit, so an offset alone still gets a LIMIT clause:
    // offset 20 without a limit binds -1 and then 20.
    if (consulta.limite || consulta.desplazamiento) {
        sql += QStringLiteral(" LIMIT ?");
        valores.emplace_back(consulta.limite.value_or(-1));
        if (consulta.desplazamiento) {
            sql += QStringLiteral(" OFFSET ?");
            valores.emplace_back(*consulta.desplazamiento);
        }
    }
    return consultar(sql, valores);
}

// Mixes both words of the column bit set into the hash of the description's address, then the
// mode; keys that compare equal always hash equal.
std::size_t AppDatabase::HashClaveInsercion::operator()(const ClaveInsercion& c) const noexcept {
    std::size_t h = std::hash<const void*>()(c.tabla);
    h ^= std::hash<std::uint64_t>()(c.columnas[0]) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::uint64_t>()(c.columnas[1]) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h ^ static_cast<std::size_t>(c.modo);
}

namespace {

// INSERT [OR IGNORE] INTO "t" ("a", "b") VALUES (?, ?), with ON CONFLICT ("key") DO UPDATE SET
// "a" = "excluded"."a", ... for an insert-or-update.
QString textoInsercion(const TablaBase& tabla, const std::vector<const QString*>& columnas, ModoInsercion modo) {
    // Insert-or-update uses a plain INSERT; its clash handling comes from the ON CONFLICT clause
    // added below.
    QString sql = modo == ModoInsercion::InsertarOIgnorar ? QStringLiteral("INSERT OR IGNORE INTO ")
                                                          : QStringLiteral("INSERT INTO ");
    sql += identificadorCitado(tabla.nombreTabla());
    // With no columns no upsert clause is added, even in update mode.
    if (columnas.empty()) return sql + QStringLiteral(" DEFAULT VALUES");
    QStringList nombres, marcas, asignaciones;
    for (const QString* columna : columnas) {
        const QString citado = identificadorCitado(*columna);
        nombres << citado;
        marcas << QStringLiteral("?");
        // Built for every mode but used only in insert-or-update.
        asignaciones << citado + QStringLiteral(" = \"excluded\".") + citado;
    }
    sql += QStringLiteral(" (%1) VALUES (%2)").arg(nombres.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
    if (modo == ModoInsercion::InsertarOActualizar) {
        // The conflict target is the table's single key column, which also appears among the SET
        // assignments.
        sql += QStringLiteral(" ON CONFLICT (%1) DO UPDATE SET %2")
                   .arg(identificadorCitado(tabla.descripcion().clave), asignaciones.join(QStringLiteral(", ")));
    }
    return sql;
}

std::size_t cuantasColumnas(const ColumnasEscritas& columnas) {
    // One placeholder per set bit: bits 0, 2 and 70 set give 3 values to bind.
    return static_cast<std::size_t>(std::popcount(columnas[0]) + std::popcount(columnas[1]));
}

}  // namespace

AppDatabase::SentenciaInsercion& AppDatabase::_sentenciaInsercion(const TablaBase& tabla, const MapaValores& valores,
                                                                  ModoInsercion modo) {
    // The text is kept per set of columns when the values come in declaration order (as every
    // record and companion gives them): the same set then always binds in the same order.
    ColumnasEscritas escritas{};
    const auto& columnas = tabla.descripcion().columnas;
    std::size_t siguiente = 0;
    for (const auto& [nombre, valor] : valores) {
        while (siguiente < columnas.size() && !mismoNombre(columnas[siguiente].nombre, nombre)) ++siguiente;
        if (siguiente >= columnas.size()) {
            // Out of declaration order (a hand-made map): a text of its own order, not kept.
            std::vector<const QString*> nombres;
            for (const auto& [columna, v] : valores) nombres.push_back(&columna);
            // The single loose slot is overwritten by the next out-of-order insert, so the
            // returned reference holds only until then.
            _insercionSuelta = {textoInsercion(tabla, nombres, modo), {}};
            return _insercionSuelta;
        }
        marcarColumna(escritas, siguiente);
        ++siguiente;
    }
    return _sentenciaDeColumnas(tabla, escritas, modo);
}

AppDatabase::SentenciaInsercion& AppDatabase::_sentenciaDeColumnas(const TablaBase& tabla, const ColumnasEscritas& columnas,
                                                                   ModoInsercion modo) {
    // The key takes the description's address, so two bindings sharing one description share their
    // cached texts.
    const ClaveInsercion clave{&tabla.descripcion(), modo, columnas};
    // A bulk write asks for the same statement row after row: the last one is at hand.
    if (_ultimaInsercion && _ultimaInsercion->first == clave) return _ultimaInsercion->second;
    auto it = _sqlInserciones.find(clave);
    if (it == _sqlInserciones.end()) {
        std::vector<const QString*> nombres;
        const auto& descritas = tabla.descripcion().columnas;
        for (std::size_t i = 0; i < descritas.size(); ++i) {
            // The set bits name declared columns in declaration order: index 70 is bit 6 of the
            // second word.
            if (columnas[i / 64] & (std::uint64_t{1} << (i % 64))) nombres.push_back(&descritas[i].nombre);
        }
        it = _sqlInserciones.emplace(clave, SentenciaInsercion{textoInsercion(tabla, nombres, modo), {}}).first;
    }
    _ultimaInsercion = &*it;  // the map's entries stay where they are as it grows
    return it->second;
}

std::int64_t AppDatabase::_insertar(const TablaBase& tabla, const MapaValores& valores, ModoInsercion modo) {
    SentenciaInsercion& sentencia = _sentenciaInsercion(tabla, valores, modo);
    // The map's values bind first, in map order, matching the column order of the text.
    return _escribir(sentencia.sql, &valores, {}, {&tabla.nombreTabla(), 1}, &sentencia.preparada);
}

std::int64_t AppDatabase::_insertarColumnas(const TablaBase& tabla, const ColumnasEscritas& columnas, ModoInsercion modo,
                                            Vinculador vincular, const void* valores) {
    SentenciaInsercion& sentencia = _sentenciaDeColumnas(tabla, columnas, modo);
    // The binder is told how many values to bind; it equals the number of placeholders in the
    // cached text.
    const std::size_t cantidad = cuantasColumnas(columnas);
    return _escribirVinculando(
        sentencia.sql, &sentencia.preparada, [&](SentenciaSqlite& s) { vincular(s, valores, cantidad); }, {&tabla.nombreTabla(), 1});
}

std::int64_t AppDatabase::_actualizar(const TablaBase& tabla, const MapaValores& valores, const std::optional<Condicion>& donde) {
    // An empty map would leave "SET" with nothing after it; it is refused before any SQL is built.
    if (valores.empty()) {
        throw ErrorArgumento(QStringLiteral("No hay valores para actualizar en %1.").arg(tabla.nombreTabla()));
    }
    QStringList asignaciones;
    for (const auto& [columna, valor] : valores) asignaciones << identificadorCitado(columna) + QStringLiteral(" = ?");
    QString sql = QStringLiteral("UPDATE ") + origen(tabla) + QStringLiteral(" SET ") + asignaciones.join(QStringLiteral(", "));
    std::vector<ValorSql> condicion;
    agregarCondicion(sql, condicion, donde);
    // The map's values fill the SET placeholders first, then `condicion` fills those of the WHERE.
    return _escribir(sql, &valores, condicion, {&tabla.nombreTabla(), 1});
}

std::int64_t AppDatabase::eliminar(const TablaBase& tabla, const std::optional<Condicion>& donde) {
    QString sql = QStringLiteral("DELETE FROM ") + origen(tabla);
    std::vector<ValorSql> valores;
    agregarCondicion(sql, valores, donde);
    return _escribir(sql, nullptr, valores, {&tabla.nombreTabla(), 1});
}

void AppDatabase::_demasiadasFilas(std::size_t cantidad) {
    throw ErrorEstado(QStringLiteral("Se esperaba como máximo una fila y la consulta devolvió %1.").arg(cantidad));
}

// ---- plain SQL ----

void AppDatabase::ejecutar(const QString& sql, const std::vector<ValorSql>& valores) {
    // Steps through every row and discards it; nothing is announced, so watched queries are not
    // refreshed.
    SentenciaSqlite sentencia = _conexion().preparar(sql);
    sentencia.vincular(valores);
    while (sentencia.paso()) {
    }
}

std::vector<FilaSql> AppDatabase::consultar(const QString& sql, const std::vector<ValorSql>& valores) {
    SentenciaSqlite sentencia = _conexion().preparar(sql);
    sentencia.vincular(valores);
    return sentencia.todas();
}

std::int64_t AppDatabase::recorrer(const QString& sql, const std::vector<ValorSql>& valores,
                                  const std::function<void(const SentenciaSqlite&)>& alLeer) {
    SentenciaSqlite sentencia = _conexion().preparar(sql);
    sentencia.vincular(valores);
    std::int64_t filas = 0;
    while (sentencia.paso()) {
        alLeer(sentencia);
        ++filas;
    }
    return filas;
}

std::int64_t AppDatabase::ejecutarCambio(const QString& sql, const std::vector<ValorSql>& valores,
                                         const std::vector<const TablaBase*>& tablas) {
    std::vector<QString> nombres;
    nombres.reserve(tablas.size());
    // The names are copied because the announcement takes a span of strings, not of tables.
    for (const TablaBase* t : tablas) nombres.push_back(t->nombreTabla());
    return _escribir(sql, nullptr, valores, nombres);
}

std::int64_t AppDatabase::_escribir(const QString& sql, const MapaValores* columnas, const std::vector<ValorSql>& valores,
                                    std::span<const QString> tablas, std::weak_ptr<SentenciaSqlite::Preparada>* recordada) {
    return _escribirVinculando(
        sql, recordada,
        [&](SentenciaSqlite& sentencia) {
            if (columnas) {
                sentencia.vincular(*columnas, valores);
            } else {
                sentencia.vincular(valores);
            }
        },
        tablas);
}

template <class Vincular>
std::int64_t AppDatabase::_escribirVinculando(const QString& sql, std::weak_ptr<SentenciaSqlite::Preparada>* recordada,
                                              Vincular vincular, std::span<const QString> tablas) {
    // Taken before preparing, so the thread check and the rolled-back-transaction check run ahead
    // of every write.
    ConexionSqlite& conexion = _conexion();
    {
        SentenciaSqlite sentencia = recordada ? conexion.preparar(sql, *recordada) : conexion.preparar(sql);
        vincular(sentencia);
        while (sentencia.paso()) {
        }
    }
    const std::int64_t cambios = conexion.cambios();
    // A write that changed no rows announces nothing and does not call the write probe.
    if (cambios > 0) {
        _anunciar(tablas);
        // Called after the announcement; inside a transaction that is before the commit.
        if (_sondaEscritura) {
            for (const QString& tabla : tablas) _sondaEscritura(tabla);
        }
    }
    return cambios;
}

void AppDatabase::_anunciar(std::span<const QString> tablas) {
    if (tablas.empty()) return;
    if (_cambiosPorNivel.empty()) {
        // Outside a transaction the signal goes out at once, one per write.
        Q_EMIT tablasCambiadas(QSet<QString>(tablas.begin(), tablas.end()));
        return;
    }
    // A run of writes to one table (a bulk insert) records it once.
    if (tablas.size() == 1 && tablas.front() == _ultimaAnunciada) return;
    for (const QString& tabla : tablas) _cambiosPorNivel.back().insert(tabla);
    // A write to several tables clears it, so the next single-table write records its table again.
    _ultimaAnunciada = tablas.size() == 1 ? tablas.front() : QString();
}

// ---- transactions ----

void AppDatabase::_transaccionDeshecha() {
    throw ErrorBaseDatos(SQLITE_ABORT_ROLLBACK,
                         QStringLiteral("SQLite deshizo toda la transacción después de un error; ninguna de sus escrituras "
                                        "se guardó."));
}

int AppDatabase::_iniciarTransaccion() {
    // The level is the depth after opening: the first takes the write lock at once with BEGIN
    // IMMEDIATE; later ones are savepoints named by their depth (s2, s3, …), so commit and
    // rollback can rebuild the name from `nivel`.
    const int nivel = static_cast<int>(_cambiosPorNivel.size()) + 1;
    ejecutar(nivel == 1 ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT s%1").arg(nivel));
    // Pushed only after the statement succeeds; a failed BEGIN leaves both stacks as they were,
    // and `transaccion` has no level to revert.
    _cambiosPorNivel.emplace_back();
    _trasTransaccionPorNivel.emplace_back();
    _ultimaAnunciada.clear();
    return nivel;
}

void AppDatabase::_confirmarTransaccion(int nivel) {
    // If this statement throws, the stacks are still intact and the caller's rollback pops them.
    ejecutar(nivel == 1 ? QStringLiteral("COMMIT TRANSACTION") : QStringLiteral("RELEASE SAVEPOINT s%1").arg(nivel));
    QSet<QString> cambiadas = std::move(_cambiosPorNivel.back());
    _cambiosPorNivel.pop_back();
    std::vector<std::function<void(bool)>> llamadas = std::move(_trasTransaccionPorNivel.back());
    _trasTransaccionPorNivel.pop_back();
    _ultimaAnunciada.clear();
    if (nivel > 1) {
        // A committed savepoint hands its tables and after-calls to the level below, where they
        // wait for the outermost commit.
        _cambiosPorNivel.back().unite(cambiadas);
        for (auto& llamada : llamadas) _trasTransaccionPorNivel.back().push_back(std::move(llamada));
        return;
    }
    // The signal goes out before the after-calls, as the header promises.
    if (!cambiadas.isEmpty()) Q_EMIT tablasCambiadas(cambiadas);
    for (const auto& llamada : llamadas) _llamarTrasTransaccion(llamada, true);
}

void AppDatabase::trasTransaccion(std::function<void(bool confirmada)> alTerminar) {
    if (_trasTransaccionPorNivel.empty()) {
        alTerminar(true);
        return;
    }
    _trasTransaccionPorNivel.back().push_back(std::move(alTerminar));
}

void AppDatabase::_llamarTrasTransaccion(const std::function<void(bool)>& llamada, bool confirmada) {
    try {
        llamada(confirmada);
    } catch (const std::exception& e) {
        // The transaction has ended either way; what follows it must not undo that.
        diagnostico::error(diagnostico::categoria::db(), kEtiqueta, QStringLiteral("fallo tras la transacción: "), e);
    }
}

void AppDatabase::_revertirTransaccion(int nivel) {
    // Drops this level's tables and those of any deeper level: rolling back level 2 keeps only
    // level 1's set.
    _cambiosPorNivel.resize(static_cast<std::size_t>(nivel - 1));
    std::vector<std::function<void(bool)>> deshechas;
    // Collects this level's after-calls and any deeper ones, so each is told false exactly once.
    while (_trasTransaccionPorNivel.size() >= static_cast<std::size_t>(nivel)) {
        for (auto& llamada : _trasTransaccionPorNivel.back()) deshechas.push_back(std::move(llamada));
        _trasTransaccionPorNivel.pop_back();
    }
    // The after-calls run before the SQL rollback below.
    for (const auto& llamada : deshechas) _llamarTrasTransaccion(llamada, false);
    _ultimaAnunciada.clear();
    // When SQLite has already rolled the whole transaction back there is nothing left to undo
    // here; the outer levels fail at their next statement.
    if (!_db || !_db->enTransaccion()) return;
    try {
        if (nivel == 1) {
            ejecutar(QStringLiteral("ROLLBACK TRANSACTION"));
        } else {
            // ROLLBACK TO leaves the savepoint open; the RELEASE that follows removes it, so the
            // outer transaction goes on at the level below.
            ejecutar(QStringLiteral("ROLLBACK TO SAVEPOINT s%1").arg(nivel));
            ejecutar(QStringLiteral("RELEASE SAVEPOINT s%1").arg(nivel));
        }
    } catch (const std::exception& e) {
        // The block's own error is what reaches the caller; this one is only logged.
        diagnostico::error(diagnostico::categoria::db(), kEtiqueta, QStringLiteral("no se pudo deshacer la transacción: "), e);
    }
}

}  // namespace korvan
