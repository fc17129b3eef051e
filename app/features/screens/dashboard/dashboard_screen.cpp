/*
 * Builds the home screen: a header with the menu button, a greeting, the user's name and position
 * and a notification bell, above a scrolling grid of six figure cards that each open another
 * screen. The providers and the dashboard source come from the RaizApp found above this widget;
 * without one they stay null and the figures are computed from an empty service list. Change
 * signals from the user, the source and the notifications all lead to _redibujar, which refreshes
 * the header and rewrites each card's number. The first show also starts a reload of services and
 * laboratory items without waiting for it.
 */
#include "screens/dashboard/dashboard_screen.h"

#include "raiz_app.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/inventario_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "screens/agenda/agenda_screen.h"
#include "screens/certificados/certificados_screen.h"
#include "screens/confirmacion_arranque_pantalla.h"
#include "screens/dashboard/fuente_tablero.h"
#include "screens/inventario/inventario_screen.h"
#include "screens/laboratorio/equipos_en_servicio_screen.h"
#include "screens/notificaciones/notificaciones_screen.h"
#include "widgets/accion_pantalla.h"
#include "theme.h"
#include "screens/menu/app_drawer.h"
#include "screens/servicios/informes_servicio_screen.h"
#include "screens/servicios/servicios_tecnicos_screen.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

