/*
 * Shows the inventory movement log as a filterable table. The constructor stacks three pages under
 * a title bar (loading, error with a retry button, content) and builds reference indexes of user
 * names, parts and work orders by service, each rebuilt when its provider emits `cambiado`.
 * `alCambiarMovimientos` picks the page from the movement provider's state and, once loaded, calls
 * `mostrarFilas`, which launches `hacerFilas` to turn the log into rows in chunks.
 * `_generacionFilas` numbers each launch, so a newer change makes older work drop its rows. The
 * type, person and date filters live in `_filtro`, which the list's criterion reads, and every
 * change re-applies it and picks the table or the empty notice.
 */
#include "screens/inventario/movimientos_inventario_screen.h"

#include "providers/informe_general_provider.h"
#include "providers/inventario_provider.h"
#include "providers/movimientos_inventario_provider.h"
#include "providers/user_provider.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/formato.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/tarjeta.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <span>

namespace korvan {

namespace rr = reglas_reportes_inventario;

struct MovimientosInventarioScreen::Flujos {
    using Yo = Dueno<MovimientosInventarioScreen>;
    // `generacion` is the value of `_generacionFilas` at launch; the flow keeps going only while
    // the two still match.
    static QCoro::Task<> hacerFilas(Yo yo, int generacion);
};

namespace {

const QString kEtiquetaMovimientos = QStringLiteral("MOVIMIENTOS INVENTARIO: ");
constexpr int kAnchoNombrePersonaFiltro = 220;

void pintarTipoMovimiento(QPainter& p, const QRect& caja, const rr::FilaMovimiento& fila, const EstadoPintura&) {
    const QString texto = rr::textoTipo(fila.movimiento.tipo);
    const QFont f = fuenteChip();
    const QSize natural = tamanoChip(texto, f);
    // The chip keeps its natural size but is capped to the cell width and centred vertically: a
    // 140 px chip in a 120 px cell is drawn 120 px wide.
    const QRect chip(caja.left(), caja.top() + (caja.height() - natural.height()) / 2, qMin(caja.width(), natural.width()),
                     natural.height());
    pintarChip(p, QRectF(chip), {texto}, rr::colorTipo(fila.movimiento.tipo), f);
}

void pintarCantidadMovimiento(QPainter& p, const QRect& caja, const rr::FilaMovimiento& fila, const EstadoPintura&) {
    pintarLinea(p, caja, rr::cantidadEntera(fila.movimiento.cantidad), fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal));
}

QString observacionesDe(const rr::FilaMovimiento& f) {
    const QString texto = f.movimiento.observaciones.value_or(QString());
    // A missing observation and an empty one both show `rr::kSinDato`.
    return texto.isEmpty() ? rr::kSinDato : texto;
}

// At most two lines, the second cut with an ellipsis.
void pintarObservaciones(QPainter& p, const QRect& caja, const rr::FilaMovimiento& fila, const EstadoPintura&) {
    const QFont f = fuente(13);
    const QStringList lineas = partirTexto(observacionesDe(fila), f, caja.width(), 2);
    const int alto = QFontMetrics(f).height();
    QList<LineaTexto> texto;
    for (const QString& l : lineas) texto.append({l, f, QColor(colores::textoPrincipal), alto});
    const int total = alto * static_cast<int>(lineas.size());
    // The block of lines is centred vertically; `qMax(0, …)` pins it to the cell top when it is
    // taller, e.g. two 18 px lines in a 30 px cell give −3, clamped to 0.
    pintarLineas(p, QRect(caja.left(), caja.top() + qMax(0, (caja.height() - total) / 2), caja.width(), total), texto);
}

// Shared by the date, clear and retry buttons; the 40 px minimum matches the combo boxes.
QPushButton* botonFiltro(const QString& texto, const QString& nombre) {
    auto* b = new QPushButton(texto);
    b->setObjectName(nombre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    return b;
}

}  // namespace

MovimientosInventarioScreen::MovimientosInventarioScreen(ContextoReportesInventario contexto, QWidget* padre)
    : QWidget(padre), _contexto(std::move(contexto)) {
    setObjectName(QStringLiteral("movimientosInventarioScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    // The title bar gets no actions: loading starts on the first paint or from Retry.
    _paginas = paginasBajoBarra(this, QStringLiteral("Movimientos de Inventario"), {});
    _cargando = paginaCargando();
    _paginas->addWidget(_cargando);

    _error = new QWidget;
    auto* caja = new QVBoxLayout(_error);
    caja->addStretch(1);
    _textoError = new QLabel;
    _textoError->setObjectName(QStringLiteral("errorMovimientos"));
    _textoError->setAlignment(Qt::AlignCenter);
    _textoError->setWordWrap(true);
    _textoError->setFont(fuente(15));
    caja->addWidget(_textoError);
    _reintentar = botonFiltro(QStringLiteral("Reintentar"), QStringLiteral("reintentarMovimientos"));
    // Retry runs the same load as the first paint.
    connect(_reintentar, &QPushButton::clicked, this, &MovimientosInventarioScreen::cargar);
    caja->addWidget(_reintentar, 0, Qt::AlignHCenter);
    caja->addStretch(1);
    _paginas->addWidget(_error);

    _contenido = construirContenido();
    _paginas->addWidget(_contenido);

    // The indexes of the references, each rebuilt when its holder changes.
    if (_contexto.usuarios) {
        // The indexes are built before the first rows are made, so those rows already carry names,
        // parts and work orders.
        _referencias.nombres = rr::nombresUsuarios(_contexto.usuarios->usuarios());
        connect(_contexto.usuarios.data(), &UserProvider::cambiado, this, &MovimientosInventarioScreen::alCambiarUsuarios);
    }
    if (_contexto.inventario) {
        _referencias.partes = rr::IndicePartes::de(_contexto.inventario->instantanea());
        connect(_contexto.inventario.data(), &InventarioProvider::cambiado, this, &MovimientosInventarioScreen::alCambiarInventario);
    }
    if (_contexto.informes) {
        _referencias.ots = rr::otsPorServicio(_contexto.informes->informes());
        connect(_contexto.informes.data(), &InformeGeneralProvider::cambiado, this, &MovimientosInventarioScreen::alCambiarInformes);
    }
    if (_contexto.movimientos) {
        connect(_contexto.movimientos.data(), &MovimientosInventarioProvider::cambiado, this,
                &MovimientosInventarioScreen::alCambiarMovimientos);
    }
    // The person combo is filled first; `alCambiarMovimientos` then chooses the first page from
    // the provider's state, and with no movement provider the content page shows with no rows.
    llenarPersonas();
    alCambiarMovimientos();
}

QWidget* MovimientosInventarioScreen::construirContenido() {
    auto* pagina = new QWidget;
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    auto* titulo = new QLabel(QStringLiteral("Trazabilidad de inventario"));
    titulo->setFont(fuente(20, QFont::Bold));
    v->addWidget(titulo);
    auto* linea = new QLabel(QStringLiteral("Consulta las entradas, consumos, devoluciones y bajas de repuestos."));
    linea->setFont(fuente(14));
    linea->setWordWrap(true);
    v->addWidget(linea);
    v->addWidget(construirFiltros());

    auto* cuerpo = new QWidget;
    _cuerpoTabla = new QStackedLayout(cuerpo);
    Lista::Propiedades p;
    p.columnas = {
        {.titulo = QStringLiteral("Fecha"), .texto = [](const Fila& f) { return formatoFecha(f.movimiento.fecha.aLocal(), true); }},
        {.titulo = QStringLiteral("Tipo"),
         .texto = [](const Fila& f) { return rr::textoTipo(f.movimiento.tipo); },
         .pintar = &pintarTipoMovimiento,
         .anchoExtra = 24},
        {.titulo = QStringLiteral("Código"), .texto = [](const Fila& f) { return f.codigo; }},
        {.titulo = QStringLiteral("Repuesto"), .texto = [](const Fila& f) { return f.repuesto; }, .anchoMaximo = 280},
        {.titulo = QStringLiteral("Persona"), .texto = [](const Fila& f) { return f.persona; }, .anchoMaximo = 220},
        {.titulo = QStringLiteral("Cantidad"),
         .texto = [](const Fila& f) { return rr::cantidadEntera(f.movimiento.cantidad); },
         .pintar = &pintarCantidadMovimiento},
        {.titulo = QStringLiteral("Servicio"), .texto = [](const Fila& f) { return f.servicio; }},
        {.titulo = QStringLiteral("Realizado por"), .texto = [](const Fila& f) { return f.realizadoPor; }, .anchoMaximo = 220},
        {.titulo = QStringLiteral("Observaciones"), .texto = &observacionesDe, .pintar = &pintarObservaciones, .anchoMaximo = 260},
    };
    // The movement id is the row key.
    p.clave = [](const Fila& f) { return f.movimiento.id; };
    // A table at every width; it scrolls both ways.
    p.anchoMinimo = 0;
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaMovimientos"));
    // The criterion reads `_filtro` each time it runs, so a filter change takes effect only
    // through `aplicarFiltro`, which re-applies it.
    _lista->establecerCriterio([this](const Fila& f) { return rr::pasa(f.movimiento, _filtro); });
    // A large log goes into the list over several turns: the empty notice follows the rows shown.
    for (auto senal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(_lista->filasMostradas(), senal, this, &MovimientosInventarioScreen::mostrarCuerpo);
    }
    _cuerpoTabla->addWidget(_lista);
    _sinMovimientos = new EstadoVacio(icono(Icono::buscarTachado), kSinMovimientos);
    _sinMovimientos->setObjectName(QStringLiteral("sinMovimientos"));
    _cuerpoTabla->addWidget(_sinMovimientos);
    v->addWidget(cuerpo, 1);
    return pagina;
}

QWidget* MovimientosInventarioScreen::construirFiltros() {
    const auto [tarjeta, flujo] = tarjetaFiltros(QStringLiteral("filtrosMovimientos"));

    _tipo = new QComboBox;
    _tipo->setObjectName(QStringLiteral("filtroTipoMovimiento"));
    _tipo->setMinimumHeight(40);
    // Each option's value is stored as item data, and the filter takes that data, not the label.
    for (const rr::OpcionTipo& o : rr::opcionesTipo()) _tipo->addItem(o.etiqueta, o.valor);
    connect(_tipo, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index −1, an emptied combo, gives an empty type.
        _filtro.tipo = i < 0 ? QString() : _tipo->itemData(i).toString();
        aplicarFiltro();
    });
    flujo->addWidget(conEtiqueta(QStringLiteral("Tipo de movimiento"), _tipo, 4));

    _persona = new QComboBox;
    _persona->setObjectName(QStringLiteral("filtroPersona"));
    _persona->setMinimumHeight(40);
    connect(_persona, &QComboBox::currentIndexChanged, this, [this](int i) {
        _filtro.persona = i < 0 ? QString() : _persona->itemData(i).toString();
        aplicarFiltro();
    });
    flujo->addWidget(conEtiqueta(QStringLiteral("Persona"), _persona, 4));

    _botonDesde = botonFiltro(QStringLiteral("Desde"), QStringLiteral("botonDesde"));
    _botonDesde->setIcon(icono(Icono::calendario));
    // The button is bound to the `_desde` member and to `elegirDesde`, which receives the chosen
    // day.
    elegirLimiteAlPulsar(_botonDesde, this, &MovimientosInventarioScreen::_desde, QStringLiteral("Desde"),
                         &MovimientosInventarioScreen::elegirDesde, kEtiquetaMovimientos);
    flujo->addWidget(_botonDesde);
    _botonHasta = botonFiltro(QStringLiteral("Hasta"), QStringLiteral("botonHasta"));
    _botonHasta->setIcon(icono(Icono::calendario));
    elegirLimiteAlPulsar(_botonHasta, this, &MovimientosInventarioScreen::_hasta, QStringLiteral("Hasta"),
                         &MovimientosInventarioScreen::elegirHasta, kEtiquetaMovimientos);
    flujo->addWidget(_botonHasta);
    _limpiar = botonFiltro(QStringLiteral("Limpiar"), QStringLiteral("limpiarMovimientos"));
    _limpiar->setIcon(icono(Icono::restablecer));
    connect(_limpiar, &QPushButton::clicked, this, &MovimientosInventarioScreen::limpiarFiltros);
    flujo->addWidget(_limpiar);
    return tarjeta;
}

MovimientosInventarioScreen::Vista MovimientosInventarioScreen::vista() const {
    // The view is read from the current page, not stored, so it always matches what is shown.
    if (_paginas->currentWidget() == _cargando) return Vista::cargando;
    if (_paginas->currentWidget() == _error) return Vista::error;
    return Vista::contenido;
}

void MovimientosInventarioScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    if (_pintada) return;
    _pintada = true;
    // The load waits for the event loop after the first frame; `_pintada` keeps later paints from
    // launching it again.
    QTimer::singleShot(0, this, &MovimientosInventarioScreen::cargar);
}

void MovimientosInventarioScreen::cargar() {
    if (!_contexto.movimientos) return;
    // The load is launched with the provider as its owner, not this screen.
    lanzarSinEsperar(_contexto.movimientos.data(),
                     [](Dueno<MovimientosInventarioProvider> holder) { return holder->cargarMovimientosPorTramos(); },
                     kEtiquetaMovimientos);
}

void MovimientosInventarioScreen::alCambiarMovimientos() {
    // Rows being made of the previous list stop.
    ++_generacionFilas;
    // The generation bump comes before any branch, so rows still being made are dropped even when
    // the page turns to loading or error.
    const MovimientosInventarioProvider* m = _contexto.movimientos;
    if (m && m->cargando()) {
        _paginas->setCurrentWidget(_cargando);
        return;
    }
    if (m && m->error()) {
        // The error page shows the provider's own message text.
        _textoError->setText(*m->error());
        _paginas->setCurrentWidget(_error);
        return;
    }
    if (!m) {
        _paginas->setCurrentWidget(_contenido);
        return;
    }
    // The progress stays until the new list's rows are made.
    _paginas->setCurrentWidget(_cargando);
    mostrarFilas();
}

void MovimientosInventarioScreen::alCambiarUsuarios() {
    // The names are rebuilt, the person combo refilled with them, and the rows made again.
    _referencias.nombres = rr::nombresUsuarios(_contexto.usuarios->usuarios());
    llenarPersonas();
    mostrarFilas();
}

void MovimientosInventarioScreen::alCambiarInventario() {
    // The parts index is rebuilt from the inventory snapshot and the rows made again.
    _referencias.partes = rr::IndicePartes::de(_contexto.inventario->instantanea());
    mostrarFilas();
}

void MovimientosInventarioScreen::alCambiarInformes() {
    QHash<QString, QString> ots = rr::otsPorServicio(_contexto.informes->informes());
    // A lookup by service announces the holder without changing its list.
    if (ots == _referencias.ots) return;
    _referencias.ots = std::move(ots);
    mostrarFilas();
}

void MovimientosInventarioScreen::llenarPersonas() {
    const QString elegida = _filtro.persona;
    // Signals are blocked while the combo is refilled, so `clear` and `addItem` do not change
    // `_filtro` through the index handler.
    const QSignalBlocker bloqueo(_persona);
    _persona->clear();
    _persona->addItem(QStringLiteral("Todas"), QString());
    const QFontMetrics medida(_persona->font());
    if (_contexto.usuarios) {
        for (const UserModel& u : rr::personasDelFiltro(_contexto.usuarios->usuarios())) {
            // Names are cut to 220 px with an ellipsis, and the full name goes on the tooltip; the
            // id, as item data, is what the filter compares.
            _persona->addItem(medida.elidedText(u.nombre, Qt::ElideRight, kAnchoNombrePersonaFiltro), u.id);
            _persona->setItemData(_persona->count() - 1, u.nombre, Qt::ToolTipRole);
        }
    }
    // The previous person is chosen again by id; `findData` of an empty id finds "Todas" at index
    // 0, and a person no longer listed gives −1, shown as index 0.
    const int i = _persona->findData(elegida);
    _persona->setCurrentIndex(qMax(0, i));
    if (i < 0 && !elegida.isEmpty()) {
        // The chosen person left the directory's list: no person is chosen any more.
        _filtro.persona.clear();
        aplicarFiltro();
    }
}

void MovimientosInventarioScreen::mostrarFilas() {
    const MovimientosInventarioProvider* m = _contexto.movimientos;
    // A load under way or failed shows its rows, or its error, when it ends.
    if (!m || m->cargando() || m->error()) return;
    // Taking a new generation makes any `hacerFilas` still running stop at its next check.
    const int generacion = ++_generacionFilas;
    lanzarSinEsperar(this, [generacion](Flujos::Yo yo) { return Flujos::hacerFilas(yo, generacion); }, kEtiquetaMovimientos);
}

QCoro::Task<> MovimientosInventarioScreen::Flujos::hacerFilas(Yo yo, int generacion) {
    // The holder's list stays as it is while the generation does: a new one is announced.
    const std::size_t total = yo->_contexto.movimientos->movimientos().size();
    // The first callback turns the movements from `desde` up to `hasta` into rows, e.g. 200 to 300
    // gives a subspan of 100 from 200; the second stops the work once a newer generation exists or
    // the provider is gone.
    auto tramos = filasPorTramos<Fila>(
        yo, total,
        [](MovimientosInventarioScreen& s, std::size_t desde, std::size_t hasta, std::vector<Fila>& filas) {
            // The span is taken again from the provider's current list on every chunk.
            const std::span<const MovimientoInventarioModel> todos(s._contexto.movimientos->movimientos());
            rr::agregarFilasMovimientos(todos.subspan(desde, hasta - desde), s._referencias, filas);
        },
        [generacion](const MovimientosInventarioScreen& s) { return generacion == s._generacionFilas && s._contexto.movimientos; });
    std::optional<std::vector<Fila>> filas = co_await std::move(tramos);
    // Dropped work leaves the page as it is, so the loading page stays until the newest generation
    // finishes.
    if (!filas) co_return;
    yo->_lista->establecerFilas(std::move(*filas));
    // The page turns from loading to content only after the rows are in the list.
    yo->_paginas->setCurrentWidget(yo->_contenido);
    yo->mostrarCuerpo();
}

void MovimientosInventarioScreen::mostrarCuerpo() {
    // The empty notice follows the rows that pass the filter, not the size of the log.
    _cuerpoTabla->setCurrentWidget(_lista->filasMostradas()->rowCount() == 0 ? _sinMovimientos : _lista);
}

void MovimientosInventarioScreen::aplicarFiltro() {
    _lista->reaplicarCriterio();
    mostrarCuerpo();
}

void MovimientosInventarioScreen::actualizarBotonesFecha() {
    // A bound shows as day/month/four-digit year after its label; an unset bound shows the bare
    // label.
    _botonDesde->setText(_desde ? QStringLiteral("Desde: ") + _desde->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Desde"));
    _botonHasta->setText(_hasta ? QStringLiteral("Hasta: ") + _hasta->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Hasta"));
}

void MovimientosInventarioScreen::elegirDesde(std::optional<QDate> dia) {
    _desde = dia;
    // Each setter rebuilds the whole range from both bounds, so setting one never loses the other.
    _filtro.dias = rr::RangoDias::de(_desde, _hasta);
    actualizarBotonesFecha();
    aplicarFiltro();
}

void MovimientosInventarioScreen::elegirHasta(std::optional<QDate> dia) {
    _hasta = dia;
    _filtro.dias = rr::RangoDias::de(_desde, _hasta);
    actualizarBotonesFecha();
    aplicarFiltro();
}

void MovimientosInventarioScreen::limpiarFiltros() {
    {
        // Resetting the combos with signals blocked applies no filter midway; `_filtro` is reset
        // as a whole after.
        const QSignalBlocker a(_tipo), b(_persona);
        _tipo->setCurrentIndex(0);
        _persona->setCurrentIndex(0);
    }
    _filtro = {};
    _desde.reset();
    _hasta.reset();
    actualizarBotonesFecha();
    aplicarFiltro();
}

}  // namespace korvan
