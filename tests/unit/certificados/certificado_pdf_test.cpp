// The certificate document read back from its bytes (page texts and positions, the trailer's
// information): the header and footer of every page, the label/value blocks, the weighing,
// temperature and service certificates, the cleaned texts, the signatures, the missing logo, and
// the build off the GUI thread.

#include "certificados_pdf_prueba.h"
#include "lectura_pdf.h"
#include "run_sync.h"

#include "certificados/certificado_pdf_service.h"
#include "utils/errores.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using Pdf = CertificadoPdfService;
using pruebas::posicionEnPdf;

// The logo loader is a parameter so that a test can pass one that throws.
QByteArray pdfDe(const pruebas::CertificadoPrueba& c, const pdf::CargadorLogo& logo = pdf::cargarLogoEmpaquetado) {
    return Pdf::construir(c.plantilla, c.datos, pruebas::empresaPdf(), logo);
}

// The text of every page, its lines ended by a line feed alone.
QStringList paginasCert(const QByteArray& pdf) {
    QStringList paginas = pruebas::textosPaginasPdf(pdf);
    // Replaces CRLF first and then any lone CR. In the opposite order, each CRLF would become two
    // line feeds.
    for (QString& p : paginas) p.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return paginas;
}

// The whole document's text with every run of blanks and line feeds as one blank.
QString planoCert(const QByteArray& pdf) { return paginasCert(pdf).join(u' ').simplified(); }

// The page lines that begin with `prefijo`, in order.
QStringList lineasCert(const QByteArray& pdf, const QString& prefijo) {
    QStringList encontradas;
    for (const QString& pagina : paginasCert(pdf)) {
        for (const QString& linea : pagina.split(u'\n')) {
            // Lines are trimmed both before the prefix test and in the result, so indentation in
            // the extracted text never hides a match.
            if (linea.trimmed().startsWith(prefijo)) encontradas << linea.trimmed();
        }
    }
    return encontradas;
}

// Whether a line belongs to a page's header or footer (the fixtures' company, a template's code,
// title or version, the footer) rather than to the body.
bool esMarcoCert(const QString& linea) {
    for (const char* prefijo : {"Metrología Andina S.A.S.", "NIT: ", "Código", "AC-", "LXD-", "Versión ", "Calle 10 # 20-30"}) {
        if (linea.startsWith(QString::fromUtf8(prefijo))) return true;
    }
    for (const PlantillaCertificado& p : PlantillasCertificado::todas()) {
        // A line of 8 or more units that occurs inside any template title also counts as frame, so
        // a title split over several lines is still dropped piece by piece. The 8-unit floor keeps
        // short body lines that happen to occur inside a title.
        if (linea.size() >= 8 && p.titulo.contains(linea)) return true;
    }
    return false;
}

// The body lines between two lines that begin with `desde` and `hasta` (both excluded), page
// headers and footers left out.
QStringList lineasEntreCert(const QByteArray& pdf, const QString& desde, const QString& hasta) {
    // Pages are joined into one list of lines, so a block that runs onto the next page is read
    // whole, with that page's frame lines skipped.
    const QStringList lineas = paginasCert(pdf).join(u'\n').split(u'\n');
    QStringList entre;
    bool dentro = false;
    for (const QString& l : lineas) {
        const QString linea = l.trimmed();
        // The end test comes first, and the scan stops at the first hasta after a desde, so only
        // the first block is returned.
        if (dentro && linea.startsWith(hasta)) break;
        if (linea.startsWith(desde)) {
            dentro = true;
        } else if (dentro && !esMarcoCert(linea)) {
            entre << linea;
        }
    }
    return entre;
}

