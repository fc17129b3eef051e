/*
 * Runs the form that schedules a new technical service. The constructor builds six card sections,
 * and the widgets keep the form state `_f` up to date as the user edits them. The mostrar* methods
 * refill the pickers and enable the buttons from `_f` and from the providers, which call them
 * again whenever their data changes. The coroutines in Flujos open the dialogs and, after each
 * await, write the result back into `_f`. guardar validates the form, builds the service and hands
 * it to the saving flow, while `_guardando` locks the button and the client actions. The sections
 * must exist before any mostrar* call, because those methods reach into their widgets.
 */
#include "screens/agenda/nuevo_servicio_screen.h"

#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "providers/vehiculo_provider.h"
#include "repositories/id_registro.h"
#include "screens/clientes/dialogos/nueva_ubicacion_dialog.h"
#include "screens/clientes/dialogos/nuevo_cliente_dialog.h"
#include "screens/clientes/dialogos/nuevo_contacto_dialog.h"
#include "screens/pantallas_comun.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/chip_seleccionable.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/selector_fecha.h"
#include "widgets/selector_hora.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace korvan {

namespace rn = reglas_nuevo_servicio;

// The screen's asynchronous steps. Each coroutine receives the screen as Yo, works on it through
// `yo->` after every await, and is started through lanzarAccion with kEtiqueta.
struct NuevoServicioScreen::Flujos {
    using Yo = Dueno<NuevoServicioScreen>;
    static QCoro::Task<> ubicacion(Yo yo, QString tipo, std::optional<UbicacionModel> editar);
    static QCoro::Task<> contacto(Yo yo, QString tipo);
    static QCoro::Task<> empresaNueva(Yo yo);
    static QCoro::Task<> fecha(Yo yo);
    static QCoro::Task<> hora(Yo yo);
    static QCoro::Task<> aviso(Yo yo, QString texto, bool error);
    static QCoro::Task<> guardar(Yo yo, ServicioTecnicoModel servicio, QString nombreTecnico);
};

namespace {

// One role above Qt::UserRole, which QComboBox::addItem uses for an entry's id. The contact detail
// text therefore never overwrites that id.
constexpr int kRolDetalleContactoServicio = Qt::UserRole + 1;

// A contact entry of the pickers' lists: its name and, below it, its phone and e-mail.
class DelegadoContactoServicio : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width is the wider of the bold name and each detail line, plus 12 px on each side. The
    // height is 10 px of margins plus 19 px for every line. For example, a phone and an e-mail
    // give 10 + 3 × 19 = 67. An empty detail still splits into one empty line, giving 10 + 2 × 19
    // = 48.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& indice) const override {
        const QStringList detalle = indice.data(kRolDetalleContactoServicio).toString().split(QLatin1Char('\n'));
        int ancho = QFontMetrics(fuente(14, QFont::DemiBold)).horizontalAdvance(indice.data().toString());
        for (const QString& linea : detalle) ancho = std::max(ancho, QFontMetrics(fuente(12)).horizontalAdvance(linea));
        return QSize(ancho + 24, 10 + (1 + static_cast<int>(detalle.size())) * 19);
    }
    // The entry's background and selection only: its name and details are painted below, once.
    void initStyleOption(QStyleOptionViewItem* opcion, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opcion, indice);
        // The text is removed so the base delegate paints no name of its own, which would
        // otherwise sit under the one painted by paint().
        opcion->text.clear();
    }
    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        // Draws only the background and selection state, because initStyleOption has cleared the
        // text.
        QStyledItemDelegate::paint(p, opcion, indice);
        // On the highlighted entry the texts take the highlight's text colour.
        const bool resaltada = opcion.state & QStyle::State_Selected;
        const QColor resalte = opcion.palette.color(QPalette::HighlightedText);
        // The 12 px and 5 px insets match the 24 px and 10 px that sizeHint adds.
        const QRect caja = opcion.rect.adjusted(12, 5, -12, -5);
        pintarLinea(*p, QRect(caja.left(), caja.top(), caja.width(), 19), indice.data().toString(), fuente(14, QFont::DemiBold),
                    resaltada ? resalte : QColor(colores::textoPrincipal));
        int y = caja.top() + 19;
        for (const QString& linea : indice.data(kRolDetalleContactoServicio).toString().split(QLatin1Char('\n'))) {
            pintarLinea(*p, QRect(caja.left(), y, caja.width(), 19), linea, fuente(12),
                        resaltada ? resalte : QColor(colores::grisTextoOscuro));
            y += 19;
        }
    }
};

// One picker entry. `id` becomes the item's user data that the activated handlers read back,
// `texto` is the shown label, and `detalle` is drawn only by the contact delegate.
struct EntradaSelectorServicio {
    QString id;
    QString texto;
    QString detalle{};
};

// Fills the picker without announcing it; the chosen entry is shown only while it is there.
void llenarSelectorServicio(QComboBox* selector, const std::vector<EntradaSelectorServicio>& entradas,
                            const std::optional<QString>& elegido) {
    // While the blocker lives, clearing, adding and setting the index send no change signals.
    const QSignalBlocker bloqueo(selector);
    selector->clear();
    int actual = -1;
    for (const EntradaSelectorServicio& e : entradas) {
        // count() taken before addItem is the index the new entry will get.
        if (elegido && *elegido == e.id) actual = selector->count();
        selector->addItem(e.texto, e.id);
        selector->setItemData(selector->count() - 1, e.detalle, kRolDetalleContactoServicio);
    }
    // The index stays -1 when nothing is chosen or the chosen id is no longer among the entries,
    // so the picker shows its placeholder or stays blank.
    selector->setCurrentIndex(actual);
}

// The placeholder is shown only while the current index is -1.
QComboBox* selectorServicio(const QString& nombre, const QString& indicacion = {}) {
    auto* selector = new QComboBox;
    selector->setObjectName(nombre);
    selector->setMinimumHeight(40);
    selector->setPlaceholderText(indicacion);
    return selector;
}

