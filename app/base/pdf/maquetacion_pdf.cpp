/*
 * Lays out a tree of blocks onto the pages of a DocumentoPdf. Each block gives its height at a
 * width, draws itself from a top-left point, and may split into a part that fits the space left
 * and a rest. componer takes blocks from a queue: it draws what fits, asks what does not to split,
 * and otherwise starts a new page. Once the body is laid out, it draws every page's header and
 * footer with that page's number and the final total. Text wraps greedily by font metrics, rows
 * share their width among fixed, natural and weighted children, and tables repeat their header
 * rows on every page they continue onto. Blocks that cache wrapped lines or row heights keep that
 * cache for the last width only.
 */
#include "pdf/maquetacion_pdf.h"

#include "pdf/texto_pdf.h"

#include <algorithm>
#include <deque>
#include <numeric>

namespace korvan::pdf {

namespace {

// Tolerance for floating-point sums, so that heights adding up to exactly the available space
// still count as fitting.
constexpr double kHolgura = 1e-6;

Fuente fuenteDe(const EstiloTexto& estilo) { return estilo.negrita ? Fuente::negrita : Fuente::regular; }

// The lines of `bytes` at `ancho`: greedy at blanks; a word wider than the line is cut between
// characters (at least one per line).
std::vector<QByteArray> envolver(const QByteArray& bytes, Fuente fuente, double tamano, double ancho) {
    // Most texts are one line that fits.
    if (!bytes.contains('\n') && metricas::anchoTexto(fuente, bytes, tamano) <= ancho + kHolgura) return {bytes};
    // Each '\n' starts a paragraph, and an empty paragraph gives one empty line. Consecutive
    // blanks give empty words, which are joined with a blank each, so repeated spaces are kept.
    std::vector<QByteArray> lineas;
    // Measured once and added between words instead of measuring the joined line again.
    const double blanco = metricas::anchoTexto(fuente, " ", tamano);
    for (const QByteArray& parrafo : bytes.split('\n')) {
        QByteArray linea;
        double anchoLinea = 0;
        bool conPalabra = false;
        for (const QByteArray& palabra : parrafo.split(' ')) {
            const double w = metricas::anchoTexto(fuente, palabra, tamano);
            // With ancho 100, a line at 60 and a blank of 3, a word 30 wide fits (93); a word 40
            // wide (103) starts a new line.
            if (conPalabra && anchoLinea + blanco + w <= ancho + kHolgura) {
                linea += ' ';
                linea += palabra;
                anchoLinea += blanco + w;
                continue;
            }
            // Flushes the previous line before starting another; the first word of a paragraph has
            // nothing to flush.
            if (conPalabra) lineas.push_back(std::exchange(linea, {}));
            conPalabra = true;
            if (w <= ancho + kHolgura) {
                linea = palabra;
                anchoLinea = w;
                continue;
            }
            // Cut between characters.
            QByteArray trozo;
            // A new piece starts only when the current one is non-empty and the next character
            // would overflow, so a character wider than the line still sits alone on its own line.
            // The last piece stays open, and the next words may join it.
            double anchoTrozo = 0;
            for (char c : palabra) {
                const double wc = metricas::anchoTexto(fuente, QByteArrayView(&c, 1), tamano);
                if (!trozo.isEmpty() && anchoTrozo + wc > ancho + kHolgura) {
                    lineas.push_back(std::exchange(trozo, {}));
                    anchoTrozo = 0;
                }
                trozo += c;
                anchoTrozo += wc;
            }
            linea = trozo;
            anchoLinea = anchoTrozo;
        }
        // The open line is pushed even when empty, so every paragraph gives at least one line.
        lineas.push_back(linea);
    }
    return lineas;
}

class BloqueTexto : public Bloque {
public:
    // Keeps the raw bytes and wraps them again for each new width asked.
    BloqueTexto(QByteArray bytes, EstiloTexto estilo) : _bytes(std::move(bytes)), _estilo(estilo) {}
    // Fixed lines come from a split; they are never wrapped again, so a part keeps exactly the
    // lines it was given.
    BloqueTexto(std::vector<QByteArray> lineas, EstiloTexto estilo, double ancho)
        : _estilo(estilo), _anchoLineas(ancho), _lineas(std::move(lineas)), _fijas(true) {}

    // n lines take n line heights plus n-1 gaps: 3 lines of height 10 with interlineado 2 give 34.
    double alto(double ancho) const override { return altoDe(lineas(ancho).size()); }

    // documento.texto expects a baseline, so each line is placed at its top plus the ascent.
    void dibujar(DocumentoPdf& documento, int pagina, double x, double y, double ancho) const override {
        const Fuente fuente = fuenteDe(_estilo);
        const double ascenso = metricas::ascenso(fuente, _estilo.tamano);
        double linea = y;
        for (const QByteArray& texto : lineas(ancho)) {
            double desde = x;
            if (_estilo.alineacion != Alineacion::izquierda) {
                // Centring moves the line right by half the free width, right alignment by all of
                // it.
                const double libre = ancho - metricas::anchoTexto(fuente, texto, _estilo.tamano);
                desde += _estilo.alineacion == Alineacion::centro ? libre / 2 : libre;
            }
            documento.texto(pagina, desde, linea + ascenso, texto, fuente, _estilo.tamano, _estilo.color);
            linea += altoLinea() + _estilo.interlineado;
        }
    }

