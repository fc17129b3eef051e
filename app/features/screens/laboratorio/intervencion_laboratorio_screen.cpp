/*
 * Builds the laboratory work screen: a stack of pages under a title bar (loading, empty, and one
 * scrolling page holding the mass tables and the item cards) and keeps them in step with the item,
 * service and user holders. Each holder change calls pedirDerivar, which merges the changes of one
 * event-loop turn into a single derivarDe; derivarDe refills the mass model, rebuilds the cards
 * only when they differ, and mostrar picks the page. Loading and mass intervention run as
 * coroutines in Flujos. They share `_cargando` (loading page until the first load ends),
 * `_ocupado` (blocks new runs) and `_sinTerminar` (unfinished runs by request).
 */
#include "screens/laboratorio/intervencion_laboratorio_screen.h"

#include "informes/laboratorio_pdf_service.h"
#include "navegador.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/certificado_provider.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/equipo_provider.h"
#include "providers/laboratorio_provider.h"
#include "providers/logistica_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/laboratorio/acciones_equipo_laboratorio.h"
#include "screens/laboratorio/dialogos_laboratorio.h"
#include "screens/laboratorio/informe_laboratorio_screen.h"
#include "screens/laboratorio/tablas_intervencion_masiva.h"
#include "screens/pantallas_comun.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/ids.h"
#include "utils/nombre_archivo.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QListView>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <map>
#include <utility>

