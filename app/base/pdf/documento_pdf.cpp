/*
 * Wraps a libharu document so that callers can draw in top-left point coordinates while the
 * library measures upward from the bottom; every drawing call flips y against the page height.
 * Library errors arrive through a callback into per-document state, and each operation turns a
 * recorded error into a Fallo after its step. Per-page state remembers the open text object, the
 * font, the size, the colours and the line width, so repeated settings are not written twice; any
 * drawing other than text first closes the text object. Images are embedded once per distinct byte
 * buffer, and Qt decodes them when the library refuses. guardar closes every page, serialises the
 * document to memory and copies the bytes out.
 */
#include "pdf/documento_pdf.h"

#include "utils/errores.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>

#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace korvan::pdf {

namespace {

// The usual factor for drawing a quarter circle with one cubic Bézier: each control point lies
// kKappa times the radius from its end point, along the tangent.
constexpr double kKappa = 0.5522847498;
// Decoding an image of another format stops beyond this many megabytes.
constexpr int kLimiteDecodificacionMb = 256;

// The library reports errors through a callback; they are kept here and turned into exceptions
// by the caller (nothing is thrown through the library's C code).
struct EstadoError {
    // Zero means no error has been recorded since the last reset.
    HPDF_STATUS codigo = 0;
    HPDF_STATUS detalle = 0;
};

// Keeps only the first error; later ones are usually consequences of it and are ignored until
// olvidarError clears the state.
void alError(HPDF_STATUS codigo, HPDF_STATUS detalle, void* datos) {
    auto* estado = static_cast<EstadoError*>(datos);
    if (estado->codigo == 0) {
        estado->codigo = codigo;
        estado->detalle = detalle;
    }
}

// The code is printed as four hex digits and the detail in decimal, so code 0x2a with detail 3
// reads "error 0x002a/3".
[[noreturn]] void fallar(const QString& paso, const EstadoError& error) {
    throw Fallo(QStringLiteral("No se pudo generar el documento PDF (%1, error 0x%2/%3).")
                    .arg(paso)
                    .arg(error.codigo, 4, 16, QLatin1Char('0'))
                    .arg(error.detalle));
}

// Standard Type 1 font names, which the library can use without any font file.
const char* nombreFuente(Fuente fuente) { return fuente == Fuente::negrita ? "Helvetica-Bold" : "Helvetica"; }

// The widths of the 256 codes of each font (thousandths of the size), its ascent and descent.
struct TablaFuente {
    std::array<double, 256> anchos{};
    double ascenso = 0;
    double descenso = 0;
};

struct TablasMetricas {
    TablaFuente regular;
    TablaFuente negrita;
};

// Code 0 is skipped and keeps width 0. If the font cannot be obtained, every width, the ascent and
// the descent all stay 0.
TablaFuente leerTabla(HPDF_Doc doc, Fuente fuente) {
    TablaFuente tabla;
    HPDF_Font f = HPDF_GetFont(doc, nombreFuente(fuente), "WinAnsiEncoding");
    if (!f) return tabla;
    for (int c = 1; c < 256; ++c) {
        const HPDF_BYTE byte = static_cast<HPDF_BYTE>(c);
        tabla.anchos[static_cast<std::size_t>(c)] = HPDF_Font_TextWidth(f, &byte, 1).width;
    }
    tabla.ascenso = HPDF_Font_GetAscent(f);
    // The library reports the descent below the baseline as negative, so it is negated and stored
    // as a positive depth.
    tabla.descenso = -HPDF_Font_GetDescent(f);
    return tabla;
}

// Read once from the library's own font data; constant afterwards (readable from any thread).
const TablasMetricas& tablas() {
    // A throwaway document exists only to read the metrics, and it is freed at once. If it cannot
    // be created, the tables stay at zero and every measurement returns 0. The static is
    // initialised exactly once even when several threads call at the same time.
    static const TablasMetricas valor = [] {
        EstadoError error;
        HPDF_Doc doc = HPDF_New(alError, &error);
        TablasMetricas t;
        if (doc) {
            t.regular = leerTabla(doc, Fuente::regular);
            t.negrita = leerTabla(doc, Fuente::negrita);
            HPDF_Free(doc);
        }
        return t;
    }();
    return valor;
}

const TablaFuente& tablaDe(Fuente fuente) { return fuente == Fuente::negrita ? tablas().negrita : tablas().regular; }

// A PDF text string: literal when it is plain printable ASCII, else UTF-16BE with its byte-order
// mark (written as a hexadecimal string).
HPDF_STATUS agregarTextoInfo(HPDF_Doc doc, const char* clave, const QString& valor) {
    // Printable ASCII means 0x20 to 0x7E. Any other character switches the whole value to
    // UTF-16BE: "Año" becomes FE FF 00 41 00 F1 00 6F. Each QChar is one UTF-16 code unit, so a
    // character outside the BMP is written as its surrogate pair.
    bool ascii = true;
    for (QChar c : valor) ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii) return HPDF_Dict_Add(doc->info, clave, HPDF_String_New(doc->mmgr, valor.toLatin1().constData(), nullptr));
    QByteArray utf16("\xFE\xFF", 2);
    for (QChar c : valor) {
        utf16.append(static_cast<char>(c.unicode() >> 8));
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return HPDF_Dict_Add(doc->info, clave,
                         HPDF_Binary_New(doc->mmgr, reinterpret_cast<HPDF_BYTE*>(utf16.data()), static_cast<HPDF_UINT>(utf16.size())));
}

// Tightly packed 8-bit RGB rows of `imagen`.
QByteArray filasRgb(const QImage& imagen) {
    // QImage pads each scan line to a multiple of 4 bytes, so rows are copied one at a time to
    // drop that padding. A row 5 pixels wide takes 15 bytes here but 16 in the image.
    const QImage rgb = imagen.convertToFormat(QImage::Format_RGB888);
    const qsizetype fila = static_cast<qsizetype>(rgb.width()) * 3;
    QByteArray datos(fila * rgb.height(), Qt::Uninitialized);
    for (int y = 0; y < rgb.height(); ++y) std::memcpy(datos.data() + fila * y, rgb.constScanLine(y), static_cast<std::size_t>(fila));
    return datos;
}

}  // namespace

