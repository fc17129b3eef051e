/*
 * Builds and runs the technician's service report form. The constructor gathers every holder the
 * form reads from the root's registry into FuentesInforme, creates the form's state from it, and
 * fills in default save collaborators and dialogs. Each change of that state reaches _alCambiar,
 * which switches a stack of pages between loading, failure text and the form. The form is built
 * once, and one equipment card is added per block. Loading, saving, photo picking, certificates
 * and error dialogs run as coroutine flows started through lanzarAccion. DialogosDelFormulario
 * sends the save's dialogs to the form while it still exists.
 */
#include "screens/informes/informe_general_screen.h"

#include "informes/hoja_servicio_pdf_service.h"
#include "navegador.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_intervenido_provider.h"
#include "providers/equipo_provider.h"
#include "providers/evidencia_fotografica_provider.h"
#include "providers/informe_general_provider.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/ubicacion_provider.h"
#include "raiz_app.h"
#include "screens/clientes/contexto_clientes.h"
#include "screens/informes/certificado_servicio.h"
#include "screens/informes/partes_informe.h"
#include "screens/informes/seccion_danados.h"
#include "screens/informes/tarjeta_equipo_informe.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/pantallas_comun.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "screens/servicios/firma_recepcion_dialog.h"
#include "services/api/api_client.h"
#include "theme.h"
#include "utils/archivo_elegido.h"
#include "utils/ciclo_vida.h"
#include "utils/diagnostico.h"
#include "utils/formato.h"
#include "utils/imagenes.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace {

// The label passed to every lanzarAccion call in this file.
const QString kEtiquetaInforme = QStringLiteral("INFORME DE SERVICIO: ");
const QString kTextoGuardar = QStringLiteral("GUARDAR INFORME DE SERVICIO TÉCNICO");
// The same list of extensions serves both the single-picture camera picker and the multi-picture
// gallery picker.
const QStringList kExtensionesFoto{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("bmp"),
                                   QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("heic")};
// The camera's limits, and the gallery's quality (no size limit).
constexpr int kLadoCamara = 1200;
constexpr int kCalidadCamara = 75;
constexpr int kCalidadGaleria = 80;

// The form's own dialogs; it is asked whether the form is still shown after every wait.
class DialogosDelFormulario : public DialogosGuardado {
public:
    // A QPointer, so once the form widget is destroyed every helper below sees null and does
    // nothing.
    explicit DialogosDelFormulario(QWidget* formulario) : _formulario(formulario) {}

    // Needs a live pointer first; a destroyed form gives false without calling sigueMostrada.
    bool formularioMostrado() const override { return _formulario && sigueMostrada(_formulario); }

    // Errors and success both go through mensajeDelFormulario and differ only in their options:
    // the error flag here, volverALista for success.
    QCoro::Task<> mostrarError(QString texto) override { return mensajeDelFormulario(_formulario, std::move(texto), {.error = true}); }

    QCoro::Task<std::optional<FirmaQuienRecibe>> firmar(std::optional<ContactoModel> contacto) override {
        return firmaDelFormulario(_formulario, std::move(contacto));
    }

    QCoro::Task<> vistaPrevia(QByteArray pdf, QString titulo, QString nombreArchivo) override {
        return vistaDelFormulario(_formulario, std::move(pdf), std::move(titulo), std::move(nombreArchivo));
    }

