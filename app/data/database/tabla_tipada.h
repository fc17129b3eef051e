#pragma once

// The pieces that every generated table binding, row record and companion is made of:
// the description of a table and its columns, optional column values, the conversions between
// field types and stored values, the text, JSON and hash forms, the conditions of typed queries
// and the integrity check.
//
// Field types: TEXT -> QString, INTEGER -> std::int64_t, REAL -> double, BOOLEAN -> bool
// (stored 1/0; any value but 0 reads true), DATETIME -> FechaHora (stored as whole Unix seconds,
// read back as local time; a stored number beyond what microseconds can hold is an ErrorEstado),
// BLOB -> QByteArray. A nullable column's field is std::optional.

#include "database/valor_sql.h"
#include "utils/errores.h"
#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvan {

class AppDatabase;
class SentenciaSqlite;

enum class TipoColumna { Texto, Entero, Real, Booleano, FechaHora, Bytes };

struct DescripcionColumna {
    QString nombre;  // SQL name, snake_case
    QString campo;   // field name, lowerCamelCase
    TipoColumna tipo;
    bool nula;
    std::optional<ValorSql> defecto;  // a constant: text, integer or real (booleans as 1/0)
    bool unica;

    // NOT NULL without a default.
    bool requeridaAlInsertar() const { return !nula && !defecto.has_value(); }
};

struct DescripcionTabla {
    QString nombre;
    std::vector<DescripcionColumna> columnas;
    QString clave;  // the one primary-key column
};

