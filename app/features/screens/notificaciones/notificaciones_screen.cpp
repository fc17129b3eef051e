/*
 * Builds the notifications screen: a title bar, a tab band shown only to roles that get the e-mail
 * tab, and a stack of pages whose first holds KPI counters, a flowing row of filter chips, and a
 * list or an empty state. Every change signalled by the notification or user holder runs
 * _reconstruir. It reloads and sorts the user's notifications, rebuilds the counters and the
 * module and type menus, then calls _aplicarFiltros. Each filter chip edits a copy of _filtros and
 * hands it to establecerFiltros, which stores it and reapplies. The e-mail page is created the
 * first time its tab is chosen, and tapping a row marks it read and may push a service detail
 * screen.
 */
#include "screens/notificaciones/notificaciones_screen.h"

#include "navegador.h"
#include "providers/notificacion_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/notificaciones/correos_cliente.h"
#include "screens/notificaciones/dialogos_notificaciones.h"
#include "screens/pantallas_comun.h"
#include "screens/servicios/servicio_detalle_screen.h"
#include "theme.h"
#include "utils/formato.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/kpi.h"

#include <QButtonGroup>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

namespace {

// Colour of the type pill on cards and of the Tipo column in the list; the type has no colour of
// its own, while the module takes the class colour.
const QColor kGrisTipoNotificacion(0x607D8B);

// The chip's text once a value is picked: label "Módulo" with value "Calibración" gives "Módulo:
// Calibración"; an empty value (the "all" menu entry) brings back the bare label.
QString textoChipMenu(const QString& etiqueta, const QString& valor) {
    return valor.isEmpty() ? etiqueta : etiqueta + QStringLiteral(": ") + valor;
}

// Classifies each notification and keeps the value `campo` picks the first time it appears, so the
// menus follow the order of the list they are given (newest first, after _reconstruir sorts it).
QStringList distintos(const std::vector<NotificacionModel>& lista, QString (*campo)(const ClaseNotificacion&)) {
    QStringList valores;
    for (const NotificacionModel& n : lista) {
        const QString v = campo(clasificarNotificacion(n));
        if (!valores.contains(v)) valores << v;
    }
    return valores;
}

// Plain functions matching distintos' function-pointer parameter, one for the module and one for
// the type of a class.
QString moduloDeClase(const ClaseNotificacion& c) { return c.modulo; }
QString tipoDeClase(const ClaseNotificacion& c) { return c.tipo; }

// --- The notification as the list draws it ---

constexpr int kInsigniaNotificacionCelda = 32;
// Card geometry: a title row, then a message row, then a gap before the pills. The card height in
// the constructor adds these to one pill's height, so changing any of them also changes the height
// the list reserves for a card.
constexpr int kInsigniaNotificacionTarjeta = 40;
constexpr int kAltoTituloNotificacion = 22;
constexpr int kAltoMensajeNotificacion = 20;
constexpr int kEspacioChipsNotificacion = 6;

// Reading state as the Estado column and the third pill show it: green "Leída" or orange
// "Pendiente".
QString textoLectura(const NotificacionModel& n) { return n.leida ? QStringLiteral("Leída") : QStringLiteral("Pendiente"); }
QColor colorLectura(const NotificacionModel& n) { return n.leida ? QColor(0x2E7D32) : QColor(0xEF6C00); }

// Heavy while unread, medium once read.
QFont fuenteTituloNotificacion(const NotificacionModel& n, int tamano) { return fuente(tamano, n.leida ? QFont::Medium : QFont::Black); }

// The class icon in the class colour on a 12 % tint of it.
void pintarInsigniaClase(QPainter& p, const QRectF& circulo, const ClaseNotificacion& clase) {
    pintarInsignia(p, circulo, conOpacidad(clase.color, 0.12), clase.color, icono(clase.icono));
}

// One pill's height, measured on a single letter; the card height in the constructor uses it for
// its single row of pills.
int altoChipNotificacion() { return tamanoChip(QStringLiteral("X"), fuenteChip()).height(); }

// List cell: a 32-pixel badge centred vertically at the left edge, then the title 12 pixels after
// it. The column's anchoExtra (32 + 12 = 44) reserves room for this badge and gap.
void pintarCeldaNotificacion(QPainter& p, const QRect& caja, const NotificacionModel& n, const EstadoPintura&) {
    const ClaseNotificacion clase = clasificarNotificacion(n);
    pintarInsigniaClase(p, QRectF(caja.left(), caja.center().y() - kInsigniaNotificacionCelda / 2.0 + 0.5, kInsigniaNotificacionCelda, kInsigniaNotificacionCelda),
                        clase);
    pintarLinea(p, caja.adjusted(kInsigniaNotificacionCelda + 12, 0, 0, 0), n.titulo, fuenteTituloNotificacion(n, 14), QColor(colores::textoPrincipal));
}

// The card: the badge; the title with the date and time at its right; the message; the pills of
// the module, the type and the reading state.
void pintarTarjetaNotificacion(QPainter& p, const QRect& caja, const NotificacionModel& n, const EstadoPintura&) {
    const ClaseNotificacion clase = clasificarNotificacion(n);
    pintarInsigniaClase(p, QRectF(caja.left(), caja.top(), kInsigniaNotificacionTarjeta, kInsigniaNotificacionTarjeta), clase);
    // The text column starts 14 pixels to the right of the 40-pixel badge; right() + 1 is the
    // card's exclusive right edge, so ancho reaches the last pixel.
    const int x = caja.left() + kInsigniaNotificacionTarjeta + 14;
    const int ancho = caja.right() + 1 - x;
    const QString fecha = formatoFecha(n.fecha, true);
    const QFont fuenteFecha = fuente(12);
    // The date is drawn first, right-aligned in a box one pixel wider than its measured advance;
    // the title's width below is reduced by this width plus 12.
    const int anchoFecha = QFontMetrics(fuenteFecha).horizontalAdvance(fecha) + 1;
    pintarLinea(p, QRect(caja.right() + 1 - anchoFecha, caja.top(), anchoFecha, kAltoTituloNotificacion), fecha, fuenteFecha,
                QColor(colores::grisTexto), Qt::AlignRight | Qt::AlignVCenter);
    // The title never runs under the date.
    pintarLinea(p, QRect(x, caja.top(), qMax(0, ancho - anchoFecha - 12), kAltoTituloNotificacion), n.titulo, fuenteTituloNotificacion(n, 16),
                QColor(colores::azulOscuro));
    pintarLinea(p, QRect(x, caja.top() + kAltoTituloNotificacion, ancho, kAltoMensajeNotificacion), n.mensaje, fuente(14),
                QColor(colores::grisTextoOscuro));
    // Pills sit below the title and message rows plus a 6-pixel gap, the same offset the card
    // height in the constructor counts.
    const int yChips = caja.top() + kAltoTituloNotificacion + kAltoMensajeNotificacion + kEspacioChipsNotificacion;
    int xChip = x;
    const QList<std::pair<QString, QColor>> chips{
        {clase.modulo, clase.color}, {clase.tipo, kGrisTipoNotificacion}, {textoLectura(n), colorLectura(n)}};
    for (const auto& [texto, color] : chips) {
        const QSize t = tamanoChip(texto, fuenteChip());
        // A pill that would cross the card's right edge ends the row, so later pills are dropped,
        // not wrapped. On a narrow card only the module pill, or none, may show.
        if (xChip + t.width() > caja.right() + 1) break;
        pintarChip(p, QRectF(xChip, yChips, t.width(), t.height()), {texto}, color, fuenteChip());
        xChip += t.width() + kEspacioChipsNotificacion;
    }
}

}  // namespace

