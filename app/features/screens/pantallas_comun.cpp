/*
 * Shared pieces of screens: error text, a download that falls back to the local copy, a refresh
 * action, page skeletons under the title bar, removal of parts, placement of the floating button,
 * busy bars, filter chips and the dark tab band.
 */
#include "screens/pantallas_comun.h"

#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QProgressBar>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>

namespace korvan {

QString textoForma(std::exception_ptr error) { return diagnostico::textoDeExcepcion(error); }

// Awaits the download and catches every failure except TareaAbandonada, which is rethrown. Other
// errors are only logged under the given category, and the task completes normally, leaving the
// screen on its local data.
QCoro::Task<> descargaConCopiaLocal(QCoro::Task<> descarga, const QLoggingCategory& (*categoria)(), QString etiqueta) {
    std::exception_ptr error;
    try {
        co_await std::move(descarga);
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    // Nothing is logged when the download succeeds.
    if (!error) co_return;
    diagnostico::escribir(categoria(), etiqueta,
                          QStringLiteral("sin descarga central (") + diagnostico::textoDeExcepcion(error) +
                              QStringLiteral("); se muestra la copia local."));
}

QAction* nuevaAccionActualizar(QWidget* pantalla, const QString& ayuda) {
    auto* accion = new QAction(icono(Icono::actualizar), ayuda, pantalla);
    accion->setToolTip(ayuda);
    return accion;
}

// Returns the body's stacked layout; the caller adds pages to it and switches between them.
QStackedLayout* paginasBajoBarra(QWidget* pantalla, const QString& titulo, const QList<QAction*>& acciones) {
    auto* disposicion = new QVBoxLayout(pantalla);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    disposicion->addWidget(new BarraTitulo(titulo, acciones));
    auto* cuerpo = new QWidget;
    auto* paginas = new QStackedLayout(cuerpo);
    disposicion->addWidget(cuerpo, 1);
    return paginas;
}

QWidget* paginaMensaje(const QString& titulo, const QString& texto) {
    auto* pagina = new QWidget;
    auto* disposicion = new QVBoxLayout(pagina);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    disposicion->addWidget(new BarraTitulo(titulo));
    auto* aviso = new TextoAjustado(texto, fuente(16), QColor(colores::grisTextoOscuro), 0, Qt::AlignCenter | Qt::AlignVCenter);
    aviso->setObjectName(QStringLiteral("avisoPagina"));
    disposicion->addWidget(aviso, 1);
    return pagina;
}

// Each part is hidden and taken out of the layout at once, but deleted only on the next pass of
// the event loop.
void retirarPartes(QLayout* disposicion, std::initializer_list<QWidget*> partes) {
    for (QWidget* parte : partes) {
        parte->hide();
        disposicion->removeWidget(parte);
        parte->deleteLater();
    }
}

void colocarBotonFlotante(QWidget* boton, const QWidget* pantalla) {
    boton->adjustSize();
    // The size is adjusted first, so placement uses the button's current size. A 600x800 screen
    // and a 160x56 button give x 416 and y 720. raise() keeps the button above siblings added
    // later.
    boton->move(pantalla->width() - boton->width() - 24, pantalla->height() - boton->height() - 24);
    boton->raise();
}

QProgressBar* barraOcupado(QWidget* padre) {
    auto* barra = new QProgressBar(padre);
    barra->setObjectName(QStringLiteral("barraOcupado"));
    // A 0..0 range makes Qt draw an indeterminate busy bar, not a percentage.
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedHeight(4);
    barra->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; }"
                                        "QProgressBar::chunk { background: %2; }")
                             .arg(conOpacidad(QColor(colores::naranjaPrimario), 0.2).name(QColor::HexArgb),
                                  QColor(colores::naranjaPrimario).name()));
    return barra;
}

QWidget* paginaCargando() {
    auto* pagina = new QWidget;
    auto* caja = new QVBoxLayout(pagina);
    caja->addStretch(1);
    auto* barra = barraOcupado();
    barra->setFixedWidth(220);
    caja->addWidget(barra, 0, Qt::AlignHCenter);
    caja->addStretch(1);
    return pagina;
}

QPushButton* nuevoChipFiltro(const QString& texto, bool eleccion, const QIcon& icono, QMenu* menu) {
    auto* chip = new QPushButton(texto);
    if (menu) {
        // The menu keeps its window flags and belongs to the chip from here on; the "menu"
        // property matches the stylesheet rule for the wider right padding.
        menu->setParent(chip, menu->windowFlags());
        chip->setMenu(menu);
        chip->setProperty("menu", true);
    }
    chip->setCheckable(eleccion);
    chip->setIcon(icono);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(fuente(13, QFont::Medium));
    chip->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #37474F; border: 1px solid #CFD8DC; border-radius: 16px;"
        " min-height: 32px; max-height: 32px; padding: 0 14px; }"
        "QPushButton:hover { background: #F3F5F7; }"
        "QPushButton:checked { background: #FFE7D1; color: #B34700; border: 1px solid #F58220; }"
        "QPushButton:pressed { background: #ECEFF1; }"
        "QPushButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; right: 8px; }"
        "QPushButton[menu=\"true\"] { padding-right: 26px; }") +
                        estiloDeshabilitado(QStringLiteral("QPushButton")));
    return chip;
}

QWidget* bandaDePestanas(QTabBar* pestanas, const QString& nombre) {
    // The tabs keep their natural width, and the stretches on both sides of the row below centre
    // them in the band.
    pestanas->setExpanding(false);
    pestanas->setDrawBase(false);
    pestanas->setFont(fuente(14, QFont::DemiBold));
    pestanas->setStyleSheet(QStringLiteral(
        "QTabBar { background: #00172C; }"
        "QTabBar::tab { background: #00172C; color: rgba(255, 255, 255, 170); padding: 10px 16px;"
        " border: none; border-bottom: 3px solid transparent; }"
        "QTabBar::tab:selected { color: white; border-bottom: 3px solid #F58220; }"));
    auto* banda = new QWidget;
    banda->setObjectName(nombre);
    banda->setAttribute(Qt::WA_StyledBackground);
    // The style is scoped by object name, so only the band gets the background and its children
    // are unaffected. WA_StyledBackground lets a plain QWidget paint that stylesheet background.
    banda->setStyleSheet(QStringLiteral("#%1 { background: #00172C; }").arg(nombre));
    auto* fila = new QHBoxLayout(banda);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->addStretch(1);
    fila->addWidget(pestanas);
    fila->addStretch(1);
    return banda;
}

}  // namespace korvan
