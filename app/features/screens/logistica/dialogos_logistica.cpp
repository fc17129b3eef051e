/*
 * Builds the three logistics step dialogs (reception, dispatch, delivery) on a shared base that
 * runs the chosen step and closes only when it goes through. `abrirPaso` reads the process state's
 * next action, creates the matching subclass and waits for it to close, turning a finished step
 * into that subclass's success text. The confirm button goes through `confirmar` into a detached
 * coroutine that calls the subclass's virtual `paso` with the provider's current copy of the
 * process. Attachment and date pickers also run as detached coroutines that reach the dialog only
 * through the `Dueno` handle `yo`, store what was picked and then call the virtual `refrescar`.
 * The base's `_fotos` and `_selector` are shared by every subclass.
 */
#include "screens/logistica/dialogos_logistica.h"

#include "plataforma/servicios_plataforma.h"
#include "providers/logistica_provider.h"
#include "screens/laboratorio/campos_ingreso.h"
#include "screens/logistica/reglas_logistica.h"
#include "services/logistica_service.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/formato.h"
#include "utils/tareas.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/selector_fecha.h"
#include "widgets/selector_hora.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>

namespace korvan {

namespace rl = reglas_logistica;

namespace {

// Tag passed with every detached task here and written into the diagnostics entry of a refused
// step.
const QString kEtiquetaDialogosLog = QStringLiteral("LOGISTICA PASO: ");
// Fixed width of every dialog body; the modal's own width is derived from it through
// `anchoParaCuerpo`.
constexpr int kAnchoDialogoLog = 480;

// Outlined, flat, left-aligned button used for the date, waybill and photo actions. Most are
// created with empty text, which `refrescar` fills in. The disabled look comes from
// `estiloDeshabilitado`.
QPushButton* botonBordeLog(const QIcon& simbolo, const QString& texto, const QString& nombre) {
    auto* b = new QPushButton(simbolo, texto);
    b->setObjectName(nombre);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(20, 20));
    b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #90A4AE; border-radius: 8px; padding: 8px 12px; "
                                    "text-align: left; color: #011930; min-height: 0; }") +
                     estiloDeshabilitado(QStringLiteral("QPushButton")));
    return b;
}

// One segment of the modality selector.
QPushButton* segmentoLog(const QIcon& simbolo, const QString& texto, const QString& nombre) {
    // The square corners let the two segments sit side by side as one bar. Checkability alone does
    // not make them exclusive; the dispatch constructor adds a `QButtonGroup` for that.
    auto* b = new QPushButton(simbolo, texto);
    b->setObjectName(nombre);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(20, 20));
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #011930; border: 1px solid #90A4AE; padding: 8px 12px; min-height: 0;"
        " border-radius: 0px; }"
        "QPushButton:checked { background: #FFE0B2; border-color: #F58220; color: #E65100; font-weight: 600; }"));
    return b;
}

// Returns the fixed-width body and hands back its column through the reference, so callers declare
// a null `QVBoxLayout*` and use it only after this call.
QWidget* cuerpoDialogoLog(QVBoxLayout*& columna) {
    auto* cuerpo = new QWidget;
    cuerpo->setFixedWidth(kAnchoDialogoLog);
    columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(12);
    return cuerpo;
}

// The text defaults to empty; only the reception dialog prefills a field this way, with the user's
// name.
QLineEdit* campoLineaLog(const QString& nombre, const QString& texto = {}) {
    auto* c = new QLineEdit(texto);
    c->setObjectName(nombre);
    return c;
}

// A two-line field from `nuevoCampoLineas`. All three dialogs give it the same object name,
// `campoObservaciones`.
QPlainTextEdit* campoObservacionesLog() {
    QPlainTextEdit* c = nuevoCampoLineas(QString(), 2);
    c->setObjectName(QStringLiteral("campoObservaciones"));
    return c;
}

}  // namespace

