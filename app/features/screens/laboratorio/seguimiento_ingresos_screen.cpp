/*
 * Shows the admission-request follow-up list as a tree view in which one delegate paints every
 * row, so that a request and its child rows look like one card. SeguimientoIngresosScreen refills
 * ModeloSeguimientoIngresos from the request, item and user holders on each of their changes. It
 * then picks a page from a stack: loading, empty or list. The view turns clicks and Enter, Return
 * or Space into opening or closing a request card, or into a signal that opens the reception of
 * one item or of a whole mass request. The delegate's sizeHint, its painting and the view's hit
 * test all use the same height constants and the same rectBoton, so a tap lands where the button
 * is drawn.
 */
#include "screens/laboratorio/seguimiento_ingresos_screen.h"

#include "models/cliente_equipo_laboratorio.h"
#include "navegador.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/laboratorio/contexto_recepcion.h"
#include "screens/laboratorio/recepcion_masiva_equipo_screen.h"
#include "screens/laboratorio/recibir_equipo_screen.h"
#include "screens/laboratorio/reglas_recepcion.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace {

namespace rr = reglas_recepcion;
using TipoFila = ModeloSeguimientoIngresos::TipoFila;

// Tag passed both to the background loads and to the diagnostic log lines of this screen.
const QString kEtiquetaSeguimiento = QStringLiteral("SEGUIMIENTO INGRESOS: ");
const QColor kBorde(0xE0E0E0);
constexpr int kMargen = 16;      // from the view's sides to the card
constexpr int kInterior = 16;    // from the card's sides to its content
constexpr int kRadio = 12;
// Row heights chosen per row type in sizeHint; kAltoEquipo also places an item's button at the
// bottom of its framed block.
constexpr int kAltoSolicitud = 84;
constexpr int kAltoInformacion = 108;
constexpr int kAltoSinEquipos = 40;
constexpr int kAltoMasiva = 68;
constexpr int kAltoEquipo = 182;
constexpr int kAltoBoton = 44;
// Added only to the last child of a request, so that the rounded bottom of the card has room below
// the content.
constexpr int kCierre = 12;  // below the last child, where the card closes

// The state pill: the text in the colour on the colour at 10 %, bordered at 35 %; its width.
int pintarEstadoChip(QPainter& p, const QRect& caja, const QString& texto, const QColor& color, bool derecha) {
    // The pill never grows wider than the box it is given, and it is centred vertically inside it.
    const QFont f = fuenteChip();
    const QSize natural = tamanoChip(texto, f);
    const int ancho = qMin(caja.width(), natural.width());
    // QRect::right() is left + width - 1, hence the +1 when aligning right. For example, a box at
    // 0 with width 180 has right() 179; a pill 80 wide then starts at 100 and ends at 179.
    const int x = derecha ? caja.right() - ancho + 1 : caja.left();
    const QRectF pildora(x, caja.top() + (caja.height() - natural.height()) / 2.0, ancho, natural.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(conOpacidad(color, 0.35), 1));
    p.setBrush(conOpacidad(color, 0.10));
    // The half-pixel inset puts the 1-px pen on pixel centres, and a radius of half the height
    // gives fully round ends.
    p.drawRoundedRect(pildora.adjusted(0.5, 0.5, -0.5, -0.5), pildora.height() / 2, pildora.height() / 2);
    p.restore();
    // The text is inset 10 px on each side inside the pill.
    pintarLinea(p, pildora.toRect().adjusted(10, 0, -10, 0), texto, f, color, Qt::AlignCenter);
    return ancho;
}

