/*
 * Reads PDFs back for tests in two ways: the Qt Pdf module, through PdfLeido, gives page text,
 * text positions, page sizes and rendered pages; a hand-written scan of the raw bytes finds the
 * trailer's /Info dictionary and decodes its string values with leerCadena. Each public function
 * loads its own PdfLeido and returns an empty value when the document does not reach Ready.
 */
#include "lectura_pdf.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>

#include <memory>

namespace korvan::pruebas {

namespace {

// A loaded document (it reads from its own copy of the bytes).
struct PdfLeido {
    // Declaration order matters: bytes exists before buffer is built over it, and buffer is open
    // before documento loads from it; destruction runs in reverse, so the document goes first.
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument documento;
    explicit PdfLeido(const QByteArray& pdf) : bytes(pdf), buffer(&bytes) {
        buffer.open(QIODevice::ReadOnly);
        documento.load(&buffer);
    }
    bool listo() const { return documento.status() == QPdfDocument::Status::Ready; }
};

// A PDF string starting at `desde` (at "(" or "<"): its text; `fin` is left at its last byte.
QString leerCadena(const QByteArray& pdf, qsizetype desde, qsizetype& fin) {
    QByteArray crudos;
    // A hex string takes the bytes between "<" and ">" as digit pairs, so "<414243>" gives "ABC".
    if (pdf[desde] == '<') {
        fin = pdf.indexOf('>', desde);
        crudos = QByteArray::fromHex(pdf.mid(desde + 1, fin - desde - 1));
    } else {
        // nivel counts parentheses so balanced nested pairs stay in the text: the first "(" is not
        // copied and the ")" that brings nivel back to 0 ends the string, so "(a(b)c)" gives
        // "a(b)c".
        int nivel = 0;
        qsizetype i = desde;
        for (; i < pdf.size(); ++i) {
            const char c = pdf[i];
            if (c == '\\' && i + 1 < pdf.size()) {
                const char s = pdf[++i];
                // Up to three octal digits make one byte, so "\101" gives 65 ('A'); the loop stops
                // on the first non-digit and --i steps back so that the for's ++i lands on that
                // character.
                if (s >= '0' && s <= '7') {
                    int valor = 0, digitos = 0;
                    while (digitos < 3 && i < pdf.size() && pdf[i] >= '0' && pdf[i] <= '7') {
                        valor = valor * 8 + (pdf[i] - '0');
                        ++i;
                        ++digitos;
                    }
                    --i;
                    crudos += static_cast<char>(valor);
                } else {
                    // n, r and t become control characters; any other escaped character is copied
                    // as itself, so "\(" and "\)" never change nivel.
                    crudos += s == 'n' ? '\n' : s == 'r' ? '\r' : s == 't' ? '\t' : s;
                }
                continue;
            }
            if (c == '(' && nivel++ == 0) continue;
            if (c == ')' && --nivel == 0) break;
            crudos += c;
        }
        fin = i;
    }
    // With that two-byte prefix, the rest is read as big-endian pairs forming 16-bit code units,
    // and an odd trailing byte is dropped; any other string is Latin-1, one character per byte.
    if (crudos.startsWith("\xFE\xFF")) {
        QString texto;
        for (qsizetype i = 2; i + 1 < crudos.size(); i += 2) {
            texto += QChar(static_cast<char16_t>((static_cast<unsigned char>(crudos[i]) << 8) | static_cast<unsigned char>(crudos[i + 1])));
        }
        return texto;
    }
    return QString::fromLatin1(crudos);
}

}  // namespace

QStringList textosPaginasPdf(const QByteArray& pdf) {
    PdfLeido leido(pdf);
    QStringList paginas;
    if (!leido.listo()) return paginas;
    for (int p = 0; p < leido.documento.pageCount(); ++p) paginas << leido.documento.getAllText(p).text();
    return paginas;
}

QRectF posicionEnPdf(const QByteArray& pdf, int pagina, const QString& texto, int ocurrencia) {
    PdfLeido leido(pdf);
    if (!leido.listo()) return {};
    const QString todo = leido.documento.getAllText(pagina).text();
    qsizetype indice = -1;
    // Each search starts one past the previous hit, so ocurrencia 1 finds the second appearance
    // and overlapping hits count ("aa" in "aaa" is found at 0, then at 1); when there are fewer
    // appearances than ocurrencia + 1, an empty box is returned.
    for (int n = 0; n <= ocurrencia; ++n) {
        indice = todo.indexOf(texto, indice + 1);
        if (indice < 0) return {};
    }
    return leido.documento.getSelectionAtIndex(pagina, static_cast<int>(indice), static_cast<int>(texto.size())).boundingRectangle();
}

QSizeF tamanoPaginaPdf(const QByteArray& pdf, int pagina) {
    PdfLeido leido(pdf);
    return leido.listo() ? leido.documento.pagePointSize(pagina) : QSizeF();
}

std::optional<std::map<QString, QString>> informacionPdf(const QByteArray& pdf) {
    // The last "trailer" keyword is used, so when there are several, the final one is read.
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    if (trailer < 0) return std::nullopt;
    static const QRegularExpression referencia(QStringLiteral(R"(/Info\s+(\d+)\s+(\d+)\s+R)"));
    const auto m = referencia.match(QString::fromLatin1(pdf.mid(trailer)));
    if (!m.hasMatch()) return std::nullopt;
    // For "/Info 12 0 R" it looks for "12 0 obj" at the start of a line; if the trailer names an
    // object that is not found, the result is an empty map instead of nullopt.
    const QByteArray cabecera = (m.captured(1) + u' ' + m.captured(2) + QStringLiteral(" obj")).toLatin1();
    qsizetype objeto = pdf.indexOf("\n" + cabecera);
    if (objeto < 0) return std::map<QString, QString>{};
    const qsizetype fin = pdf.indexOf("endobj", objeto);
    std::map<QString, QString> entradas;
    // Each "/" followed by letters or digits starts a key; only a string value is kept, so
    // "/Trapped /False" adds nothing, and the "/" of "False" is stepped over by i = j plus the
    // loop's ++i.
    for (qsizetype i = objeto + cabecera.size(); i < fin; ++i) {
        if (pdf[i] != '/') continue;
        qsizetype j = i + 1;
        while (j < fin && (std::isalnum(static_cast<unsigned char>(pdf[j])))) ++j;
        const QString clave = QString::fromLatin1(pdf.mid(i + 1, j - i - 1));
        while (j < fin && (pdf[j] == ' ' || pdf[j] == '\n' || pdf[j] == '\r')) ++j;
        if (j < fin && (pdf[j] == '(' || pdf[j] == '<')) entradas[clave] = leerCadena(pdf, j, j);
        // After a string, j is at its last byte, so the loop resumes right after the value.
        i = j;
    }
    return entradas;
}

QImage paginaPdfComoImagen(const QByteArray& pdf, int pagina, double escala) {
    PdfLeido leido(pdf);
    if (!leido.listo()) return {};
    // Pixels are points times escala, so a 612 × 792 point page at 1.5 gives 918 × 1188.
    const QSize tamano = (leido.documento.pagePointSize(pagina) * escala).toSize();
    const QImage dibujada = leido.documento.render(pagina, tamano);
    // The render is painted onto an opaque white image so that any transparent areas come out
    // white.
    QImage blanca(tamano, QImage::Format_RGB32);
    blanca.fill(Qt::white);
    QPainter(&blanca).drawImage(0, 0, dibujada);
    return blanca;
}

}  // namespace korvan::pruebas