namespace korvan {

namespace rtl = reglas_trabajo_lab;

namespace {

// Passed both to lanzarAccion and to every diagnostic line of this screen, so a run and its log
// entries carry the same label.
const QString kEtiquetaTrabajoLab = QStringLiteral("INTERVENCION LAB: ");
// Fits the painter's layout: the title takes 28 px, then six lines start at 32 + 24·k and are 22
// px tall. The last one (k = 5) ends at 174, leaving 4 px below.
constexpr int kAltoTarjetaTrabajo = 178;

// Gives `siFalta` both when the value is absent and when it is an empty string. A string of spaces
// is not trimmed and is returned as it is.
QString oTextoTrabajo(const std::optional<QString>& valor, const QString& siFalta) {
    return valor && !valor->isEmpty() ? *valor : siFalta;
}

// Trims first, so a type of only spaces also falls back to "Equipo".
QString nombreTrabajoLab(const EquipoEnServicioModel& e) {
    const QString n = e.tipoEquipo.value_or(QString()).trimmed();
    return n.isEmpty() ? QStringLiteral("Equipo") : n;
}

// "2026-03-05 14:07:00.000": the date-time's own fields.
QString fechaCompletaTrabajo(const FechaHora& f) {
    // Each field is zero-padded to a fixed width, so 7 milliseconds print as "007" and the string
    // always has the same length.
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(f.anio(), 4, 10, QChar(u'0'))
        .arg(f.mes(), 2, 10, QChar(u'0'))
        .arg(f.dia(), 2, 10, QChar(u'0'))
        .arg(f.hora(), 2, 10, QChar(u'0'))
        .arg(f.minuto(), 2, 10, QChar(u'0'))
        .arg(f.segundo(), 2, 10, QChar(u'0'))
        .arg(f.milisegundo(), 3, 10, QChar(u'0'));
}

// Exactly six lines, in this order. The card painter draws them one per 24 px step, and
// kAltoTarjetaTrabajo is sized for six.
QStringList lineasTarjetaTrabajo(const TarjetaTrabajoLab& t) {
    const EquipoEnServicioModel& e = t.equipo;
    return {QStringLiteral("Consecutivo: ") + e.consecutivo,
            QStringLiteral("Serial: ") + oTextoTrabajo(e.serial, QStringLiteral("No registrado")),
            QStringLiteral("Marca: ") + oTextoTrabajo(e.marca, QStringLiteral("No registrada")),
            QStringLiteral("Modelo: ") + oTextoTrabajo(e.modelo, QStringLiteral("No registrado")),
            QStringLiteral("Servicio: ") + t.servicio,
            QStringLiteral("Ingreso: ") + fechaCompletaTrabajo(e.fechaIngreso)};
}

}  // namespace

// The coroutine flows use the screen only through `Yo` and call exigirMostrada again after their
// awaits before touching its members.
struct IntervencionLaboratorioScreen::Flujos {
    using Yo = Dueno<IntervencionLaboratorioScreen>;
    static QCoro::Task<> cargar(Yo yo);
    static QCoro::Task<> masiva(Yo yo, QString solicitudId);
};

IntervencionLaboratorioScreen::IntervencionLaboratorioScreen(QWidget* padre) : QWidget(padre) {
    aplicarFondoPantalla(this);
    // Triggering it calls cargar, which does nothing while the screen is busy.
    _actualizar = nuevaAccionActualizar(this, QStringLiteral("Actualizar"));
    connect(_actualizar, &QAction::triggered, this, [this] { cargar(); });
    _paginas = paginasBajoBarra(this, QStringLiteral("Intervención de laboratorio"), {_actualizar});

    _paginaCargando = paginaCargando();
    _paginas->addWidget(_paginaCargando);
    _paginaVacia = new QWidget;
    auto* vacia = new QVBoxLayout(_paginaVacia);
    auto* aviso = new TextoAjustado(QStringLiteral("No hay equipos asignados para intervención."), fuente(16),
                                    QColor(colores::grisTextoOscuro), 0, Qt::AlignCenter | Qt::AlignVCenter);
    aviso->setObjectName(QStringLiteral("avisoSinEquipos"));
    vacia->addWidget(aviso, 1);
    _paginas->addWidget(_paginaVacia);

    // One page that scrolls: the mass tables, then the cards, each view as high as all its rows.
    QVBoxLayout* lista = nullptr;
    // paginaDesplazable sets `lista` through its first argument, so `lista` can only be used after
    // this call.
    _paginaLista = paginaDesplazable(lista, QStringLiteral("listaTrabajo"));
    lista->setContentsMargins(8, 8, 8, 8);
    lista->setSpacing(8);
    _modeloMasivo = new ModeloTablasMasivas(this);
    _vistaMasiva = new VistaTablasMasivas(_modeloMasivo);
    connect(_vistaMasiva, &VistaTablasMasivas::intervenirPulsado, this, [this](const QString& id) { intervenirMasiva(id); });
    connect(_vistaMasiva, &VistaTablasMasivas::abrirPulsado, this, [this](int fila) {
        // The row is checked against the model's current count before it is read. An out-of-range
        // row is ignored.
        if (fila >= 0 && fila < _modeloMasivo->filas()) abrir(_modeloMasivo->fila(fila).equipo);
    });
    lista->addWidget(_vistaMasiva);

    using T = TarjetaTrabajoLab;
    ListaResponsiva<T>::Propiedades p;
    p.columnas = {{QStringLiteral("Equipo"), [](const T& t) { return nombreTrabajoLab(t.equipo); }},
                  {QStringLiteral("Consecutivo"), [](const T& t) { return t.equipo.consecutivo; }},
                  {QStringLiteral("Serial"), [](const T& t) { return t.equipo.serial.value_or(QString()); }},
                  {QStringLiteral("Servicio"), [](const T& t) { return t.servicio; }},
                  {QStringLiteral("Estado"), [](const T& t) { return t.equipo.estado; }}};
    // Rows are told apart by item id, or by the consecutive when the item has no id.
    p.clave = [](const T& t) { return t.equipo.id.value_or(t.equipo.consecutivo); };
    // The shared per-item actions come first, then "INTERVENIR EQUIPO". That action captures a
    // QPointer and a copy of the item, so a click after the screen is gone does nothing.
    p.acciones = [this](const T& t) {
        QList<AccionFila> r = AccionesEquipoLaboratorio::acciones(this, t.equipo, t.servicioTecnico);
        QPointer<IntervencionLaboratorioScreen> yo = this;
        r.append({.texto = QStringLiteral("INTERVENIR EQUIPO"), .ayuda = QStringLiteral("Intervenir equipo"), .alPulsar = [yo, e = t.equipo] {
                      if (yo) yo->abrir(e);
                  },
                  .color = QColor(colores::naranjaPrimario)});
        return r;
    };
    p.anchoMinimo = 100000;  // cards at every width
    p.tarjeta = {.alto = kAltoTarjetaTrabajo, .pintar = [](QPainter& pintor, const QRect& caja, const T& t, const EstadoPintura&) {
                     pintarLinea(pintor, QRect(caja.left(), caja.top(), caja.width(), 28), nombreTrabajoLab(t.equipo),
                                 fuente(17, QFont::Bold), QColor(colores::textoPrincipal));
                     const QStringList lineas = lineasTarjetaTrabajo(t);
                     // Line k is drawn at top + 32 + 24·k, below the 28 px title, e.g. the
                     // "Ingreso" line (k = 5) at top + 152.
                     for (int k = 0; k < lineas.size(); ++k) {
                         pintarLinea(pintor, QRect(caja.left(), caja.top() + 32 + 24 * k, caja.width(), 22), lineas[k], fuente(14),
                                     QColor(colores::grisTextoOscuro));
                     }
                 }};
    _tarjetas = new ListaResponsiva<T>(std::move(p));
    _tarjetas->setObjectName(QStringLiteral("tarjetasTrabajo"));
    // The cards keep the height of all their rows, so the scrolling page moves them and the list
    // itself never scrolls.
    mantenerAltoDeTodasLasFilas(_tarjetas);
    lista->addWidget(_tarjetas);
    // The stretch keeps the tables and cards at the top when they are shorter than the page.
    lista->addStretch(1);
    _paginas->addWidget(_paginaLista);
    // The loading page is shown until mostrar runs with `_cargando` false.
    _paginas->setCurrentWidget(_paginaCargando);

    // Without a RaizApp every holder stays null. derivar then returns at once, and the load flow
    // skips its loads and ends on the empty page, because `_visibles` stays 0.
    if (RaizApp* raiz = RaizApp::de(this)) {
        _equipos = &raiz->buscar<EquipoEnServicioProvider>();
        _servicios = &raiz->buscar<ServicioTecnicoProvider>();
        _instrumentos = &raiz->buscar<EquipoProvider>();
        _usuarios = &raiz->buscar<UserProvider>();
        // Several holder changes within one event-loop turn lead to a single derivation.
        connect(_equipos, &EquipoEnServicioProvider::cambiado, this, [this] { pedirDerivar(); });
        connect(_servicios, &ServicioTecnicoProvider::cambiado, this, [this] { pedirDerivar(); });
        connect(_usuarios, &UserProvider::cambiado, this, [this] { pedirDerivar(); });
        // The row actions read these: the rows are drawn again, nothing is derived.
        const auto repintar = [this] {
            _tarjetas->vista()->viewport()->update();
        };
        connect(&raiz->buscar<LogisticaProvider>(), &LogisticaProvider::cambiado, this, repintar);
        connect(&raiz->buscar<CertificadoProvider>(), &CertificadoProvider::cambiado, this, repintar);
    }
    // Fills the views at once from whatever the holders already hold. The real load is deferred to
    // the next event-loop turn, after the constructor has returned.
    derivar();
    QTimer::singleShot(0, this, [this] { cargar(); });
}

IntervencionLaboratorioScreen::~IntervencionLaboratorioScreen() = default;

// The flag merges requests. If items and user both change in one turn, the first call schedules
// the derivation and the second returns here.
void IntervencionLaboratorioScreen::pedirDerivar() {
    if (_derivacionPendiente) return;
    _derivacionPendiente = true;
    QTimer::singleShot(0, this, [this] {
        _derivacionPendiente = false;
        derivar();
    });
}

// Without the items holder nothing is derived. Without the user holder the list is derived for no
// user.
void IntervencionLaboratorioScreen::derivar() {
    if (!_equipos) return;
    derivarDe(_equipos->equipos(), _usuarios ? _usuarios->usuarioActual() : std::nullopt);
}

void IntervencionLaboratorioScreen::derivarDe(const std::vector<EquipoEnServicioModel>& equipos,
                                              const std::optional<UserModel>& usuario) {
    const rtl::ListaTrabajo lista = rtl::derivarListaTrabajo(equipos, usuario);
    _visibles = lista.visibles;
    _modeloMasivo->establecer(lista.masivos);

    // The lookup is only built when there are individual cards. It maps a service id to the
    // service, and an item's solicitudId is looked up in it.
    QHash<QString, const ServicioTecnicoModel*> servicioDe;
    if (_servicios && !lista.individuales.empty()) {
        for (const ServicioTecnicoModel& s : _servicios->servicios()) {
            if (s.id) servicioDe.insert(*s.id, &s);
        }
    }
    // Each card's service, and whether every card is the one the list holds at its place: a
    // change elsewhere leaves the cards as they are, neither copied nor compared by the list.
    // Without a technical service of that id the number shown is the admission's, the request
    // part of the item's consecutive (never the request's record id).
    const auto servicioDeCarta = [&servicioDe](const EquipoEnServicioModel& e) {
        const QString solicitud = e.solicitudId.value_or(QString());
        const ServicioTecnicoModel* s = servicioDe.value(solicitud, nullptr);
        QString numero = s ? s->consecutivo : QString();
        // Falls back in two steps. An item with no request shows "No registrado". One whose
        // request has no loaded service shows consecutivoGeneral of its own consecutive.
        if (!s) numero = solicitud.isEmpty() ? QStringLiteral("No registrado") : LaboratorioPdfService::consecutivoGeneral(e.consecutivo);
        return std::pair(numero, s);
    };
    // Cards are compared position by position with the list's current rows. A different count, or
    // any field differing at any position, means a rebuild.
    const std::vector<TarjetaTrabajoLab>& tenidas = _tarjetas->modelo().todas();
    bool iguales = tenidas.size() == lista.individuales.size();
    for (std::size_t k = 0; iguales && k < tenidas.size(); ++k) {
        const EquipoEnServicioModel& e = *lista.individuales[k];
        const auto [servicio, s] = servicioDeCarta(e);
        const TarjetaTrabajoLab& t = tenidas[k];
        iguales = t.equipo == e && t.servicio == servicio && t.servicioTecnico.has_value() == (s != nullptr) &&
                  (!s || *t.servicioTecnico == *s);
    }
    if (!iguales) {
        std::vector<TarjetaTrabajoLab> tarjetas;
        tarjetas.reserve(lista.individuales.size());
        for (const EquipoEnServicioModel* e : lista.individuales) {
            const auto [servicio, s] = servicioDeCarta(*e);
            tarjetas.push_back({*e, servicio, s ? std::optional(*s) : std::nullopt});
        }
        // Rows are replaced only when something differs, so an unrelated change does not reset the
        // card list.
        _tarjetas->establecerFilas(std::move(tarjetas));
    }
    mostrar();
}

void IntervencionLaboratorioScreen::mostrar() {
    _vistaMasiva->setVisible(_modeloMasivo->filas() > 0);
    _tarjetas->setVisible(_tarjetas->modelo().rowCount() > 0);
    // While the first load runs the loading page stays. After it, `_visibles` of 0 selects the
    // empty page even if the mass model has rows.
    if (_cargando) _contenido = Contenido::cargando;
    else _contenido = _visibles == 0 ? Contenido::vacio : Contenido::lista;
    _paginas->setCurrentWidget(_contenido == Contenido::cargando ? _paginaCargando
                               : _contenido == Contenido::vacio  ? _paginaVacia
                                                                 : _paginaLista);
}

// Marks the mass tables and the refresh action busy together. The load flow restores the action to
// this flag, so a running mass intervention keeps it busy.
void IntervencionLaboratorioScreen::establecerOcupado(bool ocupado) {
    _ocupado = ocupado;
    _modeloMasivo->establecerOcupado(ocupado);
    establecerOcupada(_actualizar, ocupado);
}

void IntervencionLaboratorioScreen::cargar() {
    if (_ocupado) return;
    lanzarAccion(this, &Flujos::cargar, kEtiquetaTrabajoLab);
}

void IntervencionLaboratorioScreen::intervenirMasiva(const QString& solicitudId) {
    if (_ocupado) return;
    lanzarAccion(this, [solicitudId](Flujos::Yo yo) { return Flujos::masiva(yo, solicitudId); }, kEtiquetaTrabajoLab);
}

// The service is found by a linear search, and the last service with a matching id wins. The
// instrument is looked up only when the item names one and its holder exists.
void IntervencionLaboratorioScreen::abrir(const EquipoEnServicioModel& equipo) {
    Navegador* navegador = Navegador::de(this);
    if (!navegador) return;
    std::optional<ServicioTecnicoModel> servicio;
    const QString solicitud = equipo.solicitudId.value_or(QString());
    if (_servicios && !solicitud.isEmpty()) {
        for (const ServicioTecnicoModel& s : _servicios->servicios()) {
            if (s.id && *s.id == solicitud) servicio = s;
        }
    }
    std::optional<EquipoModel> instrumento;
    if (_instrumentos && equipo.equipoId) instrumento = _instrumentos->obtenerPorId(*equipo.equipoId);
    navegador->apilar(new InformeLaboratorioScreen(equipo, servicio, instrumento));
}

// The holders are kept in QPointers before the first await, so a holder that goes away during the
// load is skipped rather than used.
QCoro::Task<> IntervencionLaboratorioScreen::Flujos::cargar(Yo yo) {
    QPointer<EquipoEnServicioProvider> equipos = yo->_equipos;
    QPointer<ServicioTecnicoProvider> servicios = yo->_servicios;
    QPointer<EquipoProvider> instrumentos = yo->_instrumentos;
    establecerOcupada(yo->_actualizar, true);
    std::exception_ptr error;
    try {
        if (equipos) {
            auto carga = equipos->cargarEquipos();
            // Items are awaited before services. The instruments' load is started but not awaited.
            co_await std::move(carga);
        }
        exigirMostrada(yo);
        if (servicios) {
            auto carga = servicios->cargarServicios();
            co_await std::move(carga);
        }
        exigirMostrada(yo);
        if (instrumentos) instrumentos->cargarEquipos();
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    exigirMostrada(yo);
    // A failed load ends the loading all the same: the screen shows what it has.
    yo->_cargando = false;
    // Restores the action to `_ocupado` rather than clearing it, so a mass run in progress stays
    // marked busy.
    establecerOcupada(yo->_actualizar, yo->_ocupado);
    yo->derivar();
    yo->mostrar();
    // The screen is brought up to date before any error message is shown.
    if (!error) co_return;
    diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaTrabajoLab,
                          QStringLiteral("carga fallida: ") + diagnostico::textoDeExcepcion(error), {}, diagnostico::Nivel::error);
    auto aviso = mostrarMensaje(&yo.objeto(), textoParaUsuario(error), {.error = true});
    co_await std::move(aviso);
}

QCoro::Task<> IntervencionLaboratorioScreen::Flujos::masiva(Yo yo, QString solicitudId) {
    RaizApp* raiz = RaizApp::de(&yo.objeto());
    // Without a root, a user holder or a current user, the run ends silently.
    if (!raiz || !yo->_usuarios) co_return;
    const std::optional<UserModel> usuario = yo->_usuarios->usuarioActual();
    if (!usuario) co_return;
    // The chosen items are the table's items whose id is ticked, kept in table order. An item
    // without an id can never be chosen.
    const std::vector<EquipoEnServicioModel> tabla = yo->_modeloMasivo->equiposDe(solicitudId);
    const QSet<QString> marcados = yo->_modeloMasivo->seleccion(solicitudId);
    std::vector<EquipoEnServicioModel> elegidos;
    for (const EquipoEnServicioModel& e : tabla) {
        if (e.id && marcados.contains(*e.id)) elegidos.push_back(e);
    }
    if (elegidos.empty()) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Seleccione al menos un equipo."), {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    // A run of this request that left items unstored comes back in the dialog with its data.
    const auto previa = yo->_sinTerminar.find(solicitudId);
    const std::optional<IntervencionSinTerminar> anterior =
        previa != yo->_sinTerminar.end() ? std::optional(previa->second) : std::nullopt;
    // The dialog's date comes from the unfinished run when there is one, otherwise from now.
    auto* dialogo = new DialogoIntervencionMasiva(&yo.objeto(), anterior ? anterior->datos.fecha : FechaHora::ahora(),
                                                  &raiz->serviciosPlataforma().selectorArchivos(),
                                                  anterior ? std::optional(anterior->datos) : std::nullopt);
    // Any button other than kRegistrar maps to no data, which ends the run as a cancel.
    auto espera = ejecutar(dialogo, [](DialogoIntervencionMasiva& d, int indice) -> std::optional<DatosIntervencionMasiva> {
        if (indice != DialogoIntervencionMasiva::kRegistrar) return std::nullopt;
        return d.datos();
    });
    const std::optional<DatosIntervencionMasiva> datos = co_await std::move(espera);
    if (!datos) co_return;
    // The root is fetched again after the dialog, because the screen may have been moved or closed
    // while the dialog was open.
    exigirMostrada(yo);
    raiz = RaizApp::de(&yo.objeto());
    if (!raiz) co_return;
    // Shared pointers keep both holders alive across the awaits that follow, even if the screen
    // closes.
    const std::shared_ptr<LaboratorioProvider> laboratorio = raiz->compartido<LaboratorioProvider>();
    const std::shared_ptr<LogisticaProvider> logistica = raiz->compartido<LogisticaProvider>();

    // The same update again: each item keeps the entry id of that run, so an item it stored is
    // found and not registered twice.
    const bool repeticion = anterior && anterior->datos == *datos;
    std::vector<RegistroActualizacion> registros;
    std::vector<QString> consecutivos;
    for (const EquipoEnServicioModel& e : elegidos) {
        // Items without an id are skipped. `consecutivos` grows in step with `registros`, so
        // result i names item i.
        if (!e.id) continue;
        RegistroActualizacion r;
        r.equipoId = *e.id;
        r.estadoActual = e.estado;
        r.tipo = datos->tipo;
        r.diagnostico = datos->diagnostico;
        r.trabajoRealizado = datos->trabajo;
        r.observaciones = datos->observaciones;
        r.ocurridoEn = datos->fecha;
        r.tecnicoId = usuario->id;
        r.tecnicoNombre = usuario->nombre;
        r.usuarioId = usuario->id;
        r.usuarioNombre = usuario->nombre;
        // An item counts as in logistics when that holder reports an active record for it.
        r.enLogistica = logistica->activoPara(*e.id).has_value();
        r.fotos = datos->fotos;
        const QString hecha = repeticion ? anterior->entradas.value(*e.id) : QString();
        // A new id is made unless this is a repeat and the prior run gave this item an id; an item
        // missing from that run gets an empty value and so a new id.
        r.entradaId = hecha.isEmpty() ? Ids::nuevo(QStringLiteral("lab")) : hecha;
        registros.push_back(std::move(r));
        consecutivos.push_back(e.consecutivo);
    }

    // The photos' Base64 and the payloads on the thread pool, the writes in batches: the window
    // keeps answering. The work goes on if the screen closes; only its end is not shown.
    yo->establecerOcupado(true);
    // The entry ids are recorded before the write, so a failed run can hand them to its repeat.
    IntervencionSinTerminar corrida{*datos, {}};
    for (const RegistroActualizacion& r : registros) corrida.entradas.insert(r.equipoId, *r.entradaId);
    auto registro = laboratorio->registrarVarios(std::move(registros));
    const std::vector<std::exception_ptr> resultados = co_await yo(std::move(registro));
    int guardados = 0;
    std::vector<rtl::FalloMasivo> fallos;
    // One result per record, a null pointer for each stored one. For 5 records with 2 failures,
    // `guardados` is 3 and `fallos` holds those two consecutives with their texts.
    for (std::size_t i = 0; i < resultados.size(); ++i) {
        if (!resultados[i]) ++guardados;
        else fallos.push_back({consecutivos[i], textoParaUsuario(resultados[i])});
    }
    // A run with no failures removes any earlier unfinished run of the request. Otherwise this run
    // replaces it.
    if (fallos.empty()) yo->_sinTerminar.erase(solicitudId);
    else yo->_sinTerminar.insert_or_assign(solicitudId, std::move(corrida));
    diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaTrabajoLab, QStringLiteral("intervención masiva"),
                          {{QStringLiteral("SOLICITUD"), solicitudId},
                           {QStringLiteral("GUARDADOS"), QString::number(guardados)},
                           {QStringLiteral("FALLIDOS"), QString::number(fallos.size())}});
    exigirMostrada(yo);
    // The items are reloaded so the tables and cards show the states the run produced.
    if (yo->_equipos) {
        auto recarga = yo->_equipos->cargarEquipos();
        co_await std::move(recarga);
        exigirMostrada(yo);
    }