// Orange with white ink when enabled and the disabled colours otherwise; focus adds a dotted inner
// outline.
void pintarBoton(QPainter& p, const QRect& caja, const QString& texto, bool habilitado, bool foco) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fondo = habilitado ? QColor(colores::naranjaPrimario) : QColor(colores::fondoDeshabilitado);
    const QColor tinta = habilitado ? QColor(Qt::white) : QColor(colores::grisDeshabilitado);
    p.setPen(Qt::NoPen);
    p.setBrush(fondo);
    p.drawRoundedRect(QRectF(caja), 10, 10);
    if (foco) {
        p.setPen(QPen(QColor(colores::azulOscuro), 2, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(caja).adjusted(2, 2, -2, -2), 8, 8);
    }
    const QFont f = fuente(15, QFont::DemiBold);
    const int anchoTexto = QFontMetrics(f).horizontalAdvance(texto);
    // The 20-px icon plus an 8-px gap (28 px) is centred together with the text. For example, text
    // 100 px wide gives a 128-px group that starts 64 px left of the centre.
    const int x = caja.center().x() - (anchoTexto + 28) / 2;
    p.drawPixmap(x, caja.center().y() - 10, pixmapTenido(icono(Icono::cajas), 20, tinta, p.device()->devicePixelRatioF()));
    // The painter state is restored before the text is drawn, and the text starts 28 px after the
    // icon.
    p.restore();
    pintarLinea(p, QRect(x + 28, caja.top(), anchoTexto + 2, caja.height()), texto, f, tinta);
}

