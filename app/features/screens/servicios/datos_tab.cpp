/*
 * Shows the selected service as a stack of cards in a scrolling page, with a follow-up timeline
 * below them. The constructor builds the page and the timeline section once, then calls
 * _reconstruir, which replaces only the upper content each time the service provider signals a
 * change. The assignment is looked up once on a later event-loop turn and then triggers another
 * rebuild. Each rebuild with a service id starts an asynchronous timeline query tagged with an
 * increasing number, and only the answer carrying the latest number updates the list and chooses
 * which of the four timeline views is visible.
 */
#include "screens/servicios/datos_tab.h"

#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"
#include "widgets/tarjeta.h"

#include <QPainter>
#include <QScrollArea>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace {

// Passed to ejecutarAccion, lanzarSinEsperar and the error log so that failures from this tab
// carry the same label.
const QString kEtiquetaDatos = QStringLiteral("DETALLE SERVICIO: ");
constexpr int kAltoEvento = 48;
constexpr QRgb kFondoEvento = 0xE3F2FD;

// Draws one timeline card: a badge with the history icon, then two lines, the event in bold and
// its local date and time below it.
void pintarEvento(QPainter& p, const QRect& caja, const SeguimientoServicioModel& e, const EstadoPintura&) {
    pintarInsigniaConLineas(p, caja, 32, QColor(kFondoEvento), QColor(0x1565C0), icono(Icono::historial), {},
                            {{e.evento, fuente(14, QFont::Bold), QColor(colores::textoPrincipal), 20},
                             {fechaHoraLocal(e.fecha), fuente(13), QColor(colores::grisTexto), 18}});
}

// A card holding only a coloured, wrapping message; used for the timeline's error and empty
// states.
QWidget* tarjetaConTexto(const QString& texto, QRgb color) {
    auto* tarjeta = new Tarjeta;
    static_cast<QVBoxLayout*>(tarjeta->layout())->addWidget(new TextoAjustado(texto, fuente(14), QColor(color)));
    return tarjeta;
}

}  // namespace

struct DatosTab::Consulta {
    static QCoro::Task<> seguimiento(Dueno<DatosTab> yo, QString servicioId, int consulta);
};

DatosTab::DatosTab(ContextoDetalleServicio contexto, QWidget* padre) : QWidget(padre), _contexto(contexto) {
    setObjectName(QStringLiteral("datosTab"));
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    // paginaDesplazable sets _columna here, and everything later placed in the page goes through
    // that column.
    disposicion->addWidget(paginaDesplazable(_columna, QStringLiteral("paginaDatos")));

    // The timeline lives across rebuilds; only what it shows changes: one of its four states.
    auto* cargando = barraOcupado();
    auto* error = tarjetaConTexto(QStringLiteral("No fue posible cargar el seguimiento."), colores::rojoError);
    auto* vacio = tarjetaConTexto(QStringLiteral("Aún no hay eventos registrados."), colores::grisTextoOscuro);
    ListaEventos::Propiedades p;
    p.columnas = {{QStringLiteral("Evento"), [](const SeguimientoServicioModel& e) { return e.evento; }},
                  {QStringLiteral("Fecha"), [](const SeguimientoServicioModel& e) { return fechaHoraLocal(e.fecha); }}};
    p.clave = [](const SeguimientoServicioModel& e) { return e.id; };
    // Always the timeline's own cards, whatever the width.
    p.anchoMinimo = 100000;
    p.tarjeta = {.alto = kAltoEvento, .pintar = &pintarEvento};
    _eventos = new ListaEventos(p);
    _eventos->setObjectName(QStringLiteral("listaSeguimiento"));
    mantenerAltoDeFilas(_eventos);
    // The order must match EstadoSeguimiento (cargando, error, vacio, eventos), because
    // _mostrarSeguimiento shows the view whose index equals the enum value.
    _vistasSeguimiento = {cargando, error, vacio, _eventos};
    _seccionSeguimiento = new QWidget;
    auto* seccion = new QVBoxLayout(_seccionSeguimiento);
    seccion->setContentsMargins(0, 0, 0, 0);
    seccion->setSpacing(8);
    seccion->addWidget(new TituloSeccion(QStringLiteral("Seguimiento del Servicio")));
    // All four views are added now and only their visibility changes later; only the busy bar is
    // centred, while the others take the full width.
    for (QWidget* vista : _vistasSeguimiento) seccion->addWidget(vista, 0, vista == cargando ? Qt::AlignCenter : Qt::Alignment());

    // Every change in the service provider rebuilds the upper content and asks for the timeline
    // again.
    connect(&_contexto.servicios, &ServicioTecnicoProvider::cambiado, this, &DatosTab::_reconstruir);
    _reconstruir();
    // A zero timer runs the lookups after the constructor returns; until then _asignacion is empty
    // and the Asignación card shows a busy bar.
    QTimer::singleShot(0, this, &DatosTab::_cargarDatosAsignacion);
}

