#pragma once

// The arithmetic of certificates: reading typed measurements, rounding and writing them the way a
// certificate prints them, conformity against a maximum permissible error, the largest error of a
// series, the spread of repeated readings and the decimals implied by a resolution. The form, the
// save and the PDF all go through these, so a value is rounded and judged the same everywhere.
// Nothing here depends on the locale.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace korvan {

class CalculosMetrologicos {
public:
    // Largest count of decimals that `redondear` rounds to; above it the value is kept as it is.
    static constexpr int kMaxDecimales = 18;

    // A measured value typed in Spanish or English notation: surrounding white space trimmed,
    // inner blanks removed ("1 234,5"); with both a comma and a point the one that comes last is
    // the decimal separator and every occurrence of the other is dropped ("1.234,5" and
    // "1,234.5" are 1234.5); a lone kind of separator is the decimal one ("12,5"). Then an
    // optional sign, ASCII digits with an optional fraction (",5" and "5." read), an optional
    // exponent. Nothing for a blank or unreadable text, and for one beyond the range of a real
    // ("1e400"); "nan" and "inf" do not read.
    static std::optional<double> numero(std::optional<QStringView> texto);

    // Half away from zero to `decimales` places, after a nudge of 1e-9 of the last kept digit
    // toward the value's sign (so 1.005 gives 1.01). Never a negative zero. With more than
    // kMaxDecimales decimals, or when the scaled value reaches 2^53 (it then has no fraction left
    // to round), the value itself. A negative count rounds to tens, hundreds, ...
    static double redondear(int decimales, double valor);

    // `redondear`, written with exactly `decimales` digits after a point, no thousands separator
    // ("0.123", "10", "-2.50"); never "-0" or "-0.00".
    static QString formatear(int decimales, double valor);

    // Whether an error lies within the maximum permissible error (|error| <= |emp| + 1e-12, the
    // sign of `emp` ignored); nothing without `emp`; false when either is not a number.
    static std::optional<bool> conforme(std::optional<double> emp, double error);

    // The value of largest magnitude, sign kept; the first one wins among equal magnitudes.
    // Nothing values are skipped; nothing when none is left.
    static std::optional<double> maximoAbsoluto(const std::vector<std::optional<double>>& valores);

    // Sample standard deviation (divisor n - 1); nothing for fewer than two values.
    static std::optional<double> desviacionEstandar(const std::vector<double>& valores);

    // Decimals implied by a resolution text: the most digits after the separator of any
    // "digits, point or comma, digits" in it ("0,01 g" gives 2, "e = 0.1 g; d = 0.005 g" gives
    // 3); 0 when it has ASCII digits but no such group ("1 g"); 3 when it has no ASCII digit or
    // is absent.
    static int decimalesDeResolucion(std::optional<QStringView> resolucion);
};

}  // namespace korvan