// The white body of a card under its header: its sides, and the rounded bottom at the last row.
void pintarCuerpoTarjeta(QPainter& p, const QRect& fila, bool ultima) {
    // Inset by kMargen on each side, and the last row's body ends 4 px above the row's bottom.
    const QRectF c(fila.left() + kMargen + 0.5, fila.top(), fila.width() - 2 * kMargen - 1, fila.height() - (ultima ? 4 : 0));
    QPainterPath borde;
    borde.moveTo(c.left(), c.top());
    // The last child closes the card: down the left side, a curved corner, the bottom edge, a
    // curved corner, then up the right side.
    if (ultima) {
        borde.lineTo(c.left(), c.bottom() - kRadio);
        borde.quadTo(c.left(), c.bottom(), c.left() + kRadio, c.bottom());
        borde.lineTo(c.right() - kRadio, c.bottom());
        borde.quadTo(c.right(), c.bottom(), c.right(), c.bottom() - kRadio);
    } else {
        // Other rows draw only the two sides, each one pixel past the bottom so it meets the next
        // row's sides without a gap; moveTo skips the bottom edge.
        borde.lineTo(c.left(), c.bottom() + 1);
        borde.moveTo(c.right(), c.bottom() + 1);
    }
    // No top edge is drawn, so the body joins the header card or the row above it.
    borde.lineTo(c.right(), c.top());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (ultima) {
        // Only the rounded last row needs a path fill; other rows fill a plain rectangle that
        // includes the same extra pixel as the sides.
        QPainterPath relleno = borde;
        relleno.closeSubpath();
        p.fillPath(relleno, Qt::white);
    } else {
        p.fillRect(c.adjusted(0, 0, 0, 1), Qt::white);
    }
    p.setPen(QPen(kBorde, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(borde);
    p.restore();
}

// Paints and sizes every kind of row; it keeps the view in order to ask whether a request is
// expanded, which decides the shape of the header card.
class DelegadoSeguimiento : public QStyledItemDelegate {
public:
    explicit DelegadoSeguimiento(VistaSeguimientoIngresos* vista) : QStyledItemDelegate(vista), _vista(vista) {}

    static bool ultimoHijo(const QModelIndex& i) {
        // Top-level requests have an invalid parent, so only child rows can count as last; that
        // row gets kCierre and paints the card's bottom.
        return i.parent().isValid() && i.row() == i.model()->rowCount(i.parent()) - 1;
    }

    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& i) const override {
        const auto tipo = static_cast<TipoFila>(i.data(ModeloSeguimientoIngresos::kRolTipo).toInt());
        int alto = 0;
        switch (tipo) {
            case TipoFila::solicitud: alto = kAltoSolicitud; break;
            case TipoFila::informacion: alto = kAltoInformacion; break;
            case TipoFila::sinEquipos: alto = kAltoSinEquipos; break;
            case TipoFila::recibirMasiva: alto = kAltoMasiva; break;
            case TipoFila::equipo:
                // An item with a button: 182 + 44 + 12 = 238 px, or 250 px when it is also the
                // last child.
                alto = kAltoEquipo + (i.data(ModeloSeguimientoIngresos::kRolBoton).toBool() ? kAltoBoton + 12 : 0);
                break;
        }
        if (ultimoHijo(i)) alto += kCierre;
        return QSize(opcion.rect.width(), alto);
    }

    // Where the button of a row lies inside the row's rectangle `fila`.
    static QRect rectBoton(TipoFila tipo, const QRect& fila) {
        const int x = fila.left() + kMargen + kInterior;
        const int ancho = fila.width() - 2 * (kMargen + kInterior);
        // The mass-reception button sits 12 px below the row top and spans the full content width.
        if (tipo == TipoFila::recibirMasiva) return QRect(x, fila.top() + 12, ancho, kAltoBoton);
        // Inside the item's framed block, inset 12 px on each side. The block starts at top + 6
        // and its text part is kAltoEquipo - 12 = 170 px tall, so the button begins right under
        // that text.
        if (tipo == TipoFila::equipo) return QRect(x + 12, fila.top() + 6 + kAltoEquipo - 12, ancho - 24, kAltoBoton);
        // Other row types have no button; an empty rectangle contains no point.
        return {};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& i) const override {
        const auto* modelo = qobject_cast<const ModeloSeguimientoIngresos*>(i.model());
        const SolicitudSeguimiento* s = modelo ? modelo->solicitudDe(i) : nullptr;
        // A row for which the model gives no request paints nothing.
        if (!s) return;
        const QRect fila = opcion.rect;
        const bool foco = opcion.state.testFlag(QStyle::State_HasFocus);
        const TipoFila tipo = modelo->tipoDe(i);
        if (tipo == TipoFila::solicitud) {
            // The view's expanded state chooses between an open header (flat bottom) and a closed
            // one (fully rounded), and flips the chevron.
            pintarSolicitud(*p, fila, *s, _vista->isExpanded(i), foco);
            return;
        }
        pintarCuerpoTarjeta(*p, fila, ultimoHijo(i));
        const int x = fila.left() + kMargen + kInterior;
        const int ancho = fila.width() - 2 * (kMargen + kInterior);
        const QColor gris(colores::grisTextoOscuro);
        const QColor principal(colores::textoPrincipal);
        // Rows use textos[0] as their single line or heading; an information row draws the
        // remaining entries as extra lines.
        const QStringList textos = modelo->textos(i);
        switch (tipo) {
            case TipoFila::informacion: {
                // A one-pixel rule separates the information block from the request header above
                // it.
                p->fillRect(QRect(x, fila.top(), ancho, 1), kBorde);
                pintarLinea(*p, QRect(x, fila.top() + 10, ancho, 22), textos[0], fuente(14, QFont::Bold), QColor(colores::azulOscuro));
                for (int k = 1; k < textos.size(); ++k) {
                    // The heading is at 10 px and the k-th line at 14 + 20k, so the first extra
                    // line starts 34 px below the row top.
                    pintarLinea(*p, QRect(x, fila.top() + 14 + 20 * k, ancho, 20), textos[k], fuente(13), principal);
                }
                break;
            }
            case TipoFila::sinEquipos:
                pintarLinea(*p, QRect(x, fila.top(), ancho, kAltoSinEquipos), textos[0], fuente(13), gris);
                break;
            case TipoFila::recibirMasiva:
                // Always painted as enabled; pulsar still checks the enabled role before reporting
                // a press.
                pintarBoton(*p, rectBoton(tipo, fila), textos[0], true, foco);
                break;
            case TipoFila::equipo:
                // Whether the item has a button, and whether that button is enabled, come from the
                // model's roles.
                pintarEquipo(*p, fila, *modelo->equipoDe(i), i.data(ModeloSeguimientoIngresos::kRolBoton).toBool(),
                             i.data(ModeloSeguimientoIngresos::kRolBotonHabilitado).toBool(), foco);
                break;
            case TipoFila::solicitud: break;
        }
    }

private:
    void pintarSolicitud(QPainter& p, const QRect& fila, const SolicitudSeguimiento& s, bool abierta, bool foco) const {
        // Starting the card 8.5 px below the row leaves a gap above each request card and puts the
        // 1-px border on pixel centres.
        const QRectF c(fila.left() + kMargen + 0.5, fila.top() + 8.5, fila.width() - 2 * kMargen - 1, fila.height() - 9);
        QPainterPath borde;
        if (abierta) {
            // When open, only the top corners are rounded, and the sides run one pixel past the
            // bottom to meet the body rows below.
            borde.moveTo(c.left(), c.bottom() + 1);
            borde.lineTo(c.left(), c.top() + kRadio);
            borde.quadTo(c.left(), c.top(), c.left() + kRadio, c.top());
            borde.lineTo(c.right() - kRadio, c.top());
            borde.quadTo(c.right(), c.top(), c.right(), c.top() + kRadio);
            borde.lineTo(c.right(), c.bottom() + 1);
        } else {
            borde.addRoundedRect(c, kRadio, kRadio);
        }
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath relleno = borde;
        relleno.closeSubpath();
        p.fillPath(relleno, Qt::white);
        // Focus is shown as a 2-px orange border instead of the 1-px grey one.
        p.setPen(QPen(foco ? QColor(colores::naranjaPrimario) : kBorde, foco ? 2 : 1));
        p.drawPath(borde);
        p.restore();
        // The consolidated state's colour tints both the round badge and the state pill.
        const QColor color = rr::colorEstado(s.estadoConsolidado);
        const QRectF circulo(c.left() + kInterior, c.center().y() - 20, 40, 40);
        pintarInsignia(p, circulo, conOpacidad(color, 0.10), color, icono(Icono::cajas));
        const int flecha = 20;
        // A 180-px zone for the pill, right-aligned just left of the 20-px chevron with an 8-px
        // gap.
        const QRect zonaChip(static_cast<int>(c.right()) - kInterior - flecha - 8 - 180, static_cast<int>(c.top()),
                             180, static_cast<int>(c.height()));
        const int anchoChip = pintarEstadoChip(p, zonaChip, s.estadoConsolidado, color, true);
        const int x = static_cast<int>(circulo.right()) + 12;
        // The title and subtitle end 8 px before the pill's actual left edge, so a short pill
        // leaves more room for text.
        const int ancho = zonaChip.right() - anchoChip - 8 - x;
        pintarLinea(p, QRect(x, static_cast<int>(c.top()) + 12, ancho, 24), s.consecutivo, fuente(16, QFont::Bold),
                    QColor(colores::textoPrincipal));
        pintarLinea(p, QRect(x, static_cast<int>(c.top()) + 38, ancho, 20),
                    s.tipoSolicitud + QStringLiteral(" • ") + QString::number(s.cantidadEquipos) + QStringLiteral(" equipos"),
                    fuente(13), QColor(colores::grisTextoOscuro));
        QPixmap chevron = pixmapTenido(icono(Icono::expandir), flecha, QColor(colores::grisTextoOscuro), p.device()->devicePixelRatioF());
        // Open cards show the expand icon rotated 180°.
        if (abierta) chevron = chevron.transformed(QTransform().rotate(180));
        p.drawPixmap(static_cast<int>(c.right()) - kInterior - flecha, static_cast<int>(c.center().y()) - flecha / 2, chevron);
    }

    static void pintarEquipo(QPainter& p, const QRect& fila, const EquipoSeguimiento& e, bool conBoton, bool habilitado,
                             bool foco) {
        // The framed block is 170 px tall, or 226 px when it also holds the button.
        const QRect bloque(fila.left() + kMargen + kInterior, fila.top() + 6, fila.width() - 2 * (kMargen + kInterior),
                           kAltoEquipo - 12 + (conBoton ? kAltoBoton + 12 : 0));
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kBorde, 1));
        p.setBrush(QColor(0xFAFAFA));
        p.drawRoundedRect(QRectF(bloque).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.restore();
        const QColor gris(colores::grisTextoOscuro);
        const QColor principal(colores::textoPrincipal);
        const qreal proporcion = p.device()->devicePixelRatioF();
        p.drawPixmap(bloque.left() + 12, bloque.top() + 12, pixmapTenido(icono(Icono::instrumento), 24, QColor(colores::azulOscuro), proporcion));
        const QRect zonaChip(bloque.right() - 12 - 180, bloque.top() + 10, 180, 26);
        const int anchoChip = pintarEstadoChip(p, zonaChip, e.estado, rr::colorEstado(e.estado), true);
        // The text column starts 48 px in, after the 24-px instrument icon placed at 12 px.
        const int x = bloque.left() + 48;
        const int ancho = zonaChip.right() - anchoChip - 8 - x;
        pintarLinea(p, QRect(x, bloque.top() + 8, ancho, 22), e.consecutivo, fuente(15, QFont::Bold), principal);
        pintarLinea(p, QRect(x, bloque.top() + 30, ancho, 18), rr::oTexto(e.cliente, QStringLiteral("Sin empresa")), fuente(13), principal);
        pintarLinea(p, QRect(x, bloque.top() + 48, ancho, 18),
                    QStringLiteral("NIT: ") + rr::oTexto(e.nit, QStringLiteral("No registrado")), fuente(13), gris);
        pintarLinea(p, QRect(x, bloque.top() + 66, ancho, 18), rr::oTexto(e.tipoEquipo, QStringLiteral("Equipo")), fuente(13), gris);
        const QString datos = QStringLiteral("Serial: ") + rr::oTexto(e.serial, QStringLiteral("No aplica")) +
                              QStringLiteral("    Serial interno: ") + rr::oTexto(e.serialInterno, QStringLiteral("No aplica")) +
                              QStringLiteral("    Marca: ") + rr::oTexto(e.marca, QStringLiteral("-")) + QStringLiteral("    Modelo: ") +
                              rr::oTexto(e.modelo, QStringLiteral("-"));
        const QFont fDatos = fuente(13);
        // The serial, brand and model line is split by partirTexto at the block's inner width with
        // a limit of 2, drawn 18 px apart starting at 92 px.
        const QStringList lineas = partirTexto(datos, fDatos, bloque.width() - 24, 2);
        for (int k = 0; k < lineas.size(); ++k) {
            pintarLinea(p, QRect(bloque.left() + 12, bloque.top() + 92 + 18 * k, bloque.width() - 24, 18), lineas[k], fDatos, principal);
        }
        const QString etiqueta = QStringLiteral("Recepción: ");
        const QFont fEtiqueta = fuente(13, QFont::DemiBold);
        const int anchoEtiqueta = QFontMetrics(fEtiqueta).horizontalAdvance(etiqueta);
        const int yRecepcion = bloque.top() + 132;
        pintarLinea(p, QRect(bloque.left() + 12, yRecepcion, anchoEtiqueta + 2, 26), etiqueta, fEtiqueta, principal);
        // The reception pill is left-aligned just after its label, unlike the right-aligned state
        // pill.
        pintarEstadoChip(p, QRect(bloque.left() + 14 + anchoEtiqueta, yRecepcion, bloque.width() - anchoEtiqueta - 40, 26),
                         e.estadoRecepcion, rr::colorRecepcion(e.estadoRecepcion), false);
        // Uses the same rectBoton as VistaSeguimientoIngresos::rectBoton, so a tap is tested
        // against exactly the painted rectangle.
        if (conBoton) pintarBoton(p, rectBoton(TipoFila::equipo, fila), QStringLiteral("Recibir equipo"), habilitado, foco);
    }

    VistaSeguimientoIngresos* _vista;
};

}  // namespace