// Whether two column names are the same; names taken from the description match without
// comparing their text.
inline bool mismoNombre(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Names that may go into SQL text: lower-case letters, digits and underscores only.
bool esIdentificadorValido(const QString& nombre);
// The name in double quotes; ErrorArgumento for a name that is not a valid identifier.
QString identificadorCitado(const QString& nombre);

// "name" TYPE NULL|NOT NULL [DEFAULT x] [UNIQUE | CHECK ("name" IN (0, 1))]
QString definicionColumna(const DescripcionColumna& columna);
// CREATE TABLE IF NOT EXISTS "t" (<columns>, PRIMARY KEY ("key"));
QString sentenciaCreacion(const DescripcionTabla& tabla);

// An optional column value of a companion: absent, or present with a value (which for a
// nullable column may be null: Valor<std::optional<T>>(std::nullopt)).
template <class T>
class Valor {
public:
    Valor() = default;
    template <class U>
        requires(std::constructible_from<T, U &&> && !std::same_as<std::remove_cvref_t<U>, Valor>)
    Valor(U&& valor) : _valor(std::in_place, std::forward<U>(valor)) {}

    bool presente() const { return _valor.has_value(); }
    // The present value; ErrorEstado when absent.
    const T& valor() const& {
        if (!_valor) throw ErrorEstado(QStringLiteral("El valor está ausente."));
        return *_valor;
    }
    T&& valor() && {
        if (!_valor) throw ErrorEstado(QStringLiteral("El valor está ausente."));
        return std::move(*_valor);
    }

private:
    std::optional<T> _valor;
};

// A member of a record of the application as the value of a companion field of type `T` (the
// column's type, an optional for a nullable column): present; an optional member that is none
// for a column that admits no NULL is absent.
template <class T, class U>
Valor<T> valorDeCampo(const U& v) {
    return Valor<T>(v);
}
template <class T>
inline constexpr bool kEsOpcional = false;
template <class T>
inline constexpr bool kEsOpcional<std::optional<T>> = true;
template <class T, class U>
    requires(!kEsOpcional<T>)
Valor<T> valorDeCampo(const std::optional<U>& v) {
    return v ? Valor<T>(*v) : Valor<T>();
}

// A value that an insert constructor requires: it has no default, so leaving it out of a
// designated initializer does not compile.
template <class T>
struct Requerido {
    template <class U>
        requires std::constructible_from<T, U &&>
    Requerido(U&& v) : valor(std::forward<U>(v)) {}
    T valor;
};

// ---- conversions between fields and stored values ----

inline ValorSql aValorSql(const QString& v) { return v; }
inline ValorSql aValorSql(QString&& v) { return ValorSql(std::in_place_type<QString>, std::move(v)); }
inline ValorSql aValorSql(std::int64_t v) { return v; }
inline ValorSql aValorSql(double v) { return v; }
inline ValorSql aValorSql(bool v) { return std::int64_t{v ? 1 : 0}; }
inline ValorSql aValorSql(const FechaHora& v) { return v.segundosDesdeEpoca(); }
inline ValorSql aValorSql(const QByteArray& v) { return v; }
inline ValorSql aValorSql(QByteArray&& v) { return ValorSql(std::in_place_type<QByteArray>, std::move(v)); }
template <class T>
ValorSql aValorSql(const std::optional<T>& v) {
    return v ? aValorSql(*v) : ValorSql{};
}
template <class T>
ValorSql aValorSql(std::optional<T>&& v) {
    return v ? aValorSql(std::move(*v)) : ValorSql{};
}

// Reading of a stored value as a field type; nothing for NULL.
template <class T>
std::optional<T> leerCampo(const ValorSql& v);
template <>
std::optional<QString> leerCampo<QString>(const ValorSql& v);
template <>
std::optional<std::int64_t> leerCampo<std::int64_t>(const ValorSql& v);
template <>
std::optional<double> leerCampo<double>(const ValorSql& v);
template <>
std::optional<bool> leerCampo<bool>(const ValorSql& v);
template <>
std::optional<FechaHora> leerCampo<FechaHora>(const ValorSql& v);
template <>
std::optional<QByteArray> leerCampo<QByteArray>(const ValorSql& v);

// ---- text, JSON and hash forms of field values ----

QString textoCampo(const QString& v);
QString textoCampo(std::int64_t v);
QString textoCampo(double v);
QString textoCampo(bool v);
QString textoCampo(const FechaHora& v);  // 2025-03-01 08:00:00.000
QString textoCampo(const QByteArray& v);  // [1, 2, 3]
template <class T>
QString textoCampo(const std::optional<T>& v) {
    return v ? textoCampo(*v) : QStringLiteral("null");
}
template <class T>
QString textoCampo(const Valor<T>& v) {
    return v.presente() ? QStringLiteral("Value(") + textoCampo(v.valor()) + QLatin1Char(')')
                        : QStringLiteral("Value.absent()");
}

// Clase(campo: valor, campo: valor)
QString formaTexto(const char* clase, std::initializer_list<std::pair<const char*, QString>> campos);

Json jsonCampo(const QString& v);
Json jsonCampo(std::int64_t v);
Json jsonCampo(double v);
Json jsonCampo(bool v);
Json jsonCampo(const FechaHora& v);  // whole milliseconds since the epoch
Json jsonCampo(const QByteArray& v);  // array of byte values
template <class T>
Json jsonCampo(const std::optional<T>& v) {
    return v ? jsonCampo(*v) : Json(nullptr);
}

void combinarHash(std::size_t& semilla, const QString& v);
void combinarHash(std::size_t& semilla, std::int64_t v);
void combinarHash(std::size_t& semilla, double v);
void combinarHash(std::size_t& semilla, bool v);
void combinarHash(std::size_t& semilla, const FechaHora& v);
void combinarHash(std::size_t& semilla, const QByteArray& v);
template <class T>
void combinarHash(std::size_t& semilla, const std::optional<T>& v) {
    combinarHash(semilla, v.has_value());
    if (v) combinarHash(semilla, *v);
}

// ---- column maps ----

// A record's field: always written when it holds a value; a null field is left out.
template <class T>
void agregarCampo(MapaValores& mapa, const QString& columna, const T& v) {
    mapa.emplace_back(columna, aValorSql(v));
}
template <class T>
void agregarCampo(MapaValores& mapa, const QString& columna, const std::optional<T>& v) {
    if (v) mapa.emplace_back(columna, aValorSql(*v));
}
// A companion's value: written only when present (a present null writes NULL).
template <class T>
void agregarCampo(MapaValores& mapa, const QString& columna, const Valor<T>& v) {
    if (v.presente()) mapa.emplace_back(columna, aValorSql(v.valor()));
}
// The same three, the value moved into the map (the map of a temporary record or companion: its
// texts are not copied one by one).
template <class T>
void moverCampo(MapaValores& mapa, const QString& columna, T& v) {
    mapa.emplace_back(columna, aValorSql(std::move(v)));
}
template <class T>
void moverCampo(MapaValores& mapa, const QString& columna, std::optional<T>& v) {
    if (v) mapa.emplace_back(columna, aValorSql(std::move(*v)));
}
template <class T>
void moverCampo(MapaValores& mapa, const QString& columna, Valor<T>& v) {
    if (v.presente()) mapa.emplace_back(columna, aValorSql(std::move(v).valor()));
}

// The columns a write gives, bit i for column i of the table's description (tables hold fewer
// than 128 columns).
using ColumnasEscritas = std::array<std::uint64_t, 2>;
inline void marcarColumna(ColumnasEscritas& columnas, std::size_t indice) {
    columnas[indice / 64] |= std::uint64_t{1} << (indice % 64);
}

// ---- conditions, ordering and queries ----

// A WHERE expression built only from generated columns, with every value bound.
class Condicion {
public:
    Condicion(QString sql, std::vector<ValorSql> valores) : _sql(std::move(sql)), _valores(std::move(valores)) {}
    const QString& sql() const { return _sql; }
    const std::vector<ValorSql>& valores() const { return _valores; }

    Condicion operator&&(const Condicion& otra) const;
    Condicion operator||(const Condicion& otra) const;
    Condicion operator!() const;

private:
    QString _sql;
    std::vector<ValorSql> _valores;
};

struct Orden {
    QString sql;
};

// The rows as records of the application, each by its generated `como<Modelo>()`.
template <class Modelo, class Fila>
std::vector<Modelo> comoModelos(const std::vector<Fila>& filas) {
    std::vector<Modelo> modelos;
    modelos.reserve(filas.size());
    for (const Fila& f : filas) modelos.push_back(f.template como<Modelo>());
    return modelos;
}

struct Consulta {
    std::optional<Condicion> donde{};
    std::vector<Orden> orden{};
    std::optional<std::int64_t> limite{};
    std::optional<std::int64_t> desplazamiento{};
};

class ColumnaBase {
public:
    ColumnaBase(QString tabla, const DescripcionColumna* descripcion)
        : _tabla(std::move(tabla)), _descripcion(descripcion) {}
    const DescripcionColumna& descripcion() const { return *_descripcion; }
    const QString& nombre() const { return _descripcion->nombre; }
    // The alias or name of the table the column belongs to.
    const QString& tabla() const { return _tabla; }
    // "tabla"."columna"
    QString sqlCalificado() const;

    Condicion esNulo() const;
    Condicion noEsNulo() const;
    Orden asc() const;
    Orden desc() const;

protected:
    Condicion comparar(const char* operador, ValorSql valor) const;
    Condicion enValores(std::vector<ValorSql> valores, bool negada) const;

private:
    QString _tabla;
    const DescripcionColumna* _descripcion;
};

template <class T>
class Columna : public ColumnaBase {
public:
    using ColumnaBase::ColumnaBase;
    Condicion igual(const T& v) const { return comparar("=", aValorSql(v)); }
    Condicion distinto(const T& v) const { return comparar("<>", aValorSql(v)); }
    Condicion menorQue(const T& v) const { return comparar("<", aValorSql(v)); }
    Condicion menorOIgual(const T& v) const { return comparar("<=", aValorSql(v)); }
    Condicion mayorQue(const T& v) const { return comparar(">", aValorSql(v)); }
    Condicion mayorOIgual(const T& v) const { return comparar(">=", aValorSql(v)); }
    Condicion enLista(const std::vector<T>& valores) const { return enValores(convertir(valores), false); }
    Condicion fueraDeLista(const std::vector<T>& valores) const { return enValores(convertir(valores), true); }

private:
    static std::vector<ValorSql> convertir(const std::vector<T>& valores) {
        std::vector<ValorSql> r;
        r.reserve(valores.size());
        for (const T& v : valores) r.push_back(aValorSql(v));
        return r;
    }
};

// ---- integrity check ----

struct FalloIntegridad {
    QString campo;   // field name
    QString motivo;  // Spanish reason
    bool operator==(const FalloIntegridad&) const = default;
};

FalloIntegridad falloNulo(const DescripcionColumna& columna);      // a null where the column allows none
FalloIntegridad falloFaltante(const DescripcionColumna& columna);  // a required value left out of an insert

// The integrity rule for one value of a companion or a row record, checked where it lies (the
// generated `integridad` of a binding): as TablaBase::integridad judges the map of the values.
template <class T>
void comprobarValor(std::vector<FalloIntegridad>& fallos, const DescripcionColumna& columna, const Valor<T>& v,
                    bool insercion) {
    if (!v.presente()) {
        if (insercion && columna.requeridaAlInsertar()) fallos.push_back(falloFaltante(columna));
    } else if constexpr (kEsOpcional<T>) {
        if (!v.valor().has_value() && !columna.nula) fallos.push_back(falloNulo(columna));
    }
}
// A record's field always holds a value of its type.
template <class T>
void comprobarValor(std::vector<FalloIntegridad>&, const DescripcionColumna&, const T&, bool) {}
// A record leaves a null field out of what it writes.
template <class T>
void comprobarValor(std::vector<FalloIntegridad>& fallos, const DescripcionColumna& columna, const std::optional<T>& v,
                    bool insercion) {
    if (!v && insercion && columna.requeridaAlInsertar()) fallos.push_back(falloFaltante(columna));
}

// Raised by a typed insert or update whose values fail the integrity check; nothing is written.
class ErrorIntegridad : public ErrorKorvan {
public:
    ErrorIntegridad(const QString& textoValores, std::vector<FalloIntegridad> fallos);
    const std::vector<FalloIntegridad>& fallos() const { return _fallos; }
    CodigoError codigoError() const noexcept override { return CodigoError::integridad; }

private:
    std::vector<FalloIntegridad> _fallos;
};

// ---- table binding ----

// What every generated binding shares: its description, the database it belongs to and its alias.
// Two bindings are equal when they bind the same table under the same alias-or-name in the
// same database.
class TablaBase {
public:
    TablaBase(const DescripcionTabla& descripcion, const AppDatabase* db, std::optional<QString> alias);

    const DescripcionTabla& descripcion() const { return *_descripcion; }
    const QString& nombreTabla() const { return _descripcion->nombre; }
    const std::optional<QString>& alias() const { return _alias; }
    const QString& aliasONombre() const { return _alias ? *_alias : _descripcion->nombre; }
    const AppDatabase* baseDatos() const { return _db; }

    // Failures of the values to write, in column order (see the integrity rule).
    std::vector<FalloIntegridad> integridad(const MapaValores& valores, bool insercion) const;
    QString sentenciaCreacion() const { return korvan::sentenciaCreacion(*_descripcion); }

    bool operator==(const TablaBase& otra) const {
        return _descripcion == otra._descripcion && aliasONombre() == otra.aliasONombre() && _db == otra._db;
    }

private:
    const DescripcionTabla* _descripcion;
    const AppDatabase* _db;
    std::optional<QString> _alias;
};

std::size_t qHash(const TablaBase& tabla, std::size_t semilla = 0);

// Reads the columns of one result row for a row mapping: from a generic row, under an optional
// table prefix, or straight from the row a statement stands on, its columns in declaration order
// from column `primera` on.
class LectorFila {
public:
    LectorFila(const FilaSql& fila, const DescripcionTabla& tabla, const std::optional<QString>& prefijo);
    LectorFila(const SentenciaSqlite& sentencia, const DescripcionTabla& tabla, int primera);

    // The column with that index in declaration order. A NOT NULL column that is NULL or
    // missing makes the mapping fail (ErrorEstado).
    template <class T>
    T requerido(std::size_t indice) const {
        std::optional<T> v = opcional<T>(indice);
        if (!v) faltaValor(indice);
        return std::move(*v);
    }
    template <class T>
    std::optional<T> opcional(std::size_t indice) const {
        if (_sentencia) return leerCampo<T>(valorDeSentencia(indice));
        return leerCampo<T>(valor(indice));
    }

private:
    const ValorSql& valor(std::size_t indice) const;
    ValorSql valorDeSentencia(std::size_t indice) const;
    [[noreturn]] void faltaValor(std::size_t indice) const;

    const FilaSql* _fila = nullptr;
    const SentenciaSqlite* _sentencia = nullptr;
    int _primera = 0;
    const DescripcionTabla& _tabla;
    // Where each column of the table lies in the row (-1: missing), worked out once per
    // statement's names and kept for its next rows.
    std::shared_ptr<const std::vector<int>> _posiciones;
};

// The table's columns, quoted and in declaration order, for a SELECT whose rows `leerSentencia`
// reads.
QString columnasEnOrden(const DescripcionTabla& tabla);

}  // namespace korvan
