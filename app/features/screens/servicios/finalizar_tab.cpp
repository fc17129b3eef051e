/*
 * Builds the state tab: a summary card of the selected service, followed by the headings, texts
 * and buttons that `areaDeAcciones` derives from the state, ownership, scheduling permission and
 * recorded events. Every press, and the first event load, runs through
 * `Flujos::conBotonesApagados`. It sets `_ocupada`, rebuilds with all buttons disabled, runs the
 * flow tied to the tab, and clears the flag with another rebuild when the flow ends. Event actions
 * call a provider method and then re-read the follow-up events into `_eventos`. The other actions
 * ask through the injected `DialogosEstadoServicio` before writing to the provider. Any change
 * signal from services or users rebuilds the whole content.
 */
#include "screens/servicios/finalizar_tab.h"

#include "models/seguimiento_servicio_model.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "repositories/informe_existente.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/tarjeta.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace {

// Prefix used when launched actions report failures.
const QString kEtiquetaEstado = QStringLiteral("ESTADO SERVICIO: ");
constexpr QRgb kVerdeFecha = 0x2E7D32;

using OperacionEvento = void (ServicioTecnicoProvider::*)();

// Event-only actions map to a provider method taking no arguments. Any other action yields null,
// which makes `ejecutar` route it to a dialog flow.
OperacionEvento operacionDeEvento(AccionEstado accion) {
    switch (accion) {
    case AccionEstado::enDesplazamiento: return &ServicioTecnicoProvider::iniciarServicio;
    case AccionEstado::llegadaEmpresa: return &ServicioTecnicoProvider::registrarLlegadaEmpresa;
    case AccionEstado::anuncioIngreso: return &ServicioTecnicoProvider::registrarAnuncioIngreso;
    case AccionEstado::ingresoAutorizado: return &ServicioTecnicoProvider::registrarIngresoAutorizado;
    case AccionEstado::llegadaSitio: return &ServicioTecnicoProvider::registrarLlegadaSitioEjecucion;
    case AccionEstado::entregaEquipos: return &ServicioTecnicoProvider::registrarEntregaEquipos;
    case AccionEstado::inicioServicio: return &ServicioTecnicoProvider::iniciarEjecucionServicio;
    default: return nullptr;
    }
}

// True only when a service is selected and has a non-empty id.
bool servicioConId(const std::optional<ServicioTecnicoModel>& servicio) {
    return servicio && servicio->id && !servicio->id->isEmpty();
}

// One wrapped line made of the label and the value, optionally bold and coloured.
QWidget* lineaResumen(const QString& etiqueta, const QString& valor, bool negrita = false, QRgb color = colores::textoPrincipal) {
    return new TextoAjustado(etiqueta + valor, fuente(15, negrita ? QFont::Bold : QFont::Normal), QColor(color));
}

}  // namespace

// A nested type, so its static coroutines can touch the tab's private state and rebuild it.
struct FinalizarTab::Flujos {
    // Runs `cuerpo` tied to the tab with every button of the area off until it ends (nothing
    // while other work holds them).
    template <class F>
    static void conBotonesApagados(FinalizarTab* tab, F cuerpo);
    static QCoro::Task<> ejecutar(Dueno<FinalizarTab> yo, AccionEstado accion);
    static QCoro::Task<> recargarEventos(Dueno<FinalizarTab> yo);
    static QCoro::Task<> completar(Dueno<FinalizarTab> yo);
    static QCoro::Task<> finalizar(Dueno<FinalizarTab> yo);
    static QCoro::Task<> reprogramar(Dueno<FinalizarTab> yo);
    static QCoro::Task<> asignarNuevaFecha(Dueno<FinalizarTab> yo);
    static QCoro::Task<> pedirMotivoY(Dueno<FinalizarTab> yo, AccionEstado accion);
    // The new date and time of a rescheduling, or none when a picker was closed.
    static QCoro::Task<std::optional<FechaHora>> elegirNuevaFecha(Dueno<FinalizarTab> yo);
};

FinalizarTab::FinalizarTab(ContextoDetalleServicio contexto, std::shared_ptr<DialogosEstadoServicio> dialogos, QWidget* padre)
    : QWidget(padre), _contexto(contexto), _dialogos(std::move(dialogos)) {
    setObjectName(QStringLiteral("finalizarTab"));
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->addWidget(paginaDesplazable(_columna, QStringLiteral("paginaEstado")));
    connect(&_contexto.servicios, &ServicioTecnicoProvider::cambiado, this, &FinalizarTab::_reconstruir);
    connect(&_contexto.usuarios, &UserProvider::cambiado, this, &FinalizarTab::_reconstruir);
    _reconstruir();
    // The first event load is deferred to the event loop. It takes the busy flag, so the buttons
    // stay disabled until the events arrive.
    QTimer::singleShot(0, this, &FinalizarTab::cargarSeguimiento);
}

