/*
 * Turns stored parts into screen rows and applies the stock screen's rules to them: a part's stock
 * state from its stock and minimum, its label and colour, filtering and counting rows, category
 * lists, number formatting and reading, and building edited or new parts from dialog text. filasDe
 * wraps one shared list in rows that each keep only an index. The lower-cased search texts are
 * filled in lazily, each row in its own slot of a vector shared by all rows of that list. pasa and
 * resumir both go through FilaRepuesto::estado, so the filter and the counts agree on a part's
 * state.
 */
#include "screens/inventario/reglas_inventario.h"

#include "utils/json.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace korvan::reglas_inventario {

EstadoStock estadoStock(double stock, double minimo) {
    // Written as !(stock > 0) so that a NaN stock, for which every comparison is false, counts as
    // out of stock instead of reaching the minimum check.
    if (!(stock > 0)) return EstadoStock::agotado;
    // Example: stock 5 and minimum 5 give bajo, because 5 > 5 is false; stock 6 gives disponible.
    return stock > minimo ? EstadoStock::disponible : EstadoStock::bajo;
}

QString textoEstado(EstadoStock estado) {
    switch (estado) {
    case EstadoStock::disponible: return QStringLiteral("Disponible");
    case EstadoStock::bajo: return QStringLiteral("Stock bajo");
    // The out-of-stock case leaves the switch so that the function returns on every path,
    // including a value outside the enumeration.
    case EstadoStock::agotado: break;
    }
    return QStringLiteral("Agotado");
}

QColor colorEstado(EstadoStock estado) {
    switch (estado) {
    case EstadoStock::disponible: return QColor(0x2E7D32);
    case EstadoStock::bajo: return QColor(0xEF6C00);
    case EstadoStock::agotado: break;
    }
    return QColor(0xC62828);
}

// A single-part row: it owns a one-element list and its index stays 0, so it reads and compares
// like a row made by filasDe.
FilaRepuesto::FilaRepuesto(const InventarioModel& parte)
    : _lista(std::make_shared<const Lista>(Lista{.partes = std::make_shared<const Partes>(Partes{parte}), .textos = {}})) {}

EstadoStock FilaRepuesto::estado() const {
    const InventarioModel& p = parte();
    return estadoStock(p.stock, p.stockMinimo);
}

const FilaRepuesto::Textos& FilaRepuesto::textos() const {
    std::vector<std::optional<Textos>>& textos = _lista->textos;
    // The cache lives in the list shared by all its rows and starts empty; the first read by any
    // row sizes it to the list, and each row then fills only its own slot.
    if (textos.empty()) textos.resize(_lista->partes->size());
    std::optional<Textos>& propios = textos[_indice];
    // Computed once per row, so later searches reuse the lower-cased texts instead of lower-casing
    // every part again on each keystroke.
    if (!propios) {
        const InventarioModel& p = parte();
        propios = Textos{p.codigo.toLower(), p.nombre.toLower(), p.categoria.toLower()};
    }
    return *propios;
}

std::vector<FilaRepuesto> filasDe(std::shared_ptr<const FilaRepuesto::Partes> partes) {
    // Every row made here shares this one Lista, so rows compare equal by pointer and index and
    // share one text cache.
    const auto lista = std::make_shared<const FilaRepuesto::Lista>(FilaRepuesto::Lista{.partes = std::move(partes), .textos = {}});
    std::vector<FilaRepuesto> filas;
    filas.reserve(lista->partes->size());
    for (std::size_t i = 0; i < lista->partes->size(); ++i) filas.push_back(FilaRepuesto(lista, i));
    return filas;
}

std::vector<FilaRepuesto> filasDe(const std::vector<InventarioModel>& partes) {
    // Copies the vector once into a shared list; the rows then point into that copy, not into the
    // caller's vector.
    return filasDe(std::make_shared<const FilaRepuesto::Partes>(partes));
}

QString textoBusqueda(const QString& campo) { return campo.trimmed().toLower(); }

bool pasa(const FilaRepuesto& fila, const CriterioRepuestos& criterio) {
    // The stock filter is checked first, then the exact category, then the search; a row must pass
    // all three.
    switch (criterio.stock) {
    case FiltroStock::todos: break;
    case FiltroStock::disponible:
        if (fila.estado() != EstadoStock::disponible) return false;
        break;
    case FiltroStock::bajo:
        if (fila.estado() != EstadoStock::bajo) return false;
        break;
    case FiltroStock::agotado:
        if (fila.estado() != EstadoStock::agotado) return false;
        break;
    }
    // Compared against the stored category, not the lower-cased text the search uses, so case
    // matters here.
    if (criterio.categoria && fila.parte().categoria != *criterio.categoria) return false;
    const QString& b = criterio.busqueda;
    // An empty search matches every row; the search text must already be lower-cased, as
    // textoBusqueda gives it, because the row texts are.
    return b.isEmpty() || fila.codigo().contains(b) || fila.nombre().contains(b) || fila.categoria().contains(b);
}

Resumen resumir(const std::vector<FilaRepuesto>& filas) {
    Resumen r;
    // Every row counts as a reference and lands in exactly one of the three state counts, so those
    // three add up to referencias.
    r.referencias = static_cast<int>(filas.size());
    for (const FilaRepuesto& f : filas) {
        switch (f.estado()) {
        case EstadoStock::disponible: ++r.disponibles; break;
        case EstadoStock::bajo: ++r.bajos; break;
        case EstadoStock::agotado: ++r.agotados; break;
        }
    }
    return r;
}

