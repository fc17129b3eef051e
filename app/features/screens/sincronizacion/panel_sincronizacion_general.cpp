/*
 * Shows the synchronisation queue stored on the device. A header shows the overall state and
 * toggles a body holding an error row, counter chips, an empty-queue line, a tree of operations
 * grouped by endpoint, and two action entries. The first showEvent starts a watch on the pending
 * rows. Each result passes through _recibir, which classifies the rows, counts them and groups
 * them. ModeloColaAgrupada then brings its rows to the new groups with igualarPorClave, emitting
 * insert, move, remove and change signals instead of a reset. _actualizar refreshes the chips and
 * visibility from the counts, the engine's state and connectivity; it also runs on changes to
 * either of the last two.
 */
#include "screens/sincronizacion/panel_sincronizacion_general.h"

#include "database/app_database.h"
#include "raiz_app.h"
#include "cola/contexto_sincronizacion.h"
#include "sync/sincronizacion_conectividad_service.h"
#include "sync/sync_manager.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <stdexcept>

namespace korvan {

namespace {

// These colours are shared by operation states, overall states, group rows and chips. The same
// grey marks both "another user" and "no connection".
const QColor kNaranjaColaGeneral(0xFF9800);
const QColor kAzulColaGeneral(0x2196F3);
const QColor kRojoColaGeneral(0xF44336);
const QColor kNaranjaOscuroColaGeneral(0xFF5722);
const QColor kGrisColaGeneral(0x9E9E9E);
const QColor kMoradoColaGeneral(0x9C27B0);
const QColor kVerdeColaGeneral(0x4CAF50);
const QColor kVerdeAzuladoColaGeneral(0x009688);
const QColor kGrisAzuladoColaGeneral(0x607D8B);

// Group rows have a fixed height. Operation rows show at most kLineasDetalleCola lines of detail,
// and kSangriaCola becomes the tree's indentation, which anchoTexto subtracts.
constexpr int kAltoGrupoCola = 56;
constexpr int kLineasDetalleCola = 3;
constexpr int kSangriaCola = 20;

// Brings a keyed sequence to the keys of `nuevas`, in their order, through the callbacks:
// `quitar(i)` removes the entry at i, `mover(desde, hasta)` moves one entry up to `hasta`,
// `insertar(i)` inserts the new entry i at i, `igualar(i)` updates the entry at i from the new
// entry i. Keys are unique on each side.
void igualarPorClave(QStringList actuales, const QStringList& nuevas, const std::function<void(int)>& quitar,
                     const std::function<void(int, int)>& mover, const std::function<void(int)>& insertar,
                     const std::function<void(int)>& igualar) {
    // Removals come first and run backwards, so the indexes of entries not yet visited stay valid.
    const QSet<QString> quedan(nuevas.begin(), nuevas.end());
    for (int i = static_cast<int>(actuales.size()) - 1; i >= 0; --i) {
        if (quedan.contains(actuales[i])) continue;
        quitar(i);
        actuales.removeAt(i);
    }
    // In this forward pass, every entry before i already matches nuevas. Example: actuales
    // [A,B,C], nuevas [C,A,D]. B is removed, leaving [A,C]. At i=0, C is found at 1: mover(1,0)
    // gives [C,A]. At i=1, A matches. At i=2, D is missing, so insertar(2) gives [C,A,D].
    for (int i = 0; i < nuevas.size(); ++i) {
        if (i < actuales.size() && actuales[i] == nuevas[i]) {
            igualar(i);
            continue;
        }
        // The search starts after i because positions up to i are settled. After the removals
        // every remaining key appears in nuevas, and keys are unique, so a miss means the key is
        // new.
        const auto j = actuales.indexOf(nuevas[i], i + 1);
        if (j >= 0) {
            // j is always greater than i, so each move goes upward; for an upward move,
            // beginMoveRows takes the destination as the entry's final index.
            mover(static_cast<int>(j), i);
            actuales.move(j, i);
            igualar(i);
        } else {
            insertar(i);
            actuales.insert(i, nuevas[i]);
        }
    }
}

QStringList clavesDeOperaciones(const std::vector<OperacionPanel>& ops) {
    QStringList claves;
    claves.reserve(static_cast<qsizetype>(ops.size()));
    for (const OperacionPanel& op : ops) claves << op.fila.id;
    return claves;
}

// The keys (row ids) already match when this is called; only the state and the row contents decide
// whether the view must be told.
bool mismaOperacionPanel(const OperacionPanel& a, const OperacionPanel& b) {
    return a.estado == b.estado && a.fila == b.fila;
}

// Groups (folder, label, summary) and operations (state icon, title, up to three lines of
// detail), painted; an operation's height follows the lines its detail takes at the view's width.
class DelegadoColaGeneral : public QStyledItemDelegate {
public:
    explicit DelegadoColaGeneral(QTreeView* vista) : QStyledItemDelegate(vista), _vista(vista) {}

