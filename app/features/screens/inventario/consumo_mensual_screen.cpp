/*
 * Shows two reports: consumption rows, which hacerConsumos makes in time slices from the
 * consumption provider's list, and write-off rows, filtered in place by technician and day range.
 * Opening, Consultar and Limpiar run ejecutar, which starts pasos: query the consumption, load
 * every write-off, read the report and company of each distinct consumption service into _datos,
 * remake the consumption rows, then read the services only the write-offs need and remake those
 * rows. Two counters drop stale work: _generacion ends older actions at their next check, and
 * _generacionConsumos lets only the newest row making finish. Provider change signals refresh
 * names, parts and rows.
 */
#include "screens/inventario/consumo_mensual_screen.h"

#include "providers/consumo_mensual_provider.h"
#include "providers/inventario_provider.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "providers/user_provider.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/formato.h"
#include "utils/segundo_plano.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/tarjeta.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <span>

namespace korvan {

namespace rr = reglas_reportes_inventario;

// The screen's coroutines, as static functions on a Yo handle rather than member coroutines; after
// each suspension they check the generation counters before touching the screen again.
struct ConsumoMensualScreen::Flujos {
    using Yo = Dueno<ConsumoMensualScreen>;
    static QCoro::Task<> pasos(Yo yo, FiltroConsumo filtro, int generacion);
    static QCoro::Task<> datosRelacionados(Yo yo, std::vector<QString> servicios, int generacion);
    static QCoro::Task<> hacerConsumos(Yo yo);
};

namespace {

const QString kEtiquetaConsumo = QStringLiteral("CONSUMO MENSUAL: ");
// The reads of one slice of related data before the event loop gets a turn.
constexpr int kMsPorTramoServicios = 8;
// Services read between two looks at the clock.
constexpr std::size_t kIdsEntreMedidas = 1024;
const QColor kVerdeRecibido(0x2E7D32);
const QColor kNaranjaPendiente(0xEF6C00);

// Write-off status, received or pending, which pintarEstadoBaja paints in green or orange.
QString estadoBaja(const rr::FilaReporte& f) { return f.recibido ? QStringLiteral("RECIBIDO") : QStringLiteral("PENDIENTE"); }

void pintarEstadoBaja(QPainter& p, const QRect& caja, const rr::FilaReporte& f, const EstadoPintura&) {
    pintarLinea(p, caja, estadoBaja(f), fuente(13, QFont::Bold), f.recibido ? kVerdeRecibido : kNaranjaPendiente);
}

// Six columns shared by both lists; conEstado adds a seventh, painted status column for the
// write-offs.
QList<ColumnaLista<rr::FilaReporte>> columnasReporte(bool conEstado) {
    using F = rr::FilaReporte;
    QList<ColumnaLista<F>> c = {
        {.titulo = QStringLiteral("FECHA"), .texto = [](const F& f) { return formatoFecha(f.fecha); }},
        {.titulo = QStringLiteral("TÉCNICO"), .texto = [](const F& f) { return f.tecnico; }, .anchoMaximo = 220},
        {.titulo = QStringLiteral("EMPRESA"), .texto = [](const F& f) { return f.empresa; }, .anchoMaximo = 240},
        {.titulo = QStringLiteral("REPUESTO"), .texto = [](const F& f) { return f.repuesto; }, .anchoMaximo = 280},
        {.titulo = QStringLiteral("N.º SERVICIO"), .texto = [](const F& f) { return f.servicio; }},
        {.titulo = QStringLiteral("CANTIDAD"), .texto = [](const F& f) { return rr::cantidadSinDecimalCero(f.cantidad); }},
    };
    if (conEstado) c.append({.titulo = QStringLiteral("ESTADO"), .texto = &estadoBaja, .pintar = &pintarEstadoBaja, .anchoExtra = 8});
    return c;
}

QPushButton* botonConsumo(const QString& texto, const QString& nombre, Icono simbolo) {
    auto* b = new QPushButton(icono(simbolo), texto);
    b->setObjectName(nombre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    return b;
}

// For example, 3 gives "3 registros".
QString registros(qsizetype n) { return QString::number(n) + QStringLiteral(" registros"); }

}  // namespace

ConsumoMensualScreen::ConsumoMensualScreen(ContextoReportesInventario contexto, QWidget* padre)
    : QWidget(padre), _contexto(std::move(contexto)) {
    setObjectName(QStringLiteral("consumoMensualScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    QStackedLayout* paginas = paginasBajoBarra(this, QStringLiteral("Consumo Mensual"), {});
    auto* pagina = new QWidget;
    paginas->addWidget(pagina);
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    v->addWidget(construirFiltros());

    Lista::Propiedades pc;
    pc.columnas = columnasReporte(false);
    pc.clave = [](const Fila& f) { return f.clave; };
    pc.anchoMinimo = 0;
    _consumos = new Lista(std::move(pc));
    _consumos->setObjectName(QStringLiteral("listaConsumos"));
    auto* cuerpoConsumos = new QWidget;
    _cuerpoConsumos = new QStackedLayout(cuerpoConsumos);
    _cuerpoConsumos->addWidget(_consumos);
    _sinConsumos = new EstadoVacio(icono(Icono::analitica), QStringLiteral("No hay consumos registrados."),
                                   QStringLiteral("Los consumos aparecerán automáticamente cuando se registren repuestos "
                                                  "utilizados en el Informde de Servicio Técnico."));
    _sinConsumos->setObjectName(QStringLiteral("sinConsumos"));
    _cuerpoConsumos->addWidget(_sinConsumos);
    v->addWidget(seccion(QStringLiteral("Detalle de consumo"), _cuentaConsumos, cuerpoConsumos), 3);

    Lista::Propiedades pb;
    pb.columnas = columnasReporte(true);
    pb.clave = [](const Fila& f) { return f.clave; };
    pb.anchoMinimo = 0;
    _bajas = new Lista(std::move(pb));
    _bajas->setObjectName(QStringLiteral("listaBajas"));
    // Only the write-offs are filtered here, by the chosen technician and the day range, and again
    // each time reaplicarCriterio runs; the consumption rows are narrowed by the query itself.
    _bajas->establecerCriterio([this](const Fila& f) { return rr::pasaBaja(f, _tecnicoElegido, _dias); });
    // Many write-offs go into the list over several turns: counted again once all are in.
    connect(_bajas, &ListaResponsivaBase::filasTomadas, this, &ConsumoMensualScreen::contarBajas);
    auto* cuerpoBajas = new QWidget;
    _cuerpoBajas = new QStackedLayout(cuerpoBajas);
    _cuerpoBajas->addWidget(_bajas);
    _sinBajas = new EstadoVacio(icono(Icono::cajas), QStringLiteral("No hay repuestos dañados registrados."));
    _sinBajas->setObjectName(QStringLiteral("sinBajas"));
    _cuerpoBajas->addWidget(_sinBajas);
    v->addWidget(seccion(QStringLiteral("Repuestos dañados"), _cuentaBajas, cuerpoBajas), 2);

    // Each provider may be missing; without it, its names, its parts or its change signal are
    // skipped.
    if (_contexto.usuarios) {
        _nombres = rr::nombresUsuarios(_contexto.usuarios->usuarios());
        connect(_contexto.usuarios.data(), &UserProvider::cambiado, this, &ConsumoMensualScreen::alCambiarUsuarios);
    }
    if (_contexto.inventario) {
        _partes = rr::IndicePartes::de(_contexto.inventario->instantanea());
        connect(_contexto.inventario.data(), &InventarioProvider::cambiado, this, &ConsumoMensualScreen::alCambiarInventario);
    }
    if (_contexto.consumos) {
        connect(_contexto.consumos.data(), &ConsumoMensualProvider::cambiado, this, &ConsumoMensualScreen::alCambiarConsumos);
    }
    // The technicians come first so that _tecnicoElegido is settled, then the consumption state
    // and rows, then the write-offs, which stay empty until the first action loads them.
    llenarTecnicos();
    alCambiarConsumos();
    mostrarBajas();
    // The opening steps, queued at once.
    QTimer::singleShot(0, this, [this] { ejecutar(FiltroConsumo{}); });
}

QWidget* ConsumoMensualScreen::construirFiltros() {
    const auto [tarjeta, flujo] = tarjetaFiltros(QStringLiteral("filtrosConsumo"));
    _tecnico = new QComboBox;
    _tecnico->setObjectName(QStringLiteral("filtroTecnico"));
    _tecnico->setMinimumHeight(40);
    _tecnico->setMinimumWidth(220);
    connect(_tecnico, &QComboBox::currentIndexChanged, this, [this](int i) {
        _tecnicoElegido = i < 0 ? QString() : _tecnico->itemData(i).toString();
        aplicarFiltroBajas();
    });
    flujo->addWidget(conEtiqueta(QStringLiteral("Técnico"), _tecnico, 4));
    _botonDesde = botonConsumo(QStringLiteral("Seleccionar"), QStringLiteral("botonFechaDesde"), Icono::calendario);
    elegirLimiteAlPulsar(_botonDesde, this, &ConsumoMensualScreen::_desde, QStringLiteral("Fecha desde"), &ConsumoMensualScreen::elegirDesde,
                         kEtiquetaConsumo);
    flujo->addWidget(conEtiqueta(QStringLiteral("Fecha desde"), _botonDesde, 4));
    _botonHasta = botonConsumo(QStringLiteral("Seleccionar"), QStringLiteral("botonFechaHasta"), Icono::calendario);
    elegirLimiteAlPulsar(_botonHasta, this, &ConsumoMensualScreen::_hasta, QStringLiteral("Fecha hasta"), &ConsumoMensualScreen::elegirHasta,
                         kEtiquetaConsumo);
    flujo->addWidget(conEtiqueta(QStringLiteral("Fecha hasta"), _botonHasta, 4));
    _consultar = botonConsumo(QStringLiteral("Consultar"), QStringLiteral("botonConsultar"), Icono::buscar);
    connect(_consultar, &QPushButton::clicked, this, &ConsumoMensualScreen::consultar);
    auto* botones = new QWidget;
    auto* h = new QHBoxLayout(botones);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(_consultar);
    _limpiar = botonConsumo(QStringLiteral("Limpiar"), QStringLiteral("botonLimpiar"), Icono::restablecer);
    connect(_limpiar, &QPushButton::clicked, this, &ConsumoMensualScreen::limpiarFiltros);
    h->addWidget(_limpiar);
    // A one-space label keeps the buttons level with the labelled controls beside them.
    flujo->addWidget(conEtiqueta(QStringLiteral(" "), botones, 4));
    return tarjeta;
}

// cuenta is an out parameter: the caller's member pointer is set to the new count label, which
// starts at "0 registros".
QWidget* ConsumoMensualScreen::seccion(const QString& titulo, QLabel*& cuenta, QWidget* contenido) {
    auto* tarjeta = new Tarjeta;
    auto* v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    static_cast<QVBoxLayout*>(tarjeta->layout())->addLayout(v, 1);
    auto* cabecera = new QHBoxLayout;
    auto* t = new QLabel(titulo);
    t->setFont(fuente(17, QFont::Bold));
    cabecera->addWidget(t);
    cabecera->addStretch(1);
    cuenta = new QLabel(registros(0));
    cuenta->setFont(fuente(14));
    cabecera->addWidget(cuenta);
    v->addLayout(cabecera);
    v->addWidget(contenido, 1);
    return tarjeta;
}

void ConsumoMensualScreen::alCambiarConsumos() {
    // While the provider loads, both buttons are off and no rows are made; the change that ends
    // the load makes them.
    const bool cargando = _contexto.consumos && _contexto.consumos->cargando();
    _consultar->setEnabled(!cargando);
    _limpiar->setEnabled(!cargando);
    if (!cargando) mostrarConsumos();
}

void ConsumoMensualScreen::alCambiarUsuarios() {
    // Names appear in both lists, so both are remade along with the technician list.
    _nombres = rr::nombresUsuarios(_contexto.usuarios->usuarios());
    llenarTecnicos();
    mostrarConsumos();
    mostrarBajas();
}

void ConsumoMensualScreen::alCambiarInventario() {
    // Parts feed only the consumption rows, so the write-offs are left alone.
    _partes = rr::IndicePartes::de(_contexto.inventario->instantanea());
    mostrarConsumos();
}

void ConsumoMensualScreen::llenarTecnicos() {
    // Keeps the chosen technician across a refill; the blocker stops clear and addItem from firing
    // the index handler once per item.
    const QString elegido = _tecnicoElegido;
    {
        const QSignalBlocker bloqueo(_tecnico);
        _tecnico->clear();
        _tecnico->addItem(QStringLiteral("Todos"), QString());
        if (_contexto.usuarios) {
            for (const UserModel& u : rr::personasDelFiltro(_contexto.usuarios->usuarios())) _tecnico->addItem(u.nombre, u.id);
        }
        _tecnico->setCurrentIndex(qMax(0, _tecnico->findData(elegido)));
    }
    const QString ahora = _tecnico->currentData().toString();
    // The blocker swallowed the change, so it is applied once here. For example, if chosen "u7"
    // was removed, ahora is empty, so the choice is cleared and the write-offs are filtered again.
    if (ahora != _tecnicoElegido) {
        _tecnicoElegido = ahora;
        aplicarFiltroBajas();
    }
}

void ConsumoMensualScreen::mostrarConsumos() {
    if (!_contexto.consumos) return;
    lanzarSinEsperar(this, [](Flujos::Yo yo) { return Flujos::hacerConsumos(yo); }, kEtiquetaConsumo);
}

QCoro::Task<> ConsumoMensualScreen::Flujos::hacerConsumos(Yo yo) {
    // A newer making (the holder's list, the names, the parts or the related data changed) takes over.
    const int generacion = ++yo->_generacionConsumos;
    ++yo->_filasEnCurso;
    const std::size_t total = yo->_contexto.consumos->consumos().size();
    auto tramos = filasPorTramos<Fila>(
        yo, total,
        [](ConsumoMensualScreen& s, std::size_t desde, std::size_t hasta, std::vector<Fila>& filas) {
            const std::span<const MovimientoInventarioModel> todos(s._contexto.consumos->consumos());
            rr::agregarFilasConsumo(todos.subspan(desde, hasta - desde), s._nombres, s._partes, s._datos, filas);
        },
        [generacion](const ConsumoMensualScreen& s) {
            return generacion == s._generacionConsumos && s._contexto.consumos && !s._contexto.consumos->cargando();
        });
    std::optional<std::vector<Fila>> filas = co_await std::move(tramos);
    --yo->_filasEnCurso;
    // No rows back means the making was given up; the list, count and page keep what they had.
    if (!filas) co_return;
    const qsizetype cuantas = static_cast<qsizetype>(filas->size());
    yo->_consumos->establecerFilas(std::move(*filas));
    yo->_cuentaConsumos->setText(registros(cuantas));
    // Zero rows shows the empty state instead of the list.
    yo->_cuerpoConsumos->setCurrentWidget(cuantas == 0 ? yo->_sinConsumos : yo->_consumos);
}

void ConsumoMensualScreen::mostrarBajas() {
    // Rows are built from every write-off, and then the technician and day filter hides some of
    // them.
    _bajas->establecerFilas(rr::filasBajas(_todasLasBajas, _nombres, _datos));
    aplicarFiltroBajas();
}

void ConsumoMensualScreen::aplicarFiltroBajas() {
    _bajas->reaplicarCriterio();
    contarBajas();
}

void ConsumoMensualScreen::contarBajas() {
    // Counts the rows left after the filter, not all the write-offs.
    const int mostradas = _bajas->filasMostradas()->rowCount();
    _cuentaBajas->setText(registros(mostradas));
    _cuerpoBajas->setCurrentWidget(mostradas == 0 ? _sinBajas : _bajas);
}

void ConsumoMensualScreen::actualizarBotonesFecha() {
    const QString formato = QStringLiteral("dd/MM/yyyy");
    _botonDesde->setText(_desde ? _desde->toString(formato) : QStringLiteral("Seleccionar"));
    _botonHasta->setText(_hasta ? _hasta->toString(formato) : QStringLiteral("Seleccionar"));
}

void ConsumoMensualScreen::elegirDesde(std::optional<QDate> dia) {
    // Dates filter the write-offs again at once; the consumption changes only when Consultar runs
    // a new query.
    _desde = dia;
    _dias = rr::RangoDias::de(_desde, _hasta);
    actualizarBotonesFecha();
    aplicarFiltroBajas();
}

void ConsumoMensualScreen::elegirHasta(std::optional<QDate> dia) {
    _hasta = dia;
    _dias = rr::RangoDias::de(_desde, _hasta);
    actualizarBotonesFecha();
    aplicarFiltroBajas();
}

void ConsumoMensualScreen::consultar() {
    if (_contexto.consumos && _contexto.consumos->cargando()) return;
    // The query uses _dias from RangoDias::de, not the raw dates; an empty technician becomes no
    // technician filter.
    ejecutar(FiltroConsumo{.desde = _dias.desde,
                           .hasta = _dias.hasta,
                           .tecnicoId = _tecnicoElegido.isEmpty() ? std::nullopt : std::optional<QString>(_tecnicoElegido)});
}

void ConsumoMensualScreen::limpiarFiltros() {
    if (_contexto.consumos && _contexto.consumos->cargando()) return;
    {
        const QSignalBlocker bloqueo(_tecnico);
        _tecnico->setCurrentIndex(0);
    }
    _tecnicoElegido.clear();
    _desde.reset();
    _hasta.reset();
    _dias = {};
    actualizarBotonesFecha();
    aplicarFiltroBajas();
    // Then an unfiltered query, as at opening.
    ejecutar(FiltroConsumo{});
}

void ConsumoMensualScreen::ejecutar(std::optional<FiltroConsumo> filtro) {
    // A newer action makes the related-data reads of an older one stop.
    const int generacion = ++_generacion;
    ++_accionesEnCurso;
    lanzarSinEsperar(
        this,
        [filtro = filtro.value_or(FiltroConsumo{}), generacion](Flujos::Yo yo) -> QCoro::Task<> {
            std::exception_ptr fallo;
            try {
                auto pasos = Flujos::pasos(yo, filtro, generacion);
                co_await std::move(pasos);
            } catch (const TareaAbandonada&) {
                throw;
            } catch (...) {
                fallo = std::current_exception();
            }
            --yo->_accionesEnCurso;
            if (fallo) std::rethrow_exception(fallo);
        },
        kEtiquetaConsumo);
}

QCoro::Task<> ConsumoMensualScreen::Flujos::pasos(Yo yo, FiltroConsumo filtro, int generacion) {
    // Without a consumption provider there is nothing to query.
    if (!yo->_contexto.consumos) co_return;
    // 1. The consumption; a failed query ends the action here (the previous rows stay).
    auto carga = yo->_contexto.consumos->cargarConsumos(std::move(filtro));
    co_await mostrada(yo, std::move(carga));
    // Checked after each suspension: a newer action or a removed provider ends this one.
    if (generacion != yo->_generacion || !yo->_contexto.consumos) co_return;
    // Each step in a turn of its own: the last slice of the query was read in this one.
    auto turno = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(turno);
    exigirMostrada(yo);
    if (generacion != yo->_generacion || !yo->_contexto.consumos) co_return;
    // 2. Every write-off, newest first.
    if (RepuestoDadoDeBajaProvider* bajas = yo->_contexto.bajas) yo->_todasLasBajas = bajas->cargarTodos();
    yo->mostrarBajas();
    turno = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(turno);
    exigirMostrada(yo);
    if (generacion != yo->_generacion || !yo->_contexto.consumos) co_return;
    // 3. The related data of the consumption (the lookups emptied first), then of the
    //    write-offs' services not read yet.
    yo->_datos = {};
    yo->_leidos.clear();
    // Their services, read a slice per turn of the event loop (the list holds up to a hundred
    // thousand rows; a new query makes this action stop).
    std::vector<std::optional<QString>> ids;
    ids.reserve(yo->_contexto.consumos->consumos().size());
    while (ids.size() < yo->_contexto.consumos->consumos().size()) {
        QElapsedTimer reloj;
        reloj.start();
        const std::vector<MovimientoInventarioModel>& consumos = yo->_contexto.consumos->consumos();
        while (ids.size() < consumos.size() && reloj.elapsed() < kMsPorTramoServicios) {
            // Ids are copied in batches of 1024 between looks at the clock, until 8 ms have
            // passed. For example, 2500 rows in one fast slice are copied as 1024, 1024 and 452.
            const std::size_t fin = std::min(consumos.size(), ids.size() + kIdsEntreMedidas);
            for (std::size_t i = ids.size(); i < fin; ++i) ids.push_back(consumos[i].servicioId);
        }
        // Once all are copied, it leaves before yielding, so no empty turn is spent.
        if (ids.size() >= consumos.size()) break;
        auto otro = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(otro);
        exigirMostrada(yo);
        if (generacion != yo->_generacion || !yo->_contexto.consumos || yo->_contexto.consumos->cargando()) co_return;
    }
    // The distinct services of up to a hundred thousand rows, off the event loop.
    auto distintos = enSegundoPlano([ids = std::move(ids)] { return rr::serviciosDistintos(ids); });
    std::vector<QString> servicios = co_await yo(std::move(distintos));
    if (generacion != yo->_generacion) co_return;
    // Reads each distinct consumption service, then remakes the consumption rows with the filled
    // lookups.
    auto deConsumos = datosRelacionados(yo, std::move(servicios), generacion);
    co_await std::move(deConsumos);
    if (generacion != yo->_generacion) co_return;
    auto filas = hacerConsumos(yo);
    co_await std::move(filas);
    ids.clear();
    // Only the write-offs' services not already in _leidos are read. For example, consumption
    // services {A, B} and write-off services {B, C} read only C.
    for (const RepuestoDadoDeBajaModel& b : yo->_todasLasBajas) ids.emplace_back(b.servicioId);
    std::vector<QString> nuevos;
    for (const QString& id : rr::serviciosDistintos(ids)) {
        if (!yo->_leidos.contains(id)) nuevos.push_back(id);
    }
    auto deBajas = datosRelacionados(yo, std::move(nuevos), generacion);
    co_await std::move(deBajas);
    if (generacion != yo->_generacion) co_return;
    // The write-off rows are remade with the numbers and companies now read.
    yo->mostrarBajas();
}

QCoro::Task<> ConsumoMensualScreen::Flujos::datosRelacionados(Yo yo, std::vector<QString> servicios, int generacion) {
    // i persists across turns, so each turn resumes where the last one stopped.
    std::size_t i = 0;
    while (i < servicios.size()) {
        QElapsedTimer reloj;
        reloj.start();
        // The screen is fetched from yo afresh each turn, after the check that follows the
        // previous suspension.
        ConsumoMensualScreen& s = yo.objeto();
        for (; i < servicios.size() && reloj.elapsed() < kMsPorTramoServicios; ++i) {
            const QString& id = servicios[i];
            // Marked as read even when no report comes back, so the write-off pass does not ask
            // for it again.
            s._leidos.insert(id);
            // Either reader may be absent; then nothing is stored for that service.
            const std::optional<InformeGeneralModel> informe = s._contexto.leerInforme ? s._contexto.leerInforme(id) : std::nullopt;
            if (!informe) continue;
            // The report's consecutivo goes into the number lookup; the company name is added only
            // when the report's company is found.
            s._datos.numero.insert(id, informe->consecutivo);
            const std::optional<EmpresaModel> empresa =
                s._contexto.leerEmpresa ? s._contexto.leerEmpresa(informe->empresaId) : std::nullopt;
            if (empresa) s._datos.empresa.insert(id, empresa->nombre);
        }
        // All read: stop without another turn.
        if (i >= servicios.size()) break;
        auto turno = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turno);
        exigirMostrada(yo);
        if (generacion != yo->_generacion) co_return;
    }
}

}  // namespace korvan
