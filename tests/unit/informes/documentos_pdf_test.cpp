// The document layer, read back from the bytes: text through the one Windows-1252 mapping,
// tables that go on over pages with their header rows, paragraphs cut between lines, headings
// kept on the page where what they head starts, images embedded as stored and fitted, and
// document information only when asked for.

#include "lectura_pdf.h"

#include "pdf/documento_pdf.h"
#include "pdf/maquetacion_pdf.h"
#include "pdf/texto_pdf.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::informacionPdf;
using pruebas::paginaPdfComoImagen;
using pruebas::posicionEnPdf;
using pruebas::textosPaginasPdf;

// A Letter page with 50-point margins, the footer "pagina n/m" and `cuerpo`.
QByteArray documentoCon(std::vector<pdf::PBloque> cuerpo) {
    pdf::DocumentoPdf documento(pdf::TamanoPagina::carta());
    pdf::Maqueta maqueta;
    maqueta.margenes = {50, 50, 50, 50};
    maqueta.pie = [](int pagina, int total) { return pdf::texto(QStringLiteral("pagina %1/%2").arg(pagina).arg(total)); };
    maqueta.cuerpo = std::move(cuerpo);
    pdf::componer(documento, maqueta);
    return documento.guardar();
}

QByteArray codificada(const QImage& imagen, const char* formato) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagen.save(&buffer, formato);
    return bytes;
}

TEST(DocumentosPdf, ElTextoPasaPorWindows1252YLoQueNoCabeSaleComoInterrogacion) {
    const struct {
        QString texto;
        QByteArray bytes;
    } casos[] = {
        {QStringLiteral("Año Ñandú °C ±"), QByteArray("A\xF1o \xD1" "and\xFA \xB0" "C \xB1")},
        {QStringLiteral("€ “x” — • ™ Ÿ"), QByteArray("\x80 \x93x\x94 \x97 \x95 \x99 \x9F")},
        {QStringLiteral("≥ 5 \u2212 x"), QByteArray("? 5 ? x")},
        // One "?" for a character written with a surrogate pair.
        {QStringLiteral("ok \U0001F600!"), QByteArray("ok ?!")},
        {QStringLiteral("a\tb\r\nc\x01"), QByteArray("a b\nc?")},
    };
    for (const auto& c : casos) EXPECT_EQ(pdf::aWindows1252(c.texto), c.bytes) << c.texto.toStdString();

    const QStringList paginas =
        textosPaginasPdf(documentoCon({pdf::texto(QStringLiteral("Año € “cita” ≥ 5 \U0001F600 fin"), {.tamano = 12})}));
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Año € “cita” ? 5 ? fin"))) << paginas[0].toStdString();
}

TEST(DocumentosPdf, UnaTablaSigueEnLaPaginaSiguienteConSusFilasDeEncabezado) {
    std::vector<std::vector<pdf::CeldaTabla>> filas;
    const auto celda = [](const QString& t) { return pdf::CeldaTabla{pdf::caja(pdf::texto(t), {.relleno = pdf::Relleno::todo(4)})}; };
    filas.push_back({celda(QStringLiteral("Columna A")), celda(QStringLiteral("Columna B"))});
    for (int i = 1; i <= 120; ++i) filas.push_back({celda(QStringLiteral("A-%1.").arg(i)), celda(QStringLiteral("B-%1.").arg(i))});
    const QByteArray bytes = documentoCon(
        {pdf::tabla({.pesos = {1, 3}, .bordes = pdf::Trazo{0.5, pdf::kNegro}, .filasEncabezado = 1}, std::move(filas))});

    const QStringList paginas = textosPaginasPdf(bytes);
    ASSERT_GE(paginas.size(), 3);
    for (int p = 0; p < paginas.size(); ++p) {
        EXPECT_EQ(paginas[p].count(QStringLiteral("Columna A")), 1) << "página " << p + 1;
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("pagina %1/%2").arg(p + 1).arg(paginas.size())));
    }
    const QString todo = paginas.join(u'\n');
    for (int i = 1; i <= 120; ++i) EXPECT_EQ(todo.count(QStringLiteral("B-%1.").arg(i)), 1) << i;
    // The rows keep their order over the pages.
    EXPECT_LT(todo.indexOf(QStringLiteral("B-60.")), todo.indexOf(QStringLiteral("B-61.")));
    // Widths in proportion 1 : 3 of the 512 points between the margins.
    EXPECT_NEAR(posicionEnPdf(bytes, 0, QStringLiteral("B-1.")).left(), 50 + 128 + 4, 1.5);
    EXPECT_NEAR(posicionEnPdf(bytes, 0, QStringLiteral("A-1.")).left(), 50 + 4, 1.5);
}

