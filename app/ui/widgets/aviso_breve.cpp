/*
 * Shows a short notice as a direct child of a window. mostrarAvisoBreve hides and discards any
 * notice still shown there, then creates the new one, places it and raises it. The notice sizes
 * its band from its wrapped text. It places itself again whenever the window is resized, through
 * an event filter it installs on the window. It deletes itself when its timer ends.
 */
#include "widgets/aviso_breve.h"

#include "theme.h"
#include "widgets/comunes.h"

#include <QEvent>
#include <QPainter>

namespace korvan {

namespace {

constexpr int kAnchoMaximoAviso = 560;
constexpr int kMargenAviso = 16;    // inside the band, left and right
constexpr int kRellenoAviso = 14;   // inside the band, top and bottom
constexpr int kDistanciaAviso = 24; // from the window's edges

QFont fuenteAviso() { return fuente(14); }

}  // namespace

AvisoBreve::AvisoBreve(QWidget* ventana, const QString& texto, FuenteTemporizadores& temporizadores)
    : QWidget(ventana), _texto(texto) {
    setObjectName(QStringLiteral("avisoBreve"));
    // Clicks pass through the band to the screen under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(texto);
    ventana->installEventFilter(this);
    // The timer's callback hides the notice at once and leaves its deletion to the event loop.
    _fin = temporizadores.crear(false, [this] {
        hide();
        deleteLater();
    });
    _fin->iniciar(kDuracion);
}

AvisoBreve* AvisoBreve::visible(const QWidget* widget) {
    const QWidget* ventana = widget ? widget->window() : nullptr;
    if (!ventana) return nullptr;
    for (AvisoBreve* aviso : ventana->findChildren<AvisoBreve*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!aviso->isHidden()) return aviso;
    }
    return nullptr;
}

void AvisoBreve::_colocar() {
    const QWidget* ventana = parentWidget();
    // Band width is the window width less 24 on each side, kept between 80 and 560; for example a
    // 400-wide window gives 352.
    const int ancho = qMin(kAnchoMaximoAviso, qMax(80, ventana->width() - 2 * kDistanciaAviso));
    const QFontMetrics medida(fuenteAviso());
    const int anchoTexto = ancho - 2 * kMargenAviso;
    const QStringList lineas = partirTexto(_texto, fuenteAviso(), anchoTexto);
    int usado = 0;
    for (const QString& linea : lineas) usado = qMax(usado, medida.horizontalAdvance(linea));
    // The band shrinks to its widest line plus the margins, so a short message gets a short band.
    // paintEvent wraps again at this width less the margins, which is the widest line plus one.
    const int anchoCaja = qMin(ancho, usado + 2 * kMargenAviso + 1);
    const int alto = static_cast<int>(lineas.size()) * medida.lineSpacing() + 2 * kRellenoAviso;
    // Centred horizontally, with its bottom edge 24 above the window's bottom.
    setGeometry((ventana->width() - anchoCaja) / 2, ventana->height() - kDistanciaAviso - alto, anchoCaja, alto);
}

bool AvisoBreve::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == parentWidget() && evento->type() == QEvent::Resize) _colocar();
    return QWidget::eventFilter(objeto, evento);
}

void AvisoBreve::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x323232));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    p.setFont(fuenteAviso());
    p.setPen(Qt::white);
    const QStringList lineas = partirTexto(_texto, fuenteAviso(), width() - 2 * kMargenAviso);
    const int paso = QFontMetrics(fuenteAviso()).lineSpacing();
    for (int i = 0; i < lineas.size(); ++i) {
        p.drawText(QRect(kMargenAviso, kRellenoAviso + i * paso, width() - 2 * kMargenAviso, paso),
                   Qt::AlignLeft | Qt::AlignVCenter, lineas[i]);
    }
}

AvisoBreve* mostrarAvisoBreve(QWidget* contexto, const QString& texto, FuenteTemporizadores& temporizadores) {
    QWidget* ventana = contexto ? contexto->window() : nullptr;
    if (!ventana) return nullptr;
    // One notice per window: the earlier one is hidden at once, so visible() no longer finds it,
    // and is deleted later.
    if (AvisoBreve* anterior = AvisoBreve::visible(ventana)) {
        anterior->hide();
        anterior->deleteLater();
    }
    auto* aviso = new AvisoBreve(ventana, texto, temporizadores);
    // Placed before showing, because otherwise _colocar runs only when the window is resized.
    aviso->_colocar();
    aviso->show();
    aviso->raise();
    return aviso;
}

}  // namespace korvan
