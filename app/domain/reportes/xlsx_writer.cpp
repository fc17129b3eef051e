#include "reportes/xlsx_writer.h"

#include "utils/errores.h"
#include "utils/json.h"

#include <zip.h>

#include <algorithm>
#include <ctime>

namespace korvan {

namespace {

const QString kDeclaracionXlsx =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
const QString kEspacioPrincipalXlsx =
    QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kEspacioRelacionesXlsx =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kEspacioPaqueteXlsx =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kNombreHojaXlsx = QStringLiteral("Servicios");
constexpr int kColumnasXlsx = 14;

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t diasCivilesXlsx(std::int64_t anio, unsigned mes, unsigned dia) {
    anio -= mes <= 2 ? 1 : 0;
    const std::int64_t era = (anio >= 0 ? anio : anio - 399) / 400;
    const auto anioEra = static_cast<unsigned>(anio - era * 400);
    const unsigned diaAnio = (153 * (mes + (mes > 2 ? -3 : 9)) + 2) / 5 + dia - 1;
    const unsigned diaEra = anioEra * 365 + anioEra / 4 - anioEra / 100 + diaAnio;
    return era * 146097 + static_cast<std::int64_t>(diaEra) - 719468;
}

QString rangoXlsx(int filas) {
    return QStringLiteral("A1:") + XlsxWriter::columna(kColumnasXlsx - 1) + QString::number(filas + 1);
}

QString relacionXlsx(const QString& id, const QString& tipo, const QString& destino) {
    return QStringLiteral("<Relationship Id=\"%1\" Type=\"%2/%3\" Target=\"%4\"/>")
        .arg(id, kEspacioRelacionesXlsx, tipo, destino);
}

QString relacionesXlsx(const QString& cuerpo) {
    return kDeclaracionXlsx + QStringLiteral("<Relationships xmlns=\"") + kEspacioPaqueteXlsx +
           QStringLiteral("\">") + cuerpo + QStringLiteral("</Relationships>");
}

void celdaTextoXlsx(QString& xml, const QString& ref, const QString& texto) {
    xml += QStringLiteral("<c r=\"");
    xml += ref;
    xml += QStringLiteral("\" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
    xml += XlsxWriter::escapar(texto);
    xml += QStringLiteral("</t></is></c>");
}

}  // namespace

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

QString XlsxWriter::escapar(const QString& texto) {
    QString limpio;
    limpio.reserve(texto.size() + 8);
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = texto[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(texto[i + 1].unicode())) {
                limpio += texto[i];
                limpio += texto[i + 1];
                ++i;
            }
            continue;
        }
        if (QChar::isLowSurrogate(c)) continue;
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) continue;
        if (c == 0xFFFE || c == 0xFFFF) continue;
        switch (c) {
        case u'&': limpio += QStringLiteral("&amp;"); break;
        case u'<': limpio += QStringLiteral("&lt;"); break;
        case u'>': limpio += QStringLiteral("&gt;"); break;
        case u'"': limpio += QStringLiteral("&quot;"); break;
        default: limpio += QChar(c);
        }
    }
    return limpio;
}

QString XlsxWriter::columna(int indice) {
    QString letras;
    int n = indice + 1;
    while (n > 0) {
        const int r = (n - 1) % 26;
        letras.prepend(QChar(u'A' + r));
        n = (n - 1) / 26;
    }
    return letras;
}

double XlsxWriter::serial(const FechaHora& valor) {
    const std::int64_t dias = diasCivilesXlsx(valor.anio(), static_cast<unsigned>(valor.mes()),
                                              static_cast<unsigned>(valor.dia())) -
                              diasCivilesXlsx(1899, 12, 30);
    const std::int64_t segundos =
        dias * 86400 + valor.hora() * 3600 + valor.minuto() * 60 + valor.segundo();
    return static_cast<double>(segundos) / 86400.0;
}

std::vector<QString> XlsxWriter::nombresUnicos(const std::vector<QString>& titulos) {
    std::vector<QString> nombres;
    QStringList tomados;
    for (const QString& titulo : titulos) {
        QString base = titulo.trimmed();
        if (base.isEmpty()) base = QStringLiteral("Columna");
        QString candidato = base;
        for (int k = 2; tomados.contains(candidato.toLower()); ++k)
            candidato = base + QLatin1Char(' ') + QString::number(k);
        tomados.append(candidato.toLower());
        nombres.push_back(candidato);
    }
    return nombres;
}

QString XlsxWriter::contentTypesXml() {
    return kDeclaracionXlsx +
           QStringLiteral(
               "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
               "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
               "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
               "<Override PartName=\"/xl/tables/table1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/>"
               "</Types>");
}

QString XlsxWriter::relacionesRaizXml() {
    return relacionesXlsx(relacionXlsx(QStringLiteral("rId1"), QStringLiteral("officeDocument"),
                                       QStringLiteral("xl/workbook.xml")));
}

