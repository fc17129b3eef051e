/*
 * Shows the general spare-parts stock to a user who may read or administer it, and only a message
 * page to a technician. The constructor works out the access and builds the page; `construir`
 * builds it again whenever a change of the user directory moves the access to another level. Each
 * change of the inventory holder goes through `alCambiarInventario`, which works out the rows, the
 * four counts and the category entries and hands the rows to the list. The search, the cards and
 * the category box only change `_criterio` and make the list apply it again. The first paint
 * starts the load flow, and the new, edit, delete and save actions run as flows launched by
 * `lanzarAccion` with the screen as their owner.
 */
#include "screens/inventario/inventario_repuestos_screen.h"

#include "providers/inventario_provider.h"
#include "providers/user_provider.h"
#include "screens/inventario/dialogos_inventario.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/diagnostico.h"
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
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace korvan {

namespace ri = reglas_inventario;
using ri::FiltroStock;
using ri::FilaRepuesto;

// The screen's asynchronous flows. Each gets the screen through `Yo`, and as members of a nested
// type they may read its private fields.
struct InventarioRepuestosScreen::Flujos {
    using Yo = Dueno<InventarioRepuestosScreen>;
    // Does nothing when the user was a technician at opening; otherwise it reads the local table
    // in slices, then syncs from the API.
    static QCoro::Task<> cargar(Yo yo);
    static QCoro::Task<> nuevo(Yo yo);
    static QCoro::Task<> editar(Yo yo, InventarioModel parte);
    static QCoro::Task<> eliminar(Yo yo, InventarioModel parte);
    // Writes what a dialog asks for, then closes the dialog with `kGuardar`; the dialog stays open
    // for another try if the write throws.
    static QCoro::Task<> guardar(Yo yo, QPointer<FormularioRepuesto> dialogo, InventarioModel parte);
    // The save a dialog of the screen asks for, run as an action of the screen.
    static FormularioRepuesto::Guardado guardadoDe(InventarioRepuestosScreen* pantalla);
};

namespace {

// Label handed to `lanzarAccion` and to the download for every flow of this screen.
const QString kEtiqueta = QStringLiteral("INVENTARIO: ");
// Side of the state symbol, in pixels; the state column asks for this width plus a 4-pixel gap so
// that the symbol fits beside the text.
constexpr int kIconoEstado = 14;
constexpr int kAnchoDescripcion = 260;
constexpr int kAnchoObservaciones = 220;
// Colour of the "Referencias" card, the one card whose colour is not a stock state's.
const QColor kAzulGris(0x546E7A);

// The pill of a part's state: its symbol and its text in the state's colour.
void pintarEstado(QPainter& p, const QRect& caja, const FilaRepuesto& fila, const EstadoPintura&) {
    // The pill is as wide as the chip's text plus the symbol and its gap, capped at the cell, and
    // it is centred vertically: in a cell 40 high with a chip 24 high it starts 8 pixels below the
    // cell's top.
    const QColor color = ri::colorEstado(fila.estado());
    const QString texto = ri::textoEstado(fila.estado());
    const QFont f = fuenteChip();
    const QSize natural = tamanoChip(texto, f);
    const int ancho = qMin(caja.width(), natural.width() + kIconoEstado + 4);
    const QRect pildora(caja.left(), caja.top() + (caja.height() - natural.height()) / 2, ancho, natural.height());
    pintarChip(p, QRectF(pildora), {}, color, f);
    // `disponible` gets the success symbol, `bajo` the warning one, and every other state the
    // error one.
    const Icono simbolo = fila.estado() == ri::EstadoStock::disponible ? Icono::exito
                          : fila.estado() == ri::EstadoStock::bajo     ? Icono::advertencia
                                                                     : Icono::error;
    // The symbol sits 8 pixels inside the pill. The text starts after the symbol and a 4-pixel
    // gap, and it stops short of the pill's right edge, all in the state's colour.
    const int x = pildora.left() + 8;
    p.drawPixmap(x, pildora.top() + (pildora.height() - kIconoEstado) / 2,
                 pixmapTenido(icono(simbolo), kIconoEstado, color, p.device()->devicePixelRatioF()));
    pintarLinea(p, QRect(x + kIconoEstado + 4, pildora.top(), pildora.right() - x - kIconoEstado - 8, pildora.height()), texto, f,
                color);
}

// A quantity at the right of its cell.
PintorFila<FilaRepuesto> numeroALaDerecha(double InventarioModel::*campo) {
    // The member pointer picks the field, so one painter serves both `stock` and `stockMinimo`,
    // formatted as the table's text for that column is.
    return [campo](QPainter& p, const QRect& caja, const FilaRepuesto& fila, const EstadoPintura&) {
        pintarLinea(p, caja, ri::numeroTabla(fila.parte().*campo), fuente(14), QColor(colores::textoPrincipal),
                    Qt::AlignRight | Qt::AlignVCenter);
    };
}

void pintarCodigo(QPainter& p, const QRect& caja, const FilaRepuesto& fila, const EstadoPintura&) {
    pintarLinea(p, caja, fila.parte().codigo, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal));
}

}  // namespace

