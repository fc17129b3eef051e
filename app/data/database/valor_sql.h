#pragma once

// Values as SQLite stores them, and result rows readable by column name.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace korvan {

// NULL, INTEGER, REAL, TEXT or BLOB.
using ValorSql = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

inline bool esNulo(const ValorSql& v) { return std::holds_alternative<std::monostate>(v); }

// Column values to write, in column order: SQL column name and bound value.
using MapaValores = std::vector<std::pair<QString, ValorSql>>;

// Readings of a stored value. Nothing for NULL; ErrorEstado when the stored value cannot be
// read as the asked kind (a text that is no number, a BLOB read as a number).
std::optional<QString> leerTexto(const ValorSql& v);
std::optional<std::int64_t> leerEntero(const ValorSql& v);
std::optional<double> leerReal(const ValorSql& v);
std::optional<QByteArray> leerBytes(const ValorSql& v);

// One result row: the values of one step of a statement under the statement's column names.
class FilaSql {
public:
    FilaSql(std::shared_ptr<const std::vector<QString>> nombres, std::vector<ValorSql> valores)
        : _nombres(std::move(nombres)), _valores(std::move(valores)) {}

    const std::vector<QString>& nombres() const { return *_nombres; }
    // The names as the statement shares them among all its rows (one object per statement until
    // SQLite prepares it anew).
    const std::shared_ptr<const std::vector<QString>>& nombresCompartidos() const { return _nombres; }
    const std::vector<ValorSql>& valores() const { return _valores; }
    // The value under a column name (the first one when a name repeats); nullptr when the row
    // has no such column.
    const ValorSql* valor(QStringView columna) const;

    // Readings by column name; nothing for NULL or a column the row lacks.
    std::optional<QString> texto(QStringView columna) const;
    std::optional<std::int64_t> entero(QStringView columna) const;
    std::optional<double> real(QStringView columna) const;
    std::optional<QByteArray> bytes(QStringView columna) const;

private:
    std::shared_ptr<const std::vector<QString>> _nombres;
    std::vector<ValorSql> _valores;
};

}  // namespace korvan