// --- VistaSeguimientoIngresos ---

VistaSeguimientoIngresos::VistaSeguimientoIngresos(ModeloSeguimientoIngresos* modelo, QWidget* padre)
    : QTreeView(padre), _modelo(modelo) {
    setObjectName(QStringLiteral("vistaSeguimientoIngresos"));
    setModel(modelo);
    // The delegate is parented to the view and so lives as long as it does.
    setItemDelegate(new DelegadoSeguimiento(this));
    setHeaderHidden(true);
    // Without indentation, children span the same width as their request and read as the body of
    // its card.
    setIndentation(0);
    setRootIsDecorated(false);
    // Expanding through the tree's own interaction is off; requests open and close only through
    // pulsar.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // Row heights vary per row, as sizeHint gives them.
    setUniformRowHeights(false);
    // Nothing is selected; the current index only drives keyboard focus and the focus outlines.
    setSelectionMode(QAbstractItemView::NoSelection);
    // The rows are tall, so scrolling goes by pixel rather than by row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Base, QColor(colores::fondoPantalla));
    setPalette(paleta);
}

QRect VistaSeguimientoIngresos::rectBoton(const QModelIndex& indice) const {
    // Empty when the row has no button, and, through the next check, when the row is not laid out.
    if (!indice.isValid() || !indice.data(ModeloSeguimientoIngresos::kRolBoton).toBool()) return {};
    const QRect fila = visualRect(indice);
    if (!fila.isValid()) return {};
    // The row is rebuilt at x = 0 with the viewport's full width, the same span the delegate
    // paints into because there is no indentation.
    return DelegadoSeguimiento::rectBoton(_modelo->tipoDe(indice), QRect(0, fila.top(), viewport()->width(), fila.height()));
}