    // Accepting it closes the page that holds the form.
    QCoro::Task<> mostrarExito(QString texto) override {
        return mensajeDelFormulario(_formulario, std::move(texto), {.volverALista = true});
    }

private:
    // Static and given the pointer by value, so the coroutine frame holds its own copy and does
    // not depend on this object staying alive across the wait.
    static QCoro::Task<> mensajeDelFormulario(QPointer<QWidget> formulario, QString texto, OpcionesMensaje opciones) {
        if (!formulario) co_return;
        auto dialogo = mostrarMensaje(formulario, std::move(texto), opciones);
        co_await std::move(dialogo);
    }
    // The preview page over the page of the form, until the person leaves it.
    static QCoro::Task<> vistaDelFormulario(QPointer<QWidget> formulario, QByteArray pdf, QString titulo, QString nombreArchivo) {
        // Without a form or a navigator the preview is skipped and the task completes at once.
        Navegador* navegador = formulario ? Navegador::de(formulario) : nullptr;
        if (!navegador) co_return;
        // Created without a parent and handed to apilar; the task then completes only when
        // esperarRetiro reports the page gone.
        QPointer<QWidget> pagina = new VistaPreviaPdfScreen(std::move(pdf), std::move(titulo), std::move(nombreArchivo));
        navegador->apilar(pagina);
        auto espera = Navegador::esperarRetiro(pagina);
        co_await std::move(espera);
    }
    static QCoro::Task<std::optional<FirmaQuienRecibe>> firmaDelFormulario(QPointer<QWidget> formulario,
                                                                           std::optional<ContactoModel> contacto) {
        // A destroyed form and a cancelled signature dialog both give nullopt, so the save sees
        // them the same way.
        if (!formulario) co_return std::nullopt;
        auto dialogo = FirmaRecepcionDialog::ejecutar(formulario, std::move(contacto));
        const std::optional<FirmaRecepcion> firma = co_await std::move(dialogo);
        if (!firma) co_return std::nullopt;
        co_return FirmaQuienRecibe{firma->nombreQuienFirma, firma->cargoQuienFirma, firma->firmaQuienRecibe};
    }

    QPointer<QWidget> _formulario;
};

// Puts a section title over a card whose rows have zero spacing; the gap between rows comes from
// each datoBonito row's own 14px bottom margin.
QWidget* tarjetaDeDatos(const QString& titulo, const QList<QWidget*>& datos) {
    auto* seccion = new QWidget;
    auto* columna = new QVBoxLayout(seccion);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(8);
    columna->addWidget(new TituloSeccion(titulo));
    auto* tarjeta = new QWidget;
    QVBoxLayout* interior = columnaEnTarjeta(tarjeta);
    interior->setSpacing(0);
    for (QWidget* d : datos) interior->addWidget(d);
    columna->addWidget(tarjeta);
    return seccion;
}

}  // namespace

// Looks each holder up in the root's registry by type. The timer source is passed through
// unchanged and may be null.
FuentesInforme fuentesInformeDe(RaizApp& raiz, FuenteTemporizadores* temporizadores) {
    return {.db = raiz.database(),
            .servicios = raiz.buscar<ServicioTecnicoProvider>(),
            .empresas = raiz.buscar<EmpresaProvider>(),
            .ubicaciones = raiz.buscar<UbicacionProvider>(),
            .contactos = raiz.buscar<ContactoProvider>(),
            .informes = raiz.buscar<InformeGeneralProvider>(),
            .equipos = raiz.buscar<EquipoProvider>(),
            .intervenidos = raiz.buscar<EquipoIntervenidoProvider>(),
            .usados = raiz.buscar<RepuestoUtilizadoProvider>(),
            .inventario = raiz.buscar<InventarioProvider>(),
            .inventarioTecnico = raiz.buscar<InventarioTecnicoProvider>(),
            .fotos = raiz.buscar<EvidenciaFotograficaProvider>(),
            .bajas = raiz.buscar<RepuestoDadoDeBajaProvider>(),
            .cicloVida = raiz.buscar<CicloVidaAplicacion>(),
            .temporizadores = temporizadores};
}

// Flows are started through lanzarAccion with the screen as their Dueno handle Yo.
struct InformeGeneralScreen::Flujos {
    using Yo = Dueno<InformeGeneralScreen>;

