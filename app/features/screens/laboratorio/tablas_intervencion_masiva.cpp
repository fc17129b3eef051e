/*
 * Shows the mass-intake requests as stacked tables inside one list view: each request gives a
 * heading row followed by one row per instrument. ModeloTablasMasivas holds those rows, the ticked
 * ids of each request and a busy flag. The delegate paints every row as one slice of a white card,
 * heading and last row with rounded corners, and the view sizes itself to show every row. Clicks
 * are hit-tested in the view against the same rectangles the delegate paints with, and then toggle
 * ticks in the model or emit the open and intervene signals. While the model is busy, no tick,
 * toggle or click has any effect.
 */
#include "screens/laboratorio/tablas_intervencion_masiva.h"

#include "theme.h"
#include "utils/colores_korvan.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <array>

namespace korvan {

namespace rtl = reglas_trabajo_lab;

namespace {

using TipoFilaMasiva = ModeloTablasMasivas::Tipo;

constexpr int kMargenMasiva = 12;   // from the view's sides to the card
constexpr int kInteriorMasiva = 16; // from the card's sides to its content
// A heading's height covers its title line at +20, its subtitle at +48, its buttons from +78 to
// +118 and the column titles from +130 to +162.
constexpr int kAltoCabeceraMasiva = 166;
constexpr int kAltoFilaMasiva = 44;
// Extra height under the last row of each table, left empty as the gap before the next card.
constexpr int kCierreMasiva = 14;
const QColor kBordeMasiva(0xE0E0E0);

QString nombreEquipoMasivo(const EquipoEnServicioModel& e) {
    // Uses the type when it has visible text and falls back to "Equipo" when it is absent or only
    // spaces.
    const QString n = e.tipoEquipo.value_or(QString()).trimmed();
    return n.isEmpty() ? QStringLiteral("Equipo") : n;
}

const std::array<QString, 7>& titulosMasivos() {
    static const std::array<QString, 7> t = {QStringLiteral("Incluir"), QStringLiteral("Consecutivo"), QStringLiteral("Equipo"),
                                             QStringLiteral("Marca / modelo"), QStringLiteral("Serial"), QStringLiteral("Estado"),
                                             QStringLiteral("Acción individual")};
    return t;
}

std::array<QString, 7> textosFilaMasiva(const EquipoEnServicioModel& e) {
    const QString serial = e.serial.value_or(QString());
    // Returns one text per column: the tick column gets an empty text, and a missing serial
    // becomes "—".
    return {QString(), e.consecutivo, nombreEquipoMasivo(e),
            e.marca.value_or(QString()) + u' ' + e.modelo.value_or(QString()),
            serial.isEmpty() ? QStringLiteral("—") : serial, e.estado, QStringLiteral("Abrir")};
}

// The inner box of a row's card (content area), from the row's rectangle.
QRect interiorMasivo(const QRect& fila) {
    // Takes 28 px off each side and keeps the full height, so every row and heading lines up on
    // the same column edges.
    return QRect(fila.left() + kMargenMasiva + kInteriorMasiva, fila.top(), fila.width() - 2 * (kMargenMasiva + kInteriorMasiva),
                 fila.height());
}

// The columns' narrowest widths: the tick, the five texts, the button.
constexpr std::array<int, 7> kAnchosMasivos = {64, 140, 170, 190, 140, 160, 130};
// The widths add up to 994, so kAnchoMinimoMasiva is 994 + 2·28 = 1050.
constexpr int kAnchoColumnasMasivas = [] {
    int suma = 0;
    for (int a : kAnchosMasivos) suma += a;
    return suma;
}();
// A row is never narrower than its table: a narrower view scrolls sideways.
constexpr int kAnchoMinimoMasiva = kAnchoColumnasMasivas + 2 * (kMargenMasiva + kInteriorMasiva);

// The seven columns across `caja`: each at its narrowest width, the room beyond shared by the
// five text columns.
std::array<QRect, 7> columnasMasivas(const QRect& caja) {
    // Gives the text columns these percentages of the spare width; they add up to 100.
    constexpr std::array<int, 5> kPartes = {18, 24, 22, 16, 20};
    std::array<QRect, 7> r;
    const int sobra = qMax(0, caja.width() - kAnchoColumnasMasivas);
    int x = caja.left();
    for (std::size_t i = 0; i < r.size(); ++i) {
        int ancho = kAnchosMasivos[i];
        // With 7 spare pixels the text columns get 1, 1, 1, 0 and 1 from the integer division, and
        // the lost 3 pixels go to the last column below.
        if (i >= 1 && i <= kPartes.size()) ancho += sobra * kPartes[i - 1] / 100;
        // Stretches the last column to the box's right edge, so integer rounding never leaves a
        // strip uncovered.
        if (i + 1 == r.size()) ancho = qMax(ancho, caja.right() + 1 - x);
        r[i] = QRect(x, caja.top(), ancho, caja.height());
        x += ancho;
    }
    return r;
}

// The part of a row inside the viewport `visible`, across: a heading's texts and buttons stay in
// view while the table scrolls sideways under them.
QRect filaVisibleMasiva(const QRect& fila, const QRect& visible) {
    // A row from -200 to 849 in a viewport from 0 to 799 becomes the span from 0 to 799, which is
    // 800 wide; a row entirely outside the viewport gets width 0.
    const int izquierda = qMax(fila.left(), visible.left());
    const int derecha = qMin(fila.right(), visible.right());
    return QRect(izquierda, fila.top(), qMax(0, derecha - izquierda + 1), fila.height());
}

QRect cajaTituloColumnas(const QRect& fila) {
    const QRect i = interiorMasivo(fila);
    // Built from the full row rather than its visible part, so the column titles slide sideways
    // together with the item columns below them.
    return QRect(i.left(), fila.top() + kAltoCabeceraMasiva - 36, i.width(), 32);
}
// `fila` is the heading row's visible part.
QRect botonSeleccionarEn(const QRect& fila) {
    const QRect i = interiorMasivo(fila);
    return QRect(i.left(), fila.top() + 78, 180, 40);
}
QRect botonIntervenirEn(const QRect& fila) {
    const QRect i = interiorMasivo(fila);
    // For an 800 px visible part the interior is 744 wide, 744 − 192 = 552 is capped to 300; a
    // narrow view still gets 120.
    return QRect(i.left() + 192, fila.top() + 78, qMin(300, qMax(120, i.width() - 192)), 40);
}
QRect casillaEn(const QRect& fila) {
    const QRect c = columnasMasivas(interiorMasivo(fila))[0];
    // Paints a 20×20 box 12 px in from the tick column and centred vertically; the view's hit area
    // is the whole column.
    return QRect(c.left() + 12, c.center().y() - 10, 20, 20);
}
QRect abrirEn(const QRect& fila) {
    const QRect c = columnasMasivas(interiorMasivo(fila))[6];
    // Places the button 4 px in, at most 96 wide and 32 high, centred in the last column.
    return QRect(c.left() + 4, c.center().y() - 16, qMin(96, c.width() - 8), 32);
}

void pintarBotonMasivo(QPainter& p, const QRect& caja, const QString& texto, bool principal, bool habilitado) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled button is greyed; otherwise the main button is orange with white ink and the
    // other is white with dark blue ink and a dark border.
    const QColor fondo = !habilitado ? QColor(colores::fondoDeshabilitado)
                         : principal ? QColor(colores::naranjaPrimario)
                                     : QColor(Qt::white);
    const QColor tinta = !habilitado ? QColor(colores::grisDeshabilitado) : principal ? QColor(Qt::white) : QColor(colores::azulOscuro);
    p.setPen(principal ? Qt::NoPen : QPen(habilitado ? QColor(colores::azulOscuro) : kBordeMasiva, 1));
    p.setBrush(fondo);
    // Half-pixel inset keeps the 1 px border sharp under antialiasing.
    p.drawRoundedRect(QRectF(caja).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.restore();
    // Draws the text after restore, so the painter state set for the shape does not carry over to
    // the text.
    pintarLinea(p, caja.adjusted(8, 0, -8, 0), texto, fuente(14, QFont::DemiBold), tinta, Qt::AlignCenter);
}

// Sizes and paints both kinds of row; it reads the row through the model's own accessors, so it
// only works with a ModeloTablasMasivas.
class DelegadoTablasMasivas : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static bool ultimaDeTabla(const ModeloTablasMasivas& m, int i) {
        // A row closes its table when it is the model's last row or the next row starts another
        // request; a heading with no items closes its own table.
        return i + 1 >= m.filas() || m.fila(i + 1).tipo == TipoFilaMasiva::cabecera;
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& indice) const override {
        const auto* m = static_cast<const ModeloTablasMasivas*>(indice.model());
        const int i = indice.row();
        // A request with two items gives heights 166, 44 and 58, the last one including the 14 px
        // closing gap.
        int alto = m->fila(i).tipo == TipoFilaMasiva::cabecera ? kAltoCabeceraMasiva : kAltoFilaMasiva;
        if (ultimaDeTabla(*m, i)) alto += kCierreMasiva;
        // The view makes each row at least as wide as itself.
        return QSize(kAnchoMinimoMasiva, alto);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        const auto* m = static_cast<const ModeloTablasMasivas*>(indice.model());
        const int i = indice.row();
        const ModeloTablasMasivas::Fila& f = m->fila(i);
        const bool ultima = ultimaDeTabla(*m, i);
        QRect fila = opcion.rect;
        // Paints the card in the upper part only, leaving the closing gap unpainted between cards.
        if (ultima) fila.setHeight(fila.height() - kCierreMasiva);
        pintarFondo(*p, fila, f.tipo == TipoFilaMasiva::cabecera, ultima);
        const auto* vista = qobject_cast<const QAbstractItemView*>(opcion.widget);
        // Outside a view, the whole row counts as visible.
        const QRect visible = vista ? filaVisibleMasiva(fila, vista->viewport()->rect()) : fila;
        if (f.tipo == TipoFilaMasiva::cabecera) pintarCabecera(*p, fila, visible, *m, f);
        else pintarEquipo(*p, fila, *m, i, f);
    }

private:
    static void pintarFondo(QPainter& p, const QRect& fila, bool cabecera, bool ultima) {
        // A heading's card starts 8.5 px down, leaving a gap above each table; the last row loses
        // 1 px so its bottom border stays inside the row.
        const QRectF c(fila.left() + kMargenMasiva + 0.5, fila.top() + (cabecera ? 8.5 : 0), fila.width() - 2 * kMargenMasiva - 1,
                       fila.height() - (cabecera ? 8.5 : 0) - (ultima ? 1 : 0));
        QPainterPath borde;
        constexpr qreal r = 12;
        if (cabecera) {
            // Leaves the bottom of the heading's path open and runs it 1 px into the next row, so
            // its sides join the side lines of the item rows.
            borde.moveTo(c.left(), c.bottom() + 1);
            borde.lineTo(c.left(), c.top() + r);
            borde.quadTo(c.left(), c.top(), c.left() + r, c.top());
            borde.lineTo(c.right() - r, c.top());
            borde.quadTo(c.right(), c.top(), c.right(), c.top() + r);
            borde.lineTo(c.right(), c.bottom() + 1);
        } else if (ultima) {
            borde.moveTo(c.left(), c.top());
            borde.lineTo(c.left(), c.bottom() - r);
            borde.quadTo(c.left(), c.bottom(), c.left() + r, c.bottom());
            borde.lineTo(c.right() - r, c.bottom());
            borde.quadTo(c.right(), c.bottom(), c.right(), c.bottom() - r);
            borde.lineTo(c.right(), c.top());
        } else {
            // Middle rows only draw the two side lines, each 1 px longer than the row, so no gap
            // shows between rows.
            borde.moveTo(c.left(), c.top());
            borde.lineTo(c.left(), c.bottom() + 1);
            borde.moveTo(c.right(), c.bottom() + 1);
            borde.lineTo(c.right(), c.top());
        }
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath relleno = borde;
        relleno.closeSubpath();
        // Closing the path lets the rounded shapes be filled, while only the open outline is
        // stroked.
        if (cabecera || ultima) p.fillPath(relleno, Qt::white);
        else p.fillRect(c.adjusted(0, 0, 0, 1), Qt::white);
        p.setPen(QPen(kBordeMasiva, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(borde);
        p.restore();
    }

    static void pintarCabecera(QPainter& p, const QRect& fila, const QRect& visible, const ModeloTablasMasivas& m,
                               const ModeloTablasMasivas::Fila& f) {
        // Takes the texts' and buttons' box from the visible part, so they stay put while the
        // table scrolls sideways.
        const QRect i = interiorMasivo(visible);
        const QString cuenta = QStringLiteral("%1 equipos").arg(f.cuantos);
        const QFont negrita = fuente(16, QFont::Bold);
        // Reserves the count's measured width plus 4 px on the right; the title gets the rest
        // minus a 12 px gap, so a long request id cannot overlap the count.
        const int anchoCuenta = QFontMetrics(fuente(14, QFont::DemiBold)).horizontalAdvance(cuenta) + 4;
        pintarLinea(p, QRect(i.left(), fila.top() + 20, i.width() - anchoCuenta - 12, 26),
                    QStringLiteral("INGRESO MASIVO · ") + f.solicitudId, negrita, QColor(colores::azulOscuro));
        pintarLinea(p, QRect(i.right() - anchoCuenta, fila.top() + 20, anchoCuenta, 26), cuenta, fuente(14, QFont::DemiBold),
                    QColor(colores::grisTextoOscuro), Qt::AlignRight | Qt::AlignVCenter);
        pintarLinea(p, QRect(i.left(), fila.top() + 48, i.width(), 22),
                    QStringLiteral("Seleccione los equipos que recibirán la misma intervención."), fuente(13),
                    QColor(colores::grisTextoOscuro));
        // Both buttons are disabled while the model is busy, matching the view, which ignores
        // clicks then.
        const bool libre = !m.ocupado();
        pintarBotonMasivo(p, botonSeleccionarEn(visible), m.textoSeleccionar(f.solicitudId), false, libre);
        pintarBotonMasivo(p, botonIntervenirEn(visible), m.textoIntervenir(f.solicitudId), true, libre);
        // Uses the full row here, so the titles line up with the item columns at any scroll
        // position.
        const QRect titulos = cajaTituloColumnas(fila);
        p.fillRect(titulos, QColor(0xF1F3F6));
        const auto columnas = columnasMasivas(titulos);
        for (std::size_t k = 0; k < columnas.size(); ++k) {
            pintarLinea(p, columnas[k].adjusted(8, 0, -4, 0), titulosMasivos()[k], fuente(13, QFont::DemiBold),
                        QColor(colores::textoPrincipal));
        }
    }

    static void pintarEquipo(QPainter& p, const QRect& fila, const ModeloTablasMasivas& m, int i, const ModeloTablasMasivas::Fila& f) {
        const QRect interior = interiorMasivo(fila);
        const QString id = f.equipo.id.value_or(QString());
        // A row with no id is never shown as ticked, even if an empty id were in the selection.
        const bool marcada = !id.isEmpty() && m.seleccion(f.solicitudId).contains(id);
        if (marcada) p.fillRect(interior, QColor(0xFFF3E6));
        // Draws a 1 px separator on the row's last line, inside the card.
        p.fillRect(QRect(interior.left(), fila.bottom(), interior.width(), 1), QColor(0xEEEEEE));
        const auto columnas = columnasMasivas(interior);
        const auto textos = textosFilaMasiva(f.equipo);
        const QColor principal(colores::textoPrincipal);
        // Paints only the five text columns; the state column is coloured by its state and the
        // consecutive is semi-bold.
        for (std::size_t k = 1; k < 6; ++k) {
            const QColor color = k == 5 ? ColoresKorvan::estado(f.equipo.estado) : principal;
            pintarLinea(p, columnas[k].adjusted(8, 0, -4, 0), textos[k], fuente(14, k == 1 ? QFont::DemiBold : QFont::Normal), color);
        }
        // The tick box.
        const bool cambia = m.marcable(i);
        const QRect casilla = casillaEn(fila);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tono = cambia ? QColor(colores::naranjaPrimario) : QColor(colores::grisIcono);
        p.setPen(QPen(marcada ? tono : (cambia ? QColor(colores::grisTextoOscuro) : tono), 2));
        p.setBrush(marcada ? tono : QColor(cambia ? Qt::white : QColor(colores::fondoDeshabilitado)));
        p.drawRoundedRect(QRectF(casilla).adjusted(1, 1, -1, -1), 4, 4);
        if (marcada) {
            QPainterPath visto;
            visto.moveTo(casilla.left() + 5, casilla.center().y());
            visto.lineTo(casilla.left() + 9, casilla.bottom() - 5);
            visto.lineTo(casilla.right() - 4, casilla.top() + 5);
            p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(visto);
        }
        p.restore();
        // The open button follows only the busy flag, not whether the row can be ticked.
        pintarBotonMasivo(p, abrirEn(fila), textos[6], false, !m.ocupado());
    }
};

}  // namespace

// ---- Model ----

ModeloTablasMasivas::ModeloTablasMasivas(QObject* padre) : QAbstractListModel(padre) {}

// Matches when the groups yield the same row sequence: each heading has the same request and item
// count, and each item has the same request and id. Every row must be consumed, so extra rows make
// it fail.
bool ModeloTablasMasivas::mismasFilas(const std::vector<rtl::GrupoMasivo>& grupos) const {
    std::size_t i = 0;
    for (const rtl::GrupoMasivo& g : grupos) {
        if (i >= _filas.size()) return false;
        const Fila& c = _filas[i++];
        if (c.tipo != Tipo::cabecera || c.solicitudId != g.solicitudId || c.cuantos != static_cast<int>(g.equipos.size())) return false;
        for (const EquipoEnServicioModel* e : g.equipos) {
            if (i >= _filas.size()) return false;
            const Fila& f = _filas[i++];
            // An item is known by its id, else by its consecutive.
            if (f.tipo != Tipo::equipo || f.solicitudId != g.solicitudId || f.equipo.id != e->id) return false;
            // Checks the consecutive only when the new item has no id; two items that both have an
            // id match on the id alone.
            if (!e->id && f.equipo.consecutivo != e->consecutivo) return false;
        }
    }
    return i == _filas.size();
}

void ModeloTablasMasivas::establecer(const std::vector<rtl::GrupoMasivo>& grupos) {
    // Makes sure every request shown has a selection entry, even an empty one; nothing here
    // removes entries.
    for (const rtl::GrupoMasivo& g : grupos) (void)_seleccion[g.solicitudId];
    // Keeping the rows instead of resetting preserves the view's scroll position and repaints only
    // the rows that changed.
    if (mismasFilas(grupos)) {
        // The same rows: each is compared with its item where it stands and only the items that
        // changed are copied in and announced, with their headings.
        std::size_t i = 0;
        for (const rtl::GrupoMasivo& g : grupos) {
            ++i;
            for (const EquipoEnServicioModel* e : g.equipos) {
                Fila& f = _filas[i];
                if (!(f.equipo == *e)) {
                    f.equipo = *e;
                    // Here i is the item's row: the ++i of its group skips the heading, and each
                    // item adds one.
                    const QModelIndex indice = index(static_cast<int>(i));
                    emit dataChanged(indice, indice);
                    cambioEnSolicitud(f.solicitudId);
                }
                ++i;
            }
        }
        return;
    }
    // Reserves one row per heading plus one per item.
    std::size_t total = grupos.size();
    for (const rtl::GrupoMasivo& g : grupos) total += g.equipos.size();
    beginResetModel();
    _filas.clear();
    _filas.reserve(total);
    _cabeceras.clear();
    for (const rtl::GrupoMasivo& g : grupos) {
        // Records each request's heading row so it can be found later by request id.
        _cabeceras.insert(g.solicitudId, static_cast<int>(_filas.size()));
        _filas.push_back({Tipo::cabecera, g.solicitudId, static_cast<int>(g.equipos.size()), {}});
        for (const EquipoEnServicioModel* e : g.equipos) _filas.push_back({Tipo::equipo, g.solicitudId, 0, *e});
    }
    endResetModel();
}

int ModeloTablasMasivas::rowCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : static_cast<int>(_filas.size()); }

QVariant ModeloTablasMasivas::data(const QModelIndex& indice, int rol) const {
    // Rejects invalid or out-of-range indexes.
    if (!indice.isValid() || indice.row() >= filas()) return {};
    const Fila& f = fila(indice.row());
    switch (rol) {
        case kRolTipo: return static_cast<int>(f.tipo);
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // Gives the display and accessible text as a single line: the heading its request and
            // count, an item its five column texts.
            if (f.tipo == Tipo::cabecera) return QStringLiteral("INGRESO MASIVO · %1 · %2 equipos").arg(f.solicitudId).arg(f.cuantos);
        {
            const auto textos = textosFilaMasiva(f.equipo);
            // Skips the empty tick text and the "Abrir" label, joining consecutive, type,
            // brand/model, serial and state.
            return QStringList(textos.begin() + 1, textos.end() - 1).join(QStringLiteral(" · "));
        }
        case Qt::CheckStateRole:
            if (f.tipo == Tipo::cabecera) return {};
            // Ticked needs both membership in the selection and a non-empty id.
            return seleccion(f.solicitudId).contains(f.equipo.id.value_or(QString())) && f.equipo.id && !f.equipo.id->isEmpty()
                       ? Qt::Checked
                       : Qt::Unchecked;
        default: return {};
    }
}

// Nothing can be ticked while busy, nor outside the rows or on a heading.
bool ModeloTablasMasivas::marcable(int i) const {
    if (i < 0 || i >= filas() || _ocupado) return false;
    const Fila& f = fila(i);
    return f.tipo == Tipo::equipo && rtl::seleccionable(f.equipo);
}

Qt::ItemFlags ModeloTablasMasivas::flags(const QModelIndex& indice) const {
    Qt::ItemFlags r = Qt::ItemIsEnabled;
    // Rows that cannot be ticked are still enabled but are not user-checkable.
    if (marcable(indice.row())) r |= Qt::ItemIsUserCheckable;
    return r;
}

bool ModeloTablasMasivas::setData(const QModelIndex& indice, const QVariant& valor, int rol) {
    // Only tick changes on tickable rows are accepted; anything else returns false without a
    // signal.
    if (rol != Qt::CheckStateRole || !marcable(indice.row())) return false;
    const Fila& f = fila(indice.row());
    QSet<QString>& s = _seleccion[f.solicitudId];
    // Any value other than Checked removes the id, so Unchecked and PartiallyChecked both untick.
    if (valor.value<Qt::CheckState>() == Qt::Checked) s.insert(*f.equipo.id);
    else s.remove(*f.equipo.id);
    emit dataChanged(indice, indice, {Qt::CheckStateRole});
    // The heading is repainted as well, since its button texts count the selection.
    cambioEnSolicitud(f.solicitudId);
    return true;
}

void ModeloTablasMasivas::alternar(int i) {
    if (!marcable(i)) return;
    // Flips through data and setData, so the same tickability and id rules apply as for a direct
    // setData.
    const Qt::CheckState actual = data(index(i), Qt::CheckStateRole).value<Qt::CheckState>();
    setData(index(i), actual == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

std::vector<EquipoEnServicioModel> ModeloTablasMasivas::equiposDe(const QString& solicitudId) const {
    std::vector<EquipoEnServicioModel> r;
    const int c = filaCabecera(solicitudId);
    if (c < 0) return r;
    // A table's items are the rows after its heading up to the next heading or the end; an unknown
    // request gives an empty list.
    for (int i = c + 1; i < filas() && fila(i).tipo == Tipo::equipo; ++i) r.push_back(fila(i).equipo);
    return r;
}

void ModeloTablasMasivas::alternarTodos(const QString& solicitudId) {
    if (_ocupado) return;
    const int c = filaCabecera(solicitudId);
    if (c < 0) return;
    std::vector<const EquipoEnServicioModel*> tabla;
    for (int i = c + 1; i < filas() && fila(i).tipo == Tipo::equipo; ++i) tabla.push_back(&fila(i).equipo);
    // The request's new selection is whatever rtl::alternarTodos returns from the current ids and
    // those that rtl::idsElegibles allows in the table.
    _seleccion[solicitudId] = rtl::alternarTodos(_seleccion.value(solicitudId), rtl::idsElegibles(tabla));
    cambioEnSolicitud(solicitudId);
    // Repaints the ticks of the table's item rows.
    if (c + 1 < filas()) emit dataChanged(index(c + 1), index(c + static_cast<int>(tabla.size())), {Qt::CheckStateRole});
}

void ModeloTablasMasivas::vaciar(const QString& solicitudId) {
    // The selection is cleared even when the request has no heading; only the repaint needs the
    // heading.
    _seleccion[solicitudId].clear();
    const int c = filaCabecera(solicitudId);
    if (c < 0) return;
    cambioEnSolicitud(solicitudId);
    // Finds the table's last item row, so only its ticks are repainted; a table with no items
    // emits nothing.
    int fin = c;
    while (fin + 1 < filas() && fila(fin + 1).tipo == Tipo::equipo) ++fin;
    if (fin > c) emit dataChanged(index(c + 1), index(fin), {Qt::CheckStateRole});
}

QString ModeloTablasMasivas::textoSeleccionar(const QString& solicitudId) const {
    const int c = filaCabecera(solicitudId);
    const int filasTabla = c < 0 ? 0 : fila(c).cuantos;
    return seleccion(solicitudId).size() == filasTabla ? QStringLiteral("Quitar selección") : QStringLiteral("Seleccionar todos");
}

QString ModeloTablasMasivas::textoIntervenir(const QString& solicitudId) const {
    return QStringLiteral("INTERVENCIÓN MASIVA (%1)").arg(seleccion(solicitudId).size());
}

void ModeloTablasMasivas::establecerOcupado(bool ocupado) {
    if (_ocupado == ocupado) return;
    _ocupado = ocupado;
    // Every row is repainted, because the buttons and tick boxes draw from the busy flag.
    if (!_filas.empty()) emit dataChanged(index(0), index(filas() - 1));
}

void ModeloTablasMasivas::cambioEnSolicitud(const QString& solicitudId) {
    const int c = filaCabecera(solicitudId);
    // Repaints just the heading, whose button texts depend on the selection; an unknown request
    // does nothing.
    if (c >= 0) emit dataChanged(index(c), index(c));
}

// ---- View ----

VistaTablasMasivas::VistaTablasMasivas(ModeloTablasMasivas* modelo, QWidget* padre) : QListView(padre), _modelo(modelo) {
    // Ticks are handled by the view's own clicks, so the view's item selection is turned off
    // below.
    setModel(modelo);
    setItemDelegate(new DelegadoTablasMasivas(this));
    setObjectName(QStringLiteral("tablasMasivas"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // There is no vertical bar: updateGeometries fixes the view's height to all its rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    // After a reset the layout is redone, so row sizes and the view's fixed height follow the new
    // rows.
    connect(modelo, &QAbstractItemModel::modelReset, this, [this] { scheduleDelayedItemsLayout(); });
    // The headings stay in view while the rows move sideways: the whole viewport is drawn again
    // instead of the moved pixels kept.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

QRect VistaTablasMasivas::rectSeleccionar(int fila) const {
    const QRect r = visualRect(_modelo->index(fila));
    // Heading buttons are hit-tested in the visible part, where they are painted; a row that is
    // not laid out gives an empty rectangle, which contains no point.
    return r.isEmpty() ? QRect() : botonSeleccionarEn(filaVisibleMasiva(r, viewport()->rect()));
}
QRect VistaTablasMasivas::rectIntervenir(int fila) const {
    const QRect r = visualRect(_modelo->index(fila));
    return r.isEmpty() ? QRect() : botonIntervenirEn(filaVisibleMasiva(r, viewport()->rect()));
}
QRect VistaTablasMasivas::rectCasilla(int fila) const {
    const QRect r = visualRect(_modelo->index(fila));
    // The whole tick column counts as a hit, which is wider than the painted box.
    return r.isEmpty() ? QRect() : columnasMasivas(interiorMasivo(r))[0];
}
QRect VistaTablasMasivas::rectAbrir(int fila) const {
    const QRect r = visualRect(_modelo->index(fila));
    // The open button is placed from the full row, so it scrolls sideways with the columns.
    return r.isEmpty() ? QRect() : abrirEn(r);
}

void VistaTablasMasivas::updateGeometries() {
    QListView::updateGeometries();
    // Every row in view, and under them the bar that moves the tables sideways when they do not fit.
    const QScrollBar* lado = horizontalScrollBar();
    // Adds the horizontal bar's height only when it can scroll; e.g. 166 + 44 + 58 = 268 with no
    // bar.
    const int alto = qMax(0, contentsSize().height()) + (lado->maximum() > 0 ? lado->sizeHint().height() : 0) + 2 * frameWidth();
    // Sets the height only when it differs, so a layout does not trigger another for nothing.
    if (alto != height()) setFixedHeight(alto);
}

void VistaTablasMasivas::mouseReleaseEvent(QMouseEvent* evento) {
    // The base handler runs first, so the view's own click handling still happens.
    QListView::mouseReleaseEvent(evento);
    if (evento->button() != Qt::LeftButton) return;
    const QPoint punto = evento->position().toPoint();
    const QModelIndex indice = indexAt(punto);
    if (!indice.isValid()) return;
    const int i = indice.row();
    const ModeloTablasMasivas::Fila& f = _modelo->fila(i);
    // Ignores every click while busy, matching the disabled drawing.
    if (_modelo->ocupado()) return;
    // A click on the heading's title or column titles does nothing.
    if (f.tipo == ModeloTablasMasivas::Tipo::cabecera) {
        if (rectSeleccionar(i).contains(punto)) _modelo->alternarTodos(f.solicitudId);
        else if (rectIntervenir(i).contains(punto)) emit intervenirPulsado(f.solicitudId);
        return;
    }
    // On an item row only the open button and the tick column react; a click anywhere else in the
    // row does nothing.
    if (rectAbrir(i).contains(punto)) emit abrirPulsado(i);
    else if (rectCasilla(i).contains(punto)) _modelo->alternar(i);
}

}  // namespace korvan