QString XlsxWriter::relacionesLibroXml() {
    return relacionesXlsx(
        relacionXlsx(QStringLiteral("rId1"), QStringLiteral("worksheet"), QStringLiteral("worksheets/sheet1.xml")) +
        relacionXlsx(QStringLiteral("rId2"), QStringLiteral("styles"), QStringLiteral("styles.xml")));
}

QString XlsxWriter::relacionesHojaXml() {
    return relacionesXlsx(relacionXlsx(QStringLiteral("rId1"), QStringLiteral("table"),
                                       QStringLiteral("../tables/table1.xml")));
}

QString XlsxWriter::workbookXml() {
    return kDeclaracionXlsx + QStringLiteral("<workbook xmlns=\"") + kEspacioPrincipalXlsx +
           QStringLiteral("\" xmlns:r=\"") + kEspacioRelacionesXlsx +
           QStringLiteral("\"><sheets><sheet name=\"") + escapar(kNombreHojaXlsx) +
           QStringLiteral("\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
}

QString XlsxWriter::estilosXml() {
    return kDeclaracionXlsx + QStringLiteral("<styleSheet xmlns=\"") + kEspacioPrincipalXlsx +
           QStringLiteral(
               "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy hh:mm\"/></numFmts>"
               "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
               "<font><b/><sz val=\"11\"/><color rgb=\"FFFFFFFF\"/><name val=\"Calibri\"/></font></fonts>"
               "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
               "<fill><patternFill patternType=\"gray125\"/></fill>"
               "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF011930\"/><bgColor indexed=\"64\"/></patternFill></fill></fills>"
               "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
               "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
               "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
               "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\"/>"
               "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
               "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
               "</styleSheet>");
}

QString XlsxWriter::hojaXml(const std::vector<FilaXlsx>& filas) {
    const auto& cols = columnas();
    QString xml;
    xml.reserve(1024 + static_cast<qsizetype>(filas.size()) * 900);
    xml += kDeclaracionXlsx;
    xml += QStringLiteral("<worksheet xmlns=\"") + kEspacioPrincipalXlsx + QStringLiteral("\" xmlns:r=\"") +
           kEspacioRelacionesXlsx + QStringLiteral("\">");
    xml += QStringLiteral("<dimension ref=\"") + rangoXlsx(static_cast<int>(filas.size())) + QStringLiteral("\"/>");
    xml += QStringLiteral(
        "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
        "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/><cols>");
    for (int i = 1; i <= kColumnasXlsx; ++i) {
        xml += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>")
                   .arg(QString::number(i), json::textoNumero(cols[static_cast<size_t>(i - 1)].ancho));
    }
    xml += QStringLiteral("</cols><sheetData><row r=\"1\">");
    QStringList letras;
    for (int i = 0; i < kColumnasXlsx; ++i) letras.append(columna(i));
    for (int i = 0; i < kColumnasXlsx; ++i) {
        xml += QStringLiteral("<c r=\"") + letras[i] + QStringLiteral("1\" t=\"inlineStr\" s=\"1\"><is><t>") +
               escapar(cols[static_cast<size_t>(i)].titulo) + QStringLiteral("</t></is></c>");
    }
    xml += QStringLiteral("</row>");
    int numero = 1;
    for (const FilaXlsx& fila : filas) {
        ++numero;
        const QString n = QString::number(numero);
        xml += QStringLiteral("<row r=\"") + n + QStringLiteral("\">");
        const size_t total = std::min<size_t>(fila.size(), kColumnasXlsx);
        for (size_t i = 0; i < total; ++i) {
            const ValorCelda& valor = fila[i];
            const QString ref = letras[static_cast<qsizetype>(i)] + n;
            if (std::holds_alternative<std::monostate>(valor)) continue;
            if (const auto* fecha = std::get_if<FechaHora>(&valor)) {
                xml += QStringLiteral("<c r=\"") + ref + QStringLiteral("\" s=\"2\"><v>") +
                       json::textoNumero(serial(*fecha)) + QStringLiteral("</v></c>");
            } else if (const auto* entero = std::get_if<std::int64_t>(&valor)) {
                xml += QStringLiteral("<c r=\"") + ref + QStringLiteral("\"><v>") + QString::number(*entero) +
                       QStringLiteral("</v></c>");
            } else if (const auto* real = std::get_if<double>(&valor)) {
                xml += QStringLiteral("<c r=\"") + ref + QStringLiteral("\"><v>") + json::textoNumero(*real) +
                       QStringLiteral("</v></c>");
            } else {
                celdaTextoXlsx(xml, ref, std::get<QString>(valor));
            }
        }
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData><tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts></worksheet>");
    return xml;
}

QString XlsxWriter::tablaXml(int filas) {
    const QString rango = rangoXlsx(filas);
    QString xml = kDeclaracionXlsx + QStringLiteral("<table xmlns=\"") + kEspacioPrincipalXlsx +
                  QStringLiteral("\" id=\"1\" name=\"Servicios\" displayName=\"Servicios\" ref=\"") + rango +
                  QStringLiteral("\" totalsRowShown=\"0\"><autoFilter ref=\"") + rango +
                  QStringLiteral("\"/><tableColumns count=\"14\">");
    std::vector<QString> titulos;
    for (const auto& c : columnas()) titulos.push_back(c.titulo);
    const auto nombres = nombresUnicos(titulos);
    for (size_t i = 0; i < nombres.size(); ++i) {
        xml += QStringLiteral("<tableColumn id=\"%1\" name=\"%2\"/>").arg(QString::number(i + 1), escapar(nombres[i]));
    }
    xml += QStringLiteral(
        "</tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showFirstColumn=\"0\" "
        "showLastColumn=\"0\" showRowStripes=\"1\" showColumnStripes=\"0\"/></table>");
    return xml;
}

std::vector<std::pair<QString, QString>> XlsxWriter::partes(const std::vector<FilaXlsx>& filas) {
    return {
        {QStringLiteral("[Content_Types].xml"), contentTypesXml()},
        {QStringLiteral("_rels/.rels"), relacionesRaizXml()},
        {QStringLiteral("xl/workbook.xml"), workbookXml()},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), relacionesLibroXml()},
        {QStringLiteral("xl/styles.xml"), estilosXml()},
        {QStringLiteral("xl/worksheets/sheet1.xml"), hojaXml(filas)},
        {QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"), relacionesHojaXml()},
        {QStringLiteral("xl/tables/table1.xml"), tablaXml(static_cast<int>(filas.size()))},
    };
}

QByteArray XlsxWriter::comprimir(const std::vector<std::pair<QString, QString>>& partes) {
    std::vector<QByteArray> datos;
    datos.reserve(partes.size());
    for (const auto& parte : partes) datos.push_back(parte.second.toUtf8());

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* fuente = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!fuente) {
        zip_error_fini(&error);
        throw Fallo(QStringLiteral("no se pudo crear el archivo comprimido"));
    }
    zip_t* archivo = zip_open_from_source(fuente, ZIP_TRUNCATE, &error);
    if (!archivo) {
        zip_source_free(fuente);
        zip_error_fini(&error);
        throw Fallo(QStringLiteral("no se pudo crear el archivo comprimido"));
    }
    zip_error_fini(&error);
    zip_source_keep(fuente);
    const std::time_t ahora = std::time(nullptr);
    bool bien = true;
    for (size_t i = 0; i < partes.size() && bien; ++i) {
        zip_source_t* parte = zip_source_buffer(archivo, datos[i].constData(),
                                                static_cast<zip_uint64_t>(datos[i].size()), 0);
        if (!parte) {
            bien = false;
            break;
        }
        const zip_int64_t indice = zip_file_add(archivo, partes[i].first.toUtf8().constData(), parte, ZIP_FL_ENC_UTF_8);
        if (indice < 0) {
            zip_source_free(parte);
            bien = false;
            break;
        }
        const auto entrada = static_cast<zip_uint64_t>(indice);
        bien = zip_set_file_compression(archivo, entrada, ZIP_CM_DEFLATE, 0) == 0 &&
               zip_file_set_mtime(archivo, entrada, ahora, 0) == 0;
    }
    if (!bien) {
        zip_discard(archivo);
        zip_source_free(fuente);
        throw Fallo(QStringLiteral("no se pudo crear el archivo comprimido"));
    }
    if (zip_close(archivo) != 0) {
        zip_discard(archivo);
        zip_source_free(fuente);
        throw Fallo(QStringLiteral("no se pudo cerrar el archivo comprimido"));
    }
    QByteArray bytes;
    if (zip_source_open(fuente) == 0) {
        zip_source_seek(fuente, 0, SEEK_END);
        const zip_int64_t tamano = zip_source_tell(fuente);
        zip_source_seek(fuente, 0, SEEK_SET);
        if (tamano > 0) {
            bytes.resize(static_cast<qsizetype>(tamano));
            const zip_int64_t leidos = zip_source_read(fuente, bytes.data(), static_cast<zip_uint64_t>(tamano));
            if (leidos != tamano) bytes.clear();
        }
        zip_source_close(fuente);
    }
    zip_source_free(fuente);
    if (bytes.isEmpty()) throw Fallo(QStringLiteral("no se pudo leer el archivo comprimido"));
    return bytes;
}

QByteArray XlsxWriter::generar(const std::vector<FilaXlsx>& filas) { return comprimir(partes(filas)); }

}  // namespace korvan