    static QFont fuenteTitulo(bool grupo) { return fuente(grupo ? 14 : 13, grupo ? QFont::DemiBold : QFont::Medium); }
    static QFont fuenteDetalle() { return fuente(12); }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& indice) const override {
        // Group rows are fixed. The width of 200 is only nominal, because the tree stretches its
        // rows across the viewport.
        if (!indice.parent().isValid()) return {200, kAltoGrupoCola};
        // The height depends on the viewport's width; VistaColaGeneral asks for the hints again
        // when that width changes.
        const int ancho = anchoTexto(true);
        const int lineas = static_cast<int>(
            partirTexto(indice.data(ModeloColaAgrupada::kRolDetalle).toString(), fuenteDetalle(), ancho, kLineasDetalleCola).size());
        // This mirrors the layout in paint: 10 top, title, 2 gap, detail lines, 10 bottom. For
        // example, a 17 px title and two lines of 15 px spacing give 10+17+2+30+10 = 69.
        return {200, 10 + QFontMetrics(fuenteTitulo(false)).height() + 2 + lineas * QFontMetrics(fuenteDetalle()).lineSpacing() + 10};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = opcion.rect;
        const bool grupo = !indice.parent().isValid();
        if (opcion.state & QStyle::State_Selected) p->fillRect(r, QColor(0xE3F2FD));
        const QColor color = indice.data(Qt::ForegroundRole).value<QColor>();
        const auto cual = static_cast<Icono>(indice.data(ModeloColaAgrupada::kRolIcono).toInt());
        const int tamanoIcono = grupo ? 24 : 20;
        // A group's icon is centred vertically. An operation's icon aligns with its title at the
        // top padding of 10, because the row can be several lines tall.
        const int yIcono = grupo ? r.top() + (r.height() - tamanoIcono) / 2 : r.top() + 10;
        p->drawPixmap(QPointF(r.left() + 8, yIcono), pixmapTenido(icono(cual), tamanoIcono, color, p->device()->devicePixelRatioF()));
        const int x = r.left() + 8 + tamanoIcono + 12;
        const int ancho = qMax(10, r.right() - 12 - x);
        const QFont ft = fuenteTitulo(grupo);
        const QFontMetrics mt(ft);
        const QFont fd = fuenteDetalle();
        const QFontMetrics md(fd);
        const QString detalle = indice.data(ModeloColaAgrupada::kRolDetalle).toString();
        // A group shows its summary as one elided line. Operations wrap with the same partirTexto
        // call that sizeHint uses, so the painted lines fit the height that was reserved.
        const QStringList lineas = grupo ? QStringList{md.elidedText(detalle, Qt::ElideRight, ancho)}
                                         : partirTexto(detalle, fd, ancho, kLineasDetalleCola);
        // For groups, the title and summary block is centred vertically in the fixed row height.
        int y = grupo ? r.top() + (r.height() - mt.height() - 2 - md.lineSpacing()) / 2 : r.top() + 10;
        p->setFont(ft);
        p->setPen(QColor(colores::textoPrincipal));
        p->drawText(QRect(x, y, ancho, mt.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    mt.elidedText(indice.data().toString(), Qt::ElideRight, ancho));
        y += mt.height() + 2;
        p->setFont(fd);
        p->setPen(QColor(colores::grisTextoOscuro));
        for (const QString& linea : lineas) {
            p->drawText(QRect(x, y, ancho, md.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, linea);
            y += md.lineSpacing();
        }
        p->restore();
    }

    // The width the texts of a row get: the view less the indentation, the icon and the margins.
    int anchoTexto(bool operacion) const {
        const int sangria = operacion ? _vista->indentation() : 0;
        // This matches paint's x and width: 8 left, the icon (20 for operations, 24 for groups),
        // 12 gap, 12 right. Example: a 400 px viewport with indentation 20 gives 400-20-8-20-12-12
        // = 328 for an operation. The result is never below 40.
        return qMax(40, _vista->viewport()->width() - sangria - 8 - (operacion ? 20 : 24) - 12 - 12);
    }

private:
    QTreeView* _vista;
};

// The tree lays its rows out again when its width changes: an operation's height depends on it.
class VistaColaGeneral : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void resizeEvent(QResizeEvent* evento) override {
        QTreeView::resizeEvent(evento);
        // Only a width change re-runs the layout; a height change does not alter any row's height.
        if (evento->oldSize().width() != evento->size().width()) scheduleDelayedItemsLayout();
    }
};

}  // namespace

// sinPropietario has no case of its own: it falls out of the switch to purple, as does any value
// outside the enum.
QColor colorEstadoOperacion(EstadoOperacionCola estado) {
    switch (estado) {
    case EstadoOperacionCola::pendiente: return kNaranjaColaGeneral;
    case EstadoOperacionCola::enProceso: return kAzulColaGeneral;
    case EstadoOperacionCola::error: return kRojoColaGeneral;
    case EstadoOperacionCola::conflicto: return kNaranjaOscuroColaGeneral;
    case EstadoOperacionCola::otroUsuario: return kGrisColaGeneral;
    case EstadoOperacionCola::sinPropietario: break;
    }
    return kMoradoColaGeneral;
}

Icono iconoEstadoOperacion(EstadoOperacionCola estado) {
    switch (estado) {
    case EstadoOperacionCola::pendiente: return Icono::reloj;
    case EstadoOperacionCola::enProceso: return Icono::sincronizar;
    case EstadoOperacionCola::error: return Icono::error;
    case EstadoOperacionCola::conflicto: return Icono::advertencia;
    case EstadoOperacionCola::otroUsuario: return Icono::persona;
    case EstadoOperacionCola::sinPropietario: break;
    }
    return Icono::ayuda;
}

// error leaves the switch and gets red below the switch.
QColor colorEstadoGeneral(EstadoGeneralCola estado) {
    switch (estado) {
    case EstadoGeneralCola::sinConexion: return kGrisColaGeneral;
    case EstadoGeneralCola::sincronizando: return kAzulColaGeneral;
    case EstadoGeneralCola::sincronizado: return kVerdeColaGeneral;
    case EstadoGeneralCola::pendiente: return kNaranjaColaGeneral;
    case EstadoGeneralCola::error: break;
    }
    return kRojoColaGeneral;
}

Icono iconoEstadoGeneral(EstadoGeneralCola estado) {
    switch (estado) {
    case EstadoGeneralCola::sinConexion: return Icono::sinConexion;
    case EstadoGeneralCola::sincronizando: return Icono::sincronizar;
    case EstadoGeneralCola::sincronizado: return Icono::nubeHecha;
    case EstadoGeneralCola::pendiente: return Icono::nubeSubir;
    case EstadoGeneralCola::error: break;
    }
    return Icono::error;
}

// The most serious state present colours the group: error first, then in process, then pending.
QColor colorGrupoCola(const CuentasCola& cuentas) {
    if (cuentas.conError >= 1) return kRojoColaGeneral;
    if (cuentas.enProceso >= 1) return kAzulColaGeneral;
    return kNaranjaColaGeneral;
}

// ---- model ----

int ModeloColaAgrupada::_filaDeSerie(quintptr serie) const {
    for (std::size_t i = 0; i < _grupos.size(); ++i) {
        if (_grupos[i].serie == serie) return static_cast<int>(i);
    }
    return -1;
}

// Internal id 0 marks group indexes, and operation indexes carry their group's serie. A serie must
// therefore never be 0, or parent() would take an operation for a group.
QModelIndex ModeloColaAgrupada::index(int fila, int columna, const QModelIndex& padre) const {
    if (columna != 0 || fila < 0) return {};
    if (!padre.isValid()) {
        return fila < static_cast<int>(_grupos.size()) ? createIndex(fila, 0, quintptr(0)) : QModelIndex();
    }
    // Only groups have children, so an operation used as a parent yields no index.
    if (padre.internalId() != 0 || padre.row() >= static_cast<int>(_grupos.size())) return {};
    const Grupo& g = _grupos[static_cast<std::size_t>(padre.row())];
    return fila < static_cast<int>(g.operaciones.size()) ? createIndex(fila, 0, g.serie) : QModelIndex();
}

QModelIndex ModeloColaAgrupada::parent(const QModelIndex& indice) const {
    // A group (id 0) and an invalid index both report no parent.
    if (!indice.isValid() || indice.internalId() == 0) return {};
    const int fila = _filaDeSerie(indice.internalId());
    return fila < 0 ? QModelIndex() : createIndex(fila, 0, quintptr(0));
}

int ModeloColaAgrupada::rowCount(const QModelIndex& padre) const {
    if (!padre.isValid()) return static_cast<int>(_grupos.size());
    if (padre.internalId() != 0 || padre.row() >= static_cast<int>(_grupos.size())) return 0;
    return static_cast<int>(_grupos[static_cast<std::size_t>(padre.row())].operaciones.size());
}

int ModeloColaAgrupada::columnCount(const QModelIndex&) const { return 1; }

QVariant ModeloColaAgrupada::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid()) return {};
    if (indice.internalId() == 0) {
        if (indice.row() >= static_cast<int>(_grupos.size())) return {};
        const Grupo& g = _grupos[static_cast<std::size_t>(indice.row())];
        switch (rol) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return etiquetaEndpoint(g.endpoint);
        case kRolDetalle:
        case Qt::ToolTipRole: return subtituloGrupoCola(g.cuentas);
        case Qt::ForegroundRole: return colorGrupoCola(g.cuentas);
        case kRolIcono: return static_cast<int>(Icono::carpeta);
        case kRolClave: return g.endpoint;
        default: return {};
        }
    }
    // The operation's group is found by its serie, not by a stored row, so the lookup stays right
    // after groups have been moved.
    const int filaGrupo = _filaDeSerie(indice.internalId());
    if (filaGrupo < 0) return {};
    const Grupo& g = _grupos[static_cast<std::size_t>(filaGrupo)];
    if (indice.row() >= static_cast<int>(g.operaciones.size())) return {};
    const OperacionPanel& op = g.operaciones[static_cast<std::size_t>(indice.row())];
    switch (rol) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return tituloOperacionCola(op);
    case kRolDetalle:
    case Qt::ToolTipRole: return detalleOperacionCola(op);
    case Qt::ForegroundRole: return colorEstadoOperacion(op.estado);
    case kRolIcono: return static_cast<int>(iconoEstadoOperacion(op.estado));
    case kRolClave: return op.fila.id;
    default: return {};
    }
}