// --- InventarioRepuestosScreen ---

InventarioRepuestosScreen::InventarioRepuestosScreen(InventarioProvider& inventario, UserProvider& usuarios, QWidget* padre)
    : QWidget(padre),
      _inventario(&inventario),
      _usuarios(&usuarios),
      _iconoEditar(icono(Icono::lapiz)),
      _iconoEliminar(icono(Icono::papelera)),
      _iconoVer(icono(Icono::ojo)),
      _disposicion(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("inventarioRepuestosScreen"));
    // The parts stand side by side or stacked by the width (`disponer`): the side-by-side layout's
    // minimum width must not keep the window from narrowing down to the stacked one.
    setMinimumSize(1, 1);
    _disposicion->setContentsMargins(0, 0, 0, 0);
    _disposicion->setSpacing(0);
    aplicarFondoPantalla(this);
    // Read once. `cargar` checks it, so a screen opened by a technician never loads, even if the
    // role changes later.
    const std::optional<UserModel>& actual = usuarios.usuarioActual();
    _tecnicoAlAbrir = actual && actual->rol == UserRole::tecnico;
    construir();
    // The connections come after `construir`, which has already filled the page from whatever the
    // holder holds now.
    connect(&inventario, &InventarioProvider::cambiado, this, &InventarioRepuestosScreen::alCambiarInventario);
    connect(&usuarios, &UserProvider::cambiado, this, &InventarioRepuestosScreen::alCambiarUsuarios);
}

// The technician role comes before the permission: a technician who may administer the inventory
// still gets `tecnico`. Any other user gets `administracion` with the permission, else `lectura`.
InventarioRepuestosScreen::Acceso InventarioRepuestosScreen::accesoActual() const {
    const std::optional<UserModel> actual = _usuarios ? _usuarios->usuarioActual() : std::nullopt;
    if (actual && actual->rol == UserRole::tecnico) return Acceso::tecnico;
    return puedeAdministrar() ? Acceso::administracion : Acceso::lectura;
}

// Needs both a current user and the holder's permission; with the directory holder gone it is
// false.
bool InventarioRepuestosScreen::puedeAdministrar() const {
    return _usuarios && _usuarios->usuarioActual() && _usuarios->puedeAdministrarInventario();
}

