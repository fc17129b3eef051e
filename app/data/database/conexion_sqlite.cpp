#include "database/conexion_sqlite.h"

#include "utils/errores.h"

#include <QHash>
#include <QStringEncoder>

#include <sqlite3.h>

#include <optional>
#include <utility>

namespace korvan {

namespace {

// Largest text buffer a cached statement keeps between uses.
constexpr qsizetype kTextoRetenidoMaximo = 64 * 1024;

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

struct SentenciaSqlite::Preparada {
    QString sql;
    sqlite3_stmt* sentencia = nullptr;
    bool enUso = false;
    // Its place in the connection's cache (most recently used first), when it is there.
    std::optional<std::list<std::shared_ptr<Preparada>>::iterator> posicion;
    // Column names of the result rows, read again when SQLite has prepared the statement anew
    // (a schema change can rename or add columns of a SELECT *).
    std::shared_ptr<const std::vector<QString>> nombres;
    int preparaciones = -1;
    // The bound texts as UTF-8, one after the other (the buffer is kept for the next use), and
    // shared copies of the bound BLOBs; both alive until the bindings are cleared.
    QByteArray utf8;
    QStringEncoder codificador{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    std::vector<QByteArray> retenidos;

    ~Preparada() { sqlite3_finalize(sentencia); }
};

SentenciaSqlite::SentenciaSqlite(sqlite3* db, Preparada* preparada, bool enCache)
    : _db(db), _preparada(preparada), _enCache(enCache) {
    _preparada->enUso = true;
}

SentenciaSqlite::SentenciaSqlite(SentenciaSqlite&& otra) noexcept
    : _db(otra._db),
      _preparada(std::exchange(otra._preparada, nullptr)),
      _enCache(otra._enCache),
      _escrito(otra._escrito) {}

SentenciaSqlite::~SentenciaSqlite() {
    if (!_preparada) return;
    // Resetting ends the statement's read of the file. The next use binds every parameter again;
    // what a cached statement must not keep is a large value (a photo, a long payload): those
    // are let go, with the bindings that point at them.
    sqlite3_reset(_preparada->sentencia);
    if (!_preparada->retenidos.empty() || _preparada->utf8.capacity() > kTextoRetenidoMaximo) {
        sqlite3_clear_bindings(_preparada->sentencia);
        _preparada->retenidos.clear();
        if (_preparada->utf8.capacity() > kTextoRetenidoMaximo) _preparada->utf8 = QByteArray();
    }
    _preparada->enUso = false;
    if (!_enCache) delete _preparada;
}

void SentenciaSqlite::comprobarCantidad(std::size_t recibidos) const {
    const int esperados = sqlite3_bind_parameter_count(_preparada->sentencia);
    if (esperados != static_cast<int>(recibidos)) {
        throw ErrorArgumento(QStringLiteral("La sentencia espera %1 valores y recibió %2.").arg(esperados).arg(recibidos));
    }
}

namespace {

// Room for the UTF-8 form of a value that is a text (three bytes per UTF-16 unit at most).
qsizetype espacioUtf8(const ValorSql& v) {
    const auto* t = std::get_if<QString>(&v);
    return t ? t->size() * 3 : 0;
}

// The UTF-8 form of `texto` written at `destino`; the end of what was written. Well-formed UTF-16
// (every text the application makes) is encoded here, unit by unit, without a call per text;
// from a lone surrogate on, the rest goes to the encoder, which writes what it always wrote for
// one. Either way at most three bytes per unit (see espacioUtf8).
char* escribirUtf8(char* destino, const QString& texto, QStringEncoder& codificador) {
    const char16_t* u = QStringView(texto).utf16();
    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n) {
        const char32_t c = u[i];
        if (c < 0x80) {
            *destino++ = static_cast<char>(c);
            ++i;
        } else if (c < 0x800) {
            *destino++ = static_cast<char>(0xC0 | (c >> 6));
            *destino++ = static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        } else if (c < 0xD800 || c > 0xDFFF) {
            *destino++ = static_cast<char>(0xE0 | (c >> 12));
            *destino++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *destino++ = static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        } else if (c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            const char32_t punto = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            *destino++ = static_cast<char>(0xF0 | (punto >> 18));
            *destino++ = static_cast<char>(0x80 | ((punto >> 12) & 0x3F));
            *destino++ = static_cast<char>(0x80 | ((punto >> 6) & 0x3F));
            *destino++ = static_cast<char>(0x80 | (punto & 0x3F));
            i += 2;
        } else {
            return codificador.appendToBuffer(destino, QStringView(u + i, n - i));
        }
    }
    return destino;
}

}  // namespace

void SentenciaSqlite::reservarTextos(qsizetype bytes) {
    // The texts are bound where they lie in the buffer: it must not move while they are bound.
    _preparada->utf8.resize(bytes);
    _escrito = 0;
}

void SentenciaSqlite::vincular(const std::vector<ValorSql>& valores) {
    comprobarCantidad(valores.size());
    qsizetype bytes = 0;
    for (const ValorSql& v : valores) bytes += espacioUtf8(v);
    reservarTextos(bytes);
    for (std::size_t i = 0; i < valores.size(); ++i) vincularValor(static_cast<int>(i) + 1, valores[i]);
}

void SentenciaSqlite::vincular(const MapaValores& columnas, const std::vector<ValorSql>& resto) {
    comprobarCantidad(columnas.size() + resto.size());
    qsizetype bytes = 0;
    for (const auto& [columna, valor] : columnas) bytes += espacioUtf8(valor);
    for (const ValorSql& valor : resto) bytes += espacioUtf8(valor);
    reservarTextos(bytes);
    int posicion = 1;
    for (const auto& [columna, valor] : columnas) vincularValor(posicion++, valor);
    for (const ValorSql& valor : resto) vincularValor(posicion++, valor);
}

void SentenciaSqlite::vincularValor(int posicion, const ValorSql& v) {
    if (const auto* e = std::get_if<std::int64_t>(&v)) {
        vincularCampo(posicion, *e);
    } else if (const auto* r = std::get_if<double>(&v)) {
        vincularCampo(posicion, *r);
    } else if (const auto* t = std::get_if<QString>(&v)) {
        vincularCampo(posicion, *t);
    } else if (const auto* b = std::get_if<QByteArray>(&v)) {
        vincularCampo(posicion, *b);
    } else {
        vincularNulo(posicion);
    }
}

void SentenciaSqlite::vincularCampo(int posicion, std::int64_t entero) {
    if (const int rc = sqlite3_bind_int64(_preparada->sentencia, posicion, entero); rc != SQLITE_OK) lanzar(_db, rc);
}

void SentenciaSqlite::vincularCampo(int posicion, double real) {
    if (const int rc = sqlite3_bind_double(_preparada->sentencia, posicion, real); rc != SQLITE_OK) lanzar(_db, rc);
}

void SentenciaSqlite::vincularCampo(int posicion, const QString& texto) {
    // Encoded straight into the reserved buffer: no allocation per value.
    char* inicio = _preparada->utf8.data() + _escrito;
    char* fin = escribirUtf8(inicio, texto, _preparada->codificador);
    _escrito += fin - inicio;
    // An empty text is an empty TEXT, never NULL.
    const int rc = sqlite3_bind_text64(_preparada->sentencia, posicion, fin > inicio ? inicio : "",
                                       static_cast<sqlite3_uint64>(fin - inicio), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) lanzar(_db, rc);
}

void SentenciaSqlite::vincularCampo(int posicion, const QByteArray& bytes) {
    // An empty byte array is an empty BLOB, never NULL. A shared copy keeps the bytes alive
    // without copying them.
    const QByteArray& retenidos = _preparada->retenidos.emplace_back(bytes);
    const int rc = retenidos.isEmpty() ? sqlite3_bind_zeroblob(_preparada->sentencia, posicion, 0)
                                       : sqlite3_bind_blob64(_preparada->sentencia, posicion, retenidos.constData(),
                                                             static_cast<sqlite3_uint64>(retenidos.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK) lanzar(_db, rc);
}

void SentenciaSqlite::vincularNulo(int posicion) {
    if (const int rc = sqlite3_bind_null(_preparada->sentencia, posicion); rc != SQLITE_OK) lanzar(_db, rc);
}

bool SentenciaSqlite::paso() {
    const int rc = sqlite3_step(_preparada->sentencia);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    lanzar(_db, rc);
}

FilaSql SentenciaSqlite::fila() {
    sqlite3_stmt* s = _preparada->sentencia;
    const int n = sqlite3_column_count(s);
    const int preparaciones = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (!_preparada->nombres || _preparada->preparaciones != preparaciones) {
        auto nombres = std::make_shared<std::vector<QString>>();
        nombres->reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) nombres->push_back(QString::fromUtf8(sqlite3_column_name(s, i)));
        _preparada->nombres = std::move(nombres);
        _preparada->preparaciones = preparaciones;
    }
    std::vector<ValorSql> valores;
    valores.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) valores.push_back(valor(i));
    return FilaSql(_preparada->nombres, std::move(valores));
}

ValorSql SentenciaSqlite::valor(int columna) const {
    sqlite3_stmt* s = _preparada->sentencia;
    switch (sqlite3_column_type(s, columna)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(s, columna));
    case SQLITE_FLOAT:
        return sqlite3_column_double(s, columna);
    case SQLITE_TEXT: {
        const auto* texto = reinterpret_cast<const char*>(sqlite3_column_text(s, columna));
        return QString::fromUtf8(texto, sqlite3_column_bytes(s, columna));
    }
    case SQLITE_BLOB: {
        const auto* datos = static_cast<const char*>(sqlite3_column_blob(s, columna));
        const int tam = sqlite3_column_bytes(s, columna);
        return tam > 0 ? QByteArray(datos, tam) : QByteArray("");
    }
    default:
        return std::monostate{};
    }
}

