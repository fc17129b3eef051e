/*
 * Builds the hand-tool page: a stock header with a search, a state selector and four count cards,
 * above a stacked content that shows loading, load error, the table, no results or an empty
 * register. Rows are built from the provider's snapshot together with a shared map of user names.
 * They are rebuilt only when the provider's list version or the name map changes, while the search
 * and state criterion is reapplied on each filter change without rebuilding them. The page is
 * built again when the administration gate flips. Create and edit hand the form a write callback
 * that runs while it is open; delete confirms, writes, and shows only failures.
 */
#include "screens/inventario/inventario_herramientas_screen.h"

#include "providers/inventario_herramienta_provider.h"
#include "providers/user_provider.h"
#include "screens/inventario/dialogos_herramientas.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace korvan {

namespace rh = reglas_herramientas;
using rh::FilaHerramienta;

// The coroutines behind create, edit and delete; they are static and reach the screen only through
// their first argument.
struct InventarioHerramientasScreen::Flujos {
    using Yo = Dueno<InventarioHerramientasScreen>;
    static QCoro::Task<> formulario(Yo yo, std::optional<InventarioHerramientaModel> herramienta);
    static QCoro::Task<> eliminar(Yo yo, InventarioHerramientaModel herramienta);
};

namespace {

// The tag under which the screen's tasks are launched.
const QString kEtiquetaHerramientas = QStringLiteral("INVENTARIO HERRAMIENTAS: ");
// The side of the state icon, and one colour for the pill, its icon and its text.
constexpr int kIconoPildoraHerramienta = 14;
const QColor kColorPildoraHerramienta(0x455A64);

// Maps each state symbol to its icon; the return after the switch covers values outside the enum.
Icono iconoDeSimboloHerramienta(rh::SimboloEstado simbolo) {
    switch (simbolo) {
    case rh::SimboloEstado::correcto: return Icono::exito;
    case rh::SimboloEstado::persona: return Icono::persona;
    case rh::SimboloEstado::llave: return Icono::llave;
    case rh::SimboloEstado::advertencia: return Icono::advertencia;
    case rh::SimboloEstado::menos: return Icono::menosCirculo;
    case rh::SimboloEstado::archivo: return Icono::cajas;
    case rh::SimboloEstado::pregunta: return Icono::ayuda;
    }
    return Icono::ayuda;
}

// The state pill: the stored text with its symbol, one colour for every state.
void pintarEstadoHerramienta(QPainter& p, const QRect& caja, const FilaHerramienta& fila, const EstadoPintura&) {
    const QString& texto = fila.herramienta().estado;
    const QFont f = fuenteChip();
    // The chip's natural size for the text, plus room for the icon and a 4 px gap, capped at the
    // cell; a natural width of 80 px gives a 98 px pill.
    const QSize natural = tamanoChip(texto, f);
    const int ancho = qMin(caja.width(), natural.width() + kIconoPildoraHerramienta + 4);
    const QRect pildora(caja.left(), caja.top() + (caja.height() - natural.height()) / 2, ancho, natural.height());
    // The chip is drawn without text; the text is painted below, after the icon.
    pintarChip(p, QRectF(pildora), {}, kColorPildoraHerramienta, f);
    const int x = pildora.left() + 8;
    constexpr int lado = kIconoPildoraHerramienta;
    // The icon starts 8 px in and is centred vertically.
    p.drawPixmap(x, pildora.top() + (pildora.height() - lado) / 2,
                 pixmapTenido(icono(iconoDeSimboloHerramienta(rh::simboloEstado(texto))), lado, kColorPildoraHerramienta,
                              p.device()->devicePixelRatioF()));
    // The text follows the icon after a 4 px gap and ends 8 px short of the pill's right edge.
    pintarLinea(p, QRect(x + lado + 4, pildora.top(), pildora.right() - x - lado - 8, pildora.height()), texto, f,
                kColorPildoraHerramienta);
}

// The code column, drawn in demibold.
void pintarCodigoHerramienta(QPainter& p, const QRect& caja, const FilaHerramienta& fila, const EstadoPintura&) {
    pintarLinea(p, caja, fila.herramienta().codigoInterno, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal));
}