void VistaSeguimientoIngresos::pulsar(const QModelIndex& indice, std::optional<QPoint> punto) {
    if (!indice.isValid()) return;
    const TipoFila tipo = _modelo->tipoDe(indice);
    if (tipo == TipoFila::solicitud) {
        // A request row toggles whatever the tap position, and never emits a signal.
        setExpanded(indice, !isExpanded(indice));
        return;
    }
    if (!indice.data(ModeloSeguimientoIngresos::kRolBoton).toBool()) return;
    // A mouse tap must fall inside the button; keyboard activation passes no point and skips this
    // test.
    if (punto && !rectBoton(indice).contains(*punto)) return;
    if (!indice.data(ModeloSeguimientoIngresos::kRolBotonHabilitado).toBool()) return;
    // Reported after the event: the receiver may open a page over this one.
    const QString clave = indice.data(ModeloSeguimientoIngresos::kRolClave).toString();
    const bool masiva = tipo == TipoFila::recibirMasiva;
    // The key is captured by value because the model may change before the next event-loop turn;
    // using `this` as context drops the call if the view is destroyed first.
    QTimer::singleShot(0, this, [this, clave, masiva] {
        if (masiva) {
            emit recibirEquiposPulsado(clave);
        } else {
            emit recibirEquipoPulsado(clave);
        }
    });
}