    std::optional<QString> errorInforme;
    // The report depends on the size of the whole request table, not on the ticked count. It needs
    // at least one stored item.
    if (guardados > 0 && LaboratorioPdfService::esMasivo(static_cast<int>(tabla.size()))) {
        try {
            std::vector<QString> ids;
            // The report covers every item of the request that has a non-empty id, not only the
            // chosen ones.
            for (const EquipoEnServicioModel& e : tabla) {
                if (e.id && !e.id->isEmpty()) ids.push_back(*e.id);
            }
            auto carga = laboratorio->cargarSolicitud(solicitudId, ids);
            co_await std::move(carga);
            exigirMostrada(yo);
            // `tabla` cannot be empty here, since `elegidos` came from it.
            const QString consecutivo = LaboratorioPdfService::consecutivoGeneral(tabla.front().consecutivo);
            std::map<QString, Json> documentos;
            // The documents are copied into a map, and the lambda captures its own copy, so the
            // thread pool never reads the holder.
            for (const QString& id : ids) documentos[id] = laboratorio->doc(id).mapa();
            // The report's client line: the items' client, as their request names it.
            std::vector<EquipoEnServicioModel> items;
            items.reserve(tabla.size());
            for (const EquipoEnServicioModel& e : tabla) {
                // Each item is given its client as its request names it, for the report's client
                // line.
                items.push_back(AccionesEquipoLaboratorio::equipoConCliente(RaizApp::exigir(&yo.objeto()), e));
            }
            // The PDF is built on the thread pool, and its bytes are awaited back on the screen's
            // thread.
            auto hechura = QtConcurrent::run([consecutivo, items = std::move(items), documentos] {
                return LaboratorioPdfService::masivo(consecutivo, items, documentos);
            });
            const QByteArray bytes = co_await std::move(hechura);
            exigirMostrada(yo);
            if (Navegador* n = Navegador::de(&yo.objeto())) {
                n->apilar(new VistaPreviaPdfScreen(bytes, QStringLiteral("Informe general ") + consecutivo,
                                                   sanearNombreArchivo(QStringLiteral("Informe_General_") + consecutivo + QStringLiteral(".pdf"))));
            }
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            errorInforme = textoParaUsuario(std::current_exception());
        }
    }
    exigirMostrada(yo);
    // Busy is cleared and the request's ticks are emptied only after the reload and the report, so
    // the tables stay locked for the whole run.
    yo->establecerOcupado(false);
    yo->_modeloMasivo->vaciar(solicitudId);
    // The message and its error flag come from the counts, the failures and the report error, e.g.
    // 3 stored out of 5 chosen with two failures.
    const auto [mensaje, error] = rtl::mensajeMasivo(guardados, static_cast<int>(elegidos.size()), fallos, errorInforme);
    auto aviso = mostrarMensaje(&yo.objeto(), mensaje, {.error = error});
    co_await std::move(aviso);
}

}  // namespace korvan
