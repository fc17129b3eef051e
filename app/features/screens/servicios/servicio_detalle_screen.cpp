/*
 * Shows one technical service in five tabs: a row of checkable buttons in an exclusive group,
 * inside a sideways-scrolling strip, above a stack of pages. A page is created the first time its
 * tab is shown and then kept in `_paginas` and the stack. `_reconstruir` replaces the title bar
 * and restyles the tab buttons whenever the services holder changes, because the title and the
 * report tab's greyed state depend on the selected service. After the first frame, the selected
 * service's handled instruments and the used parts are loaded.
 */
#include "screens/servicios/servicio_detalle_screen.h"

#include "providers/equipo_intervenido_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "screens/clientes/contexto_clientes.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/servicios/datos_tab.h"
#include "screens/servicios/equipos_tab.h"
#include "screens/servicios/finalizar_tab.h"
#include "screens/servicios/repuestos_tab.h"
#include "theme.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/iconos.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

namespace {

// Tag passed to `lanzarAccion` for the actions this screen starts.
const QString kEtiquetaDetalle = QStringLiteral("DETALLE SERVICIO: ");
// Grey used for the text and icon of the report tab while the service has not started.
constexpr QRgb kGrisPestana = 0x9E9E9E;

// Label and icon of one tab button.
struct DefinicionPestana {
    const char* texto;
    Icono icono;
};
// Indexed by the `Pestana` value, so the order must match the enum: `datos`, `estado`, `informe`,
// `equipos`, `repuestos`.
constexpr std::array<DefinicionPestana, ServicioDetalleScreen::kPestanas> kDefiniciones{{
    {"Datos", Icono::articulo},
    {"Estado", Icono::tareaHecha},
    {"Informe de Servicio", Icono::documento},
    {"Equipos", Icono::instrumento},
    {"Repuestos", Icono::cajas},
}};

// Stylesheet of a tab button: grey or dark-blue text, and an orange bottom border only while
// checked.
QString estiloPestana(bool apagada) {
    const QString color = QColor(apagada ? kGrisPestana : colores::azulOscuro).name();
    return QStringLiteral("QToolButton { border: none; border-bottom: 3px solid transparent; padding: 6px 14px; color: %1;"
                          " background: transparent; }"
                          "QToolButton:checked { border-bottom: 3px solid %2; }")
        .arg(color, QColor(colores::naranjaPrimario).name());
}

}  // namespace

ServicioDetalleScreen::ServicioDetalleScreen(ContextoDetalleServicio contexto, std::shared_ptr<DialogosEstadoServicio> dialogos,
                                             QWidget* padre)
    : QWidget(padre), _contexto(contexto), _dialogos(std::move(dialogos)) {
    _disposicion = prepararPantalla(this, QStringLiteral("servicioDetalleScreen"));

    // The tab bar scrolls sideways when the window is narrow.
    auto* fila = new QWidget;
    fila->setObjectName(QStringLiteral("barraPestanas"));
    fila->setAutoFillBackground(true);
    QPalette blanca = fila->palette();
    blanca.setColor(QPalette::Window, Qt::white);
    fila->setPalette(blanca);
    auto* botones = new QHBoxLayout(fila);
    botones->setContentsMargins(8, 0, 8, 0);
    botones->setSpacing(0);
    // Exclusive, so checking one tab unchecks the rest. Button ids equal the tab index, which
    // `pestanaActual` reads back.
    _grupo = new QButtonGroup(this);
    _grupo->setExclusive(true);
    for (int i = 0; i < kPestanas; ++i) {
        auto* boton = new QToolButton;
        boton->setText(QString::fromUtf8(kDefiniciones[static_cast<std::size_t>(i)].texto));
        boton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        boton->setIconSize(QSize(22, 22));
        boton->setCheckable(true);
        boton->setCursor(Qt::PointingHandCursor);
        boton->setFont(fuente(13, QFont::DemiBold));
        boton->setObjectName(QStringLiteral("pestana%1").arg(i));
        _grupo->addButton(boton, i);
        _botones[static_cast<std::size_t>(i)] = boton;
        // Clicks go through `tocarPestana` so the report guard applies to taps.
        connect(boton, &QToolButton::clicked, this, [this, i] { tocarPestana(i); });
        botones->addWidget(boton);
    }
    // The stretch keeps the buttons packed to the left when the window is wide.
    botones->addStretch(1);
    auto* desplazable = new QScrollArea;
    desplazable->setWidget(fila);
    // The strip takes the viewport width when it fits. When it is narrower than the buttons' hint,
    // the horizontal bar appears.
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _pila = new QStackedWidget;
    _disposicion->addWidget(desplazable);
    _disposicion->addWidget(_pila, 1);

    // Placed after the buttons and layout exist, since `_reconstruir` styles every button and
    // inserts the title bar.
    connect(&_contexto.servicios, &ServicioTecnicoProvider::cambiado, this, &ServicioDetalleScreen::_reconstruir);
    _reconstruir();
    // As high as the tabs, and the sideways scroll bar when they do not fit.
    const auto ajustarAlto = [desplazable, fila] {
        QScrollBar* barra = desplazable->horizontalScrollBar();
        // For example, a 60-pixel strip with a 12-pixel scroll bar that has range gives 72. With
        // no range (maximum 0) it stays 60.
        desplazable->setFixedHeight(fila->sizeHint().height() + (barra->maximum() > 0 ? barra->sizeHint().height() : 0));
    };
    // The range changes when the window width crosses the strip's width, which re-fits the height.
    connect(desplazable->horizontalScrollBar(), &QScrollBar::rangeChanged, this, ajustarAlto);
    ajustarAlto();
    // The first tab shown is "Datos", which creates its page now.
    _mostrar(datos);

    // After the first frame: the service's handled instruments and the parts used, so the tabs
    // show what is stored.
    QTimer::singleShot(0, this, [this] {
        lanzarAccion(
            this,
            [](Dueno<ServicioDetalleScreen> yo) -> QCoro::Task<> {
                const auto& servicio = yo->_contexto.servicios.servicioSeleccionado();
                // Without a selected service that has an id, nothing is loaded.
                if (!servicio || !servicio->id) co_return;
                const QString id = *servicio->id;
                // The parts load is started but not awaited; only the instruments load is awaited.
                yo->_contexto.repuestos.cargarRepuestos();
                auto carga = yo->_contexto.intervenidos.cargarPorIntervencion(id);
                co_await yo(std::move(carga));
            },
            kEtiquetaDetalle);
    });
}