void InventarioRepuestosScreen::construir() {
    _acceso = accesoActual();
    // The old page may be the one whose action led here: it goes on the next pass of the loop.
    if (_pagina) retirarPartes(_disposicion, {_pagina});
    // The floating button is a child of the screen, not of the page, so it is taken out on its
    // own.
    if (_nuevo) retirarPartes(_disposicion, {_nuevo});
    // Cleared before building, so on the technician page `alCambiarInventario`, `aplicarCriterio`
    // and the deferred category refresh find no list or header and do nothing.
    _cabecera = nullptr;
    _lista = nullptr;
    _sinResultados = nullptr;
    _nuevo = nullptr;
    _entradasCategorias.clear();
    // The new page starts without filters, as its fields do.
    _criterio = {};

    // The technician page has no list, header or button, only the message.
    if (_acceso == Acceso::tecnico) {
        _pagina = paginaMensaje(QStringLiteral("Mi inventario"), QStringLiteral("El inventario general no está disponible para técnicos."));
        _disposicion->addWidget(_pagina);
        return;
    }
    _pagina = new QWidget;
    _disposicion->addWidget(_pagina);
    auto* pagina = new QVBoxLayout(_pagina);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    pagina->addWidget(new BarraTitulo(QStringLiteral("Inventario General")));

    auto* cuerpo = new QVBoxLayout;
    // The admin page keeps 88 pixels at the bottom for the floating button.
    cuerpo->setContentsMargins(16, 16, 16, _acceso == Acceso::administracion ? 88 : 16);
    cuerpo->setSpacing(12);
    pagina->addLayout(cuerpo, 1);
    cuerpo->addWidget(construirCabecera());
    construirLista(cuerpo);

    if (_acceso == Acceso::administracion) {
        // Room below the list for the floating button, so that it never hides the last row.
        _nuevo = botonNuevoFlotante(QStringLiteral("Nuevo repuesto"), QStringLiteral("botonNuevoRepuesto"), this);
        connect(_nuevo, &QPushButton::clicked, this, &InventarioRepuestosScreen::nuevoRepuesto);
    }
    // Places the header and the button for the current width, then fills the new page from the
    // holder's present list without waiting for any load.
    disponer();
    alCambiarInventario();
}

CabeceraStock* InventarioRepuestosScreen::construirCabecera() {
    _cabecera = new CabeceraStock({.etiquetaBusqueda = QStringLiteral("Buscar repuesto"),
                                   .ayudaBusqueda = QStringLiteral("Código, descripción o categoría"),
                                   .nombreBusqueda = QStringLiteral("busquedaRepuestos"),
                                   .etiquetaFiltro = QStringLiteral("Categoría"),
                                   .nombreFiltro = QStringLiteral("filtroCategoria"),
                                   .nombreResumen = QStringLiteral("resumenInventario"),
                                   // In the order of FiltroStock.
                                   .tarjetas = {{{QStringLiteral("Referencias"), Icono::cajas, kAzulGris},
                                                 {QStringLiteral("Disponibles"), Icono::exito, ri::colorEstado(ri::EstadoStock::disponible)},
                                                 {QStringLiteral("Stock bajo"), Icono::advertencia, ri::colorEstado(ri::EstadoStock::bajo)},
                                                 {QStringLiteral("Agotados"), Icono::error, ri::colorEstado(ri::EstadoStock::agotado)}}},
                                   .textoBusqueda = &ri::textoBusqueda});
    connect(_cabecera, &CabeceraStock::busquedaCambiada, this, [this](const QString& busqueda) {
        _criterio.busqueda = busqueda;
        aplicarCriterio();
    });
    // The card's index is cast straight to `FiltroStock`, which is why the cards are declared in
    // that enum's order.
    connect(_cabecera, &CabeceraStock::tarjetaPulsada, this, [this](int i) { elegirFiltroStock(static_cast<FiltroStock>(i)); });
    // Entry 0 means "no category". The category handler takes any index of 0 or less as no
    // category, and `mostrarCategorias` adds one to the index of each real entry.
    categorias()->addItem(QStringLiteral("Todas las categorías"));
    connect(categorias(), &QComboBox::currentIndexChanged, this, &InventarioRepuestosScreen::alElegirCategoria);
    return _cabecera;
}

