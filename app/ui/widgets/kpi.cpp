/*
 * Builds the figure tile and the grid that holds several tiles. TarjetaKpi sets a coloured left
 * band, then places a CuadroIcono beside a column of value, title and optional detail, and adds
 * that row to the layout Tarjeta already holds. RejillaKpi gives every tile to a
 * DisposicionRejilla in list order and asks for height-for-width sizing, so its height can follow
 * the number of columns the grid picks for the width it gets.
 */
#include "widgets/kpi.h"

#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace korvan {

namespace {

// The icon inside a square of corner radius 10 tinted with the tile colour.
class CuadroIcono : public QWidget {
public:
    static constexpr int kIcono = 24;
    static constexpr int kRelleno = 10;

    CuadroIcono(const QIcon& icono, const QColor& color, QWidget* padre = nullptr)
        : QWidget(padre), _icono(icono), _color(color) {
        // 24 + 2 × 10 = 44 pixels square, so the icon has 10 pixels of padding on each side;
        // paintEvent draws the pixmap at that same offset.
        setFixedSize(kIcono + 2 * kRelleno, kIcono + 2 * kRelleno);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The square is the tile colour at 10% opacity, while the icon on it gets the full colour.
        p.setBrush(conOpacidad(_color, 0.10));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // Passing the device pixel ratio renders the pixmap at device resolution, so the 24-pixel
        // icon stays sharp on high-density screens.
        p.drawPixmap(kRelleno, kRelleno, pixmapTenido(_icono, kIcono, _color, devicePixelRatioF()));
    }

private:
    QIcon _icono;
    QColor _color;
};

}  // namespace

TarjetaKpi::TarjetaKpi(const QString& titulo, const QString& valor, const QIcon& icono, const QColor& color,
                       const std::optional<QString>& detalle, QWidget* padre)
    : Tarjeta(14, sombraSuave(), 16, padre) {
    establecerBordeIzquierdo(color, 4);
    auto* fila = new QHBoxLayout;
    fila->setSpacing(12);
    fila->addWidget(new CuadroIcono(icono, color), 0, Qt::AlignVCenter);

    auto* columna = new QVBoxLayout;
    columna->setSpacing(2);
    // This stretch and the one after the labels are equal, so the text column sits vertically
    // centred beside the icon square.
    columna->addStretch(1);
    auto* valorEtiqueta = etiquetaTexto(valor, fuente(24, QFont::ExtraBold), QColor(colores::azulOscuro));
    // The object names give the value, title and detail labels fixed names that style sheets or
    // findChild can address.
    valorEtiqueta->setObjectName(QStringLiteral("valorKpi"));
    columna->addWidget(valorEtiqueta);
    auto* tituloTexto = new TextoAjustado(titulo, fuente(12.5), QColor(colores::grisTextoOscuro), 2);
    tituloTexto->setObjectName(QStringLiteral("tituloKpi"));
    columna->addWidget(tituloTexto);
    if (detalle) {
        auto* detalleEtiqueta = etiquetaTexto(*detalle, fuente(11.5, QFont::DemiBold), color);
        detalleEtiqueta->setObjectName(QStringLiteral("detalleKpi"));
        detalleEtiqueta->setWordWrap(true);
        columna->addWidget(detalleEtiqueta);
    }
    columna->addStretch(1);
    fila->addLayout(columna, 1);
    // The row goes into the card's existing layout, which this cast takes to be a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(fila);
}

RejillaKpi::RejillaKpi(const QList<QWidget*>& tarjetas, QWidget* padre) : QWidget(padre) {
    // Constructing the layout with this widget as parent installs it on the widget.
    auto* disposicion = new DisposicionRejilla(this);
    for (QWidget* tarjeta : tarjetas) disposicion->addWidget(tarjeta);
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The grid's height depends on how many columns fit the width, so parents must ask
    // heightForWidth rather than use a fixed height.
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
}

}  // namespace korvan
