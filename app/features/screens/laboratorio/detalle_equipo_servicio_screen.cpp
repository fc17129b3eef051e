/*
 * The instruments step of an admission request: an individual request shows a column of cards, one
 * per instrument, and a bulk request shows an editable table over the same `_entradas`. Every edit
 * goes through cambiarEntrada, which redraws that entry and restarts that instrument's own
 * autosave timer; the timer writes that instrument's draft when it fires. Drafts are restored
 * once, after the first frame. "Crear solicitud de ingreso" runs the save flow (restore if needed,
 * validate, save, emit solicitudGuardada), and leaving runs the exit flow, which first writes
 * every draft unless the request was saved. The flags `_restaurando`, `_guardando`, `_saliendo`,
 * `_cerrada` and `_guardadaConExito` decide which of these may run at a given moment.
 */
#include "screens/laboratorio/detalle_equipo_servicio_screen.h"

#include "database/app_database.h"
#include "providers/equipo_provider.h"
#include "repositories/borrador_ingreso_equipo_repository.h"
#include "screens/laboratorio/dialogos_ingreso.h"
#include "screens/laboratorio/tabla_equipos_masivos.h"
#include "screens/laboratorio/tarjeta_equipo_ingreso.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace korvan {

namespace rgi = reglas_ingreso;

// The screen's asynchronous flows, each started through lanzarAccion and reaching the screen
// through `Yo`.
struct DetalleEquipoServicioScreen::Flujos {
    using Yo = Dueno<DetalleEquipoServicioScreen>;
    static QCoro::Task<> guardar(Yo yo);
    static QCoro::Task<> salir(Yo yo);
    static QCoro::Task<> servicios(Yo yo, int indice);
};

namespace {

// The label every flow of this screen is launched with.
const QString kEtiquetaEquipos = QStringLiteral("EQUIPOS DE LA SOLICITUD: ");
constexpr int kAnchoCuerpoIndividual = 760;

// Writes `texto` after `prefijo` at error level under the laboratory category.
void registrarLaboratorioIngreso(const QString& prefijo, const QString& texto) {
    diagnostico::escribir(diagnostico::categoria::laboratorio(), prefijo, texto, {}, diagnostico::Nivel::error);
}

}  // namespace

DetalleEquipoServicioScreen::DetalleEquipoServicioScreen(ContextoIngreso contexto, SolicitudIngresoModel solicitud,
                                                         FuenteTemporizadores& temporizadores, QWidget* padre)
    : QWidget(padre), _contexto(contexto), _solicitud(std::move(solicitud)), _temporizadores(temporizadores) {
    setObjectName(QStringLiteral("detalleEquipoServicioScreen"));
    aplicarFondoPantalla(this);
    // A negative count gives no entries; entries and autosave slots get the same size, so an index
    // valid for one is valid for the other. Example: cantidadEquipos 3 gives three entries and
    // three empty timer slots.
    const std::size_t n = static_cast<std::size_t>(std::max<std::int64_t>(0, _solicitud.cantidadEquipos));
    _entradas.resize(n);
    _autoguardados.resize(n);
    construir();
    mostrarEntradas();
}

// Closing drops the pending autosaves: the leave path wrote every draft before.
DetalleEquipoServicioScreen::~DetalleEquipoServicioScreen() {
    // Set first, so anything run while the timers are destroyed finds the screen closed and writes
    // nothing.
    _cerrada = true;
    _autoguardados.clear();
}

bool DetalleEquipoServicioScreen::esIndividual() const { return _solicitud.tipoSolicitud == rgi::kIndividual; }

void DetalleEquipoServicioScreen::construir() {
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(new BarraTitulo(QStringLiteral("Equipos de la solicitud")));
    // Built before the body because both bodies add this button to their layout.
    _crear = new CustomButton({.text = QStringLiteral("Crear solicitud de ingreso"),
                               .onPressed = [this] { guardarSolicitud(); },
                               .textoCargando = QStringLiteral("Guardando...")});
    _crear->setObjectName(QStringLiteral("botonCrearSolicitud"));
    raiz->addWidget(esIndividual() ? cuerpoIndividual() : cuerpoMasivo(), 1);
}