// Reconciling by endpoint instead of resetting the model keeps the tree's expanded groups and
// selection across every update.
void ModeloColaAgrupada::establecer(const std::vector<GrupoCola>& grupos) {
    QStringList actuales, nuevas;
    for (const Grupo& g : _grupos) actuales << g.endpoint;
    for (const GrupoCola& g : grupos) nuevas << g.endpoint;
    igualarPorClave(
        actuales, nuevas,
        [this](int i) {
            beginRemoveRows({}, i, i);
            _grupos.erase(_grupos.begin() + i);
            endRemoveRows();
        },
        [this](int desde, int hasta) {
            beginMoveRows({}, desde, desde, {}, hasta);
            Grupo g = std::move(_grupos[static_cast<std::size_t>(desde)]);
            _grupos.erase(_grupos.begin() + desde);
            _grupos.insert(_grupos.begin() + hasta, std::move(g));
            endMoveRows();
        },
        [this, &grupos](int i) {
            const GrupoCola& nuevo = grupos[static_cast<std::size_t>(i)];
            beginInsertRows({}, i, i);
            _grupos.insert(_grupos.begin() + i,
                           Grupo{_siguienteSerie++, nuevo.endpoint, contarCola(nuevo.operaciones), nuevo.operaciones});
            endInsertRows();
        },
        [this, &grupos](int i) {
            // Operations are reconciled first. The group row itself emits dataChanged only when
            // one of the four counts compared below has changed.
            const GrupoCola& nuevo = grupos[static_cast<std::size_t>(i)];
            _igualarOperaciones(i, nuevo.operaciones);
            Grupo& g = _grupos[static_cast<std::size_t>(i)];
            const CuentasCola cuentas = contarCola(nuevo.operaciones);
            if (std::tie(cuentas.total, cuentas.pendientes, cuentas.enProceso, cuentas.conError) !=
                std::tie(g.cuentas.total, g.cuentas.pendientes, g.cuentas.enProceso, g.cuentas.conError)) {
                g.cuentas = cuentas;
                const QModelIndex fila = index(i, 0);
                emit dataChanged(fila, fila);
            }
        });
}

