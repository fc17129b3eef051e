/*
 * Reads xlsx workbooks by running an embedded Python script under openpyxl in a child process and
 * parsing the JSON it prints. leerLibroXlsx writes the bytes to a temporary file and hands that
 * single path to leerLibrosXlsx. leerLibrosXlsx picks the interpreter, runs the script with the
 * paths as arguments, waits for it, checks how it ended and parses its standard output into an
 * array with one object per path, in the order given.
 */
#include "lector_xlsx.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace korvan::pruebas {

namespace {

// The script takes the workbook paths from sys.argv[1:] and prints one JSON array. Dates are
// rounded by adding half a second and then dropping the microseconds, so 09:29:59.9997 becomes
// 09:30:00. Numbers are wrapped as {"numero": n} so they stay apart from text, and
// ensure_ascii=False keeps accented text as UTF-8 rather than escapes.
const char* const kGuionLector = R"(
import datetime, json, sys
import openpyxl
from openpyxl.utils import get_column_letter

def valor(celda):
    v = celda.value
    if v is None:
        return None
    if isinstance(v, datetime.datetime):
        # To the nearest second: a serial's last digit may fall a hair short of it.
        v = (v + datetime.timedelta(microseconds=500000)).replace(microsecond=0)
        return {"fecha": v.isoformat(), "formato": celda.number_format}
    if isinstance(v, str):
        return v
    return {"numero": v}

def color(c):
    return c.rgb if c is not None and isinstance(c.rgb, str) else None

libros = []
for ruta in sys.argv[1:]:
    libro = openpyxl.load_workbook(ruta)
    hoja = libro.active
    tablas = []
    for t in hoja.tables.values():
        estilo = t.tableStyleInfo
        tablas.append({"nombre": t.name, "ref": t.ref, "estilo": estilo.name if estilo else None,
                       "franjas": bool(estilo.showRowStripes) if estilo else False,
                       "filtro": t.autoFilter.ref if t.autoFilter else None,
                       "columnas": [c.name for c in t.tableColumns]})
    libros.append({
        "hojas": libro.sheetnames,
        "congelado": hoja.freeze_panes,
        "dimension": hoja.dimensions,
        "tablas": tablas,
        "anchos": [hoja.column_dimensions[get_column_letter(i)].width for i in range(1, hoja.max_column + 1)],
        "cabecera": [{"texto": c.value, "negrita": bool(c.font.b), "color": color(c.font.color),
                      "relleno": color(c.fill.fgColor), "patron": c.fill.fill_type} for c in hoja[1]],
        "filas": [[valor(c) for c in fila] for fila in hoja.iter_rows(min_row=2)],
    })
print(json.dumps(libros, ensure_ascii=False))
)";

// Debian's own interpreter, where python3-openpyxl installs (a python3 earlier on the PATH may be
// another one).
QString interpreteLector() {
    // The fixed path is tried first; findExecutable searches the PATH and gives an empty string
    // when nothing is found, which the caller turns into an error.
    if (QFile::exists(QStringLiteral("/usr/bin/python3"))) return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

}  // namespace

Json leerLibrosXlsx(const QStringList& rutas) {
    const QString python = interpreteLector();
    if (python.isEmpty()) throw std::runtime_error("sin python3 (scripts/bootstrap.sh lo instala)");
    QProcess lector;
    // With -c the script's sys.argv[0] is "-c", so the workbook paths that follow the script
    // become sys.argv[1:].
    lector.start(python, QStringList{QStringLiteral("-c"), QString::fromUtf8(kGuionLector)} + rutas);
    // waitForFinished gives false both on the 120 s timeout and when the process could not start,
    // and either case throws.
    if (!lector.waitForFinished(120000)) throw std::runtime_error("el lector de hojas de cálculo no terminó");
    const QByteArray salida = lector.readAllStandardOutput();
    // A crash or a nonzero exit (openpyxl missing, unreadable file) throws with the script's
    // standard error appended, so the Python traceback shows in the test's failure.
    if (lector.exitStatus() != QProcess::NormalExit || lector.exitCode() != 0) {
        throw std::runtime_error("openpyxl no leyó el libro (scripts/bootstrap.sh instala python3-openpyxl): " +
                                 lector.readAllStandardError().toStdString());
    }
    return Json::parse(salida.constData(), salida.constData() + salida.size());
}

Json leerLibroXlsx(const QByteArray& bytes) {
    // QTemporaryDir removes the folder and the file when it goes out of scope, which is after the
    // reader has finished.
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("libro.xlsx"));
    QFile archivo(ruta);
    // A failed open and a short write both throw.
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size()) throw std::runtime_error("no se pudo escribir el libro");
    archivo.close();
    // A single path goes in, so the array has exactly one element.
    return leerLibrosXlsx({ruta}).at(0);
}

}  // namespace korvan::pruebas