QWidget* DetalleEquipoServicioScreen::cabecera() {
    auto* tarjeta = new Tarjeta(14, sombraDeElevacion(2), 18);
    tarjeta->setObjectName(QStringLiteral("cabeceraSolicitud"));
    auto* columna = static_cast<QVBoxLayout*>(tarjeta->layout());
    columna->setSpacing(6);
    auto* fila = new QHBoxLayout;
    // An empty consecutivo shows "pendiente"; the count shown is the entry count, so a negative
    // request count reads 0.
    const QString consecutivo = _solicitud.consecutivo.isEmpty() ? QStringLiteral("pendiente") : _solicitud.consecutivo;
    auto* titulo = etiquetaTexto(QStringLiteral("Solicitud ") + consecutivo, fuente(18, QFont::Bold), QColor(colores::azulOscuro));
    titulo->setObjectName(QStringLiteral("tituloSolicitud"));
    fila->addWidget(titulo, 1);
    fila->addWidget(new EstadoChip(QStringLiteral("Pendiente"), QColor(colores::naranjaOscuro)), 0, Qt::AlignVCenter);
    columna->addLayout(fila);
    auto* tipo = etiquetaTexto(esIndividual() ? QStringLiteral("Ingreso individual") : QStringLiteral("Ingreso masivo"), fuente(14),
                               QColor(colores::grisTextoOscuro));
    tipo->setObjectName(QStringLiteral("tipoIngreso"));
    columna->addWidget(tipo);
    auto* cantidad = etiquetaTexto(QStringLiteral("Cantidad de equipos: ") + QString::number(_entradas.size()), fuente(14),
                                   QColor(colores::grisTextoOscuro));
    cantidad->setObjectName(QStringLiteral("cantidadEquipos"));
    columna->addWidget(cantidad);
    return tarjeta;
}

QWidget* DetalleEquipoServicioScreen::cuerpoIndividual() {
    auto* cuerpo = new QWidget;
    // The column is limited to 760 px and aligned to the top of the body.
    auto* columna = new QVBoxLayout(columnaCentrada(cuerpo, kAnchoCuerpoIndividual, Qt::AlignTop));
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(12);
    columna->addWidget(cabecera());
    columna->addWidget(new TituloSeccion(QStringLiteral("Datos del equipo")));
    // Cards are appended in entry order, so `_tarjetas[i]` always shows `_entradas[i]`; only this
    // body fills `_tarjetas`.
    for (int i = 0; i < static_cast<int>(_entradas.size()); ++i) {
        auto* tarjeta = new TarjetaEquipoIngreso(*this, i, _contexto.catalogo);
        _tarjetas.push_back(tarjeta);
        columna->addWidget(tarjeta);
    }
    columna->addSpacing(8);
    columna->addWidget(_crear);
    columna->addStretch(1);
    return cuerpo;
}