// An empty or failed content: its symbol, its text and an optional button under them.
QWidget* avisoContenidoHerramientas(Icono simbolo, const QString& texto, QPushButton* boton) {
    auto* caja = new QWidget;
    auto* v = new QVBoxLayout(caja);
    // The stretches above and below centre the notice and its button vertically.
    v->addStretch(1);
    v->addWidget(new EstadoVacio(icono(simbolo), texto));
    if (boton) v->addWidget(boton, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return caja;
}

}  // namespace

InventarioHerramientasScreen::InventarioHerramientasScreen(InventarioHerramientaProvider& herramientas, UserProvider& usuarios,
                                                           QWidget* padre)
    : QWidget(padre),
      _herramientas(&herramientas),
      _usuarios(&usuarios),
      _nombres(std::make_shared<const FilaHerramienta::Nombres>(rh::nombresPorId(usuarios.usuarios()))),
      _iconoEditar(icono(Icono::lapiz)),
      _iconoEliminar(icono(Icono::papelera)),
      _iconoVer(icono(Icono::ojo)),
      _disposicion(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("inventarioHerramientasScreen"));
    setMinimumSize(1, 1);
    _disposicion->setContentsMargins(0, 0, 0, 0);
    _disposicion->setSpacing(0);
    aplicarFondoPantalla(this);
    construir();
    connect(&herramientas, &InventarioHerramientaProvider::cambiado, this, &InventarioHerramientasScreen::alCambiarHerramientas);
    // A change of users either rebuilds the page or only refreshes the names; alCambiarUsuarios
    // decides which.
    connect(&usuarios, &UserProvider::cambiado, this, &InventarioHerramientasScreen::alCambiarUsuarios);
}

// True only with a provider still alive, a signed-in user and the administration rule.
bool InventarioHerramientasScreen::puedeAdministrar() const {
    return _usuarios && _usuarios->usuarioActual() && _usuarios->puedeAdministrarInventario();
}

void InventarioHerramientasScreen::construir() {
    _administra = puedeAdministrar();
    // Once per build of the page, never per row.
    for (const QString& linea : rh::lineasAuditoria(_usuarios ? _usuarios->usuarioActual() : std::nullopt, _administra)) {
        diagnostico::escribir(diagnostico::categoria::inventario(), QString(), linea);
    }
    // Takes out the old page and floating button and resets the criterion and the row bookkeeping,
    // so the next alCambiarHerramientas rebuilds the rows for the new list.
    if (_pagina) retirarPartes(_disposicion, {_pagina});
    if (_nuevo) retirarPartes(_disposicion, {_nuevo});
    _cabecera = nullptr;
    _contenido = nullptr;
    _lista = nullptr;
    _reintentar = _limpiar = _nuevo = nullptr;
    _criterio = {};
    _versionMostrada = 0;
    _conFilas = false;

    _pagina = new QWidget;
    _disposicion->addWidget(_pagina);
    auto* pagina = new QVBoxLayout(_pagina);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    pagina->addWidget(new BarraTitulo(QStringLiteral("Herramientas de Mano")));
    auto* cuerpo = new QVBoxLayout;
    // Room below the list for the floating button, so that it never hides the last row.
    cuerpo->setContentsMargins(16, 16, 16, _administra ? 88 : 16);
    cuerpo->setSpacing(12);
    pagina->addLayout(cuerpo, 1);
    cuerpo->addWidget(construirCabecera());
    cuerpo->addWidget(construirContenido(), 1);

    if (_administra) {
        _nuevo = botonNuevoFlotante(QStringLiteral("Nueva herramienta"), QStringLiteral("botonNuevaHerramienta"), this);
        connect(_nuevo, &QPushButton::clicked, this, &InventarioHerramientasScreen::nuevaHerramienta);
    }
    // Lays out the header and the button for the current width before the rows come in.
    disponer();
    // Fills the new list from the provider.
    alCambiarHerramientas();
}