// Only these four roles get the e-mail tab; a missing user or any other role gets none.
bool NotificacionesScreen::conCorreos(const std::optional<UserModel>& usuario) {
    if (!usuario) return false;
    switch (usuario->rol) {
    case UserRole::superAdministrador:
    case UserRole::controlInternoCalidad:
    case UserRole::directorServicios:
    case UserRole::gerencia: return true;
    default: return false;
    }
}

// Builds the widgets once and fills them through _reconstruir at the end. That call needs the tab
// bar, the chips, _marcarTodas, the list and the empty state to exist already.
NotificacionesScreen::NotificacionesScreen(NotificacionProvider& notificaciones, UserProvider& usuarios, QWidget* padre)
    : QWidget(padre), _notificaciones(notificaciones), _usuarios(usuarios) {
    setObjectName(QStringLiteral("notificacionesScreen"));
    setAutoFillBackground(true);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, QColor(colores::fondoPantalla));
    setPalette(paleta);

    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Notificaciones")));

    // _actualizarPestanas hides this bar's parent widget, so bandaDePestanas must wrap the bar
    // before the first _reconstruir.
    _pestanas = new QTabBar;
    _pestanas->setObjectName(QStringLiteral("pestanasNotificaciones"));
    _pestanas->addTab(iconoTenido(icono(Icono::campana), Qt::white), QStringLiteral("En la aplicación"));
    _pestanas->addTab(iconoTenido(icono(Icono::correo), Qt::white), QStringLiteral("Correos al cliente"));
    _pestanas->setAutoFillBackground(true);
    disposicion->addWidget(bandaDePestanas(_pestanas, QStringLiteral("barraPestanas")));

    _paginas = new QStackedWidget;
    disposicion->addWidget(_paginas, 1);

    // In-app list.
    _panelApp = new QWidget;
    _panelApp->setObjectName(QStringLiteral("panelNotificaciones"));
    auto* panel = new QVBoxLayout(_panelApp);
    panel->setContentsMargins(16, 16, 16, 16);
    panel->setSpacing(12);
    // The counters start as an empty column with no margins; _rehacerContadores empties and
    // refills it on every rebuild.
    _contadores = new QWidget;
    _contadores->setObjectName(QStringLiteral("contadoresNotificaciones"));
    (new QVBoxLayout(_contadores))->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(_contadores);

    auto* filaFiltros = new QWidget;
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 8, filaFiltros);
    flujo->setContentsMargins(0, 0, 0, 0);
    // The group makes the three reading chips exclusive. _aplicarFiltros checks the chip whose
    // position in _chipsLectura equals the integer of FiltroLectura, so this array's order must
    // match the enum's.
    auto* grupo = new QButtonGroup(this);
    const std::pair<const char*, FiltroLectura> lecturas[] = {
        {"Todas", FiltroLectura::todas}, {"Pendientes", FiltroLectura::pendientes}, {"Leídas", FiltroLectura::leidas}};
    for (const auto& [etiqueta, lectura] : lecturas) {
        auto* chip = nuevoChipFiltro(QString::fromUtf8(etiqueta), true);
        grupo->addButton(chip);
        // Each chip copies the current filters and changes only the reading, so the module, type
        // and date filters stay as they are.
        connect(chip, &QPushButton::clicked, this, [this, lectura = lectura] {
            FiltrosNotificaciones f = _filtros;
            f.lectura = lectura;
            establecerFiltros(f);
        });
        flujo->addWidget(chip);
        _chipsLectura << chip;
    }
    const QIcon embudo = icono(Icono::filtro);
    // The module and type chips each get an empty menu here, which the chip then owns;
    // _rehacerMenus fills it on each rebuild.
    _chipModulo = nuevoChipFiltro(QStringLiteral("Módulo"), false, embudo, new QMenu);
    _chipModulo->setObjectName(QStringLiteral("chipModulo"));
    _chipTipo = nuevoChipFiltro(QStringLiteral("Tipo"), false, embudo, new QMenu);
    _chipTipo->setObjectName(QStringLiteral("chipTipo"));
    _chipFecha = nuevoChipFiltro(QStringLiteral("Fecha"), false, icono(Icono::calendario));
    _chipFecha->setObjectName(QStringLiteral("chipFecha"));
    connect(_chipFecha, &QPushButton::clicked, this, &NotificacionesScreen::elegirFechas);
    _marcarTodas = nuevoChipFiltro(QStringLiteral("Marcar todas como leídas"), false, icono(Icono::todoLeido));
    _marcarTodas->setObjectName(QStringLiteral("botonMarcarTodas"));
    // The mark-all action uses the current user. _reconstruir shows this chip only while some
    // notification is unread.
    connect(_marcarTodas, &QPushButton::clicked, this, [this] {
        ejecutarAccion(this, [this] { _notificaciones.marcarTodasComoLeidas(_usuarios.usuarioActual()); },
                       QStringLiteral("NOTIFICACIONES: "));
    });
    for (QWidget* w : {static_cast<QWidget*>(_chipModulo), static_cast<QWidget*>(_chipTipo),
                       static_cast<QWidget*>(_chipFecha), static_cast<QWidget*>(_marcarTodas)}) {
        flujo->addWidget(w);
    }
    panel->addWidget(filaFiltros);

    _cuerpo = new QStackedWidget;
    // Rows are keyed by the notification's id, and taps go to tocar. The card height is the title
    // row, the message row, the gap and one pill, which matches what pintarTarjetaNotificacion
    // draws.
    _lista = new ListaResponsiva<NotificacionModel>({
        .columnas = {{.titulo = QStringLiteral("Notificación"),
                      .texto = [](const NotificacionModel& n) { return n.titulo; },
                      .pintar = &pintarCeldaNotificacion,
                      .anchoExtra = kInsigniaNotificacionCelda + 12},
                     {QStringLiteral("Estado"), &textoLectura, true, &colorLectura},
                     {QStringLiteral("Módulo"), [](const NotificacionModel& n) { return clasificarNotificacion(n).modulo; },
                      true, [](const NotificacionModel& n) { return clasificarNotificacion(n).color; }},
                     {QStringLiteral("Tipo"), [](const NotificacionModel& n) { return clasificarNotificacion(n).tipo; },
                      true, [](const NotificacionModel&) { return kGrisTipoNotificacion; }},
                     {QStringLiteral("Fecha"), [](const NotificacionModel& n) { return formatoFecha(n.fecha, true); }},
                     {QStringLiteral("Mensaje"), [](const NotificacionModel& n) { return n.mensaje; }}},
        .clave = [](const NotificacionModel& n) { return n.id; },
        .alTocar = [this](const NotificacionModel& n) { tocar(n); },
        .tarjeta = {.alto = kAltoTituloNotificacion + kAltoMensajeNotificacion + kEspacioChipsNotificacion + altoChipNotificacion(),
                    .pintar = &pintarTarjetaNotificacion},
        // An outline in the class colour at half opacity while unread.
        .contorno = [](const NotificacionModel& n) {
            // An invalid QColor for read notifications means no outline colour is given.
            return n.leida ? QColor() : conOpacidad(clasificarNotificacion(n).color, 0.5);
        },
    });
    _lista->setObjectName(QStringLiteral("listaNotificaciones"));
    // Shown in place of the list whenever the filters leave no notification.
    _vacio = new EstadoVacio(icono(Icono::campanaTachada), QStringLiteral("No hay notificaciones con estos filtros."));
    _vacio->setObjectName(QStringLiteral("vacioNotificaciones"));
    _cuerpo->addWidget(_lista);
    _cuerpo->addWidget(_vacio);
    panel->addWidget(_cuerpo, 1);
    _paginas->addWidget(_panelApp);

    // The e-mail page is built on the first switch to tab 1 and kept in a QPointer; later switches
    // reuse it. Any other index shows the in-app panel.
    connect(_pestanas, &QTabBar::currentChanged, this, [this](int pestana) {
        if (pestana == 1 && !_correos) {
            _correos = new CorreosClienteTab(_usuarios);
            _paginas->addWidget(_correos);
        }
        _paginas->setCurrentWidget(pestana == 1 ? static_cast<QWidget*>(_correos) : _panelApp);
    });
    // A change in either holder rebuilds the whole screen, since the list depends both on the
    // notifications and on who the current user is.
    connect(&_notificaciones, &NotificacionProvider::cambiado, this, &NotificacionesScreen::_reconstruir);
    connect(&_usuarios, &UserProvider::cambiado, this, &NotificacionesScreen::_reconstruir);
    _reconstruir();
}