// `_botones` is rebuilt on every rebuild, so this returns only buttons of the current content, and
// null for an action with no button now.
QPushButton* FinalizarTab::boton(AccionEstado accion) const {
    const auto it = _botones.find(accion);
    return it == _botones.end() ? nullptr : it->second.data();
}

template <class F>
void FinalizarTab::Flujos::conBotonesApagados(FinalizarTab* tab, F cuerpo) {
    // While a flow runs, any further press or load is dropped, not queued; a double click runs the
    // action once.
    if (tab->_ocupada) return;
    tab->_ocupada = true;
    // This rebuild is what disables the buttons, since each button is enabled only while
    // `_ocupada` is false.
    tab->_reconstruir();
    lanzarAccion(
        tab,
        [cuerpo = std::move(cuerpo)](Dueno<FinalizarTab> yo) -> QCoro::Task<> {
            // The buttons come back once the work is over, however it ends.
            struct Liberar {
                Dueno<FinalizarTab> yo;
                ~Liberar() {
                    // If the tab was destroyed during the flow, nothing is reset.
                    if (!yo.vive()) return;
                    yo->_ocupada = false;
                    yo->_reconstruir();
                }
            } liberar{yo};
            auto trabajo = cuerpo(yo);
            co_await std::move(trabajo);
        },
        kEtiquetaEstado);
}

void FinalizarTab::cargarSeguimiento() {
    Flujos::conBotonesApagados(this, [](Dueno<FinalizarTab> yo) { return Flujos::recargarEventos(yo); });
}

void FinalizarTab::pulsar(AccionEstado accion) {
    Flujos::conBotonesApagados(this, [accion](Dueno<FinalizarTab> yo) { return Flujos::ejecutar(yo, accion); });
}

// `estado` is read before the operation because the operation changes the service's state.
QCoro::Task<> FinalizarTab::Flujos::ejecutar(Dueno<FinalizarTab> yo, AccionEstado accion) {
    if (const OperacionEvento operacion = operacionDeEvento(accion)) {
        const auto& seleccionado = yo->_contexto.servicios.servicioSeleccionado();
        const QString estado = seleccionado ? seleccionado->estado : QString();
        (yo->_contexto.servicios.*operacion)();
        // The hand-over before the start is recorded without reading the events again.
        const bool antesDelInicio = estado == EstadoServicioTecnico::programado || estado == QStringLiteral("Pendiente");
        // For example, a hand-over registered while the state is "Programado" or "Pendiente" skips
        // the reload, and `_eventos` keeps its old texts.
        if (accion == AccionEstado::entregaEquipos && antesDelInicio) co_return;
        auto recarga = recargarEventos(yo);
        co_await std::move(recarga);
        co_return;
    }
    // Actions that are neither events nor one of these four fall to `pedirMotivoY`, which ignores
    // everything except "incompleto" and "solicitarReprogramacion".
    QCoro::Task<> flujo = [&]() -> QCoro::Task<> {
        switch (accion) {
        case AccionEstado::completado: return completar(yo);
        case AccionEstado::finalizar: return finalizar(yo);
        case AccionEstado::reprogramar: return reprogramar(yo);
        case AccionEstado::asignarNuevaFecha: return asignarNuevaFecha(yo);
        default: return pedirMotivoY(yo, accion);
        }
    }();
    co_await std::move(flujo);
}

// Without a selected service that has an id, `_eventos` is left as it was.
QCoro::Task<> FinalizarTab::Flujos::recargarEventos(Dueno<FinalizarTab> yo) {
    const auto& seleccionado = yo->_contexto.servicios.servicioSeleccionado();
    if (!servicioConId(seleccionado)) co_return;
    auto consulta = yo->_contexto.servicios.obtenerSeguimientosServicio(*seleccionado->id);
    const std::vector<SeguimientoServicioModel> eventos = co_await yo(std::move(consulta));
    exigirMostrada(yo);
    QSet<QString> textos;
    // Only the event texts are kept, as a set, so duplicate events collapse into one entry and the
    // previous set is replaced as a whole.
    for (const SeguimientoServicioModel& e : eventos) textos.insert(e.evento);
    yo->_eventos = textos;
    yo->_reconstruir();
}