TEST(DocumentosPdf, UnParrafoMasAltoQueElRestoDeLaPaginaSeCortaEntreLineas) {
    QStringList lineas;
    for (int i = 1; i <= 150; ++i) lineas << QStringLiteral("linea %1.").arg(i);
    const QByteArray bytes = documentoCon({pdf::espacio(300), pdf::texto(lineas.join(u'\n'), {.tamano = 10})});
    const QStringList paginas = textosPaginasPdf(bytes);
    ASSERT_EQ(paginas.size(), 3);
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("linea 1.")));
    const QString todo = paginas.join(u'\n');
    for (int i = 1; i <= 150; ++i) EXPECT_EQ(todo.count(QStringLiteral("linea %1.").arg(i)), 1) << i;
    // A word wider than the line is cut, never lost.
    const QString larga(200, u'x');
    const QString cortada = textosPaginasPdf(documentoCon({pdf::texto(larga, {.tamano = 10})})).value(0);
    EXPECT_EQ(cortada.count(u'x'), 200);
}

TEST(DocumentosPdf, UnTituloPasaALaPaginaSiguienteCuandoLoQueEncabezaNoEmpiezaBajoEl) {
    // Each section's first row holds "Primera"; the heading is placed with `libre` points left
    // under it at the foot of the first page.
    const double libre = 45;
    const auto celda = [](const QString& t) { return pdf::CeldaTabla{pdf::caja(pdf::texto(t), {.relleno = pdf::Relleno::todo(4)})}; };
    const auto tablaCon = [&](const QString& primeraFila) {
        std::vector<std::vector<pdf::CeldaTabla>> filas{{celda(QStringLiteral("Columna"))}, {celda(primeraFila)}};
        for (int i = 0; i < 40; ++i) filas.push_back({celda(QStringLiteral("otra"))});
        return pdf::tabla({.pesos = {1}, .filasEncabezado = 1}, std::move(filas));
    };
    const pdf::PBloque fotos = pdf::fila({{pdf::columna({pdf::texto(QStringLiteral("Primera")), pdf::caja(nullptr, {.alto = 170})})}});
    const auto apartado = [](const QString& t) { return pdf::unidoAlSiguiente(pdf::texto(t, {.tamano = 9, .negrita = true})); };
    const struct {
        const char* caso;
        std::vector<pdf::PBloque> seccion;
        int pagina;  // of the heading and the first row, from 0
    } casos[] = {
        {"una fila de fotos, que no se corta", {pdf::espacio(8), fotos}, 1},
        {"una tabla cuya primera fila de datos no cabe tras la de títulos",
         {pdf::espacio(5), tablaCon(QStringLiteral("Primera\ndos\ntres"))}, 1},
        {"un título de tabla tras el de sección", {pdf::espacio(5), apartado(QStringLiteral("Apartado")), pdf::espacio(5), fotos}, 1},
        {"una tabla cuya primera fila de datos cabe", {pdf::espacio(5), tablaCon(QStringLiteral("Primera"))}, 0},
        {"un párrafo cuya primera línea cabe", {pdf::espacio(5), pdf::texto(QString(QStringLiteral("Primera ")).repeated(400))}, 0},
    };
    const double altoCuerpo = pdf::TamanoPagina::carta().alto - 100 - pdf::texto(QStringLiteral("pagina 9999/9999"))->alto(512);
    for (const auto& c : casos) {
        const pdf::PBloque seccion = pdf::unidoAlSiguiente(pdf::texto(QStringLiteral("Seccion"), {.tamano = 10, .negrita = true}));
        std::vector<pdf::PBloque> cuerpo{pdf::espacio(altoCuerpo - libre - seccion->alto(512)), seccion};
        cuerpo.insert(cuerpo.end(), c.seccion.begin(), c.seccion.end());
        const QStringList paginas = textosPaginasPdf(documentoCon(std::move(cuerpo)));
        const auto paginaDe = [&](const QString& texto) {
            for (int p = 0; p < paginas.size(); ++p) {
                if (paginas[p].contains(texto)) return p;
            }
            return -1;
        };
        EXPECT_EQ(paginaDe(QStringLiteral("Seccion")), c.pagina) << c.caso;
        EXPECT_EQ(paginaDe(QStringLiteral("Primera")), c.pagina) << c.caso;
        if (c.seccion.size() > 2) {
            EXPECT_EQ(paginaDe(QStringLiteral("Apartado")), c.pagina) << c.caso;
        }
    }
}