// "Nueva Empresa" is the raised orange button; the section's other actions are flat, their icon
// in orange.
QPushButton* botonServicio(const QString& texto, Icono cual, bool principal = false) {
    // The raised button gets a white icon and the flat ones an orange icon.
    auto* boton = new QPushButton(iconoTenido(icono(cual), principal ? QColor(Qt::white) : QColor(colores::naranjaPrimario)), texto);
    boton->setFlat(!principal);
    boton->setCursor(Qt::PointingHandCursor);
    return boton;
}

// A row that opens a picker: its icon, its title, the chosen value (its text) and a chevron.
class FilaSelectorServicio : public QAbstractButton {
public:
    FilaSelectorServicio(Icono cual, const QString& titulo) : _icono(icono(cual)), _titulo(titulo) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(titulo);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {320, 58}; }
    QSize minimumSizeHint() const override { return {160, 58}; }

protected:
    // Paints the row by hand: a hover or focus tint, then the icon, the title, the chosen value
    // and a chevron.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            // A translucent dark fill so the tint shows over any card colour.
            p.setBrush(QColor(1, 25, 48, 12));
            p.drawRoundedRect(rect(), 8, 8);
        }
        const qreal proporcion = devicePixelRatioF();
        p.drawPixmap(8, (height() - 22) / 2, pixmapTenido(_icono, 22, QColor(colores::naranjaPrimario), proporcion));
        // The text starts at 44 px, after the 22 px icon placed at x 8. `ancho` keeps 36 px free
        // on the right for the chevron drawn at width − 28. At the 320 px hint this leaves 240 px
        // of text.
        const int x = 44;
        const int ancho = width() - x - 36;
        pintarLinea(p, QRect(x, 8, ancho, 18), _titulo, fuente(13, QFont::DemiBold), QColor(colores::grisTextoOscuro));
        // text() holds the value that establecerFecha or establecerHora wrote, or their
        // "Seleccionar" placeholder.
        pintarLinea(p, QRect(x, 27, ancho, 22), text(), fuente(15), QColor(colores::textoPrincipal));
        p.drawPixmap(width() - 28, (height() - 18) / 2, pixmapTenido(icono(Icono::flecha), 18, QColor(colores::grisIcono), proporcion));
    }

private:
    QIcon _icono;
    QString _titulo;
};

// Stacks the parts with no margins and `espacio` pixels between them.
QWidget* columnaServicio(std::initializer_list<QWidget*> partes, int espacio = 10) {
    auto* caja = new QWidget;
    auto* columna = new QVBoxLayout(caja);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(espacio);
    for (QWidget* parte : partes) columna->addWidget(parte);
    return caja;
}

// The result card: the name over the NIT. The 22 + 20 px lines fit inside the card's 46 px height.
void pintarResultadoEmpresa(QPainter& p, const QRect& caja, const EmpresaModel& e, const EstadoPintura&) {
    pintarLineas(p, caja, {{e.nombre, fuente(15, QFont::DemiBold), QColor(colores::textoPrincipal), 22},
                           {QStringLiteral("NIT: ") + e.nit, fuente(13), QColor(colores::grisTextoOscuro), 20}});
}

}  // namespace

// The raw provider pointers come from the references in the context. Each later use tests the
// pointer before calling through it.
NuevoServicioScreen::NuevoServicioScreen(ContextoAgenda contexto, QWidget* padre)
    : QWidget(padre),
      _contexto(contexto),
      _empresas(&contexto.empresas),
      _ubicaciones(&contexto.ubicaciones),
      _contactos(&contexto.contactos),
      _usuarios(&contexto.usuarios),
      _vehiculos(&contexto.vehiculos),
      _servicios(&contexto.servicios) {
    QVBoxLayout* pagina = prepararPantalla(this, QStringLiteral("nuevoServicioScreen"));
    pagina->addWidget(new BarraTitulo(QStringLiteral("Nuevo Servicio")));
    QVBoxLayout* columna = nullptr;
    // paginaDesplazable hands back the scrolled page's layout through `columna`, so columna is
    // valid from here on. Stretch 1 gives the scroll area all the free height under the title bar.
    pagina->addWidget(paginaDesplazable(columna, QStringLiteral("formularioNuevoServicio")), 1);
    columna->setSpacing(16);
    columna->addWidget(seccionCliente());
    columna->addWidget(seccionInformacion());
    columna->addWidget(seccionProgramacion());
    columna->addWidget(seccionAsignacion());
    columna->addWidget(seccionVehiculo());
    columna->addWidget(seccionObservaciones());
    // Repeated presses are harmless, because guardar returns at once while `_guardando` is set.
    _guardar = new CustomButton({.text = QStringLiteral("Guardar Servicio"),
                                 .onPressed = [this] { guardar(); },
                                 .textoCargando = QStringLiteral("Guardando...")});
    _guardar->setObjectName(QStringLiteral("botonGuardarServicio"));
    columna->addWidget(_guardar);
    columna->addStretch(1);

    // Each provider's change signal refills its pickers from the current `_f`, so choices survive
    // a reload as long as their ids are still listed.
    connect(_ubicaciones, &UbicacionProvider::cambiado, this, &NuevoServicioScreen::mostrarUbicaciones);
    connect(_contactos, &ContactoProvider::cambiado, this, &NuevoServicioScreen::mostrarContactos);
    connect(_usuarios, &UserProvider::cambiado, this, &NuevoServicioScreen::mostrarTecnicos);
    connect(_vehiculos, &VehiculoProvider::cambiado, this, &NuevoServicioScreen::mostrarVehiculo);
    mostrarUbicaciones();
    mostrarTecnicos();
    mostrarVehiculo();
    mostrarEquipos();
    // An empty date and time are invalid, so these calls only draw the placeholders in the rows.
    establecerFecha({});
    establecerHora({});
}