DashboardScreen::DashboardScreen(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("dashboardScreen"));
    aplicarFondoPantalla(this);

    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(20, 20, 20, 0);
    columna->setSpacing(0);

    auto* cabecera = new QHBoxLayout;
    cabecera->setSpacing(0);
    _botonMenu = new QToolButton;
    _botonMenu->setObjectName(QStringLiteral("botonMenu"));
    _botonMenu->setIcon(iconoTenido(icono(Icono::menu), QColor(0x001528)));
    _botonMenu->setIconSize(QSize(26, 26));
    _botonMenu->setAutoRaise(true);
    _botonMenu->setToolTip(QStringLiteral("Menú"));
    _botonMenu->setCursor(Qt::PointingHandCursor);
    connect(_botonMenu, &QToolButton::clicked, this, &DashboardScreen::abrirMenu);
    cabecera->addWidget(_botonMenu, 0, Qt::AlignTop);
    cabecera->addSpacing(10);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(4);
    _saludo = etiquetaTexto(QString(), fuente(16), QColor(colores::grisTexto));
    _nombre = etiquetaTexto(QString(), fuente(24, QFont::Bold), QColor(0x001528));
    _cargo = etiquetaTexto(QString(), fuente(16), QColor(colores::grisTexto));
    for (QLabel* etiqueta : {_saludo, _nombre, _cargo}) {
        etiqueta->setWordWrap(true);
        // An Ignored horizontal policy lets long names and positions wrap to the space available
        // instead of widening the header.
        etiqueta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        textos->addWidget(etiqueta);
    }
    _nombre->setObjectName(QStringLiteral("nombreUsuario"));
    cabecera->addLayout(textos, 1);
    _campana = new CampanaNotificaciones;
    _campana->setObjectName(QStringLiteral("campanaNotificaciones"));
    // The bell opens its screen through ejecutarAccion, with the same "DASHBOARD: " text the
    // background loads use.
    connect(_campana, &QAbstractButton::clicked, this, [this] {
        ejecutarAccion(this, [this] { abrirNotificaciones(); }, QStringLiteral("DASHBOARD: "));
    });
    cabecera->addWidget(_campana, 0, Qt::AlignTop);
    columna->addLayout(cabecera);
    columna->addSpacing(16);

    auto* desplazable = new QScrollArea;
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    // Horizontal scrolling is off because the grid changes its number of columns on resize
    // instead.
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contenido = new QWidget;
    contenido->setObjectName(QStringLiteral("rejillaTablero"));
    _rejilla = new DisposicionTablero(contenido);
    _rejilla->setContentsMargins(0, 0, 0, 12);
    // The order of this table is the order of the cards and must match the order of `valores` in
    // _redibujar. Adding or moving an entry needs the same change there.
    const struct {
        const char* titulo;
        Icono icono;
        QRgb color;
    } kTarjetas[] = {
        {"Técnicos trabajando", Icono::tecnico, 0x2196F3},   {"Servicios hoy", Icono::calendario, 0xFF9800},
        {"Equipos en Servicio", Icono::instrumento, 0x4CAF50}, {"Informes de Servicio", Icono::articulo, 0xFF5722},
        {"Certificados", Icono::premio, 0x3F51B5},           {"Inventario", Icono::cajas, 0x009688},
    };
    // Each card's action is chosen by its icon, so every icon must stay unique in the table. Every
    // card starts at "0" until the first _redibujar.
    for (const auto& t : kTarjetas) {
        DashboardItem item{QString::fromUtf8(t.titulo), QStringLiteral("0"), icono(t.icono), QColor(t.color)};
        // "Servicios hoy" opens the agenda.
        if (t.icono == Icono::calendario) item.alTocar = [this] { abrirAgenda(); };
        // "Inventario" opens the inventory hub.
        if (t.icono == Icono::cajas) item.alTocar = [this] { abrirInventario(); };
        if (t.icono == Icono::tecnico) item.alTocar = [this] { abrirPantallaTablero(new ServiciosTecnicosScreen); };
        if (t.icono == Icono::articulo) item.alTocar = [this] { abrirPantallaTablero(new InformesServicioScreen); };
        // "Certificados" opens the certificate menu.
        if (t.icono == Icono::premio) {
            item.alTocar = [this] {
                // Without a RaizApp, tapping the certificates card does nothing.
                if (RaizApp* raiz = RaizApp::de(this)) abrirPantallaTablero(new CertificadosScreen(ContextoCertificados::de(*raiz)));
            };
        }
        if (t.icono == Icono::instrumento) item.alTocar = [this] { abrirPantallaTablero(new EquiposEnServicioScreen); };
        auto* tarjeta = new DashboardCard(std::move(item));
        _rejilla->addWidget(tarjeta);
        _tarjetas << tarjeta;
    }
    desplazable->setWidget(contenido);
    columna->addWidget(desplazable, 1);

    _menu = new MenuLateral(this);

    // The providers are looked up once, here. Every later use checks the stored pointer first, so
    // a screen built outside a RaizApp keeps working with empty data.
    if (RaizApp* raiz = RaizApp::de(this)) {
        _usuarios = &raiz->buscar<UserProvider>();
        _notificaciones = &raiz->buscar<NotificacionProvider>();
        _servicios = &raiz->buscar<ServicioTecnicoProvider>();
        _equiposServicio = &raiz->buscar<EquipoEnServicioProvider>();
        // The source needs the services provider and takes the equipment and inventory providers
        // as pointers. It is a child of the screen, so it is deleted with it.
        _fuente = new FuenteTablero(*_servicios, _equiposServicio.data(), &raiz->buscar<InventarioProvider>(), this);
    }
    // Each of these signals only triggers a full redraw of the header and cards, with no partial
    // update.
    if (_usuarios) connect(_usuarios, &UserProvider::cambiado, this, &DashboardScreen::_redibujar);
    if (_fuente) connect(_fuente, &FuenteTablero::cambiado, this, &DashboardScreen::_redibujar);
    if (_notificaciones) connect(_notificaciones, &NotificacionProvider::cambiado, this, &DashboardScreen::_redibujar);
    // One redraw now fills the header and cards before any signal arrives.
    _redibujar();
}

DashboardScreen::~DashboardScreen() = default;

QString DashboardScreen::saludo() const { return _saludo->text(); }

void DashboardScreen::abrirMenu() { _menu->abrir(); }

void DashboardScreen::abrirNotificaciones() {
    Navegador* navegador = Navegador::de(this);
    // The bell needs both the notification and user providers; without either, the tap does
    // nothing.
    if (!navegador || !_notificaciones || !_usuarios) return;
    navegador->apilar(new NotificacionesScreen(*_notificaciones, *_usuarios));
}

void DashboardScreen::abrirInventario() {
    if (Navegador* navegador = Navegador::de(this)) navegador->apilar(new InventarioScreen);
}