// Null until the e-mail tab has been opened at least once.
CorreosClienteTab* NotificacionesScreen::correos() const { return _correos; }

void NotificacionesScreen::establecerFiltros(const FiltrosNotificaciones& filtros) {
    _filtros = filtros;
    _aplicarFiltros();
}

// Built from all of the user's notifications, not the filtered ones, so a menu still offers values
// that the current filters hide.
QStringList NotificacionesScreen::modulos() const { return distintos(_todas, moduloDeClase); }
QStringList NotificacionesScreen::tipos() const { return distintos(_todas, tipoDeClase); }

void NotificacionesScreen::elegirFechas() {
    // Runs as a coroutine tied to the screen through Dueno. The dialog gets a starting range only
    // when both ends of the date filter are set.
    lanzarAccion(this, [](Dueno<NotificacionesScreen> yo) -> QCoro::Task<> {
        std::optional<RangoFechas> inicial;
        if (yo->_filtros.desde && yo->_filtros.hasta) inicial = RangoFechas{*yo->_filtros.desde, *yo->_filtros.hasta};
        auto eleccion = DialogoRangoFechas::elegir(&yo.objeto(), inicial);
        // The wait goes through yo, and exigirMostrada is called before the filters are read
        // again, since the screen may have changed while the dialog was open.
        const std::optional<RangoFechas> rango = co_await yo(std::move(eleccion));
        exigirMostrada(yo);
        FiltrosNotificaciones f = yo->_filtros;
        // A cancelled dialog clears both dates, and a choice sets both, so this path never leaves
        // only one end of the range set.
        f.desde = rango ? std::optional(rango->desde) : std::nullopt;
        f.hasta = rango ? std::optional(rango->hasta) : std::nullopt;
        yo->establecerFiltros(f);
    }, QStringLiteral("NOTIFICACIONES: "));
}