QWidget* NuevoServicioScreen::seccionCliente() {
    auto* campo = new AppTextField({.label = QStringLiteral("Buscar Empresa"),
                                    .hint = QStringLiteral("Nombre o NIT"),
                                    .icon = icono(Icono::buscar),
                                    .onChanged = [this](const QString& texto) { buscar(texto); }});
    campo->setObjectName(QStringLiteral("busquedaEmpresaServicio"));
    // Kept so elegirEmpresa can write the company's name into the field with its signals blocked.
    _busqueda = campo->controller();

    ListaEmpresas::Propiedades p;
    p.columnas = {{.titulo = QStringLiteral("Empresa"), .texto = [](const EmpresaModel& e) { return e.nombre; }},
                  {.titulo = QStringLiteral("NIT"), .texto = [](const EmpresaModel& e) { return e.nit; }}};
    p.clave = [](const EmpresaModel& e) { return e.id.value_or(QString()); };
    p.alTocar = [this](const EmpresaModel& e) { elegirEmpresa(e); };
    p.anchoMinimo = std::numeric_limits<int>::max();
    p.tarjeta = {.alto = 46, .pintar = &pintarResultadoEmpresa};
    _resultados = new ListaEmpresas(std::move(p));
    _resultados->setObjectName(QStringLiteral("resultadosEmpresas"));
    mantenerAltoDeFilas(_resultados);
    // Stays hidden until a search returns rows.
    _resultados->hide();

    auto* nuevaEmpresa = botonServicio(QStringLiteral("Nueva Empresa"), Icono::personaMas, true);
    connect(nuevaEmpresa, &QPushButton::clicked, this, [this] { lanzarAccion(this, &Flujos::empresaNueva, kEtiqueta); });

    _principal = selectorServicio(QStringLiteral("selectorUbicacionPrincipal"));
    // activated fires only on a user's choice, never on llenarSelectorServicio's refills, so
    // refilling never loops back into elegirUbicacionPrincipal.
    connect(_principal, &QComboBox::activated, this,
            [this](int i) { elegirUbicacionPrincipal(_principal->itemData(i).toString()); });
    _editarPrincipal = botonServicio(QStringLiteral("Editar ubicación de la empresa"), Icono::lapiz);
    connect(_editarPrincipal, &QPushButton::clicked, this, [this] {
        // mostrarUbicaciones enables this button only when a principal is chosen. The record found
        // for it is captured by value and given to the dialog to edit.
        std::optional<UbicacionModel> editar = _ubicaciones ? _ubicaciones->buscarPorId(_f.ubicacionPrincipal.value_or(QString()))
                                                            : std::nullopt;
        lanzarAccion(this, [editar](Flujos::Yo yo) { return Flujos::ubicacion(yo, TipoUbicacion::empresa, editar); }, kEtiqueta);
    });

    _sede = selectorServicio(QStringLiteral("selectorSede"), QStringLiteral("Seleccionar sede"));
    connect(_sede, &QComboBox::activated, this, [this](int i) { elegirSede(_sede->itemData(i).toString()); });
    _nuevaSede = botonServicio(QStringLiteral("Nueva Sede"), Icono::mas);
    connect(_nuevaSede, &QPushButton::clicked, this, [this] {
        lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::ubicacion(yo, TipoUbicacion::sede, std::nullopt); }, kEtiqueta);
    });
    _direccion = etiquetaTexto(QString(), fuente(14), QColor(colores::textoPrincipal));
    _direccion->setObjectName(QStringLiteral("direccionServicio"));
    _direccion->setWordWrap(true);
    // The rule applies only to this label, through its object name.
    _direccion->setStyleSheet(QStringLiteral(
        "QLabel#direccionServicio { background: #F5F5F5; border: 1px solid #E0E0E0; border-radius: 8px; padding: 10px; }"));
    _editarSede = botonServicio(QStringLiteral("Editar ubicación de la sede"), Icono::lapiz);
    connect(_editarSede, &QPushButton::clicked, this, [this] {
        std::optional<UbicacionModel> editar = _ubicaciones ? _ubicaciones->buscarPorId(_f.sede.value_or(QString())) : std::nullopt;
        lanzarAccion(this, [editar](Flujos::Yo yo) { return Flujos::ubicacion(yo, TipoUbicacion::sede, editar); }, kEtiqueta);
    });

    _solicita = selectorServicio(QStringLiteral("selectorSolicita"));
    _recibe = selectorServicio(QStringLiteral("selectorRecibe"));
    for (QComboBox* selector : {_solicita, _recibe}) {
        // Each delegate is parented to its picker and goes away with it.
        selector->view()->setItemDelegate(new DelegadoContactoServicio(selector));
    }
    connect(_solicita, &QComboBox::activated, this, [this](int i) {
        // The choice is stored first, then both contact pickers are refilled from `_f`.
        _f.contactoSolicita = _solicita->itemData(i).toString();
        mostrarContactos();
    });
    connect(_recibe, &QComboBox::activated, this, [this](int i) {
        _f.contactoRecibe = _recibe->itemData(i).toString();
        mostrarContactos();
    });
    _nuevoSolicita = botonServicio(QStringLiteral("Nuevo Contacto"), Icono::personaMas);
    _nuevoRecibe = botonServicio(QStringLiteral("Nuevo Contacto"), Icono::personaMas);
    connect(_nuevoSolicita, &QPushButton::clicked, this, [this] {
        lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::contacto(yo, TipoContacto::solicitante); }, kEtiqueta);
    });
    connect(_nuevoRecibe, &QPushButton::clicked, this, [this] {
        lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::contacto(yo, TipoContacto::quienRecibe); }, kEtiqueta);
    });

    // The widgets stack top to bottom in the order the user fills them: company, principal
    // location, sede and its address, then the two contacts.
    return seccionConTarjeta(
        QStringLiteral("Cliente"),
        columnaServicio({campo, _resultados, nuevaEmpresa,
                         conEtiqueta(QStringLiteral("Ubicación principal de la empresa"), _principal), _editarPrincipal,
                         conEtiqueta(QStringLiteral("Sede de la empresa"), _sede), _nuevaSede,
                         conEtiqueta(QStringLiteral("Seleccione una sede"), _direccion), _editarSede,
                         conEtiqueta(QStringLiteral("Contacto - Quien Solicita"), _solicita), _nuevoSolicita,
                         conEtiqueta(QStringLiteral("Contacto - Quien recibe"), _recibe), _nuevoRecibe}));
}