void InventarioRepuestosScreen::construirLista(QVBoxLayout* cuerpo) {
    // Fixed when the list is built. A change of access builds the whole page again, so the row
    // actions always match the current access.
    const bool administra = _acceso == Acceso::administracion;
    Lista::Propiedades p;
    p.columnas = {
        {.titulo = QStringLiteral("Código"), .texto = [](const FilaRepuesto& f) { return f.parte().codigo; }, .pintar = &pintarCodigo},
        {.titulo = QStringLiteral("Categoría"), .texto = [](const FilaRepuesto& f) { return f.parte().categoria; }},
        {.titulo = QStringLiteral("Descripción"),
         .texto = [](const FilaRepuesto& f) { return f.parte().nombre; },
         .anchoMaximo = kAnchoDescripcion},
        {.titulo = QStringLiteral("Stock"),
         .texto = [](const FilaRepuesto& f) { return ri::numeroTabla(f.parte().stock); },
         .pintar = numeroALaDerecha(&InventarioModel::stock)},
        {.titulo = QStringLiteral("Mínimo"),
         .texto = [](const FilaRepuesto& f) { return ri::numeroTabla(f.parte().stockMinimo); },
         .pintar = numeroALaDerecha(&InventarioModel::stockMinimo)},
        {.titulo = QStringLiteral("Estado"),
         .texto = [](const FilaRepuesto& f) { return ri::textoEstado(f.estado()); },
         .chip = true,
         .color = [](const FilaRepuesto& f) { return ri::colorEstado(f.estado()); },
         .pintar = &pintarEstado,
         .anchoExtra = kIconoEstado + 4},
        {.titulo = QStringLiteral("Observaciones"),
         .texto = [](const FilaRepuesto& f) { return f.parte().observaciones.value_or(QString()); },
         .anchoMaximo = kAnchoObservaciones},
    };
    p.clave = [](const FilaRepuesto& f) { return f.clave(); };
    // A reader gets a single eye icon with no action. An administrator gets edit and delete, each
    // holding a copy of the row's part as it was when the row's actions were made.
    p.acciones = [this, administra](const FilaRepuesto& f) -> QList<AccionFila> {
        if (!administra) return {{.icono = _iconoVer, .ayuda = QStringLiteral("Solo lectura")}};
        return {{.icono = _iconoEditar, .ayuda = QStringLiteral("Editar repuesto"), .alPulsar = [this, parte = f.parte()] { editarRepuesto(parte); }},
                {.icono = _iconoEliminar,
                 .ayuda = QStringLiteral("Eliminar repuesto"),
                 .alPulsar = [this, parte = f.parte()] { eliminarRepuesto(parte); },
                 .color = QColor(colores::rojoError)}};
    };
    // A table at every width: it scrolls sideways when narrower than its columns.
    p.anchoMinimo = 0;
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaRepuestos"));
    // The criterion reads `_criterio` through `this` on every run, so changing `_criterio` and
    // calling `reaplicarCriterio` is enough to filter again.
    _lista->establecerCriterio([this](const FilaRepuesto& f) { return ri::pasa(f, _criterio); });
    cuerpo->addWidget(_lista, 1);
    // Shown in place of the list whenever no row passes the criterion, including when there are no
    // parts at all.
    _sinResultados = new TextoAjustado(kSinResultados, fuente(15), QColor(colores::grisTextoOscuro), 0, Qt::AlignHCenter);
    _sinResultados->setObjectName(QStringLiteral("sinRepuestos"));
    cuerpo->addWidget(_sinResultados);
    cuerpo->addStretch(0);
}

void InventarioRepuestosScreen::alCambiarInventario() {
    if (!_lista || !_inventario) return;
    const std::vector<InventarioModel>& partes = _inventario->inventario();
    // The rows come from the holder's snapshot, while the category entries come from its list of
    // parts.
    const std::vector<FilaRepuesto> filas = ri::filasDe(_inventario->instantanea());
    // The counts cover every row, whatever filter is active.
    const ri::Resumen resumen = ri::resumir(filas);
    tarjeta(FiltroStock::todos)->establecerCantidad(resumen.referencias);
    tarjeta(FiltroStock::disponible)->establecerCantidad(resumen.disponibles);
    tarjeta(FiltroStock::bajo)->establecerCantidad(resumen.bajos);
    tarjeta(FiltroStock::agotado)->establecerCantidad(resumen.agotados);
    _categoriasFiltro = ri::categoriasFiltro(partes);
    mostrarCategorias();
    // The rows pass through the list's criterion as they come in.
    _lista->establecerFilas(filas);
    mostrarVacio();
}