QString ServicioDetalleScreen::titulo() const {
    const auto& servicio = _contexto.servicios.servicioSeleccionado();
    // For example, "Servicio " followed by the consecutive. Without a selected service, a generic
    // title is used.
    return servicio ? QStringLiteral("Servicio ") + servicio->consecutivo : QStringLiteral("Servicio Técnico");
}

// -1 when no button is checked.
int ServicioDetalleScreen::pestanaActual() const { return _grupo->checkedId(); }

// A service counts as started once it has a start date.
bool ServicioDetalleScreen::_iniciado() const {
    const auto& servicio = _contexto.servicios.servicioSeleccionado();
    return servicio && servicio->fechaInicio.has_value();
}

void ServicioDetalleScreen::tocarPestana(int pestana) {
    if (pestana == informe && !_iniciado()) {
        // Falls back to "Datos" before the message, so the report page is never created for a
        // service not started.
        _mostrar(datos);
        lanzarAccion(
            this,
            [](Dueno<ServicioDetalleScreen> yo) {
                return yo->_dialogos->mostrarMensaje(
                    &yo.objeto(), QStringLiteral("El Informe de Servicio Técnico se habilita al iniciar el servicio."), {.error = true});
            },
            kEtiquetaDetalle);
        return;
    }
    _mostrar(pestana);
}

// `pagina` is a reference into `_paginas`, so assigning the new page also caches it for later
// calls.
void ServicioDetalleScreen::_mostrar(int pestana) {
    auto& pagina = _paginas[static_cast<std::size_t>(pestana)];
    if (!pagina) {
        switch (pestana) {
        case datos: pagina = new DatosTab(_contexto); break;
        case estado: pagina = new FinalizarTab(_contexto, _dialogos); break;
        // The report form of the selected service (the tab opens only once it has started).
        case informe: pagina = new InformeGeneralScreen(_contexto.servicios.servicioSeleccionado().value_or(ServicioTecnicoModel{})); break;
        case equipos: pagina = new EquiposTab(_contexto); break;
        // The last tab, "Repuestos", is built here, along with any value not matched above.
        default: pagina = new RepuestosTab(_contexto); break;
        }
        // The stack becomes the page's parent and keeps it across tab changes.
        _pila->addWidget(pagina);
    }
    // Needed when the tab is shown without a click, such as the fallback to "Datos", so the right
    // button looks checked.
    _botones[static_cast<std::size_t>(pestana)]->setChecked(true);
    _pila->setCurrentWidget(pagina);
}

void ServicioDetalleScreen::_reconstruir() {
    // The title follows the service; the bar is made anew to change it.
    auto* barra = new BarraTitulo(titulo());
    if (_barra) {
        // The new bar takes the old one's place in the layout. The old one is deleted once control
        // returns to the event loop.
        _disposicion->replaceWidget(_barra, barra);
        _barra->deleteLater();
    } else {
        // On the first call the bar goes above the tab strip and the pages already added.
        _disposicion->insertWidget(0, barra);
    }
    _barra = barra;
    const bool apagada = !_iniciado();
    for (int i = 0; i < kPestanas; ++i) {
        // Only the report tab greys, and only while the service has not started.
        const bool gris = i == informe && apagada;
        QToolButton* boton = _botones[static_cast<std::size_t>(i)];
        boton->setStyleSheet(estiloPestana(gris));
        boton->setIcon(iconoTenido(icono(kDefiniciones[static_cast<std::size_t>(i)].icono),
                                   QColor(gris ? kGrisPestana : colores::azulOscuro)));
        // Records the greyed state on the button as a dynamic property.
        boton->setProperty("apagada", gris);
    }
}

}  // namespace korvan
