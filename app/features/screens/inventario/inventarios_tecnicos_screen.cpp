/*
 * Builds the page that lists the people whose spare-part inventories the signed-in user may open.
 * `construir` puts either a no-permission notice or a title bar over a stacked body in the layout;
 * the body holds a card list and an empty notice, and `mostrarPersonas` fills the list through
 * `personasListadas`. The user provider's `cambiado` signal rebuilds the page when access changes
 * and otherwise only refills the rows. Reloads run as coroutines in `Flujos`, started after the
 * first paint or by the refresh action, and `_ocupada` both blocks a second reload and drives the
 * action's busy state. A tap pushes the per-person spare-parts screen onto the navigator.
 */
#include "screens/inventario/inventarios_tecnicos_screen.h"

#include "navegador.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/user_provider.h"
#include "screens/inventario/inventario_repuestos_tecnico_screen.h"
#include "screens/inventario/reglas_inventario_tecnico.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QAction>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace korvan {

namespace rt = reglas_inventario_tecnico;

// The coroutines are static and reach the screen only through the `Yo` handle passed to them,
// never through a captured `this`.
struct InventariosTecnicosScreen::Flujos {
    using Yo = Dueno<InventariosTecnicosScreen>;
    static QCoro::Task<> recargarDatos(Yo yo);
    static QCoro::Task<> refrescar(Yo yo);
};

namespace {

const QString kEtiquetaPersonas = QStringLiteral("INVENTARIO TÉCNICO: ");
const QString kTituloPersonas = QStringLiteral("Inventarios de técnicos");
constexpr int kInsigniaPersona = 44;
constexpr int kAltoNombrePersona = 24;
constexpr int kAltoCargoPersona = 20;
constexpr int kFlechaPersona = 20;
const QColor kAzulPersona(0x1565C0);

// A person: the symbol, the name in bold, the position in grey and the arrow at the right.
void pintarTarjetaPersona(QPainter& p, const QRect& caja, const UserModel& u, const EstadoPintura&) {
    // The arrow's width plus 8 px of gap comes off the right, so the text lines never run under
    // the arrow: a 300 px card leaves 272 px for the lines.
    const QRect lineas = caja.adjusted(0, 0, -(kFlechaPersona + 8), 0);
    pintarInsigniaConLineas(p, lineas, kInsigniaPersona, conOpacidad(kAzulPersona, 0.12), kAzulPersona, icono(Icono::persona), {},
                            {{u.nombre, fuente(16, QFont::Bold), QColor(colores::textoPrincipal), kAltoNombrePersona},
                             {u.cargo, fuente(14), QColor(colores::grisTexto), kAltoCargoPersona}});
    // The arrow is centred vertically: in a 44 px box it starts (44 − 20) / 2 = 12 px below the
    // top; it is tinted at the device's pixel ratio.
    p.drawPixmap(caja.right() - kFlechaPersona, caja.top() + (caja.height() - kFlechaPersona) / 2,
                 pixmapTenido(icono(Icono::flecha), kFlechaPersona, QColor(colores::grisTexto), p.device()->devicePixelRatioF()));
}

}  // namespace

InventariosTecnicosScreen::InventariosTecnicosScreen(ContextoInventarioTecnico contexto, QWidget* padre)
    : QWidget(padre), _contexto(std::move(contexto)), _disposicion(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("inventariosTecnicosScreen"));
    setMinimumSize(1, 1);
    _disposicion->setContentsMargins(0, 0, 0, 0);
    _disposicion->setSpacing(0);
    aplicarFondoPantalla(this);
    // The action is made once, here, and outlives every rebuild; `construir` puts this same action
    // into each new title bar.
    _actualizar = nuevaAccionActualizar(this, QStringLiteral("Actualizar inventarios"));
    connect(_actualizar, &QAction::triggered, this, &InventariosTecnicosScreen::refrescar);
    // With no user provider nothing is connected and `puedeConsultar` is false, so the page stays
    // on the notice.
    if (_contexto.usuarios) {
        connect(_contexto.usuarios.data(), &UserProvider::cambiado, this, &InventariosTecnicosScreen::alCambiarUsuarios);
    }
    construir();
}

bool InventariosTecnicosScreen::puedeConsultar() const {
    const UserProvider* usuarios = _contexto.usuarios;
    return usuarios && usuarios->usuarioActual() &&
           (usuarios->puedeVerInventarioPropio() || usuarios->puedeVerInventariosTecnicos());
}