    // Unwrapped text measures its widest paragraph, fixed text its widest line.
    double anchoNatural() const override {
        double maximo = 0;
        const Fuente fuente = fuenteDe(_estilo);
        const auto medir = [&](const QByteArray& t) { maximo = std::max(maximo, metricas::anchoTexto(fuente, t, _estilo.tamano)); };
        if (_fijas) {
            std::for_each(_lineas.begin(), _lineas.end(), medir);
        } else {
            for (const QByteArray& parrafo : _bytes.split('\n')) medir(parrafo);
        }
        return maximo;
    }

    std::optional<Particion> partir(double ancho, double disponible, bool) const override {
        const std::vector<QByteArray>& todas = lineas(ancho);
        // One gap is added to the space because the last line needs none after it: 34 points with
        // lines of 10 and gaps of 2 give floor(36 / 12) = 3 lines. The max keeps negative space
        // from giving a negative count.
        const auto caben = static_cast<std::size_t>(
            std::max(0.0, std::floor((disponible + _estilo.interlineado + kHolgura) / (altoLinea() + _estilo.interlineado))));
        // No line fits, so the caller must move the whole block on.
        if (caben == 0) return std::nullopt;
        // When every line fits, the block is returned whole as fixed lines with no rest.
        if (caben >= todas.size()) return Particion{std::make_shared<BloqueTexto>(todas, _estilo, ancho), nullptr};
        return Particion{std::make_shared<BloqueTexto>(std::vector<QByteArray>(todas.begin(), todas.begin() + static_cast<std::ptrdiff_t>(caben)), _estilo, ancho),
                         std::make_shared<BloqueTexto>(std::vector<QByteArray>(todas.begin() + static_cast<std::ptrdiff_t>(caben), todas.end()), _estilo, ancho)};
    }

private:
    // Line height is ascent plus positive descent at the style's size.
    double altoLinea() const {
        const Fuente fuente = fuenteDe(_estilo);
        return metricas::ascenso(fuente, _estilo.tamano) + metricas::descenso(fuente, _estilo.tamano);
    }
    double altoDe(std::size_t lineas) const {
        return lineas == 0 ? 0 : static_cast<double>(lineas) * altoLinea() + static_cast<double>(lineas - 1) * _estilo.interlineado;
    }
    // The lines at `ancho`, kept for the last width asked.
    const std::vector<QByteArray>& lineas(double ancho) const {
        // The mutable cache lets const methods wrap on demand. An initial width of -1 matches no
        // real width, so the first call always wraps.
        if (!_fijas && ancho != _anchoLineas) {
            _lineas = envolver(_bytes, fuenteDe(_estilo), _estilo.tamano, ancho);
            _anchoLineas = ancho;
        }
        return _lineas;
    }

    QByteArray _bytes;
    EstiloTexto _estilo;
    mutable double _anchoLineas = -1;
    mutable std::vector<QByteArray> _lineas;
    bool _fijas = false;
};

class BloqueEspacio : public Bloque {
public:
    explicit BloqueEspacio(double alto) : _alto(alto) {}
    double alto(double) const override { return _alto; }
    void dibujar(DocumentoPdf&, int, double, double, double) const override {}
    // Space that does not fit ends the page.
    std::optional<Particion> partir(double, double disponible, bool) const override {
        // The first part shrinks to the space left, never below zero, and there is no rest, so
        // leftover space is dropped instead of being carried to the next page.
        return Particion{std::make_shared<BloqueEspacio>(std::max(0.0, disponible)), nullptr};
    }
    // Lets empiezaEn pass over spaces when deciding whether what follows a heading starts on this
    // page.
    bool esEspacio() const override { return true; }

private:
    double _alto;
};

class BloqueSalto : public Bloque {
public:
    // Zero height, and it draws nothing; componer handles it through esSaltoPagina alone.
    double alto(double) const override { return 0; }
    void dibujar(DocumentoPdf&, int, double, double, double) const override {}
    bool esSaltoPagina() const override { return true; }
};

class BloqueUnido : public Bloque {
public:
    // Forwards height, drawing and natural width, but inherits the default partir, so a block
    // glued this way is never split.
    explicit BloqueUnido(PBloque bloque) : _bloque(std::move(bloque)) {}
    double alto(double ancho) const override { return _bloque->alto(ancho); }
    void dibujar(DocumentoPdf& documento, int pagina, double x, double y, double ancho) const override {
        _bloque->dibujar(documento, pagina, x, y, ancho);
    }
    double anchoNatural() const override { return _bloque->anchoNatural(); }
    bool vaConElSiguiente() const override { return true; }

private:
    PBloque _bloque;
};

class BloqueRegla : public Bloque {
public:
    // Without a length the rule spans the whole width; a length wider than the width is cut down
    // to it.
    BloqueRegla(Trazo trazo, std::optional<double> largo) : _trazo(trazo), _largo(largo) {}
    // The rule takes exactly its own thickness in height.
    double alto(double) const override { return _trazo.grosor; }
    double anchoNatural() const override { return _largo.value_or(0); }
    void dibujar(DocumentoPdf& documento, int pagina, double x, double y, double ancho) const override {
        const double largo = std::min(ancho, _largo.value_or(ancho));
        const double desde = x + (ancho - largo) / 2;
        // Drawn along the middle of its thickness, centred across the width: width 200 and length
        // 80 start at x + 60.
        documento.linea(pagina, {desde, y + _trazo.grosor / 2}, {desde + largo, y + _trazo.grosor / 2}, _trazo);
    }

private:
    Trazo _trazo;
    std::optional<double> _largo;
};

class BloqueCaja : public Bloque {
public:
    BloqueCaja(PBloque contenido, EstiloCaja estilo) : _contenido(std::move(contenido)), _estilo(estilo) {}

