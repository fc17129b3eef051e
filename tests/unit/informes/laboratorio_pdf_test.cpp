// The individual and mass laboratory reports read back from their bytes: the request part of the
// consecutive, the identification pairs two to a row, the three "Sin ..." texts of an empty
// document, the latest diagnosis, the history's labels and dates, the cleaned texts, the page
// numbers with the document information, the landscape mass table, and the logo they can do
// without.

#include "lectura_pdf.h"

#include "informes/laboratorio_pdf_service.h"
#include "utils/errores.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::posicionEnPdf;

// The text of every page, its lines ended by a line feed alone.
QStringList textosLab(const QByteArray& pdf) {
    QStringList paginas = pruebas::textosPaginasPdf(pdf);
    for (QString& p : paginas) p.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return paginas;
}

EquipoEnServicioModel soloConsecutivo(const QString& consecutivo) {
    EquipoEnServicioModel e;
    e.id = QStringLiteral("eq-1");
    e.consecutivo = consecutivo;
    return e;
}

// The text between two texts of a page (both excluded), trimmed. A page's text holds one line per
// row of text, its cells separated by one blank.
QString entre(const QString& pagina, const QString& desde, const QString& hasta) {
    const qsizetype inicio = pagina.indexOf(desde);
    const qsizetype fin = pagina.indexOf(hasta, inicio + desde.size());
    if (inicio < 0 || fin < 0) return QStringLiteral("<no encontrado>");
    return pagina.mid(inicio + desde.size(), fin - inicio - desde.size()).trimmed();
}

Json actualizacion(const char* tipo, Json diagnostico, const char* ocurrido = "2025-03-07T14:05:00") {
    Json a{{"tipo", tipo}, {"ocurrido_en", ocurrido}, {"tecnico_nombre", "Andrés Gómez"}};
    if (!diagnostico.is_discarded()) a["diagnostico"] = std::move(diagnostico);
    return a;
}

TEST(LaboratorioPdf, ElIngresoGeneralYUnEquipoSoloConConsecutivo) {
    const struct {
        const char* consecutivo;
        const char* general;
    } casos[] = {{"125.3", "125"}, {"125.3.1", "125.3"}, {".5", ".5"}, {"LAB-77", "LAB-77"}};
    for (const auto& c : casos) {
        const QByteArray bytes = LaboratorioPdfService::individual(soloConsecutivo(QString::fromUtf8(c.consecutivo)), Json::object());
        const QString pagina = textosLab(bytes).value(0);
        // One row: the pair and, at its right, nothing.
        EXPECT_EQ(entre(pagina, QStringLiteral("INFORMACIÓN DEL CLIENTE Y DEL EQUIPO"), QStringLiteral("TÉCNICOS PARTICIPANTES")),
                  QStringLiteral("Ingreso general ") + QString::fromUtf8(c.general))
            << c.consecutivo;
        const QRectF etiqueta = posicionEnPdf(bytes, 0, QStringLiteral("Ingreso general"));
        EXPECT_LT(etiqueta.left(), 60) << c.consecutivo;
    }
    // Pairs with values only, two to a row; the state and the admission date as printed.
    EquipoEnServicioModel e = soloConsecutivo(QStringLiteral("LAB-9.2"));
    e.cliente = QStringLiteral("Básculas del Café Ltda.");
    e.nit = QStringLiteral("   ");
    e.marca = QStringLiteral("Ohaus");
    e.fechaIngreso = FechaHora::local(2025, 3, 7, 14, 5);
    e.estado = QStringLiteral("En intervención");
    const QByteArray bytes = LaboratorioPdfService::individual(e, Json::object());
    const QString pagina = textosLab(bytes).value(0);
    EXPECT_FALSE(pagina.contains(QStringLiteral("NIT")));
    EXPECT_NEAR(posicionEnPdf(bytes, 0, QStringLiteral("Ingreso general")).top(), posicionEnPdf(bytes, 0, QStringLiteral("Cliente")).top(), 1);
    EXPECT_NEAR(posicionEnPdf(bytes, 0, QStringLiteral("Fecha de ingreso")).top(), posicionEnPdf(bytes, 0, QStringLiteral("Marca")).top(), 1);
    EXPECT_TRUE(pagina.contains(QStringLiteral("07/03/2025 14:05")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("No. LAB-9.2")));
}