QCoro::Task<> FinalizarTab::Flujos::pedirMotivoY(Dueno<FinalizarTab> yo, AccionEstado accion) {
    if (accion != AccionEstado::incompleto && accion != AccionEstado::solicitarReprogramacion) co_return;
    const bool incompleto = accion == AccionEstado::incompleto;
    PeticionMotivo peticion = incompleto
                                  ? PeticionMotivo{QStringLiteral("Servicio incompleto"),
                                                   QStringLiteral("Indique por qué el servicio quedó incompleto"),
                                                   QStringLiteral("Guardar")}
                                  : PeticionMotivo{QStringLiteral("Solicitar reprogramación"),
                                                   QStringLiteral("Indique el motivo de la reprogramación"),
                                                   QStringLiteral("Solicitar")};
    auto pregunta = yo->_dialogos->pedirMotivo(&yo.objeto(), std::move(peticion));
    const std::optional<QString> motivo = co_await yo(std::move(pregunta));
    exigirMostrada(yo);
    // Cancelling the form writes nothing.
    if (!motivo) co_return;
    if (incompleto) {
        yo->_contexto.servicios.marcarIncompleto(*motivo);
    } else {
        yo->_contexto.servicios.marcarReprogramado(*motivo);
    }
}

QCoro::Task<> FinalizarTab::Flujos::completar(Dueno<FinalizarTab> yo) {
    const auto seleccionado = yo->_contexto.servicios.servicioSeleccionado();
    if (!servicioConId(seleccionado)) co_return;
    // "Completado" is recorded only when a report for this service already exists in the database.
    // Otherwise an error message is shown and the state stays unchanged.
    if (existeInformeParaServicio(yo->_contexto.db, *seleccionado->id)) {
        yo->_contexto.servicios.marcarCompletado();
        co_return;
    }
    auto aviso = yo->_dialogos->mostrarMensaje(
        &yo.objeto(), QStringLiteral("Debe completar y guardar el informe antes de marcar el servicio como completado."),
        {.error = true});
    co_await yo(std::move(aviso));
}

QCoro::Task<> FinalizarTab::Flujos::finalizar(Dueno<FinalizarTab> yo) {
    const auto seleccionado = yo->_contexto.servicios.servicioSeleccionado();
    if (!servicioConId(seleccionado)) co_return;
    // The parts used are counted from those stored for the service's id.
    const int repuestos = static_cast<int>(yo->_contexto.repuestos.cargarRepuestosPorIntervencion(*seleccionado->id).size());
    // With zero parts there is an extra confirmation first; declining it ends the flow before the
    // finalize question.
    if (repuestos == 0) {
        auto ninguno = yo->_dialogos->confirmar(
            &yo.objeto(), QStringLiteral("Repuestos utilizados"),
            QStringLiteral("No hay repuestos registrados para este servicio.\n\n¿Confirma que NO se utilizaron repuestos?"),
            QStringLiteral("Sí, ninguno"));
        const bool confirmado = co_await yo(std::move(ninguno));
        exigirMostrada(yo);
        if (!confirmado) co_return;
    }
    // The finalize question's text is built from the parts count, for example 3 parts or 0 after
    // the extra confirmation.
    auto pregunta = yo->_dialogos->confirmar(&yo.objeto(), QStringLiteral("Finalizar servicio"), textoFinalizarServicio(repuestos),
                                             QStringLiteral("Finalizar"));
    const bool finalizar = co_await yo(std::move(pregunta));
    exigirMostrada(yo);
    if (!finalizar) co_return;
    yo->_contexto.servicios.finalizarServicio();
    exigirMostrada(yo);
    // After finalizing, the success message is shown with the option to go back to the list.
    auto exito = yo->_dialogos->mostrarMensaje(&yo.objeto(), QStringLiteral("El servicio se ha finalizado correctamente."),
                                               {.volverALista = true});
    co_await yo(std::move(exito));
}

