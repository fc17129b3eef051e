#include "widgets/dialogo_formulario.h"

#include "theme.h"
#include "widgets/comunes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace korvan {

namespace {

constexpr int kRellenoFormulario = 24;
constexpr int kMargenVentanaFormulario = 16;
constexpr QRgb kRojo = 0xD32F2F;

// The confirmation: Escape is the same as "Cancelar".
class DialogoConfirmacion : public DialogoFormulario {
public:
    using DialogoFormulario::DialogoFormulario;
    bool confirmado = false;

protected:
    void keyPressEvent(QKeyEvent* evento) override {
        if (evento->key() == Qt::Key_Escape) terminar();
        evento->accept();
    }
};

}  // namespace

DialogoFormulario::DialogoFormulario(QWidget* contexto, Propiedades propiedades)
    : CapaModal(contexto), _propiedades(std::move(propiedades)) {
    setAccessibleName(_propiedades.titulo);
    _panel = new PanelDialogo(this);
    _panel->setObjectName(QStringLiteral("panelFormulario"));
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    auto* disposicion = new QVBoxLayout(_panel);
    disposicion->setContentsMargins(m.izquierda + kRellenoFormulario, m.arriba + kRellenoFormulario, m.derecha + kRellenoFormulario, m.abajo + kRellenoFormulario);
    disposicion->setSpacing(16);

    _titulo = new TextoAjustado(_propiedades.titulo, fuente(20, QFont::Bold), QColor(colores::azulOscuro));
    _titulo->setObjectName(QStringLiteral("tituloFormulario"));
    disposicion->addWidget(_titulo);

    _contenido = new QWidget;
    _contenido->setObjectName(QStringLiteral("contenidoFormulario"));
    _cuerpo = new QVBoxLayout(_contenido);
    _cuerpo->setContentsMargins(0, 0, 8, 0);
    _cuerpo->setSpacing(14);
    _desplazable = new QScrollArea;
    _desplazable->setObjectName(QStringLiteral("desplazableFormulario"));
    _desplazable->setFrameShape(QFrame::NoFrame);
    _desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _desplazable->setWidgetResizable(true);
    _desplazable->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    _desplazable->setWidget(_contenido);
    // The box follows the form when it grows or shrinks (a branch added, messages shown).
    _contenido->installEventFilter(this);
    disposicion->addWidget(_desplazable, 1);

    _botones = new QHBoxLayout;
    _botones->setSpacing(12);
    _botones->addStretch(1);
    disposicion->addLayout(_botones);
}

QRect DialogoFormulario::caja() const {
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    return _panel->geometry().adjusted(m.izquierda, m.arriba, -m.derecha, -m.abajo);
}

QPushButton* DialogoFormulario::agregarBotonTexto(const QString& texto) {
    auto* boton = new QPushButton(texto);
    boton->setFlat(true);
    boton->setCursor(Qt::PointingHandCursor);
    boton->setFont(fuente(15, QFont::DemiBold));
    _botones->addWidget(boton);
    return boton;
}

QPushButton* DialogoFormulario::agregarBotonPrincipal(const QString& texto, bool peligro) {
    auto* boton = new QPushButton(texto);
    boton->setCursor(Qt::PointingHandCursor);
    boton->setFont(fuente(15, QFont::Bold));
    boton->setAutoDefault(true);
    boton->setStyleSheet(QStringLiteral("QPushButton { min-height: 44px; max-height: 44px; border-radius: 12px; padding: 0 22px;%1 }")
                             .arg(peligro ? QStringLiteral(" background: %1;").arg(QColor(kRojo).name()) : QString()) +
                         estiloDeshabilitado(QStringLiteral("QPushButton")));
    _botones->addWidget(boton);
    return boton;
}

void DialogoFormulario::terminar() {
    if (_terminado) return;
    _terminado = true;
    cerrar();
    emit terminado();
}

void DialogoFormulario::colocarPanel() {
    const MargenSombra m = margenDeSombra(PanelDialogo::sombra());
    const int margenX = m.izquierda + m.derecha;
    const int margenY = m.arriba + m.abajo;
    const int anchoLibre = qMax(1, width() - 2 * kMargenVentanaFormulario);
    const int altoLibre = qMax(1, height() - 2 * kMargenVentanaFormulario);
    const int ancho = qMin(_propiedades.anchoMaximo, anchoLibre) + margenX;
    const int anchoInterior = qMax(1, ancho - margenX - 2 * kRellenoFormulario);
    int alto = qMin(_propiedades.altoMaximo, altoLibre);
    if (!_propiedades.ocuparVentana) {
        // As high as the form asks, up to what the window allows.
        const int altoContenido = _contenido->layout()->hasHeightForWidth()
                                      ? _contenido->layout()->totalHeightForWidth(anchoInterior)
                                      : _contenido->sizeHint().height();
        const int botones = _botones->sizeHint().height();
        const int pedido = 2 * kRellenoFormulario + _titulo->heightForWidth(anchoInterior) + 16 + altoContenido + 16 + botones;
        alto = qMin(alto, pedido);
    }
    _panel->setFixedSize(ancho, alto + margenY);
    _panel->move((width() - _panel->width()) / 2, (height() - _panel->height()) / 2);
}

bool DialogoFormulario::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == _contenido && evento->type() == QEvent::LayoutRequest && !_propiedades.ocuparVentana) colocarPanel();
    return CapaModal::eventFilter(objeto, evento);
}

QCoro::Task<bool> DialogoFormulario::esperar(QPointer<DialogoFormulario> dialogo) {
    if (!dialogo) co_return false;
    if (dialogo->terminadoYa()) co_return true;
    auto espera = esperarFinDialogo(dialogo, &DialogoFormulario::terminado);
    co_return co_await std::move(espera);
}

QCoro::Task<bool> confirmar(QWidget* contexto, QString titulo, QString texto, QString textoConfirmar, bool peligro) {
    auto* dialogo = new DialogoConfirmacion(contexto, {.titulo = titulo, .anchoMaximo = 420});
    dialogo->setObjectName(QStringLiteral("dialogoConfirmacion"));
    auto* cuerpo = new TextoAjustado(texto, fuente(15), QColor(0x424242));
    cuerpo->setObjectName(QStringLiteral("textoConfirmacion"));
    dialogo->cuerpo()->addWidget(cuerpo);
    QPushButton* cancelar = dialogo->agregarBotonTexto(QStringLiteral("Cancelar"));
    cancelar->setObjectName(QStringLiteral("botonCancelar"));
    QPushButton* confirmarBoton = dialogo->agregarBotonPrincipal(textoConfirmar, peligro);
    confirmarBoton->setObjectName(QStringLiteral("botonConfirmar"));
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &DialogoFormulario::terminar);
    QObject::connect(confirmarBoton, &QPushButton::clicked, dialogo, [dialogo] {
        dialogo->confirmado = true;
        dialogo->terminar();
    });
    return DialogoFormulario::mostrarYEsperar(dialogo, cancelar, false, [](DialogoConfirmacion& d) { return d.confirmado; });
}

}  // namespace korvan