// Static coroutines that reach the dialog only through `yo`, never through a captured `this`.
struct DialogoPasoLogistica::Flujos {
    static QCoro::Task<> confirmar(Dueno<DialogoPasoLogistica> yo);
    static QCoro::Task<> elegirAdjunto(Dueno<DialogoPasoLogistica> yo, EleccionAdjunto eleccion, std::function<void(DialogoPasoLogistica&, Adjunto)> tomar);
};

// Button index 0 is "Cancelar" and index 1 is the confirm button that `botonConfirmar()` returns.
// Enter does not press the confirm button, and the height is capped at 680.
DialogoPasoLogistica::DialogoPasoLogistica(QWidget* contexto, LogisticaProvider& logistica, ProcesoLogisticaModel proceso,
                                           const QString& titulo, const QString& textoConfirmar, const QString& nombreBoton,
                                           plataforma::SelectorArchivos* selector)
    : CapaModal(contexto, {.titulo = titulo,
                           .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelarPaso")},
                                       {textoConfirmar, Rol::principal, nombreBoton}},
                           .ancho = anchoParaCuerpo(kAnchoDialogoLog),
                           .altoMaximo = 680,
                           .enterPulsaPrincipal = false,
                           .aspecto = Aspecto::formulario,
                           .alPulsar = [this](int boton) {
                               // Any button other than confirm returns true and is left to the
                               // modal's own handling.
                               if (boton != 1) return true;
                               // The dialog closes itself once the step went through.
                               confirmar();
                               // Returning false keeps the modal open while the step runs and
                               // after a refusal.
                               return false;
                           }}),
      _selector(selector),
      _logistica(&logistica),
      _proceso(std::move(proceso)) {}

// A description "Balanza" with serial "A1" gives the label "Balanza · Serial A1", wrapped when it
// is too long for the fixed width.
QWidget* DialogoPasoLogistica::lineaEquipo() const {
    QLabel* l = etiquetaTexto(_proceso.equipoDescripcion() + QStringLiteral(" · Serial ") + _proceso.serial(), fuente(15, QFont::Bold),
                              QColor(colores::textoPrincipal));
    l->setObjectName(QStringLiteral("lineaEquipo"));
    l->setWordWrap(true);
    return l;
}

// The text is computed before launch and captured by value, so the task only has to await the
// error message shown over the dialog.
void DialogoPasoLogistica::mostrarFalloSeleccion(std::exception_ptr error) {
    lanzarSinEsperar(
        this,
        [texto = rl::textoFormaError(error)](Dueno<DialogoPasoLogistica> yo) -> QCoro::Task<> {
            auto aviso = mostrarMensaje(&yo.objeto(), texto, {.error = true});
            co_await yo(std::move(aviso));
        },
        kEtiquetaDialogosLog);
}

// Moves both callables into a detached task that runs `Flujos::elegirAdjunto`.
void DialogoPasoLogistica::elegirAdjunto(EleccionAdjunto eleccion, std::function<void(DialogoPasoLogistica&, Adjunto)> tomar) {
    lanzarSinEsperar(
        this,
        [eleccion = std::move(eleccion), tomar = std::move(tomar)](Dueno<DialogoPasoLogistica> yo) {
            return Flujos::elegirAdjunto(yo, eleccion, tomar);
        },
        kEtiquetaDialogosLog);
}

QCoro::Task<> DialogoPasoLogistica::Flujos::elegirAdjunto(Dueno<DialogoPasoLogistica> yo, EleccionAdjunto eleccion,
                                                          std::function<void(DialogoPasoLogistica&, Adjunto)> tomar) {
    // Without a platform selector the pick does nothing and shows no message.
    if (!yo->_selector) co_return;
    std::optional<Adjunto> adjunto;
    try {
        auto pide = eleccion(*yo->_selector);
        adjunto = co_await yo(std::move(pide));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        // Any other failure is shown over the dialog and nothing is stored.
        yo->mostrarFalloSeleccion(std::current_exception());
        co_return;
    }
    // An empty result means the pick was cancelled: no change and no redraw.
    if (!adjunto) co_return;
    // The redraw runs after `tomar` stores the item, so a third photo makes the counter read
    // "(3)".
    tomar(yo.objeto(), std::move(*adjunto));
    yo->refrescar();
}