namespace metricas {

// Adds the widths of the bytes, in thousandths of the size, then scales by the size. Two bytes 500
// wide each at size 12 give 1000 × 12 / 1000 = 12 points.
double anchoTexto(Fuente fuente, QByteArrayView bytes, double tamano) {
    const auto& anchos = tablaDe(fuente).anchos;
    double total = 0;
    for (char c : bytes) total += anchos[static_cast<unsigned char>(c)];
    return total * tamano / 1000.0;
}

double ascenso(Fuente fuente, double tamano) { return tablaDe(fuente).ascenso * tamano / 1000.0; }
double descenso(Fuente fuente, double tamano) { return tablaDe(fuente).descenso * tamano / 1000.0; }

}  // namespace metricas

// QImageReader::size reads only the header, so nothing is decoded here. Empty input, an unreadable
// header and a zero-sized image all give none.
std::optional<Imagen> Imagen::leer(QByteArray bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    const QSize pixeles = lector.size();
    if (!pixeles.isValid() || pixeles.isEmpty()) return std::nullopt;
    const QByteArray formato = lector.format().toLower();
    Imagen imagen;
    // "jpeg" or "jpg" becomes jpeg, "png" becomes png, and any other format becomes otra and is
    // decoded when it is embedded.
    imagen._tipo = formato == "jpeg" || formato == "jpg" ? Tipo::jpeg : formato == "png" ? Tipo::png : Tipo::otra;
    imagen._pixeles = pixeles;
    imagen._bytes = std::move(bytes);
    return imagen;
}

// What a page's content has set so far: operators that would set it again are not written (the
// file is smaller, and there is less to compress). Consecutive texts share one text object.
struct EstadoPagina {
    // Empty colours and a line width of -1 match no real value, so the first fill, stroke and
    // width on a page are always written.
    HPDF_Page pagina = nullptr;
    bool enTexto = false;
    HPDF_Font fuente = nullptr;
    double tamano = 0;
    std::optional<Color> relleno;
    std::optional<Color> trazo;
    double grosor = -1;
};

// Owns the library document and everything that must live as long as it does.
struct DocumentoPdf::Datos {
    EstadoError error;
    HPDF_Doc doc = nullptr;
    HPDF_Font regular = nullptr;
    HPDF_Font negrita = nullptr;
    std::vector<EstadoPagina> paginas;
    bool conInformacion = false;
    // Embedded images by the address of their bytes; the bytes are kept so that the address is
    // never reused by another image. Null for an image that could not be embedded.
    QHash<const char*, HPDF_Image> imagenes;
    std::vector<QByteArray> retenidas;
    // Counts distinct images whose embedding failed; a failed image is counted only when it is
    // first seen.
    int omitidas = 0;