QWidget* DetalleEquipoServicioScreen::cuerpoMasivo() {
    auto* cuerpo = new QWidget;
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(24, 16, 24, 16);
    columna->setSpacing(10);
    columna->addWidget(cabecera());
    columna->addWidget(new TituloSeccion(QStringLiteral("Equipos para ingreso masivo")));
    auto* nota = etiquetaTexto(QStringLiteral("Registre los ") + QString::number(_entradas.size()) +
                                   QStringLiteral(" equipos solicitados."),
                               fuente(14), QColor(colores::grisTextoOscuro));
    columna->addWidget(nota);

    // The model works on `_entradas` and sends every edit back through cambiarEntrada, so table
    // edits are redrawn and autosaved like card edits.
    _modelo = new ModeloEquiposMasivos(
        _entradas,
        [this](int fila, const std::function<void(rgi::EntradaEquipo&)>& cambio) { cambiarEntrada(fila, cambio); }, this);
    _tabla = new QTableView;
    _tabla->setObjectName(QStringLiteral("tablaEquiposMasivos"));
    _tabla->setModel(_modelo);
    _tabla->setItemDelegate(new DelegadoEquiposMasivos(_tabla));
    _tabla->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    _tabla->setSelectionMode(QAbstractItemView::SingleSelection);
    _tabla->setSelectionBehavior(QAbstractItemView::SelectItems);
    _tabla->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _tabla->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _tabla->setShowGrid(false);
    _tabla->verticalHeader()->hide();
    _tabla->verticalHeader()->setDefaultSectionSize(52);
    _tabla->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _tabla->horizontalHeader()->setFont(fuente(13, QFont::Bold));
    // One width per column; the loop reads kColumnas of them, so the array must hold at least that
    // many.
    const int anchos[] = {56, 170, 210, 170, 140, 140, 220, 240};
    for (int c = 0; c < ModeloEquiposMasivos::kColumnas; ++c) _tabla->setColumnWidth(c, anchos[c]);
    _tabla->horizontalHeader()->setStretchLastSection(true);
    _tabla->setStyleSheet(QStringLiteral("QTableView { background: white; border: 1px solid #DADADA; border-radius: 8px; }"));
    // Clicking a cell of the service column opens the services dialog for that row.
    connect(_tabla, &QTableView::clicked, this, [this](const QModelIndex& indice) {
        if (indice.column() == ModeloEquiposMasivos::servicio) mostrarServiciosMasivos(indice.row());
    });
    columna->addWidget(_tabla, 1);
    columna->addWidget(_crear);
    return cuerpo;
}

TarjetaEquipoIngreso* DetalleEquipoServicioScreen::tarjeta(int indice) const {
    // Out of range gives null, and so does every index in a bulk request, which has no cards.
    if (indice < 0 || indice >= static_cast<int>(_tarjetas.size())) return nullptr;
    return _tarjetas[static_cast<std::size_t>(indice)];
}

void DetalleEquipoServicioScreen::mostrarEntradas() {
    // Redraws every card and tells the model that all rows changed; used after drafts are
    // restored.
    for (int i = 0; i < static_cast<int>(_tarjetas.size()); ++i) _tarjetas[static_cast<std::size_t>(i)]->mostrar(_entradas[static_cast<std::size_t>(i)]);
    if (_modelo) _modelo->todoCambiado();
}

void DetalleEquipoServicioScreen::mostrarEntrada(int indice) {
    // Only one of the two exists: the card in an individual request, the model row in a bulk one.
    if (TarjetaEquipoIngreso* t = tarjeta(indice)) t->mostrar(_entradas[static_cast<std::size_t>(indice)]);
    if (_modelo) _modelo->filaCambiada(indice);
}

void DetalleEquipoServicioScreen::cambiarEntrada(int indice, const std::function<void(rgi::EntradaEquipo&)>& cambio) {
    if (indice < 0 || indice >= static_cast<int>(_entradas.size())) return;
    rgi::EntradaEquipo& entrada = _entradas[static_cast<std::size_t>(indice)];
    // A copy taken before the change: a change that leaves the entry equal, such as setting the
    // same services again, returns without redraw or autosave.
    const rgi::EntradaEquipo antes = entrada;
    cambio(entrada);
    if (entrada == antes) return;
    mostrarEntrada(indice);
    programarAutoguardado(indice);
}