void NotificacionesScreen::tocar(const NotificacionModel& notificacion) {
    ejecutarAccion(
        this,
        [this, id = notificacion.id, servicioId = notificacion.servicioId] {
            _notificaciones.marcarComoLeida(id);
            // A notification about a loaded service opens its detail.
            if (servicioId.isEmpty() || !sigueMostrada(this)) return;
            // Without an app root or a navigator nothing opens, but the notification has already
            // been marked read.
            RaizApp* raiz = RaizApp::de(this);
            Navegador* navegador = Navegador::de(this);
            if (!raiz || !navegador) return;
            auto& servicios = raiz->buscar<ServicioTecnicoProvider>();
            // Linear search of the services the holder has loaded; with no match, nothing opens.
            // The first match is selected in the holder before the detail screen, built from the
            // root's context, is pushed.
            for (const ServicioTecnicoModel& s : servicios.servicios()) {
                if (s.id != servicioId) continue;
                servicios.seleccionarServicio(s);
                navegador->apilar(new ServicioDetalleScreen(ContextoDetalleServicio::de(*raiz)));
                return;
            }
        },
        QStringLiteral("NOTIFICACIONES: "));
}

void NotificacionesScreen::_reconstruir() {
    // A stable sort by date, descending (b < a), keeps the holder's order among notifications with
    // equal dates.
    _todas = _notificaciones.notificacionesParaUsuario(_usuarios.usuarioActual());
    std::stable_sort(_todas.begin(), _todas.end(),
                     [](const NotificacionModel& a, const NotificacionModel& b) { return b.fecha < a.fecha; });
    // The unread count drives both the counters and the visibility of the mark-all chip.
    const int noLeidas =
        static_cast<int>(std::count_if(_todas.begin(), _todas.end(), [](const auto& n) { return !n.leida; }));
    _rehacerContadores(noLeidas);
    _rehacerMenus();
    _marcarTodas->setVisible(noLeidas > 0);
    // Tabs are settled before filtering. _actualizarPestanas may switch back to tab 0, and
    // currentChanged then shows the in-app panel.
    _actualizarPestanas();
    _aplicarFiltros();
}