void VistaSeguimientoIngresos::mousePressEvent(QMouseEvent* evento) { QTreeView::mousePressEvent(evento); }

void VistaSeguimientoIngresos::mouseDoubleClickEvent(QMouseEvent* evento) {
    // The second press of a double click counts as another tap.
    QTreeView::mousePressEvent(evento);
}

void VistaSeguimientoIngresos::mouseReleaseEvent(QMouseEvent* evento) {
    // The base handler runs first, so the current index is updated before pulsar.
    QTreeView::mouseReleaseEvent(evento);
    if (evento->button() != Qt::LeftButton) return;
    // The row and the button test both use the release position.
    pulsar(indexAt(evento->position().toPoint()), evento->position().toPoint());
}

void VistaSeguimientoIngresos::keyPressEvent(QKeyEvent* evento) {
    switch (evento->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Acts on the current row, whatever its type.
            pulsar(currentIndex(), std::nullopt);
            // Accepted so the key does not reach parent widgets.
            evento->accept();
            return;
        default: QTreeView::keyPressEvent(evento);
    }
}

// --- SeguimientoIngresosScreen ---

SeguimientoIngresosScreen::SeguimientoIngresosScreen(SolicitudIngresoProvider& solicitudes, EquipoEnServicioProvider& equipos,
                                                     UserProvider& usuarios, QWidget* padre)
    : QWidget(padre),
      _solicitudes(&solicitudes),
      _equipos(&equipos),
      _usuarios(&usuarios),
      _modelo(new ModeloSeguimientoIngresos(this)) {
    setObjectName(QStringLiteral("seguimientoIngresosScreen"));
    aplicarFondoPantalla(this);
    // The action is shown in the title bar built by paginasBajoBarra and reloads both holders.
    _actualizar = nuevaAccionActualizar(this, QStringLiteral("Actualizar"));
    connect(_actualizar, &QAction::triggered, this, &SeguimientoIngresosScreen::actualizar);
    _paginas = paginasBajoBarra(this, QStringLiteral("Recibir equipos"), {_actualizar});
    _cargando = paginaCargando();
    _cargando->setObjectName(QStringLiteral("cargandoSeguimiento"));
    _vacio = new EstadoVacio(icono(Icono::bandeja), QStringLiteral("No hay solicitudes de ingreso registradas."));
    _vacio->setObjectName(QStringLiteral("sinSolicitudes"));
    _lista = new QWidget;
    auto* columna = new QVBoxLayout(_lista);
    columna->setContentsMargins(0, 16, 0, 0);
    columna->setSpacing(4);
    auto* titulo = etiquetaTexto(QStringLiteral("Recepcion de Equipos al laboratorio"), fuente(20, QFont::Bold),
                                 QColor(colores::azulOscuro));
    titulo->setContentsMargins(kMargen, 0, kMargen, 0);
    titulo->setWordWrap(true);
    auto* linea = etiquetaTexto(QStringLiteral("Gestiona la recepción de los equipos y consulta el estado de cada ingreso."),
                                fuente(14), QColor(colores::grisTextoOscuro));
    linea->setContentsMargins(kMargen, 0, kMargen, 8);
    linea->setWordWrap(true);
    columna->addWidget(titulo);
    columna->addWidget(linea);
    _vista = new VistaSeguimientoIngresos(_modelo);
    // Stretch 1 gives the list all the height left under the title and subtitle.
    columna->addWidget(_vista, 1);
    _paginas->addWidget(_cargando);
    _paginas->addWidget(_vacio);
    // The three pages that mostrarContenido switches between.
    _paginas->addWidget(_lista);
    connect(_vista, &VistaSeguimientoIngresos::recibirEquipoPulsado, this, &SeguimientoIngresosScreen::recibirEquipo);
    connect(_vista, &VistaSeguimientoIngresos::recibirEquiposPulsado, this, &SeguimientoIngresosScreen::recibirEquipos);

    // Any change in requests, items or users rebuilds the model through alCambiar.
    connect(&solicitudes, &SolicitudIngresoProvider::cambiado, this, &SeguimientoIngresosScreen::alCambiar);
    connect(&equipos, &EquipoEnServicioProvider::cambiado, this, &SeguimientoIngresosScreen::alCambiar);
    connect(&usuarios, &UserProvider::cambiado, this, &SeguimientoIngresosScreen::alCambiar);
    // The first fill uses whatever the holders already hold.
    alCambiar();

    // Both loads start as soon as the current work ends, once the screen is shown; neither is
    // awaited (they run interleaved, and the list follows each).
    QTimer::singleShot(0, this, [this] {
        // Does nothing if sigueMostrada reports that the screen is no longer shown when the turn
        // comes.
        if (!sigueMostrada(this)) return;
        // The QPointer checks skip a holder that has already been destroyed.
        if (_solicitudes) {
            lanzarSinEsperar(_solicitudes.data(), [](Dueno<SolicitudIngresoProvider> yo) { return yo->cargarSolicitudes(); },
                             kEtiquetaSeguimiento);
        }
        if (_equipos) {
            lanzarSinEsperar(_equipos.data(), [](Dueno<EquipoEnServicioProvider> yo) { return yo->cargarEquipos(); },
                             kEtiquetaSeguimiento);
        }
    });
}