CabeceraStock* InventarioHerramientasScreen::construirCabecera() {
    const QColor naranja(colores::naranjaPrimario);
    // The card order (Total, Disponibles, Asignadas, Mantenimiento) must match the filter arrays
    // below and the Tarjeta values used in rehacerFilas.
    _cabecera = new CabeceraStock({.etiquetaBusqueda = QStringLiteral("Buscar herramienta"),
                                   .ayudaBusqueda = QStringLiteral("Código, nombre, marca, modelo o serial"),
                                   .nombreBusqueda = QStringLiteral("busquedaHerramientas"),
                                   .etiquetaFiltro = QStringLiteral("Estado"),
                                   .nombreFiltro = QStringLiteral("filtroEstado"),
                                   .nombreResumen = QStringLiteral("resumenHerramientas"),
                                   .tarjetas = {{{QStringLiteral("Total"), Icono::herramientas, naranja},
                                                 {QStringLiteral("Disponibles"), Icono::exito, naranja},
                                                 {QStringLiteral("Asignadas"), Icono::persona, naranja},
                                                 {QStringLiteral("Mantenimiento"), Icono::llave, naranja}}},
                                   .textoBusqueda = &rh::textoBusqueda,
                                   .destacarEleccion = true});
    // The criterion holds the search text that the list's filter reads.
    connect(_cabecera, &CabeceraStock::busquedaCambiada, this, [this](const QString& busqueda) {
        _criterio.busqueda = busqueda;
        aplicarCriterio();
    });
    // The state each card filters by, in the cards' order ("Total": none).
    connect(_cabecera, &CabeceraStock::tarjetaPulsada, this, [this](int i) {
        // Indices 0 to 3 follow the card order: Total clears the state filter, the others filter
        // by their state.
        const std::array<std::optional<QString>, 4> filtros{std::nullopt, QStringLiteral("Disponible"), QStringLiteral("Asignado"),
                                                            QStringLiteral("Mantenimiento")};
        elegirEstado(filtros[static_cast<std::size_t>(i)]);
    });
    QComboBox* lista = estados();
    // Item 0 means no filter and item i is rh::estados()[i−1], which elegirEstado mirrors with its
    // +1.
    lista->addItem(QStringLiteral("Todos los estados"));
    lista->addItems(rh::estados());
    connect(lista, &QComboBox::currentIndexChanged, this, [this](int indice) {
        // An index of 0 or below (also −1 for no item) clears the filter; any other item's text
        // becomes the filter.
        elegirEstado(indice <= 0 ? std::nullopt : std::optional<QString>(estados()->itemText(indice)));
    });
    return _cabecera;
}

