#include "widgets/lista_responsiva.h"

#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"
#include "widgets/tarjeta.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

namespace korvan {

namespace {

constexpr int kRadio = 12;
constexpr int kAltoEncabezado = 56;
constexpr int kAltoFila = 48;
// Room at a table's sides and half the room between two of its columns.
struct Espaciado {
    int lado = 24;
    int medio = 16;
    bool operator==(const Espaciado&) const = default;
};
// Text starts 24 from the table's sides and columns are 32 apart. A table narrowed to fit beside
// its buttons tries these in turn: columns 16 apart, then 10 apart with 16 at the sides.
constexpr Espaciado kEspaciado{};
constexpr std::array<Espaciado, 2> kEspaciadosJustos{{{24, 8}, {16, 5}}};
constexpr int kAnchoMaximoColumna = 360;
constexpr int kFilasMedidas = 100;
constexpr int kRellenoTarjeta = 14;
constexpr int kEspacioEntreTarjetas = 10;
constexpr int kAnchoTituloLinea = 120;
constexpr int kMargenLinea = 3;
constexpr int kAltoSeparador = 18;
constexpr int kEspacioAcciones = 4;
constexpr int kIconoAccion = 18;
// The check box of a check-box cell, and the room between it and the text.
constexpr int kCasilla = 18;
constexpr int kEspacioCasilla = 10;
// Rows the size hint asks room for; more scroll.
constexpr int kFilasSugeridas = 12;
// A text column narrowed so that a table fits beside its buttons keeps at least this much of its
// text (and its whole title).
constexpr int kAnchoRecortado = 96;

const QColor kDivisor(0xE0E0E0);

QColor azul() { return QColor(colores::azulOscuro); }
QFont fuenteCelda() { return fuente(14); }
QFont fuenteEncabezado() { return fuente(14, QFont::Bold); }
QFont fuenteEncabezadoTarjeta() { return fuente(15, QFont::Bold); }
QFont fuenteTituloLinea() { return fuente(12); }
QFont fuenteAccion() { return fuente(14, QFont::Bold); }

// --- Action buttons, drawn by the delegates like the theme's text buttons ---

QSize tamanoAccion(const AccionFila& accion) {
    const QFontMetrics m(fuenteAccion());
    int ancho = 24;
    if (!accion.icono.isNull()) ancho += kIconoAccion;
    if (!accion.texto.isEmpty()) ancho += m.horizontalAdvance(accion.texto) + (accion.icono.isNull() ? 0 : 6);
    return QSize(ancho, m.height() + 12);
}

void pintarAccion(QPainter& p, const QRect& caja, const AccionFila& accion, bool sobre) {
    const QColor color = !accion.habilitada       ? QColor(colores::grisDeshabilitado)
                         : accion.color.isValid() ? accion.color
                                                  : azul();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (sobre && accion.habilitada) {
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(color, 15.0 / 255));
        p.drawRoundedRect(QRectF(caja), 8, 8);
    }
    // A button given more room than its content (placed by a card) centres it.
    int x = caja.left() + 12 + qMax(0, caja.width() - tamanoAccion(accion).width()) / 2;
    if (!accion.icono.isNull()) {
        const int y = caja.top() + (caja.height() - kIconoAccion) / 2;
        p.drawPixmap(x, y, pixmapTenido(accion.icono, kIconoAccion, color, p.device()->devicePixelRatioF()));
        x += kIconoAccion + 6;
    }
    if (!accion.texto.isEmpty()) {
        p.setFont(fuenteAccion());
        p.setPen(color);
        p.drawText(QRect(x, caja.top(), caja.right() - x, caja.height()), Qt::AlignLeft | Qt::AlignVCenter, accion.texto);
    }
    p.restore();
}

// Buttons side by side from the left of `area`, centred in its height.
QList<QRect> accionesEnFila(const QRect& area, const QList<AccionFila>& acciones) {
    QList<QRect> rects;
    int x = area.left();
    for (const AccionFila& a : acciones) {
        const QSize t = tamanoAccion(a);
        rects << QRect(QPoint(x, area.top() + (area.height() - t.height()) / 2), t);
        x += t.width() + kEspacioAcciones;
    }
    return rects;
}

// Buttons flowing from the right side of `ancho`, wrapping to new lines, from `arriba`. Gives
// the rects and, in `alto`, the height used.
QList<QRect> accionesEnFlujo(int izquierda, int arriba, int ancho, const QList<AccionFila>& acciones, int* alto) {
    QList<QRect> rects;
    QList<QList<QSize>> lineas{{}};
    int usado = 0;
    for (const AccionFila& a : acciones) {
        const QSize t = tamanoAccion(a);
        if (!lineas.last().isEmpty() && usado + kEspacioAcciones + t.width() > ancho) {
            lineas << QList<QSize>{};
            usado = 0;
        }
        usado += (lineas.last().isEmpty() ? 0 : kEspacioAcciones) + t.width();
        lineas.last() << t;
    }
    int y = arriba;
    for (const auto& linea : lineas) {
        if (linea.isEmpty()) continue;
        int total = -kEspacioAcciones, altoLinea = 0;
        for (const QSize& t : linea) {
            total += t.width() + kEspacioAcciones;
            altoLinea = qMax(altoLinea, t.height());
        }
        int x = izquierda + ancho - total;
        for (const QSize& t : linea) {
            rects << QRect(QPoint(x, y), t);
            x += t.width() + kEspacioAcciones;
        }
        y += altoLinea + kEspacioAcciones;
    }
    if (alto) *alto = rects.isEmpty() ? 0 : y - kEspacioAcciones - arriba;
    return rects;
}

QList<AccionFila> accionesDe(const QModelIndex& indice) {
    return indice.data(rol::acciones).value<QList<AccionFila>>();
}

// The buttons a card shows for its row: the row's actions, or the one that opens them as a menu.
QList<AccionFila> accionesDeTarjeta(const QModelIndex& indice, const DibujoLista& dibujo) {
    QList<AccionFila> acciones = accionesDe(indice);
    if (!dibujo.accionesEnMenu || acciones.isEmpty()) return acciones;
    return {{.icono = icono(Icono::opciones), .ayuda = QStringLiteral("Opciones")}};
}

TipoCelda tipoDe(const QModelIndex& indice) { return static_cast<TipoCelda>(indice.data(rol::tipoCelda).toInt()); }

// The row of the list model behind a shown index (the views show the list through its filter).
int filaFuente(const QModelIndex& indice) {
    return static_cast<const FiltroLista*>(indice.model())->mapToSource(indice).row();
}

// The outline a list gives a row, drawn over the row's box.
void pintarContorno(QPainter& p, const QRectF& caja, qreal radio, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(caja.adjusted(0.75, 0.75, -0.75, -0.75), radio, radio);
    p.restore();
}

QColor colorTexto(const QModelIndex& indice) {
    const QVariant c = indice.data(Qt::ForegroundRole);
    return c.isValid() ? c.value<QColor>() : QColor(colores::textoPrincipal);
}

// The check box of a cell whose row has one, at the left of the cell's box and centred in its
// height; none (null) otherwise.
std::optional<bool> marcadaEn(const QModelIndex& indice) {
    if (tipoDe(indice) != TipoCelda::casilla) return std::nullopt;
    const QVariant v = indice.data(Qt::CheckStateRole);
    if (!v.isValid()) return std::nullopt;
    return v.toInt() == Qt::Checked;
}

QRect cajaCasilla(const QRect& caja) {
    return QRect(caja.left(), caja.top() + (caja.height() - kCasilla) / 2, kCasilla, kCasilla);
}

void pintarCasilla(QPainter& p, const QRect& caja, bool marcada) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(caja).adjusted(1, 1, -1, -1);
    if (marcada) {
        p.setPen(Qt::NoPen);
        p.setBrush(azul());
        p.drawRoundedRect(r, 3, 3);
        QPen trazo(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(trazo);
        p.setBrush(Qt::NoBrush);
        const QPolygonF visto{{r.left() + r.width() * 0.22, r.top() + r.height() * 0.52},
                              {r.left() + r.width() * 0.42, r.top() + r.height() * 0.72},
                              {r.left() + r.width() * 0.78, r.top() + r.height() * 0.30}};
        p.drawPolyline(visto);
    } else {
        p.setPen(QPen(QColor(colores::grisTexto), 1.6));
        p.setBrush(Qt::white);
        p.drawRoundedRect(r, 3, 3);
    }
    p.restore();
}

// A text or a pill at the left of `caja`, centred in its height, cut with an ellipsis when it
// does not fit (after the check box of a check-box cell). Tells whether it was cut.
bool pintarCelda(QPainter& p, const QRect& cajaCelda, const QModelIndex& indice, const QFont& fuenteTexto) {
    const QString texto = indice.data(Qt::DisplayRole).toString();
    QRect caja = cajaCelda;
    if (const std::optional<bool> marcada = marcadaEn(indice)) {
        pintarCasilla(p, cajaCasilla(caja), *marcada);
        caja.setLeft(caja.left() + kCasilla + kEspacioCasilla);
    }
    if (tipoDe(indice) == TipoCelda::chip) {
        if (texto.isEmpty()) return false;
        const QFont f = fuenteChip();
        const QSize natural = tamanoChip(texto, f);
        const int ancho = qMin(natural.width(), caja.width());
        const int margen = natural.width() - QFontMetrics(f).horizontalAdvance(texto);
        const QString visible = natural.width() <= caja.width()
                                    ? texto
                                    : QFontMetrics(f).elidedText(texto, Qt::ElideRight, qMax(0, ancho - margen));
        const QRect pildora(caja.left(), caja.top() + (caja.height() - natural.height()) / 2, ancho, natural.height());
        pintarChip(p, QRectF(pildora), {visible}, colorTexto(indice), f);
        return visible != texto;
    }
    p.save();
    p.setFont(fuenteTexto);
    p.setPen(colorTexto(indice));
    const QString visible = QFontMetrics(fuenteTexto).elidedText(texto, Qt::ElideRight, caja.width());
    p.drawText(caja, Qt::AlignLeft | Qt::AlignVCenter, visible);
    p.restore();
    return visible != texto;
}

// The width of a text in a font, remembered: the columns are measured again after every change
// of the rows shown, mostly over texts measured before (a few thousand kept, per font).
int anchoTexto(const QString& texto, const QFont& fuenteTexto) {
    constexpr qsizetype kAnchosGuardados = 8192;
    static QHash<QFont, QHash<QString, int>> porFuente;
    QHash<QString, int>& anchos = porFuente[fuenteTexto];
    if (const auto guardado = anchos.constFind(texto); guardado != anchos.cend()) return *guardado;
    if (anchos.size() >= kAnchosGuardados) anchos.clear();
    const int ancho = QFontMetrics(fuenteTexto).horizontalAdvance(texto);
    anchos.insert(texto, ancho);
    return ancho;
}

int anchoNaturalCelda(const QModelIndex& indice, const QFont& fuenteTexto) {
    const QString texto = indice.data(Qt::DisplayRole).toString();
    if (tipoDe(indice) == TipoCelda::chip) return texto.isEmpty() ? 0 : tamanoChip(texto, fuenteChip()).width();
    const int casilla = marcadaEn(indice) ? kCasilla + kEspacioCasilla : 0;
    return casilla + anchoTexto(texto, fuenteTexto) + 1;
}

// Column widths that add up to at most `disponible`: the widest columns are narrowed first, to one
// common width, none below its `minimos`. Empty when not even the minimums fit.
std::vector<int> anchosQueCaben(const std::vector<int>& naturales, const std::vector<int>& minimos, int disponible) {
    const auto total = [&](int tope, std::vector<int>* anchos) {
        int suma = 0;
        for (std::size_t c = 0; c < naturales.size(); ++c) {
            const int ancho = qMax(minimos[c], qMin(naturales[c], tope));
            if (anchos) (*anchos)[c] = ancho;
            suma += ancho;
        }
        return suma;
    };
    if (total(0, nullptr) > disponible) return {};
    // The widest common width that still fits.
    int bajo = 0;
    int alto = naturales.empty() ? 0 : *std::max_element(naturales.begin(), naturales.end());
    while (bajo < alto) {
        const int medio = (bajo + alto + 1) / 2;
        if (total(medio, nullptr) <= disponible) bajo = medio;
        else alto = medio - 1;
    }
    std::vector<int> anchos(naturales.size());
    total(bajo, &anchos);
    return anchos;
}

// The tooltip of a cell or a button; nothing when there is no text to show.
void mostrarAyuda(const QString& ayuda, const QHelpEvent* evento, QAbstractItemView* vista, const QRect& zona) {
    if (ayuda.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(evento->globalPos(), ayuda, vista->viewport(), zona);
}

// What a view shows of the pointer, read by its delegate.
class EstadoVista {
public:
    virtual ~EstadoVista() = default;
    virtual int filaSobre() const = 0;
    virtual int accionSobre() const = 0;
    // The current row is outlined while the view has the focus and the keyboard is in use.
    virtual bool anilloFoco() const = 0;
    virtual void establecerAnilloFoco(bool mostrar) = 0;
    // The check box of a shown row, in the viewport's coordinates; null when it has none.
    virtual QRect rectCasilla(int fila) const = 0;
    // The room at the sides of a table and between its columns.
    virtual Espaciado espaciado() const { return kEspaciado; }
};

const EstadoVista* estadoDe(const QStyleOptionViewItem& opcion) { return dynamic_cast<const EstadoVista*>(opcion.widget); }

EstadoPintura estadoPintura(const QStyleOptionViewItem& opcion, int filaMostrada) {
    const EstadoVista* estado = estadoDe(opcion);
    return {.seleccionada = (opcion.state & QStyle::State_Selected) != 0,
            .sobre = estado && estado->filaSobre() == filaMostrada};
}

// The behaviour both views share: rows selected whole, taps on release over the same row,
// action buttons under the pointer, Enter and the menu key, and the rows in sight kept still
// while the list changes.
template <class VistaQt>
class VistaLista : public VistaQt, public EstadoVista {
public:
    explicit VistaLista(ListaResponsivaBase* lista) : _lista(lista) {
        this->setSelectionMode(QAbstractItemView::SingleSelection);
        this->setSelectionBehavior(QAbstractItemView::SelectRows);
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        this->setTabKeyNavigation(false);
        this->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        this->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        this->setFrameShape(QFrame::NoFrame);
        this->setFocusPolicy(Qt::StrongFocus);
        this->setMouseTracking(true);
        this->setAutoFillBackground(false);
        this->viewport()->setAutoFillBackground(false);
        // The delegates and the view paint selection and focus themselves.
        QPalette paleta = this->palette();
        paleta.setColor(QPalette::Highlight, Qt::transparent);
        paleta.setColor(QPalette::Base, Qt::transparent);
        this->setPalette(paleta);
    }

    int filaSobre() const override { return _filaSobre; }
    int accionSobre() const override { return _accionSobre; }
    bool anilloFoco() const override { return _anillo && this->hasFocus(); }
    void establecerAnilloFoco(bool mostrar) override {
        _anillo = mostrar;
        this->viewport()->update();
    }

    // The action buttons of a shown row, in the viewport's coordinates.
    virtual QList<QRect> rectsAcciones(int fila) const = 0;

    void disponerYa() { this->executeDelayedItemsLayout(); }

    void scrollTo(const QModelIndex& indice, QAbstractItemView::ScrollHint pista = QAbstractItemView::EnsureVisible) override {
        VistaQt::scrollTo(indice, pista);
        _lista->mostrarEnPagina(this, indice);
    }

protected:
    ListaResponsivaBase* lista() const { return _lista; }
    // The row or button under the pointer changed.
    virtual void alCambiarSobre() {}

    int accionEn(int fila, const QPoint& punto) const {
        if (fila < 0) return -1;
        const QList<QRect> rects = rectsAcciones(fila);
        for (qsizetype i = 0; i < rects.size(); ++i) {
            if (rects[i].contains(punto)) return static_cast<int>(i);
        }
        return -1;
    }

    void focusInEvent(QFocusEvent* evento) override {
        VistaQt::focusInEvent(evento);
        if (evento->reason() == Qt::TabFocusReason || evento->reason() == Qt::BacktabFocusReason) {
            establecerAnilloFoco(true);
        }
    }

    void mousePressEvent(QMouseEvent* evento) override {
        establecerAnilloFoco(false);
        VistaQt::mousePressEvent(evento);
        const QPoint punto = evento->position().toPoint();
        _pulsada = evento->button() == Qt::LeftButton ? this->indexAt(punto).row() : -1;
        _accionPulsada = accionEn(_pulsada, punto);
        _casillaPulsada = _pulsada >= 0 && rectCasilla(_pulsada).contains(punto);
    }

    void mouseReleaseEvent(QMouseEvent* evento) override {
        VistaQt::mouseReleaseEvent(evento);
        const QPoint punto = evento->position().toPoint();
        const int fila = this->indexAt(punto).row();
        const int accion = accionEn(fila, punto);
        const bool casilla = fila >= 0 && rectCasilla(fila).contains(punto);
        if (evento->button() == Qt::LeftButton && fila >= 0 && fila == _pulsada && accion == _accionPulsada &&
            casilla == _casillaPulsada) {
            if (accion >= 0) _lista->pulsarAccion(fila, accion);
            else if (casilla) _lista->marcarMostrada(fila);
            else if (_lista->tocable()) _lista->tocarMostrada(fila);
        }
        _pulsada = _accionPulsada = -1;
        _casillaPulsada = false;
    }

    void mouseMoveEvent(QMouseEvent* evento) override {
        VistaQt::mouseMoveEvent(evento);
        marcarSobre(evento->position().toPoint());
    }

    void leaveEvent(QEvent* evento) override {
        VistaQt::leaveEvent(evento);
        marcarSobre(QPoint(-1, -1));
    }

    void keyPressEvent(QKeyEvent* evento) override {
        if (!_anillo) establecerAnilloFoco(true);
        const QModelIndex actual = this->currentIndex();
        const bool activar = evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter ||
                             evento->key() == Qt::Key_Space;
        const bool menu = evento->key() == Qt::Key_F10 && evento->modifiers() == Qt::ShiftModifier;
        if (actual.isValid() && evento->key() == Qt::Key_Space && !rectCasilla(actual.row()).isNull()) {
            _lista->marcarMostrada(actual.row());
            evento->accept();
            return;
        }
        if (actual.isValid() && (activar || menu)) {
            if (activar && _lista->tocable()) {
                _lista->tocarMostrada(actual.row());
            } else {
                abrirMenu(actual.row(), QPoint());
            }
            evento->accept();
            return;
        }
        VistaQt::keyPressEvent(evento);
    }

    void contextMenuEvent(QContextMenuEvent* evento) override {
        const int fila = evento->reason() == QContextMenuEvent::Mouse ? this->indexAt(evento->pos()).row()
                                                                      : this->currentIndex().row();
        if (fila < 0) return;
        if (evento->reason() == QContextMenuEvent::Mouse) {
            this->setCurrentIndex(this->model()->index(fila, 0));
            abrirMenu(fila, evento->globalPos());
        } else {
            abrirMenu(fila, QPoint());
        }
    }

    void doItemsLayout() override {
        VistaQt::doItemsLayout();
        marcarSobre(this->viewport()->mapFromGlobal(QCursor::pos()));
    }

private:
    void abrirMenu(int fila, QPoint global) {
        if (global.isNull()) {
            const QRect r = this->visualRect(this->model()->index(fila, 0));
            global = this->viewport()->mapToGlobal(QPoint(r.left() + 24, r.bottom()));
        }
        _lista->abrirMenuAcciones(this, fila, global);
    }

    void marcarSobre(const QPoint& punto) {
        const bool dentro = this->viewport()->rect().contains(punto);
        const int fila = dentro ? this->indexAt(punto).row() : -1;
        const int accion = accionEn(fila, punto);
        if (fila != _filaSobre || accion != _accionSobre) {
            _filaSobre = fila;
            _accionSobre = accion;
            this->viewport()->update();
            alCambiarSobre();
        }
        const bool mano = accion >= 0 || (fila >= 0 && (_lista->tocable() || rectCasilla(fila).contains(punto)));
        this->viewport()->setCursor(mano ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    ListaResponsivaBase* _lista;
    int _filaSobre = -1;
    int _accionSobre = -1;
    int _pulsada = -1;
    int _accionPulsada = -1;
    bool _casillaPulsada = false;
    bool _anillo = false;
};

// The card around the table, in the coordinates of one of its parts: its rounded outline clips
// the heading band and the row backgrounds.
QPainterPath contornoEn(const Tarjeta* tarjeta, const QWidget* parte) {
    QPainterPath contorno;
    contorno.addRoundedRect(tarjeta->caja().translated(-parte->mapTo(tarjeta, QPoint(0, 0))), kRadio, kRadio);
    return contorno;
}

// --- Table form ---

QRect interiorCelda(const QRect& celda, int columna, int columnas, Espaciado e) {
    const int izquierda = columna == 0 ? e.lado : e.medio;
    const int derecha = columna == columnas - 1 ? e.lado : e.medio;
    return celda.adjusted(izquierda, 0, -derecha, 0);
}

int margenesCelda(int columna, int columnas, Espaciado e) {
    return (columna == 0 ? e.lado : e.medio) + (columna == columnas - 1 ? e.lado : e.medio);
}

// The spacing of the table `vista` (a table's view, or its header's parent).
Espaciado espaciadoDe(const QWidget* vista) {
    const auto* estado = dynamic_cast<const EstadoVista*>(vista);
    return estado ? estado->espaciado() : kEspaciado;
}

class EncabezadoTabla : public QHeaderView {
public:
    // `opaco`: the header of the actions column kept in view, over the other columns' header.
    explicit EncabezadoTabla(const Tarjeta* tarjeta, bool opaco = false)
        : QHeaderView(Qt::Horizontal), _tarjeta(tarjeta), _opaco(opaco) {
        setObjectName(QStringLiteral("encabezadoTabla"));
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
        setFixedHeight(kAltoEncabezado);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setFrameShape(QFrame::NoFrame);
    }

protected:
    void paintEvent(QPaintEvent* evento) override {
        {
            QPainter p(viewport());
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipPath(contornoEn(_tarjeta, viewport()));
            if (_opaco) p.fillRect(viewport()->rect(), Qt::white);
            p.fillRect(viewport()->rect(), conOpacidad(azul(), 0.06));
        }
        QHeaderView::paintEvent(evento);
        if (_opaco) {
            // The edge the other columns' headings scroll under.
            QPainter p(viewport());
            p.setPen(QPen(kDivisor, 1));
            p.drawLine(0, 0, 0, viewport()->height());
        }
    }

    void paintSection(QPainter* p, const QRect& rect, int seccion) const override {
        if (!rect.isValid() || !model()) return;
        p->save();
        p->setFont(fuenteEncabezado());
        p->setPen(azul());
        const QRect caja = interiorCelda(rect, seccion, count(), espaciadoDe(parentWidget()));
        const QString titulo = model()->headerData(seccion, Qt::Horizontal).toString();
        p->drawText(caja, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(p->font()).elidedText(titulo, Qt::ElideRight, caja.width()));
        p->restore();
    }

    bool viewportEvent(QEvent* evento) override {
        if (evento->type() == QEvent::ToolTip) {
            // The whole title when it is cut.
            auto* ayuda = static_cast<QHelpEvent*>(evento);
            const int seccion = logicalIndexAt(ayuda->pos());
            if (seccion >= 0) {
                const QString titulo = model()->headerData(seccion, Qt::Horizontal).toString();
                const int ancho =
                    interiorCelda(QRect(0, 0, sectionSize(seccion), 1), seccion, count(), espaciadoDe(parentWidget())).width();
                if (QFontMetrics(fuenteEncabezado()).horizontalAdvance(titulo) > ancho) {
                    QToolTip::showText(ayuda->globalPos(), titulo, this);
                    return true;
                }
            }
            QToolTip::hideText();
            return true;
        }
        return QHeaderView::viewportEvent(evento);
    }

private:
    const Tarjeta* _tarjeta;
    bool _opaco;
};

class DelegadoTabla : public QAbstractItemDelegate {
public:
    DelegadoTabla(const ModeloListaBase* modelo, QObject* padre) : QAbstractItemDelegate(padre), _modelo(modelo) {}

    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        const QRect caja = interiorCelda(opcion.rect, indice.column(), indice.model()->columnCount(), espaciadoDe(opcion.widget));
        if (_modelo->celdaPintada(indice.column())) {
            _modelo->pintarCelda(*p, caja, filaFuente(indice), indice.column(), estadoPintura(opcion, indice.row()));
            return;
        }
        if (tipoDe(indice) == TipoCelda::acciones) {
            const EstadoVista* estado = estadoDe(opcion);
            const QList<AccionFila> acciones = accionesDe(indice);
            const QList<QRect> rects = accionesEnFila(caja, acciones);
            for (qsizetype i = 0; i < acciones.size(); ++i) {
                const bool sobre = estado && estado->filaSobre() == indice.row() && estado->accionSobre() == i;
                pintarAccion(*p, rects[i], acciones[i], sobre);
            }
            return;
        }
        pintarCelda(*p, caja, indice, fuenteCelda());
    }

    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        const int margenes = margenesCelda(indice.column(), indice.model()->columnCount(), espaciadoDe(opcion.widget));
        return QSize(anchoContenido(indice) + margenes, kAltoFila);
    }

    // The width a cell asks for, without its margins.
    int anchoContenido(const QModelIndex& indice) const {
        if (tipoDe(indice) == TipoCelda::acciones) {
            const QList<QRect> rects = accionesEnFila(QRect(0, 0, 0, kAltoFila), accionesDe(indice));
            return rects.isEmpty() ? 0 : rects.last().right() + 1;
        }
        return qMin(anchoMaximo(indice.column()), anchoNatural(indice));
    }

    bool helpEvent(QHelpEvent* evento, QAbstractItemView* vista, const QStyleOptionViewItem& opcion,
                   const QModelIndex& indice) override {
        if (evento->type() != QEvent::ToolTip || !indice.isValid()) return false;
        const QRect caja = interiorCelda(opcion.rect, indice.column(), indice.model()->columnCount(), espaciadoDe(vista));
        QString ayuda;
        if (tipoDe(indice) == TipoCelda::acciones) {
            const QList<AccionFila> acciones = accionesDe(indice);
            const QList<QRect> rects = accionesEnFila(caja, acciones);
            for (qsizetype i = 0; i < rects.size(); ++i) {
                if (rects[i].contains(evento->pos())) ayuda = acciones[i].ayuda;
            }
        } else if (anchoNatural(indice) > caja.width()) {
            ayuda = indice.data(Qt::DisplayRole).toString();
        }
        mostrarAyuda(ayuda, evento, vista, opcion.rect);
        return true;
    }

    // The widest a cell of the column asks to be, without its margins.
    int anchoMaximo(int columna) const {
        const int propio = _modelo->anchoMaximo(columna);
        return propio > 0 ? propio : kAnchoMaximoColumna;
    }

private:
    int anchoNatural(const QModelIndex& indice) const {
        return anchoNaturalCelda(indice, fuenteCelda()) + _modelo->anchoExtra(indice.column());
    }

    const ModeloListaBase* _modelo;
};

// The table. When its columns are wider than its space and the list has row buttons, the
// buttons' column stays in view at the right edge while the others scroll sideways beneath it: a
// second table over the same rows and selection (`_fija`), showing only that column, laid over
// the right end of the first one, its rows scrolled with the first one's. The two draw the
// pointer's row, the selection and the focus ring as one row.
class VistaTabla : public VistaLista<QTableView> {
public:
    VistaTabla(ListaResponsivaBase* lista, Tarjeta* tarjeta, VistaTabla* principal = nullptr)
        : VistaLista<QTableView>(lista), _tarjeta(tarjeta), _principal(principal), _modeloBase(lista->modeloBase()),
          _conAcciones(lista->modeloBase()->columnaAcciones() >= 0) {
        setObjectName(principal ? QStringLiteral("vistaAccionesFija") : QStringLiteral("vistaTabla"));
        setHorizontalHeader(new EncabezadoTabla(tarjeta, principal != nullptr));
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setMinimumSectionSize(kAltoFila);
        verticalHeader()->setDefaultSectionSize(kAltoFila);
        setShowGrid(false);
        setWordWrap(false);
        setCornerButtonEnabled(false);
        setItemDelegate(new DelegadoTabla(lista->modeloBase(), this));
        if (principal) {
            setParent(principal);
            setFocusPolicy(Qt::NoFocus);
            setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Its rows scroll only with the main table's (see `colocarFija`).
            setAutoScroll(false);
        }
    }

    void setModel(QAbstractItemModel* modelo) override {
        QTableView::setModel(modelo);
        if (_principal || !modelo) return;
        auto medir = [this] { _medir = true; };
        connect(modelo, &QAbstractItemModel::modelReset, this, medir);
        // Rows that come or go are measured again when they touch the rows measured.
        auto medirSiToca = [this](const QModelIndex&, int primera) {
            if (primera < kFilasMedidas || primera <= ultimaFilaVista()) _medir = true;
        };
        connect(modelo, &QAbstractItemModel::rowsInserted, this, medirSiToca);
        connect(modelo, &QAbstractItemModel::rowsRemoved, this, medirSiToca);
        connect(modelo, &QAbstractItemModel::layoutChanged, this, medir);
        connect(modelo, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& arriba) {
            if (arriba.row() < kFilasMedidas) _medir = true;
        });
    }

    QList<QRect> rectsAcciones(int fila) const override {
        const int columna = model()->columnCount() - 1;
        const QModelIndex indice = model()->index(fila, columna);
        if (tipoDe(indice) != TipoCelda::acciones) return {};
        return accionesEnFila(interiorCelda(visualRect(indice), columna, model()->columnCount(), espaciado()),
                              accionesDe(indice));
    }

    QRect rectCasilla(int fila) const override {
        const int columna = lista()->modeloBase()->columnaCasilla();
        if (columna < 0 || _principal) return {};
        const QModelIndex indice = model()->index(fila, columna);
        if (!marcadaEn(indice)) return {};
        return cajaCasilla(interiorCelda(visualRect(indice), columna, model()->columnCount(), espaciado()));
    }

    // The kept column draws with the main table's spacing.
    Espaciado espaciado() const override { return _principal ? _principal->espaciado() : _espaciado; }

    // Height of the table with `filas` rows, when it is `ancho` wide.
    int altoPara(int filas) const { return kAltoEncabezado + filas * kAltoFila; }

    // The buttons' column kept in view, when it is shown.
    VistaTabla* accionesFijas() const { return _fija && _fija->isVisible() ? _fija : nullptr; }

    // The pointer's row and button as the pair of tables shows them: the one under the pointer.
    int filaSobre() const override {
        const VistaTabla* otra = companera();
        return VistaLista::filaSobre() < 0 && otra ? otra->VistaLista::filaSobre() : VistaLista::filaSobre();
    }
    int accionSobre() const override {
        const VistaTabla* otra = companera();
        return VistaLista::filaSobre() < 0 && otra ? otra->VistaLista::accionSobre() : VistaLista::accionSobre();
    }
    // The focus ring is the main table's.
    bool anilloFoco() const override { return _principal ? _principal->anilloFoco() : VistaLista::anilloFoco(); }
    void establecerAnilloFoco(bool mostrar) override {
        VistaLista::establecerAnilloFoco(mostrar);
        if (VistaTabla* otra = companera()) otra->viewport()->update();
    }

    // A row's button column brought into view does not scroll the other columns away.
    void scrollTo(const QModelIndex& indice, ScrollHint pista = EnsureVisible) override {
        if (accionesFijas() && indice.column() == model()->columnCount() - 1) {
            const int x = horizontalScrollBar()->value();
            VistaLista::scrollTo(indice, pista);
            horizontalScrollBar()->setValue(x);
            return;
        }
        VistaLista::scrollTo(indice, pista);
    }

protected:
    void updateGeometries() override {
        ajustarColumnas();
        QTableView::updateGeometries();
        colocarFija();
        // The kept column's scroll range may follow a change of rows after the main table's.
        if (_principal) verticalScrollBar()->setValue(_principal->verticalScrollBar()->value());
    }

    void wheelEvent(QWheelEvent* evento) override {
        // The wheel over the kept column scrolls the main table (and so both).
        if (_principal) {
            QCoreApplication::sendEvent(_principal->viewport(), evento);
            return;
        }
        VistaLista::wheelEvent(evento);
    }

    void resizeEvent(QResizeEvent* evento) override {
        QTableView::resizeEvent(evento);
        ajustarColumnas();
        colocarFija();
    }

    void alCambiarSobre() override {
        if (VistaTabla* otra = companera()) otra->viewport()->update();
    }

    void mousePressEvent(QMouseEvent* evento) override {
        // A press on the kept column works the main table as a press on its row would.
        if (_principal && _principal->focusPolicy() != Qt::NoFocus) _principal->setFocus(Qt::MouseFocusReason);
        VistaLista::mousePressEvent(evento);
    }

    void paintEvent(QPaintEvent* evento) override {
        const int filas = model() ? model()->rowCount() : 0;
        const int primera = qMax(0, rowAt(0));
        int ultima = rowAt(viewport()->height() - 1);
        if (ultima < 0) ultima = filas - 1;
        const QItemSelectionModel* seleccion = selectionModel();
        const int sobre = filaSobre();
        const bool sobreAccion = accionSobre() >= 0;
        {
            // Row backgrounds and dividers under the cells, inside the card's outline; the kept
            // column hides what scrolls beneath it.
            QPainter p(viewport());
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipPath(contornoEn(_tarjeta, viewport()));
            if (_principal) p.fillRect(viewport()->rect(), Qt::white);
            for (int fila = primera; fila <= ultima && fila < filas; ++fila) {
                const QRect r(0, rowViewportPosition(fila), viewport()->width(), rowHeight(fila));
                if (seleccion && seleccion->isRowSelected(fila)) {
                    p.fillRect(r, conOpacidad(azul(), 0.08));
                } else if (fila == sobre && !sobreAccion && tocable()) {
                    p.fillRect(r, conOpacidad(azul(), 0.04));
                }
                p.setRenderHint(QPainter::Antialiasing, false);
                if (fila < filas - 1) {
                    p.setPen(QPen(kDivisor, 1));
                    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
                }
                p.setRenderHint(QPainter::Antialiasing, true);
            }
        }
        QTableView::paintEvent(evento);
        if (lista()->modeloBase()->dibujo().conContorno) {
            QPainter p(viewport());
            for (int fila = primera; fila <= ultima && fila < filas; ++fila) {
                const QColor color = lista()->modeloBase()->contornoDe(filaFuente(model()->index(fila, 0)));
                if (!color.isValid()) continue;
                pintarContorno(p, QRectF(cajaFila(fila)).adjusted(2, 2, -2, -2), 6, color);
            }
        }
        const QModelIndex actual = currentIndex();
        if (anilloFoco() && actual.isValid()) {
            QPainter p(viewport());
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipPath(contornoEn(_tarjeta, viewport()));
            p.setPen(QPen(QColor(colores::naranjaPrimario), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(cajaFila(actual.row())).adjusted(1, 1, -1, -1), 4, 4);
        }
        if (_principal) {
            // The edge the other columns scroll under.
            QPainter p(viewport());
            p.setPen(QPen(kDivisor, 1));
            p.drawLine(0, 0, 0, viewport()->height());
        }
    }

private:
    bool tocable() const { return lista()->tocable(); }
    // The other table of the pair, when the kept column is shown.
    VistaTabla* companera() const { return _principal ? _principal : accionesFijas(); }
    // A row's box for the outlines drawn around it: the kept column's box runs on past its left
    // edge, so the two tables draw one outline.
    QRect cajaFila(int fila) const {
        const int salida = _principal ? 16 : 0;
        return QRect(-salida, rowViewportPosition(fila), viewport()->width() + salida, rowHeight(fila));
    }
    // The last row that may be in sight (past the end when the rows do not fill the view).
    int ultimaFilaVista() const { return qMax(0, rowAt(0)) + viewport()->height() / kAltoFila + 1; }

    // Every column is as wide as its title and the texts of the first rows (and of the rows in
    // sight) ask, up to a maximum. When that is wider than the view and the rows have buttons
    // (kept in view over the other columns), the columns move closer together and, if that is not
    // enough, the widest text columns are narrowed first (see `medirColumnas`), so that every
    // column fits beside the buttons; a cut text shows whole as a tooltip. Where not even that
    // fits, the columns keep their widths and scroll sideways under the buttons. The width left
    // over is shared equally, so the table is never narrower than its space.
    void ajustarColumnas() {
        if (_principal || _ajustando || !model()) return;
        _ajustando = true;
        const int columnas = model()->columnCount();
        if (_medir || static_cast<int>(_contenidos.size()) != columnas) medirColumnas();
        const int disponible = viewport()->width();
        const auto conMargenes = [columnas](const std::vector<int>& contenidos, Espaciado e) {
            std::vector<int> anchos(contenidos.size());
            for (std::size_t c = 0; c < contenidos.size(); ++c) {
                anchos[c] = contenidos[c] + margenesCelda(static_cast<int>(c), columnas, e);
            }
            return anchos;
        };
        Espaciado espaciado = kEspaciado;
        std::vector<int> anchos = conMargenes(_contenidos, espaciado);
        if (_conAcciones && std::accumulate(anchos.begin(), anchos.end(), 0) > disponible) {
            // Texts are cut before pills, and columns move closer before pills are cut.
            const std::array<std::pair<Espaciado, const std::vector<int>*>, 3> intentos{
                {{kEspaciadosJustos[0], &_minimos}, {kEspaciadosJustos[1], &_minimos}, {kEspaciadosJustos[1], &_minimosPildoras}}};
            for (const auto& [justo, minimos] : intentos) {
                std::vector<int> caben = anchosQueCaben(conMargenes(_contenidos, justo), conMargenes(*minimos, justo), disponible);
                if (caben.empty()) continue;
                anchos = std::move(caben);
                espaciado = justo;
                break;
            }
        }
        if (espaciado != _espaciado) {
            _espaciado = espaciado;
            viewport()->update();
            horizontalHeader()->viewport()->update();
        }
        const int extra = qMax(0, disponible - std::accumulate(anchos.begin(), anchos.end(), 0));
        for (int c = 0; c < columnas; ++c) {
            int ancho = anchos[static_cast<std::size_t>(c)] + extra / qMax(1, columnas);
            if (c == columnas - 1) ancho += extra % qMax(1, columnas);
            if (horizontalHeader()->sectionSize(c) != ancho) horizontalHeader()->resizeSection(c, ancho);
        }
        _ajustando = false;
    }

    // Shows the buttons' column over the right end of the table while the columns are wider than
    // the view, else hides it. Made at its first need; it follows the rows only while shown.
    void colocarFija() {
        // Not while hidden: a list being destroyed hides its table first.
        if (_principal || !model() || !isVisible()) return;
        const int columnas = model()->columnCount();
        const bool conAcciones = _conAcciones && columnas > 1;
        const bool ancha = conAcciones && horizontalHeader()->length() > viewport()->width();
        if (!ancha) {
            if (_fija && _fija->isVisible()) {
                // Hidden, it stops following the rows.
                _fija->hide();
                _fija->setModel(nullptr);
                viewport()->update();
            }
            return;
        }
        if (!_fija) {
            _fija = new VistaTabla(lista(), _tarjeta, this);
            connect(verticalScrollBar(), &QScrollBar::valueChanged, _fija, [this](int valor) {
                if (_fija->isVisible()) _fija->verticalScrollBar()->setValue(valor);
            });
        }
        if (_fija->model() != model()) {
            // The selection model that detaching left (of no model), then the one attaching makes:
            // both give way to the main table's.
            QItemSelectionModel* sinModelo = _fija->selectionModel();
            _fija->setModel(model());
            QItemSelectionModel* propia = _fija->selectionModel();
            _fija->setSelectionModel(selectionModel());
            delete propia;
            if (sinModelo && sinModelo != selectionModel()) sinModelo->deleteLater();
            for (int c = 0; c < columnas - 1; ++c) _fija->setColumnHidden(c, true);
        }
        const int ancho = horizontalHeader()->sectionSize(columnas - 1);
        if (_fija->horizontalHeader()->sectionSize(columnas - 1) != ancho) _fija->horizontalHeader()->resizeSection(columnas - 1, ancho);
        const QRect vista = viewport()->geometry();
        const QRect caja(vista.right() + 1 - ancho, vista.top() - horizontalHeader()->height(), ancho,
                         vista.height() + horizontalHeader()->height());
        if (_fija->geometry() != caja) _fija->setGeometry(caja);
        if (!_fija->isVisible()) {
            _fija->show();
            _fija->raise();
        }
        if (_fija->verticalScrollBar()->value() != verticalScrollBar()->value()) {
            _fija->verticalScrollBar()->setValue(verticalScrollBar()->value());
        }
    }

    // The width each column's title and cells ask for, and the narrowest it may be made for the
    // table to fit beside its buttons: a text cell, after its check box, never below its title
    // (pills likewise, in the second set of minimums); the first column (what names the row), the
    // buttons and a list's own painting not at all. All without the margins.
    void medirColumnas() {
        const int columnas = model()->columnCount();
        const int filas = model()->rowCount();
        _contenidos.assign(static_cast<std::size_t>(columnas), 0);
        _minimos.assign(static_cast<std::size_t>(columnas), 0);
        _minimosPildoras.assign(static_cast<std::size_t>(columnas), 0);
        const QFontMetrics m(fuenteEncabezado());
        QList<int> muestra;
        for (int f = 0; f < qMin(filas, kFilasMedidas); ++f) muestra << f;
        const int primera = rowAt(0);
        if (primera >= kFilasMedidas) {
            for (int f = primera; f < filas && f < primera + viewport()->height() / kAltoFila + 1; ++f) muestra << f;
        }
        const auto* delegado = static_cast<const DelegadoTabla*>(itemDelegate());
        for (int c = 0; c < columnas; ++c) {
            const int titulo = m.horizontalAdvance(model()->headerData(c, Qt::Horizontal).toString()) + 1;
            int ancho = qMin(delegado->anchoMaximo(c), titulo);
            for (int f : std::as_const(muestra)) ancho = qMax(ancho, delegado->anchoContenido(model()->index(f, c)));
            _contenidos[static_cast<std::size_t>(c)] = ancho;
            const TipoCelda tipo = _modeloBase->tipoColumna(c);
            const bool recortable = c > 0 && !_modeloBase->celdaPintada(c);
            const int casilla = tipo == TipoCelda::casilla ? kCasilla + kEspacioCasilla : 0;
            const int recortado = qMin(ancho, qMax(titulo, casilla + kAnchoRecortado));
            const bool texto = tipo == TipoCelda::texto || tipo == TipoCelda::casilla;
            _minimos[static_cast<std::size_t>(c)] = recortable && texto ? recortado : ancho;
            _minimosPildoras[static_cast<std::size_t>(c)] = recortable && (texto || tipo == TipoCelda::chip) ? recortado : ancho;
        }
        _medir = false;
    }

    Tarjeta* _tarjeta;
    // The main table, for the kept column; null for the main table itself.
    VistaTabla* _principal;
    // The list's model, read while measuring (also while the list is being destroyed).
    const ModeloListaBase* _modeloBase;
    bool _conAcciones;
    VistaTabla* _fija = nullptr;
    // Per column, without margins: the width asked for and the narrowest allowed (`medirColumnas`).
    std::vector<int> _contenidos;
    std::vector<int> _minimos;
    // The same with the pills cut as well.
    std::vector<int> _minimosPildoras;
    Espaciado _espaciado = kEspaciado;
    bool _medir = true;
    bool _ajustando = false;
};

// --- Card form ---

// Where the parts of one card go inside the item's rect.
struct GeometriaTarjeta {
    QRect caja;          // the white box
    QRect contenido;     // a list's own card: its content
    QRect encabezado;    // first column
    QList<QRect> titulos, valores;  // further columns
    int separadorY = -1;
    QList<QRect> acciones;
    int alto = 0;        // the whole item, the space below the card included
};

int altoValor(TipoCelda tipo) {
    return tipo == TipoCelda::chip ? tamanoChip(QStringLiteral("X"), fuenteChip()).height()
                                   : QFontMetrics(fuenteCelda()).height();
}

GeometriaTarjeta geometriaTarjeta(const QRect& item, const QList<TipoCelda>& tipos,
                                  const std::optional<QList<AccionFila>>& acciones, const DibujoLista& dibujo) {
    const MargenSombra m = margenDeSombra(sombraDeElevacion(1));
    GeometriaTarjeta g;
    const int izquierda = item.left() + m.izquierda + kRellenoTarjeta;
    const int ancho = qMax(0, item.width() - m.izquierda - m.derecha - 2 * kRellenoTarjeta);
    int y = item.top() + m.arriba + kRellenoTarjeta;
    const auto cerrar = [&] {
        y += kRellenoTarjeta;
        g.caja = QRect(item.left() + m.izquierda, item.top() + m.arriba, item.width() - m.izquierda - m.derecha,
                       y - item.top() - m.arriba);
        g.alto = y - item.top() + m.abajo + kEspacioEntreTarjetas;
        return g;
    };
    if (dibujo.tarjetaPropia && dibujo.accionesAlLado) {
        // The buttons at the right of the content, centred in its height.
        int anchoAcciones = 0;
        if (acciones && !acciones->isEmpty()) {
            const QList<QRect> enFila = accionesEnFila(QRect(0, 0, 0, dibujo.altoTarjeta), *acciones);
            anchoAcciones = enFila.last().right() + 1;
            g.acciones = accionesEnFila(QRect(izquierda + ancho - anchoAcciones, y, anchoAcciones, dibujo.altoTarjeta), *acciones);
        }
        g.contenido = QRect(izquierda, y, qMax(0, ancho - (anchoAcciones > 0 ? anchoAcciones + 8 : 0)), dibujo.altoTarjeta);
        y += dibujo.altoTarjeta;
        return cerrar();
    }
    if (dibujo.tarjetaPropia && dibujo.ubicarAcciones) {
        // The card's content places the buttons itself.
        g.contenido = QRect(izquierda, y, ancho, dibujo.altoTarjeta);
        if (acciones && !acciones->isEmpty()) g.acciones = dibujo.ubicarAcciones(g.contenido, *acciones);
        y += dibujo.altoTarjeta;
        return cerrar();
    }
    if (dibujo.tarjetaPropia) {
        g.contenido = QRect(izquierda, y, ancho, dibujo.altoTarjeta);
        y += dibujo.altoTarjeta;
    } else {
        const int altoEncabezado = qMax(QFontMetrics(fuenteEncabezadoTarjeta()).height(),
                                        tipos.isEmpty() ? 0 : altoValor(tipos.first()));
        g.encabezado = QRect(izquierda, y, ancho, altoEncabezado);
        y += altoEncabezado + 8;
        const int altoTitulo = QFontMetrics(fuenteTituloLinea()).height();
        for (qsizetype c = 1; c < tipos.size(); ++c) {
            const int altoLinea = qMax(altoTitulo, altoValor(tipos[c]));
            y += kMargenLinea;
            g.titulos << QRect(izquierda, y, qMin(kAnchoTituloLinea, ancho), altoTitulo);
            g.valores << QRect(izquierda + kAnchoTituloLinea, y, qMax(0, ancho - kAnchoTituloLinea), altoValor(tipos[c]));
            y += altoLinea + kMargenLinea;
        }
    }
    if (acciones) {
        g.separadorY = y + kAltoSeparador / 2;
        y += kAltoSeparador;
        int alto = 0;
        g.acciones = accionesEnFlujo(izquierda, y, ancho, *acciones, &alto);
        y += alto;
    }
    return cerrar();
}

QList<TipoCelda> tiposColumnas(const QAbstractItemModel* modelo, int fila) {
    QList<TipoCelda> tipos;
    for (int c = 0; c < modelo->columnCount(); ++c) {
        const TipoCelda t = tipoDe(modelo->index(fila, c));
        if (t != TipoCelda::acciones) tipos << t;
    }
    return tipos;
}

GeometriaTarjeta geometriaDe(const QRect& item, const QModelIndex& fila, const ModeloListaBase* lista) {
    const QAbstractItemModel* modelo = fila.model();
    const QModelIndex ultima = modelo->index(fila.row(), modelo->columnCount() - 1);
    std::optional<QList<AccionFila>> acciones;
    if (tipoDe(ultima) == TipoCelda::acciones) acciones = accionesDeTarjeta(ultima, lista->dibujo());
    const DibujoLista& dibujo = lista->dibujo();
    return geometriaTarjeta(item, dibujo.tarjetaPropia ? QList<TipoCelda>{} : tiposColumnas(modelo, fila.row()), acciones,
                            dibujo);
}

class DelegadoTarjeta : public QAbstractItemDelegate {
public:
    DelegadoTarjeta(const ModeloListaBase* modelo, QObject* padre) : QAbstractItemDelegate(padre), _modelo(modelo) {}

    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        const GeometriaTarjeta g = geometriaDe(opcion.rect, indice, _modelo);
        const QAbstractItemModel* modelo = indice.model();
        const int fila = indice.row();
        const bool seleccionada = opcion.state & QStyle::State_Selected;
        pintarCaja(*p, QRectF(g.caja), kRadio, seleccionada ? QColor(0xF2F4F7) : QColor(Qt::white),
                   sombraDeElevacion(1));
        const DibujoLista& dibujo = _modelo->dibujo();
        // The list model's row, looked up only for a list's own drawing.
        const int filaModelo = dibujo.tarjetaPropia || dibujo.conContorno || dibujo.conCeldasPintadas ? filaFuente(indice) : -1;
        if (dibujo.conContorno) {
            const QColor contorno = _modelo->contornoDe(filaModelo);
            if (contorno.isValid()) pintarContorno(*p, QRectF(g.caja), kRadio, contorno);
        }
        if (dibujo.tarjetaPropia) {
            _modelo->pintarTarjeta(*p, g.contenido, filaModelo, estadoPintura(opcion, fila));
        } else {
            pintarCeldaTarjeta(*p, g.encabezado, modelo->index(fila, 0), filaModelo, opcion, fuenteEncabezadoTarjeta());
        }
        for (qsizetype i = 0; i < g.titulos.size(); ++i) {
            const int columna = static_cast<int>(i) + 1;
            // An empty value leaves its line out.
            if (!_modelo->celdaPintada(columna) && modelo->index(fila, columna).data(Qt::DisplayRole).toString().isEmpty()) {
                continue;
            }
            p->save();
            p->setFont(fuenteTituloLinea());
            p->setPen(QColor(colores::grisTexto));
            const QString titulo = modelo->headerData(columna, Qt::Horizontal).toString();
            p->drawText(g.titulos[i], Qt::AlignLeft | Qt::AlignTop,
                        QFontMetrics(p->font()).elidedText(titulo, Qt::ElideRight, g.titulos[i].width() - 8));
            p->restore();
            pintarCeldaTarjeta(*p, g.valores[i], modelo->index(fila, columna), filaModelo, opcion, fuenteCelda());
        }
        if (g.separadorY >= 0) {
            p->save();
            p->setPen(QPen(kDivisor, 1));
            p->drawLine(g.caja.left() + kRellenoTarjeta, g.separadorY, g.caja.right() - kRellenoTarjeta, g.separadorY);
            p->restore();
        }
        if (!g.acciones.isEmpty()) {
            const EstadoVista* estado = estadoDe(opcion);
            const QList<AccionFila> acciones = accionesDeTarjeta(modelo->index(fila, modelo->columnCount() - 1), dibujo);
            for (qsizetype i = 0; i < g.acciones.size() && i < acciones.size(); ++i) {
                const bool sobre = estado && estado->filaSobre() == fila && estado->accionSobre() == i;
                pintarAccion(*p, g.acciones[i], acciones[i], sobre);
            }
        }
        const EstadoVista* estadoFoco = estadoDe(opcion);
        if ((opcion.state & QStyle::State_HasFocus) && estadoFoco && estadoFoco->anilloFoco()) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(QColor(colores::naranjaPrimario), 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(g.caja).adjusted(1, 1, -1, -1), kRadio - 1, kRadio - 1);
            p->restore();
        }
    }

