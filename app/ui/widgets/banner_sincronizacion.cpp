/*
 * Builds a sync banner once, at construction, from the counts it is given. Rejected operations
 * take precedence and colour it red; otherwise queued operations or a missing connection colour it
 * orange. An icon and a wrapping label in that colour are laid out inside, and paintEvent draws
 * the tinted rounded box behind them.
 */
#include "widgets/banner_sincronizacion.h"

#include "theme.h"
#include "utils/secretos.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QHBoxLayout>
#include <QPainter>

namespace korvan {

namespace {
constexpr int kEspacioDebajo = 12;
constexpr int kRellenoBanner = 12;
}  // namespace

BannerSincronizacion::BannerSincronizacion(int pendientes, const Rechazados& rechazados, bool sinConexion,
                                           QWidget* padre)
    : QWidget(padre) {
    // When there is nothing to tell, the banner stays hidden, builds no layout and leaves texto()
    // empty.
    if (pendientes == 0 && rechazados.isEmpty() && !sinConexion) {
        setVisible(false);
        return;
    }
    Icono cual;
    if (!rechazados.isEmpty()) {
        _color = QColor(colores::rojoError);
        cual = Icono::error;
        // Only the first rejection's text is quoted, with its prefix removed, beside the count of
        // all rejections.
        QString primero = rechazados.first().second;
        primero.remove(QStringLiteral("CONFLICTO_PERMANENTE: "));
        // A stored error may quote a request: no token or password is ever shown.
        _texto = QString::number(rechazados.size()) + QStringLiteral(" operación(es) rechazadas por el servidor: ") +
                 secretos::enmascarar(primero);
    } else {
        _color = QColor(colores::naranjaOscuro);
        cual = Icono::sinConexion;
        // With no pending operations, the else branch is reached only because sinConexion is set,
        // so it shows the no-connection message.
        _texto = pendientes >= 1
                     ? QString::number(pendientes) +
                           QStringLiteral(" operación(es) guardadas en este dispositivo; se enviarán al recuperar conexión.")
                     : QStringLiteral("Sin conexión: se muestran los últimos datos sincronizados.");
    }
    auto* disposicion = new QHBoxLayout(this);
    // The extra 12 at the bottom is empty space below the box, which paintEvent leaves unpainted.
    disposicion->setContentsMargins(kRellenoBanner, kRellenoBanner, kRellenoBanner, kRellenoBanner + kEspacioDebajo);
    disposicion->setSpacing(10);
    disposicion->addWidget(new IconoTenido(icono(cual), 22, _color), 0, Qt::AlignVCenter);
    // A long text without blanks (a URL, a token in a stored error) wraps anywhere instead of
    // widening the window.
    auto* etiqueta = new TextoAjustado(_texto, fuente(14, QFont::Medium), _color, 0, Qt::AlignLeft | Qt::AlignVCenter);
    etiqueta->setObjectName(QStringLiteral("textoBanner"));
    disposicion->addWidget(etiqueta, 1);
}

void BannerSincronizacion::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(conOpacidad(_color, 0.4), 1));
    p.setBrush(conOpacidad(_color, 0.10));
    // Half-pixel insets put the 1-pixel pen on whole pixels, and the bottom inset also skips the
    // 12 kept below the box.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kEspacioDebajo), 10, 10);
}

}  // namespace korvan