// Adds one checkable chip per rn::tiposServicio entry, in that list's order. chipTipo relies on
// `_chips` keeping exactly that order.
QWidget* NuevoServicioScreen::seccionInformacion() {
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("tiposServicio"));
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 8, chips);
    for (const QString& tipo : rn::tiposServicio()) {
        auto* chip = chipSeleccionable(tipo);
        // toggled fires on every change of the check state, and alternarTipo keeps `_f.tipos` in
        // step with it.
        connect(chip, &QPushButton::toggled, this, [this, tipo](bool si) { alternarTipo(tipo, si); });
        flujo->addWidget(chip);
        _chips.push_back(chip);
    }

    _equipos = new QWidget;
    _filasEquipos = new QVBoxLayout(_equipos);
    _filasEquipos->setContentsMargins(0, 0, 0, 0);
    _filasEquipos->setSpacing(8);
    auto* agregar = botonServicio(QStringLiteral("Agregar equipo"), Icono::mas);
    connect(agregar, &QPushButton::clicked, this, &NuevoServicioScreen::agregarEquipo);

    auto* ots = new AppTextField({.label = QStringLiteral("OTS (Opcional)"),
                                  .hint = QStringLiteral("Ingrese el número de OTS si existe"),
                                  .onChanged = [this](const QString& texto) { _f.ots = texto; }});
    ots->setObjectName(QStringLiteral("campoOts"));
    _ots = ots->controller();

    return seccionConTarjeta(QStringLiteral("Información del servicio"),
                             columnaServicio({conEtiqueta(QStringLiteral("Tipo de Servicio"), chips),
                                              conEtiqueta(QStringLiteral("Equipos a intervenir"), _equipos), agregar, ots}));
}

QWidget* NuevoServicioScreen::seccionProgramacion() {
    auto* fecha = new FilaSelectorServicio(Icono::calendario, QStringLiteral("Fecha del servicio"));
    fecha->setObjectName(QStringLiteral("filaFecha"));
    _filaFecha = fecha;
    // Each row opens its picker flow. The chosen value returns through establecerFecha or
    // establecerHora.
    connect(fecha, &QAbstractButton::clicked, this, [this] { lanzarAccion(this, &Flujos::fecha, kEtiqueta); });
    auto* hora = new FilaSelectorServicio(Icono::reloj, QStringLiteral("Hora del servicio"));
    hora->setObjectName(QStringLiteral("filaHora"));
    _filaHora = hora;
    connect(hora, &QAbstractButton::clicked, this, [this] { lanzarAccion(this, &Flujos::hora, kEtiqueta); });
    return seccionConTarjeta(QStringLiteral("Programación"), columnaServicio({fecha, hora}, 4));
}

QWidget* NuevoServicioScreen::seccionAsignacion() {
    _tecnico = selectorServicio(QStringLiteral("selectorTecnico"), QStringLiteral("Seleccionar técnico"));
    connect(_tecnico, &QComboBox::activated, this, [this](int i) { elegirTecnico(_tecnico->itemData(i).toString()); });
    _prioridad = selectorServicio(QStringLiteral("selectorPrioridad"));
    _prioridad->addItems(rn::prioridades());
    // Selects the item whose text matches the form's starting priority.
    _prioridad->setCurrentText(_f.prioridad);
    connect(_prioridad, &QComboBox::activated, this, [this](int i) {
        _f.prioridad = _prioridad->itemText(i);
        _prioridad->setCurrentIndex(i);
    });
    return seccionConTarjeta(QStringLiteral("Asignación"),
                             columnaServicio({conEtiqueta(QStringLiteral("Técnico Asignado"), _tecnico),
                                              conEtiqueta(QStringLiteral("Prioridad"), _prioridad)}));
}

QWidget* NuevoServicioScreen::seccionVehiculo() {
    auto* caja = new QWidget;
    // This layout holds either the "no technician" note or the labelled picker. mostrarVehiculo
    // switches between them.
    _cajaVehiculo = new QVBoxLayout(caja);
    _cajaVehiculo->setContentsMargins(0, 0, 0, 0);
    _sinTecnico = etiquetaTexto(QStringLiteral("Seleccione primero un técnico."), fuente(14), QColor(colores::grisTextoOscuro));
    _sinTecnico->setObjectName(QStringLiteral("sinTecnico"));
    _cajaVehiculo->addWidget(_sinTecnico);
    _vehiculo = selectorServicio(QStringLiteral("selectorVehiculo"));
    connect(_vehiculo, &QComboBox::activated, this, [this](int i) {
        const QString placa = _vehiculo->itemData(i).toString();
        // The empty id belongs only to the "Sin vehículo" entry, and choosing it stores no
        // vehicle.
        elegirVehiculo(placa.isEmpty() ? std::nullopt : std::optional<QString>(placa));
    });
    // mostrarVehiculo shows and hides the picker through `_vehiculo->parentWidget()`, which is the
    // labelled wrapper added here.
    _cajaVehiculo->addWidget(conEtiqueta(QStringLiteral("Vehículo"), _vehiculo));
    return seccionConTarjeta(QStringLiteral("Vehículo asignado"), caja);
}

QWidget* NuevoServicioScreen::seccionObservaciones() {
    _observaciones = new QPlainTextEdit;
    _observaciones->setObjectName(QStringLiteral("campoObservaciones"));
    _observaciones->setPlaceholderText(QStringLiteral("Ingrese las observaciones del servicio"));
    _observaciones->setTabChangesFocus(true);
    // Six lines of the field's font plus 16 px of frame and padding.
    _observaciones->setFixedHeight(QFontMetrics(_observaciones->font()).lineSpacing() * 6 + 16);
    // The form copy is updated on every keystroke, so guardar reads the text without asking the
    // widget.
    connect(_observaciones, &QPlainTextEdit::textChanged, this, [this] { _f.observaciones = _observaciones->toPlainText(); });
    return seccionConTarjeta(QStringLiteral("Observaciones"), conEtiqueta(QStringLiteral("Observaciones"), _observaciones));
}

