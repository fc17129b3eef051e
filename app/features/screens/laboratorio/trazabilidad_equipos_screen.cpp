/*
 * Builds the read-only traceability screen: six state counters in a 3×2 grid, a search box and a
 * state drop-down above a filtered list of the laboratory items, with a notice page that replaces
 * the list when no row passes. The filter state is `_filtro` and `_consulta`, which the list's
 * criterion reads each time it runs. Counters, drop-down and search all funnel into
 * `aplicarFiltros`, and provider changes are coalesced through `pedirRedibujar` into one
 * `redibujar`, which reloads rows and counts. A tapped row starts the `Flujos::historial`
 * coroutine, which first tries a server download of the log and then opens the item's history in a
 * bottom sheet.
 */
#include "screens/laboratorio/trazabilidad_equipos_screen.h"

#include "providers/equipo_en_servicio_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/trazabilidad_equipo_provider.h"
#include "raiz_app.h"
#include "screens/laboratorio/partes_equipos_laboratorio.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/accion_pantalla.h"
#include "widgets/capa_modal.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace rel = reglas_equipos_lab;

namespace {
const QString kEtiquetaTrazabilidad = QStringLiteral("TRAZABILIDAD: ");
}

// Holds the screen's coroutine as a static member taking the owner handle, so the header only
// needs to declare it.
struct TrazabilidadEquiposScreen::Flujos {
    using Yo = Dueno<TrazabilidadEquiposScreen>;
    static QCoro::Task<> historial(Yo yo, EquipoEnServicioModel equipo);
};