void DashboardScreen::abrirAgenda() {
    Navegador* navegador = Navegador::de(this);
    RaizApp* raiz = RaizApp::de(this);
    if (navegador && raiz) navegador->apilar(new AgendaScreen(ContextoAgenda::de(*raiz)));
}

void DashboardScreen::abrirPantallaTablero(QWidget* pantalla) {
    // The caller allocates the screen before a navigator is known, so a screen that cannot be
    // pushed is deleted here and does not leak.
    if (Navegador* navegador = Navegador::de(this)) navegador->apilar(pantalla);
    else delete pantalla;
}

void DashboardScreen::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Only the first show starts the reload. Showing the dashboard again after a pushed screen
    // closes does not start it again.
    if (_mostrada) return;
    _mostrada = true;
    // After the first frame: the services and the laboratory items of the local tables, reloaded
    // without waiting (else their figures show 0 until the first download).
    QTimer::singleShot(0, this, [this] {
        if (_servicios) {
            // Neither load is awaited by the screen. Each is handed to lanzarSinEsperar together
            // with the provider it runs on, and the figures update later through the source's
            // change signal.
            lanzarSinEsperar(_servicios.data(), [](Dueno<ServicioTecnicoProvider> servicios) -> QCoro::Task<> {
                auto carga = servicios->cargarServicios();
                co_await std::move(carga);
            }, QStringLiteral("DASHBOARD: "));
        }
        if (_equiposServicio) {
            lanzarSinEsperar(_equiposServicio.data(), [](Dueno<EquipoEnServicioProvider> equipos) {
                return equipos->cargarEquipos();
            }, QStringLiteral("DASHBOARD: "));
        }
    });
    // This runs on every show, unlike the one-time reload above.
    confirmarArranqueDesdePantalla(this);
}

void DashboardScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Below kAnchoCompacto the grid uses 2 columns with a 0.95 shape and the cards switch to
    // compact, so the card layout matches the grid.
    const bool compacta = width() < kAnchoCompacto;
    _rejilla->establecerForma(compacta ? 2 : 3, compacta ? 0.95 : 1.25);
    for (DashboardCard* tarjeta : std::as_const(_tarjetas)) tarjeta->establecerCompacta(compacta);
}

void DashboardScreen::_redibujar() {
    const std::optional<UserModel> usuario = _usuarios ? _usuarios->usuarioActual() : std::nullopt;
    _cabecera.nombre = usuario ? usuario->nombre : QString();
    _cabecera.cargo = usuario ? usuario->cargo : QString();
    // Unread notifications are counted for the current user, who may be none.
    _cabecera.noLeidas = _notificaciones ? _notificaciones->cantidadNoLeidasParaUsuario(usuario) : 0;
    // The greeting is recomputed from the current hour only when a redraw happens, so it changes
    // with the next signal, not on a timer.
    _saludo->setText(saludoParaHora(FechaHora::ahora().hora()));
    _nombre->setText(_cabecera.nombre);
    _cargo->setText(_cabecera.cargo);
    _cargo->setVisible(!_cabecera.cargo.isEmpty());
    _campana->establecerNoLeidas(_cabecera.noLeidas);

    // This empty list gives the reference something to bind to when there is no source, so the
    // service figures are then computed from no services.
    static const std::vector<ServicioTablero> kSinServicios;
    const std::vector<ServicioTablero>& servicios = _fuente ? _fuente->servicios() : kSinServicios;
    // This is the same order as kTarjetas: technicians, services today, equipment, reports,
    // certificates, inventory.
    const int valores[] = {
        tecnicosTrabajando(servicios),
        serviciosDelDia(servicios, FechaHora::ahora()),
        _fuente ? _fuente->equiposEnServicio() : 0,
        serviciosConInforme(servicios),
        serviciosConCertificado(servicios),
        _fuente ? _fuente->partesInventario() : 0,
    };
    // Each card's item is copied, only its value is changed, and it is set back, so the title,
    // icon and tap action stay as they are.
    for (int i = 0; i < _tarjetas.size(); ++i) {
        DashboardItem item = _tarjetas[i]->item();
        item.valor = QString::number(valores[i]);
        _tarjetas[i]->establecerItem(std::move(item));
    }
}

}  // namespace korvan
