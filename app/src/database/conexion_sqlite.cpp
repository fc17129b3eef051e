/*
 * Wraps the SQLite C API around a connection and its prepared statements. A connection opens an
 * existing database file read-write with extended result codes, prepares exactly one statement at
 * a time, and reports change counts and transaction state. Each statement owns its handle and
 * finalizes it on destruction. It binds a vector of variant values by position, steps through
 * results and turns each row into a row object that shares the column-name list read at
 * preparation. Every failing SQLite call becomes an ErrorBaseDatos carrying the extended code and
 * the connection's message.
 */
#include "database/conexion_sqlite.h"

#include "utils/errores.h"

#include <sqlite3.h>

namespace korvan {

namespace {

// Prefers the connection's extended code and message. With no connection it falls back to SQLite's
// generic text for the given code.
[[noreturn]] void lanzar(sqlite3* db, int codigo) {
    const int extendido = db ? sqlite3_extended_errcode(db) : codigo;
    const QString mensaje = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(codigo));
    throw ErrorBaseDatos(extendido, mensaje);
}

}  // namespace

ErrorBaseDatos::ErrorBaseDatos(int codigo, const QString& mensaje)
    : _codigo(codigo),
      _mensaje(mensaje),
      _texto(QStringLiteral("Error de base de datos: %1 (código %2)").arg(mensaje).arg(codigo).toStdString()) {}

// Column names are read once here and shared through the pointer with every row this statement
// yields, so rows keep their names after the statement is gone.
SentenciaSqlite::SentenciaSqlite(sqlite3* db, sqlite3_stmt* sentencia) : _db(db), _sentencia(sentencia) {
    const int n = sqlite3_column_count(_sentencia);
    auto nombres = std::make_shared<std::vector<QString>>();
    nombres->reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) nombres->push_back(QString::fromUtf8(sqlite3_column_name(_sentencia, i)));
    _nombres = std::move(nombres);
}

SentenciaSqlite::SentenciaSqlite(SentenciaSqlite&& otra) noexcept
    : _db(otra._db), _sentencia(otra._sentencia), _nombres(std::move(otra._nombres)) {
    // A null handle makes the moved-from destructor's sqlite3_finalize a harmless no-op.
    otra._sentencia = nullptr;
}

SentenciaSqlite::~SentenciaSqlite() { sqlite3_finalize(_sentencia); }