QWidget* InventarioHerramientasScreen::construirContenido() {
    // Pages are added in the order the Contenido values are cast from: loading, error, list, no
    // results, empty.
    _contenido = new QStackedWidget;
    _contenido->setObjectName(QStringLiteral("contenidoHerramientas"));

    auto* cargando = new QWidget;
    auto* vc = new QVBoxLayout(cargando);
    vc->addStretch(1);
    QProgressBar* barra = barraOcupado();
    barra->setFixedWidth(220);
    vc->addWidget(barra, 0, Qt::AlignHCenter);
    vc->addStretch(1);
    _contenido->addWidget(cargando);

    _reintentar = new QPushButton(QStringLiteral("Reintentar"));
    _reintentar->setObjectName(QStringLiteral("botonReintentar"));
    // Retry clears the provider's error, then reloads the local rows.
    connect(_reintentar, &QPushButton::clicked, this, [this] {
        if (!_herramientas) return;
        _herramientas->limpiarError();
        _herramientas->cargarHerramientas();
    });
    _contenido->addWidget(avisoContenidoHerramientas(
        Icono::error, QStringLiteral("No fue posible cargar el inventario de herramientas."), _reintentar));

    // A copy of this build's gate, used by the row actions.
    const bool administra = _administra;
    Lista::Propiedades p;
    p.columnas = {
        {.titulo = QStringLiteral("Código"),
         .texto = [](const FilaHerramienta& f) { return f.herramienta().codigoInterno; },
         .pintar = &pintarCodigoHerramienta},
        {.titulo = QStringLiteral("Herramienta"), .texto = [](const FilaHerramienta& f) { return f.herramienta().nombre; }, .anchoMaximo = 200},
        {.titulo = QStringLiteral("Marca"), .texto = [](const FilaHerramienta& f) { return f.herramienta().marca.value_or(QString()); }},
        {.titulo = QStringLiteral("Modelo"), .texto = [](const FilaHerramienta& f) { return f.herramienta().modelo.value_or(QString()); }},
        {.titulo = QStringLiteral("Serial"), .texto = [](const FilaHerramienta& f) { return f.herramienta().serial.value_or(QString()); }},
        {.titulo = QStringLiteral("Estado"),
         .texto = [](const FilaHerramienta& f) { return f.herramienta().estado; },
         .pintar = &pintarEstadoHerramienta,
         .anchoExtra = kIconoPildoraHerramienta + 20},
        {.titulo = QStringLiteral("Cantidad"), .texto = [](const FilaHerramienta& f) { return QString::number(f.herramienta().cantidad); }},
        {.titulo = QStringLiteral("Responsable"), .texto = [](const FilaHerramienta& f) { return f.responsable(); }, .anchoMaximo = 150},
        {.titulo = QStringLiteral("Observaciones"),
         .texto = [](const FilaHerramienta& f) { return f.herramienta().observaciones.value_or(QString()); },
         .anchoMaximo = 150},
    };
    p.clave = [](const FilaHerramienta& f) { return f.clave(); };
    p.acciones = [this, administra](const FilaHerramienta& f) -> QList<AccionFila> {
        // Read-only rows show a view icon with no action.
        if (!administra) return {{.icono = _iconoVer, .ayuda = QStringLiteral("Solo lectura")}};
        return {{.icono = _iconoEditar,
                 .ayuda = QStringLiteral("Editar herramienta"),
                 .alPulsar = [this, h = f.herramienta()] { editarHerramienta(h); }},
                {.icono = _iconoEliminar,
                 .ayuda = QStringLiteral("Eliminar herramienta"),
                 .alPulsar = [this, h = f.herramienta()] { eliminarHerramienta(h); },
                 .color = QColor(colores::rojoError)}};
    };
    // A table at every width: it scrolls sideways when narrower than its columns.
    p.anchoMinimo = 0;
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaHerramientas"));
    // The criterion is read at each call, so reaplicarCriterio picks up the current search and
    // state.
    _lista->establecerCriterio([this](const FilaHerramienta& f) { return rh::pasa(f, _criterio); });
    _contenido->addWidget(_lista);

    _limpiar = new QPushButton(QStringLiteral("Limpiar filtros"));
    _limpiar->setObjectName(QStringLiteral("botonLimpiarFiltros"));
    _limpiar->setFlat(true);
    // Clears the state filter and its cards first, then empties the search field.
    connect(_limpiar, &QPushButton::clicked, this, [this] {
        elegirEstado(std::nullopt);
        busqueda()->clear();
    });
    _contenido->addWidget(avisoContenidoHerramientas(
        Icono::buscarTachado, QStringLiteral("No se encontraron herramientas con los filtros seleccionados."), _limpiar));
    // The empty register has no button, since there is no filter to clear.
    _contenido->addWidget(
        avisoContenidoHerramientas(Icono::buscarTachado, QStringLiteral("No existen herramientas registradas."), nullptr));
    return _contenido;
}

void InventarioHerramientasScreen::alCambiarHerramientas() {
    if (!_lista || !_herramientas) return;
    // The rows and the counts are worked out once per list of the holder, not per notice.
    if (!_conFilas || _herramientas->versionLista() != _versionMostrada) {
        _versionMostrada = _herramientas->versionLista();
        _conFilas = true;
        rehacerFilas();
    }
    // The page is picked on every notice, since loading and error can change without a new list.
    mostrarContenido();
}

