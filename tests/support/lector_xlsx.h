#pragma once

// A real spreadsheet reader for the tests: openpyxl (Debian's python3-openpyxl, which
// scripts/bootstrap.sh installs) opens workbooks and tells what a spreadsheet shows of them.

#include "utils/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvan::pruebas {

// For each file, in order, what openpyxl reads from its active sheet:
//   "hojas"      the sheet names;
//   "congelado"  the top-left cell of the scrolling pane ("A2": the first row stays), or null;
//   "dimension"  the range the cells cover;
//   "tablas"     each table: "nombre", "ref", "estilo", "franjas" (banded rows), "filtro" (the
//                autofilter's range) and "columnas" (the names);
//   "anchos"     the widths of the columns A up to the last one with cells;
//   "cabecera"   the cells of row 1: "texto", "negrita", "color" (font ARGB), "relleno" (fill ARGB)
//                and "patron" (fill pattern);
//   "filas"      rows 2 onwards, a value per column: null (no cell or no value), a text, or
//                {"numero": n}, or {"fecha": "yyyy-MM-ddTHH:mm:ss", "formato": number format}.
// Throws std::runtime_error when the reader cannot run or fails on a file.
Json leerLibrosXlsx(const QStringList& rutas);

// The same for bytes, written to a temporary file first.
Json leerLibroXlsx(const QByteArray& bytes);

}  // namespace korvan::pruebas