// The type's position in rn::tiposServicio() is its chip's index in `_chips`. An unknown type
// gives nullptr.
QPushButton* NuevoServicioScreen::chipTipo(const QString& tipo) const {
    const qsizetype i = rn::tiposServicio().indexOf(tipo);
    return i < 0 ? nullptr : _chips[static_cast<std::size_t>(i)];
}

QLineEdit* NuevoServicioScreen::campoTipoEquipo(int i) const {
    // Looks up the field by the "tipoEquipoN" name mostrarEquipos gives it. Rows removed there are
    // detached from `_equipos`, so only current rows are found, and a missing row i gives nullptr.
    const auto* campo = _equipos->findChild<AppTextField*>(QStringLiteral("tipoEquipo%1").arg(i));
    return campo ? campo->controller() : nullptr;
}

QLineEdit* NuevoServicioScreen::campoCantidad(int i) const {
    const auto* campo = _equipos->findChild<AppTextField*>(QStringLiteral("cantidadEquipo%1").arg(i));
    return campo ? campo->controller() : nullptr;
}

// ---- the client ----

void NuevoServicioScreen::buscar(const QString& texto) {
    // Without a companies provider the search finds nothing. The matching rules live in
    // rn::buscarEmpresas.
    const std::vector<EmpresaModel> encontradas =
        _empresas ? rn::buscarEmpresas(_empresas->empresas(), texto) : std::vector<EmpresaModel>{};
    _resultados->establecerFilas(encontradas);
    _resultados->setVisible(!encontradas.empty());
}

// Choosing a company clears every choice that depended on the previous one, reloads its locations
// and, when it has one, preselects its first principal location.
void NuevoServicioScreen::elegirEmpresa(const EmpresaModel& empresa) {
    ejecutarAccion(this, [this, empresa] {
        _f.empresa = empresa;
        {
            // Without the blocker, setting the name would run buscar again and reopen the results
            // list.
            const QSignalBlocker bloqueo(_busqueda);
            _busqueda->setText(empresa.nombre);
        }
        _resultados->establecerFilas({});
        _resultados->hide();
        _f.ubicacionPrincipal.reset();
        _f.sede.reset();
        _f.contactoSolicita.reset();
        _f.contactoRecibe.reset();
        const QString empresaId = empresa.id.value_or(QString());
        if (_contactos) _contactos->cargarContactosPorUbicacion(QString());
        if (_ubicaciones) _ubicaciones->cargarUbicaciones(empresaId);
        // ubicaciones() is read straight after cargarUbicaciones returns, with no await in
        // between.
        const std::vector<UbicacionModel> principales =
            _ubicaciones ? rn::ubicacionesDe(_ubicaciones->ubicaciones(), empresaId, TipoUbicacion::empresa)
                         : std::vector<UbicacionModel>{};
        // A company without a principal location leaves the pickers empty and shows an error
        // notice. No contacts are loaded for it.
        if (principales.empty()) {
            mostrarUbicaciones();
            mostrarContactos();
            lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::aviso(yo, rn::mensaje::sinPrincipal, true); }, kEtiqueta);
            return;
        }
        // The first principal found becomes the default, and its contacts are loaded next.
        _f.ubicacionPrincipal = principales.front().id;
        mostrarUbicaciones();
        cargarContactosDeServicio();
    }, kEtiqueta);
}

// A new principal drops the chosen sede and both contacts before the pickers are refilled. The
// contact load then runs inside ejecutarAccion, which reports a failure over this screen.
void NuevoServicioScreen::elegirUbicacionPrincipal(const QString& id) {
    _f.ubicacionPrincipal = id;
    _f.sede.reset();
    limpiarContactos();
    mostrarUbicaciones();
    ejecutarAccion(this, [this] { cargarContactosDeServicio(); }, kEtiqueta);
}

// A new sede keeps the principal but drops both contacts, which belong to the previous service
// location.
void NuevoServicioScreen::elegirSede(const QString& id) {
    _f.sede = id;
    limpiarContactos();
    mostrarUbicaciones();
    ejecutarAccion(this, [this] { cargarContactosDeServicio(); }, kEtiqueta);
}

void NuevoServicioScreen::limpiarContactos() {
    _f.contactoSolicita.reset();
    _f.contactoRecibe.reset();
    mostrarContactos();
}

// With no service location nothing is loaded, and the pickers are refilled empty, because
// mostrarContactos lists no contacts without a location.
void NuevoServicioScreen::cargarContactosDeServicio() {
    const std::optional<QString> ubicacion = _f.ubicacionServicio();
    if (_contactos && ubicacion) _contactos->cargarContactosPorUbicacion(*ubicacion);
    mostrarContactos();
}

// mostrarGuardando also calls this method, so besides filling the pickers it enables the client
// actions according to both the choices and `_guardando`.
void NuevoServicioScreen::mostrarUbicaciones() {
    const QString empresaId = _f.empresa ? _f.empresa->id.value_or(QString()) : QString();
    const std::vector<UbicacionModel> todas = _ubicaciones && _f.empresa ? _ubicaciones->ubicaciones() : std::vector<UbicacionModel>{};
    std::vector<EntradaSelectorServicio> principales, sedes;
    // Every location listed here is dereferenced for its id, so the provider must only hold stored
    // locations that have one.
    for (const UbicacionModel& u : rn::ubicacionesDe(todas, empresaId, TipoUbicacion::empresa)) principales.push_back({*u.id, rn::textoPrincipal(u)});
    for (const UbicacionModel& u : rn::ubicacionesDe(todas, empresaId, TipoUbicacion::sede)) sedes.push_back({*u.id, rn::textoSede(u)});
    llenarSelectorServicio(_principal, principales, _f.ubicacionPrincipal);
    llenarSelectorServicio(_sede, sedes, _f.sede);

    const std::optional<QString> servicio = _f.ubicacionServicio();
    std::optional<UbicacionModel> lugar;
    // The location whose id equals the service location gives the shown address. If several
    // matched, the last one would win.
    for (const UbicacionModel& u : todas) {
        if (servicio && u.id == servicio) lugar = u;
    }
    _direccion->setText(lugar ? rn::direccionServicio(*lugar) : QStringLiteral("Seleccione una sede para visualizar su dirección"));
    _editarPrincipal->setEnabled(_f.ubicacionPrincipal.has_value() && !_guardando);
    // A new sede needs both a company and a principal location. Every action here stays disabled
    // while a save runs.
    _nuevaSede->setEnabled(_f.empresa && _f.ubicacionPrincipal && !_guardando);
    _editarSede->setEnabled(_f.sede.has_value() && !_guardando);
    _nuevoSolicita->setEnabled(servicio.has_value() && !_guardando);
    _nuevoRecibe->setEnabled(servicio.has_value() && !_guardando);
}