    // A fixed height overrides the padding and the content height.
    double alto(double ancho) const override {
        if (_estilo.alto) return *_estilo.alto;
        return _estilo.relleno.superior + _estilo.relleno.inferior + (_contenido ? _contenido->alto(interior(ancho)) : 0);
    }

    double anchoNatural() const override {
        return _estilo.relleno.izquierdo + _estilo.relleno.derecho + (_contenido ? _contenido->anchoNatural() : 0);
    }

    // A fitted box shrinks to its natural width and is centred in the width it is given.
    void dibujar(DocumentoPdf& documento, int pagina, double x, double y, double ancho) const override {
        const double w = propio(ancho);
        const double x0 = x + (ancho - w) / 2;
        const double h = alto(ancho);
        const QRectF caja(x0, y, w, h);
        // With rounded corners, fill and outline go into one path, and only the top border's style
        // is used for the outline; without them, each border is a separate line.
        if (_estilo.radio > 0) {
            documento.rectangulo(pagina, caja, _estilo.fondo, _estilo.bordes.superior, _estilo.radio);
        } else {
            if (_estilo.fondo) documento.rectangulo(pagina, caja, _estilo.fondo, std::nullopt);
            const Bordes& b = _estilo.bordes;
            if (b.superior) documento.linea(pagina, caja.topLeft(), caja.topRight(), *b.superior);
            if (b.inferior) documento.linea(pagina, caja.bottomLeft(), caja.bottomRight(), *b.inferior);
            if (b.izquierdo) documento.linea(pagina, caja.topLeft(), caja.bottomLeft(), *b.izquierdo);
            if (b.derecho) documento.linea(pagina, caja.topRight(), caja.bottomRight(), *b.derecho);
        }
        if (!_contenido) return;
        const double anchoInterior = interior(ancho);
        double desplazamiento = _estilo.relleno.superior;
        // Free space is clamped at zero, so content taller than the box starts at the top padding
        // instead of moving upward.
        if (_estilo.vertical == AlineacionVertical::centro) {
            const double libre = h - _estilo.relleno.superior - _estilo.relleno.inferior - _contenido->alto(anchoInterior);
            desplazamiento += std::max(0.0, libre / 2);
        }
        _contenido->dibujar(documento, pagina, x0 + _estilo.relleno.izquierdo, y + desplazamiento, anchoInterior);
    }

    std::optional<Particion> partir(double ancho, double disponible, bool inicioPagina) const override {
        // A fixed-height box or an empty one cannot be split.
        if (_estilo.alto || !_contenido) return std::nullopt;
        const auto partes =
            _contenido->partir(interior(ancho), disponible - _estilo.relleno.superior - _estilo.relleno.inferior, inicioPagina);
        if (!partes || !partes->primera) return std::nullopt;
        return Particion{std::make_shared<BloqueCaja>(partes->primera, _estilo),
                         partes->resto ? std::make_shared<BloqueCaja>(partes->resto, _estilo) : nullptr};
    }

private:
    // A fitted box never grows past the width it is given.
    double propio(double ancho) const { return _estilo.ajustada ? std::min(ancho, anchoNatural()) : ancho; }
    double interior(double ancho) const {
        // Clamped at zero, so padding wider than the box leaves a content width of 0 instead of a
        // negative one.
        return std::max(0.0, propio(ancho) - _estilo.relleno.izquierdo - _estilo.relleno.derecho);
    }

    PBloque _contenido;
    EstiloCaja _estilo;
};

class BloqueColumna : public Bloque {
public:
    explicit BloqueColumna(std::vector<PBloque> bloques) : _bloques(std::move(bloques)) {}