std::vector<FilaSql> SentenciaSqlite::todas() {
    std::vector<FilaSql> filas;
    while (paso()) filas.push_back(fila());
    return filas;
}

ConexionSqlite::ConexionSqlite(const QString& ruta) {
    // SQLite keeps no statistics of its memory use (nothing here reads them): with them, every
    // allocation and release inside SQLite takes a process-wide lock. Settable only before SQLite
    // starts; if something started it earlier, the statistics stay on and nothing else changes.
    [[maybe_unused]] static const bool sinEstadisticas = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    // The connection is used on one thread only, the one that owns the database (AppDatabase
    // refuses any other): SQLite's own lock around every call is left out.
    const int rc = sqlite3_open_v2(ruta.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString mensaje = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int codigo = _db ? sqlite3_extended_errcode(_db) : rc;
        sqlite3_close(_db);
        throw ErrorBaseDatos(codigo, mensaje);
    }
    sqlite3_extended_result_codes(_db, 1);
    // Another program holding the file (a backup, a second copy of the application) makes a
    // statement wait for its lock instead of failing at once.
    sqlite3_busy_timeout(_db, kEsperaBloqueoMs);
}

ConexionSqlite::~ConexionSqlite() {
    _porTexto.clear();
    _cache.clear();  // finalizes the cached statements
    sqlite3_close_v2(_db);
}