    // Every card of a list is as high: its lines are fixed, its texts are cut to one line (the
    // whole text shows as a tooltip), and the actions take the lines that the widest set among
    // the first rows needs at the view's width.
    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        const auto* vista = qobject_cast<const QAbstractItemView*>(opcion.widget);
        const int ancho = vista ? vista->viewport()->width() : opcion.rect.width();
        const QAbstractItemModel* modelo = indice.model();
        int alto = 0;
        for (int f = 0; f < qMin(modelo->rowCount(), 32); ++f) {
            alto = qMax(alto, geometriaDe(QRect(0, 0, ancho, 0), modelo->index(f, 0), _modelo).alto);
        }
        return QSize(1, alto);
    }

    bool helpEvent(QHelpEvent* evento, QAbstractItemView* vista, const QStyleOptionViewItem& opcion,
                   const QModelIndex& indice) override {
        if (evento->type() != QEvent::ToolTip || !indice.isValid()) return false;
        const GeometriaTarjeta g = geometriaDe(opcion.rect, indice, _modelo);
        const QAbstractItemModel* modelo = indice.model();
        QString ayuda;
        auto cortado = [&](const QRect& caja, int columna, const QFont& f) {
            const QModelIndex celda = modelo->index(indice.row(), columna);
            if (caja.contains(evento->pos()) && anchoNaturalCelda(celda, f) + _modelo->anchoExtra(columna) > caja.width()) {
                ayuda = celda.data(Qt::DisplayRole).toString();
            }
        };
        if (!_modelo->dibujo().tarjetaPropia) cortado(g.encabezado, 0, fuenteEncabezadoTarjeta());
        for (qsizetype i = 0; i < g.valores.size(); ++i) cortado(g.valores[i], static_cast<int>(i) + 1, fuenteCelda());
        if (!g.acciones.isEmpty()) {
            const QList<AccionFila> acciones =
                accionesDeTarjeta(modelo->index(indice.row(), modelo->columnCount() - 1), _modelo->dibujo());
            for (qsizetype i = 0; i < g.acciones.size() && i < acciones.size(); ++i) {
                if (g.acciones[i].contains(evento->pos())) ayuda = acciones[i].ayuda;
            }
        }
        mostrarAyuda(ayuda, evento, vista, opcion.rect);
        return true;
    }