    // Children are stacked, so the height is their sum at the same width.
    double alto(double ancho) const override {
        double total = 0;
        for (const PBloque& b : _bloques) total += b->alto(ancho);
        return total;
    }
    double anchoNatural() const override {
        double maximo = 0;
        for (const PBloque& b : _bloques) maximo = std::max(maximo, b->anchoNatural());
        return maximo;
    }
    void dibujar(DocumentoPdf& documento, int pagina, double x, double y, double ancho) const override {
        for (const PBloque& b : _bloques) {
            b->dibujar(documento, pagina, x, y, ancho);
            y += b->alto(ancho);
        }
    }
    std::optional<Particion> partir(double ancho, double disponible, bool inicioPagina) const override {
        double usado = 0;
        for (std::size_t i = 0; i < _bloques.size(); ++i) {
            const double h = _bloques[i]->alto(ancho);
            // Blocks 30, 40 and 50 high with 80 points available: the first two use 70, and the
            // third is asked to split in the remaining 10.
            if (usado + h <= disponible + kHolgura) {
                usado += h;
                continue;
            }
            std::vector<PBloque> antes(_bloques.begin(), _bloques.begin() + static_cast<std::ptrdiff_t>(i));
            std::vector<PBloque> despues;
            // Only the first child inherits the start of the page; a later child has content above
            // it.
            const auto partes = _bloques[i]->partir(ancho, disponible - usado, inicioPagina && i == 0);
            if (partes && partes->primera) {
                antes.push_back(partes->primera);
                if (partes->resto) despues.push_back(partes->resto);
            } else {
                // If the first child can neither fit nor split, nothing of the column fits here. A
                // later child moves whole into the rest.
                if (i == 0) return std::nullopt;
                despues.push_back(_bloques[i]);
            }
            despues.insert(despues.end(), _bloques.begin() + static_cast<std::ptrdiff_t>(i) + 1, _bloques.end());
            return Particion{std::make_shared<BloqueColumna>(std::move(antes)),
                             despues.empty() ? nullptr : std::make_shared<BloqueColumna>(std::move(despues))};
        }
        // Reached only when every child fits; the whole column is returned as the first part.
        return Particion{std::make_shared<BloqueColumna>(_bloques), nullptr};
    }

private:
    std::vector<PBloque> _bloques;
};

class BloqueFila : public Bloque {
public:
    BloqueFila(std::vector<ElementoFila> elementos, AlineacionVertical vertical)
        : _elementos(std::move(elementos)), _vertical(vertical) {}

    // Children sit side by side, so the row is as tall as its tallest child at that child's own
    // width. The default partir applies, so a row is never split.
    double alto(double ancho) const override {
        const std::vector<double> anchos = anchosDe(ancho);
        double maximo = 0;
        for (std::size_t i = 0; i < _elementos.size(); ++i) {
            if (_elementos[i].bloque) maximo = std::max(maximo, _elementos[i].bloque->alto(anchos[i]));
        }
        return maximo;
    }
    double anchoNatural() const override {
        double total = 0;
        for (const ElementoFila& e : _elementos) {
            // Flexible children also count their natural width here.
            total += e.tipo == ElementoFila::Ancho::fijo ? e.valor : e.bloque ? e.bloque->anchoNatural() : 0;
        }
        return total;
    }
    void dibujar(DocumentoPdf& documento, int pagina, double x, double y, double ancho) const override {
        const std::vector<double> anchos = anchosDe(ancho);
        const double h = alto(ancho);
        for (std::size_t i = 0; i < _elementos.size(); ++i) {
            if (const PBloque& b = _elementos[i].bloque) {
                // Centring is against the tallest child. A null element still takes its width, so
                // it leaves a gap.
                const double desplazamiento = _vertical == AlineacionVertical::centro ? (h - b->alto(anchos[i])) / 2 : 0;
                b->dibujar(documento, pagina, x, y + desplazamiento, anchos[i]);
            }
            x += anchos[i];
        }
    }

private:
    std::vector<double> anchosDe(double ancho) const {
        std::vector<double> anchos(_elementos.size(), 0);
        // Fixed and natural widths are taken first. What remains, clamped at zero, is shared among
        // flexible children by weight: width 300, a fixed 100 and weights 1 and 3 give 50 and 150.
        double libre = ancho;
        double pesos = 0;
        for (std::size_t i = 0; i < _elementos.size(); ++i) {
            const ElementoFila& e = _elementos[i];
            if (e.tipo == ElementoFila::Ancho::flexible) {
                pesos += e.valor;
                continue;
            }
            anchos[i] = e.tipo == ElementoFila::Ancho::fijo ? e.valor : e.bloque ? e.bloque->anchoNatural() : 0;
            libre -= anchos[i];
        }
        libre = std::max(0.0, libre);
        for (std::size_t i = 0; i < _elementos.size(); ++i) {
            // With no positive weight, flexible children keep width 0.
            if (_elementos[i].tipo == ElementoFila::Ancho::flexible && pesos > 0) anchos[i] = libre * _elementos[i].valor / pesos;
        }
        return anchos;
    }

