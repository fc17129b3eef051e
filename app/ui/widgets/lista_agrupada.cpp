/*
 * Shows a two-level list of groups and their entries in a tree view. ModeloAgrupado stores the
 * groups and encodes each index's level in its internal id: 0 for a group, the group's row plus 1
 * for an entry. DelegadoAgrupado paints every row from the model's custom roles, and
 * cajaFinalAgrupado gives the box of an entry's end control to both painting and hit testing, so
 * they agree. ListaAgrupada updates rows in place when only texts change; otherwise it resets the
 * model, restoring each group's open state by its key, and it emits finalPulsado when an end
 * control is clicked or Enter is pressed on it.
 */
#include "widgets/lista_agrupada.h"

#include "theme.h"
#include "widgets/iconos.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStyledItemDelegate>

namespace korvan {

bool ElementoAgrupado::operator==(const ElementoAgrupado& o) const {
    // Icons are compared by cache key, so an icon rebuilt from the same source may count as
    // changed and its row be repainted.
    return clave == o.clave && icono.cacheKey() == o.icono.cacheKey() && colorIcono == o.colorIcono &&
           titulo == o.titulo && subtitulo == o.subtitulo && final == o.final && textoFinal == o.textoFinal;
}

namespace {

constexpr int kAltoGrupoAgrupado = 54;
constexpr int kAltoElementoAgrupado = 58;
constexpr int kMargenAgrupado = 16;
constexpr int kIconoAgrupado = 22;
constexpr int kAltoFinalAgrupado = 32;

QFont fuenteTituloAgrupado(bool grupo) { return fuente(grupo ? 15 : 14, grupo ? QFont::Bold : QFont::DemiBold); }
QFont fuenteSubtituloAgrupado() { return fuente(12); }
QFont fuenteFinalAgrupado() { return fuente(13, QFont::DemiBold); }

bool esGrupoAgrupado(const QModelIndex& i) { return i.data(ListaAgrupada::kRolEsGrupo).toBool(); }

// The end control's box inside the row `fila`.
QRect cajaFinalAgrupado(const QModelIndex& i, const QRect& fila) {
    const auto tipo = static_cast<ElementoAgrupado::Final>(i.data(ListaAgrupada::kRolTipoFinal).toInt());
    // A null rect means no end control; the delegate and the event handlers both test for it.
    if (esGrupoAgrupado(i) || tipo == ElementoAgrupado::Final::ninguno) return {};
    const QString texto = i.data(ListaAgrupada::kRolTextoFinal).toString();
    const int natural = QFontMetrics(fuenteFinalAgrupado()).horizontalAdvance(texto);
    // The drop-downs of a list line up: one width for all, enough for the usual values.
    const int ancho = tipo == ElementoAgrupado::Final::desplegable ? qMax(natural + 52, 236) : natural + 32;
    // The control may take at most two fifths of the row, but never less than 80: a 400-wide row
    // caps it at 160, so that drop-down shrinks from 236 to 160; a 150-wide row gives 60, raised
    // to 80.
    const int anchoMaximo = qMax(80, fila.width() * 2 / 5);
    const int anchoFinal = qMin(ancho, anchoMaximo);
    // The + 1 is needed because QRect::right() is left + width − 1; the box ends 16 pixels from
    // the row's right edge and is centred vertically, 32 tall.
    return QRect(fila.right() - kMargenAgrupado - anchoFinal + 1, fila.center().y() - kAltoFinalAgrupado / 2, anchoFinal,
                 kAltoFinalAgrupado);
}

}  // namespace

class ModeloAgrupado : public QAbstractItemModel {
public:
    using QAbstractItemModel::QAbstractItemModel;

    std::vector<GrupoAgrupado> grupos;