void DetalleEquipoServicioScreen::programarAutoguardado(int indice) {
    // A saved request keeps no drafts: they would never be deleted.
    if (_restaurando || _cerrada || _guardadaConExito || indice < 0 || indice >= static_cast<int>(_autoguardados.size())) return;
    std::unique_ptr<Temporizador>& temporizador = _autoguardados[static_cast<std::size_t>(indice)];
    // The instrument's timer is created on first use and restarted on each change, so only the
    // last change within kEsperaAutoguardado writes; the QPointer keeps a firing timer from
    // touching a destroyed screen.
    if (!temporizador) {
        temporizador = _temporizadores.crear(false, [yo = QPointer(this), indice] {
            if (yo) yo->guardarBorradorEquipo(indice);
        });
    }
    temporizador->iniciar(kEsperaAutoguardado);
}

void DetalleEquipoServicioScreen::guardarBorradorEquipo(int indice) {
    if (_cerrada || _restaurando || _guardadaConExito || indice < 0 || indice >= static_cast<int>(_entradas.size())) return;
    // Draft ids use the 1-based number: index 0 is stored as instrument 1.
    const int numero = indice + 1;
    try {
        _contexto.borradores.guardar({.id = BorradorIngresoEquipoRepository::idEquipo(_solicitud.id, numero),
                                      .solicitudId = _solicitud.id,
                                      .indice = indice,
                                      .datos = rgi::datosBorradorEquipo(_entradas[static_cast<std::size_t>(indice)])});
    } catch (...) {
        // A failed write is logged and not rethrown, so the timer's callback never throws.
        registrarLaboratorioIngreso(QStringLiteral("ERROR AUTOGUARDADO EQUIPO ") + QString::number(numero) + QStringLiteral(": "),
                                    diagnostico::textoDeExcepcion(std::current_exception()));
    }
}

void DetalleEquipoServicioScreen::detenerAutoguardados() {
    for (std::unique_ptr<Temporizador>& t : _autoguardados) {
        // Stops the timers without destroying them; a later change restarts the same timer.
        if (t) t->detener();
    }
}

QCoro::Task<> DetalleEquipoServicioScreen::guardarTodosLosBorradores() {
    // Stopped first, so no timer fires a single write after the bulk write starts.
    detenerAutoguardados();
    if (_cerrada || _restaurando || _guardadaConExito) co_return;
    try {
        auto escritura = ingreso::escribirBorradores(this, &_contexto.clientes.db, _solicitud.id, _entradas);
        co_await std::move(escritura);
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        // Logged per instrument.
    }
}

void DetalleEquipoServicioScreen::buscarEquiposMientrasEscribe(int indice, const QString& texto) {
    TarjetaEquipoIngreso* t = tarjeta(indice);
    if (!t) return;
    // Only a non-empty normalized query schedules an autosave; an empty one just clears the card's
    // results.
    const QString consulta = rgi::textoBusqueda(texto);
    t->buscar(consulta);
    if (!consulta.isEmpty()) programarAutoguardado(indice);
}

void DetalleEquipoServicioScreen::cargarEquipoExistente(int indice, const EquipoModel& equipo) {
    cambiarEntrada(indice, [&equipo](rgi::EntradaEquipo& e) { rgi::cargarDesdeCatalogo(e, equipo); });
    // The card's search results are cleared after the instrument is taken.
    if (TarjetaEquipoIngreso* t = tarjeta(indice)) t->buscar({});
    // Scheduled again here because cambiarEntrada skips autosave when the catalog instrument
    // leaves the entry unchanged.
    programarAutoguardado(indice);
}

void DetalleEquipoServicioScreen::mostrarServiciosMasivos(int indice) {
    lanzarAccion(this, [indice](Flujos::Yo yo) { return Flujos::servicios(yo, indice); }, kEtiquetaEquipos);
}