private:
    // A cell of the card: the list's own painter, or the text or pill.
    void pintarCeldaTarjeta(QPainter& p, const QRect& caja, const QModelIndex& celda, int filaModelo,
                            const QStyleOptionViewItem& opcion, const QFont& f) const {
        if (_modelo->celdaPintada(celda.column())) {
            _modelo->pintarCelda(p, caja, filaModelo, celda.column(), estadoPintura(opcion, celda.row()));
        } else {
            pintarCelda(p, caja, celda, f);
        }
    }

    const ModeloListaBase* _modelo;
};

class VistaTarjetas : public VistaLista<QListView> {
public:
    explicit VistaTarjetas(ListaResponsivaBase* lista) : VistaLista<QListView>(lista) {
        setObjectName(QStringLiteral("vistaTarjetas"));
        setUniformItemSizes(true);
        setSpacing(0);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setItemDelegate(new DelegadoTarjeta(lista->modeloBase(), this));
    }

    QList<QRect> rectsAcciones(int fila) const override {
        const QModelIndex indice = model()->index(fila, 0);
        return geometriaDe(visualRect(indice), indice, lista()->modeloBase()).acciones;
    }

    QRect rectCasilla(int fila) const override {
        const ModeloListaBase* base = lista()->modeloBase();
        const int columna = base->columnaCasilla();
        if (columna < 0 || base->dibujo().tarjetaPropia) return {};
        if (!marcadaEn(model()->index(fila, columna))) return {};
        const QModelIndex indice = model()->index(fila, 0);
        const GeometriaTarjeta g = geometriaDe(visualRect(indice), indice, base);
        if (columna == 0) return cajaCasilla(g.encabezado);
        if (columna - 1 >= g.valores.size()) return {};
        return cajaCasilla(g.valores[columna - 1]);
    }