    // Requires the screen to be shown, then awaits the state's load through yo(...). The pages
    // change only in _alCambiar, when the state emits cambiado.
    static QCoro::Task<> cargar(Yo yo) {
        exigirMostrada(yo);
        auto carga = yo->_estado->cargar();
        co_await yo(std::move(carga));
    }

    // Unlike cargar, the save task is awaited directly rather than through yo(...). The form's
    // dialogs check for a live, shown form themselves.
    static QCoro::Task<> guardar(Yo yo) {
        auto guardado = guardarInformeGeneral(yo->_estado.get(), yo->_colaboradores, yo->_dialogos);
        co_await std::move(guardado);
    }

    // The photos picked, each read and made as the picker would deliver it, then added to the card
    // when the form is still shown and the card still there.
    static QCoro::Task<> fotos(Yo yo, std::size_t indice, QCoro::Task<QStringList> eleccion, int ladoMaximo, int calidad) {
        // A cancelled picker gives an empty list, so the loop adds nothing and no dialog opens.
        const QStringList rutas = co_await mostrada(yo, std::move(eleccion));
        std::vector<EvidenciaFotograficaModel> nuevas;
        QStringList ilegibles;
        for (const QString& ruta : rutas) {
            if (ruta.isEmpty()) continue;
            ArchivoElegido archivo = leerArchivoElegido(ruta);
            auto lectura = recodificarFoto(std::move(archivo.bytes), ladoMaximo, calidad);
            // Pictures are re-encoded one after another. A nullopt records the file's name as
            // unreadable and the loop moves on to the next path.
            const std::optional<QByteArray> bytes = co_await mostrada(yo, std::move(lectura));
            if (!bytes) {
                ilegibles << archivo.nombre;
                continue;
            }
            // Each photo carries the service's id, or an empty string when the service has none,
            // and the moment it was read.
            nuevas.push_back({.intervencionId = yo->_estado->servicio().id.value_or(QString()), .foto = *bytes, .fecha = FechaHora::ahora()});
        }
        // All photos read in this pick go into block indice in a single modification, after every
        // read has finished.
        if (!nuevas.empty()) {
            yo->_estado->modificarBloque(indice, [&nuevas](BloqueEquipo& b) {
                for (EvidenciaFotograficaModel& f : nuevas) b.fotos.emplace_back(std::move(f));
            });
        }
        // Example: picking a.jpg and b.png where only b.png cannot be read adds a.jpg's photo to
        // the card, then shows "No fue posible leer la imagen: b.png".
        if (!ilegibles.isEmpty()) {
            auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No fue posible leer la imagen: ") + ilegibles.join(QStringLiteral(", ")),
                                        {.error = true});
            co_await std::move(aviso);
        }
    }

    // Turns the single-file dialog into the list form that fotos takes: a chosen path becomes a
    // one-element list, a cancel becomes an empty one.
    static QCoro::Task<QStringList> unaFoto(QCoro::Task<std::optional<QString>> dialogo) {
        const std::optional<QString> ruta = co_await std::move(dialogo);
        co_return ruta ? QStringList{*ruta} : QStringList{};
    }
};