    std::vector<ElementoFila> _elementos;
    AlineacionVertical _vertical;
};

class BloqueImagen : public Bloque {
public:
    BloqueImagen(std::optional<Imagen> imagen, std::optional<double> ancho, std::optional<double> alto)
        : _imagen(std::move(imagen)), _ancho(ancho), _alto(alto) {}

    // An explicit height wins. Otherwise the height follows the box width and the pixel ratio: 400
    // × 200 pixels in a 300-point box give 150.
    double alto(double ancho) const override {
        if (_alto) return *_alto;
        if (!_imagen) return 0;
        return caja(ancho) * proporcion();
    }
    double anchoNatural() const override {
        if (_ancho) return *_ancho;
        // Without an explicit width, the natural width comes from an explicit height through the
        // ratio; otherwise it is 0.
        return _alto && _imagen ? *_alto / proporcion() : 0;
    }
    void dibujar(DocumentoPdf& documento, int pagina, double x, double y, double ancho) const override {
        if (!_imagen) return;
        const double w = caja(ancho);
        const double h = alto(ancho);
        const QSize px = _imagen->pixeles();
        // The image is fitted inside the box, keeping its proportions, and centred in the full
        // width and height. A box 300 × 100 for 400 × 200 pixels gives scale min(0.75, 0.5) = 0.5,
        // so 200 × 100 drawn 50 points in.
        const double escala = std::min(w / px.width(), h / px.height());
        const double wi = px.width() * escala, hi = px.height() * escala;
        documento.imagen(pagina, *_imagen, QRectF(x + (ancho - wi) / 2, y + (h - hi) / 2, wi, hi));
    }

private:
    // An explicit width limits the box, but never beyond the width given.
    double caja(double ancho) const { return std::min(ancho, _ancho.value_or(ancho)); }
    double proporcion() const {
        // Callers check for an image first. Imagen::leer rejects empty sizes, so an image it
        // produced has a positive width.
        const QSize px = _imagen->pixeles();
        return static_cast<double>(px.height()) / px.width();
    }

    std::optional<Imagen> _imagen;
    std::optional<double> _ancho;
    std::optional<double> _alto;
};

// The rows of a table as given, shared by all the parts it is cut into, with their heights at
// the last width asked.
struct FilasTabla {
    std::vector<std::vector<CeldaTabla>> filas;
    mutable double ancho = -1;
    mutable std::vector<double> altos;

    // Heights are kept against the total width alone. Column widths follow from that total through
    // fixed weights, so the same total always means the same columns.
    const std::vector<double>& altosA(const std::vector<double>& anchos, double anchoTotal) const {
        if (anchoTotal != ancho) {
            altos.resize(filas.size());
            for (std::size_t i = 0; i < filas.size(); ++i) altos[i] = altoFila(filas[i], anchos);
            ancho = anchoTotal;
        }
        return altos;
    }
    // A row is as tall as its tallest cell content; empty cells count 0.
    static double altoFila(const std::vector<CeldaTabla>& fila, const std::vector<double>& anchos) {
        double maximo = 0;
        for (std::size_t c = 0; c < fila.size(); ++c) {
            if (fila[c].contenido) maximo = std::max(maximo, fila[c].contenido->alto(anchos[c]));
        }
        return maximo;
    }
};

// A table, or the part of one a cut leaves: first its own rows (the repeated header rows, the
// rest of a row cut inside its cells), then the shared rows from `desde` on.
class BloqueTabla : public Bloque {
public:
    using Filas = std::vector<std::vector<CeldaTabla>>;
    BloqueTabla(EstiloTabla estilo, Filas filas) : _estilo(std::move(estilo)) {
        // Every row is padded or cut to the number of columns, and the header count is clamped to
        // the row count: 5 header rows with 3 rows become 3.
        for (auto& f : filas) f.resize(_estilo.pesos.size());
        _estilo.filasEncabezado = std::clamp(_estilo.filasEncabezado, 0, static_cast<int>(filas.size()));
        _hasta = filas.size();
        auto todas = std::make_shared<FilasTabla>();
        todas->filas = std::move(filas);
        _todas = std::move(todas);
    }
    // A part made by a split: its own rows, then the shared rows in [desde, hasta).
    BloqueTabla(EstiloTabla estilo, std::shared_ptr<const FilasTabla> todas, Filas propias, std::size_t desde, std::size_t hasta)
        : _estilo(std::move(estilo)), _todas(std::move(todas)), _propias(std::move(propias)), _desde(desde), _hasta(hasta) {}

    double alto(double ancho) const override {
        const std::vector<double> anchos = anchosDe(ancho);
        double total = 0;
        for (std::size_t i = 0; i < cuantas(); ++i) total += altoDe(i, anchos, ancho);
        return total;
    }