    int altoTarjeta() const {
        if (!model() || model()->rowCount() == 0) return 0;
        QStyleOptionViewItem opcion;
        opcion.widget = this;
        return itemDelegate()->sizeHint(opcion, model()->index(0, 0)).height();
    }

protected:
    void resizeEvent(QResizeEvent* evento) override {
        QListView::resizeEvent(evento);
        // The height of the cards follows the width (the actions may wrap).
        const int alto = altoTarjeta();
        if (alto != _altoDispuesto) scheduleDelayedItemsLayout();
    }

    void doItemsLayout() override {
        _altoDispuesto = altoTarjeta();
        VistaLista<QListView>::doItemsLayout();
    }

private:
    int _altoDispuesto = -1;
};

}  // namespace

// --- ListaResponsivaBase ---

ListaResponsivaBase::ListaResponsivaBase(ModeloListaBase* modelo, bool tocable, qreal anchoMinimo, QWidget* padre)
    : QWidget(padre), _modelo(modelo), _filtro(new FiltroLista(this)), _tocable(tocable), _anchoMinimo(anchoMinimo) {
    _modelo->setParent(this);
    _filtro->setSourceModel(_modelo);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    _marcoTabla = new Tarjeta(kRadio, sombraDeElevacion(1), 0, this);
    _marcoTabla->setObjectName(QStringLiteral("formaTabla"));
    _tabla = new VistaTabla(this, _marcoTabla);
    _marcoTabla->layout()->addWidget(_tabla);
    _tabla->setModel(_filtro);

    _tarjetas = new VistaTarjetas(this);
    _tarjetas->setParent(this);
    _tarjetas->setModel(_filtro);
    QItemSelectionModel* propia = _tarjetas->selectionModel();
    _tarjetas->setSelectionModel(_tabla->selectionModel());
    delete propia;
    _tarjetas->hide();

    // Each turn of a delivery keeps the rows in sight where they are.
    connect(_modelo, &ModeloListaBase::entregaPorAplicar, this, [this] { _anclaEntrega = capturarAncla(); });
    connect(_modelo, &ModeloListaBase::entregaAplicada, this, [this] {
        const Ancla ancla = std::exchange(_anclaEntrega, {});
        restaurarAncla(ancla);
        updateGeometry();
    });
    connect(_modelo, &ModeloListaBase::entregaTerminada, this, &ListaResponsivaBase::filasTomadas);
    connect(_filtro, &QAbstractItemModel::rowsInserted, this, &ListaResponsivaBase::alCambiarFilas);
    connect(_filtro, &QAbstractItemModel::rowsRemoved, this, &ListaResponsivaBase::alCambiarFilas);
    connect(_filtro, &QAbstractItemModel::modelReset, this, &ListaResponsivaBase::alCambiarFilas);
}