void SeguimientoIngresosScreen::alCambiar() {
    // Requests and items are both required; without a user holder there are no names and no
    // current user.
    if (!_solicitudes || !_equipos) return;
    QHash<QString, QString> nombres;
    const std::optional<UserModel> actual = _usuarios ? _usuarios->usuarioActual() : std::nullopt;
    if (_usuarios) {
        // QHash::insert replaces an existing key, so for duplicate ids the last user wins.
        for (const UserModel& u : _usuarios->usuarios()) nombres.insert(u.id, u.nombre);
    }
    _modelo->establecer(
        _solicitudes->solicitudes(), _equipos->equipos(), [&nombres](const QString& id) { return nombres.value(id); },
        rr::puedeRecibirEquipo(actual));
    mostrarContenido();
}

void SeguimientoIngresosScreen::mostrarContenido() {
    // Loading takes priority while the requests load, even if rows exist; the items holder's
    // loading is not checked. Otherwise an empty model shows the empty page.
    _contenido = _solicitudes && _solicitudes->cargando()  ? Contenido::cargando
                 : _modelo->rowCount() == 0 ? Contenido::vacio
                                            : Contenido::lista;
    _paginas->setCurrentWidget(_contenido == Contenido::cargando ? _cargando
                               : _contenido == Contenido::vacio  ? _vacio
                                                                 : _lista);
}