void DatosTab::_cargarDatosAsignacion() {
    ejecutarAccion(
        this,
        [this] {
            const auto& servicio = _contexto.servicios.servicioSeleccionado();
            if (servicio) {
                // The resolvers turn ids into names through the providers; the three name
                // resolvers give nullopt when the provider finds no match.
                _asignacion = cargarAsignacion(
                    *servicio,
                    {.nombreEmpresa = [this](const QString& id) -> std::optional<QString> {
                         const auto e = _contexto.empresas.buscarPorId(id);
                         return e ? std::optional(e->nombre) : std::nullopt;
                     },
                     .nombreSede = [this](const QString& id) -> std::optional<QString> {
                         const auto u = _contexto.ubicaciones.buscarPorId(id);
                         // Here nombre is already optional, so it is passed through as it is.
                         return u ? u->nombre : std::nullopt;
                     },
                     .contacto = [this](const QString& id) { return _contexto.contactos.buscarPorId(id); },
                     .nombreUsuario = [this](const QString& id) -> std::optional<QString> {
                         const auto u = _contexto.usuarios.obtenerPorId(id);
                         return u ? std::optional(u->nombre) : std::nullopt;
                     }});
            } else {
                // With no service the assignment still becomes a value, not nullopt, so later
                // rebuilds never show the busy bar again.
                _asignacion = DatosAsignacion{};
            }
            _reconstruir();
        },
        kEtiquetaDatos);
}