    // Throws at the first recorded error, naming the step that noticed it.
    void comprobar(const QString& paso) {
        if (error.codigo != 0) fallar(paso, error);
    }
    // Clears both the local record and the library's own error state; otherwise the library would
    // go on refusing calls after an error that was handled here.
    void olvidarError() {
        error = {};
        HPDF_ResetError(doc);
    }
    EstadoPagina& pagina(int indice) {
        // An index outside 0 to paginas()-1 is rejected before any page handle is touched.
        if (indice < 0 || indice >= static_cast<int>(paginas.size())) throw ErrorArgumento(QStringLiteral("Página inexistente."));
        return paginas[static_cast<std::size_t>(indice)];
    }
    // The page ready for drawing other than text.
    HPDF_Page graficos(int indice) {
        // A text object opened by texto stays open across consecutive texts; paths and images may
        // not be drawn inside one, so it is closed here first.
        EstadoPagina& e = pagina(indice);
        if (e.enTexto) {
            HPDF_Page_EndText(e.pagina);
            e.enTexto = false;
        }
        return e.pagina;
    }
    // Text uses the fill colour too, so texto and rectangulo share this cache. Each 0–255 channel
    // is scaled to 0–1.
    static void relleno(EstadoPagina& e, Color color) {
        if (e.relleno == color) return;
        HPDF_Page_SetRGBFill(e.pagina, color.r / 255.0f, color.g / 255.0f, color.b / 255.0f);
        e.relleno = color;
    }
    // Colour and width are compared separately, so changing only the width writes only the width
    // operator.
    static void trazo(EstadoPagina& e, const Trazo& t) {
        if (e.trazo != t.color) {
            HPDF_Page_SetRGBStroke(e.pagina, t.color.r / 255.0f, t.color.g / 255.0f, t.color.b / 255.0f);
            e.trazo = t.color;
        }
        if (e.grosor != t.grosor) {
            HPDF_Page_SetLineWidth(e.pagina, static_cast<HPDF_REAL>(t.grosor));
            e.grosor = t.grosor;
        }
    }
    HPDF_Image cargar(const Imagen& imagen);
    HPDF_Image decodificarYCargar(const Imagen& imagen);
};

// JPEG and PNG bytes go straight to the library; for otra neither loader runs and cargada stays
// null. Any failure clears the error before decoding with Qt is tried.
HPDF_Image DocumentoPdf::Datos::cargar(const Imagen& imagen) {
    const QByteArray& bytes = imagen.bytes();
    const auto datos = reinterpret_cast<const HPDF_BYTE*>(bytes.constData());
    const auto tamano = static_cast<HPDF_UINT>(bytes.size());
    HPDF_Image cargada = nullptr;
    if (imagen.tipo() == Imagen::Tipo::jpeg) cargada = HPDF_LoadJpegImageFromMem(doc, datos, tamano);
    if (imagen.tipo() == Imagen::Tipo::png) cargada = HPDF_LoadPngImageFromMem(doc, datos, tamano);
    if (cargada && error.codigo == 0) return cargada;
    olvidarError();
    // What the library does not read itself (another format, or a variant of JPEG or PNG it
    // refuses) is decoded here.
    return decodificarYCargar(imagen);
}

// The 256 MB allocation limit makes Qt refuse to decode very large images. A null result means the
// image is skipped without raising.
HPDF_Image DocumentoPdf::Datos::decodificarYCargar(const Imagen& imagen) {
    QByteArray bytes = imagen.bytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    lector.setAllocationLimit(kLimiteDecodificacionMb);
    const QImage decodificada = lector.read();
    if (decodificada.isNull()) return nullptr;
    HPDF_Image cargada = nullptr;
    if (decodificada.hasAlphaChannel()) {
        // Transparency travels as a plain PNG, which the library reads with its soft mask.
        QByteArray png;
        QBuffer salida(&png);
        salida.open(QIODevice::WriteOnly);
        // The PNG is encoded from ARGB32 so that the alpha channel is kept; it is stored in
        // retenidas, which lives as long as the document.
        if (!decodificada.convertToFormat(QImage::Format_ARGB32).save(&salida, "PNG")) return nullptr;
        retenidas.push_back(png);
        cargada = HPDF_LoadPngImageFromMem(doc, reinterpret_cast<const HPDF_BYTE*>(png.constData()), static_cast<HPDF_UINT>(png.size()));
    } else {
        // Opaque images go in as raw RGB at 8 bits per component, using the packed rows from
        // filasRgb.
        const QByteArray rgb = filasRgb(decodificada);
        cargada = HPDF_LoadRawImageFromMem(doc, reinterpret_cast<const HPDF_BYTE*>(rgb.constData()),
                                           static_cast<HPDF_UINT>(decodificada.width()),
                                           static_cast<HPDF_UINT>(decodificada.height()), HPDF_CS_DEVICE_RGB, 8);
    }
    // A failed load clears the error and returns null, so the caller counts the image as omitted
    // instead of failing the whole document.
    if (!cargada || error.codigo != 0) {
        olvidarError();
        return nullptr;
    }
    return cargada;
}