// Both contact pickers come from the same loaded contacts, split by contact type for the current
// service location.
void NuevoServicioScreen::mostrarContactos() {
    const std::optional<QString> ubicacion = _f.ubicacionServicio();
    const std::vector<ContactoModel> todos = _contactos && ubicacion ? _contactos->contactos() : std::vector<ContactoModel>{};
    const auto entradas = [&](const QString& tipo) {
        std::vector<EntradaSelectorServicio> lista;
        for (const ContactoModel& c : rn::contactosDe(todos, ubicacion.value_or(QString()), tipo)) {
            // Each contact's id is dereferenced, so only stored contacts may reach this list.
            lista.push_back({*c.id, c.nombre, rn::detalleContacto(c)});
        }
        return lista;
    };
    llenarSelectorServicio(_solicita, entradas(TipoContacto::solicitante), _f.contactoSolicita);
    llenarSelectorServicio(_recibe, entradas(TipoContacto::quienRecibe), _f.contactoRecibe);
}

// ---- the service ----

void NuevoServicioScreen::alternarTipo(const QString& tipo, bool seleccionado) {
    // Removing before appending keeps each type at most once. For example, checking A, then B,
    // then unchecking A leaves [B].
    _f.tipos.removeAll(tipo);
    if (seleccionado) _f.tipos << tipo;
}

void NuevoServicioScreen::agregarEquipo() {
    // The new equipment gets a row at once, because all rows are rebuilt from `_f.equipos`.
    _f.equipos.push_back(rn::nuevoEquipo());
    mostrarEquipos();
}

void NuevoServicioScreen::quitarEquipo(int i) {
    // An index outside the list is ignored.
    if (i < 0 || i >= static_cast<int>(_f.equipos.size())) return;
    _f.equipos.erase(_f.equipos.begin() + i);
    // The rows go on the next pass of the loop: the tap that removes one comes from it.
    QTimer::singleShot(0, this, [this] { mostrarEquipos(); });
}

void NuevoServicioScreen::mostrarEquipos() {
    // Empties the layout before rebuilding one row per entry of `_f.equipos`.
    while (QLayoutItem* item = _filasEquipos->takeAt(0)) {
        if (QWidget* fila = item->widget()) {
            // Out of the form at once (its fields' names are taken again), deleted once the tap
            // that may come from it has been handled.
            fila->hide();
            fila->setParent(nullptr);
            fila->deleteLater();
        }
        // This deletes only the layout item. The row widget itself goes through deleteLater above.
        delete item;
    }
    // Each row captures its index i by value. The guards below cover edits that arrive between a
    // removal in quitarEquipo and the delayed rebuild, when i may be past the end.
    for (int i = 0; i < static_cast<int>(_f.equipos.size()); ++i) {
        const Json& equipo = _f.equipos[static_cast<std::size_t>(i)];
        auto* fila = new QWidget;
        auto* disposicion = new QHBoxLayout(fila);
        disposicion->setContentsMargins(0, 0, 0, 0);
        disposicion->setSpacing(8);
        // The form's own text fields, their label above them.
        auto* tipo = new AppTextField({.label = QStringLiteral("Tipo de equipo"),
                                       .hint = QStringLiteral("Tipo de equipo"),
                                       .onChanged = [this, i](const QString& texto) {
                                           if (i < static_cast<int>(_f.equipos.size())) {
                                               // Stores the type text into the equipment's JSON
                                               // under "tipo".
                                               _f.equipos[static_cast<std::size_t>(i)]["tipo"] = texto.toStdString();
                                           }
                                       }});
        tipo->setObjectName(QStringLiteral("tipoEquipo%1").arg(i));
        tipo->controller()->setText(QString::fromStdString(equipo.value("tipo", std::string())));
        auto* cantidad = new AppTextField({.label = QStringLiteral("Cantidad"),
                                           .hint = QStringLiteral("Cantidad"),
                                           .onChanged = [this, i](const QString& texto) {
                                               // When leerCantidad gives no value, the stored count
                                               // keeps its last valid value.
                                               const std::optional<int> valor = rn::leerCantidad(texto);
                                               if (valor && i < static_cast<int>(_f.equipos.size())) {
                                                   _f.equipos[static_cast<std::size_t>(i)]["cantidad"] = *valor;
                                               }
                                           }});
        cantidad->setObjectName(QStringLiteral("cantidadEquipo%1").arg(i));
        // An equipment without a stored count shows 1.
        cantidad->controller()->setText(QString::number(equipo.value("cantidad", 1)));
        cantidad->setFixedWidth(110);
        auto* quitar = new QPushButton(iconoTenido(icono(Icono::papelera), QColor(colores::rojoError)), QString());
        quitar->setFlat(true);
        quitar->setToolTip(QStringLiteral("Eliminar equipo"));
        quitar->setAccessibleName(QStringLiteral("Eliminar equipo"));
        quitar->setCursor(Qt::PointingHandCursor);
        connect(quitar, &QPushButton::clicked, this, [this, i] { quitarEquipo(i); });
        disposicion->addWidget(tipo, 1);
        disposicion->addWidget(cantidad);
        disposicion->addWidget(quitar, 0, Qt::AlignBottom);
        _filasEquipos->addWidget(fila);
    }
    // The list is hidden while there is no equipment.
    _equipos->setVisible(!_f.equipos.empty());
}