    QModelIndex index(int fila, int columna, const QModelIndex& padre = {}) const override {
        if (columna != 0 || fila < 0) return {};
        // Groups get internal id 0; entries below get the group row + 1, so an id of 0 always
        // marks a group, even for group 0's own entries.
        if (!padre.isValid()) return fila < static_cast<int>(grupos.size()) ? createIndex(fila, 0, quintptr(0)) : QModelIndex();
        // Entries have no children, so indexes under an entry are invalid.
        if (padre.internalId() != 0) return {};
        const auto& elementos = grupos[padre.row()].elementos;
        return fila < static_cast<int>(elementos.size()) ? createIndex(fila, 0, quintptr(padre.row() + 1)) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex& hijo) const override {
        if (!hijo.isValid() || hijo.internalId() == 0) return {};
        // The group row is recovered from the entry's internal id by undoing the + 1.
        return createIndex(static_cast<int>(hijo.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex& padre = {}) const override {
        if (!padre.isValid()) return static_cast<int>(grupos.size());
        if (padre.internalId() != 0) return 0;
        return static_cast<int>(grupos[padre.row()].elementos.size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }

    QVariant data(const QModelIndex& i, int rol) const override {
        if (!i.isValid()) return {};
        if (i.internalId() == 0) {
            const GrupoAgrupado& g = grupos[i.row()];
            switch (rol) {
            case Qt::DisplayRole: return g.titulo;
            case Qt::AccessibleTextRole: return g.titulo + QStringLiteral(". ") + g.subtitulo;
            case ListaAgrupada::kRolSubtitulo: return g.subtitulo;
            case ListaAgrupada::kRolEsGrupo: return true;
            case ListaAgrupada::kRolTipoFinal: return int(ElementoAgrupado::Final::ninguno);
            default: return {};
            }
        }
        const ElementoAgrupado& e = grupos[i.internalId() - 1].elementos[i.row()];
        switch (rol) {
        case Qt::DisplayRole: return e.titulo;
        // The icon is tinted anew on every request for the decoration role.
        case Qt::DecorationRole: return e.icono.isNull() ? QVariant() : QVariant(iconoTenido(e.icono, e.colorIcono));
        case Qt::ToolTipRole: return e.subtitulo.isEmpty() ? e.titulo : e.titulo + u'\n' + e.subtitulo;
        case Qt::AccessibleTextRole: return QStringList{e.titulo, e.subtitulo, e.textoFinal}.join(QStringLiteral(". "));
        case ListaAgrupada::kRolSubtitulo: return e.subtitulo;
        case ListaAgrupada::kRolTextoFinal: return e.textoFinal;
        case ListaAgrupada::kRolTipoFinal: return int(e.final);
        case ListaAgrupada::kRolEsGrupo: return false;
        default: return {};
        }
    }

    void reemplazar(std::vector<GrupoAgrupado> nuevos) {
        // A reset invalidates every index and the view's expanded state, which is why
        // establecerGrupos records open groups before calling this.
        beginResetModel();
        grupos = std::move(nuevos);
        endResetModel();
    }

    // Same groups and entries by key: only texts differ.
    bool mismaForma(const std::vector<GrupoAgrupado>& otros) const {
        // Keys are compared position by position, so reordered groups or entries count as a
        // different shape and force a reset.
        if (otros.size() != grupos.size()) return false;
        for (std::size_t g = 0; g < grupos.size(); ++g) {
            if (otros[g].clave != grupos[g].clave || otros[g].elementos.size() != grupos[g].elementos.size()) return false;
            for (std::size_t e = 0; e < grupos[g].elementos.size(); ++e) {
                if (otros[g].elementos[e].clave != grupos[g].elementos[e].clave) return false;
            }
        }
        return true;
    }

    void cambiarTextos(std::vector<GrupoAgrupado> nuevos) {
        // Only valid after mismaForma returned true: nuevos is indexed with the current sizes.
        for (std::size_t g = 0; g < grupos.size(); ++g) {
            const QModelIndex ig = index(static_cast<int>(g), 0);
            const bool grupoCambia = nuevos[g].titulo != grupos[g].titulo || nuevos[g].subtitulo != grupos[g].subtitulo;
            std::vector<int> cambian;
            for (std::size_t e = 0; e < grupos[g].elementos.size(); ++e) {
                // Changed entries are found before the move below, since the comparison needs the
                // old values.
                if (!(nuevos[g].elementos[e] == grupos[g].elementos[e])) cambian.push_back(static_cast<int>(e));
            }
            grupos[g] = std::move(nuevos[g]);
            // dataChanged is emitted only after the new values are stored, so the view repaints
            // from the updated data; unchanged rows send no signal.
            if (grupoCambia) emit dataChanged(ig, ig);
            for (int e : cambian) {
                const QModelIndex ie = index(e, 0, ig);
                emit dataChanged(ie, ie);
            }
        }
    }
};

namespace {

class DelegadoAgrupado : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& i) const override {
        // The width of 200 is only nominal, as the tree view lays each row across its own width;
        // groups are 54 tall and entries 58.
        return QSize(200, esGrupoAgrupado(i) ? kAltoGrupoAgrupado : kAltoElementoAgrupado);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& i) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect fila = opcion.rect;
        const bool grupo = esGrupoAgrupado(i);
        QColor fondo = grupo ? QColor(0xEEF2F7) : Qt::white;
        // Selection replaces both the group and the entry background with a light orange.
        if (opcion.state & QStyle::State_Selected) fondo = conOpacidad(QColor(colores::naranjaPrimario), 0.10);
        p->fillRect(fila, fondo);
        p->setPen(QColor(0xE3E6EA));
        // A one-pixel line at the bottom separates rows.
        p->drawLine(fila.bottomLeft(), fila.bottomRight());

        int izquierda = fila.left() + kMargenAgrupado;
        if (grupo) {
            // The view sets State_Open on expanded groups; the chevron then turns 90 degrees to
            // point down.
            const bool abierto = opcion.state & QStyle::State_Open;
            const QIcon flecha = iconoTenido(icono(Icono::flecha), QColor(colores::grisTextoOscuro));
            p->save();
            const QRectF caja(izquierda, fila.center().y() - 9, 18, 18);
            // Translating to the box centre and painting at (−9, −9, 18, 18) makes the rotation
            // turn about the chevron's own centre.
            p->translate(caja.center());
            p->rotate(abierto ? 90 : 0);
            flecha.paint(p, QRect(-9, -9, 18, 18));
            p->restore();
            // 28 is the 18-pixel chevron plus a 10-pixel gap before the title.
            izquierda += 28;
        } else {
            // Entries start 12 pixels further in than groups; without an icon the text starts at
            // the icon's position.
            izquierda += 12;
            const QIcon ic = i.data(Qt::DecorationRole).value<QIcon>();
            if (!ic.isNull()) {
                ic.paint(p, QRect(izquierda, fila.center().y() - kIconoAgrupado / 2, kIconoAgrupado, kIconoAgrupado));
                izquierda += kIconoAgrupado + 14;
            }
        }
        const QRect fin = cajaFinalAgrupado(i, fila);
        // Text stops 12 pixels before the end control, or at the row margin when there is none.
        const int derecha = (fin.isNull() ? fila.right() - kMargenAgrupado : fin.left() - 12);
        // On very narrow rows the width is held at 0 so eliding gets no negative width.
        const int ancho = qMax(0, derecha - izquierda);
        const QString titulo = i.data(Qt::DisplayRole).toString();
        const QString subtitulo = i.data(ListaAgrupada::kRolSubtitulo).toString();
        const QFont ft = fuenteTituloAgrupado(grupo);
        const QFont fs = fuenteSubtituloAgrupado();
        const int altoTitulo = QFontMetrics(ft).height();
        const int altoSub = subtitulo.isEmpty() ? 0 : QFontMetrics(fs).height() + 2;
        // Title and subtitle are centred as one block: a title 20 high and a subtitle 16 + 2 give
        // 38, so the block starts 19 above the row centre.
        const int arriba = fila.center().y() - (altoTitulo + altoSub) / 2;
        p->setFont(ft);
        p->setPen(QColor(colores::textoPrincipal));
        p->drawText(QRect(izquierda, arriba, ancho, altoTitulo), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(ft).elidedText(titulo, Qt::ElideRight, ancho));
        if (!subtitulo.isEmpty()) {
            p->setFont(fs);
            p->setPen(QColor(colores::grisTextoOscuro));
            p->drawText(QRect(izquierda, arriba + altoTitulo + 2, ancho, altoSub), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(fs).elidedText(subtitulo, Qt::ElideRight, ancho));
        }
        if (!fin.isNull()) pintarFinal(*p, i, fin);
        p->restore();
    }

private:
    static void pintarFinal(QPainter& p, const QModelIndex& i, const QRect& caja) {
        const auto tipo = static_cast<ElementoAgrupado::Final>(i.data(ListaAgrupada::kRolTipoFinal).toInt());
        const QString texto = i.data(ListaAgrupada::kRolTextoFinal).toString();
        p.setFont(fuenteFinalAgrupado());
        if (tipo == ElementoAgrupado::Final::boton) {
            const QColor naranja(colores::naranjaOscuro);
            p.setPen(QPen(naranja, 1.5));
            p.setBrush(conOpacidad(naranja, 0.06));
            // Insetting by half the 1.5 pen width keeps the whole stroke inside the box.
            p.drawRoundedRect(QRectF(caja).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
            p.setPen(naranja);
            p.drawText(caja, Qt::AlignCenter, texto);
            return;
        }
        p.setPen(QPen(QColor(0xC4C8CE), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(caja).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.setPen(QColor(colores::textoPrincipal));
        // The text leaves 12 pixels on the left and 28 on the right for the triangle.
        const QRect textoCaja = caja.adjusted(12, 0, -28, 0);
        p.drawText(textoCaja, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(texto, Qt::ElideRight, textoCaja.width()));
        // The triangle is centred 15 pixels from the right edge and one pixel below the middle: 9
        // wide, 5 tall, pointing down.
        const QPointF c(caja.right() - 15, caja.center().y() + 1);
        QPainterPath triangulo;
        triangulo.moveTo(c + QPointF(-4.5, -2.5));
        triangulo.lineTo(c + QPointF(4.5, -2.5));
        triangulo.lineTo(c + QPointF(0, 2.5));
        triangulo.closeSubpath();
        p.fillPath(triangulo, QColor(colores::grisTextoOscuro));
    }
};

}  // namespace

ListaAgrupada::ListaAgrupada(bool abiertos, QWidget* padre)
    : QTreeView(padre), _modelo(new ModeloAgrupado(this)), _abiertos(abiertos) {
    setObjectName(QStringLiteral("listaAgrupada"));
    setModel(_modelo);
    setItemDelegate(new DelegadoAgrupado(this));
    setHeaderHidden(true);
    // Neither tree branch decorations nor indentation are drawn; the delegate paints the chevron
    // and the entry inset itself.
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(false);
    // Groups open and close only through the toggles in mouseReleaseEvent and keyPressEvent below.
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
}

const std::vector<GrupoAgrupado>& ListaAgrupada::grupos() const { return _modelo->grupos; }

void ListaAgrupada::establecerGrupos(std::vector<GrupoAgrupado> grupos) {
    // With the same shape, rows are updated in place, so expansion, selection and scroll position
    // are untouched.
    if (_modelo->mismaForma(grupos)) {
        _modelo->cambiarTextos(std::move(grupos));
        return;
    }
    // The keys of the groups shown so far, and which of them were open, are recorded before the
    // reset discards that state.
    QSet<QString> abiertos, conocidos;
    for (int g = 0; g < _modelo->rowCount(); ++g) {
        conocidos.insert(_modelo->grupos[g].clave);
        if (isExpanded(_modelo->index(g, 0))) abiertos.insert(_modelo->grupos[g].clave);
    }
    _modelo->reemplazar(std::move(grupos));
    for (int g = 0; g < _modelo->rowCount(); ++g) {
        const QString& clave = _modelo->grupos[g].clave;
        // A group already known keeps its open state, even if it moved; a new key takes _abiertos.
        setExpanded(_modelo->index(g, 0), conocidos.contains(clave) ? abiertos.contains(clave) : _abiertos);
    }
}

QModelIndex ListaAgrupada::indice(int grupo, int elemento) const {
    const QModelIndex g = _modelo->index(grupo, 0);
    // A negative elemento returns the group's own index.
    return elemento < 0 ? g : _modelo->index(elemento, 0, g);
}

// Using visualRect applies the same box the delegate painted, so clicks match what is shown.
QRect ListaAgrupada::rectFinal(const QModelIndex& i) const { return cajaFinalAgrupado(i, visualRect(i)); }

void ListaAgrupada::mouseReleaseEvent(QMouseEvent* evento) {
    // The index is taken before the base class handles the release, which updates the selection
    // first.
    const QModelIndex i = indexAt(evento->position().toPoint());
    QTreeView::mouseReleaseEvent(evento);
    if (!i.isValid() || evento->button() != Qt::LeftButton) return;
    // Releasing anywhere on a group row toggles it; on an entry, only a release inside its end
    // control counts.
    if (esGrupoAgrupado(i)) {
        setExpanded(i, !isExpanded(i));
    } else if (rectFinal(i).contains(evento->position().toPoint())) {
        // The signal carries the group row and the entry row within it.
        emit finalPulsado(i.parent().row(), i.row());
    }
}

void ListaAgrupada::keyPressEvent(QKeyEvent* evento) {
    const QModelIndex i = currentIndex();
    // Enter and Return toggle a group or press an entry's end control, and are consumed even when
    // the entry has none.
    if (i.isValid() && (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter)) {
        if (esGrupoAgrupado(i)) {
            setExpanded(i, !isExpanded(i));
        } else if (!rectFinal(i).isNull()) {
            emit finalPulsado(i.parent().row(), i.row());
        }
        evento->accept();
        return;
    }
    // Every other key keeps the tree view's normal navigation.
    QTreeView::keyPressEvent(evento);
}

}  // namespace korvan
