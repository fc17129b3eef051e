#pragma once

// The layout of documents: blocks (wrapped text, boxes, rows, columns, tables, images, rules,
// spaces and page breaks) laid out in one flow over as many pages as the body takes, with a
// header and a footer on every page that know the page's number and the count.
//
// A block measures its height for a width, draws itself at a place and, when it is taller than
// what is left of a page, may be cut: text between lines, a box around its cut content, a column
// between its parts, a table between rows (repeating its header rows on the next page; a row
// alone taller than a page is cut inside its cells). A block that cannot be cut goes to the next
// page; one taller than a whole page is drawn cut off at the bottom of the body.

#include "pdf/documento_pdf.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan::pdf {

enum class Alineacion { izquierda, centro, derecha };
enum class AlineacionVertical { arriba, centro };

struct EstiloTexto {
    double tamano = 8;
    bool negrita = false;
    Color color = kNegro;
    // Extra space between two lines of a paragraph.
    double interlineado = 0;
    Alineacion alineacion = Alineacion::izquierda;
};

class Bloque;
using PBloque = std::shared_ptr<const Bloque>;

// What a cut gives: the part that fits, and what is left (none when nothing is).
struct Particion {
    PBloque primera;
    PBloque resto;
};

class Bloque {
public:
    virtual ~Bloque() = default;
    virtual double alto(double ancho) const = 0;
    // Draws on `pagina` with its top-left corner at (x, y), `ancho` wide.
    virtual void dibujar(DocumentoPdf& documento, int pagina, double x, double y, double ancho) const = 0;
    // The width it takes when nothing limits it (a row's element of natural width).
    virtual double anchoNatural() const { return 0; }
    // Cuts it so that the first part is at most `disponible` high; none when it cannot be cut
    // there. `inicioPagina`: the first part would start the page's body.
    virtual std::optional<Particion> partir(double ancho, double disponible, bool inicioPagina) const;
    virtual bool esSaltoPagina() const { return false; }
    virtual bool esEspacio() const { return false; }
    // Kept on the page of what follows it (`unidoAlSiguiente`).
    virtual bool vaConElSiguiente() const { return false; }
};

// A paragraph: wrapped at blanks (a word wider than the line is cut), line feeds kept, each line
// aligned as the style says. The text goes through the Windows-1252 mapping. An empty text still
// takes one line.
PBloque texto(const QString& texto, EstiloTexto estilo = {});
PBloque espacio(double alto);
PBloque saltoPagina();
// A section's heading or a table's title: `bloque` as it is, never left at the foot of a page
// without the start of what it heads. When the first block after it in the body (past spaces and
// further headings) cannot start on the page, not even with its first line or row, the heading
// goes to the next page with it; unless the heading starts the page already, or what follows
// would not start under it on a new page either.
PBloque unidoAlSiguiente(PBloque bloque);
// A horizontal line as thick as its width, across the width or `largo` long and centred.
PBloque regla(Trazo trazo, std::optional<double> largo = std::nullopt);

struct Relleno {
    double izquierdo = 0;
    double superior = 0;
    double derecho = 0;
    double inferior = 0;
    static constexpr Relleno todo(double r) { return {r, r, r, r}; }
    static constexpr Relleno simetrico(double horizontal, double vertical) {
        return {horizontal, vertical, horizontal, vertical};
    }
};

struct Bordes {
    std::optional<Trazo> izquierdo{};
    std::optional<Trazo> superior{};
    std::optional<Trazo> derecho{};
    std::optional<Trazo> inferior{};
    static Bordes todos(Trazo trazo) { return {trazo, trazo, trazo, trazo}; }
};

struct EstiloCaja {
    Relleno relleno{};
    std::optional<Color> fondo{};
    Bordes bordes{};
    // Rounded corners; the border is then the top one, drawn all round.
    double radio = 0;
    // A fixed height (such a box is never cut).
    std::optional<double> alto{};
    // As wide as its content asks (plus padding), centred, instead of the whole width.
    bool ajustada = false;
    AlineacionVertical vertical = AlineacionVertical::arriba;
};

// A box around `contenido` (none: an empty box).
PBloque caja(PBloque contenido, EstiloCaja estilo);
PBloque columna(std::vector<PBloque> bloques);

struct ElementoFila {
    enum class Ancho { fijo, flexible, natural };
    PBloque bloque;  // none: empty space
    Ancho tipo = Ancho::flexible;
    double valor = 1;  // points for `fijo`, weight for `flexible`
};
// Elements side by side: fixed and natural widths first, the rest shared by weight. Never cut.
PBloque fila(std::vector<ElementoFila> elementos, AlineacionVertical vertical = AlineacionVertical::arriba);

// A frame of a fixed height split into columns that share its width by weight, each column's
// content drawn as it is (give it its own padding and vertical alignment), the outer frame drawn
// with `marco` and a rule of `divisor` between two columns (none: no inner rules). Never cut.
struct EstiloMarco {
    Trazo marco;
    std::optional<Trazo> divisor{};
    double alto = 0;
};
PBloque marcoDividido(std::vector<ElementoFila> columnas, EstiloMarco estilo);

// A filled bar across the width, `alto` high.
PBloque barra(Color color, double alto);

// An image fitted inside a box (`ancho` at most the width; without a height, as high as the
// image at that width) and centred in the width. Nothing is drawn for a missing image or one that
// cannot be embedded (the box stays blank).
PBloque imagen(std::optional<Imagen> imagen, std::optional<double> ancho, std::optional<double> alto);

struct CeldaTabla {
    PBloque contenido;  // none: an empty cell
    std::optional<Color> fondo{};
};

struct EstiloTabla {
    // One weight per column: the columns share the width in these proportions.
    std::vector<double> pesos;
    std::optional<Trazo> bordes{};
    // Repeated at the top of every page the table goes on to.
    int filasEncabezado = 0;
};

// Rows of cells, each row as high as its highest cell; a row with fewer cells than columns
// leaves the rest empty and extra cells are not drawn.
PBloque tabla(EstiloTabla estilo, std::vector<std::vector<CeldaTabla>> filas);

struct Margenes {
    double izquierdo = 0;
    double superior = 0;
    double derecho = 0;
    double inferior = 0;
};

struct Maqueta {
    Margenes margenes;
    // The header and footer of page `pagina` (from 1) of `total`; either may be left empty.
    std::function<PBloque(int pagina, int total)> encabezado;
    std::function<PBloque(int pagina, int total)> pie;
    std::vector<PBloque> cuerpo;
};

// Lays the body out on new pages of `documento`, then draws every page's header at the top
// margin and footer against the bottom margin. The number of pages.
int componer(DocumentoPdf& documento, const Maqueta& maqueta);

}  // namespace korvan::pdf