// Members start in their declaration order, which the header keeps as _raiz, _fuentes, _estado.
// Each can therefore use the one before it.
InformeGeneralScreen::InformeGeneralScreen(ServicioTecnicoModel servicio, Opciones opciones, QWidget* padre)
    : QWidget(padre),
      _raiz(RaizApp::exigir(this)),
      _fuentes(fuentesInformeDe(_raiz, opciones.temporizadores)),
      _estado(std::make_unique<EstadoInformeGeneral>(std::move(servicio), _fuentes)),
      _colaboradores(opciones.colaboradores),
      _dialogos(opciones.dialogos),
      _catalogo(_raiz.buscar<EquipoProvider>()),
      _inventario(_raiz.buscar<InventarioProvider>()) {
    if (!_colaboradores) {
        _colaboradores = std::make_shared<ColaboradoresInformeRaiz>(_fuentes, _raiz.buscar<HojaServicioPdfService>(), _raiz.buscar<ApiClient>());
    }
    if (!_dialogos) _dialogos = std::make_shared<DialogosDelFormulario>(this);
    _disposicion = prepararPantalla(this, QStringLiteral("informeGeneralScreen"));
    _disposicion->addWidget(new BarraTitulo(titulo()));
    _paginas = new QStackedWidget;
    // At first the stack holds only the loading page; _alCambiar adds the failure text and the
    // form later.
    _cargando = paginaCargando();
    _paginas->addWidget(_cargando);
    _disposicion->addWidget(_paginas, 1);

    connect(_estado.get(), &EstadoInformeGeneral::cambiado, this, &InformeGeneralScreen::_alCambiar);
    // A changed catalogue drops the serial index; indiceSeriales builds a new one on its next
    // call.
    connect(&_catalogo, &EquipoProvider::cambiado, this, [this] { _indice.reset(); });
    // Before the form exists there are no cards that could show the stock, so stock changes are
    // ignored until then.
    connect(&_inventario, &InventarioProvider::cambiado, this, [this] {
        if (_formulario) _alCambiar();
    });
    // The loading starts after the first frame, while the form is shown.
    QTimer::singleShot(0, this, [this] { lanzarAccion(this, &Flujos::cargar, kEtiquetaInforme); });
}

InformeGeneralScreen::~InformeGeneralScreen() = default;

// Example: consecutive "123" gives "Informe de Servicio Tecnico 123".
QString InformeGeneralScreen::titulo() const { return QStringLiteral("Informe de Servicio Tecnico ") + _estado->servicio().consecutivo; }

const std::vector<InventarioModel>& InformeGeneralScreen::inventario() const { return _inventario.inventario(); }

const reglas_informe::IndiceSeriales& InformeGeneralScreen::indiceSeriales() {
    // Built lazily from a copy of the catalogue's current list, shared as const. It is kept until
    // the catalogue emits cambiado.
    if (!_indice) _indice = std::make_unique<reglas_informe::IndiceSeriales>(std::make_shared<const std::vector<EquipoModel>>(_catalogo.equipos()));
    return *_indice;
}

void InformeGeneralScreen::_alCambiar() {
    switch (_estado->fase()) {
    case EstadoInformeGeneral::Fase::cargando: _paginas->setCurrentWidget(_cargando); return;
    case EstadoInformeGeneral::Fase::fallida:
        // What failed is shown; without the form nothing can be saved.
        if (!_fallo) {
            _fallo = textoCentrado(_estado->error());
            _fallo->setObjectName(QStringLiteral("falloInforme"));
            _paginas->addWidget(_fallo);
        }
        _paginas->setCurrentWidget(_fallo);
        return;
    case EstadoInformeGeneral::Fase::lista: break;
    }
    // The form is built the first time the state reaches lista; later changes only refresh it.
    if (!_formulario) _construirFormulario();
    const std::vector<BloqueEquipo>& bloques = _estado->valores().bloques;
    // This method only adds cards, never removes them. Each new block gets a card with the next
    // index, inserted just above the damaged-parts section. Example: 2 cards and 3 blocks adds one
    // card with index 2.
    while (_tarjetas.size() < bloques.size()) {
        auto* tarjeta = new TarjetaEquipoInforme(*this, _tarjetas.size());
        _columna->insertWidget(_columna->indexOf(_danados), tarjeta);
        _tarjetas.push_back(tarjeta);
    }
    for (TarjetaEquipoInforme* tarjeta : _tarjetas) tarjeta->refrescar();
    _danados->refrescar();
    _guardar->setText(_estado->guardando() ? QStringLiteral("Guardando informe...") : kTextoGuardar);
    // Once the report is saved, the button stays disabled.
    _guardar->setEnabled(!_estado->informeGuardado());
}