TEST(CertificadoPdf, EncabezadoPieEInformacionEnCadaPagina) {
    const pruebas::CertificadoPrueba c = pruebas::certificadoPesajePdf("1500", 18);
    const QByteArray bytes = pdfDe(c);
    const QStringList paginas = paginasCert(bytes);
    const int total = static_cast<int>(paginas.size());
    // The checks below need a second page, where the table heading must repeat.
    ASSERT_GE(total, 2);
    // Counters are 1-based: page index p prints as "Página p+1 de total".
    for (int p = 0; p < paginas.size(); ++p) {
        SCOPED_TRACE(p);
        const QString pagina = paginas[p].simplified();
        // Each page is US Letter, 612 by 792 points.
        EXPECT_EQ(pruebas::tamanoPaginaPdf(bytes, p), QSizeF(612, 792));
        for (const QString& texto : {QStringLiteral("CERTIFICADO DE CALIBRACIÓN - INSTRUMENTO DE PESAJE"), QStringLiteral("Metrología Andina S.A.S."),
                                     QStringLiteral("NIT: 901.555.222-1"), QStringLiteral("Código"), QStringLiteral("AC-005-2025"),
                                     QStringLiteral("Versión 3"), QStringLiteral("Calle 10 # 20-30, Medellín | Copia No Controlada"),
                                     QStringLiteral("Página %1 de %2").arg(p + 1).arg(total)}) {
            EXPECT_TRUE(pagina.contains(texto)) << texto.toStdString();
        }
        // The certificate number is only the title's second part.
        EXPECT_FALSE(pagina.contains(c.datos.numero));
        // The page counter ends at the right margin, 30 points in from the 612-point width, give
        // or take 2 points.
        EXPECT_NEAR(posicionEnPdf(bytes, p, QStringLiteral("Página %1 de %2").arg(p + 1).arg(total)).right(), 612 - 30, 2);
        // Coordinates grow downward, so the footer must end more than 28 points above the lower
        // edge of the page.
        EXPECT_LT(posicionEnPdf(bytes, p, QStringLiteral("Copia No Controlada")).bottom(), 792 - 28);
    }
    // A table that goes on to the next page repeats its heading row there.
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("Ítem")));
    // The default certificate fills two pages.
    EXPECT_TRUE(planoCert(pdfDe(pruebas::certificadoPesajePdf())).contains(QStringLiteral("Página 1 de 2")));
    // The information is read back from the trailer of the finished bytes.
    const auto informacion = pruebas::informacionPdf(bytes);
    ASSERT_TRUE(informacion.has_value());
    EXPECT_EQ(informacion->at(QStringLiteral("Title")), QStringLiteral("Calibración de pesaje 2026 P20250307 - 57"));
    EXPECT_EQ(informacion->at(QStringLiteral("Author")), QStringLiteral("Luxandrivo S.A.S."));
}

