/*
 * Converts a stored SQLite value, held as a variant of null, integer, real, text or blob, into the
 * kind a caller asks for, and lets a result row answer those readings by column name. Each reader
 * returns nothing for NULL, passes its own kind through, converts the kinds it can and throws
 * ErrorEstado through noLegible for the rest. FilaSql's readers find the column by a linear search
 * over the shared name list, then hand the value to the matching free reader, so an absent column
 * and a NULL read alike.
 */
#include "database/valor_sql.h"

#include "utils/errores.h"
#include "utils/json.h"

#include <cmath>

namespace korvan {

namespace {

// Marked noreturn so the readers can end a branch with it without returning a value; the message
// names the asked kind.
[[noreturn]] void noLegible(const char* tipo) {
    throw ErrorEstado(QStringLiteral("El valor almacenado no se puede leer como %1.").arg(QString::fromUtf8(tipo)));
}

}  // namespace

// No non-null kind is refused here: a real takes its text through json::textoNumero and a blob is
// decoded as UTF-8.
std::optional<QString> leerTexto(const ValorSql& v) {
    if (const auto* t = std::get_if<QString>(&v)) return *t;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return QString::number(*i);
    if (const auto* r = std::get_if<double>(&v)) return json::textoNumero(*r);
    if (const auto* b = std::get_if<QByteArray>(&v)) return QString::fromUtf8(*b);
    return std::nullopt;
}

std::optional<std::int64_t> leerEntero(const ValorSql& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    // The cast truncates toward zero, e.g. 2.9 gives 2 and -2.9 gives -2.
    if (const auto* r = std::get_if<double>(&v)) {
        // Only a finite value inside the 64-bit range converts (2^63 itself does not fit).
        if (!std::isfinite(*r) || *r < -0x1p63 || *r >= 0x1p63) noLegible("número entero");
        return static_cast<std::int64_t>(*r);
    }
    if (const auto* t = std::get_if<QString>(&v)) {
        bool ok = false;
        // Blanks around the text are dropped first, so " 42 " reads 42; a text with a fraction
        // such as "4.5" fails and throws.
        const qlonglong n = t->trimmed().toLongLong(&ok);
        if (!ok) noLegible("número entero");
        return n;
    }
    // A blob is refused here, unlike in leerTexto, which decodes it.
    if (std::holds_alternative<QByteArray>(v)) noLegible("número entero");
    return std::nullopt;
}

std::optional<double> leerReal(const ValorSql& v) {
    if (const auto* r = std::get_if<double>(&v)) return *r;
    // An integer beyond 2^53 can lose precision in this conversion.
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* t = std::get_if<QString>(&v)) {
        bool ok = false;
        const double n = t->trimmed().toDouble(&ok);
        if (!ok) noLegible("número real");
        return n;
    }
    if (std::holds_alternative<QByteArray>(v)) noLegible("número real");
    return std::nullopt;
}

std::optional<QByteArray> leerBytes(const ValorSql& v) {
    if (const auto* b = std::get_if<QByteArray>(&v)) return *b;
    // Text becomes its UTF-8 bytes; integers and reals are refused because no byte form is defined
    // for them.
    if (const auto* t = std::get_if<QString>(&v)) return t->toUtf8();
    if (std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v)) noLegible("bytes");
    return std::nullopt;
}

const ValorSql* FilaSql::valor(QStringView columna) const {
    const auto& nombres = *_nombres;
    // Stops at the shorter of the two vectors, so a name with no matching value reads as an absent
    // column.
    for (std::size_t i = 0; i < nombres.size() && i < _valores.size(); ++i) {
        if (nombres[i] == columna) return &_valores[i];
    }
    return nullptr;
}

std::optional<QString> FilaSql::texto(QStringView columna) const {
    const ValorSql* v = valor(columna);
    return v ? leerTexto(*v) : std::nullopt;
}

std::optional<std::int64_t> FilaSql::entero(QStringView columna) const {
    const ValorSql* v = valor(columna);
    return v ? leerEntero(*v) : std::nullopt;
}

std::optional<double> FilaSql::real(QStringView columna) const {
    const ValorSql* v = valor(columna);
    return v ? leerReal(*v) : std::nullopt;
}

std::optional<QByteArray> FilaSql::bytes(QStringView columna) const {
    const ValorSql* v = valor(columna);
    return v ? leerBytes(*v) : std::nullopt;
}

}  // namespace korvan
