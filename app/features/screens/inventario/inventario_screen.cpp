/*
 * Shows the inventory hub: three painted cards, each opening one inventory screen by pushing it
 * onto the Navegador. TarjetaInventario paints its whole face itself and runs its action on a
 * left-button release inside it. InventarioScreen places the cards by hand inside `_zonaTarjetas`,
 * with no layout. At widths from kAnchoRejilla they form a grid of two columns; below that they
 * are stacked. disponer does this at construction and on each resize of the zone, and it also
 * fixes the zone's height, since no layout reports one.
 */
#include "screens/inventario/inventario_screen.h"

#include "navegador.h"
#include "providers/inventario_equipo_provider.h"
#include "providers/inventario_herramienta_provider.h"
#include "providers/inventario_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/inventario/inventario_equipos_screen.h"
#include "screens/inventario/inventario_herramientas_screen.h"
#include "screens/inventario/inventario_repuestos_screen.h"
#include "theme.h"
#include "widgets/barra_titulo.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace korvan {

TarjetaInventario::TarjetaInventario(Icono icono, const QString& titulo, const QString& descripcion,
                                     std::function<void()> accion, QWidget* padre)
    : QWidget(padre), _icono(icono), _titulo(titulo), _descripcion(descripcion), _accion(std::move(accion)) {
    setCursor(Qt::PointingHandCursor);
    // The title is only painted, so it is also given as the accessible name.
    setAccessibleName(titulo);
}

void TarjetaInventario::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 4-pixel inset leaves room for the shadow.
    const QRectF caja = QRectF(rect()).adjusted(4, 4, -4, -4);
    pintarCaja(p, caja, 16, Qt::white, sombraSuave());
    // 20 pixels of padding on the sides and top, and 16 at the bottom.
    const QRectF interior = caja.adjusted(20, 20, -20, -16);
    const QColor acento(colores::azulOscuro);
    // The icon on a tinted round tile.
    const QRectF baldosa(interior.topLeft(), QSizeF(48, 48));
    p.setPen(Qt::NoPen);
    p.setBrush(conOpacidad(acento, 0.08));
    p.drawRoundedRect(baldosa, 12, 12);
    // The 28-pixel icon is offset by 14, half its size, to centre it in the 48-pixel tile.
    p.drawPixmap(baldosa.center() - QPointF(14, 14), pixmapTenido(icono(_icono), 28, acento, devicePixelRatioF()));
    // Title and description.
    p.setPen(QColor(0x21, 0x21, 0x21));
    p.setFont(fuente(17, QFont::Bold));
    const QRectF zonaTitulo(interior.left(), baldosa.bottom() + 12, interior.width(), 26);
    // The title is kept to one line and elided on the right.
    p.drawText(zonaTitulo, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(_titulo, Qt::ElideRight, int(zonaTitulo.width())));
    p.setFont(fuente(13));
    p.setPen(QColor(0x61, 0x61, 0x61));
    const QFontMetricsF m(p.font());
    // The description gets three lines, or less if fewer fit above the 26 pixels kept at the
    // bottom.
    const QRectF zonaDescripcion(interior.left(), zonaTitulo.bottom() + 6, interior.width(),
                                 std::min(3 * m.lineSpacing(), interior.bottom() - 26 - zonaTitulo.bottom() - 6));
    // At most three lines, the last one cut with an ellipsis.
    QStringList lineas;
    QString resto = _descripcion;
    // Greedy word wrap. For each line the cut moves back to the last space before it until the
    // text fits; with no space it moves back one character.
    while (!resto.isEmpty() && lineas.size() < 3) {
        int corte = resto.size();
        while (corte > 0 && m.horizontalAdvance(resto.left(corte)) > zonaDescripcion.width()) {
            const int espacio = resto.lastIndexOf(u' ', corte - 1);
            corte = espacio > 0 ? espacio : corte - 1;
        }
        // Every line takes at least one character, so even a very narrow zone makes progress and
        // the loop ends.
        if (corte <= 0) corte = 1;
        // When the third line would still leave text over, the whole rest is elided into it
        // instead.
        if (lineas.size() == 2 && corte < resto.size()) {
            lineas << m.elidedText(resto, Qt::ElideRight, zonaDescripcion.width());
            resto.clear();
            break;
        }
        lineas << resto.left(corte);
        // trimmed drops the space at the break, so the next line does not start with a space.
        resto = resto.mid(corte).trimmed();
    }
    for (int i = 0; i < lineas.size(); ++i) {
        const QRectF linea(zonaDescripcion.left(), zonaDescripcion.top() + i * m.lineSpacing(), zonaDescripcion.width(), m.lineSpacing());
        // Lines that would reach the 24 pixels above the bottom, where "Abrir" sits, are not
        // drawn.
        if (linea.bottom() > interior.bottom() - 24) break;
        p.drawText(linea, Qt::AlignLeft | Qt::AlignVCenter, lineas[i]);
    }
    // "Abrir →" at the bottom right.
    p.setPen(acento);
    p.setFont(fuente(14, QFont::DemiBold));
    p.drawText(interior, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Abrir  →"));
}

void TarjetaInventario::mouseReleaseEvent(QMouseEvent* evento) {
    // Only a left-button release inside the card triggers it, so dragging off the card before
    // releasing cancels.
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) tocar();
    QWidget::mouseReleaseEvent(evento);
}

