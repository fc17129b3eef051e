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

struct InventarioRepuestosScreen::Flujos {
    using Yo = Dueno<InventarioRepuestosScreen>;
    static QCoro::Task<> cargar(Yo yo);
    static QCoro::Task<> nuevo(Yo yo);
    static QCoro::Task<> editar(Yo yo, InventarioModel parte);
    static QCoro::Task<> eliminar(Yo yo, InventarioModel parte);
    static QCoro::Task<> guardar(Yo yo, QPointer<FormularioRepuesto> dialogo, InventarioModel parte);
    // The save a dialog of the screen asks for, run as an action of the screen.
    static FormularioRepuesto::Guardado guardadoDe(InventarioRepuestosScreen* pantalla);
};

namespace {

const QString kEtiqueta = QStringLiteral("INVENTARIO: ");
constexpr int kAnchoCategorias = 230;
constexpr int kIconoEstado = 14;
constexpr int kAnchoDescripcion = 260;
constexpr int kAnchoObservaciones = 220;
constexpr int kBotonFlotante = 56;
const QColor kAzulGris(0x546E7A);

// The pill of a part's state: its symbol and its text in the state's colour.
void pintarEstado(QPainter& p, const QRect& caja, const FilaRepuesto& fila, const EstadoPintura&) {
    const QColor color = ri::colorEstado(fila.estado());
    const QString texto = ri::textoEstado(fila.estado());
    const QFont f = fuenteChip();
    const QSize natural = tamanoChip(texto, f);
    const int ancho = qMin(caja.width(), natural.width() + kIconoEstado + 4);
    const QRect pildora(caja.left(), caja.top() + (caja.height() - natural.height()) / 2, ancho, natural.height());
    pintarChip(p, QRectF(pildora), {}, color, f);
    const Icono simbolo = fila.estado() == ri::EstadoStock::disponible ? Icono::exito
                          : fila.estado() == ri::EstadoStock::bajo     ? Icono::advertencia
                                                                     : Icono::error;
    const int x = pildora.left() + 8;
    p.drawPixmap(x, pildora.top() + (pildora.height() - kIconoEstado) / 2,
                 pixmapTenido(icono(simbolo), kIconoEstado, color, p.device()->devicePixelRatioF()));
    pintarLinea(p, QRect(x + kIconoEstado + 4, pildora.top(), pildora.right() - x - kIconoEstado - 8, pildora.height()), texto, f,
                color);
}

// A quantity at the right of its cell.
PintorFila<FilaRepuesto> numeroALaDerecha(double InventarioModel::*campo) {
    return [campo](QPainter& p, const QRect& caja, const FilaRepuesto& fila, const EstadoPintura&) {
        pintarLinea(p, caja, ri::numeroTabla(fila.parte().*campo), fuente(14), QColor(colores::textoPrincipal),
                    Qt::AlignRight | Qt::AlignVCenter);
    };
}

void pintarCodigo(QPainter& p, const QRect& caja, const FilaRepuesto& fila, const EstadoPintura&) {
    pintarLinea(p, caja, fila.parte().codigo, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal));
}

}  // namespace

// --- TarjetaResumenStock ---

TarjetaResumenStock::TarjetaResumenStock(const QString& etiqueta, const QIcon& icono, const QColor& color, QWidget* padre)
    : QAbstractButton(padre), _etiqueta(etiqueta), _icono(icono), _color(color) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(etiqueta);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TarjetaResumenStock::establecerCantidad(int cantidad) {
    if (cantidad == _cantidad) return;
    _cantidad = cantidad;
    setAccessibleDescription(QString::number(cantidad));
    update();
}

QSize TarjetaResumenStock::sizeHint() const {
    const MargenSombra m = margenDeSombra(sombraDeElevacion(3));
    return QSize(200, 60 + m.arriba + m.abajo);
}

QSize TarjetaResumenStock::minimumSizeHint() const { return QSize(120, sizeHint().height()); }