void NotificacionesScreen::_rehacerContadores(int noLeidas) {
    QLayout* disposicion = _contadores->layout();
    // takeAt(0) until it returns null empties the column; deleting each widget removes the
    // previous KPI grid from the screen.
    while (QLayoutItem* item = disposicion->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Read is derived as total minus unread: with 10 notifications and 3 unread, the cards show 3,
    // 7 and 10.
    const int total = static_cast<int>(_todas.size());
    const QIcon campana = icono(Icono::campana);
    disposicion->addWidget(new RejillaKpi({
        new TarjetaKpi(QStringLiteral("Pendientes por leer"), QString::number(noLeidas), campana, QColor(0xEF6C00)),
        new TarjetaKpi(QStringLiteral("Leídas"), QString::number(total - noLeidas), icono(Icono::todoLeido),
                       QColor(0x2E7D32)),
        new TarjetaKpi(QStringLiteral("Total"), QString::number(total), campana, QColor(0x1565C0)),
    }));
}

void NotificacionesScreen::_rehacerMenus() {
    // Refills one chip's menu: first an entry that clears the filter with an empty value, then one
    // entry per distinct value.
    const auto rehacer = [this](QPushButton* chip, const QString& etiqueta, const QStringList& valores, bool esModulo) {
        QMenu* menu = chip->menu();
        menu->clear();
        const auto elegir = [this, esModulo](const QString& valor) {
            FiltrosNotificaciones f = _filtros;
            (esModulo ? f.modulo : f.tipo) = valor;
            establecerFiltros(f);
        };
        menu->addAction(QStringLiteral("Todos los ") + etiqueta.toLower() + u's', this, [elegir] { elegir({}); });
        // Each entry captures its own copy of the value, so it still holds after the loop and the
        // list are gone.
        for (const QString& v : valores) menu->addAction(v, this, [elegir, v] { elegir(v); });
    };
    rehacer(_chipModulo, QStringLiteral("Módulo"), modulos(), true);
    rehacer(_chipTipo, QStringLiteral("Tipo"), tipos(), false);
}

void NotificacionesScreen::_aplicarFiltros() {
    // Refills _filtradas from _todas, so the filtered list keeps the newest-first order.
    _filtradas.clear();
    for (const NotificacionModel& n : _todas) {
        if (pasaFiltros(n, _filtros)) _filtradas.push_back(n);
    }
    // Checks only the chip whose index equals the reading filter's integer and unchecks the
    // others, so the chips reflect filters set from outside as well.
    const int lectura = static_cast<int>(_filtros.lectura);
    for (qsizetype i = 0; i < _chipsLectura.size(); ++i) _chipsLectura[i]->setChecked(i == lectura);
    _chipModulo->setText(textoChipMenu(QStringLiteral("Módulo"), _filtros.modulo));
    _chipTipo->setText(textoChipMenu(QStringLiteral("Tipo"), _filtros.tipo));
    // The date chip shows "desde – hasta" only when both ends are set. Each QDate is rebuilt as a
    // local FechaHora from its year, month and day so formatoFecha can format it.
    _chipFecha->setText(_filtros.desde && _filtros.hasta
                            ? formatoFecha(FechaHora::local(_filtros.desde->year(), _filtros.desde->month(), _filtros.desde->day())) +
                                  QStringLiteral(" – ") +
                                  formatoFecha(FechaHora::local(_filtros.hasta->year(), _filtros.hasta->month(), _filtros.hasta->day()))
                            : QStringLiteral("Fecha"));
    _lista->establecerFilas(_filtradas);
    // With no row left, the empty state replaces the list.
    _cuerpo->setCurrentWidget(_filtradas.empty() ? _vacio : static_cast<QWidget*>(_lista));
}

void NotificacionesScreen::_actualizarPestanas() {
    // A user without an e-mail role loses the tab band. If tab 1 was current, switching to 0 fires
    // currentChanged and brings back the in-app panel; an e-mail page already made is kept.
    const bool conPestanas = conCorreos(_usuarios.usuarioActual());
    _pestanas->parentWidget()->setVisible(conPestanas);
    if (!conPestanas && _pestanas->currentIndex() != 0) _pestanas->setCurrentIndex(0);
}

}  // namespace korvan