TEST(LaboratorioPdf, DocumentoVacioYUltimosValoresDelHistorial) {
    const QString vacio = textosLab(LaboratorioPdfService::individual(soloConsecutivo(QStringLiteral("1.1")), Json::object())).value(0);
    for (const char* t : {"Sin asignación registrada.", "Sin diagnóstico registrado.", "Sin trabajo registrado."}) {
        EXPECT_TRUE(vacio.contains(QString::fromUtf8(t))) << t;
    }
    // The heading row only, then the signatures.
    EXPECT_EQ(entre(vacio, QStringLiteral("HISTORIAL DE LA INTERVENCIÓN (0)"), QStringLiteral("TÉCNICO RESPONSABLE")),
              QStringLiteral("Fecha Actualización Técnico Detalle Estado"));
    EXPECT_TRUE(vacio.contains(QStringLiteral("APROBÓ")));

    Json doc{{"tecnicos", Json::array({{{"tecnico_id", "tec-7"}}, {{"tecnico_id", "tec-8"}, {"nombre", "Laura Méndez"}}})},
             {"actualizaciones", Json::array({actualizacion("diagnostico", "Celda \u2264 5 kg \u2212 revisar"),
                                              actualizacion("finalizacion", ""), actualizacion("calibracion_externa", nullptr, "no es fecha"),
                                              Json{{"tipo", "intervencion"}, {"observaciones", "Solo observación"}}, Json("no es un mapa")})}};
    doc["actualizaciones"][1]["trabajo_realizado"] = "Cambio de celda";
    const QString pagina = textosLab(LaboratorioPdfService::individual(soloConsecutivo(QStringLiteral("1.1")), doc)).value(0);
    EXPECT_TRUE(pagina.contains(QStringLiteral("TÉCNICOS PARTICIPANTES\ntec-7, Laura Méndez\n")));
    // The latest diagnosis skips the empty and the missing ones; cleaned in the paragraph and the cells.
    EXPECT_TRUE(pagina.contains(QStringLiteral("DIAGNÓSTICO\nCelda <= 5 kg - revisar\nTRABAJO REALIZADO\nCambio de celda\n")));
    // Every entry that is a map, in stored order: labels, dates, an unknown type as it is, an
    // unreadable date empty, a detail of the observations alone.
    EXPECT_EQ(entre(pagina, QStringLiteral("HISTORIAL DE LA INTERVENCIÓN (4)\nFecha Actualización Técnico Detalle Estado"),
                    QStringLiteral("TÉCNICO RESPONSABLE")),
              QStringLiteral("07/03/2025 14:05 Diagnóstico Andrés Gómez Celda <= 5 kg - revisar\n"
                             "07/03/2025 14:05 Finalización Andrés Gómez Cambio de celda\n"
                             "calibracion_externa Andrés Gómez\n"
                             "Intervención Solo observación"));
}

TEST(LaboratorioPdf, PaginasConNumeroTituloYAutor) {
    // A history long enough for three pages.
    Json doc{{"actualizaciones", Json::array()}};
    const EquipoEnServicioModel e = soloConsecutivo(QStringLiteral("LAB-125.3"));
    QByteArray bytes;
    QStringList paginas;
    while (paginas.size() < 3) {
        for (int i = 0; i < 10; ++i) doc["actualizaciones"].push_back(actualizacion("intervencion", "Revisión"));
        bytes = LaboratorioPdfService::individual(e, doc);
        paginas = textosLab(bytes);
    }
    ASSERT_EQ(paginas.size(), 3);
    EXPECT_EQ(pruebas::tamanoPaginaPdf(bytes, 0), QSizeF(612, 792));
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("INFORME DE SERVICIO TÉCNICO — LABORATORIO"))) << p;
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("No. LAB-125.3"))) << p;
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("Página %1 de 3").arg(p + 1))) << p;
        EXPECT_NEAR(posicionEnPdf(bytes, p, QStringLiteral("Página %1 de 3").arg(p + 1)).right(), 612 - 28, 2) << p;
    }
    const auto informacion = pruebas::informacionPdf(bytes);
    ASSERT_TRUE(informacion.has_value());
    EXPECT_EQ(informacion->at(QStringLiteral("Title")), QStringLiteral("Informe LAB-125.3"));
    EXPECT_EQ(informacion->at(QStringLiteral("Author")), QStringLiteral("Luxandrivo S.A.S."));
}