// `camara` true asks for the camera, false for the gallery. Either way the photo is appended to
// the shared `_fotos`.
void DialogoPasoLogistica::elegirFoto(bool camara) {
    elegirAdjunto([camara](plataforma::SelectorArchivos& s) { return SelectorAdjuntos::foto(s, camara); },
                  [](DialogoPasoLogistica& d, Adjunto foto) { d._fotos.push_back(std::move(foto)); });
}

void DialogoPasoLogistica::confirmar() {
    // `_ejecutando` is cleared only after a refusal has been shown. After a success it stays set
    // because the dialog closes.
    if (_ejecutando) return;
    // Marked at once: a second press before the task starts finds it running.
    _ejecutando = true;
    botonConfirmar()->setEnabled(false);
    lanzarSinEsperar(this, [](Dueno<DialogoPasoLogistica> yo) { return Flujos::confirmar(yo); }, kEtiquetaDialogosLog);
}

QCoro::Task<> DialogoPasoLogistica::Flujos::confirmar(Dueno<DialogoPasoLogistica> yo) {
    // Paired with `retenerCierre(false)` below, which runs on both success and refusal before
    // `terminar` or the error message.
    yo->retenerCierre(true);
    std::optional<QString> error;
    try {
        // The provider is held through a `QPointer`. If it is gone, this error takes the same
        // refusal path and its text is shown.
        if (!yo->_logistica) throw ErrorEstado(QStringLiteral("La pantalla de logística ya no está disponible."));
        // The holder's current copy of the process: a reload since the dialog opened (a step
        // taken elsewhere, the server's copy) is what the step is tested against.
        const ProcesoLogisticaModel actual = rl::porId(yo->_logistica->procesos(), yo->_proceso.id()).value_or(yo->_proceso);
        // Only completion matters: the returned process is discarded and `_proceso` keeps the copy
        // the dialog opened with.
        auto paso = yo->paso(*yo->_logistica, actual);
        (void)co_await yo(std::move(paso));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        // The refusal is turned into display text once, then logged as a warning with the process
        // ID.
        error = rl::textoFalloPaso(std::current_exception());
        diagnostico::escribir(diagnostico::categoria::logistica(), kEtiquetaDialogosLog, QStringLiteral("paso no registrado: ") + *error,
                              {{QStringLiteral("ID"), yo->_proceso.id()}}, diagnostico::Nivel::aviso);
    }
    yo->retenerCierre(false);
    if (!error) {
        // `_hecho` is set before `terminar(1)`, so the result callback in `abrirPaso` sees the
        // step as done.
        yo->_hecho = true;
        yo->terminar(1);
        co_return;
    }
    // The error message is awaited before the button is re-enabled, so no new confirmation can
    // start while it is showing.
    auto aviso = mostrarMensaje(&yo.objeto(), *error, {.error = true});
    co_await yo(std::move(aviso));
    yo->_ejecutando = false;
    yo->botonConfirmar()->setEnabled(true);
}

QCoro::Task<std::optional<QString>> DialogoPasoLogistica::abrirPaso(QWidget* contexto, LogisticaProvider& logistica,
                                                                    ProcesoLogisticaModel proceso, QString nombreUsuario,
                                                                    plataforma::SelectorArchivos* selector) {
    // The state's next action picks the dialog. For example "enviar" opens the dispatch dialog.
    // Only reception uses `nombreUsuario`, and only dispatch and delivery get `selector`.
    const std::optional<QString> accion = LogisticaService::siguienteAccion(proceso.estado());
    DialogoPasoLogistica* dialogo = nullptr;
    if (accion == QStringLiteral("recibir")) {
        dialogo = new DialogoRecepcionLogistica(contexto, logistica, std::move(proceso), nombreUsuario);
    } else if (accion == QStringLiteral("enviar")) {
        dialogo = new DialogoEnvioLogistica(contexto, logistica, std::move(proceso), selector);
    } else if (accion == QStringLiteral("finalizar")) {
        dialogo = new DialogoFinalizacionLogistica(contexto, logistica, std::move(proceso), selector);
    }
    // Any other action, or none, opens nothing and completes at once with no text.
    if (!dialogo) co_return std::nullopt;
    // `ejecutar` waits for the dialog to close. A cancelled or refused dialog maps to nullopt, and
    // a finished step maps to `textoExito()`.
    auto espera = ejecutar(dialogo, [](DialogoPasoLogistica& d, int) -> std::optional<QString> {
        if (!d.hecho()) return std::nullopt;
        return d.textoExito();
    });
    std::optional<QString> exito = co_await std::move(espera);
    co_return exito;
}