ListaResponsivaBase::~ListaResponsivaBase() = default;

QAbstractItemView* ListaResponsivaBase::vista() const {
    return _forma == Forma::tabla ? static_cast<QAbstractItemView*>(_tabla) : _tarjetas;
}
QTableView* ListaResponsivaBase::vistaTabla() const { return _tabla; }
QListView* ListaResponsivaBase::vistaTarjetas() const { return _tarjetas; }
QItemSelectionModel* ListaResponsivaBase::seleccion() const { return _tabla->selectionModel(); }

void ListaResponsivaBase::alCambiarFilas() { updateGeometry(); }

QSize ListaResponsivaBase::sizeHint() const {
    const int ancho = static_cast<int>(_anchoMinimo) - (_forma == Forma::tarjetas ? 1 : 0);
    return QSize(ancho, altoParaFilas(qMin(_filtro->rowCount(), kFilasSugeridas)));
}

int ListaResponsivaBase::altoParaFilas(int filas) const {
    if (_forma == Forma::tarjetas) return filas * static_cast<VistaTarjetas*>(_tarjetas)->altoTarjeta();
    const MargenSombra m = margenDeSombra(sombraDeElevacion(1));
    const int barra = _tabla->horizontalScrollBar()->isVisible() ? _tabla->horizontalScrollBar()->height() : 0;
    return m.arriba + m.abajo + static_cast<VistaTabla*>(_tabla)->altoPara(filas) + barra;
}

