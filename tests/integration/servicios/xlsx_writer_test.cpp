// The services workbook as a real spreadsheet reader (openpyxl) opens it: the sheet, the frozen
// header with its style, the widths, the table and the values with their types. What a user sees
// is checked, not the bytes of the parts.

#include "reportes/xlsx_writer.h"

#include "lector_xlsx.h"
#include "utils/fecha_hora.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>

namespace korvan {
namespace {

// Two services: the first with every value, the second without OTS, rescheduling or finishing,
// with a company outside the list, texts with characters XML escapes or forbids, and numbers.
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

const char* const kCabeceras[] = {"Consecutivo SRV", "OTS", "Empresa", "NIT", "Sede", "Equipos", "Seriales",
                                  "Fecha del servicio", "Técnico asignado", "Tipo de servicio", "Prioridad",
                                  "Estado", "Fecha de reprogramación", "Finalización"};

Json cabeceras() {
    Json lista = Json::array();
    for (const char* c : kCabeceras) lista.push_back(c);
    return lista;
}

Json fecha(const char* iso) { return {{"fecha", iso}, {"formato", "dd/mm/yyyy hh:mm"}}; }

TEST(XlsxWriter, UnLectorRealLeeLaHojaLaCabeceraLaTablaYLosValores) {
    const Json libro = pruebas::leerLibroXlsx(XlsxWriter::generar(dosFilas()));
    EXPECT_EQ(libro["hojas"], Json::array({"Servicios"}));
    EXPECT_EQ(libro["congelado"], "A2");
    EXPECT_EQ(libro["dimension"], "A1:N3");
    EXPECT_EQ(libro["anchos"], Json::array({16, 12, 30, 14, 22, 30, 22, 18, 24, 22, 12, 16, 20, 18}));
    ASSERT_EQ(libro["tablas"].size(), 1u);
    const Json tabla = {{"nombre", "Servicios"}, {"ref", "A1:N3"}, {"estilo", "TableStyleMedium2"}, {"franjas", true},
                        {"filtro", "A1:N3"}, {"columnas", cabeceras()}};
    EXPECT_EQ(libro["tablas"][0], tabla);
    ASSERT_EQ(libro["cabecera"].size(), 14u);
    for (std::size_t i = 0; i < 14; ++i) {
        const Json esperada = {{"texto", kCabeceras[i]}, {"negrita", true}, {"color", "FFFFFFFF"},
                               {"relleno", "FF011930"}, {"patron", "solid"}};
        EXPECT_EQ(libro["cabecera"][i], esperada) << i;
    }
    ASSERT_EQ(libro["filas"].size(), 2u);
    const Json primera = {"SRV-0002", "OTS-77", "Clínica Norte", "900123456", "Sede principal", "Balanza, Pipeta",
                          "B-1, P-9", fecha("2026-03-05T08:30:00"), "Ana Ruiz", "Mantenimiento", "Alta", "Reprogramado",
                          fecha("2026-03-06T14:00:00"), fecha("2026-03-07T17:45:30")};
    EXPECT_EQ(libro["filas"][0], primera);
    // Absent values have no cell; an empty text writes none either. Escaped characters come back
    // as they were, the forbidden control character does not, the tab does.
    const Json segunda = {"SRV-0001", nullptr, "—", nullptr, "A&B <\"norte\"> l'ala", nullptr, nullptr,
                          fecha("1900-01-02T08:30:00"), "77", "Calibración\ttab", {{"numero", 3}}, {{"numero", 2.5}},
                          nullptr, nullptr};
    EXPECT_EQ(libro["filas"][1], segunda);
}

// A table needs a data row: without services it covers the header and one empty row.
TEST(XlsxWriter, SinFilasLaCabeceraYUnaTablaConUnaFilaVacia) {
    const Json libro = pruebas::leerLibroXlsx(XlsxWriter::generar({}));
    EXPECT_EQ(libro["dimension"], "A1:N1");
    EXPECT_TRUE(libro["filas"].empty());
    ASSERT_EQ(libro["cabecera"].size(), 14u);
    EXPECT_EQ(libro["cabecera"][13]["texto"], "Finalización");
    ASSERT_EQ(libro["tablas"].size(), 1u);
    EXPECT_EQ(libro["tablas"][0]["ref"], "A1:N2");
    EXPECT_EQ(libro["congelado"], "A2");
}

TEST(XlsxWriter, TextoCeldaQuitaLoQueXmlProhibeYCortaAlMaximoDeUnaCelda) {
    const QString largo(40000, u'a');
    const QString casiLleno = QString(32766, u'a') + QString::fromUtf16(u"\U0001F600");  // 32,767 characters
    const struct {
        QString entrada;
        QString esperado;
    } casos[] = {
        // Escaping is the library's: the text goes as it is.
        {QStringLiteral("A&B <c> \"d\" l'e"), QStringLiteral("A&B <c> \"d\" l'e")},
        {QStringView(u"a\u0000b\u0008c\u000Bd\u000Ce\u001Ff", 11).toString(), QStringLiteral("abcdef")},
        {QString::fromUtf16(u"t\tl\nr\r"), QString::fromUtf16(u"t\tl\nr\r")},
        {QString::fromUtf16(u"x\uFFFEy\uFFFFz"), QStringLiteral("xyz")},
        {QString::fromUtf16(u"solo\xD800" u"alto"), QStringLiteral("soloalto")},
        {QString::fromUtf16(u"solo\xDC00" u"bajo"), QStringLiteral("solobajo")},
        {QString::fromUtf16(u"par \U0001F600 ok"), QString::fromUtf16(u"par \U0001F600 ok")},
        {QStringLiteral("Técnico"), QStringLiteral("Técnico")},
        {largo, largo.left(32767)},
        {casiLleno, casiLleno},
        {casiLleno + u'b', casiLleno},
    };
    for (const auto& caso : casos) EXPECT_EQ(XlsxWriter::textoCelda(caso.entrada), caso.esperado) << caso.entrada.left(40).toStdString();
}

// A text longer than a cell takes is cut instead of failing the whole workbook.
TEST(XlsxWriter, UnTextoMasLargoQueUnaCeldaSeCorta) {
    const Json libro = pruebas::leerLibroXlsx(XlsxWriter::generar({{QString(40000, u'x'), QStringLiteral("OTS")}}));
    ASSERT_EQ(libro["filas"].size(), 1u);
    EXPECT_EQ(libro["filas"][0][0].get<std::string>(), std::string(32767, 'x'));
    EXPECT_EQ(libro["filas"][0][1], "OTS");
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

// A date is written by its own wall-clock fields (seconds' fractions dropped), whatever the
// device's zone; a reader shows those fields, also before 1 March 1900.
TEST(XlsxWriter, FechasPorSusCamposEnCualquierZona) {
    QTemporaryDir carpeta;
    QStringList rutas;
    for (const char* zona : {"America/Bogota", "Europe/Madrid", "UTC"}) {
        ZonaPrueba cambio(zona);
        const FilaXlsx fila = {FechaHora::local(2026, 3, 5, 8, 30), FechaHora::utc(2024, 7, 1, 12, 0),
                               FechaHora::local(2024, 7, 1, 12, 0, 0, 999), FechaHora::local(1900, 1, 2, 8, 30),
                               FechaHora::local(1900, 3, 1)};
        rutas << carpeta.filePath(QString::fromLatin1(zona).replace(u'/', u'_') + QStringLiteral(".xlsx"));
        QFile archivo(rutas.back());
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
        archivo.write(XlsxWriter::generar({fila}));
    }
    const Json libros = pruebas::leerLibrosXlsx(rutas);
    const Json esperada = {fecha("2026-03-05T08:30:00"), fecha("2024-07-01T12:00:00"), fecha("2024-07-01T12:00:00"),
                           fecha("1900-01-02T08:30:00"), fecha("1900-03-01T00:00:00"), nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(libros.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(libros[i]["filas"][0], esperada) << rutas[static_cast<qsizetype>(i)].toStdString();
}

}  // namespace
}  // namespace korvan