void ModeloColaAgrupada::_igualarOperaciones(int filaGrupo, const std::vector<OperacionPanel>& nuevas) {
    // The group's index is taken once; its row does not change while only its children are being
    // reconciled.
    const QModelIndex padre = index(filaGrupo, 0);
    auto ops = [this, filaGrupo]() -> std::vector<OperacionPanel>& { return _grupos[static_cast<std::size_t>(filaGrupo)].operaciones; };
    igualarPorClave(
        clavesDeOperaciones(ops()), clavesDeOperaciones(nuevas),
        [&](int i) {
            beginRemoveRows(padre, i, i);
            ops().erase(ops().begin() + i);
            endRemoveRows();
        },
        [&](int desde, int hasta) {
            beginMoveRows(padre, desde, desde, padre, hasta);
            OperacionPanel op = std::move(ops()[static_cast<std::size_t>(desde)]);
            ops().erase(ops().begin() + desde);
            ops().insert(ops().begin() + hasta, std::move(op));
            endMoveRows();
        },
        [&](int i) {
            beginInsertRows(padre, i, i);
            ops().insert(ops().begin() + i, nuevas[static_cast<std::size_t>(i)]);
            endInsertRows();
        },
        [&](int i) {
            OperacionPanel& actual = ops()[static_cast<std::size_t>(i)];
            const OperacionPanel& nueva = nuevas[static_cast<std::size_t>(i)];
            // An unchanged operation emits nothing, so only rows that really differ are repainted.
            if (mismaOperacionPanel(actual, nueva)) return;
            actual = nueva;
            const QModelIndex fila = index(i, 0, padre);
            emit dataChanged(fila, fila);
        });
}

// ---- entry with a description ----