DocumentoPdf::DocumentoPdf(TamanoPagina tamano) : _tamano(tamano), _d(std::make_unique<Datos>()) {
    // The callback receives the address of this document's own error record, so errors never cross
    // between documents.
    _d->doc = HPDF_New(alError, &_d->error);
    if (!_d->doc) throw Fallo(QStringLiteral("No se pudo iniciar el documento PDF."));
    // Compresses page contents, images and metadata.
    HPDF_SetCompressionMode(_d->doc, HPDF_COMP_ALL);
    _d->regular = HPDF_GetFont(_d->doc, nombreFuente(Fuente::regular), "WinAnsiEncoding");
    _d->negrita = HPDF_GetFont(_d->doc, nombreFuente(Fuente::negrita), "WinAnsiEncoding");
    // The fonts are fetched once here; texto only chooses between the two handles.
    _d->comprobar(QStringLiteral("fuentes"));
}

DocumentoPdf::~DocumentoPdf() {
    if (_d->doc) HPDF_Free(_d->doc);
}

void DocumentoPdf::establecerInformacion(const InformacionDocumento& informacion) {
    HPDF_Doc doc = _d->doc;
    // The return codes are not checked one by one; any error the callback recorded is raised by
    // comprobar at the end.
    agregarTextoInfo(doc, "Title", informacion.titulo);
    agregarTextoInfo(doc, "Author", informacion.autor);
    const FechaHora utc = informacion.creacion.aUtc();
    // The creation time is converted to UTC and zero-padded field by field, so month 3 is written
    // "03" and the year always takes four digits.
    const QString fecha = QStringLiteral("D:%1%2%3%4%5%6Z")
                              .arg(utc.anio(), 4, 10, QLatin1Char('0'))
                              .arg(utc.mes(), 2, 10, QLatin1Char('0'))
                              .arg(utc.dia(), 2, 10, QLatin1Char('0'))
                              .arg(utc.hora(), 2, 10, QLatin1Char('0'))
                              .arg(utc.minuto(), 2, 10, QLatin1Char('0'))
                              .arg(utc.segundo(), 2, 10, QLatin1Char('0'));
    agregarTextoInfo(doc, "CreationDate", fecha);
    _d->conInformacion = true;
    _d->comprobar(QStringLiteral("información del documento"));
}

// A new page takes the size given at construction. comprobar runs before push_back, so a failed
// page leaves no entry, and the index returned equals the earlier page count.
int DocumentoPdf::agregarPagina() {
    HPDF_Page pagina = HPDF_AddPage(_d->doc);
    if (pagina) {
        HPDF_Page_SetWidth(pagina, static_cast<HPDF_REAL>(_tamano.ancho));
        HPDF_Page_SetHeight(pagina, static_cast<HPDF_REAL>(_tamano.alto));
    }
    _d->comprobar(QStringLiteral("página"));
    EstadoPagina estado;
    estado.pagina = pagina;
    _d->paginas.push_back(estado);
    return static_cast<int>(_d->paginas.size()) - 1;
}

int DocumentoPdf::paginas() const { return static_cast<int>(_d->paginas.size()); }

void DocumentoPdf::texto(int pagina, double x, double linea, const QByteArray& bytes, Fuente fuente, double tamano,
                         Color color) {
    // Empty text draws nothing and opens no text object.
    if (bytes.isEmpty()) return;
    EstadoPagina& e = _d->pagina(pagina);
    if (!e.enTexto) {
        HPDF_Page_BeginText(e.pagina);
        e.enTexto = true;
    }
    HPDF_Font f = fuente == Fuente::negrita ? _d->negrita : _d->regular;
    // Font and size are rewritten only when either changes, so a run of texts in the same style
    // shares one setting.
    if (e.fuente != f || e.tamano != tamano) {
        HPDF_Page_SetFontAndSize(e.pagina, f, static_cast<HPDF_REAL>(tamano));
        e.fuente = f;
        e.tamano = tamano;
    }
    Datos::relleno(e, color);
    // linea is measured from the top, so on a 792-point page a baseline at 100 is written at y =
    // 692.
    HPDF_Page_TextOut(e.pagina, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(_tamano.alto - linea), bytes.constData());
    _d->comprobar(QStringLiteral("texto"));
}