QSize ListaResponsivaBase::minimumSizeHint() const { return QSize(0, 0); }

void ListaResponsivaBase::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _marcoTabla->setGeometry(rect());
    _tarjetas->setGeometry(rect());
    const Forma forma = width() >= _anchoMinimo ? Forma::tabla : Forma::tarjetas;
    if (!_formaDecidida || forma != _forma) cambiarForma(forma);
}

void ListaResponsivaBase::cambiarForma(Forma forma) {
    QAbstractItemView* antes = vista();
    const bool teniaFoco = antes->hasFocus();
    const bool desplazada = antes->verticalScrollBar()->value() > 0;
    const QPersistentModelIndex arriba = antes->indexAt(QPoint(1, 1));
    _formaDecidida = true;
    _forma = forma;
    QWidget* mostrar = forma == Forma::tabla ? static_cast<QWidget*>(_marcoTabla) : _tarjetas;
    QWidget* ocultar = forma == Forma::tabla ? static_cast<QWidget*>(_tarjetas) : _marcoTabla;
    mostrar->show();
    ocultar->hide();
    QAbstractItemView* ahora = vista();
    if (ahora != antes) {
        if (forma == Forma::tabla) static_cast<VistaTabla*>(_tabla)->disponerYa();
        else static_cast<VistaTarjetas*>(_tarjetas)->disponerYa();
        if (desplazada && arriba.isValid()) ahora->scrollTo(_filtro->index(arriba.row(), 0), QAbstractItemView::PositionAtTop);
        else if (ahora->currentIndex().isValid()) ahora->scrollTo(ahora->currentIndex());
        if (teniaFoco) {
            const bool anillo = dynamic_cast<EstadoVista*>(antes)->anilloFoco();
            ahora->setFocus();
            dynamic_cast<EstadoVista*>(ahora)->establecerAnilloFoco(anillo);
        }
    }
    updateGeometry();
    emit formaCambiada(forma);
}