TEST(LaboratorioPdf, MasivoApaisadoConUnaFilaPorEquipoAunqueFalteSuDocumento) {
    std::vector<EquipoEnServicioModel> items;
    std::map<QString, Json> documentos;
    for (int i = 1; i <= 6; ++i) {
        EquipoEnServicioModel e = soloConsecutivo(QStringLiteral("LAB-125.%1").arg(i));
        e.id = QStringLiteral("eq-%1").arg(i);
        e.cliente = QStringLiteral("Básculas del Café Ltda.");
        e.nit = QStringLiteral("900.123.456-7");
        e.tipoEquipo = QStringLiteral("Balanza");
        e.marca = QStringLiteral("Ohaus");
        e.estado = QStringLiteral("Finalizado");
        items.push_back(e);
        if (i != 2 && i != 5) {
            documentos[*e.id] = Json{{"actualizaciones", Json::array({actualizacion("diagnostico", "Diag " + std::to_string(i))})},
                                     {"tecnicos", Json::array({{{"tecnico_id", "t"}}, {{"nombre", "Laura"}}})}};
        }
    }
    const QByteArray bytes = LaboratorioPdfService::masivo(QStringLiteral("LAB-125"), items, documentos);
    EXPECT_EQ(pruebas::tamanoPaginaPdf(bytes, 0), QSizeF(792, 612));
    const QString pagina = textosLab(bytes).value(0);
    EXPECT_TRUE(pagina.contains(QStringLiteral("INFORME GENERAL DE INTERVENCIÓN MASIVA — LABORATORIO")));
    // The client line (three blanks before "NIT:" and "Equipos:", one blank in the extracted text).
    EXPECT_TRUE(pagina.contains(QStringLiteral("Cliente: Básculas del Café Ltda. NIT: 900.123.456-7 Equipos: 6")));
    EXPECT_GT(posicionEnPdf(bytes, 0, QStringLiteral("NIT:")).left() - posicionEnPdf(bytes, 0, QStringLiteral("Ltda.")).right(), 6);
    // Six rows in the given order; the two items without a document keep their row with empty
    // diagnosis, work and technicians; a technician without a name is an empty name.
    EXPECT_EQ(entre(pagina, QStringLiteral("Técnicos Estado\n"), QStringLiteral("LUXANDRIVO")),
              QStringLiteral("LAB-125.1 Balanza Ohaus Diag 1 , Laura Finalizado\n"
                             "LAB-125.2 Balanza Ohaus Finalizado\n"
                             "LAB-125.3 Balanza Ohaus Diag 3 , Laura Finalizado\n"
                             "LAB-125.4 Balanza Ohaus Diag 4 , Laura Finalizado\n"
                             "LAB-125.5 Balanza Ohaus Finalizado\n"
                             "LAB-125.6 Balanza Ohaus Diag 6 , Laura Finalizado"));
    EXPECT_EQ(pruebas::informacionPdf(bytes)->at(QStringLiteral("Title")), QStringLiteral("Informe general LAB-125"));

    // The number in the header box is cleaned too.
    const QString sinItems = textosLab(LaboratorioPdfService::masivo(QStringLiteral("LAB\u00B7X \u2192 1"), {}, {})).value(0);
    EXPECT_TRUE(sinItems.contains(QStringLiteral("No. LAB*X -> 1")));
    EXPECT_TRUE(sinItems.startsWith(QStringLiteral("Cliente: NIT: Equipos: 0\nIdentificación"))) << sinItems.toStdString();
    EXPECT_TRUE(LaboratorioPdfService::esMasivo(5));
    EXPECT_FALSE(LaboratorioPdfService::esMasivo(4));
    EXPECT_FALSE(LaboratorioPdfService::esMasivo(0));
}

TEST(LaboratorioPdf, SinLogoElInformeSigue) {
    const auto sinLogo = []() -> QByteArray { throw Fallo(QStringLiteral("No se encontró el logo de la empresa (x).")); };
    const auto conLogo = LaboratorioPdfService::individual(soloConsecutivo(QStringLiteral("1.1")), Json::object());
    const auto sinEl = LaboratorioPdfService::individual(soloConsecutivo(QStringLiteral("1.1")), Json::object(), sinLogo);
    const auto basura = LaboratorioPdfService::masivo(QStringLiteral("1"), {}, {}, [] { return QByteArray("no es imagen"); });
    EXPECT_TRUE(textosLab(sinEl).value(0).contains(QStringLiteral("No. 1.1")));
    EXPECT_TRUE(textosLab(basura).value(0).contains(QStringLiteral("No. 1")));
    // Without the logo the title takes the header's whole width: it moves left.
    EXPECT_LT(posicionEnPdf(sinEl, 0, QStringLiteral("INFORME DE SERVICIO")).left(),
              posicionEnPdf(conLogo, 0, QStringLiteral("INFORME DE SERVICIO")).left());
}

}  // namespace
}  // namespace korvan
