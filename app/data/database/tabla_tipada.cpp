/*
 * Implements the typed-table helpers: it builds quoted CREATE TABLE text from table descriptions,
 * reads stored values as field types, and gives the text, JSON and hash forms of fields. It also
 * composes WHERE conditions with their bound values, checks value maps for integrity, and finds
 * where each column of a table lies in a result row. Every table, column or alias name passes
 * through identificadorCitado before it enters SQL, so a bad name throws ErrorArgumento. Row
 * reading by name keeps recent column positions per thread, keyed on the query's shared name list,
 * so the many rows of one query look their names up once.
 */
#include "database/tabla_tipada.h"

#include "database/conexion_sqlite.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <limits>

namespace korvan {

namespace {

// Booleans and dates share INTEGER because aValorSql stores them as 1/0 and as whole Unix seconds.
// The trailing return covers a value outside the enumerators.
const char* tipoSql(TipoColumna tipo) {
    switch (tipo) {
    case TipoColumna::Texto: return "TEXT";
    case TipoColumna::Real: return "REAL";
    case TipoColumna::Bytes: return "BLOB";
    case TipoColumna::Entero:
    case TipoColumna::Booleano:
    case TipoColumna::FechaHora: return "INTEGER";
    }
    return "TEXT";
}

// A constant default: text in single quotes with inner quotes doubled, numbers in decimal.
QString literalSql(const ValorSql& v) {
    // Text O'Neil becomes 'O''Neil'. Any other kind of value that is neither integer nor real,
    // such as null or bytes, gives NULL.
    if (const auto* t = std::get_if<QString>(&v)) {
        QString doblado = *t;
        doblado.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + doblado + QLatin1Char('\'');
    }
    if (const auto* e = std::get_if<std::int64_t>(&v)) return QString::number(*e);
    if (const auto* r = std::get_if<double>(&v)) return json::textoNumero(*r);
    return QStringLiteral("NULL");
}

// Longest text of the values that an integrity error quotes (a photo or a queued payload
// would otherwise put megabytes into a message that screens show and the log prints).
constexpr qsizetype kMaximoTextoEnError = 2000;

}  // namespace

// Only ASCII lower-case letters, digits and underscores pass, so "Nombre", "a-b" and the empty
// name fail. A valid name never holds a double quote, so quoting it needs no escaping.
bool esIdentificadorValido(const QString& nombre) {
    if (nombre.isEmpty()) return false;
    return std::all_of(nombre.begin(), nombre.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

QString identificadorCitado(const QString& nombre) {
    if (!esIdentificadorValido(nombre)) {
        throw ErrorArgumento(QStringLiteral("Nombre de tabla o columna no permitido: %1").arg(nombre));
    }
    return QLatin1Char('"') + nombre + QLatin1Char('"');
}

// For example, a nullable boolean column activo with default 1 gives "activo" INTEGER NULL DEFAULT
// 1 CHECK ("activo" IN (0, 1)). A column can get both UNIQUE and CHECK.
QString definicionColumna(const DescripcionColumna& c) {
    QString d = identificadorCitado(c.nombre) + QLatin1Char(' ') + QLatin1String(tipoSql(c.tipo)) +
                (c.nula ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (c.defecto) d += QStringLiteral(" DEFAULT ") + literalSql(*c.defecto);
    if (c.unica) d += QStringLiteral(" UNIQUE");
    if (c.tipo == TipoColumna::Booleano) d += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(identificadorCitado(c.nombre));
    return d;
}

// The key is quoted as a single name, so the primary key is one column. Any invalid table, column
// or key name throws before any text is returned.
QString sentenciaCreacion(const DescripcionTabla& tabla) {
    QStringList columnas;
    for (const auto& c : tabla.columnas) columnas << definicionColumna(c);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (%3));")
        .arg(identificadorCitado(tabla.nombre), columnas.join(QStringLiteral(", ")), identificadorCitado(tabla.clave));
}

// ---- reading fields ----

template <>
std::optional<QString> leerCampo<QString>(const ValorSql& v) {
    return leerTexto(v);
}
template <>
std::optional<std::int64_t> leerCampo<std::int64_t>(const ValorSql& v) {
    return leerEntero(v);
}
template <>
std::optional<double> leerCampo<double>(const ValorSql& v) {
    return leerReal(v);
}
template <>
std::optional<bool> leerCampo<bool>(const ValorSql& v) {
    // Any nonzero integer reads true, so a stored 2 reads true; only 0 reads false.
    const auto n = leerEntero(v);
    return n ? std::optional<bool>(*n != 0) : std::nullopt;
}
template <>
std::optional<FechaHora> leerCampo<FechaHora>(const ValorSql& v) {
    const auto n = leerEntero(v);
    if (!n) return std::nullopt;
    // A damaged or edited file may hold any number: only what fits in microseconds is a date.
    constexpr std::int64_t kMaximoSegundos = std::numeric_limits<std::int64_t>::max() / 1000000;
    if (*n > kMaximoSegundos || *n < -kMaximoSegundos) {
        throw ErrorEstado(QStringLiteral("La fecha almacenada (%1 segundos desde 1970) está fuera del rango que la "
                                         "aplicación puede representar.")
                              .arg(*n));
    }
    return FechaHora::desdeSegundos(*n, false);
}
template <>
std::optional<QByteArray> leerCampo<QByteArray>(const ValorSql& v) {
    return leerBytes(v);
}

// ---- text forms ----

QString textoCampo(const QString& v) { return v; }
QString textoCampo(std::int64_t v) { return QString::number(v); }
QString textoCampo(double v) { return json::textoNumero(v); }
QString textoCampo(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
// 2025-03-01T08:00:00.000 becomes 2025-03-01 08:00:00.000.
QString textoCampo(const FechaHora& v) { return v.aIso8601().replace(QLatin1Char('T'), QLatin1Char(' ')); }
QString textoCampo(const QByteArray& v) {
    QStringList bytes;
    bytes.reserve(v.size());
    // Each byte is cast to unsigned first, so the bytes 0x01 and 0xFF print as [1, 255] rather
    // than with a negative number.
    for (const char b : v) bytes << QString::number(static_cast<unsigned char>(b));
    return QLatin1Char('[') + bytes.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// formaTexto("Foto", {{"id", "3"}, {"nombre", "a"}}) gives Foto(id: 3, nombre: a). With no fields
// it gives Foto().
QString formaTexto(const char* clase, std::initializer_list<std::pair<const char*, QString>> campos) {
    QString texto = QLatin1String(clase) + QLatin1Char('(');
    bool primero = true;
    for (const auto& [nombre, valor] : campos) {
        if (!primero) texto += QStringLiteral(", ");
        primero = false;
        texto += QLatin1String(nombre) + QStringLiteral(": ") + valor;
    }
    return texto + QLatin1Char(')');
}

// ---- JSON forms ----

Json jsonCampo(const QString& v) { return json::utf8(v); }
Json jsonCampo(std::int64_t v) { return v; }
Json jsonCampo(double v) { return v; }
Json jsonCampo(bool v) { return v; }
// JSON carries milliseconds, while the stored form is seconds and the hash uses microseconds.
Json jsonCampo(const FechaHora& v) { return v.milisegundosDesdeEpoca(); }
Json jsonCampo(const QByteArray& v) {
    Json a = Json::array();
    for (const char b : v) a.push_back(static_cast<unsigned char>(b));
    return a;
}

// ---- hashes ----

namespace {
// The shifts of the seed make the result depend on the order in which values are combined, so (a,
// b) and (b, a) usually hash apart.
void mezclar(std::size_t& semilla, std::size_t h) { semilla ^= h + 0x9e3779b97f4a7c15ULL + (semilla << 6) + (semilla >> 2); }
}  // namespace

void combinarHash(std::size_t& semilla, const QString& v) { mezclar(semilla, ::qHash(v)); }
void combinarHash(std::size_t& semilla, std::int64_t v) { mezclar(semilla, ::qHash(static_cast<qint64>(v))); }
void combinarHash(std::size_t& semilla, double v) { mezclar(semilla, ::qHash(v)); }
// Mixing 1 and 2 rather than 0 and 1 means false still changes the seed.
void combinarHash(std::size_t& semilla, bool v) { mezclar(semilla, v ? 1u : 2u); }
void combinarHash(std::size_t& semilla, const FechaHora& v) {
    mezclar(semilla, ::qHash(static_cast<qint64>(v.microsegundosDesdeEpoca())));
    // The UTC flag is mixed in too, so the same instant with different flags hashes differently.
    mezclar(semilla, v.esUtc() ? 1u : 2u);
}
void combinarHash(std::size_t& semilla, const QByteArray& v) { mezclar(semilla, ::qHash(v)); }

// ---- conditions ----

Condicion Condicion::operator&&(const Condicion& otra) const {
    std::vector<ValorSql> valores = _valores;
    valores.insert(valores.end(), otra._valores.begin(), otra._valores.end());
    return {QStringLiteral("(%1) AND (%2)").arg(_sql, otra._sql), std::move(valores)};
}

Condicion Condicion::operator||(const Condicion& otra) const {
    std::vector<ValorSql> valores = _valores;
    valores.insert(valores.end(), otra._valores.begin(), otra._valores.end());
    return {QStringLiteral("(%1) OR (%2)").arg(_sql, otra._sql), std::move(valores)};
}

// Negation adds no markers, so the values stay as they are.
Condicion Condicion::operator!() const { return {QStringLiteral("NOT (%1)").arg(_sql), _valores}; }

// _tabla holds the alias or name given at construction, so a column of an aliased binding is
// qualified by its alias.
QString ColumnaBase::sqlCalificado() const {
    return identificadorCitado(_tabla) + QLatin1Char('.') + identificadorCitado(nombre());
}

Condicion ColumnaBase::esNulo() const { return {sqlCalificado() + QStringLiteral(" IS NULL"), {}}; }
Condicion ColumnaBase::noEsNulo() const { return {sqlCalificado() + QStringLiteral(" IS NOT NULL"), {}}; }
Orden ColumnaBase::asc() const { return {sqlCalificado() + QStringLiteral(" ASC")}; }
Orden ColumnaBase::desc() const { return {sqlCalificado() + QStringLiteral(" DESC")}; }

// The value is always bound through "?" and never written into the SQL text; the operator comes
// from Columna's fixed strings.
Condicion ColumnaBase::comparar(const char* operador, ValorSql valor) const {
    return {sqlCalificado() + QLatin1Char(' ') + QLatin1String(operador) + QStringLiteral(" ?"), {std::move(valor)}};
}

// There is one "?" per value, in the list's order. An empty list gives "IN ()" with nothing bound.
Condicion ColumnaBase::enValores(std::vector<ValorSql> valores, bool negada) const {
    QStringList marcas;
    for (std::size_t i = 0; i < valores.size(); ++i) marcas << QStringLiteral("?");
    return {sqlCalificado() + (negada ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
                marcas.join(QStringLiteral(", ")) + QLatin1Char(')'),
            std::move(valores)};
}

// ---- integrity ----

namespace {
// A 5000-character text keeps its first 2000 characters plus an ellipsis. Each failure then
// follows on its own line as campo: motivo.
QString mensajeIntegridad(const QString& textoValores, const std::vector<FalloIntegridad>& fallos) {
    QString texto = textoValores.size() > kMaximoTextoEnError
                        ? textoValores.left(kMaximoTextoEnError) + QStringLiteral("…")
                        : textoValores;
    for (const auto& f : fallos) texto += QLatin1Char('\n') + f.campo + QStringLiteral(": ") + f.motivo;
    return texto;
}
}  // namespace

ErrorIntegridad::ErrorIntegridad(const QString& textoValores, std::vector<FalloIntegridad> fallos)
    : ErrorKorvan("Datos no válidos: ", mensajeIntegridad(textoValores, fallos)), _fallos(std::move(fallos)) {}

TablaBase::TablaBase(const DescripcionTabla& descripcion, const AppDatabase* db, std::optional<QString> alias)
    : _descripcion(&descripcion), _db(db), _alias(std::move(alias)) {
    // The returned text is discarded; the call is made only so that an invalid alias throws here.
    if (_alias) identificadorCitado(*_alias);  // refuses a name that may not go into SQL
}

FalloIntegridad falloNulo(const DescripcionColumna& columna) {
    return {columna.campo, QStringLiteral("no admite un valor nulo")};
}

FalloIntegridad falloFaltante(const DescripcionColumna& columna) {
    return {columna.campo, QStringLiteral("es obligatorio y no se indicó")};
}

// A present null in a NOT NULL column gives falloNulo. A column left out of an insert that is NOT
// NULL with no default gives falloFaltante, and a column left out of an update gives nothing. Map
// entries whose names are not in the description are ignored. When the map follows declaration
// order, each lookup hits `siguiente` at once and the loop stays linear; otherwise find_if scans
// the whole map.
std::vector<FalloIntegridad> TablaBase::integridad(const MapaValores& valores, bool insercion) const {
    std::vector<FalloIntegridad> fallos;
    // Values usually come in declaration order: look at the next one first, then anywhere.
    auto siguiente = valores.begin();
    for (const auto& c : _descripcion->columnas) {
        auto it = siguiente != valores.end() && mismoNombre(siguiente->first, c.nombre)
                      ? siguiente
                      : std::find_if(valores.begin(), valores.end(),
                                     [&](const auto& p) { return mismoNombre(p.first, c.nombre); });
        if (it != valores.end()) {
            siguiente = std::next(it);
            if (esNulo(it->second) && !c.nula) fallos.push_back(falloNulo(c));
        } else if (insercion && c.requeridaAlInsertar()) {
            fallos.push_back(falloFaltante(c));
        }
    }
    return fallos;
}

// Equal bindings share a description pointer, and so a table name, as well as an alias-or-name and
// a database. That means bindings that operator== finds equal always hash equal.
std::size_t qHash(const TablaBase& tabla, std::size_t semilla) {
    std::size_t h = semilla;
    combinarHash(h, tabla.aliasONombre());
    combinarHash(h, tabla.nombreTabla());
    // The database is hashed by its address, as operator== compares it by pointer.
    mezclar(h, ::qHash(reinterpret_cast<quintptr>(tabla.baseDatos())));
    return h;
}

// ---- row mapping ----

namespace {

// The place of every column of `tabla` in rows named `nombres` (the first column of that name,
// as FilaSql::valor finds it), under an optional prefix.
std::vector<int> posicionesEn(const std::vector<QString>& nombres, const DescripcionTabla& tabla, const QString& prefijo) {
    std::vector<int> posiciones;
    posiciones.reserve(tabla.columnas.size());
    for (const DescripcionColumna& c : tabla.columnas) {
        // With prefix "f." the column id is looked up as "f.id". std::find takes the first match,
        // and a column not found is recorded as -1.
        const auto it = std::find(nombres.begin(), nombres.end(), prefijo.isEmpty() ? c.nombre : QString(prefijo + c.nombre));
        posiciones.push_back(it == nombres.end() ? -1 : static_cast<int>(it - nombres.begin()));
    }
    return posiciones;
}

// The places worked out last, per table, prefix and statement's names: the rows of one query
// share their names, so a list of thousands of rows looks the names up once. The entry keeps the
// names it was made for alive, so a new statement's names can never be taken for them.
std::shared_ptr<const std::vector<int>> posicionesDe(const FilaSql& fila, const DescripcionTabla& tabla,
                                                      const std::optional<QString>& prefijo) {
    struct Entrada {
        const DescripcionTabla* tabla = nullptr;
        std::optional<QString> prefijo;
        std::shared_ptr<const std::vector<QString>> nombres;
        std::shared_ptr<const std::vector<int>> posiciones;
    };
    constexpr std::size_t kEntradas = 8;
    // Each thread keeps its own eight entries, so no locking is needed.
    thread_local std::array<Entrada, kEntradas> recientes;
    thread_local std::size_t siguiente = 0;
    for (const Entrada& e : recientes) {
        // The name lists are compared by shared pointer, which tests identity and not text.
        // Because the entry holds that pointer, the list stays alive and its address cannot be
        // reused by another statement's names.
        if (e.tabla == &tabla && e.nombres == fila.nombresCompartidos() && e.prefijo == prefijo) return e.posiciones;
    }
    // Entries are replaced in turn, so the ninth new key overwrites the first.
    Entrada& nueva = recientes[siguiente++ % kEntradas];
    nueva.tabla = &tabla;
    nueva.prefijo = prefijo;
    nueva.nombres = fila.nombresCompartidos();
    nueva.posiciones =
        std::make_shared<const std::vector<int>>(posicionesEn(fila.nombres(), tabla, prefijo ? *prefijo + QLatin1Char('.') : QString()));
    return nueva.posiciones;
}

}  // namespace

LectorFila::LectorFila(const FilaSql& fila, const DescripcionTabla& tabla, const std::optional<QString>& prefijo)
    : _fila(&fila), _tabla(tabla), _posiciones(posicionesDe(fila, tabla, prefijo)) {}

LectorFila::LectorFila(const SentenciaSqlite& sentencia, const DescripcionTabla& tabla, int primera)
    : _sentencia(&sentencia), _primera(primera), _tabla(tabla) {}

// A position of -1, or one beyond the row's size, yields a static null. leerCampo reads that as
// nothing, so a missing column behaves like NULL.
const ValorSql& LectorFila::valor(std::size_t indice) const {
    static const ValorSql nulo;
    const int posicion = (*_posiciones)[indice];
    const auto& valores = _fila->valores();
    return posicion >= 0 && static_cast<std::size_t>(posicion) < valores.size() ? valores[static_cast<std::size_t>(posicion)] : nulo;
}

// The column read is primera + indice: with primera 4, indice 2 reads statement column 6.
ValorSql LectorFila::valorDeSentencia(std::size_t indice) const {
    return _sentencia->valor(_primera + static_cast<int>(indice));
}

// The columns come in description order, which the statement constructor of LectorFila relies on
// when it reads from column `primera` onward.
QString columnasEnOrden(const DescripcionTabla& tabla) {
    QStringList nombres;
    nombres.reserve(static_cast<qsizetype>(tabla.columnas.size()));
    for (const DescripcionColumna& c : tabla.columnas) nombres << identificadorCitado(c.nombre);
    return nombres.join(QStringLiteral(", "));
}

// Called by requerido when a NOT NULL column reads as nothing. The message names the column and
// the table by their SQL names.
void LectorFila::faltaValor(std::size_t indice) const {
    throw ErrorEstado(QStringLiteral("La columna %1 de la tabla %2 no admite nulos y se leyó sin valor.")
                          .arg(_tabla.columnas[indice].nombre, _tabla.nombre));
}

}  // namespace korvan