// The date range comes from the service and today's local date. The time picker starts from the
// value `horaInicialNuevaFecha` derives from the service and the current local time.
QCoro::Task<std::optional<FechaHora>> FinalizarTab::Flujos::elegirNuevaFecha(Dueno<FinalizarTab> yo) {
    const auto seleccionado = yo->_contexto.servicios.servicioSeleccionado();
    if (!seleccionado) co_return std::nullopt;
    const FechaHora ahora = FechaHora::ahora().aLocal();
    const RangoNuevaFecha rango = rangoNuevaFecha(*seleccionado, QDate(ahora.anio(), ahora.mes(), ahora.dia()));
    auto pideFecha = yo->_dialogos->elegirFecha(&yo.objeto(), rango.inicial, rango.primero, rango.ultimo);
    const std::optional<QDate> dia = co_await yo(std::move(pideFecha));
    // Closing either picker returns none, and neither caller writes anything then.
    if (!dia) co_return std::nullopt;
    exigirMostrada(yo);
    auto pideHora = yo->_dialogos->elegirHora(&yo.objeto(), horaInicialNuevaFecha(*seleccionado, QTime(ahora.hora(), ahora.minuto())));
    const std::optional<QTime> hora = co_await yo(std::move(pideHora));
    if (!hora) co_return std::nullopt;
    co_return FechaHora::local(dia->year(), dia->month(), dia->day(), hora->hour(), hora->minute());
}

// The order is the motive, then the new date and time, then a confirmation that shows both. Only
// after all three does the reprogramming go out with the current user's role.
QCoro::Task<> FinalizarTab::Flujos::reprogramar(Dueno<FinalizarTab> yo) {
    auto pideMotivo = yo->_dialogos->elegirMotivosReprogramacion(&yo.objeto());
    const std::optional<QString> motivo = co_await yo(std::move(pideMotivo));
    exigirMostrada(yo);
    if (!motivo) co_return;
    auto pideFecha = elegirNuevaFecha(yo);
    const std::optional<FechaHora> nueva = co_await std::move(pideFecha);
    if (!nueva) co_return;
    exigirMostrada(yo);
    auto pregunta = yo->_dialogos->confirmar(&yo.objeto(), QStringLiteral("Confirmar reprogramación"),
                                             textoConfirmarReprogramacion(*nueva, *motivo), QStringLiteral("Reprogramar"));
    const bool confirmado = co_await yo(std::move(pregunta));
    exigirMostrada(yo);
    if (!confirmado) co_return;
    yo->_contexto.servicios.reprogramarServicio(*motivo, *nueva, yo->_rolActual());
}

// Unlike `reprogramar`, there is no motive dialog. The confirmation shows the service's current
// observations, and a fixed motive text is stored.
QCoro::Task<> FinalizarTab::Flujos::asignarNuevaFecha(Dueno<FinalizarTab> yo) {
    auto pideFecha = elegirNuevaFecha(yo);
    const std::optional<FechaHora> nueva = co_await std::move(pideFecha);
    if (!nueva) co_return;
    exigirMostrada(yo);
    const auto seleccionado = yo->_contexto.servicios.servicioSeleccionado();
    const std::optional<QString> observaciones = seleccionado ? seleccionado->observaciones : std::nullopt;
    auto pregunta = yo->_dialogos->confirmar(&yo.objeto(), QStringLiteral("Confirmar reprogramación"),
                                             textoConfirmarAprobacion(*nueva, observaciones), QStringLiteral("Confirmar"));
    const bool confirmado = co_await yo(std::move(pregunta));
    exigirMostrada(yo);
    if (!confirmado) co_return;
    yo->_contexto.servicios.reprogramarServicio(QStringLiteral("Aprobación de solicitud del técnico"), *nueva, yo->_rolActual());
}

QString FinalizarTab::_rolActual() const {
    const auto& usuario = _contexto.usuarios.usuarioActual();
    // With no logged-in user, the role is empty.
    return usuario ? nombreRol(usuario->rol) : QString();
}

