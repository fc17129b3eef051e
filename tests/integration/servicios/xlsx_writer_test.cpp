#include "reportes/xlsx_writer.h"

#include "utils/fecha_hora.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace korvan {
namespace {

// The names and texts of an archive's entries, in the archive's order.
std::vector<std::pair<QString, QByteArray>> entradasZip(const QByteArray& bytes) {
    std::vector<std::pair<QString, QByteArray>> entradas;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* fuente = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t* zip = zip_open_from_source(fuente, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(fuente);
        ADD_FAILURE() << "no es un ZIP";
        return entradas;
    }
    const zip_int64_t total = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < total; ++i) {
        zip_stat_t estado;
        zip_stat_init(&estado);
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &estado);
        EXPECT_EQ(estado.comp_method, ZIP_CM_DEFLATE) << estado.name;
        QByteArray datos(static_cast<qsizetype>(estado.size), '\0');
        zip_file_t* archivo = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        zip_fread(archivo, datos.data(), estado.size);
        zip_fclose(archivo);
        entradas.emplace_back(QString::fromUtf8(estado.name), datos);
    }
    zip_close(zip);
    return entradas;
}

QByteArray fijacion(const QString& nombre) {
    QFile archivo(QStringLiteral(":/xlsx/") + nombre);
    EXPECT_TRUE(archivo.open(QIODevice::ReadOnly)) << nombre.toStdString();
    QByteArray datos = archivo.readAll();
    while (datos.endsWith('\n')) datos.chop(1);  // the fixture files end with a line feed
    return datos;
}

// Two services: the first with every value, the second without OTS, rescheduling or finishing,
// with a company outside the list and texts that need escaping.
std::vector<FilaXlsx> dosFilas() {
    return {
        {QStringLiteral("SRV-0002"), QStringLiteral("OTS-77"), QStringLiteral("Clínica Norte"),
         QStringLiteral("900123456"), QStringLiteral("Sede principal"), QStringLiteral("Balanza, Pipeta"),
         QStringLiteral("B-1, P-9"), FechaHora::local(2026, 3, 5, 8, 30), QStringLiteral("Ana Ruiz"),
         QStringLiteral("Mantenimiento"), QStringLiteral("Alta"), QStringLiteral("Reprogramado"),
         FechaHora::local(2026, 3, 6, 14, 0), FechaHora::local(2026, 3, 7, 17, 45, 30)},
        {QStringLiteral("SRV-0001"), std::monostate{}, QStringLiteral("—"), QString(),
         QStringLiteral("A&B <\"norte\"> l'ala"), QString(), QString(), FechaHora::local(1900, 1, 2, 8, 30),
         QStringLiteral("77"), QStringLiteral("Calibración\ttab\x01"), std::int64_t{3}, 2.5, std::monostate{},
         std::monostate{}},
    };
}

const QStringList kNombresPartes = {
    QStringLiteral("[Content_Types].xml"),       QStringLiteral("_rels/.rels"),
    QStringLiteral("xl/workbook.xml"),           QStringLiteral("xl/_rels/workbook.xml.rels"),
    QStringLiteral("xl/styles.xml"),             QStringLiteral("xl/worksheets/sheet1.xml"),
    QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"), QStringLiteral("xl/tables/table1.xml"),
};

QString nombreFijacion(QString parte) { return parte.replace(QLatin1Char('/'), QLatin1Char('_')); }

TEST(XlsxWriter, DosFilasDanLasOchoPartesDeLasFijaciones) {
    const auto entradas = entradasZip(XlsxWriter::generar(dosFilas()));
    ASSERT_EQ(entradas.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(kNombresPartes[i].toStdString());
        EXPECT_EQ(entradas[static_cast<size_t>(i)].first, kNombresPartes[i]);
        EXPECT_EQ(entradas[static_cast<size_t>(i)].second, fijacion(nombreFijacion(kNombresPartes[i])));
    }
}