void InventarioHerramientasScreen::rehacerFilas() {
    // Counts each rebuild of the rows.
    ++_recuentos;
    const std::vector<FilaHerramienta> filas = rh::filasDe(_herramientas->instantanea(), _nombres);
    // The cards count every row, not only those that pass the filter.
    const rh::Resumen resumen = rh::resumir(filas);
    tarjeta(Tarjeta::total)->establecerCantidad(resumen.total);
    tarjeta(Tarjeta::disponibles)->establecerCantidad(resumen.disponibles);
    tarjeta(Tarjeta::asignadas)->establecerCantidad(resumen.asignadas);
    tarjeta(Tarjeta::mantenimiento)->establecerCantidad(resumen.mantenimiento);
    // The rows pass through the list's criterion as they come in.
    _lista->establecerFilas(filas);
}

void InventarioHerramientasScreen::alCambiarUsuarios() {
    // A flipped gate changes the row actions and the button, so the whole page is built again.
    if (puedeAdministrar() != _administra) {
        construir();
        return;
    }
    auto nombres = std::make_shared<const FilaHerramienta::Nombres>(rh::nombresPorId(_usuarios->usuarios()));
    // An unchanged name map leaves the rows alone.
    if (*nombres == *_nombres) return;
    // The "Responsable" column follows the directory: rows whose name changed are redrawn.
    _nombres = std::move(nombres);
    // Without rows yet, the new map is only used by the next rebuild.
    if (_lista && _herramientas && _conFilas) {
        rehacerFilas();
        mostrarContenido();
    }
}

void InventarioHerramientasScreen::elegirEstado(std::optional<QString> estado) {
    // Called by the selector, the cards and Limpiar filtros; it keeps all three in step.
    _criterio.estado = std::move(estado);
    // The selector always shows the filter in force, also when a card set it.
    if (!_cabecera) {
        aplicarCriterio();
        return;
    }
    {
        // Signals are blocked while the selector moves, so its change does not call elegirEstado
        // again.
        const QSignalBlocker bloqueo(estados());
        // The selector index is the state's place in rh::estados() plus one, or 0 for no filter; a
        // state not in that list gives −1 + 1 = 0.
        estados()->setCurrentIndex(_criterio.estado ? static_cast<int>(rh::estados().indexOf(*_criterio.estado)) + 1 : 0);
    }
    const QString normalizado = _criterio.estado ? rh::normalizarEstado(*_criterio.estado) : QString();
    // Keys for the cards in order, compared with the normalised filter; Total is checked only when
    // there is no filter.
    const std::array<std::optional<QString>, 4> deTarjeta{std::nullopt, QStringLiteral("disponible"), QStringLiteral("asignado"),
                                                         QStringLiteral("mantenimiento")};
    const auto& tarjetas = _cabecera->tarjetas();
    for (std::size_t i = 0; i < tarjetas.size(); ++i) {
        // For example, choosing "Asignado" in the selector checks the third card when it
        // normalises to "asignado"; a state without a card leaves every card unchecked.
        const bool elegida = deTarjeta[i] ? (_criterio.estado && normalizado == *deTarjeta[i]) : !_criterio.estado;
        tarjetas[i]->setChecked(elegida);
    }
    aplicarCriterio();
}

void InventarioHerramientasScreen::aplicarCriterio() {
    // Filters again, then picks the page for the result.
    if (!_lista) return;
    _lista->reaplicarCriterio();
    mostrarContenido();
}

InventarioHerramientasScreen::Contenido InventarioHerramientasScreen::contenido() const {
    // Without content built, reports the empty page.
    return _contenido ? static_cast<Contenido>(_contenido->currentIndex()) : Contenido::vacio;
}

void InventarioHerramientasScreen::mostrarContenido() {
    if (!_contenido || !_herramientas) return;
    Contenido c;
    // Priority is loading, then load error, then rows, then no results against empty: a search
    // matching no tool gives sinResultados, while no filter and no tools gives vacio.
    if (_herramientas->cargando()) {
        c = Contenido::cargando;
    } else if (_herramientas->errorDeCarga()) {
        c = Contenido::error;
    } else if (_lista->filasMostradas()->rowCount() > 0) {
        c = Contenido::tabla;
    } else if (_criterio.estado || !_criterio.busqueda.isEmpty()) {
        c = Contenido::sinResultados;
    } else {
        c = Contenido::vacio;
    }
    _contenido->setCurrentIndex(static_cast<int>(c));
}

void InventarioHerramientasScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // The reload runs once per screen, on its first paint.
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the local rows again (no download).
    QTimer::singleShot(0, this, [yo = QPointer(this)] {
        if (yo && yo->_herramientas) yo->_herramientas->cargarHerramientas();
    });
}

void InventarioHerramientasScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    disponer();
}

void InventarioHerramientasScreen::disponer() {
    // The wide header layout needs the width less the 16 px margin on each side; a 900 px screen
    // offers 868 px.
    if (_cabecera) _cabecera->disponer(width() - 32 >= CabeceraStock::kAnchoAmplio);
    if (_nuevo) colocarBotonFlotante(_nuevo, this);
}

// These launch their flows without a gate of their own; the button and the edit and delete actions
// exist only when _administra was true at the build.
void InventarioHerramientasScreen::nuevaHerramienta() {
    lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::formulario(yo, std::nullopt); }, kEtiquetaHerramientas);
}

void InventarioHerramientasScreen::editarHerramienta(const InventarioHerramientaModel& herramienta) {
    lanzarAccion(this, [herramienta](Flujos::Yo yo) { return Flujos::formulario(yo, herramienta); }, kEtiquetaHerramientas);
}

void InventarioHerramientasScreen::eliminarHerramienta(const InventarioHerramientaModel& herramienta) {
    lanzarAccion(this, [herramienta](Flujos::Yo yo) { return Flujos::eliminar(yo, herramienta); }, kEtiquetaHerramientas);
}

QCoro::Task<> InventarioHerramientasScreen::Flujos::formulario(Yo yo, std::optional<InventarioHerramientaModel> herramienta) {
    // A user provider that is gone ends the flow.
    if (!yo->_usuarios) co_return;
    // The form offers the responsible users drawn from the current directory.
    auto* dialogo = new FormularioHerramienta(&yo.objeto(), herramienta, rh::responsablesDisponibles(yo->_usuarios->usuarios()));
    const bool edicion = herramienta.has_value();
    // The write runs while the form is open, only while the screen is still shown; a failure
    // keeps the form and its input and is shown over it.
    dialogo->establecerGuardado([pantalla = QPointer(&yo.objeto()), edicion](const InventarioHerramientaModel& h) {
        // Throwing TareaAbandonada stops the write when the screen or the provider is gone or the
        // screen is hidden.
        if (!pantalla || !pantalla->_herramientas || !sigueMostrada(pantalla.data())) throw TareaAbandonada();
        // The mode is fixed when the form opens: an existing tool is updated, a new one is added.
        if (edicion) {
            pantalla->_herramientas->actualizarHerramienta(h);
        } else {
            pantalla->_herramientas->agregarHerramienta(h);
        }
    });
    auto espera = ejecutar(dialogo);
    // The form's end is awaited while the screen stays shown; any writes already happened inside
    // it.
    co_await mostrada(yo, std::move(espera));
}

QCoro::Task<> InventarioHerramientasScreen::Flujos::eliminar(Yo yo, InventarioHerramientaModel herramienta) {
    auto pregunta = confirmar(&yo.objeto(), QStringLiteral("Eliminar herramienta"),
                              QStringLiteral("¿Desea eliminar \"") + herramienta.nombre + QStringLiteral("\" del inventario?"),
                              QStringLiteral("Eliminar"), true, icono(Icono::papelera));
    const bool confirmado = co_await mostrada(yo, std::move(pregunta));
    if (!confirmado) co_return;
    // A tool without an id, or a provider that is gone, ends the flow silently.
    const QString id = herramienta.id.value_or(QString());
    if (id.isEmpty() || !yo->_herramientas) co_return;
    std::optional<QString> error;
    try {
        yo->_herramientas->eliminarHerramienta(id);
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    // Success shows no message.
    if (!error) co_return;
    // The list stays as it was; the failure is shown on its own.
    auto aviso = mostrarMensaje(&yo.objeto(), *error, {.error = true});
    co_await mostrada(yo, std::move(aviso));
}

}  // namespace korvan