void DetalleEquipoServicioScreen::restaurarBorradores() {
    // Runs at most once successfully; it does nothing on a closed screen or one no longer shown.
    if (_restaurados || _cerrada || !sigueMostrada(this)) return;
    // Set so that applying drafts does not schedule autosaves.
    _restaurando = true;
    try {
        const std::int64_t cantidad = _solicitud.cantidadEquipos;
        for (const Json& borrador : _contexto.borradores.obtenerPorSolicitud(_solicitud.id)) {
            const std::optional<std::int64_t> indice = json::enteroDe(borrador, "indice");
            // A draft without an integer index aborts the whole restore, which is logged and
            // leaves `_restaurados` false; entries already filled keep their draft data.
            if (!indice) throw ErrorFormato(QStringLiteral("El borrador ") + json::textoFormaDe(borrador, "id").value_or(QString()) +
                                            QStringLiteral(" no tiene un índice entero."));
            // Out-of-range drafts are skipped. Example: with three instruments, drafts at index 0
            // and 5 fill entry 0 and ignore 5.
            if (*indice < 0 || *indice >= cantidad || *indice >= static_cast<std::int64_t>(_entradas.size())) continue;
            const Json* datos = json::miembro(borrador, "datos");
            // A draft without "datos" is applied as an empty Json.
            rgi::aplicarBorradorEquipo(datos ? *datos : Json(), _entradas[static_cast<std::size_t>(*indice)]);
        }
        _restaurados = true;
    } catch (...) {
        registrarLaboratorioIngreso(QStringLiteral("ERROR RECUPERANDO BORRADORES DE INGRESO: "),
                                    diagnostico::textoDeExcepcion(std::current_exception()));
    }
    // Redrawn even after a failure, so the screen shows what was applied.
    mostrarEntradas();
    _restaurando = false;
}

std::optional<QString> DetalleEquipoServicioScreen::validarEquipos() const {
    return rgi::validarEquipos(_entradas, _solicitud.tipoSolicitud);
}

void DetalleEquipoServicioScreen::guardarSolicitud() {
    // Ignored while a save or an exit is running.
    if (_guardando || _saliendo) return;
    lanzarAccion(this, &Flujos::guardar, kEtiquetaEquipos);
}

void DetalleEquipoServicioScreen::mostrarGuardando() { _crear->establecerCargando(_guardando); }

bool DetalleEquipoServicioScreen::solicitarSalida() {
    // True only after the exit flow has set `_salidaPermitida`; before that the call refuses and
    // starts that flow at most once.
    if (_salidaPermitida) return true;
    if (_guardando || _saliendo) return false;
    _saliendo = true;
    lanzarAccion(this, &Flujos::salir, kEtiquetaEquipos);
    return false;
}

void DetalleEquipoServicioScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // Only the first frame schedules the restore.
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the drafts of the request.
    QTimer::singleShot(0, this, [this] { restaurarBorradores(); });
}

// --- flows ---