EntradaConDescripcion::EntradaConDescripcion(Icono icono, const QString& titulo, const QString& descripcion, QWidget* padre)
    : QAbstractButton(padre), _icono(icono), _descripcion(descripcion) {
    setText(titulo);
    setAccessibleName(titulo);
    setAccessibleDescription(descripcion);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy politica(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width lets the layout give the wrapped description as many lines as the width
    // needs.
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
}

int EntradaConDescripcion::heightForWidth(int ancho) const {
    // The text area is the width minus 56 on the left (16 margin, 24 icon, 16 gap) and 16 on the
    // right, as in paintEvent. The description is not capped in lines here.
    const int texto = qMax(40, ancho - 56 - 16);
    const int lineas = static_cast<int>(partirTexto(_descripcion, fuente(12), texto).size());
    return 10 + QFontMetrics(fuente(15, QFont::Medium)).height() + 2 + lineas * QFontMetrics(fuente(12)).lineSpacing() + 10;
}

QSize EntradaConDescripcion::sizeHint() const { return {320, heightForWidth(320)}; }

void EntradaConDescripcion::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The background appears only while enabled and hovered, pressed or focused, and is darker
    // while pressed.
    if (isEnabled() && (underMouse() || isDown() || hasFocus())) p.fillRect(rect(), QColor(isDown() ? 0xEEEEEE : 0xF5F5F5));
    const QColor colorIcono = isEnabled() ? QColor(0x001F3C) : QColor(0xBDBDBD);
    const QFont ft = fuente(15, QFont::Medium);
    const QFontMetrics mt(ft);
    // The 24 px icon is centred on the title's line.
    p.drawPixmap(QPointF(16, 10 + (mt.height() - 24) / 2.0), pixmapTenido(icono(_icono), 24, colorIcono, devicePixelRatioF()));
    const int ancho = qMax(40, width() - 56 - 16);
    p.setFont(ft);
    p.setPen(isEnabled() ? QColor(colores::textoPrincipal) : QColor(0x9E9E9E));
    p.drawText(QRect(56, 10, ancho, mt.height()), Qt::AlignLeft | Qt::AlignVCenter, mt.elidedText(text(), Qt::ElideRight, ancho));
    const QFont fd = fuente(12);
    const QFontMetrics md(fd);
    p.setFont(fd);
    p.setPen(isEnabled() ? QColor(colores::grisTextoOscuro) : QColor(0xBDBDBD));
    int y = 10 + mt.height() + 2;
    for (const QString& linea : partirTexto(_descripcion, fd, ancho)) {
        p.drawText(QRect(56, y, ancho, md.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, linea);
        y += md.lineSpacing();
    }
}

// ---- header and chips ----

// The always visible row: the status icon in its colour, the title and the summary, and the
// arrow that opens and closes the panel.
class PanelSincronizacionGeneral::Cabecera : public QAbstractButton {
public:
    explicit Cabecera(PanelSincronizacionGeneral* panel) : QAbstractButton(panel), _panel(panel) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QString::fromUtf8(kTitulo));
    }
    QSize sizeHint() const override { return {320, 64}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // enterEvent and leaveEvent repaint, so this hover background follows the mouse.
        if (underMouse() || hasFocus()) p.fillRect(rect(), QColor(0xF5F5F5));
        const EstadoGeneralCola estado = _panel->estadoGeneral();
        p.drawPixmap(QPointF(16, (height() - 24) / 2.0),
                     pixmapTenido(icono(iconoEstadoGeneral(estado)), 24, colorEstadoGeneral(estado), devicePixelRatioF()));
        const QPixmap flecha = pixmapTenido(icono(Icono::expandir), 22, QColor(colores::grisTextoOscuro), devicePixelRatioF());
        p.save();
        // The arrow is drawn around its centre, 23 px from the right edge, and rotated 180 degrees
        // while the panel is open.
        p.translate(width() - 23, height() / 2.0);
        if (_panel->abierto()) p.rotate(180);
        p.drawPixmap(QPointF(-11, -11), flecha);
        p.restore();
        const int x = 56;
        // 42 px on the right are left free for the arrow.
        const int ancho = qMax(10, width() - 42 - x);
        const QFont ft = fuente(15, QFont::DemiBold);
        const QFont fs = fuente(12);
        const QFontMetrics mt(ft), ms(fs);
        // The title and summary, with their 2 px gap, are centred as one block.
        int y = (height() - mt.height() - 2 - ms.height()) / 2;
        p.setFont(ft);
        p.setPen(QColor(colores::textoPrincipal));
        p.drawText(QRect(x, y, ancho, mt.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   mt.elidedText(QString::fromUtf8(kTitulo), Qt::ElideRight, ancho));
        y += mt.height() + 2;
        p.setFont(fs);
        p.setPen(QColor(colores::grisTextoOscuro));
        p.drawText(QRect(x, y, ancho, ms.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   ms.elidedText(_panel->subtitulo(), Qt::ElideRight, ancho));
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    PanelSincronizacionGeneral* _panel;
};

// The counters: small outlined chips "Etiqueta: valor" in their colours, wrapped over as many
// lines as the width needs.
class PanelSincronizacionGeneral::Chips : public QWidget {
public:
    struct Chip {
        QString texto;
        QColor color;
    };
    Chips() {
        QSizePolicy politica(QSizePolicy::Expanding, QSizePolicy::Preferred);
        politica.setHeightForWidth(true);
        setSizePolicy(politica);
    }
    void establecer(QList<Chip> chips) {
        _chips = std::move(chips);
        updateGeometry();
        update();
    }
    const QList<Chip>& chips() const { return _chips; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override {
        const auto cajas = colocar(ancho);
        // The boxes come out in reading order, so the last one is the lowest. The height is its
        // bottom plus one, or 0 when there are no chips.
        return cajas.isEmpty() ? 0 : static_cast<int>(cajas.back().bottom()) + 1;
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(fuenteChips());
        const auto cajas = colocar(width());
        // colocar makes one box per chip in _chips order, so i indexes both lists.
        for (qsizetype i = 0; i < cajas.size(); ++i) {
            const QColor color = _chips[i].color;
            QColor fondo = color;
            // The fill is the chip's colour, nearly transparent; the outline and the text use the
            // full colour, and the text is darker.
            fondo.setAlpha(20);
            p.setPen(QPen(color, 1));
            p.setBrush(fondo);
            p.drawRoundedRect(cajas[i].adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            p.setPen(color.darker(125));
            // The text has 8 px of padding on each side and is elided to the box's width less 16.
            p.drawText(cajas[i].adjusted(8, 0, -8, 0), Qt::AlignCenter,
                       QFontMetrics(fuenteChips()).elidedText(_chips[i].texto, Qt::ElideRight, static_cast<int>(cajas[i].width()) - 16));
        }
    }

private:
    static QFont fuenteChips() { return fuente(12, QFont::Medium); }
    QList<QRectF> colocar(int ancho) const {
        const QFontMetrics m(fuenteChips());
        const int alto = m.height() + 10;
        QList<QRectF> cajas;
        qreal x = 0, y = 0;
        for (const Chip& c : _chips) {
            // A chip's width is its text plus 18, but never more than the line. A very long chip
            // therefore sits alone on its line and its text is elided.
            const qreal w = qMin<qreal>(ancho, m.horizontalAdvance(c.texto) + 18);
            // The line wraps only if the chip is not already first on it. Example: ancho 200 with
            // chips 120 and 100 wide. The first goes at x=0, which moves x to 126. Since 126+100 >
            // 200, the second starts a new line at y = alto+6.
            if (x > 0 && x + w > ancho) {
                x = 0;
                y += alto + 6;
            }
            cajas << QRectF(x, y, w, alto);
            x += w + 6;
        }
        return cajas;
    }

    QList<Chip> _chips;
};

// ---- panel ----

PanelSincronizacionGeneral::PanelSincronizacionGeneral(bool abierto, QWidget* padre) : QWidget(padre), _abierto(abierto) {
    setObjectName(QStringLiteral("panelSincronizacionGeneral"));
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    _cabecera = new Cabecera(this);
    connect(_cabecera, &QAbstractButton::clicked, this, &PanelSincronizacionGeneral::alternar);
    columna->addWidget(_cabecera);

    _cuerpo = new QWidget;
    auto* cuerpo = new QVBoxLayout(_cuerpo);
    cuerpo->setContentsMargins(0, 4, 0, 4);
    cuerpo->setSpacing(8);

    _filaError = new QWidget;
    auto* filaError = new QVBoxLayout(_filaError);
    filaError->setContentsMargins(16, 4, 16, 4);
    filaError->setSpacing(2);
    filaError->addWidget(etiquetaTexto(QStringLiteral("No se pudo leer la cola local."), fuente(14, QFont::DemiBold),
                                       kRojoColaGeneral));
    _textoError = etiquetaTexto(QString(), fuente(12), QColor(colores::grisTextoOscuro));
    _textoError->setObjectName(QStringLiteral("errorColaGeneral"));
    _textoError->setWordWrap(true);
    filaError->addWidget(_textoError);
    cuerpo->addWidget(_filaError);

    _chips = new Chips;
    _chips->setContentsMargins(16, 0, 16, 0);
    auto* margenChips = new QWidget;
    auto* disposicionChips = new QVBoxLayout(margenChips);
    disposicionChips->setContentsMargins(16, 0, 16, 0);
    disposicionChips->addWidget(_chips);
    cuerpo->addWidget(margenChips);

    _colaVacia = etiquetaTexto(QStringLiteral("No hay operaciones pendientes."), fuente(13), QColor(colores::grisTextoOscuro));
    _colaVacia->setContentsMargins(16, 4, 16, 4);
    _colaVacia->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cuerpo->addWidget(_colaVacia);

    _modelo = new ModeloColaAgrupada(this);
    _vista = new VistaColaGeneral;
    _vista->setObjectName(QStringLiteral("arbolColaGeneral"));
    _vista->setModel(_modelo);
    _vista->setItemDelegate(new DelegadoColaGeneral(_vista));
    _vista->setHeaderHidden(true);
    _vista->setIndentation(kSangriaCola);
    _vista->setFrameShape(QFrame::NoFrame);
    _vista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _vista->setSelectionMode(QAbstractItemView::SingleSelection);
    _vista->setExpandsOnDoubleClick(true);
    _vista->setAnimated(false);
    _vista->setMouseTracking(true);
    _vista->viewport()->setAutoFillBackground(false);
    _vista->setAutoFillBackground(false);
    // A single click toggles only group rows; a click on an operation just selects it.
    connect(_vista, &QTreeView::clicked, this, [this](const QModelIndex& indice) {
        if (!indice.parent().isValid()) _vista->setExpanded(indice, !_vista->isExpanded(indice));
    });
    cuerpo->addWidget(_vista, 1);

    _reintentar = new EntradaConDescripcion(
        Icono::actualizar, QStringLiteral("Reintentar ahora"),
        QStringLiteral("Envía lo pendiente sin esperar el siguiente reintento automático. Los conflictos permanentes "
                       "requieren revisión y no se reenvían; las operaciones sin propietario permanecen aisladas."));
    _reintentar->setObjectName(QStringLiteral("reintentarAhora"));
    connect(_reintentar, &QAbstractButton::clicked, this, &PanelSincronizacionGeneral::_pedirPasadaForzada);
    cuerpo->addWidget(_reintentar);

    _identificar = new EntradaConDescripcion(
        Icono::persona, QStringLiteral("Identificar el autor de las operaciones sin propietario"),
        QStringLiteral("Asigna a cada operación su autor ORIGINAL cuando los datos de la operación lo identifican sin "
                       "ambigüedad. Nunca la asigna al usuario que inició sesión; las ambiguas siguen aisladas para revisión."));
    _identificar->setObjectName(QStringLiteral("identificarAutor"));
    connect(_identificar, &QAbstractButton::clicked, this, &PanelSincronizacionGeneral::_recuperarPropietarios);
    cuerpo->addWidget(_identificar);

    columna->addWidget(_cuerpo, 1);
    columna->addStretch(0);  // keeps the header at the top while the panel is closed
    _cuerpo->setVisible(_abierto);

    // buscar throws logic_error when a service is not registered, which leaves its pointer null.
    // Every later use checks that pointer, so the panel still works, showing 0 synchronised items
    // and an unknown network.
    if (RaizApp* raiz = RaizApp::de(padre ? padre : this)) {
        try {
            _motor = &raiz->buscar<SyncManager>();
        } catch (const std::logic_error&) {
        }
        try {
            _conectividad = &raiz->buscar<SincronizacionConectividadService>();
        } catch (const std::logic_error&) {
            // Without the service the connectivity stays unknown.
        }
    }
    // Each of these signals redraws the chips and header without re-reading the queue.
    if (_motor) connect(&_motor->estado(), &EstadoSincronizacionObservable::cambiado, this, &PanelSincronizacionGeneral::_actualizar);
    if (_conectividad) {
        connect(_conectividad, &SincronizacionConectividadService::conectadoCambiado, this, &PanelSincronizacionGeneral::_actualizar);
    }
    // The first draw happens before any queue rows have arrived, so it uses empty counts.
    _actualizar();
}

PanelSincronizacionGeneral::~PanelSincronizacionGeneral() = default;

void PanelSincronizacionGeneral::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // The watch is started only once; _consulta keeps it for later shows. If no root is found, a
    // later show tries again.
    if (_consulta) return;
    RaizApp* raiz = RaizApp::de(this);
    if (!raiz) return;
    SyncPendientesRepository cola(raiz->database());
    // Each result goes to _recibir and each failure to _fallar.
    _consulta = cola.watchPendientes([this](const std::vector<SyncPendiente>& filas) { _recibir(filas); }, std::nullopt,
                                     [this](std::exception_ptr error) { _fallar(std::move(error)); });
}

void PanelSincronizacionGeneral::alternar() {
    _abierto = !_abierto;
    _cuerpo->setVisible(_abierto);
    _cabecera->update();
}

EstadoGeneralCola PanelSincronizacionGeneral::estadoGeneral() const {
    // Without the connectivity service the state is unknown (nullopt), not offline.
    const std::optional<bool> conectado = _conectividad ? _conectividad->conectado() : std::nullopt;
    const bool sincronizando = _motor && _motor->estado().valor().sincronizando;
    return estadoGeneralCola(_cuentas, conectado, sincronizando);
}

QString PanelSincronizacionGeneral::subtitulo() const { return subtituloPanelCola(estadoGeneral(), _cuentas); }

QStringList PanelSincronizacionGeneral::chips() const {
    QStringList textos;
    for (const Chips::Chip& c : _chips->chips()) textos << c.texto;
    return textos;
}

// isHidden reads the line's own flag, so the answer does not depend on whether the body is open.
bool PanelSincronizacionGeneral::muestraColaVacia() const { return !_colaVacia->isHidden(); }

void PanelSincronizacionGeneral::_recibir(const std::vector<SyncPendiente>& filas) {
    RaizApp* raiz = RaizApp::de(this);
    if (!raiz) return;
    // Any exception during classification goes to _fallar, which empties the list and shows the
    // error row.
    try {
        AppDatabase& db = raiz->database();
        ContextoSincronizacion& contexto = ContextoSincronizacion::de(db);
        const auto metadatos = SyncPendientesRepository(db).metadatos();
        // Each row is classified against the active user and against whether its operation is
        // currently running.
        _operaciones = clasificarCola(filas, metadatos, contexto.usuarioActivo(), [&contexto](const SyncPendiente& f) {
            return contexto.operacionesEnCurso().estaEnCurso(f.endpoint, f.entidad, f.registroId);
        });
        // A successful read hides an earlier error.
        _error.reset();
    } catch (...) {
        _fallar(std::current_exception());
        return;
    }
    _cuentas = contarCola(_operaciones);
    _modelo->establecer(agruparPorEndpoint(_operaciones));
    _actualizar();
}

void PanelSincronizacionGeneral::_fallar(std::exception_ptr error) {
    const QString texto = diagnostico::textoDeExcepcion(error);
    diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("SYNC: "), QStringLiteral("no se pudo leer la cola local: ") + texto);
    // The full text goes to the log; the row shows the text returned by mensajeSeguroCola.
    _error = mensajeSeguroCola(texto);
    // While the error is the latest event the rest of the panel is drawn over an empty list.
    _operaciones.clear();
    _cuentas = {};
    _modelo->establecer({});
    _actualizar();
}

void PanelSincronizacionGeneral::_actualizar() {
    // Without the engine, the default state supplies the synchronised count, the last-sync time
    // and a not-synchronising flag.
    const EstadoSincronizacion estadoMotor = _motor ? _motor->estado().valor() : EstadoSincronizacion{};
    const std::optional<bool> conectado = _conectividad ? _conectividad->conectado() : std::nullopt;
    _filaError->setVisible(_error.has_value());
    _textoError->setText(_error.value_or(QString()));

    QList<Chips::Chip> chips{
        {QStringLiteral("Pendientes: %1").arg(_cuentas.pendientes), kNaranjaColaGeneral},
        {QStringLiteral("En proceso: %1").arg(_cuentas.enProceso), kAzulColaGeneral},
        {QStringLiteral("Con error: %1").arg(_cuentas.conError), kRojoColaGeneral},
        {QStringLiteral("Sincronizadas (sesión): %1").arg(estadoMotor.sincronizadas), kVerdeColaGeneral},
    };
    // The "another user" and "ownerless" chips appear only when they count something.
    if (_cuentas.otroUsuario > 0) chips.append({QStringLiteral("De otro usuario: %1").arg(_cuentas.otroUsuario), kGrisColaGeneral});
    if (_cuentas.sinPropietario > 0) {
        chips.append({QStringLiteral("Pendientes de identificación: %1").arg(_cuentas.sinPropietario), kMoradoColaGeneral});
    }
    chips.append({QStringLiteral("Última sincronización: ") + textoHoraCola(estadoMotor.ultimaSincronizacion), kGrisAzuladoColaGeneral});
    // Unknown connectivity shows "—" and gets the same teal as connected; only a known
    // disconnection is grey.
    const QString red = !conectado ? QStringLiteral("—") : *conectado ? QStringLiteral("Conectado") : QStringLiteral("Sin conexión");
    chips.append({QStringLiteral("Red: ") + red, conectado == false ? kGrisColaGeneral : kVerdeAzuladoColaGeneral});
    _chips->establecer(chips);

    _colaVacia->setVisible(_cuentas.total == 0);
    // Without rows the empty line takes the tree's place and space, so the entries stay below it.
    if (auto* cuerpo = qobject_cast<QVBoxLayout*>(_cuerpo->layout())) cuerpo->setStretchFactor(_colaVacia, _cuentas.total == 0 ? 1 : 0);
    _vista->setVisible(_cuentas.total > 0);
    // Retrying is disabled while a pass is running.
    _reintentar->setEnabled(!estadoMotor.sincronizando);
    _identificar->setVisible(_cuentas.sinPropietario > 0);
    // The header repaints because its icon and summary come from the same counts and state.
    _cabecera->update();
}

void PanelSincronizacionGeneral::_pedirPasadaForzada() {
    if (!_motor) return;
    // The forced pass runs under the engine as owner, so it is tied to the engine rather than to
    // this panel.
    lanzarSinEsperar(
        _motor.data(), [](Dueno<SyncManager> motor) { return motor->sincronizarPendientes(true); }, QStringLiteral("SYNC: "));
}

void PanelSincronizacionGeneral::_recuperarPropietarios() {
    lanzarSinEsperar(
        this,
        [](Dueno<PanelSincronizacionGeneral> yo) -> QCoro::Task<> {
            QString mensaje;
            bool error = false;
            try {
                RaizApp* raiz = RaizApp::de(&yo.objeto());
                if (!raiz) co_return;
                // This runs synchronously on the device database and returns how many operations
                // got their author back.
                const std::int64_t n = SyncPendientesRepository(raiz->database()).recuperarPropietariosIdentificables();
                // exigirMostrada(yo) comes before yo is used again; a TareaAbandonada is rethrown
                // below instead of being shown as an error.
                exigirMostrada(yo);
                yo->_pedirPasadaForzada();
                mensaje = QStringLiteral("%1 operaciones recuperadas con su autor original.").arg(n);
            } catch (const TareaAbandonada&) {
                throw;
            } catch (...) {
                const QString texto = diagnostico::textoDeExcepcion(std::current_exception());
                diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("SYNC: "), QStringLiteral("no fue posible revisar la cola: ") + texto);
                exigirMostrada(yo);
                mensaje = QStringLiteral("No fue posible revisar la cola: ") + mensajeSeguroCola(texto);
                error = true;
            }
            // The same notice reports both outcomes; the error flag selects its error style.
            auto aviso = mostrarMensaje(&yo.objeto(), mensaje, {.error = error});
            co_await std::move(aviso);
        },
        QStringLiteral("SYNC: "));
}

}  // namespace korvan