QStringList categoriasFiltro(const std::vector<InventarioModel>& partes) {
    QSet<QString> vistas;
    QStringList r;
    for (const InventarioModel& p : partes) {
        // Blank categories are left out; duplicates are judged on the text as stored, so
        // categories differing only in case or surrounding blanks both appear.
        if (p.categoria.trimmed().isEmpty() || vistas.contains(p.categoria)) continue;
        vistas.insert(p.categoria);
        r << p.categoria;
    }
    // By code point: a UTF-16 comparison would put characters beyond U+FFFF before U+E000-U+FFFF.
    std::sort(r.begin(), r.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return r;
}

QStringList categoriasEdicion(const InventarioModel& parte, const std::vector<InventarioModel>& partes) {
    // The part's own category is seeded as seen, so it stays first and is not repeated later.
    QSet<QString> vistas{parte.categoria};
    QStringList r{parte.categoria};
    for (const InventarioModel& p : partes) {
        if (vistas.contains(p.categoria)) continue;
        vistas.insert(p.categoria);
        r << p.categoria;
    }
    return r;
}

QString numeroTabla(double valor) {
    // Non-finite values skip the fixed-point forms and go to json::textoNumero.
    if (!std::isfinite(valor)) return json::textoNumero(valor);
    // "+ 0.0" turns -0 into 0.
    if (std::trunc(valor) == valor) return QString::number(valor + 0.0, 'f', 0);
    // Example: 2.5 gives "2.50", 12.0 gives "12", and -0.0 gives "0".
    return QString::number(valor, 'f', 2);
}

// Adding 0.0 turns -0 into 0 before the text is made.
QString numeroPlano(double valor) { return json::textoNumero(valor + 0.0); }

std::optional<double> leerCantidad(const QString& texto) {
    QString limpio = texto.trimmed();
    // Example: " 2,5 " becomes "2.5" and reads as 2.5; "1.234,5" becomes "1.234.5", which does not
    // parse and gives none.
    limpio.replace(u',', u'.');
    bool ok = false;
    const double valor = limpio.toDouble(&ok);
    if (!ok || !std::isfinite(valor)) return std::nullopt;
    // Adding 0.0 stores a typed "-0" as 0.
    return valor + 0.0;
}

namespace {

std::optional<QString> opcional(const QString& texto) {
    // Empty means none; editar trims before calling, so there blank text also becomes none.
    if (texto.isEmpty()) return std::nullopt;
    return texto;
}

}  // namespace

std::optional<InventarioModel> editar(const InventarioModel& parte, const DatosEdicion& d) {
    const QString codigo = d.codigo.trimmed();
    const QString nombre = d.nombre.trimmed();
    const std::optional<double> stock = leerCantidad(d.stock);
    const std::optional<double> minimo = leerCantidad(d.stockMinimo);
    // Every check runs before any field is copied, so a rejected edit returns none without
    // building a partial part. A blank quantity fails to parse and is refused here.
    if (codigo.isEmpty() || nombre.isEmpty() || !stock || *stock < 0 || !minimo || *minimo < 0) return std::nullopt;
    // Starting from a copy of parte keeps every field the dialog does not carry, such as the id.
    InventarioModel r = parte;
    r.codigo = codigo;
    r.nombre = nombre;
    r.marca = opcional(d.marca.trimmed());
    // Kept exactly as given, not trimmed, since the category filter compares categories exactly.
    r.categoria = d.categoria;
    const QString unidad = d.unidad.trimmed();
    r.unidad = unidad.isEmpty() ? QStringLiteral("Unidad") : unidad;
    r.stock = *stock;
    r.stockMinimo = *minimo;
    r.ubicacion = opcional(d.ubicacion.trimmed());
    r.observaciones = opcional(d.observaciones.trimmed());
    return r;
}

InventarioModel conStockVigente(InventarioModel editada, const InventarioModel& mostrada,
                                const std::optional<InventarioModel>& vigente) {
    // Example: the dialog showed 10, another change stored 7, and the user left 10: the result is
    // 7. If the user typed 12, 12 is kept; without a vigente part the edited stock stays.
    if (vigente && editada.stock == mostrada.stock) editada.stock = vigente->stock;
    return editada;
}

std::variant<InventarioModel, QString> nuevoRepuesto(const QString& id, const DatosNuevoRepuesto& d) {
    // An empty (or blank) field is 0; anything else must be a finite number of at least 0, or the
    // part would later block every stock operation on it.
    const auto cantidad = [](const QString& texto) -> std::optional<double> {
        // Blank counts as 0 here, whereas editar refuses a blank quantity.
        if (texto.trimmed().isEmpty()) return 0.0;
        const std::optional<double> valor = leerCantidad(texto);
        if (!valor || *valor < 0) return std::nullopt;
        return valor;
    };
    const std::optional<double> stock = cantidad(d.stock);
    const std::optional<double> minimo = cantidad(d.stockMinimo);
    // Either bad quantity refuses the whole part with the one message.
    if (!stock || !minimo) return kErrorCantidadesNuevo;
    InventarioModel r;
    r.id = id;
    // Texts are stored as given, without trimming; the optional ones become none only when exactly
    // empty.
    r.codigo = d.codigo;
    r.nombre = d.nombre;
    r.marca = opcional(d.marca);
    r.categoria = d.categoria;
    r.usoGeneral = false;
    r.unidad = d.unidad;
    r.stock = *stock;
    r.stockMinimo = *minimo;
    r.ubicacion = opcional(d.ubicacion);
    r.observaciones = opcional(d.observaciones);
    return r;
}

}  // namespace korvan::reglas_inventario