    void dibujar(DocumentoPdf& documento, int pagina, double x, double y, double ancho) const override {
        const std::vector<double> anchos = anchosDe(ancho);
        const double superior = y;
        for (std::size_t i = 0; i < cuantas(); ++i) {
            const auto& f = fila(i);
            const double h = altoDe(i, anchos, ancho);
            double xc = x;
            for (std::size_t c = 0; c < f.size(); ++c) {
                // Each cell's background covers the full row height, not just the height of its
                // content.
                if (f[c].fondo) documento.rectangulo(pagina, QRectF(xc, y, anchos[c], h), f[c].fondo, std::nullopt);
                if (f[c].contenido) f[c].contenido->dibujar(documento, pagina, xc, y, anchos[c]);
                xc += anchos[c];
            }
            y += h;
            // A horizontal line goes under each row; the top line and the column edges are drawn
            // once the full height is known.
            if (_estilo.bordes) documento.linea(pagina, {x, y}, {x + ancho, y}, *_estilo.bordes);
        }
        // A part with no rows draws no frame.
        if (!_estilo.bordes || cuantas() == 0) return;
        documento.linea(pagina, {x, superior}, {x + ancho, superior}, *_estilo.bordes);
        double xc = x;
        documento.linea(pagina, {xc, superior}, {xc, y}, *_estilo.bordes);
        for (double w : anchos) {
            xc += w;
            documento.linea(pagina, {xc, superior}, {xc, y}, *_estilo.bordes);
        }
    }

    std::optional<Particion> partir(double ancho, double disponible, bool inicioPagina) const override {
        const std::vector<double> anchos = anchosDe(ancho);
        const auto encabezado = static_cast<std::size_t>(_estilo.filasEncabezado);
        const std::size_t total = cuantas();
        double usado = 0;
        std::size_t caben = 0;
        // Counts how many leading rows, header rows included, fit in the space available.
        while (caben < total && usado + altoDe(caben, anchos, ancho) <= disponible + kHolgura) {
            usado += altoDe(caben, anchos, ancho);
            ++caben;
        }
        // Everything fits, so this part is returned whole as a copy.
        if (caben == total) return Particion{std::make_shared<BloqueTabla>(*this), nullptr};
        // Header rows taller than the page are never cut.
        if (caben < encabezado) return std::nullopt;
        Filas cabecera;
        for (std::size_t i = 0; i < encabezado; ++i) cabecera.push_back(fila(i));
        // Some data rows fit. With one header row and 4 of 10 rows fitting, the first part takes
        // rows 0–3, and the rest takes the header copy followed by rows 4–9.
        if (caben > encabezado) return Particion{parte(0, caben), resto(std::move(cabecera), caben)};
        // No data row fits: the table waits for the next page, unless it starts this one and its
        // row is taller than a page; that row is then cut inside its cells.
        if (!inicioPagina) return std::nullopt;
        // Each cell is cut separately: cells that fit whole go into the top half; the others are
        // split in the space left below the header. If any cell cannot split, the row cannot be
        // cut.
        const std::vector<CeldaTabla>& cortada = fila(caben);
        std::vector<CeldaTabla> arriba(cortada.size()), abajo(cortada.size());
        for (std::size_t c = 0; c < cortada.size(); ++c) {
            // The background is copied to both halves, so the cut row keeps its colour on both
            // pages.
            arriba[c].fondo = abajo[c].fondo = cortada[c].fondo;
            if (!cortada[c].contenido) continue;
            if (cortada[c].contenido->alto(anchos[c]) <= disponible - usado + kHolgura) {
                arriba[c].contenido = cortada[c].contenido;
                continue;
            }
            const auto partes = cortada[c].contenido->partir(anchos[c], disponible - usado, true);
            if (!partes || !partes->primera) return std::nullopt;
            arriba[c].contenido = partes->primera;
            abajo[c].contenido = partes->resto;
        }
        Filas primera = cabecera;
        primera.push_back(std::move(arriba));
        cabecera.push_back(std::move(abajo));
        // The first part gets its own shared rows, the header plus the top half, shown as rows [0,
        // encabezado + 1). The rest begins with the header and the bottom half, then the rows
        // after the cut one.
        auto filasPrimera = std::make_shared<FilasTabla>();
        filasPrimera->filas = std::move(primera);
        return Particion{std::make_shared<BloqueTabla>(_estilo, std::move(filasPrimera), Filas{}, 0, encabezado + 1),
                         resto(std::move(cabecera), caben + 1)};
    }

private:
    // Own rows come first, then the shared rows in [_desde, _hasta).
    std::size_t cuantas() const { return _propias.size() + (_hasta - _desde); }
    // Maps a row index of this part past its own rows to a shared index: with 2 own rows and
    // _desde 5, row 3 is shared row 6.
    std::size_t compartida(std::size_t i) const { return _desde + i - _propias.size(); }
    const std::vector<CeldaTabla>& fila(std::size_t i) const {
        return i < _propias.size() ? _propias[i] : _todas->filas[compartida(i)];
    }
    double altoDe(std::size_t i, const std::vector<double>& anchos, double ancho) const {
        // Own rows are measured on each call; shared rows use the cached heights.
        return i < _propias.size() ? FilasTabla::altoFila(_propias[i], anchos) : _todas->altosA(anchos, ancho)[compartida(i)];
    }
    // Rows [desde, hasta) of this part, as a part of their own.
    PBloque parte(std::size_t desde, std::size_t hasta) const {
        // Own rows in the range are copied. Shared rows start at _desde if the range begins inside
        // the own rows, and are mapped otherwise; the end is mapped the same way.
        Filas propias;
        for (std::size_t i = desde; i < std::min(hasta, _propias.size()); ++i) propias.push_back(_propias[i]);
        const std::size_t inicio = desde > _propias.size() ? compartida(desde) : _desde;
        const std::size_t fin = hasta > _propias.size() ? compartida(hasta) : _desde;
        return std::make_shared<BloqueTabla>(_estilo, _todas, std::move(propias), inicio, fin);
    }
    // `cabecera`, then the rows of this part from `desde` on.
    PBloque resto(Filas cabecera, std::size_t desde) const {
        // The rest of this part's own rows go after the given header rows, and the shared rows
        // continue from the mapped start through _hasta.
        for (std::size_t i = desde; i < _propias.size(); ++i) cabecera.push_back(_propias[i]);
        const std::size_t inicio = desde > _propias.size() ? compartida(desde) : _desde;
        return std::make_shared<BloqueTabla>(_estilo, _todas, std::move(cabecera), inicio, _hasta);
    }
    std::vector<double> anchosDe(double ancho) const {
        // Columns share the width in proportion to their weights; if the weights add up to zero or
        // less, every column is 0 wide.
        const double suma = std::accumulate(_estilo.pesos.begin(), _estilo.pesos.end(), 0.0);
        std::vector<double> anchos;
        anchos.reserve(_estilo.pesos.size());
        for (double p : _estilo.pesos) anchos.push_back(suma > 0 ? ancho * p / suma : 0);
        return anchos;
    }