// ---- Reception ----

DialogoRecepcionLogistica::DialogoRecepcionLogistica(QWidget* contexto, LogisticaProvider& logistica, ProcesoLogisticaModel proceso,
                                                     const QString& nombreUsuario)
    : DialogoPasoLogistica(contexto, logistica, std::move(proceso), QStringLiteral("Aceptar recepción en Logística"),
                           QStringLiteral("Aceptar recepción"), QStringLiteral("botonAceptarRecepcion")),
      _persona(campoLineaLog(QStringLiteral("campoPersonaRecibe"), nombreUsuario)),
      _observaciones(campoObservacionesLog()) {
    // The person field starts with the user's name and stays editable. Observations start empty.
    setObjectName(QStringLiteral("dialogoRecepcionLogistica"));
    QVBoxLayout* columna = nullptr;
    QWidget* cuerpo = cuerpoDialogoLog(columna);
    columna->addWidget(lineaEquipo());
    columna->addWidget(conEtiqueta(QStringLiteral("Persona que recibe *"), _persona));
    columna->addWidget(conEtiqueta(QStringLiteral("Observaciones"), _observaciones));
    establecerCuerpo(cuerpo);
}

QCoro::Task<ProcesoLogisticaModel> DialogoRecepcionLogistica::paso(LogisticaProvider& logistica, ProcesoLogisticaModel actual) {
    // The provider receives the observation text before the receiving person's name.
    return logistica.recibir(std::move(actual), _observaciones->toPlainText(), _persona->text());
}

// ---- Dispatch ----

struct DialogoEnvioLogistica::Flujos {
    using Yo = Dueno<DialogoEnvioLogistica>;
    static QCoro::Task<> elegirFechaHora(Yo yo);
};