TEST(CertificadoPdf, BloquesDeEtiquetaYValor) {
    pruebas::CertificadoPrueba c = pruebas::certificadoPesajePdf();
    const QByteArray bytes = pdfDe(c);
    // planoCert collapses every run of blanks, so each expected text below can span a label, its
    // value and the next section as one line.
    const QString plano = planoCert(bytes);
    // The consecutive box is printed just before the first section bar.
    EXPECT_TRUE(plano.contains(QStringLiteral("CONSECUTIVO KORVAN: K-2025-0042 INFORMACIÓN DEL CLIENTE")));
    // Section bars in capitals, in their order.
    qsizetype desde = 0;
    for (const QString& barra : {QStringLiteral("INFORMACIÓN DEL CLIENTE"), QStringLiteral("INFORMACIÓN DEL EQUIPO"),
                                 QStringLiteral("INFORMACIÓN DE LA PRUEBA Y CONDICIONES AMBIENTALES"), QStringLiteral("PRUEBA DE REPETIBILIDAD"),
                                 QStringLiteral("PRUEBA DE EXCENTRICIDAD"), QStringLiteral("PRUEBA DE ERRORES DE INDICACIÓN"),
                                 QStringLiteral("RESULTADOS"), QStringLiteral("TRAZABILIDAD METROLÓGICA"), QStringLiteral("OBSERVACIONES"),
                                 QStringLiteral("FIN DEL CERTIFICADO")}) {
        const qsizetype en = plano.indexOf(barra, desde);
        EXPECT_GE(en, desde) << barra.toStdString() << " en su orden";
        if (en >= 0) desde = en;
    }
    // Seven filled instrument fields: four rows, the last with its two right cells empty; the
    // blank internal code and site left out.
    EXPECT_EQ(lineasEntreCert(bytes, QStringLiteral("INFORMACIÓN DEL EQUIPO"), QStringLiteral("INFORMACIÓN DE LA PRUEBA")),
              QStringList({QStringLiteral("Instrumento Balanza analítica Tipo Electrónica"), QStringLiteral("Marca / Fabricante Ohaus Modelo PX224"),
                           QStringLiteral("Serial B-0042 Rango de medición 0 g - 220 g"), QStringLiteral("Resolución / División 0.1 g")}));
    // The right cell of a two-column row starts at the left margin, plus half of the 552-point
    // content width, plus 5 points of padding: 30 + 276 + 5 = 311, give or take 1.5.
    EXPECT_NEAR(posicionEnPdf(bytes, 0, QStringLiteral("Rango de medición")).left(), 30 + 552 * 0.5 + 5, 1.5);
    EXPECT_FALSE(plano.contains(QStringLiteral("Identificación interna")));
    EXPECT_FALSE(plano.contains(QStringLiteral("Sede")));
    // A stored ISO date as day/month/year; the weighing fields follow the common ones.
    EXPECT_TRUE(plano.contains(QStringLiteral("Fecha de calibración 07/03/2025 N.º de etiqueta / sello 57")));
    EXPECT_TRUE(plano.contains(QStringLiteral("Carga de repetibilidad 100")));

    // No consecutive, no box; a date typed as 7/3/2025 stays; no coefficient is printed.
    const QString temperatura = planoCert(pdfDe([] {
        pruebas::CertificadoPrueba t = pruebas::certificadoTemperaturaPdf();
        t.datos.general.poner(QStringLiteral("consecutivo_korvan"), QStringLiteral("  "));
        return t;
    }()));
    EXPECT_FALSE(temperatura.contains(QStringLiteral("CONSECUTIVO")));
    EXPECT_TRUE(temperatura.contains(QStringLiteral("Fecha de recepción 7/3/2025")));
    EXPECT_FALSE(temperatura.contains(QStringLiteral("Corrección")));
    EXPECT_FALSE(temperatura.contains(QStringLiteral("1.0012")));
}

TEST(CertificadoPdf, PesajeConSusTablasResultadosYConformidad) {
    const QByteArray bytes = pdfDe(pruebas::certificadoPesajePdf());
    const QString plano = planoCert(bytes);
    // The method line is built from the template's metodo field.
    EXPECT_TRUE(plano.contains(QStringLiteral("Método: ") + pruebas::certificadoPesajePdf().plantilla.metodo));
    // Three lines start with "Ítem", one per printed heading row.
    EXPECT_EQ(lineasCert(bytes, QStringLiteral("Ítem")).size(), 3);
    // The blank repeatability row is not printed and the numbers run on.
    EXPECT_EQ(lineasEntreCert(bytes, QStringLiteral("Ítem Indicación"), QStringLiteral("PRUEBA DE EXCENTRICIDAD")),
              QStringList({QStringLiteral("1 100.1 0.1 SI"), QStringLiteral("2 100.0 0.0 SI"), QStringLiteral("3 99.9 -0.1 SI")}));
    // The summary in its order with its labels, then the conformity.
    EXPECT_EQ(lineasEntreCert(bytes, QStringLiteral("RESULTADOS"), QStringLiteral("Declaración de conformidad")),
              QStringList({QStringLiteral("Error máximo encontrado 1500"), QStringLiteral("Desviación estándar (repetibilidad) 0.10"),
                           QStringLiteral("Error máximo de excentricidad 0.20"), QStringLiteral("Error máximo de indicación 1500")}));
    // The error definition and the recalibration note follow the results on a calibration
    // certificate. The service certificate further down has neither.
    EXPECT_TRUE(plano.contains(QStringLiteral("Error = indicación del instrumento - valor de referencia (VIM). Los resultados se refieren "
                                              "únicamente al instrumento descrito, en las condiciones de la calibración.")));
    EXPECT_TRUE(plano.contains(QStringLiteral("El usuario es responsable de fijar el intervalo de recalibración según el uso del instrumento.")));

    // Each case sets the indication and the EMP tolerance. An error beyond the tolerance is not
    // conforming, one within it conforms, and an empty tolerance gives no declaration at all.
    const struct {
        const char* indicacion;
        const char* emp;
        const char* valor;
        const char* declaracion;
    } casos[] = {
        {"1500", "0.5", "1500", "NO CONFORME: uno o más puntos superan la tolerancia especificada."},
        {"1500.5", "2000", "1500.50", "CONFORME: el instrumento se encuentra dentro de la tolerancia especificada."},
        {"12", "", "12.00", "No se declara conformidad (no se definió tolerancia / EMP)."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.indicacion);
        pruebas::CertificadoPrueba c = pruebas::certificadoPesajePdf(caso.indicacion);
        c.datos.general.poner(QStringLiteral("emp"), QString::fromUtf8(caso.emp));
        const QByteArray pdf = pdfDe(c);
        EXPECT_EQ(lineasCert(pdf, QStringLiteral("Error máximo de indicación")),
                  QStringList{QStringLiteral("Error máximo de indicación ") + QString::fromUtf8(caso.valor)});
        EXPECT_TRUE(planoCert(pdf).contains(QStringLiteral("Declaración de conformidad ") + QString::fromUtf8(caso.declaracion)));
    }
}