void TarjetaResumenStock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Sombra sombra = sombraDeElevacion(isChecked() ? 3 : 1);
    const MargenSombra m = margenDeSombra(sombraDeElevacion(3));
    const QRectF caja = QRectF(rect()).adjusted(m.izquierda, m.arriba, -m.derecha, -m.abajo);
    pintarCaja(p, caja, 12, Qt::white, sombra);
    const bool destacada = _destacar && isChecked();
    if (isChecked()) {
        p.setPen(QPen(_color, destacada ? 2.5 : 2));
        p.setBrush(destacada ? QBrush(conOpacidad(_color, 0.08)) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(caja.adjusted(1, 1, -1, -1), 11, 11);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(colores::naranjaPrimario), 2, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(caja.adjusted(3, 3, -3, -3), 9, 9);
    }
    const QRectF circulo(caja.left() + 14, caja.center().y() - 18, 36, 36);
    pintarInsignia(p, circulo, conOpacidad(_color, 0.12), _color, _icono);
    const int x = static_cast<int>(circulo.right()) + 12;
    const int marca = destacada ? 26 : 0;
    const int ancho = static_cast<int>(caja.right()) - x - 10 - marca;
    pintarLinea(p, QRect(x, static_cast<int>(caja.top()) + 8, ancho, 18), _etiqueta, fuente(12, destacada ? QFont::Bold : QFont::Normal),
                destacada ? _color : QColor(colores::grisTextoOscuro));
    pintarLinea(p, QRect(x, static_cast<int>(caja.top()) + 26, ancho, 28), QString::number(_cantidad), fuente(22, QFont::Bold),
                destacada ? _color : QColor(colores::textoPrincipal));
    if (destacada) {
        const int lado = 20;
        p.drawPixmap(static_cast<int>(caja.right()) - 10 - lado, static_cast<int>(caja.center().y()) - lado / 2,
                     pixmapTenido(icono(Icono::exito), lado, _color, devicePixelRatioF()));
    }
}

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
    const std::optional<UserModel>& actual = usuarios.usuarioActual();
    _tecnicoAlAbrir = actual && actual->rol == UserRole::tecnico;
    construir();
    connect(&inventario, &InventarioProvider::cambiado, this, &InventarioRepuestosScreen::alCambiarInventario);
    connect(&usuarios, &UserProvider::cambiado, this, &InventarioRepuestosScreen::alCambiarUsuarios);
}

InventarioRepuestosScreen::Acceso InventarioRepuestosScreen::accesoActual() const {
    const std::optional<UserModel> actual = _usuarios ? _usuarios->usuarioActual() : std::nullopt;
    if (actual && actual->rol == UserRole::tecnico) return Acceso::tecnico;
    return puedeAdministrar() ? Acceso::administracion : Acceso::lectura;
}

bool InventarioRepuestosScreen::puedeAdministrar() const {
    return _usuarios && _usuarios->usuarioActual() && _usuarios->puedeAdministrarInventario();
}

void InventarioRepuestosScreen::construir() {
    _acceso = accesoActual();
    // The old page may be the one whose action led here: it goes on the next pass of the loop.
    if (_pagina) retirarPartes(_disposicion, {_pagina});
    if (_nuevo) retirarPartes(_disposicion, {_nuevo});
    _barra = _filaResumen = nullptr;
    _busqueda = nullptr;
    _categorias = nullptr;
    _tarjetas = {};
    _lista = nullptr;
    _sinResultados = nullptr;
    _nuevo = nullptr;
    _entradasCategorias.clear();
    // The new page starts without filters, as its fields do.
    _criterio = {};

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
    cuerpo->setContentsMargins(16, 16, 16, _acceso == Acceso::administracion ? 88 : 16);
    cuerpo->setSpacing(12);
    pagina->addLayout(cuerpo, 1);
    cuerpo->addWidget(barraBusquedaYFiltros());
    cuerpo->addWidget(resumenInventario());
    construirLista(cuerpo);

    if (_acceso == Acceso::administracion) {
        // Room below the list for the floating button, so that it never hides the last row.
        _nuevo = new QPushButton(iconoTenido(icono(Icono::mas), Qt::white), QStringLiteral("Nuevo repuesto"), this);
        _nuevo->setObjectName(QStringLiteral("botonNuevoRepuesto"));
        _nuevo->setCursor(Qt::PointingHandCursor);
        _nuevo->setIconSize(QSize(22, 22));
        _nuevo->setMinimumHeight(kBotonFlotante);
        connect(_nuevo, &QPushButton::clicked, this, &InventarioRepuestosScreen::nuevoRepuesto);
        _nuevo->show();
    }
    disponer();
    alCambiarInventario();
}