// The date starts at the current local time. The segment object names join "modalidad_" with the
// constant, for example "modalidad_transportadora".
DialogoEnvioLogistica::DialogoEnvioLogistica(QWidget* contexto, LogisticaProvider& logistica, ProcesoLogisticaModel proceso,
                                             plataforma::SelectorArchivos* selector)
    : DialogoPasoLogistica(contexto, logistica, std::move(proceso), QStringLiteral("Registrar envío"), QStringLiteral("Confirmar envío"),
                           QStringLiteral("botonConfirmarEnvio"), selector),
      _fecha(FechaHora::ahora().aLocal()),
      _directa(segmentoLog(icono(Icono::moto), QStringLiteral("Mensajería directa"), QStringLiteral("modalidad_") + kDirecta)),
      _empresa(segmentoLog(icono(Icono::camion), QStringLiteral("Empresa de mensajería"), QStringLiteral("modalidad_") + kTransportadora)),
      _botonFecha(botonBordeLog(icono(Icono::calendario), QString(), QStringLiteral("botonFechaEnvio"))),
      _camposDirecta(new QWidget),
      _camposTransportadora(new QWidget),
      _mensajero(campoLineaLog(QStringLiteral("campoMensajero"))),
      _transportadora(campoLineaLog(QStringLiteral("campoTransportadora"))),
      _numeroGuia(campoLineaLog(QStringLiteral("campoNumeroGuia"))),
      _botonGuia(botonBordeLog(icono(Icono::subir), QString(), QStringLiteral("botonAdjuntarGuia"))),
      _botonCamara(botonBordeLog(icono(Icono::camara), QString(), QStringLiteral("botonFotoCamara"))),
      _botonGaleria(botonBordeLog(icono(Icono::carpeta), QStringLiteral("Desde galería"), QStringLiteral("botonFotoGaleria"))),
      _observaciones(campoObservacionesLog()) {
    setObjectName(QStringLiteral("dialogoEnvioLogistica"));
    QVBoxLayout* columna = nullptr;
    QWidget* cuerpo = cuerpoDialogoLog(columna);
    columna->addWidget(lineaEquipo());

    auto* segmentos = new QWidget;
    auto* fila = new QHBoxLayout(segmentos);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    fila->addWidget(_directa, 1);
    fila->addWidget(_empresa, 1);
    // The group keeps the two segments exclusive, and each click also calls `elegirModalidad`, so
    // `_modalidad` follows the pressed segment.
    auto* grupo = new QButtonGroup(this);
    grupo->setExclusive(true);
    grupo->addButton(_directa);
    grupo->addButton(_empresa);
    connect(_directa, &QPushButton::clicked, this, [this] { elegirModalidad(kDirecta); });
    connect(_empresa, &QPushButton::clicked, this, [this] { elegirModalidad(kTransportadora); });
    columna->addWidget(segmentos);

    connect(_botonFecha, &QPushButton::clicked, this, [this] { elegirFechaHora(); });
    columna->addWidget(_botonFecha);

    // Both modality groups are always built; `refrescar` decides which one is visible.
    auto* directa = new QVBoxLayout(_camposDirecta);
    directa->setContentsMargins(0, 0, 0, 0);
    directa->addWidget(conEtiqueta(QStringLiteral("Nombre del mensajero *"), _mensajero));
    columna->addWidget(_camposDirecta);

    auto* transportadora = new QVBoxLayout(_camposTransportadora);
    transportadora->setContentsMargins(0, 0, 0, 0);
    transportadora->setSpacing(12);
    transportadora->addWidget(conEtiqueta(QStringLiteral("Empresa transportadora *"), _transportadora));
    transportadora->addWidget(conEtiqueta(QStringLiteral("Número de guía *"), _numeroGuia));
    transportadora->addWidget(_botonGuia);
    connect(_botonGuia, &QPushButton::clicked, this, [this] { adjuntarGuia(); });
    columna->addWidget(_camposTransportadora);

    auto* fotos = new QWidget;
    auto* filaFotos = new QHBoxLayout(fotos);
    filaFotos->setContentsMargins(0, 0, 0, 0);
    filaFotos->setSpacing(8);
    filaFotos->addWidget(_botonCamara, 1);
    filaFotos->addWidget(_botonGaleria, 1);
    connect(_botonCamara, &QPushButton::clicked, this, [this] { agregarFoto(true); });
    connect(_botonGaleria, &QPushButton::clicked, this, [this] { agregarFoto(false); });
    columna->addWidget(fotos);
    columna->addWidget(conEtiqueta(QStringLiteral("Observaciones"), _observaciones));
    establecerCuerpo(cuerpo);
    // Fills the texts that were left empty, checks the default direct segment and hides the
    // carrier fields.
    refrescar();
}

QPushButton* DialogoEnvioLogistica::botonModalidad(const QString& modalidad) const {
    // Any value other than `kTransportadora` maps to the direct segment.
    return modalidad == kTransportadora ? _empresa : _directa;
}

void DialogoEnvioLogistica::elegirModalidad(const QString& modalidad) {
    // An unknown modality is normalised to `kDirecta`, so `_modalidad` only ever holds one of the
    // two constants.
    _modalidad = modalidad == kTransportadora ? kTransportadora : kDirecta;
    refrescar();
}

void DialogoEnvioLogistica::establecerFecha(const FechaHora& fecha) {
    _fecha = fecha;
    refrescar();
}