TEST(CertificadoPdf, ElErrorMaximoEncontradoEsElDeLaPrimeraTablaEntreIguales) {
    // +0.3 in the repeatability table, -0.3 in the indication table.
    pruebas::CertificadoPrueba c = pruebas::certificadoPesajePdf();
    // Both tables hold an error of size 0.3. The tie goes to the repeatability table, so the
    // overall maximum is 0.30, while the indication summary keeps -0.30.
    c.datos.filas.poner(QStringLiteral("repetibilidad"), pruebas::filasPdf("indicacion", {"100.3", "100.0"}));
    c.datos.filas.poner(QStringLiteral("errores_indicacion"),
                        std::vector<MapaTextos>{pruebas::textosPdf({{"patron", "50"}, {"indicacion", "49.7"}})});
    const QByteArray pdf = pdfDe(c);
    EXPECT_EQ(lineasCert(pdf, QStringLiteral("Error máximo encontrado")), QStringList{QStringLiteral("Error máximo encontrado 0.30")});
    EXPECT_EQ(lineasCert(pdf, QStringLiteral("Error máximo de indicación")), QStringList{QStringLiteral("Error máximo de indicación -0.30")});
}

TEST(CertificadoPdf, LaMasaConvencionalLlevaElValorNominalConSusDecimales) {
    // A set of masses: below 1 g the nominal keeps its decimals, from 1 g up whole grams.
    MapaTextos general = pruebas::generalPdf("0.01 mg");
    pruebas::ponerTodos(general, {{"clase", "F1"}, {"valor_nominal", "1 mg a 20 g"}});
    std::vector<MapaTextos> masas;
    // "0,5" with a comma decimal is expected to print as 0.5 g.
    for (const char* nominal : {"0,5", "0.001", "1", "20"}) {
        masas.push_back(pruebas::textosPdf({{"nominal_g", nominal}, {"desviacion_mg", "0.012"}, {"emp_mg", "0.1"}}));
    }
    TablasTexto filas;
    filas.poner(QStringLiteral("masas"), std::move(masas));
    // The certificate is assembled directly from the masas_patron template, with the general
    // values, one table of masses and the certificate text.
    const pruebas::CertificadoPrueba c{pruebas::plantillaPdf("masas_patron"), {std::move(general), std::move(filas), 1, QStringLiteral("M250307-57")}};
    const QString plano = planoCert(pdfDe(c));
    for (const char* masa : {"0.5 g + 0.012 mg", "0.001 g + 0.012 mg", "1 g + 0.012 mg", "20 g + 0.012 mg"}) {
        EXPECT_TRUE(plano.contains(QString::fromUtf8(masa))) << masa << "\n" << plano.toStdString();
    }
    // 0.001 g must keep its decimals, since whole grams would print it as 0 g.
    EXPECT_FALSE(plano.contains(QStringLiteral(" 0 g +"))) << "a milligram mass never prints as 0 g";
}