QWidget* InventarioRepuestosScreen::barraBusquedaYFiltros() {
    auto* caja = new QWidget;
    _barra = new QBoxLayout(QBoxLayout::LeftToRight, caja);
    _barra->setContentsMargins(0, 0, 0, 0);
    _barra->setSpacing(12);
    auto* campo = new AppTextField({.label = QStringLiteral("Buscar repuesto"),
                                    .hint = QStringLiteral("Código, descripción o categoría"),
                                    .icon = icono(Icono::buscar)});
    // The field keeps the object name its look is given under.
    campo->setObjectName(QStringLiteral("busquedaRepuestos"));
    _busqueda = campo->controller();
    connect(_busqueda, &QLineEdit::textChanged, this, [this](const QString& texto) {
        const QString busqueda = ri::textoBusqueda(texto);
        if (busqueda == _criterio.busqueda) return;
        _criterio.busqueda = busqueda;
        aplicarCriterio();
    });
    // The clear button shows while there is text, and empties the field.
    _busqueda->setClearButtonEnabled(true);
    _barra->addWidget(campo, 1);

    _categorias = new QComboBox;
    _categorias->setObjectName(QStringLiteral("filtroCategoria"));
    _categorias->setMinimumHeight(40);
    _categorias->addItem(QStringLiteral("Todas las categorías"));
    connect(_categorias, &QComboBox::currentIndexChanged, this, &InventarioRepuestosScreen::alElegirCategoria);
    _barra->addWidget(conEtiqueta(QStringLiteral("Categoría"), _categorias, 4), 0, Qt::AlignBottom);
    return caja;
}

QWidget* InventarioRepuestosScreen::resumenInventario() {
    auto* caja = new QWidget;
    caja->setObjectName(QStringLiteral("resumenInventario"));
    _filaResumen = new QBoxLayout(QBoxLayout::LeftToRight, caja);
    _filaResumen->setContentsMargins(0, 0, 0, 0);
    _filaResumen->setSpacing(4);
    struct Def {
        FiltroStock filtro;
        const char* etiqueta;
        Icono icono;
        QColor color;
    };
    const Def defs[] = {{FiltroStock::todos, "Referencias", Icono::cajas, kAzulGris},
                        {FiltroStock::disponible, "Disponibles", Icono::exito, ri::colorEstado(ri::EstadoStock::disponible)},
                        {FiltroStock::bajo, "Stock bajo", Icono::advertencia, ri::colorEstado(ri::EstadoStock::bajo)},
                        {FiltroStock::agotado, "Agotados", Icono::error, ri::colorEstado(ri::EstadoStock::agotado)}};
    for (const Def& d : defs) {
        auto* tarjeta = new TarjetaResumenStock(QString::fromUtf8(d.etiqueta), icono(d.icono), d.color);
        tarjeta->setChecked(d.filtro == _criterio.stock);
        connect(tarjeta, &QAbstractButton::clicked, this, [this, f = d.filtro] { elegirFiltroStock(f); });
        _tarjetas[static_cast<std::size_t>(d.filtro)] = tarjeta;
        _filaResumen->addWidget(tarjeta, 1);
    }
    return caja;
}