void InventariosTecnicosScreen::construir() {
    // The access seen at build time is kept so `alCambiarUsuarios` can tell whether a rebuild is
    // needed.
    _conAcceso = puedeConsultar();
    // The old page leaves the layout before the new one is added, and the pointers into it are
    // cleared so the accessors and `mostrarPersonas` see nothing while the notice shows.
    if (_pagina) retirarPartes(_disposicion, {_pagina});
    _lista = nullptr;
    _sinPersonas = nullptr;
    _cuerpo = nullptr;
    if (!_conAcceso) {
        _pagina = paginaMensaje(kTituloPersonas, kSinPermiso);
        _disposicion->addWidget(_pagina);
        return;
    }
    _pagina = new QWidget;
    _disposicion->addWidget(_pagina);
    auto* pagina = new QVBoxLayout(_pagina);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    pagina->addWidget(new BarraTitulo(kTituloPersonas, {_actualizar}));
    auto* cuerpo = new QWidget;
    _cuerpo = new QStackedLayout(cuerpo);
    pagina->addWidget(cuerpo, 1);

    Lista::Propiedades p;
    p.columnas = {{.titulo = QStringLiteral("Nombre"), .texto = [](const UserModel& u) { return u.nombre; }},
                  {.titulo = QStringLiteral("Cargo"), .texto = [](const UserModel& u) { return u.cargo; }}};
    p.clave = [](const UserModel& u) { return u.id; };
    p.alTocar = [this](const UserModel& u) { abrirPersona(u); };
    // Cards at every width.
    p.anchoMinimo = std::numeric_limits<int>::max();
    // The card height is the larger of the badge and the two text lines: max(44, 24 + 20) = 44 px.
    p.tarjeta = {.alto = qMax(kInsigniaPersona, kAltoNombrePersona + kAltoCargoPersona), .pintar = &pintarTarjetaPersona};
    auto* marco = new QWidget;
    auto* columna = new QVBoxLayout(marco);
    columna->setContentsMargins(16, 16, 16, 16);
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaPersonas"));
    columna->addWidget(_lista);
    _cuerpo->addWidget(marco);
    _sinPersonas = new EstadoVacio(icono(Icono::personas), kSinPersonas);
    _sinPersonas->setObjectName(QStringLiteral("sinPersonas"));
    _cuerpo->addWidget(_sinPersonas);
    ::korvan::establecerOcupada(_actualizar, _ocupada);
    mostrarPersonas();
}

void InventariosTecnicosScreen::alCambiarUsuarios() {
    // A user who loses both permissions turns this from true to false and the page is rebuilt as
    // the notice; with unchanged access only the rows are refilled.
    if (puedeConsultar() != _conAcceso) {
        construir();
    } else {
        mostrarPersonas();
    }
}

void InventariosTecnicosScreen::mostrarPersonas() {
    if (!_lista || !_contexto.usuarios) return;
    const std::optional<UserModel>& actual = _contexto.usuarios->usuarioActual();
    const std::vector<UserModel> personas =
        actual ? rt::personasListadas(_contexto.usuarios->usuarios(), *actual) : std::vector<UserModel>{};
    _lista->establecerFilas(personas);
    // The stacked page is the padded frame around the list, the list's parent, not the list
    // itself.
    _cuerpo->setCurrentWidget(personas.empty() ? _sinPersonas : _lista->parentWidget());
}

void InventariosTecnicosScreen::establecerOcupada(bool ocupada) {
    _ocupada = ocupada;
    ::korvan::establecerOcupada(_actualizar, ocupada);
}

void InventariosTecnicosScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // `_pintada` starts the reload on the first paint only; later repaints launch nothing.
    if (_pintada) return;
    _pintada = true;
    // After the first frame, also behind the notice.
    QTimer::singleShot(0, this, [this] {
        lanzarSinEsperar(this, [](Flujos::Yo yo) { return Flujos::recargarDatos(yo); }, kEtiquetaPersonas);
    });
}

void InventariosTecnicosScreen::refrescar() {
    lanzarSinEsperar(this, [](Flujos::Yo yo) { return Flujos::refrescar(yo); }, kEtiquetaPersonas);
}

void InventariosTecnicosScreen::abrirPersona(const UserModel& persona) {
    Navegador* navegador = Navegador::de(this);
    // Only from the list on top: the second tap of a double tap opens no second page.
    if (!navegador || navegador->currentWidget() != this) return;
    navegador->apilar(new InventarioRepuestosTecnicoScreen(_contexto, persona.id, persona.nombre, persona.cargo));
}

// --- flows ---

QCoro::Task<> InventariosTecnicosScreen::Flujos::recargarDatos(Yo yo) {
    // One reload at a time.
    if (yo->_ocupada) co_return;
    // The flag is set before the first await, so a second call arriving in between stops at the
    // guard above.
    yo->establecerOcupada(true);
    const ContextoInventarioTecnico c = yo->_contexto;
    try {
        // Missing balance or stock providers end the flow as `TareaAbandonada`, which the next
        // handler passes on unchanged.
        if (!c.saldos || !c.inventario) throw TareaAbandonada();
        c.saldos->cargarAsignaciones();
        auto carga = c.inventario->cargarInventarioPorTramos();
        co_await mostrada(yo, std::move(carga));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        // Passed on, without a message.
        yo->establecerOcupada(false);
        throw;
    }
    // The balance provider is checked again after the first await, before the download is started.
    if (!c.saldos) throw TareaAbandonada();
    // The balance download goes through `descargaConCopiaLocal`, tagged with the inventory
    // diagnostic category and this screen's label.
    auto descarga = descargaConCopiaLocal(c.saldos->sincronizarDesdeApi(), &diagnostico::categoria::inventario, kEtiquetaPersonas);
    co_await mostrada(yo, std::move(descarga));
    yo->establecerOcupada(false);
}

QCoro::Task<> InventariosTecnicosScreen::Flujos::refrescar(Yo yo) {
    // The refresh awaits the whole reload, checks the screen through `exigirMostrada`, and only
    // then refills the rows.
    auto recarga = recargarDatos(yo);
    co_await std::move(recarga);
    exigirMostrada(yo);
    yo->mostrarPersonas();
}

}  // namespace korvan