TEST(CertificadoPdf, TemperaturaConCorregidoYFechasComoSeGuardan) {
    const QByteArray bytes = pdfDe(pruebas::certificadoTemperaturaPdf());
    // The corrected value prints with three decimals, so 50.01 shows as 50.010.
    EXPECT_EQ(lineasEntreCert(bytes, QStringLiteral("Ítem"), QStringLiteral("RESULTADOS")),
              QStringList({QStringLiteral("1 20 19.974 20.1 0.1"), QStringLiteral("2 50 50.010 49.9 -0.1")}));
    const QString plano = planoCert(bytes);
    // Corrected ambient values print with two decimals. The emission and expiry dates keep their
    // stored ISO form, unlike the calibration date of the weighing certificate.
    for (const QString& texto : {QStringLiteral("Temperatura ambiente máxima (corregida) °C 21.70"),
                                 QStringLiteral("Humedad mínima (corregida) %hr 40.00"), QStringLiteral("Fecha de emisión 2025-03-07"),
                                 QStringLiteral("Fecha de vencimiento 2026-03-07")}) {
        EXPECT_TRUE(plano.contains(texto)) << texto.toStdString();
    }
}

TEST(CertificadoPdf, ServicioSinMetodoNiResultados) {
    const QByteArray bytes = pdfDe(pruebas::certificadoServicioPdf());
    const QString plano = planoCert(bytes);
    EXPECT_TRUE(plano.contains(QStringLiteral("INFORMACIÓN DEL SERVICIO")));
    EXPECT_TRUE(plano.contains(QStringLiteral("Tipo de servicio Mantenimiento preventivo digital")));
    EXPECT_TRUE(plano.contains(QStringLiteral("TAREAS REALIZADAS")));
    // A service certificate has no method line, results, conformity, recalibration note or
    // test-conditions section.
    for (const QString& ausente : {QStringLiteral("Método: "), QStringLiteral("RESULTADOS"), QStringLiteral("Declaración de conformidad"),
                                   QStringLiteral("recalibración"), QStringLiteral("INFORMACIÓN DE LA PRUEBA")}) {
        EXPECT_FALSE(plano.contains(ausente)) << ausente.toStdString();
    }
    // The sentence naming the assigned label, with its number 57, comes before the typed
    // observation.
    EXPECT_TRUE(plano.contains(QStringLiteral("OBSERVACIONES Se asignó y adhirió al instrumento la etiqueta número 57. "
                                              "Instrumento nivelado antes de la prueba.")));
}

TEST(CertificadoPdf, TextosLimpiosLargosYFirmas) {
    pruebas::CertificadoPrueba c = pruebas::certificadoServicioPdf();
    QStringList palabras;
    // Forty zero-padded words of 11 units each, plus 39 blanks, make 479 units, above the 400 that
    // the ASSERT asks for.
    for (int i = 1; i <= 40; ++i) palabras << QStringLiteral("Obs%1-abcde").arg(i, 2, 10, QChar(u'0'));
    const QString larga = palabras.join(u' ');
    ASSERT_GE(larga.size(), 400);
    c.datos.general.poner(QStringLiteral("observaciones"), larga);
    const QByteArray bytes = pdfDe(c);
    const QString plano = planoCert(bytes);
    // "−" and "≤" as plain characters; "±", "°" and "²" as they are.
    EXPECT_EQ(lineasCert(bytes, QStringLiteral("2 ")), QStringList{QStringLiteral("2 Ajuste de cero - 0,5 g <= e <= 0,5 g Ok")});
    EXPECT_TRUE(plano.contains(QStringLiteral("3 Área del plato 0,2 m² ± 1 °C No aplica")));
    EXPECT_TRUE(plano.contains(QStringLiteral("Rango de medición 0 g - 220 g")));
    // The long observation wraps inside the page's margins.
    EXPECT_TRUE(plano.contains(larga));
    const QRectF primera = posicionEnPdf(bytes, 0, QStringLiteral("Obs01-abcde"));
    const QRectF ultima = posicionEnPdf(bytes, 0, QStringLiteral("Obs40-abcde"));
    ASSERT_FALSE(ultima.isEmpty());
    // The last word lies lower than the first, which shows the text wrapped.
    EXPECT_GT(ultima.top(), primera.top());
    // Every fifth word stays within the 30-point margins, with 1 point of slack on either side.
    for (int i = 5; i <= 40; i += 5) {
        const QRectF caja = posicionEnPdf(bytes, 0, QStringLiteral("Obs%1-abcde").arg(i, 2, 10, QChar(u'0')));
        EXPECT_GE(caja.left(), 30 - 1) << i;
        EXPECT_LE(caja.right(), 612 - 30 + 1) << i;
    }
    // Names and positions in capitals over their role labels.
    EXPECT_TRUE(plano.contains(QStringLiteral("MARÍA PÉREZ IÑAKI RUIZ TÉCNICA DE METROLOGÍA DIRECTOR TÉCNICO ELABORÓ APROBÓ")) ||
                plano.contains(QStringLiteral("MARÍA PÉREZ TÉCNICA DE METROLOGÍA ELABORÓ IÑAKI RUIZ DIRECTOR TÉCNICO APROBÓ")))
        << plano.toStdString();
    // Both reading orders are accepted above because the extractor may read the signature block
    // row by row or column by column. 306 is half the page width: the author's block sits left and
    // the approver's right, on the same line within 1 point.
    EXPECT_LT(posicionEnPdf(bytes, 0, QStringLiteral("ELABORÓ")).left(), 306);
    EXPECT_GT(posicionEnPdf(bytes, 0, QStringLiteral("APROBÓ")).left(), 306);
    EXPECT_NEAR(posicionEnPdf(bytes, 0, QStringLiteral("ELABORÓ")).top(), posicionEnPdf(bytes, 0, QStringLiteral("APROBÓ")).top(), 1);
}

