/*
 * Builds the services workbook. `generar` makes a private temporary folder, `escribirLibro` writes
 * the file there through libxlsxwriter, and `generar` then reads the file's bytes back.
 * `escribirLibro` sets up the sheet, two formats, the column widths from `XlsxWriter::columnas`
 * and one table over the header and data rows, then writes each row's values by their kind.
 * Library calls that return an error feed `PrimerErrorLxw`, so writing goes on to the close and
 * only the first failure is raised afterwards. `LibroLxw` ties the workbook handle to scope, so a
 * throw before `cerrar` still closes it.
 */
#include "reportes/xlsx_writer.h"

#include "utils/errores.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <deque>
#include <utility>

namespace korvan {

namespace {

// Fixed count of columns: `columnas()` lists exactly this many, and longer rows are cut to it.
constexpr int kColumnasLibro = 14;
// The longest text a cell holds, in characters.
constexpr qsizetype kMaximoCelda = 32767;

// The library stores a width with the cell's padding added (5 pixels of a 7-pixel digit);
// handing it the width less that padding stores the width of the column table as it is.
double anchoParaLibreria(int ancho) { return (ancho * 7.0 - 5.0) / 7.0; }

// The enum code is printed as a number, so the message names which library error occurred.
QString errorLibro(lxw_error error) {
    return QStringLiteral("no se pudo escribir el libro de Excel (error %1 de la biblioteca)").arg(static_cast<int>(error));
}

// The workbook under construction; closed (written and released) exactly once.
class LibroLxw {
public:
    LibroLxw(const QByteArray& ruta, const QByteArray& temporales) {
        lxw_workbook_options opciones{};
        opciones.tmpdir = const_cast<char*>(temporales.constData());
        _libro = workbook_new_opt(ruta.constData(), &opciones);
        // A null handle means creation failed, and the constructor throws, so a constructed
        // `LibroLxw` holds a workbook until `cerrar`.
        if (!_libro) throw Fallo(QStringLiteral("no se pudo crear el libro de Excel"));
    }
    // Closes a workbook left open by a throw; after `cerrar` the handle is null, so nothing is
    // closed twice.
    ~LibroLxw() {
        if (_libro) workbook_close(_libro);
    }
    lxw_workbook* operator->() const { return _libro; }
    lxw_workbook* get() const { return _libro; }
    lxw_error cerrar() {
        // Nulls the handle before closing, so the destructor skips it and the close's result
        // reaches the caller.
        lxw_workbook* libro = std::exchange(_libro, nullptr);
        return workbook_close(libro);
    }

private:
    lxw_workbook* _libro = nullptr;
};

// The first failure of a run of calls; the library goes on after one, the file does not.
struct PrimerErrorLxw {
    lxw_error error = LXW_NO_ERROR;
    // Keeps only the first non-success code, so the raised message names the earliest failing
    // call.
    void operator()(lxw_error e) {
        if (error == LXW_NO_ERROR) error = e;
    }
};

// Throws `Fallo` on a failed creation, a missing sheet or format, or any recorded library error.
void escribirLibro(const QString& ruta, const QString& temporales, const std::vector<FilaXlsx>& filas) {
    const auto& columnas = XlsxWriter::columnas();
    // The library keeps pointers to some texts (the table's headers) until it closes.
    std::deque<QByteArray> textos;
    // A deque keeps each converted text at a fixed address as more are added, so pointers already
    // handed over stay valid while the vector of a growing container could move them.
    const auto utf8 = [&textos](const QString& texto) { return textos.emplace_back(XlsxWriter::textoCelda(texto).toUtf8()).data(); };

    const QByteArray rutaLocal = QFile::encodeName(ruta);
    const QByteArray temporalesLocal = QFile::encodeName(temporales);
    // Declared after `textos` and the encoded paths, so its destructor runs while they still
    // exist.
    LibroLxw libro(rutaLocal, temporalesLocal);
    lxw_worksheet* hoja = workbook_add_worksheet(libro.get(), "Servicios");
    lxw_format* cabecera = workbook_add_format(libro.get());
    lxw_format* fecha = workbook_add_format(libro.get());
    // These calls report failure only as null, taken here as an allocation failure.
    if (!hoja || !cabecera || !fecha) throw Fallo(errorLibro(LXW_ERROR_MEMORY_MALLOC_FAILED));
    format_set_bold(cabecera);
    format_set_font_color(cabecera, 0xFFFFFF);
    format_set_pattern(cabecera, LXW_PATTERN_SOLID);
    format_set_bg_color(cabecera, 0x011930);
    format_set_num_format(fecha, "dd/mm/yyyy hh:mm");

    PrimerErrorLxw error;
    std::vector<lxw_table_column> definiciones(kColumnasLibro);
    std::vector<lxw_table_column*> punteros;
    for (int i = 0; i < kColumnasLibro; ++i) {
        const auto& columna = columnas[static_cast<size_t>(i)];
        definiciones[static_cast<size_t>(i)].header = utf8(columna.titulo);
        definiciones[static_cast<size_t>(i)].header_format = cabecera;
        punteros.push_back(&definiciones[static_cast<size_t>(i)]);
        // Example: a 16-character column goes in as (16·7−5)/7 ≈ 15.29.
        error(worksheet_set_column(hoja, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i), anchoParaLibreria(columna.ancho), nullptr));
    }
    // The null entry ends the column list that the table options read.
    punteros.push_back(nullptr);
    lxw_table_options tabla{};
    QByteArray nombreTabla("Servicios");
    // `name` takes a non-const `char*`, so the name lives in a mutable byte array until the
    // function ends.
    tabla.name = nombreTabla.data();
    tabla.style_type = LXW_TABLE_STYLE_TYPE_MEDIUM;
    tabla.style_type_number = 2;
    tabla.columns = punteros.data();
    // A table holds at least one data row: without rows it covers the header and one empty row.
    const auto ultimaFila = static_cast<lxw_row_t>(std::max<size_t>(filas.size(), 1));
    // Row 0 holds the headers; with 3 data rows the table spans rows 0 to 3 and columns 0 to 13.
    error(worksheet_add_table(hoja, 0, 0, ultimaFila, kColumnasLibro - 1, &tabla));
    worksheet_freeze_panes(hoja, 1, 0);