// Does nothing when there is neither a fill nor a border. The box is flipped: top 100 and height
// 50 on a 792-point page give inf 642 and sup 692.
void DocumentoPdf::rectangulo(int pagina, const QRectF& caja, std::optional<Color> relleno, std::optional<Trazo> borde,
                              double radio) {
    if (!relleno && !borde) return;
    HPDF_Page p = _d->graficos(pagina);
    EstadoPagina& e = _d->pagina(pagina);
    if (relleno) Datos::relleno(e, *relleno);
    if (borde) Datos::trazo(e, *borde);
    const auto f = [](double v) { return static_cast<HPDF_REAL>(v); };
    const double izq = caja.left(), der = caja.right();
    const double inf = _tamano.alto - caja.bottom(), sup = _tamano.alto - caja.top();
    // The radius is clamped to half the shorter side, so radius 20 on a 30-point-high box becomes
    // 15 and the two short ends become half circles.
    const double r = std::min({radio, caja.width() / 2, caja.height() / 2});
    if (r <= 0) {
        HPDF_Page_Rectangle(p, f(izq), f(inf), f(caja.width()), f(caja.height()));
    } else {
        // Starts at the bottom edge, then goes counter-clockwise through the four corners, each
        // corner drawn as one Bézier with control points k from its ends.
        const double k = kKappa * r;
        HPDF_Page_MoveTo(p, f(izq + r), f(inf));
        HPDF_Page_LineTo(p, f(der - r), f(inf));
        HPDF_Page_CurveTo(p, f(der - r + k), f(inf), f(der), f(inf + r - k), f(der), f(inf + r));
        HPDF_Page_LineTo(p, f(der), f(sup - r));
        HPDF_Page_CurveTo(p, f(der), f(sup - r + k), f(der - r + k), f(sup), f(der - r), f(sup));
        HPDF_Page_LineTo(p, f(izq + r), f(sup));
        HPDF_Page_CurveTo(p, f(izq + r - k), f(sup), f(izq), f(sup - r + k), f(izq), f(sup - r));
        HPDF_Page_LineTo(p, f(izq), f(inf + r));
        HPDF_Page_CurveTo(p, f(izq), f(inf + r - k), f(izq + r - k), f(inf), f(izq + r), f(inf));
        HPDF_Page_ClosePath(p);
    }
    // The painting operator follows which of fill and border were given; both together use one
    // fill-and-stroke.
    if (relleno && borde) {
        HPDF_Page_FillStroke(p);
    } else if (relleno) {
        HPDF_Page_Fill(p);
    } else {
        HPDF_Page_Stroke(p);
    }
    _d->comprobar(QStringLiteral("rectángulo"));
}

void DocumentoPdf::linea(int pagina, QPointF desde, QPointF hasta, Trazo trazo) {
    // Closes any text object, then sets the stroke; both end points are flipped against the page
    // height.
    HPDF_Page p = _d->graficos(pagina);
    Datos::trazo(_d->pagina(pagina), trazo);
    HPDF_Page_MoveTo(p, static_cast<HPDF_REAL>(desde.x()), static_cast<HPDF_REAL>(_tamano.alto - desde.y()));
    HPDF_Page_LineTo(p, static_cast<HPDF_REAL>(hasta.x()), static_cast<HPDF_REAL>(_tamano.alto - hasta.y()));
    HPDF_Page_Stroke(p);
    _d->comprobar(QStringLiteral("línea"));
}