void SeguimientoIngresosScreen::actualizar() {
    lanzarAccion(
        this,
        [](Dueno<SeguimientoIngresosScreen> yo) -> QCoro::Task<> {
            // The holders are copied into QPointers inside the coroutine, so one destroyed during
            // an await is seen afterwards.
            const QPointer<SolicitudIngresoProvider> solicitudes = yo->_solicitudes;
            const QPointer<EquipoEnServicioProvider> equipos = yo->_equipos;
            if (!solicitudes || !equipos) co_return;
            auto carga = solicitudes->cargarSolicitudes();
            // A failed request load is not caught here, so it ends the task before the items
            // reload.
            co_await mostrada(yo, std::move(carga));
            if (!equipos) co_return;
            try {
                auto cargaEquipos = equipos->cargarEquipos();
                co_await mostrada(yo, std::move(cargaEquipos));
            } catch (const TareaAbandonada&) {
                // Abandonment is passed on untouched, so it is never logged as a failure.
                throw;
            } catch (...) {
                // The previous items stay on the screen.
                diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaSeguimiento,
                                      QStringLiteral("no se pudieron cargar los equipos: ") +
                                          diagnostico::textoDeExcepcion(std::current_exception()),
                                      {}, diagnostico::Nivel::error);
            }
        },
        kEtiquetaSeguimiento);
}

void SeguimientoIngresosScreen::recibirEquipo(const QString& equipoId) {
    RaizApp* raiz = RaizApp::de(this);
    Navegador* navegador = Navegador::de(this);
    // Only from the list on top: the second tap of a double tap opens no second page.
    if (!raiz || !navegador || navegador->currentWidget() != this || !_equipos) return;
    // A copy taken from the holder; the changes below never reach it.
    std::optional<EquipoEnServicioModel> equipo = _equipos->obtenerPorId(equipoId);
    if (!equipo) return;
    // The header names the client as the card does: the item's own, or its request's (memory
    // only, never stored).
    std::optional<SolicitudIngresoModel> solicitud;
    // The request is looked up only when the item has one.
    if (_solicitudes && equipo->solicitudId) solicitud = _solicitudes->obtenerPorId(*equipo->solicitudId);
    const ClienteEquipo cliente = clienteDeEquipo(*equipo, solicitud ? &*solicitud : nullptr);
    // Only non-empty values replace the item's own client name and NIT.
    if (!cliente.nombre.isEmpty()) equipo->cliente = cliente.nombre;
    if (!cliente.nit.isEmpty()) equipo->nit = cliente.nit;
    navegador->apilar(new RecibirEquipoScreen(std::move(*equipo), ContextoRecepcion::de(*raiz)));
}

void SeguimientoIngresosScreen::recibirEquipos(const QString& solicitudId) {
    RaizApp* raiz = RaizApp::de(this);
    Navegador* navegador = Navegador::de(this);
    // Same guard as recibirEquipo: only when this screen is on top of the navigator.
    if (!raiz || !navegador || navegador->currentWidget() != this || !_equipos || !_solicitudes) return;
    const std::optional<SolicitudIngresoModel> solicitud = _solicitudes->obtenerPorId(solicitudId);
    if (!solicitud) return;
    std::vector<EquipoEnServicioModel> suyos;
    for (const EquipoEnServicioModel& e : _equipos->equipos()) {
        // Items without a request never compare equal here, so they are left out.
        if (e.solicitudId == solicitudId) suyos.push_back(e);
    }
    // The new page gets the request as it is now and only the items listed under it.
    navegador->apilar(new RecepcionMasivaEquipoScreen(*solicitud, std::move(suyos), ContextoRecepcion::de(*raiz)));
}

}  // namespace korvan