void InformeGeneralScreen::_construirFormulario() {
    // The loading may have brought the service's stored copy with another consecutive.
    auto* barra = new BarraTitulo(titulo());
    // Item 0 of the screen layout is the title bar added in the constructor. It is swapped for one
    // showing the current title; the old widget is deleted through deleteLater and its layout item
    // at once.
    QLayoutItem* vieja = _disposicion->replaceWidget(_disposicion->itemAt(0)->widget(), barra);
    if (vieja) {
        vieja->widget()->deleteLater();
        delete vieja;
    }
    // _columna is null until this call and serves from here on as the form's column.
    QScrollArea* desplazable = paginaDesplazable(_columna, QStringLiteral("formularioInforme"));
    _formulario = desplazable;
    _columna->addWidget(_tarjetaServicio());
    _columna->addWidget(_tarjetaEmpresa());
    _columna->addWidget(_tarjetaContacto());
    _columna->addWidget(new TituloSeccion(QStringLiteral("ACTIVIDADES REALIZADAS")));
    // Cards are later inserted just above _danados. The column therefore reads: info cards,
    // activities heading, equipment cards, damaged parts, then the save button.
    _danados = new SeccionDanados(*this, _fuentes.bajas);
    _columna->addWidget(_danados);
    _guardar = new QPushButton(iconoTenido(icono(Icono::guardar), Qt::white), kTextoGuardar);
    _guardar->setObjectName(QStringLiteral("guardarInforme"));
    _guardar->setIconSize(QSize(22, 22));
    // Clicks go through guardar, so they are ignored while a save runs.
    connect(_guardar, &QPushButton::clicked, this, &InformeGeneralScreen::guardar);
    _columna->addWidget(_guardar);
    _columna->addStretch(1);
    _paginas->addWidget(_formulario);
    _paginas->setCurrentWidget(_formulario);
}

QWidget* InformeGeneralScreen::_tarjetaServicio() {
    const ServicioTecnicoModel& s = _estado->servicio();
    QList<QWidget*> datos{datoBonito(Icono::documento, QStringLiteral("Consecutivo"), s.consecutivo),
                          datoBonito(Icono::calendario, QStringLiteral("Fecha"), formatoFecha(std::optional(s.fecha))),
                          datoBonito(Icono::articulo, QStringLiteral("OTS"), s.ots.value_or(QString())),
                          datoBonito(Icono::tareaHecha, QStringLiteral("Tipo de servicio"), s.tipoServicio)};
    // Example: an entry with tipo "Balanza" and cantidad "2" becomes the line "Balanza — 2"; a
    // missing key leaves its part empty.
    if (!s.equiposProgramados.empty()) {
        QStringList lineas;
        for (const Json& e : s.equiposProgramados) {
            lineas << json::textoFormaDe(e, "tipo").value_or(QString()) + QStringLiteral(" — ") +
                          json::textoFormaDe(e, "cantidad").value_or(QString());
        }
        datos << datoBonito(Icono::instrumento, QStringLiteral("Equipos programados"), lineas.join(u'\n'));
    }
    return tarjetaDeDatos(QStringLiteral("INFORMACIÓN DEL SERVICIO"), datos);
}

QWidget* InformeGeneralScreen::_tarjetaEmpresa() {
    const std::optional<EmpresaModel>& e = _estado->empresa();
    const std::optional<UbicacionModel>& u = _estado->ubicacion();
    // Without a company the name reads "No registrada" and the NIT is empty. datoBonito shows
    // every empty value as "-".
    return tarjetaDeDatos(QStringLiteral("EMPRESA Y SEDE"),
                          {datoBonito(Icono::edificio, QStringLiteral("Empresa"), e ? e->nombre : QStringLiteral("No registrada")),
                           datoBonito(Icono::articulo, QStringLiteral("NIT"), e ? e->nit : QString()),
                           datoBonito(Icono::ubicacion, QStringLiteral("Sede"), u ? u->nombre.value_or(QString()) : QString()),
                           datoBonito(Icono::navegacion, QStringLiteral("Dirección"), u ? u->direccion : QString()),
                           datoBonito(Icono::ciudad, QStringLiteral("Ciudad"), u ? u->ciudad : QString()),
                           datoBonito(Icono::ciudad, QStringLiteral("Departamento"), u ? u->departamento : QString())});
}