void DatosTab::_reconstruir() {
    // The old content is hidden at once so it disappears immediately, and deleted later so that
    // events still pending on it can finish first.
    if (_contenido) {
        _contenido->hide();
        _contenido->deleteLater();
    }
    // Cleared and refilled by every rebuild, so datosMostrados matches what is on screen now.
    _datos.clear();
    _contenido = new QWidget;
    auto* columna = new QVBoxLayout(_contenido);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(16);
    // Index 0 keeps the new content above the timeline section and the stretch that follow it.
    _columna->insertWidget(0, _contenido);

    const auto& s = _contexto.servicios.servicioSeleccionado();
    if (!s) {
        _seccionSeguimiento->hide();
        columna->addStretch(1);
        columna->addWidget(textoCentrado(QStringLiteral("No hay un servicio seleccionado.")));
        columna->addStretch(1);
        return;
    }
    // The timeline section and its trailing stretch join the column only the first time a service
    // is shown; later rebuilds find the section there and just show it.
    if (_columna->indexOf(_seccionSeguimiento) < 0) {
        _columna->addWidget(_seccionSeguimiento);
        _columna->addStretch(1);
    }
    _seccionSeguimiento->show();

    // A section's card with its lines.
    const auto seccion = [this, columna](const QString& titulo, const std::vector<LineaDato>& lineas) {
        auto* cuerpo = new QWidget;
        auto* filas = new QVBoxLayout(cuerpo);
        filas->setContentsMargins(0, 0, 0, 0);
        filas->setSpacing(4);
        // Each line is both shown and recorded in _datos in display order; the lambda returns the
        // card's layout, so the empty Asignación card can add its busy bar to it.
        for (const LineaDato& l : lineas) {
            filas->addWidget(lineaDato(l.etiqueta, l.valor));
            _datos.push_back(l);
        }
        columna->addWidget(seccionConTarjeta(titulo, cuerpo));
        return filas;
    };

    std::vector<LineaDato> informacion{{QStringLiteral("Consecutivo"), s->consecutivo},
                                       {QStringLiteral("Estado"), s->estado},
                                       {QStringLiteral("Prioridad"), s->prioridad},
                                       {QStringLiteral("Tipo de servicio"), s->tipoServicio}};
    // The equipment line appears only when equipment is scheduled, so the number of lines differs
    // between services.
    if (!s->equiposProgramados.empty()) {
        informacion.push_back({QStringLiteral("Equipos para servicio"), lineasEquiposProgramados(s->equiposProgramados)});
    }
    informacion.push_back({QStringLiteral("OTS"), s->ots.value_or(QStringLiteral("No registrada"))});
    seccion(QStringLiteral("Información del Servicio"), informacion);

    // _asignacion is nullopt only until the first lookup finishes.
    if (_asignacion) {
        // An absent vehicle and an empty one both read "Sin vehículo".
        const QString vehiculo = s->vehiculo && !s->vehiculo->isEmpty() ? *s->vehiculo : QStringLiteral("Sin vehículo");
        seccion(QStringLiteral("Asignación"), {{QStringLiteral("Empresa"), _asignacion->empresa},
                                               {QStringLiteral("Sede"), _asignacion->sede},
                                               {QStringLiteral("Contacto - Quien solicita"), _asignacion->solicitante},
                                               {QStringLiteral("Contacto - Quien recibe"), _asignacion->quienRecibe},
                                               {QStringLiteral("Responsable"), _asignacion->responsable},
                                               {QStringLiteral("Vehículo"), vehiculo}});
    } else {
        seccion(QStringLiteral("Asignación"), {})->addWidget(barraOcupado(), 0, Qt::AlignCenter);
    }

    const auto duracion = s->duracionServicio();
    const QString pendiente = QStringLiteral("Pendiente");
    seccion(QStringLiteral("Programación"),
            {{QStringLiteral("Fecha"), fechaLocal(fechaDeReferencia(*s))},
             {QStringLiteral("Inicio"), s->fechaInicio ? fechaHoraLocal(*s->fechaInicio) : pendiente},
             {QStringLiteral("Finalización"), s->fechaFinalizacion ? fechaHoraLocal(*s->fechaFinalizacion) : pendiente},
             {QStringLiteral("Duración"), duracion ? formatearDuracion(*duracion) : pendiente}});

    // A blank or whitespace-only text counts as no observations; it is shown as plain text rather
    // than a datum line, but it is still recorded in _datos.
    const bool sinObservaciones = !s->observaciones || s->observaciones->trimmed().isEmpty();
    const QString observaciones = sinObservaciones ? QStringLiteral("Sin observaciones.") : *s->observaciones;
    auto* textoObservaciones = new TextoAjustado(observaciones, fuente(14), QColor(colores::grisTextoOscuro));
    textoObservaciones->setObjectName(QStringLiteral("textoObservaciones"));
    columna->addWidget(seccionConTarjeta(QStringLiteral("Observaciones"), textoObservaciones));
    _datos.push_back({QStringLiteral("Observaciones"), observaciones});

    const auto siNo = [](bool v) { return v ? QStringLiteral("Sí") : QStringLiteral("No"); };
    seccion(QStringLiteral("Documentación"), {{QStringLiteral("Requiere certificado"), siNo(s->requiereCertificado)},
                                              {QStringLiteral("Requiere informe"), siNo(s->requiereInforme)}});

    // Without an id there is nothing to query, so the list is emptied and shown in its empty
    // state.
    if (s->id) {
        // Each query takes a new number. If two rebuilds send queries 1 and 2 and query 1 answers
        // last, its number no longer matches and it returns without touching the list.
        const int consulta = ++_consulta;
        // The busy bar replaces only a non-event state; a timeline already showing events stays
        // visible while it refreshes.
        if (_estadoSeguimiento != EstadoSeguimiento::eventos) _mostrarSeguimiento(EstadoSeguimiento::cargando);
        lanzarSinEsperar(
            this, [id = *s->id, consulta](Dueno<DatosTab> yo) { return Consulta::seguimiento(yo, id, consulta); }, kEtiquetaDatos);
    } else {
        _eventos->establecerFilas({});
        _mostrarSeguimiento(EstadoSeguimiento::vacio);
    }
}

QCoro::Task<> DatosTab::Consulta::seguimiento(Dueno<DatosTab> yo, QString servicioId, int consulta) {
    std::vector<SeguimientoServicioModel> eventos;
    bool fallo = false;
    try {
        auto pedido = yo->_contexto.servicios.obtenerSeguimientosServicio(servicioId);
        eventos = co_await yo(std::move(pedido));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (const std::exception& e) {
        fallo = true;
        diagnostico::error(diagnostico::categoria::servicios(), kEtiquetaDatos, QStringLiteral("seguimiento no cargado: "), e);
    }
    // Only the latest query's answer is shown.
    if (yo->_consulta != consulta) co_return;
    // The list is set even after a failure, with no rows then. Error wins over empty, and empty
    // over events.
    yo->_eventos->establecerFilas(eventos);
    yo->_mostrarSeguimiento(fallo ? EstadoSeguimiento::error
                                  : (eventos.empty() ? EstadoSeguimiento::vacio : EstadoSeguimiento::eventos));
}

void DatosTab::_mostrarSeguimiento(EstadoSeguimiento estado) {
    _estadoSeguimiento = estado;
    // Exactly one view is visible: the one whose index equals the state's enum value.
    for (std::size_t i = 0; i < _vistasSeguimiento.size(); ++i) _vistasSeguimiento[i]->setVisible(i == static_cast<std::size_t>(estado));
}

}  // namespace korvan