void DialogoEnvioLogistica::refrescar() {
    const bool directa = _modalidad == kDirecta;
    // The checked state is rebuilt from `_modalidad` rather than from the last click.
    _directa->setChecked(directa);
    _empresa->setChecked(!directa);
    // The other modality's inputs are only hidden: what was typed there stays.
    _camposDirecta->setVisible(directa);
    _camposTransportadora->setVisible(!directa);
    _botonFecha->setText(QStringLiteral("Fecha y hora de envío: ") + formatoFecha(std::optional(_fecha), true));
    // With a waybill attached, the button shows a green success icon and the file name. Otherwise
    // it shows the upload icon and the required prompt.
    if (_guia) {
        _botonGuia->setIcon(iconoTenido(icono(Icono::exito), QColor(0x2E7D32)));
        _botonGuia->setText(_guia->nombre());
    } else {
        _botonGuia->setIcon(icono(Icono::subir));
        _botonGuia->setText(QStringLiteral("Adjuntar guía (PDF o imagen) *"));
    }
    // The counter covers camera and gallery photos alike, since both go into `_fotos`. The gallery
    // button's text never changes.
    _botonCamara->setText(QStringLiteral("Evidencia fotográfica (") + QString::number(_fotos.size()) + u')');
}

void DialogoEnvioLogistica::elegirFechaHora() {
    lanzarSinEsperar(this, [](Flujos::Yo yo) { return Flujos::elegirFechaHora(yo); }, kEtiquetaDialogosLog);
}

// Asks for the day, then the time, each starting from the current `_fecha`, with days limited to
// 2020-01-01 through 2100-01-01.
QCoro::Task<> DialogoEnvioLogistica::Flujos::elegirFechaHora(Yo yo) {
    const FechaHora actual = yo->_fecha;
    auto pideDia = elegirFecha(&yo.objeto(), QDate(actual.anio(), actual.mes(), actual.dia()), QDate(2020, 1, 1), QDate(2100, 1, 1),
                               QStringLiteral("Fecha de envío"));
    const std::optional<QDate> dia = co_await yo(std::move(pideDia));
    // A cancelled day leaves `_fecha` untouched and the time is never asked.
    if (!dia) co_return;
    auto pideHora = elegirHora(&yo.objeto(), QTime(actual.hora(), actual.minuto()), QStringLiteral("Hora de envío"));
    const std::optional<QTime> hora = co_await yo(std::move(pideHora));
    // A cancelled time keeps the old time with the new day: 10 Mar 14:30, then choosing 12 Mar and
    // cancelling, gives 12 Mar 14:30.
    const QTime h = hora.value_or(QTime(actual.hora(), actual.minuto()));
    yo->establecerFecha(FechaHora::local(dia->year(), dia->month(), dia->day(), h.hour(), h.minute()));
}

void DialogoEnvioLogistica::adjuntarGuia() {
    elegirAdjunto([](plataforma::SelectorArchivos& s) { return SelectorAdjuntos::documento(s); },
                  [](DialogoPasoLogistica& d, Adjunto guia) { static_cast<DialogoEnvioLogistica&>(d)._guia = std::move(guia); });
}

void DialogoEnvioLogistica::agregarFoto(bool camara) {
    elegirFoto(camara);
}

QCoro::Task<ProcesoLogisticaModel> DialogoEnvioLogistica::paso(LogisticaProvider& logistica, ProcesoLogisticaModel actual) {
    // Every field is sent whatever the modality, so text typed under the hidden modality is sent
    // too.
    DatosEnvio envio{.modalidad = _modalidad,
                     .fecha = _fecha,
                     .mensajero = _mensajero->text(),
                     .transportadora = _transportadora->text(),
                     .numeroGuia = _numeroGuia->text(),
                     .guia = _guia,
                     .evidencias = _fotos,
                     .observaciones = _observaciones->toPlainText()};
    return logistica.enviar(std::move(actual), std::move(envio));
}

// ---- Delivery ----

struct DialogoFinalizacionLogistica::Flujos {
    using Yo = Dueno<DialogoFinalizacionLogistica>;
    static QCoro::Task<> elegirDia(Yo yo);
};