QCoro::Task<> DetalleEquipoServicioScreen::Flujos::guardar(Yo yo) {
    if (yo->_guardando) co_return;
    // A save started during the restore waits for it in 50 ms steps.
    while (yo->_restaurando) {
        auto pausa = QCoro::sleepFor(std::chrono::milliseconds(50));
        co_await mostrada(yo, std::move(pausa));
    }
    // A restore that never ran or failed is tried again; if it fails again the user is told and
    // nothing is saved.
    if (!yo->_restaurados) {
        yo->restaurarBorradores();
        if (!yo->_restaurados) {
            auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No fue posible recuperar los borradores. Intente nuevamente."),
                                        {.error = true});
            co_await mostrada(yo, std::move(aviso));
            co_return;
        }
    }
    if (const std::optional<QString> queja = yo->validarEquipos()) {
        auto aviso = mostrarMensaje(&yo.objeto(), *queja, {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    // Set only after validation passed, so a rejected save never shows the loading state;
    // autosaves stop so no draft is written while the save runs.
    yo->_guardando = true;
    yo->mostrarGuardando();
    yo->detenerAutoguardados();
    // Checked after the await: the screen may be gone by then.
    const QPointer<DetalleEquipoServicioScreen> pantalla = &yo.objeto();
    std::optional<int> guardados;
    std::exception_ptr error;
    try {
        auto guardado = ingreso::guardarSolicitud(yo->_contexto, yo->_solicitud, yo->_entradas);
        guardados = co_await std::move(guardado);
    } catch (...) {
        error = std::current_exception();
    }
    bool yaGuardada = false;
    if (error) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), QStringLiteral("KORVAN MASIVA | ERROR: "),
                              diagnostico::textoDeExcepcion(error), {}, diagnostico::Nivel::error);
        // Rethrown only to tell a request already saved, which counts as success, from any other
        // failure.
        try {
            std::rethrow_exception(error);
        } catch (const ingreso::SolicitudYaGuardada&) {
            yaGuardada = true;
        } catch (...) {
        }
    }
    if (!pantalla) co_return;
    // Success marks the screen, stops autosaves again and emits the request id.
    if (guardados || yaGuardada) {
        pantalla->_guardadaConExito = true;
        // A change typed while the save ran would write a draft of the saved request later.
        pantalla->detenerAutoguardados();
        Q_EMIT pantalla->solicitudGuardada(pantalla->_solicitud.id);
    }
    pantalla->_guardando = false;
    pantalla->mostrarGuardando();
    // The message is only shown on a screen still displayed.
    if (!sigueMostrada(pantalla.data())) co_return;
    // Example: three saved instruments give "Solicitud y 3 equipos guardados localmente.
    // Sincronización pendiente."; an already saved request has no count and gets the error text.
    const QString texto = guardados ? QStringLiteral("Solicitud y ") + QString::number(*guardados) +
                                          QStringLiteral(" equipos guardados localmente. Sincronización pendiente.")
                                    : QStringLiteral("No fue posible completar el ingreso: ") + textoParaUsuario(error);
    auto aviso = mostrarMensaje(pantalla.data(), texto, {.error = !guardados});
    co_await mostrada(yo, std::move(aviso));
}

QCoro::Task<> DetalleEquipoServicioScreen::Flujos::salir(Yo yo) {
    // A successful save deleted the drafts: leaving does not write them again.
    if (!yo->_guardadaConExito) {
        auto escritura = yo->guardarTodosLosBorradores();
        co_await yo(std::move(escritura));
    }
    // Set only after the drafts are written, so solicitarSalida keeps refusing until then.
    yo->_salidaPermitida = true;
    // The end of the current frame, then the page closes itself.
    auto pausa = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await mostrada(yo, std::move(pausa));
    yo->_saliendo = false;
    Navegador* navegador = Navegador::de(&yo.objeto());
    // Goes back only while this screen is still the navigator's current page.
    if (navegador && navegador->currentWidget() == &yo.objeto()) navegador->retroceder();
}

QCoro::Task<> DetalleEquipoServicioScreen::Flujos::servicios(Yo yo, int indice) {
    // The dialog numbers instruments from 1; its callbacks hold a QPointer and the index, and
    // apply through cambiarEntrada, so every change in it is redrawn and autosaved.
    if (indice < 0 || indice >= static_cast<int>(yo->_entradas.size())) co_return;
    const rgi::EntradaEquipo& entrada = yo->_entradas[static_cast<std::size_t>(indice)];
    const QPointer<DetalleEquipoServicioScreen> pantalla = &yo.objeto();
    auto* dialogo = new DialogoServiciosEquipo(
        &yo.objeto(), indice + 1, entrada.servicios, entrada.otroServicio,
        {.alCambiarServicios =
             [pantalla, indice](const QStringList& servicios) {
                 if (pantalla) pantalla->cambiarEntrada(indice, [servicios](rgi::EntradaEquipo& e) { e.servicios = servicios; });
             },
         .alCambiarOtro =
             [pantalla, indice](const QString& otro) {
                 if (pantalla) pantalla->cambiarEntrada(indice, [otro](rgi::EntradaEquipo& e) { e.otroServicio = otro; });
             }});
    // Waits for the dialog to finish while the screen remains shown.
    auto espera = ejecutar(dialogo);
    co_await mostrada(yo, std::move(espera));
}

}  // namespace korvan