void ListaResponsivaBase::filtrar(const QString& texto) {
    conservandoActual([&] { _filtro->establecerFiltro(texto); });
}

void ListaResponsivaBase::establecerCriterioFilas(FiltroLista::Criterio criterio) {
    conservandoActual([&] { _filtro->establecerCriterio(std::move(criterio)); });
}

void ListaResponsivaBase::reaplicarCriterio() {
    conservandoActual([&] { _filtro->reaplicarCriterio(); });
}

void ListaResponsivaBase::conservandoActual(const std::function<void()>& cambio) {
    const QString clave = claveActual();
    cambio();
    if (!clave.isEmpty()) seleccionarClave(clave);
    updateGeometry();
}

QString ListaResponsivaBase::claveActual() const {
    const QModelIndex actual = seleccion()->currentIndex();
    return actual.isValid() ? actual.data(rol::clave).toString() : QString();
}

bool ListaResponsivaBase::seleccionarClave(const QString& clave) {
    const int filaModelo = _modelo->filaDeClave(clave);
    if (filaModelo < 0) return false;
    const QModelIndex indice = _filtro->mapFromSource(_modelo->index(filaModelo, 0));
    if (!indice.isValid()) return false;
    seleccion()->setCurrentIndex(indice, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vista()->scrollTo(indice);
    return true;
}

void ListaResponsivaBase::mostrarEnPagina(const QAbstractItemView* vista, const QModelIndex& indice) {
    if (!_altoDeTodas || vista != this->vista() || !indice.isValid()) return;
    QScrollArea* pagina = nullptr;
    for (QWidget* w = parentWidget(); w && !pagina; w = w->parentWidget()) pagina = qobject_cast<QScrollArea*>(w);
    if (!pagina || !pagina->widget() || !pagina->widget()->isAncestorOf(this)) return;
    const QRect fila = vista->visualRect(indice);
    if (!fila.isValid()) return;
    const QPoint centro = vista->viewport()->mapTo(pagina->widget(), fila.center());
    pagina->ensureVisible(centro.x(), centro.y(), 0, fila.height() / 2 + 1);
}

void ListaResponsivaBase::tocarMostrada(int filaMostrada) {
    const QModelIndex fuente = _filtro->mapToSource(_filtro->index(filaMostrada, 0));
    if (fuente.isValid()) tocarFila(fuente.row());
}

QRect ListaResponsivaBase::casillaMostrada(int filaMostrada) const {
    const auto* estado = dynamic_cast<const EstadoVista*>(vista());
    return estado ? estado->rectCasilla(filaMostrada) : QRect();
}

void ListaResponsivaBase::marcarMostrada(int filaMostrada) {
    const int columna = _modelo->columnaCasilla();
    if (columna < 0) return;
    const QModelIndex indice = _filtro->index(filaMostrada, columna);
    const QVariant estado = indice.data(Qt::CheckStateRole);
    if (!estado.isValid()) return;
    _filtro->setData(indice, estado.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void ListaResponsivaBase::pulsarAccion(int filaMostrada, int accion) {
    if (_forma == Forma::tarjetas && _modelo->dibujo().accionesEnMenu) {
        // The card's one button opens the row's actions below it.
        const QRect boton = static_cast<VistaTarjetas*>(_tarjetas)->rectsAcciones(filaMostrada).value(0);
        abrirMenuAcciones(_tarjetas, filaMostrada, _tarjetas->viewport()->mapToGlobal(boton.bottomLeft()));
        return;
    }
    const QList<AccionFila> acciones = accionesDe(_filtro->index(filaMostrada, _filtro->columnCount() - 1));
    if (accion < 0 || accion >= acciones.size() || !acciones[accion].alPulsar || !acciones[accion].habilitada) return;
    // After the event: the action may replace or remove the list.
    QTimer::singleShot(0, this, acciones[accion].alPulsar);
}

void ListaResponsivaBase::abrirMenuAcciones(QAbstractItemView* vista, int filaMostrada, const QPoint& global) {
    if (_modelo->columnaAcciones() < 0) return;
    const QList<AccionFila> acciones = accionesDe(_filtro->index(filaMostrada, _filtro->columnCount() - 1));
    if (acciones.isEmpty()) return;
    auto* menu = new QMenu(vista);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const AccionFila& a : acciones) {
        QAction* accion = menu->addAction(a.icono, a.texto.isEmpty() ? a.ayuda : a.texto);
        accion->setEnabled(a.habilitada);
        if (a.alPulsar && a.habilitada) connect(accion, &QAction::triggered, this, [this, f = a.alPulsar] { QTimer::singleShot(0, this, f); });
    }
    menu->popup(global);
}

ListaResponsivaBase::Ancla ListaResponsivaBase::capturarAncla() const {
    Ancla ancla;
    QAbstractItemView* v = vista();
    if (v->verticalScrollBar()->value() == 0) return ancla;  // at the top it stays at the top
    const int alto = v->viewport()->height();
    for (int y = 0; y < alto;) {
        const QModelIndex indice = v->indexAt(QPoint(1, y));
        if (!indice.isValid()) break;
        const QRect r = v->visualRect(indice);
        ancla.filas.emplace_back(indice);
        ancla.alturas.push_back(r.top());
        y = r.bottom() + 1;
    }
    return ancla;
}

void ListaResponsivaBase::restaurarAncla(const Ancla& ancla) {
    if (ancla.filas.empty()) return;
    if (_forma == Forma::tabla) static_cast<VistaTabla*>(_tabla)->disponerYa();
    else static_cast<VistaTarjetas*>(_tarjetas)->disponerYa();
    QAbstractItemView* v = vista();
    for (std::size_t i = 0; i < ancla.filas.size(); ++i) {
        if (!ancla.filas[i].isValid()) continue;
        const int y = v->visualRect(ancla.filas[i]).top();
        QScrollBar* barra = v->verticalScrollBar();
        barra->setValue(barra->value() + y - ancla.alturas[i]);
        return;
    }
}

void ajustarAltoAFilas(ListaResponsivaBase* lista, int altoMaximo) {
    lista->setFixedHeight(qMin(altoMaximo, lista->sizeHint().height()));
}

namespace {

// Measures its list again (with `ajustar`) after the event that changed it (not from inside the
// list's own resize: its views are placed after a change of form).
class VigiaAltoFilas : public QObject {
public:
    VigiaAltoFilas(ListaResponsivaBase* lista, std::function<void(ListaResponsivaBase*)> ajustar)
        : QObject(lista), _lista(lista), _ajustar(std::move(ajustar)) {
        _ajustar(lista);
        lista->installEventFilter(this);
        connect(lista, &ListaResponsivaBase::formaCambiada, this, &VigiaAltoFilas::ajustarDespues);
        QAbstractItemModel* modelo = lista->filasMostradas();
        for (auto senal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
            connect(modelo, senal, this, &VigiaAltoFilas::ajustarDespues);
        }
        connect(modelo, &QAbstractItemModel::modelReset, this, &VigiaAltoFilas::ajustarDespues);
        connect(modelo, &QAbstractItemModel::layoutChanged, this, &VigiaAltoFilas::ajustarDespues);
    }

    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (objeto == _lista && evento->type() == QEvent::Resize) {
            const auto* cambio = static_cast<QResizeEvent*>(evento);
            if (cambio->size().width() != cambio->oldSize().width()) ajustarDespues();
        }
        return QObject::eventFilter(objeto, evento);
    }

private:
    void ajustarDespues() {
        QTimer::singleShot(0, this, [this] { _ajustar(_lista); });
    }

    ListaResponsivaBase* _lista;
    std::function<void(ListaResponsivaBase*)> _ajustar;
};

}  // namespace

void mantenerAltoDeFilas(ListaResponsivaBase* lista, int altoMaximo) {
    new VigiaAltoFilas(lista, [altoMaximo](ListaResponsivaBase* l) { ajustarAltoAFilas(l, altoMaximo); });
}

void mantenerAltoDeTodasLasFilas(ListaResponsivaBase* lista) {
    // The page scrolls: the views' own bars never show, not even for the turn before a new height.
    lista->vistaTabla()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista->vistaTarjetas()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista->_altoDeTodas = true;
    new VigiaAltoFilas(lista, [](ListaResponsivaBase* l) {
        l->setFixedHeight(qMin(l->altoParaFilas(l->filasMostradas()->rowCount()), QWIDGETSIZE_MAX));
    });
}

}  // namespace korvan