std::unique_ptr<SentenciaSqlite::Preparada> ConexionSqlite::prepararNueva(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    auto preparada = std::make_unique<SentenciaSqlite::Preparada>();
    preparada->sql = sql;
    const char* resto = nullptr;
    const int rc = sqlite3_prepare_v2(_db, utf8.constData(), static_cast<int>(utf8.size()), &preparada->sentencia, &resto);
    if (rc != SQLITE_OK) lanzar(_db, rc);
    if (!preparada->sentencia) throw ErrorArgumento(QStringLiteral("La sentencia SQL está vacía."));
    // A second statement after the first is refused rather than silently ignored.
    sqlite3_stmt* siguiente = nullptr;
    if (resto && *resto && sqlite3_prepare_v2(_db, resto, -1, &siguiente, nullptr) == SQLITE_OK && siguiente) {
        sqlite3_finalize(siguiente);
        throw ErrorArgumento(QStringLiteral("Se esperaba una sola sentencia SQL."));
    }
    return preparada;
}

SentenciaSqlite ConexionSqlite::usarGuardada(SentenciaSqlite::Preparada& preparada) {
    _cache.splice(_cache.begin(), _cache, *preparada.posicion);
    return SentenciaSqlite(_db, &preparada, true);
}

SentenciaSqlite ConexionSqlite::preparar(const QString& sql) {
    // A loop that runs a few texts over and over passes the same string each time: the most
    // recently used statements are recognised by the text's own data, without hashing it.
    std::size_t vistas = 0;
    for (auto it = _cache.begin(); it != _cache.end() && vistas < kRecientesPorIdentidad; ++it, ++vistas) {
        SentenciaSqlite::Preparada& reciente = **it;
        if (reciente.sql.constData() == sql.constData() && reciente.sql.size() == sql.size() && !sql.isEmpty()) {
            if (reciente.enUso) break;
            return usarGuardada(reciente);
        }
    }
    const auto encontrada = _porTexto.find(sql);
    if (encontrada != _porTexto.end()) {
        SentenciaSqlite::Preparada& preparada = **encontrada->second;
        // The same text still in use further up the call (a statement run while another one's
        // rows are read) gets a statement of its own.
        if (preparada.enUso) return SentenciaSqlite(_db, prepararNueva(sql).release(), false);
        return usarGuardada(preparada);
    }
    std::unique_ptr<SentenciaSqlite::Preparada> nueva = prepararNueva(sql);
    if (_cache.size() >= kCapacidadCache) {
        // The least recently used statement that nobody is using makes room.
        for (auto it = std::prev(_cache.end());; --it) {
            if (!(*it)->enUso) {
                _porTexto.erase((*it)->sql);
                _cache.erase(it);
                break;
            }
            if (it == _cache.begin()) return SentenciaSqlite(_db, nueva.release(), false);
        }
    }
    SentenciaSqlite::Preparada* preparada = nueva.get();
    _cache.push_front(std::shared_ptr<SentenciaSqlite::Preparada>(std::move(nueva)));
    preparada->posicion = _cache.begin();
    _porTexto.emplace(preparada->sql, _cache.begin());
    return SentenciaSqlite(_db, preparada, true);
}

SentenciaSqlite ConexionSqlite::preparar(const QString& sql, std::weak_ptr<SentenciaSqlite::Preparada>& recordada) {
    // The remembered statement serves only its own text (the same string data, as a rule).
    if (const auto preparada = recordada.lock();
        preparada && !preparada->enUso &&
        ((preparada->sql.constData() == sql.constData() && preparada->sql.size() == sql.size()) || preparada->sql == sql)) {
        return usarGuardada(*preparada);
    }
    SentenciaSqlite sentencia = preparar(sql);
    if (sentencia._enCache) recordada = **sentencia._preparada->posicion;
    return sentencia;
}

std::size_t ConexionSqlite::HashTexto::operator()(const QString& texto) const noexcept { return qHash(texto); }

std::int64_t ConexionSqlite::cambios() const { return sqlite3_changes64(_db); }

bool ConexionSqlite::enTransaccion() const { return sqlite3_get_autocommit(_db) == 0; }

}  // namespace korvan