void InventarioRepuestosScreen::construirLista(QVBoxLayout* cuerpo) {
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
    _lista->establecerCriterio([this](const FilaRepuesto& f) { return ri::pasa(f, _criterio); });
    cuerpo->addWidget(_lista, 1);
    _sinResultados = new TextoAjustado(kSinResultados, fuente(15), QColor(colores::grisTextoOscuro), 0, Qt::AlignHCenter);
    _sinResultados->setObjectName(QStringLiteral("sinRepuestos"));
    cuerpo->addWidget(_sinResultados);
    cuerpo->addStretch(0);
}

void InventarioRepuestosScreen::alCambiarInventario() {
    if (!_lista || !_inventario) return;
    const std::vector<InventarioModel>& partes = _inventario->inventario();
    const std::vector<FilaRepuesto> filas = ri::filasDe(_inventario->instantanea());
    const ri::Resumen resumen = ri::resumir(filas);
    _tarjetas[0]->establecerCantidad(resumen.referencias);
    _tarjetas[1]->establecerCantidad(resumen.disponibles);
    _tarjetas[2]->establecerCantidad(resumen.bajos);
    _tarjetas[3]->establecerCantidad(resumen.agotados);
    _categoriasFiltro = ri::categoriasFiltro(partes);
    mostrarCategorias();
    // The rows pass through the list's criterion as they come in.
    _lista->establecerFilas(filas);
    mostrarVacio();
}

void InventarioRepuestosScreen::alCambiarUsuarios() {
    if (accesoActual() != _acceso) construir();
}

void InventarioRepuestosScreen::mostrarCategorias() {
    QStringList entradas = _categoriasFiltro;
    // A chosen category that no part bears any more stays the shown entry (and keeps filtering)
    // until another is chosen.
    if (_criterio.categoria && !entradas.contains(*_criterio.categoria)) {
        const QList<uint> elegida = _criterio.categoria->toUcs4();
        auto donde = std::find_if(entradas.begin(), entradas.end(), [&](const QString& e) { return elegida < e.toUcs4(); });
        entradas.insert(donde, *_criterio.categoria);
    }
    if (entradas == _entradasCategorias && _categorias->count() == entradas.size() + 1) return;
    _entradasCategorias = entradas;
    const QSignalBlocker bloqueo(_categorias);
    _categorias->clear();
    _categorias->addItem(QStringLiteral("Todas las categorías"));
    _categorias->addItems(entradas);
    _categorias->setCurrentIndex(_criterio.categoria ? static_cast<int>(entradas.indexOf(*_criterio.categoria)) + 1 : 0);
}

void InventarioRepuestosScreen::alElegirCategoria(int indice) {
    _criterio.categoria = indice <= 0 ? std::nullopt : std::optional<QString>(_categorias->itemText(indice));
    aplicarCriterio();
    // An entry kept only because it was chosen goes once another is chosen (after the choice's
    // own signal has been handled).
    if (_entradasCategorias != _categoriasFiltro) {
        QTimer::singleShot(0, this, [this] {
            if (_categorias) mostrarCategorias();
        });
    }
}

void InventarioRepuestosScreen::elegirFiltroStock(FiltroStock filtro) {
    _criterio.stock = filtro;
    for (std::size_t i = 0; i < _tarjetas.size(); ++i) {
        if (_tarjetas[i]) _tarjetas[i]->setChecked(static_cast<FiltroStock>(i) == filtro);
    }
    aplicarCriterio();
}

void InventarioRepuestosScreen::aplicarCriterio() {
    if (!_lista) return;
    _lista->reaplicarCriterio();
    mostrarVacio();
}

void InventarioRepuestosScreen::mostrarVacio() {
    const bool vacia = _lista->filasMostradas()->rowCount() == 0;
    _lista->setVisible(!vacia);
    _sinResultados->setVisible(vacia);
}

void InventarioRepuestosScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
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
    const bool amplia = width() - 32 >= kAnchoAmplio;
    if (_barra) {
        _barra->setDirection(amplia ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Beside the field the list is 230 wide; under it, as wide as the field.
        QWidget* filtro = _categorias->parentWidget();
        filtro->setMinimumWidth(amplia ? kAnchoCategorias : 0);
        filtro->setMaximumWidth(amplia ? kAnchoCategorias : QWIDGETSIZE_MAX);
    }
    if (_filaResumen) _filaResumen->setDirection(amplia ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    colocarBotonNuevo();
}

void InventarioRepuestosScreen::colocarBotonNuevo() {
    if (_nuevo) colocarBotonFlotante(_nuevo, this);
}

void InventarioRepuestosScreen::nuevoRepuesto() { lanzarAccion(this, &Flujos::nuevo, kEtiqueta); }

void InventarioRepuestosScreen::editarRepuesto(const InventarioModel& parte) {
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
    co_await mostrada(yo, std::move(carga));
    if (!inventario) co_return;
    auto descarga = descargaConCopiaLocal(inventario->sincronizarDesdeApi(), &diagnostico::categoria::inventario, kEtiqueta);
    co_await std::move(descarga);
}

FormularioRepuesto::Guardado InventarioRepuestosScreen::Flujos::guardadoDe(InventarioRepuestosScreen* pantalla) {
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
    if (!dialogo || dialogo->terminadoYa()) co_return;
    InventarioProvider* inventario = yo->_inventario.data();
    if (!inventario) throw TareaAbandonada();
    if (const auto* edicion = qobject_cast<EditarRepuestoDialog*>(dialogo.data())) {
        const std::optional<UserModel>& actual = yo->_usuarios ? yo->_usuarios->usuarioActual() : std::nullopt;
        const InventarioModel editada =
            ri::conStockVigente(parte, edicion->parte(), inventario->obtenerPorId(parte.id.value_or(QString())));
        inventario->actualizarRepuesto(editada, actual ? actual->id : QString());
    } else {
        inventario->agregarRepuesto(parte);
    }
    dialogo->terminar(FormularioRepuesto::kGuardar);
}

QCoro::Task<> InventarioRepuestosScreen::Flujos::nuevo(Yo yo) {
    auto* dialogo = new NuevoRepuestoInventarioDialog(&yo.objeto());
    dialogo->establecerGuardado(guardadoDe(&yo.objeto()));
    auto espera = ejecutar(dialogo);
    co_await mostrada(yo, std::move(espera));
    if (yo->_inventario) yo->_inventario->cargarInventario();
}

QCoro::Task<> InventarioRepuestosScreen::Flujos::editar(Yo yo, InventarioModel parte) {
    if (!yo->_inventario) co_return;
    auto* dialogo = new EditarRepuestoDialog(&yo.objeto(), parte, ri::categoriasEdicion(parte, yo->_inventario->inventario()));
    dialogo->establecerGuardado(guardadoDe(&yo.objeto()));
    auto espera = ejecutar(dialogo);
    const std::optional<int> fin = co_await mostrada(yo, std::move(espera));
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
    if (!confirmado) co_return;
    std::optional<QString> error;
    try {
        if (!yo->puedeAdministrar()) throw Fallo(QStringLiteral("No tienes permisos para eliminar repuestos."));
        const QString id = parte.id.value_or(QString()).trimmed();
        if (id.isEmpty()) throw Fallo(QStringLiteral("El repuesto no tiene un identificador válido."));
        InventarioProvider* inventario = yo->_inventario.data();
        if (!inventario) throw TareaAbandonada();
        // The holder reloads its list after the deletion.
        inventario->eliminarRepuesto(id);
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoForma(std::current_exception());
    }
    auto aviso = mostrarMensaje(&yo.objeto(),
                                error ? QStringLiteral("No fue posible eliminar el repuesto: ") + *error
                                      : QStringLiteral("Repuesto eliminado correctamente."),
                                {.error = error.has_value()});
    co_await mostrada(yo, std::move(aviso));
}

}  // namespace korvan