TEST(DocumentosPdf, LasImagenesSeIncrustanUnaVezAjustadasYCentradas) {
    // A JPEG goes in as it is stored, once however often it is drawn.
    QImage foto(120, 60, QImage::Format_RGB32);
    foto.fill(QColor(0, 0, 200));
    const QByteArray jpeg = codificada(foto, "JPEG");
    // A PNG half transparent (left) and half green (right).
    QImage png(100, 100, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    QPainter(&png).fillRect(50, 0, 50, 100, QColor(0, 200, 0));

    const auto fotoJpeg = pdf::Imagen::leer(jpeg);
    ASSERT_TRUE(fotoJpeg.has_value());
    EXPECT_EQ(fotoJpeg->tipo(), pdf::Imagen::Tipo::jpeg);
    EXPECT_EQ(fotoJpeg->pixeles(), QSize(120, 60));
    EXPECT_FALSE(pdf::Imagen::leer(QByteArray("no es una imagen")).has_value());
    const QByteArray bytes = documentoCon({
        // 200 points square: the 2:1 photo is 200 x 100, centred in height.
        pdf::caja(pdf::imagen(fotoJpeg, 200, 200), {.fondo = pdf::Color::hex(0xFFFF00)}),
        pdf::imagen(fotoJpeg, 40, 20),
        pdf::caja(pdf::imagen(pdf::Imagen::leer(codificada(png, "PNG")), 100, 100), {.fondo = pdf::Color::hex(0xFF0000)}),
        pdf::imagen(pdf::Imagen::leer(QByteArray("no es una imagen")), 50, 50),
    });
    EXPECT_EQ(bytes.count(jpeg), 1);
    EXPECT_TRUE(bytes.contains("/SMask"));

    const QImage pagina = paginaPdfComoImagen(bytes, 0, 1.0);
    const auto color = [&](int x, int y) { return pagina.pixelColor(x, y); };
    // The yellow row from y = 50, the photo's box centred in it: yellow above and below the
    // photo, blue in its middle.
    const int centro = 50 + 512 / 2;
    EXPECT_GT(color(centro, 50 + 20).green(), 200);
    EXPECT_LT(color(centro, 50 + 100).red(), 60);
    EXPECT_GT(color(centro, 50 + 100).blue(), 150);
    EXPECT_GT(color(centro, 50 + 180).green(), 200);
    // The PNG box (100 points, centred in the 512 of the width) from y = 270: red shows through
    // its transparent half, its right half is green.
    const int izquierdaPng = 50 + (512 - 100) / 2;
    EXPECT_GT(color(izquierdaPng + 25, 270 + 50).red(), 200);
    EXPECT_LT(color(izquierdaPng + 25, 270 + 50).green(), 60);
    EXPECT_GT(color(izquierdaPng + 75, 270 + 50).green(), 150);
    EXPECT_LT(color(izquierdaPng + 75, 270 + 50).red(), 60);
}

TEST(DocumentosPdf, LaInformacionDelDocumentoSoloCuandoSePide) {
    EXPECT_FALSE(informacionPdf(documentoCon({pdf::texto(QStringLiteral("x"))})).has_value());

    pdf::DocumentoPdf documento(pdf::TamanoPagina::cartaHorizontal());
    documento.establecerInformacion({.titulo = QStringLiteral("Hoja de vida del equipo Ñ-1"),
                                     .autor = QStringLiteral("Luxandrivo S.A.S."),
                                     .creacion = FechaHora::local(2025, 3, 14, 9, 5, 7)});
    pdf::Maqueta maqueta;
    maqueta.cuerpo = {pdf::texto(QStringLiteral("x"))};
    pdf::componer(documento, maqueta);
    const auto informacion = informacionPdf(documento.guardar());
    ASSERT_TRUE(informacion.has_value());
    EXPECT_EQ(informacion->at(QStringLiteral("Title")), QStringLiteral("Hoja de vida del equipo Ñ-1"));
    EXPECT_EQ(informacion->at(QStringLiteral("Author")), QStringLiteral("Luxandrivo S.A.S."));
    // Bogotá is UTC-5.
    EXPECT_EQ(informacion->at(QStringLiteral("CreationDate")), QStringLiteral("D:20250314140507Z"));
    EXPECT_TRUE(informacion->count(QStringLiteral("Producer")));
}

}  // namespace
}  // namespace korvan