TEST(XlsxWriter, CeroFilasDanSoloLaCabeceraYElRangoA1N1) {
    const auto entradas = entradasZip(XlsxWriter::generar({}));
    ASSERT_EQ(entradas.size(), 8u);
    EXPECT_EQ(entradas[5].second, fijacion(QStringLiteral("vacia_sheet1.xml")));
    EXPECT_TRUE(entradas[7].second.contains(R"(ref="A1:N1" totalsRowShown="0"><autoFilter ref="A1:N1"/>)"));
}

TEST(XlsxWriter, EscaparQuitaLoQueXmlProhibeYConservaElApostrofo) {
    const struct {
        QString entrada;
        QString esperado;
    } casos[] = {
        {QStringLiteral("A&B <c> \"d\" l'e"), QStringLiteral("A&amp;B &lt;c&gt; &quot;d&quot; l'e")},
        {QStringView(u"a\u0000b\u0008c\u000Bd\u000Ce\u001Ff", 11).toString(), QStringLiteral("abcdef")},
        {QString::fromUtf16(u"t\tl\nr\r"), QString::fromUtf16(u"t\tl\nr\r")},
        {QString::fromUtf16(u"x\uFFFEy\uFFFFz"), QStringLiteral("xyz")},
        {QString::fromUtf16(u"solo\xD800" u"alto"), QStringLiteral("soloalto")},
        {QString::fromUtf16(u"solo\xDC00" u"bajo"), QStringLiteral("solobajo")},
        {QString::fromUtf16(u"par \U0001F600 ok"), QString::fromUtf16(u"par \U0001F600 ok")},
        {QStringLiteral("Técnico"), QStringLiteral("Técnico")},
    };
    for (const auto& caso : casos) EXPECT_EQ(XlsxWriter::escapar(caso.entrada), caso.esperado);
}