void InventarioRepuestosScreen::alCambiarUsuarios() {
    // A directory change that leaves the access level as it was leaves the page and its filters as
    // they are.
    if (accesoActual() != _acceso) construir();
}

void InventarioRepuestosScreen::mostrarCategorias() {
    QStringList entradas = _categoriasFiltro;
    // A chosen category that no part bears any more stays the shown entry (and keeps filtering)
    // until another is chosen.
    if (_criterio.categoria && !entradas.contains(*_criterio.categoria)) {
        // The kept entry goes before the first entry that is greater by code point: with "Filtros"
        // and "Motor" and the chosen "Juntas", it lands between them.
        const QList<uint> elegida = _criterio.categoria->toUcs4();
        auto donde = std::find_if(entradas.begin(), entradas.end(), [&](const QString& e) { return elegida < e.toUcs4(); });
        entradas.insert(donde, *_criterio.categoria);
    }
    QComboBox* lista = categorias();
    // With the same entries and a box that already holds them plus "all", the box is left alone
    // rather than cleared and refilled.
    if (entradas == _entradasCategorias && lista->count() == entradas.size() + 1) return;
    _entradasCategorias = entradas;
    // Without the block, `clear` would fire the index signal and `alElegirCategoria` would drop
    // the chosen category.
    const QSignalBlocker bloqueo(lista);
    lista->clear();
    lista->addItem(QStringLiteral("Todas las categorías"));
    lista->addItems(entradas);
    // The chosen category is always among `entradas` here, so its index plus one is its place
    // after the "all" entry.
    lista->setCurrentIndex(_criterio.categoria ? static_cast<int>(entradas.indexOf(*_criterio.categoria)) + 1 : 0);
}

void InventarioRepuestosScreen::alElegirCategoria(int indice) {
    // Reads the text of the chosen entry, so the criterion holds the category's name rather than
    // its index.
    _criterio.categoria = indice <= 0 ? std::nullopt : std::optional<QString>(categorias()->itemText(indice));
    aplicarCriterio();
    // An entry kept only because it was chosen goes once another is chosen (after the choice's
    // own signal has been handled).
    if (_entradasCategorias != _categoriasFiltro) {
        // Deferred to the next turn of the loop, and skipped if by then the page has been rebuilt
        // without a header.
        QTimer::singleShot(0, this, [this] {
            if (_cabecera) mostrarCategorias();
        });
    }
}

void InventarioRepuestosScreen::elegirFiltroStock(FiltroStock filtro) {
    _criterio.stock = filtro;
    if (_cabecera) {
        const auto& tarjetas = _cabecera->tarjetas();
        // The cards act as a single choice: only the card of the chosen filter stays checked.
        for (std::size_t i = 0; i < tarjetas.size(); ++i) tarjetas[i]->setChecked(static_cast<FiltroStock>(i) == filtro);
    }
    aplicarCriterio();
}

void InventarioRepuestosScreen::aplicarCriterio() {
    if (!_lista) return;
    _lista->reaplicarCriterio();
    mostrarVacio();
}

void InventarioRepuestosScreen::mostrarVacio() {
    // The count is taken after the criterion, so a search that matches nothing hides the list just
    // as an empty stock does.
    const bool vacia = _lista->filasMostradas()->rowCount() == 0;
    _lista->setVisible(!vacia);
    _sinResultados->setVisible(vacia);
}

void InventarioRepuestosScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // The flag makes the load run once for the life of the screen, not on every repaint.
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the local table, then the download.
    QTimer::singleShot(0, this, [this] { lanzarAccion(this, &Flujos::cargar, kEtiqueta); });
}

void InventarioRepuestosScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    disponer();
}

void InventarioRepuestosScreen::disponer() {
    // 32 is the 16-pixel margin of the body on each side; the header goes wide when the space left
    // reaches `CabeceraStock::kAnchoAmplio`.
    if (_cabecera) _cabecera->disponer(width() - 32 >= CabeceraStock::kAnchoAmplio);
    colocarBotonNuevo();
}

void InventarioRepuestosScreen::colocarBotonNuevo() {
    // The button floats over the page, so it is placed again on every resize.
    if (_nuevo) colocarBotonFlotante(_nuevo, this);
}

void InventarioRepuestosScreen::nuevoRepuesto() { lanzarAccion(this, &Flujos::nuevo, kEtiqueta); }

void InventarioRepuestosScreen::editarRepuesto(const InventarioModel& parte) {
    // The part is copied into the flow, so the flow does not depend on the row that asked for it.
    lanzarAccion(this, [parte](Flujos::Yo yo) { return Flujos::editar(yo, parte); }, kEtiqueta);
}

void InventarioRepuestosScreen::eliminarRepuesto(const InventarioModel& parte) {
    lanzarAccion(this, [parte](Flujos::Yo yo) { return Flujos::eliminar(yo, parte); }, kEtiqueta);
}

// --- flows ---

QCoro::Task<> InventarioRepuestosScreen::Flujos::cargar(Yo yo) {
    if (yo->_tecnicoAlAbrir) co_return;
    const QPointer<InventarioProvider> inventario = yo->_inventario;
    if (!inventario) co_return;
    // Read in slices: a long stock does not hold the window.
    auto carga = inventario->cargarInventarioPorTramos();
    // If the holder is gone after the slices have been read, the sync is skipped.
    co_await mostrada(yo, std::move(carga));
    if (!inventario) co_return;
    auto descarga = descargaConCopiaLocal(inventario->sincronizarDesdeApi(), &diagnostico::categoria::inventario, kEtiqueta);
    co_await std::move(descarga);
}

FormularioRepuesto::Guardado InventarioRepuestosScreen::Flujos::guardadoDe(InventarioRepuestosScreen* pantalla) {
    // If the screen is gone when a dialog saves, the dialog leaves its busy state and nothing is
    // written.
    return [pantalla = QPointer(pantalla)](QPointer<FormularioRepuesto> dialogo, InventarioModel parte) {
        if (!pantalla) {
            if (dialogo) dialogo->establecerGuardando(false);
            return;
        }
        lanzarAccion(pantalla.data(), [dialogo, parte](Yo yo) { return guardar(yo, dialogo, parte); }, kEtiqueta);
    };
}

QCoro::Task<> InventarioRepuestosScreen::Flujos::guardar(Yo yo, QPointer<FormularioRepuesto> dialogo, InventarioModel parte) {
    // However the save ends, a dialog still open can be used again.
    const auto fin = qScopeGuard([dialogo] {
        if (dialogo && !dialogo->terminadoYa()) dialogo->establecerGuardando(false);
    });
    // One turn of the event loop, so that the busy state is drawn before the write.
    auto pausa = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await mostrada(yo, std::move(pausa));
    // A dialog closed during the pause writes nothing.
    if (!dialogo || dialogo->terminadoYa()) co_return;
    InventarioProvider* inventario = yo->_inventario.data();
    // A missing holder ends the flow as abandoned rather than as a failure.
    if (!inventario) throw TareaAbandonada();
    // An edit dialog updates the part. `conStockVigente` combines the part it opened with, the
    // dialog's part and the holder's current record for that id. Any other dialog adds a new part.
    if (const auto* edicion = qobject_cast<EditarRepuestoDialog*>(dialogo.data())) {
        const std::optional<UserModel>& actual = yo->_usuarios ? yo->_usuarios->usuarioActual() : std::nullopt;
        const InventarioModel editada =
            ri::conStockVigente(parte, edicion->parte(), inventario->obtenerPorId(parte.id.value_or(QString())));
        // The edit is recorded with the current user's id, or an empty one when nobody is signed
        // in.
        inventario->actualizarRepuesto(editada, actual ? actual->id : QString());
    } else {
        inventario->agregarRepuesto(parte);
    }
    // Closing with `kGuardar` is what tells `editar` to show its success message.
    dialogo->terminar(FormularioRepuesto::kGuardar);
}