QWidget* InformeGeneralScreen::_tarjetaContacto() {
    const std::optional<ContactoModel>& c = _estado->contacto();
    return tarjetaDeDatos(QStringLiteral("CONTACTO"),
                          {datoBonito(Icono::persona, QStringLiteral("Nombre"), c ? c->nombre : QString()),
                           datoBonito(Icono::personaAsignada, QStringLiteral("Cargo"), c ? c->cargo.value_or(QString()) : QString()),
                           datoBonito(Icono::celular, QStringLiteral("Teléfono"), c ? c->telefono : QString()),
                           datoBonito(Icono::correo, QStringLiteral("Correo"), c ? c->correo.value_or(QString()) : QString())});
}

void InformeGeneralScreen::guardar() {
    // A second request while a save runs is dropped instead of starting another.
    if (_estado->guardando()) return;
    lanzarAccion(this, &Flujos::guardar, kEtiquetaInforme);
}

void InformeGeneralScreen::tomarFoto(std::size_t indice) {
    // This desktop has no camera: one picture is picked and made as the camera would deliver it.
    auto eleccion = Flujos::unaFoto(_raiz.serviciosPlataforma().selectorArchivos().abrirArchivo(QStringLiteral("Tomar foto"), kExtensionesFoto));
    // QCoro::Task is move-only. Held through a shared_ptr, the capture, and so the lambda, can be
    // copied; the flow moves the task out when it runs.
    lanzarAccion(
        this,
        [indice, eleccion = std::make_shared<QCoro::Task<QStringList>>(std::move(eleccion))](Flujos::Yo yo) {
            return Flujos::fotos(yo, indice, std::move(*eleccion), kLadoCamara, kCalidadCamara);
        },
        kEtiquetaInforme);
}

void InformeGeneralScreen::elegirDeGaleria(std::size_t indice) {
    auto eleccion = _raiz.serviciosPlataforma().selectorArchivos().abrirArchivos(QStringLiteral("Galería"), kExtensionesFoto);
    lanzarAccion(
        this,
        [indice, eleccion = std::make_shared<QCoro::Task<QStringList>>(std::move(eleccion))](Flujos::Yo yo) {
            return Flujos::fotos(yo, indice, std::move(*eleccion), 0, kCalidadGaleria);
        },
        kEtiquetaInforme);
}

void InformeGeneralScreen::abrirCertificado(std::size_t indice) {
    const std::vector<BloqueEquipo>& bloques = _estado->valores().bloques;
    // An index past the last block does nothing. A block without an instrument id shows the error
    // and does not open the selector.
    if (indice >= bloques.size()) return;
    const std::optional<QString> equipoId = bloques[indice].equipoId;
    if (!equipoId || equipoId->isEmpty()) {
        mostrarError(QStringLiteral("Para generar el certificado, primero debe guardar el informe y registrar el equipo."));
        return;
    }
    lanzarAccion(
        this,
        [servicio = _estado->servicio(), id = *equipoId](Flujos::Yo yo) { return abrirCertificadoServicio(&yo.objeto(), servicio, id); },
        kEtiquetaInforme);
}

void InformeGeneralScreen::mostrarError(const QString& texto) {
    // Even a single error dialog runs as a flow of the screen, like the other actions.
    lanzarAccion(
        this, [texto](Flujos::Yo yo) { return mostrarMensaje(&yo.objeto(), texto, {.error = true}); }, kEtiquetaInforme);
}

}  // namespace korvan