void FinalizarTab::_reconstruir() {
    // The old content goes after the event: a rebuild may come from inside one of its buttons.
    if (_contenido) {
        // Hiding the old content takes it off screen at once, even though it is only deleted
        // later.
        _contenido->hide();
        _contenido->deleteLater();
    }
    // Both are cleared with the old content so they never point at buttons or elements that are
    // about to be deleted.
    _botones.clear();
    _area.clear();
    _contenido = new QWidget;
    auto* columna = new QVBoxLayout(_contenido);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(10);
    // `_columna` is the layout of the scrollable page set up in the constructor, and each rebuild
    // adds a fresh content widget to it.
    _columna->addWidget(_contenido);

    const auto& servicio = _contexto.servicios.servicioSeleccionado();
    // With no selected service, only a centred message is shown, with no summary and no buttons.
    if (!servicio) {
        columna->addStretch(1);
        columna->addWidget(textoCentrado(QStringLiteral("No hay un servicio seleccionado.")));
        columna->addStretch(1);
        return;
    }
    const auto& usuario = _contexto.usuarios.usuarioActual();
    // Scheduling is allowed only when a user is logged in and their role has that permission.
    const bool agenda = usuario && _contexto.usuarios.permisos().puedeAgendarServicios(usuario->rol);
    const bool propio = _contexto.servicios.esServicioPropio(*servicio);

    columna->addWidget(new TituloSeccion(QStringLiteral("Estado del Servicio")));
    auto* resumen = new Tarjeta;
    resumen->setObjectName(QStringLiteral("resumenEstado"));
    auto* lineas = static_cast<QVBoxLayout*>(resumen->layout());
    lineas->setSpacing(6);
    lineas->addWidget(lineaResumen(QStringLiteral("Servicio: "), servicio->consecutivo, true));
    lineas->addWidget(lineaResumen(QStringLiteral("Estado: "), servicio->estado));
    if (servicio->fechaReprogramacion) {
        lineas->addWidget(lineaResumen(QStringLiteral("Nueva programación: "), fechaHoraLocal(*servicio->fechaReprogramacion), true,
                                       kVerdeFecha));
    }
    if (servicio->fechaInicio) lineas->addWidget(lineaResumen(QStringLiteral("Inicio: "), fechaHoraLocal(*servicio->fechaInicio)));
    // The finalization time is shown only while the state is "finalizado", even if the date is
    // set.
    if (servicio->estado == EstadoServicioTecnico::finalizado && servicio->fechaFinalizacion) {
        lineas->addWidget(lineaResumen(QStringLiteral("Finalización: "), fechaHoraLocal(*servicio->fechaFinalizacion)));
    }
    // Observations made only of blanks are not shown.
    if (servicio->observaciones && !servicio->observaciones->trimmed().isEmpty()) {
        lineas->addWidget(lineaResumen(QStringLiteral("Observaciones: "), *servicio->observaciones));
    }
    columna->addWidget(resumen);

    _area = areaDeAcciones({.estado = servicio->estado,
                            .propio = propio,
                            .agenda = agenda,
                            .eventosRegistrados = _eventos,
                            .observaciones = servicio->observaciones,
                            .fechaReprogramacion = servicio->fechaReprogramacion});
    using T = ElementoArea::Tipo;
    for (const ElementoArea& e : _area) {
        switch (e.tipo) {
        case T::encabezado: {
            auto* titulo = etiquetaTexto(e.texto, fuente(15, QFont::Bold), QColor(colores::azulOscuro));
            titulo->setContentsMargins(0, 8, 0, 0);
            columna->addWidget(titulo);
            break;
        }
        case T::texto: columna->addWidget(new TextoAjustado(e.texto, fuente(14), QColor(colores::grisTextoOscuro))); break;
        case T::textoNegrita:
            columna->addWidget(new TextoAjustado(e.texto, fuente(15, QFont::Bold), QColor(colores::textoPrincipal)));
            break;
        case T::textoCentrado: columna->addWidget(textoCentrado(e.texto)); break;
        case T::textoNegritaCentrado: columna->addWidget(textoCentrado(e.texto, true)); break;
        case T::fechaVerde:
            columna->addWidget(new TextoAjustado(e.texto, fuente(16, QFont::Bold), QColor(kVerdeFecha)));
            break;
        case T::tarjeta: {
            auto* tarjeta = new Tarjeta;
            static_cast<QVBoxLayout*>(tarjeta->layout())
                ->addWidget(new TextoAjustado(e.texto, fuente(14), QColor(colores::textoPrincipal)));
            columna->addWidget(tarjeta);
            break;
        }
        case T::boton: {
            auto* boton = new QPushButton(e.texto);
            boton->setObjectName(QStringLiteral("botonEstado"));
            boton->setCursor(Qt::PointingHandCursor);
            // A button is usable only when its element allows it and no flow is running.
            boton->setEnabled(e.habilitado && !_ocupada);
            // Every button element is expected to carry an action.
            const AccionEstado accion = *e.accion;
            connect(boton, &QPushButton::clicked, this, [this, accion] { pulsar(accion); });
            _botones[accion] = boton;
            columna->addWidget(boton);
            break;
        }
        }
    }
    // The trailing stretch keeps the content packed at the top of the page.
    columna->addStretch(1);
}

}  // namespace korvan