    EstiloTabla _estilo;
    std::shared_ptr<const FilasTabla> _todas;
    Filas _propias;
    std::size_t _desde = 0;
    std::size_t _hasta = 0;
};

// Whether what follows a heading starts within `disponible`: past spaces and further headings,
// the first other block fits whole or gives a first part there (a line, a row). A page break or
// the end of the body leaves nothing to start.
bool empiezaEn(const std::deque<PBloque>& siguientes, double ancho, double disponible) {
    for (const PBloque& b : siguientes) {
        // Null blocks are skipped here just as componer skips them.
        if (!b) continue;
        if (b->esSaltoPagina()) return true;
        // Spaces and glued blocks are passed over by subtracting their height. If one of them does
        // not fit, what follows cannot start here.
        const bool deTransito = b->esEspacio() || b->vaConElSiguiente();
        const double h = b->alto(ancho);
        if (h <= disponible + kHolgura) {
            if (!deTransito) return true;
            disponible -= h;
            continue;
        }
        if (deTransito) return false;
        // A block that does not fit whole counts as starting if it gives a first part, such as a
        // line or a row, in the space left; mid-page rules apply.
        const auto partes = b->partir(ancho, disponible, false);
        return partes && partes->primera;
    }
    // With nothing left to place, the heading does not need to move.
    return true;
}

}  // namespace

// By default a block cannot be split; a caller then moves it to a new page, or clips it when it is
// already alone on one.
std::optional<Particion> Bloque::partir(double, double, bool) const { return std::nullopt; }

// Converted once with aWindows1252 into the bytes that both the metrics and the document receive.
PBloque texto(const QString& texto, EstiloTexto estilo) { return std::make_shared<BloqueTexto>(aWindows1252(texto), estilo); }
PBloque espacio(double alto) { return std::make_shared<BloqueEspacio>(alto); }
PBloque saltoPagina() { return std::make_shared<BloqueSalto>(); }
// A null block stays null, and componer skips it.
PBloque unidoAlSiguiente(PBloque bloque) { return bloque ? std::make_shared<BloqueUnido>(std::move(bloque)) : nullptr; }
PBloque regla(Trazo trazo, std::optional<double> largo) { return std::make_shared<BloqueRegla>(trazo, largo); }
PBloque caja(PBloque contenido, EstiloCaja estilo) { return std::make_shared<BloqueCaja>(std::move(contenido), estilo); }
PBloque columna(std::vector<PBloque> bloques) { return std::make_shared<BloqueColumna>(std::move(bloques)); }
PBloque fila(std::vector<ElementoFila> elementos, AlineacionVertical vertical) {
    return std::make_shared<BloqueFila>(std::move(elementos), vertical);
}
PBloque marcoDividido(std::vector<ElementoFila> columnas, EstiloMarco estilo) {
    for (std::size_t i = 0; i < columnas.size(); ++i) {
        // Each column becomes a box of the frame's height, and every column after the first gets
        // its divider as a left border.
        EstiloCaja celda{.alto = estilo.alto};
        if (i > 0) celda.bordes.izquierdo = estilo.divisor;
        columnas[i].bloque = caja(std::move(columnas[i].bloque), celda);
    }
    return caja(fila(std::move(columnas)), {.bordes = Bordes::todos(estilo.marco), .alto = estilo.alto});
}
// A box with no content and only a background, at a fixed height.
PBloque barra(Color color, double alto) { return caja(nullptr, {.fondo = color, .alto = alto}); }
PBloque imagen(std::optional<Imagen> imagen, std::optional<double> ancho, std::optional<double> alto) {
    return std::make_shared<BloqueImagen>(std::move(imagen), ancho, alto);
}
PBloque tabla(EstiloTabla estilo, std::vector<std::vector<CeldaTabla>> filas) {
    return std::make_shared<BloqueTabla>(std::move(estilo), std::move(filas));
}

// The body runs between the header and the footer. Both are measured with 9999 for the page number
// and for the total, so that their widest numbers get room: a 36-point top margin and a 20-point
// header start the body at 56.
int componer(DocumentoPdf& documento, const Maqueta& maqueta) {
    const TamanoPagina tamano = documento.tamano();
    const Margenes& m = maqueta.margenes;
    const double ancho = tamano.ancho - m.izquierdo - m.derecho;
    // The header and footer are measured with the widest page numbers they may show.
    constexpr int kMuchas = 9999;
    const auto altoDe = [ancho](const std::function<PBloque(int, int)>& parte) {
        const PBloque bloque = parte ? parte(kMuchas, kMuchas) : nullptr;
        return bloque ? bloque->alto(ancho) : 0.0;
    };
    const double altoEncabezado = altoDe(maqueta.encabezado);
    const double altoPie = altoDe(maqueta.pie);
    const double arriba = m.superior + altoEncabezado;
    const double abajo = tamano.alto - m.inferior - altoPie;

    // The first page is added before the loop, so even an empty body produces one page and the
    // result is at least 1.
    int pagina = documento.agregarPagina();
    double y = arriba;
    bool vacia = true;
    const auto nuevaPagina = [&] {
        pagina = documento.agregarPagina();
        y = arriba;
        vacia = true;
    };
    std::deque<PBloque> pendientes(maqueta.cuerpo.begin(), maqueta.cuerpo.end());
    while (!pendientes.empty()) {
        const PBloque bloque = pendientes.front();
        pendientes.pop_front();
        if (!bloque) continue;
        if (bloque->esSaltoPagina()) {
            // A break on an empty page adds nothing, so consecutive breaks give a single new page.
            if (!vacia) nuevaPagina();
            continue;
        }
        const double h = bloque->alto(ancho);
        if (y + h <= abajo + kHolgura) {
            // A glued block that fits, but whose following content would not start below it, moves
            // to a new page only when that content would start there. On an empty page a new page
            // would not help, so it stays.
            if (bloque->vaConElSiguiente() && !vacia && !empiezaEn(pendientes, ancho, abajo - y - h) &&
                empiezaEn(pendientes, ancho, abajo - arriba - h)) {
                nuevaPagina();
                pendientes.push_front(bloque);
                continue;
            }
            bloque->dibujar(documento, pagina, m.izquierdo, y, ancho);
            y += h;
            vacia = false;
            continue;
        }
        // vacia is passed as the start of the page. After the first part is drawn, a new page
        // always begins, even when there is no rest.
        const auto partes = bloque->partir(ancho, abajo - y, vacia);
        if (partes && partes->primera) {
            partes->primera->dibujar(documento, pagina, m.izquierdo, y, ancho);
            nuevaPagina();
            if (partes->resto) pendientes.push_front(partes->resto);
            continue;
        }
        // If nothing fits on a page that already holds something, the block is tried again, first
        // in the queue, on a new page.
        if (!vacia) {
            nuevaPagina();
            pendientes.push_front(bloque);
            continue;
        }
        // Alone on a page and still taller: drawn cut off at the bottom of the body.
        documento.recortar(pagina, QRectF(m.izquierdo, arriba, ancho, abajo - arriba));
        bloque->dibujar(documento, pagina, m.izquierdo, y, ancho);
        documento.quitarRecorte(pagina);
        y = abajo;
        vacia = false;
    }

    // Headers and footers are drawn last so that each knows the final total; numbers start at 1.
    const int total = documento.paginas();
    for (int p = 0; p < total; ++p) {
        if (maqueta.encabezado) {
            if (const PBloque e = maqueta.encabezado(p + 1, total)) e->dibujar(documento, p, m.izquierdo, m.superior, ancho);
        }
        if (maqueta.pie) {
            if (const PBloque pie = maqueta.pie(p + 1, total)) {
                // The footer is placed by its real height so that its bottom meets the bottom
                // margin.
                pie->dibujar(documento, p, m.izquierdo, tamano.alto - m.inferior - pie->alto(ancho), ancho);
            }
        }
    }
    return total;
}

}  // namespace korvan::pdf