TEST(XlsxWriter, LetrasDeColumna) {
    const std::pair<int, const char*> casos[] = {{0, "A"}, {13, "N"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [indice, letras] : casos) EXPECT_EQ(XlsxWriter::columna(indice), QLatin1String(letras)) << indice;
}

TEST(XlsxWriter, NombresUnicosDeLaTabla) {
    const auto nombres = XlsxWriter::nombresUnicos({QStringLiteral(" Estado "), QStringLiteral("estado"),
                                                    QString(), QStringLiteral("  "), QStringLiteral("ESTADO 2")});
    const std::vector<QString> esperados = {QStringLiteral("Estado"), QStringLiteral("estado 2"),
                                            QStringLiteral("Columna"), QStringLiteral("Columna 2"),
                                            QStringLiteral("ESTADO 2 2")};
    EXPECT_EQ(nombres, esperados);
}

// Sets the process zone for one test and puts the previous one back.
class ZonaPrueba {
public:
    explicit ZonaPrueba(const char* zona) {
        if (const char* actual = std::getenv("TZ")) _anterior = std::string(actual);
        ::setenv("TZ", zona, 1);
        ::tzset();
    }
    ~ZonaPrueba() {
        if (_anterior) ::setenv("TZ", _anterior->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> _anterior;
};

TEST(XlsxWriter, SerialesIgualesEnCualquierZona) {
    for (const char* zona : {"America/Bogota", "Europe/Madrid", "UTC"}) {
        SCOPED_TRACE(zona);
        ZonaPrueba cambio(zona);
        EXPECT_EQ(XlsxWriter::serial(FechaHora::local(1900, 1, 1, 12, 0)), 2.5);
        EXPECT_EQ(XlsxWriter::serial(FechaHora::local(1900, 1, 1)), 2.0);
        EXPECT_EQ(XlsxWriter::serial(FechaHora::local(1900, 1, 2, 8, 30)), 3.3541666666666665);
        // In summer time Madrid is two hours ahead of UTC; the wall clock is what counts.
        EXPECT_EQ(XlsxWriter::serial(FechaHora::local(2024, 7, 1, 12, 0, 0, 999)), 45474.5);
        EXPECT_EQ(XlsxWriter::serial(FechaHora::utc(2024, 7, 1, 12, 0)), 45474.5);
        const QString hoja = XlsxWriter::hojaXml({{std::monostate{}, std::monostate{}, std::monostate{},
                                                   std::monostate{}, std::monostate{}, std::monostate{},
                                                   std::monostate{}, FechaHora::local(1900, 1, 2, 8, 30)}});
        EXPECT_TRUE(hoja.contains(QStringLiteral("<row r=\"2\"><c r=\"H2\" s=\"2\"><v>3.3541666666666665</v></c></row>")));
    }
}

// A real spreadsheet reader opens the files: openpyxl reads back the sheet name, the headers,
// the texts and the dates.
TEST(XlsxWriter, UnLectorRealAbreElLibro) {
    // Debian's own interpreter, where the python3-openpyxl package installs (a python3 earlier on
    // the PATH may be another one).
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                              : QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) GTEST_SKIP() << "sin python3";
    QProcess prueba;
    prueba.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    prueba.waitForFinished();
    if (prueba.exitCode() != 0) GTEST_SKIP() << "sin openpyxl (scripts/bootstrap.sh lo instala)";

    QTemporaryDir carpeta;
    const QString dos = carpeta.filePath(QStringLiteral("dos.xlsx"));
    const QString cero = carpeta.filePath(QStringLiteral("cero.xlsx"));
    for (const auto& [ruta, filas] : {std::pair{dos, dosFilas()}, std::pair{cero, std::vector<FilaXlsx>{}}}) {
        QFile archivo(ruta);
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
        archivo.write(XlsxWriter::generar(filas));
    }
    const QString guion = QStringLiteral(R"(
import sys, openpyxl
for ruta in sys.argv[1:]:
    libro = openpyxl.load_workbook(ruta)
    hoja = libro.active
    print(libro.sheetnames, hoja.max_row, hoja.max_column, list(hoja.tables.keys()))
    for fila in hoja.iter_rows(values_only=True):
        print(repr(fila))
)");
    QProcess lector;
    lector.start(python, {QStringLiteral("-c"), guion, dos, cero});
    ASSERT_TRUE(lector.waitForFinished(60000));
    const QString salida = QString::fromUtf8(lector.readAllStandardOutput());
    ASSERT_EQ(lector.exitCode(), 0) << lector.readAllStandardError().toStdString();
    const QStringList lineas = salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 6) << salida.toStdString();
    const QString cabecera = QStringLiteral(
        "('Consecutivo SRV', 'OTS', 'Empresa', 'NIT', 'Sede', 'Equipos', 'Seriales', 'Fecha del servicio', "
        "'Técnico asignado', 'Tipo de servicio', 'Prioridad', 'Estado', 'Fecha de reprogramación', 'Finalización')");
    EXPECT_EQ(lineas[0], QStringLiteral("['Servicios'] 3 14 ['Servicios']"));
    EXPECT_EQ(lineas[1], cabecera);
    EXPECT_EQ(lineas[2], QStringLiteral(
        "('SRV-0002', 'OTS-77', 'Clínica Norte', '900123456', 'Sede principal', 'Balanza, Pipeta', 'B-1, P-9', "
        "datetime.datetime(2026, 3, 5, 8, 30), 'Ana Ruiz', 'Mantenimiento', 'Alta', 'Reprogramado', "
        "datetime.datetime(2026, 3, 6, 14, 0), datetime.datetime(2026, 3, 7, 17, 45, 30))"));
    // The reader counts the 29 February 1900 that spreadsheets keep for serials below 60, so the
    // serial written for 2 January 1900 08:30 (3.354...) comes back one day later.
    EXPECT_EQ(lineas[3], QStringLiteral(
        "('SRV-0001', None, '—', '', 'A&B <\"norte\"> l\\'ala', '', '', datetime.datetime(1900, 1, 3, 8, 30), "
        "'77', 'Calibración\\ttab', 3, 2.5, None, None)"));
    EXPECT_EQ(lineas[4], QStringLiteral("['Servicios'] 1 14 ['Servicios']"));
    EXPECT_EQ(lineas[5], cabecera);
}

}  // namespace
}  // namespace korvan