    // Raised before each row, so data starts at row 1 under the header.
    lxw_row_t numero = 0;
    for (const FilaXlsx& fila : filas) {
        ++numero;
        // Values past the fourteenth are dropped; a shorter row leaves its trailing cells
        // unwritten.
        const size_t total = std::min<size_t>(fila.size(), kColumnasLibro);
        for (size_t i = 0; i < total; ++i) {
            const auto columna = static_cast<lxw_col_t>(i);
            const ValorCelda& valor = fila[i];
            // A `std::monostate` matches no branch and writes nothing.
            if (const auto* f = std::get_if<FechaHora>(&valor)) {
                // The value's own wall-clock fields, whatever the zone; fractions of a second dropped.
                lxw_datetime dt{f->anio(), f->mes(), f->dia(), f->hora(), f->minuto(), static_cast<double>(f->segundo())};
                error(worksheet_write_datetime(hoja, numero, columna, &dt, fecha));
            } else if (const auto* entero = std::get_if<std::int64_t>(&valor)) {
                // Stored as a double; magnitudes beyond 2^53 may round.
                error(worksheet_write_number(hoja, numero, columna, static_cast<double>(*entero), nullptr));
            } else if (const auto* real = std::get_if<double>(&valor)) {
                error(worksheet_write_number(hoja, numero, columna, *real, nullptr));
            } else if (const auto* texto = std::get_if<QString>(&valor)) {
                // Cleaned first; a text left empty by cleaning writes no cell.
                const QByteArray bytes = XlsxWriter::textoCelda(*texto).toUtf8();
                if (!bytes.isEmpty()) error(worksheet_write_string(hoja, numero, columna, bytes.constData(), nullptr));
            }
        }
    }
    // The close writes the file, so its error joins the others before the first one is raised.
    error(libro.cerrar());
    if (error.error != LXW_NO_ERROR) throw Fallo(errorLibro(error.error));
}

}  // namespace

// Gives the column order of every row and of the table; `escribirLibro` indexes fourteen entries,
// so the list must keep that size.
const std::vector<XlsxWriter::Columna>& XlsxWriter::columnas() {
    static const std::vector<Columna> lista = {
        {QStringLiteral("Consecutivo SRV"), 16},
        {QStringLiteral("OTS"), 12},
        {QStringLiteral("Empresa"), 30},
        {QStringLiteral("NIT"), 14},
        {QStringLiteral("Sede"), 22},
        {QStringLiteral("Equipos"), 30},
        {QStringLiteral("Seriales"), 22},
        {QStringLiteral("Fecha del servicio"), 18},
        {QStringLiteral("Técnico asignado"), 24},
        {QStringLiteral("Tipo de servicio"), 22},
        {QStringLiteral("Prioridad"), 12},
        {QStringLiteral("Estado"), 16},
        {QStringLiteral("Fecha de reprogramación"), 20},
        {QStringLiteral("Finalización"), 18},
    };
    return lista;
}

QString XlsxWriter::textoCelda(const QString& texto) {
    QString limpio;
    limpio.reserve(texto.size());
    const qsizetype n = texto.size();
    qsizetype caracteres = 0;
    // Counts characters, not UTF-16 units: a surrogate pair adds two units but one character
    // toward the limit.
    for (qsizetype i = 0; i < n && caracteres < kMaximoCelda; ++i) {
        const char16_t c = texto[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            // A high surrogate is kept only with a low one right after it, and the index then
            // skips both; otherwise the lone unit is dropped.
            if (i + 1 < n && QChar::isLowSurrogate(texto[i + 1].unicode())) {
                limpio += texto[i];
                limpio += texto[i + 1];
                ++caracteres;
                ++i;
            }
            continue;
        }
        if (QChar::isLowSurrogate(c)) continue;
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) continue;
        if (c == 0xFFFE || c == 0xFFFF) continue;
        limpio += QChar(c);
        ++caracteres;
    }
    return limpio;
}

QByteArray XlsxWriter::generar(const std::vector<FilaXlsx>& filas) {
    // The folder and the file in it are removed when `carpeta` leaves scope, after the bytes are
    // read.
    QTemporaryDir carpeta;
    if (!carpeta.isValid()) throw Fallo(QStringLiteral("no se pudo crear la carpeta temporal del libro: ") + carpeta.errorString());
    const QString ruta = carpeta.filePath(QStringLiteral("libro.xlsx"));
    escribirLibro(ruta, carpeta.path(), filas);
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) throw Fallo(archivo.errorString());
    QByteArray bytes = archivo.readAll();
    // An empty read is treated as a failure even when the write reported none.
    if (bytes.isEmpty()) throw Fallo(QStringLiteral("el libro de Excel quedó vacío"));
    return bytes;
}

}  // namespace korvan