QCoro::Task<> InventarioRepuestosScreen::Flujos::nuevo(Yo yo) {
    auto* dialogo = new NuevoRepuestoInventarioDialog(&yo.objeto());
    dialogo->establecerGuardado(guardadoDe(&yo.objeto()));
    auto espera = ejecutar(dialogo);
    co_await mostrada(yo, std::move(espera));
    // The holder's list is loaded again whether the dialog saved or was cancelled.
    if (yo->_inventario) yo->_inventario->cargarInventario();
}

QCoro::Task<> InventarioRepuestosScreen::Flujos::editar(Yo yo, InventarioModel parte) {
    if (!yo->_inventario) co_return;
    // The category choices are worked out from this part and the holder's present list.
    auto* dialogo = new EditarRepuestoDialog(&yo.objeto(), parte, ri::categoriasEdicion(parte, yo->_inventario->inventario()));
    dialogo->establecerGuardado(guardadoDe(&yo.objeto()));
    auto espera = ejecutar(dialogo);
    const std::optional<int> fin = co_await mostrada(yo, std::move(espera));
    // A cancelled or failed edit ends quietly; only a save closed with `kGuardar` shows the
    // message.
    if (fin != FormularioRepuesto::kGuardar) co_return;
    auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Repuesto actualizado correctamente."));
    co_await mostrada(yo, std::move(aviso));
}

QCoro::Task<> InventarioRepuestosScreen::Flujos::eliminar(Yo yo, InventarioModel parte) {
    const QString texto = QStringLiteral("¿Estás seguro de eliminar el repuesto ") + parte.codigo + QStringLiteral(" - ") +
                          parte.nombre +
                          QStringLiteral("?\n\nSe eliminarán también sus asignaciones, movimientos, consumos e historial de bajas. "
                                         "Esta acción no se puede deshacer.");
    auto pregunta = confirmar(&yo.objeto(), QStringLiteral("Eliminar repuesto"), texto, QStringLiteral("Eliminar"), true,
                              icono(Icono::papelera));
    const bool confirmado = co_await mostrada(yo, std::move(pregunta));
    // A declined confirmation deletes nothing and shows nothing.
    if (!confirmado) co_return;
    std::optional<QString> error;
    try {
        // The permission is checked again after the confirmation, since the user may have changed
        // while the question was open.
        if (!yo->puedeAdministrar()) throw Fallo(QStringLiteral("No tienes permisos para eliminar repuestos."));
        const QString id = parte.id.value_or(QString()).trimmed();
        // An id that is missing or only blanks is refused before the holder is called.
        if (id.isEmpty()) throw Fallo(QStringLiteral("El repuesto no tiene un identificador válido."));
        InventarioProvider* inventario = yo->_inventario.data();
        if (!inventario) throw TareaAbandonada();
        // The holder reloads its list after the deletion.
        inventario->eliminarRepuesto(id);
    } catch (const TareaAbandonada&) {
        // An abandonment is passed on to the launcher. Any other failure becomes the text of the
        // error message below.
        throw;
    } catch (...) {
        error = textoForma(std::current_exception());
    }
    // One message covers both results; its error flag is set exactly when the deletion failed.
    auto aviso = mostrarMensaje(&yo.objeto(),
                                error ? QStringLiteral("No fue posible eliminar el repuesto: ") + *error
                                      : QStringLiteral("Repuesto eliminado correctamente."),
                                {.error = error.has_value()});
    co_await mostrada(yo, std::move(aviso));
}

}  // namespace korvan