TrazabilidadEquiposScreen::TrazabilidadEquiposScreen(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("trazabilidadEquiposScreen"));
    aplicarFondoPantalla(this);
    QStackedLayout* cuerpo = paginasBajoBarra(this, QStringLiteral("Trazabilidad de equipos"), {});
    auto* pagina = new QWidget;
    auto* columna = new QVBoxLayout(pagina);
    columna->setContentsMargins(16, 16, 16, 16);
    columna->setSpacing(14);
    cuerpo->addWidget(pagina);

    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(12);
    rejilla->setVerticalSpacing(12);
    // Three counters per row: counter 4 goes to row 1, column 1. Counter `i` stands for
    // `estadosTrazabilidad()[i]`, so that list's order is the counters' order.
    for (std::size_t i = 0; i < _contadores.size(); ++i) {
        const QString& estado = rel::estadosTrazabilidad()[i];
        const rel::AparienciaEstado a = rel::apariencia(estado);
        _contadores[i] = new ContadorEstado(estado, iconoEstadoTrazabilidad(a.icono), a.color);
        connect(_contadores[i], &QAbstractButton::clicked, this, [this, i] { tocarContador(static_cast<int>(i)); });
        rejilla->addWidget(_contadores[i], static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    columna->addLayout(rejilla);

    auto* barra = new QHBoxLayout;
    barra->setSpacing(12);
    _busqueda = new QLineEdit;
    _busqueda->setObjectName(QStringLiteral("campoApp"));
    _busqueda->setMinimumHeight(44);
    _busqueda->setPlaceholderText(QStringLiteral("Buscar consecutivo, empresa, NIT o serial..."));
    _busqueda->setAccessibleName(QStringLiteral("Buscar equipos"));
    _busqueda->addAction(iconoTenido(icono(Icono::buscar), QColor(colores::grisTexto)), QLineEdit::LeadingPosition);
    _busqueda->setClearButtonEnabled(true);
    // The query is normalized before comparing, so only a change in the normalized text filters
    // the list again.
    connect(_busqueda, &QLineEdit::textChanged, this, [this](const QString& texto) {
        const QString consulta = rel::consultaNormalizada(texto);
        if (consulta == _consulta) return;
        _consulta = consulta;
        aplicarFiltros();
    });
    barra->addWidget(_busqueda, 2);
    _estado = new QComboBox;
    _estado->setObjectName(QStringLiteral("filtroEstado"));
    _estado->setMinimumHeight(44);
    _estado->addItem(rel::kTodos);
    for (const QString& e : rel::estadosTrazabilidad()) _estado->addItem(e);
    _estado->setAccessibleName(QStringLiteral("Estado"));
    // `activated` comes only from the user's choice, so the `setCurrentIndex` in
    // `establecerFiltro` does not call back into it.
    connect(_estado, &QComboBox::activated, this, [this](int indice) { establecerFiltro(_estado->itemText(indice)); });
    barra->addWidget(conEtiqueta(QStringLiteral("Estado"), _estado), 1);
    columna->addLayout(barra);

    using F = Fila;
    ListaResponsiva<F>::Propiedades p;
    p.columnas = {
        {QStringLiteral("CONSECUTIVO"), [](const F& f) { return f.equipo.consecutivo; }},
        {QStringLiteral("EMPRESA"), [](const F& f) { return f.cliente.trimmed().isEmpty() ? QStringLiteral("Sin empresa") : f.cliente; }},
        {QStringLiteral("NIT"), [](const F& f) { return rel::oGuion(f.nit); }},
        {QStringLiteral("SERIAL"), [](const F& f) { return rel::oGuion(f.equipo.serial); }},
        {QStringLiteral("EQUIPO"), [](const F& f) { return rel::oGuion(f.equipo.tipoEquipo); }},
        {.titulo = QStringLiteral("ESTADO"),
         .texto = [](const F& f) { return f.equipo.estado; },
         .chip = true,
         .color = [](const F& f) { return rel::apariencia(f.equipo.estado).color; }},
    };
    // Rows without an id are keyed by their consecutive.
    p.clave = [](const F& f) { return f.equipo.id.value_or(f.equipo.consecutivo); };
    // The two documents of a row are not offered yet: their buttons show, inactive.
    p.acciones = [](const F&) {
        return QList<AccionFila>{{.icono = icono(Icono::documento), .ayuda = QStringLiteral("Hoja de Servicio"), .habilitada = false},
                                 {.icono = icono(Icono::premio), .ayuda = QStringLiteral("Certificado"), .habilitada = false}};
    };
    p.tituloAcciones = QStringLiteral("PDF");
    p.alTocar = [this](const F& f) { mostrarHistorial(f.equipo); };
    p.anchoMinimo = 0;  // fixed columns, scrolled sideways when narrow
    _lista = new ListaResponsiva<F>(std::move(p));
    _lista->setObjectName(QStringLiteral("listaTrazabilidad"));
    // The criterion reads `_filtro` and `_consulta` live; `aplicarFiltros` only has to run it
    // again.
    _lista->establecerCriterio([this](const F& f) { return rel::coincideTrazabilidad(f, _filtro, _consulta); });

    // The notice follows the rows shown, however they arrive.
    const auto avisar = [this] {
        // These signals are connected before `_paginas` exists, so any that arrive earlier are
        // ignored.
        if (_paginas) aplicarVisibilidad();
    };
    // Rows can reach the filtered view by insertion, removal, reset or reordering; each one
    // re-checks which page shows.
    for (auto senal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) connect(_lista->filasMostradas(), senal, this, avisar);
    connect(_lista->filasMostradas(), &QAbstractItemModel::modelReset, this, avisar);
    connect(_lista->filasMostradas(), &QAbstractItemModel::layoutChanged, this, avisar);

    auto* contenido = new QWidget;
    _paginas = new QStackedLayout(contenido);
    _sinCoincidencias = new QWidget;
    auto* aviso = new QVBoxLayout(_sinCoincidencias);
    auto* texto = new TextoAjustado(QStringLiteral("No hay equipos que coincidan con los filtros."), fuente(15),
                                    QColor(colores::grisTextoOscuro), 0, Qt::AlignHCenter | Qt::AlignTop);
    texto->setObjectName(QStringLiteral("avisoSinCoincidencias"));
    aviso->addSpacing(24);
    aviso->addWidget(texto);
    aviso->addStretch(1);
    _paginas->addWidget(_lista);
    _paginas->addWidget(_sinCoincidencias);
    columna->addWidget(contenido, 1);

    // Without a RaizApp the providers stay null and `redibujar` works from empty lists.
    if (RaizApp* raiz = RaizApp::de(this)) {
        _equipos = &raiz->buscar<EquipoEnServicioProvider>();
        _solicitudes = &raiz->buscar<SolicitudIngresoProvider>();
        connect(_equipos, &EquipoEnServicioProvider::cambiado, this, &TrazabilidadEquiposScreen::pedirRedibujar);
        connect(_solicitudes, &SolicitudIngresoProvider::cambiado, this, &TrazabilidadEquiposScreen::pedirRedibujar);
    }
    redibujar();
}

bool TrazabilidadEquiposScreen::sinCoincidencias() const { return _paginas->currentWidget() == _sinCoincidencias; }

void TrazabilidadEquiposScreen::pedirRedibujar() {
    // Many `cambiado` signals in one pass of the event loop, for example from both providers, give
    // a single `redibujar` on the next pass.
    if (_redibujoPendiente) return;
    _redibujoPendiente = true;
    QTimer::singleShot(0, this, [this] {
        _redibujoPendiente = false;
        redibujar();
    });
}

void TrazabilidadEquiposScreen::redibujar() {
    // Static empty lists give the reference below something to bind to that outlives the call when
    // a provider is missing.
    static const std::vector<EquipoEnServicioModel> kSinEquiposTraz;
    static const std::vector<SolicitudIngresoModel> kSinSolicitudesTraz;
    const auto& equipos = _equipos ? _equipos->equipos() : kSinEquiposTraz;
    _lista->establecerFilas(rel::filasEquipos(equipos, _solicitudes ? _solicitudes->solicitudes() : kSinSolicitudesTraz, {}));
    // Counts come from all items, not the filtered rows, so the counters do not change as filters
    // are applied.
    const std::array<int, 6> cuentas = rel::contarPorEstadoTrazabilidad(equipos);
    for (std::size_t i = 0; i < _contadores.size(); ++i) _contadores[i]->establecerValor(cuentas[i]);
    aplicarVisibilidad();
}

void TrazabilidadEquiposScreen::aplicarVisibilidad() {
    // The cast gives both branches of the conditional the same type.
    _paginas->setCurrentWidget(_lista->filasMostradas()->rowCount() == 0 ? _sinCoincidencias : static_cast<QWidget*>(_lista));
}

void TrazabilidadEquiposScreen::tocarContador(int indice) {
    // Indexes outside the six counters are ignored.
    if (indice < 0 || indice >= static_cast<int>(_contadores.size())) return;
    // The rule gets the current filter with the tapped counter's state and returns the new filter.
    establecerFiltro(rel::alternarFiltro(_filtro, rel::estadosTrazabilidad()[static_cast<std::size_t>(indice)]));
}

void TrazabilidadEquiposScreen::establecerFiltro(const QString& estado) {
    _filtro = estado;
    for (std::size_t i = 0; i < _contadores.size(); ++i) _contadores[i]->establecerMarcado(rel::estadosTrazabilidad()[i] == _filtro);
    const int indice = _estado->findText(_filtro);
    _estado->setCurrentIndex(indice < 0 ? 0 : indice);
    aplicarFiltros();
}

void TrazabilidadEquiposScreen::aplicarFiltros() {
    _lista->reaplicarCriterio();
    aplicarVisibilidad();
}

void TrazabilidadEquiposScreen::mostrarHistorial(const EquipoEnServicioModel& equipo) {
    // The item is copied into the lambda and the coroutine's parameter, so the flow keeps it even
    // after `redibujar` replaces the rows.
    lanzarAccion(this, [equipo](Flujos::Yo yo) { return Flujos::historial(yo, equipo); }, kEtiquetaTrazabilidad);
}

QCoro::Task<> TrazabilidadEquiposScreen::Flujos::historial(Yo yo, EquipoEnServicioModel equipo) {
    RaizApp* raiz = RaizApp::de(&yo.objeto());
    if (!raiz) co_return;
    // Held as a QPointer and checked after the wait, since the provider may be destroyed
    // meanwhile.
    const QPointer<TrazabilidadEquipoProvider> trazabilidad = &raiz->buscar<TrazabilidadEquipoProvider>();
    try {
        auto descarga = trazabilidad->sincronizarDesdeApi();
        co_await yo(std::move(descarga));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaTrazabilidad,
                              QStringLiteral("no fue posible actualizar desde el servidor: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()));
    }
    exigirMostrada(yo);
    if (!trazabilidad) co_return;
    // An item without an id is looked up with an empty id.
    const std::vector<TrazabilidadEquipoModel> entradas = trazabilidad->obtenerPorEquipo(equipo.id.value_or(QString()));
    QWidget* ventana = yo->window();
    // The sheet is as wide as the window and at most three quarters of its height: an
    // 800-pixel-high window caps it at 600. Without a window it is sized for a 640-wide body and
    // has no height cap.
    auto* hoja = new CapaModal(&yo.objeto(), {.titulo = QStringLiteral("Trazabilidad del equipo"),
                                               .cuerpo = new HistorialTrazabilidad(equipo, entradas),
                                               .ancho = ventana ? ventana->width() : CapaModal::anchoParaCuerpo(640),
                                               .altoMaximo = ventana ? ventana->height() * 3 / 4 : QWIDGETSIZE_MAX,
                                               .ocuparVentana = true,
                                               .toqueFueraCancela = true,
                                               .posicion = CapaModal::Posicion::abajo});
    hoja->setObjectName(QStringLiteral("hojaHistorial"));
    auto espera = ejecutar(hoja);
    // The flow ends only once the sheet has been closed.
    co_await mostrada(yo, std::move(espera));
}

}  // namespace korvan