void SentenciaSqlite::vincular(const std::vector<ValorSql>& valores) {
    const int esperados = sqlite3_bind_parameter_count(_sentencia);
    // The counts must match exactly: a statement with two parameters given three values throws
    // before anything is bound.
    if (esperados != static_cast<int>(valores.size())) {
        throw ErrorArgumento(QStringLiteral("La sentencia espera %1 valores y recibió %2.")
                                 .arg(esperados)
                                 .arg(valores.size()));
    }
    // SQLite parameters are 1-based, hence i + 1. The variant's held type picks the bind call, and
    // any other alternative binds NULL.
    for (int i = 0; i < esperados; ++i) {
        const ValorSql& v = valores[static_cast<std::size_t>(i)];
        int rc = SQLITE_OK;
        if (const auto* e = std::get_if<std::int64_t>(&v)) {
            rc = sqlite3_bind_int64(_sentencia, i + 1, *e);
        } else if (const auto* r = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(_sentencia, i + 1, *r);
        } else if (const auto* t = std::get_if<QString>(&v)) {
            const QByteArray utf8 = t->toUtf8();
            // An empty string still binds non-null empty text. SQLITE_TRANSIENT makes SQLite copy
            // the bytes, because utf8 is destroyed at the end of this block.
            rc = sqlite3_bind_text64(_sentencia, i + 1, utf8.isEmpty() ? "" : utf8.constData(),
                                     static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (const auto* b = std::get_if<QByteArray>(&v)) {
            // An empty byte array is an empty BLOB, never NULL.
            rc = b->isEmpty() ? sqlite3_bind_zeroblob(_sentencia, i + 1, 0)
                              : sqlite3_bind_blob64(_sentencia, i + 1, b->constData(),
                                                    static_cast<sqlite3_uint64>(b->size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(_sentencia, i + 1);
        }
        if (rc != SQLITE_OK) lanzar(_db, rc);
    }
}

bool SentenciaSqlite::paso() {
    // Returns true while a row is ready and false once the statement is done. Any other code, such
    // as busy or a constraint failure, throws.
    const int rc = sqlite3_step(_sentencia);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    lanzar(_db, rc);
}

FilaSql SentenciaSqlite::fila() const {
    std::vector<ValorSql> valores;
    const int n = sqlite3_column_count(_sentencia);
    valores.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Conversion follows each value's stored type, not the column's declared type. NULL falls
        // to the default branch as monostate.
        switch (sqlite3_column_type(_sentencia, i)) {
        case SQLITE_INTEGER:
            valores.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(_sentencia, i)));
            break;
        case SQLITE_FLOAT:
            valores.emplace_back(sqlite3_column_double(_sentencia, i));
            break;
        case SQLITE_TEXT: {
            const auto* texto = reinterpret_cast<const char*>(sqlite3_column_text(_sentencia, i));
            valores.emplace_back(QString::fromUtf8(texto, sqlite3_column_bytes(_sentencia, i)));
            break;
        }
        case SQLITE_BLOB: {
            const auto* datos = static_cast<const char*>(sqlite3_column_blob(_sentencia, i));
            const int tam = sqlite3_column_bytes(_sentencia, i);
            // A zero-length blob comes back as a non-null empty array, matching how vincular binds
            // empty arrays as empty BLOBs.
            valores.emplace_back(tam > 0 ? QByteArray(datos, tam) : QByteArray(""));
            break;
        }
        default:
            valores.emplace_back(std::monostate{});
        }
    }
    return FilaSql(_nombres, std::move(valores));
}

// Collects every remaining row from the statement's current position. Binding must happen before
// this is called.
std::vector<FilaSql> SentenciaSqlite::todas() {
    std::vector<FilaSql> filas;
    while (paso()) filas.push_back(fila());
    return filas;
}

ConexionSqlite::ConexionSqlite(const QString& ruta) {
    // Read-write without the create flag, so a missing file fails here rather than being created.
    const int rc = sqlite3_open_v2(ruta.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString mensaje = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int codigo = _db ? sqlite3_extended_errcode(_db) : rc;
        // sqlite3_open_v2 can return a handle even on failure. Its message and code are read
        // before it is closed and the error is thrown.
        sqlite3_close(_db);
        throw ErrorBaseDatos(codigo, mensaje);
    }
    // With extended codes on, lanzar reports, for example, a specific constraint kind instead of
    // the generic constraint code.
    sqlite3_extended_result_codes(_db, 1);
}

// close_v2 defers the actual close until every statement still alive has been finalized.
ConexionSqlite::~ConexionSqlite() { sqlite3_close_v2(_db); }

SentenciaSqlite ConexionSqlite::preparar(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* sentencia = nullptr;
    const char* resto = nullptr;
    const int rc = sqlite3_prepare_v2(_db, utf8.constData(), static_cast<int>(utf8.size()), &sentencia, &resto);
    if (rc != SQLITE_OK) lanzar(_db, rc);
    // Empty or comment-only SQL returns SQLITE_OK with no statement.
    if (!sentencia) throw ErrorArgumento(QStringLiteral("La sentencia SQL está vacía."));
    SentenciaSqlite preparada(_db, sentencia);
    // A second statement after the first is refused rather than silently ignored.
    sqlite3_stmt* siguiente = nullptr;
    // Trailing whitespace or comments prepare to no statement and pass; only a real second
    // statement is rejected.
    if (resto && *resto && sqlite3_prepare_v2(_db, resto, -1, &siguiente, nullptr) == SQLITE_OK && siguiente) {
        sqlite3_finalize(siguiente);
        throw ErrorArgumento(QStringLiteral("Se esperaba una sola sentencia SQL."));
    }
    return preparada;
}

std::int64_t ConexionSqlite::cambios() const { return sqlite3_changes64(_db); }

// Autocommit is off only while an explicit transaction is open.
bool ConexionSqlite::enTransaccion() const { return sqlite3_get_autocommit(_db) == 0; }

}  // namespace korvan