TEST(CertificadoPdf, SinLogoLaPalabraEnSuLugar) {
    // The loader throws Fallo. The build must still finish, printing the word where the logo would
    // go.
    const auto sinLogo = []() -> QByteArray { throw Fallo(QStringLiteral("No se encontró el logo de la empresa (x).")); };
    const pruebas::CertificadoPrueba c = pruebas::certificadoPesajePdf();
    const QByteArray sin = pdfDe(c, sinLogo);
    const QRectF palabra = posicionEnPdf(sin, 0, QStringLiteral("LUXANDRIVO"));
    ASSERT_FALSE(palabra.isEmpty());
    // In the left column of the header (2/9 of the width).
    EXPECT_LT(palabra.right(), 30 + 552 * 2.0 / 9);
    // The word also ends above 104 points from the top, inside the header band.
    EXPECT_LT(palabra.bottom(), 26 + 78);
    EXPECT_TRUE(planoCert(sin).contains(QStringLiteral("FIN DEL CERTIFICADO")));
    // With the packaged logo, the word is not printed.
    EXPECT_FALSE(planoCert(pdfDe(c)).contains(QStringLiteral("LUXANDRIVO")));
}

TEST(CertificadoPdf, SeGeneraFueraDelHiloSinEstadoCompartido) {
    // Two at once, each with its own values.
    auto pesaje = Pdf::generar(pruebas::certificadoPesajePdf().plantilla, pruebas::certificadoPesajePdf().datos, pruebas::empresaPdf());
    // Both builds are started before either result is awaited. If state were shared between
    // builds, it would show up as sections from one certificate in the other.
    auto servicio = Pdf::generar(pruebas::certificadoServicioPdf().plantilla, pruebas::certificadoServicioPdf().datos, pruebas::empresaPdf());
    // runSync waits for each result. The checks then require each document to hold only its own
    // sections.
    const QString dePesaje = planoCert(pruebas::runSync(std::move(pesaje)));
    const QString deServicio = planoCert(pruebas::runSync(std::move(servicio)));
    EXPECT_TRUE(dePesaje.contains(QStringLiteral("PRUEBA DE REPETIBILIDAD")));
    EXPECT_FALSE(dePesaje.contains(QStringLiteral("TAREAS REALIZADAS")));
    EXPECT_TRUE(deServicio.contains(QStringLiteral("TAREAS REALIZADAS")));
    EXPECT_FALSE(deServicio.contains(QStringLiteral("PRUEBA DE REPETIBILIDAD")));
}

}  // namespace
}  // namespace korvan