// Pushes a screen only when both the navigator and the root can be found from this widget. The
// factory gets the root so it can look up the holders.
template <class S, class F>
void InventarioScreen::abrir(F crear) {
    Navegador* navegador = Navegador::de(this);
    RaizApp* raiz = RaizApp::de(this);
    if (navegador && raiz) navegador->apilar(crear(*raiz));
}

InventarioScreen::InventarioScreen(QWidget* padre) : QWidget(padre) {
    auto* pagina = new QVBoxLayout(this);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    pagina->addWidget(new BarraTitulo(QStringLiteral("Inventario General")));
    auto* desplazable = new QScrollArea;
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling; the cards always fit the width.
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pagina->addWidget(desplazable, 1);
    auto* lienzo = new QWidget;
    desplazable->setWidget(lienzo);
    auto* centrado = new QHBoxLayout(lienzo);
    centrado->setContentsMargins(20, 24, 20, 24);
    _cuerpo = new QWidget;
    // Up to kAnchoMaximo wide.
    _cuerpo->setMaximumWidth(kAnchoMaximo);
    // Up to its widest the body takes the whole width; beyond it the two stretches share the rest.
    centrado->addStretch(0);
    centrado->addWidget(_cuerpo, 1);
    centrado->addStretch(0);
    auto* columna = new QVBoxLayout(_cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(8);
    auto* encabezado = new QLabel(QStringLiteral("Inventario General"));
    encabezado->setFont(fuente(26, QFont::Bold));
    columna->addWidget(encabezado);
    auto* guia = new QLabel(QStringLiteral("Selecciona el tipo de inventario que deseas consultar."));
    guia->setWordWrap(true);
    guia->setFont(fuente(15));
    columna->addWidget(guia);
    columna->addSpacing(16);
    _zonaTarjetas = new QWidget;
    // The cards are children of this zone but not in a layout; its resizes reach eventFilter,
    // which places them again.
    _zonaTarjetas->installEventFilter(this);
    columna->addWidget(_zonaTarjetas);
    columna->addStretch(1);

    // The zone owns the cards, and each card's action captures the screen to call abrir.
    _tarjetas << new TarjetaInventario(Icono::cajas, QStringLiteral("Inventario de Repuestos"),
                                       QStringLiteral("Consulta y administra el inventario de repuestos."),
                                       [this] {
                                           abrir<InventarioRepuestosScreen>([](RaizApp& r) {
                                               return new InventarioRepuestosScreen(r.buscar<InventarioProvider>(),
                                                                                    r.buscar<UserProvider>());
                                           });
                                       },
                                       _zonaTarjetas)
              << new TarjetaInventario(Icono::herramientas, QStringLiteral("Herramientas de Mano"),
                                       QStringLiteral("Consulta y administra las herramientas de mano."),
                                       [this] {
                                           abrir<InventarioHerramientasScreen>([](RaizApp& r) {
                                               return new InventarioHerramientasScreen(r.buscar<InventarioHerramientaProvider>(),
                                                                                       r.buscar<UserProvider>());
                                           });
                                       },
                                       _zonaTarjetas)
              << new TarjetaInventario(Icono::instrumento, QStringLiteral("Inventario de Equipos"),
                                       QStringLiteral("Gestiona equipos de pesaje, comunicación, temperatura y humedad."),
                                       [this] {
                                           abrir<InventarioEquiposScreen>([](RaizApp& r) {
                                               return new InventarioEquiposScreen(r.buscar<InventarioEquipoProvider>(),
                                                                                  r.buscar<UserProvider>());
                                           });
                                       },
                                       _zonaTarjetas);
    // Places the cards for the initial width; each later resize of the zone places them again.
    disponer();
}

bool InventarioScreen::eventFilter(QObject* objeto, QEvent* evento) {
    // Only resizes of the card zone are handled. Every event still goes on to the base filter.
    if (objeto == _zonaTarjetas && evento->type() == QEvent::Resize) disponer();
    return QWidget::eventFilter(objeto, evento);
}

void InventarioScreen::disponer() {
    const int ancho = _zonaTarjetas->width();
    // At kAnchoRejilla and above the cards go in two columns.
    _enRejilla = ancho >= kAnchoRejilla;
    int alto = 0;
    if (_enRejilla) {
        // Each card takes half of what is left after one gap, and its height follows from
        // kProporcion.
        const int anchoTarjeta = (ancho - kSeparacion) / 2;
        const int altoTarjeta = int(anchoTarjeta / kProporcion);
        for (int i = 0; i < _tarjetas.size(); ++i) {
            const int fila = i / 2;
            const int col = i % 2;
            _tarjetas[i]->setGeometry(col * (anchoTarjeta + kSeparacion), fila * (altoTarjeta + kSeparacion), anchoTarjeta, altoTarjeta);
        }
        // Rounds up: three cards give two rows, with the third alone in column 0 of row 1.
        const int filas = int((_tarjetas.size() + 1) / 2);
        // With two rows, the height is two card heights plus one gap.
        alto = filas * altoTarjeta + (filas - 1) * kSeparacion;
    } else {
        for (int i = 0; i < _tarjetas.size(); ++i) {
            _tarjetas[i]->setGeometry(0, i * (kAltoApilada + kSeparacion), ancho, kAltoApilada);
        }
        // Three stacked cards give three heights plus two gaps.
        alto = int(_tarjetas.size()) * kAltoApilada + int(_tarjetas.size() - 1) * kSeparacion;
    }
    // The fixed height tells the column how tall the zone is. It is set only when it changes.
    if (_zonaTarjetas->minimumHeight() != alto) _zonaTarjetas->setFixedHeight(alto);
}

}  // namespace korvan
