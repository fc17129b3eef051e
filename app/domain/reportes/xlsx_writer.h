#pragma once

// The services workbook: one sheet "Servicios" with a frozen, styled header row, fourteen fixed
// columns, texts as inline strings, dates as serial numbers and one table over the whole range.
// Every part is built as one text and the archive is assembled in memory.

#include "utils/fecha_hora.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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
        int ancho;
    };
    static const std::vector<Columna>& columnas();

    // The bytes of the whole file (a ZIP of the eight parts, Deflate, in their fixed order).
    static QByteArray generar(const std::vector<FilaXlsx>& filas);

    // The eight parts' names in the archive's order and their texts for the given rows.
    static std::vector<std::pair<QString, QString>> partes(const std::vector<FilaXlsx>& filas);
    // Zips prebuilt parts in the given order; throws `Fallo` when the archive cannot be built.
    static QByteArray comprimir(const std::vector<std::pair<QString, QString>>& partes);

    static QString workbookXml();
    static QString hojaXml(const std::vector<FilaXlsx>& filas);
    static QString tablaXml(int filas);
    static QString contentTypesXml();
    static QString relacionesRaizXml();
    static QString relacionesLibroXml();
    static QString relacionesHojaXml();
    static QString estilosXml();

    // Removes what XML 1.0 forbids (controls other than tab, line feed and carriage return,
    // U+FFFE, U+FFFF, unpaired surrogates), then escapes & < > and the double quote.
    static QString escapar(const QString& texto);
    // 0 -> A, 25 -> Z, 26 -> AA.
    static QString columna(int indice);
    // Days since 1899-12-30 of the value's own wall-clock fields, whatever the zone.
    static double serial(const FechaHora& valor);
    // Unique table column names from the header texts (" 2", " 3"... after a repeated name).
    static std::vector<QString> nombresUnicos(const std::vector<QString>& titulos);
};

}  // namespace korvan