// Images are keyed by the address of their byte data. Copies of an Imagen that share the same
// QByteArray data therefore share one embedded image.
bool DocumentoPdf::imagen(int pagina, const Imagen& imagen, const QRectF& caja) {
    HPDF_Page p = _d->graficos(pagina);
    const char* clave = imagen.bytes().constData();
    auto encontrada = _d->imagenes.constFind(clave);
    if (encontrada == _d->imagenes.constEnd()) {
        // Holding a reference to the bytes keeps their data alive, so the address cannot be freed
        // and then reused as the key of a different image.
        _d->retenidas.push_back(imagen.bytes());
        encontrada = _d->imagenes.insert(clave, _d->cargar(imagen));
        // A failed load is stored as null, so later draws of the same bytes are not retried and
        // the image is counted as omitted only once.
        if (!*encontrada) ++_d->omitidas;
    }
    if (!*encontrada) return false;
    // The library places images by their bottom-left corner, hence the bottom of the box flipped.
    HPDF_Page_DrawImage(p, *encontrada, static_cast<HPDF_REAL>(caja.left()), static_cast<HPDF_REAL>(_tamano.alto - caja.bottom()),
                        static_cast<HPDF_REAL>(caja.width()), static_cast<HPDF_REAL>(caja.height()));
    _d->comprobar(QStringLiteral("imagen"));
    return true;
}

int DocumentoPdf::imagenesOmitidas() const { return _d->omitidas; }

// Saves the graphics state, then sets the clip from a rectangle path and ends that path, so the
// rectangle is used for clipping without being painted. Each call must be matched by quitarRecorte
// on the same page.
void DocumentoPdf::recortar(int pagina, const QRectF& caja) {
    HPDF_Page p = _d->graficos(pagina);
    HPDF_Page_GSave(p);
    HPDF_Page_Rectangle(p, static_cast<HPDF_REAL>(caja.left()), static_cast<HPDF_REAL>(_tamano.alto - caja.bottom()),
                        static_cast<HPDF_REAL>(caja.width()), static_cast<HPDF_REAL>(caja.height()));
    HPDF_Page_Clip(p);
    HPDF_Page_EndPath(p);
    _d->comprobar(QStringLiteral("recorte"));
}

void DocumentoPdf::quitarRecorte(int pagina) {
    HPDF_Page_GRestore(_d->graficos(pagina));
    // The state saved with the clip comes back: nothing set since is known any more.
    EstadoPagina& e = _d->pagina(pagina);
    const HPDF_Page p = e.pagina;
    // After the restore, any colour, width or font set since the save is no longer in force.
    // Resetting the cache to empty forces the next draw to set them again; only the page handle is
    // kept.
    e = EstadoPagina();
    e.pagina = p;
    _d->comprobar(QStringLiteral("recorte"));
}

QByteArray DocumentoPdf::guardar() {
    HPDF_Doc doc = _d->doc;
    // Closes any text object still open on each page before serialising.
    for (int p = 0; p < paginas(); ++p) _d->graficos(p);
    if (!_d->conInformacion) {
        // The library starts every document with an information dictionary naming itself.
        HPDF_Dict_RemoveElement(doc->info, "Producer");
        // An error from removing the Producer entry is cleared rather than raised.
        _d->olvidarError();
    }
    HPDF_SaveToStream(doc);
    _d->comprobar(QStringLiteral("guardado"));
    // Copied out of the library's memory stream piece by piece (its own reading copies byte by
    // byte).
    const HPDF_UINT32 tamano = HPDF_GetStreamSize(doc);
    QByteArray bytes(static_cast<qsizetype>(tamano), Qt::Uninitialized);
    HPDF_UINT32 leidos = 0;
    const HPDF_UINT trozos = HPDF_MemStream_GetBufCount(doc->stream);
    for (HPDF_UINT i = 0; i < trozos && leidos < tamano; ++i) {
        HPDF_UINT largo = 0;
        const HPDF_BYTE* trozo = HPDF_MemStream_GetBufPtr(doc->stream, i, &largo);
        // The size clamps the last chunk, so no more than the stream's reported size is copied. A
        // missing chunk stops the loop, and the size check that follows then raises.
        largo = std::min<HPDF_UINT>(largo, tamano - leidos);
        if (!trozo) break;
        std::memcpy(bytes.data() + leidos, trozo, largo);
        leidos += largo;
    }
    _d->olvidarError();
    if (leidos != tamano) throw Fallo(QStringLiteral("No se pudo leer el documento PDF generado."));
    if (!_d->conInformacion) {
        // ... and always names it in the trailer, which follows the cross-reference table: taking
        // the entry out moves no object, so the document is left without information.
        const qsizetype trailer = bytes.lastIndexOf("\ntrailer");
        const qsizetype info = trailer < 0 ? -1 : bytes.indexOf("/Info ", trailer);
        const qsizetype fin = info < 0 ? -1 : bytes.indexOf('\n', info);
        if (fin > info) bytes.remove(info, fin - info + 1);
    }
    return bytes;
}

}  // namespace korvan::pdf
