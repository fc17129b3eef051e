#pragma once

// The services workbook, written with libxlsxwriter: one sheet "Servicios" with a frozen, styled
// header row, fourteen fixed columns, dates as dates and one table over the whole range. The
// library writes to a file (through temporary files of its own); `generar` does so in a private
// temporary folder and answers the bytes. Blocking: callers on the event loop run it on the
// thread pool.
//
// What the library decides and the file shows: texts go to the shared-strings part (the table
// rules out the library's streaming mode, which would write them inline); an empty text writes
// no cell; a table needs one data row, so the table of an export without rows covers the header
// and one empty row; dates before 1 March 1900 get the spreadsheets' serials (no 29 February 1900
// between them and the others).

#include "utils/fecha_hora.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace korvan {

// One cell: absent (no cell written), a date-time, a whole number, a real or a text.
using ValorCelda = std::variant<std::monostate, FechaHora, std::int64_t, double, QString>;
// At most fourteen values in column order; missing trailing values are absent.
using FilaXlsx = std::vector<ValorCelda>;

class XlsxWriter {
public:
    struct Columna {
        QString titulo;
        int ancho;  // in characters of the default font, as the file stores it
    };
    static const std::vector<Columna>& columnas();

    // The bytes of the whole file; throws `Fallo` when the workbook cannot be written.
    static QByteArray generar(const std::vector<FilaXlsx>& filas);

    // A text as a cell holds it: without what XML 1.0 forbids (controls other than tab, line
    // feed and carriage return, U+FFFE, U+FFFF, unpaired surrogates), cut to the 32,767
    // characters a cell takes. The library escapes the rest.
    static QString textoCelda(const QString& texto);
};

}  // namespace korvan