// The delivery dialog offers only a camera button for evidence, and the receiver field has no
// required marker.
DialogoFinalizacionLogistica::DialogoFinalizacionLogistica(QWidget* contexto, LogisticaProvider& logistica, ProcesoLogisticaModel proceso,
                                                           plataforma::SelectorArchivos* selector)
    : DialogoPasoLogistica(contexto, logistica, std::move(proceso), QStringLiteral("Finalizar entrega"), QStringLiteral("Finalizar"),
                           QStringLiteral("botonFinalizarEntrega"), selector),
      _fecha(FechaHora::ahora().aLocal()),
      _botonFecha(botonBordeLog(icono(Icono::calendario), QString(), QStringLiteral("botonFechaEntrega"))),
      _recibidoPor(campoLineaLog(QStringLiteral("campoRecibidoPor"))),
      _observaciones(campoObservacionesLog()),
      _botonCamara(botonBordeLog(icono(Icono::camara), QString(), QStringLiteral("botonFotoEntrega"))) {
    setObjectName(QStringLiteral("dialogoFinalizacionLogistica"));
    QVBoxLayout* columna = nullptr;
    QWidget* cuerpo = cuerpoDialogoLog(columna);
    columna->addWidget(lineaEquipo());
    connect(_botonFecha, &QPushButton::clicked, this, [this] { elegirDia(); });
    columna->addWidget(_botonFecha);
    columna->addWidget(conEtiqueta(QStringLiteral("Recibido por (cliente)"), _recibidoPor));
    columna->addWidget(conEtiqueta(QStringLiteral("Observaciones"), _observaciones));
    connect(_botonCamara, &QPushButton::clicked, this, [this] { agregarFoto(); });
    columna->addWidget(_botonCamara);
    establecerCuerpo(cuerpo);
    refrescar();
}

void DialogoFinalizacionLogistica::establecerFecha(const FechaHora& fecha) {
    _fecha = fecha;
    refrescar();
}

void DialogoFinalizacionLogistica::refrescar() {
    // Only the date is shown here; the dispatch dialog passes an extra flag to `formatoFecha` for
    // date and time.
    _botonFecha->setText(QStringLiteral("Fecha de entrega: ") + formatoFecha(std::optional(_fecha)));
    _botonCamara->setText(QStringLiteral("Evidencia de entrega (") + QString::number(_fotos.size()) + u')');
}

void DialogoFinalizacionLogistica::elegirDia() {
    lanzarSinEsperar(this, [](Flujos::Yo yo) { return Flujos::elegirDia(yo); }, kEtiquetaDialogosLog);
}

// Asks for a day only, over the same 2020 to 2100 range. A cancelled pick keeps `_fecha`.
QCoro::Task<> DialogoFinalizacionLogistica::Flujos::elegirDia(Yo yo) {
    const FechaHora actual = yo->_fecha;
    auto pide = elegirFecha(&yo.objeto(), QDate(actual.anio(), actual.mes(), actual.dia()), QDate(2020, 1, 1), QDate(2100, 1, 1),
                            QStringLiteral("Fecha de entrega"));
    const std::optional<QDate> dia = co_await yo(std::move(pide));
    if (!dia) co_return;
    // Rebuilt from year, month and day alone; the previous value's hour and minute are not passed
    // on.
    yo->establecerFecha(FechaHora::local(dia->year(), dia->month(), dia->day()));
}

void DialogoFinalizacionLogistica::agregarFoto() {
    // Delivery evidence always comes from the camera.
    elegirFoto(true);
}

QCoro::Task<ProcesoLogisticaModel> DialogoFinalizacionLogistica::paso(LogisticaProvider& logistica, ProcesoLogisticaModel actual) {
    // The delivery date, receiver, observation and every photo taken in this dialog are passed to
    // the provider's `finalizar`.
    DatosFinalizacion fin{.fecha = _fecha,
                          .recibidoPorCliente = _recibidoPor->text(),
                          .observaciones = _observaciones->toPlainText(),
                          .evidencias = _fotos};
    return logistica.finalizar(std::move(actual), std::move(fin));
}

}  // namespace korvan