void NuevoServicioScreen::establecerFecha(QDate fecha) {
    // An invalid date keeps the current one and only redraws the row. The constructor relies on
    // this to show the placeholder.
    if (fecha.isValid()) _f.fecha = fecha;
    _filaFecha->setText(_f.fecha ? rn::textoFecha(*_f.fecha) : QStringLiteral("Seleccionar fecha"));
}

void NuevoServicioScreen::establecerHora(QTime hora) {
    // Seconds and milliseconds are dropped. For example, 09:41:37 is stored as 09:41.
    if (hora.isValid()) _f.hora = QTime(hora.hour(), hora.minute());
    // The time is shown in the user's locale short format.
    _filaHora->setText(_f.hora ? QLocale().toString(*_f.hora, QLocale::ShortFormat) : QStringLiteral("Seleccionar hora"));
}

// ---- the technician and his vehicle ----

void NuevoServicioScreen::mostrarTecnicos() {
    std::vector<EntradaSelectorServicio> entradas;
    if (_usuarios) {
        // Only the users the provider offers for services can be picked.
        for (const UserModel& u : _usuarios->usuariosParaServicios()) entradas.push_back({u.id, rn::textoTecnico(u)});
    }
    llenarSelectorServicio(_tecnico, entradas, _f.tecnicoId);
}

// A new technician replaces the vehicle with his first one, or with none when he has no vehicle.
void NuevoServicioScreen::elegirTecnico(const QString& id) {
    _f.tecnicoId = id;
    const std::vector<VehiculoModel> propios =
        _vehiculos ? _vehiculos->obtenerVehiculosDeTecnico(id) : std::vector<VehiculoModel>{};
    _f.vehiculo = propios.empty() ? std::nullopt : std::optional<QString>(propios.front().placa);
    mostrarTecnicos();
    mostrarVehiculo();
}

void NuevoServicioScreen::elegirVehiculo(const std::optional<QString>& placa) {
    _f.vehiculo = placa;
    mostrarVehiculo();
}

// The "Sin vehículo" entry with an empty id always comes first. value_or(QString()) selects it
// whenever no vehicle is stored.
void NuevoServicioScreen::mostrarVehiculo() {
    const bool conTecnico = _f.tecnicoId.has_value();
    _sinTecnico->setVisible(!conTecnico);
    _vehiculo->parentWidget()->setVisible(conTecnico);
    std::vector<EntradaSelectorServicio> entradas = {{QString(), QStringLiteral("Sin vehículo")}};
    if (conTecnico && _vehiculos) {
        for (const VehiculoModel& v : _vehiculos->obtenerVehiculosDeTecnico(*_f.tecnicoId)) entradas.push_back({v.placa, rn::textoVehiculo(v)});
    }
    llenarSelectorServicio(_vehiculo, entradas, _f.vehiculo.value_or(QString()));
}

// ---- the save ----

void NuevoServicioScreen::mostrarGuardando() {
    // The client actions are enabled again or locked together with the save button through
    // mostrarUbicaciones.
    _guardar->establecerCargando(_guardando);
    _guardar->setEnabled(!_guardando);
    mostrarUbicaciones();
}

void NuevoServicioScreen::guardar() {
    // A save already under way ignores further presses.
    if (_guardando) return;
    ejecutarAccion(this, [this] {
        // The technician is looked up again: one who left the users for services since he was
        // chosen is no longer a choice.
        std::optional<UserModel> tecnico;
        // If the chosen technician is gone, he and his vehicle are cleared and the pickers are
        // refilled. tecnico stays empty, so the check below handles the missing technician.
        if (_f.tecnicoId && _usuarios) {
            for (const UserModel& u : _usuarios->usuariosParaServicios()) {
                if (u.id == *_f.tecnicoId) tecnico = u;
            }
            if (!tecnico) {
                _f.tecnicoId.reset();
                _f.vehiculo.reset();
                mostrarTecnicos();
                mostrarVehiculo();
            }
        }
        const std::optional<UserModel> actual = _usuarios ? _usuarios->usuarioActual() : std::nullopt;
        // Everything after this line dereferences the solicitante, the receiver, the current user
        // and the technician. It relies on primerFallo returning a message whenever one of them is
        // missing.
        if (const std::optional<QString> fallo = rn::primerFallo(_f, tecnico, actual)) {
            lanzarAccion(this, [texto = *fallo](Flujos::Yo yo) { return Flujos::aviso(yo, texto, false); }, kEtiqueta);
            return;
        }
        diagnostico::escribir(diagnostico::categoria::agenda(), QStringLiteral("SOLICITANTE: "), *_f.contactoSolicita);
        diagnostico::escribir(diagnostico::categoria::agenda(), QStringLiteral("QUIEN RECIBE: "), *_f.contactoRecibe);
        // The new service gets a fresh record id, and the current user is passed with it.
        ServicioTecnicoModel servicio = rn::construirServicio(_f, nuevoIdRegistro(), *actual);
        // The flag is set before the flow starts, so a second press is ignored and the client
        // actions are locked during the save.
        _guardando = true;
        mostrarGuardando();
        lanzarAccion(this, [servicio, nombre = tecnico->nombre](Flujos::Yo yo) { return Flujos::guardar(yo, servicio, nombre); },
                     kEtiqueta);
    }, kEtiqueta);
}

// Only the first paint starts the companies load. `_pintada` keeps later paints from starting it
// again.
void NuevoServicioScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the companies of the local table, not awaited.
    QTimer::singleShot(0, this, [this] {
        if (_empresas) ejecutarAccion(this, [this] { _empresas->cargarEmpresas(); }, kEtiqueta);
    });
}

// ---- flows ----

QCoro::Task<> NuevoServicioScreen::Flujos::aviso(Yo yo, QString texto, bool error) {
    // Errors use the error message, and everything else a warning dialog titled "Atención". Both
    // are awaited until they close.
    auto dialogo = error ? mostrarMensaje(&yo.objeto(), texto, {.error = true})
                         : mostrarDialogoMensaje(&yo.objeto(), texto, TipoMensajeKorvan::advertencia, QStringLiteral("Atención"));
    co_await mostrada(yo, std::move(dialogo));
}

QCoro::Task<> NuevoServicioScreen::Flujos::ubicacion(Yo yo, QString tipo, std::optional<UbicacionModel> editar) {
    // Without a company or a locations provider no dialog opens.
    if (!yo->_f.empresa || !yo->_ubicaciones) co_return;
    const QString empresaId = yo->_f.empresa->id.value_or(QString());
    auto dialogo = NuevaUbicacionDialog::ejecutar(&yo.objeto(), *yo->_ubicaciones, empresaId, tipo, editar);
    const std::optional<QString> id = co_await mostrada(yo, std::move(dialogo));
    // An empty or missing id means nothing was saved. The provider is checked again because the
    // dialog may have stayed open for some time.
    if (!id || id->isEmpty() || !yo->_ubicaciones) co_return;
    // The locations are reloaded before the new id is stored, so the picker can find and select
    // it.
    yo->_ubicaciones->cargarUbicaciones(empresaId);
    if (tipo == TipoUbicacion::sede) {
        yo->_f.sede = *id;
    } else {
        yo->_f.ubicacionPrincipal = *id;
    }
    // A changed location drops both contacts, and the contacts of the resulting service location
    // are loaded again.
    yo->_f.contactoSolicita.reset();
    yo->_f.contactoRecibe.reset();
    yo->mostrarUbicaciones();
    yo->cargarContactosDeServicio();
}

QCoro::Task<> NuevoServicioScreen::Flujos::contacto(Yo yo, QString tipo) {
    const std::optional<QString> ubicacion = yo->_f.ubicacionServicio();
    // A contact can only be created for a service location.
    if (!ubicacion || !yo->_contactos) co_return;
    auto dialogo = NuevoContactoDialog::ejecutar(&yo.objeto(), *yo->_contactos, *ubicacion, tipo);
    const bool guardado = co_await mostrada(yo, std::move(dialogo));
    if (!guardado || !yo->_contactos) co_return;
    // After a saved contact, that location's contacts are reloaded and the pickers are refilled.
    yo->_contactos->cargarContactosPorUbicacion(*ubicacion);
    yo->mostrarContactos();
}

QCoro::Task<> NuevoServicioScreen::Flujos::empresaNueva(Yo yo) {
    // The client dialog gets the client context built from this screen's context.
    auto dialogo = NuevoClienteDialog::ejecutar(&yo.objeto(), yo->_contexto.clientes());
    co_await mostrada(yo, std::move(dialogo));
}

QCoro::Task<> NuevoServicioScreen::Flujos::fecha(Yo yo) {
    const FechaHora ahora = FechaHora::ahora().aLocal();
    const QDate hoy(ahora.anio(), ahora.mes(), ahora.dia());
    // The calendar opens on the chosen date or today, and only days from today to rn::kUltimoDia
    // can be picked.
    auto selector = elegirFecha(&yo.objeto(), yo->_f.fecha.value_or(hoy), hoy, rn::kUltimoDia, QStringLiteral("Fecha del servicio"));
    const std::optional<QDate> elegida = co_await mostrada(yo, std::move(selector));
    if (elegida) yo->establecerFecha(*elegida);
}

QCoro::Task<> NuevoServicioScreen::Flujos::hora(Yo yo) {
    const FechaHora ahora = FechaHora::ahora().aLocal();
    // The clock opens on the chosen time, or on the current local hour and minute.
    auto selector = elegirHora(&yo.objeto(), yo->_f.hora.value_or(QTime(ahora.hora(), ahora.minuto())), QStringLiteral("Hora del servicio"));
    const std::optional<QTime> elegida = co_await mostrada(yo, std::move(selector));
    if (elegida) yo->establecerHora(*elegida);
}

// Saves in two steps. Only a failure of the first step unlocks the form, since in the second step
// the service is already stored.
QCoro::Task<> NuevoServicioScreen::Flujos::guardar(Yo yo, ServicioTecnicoModel servicio, QString nombreTecnico) {
    // Held as a QPointer, so a provider destroyed while the save is awaited reads as null.
    const QPointer<ServicioTecnicoProvider> servicios = yo->_servicios;
    std::optional<ServicioTecnicoModel> guardado;
    std::exception_ptr error;
    try {
        if (!servicios) throw ErrorEstado(QStringLiteral("No hay servicios técnicos disponibles."));
        auto agregar = servicios->agregarServicio(servicio, nombreTecnico);
        guardado = co_await mostrada(yo, std::move(agregar));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        // The error is kept and handled after the try block, because C++ does not allow co_await
        // inside a catch handler.
        error = std::current_exception();
    }
    if (error) {
        // Nothing was stored: the form can be saved again.
        yo->_guardando = false;
        yo->mostrarGuardando();
        auto mensaje = mostrarMensaje(&yo.objeto(), QStringLiteral("No fue posible completar la operación: ") + textoParaUsuario(error),
                                      {.error = true});
        co_await mostrada(yo, std::move(mensaje));
        co_return;
    }
    // Stored: the button stays disabled whatever follows.
    try {
        if (!servicios) throw ErrorEstado(QStringLiteral("No hay servicios técnicos disponibles."));
        // The stored service, as the provider returned it, is the one selected.
        servicios->seleccionarServicio(*guardado);
        exigirMostrada(yo);
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        auto mensaje = mostrarMensaje(&yo.objeto(), QStringLiteral("No fue posible completar la operación: ") + textoParaUsuario(error),
                                      {.error = true});
        co_await mostrada(yo, std::move(mensaje));
        co_return;
    }
    // On success `_guardando` stays true, so the same form cannot be saved twice.
    auto confirmacion = mostrarDialogoMensaje(&yo.objeto(), QStringLiteral("El servicio ha sido programado correctamente."),
                                              TipoMensajeKorvan::exito, QStringLiteral("¡Programación guardada!"), true);
    co_await std::move(confirmacion);
}

}  // namespace korvan
