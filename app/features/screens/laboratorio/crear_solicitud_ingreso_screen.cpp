/*
 * The form that starts an admission request: the client company is chosen by search, then its
 * location, billing and report data, the admission type and the item count. Every field change and
 * choice starts a delayed write of a header draft keyed by the signed-in user. After the first
 * paint that draft is restored, with `_restaurando` keeping the restoring changes from scheduling
 * writes. "Continuar" checks the user and the count, writes the draft at once and pushes the items
 * screen with the built request. When that screen reports the request saved, this form takes a
 * fresh request id. Both buttons' flows run as coroutines through `lanzarAccion`.
 */
#include "screens/laboratorio/crear_solicitud_ingreso_screen.h"

#include "navegador.h"
#include "providers/empresa_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "repositories/borrador_ingreso_equipo_repository.h"
#include "screens/clientes/dialogos/nuevo_cliente_dialog.h"
#include "screens/laboratorio/campos_ingreso.h"
#include "screens/laboratorio/detalle_equipo_servicio_screen.h"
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

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

namespace rgi = reglas_ingreso;
using Campo = CrearSolicitudIngresoScreen::Campo;

// The coroutine bodies of the two buttons, reaching the screen through the `Yo` handle (`->` for
// members, `objeto()` for the widget).
struct CrearSolicitudIngresoScreen::Flujos {
    using Yo = Dueno<CrearSolicitudIngresoScreen>;
    static QCoro::Task<> registrar(Yo yo);
    static QCoro::Task<> continuar(Yo yo);
};

namespace {

// A section of the form: its title, then what the caller adds to the returned column.
QVBoxLayout* nuevaSeccion(QWidget*& seccion, const QString& titulo) {
    // The section widget is handed back through the reference, and the column is returned. Zero
    // margins keep every section aligned on the form's column.
    seccion = new QWidget;
    auto* columna = new QVBoxLayout(seccion);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(10);
    columna->addWidget(new TituloSeccion(titulo));
    return columna;
}

// Prefix of this screen's diagnostics and of its flows' failures.
const QString kEtiquetaSolicitud = QStringLiteral("SOLICITUD DE INGRESO: ");
constexpr int kAnchoFormulario = 760;
constexpr int kAltoMaximoCoincidencias = 250;
// The two line heights add up to the match card's height (42); `pintarCoincidencia` draws its
// lines with the same values, so they fill the card.
constexpr int kAltoNombreCoincidencia = 22;
constexpr int kAltoLineaCoincidencia = 20;

// A building icon in a 36-pixel badge, then the company name and a "NIT: " line.
void pintarCoincidencia(QPainter& p, const QRect& caja, const EmpresaModel& e, const EstadoPintura&) {
    static const QIcon edificio = icono(Icono::edificio);
    pintarInsigniaConLineas(p, caja, 36, QColor(0xE8EDF3), QColor(colores::azulOscuro), edificio, {},
                            {{e.nombre, fuente(15, QFont::DemiBold), QColor(colores::textoPrincipal), kAltoNombreCoincidencia},
                             {QStringLiteral("NIT: ") + e.nit, fuente(13), QColor(colores::grisTextoOscuro), kAltoLineaCoincidencia}});
}

// The header's text a field holds; none for the count, which the header keeps as a number.
QString rgi::CabeceraSolicitud::*miembroDeCampo(Campo campo) {
    // One table serves both ways: `cabecera` reads each field into its member and
    // `restaurarBorradorInicial` writes each member back. A field added to `Campo` and to this
    // switch is therefore saved and restored alike.
    switch (campo) {
        case Campo::empresa: return &rgi::CabeceraSolicitud::empresa;
        case Campo::cantidad: return nullptr;
        case Campo::nit: return &rgi::CabeceraSolicitud::nit;
        case Campo::centroCostos: return &rgi::CabeceraSolicitud::centroCostos;
        case Campo::correoFacturacion: return &rgi::CabeceraSolicitud::correoFacturacion;
        case Campo::observacionesFacturacion: return &rgi::CabeceraSolicitud::observacionesFacturacion;
        case Campo::aNombreDe: return &rgi::CabeceraSolicitud::aNombreDe;
        case Campo::direccionInforme: return &rgi::CabeceraSolicitud::direccionInforme;
        case Campo::telefonoInforme: return &rgi::CabeceraSolicitud::telefonoInforme;
        case Campo::ciudadInforme: return &rgi::CabeceraSolicitud::ciudadInforme;
        case Campo::correoInforme: return &rgi::CabeceraSolicitud::correoInforme;
    }
    // Reached only for a value outside the enumeration.
    return nullptr;
}

// The location's name when it has a non-empty one, else its address.
QString etiquetaSede(const UbicacionModel& u) {
    const QString nombre = u.nombre.value_or(QString());
    return nombre.isEmpty() ? u.direccion : nombre;
}

}  // namespace

// --- OpcionTipoIngreso ---

OpcionTipoIngreso::OpcionTipoIngreso(const QString& titulo, const QString& subtitulo, QWidget* padre)
    : QAbstractButton(padre), _subtitulo(subtitulo) {
    setText(titulo);
    setAccessibleName(titulo);
    setAccessibleDescription(subtitulo);
    setCheckable(true);
    // Auto-exclusive: checking one option unchecks its sibling options that share its parent, so
    // the two type cards behave as radio buttons.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The height stays 64 at both hints, while the width prefers 220 and shrinks to 140.
QSize OpcionTipoIngreso::sizeHint() const { return {220, 64}; }
QSize OpcionTipoIngreso::minimumSizeHint() const { return {140, 64}; }

void OpcionTipoIngreso::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor acento(colores::naranjaPrimario);
    const QRectF caja = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Checked: a 2-pixel accent border over a faint accent fill; otherwise a 1-pixel grey border
    // on white.
    p.setPen(QPen(isChecked() ? acento : QColor(0xDADADA), isChecked() ? 2 : 1));
    p.setBrush(isChecked() ? conOpacidad(acento, 0.08) : QColor(Qt::white));
    p.drawRoundedRect(caja, 10, 10);
    // The focus ring is dotted and inset 3 pixels inside the border.
    if (hasFocus()) {
        p.setPen(QPen(acento, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(caja.adjusted(3, 3, -3, -3), 8, 8);
    }
    // The radio mark is an 18-pixel circle 14 pixels from the left, centred vertically; when
    // checked, a dot inset 4 pixels fills it.
    const QRectF marca(14, height() / 2.0 - 9, 18, 18);
    p.setPen(QPen(isChecked() ? acento : QColor(colores::grisTexto), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(marca);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(acento);
        p.drawEllipse(marca.adjusted(4, 4, -4, -4));
    }
    // Text starts right of the mark: the title at y 10 (24 high) and the subtitle at y 34 (20
    // high), with 10 pixels kept on the right.
    const int x = 44;
    const int ancho = width() - x - 10;
    pintarLinea(p, QRect(x, 10, ancho, 24), text(), fuente(15, QFont::Bold), QColor(colores::textoPrincipal));
    pintarLinea(p, QRect(x, 34, ancho, 20), _subtitulo, fuente(13), QColor(colores::grisTextoOscuro));
}

// --- CrearSolicitudIngresoScreen ---

CrearSolicitudIngresoScreen::CrearSolicitudIngresoScreen(ContextoIngreso contexto, FuenteTemporizadores& temporizadores,
                                                         QWidget* padre)
    : QWidget(padre),
      _contexto(contexto),
      _temporizadores(temporizadores),
      _solicitudId(QString::number(reloj::microsegundosUnicos())),
      _tipo(rgi::kIndividual) {
    setObjectName(QStringLiteral("crearSolicitudIngresoScreen"));
    aplicarFondoPantalla(this);
    // A failed write is not shown: the form goes on and the next change writes the draft again.
    _temporizadorBorrador = _temporizadores.crear(false, [yo = QPointer(this)] {
        if (yo) yo->guardarBorradorInicial();
    });
    // The widgets must exist before the connections, whose slots touch them. The three calls after
    // them fill the matches, the locations and the header from what the holders already hold.
    construir();
    connect(&_contexto.clientes.usuarios, &UserProvider::cambiado, this, &CrearSolicitudIngresoScreen::refrescar);
    connect(&_contexto.clientes.empresas, &EmpresaProvider::cambiado, this, &CrearSolicitudIngresoScreen::mostrarEmpresas);
    connect(&_contexto.clientes.ubicaciones, &UbicacionProvider::cambiado, this, &CrearSolicitudIngresoScreen::mostrarSedes);
    mostrarEmpresas();
    mostrarSedes();
    refrescar();
}

// Closing drops a pending draft write: a change of the last 500 ms is not kept.
CrearSolicitudIngresoScreen::~CrearSolicitudIngresoScreen() { _temporizadorBorrador.reset(); }

void CrearSolicitudIngresoScreen::construir() {
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(new BarraTitulo(QStringLiteral("Crear solicitud de ingreso")));
    auto* cuerpo = new QWidget;
    raiz->addWidget(cuerpo, 1);
    auto* columna = new QVBoxLayout(columnaCentrada(cuerpo, kAnchoFormulario, Qt::AlignTop));
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(12);
    columna->addWidget(seccionSolicitud());
    columna->addWidget(seccionCliente());
    columna->addWidget(seccionFacturacion());
    columna->addWidget(seccionInforme());
    columna->addWidget(seccionTipo());
    // Enabled only while a company is selected (see `refrescar`).
    _continuar = new QPushButton(QStringLiteral("Continuar con los equipos"));
    _continuar->setObjectName(QStringLiteral("botonContinuar"));
    _continuar->setCursor(Qt::PointingHandCursor);
    connect(_continuar, &QPushButton::clicked, this, &CrearSolicitudIngresoScreen::continuar);
    columna->addSpacing(8);
    columna->addWidget(_continuar);
    columna->addStretch(1);

    // Each index of `_campos` is a `Campo`, so this loop runs after every section has filled its
    // slot. Every text change, typed or set through `ponerTexto`, schedules a draft write. The
    // count field's initial "1" was set before this connection, so building the form writes
    // nothing.
    for (std::size_t i = 0; i < kCampos; ++i) {
        alCambiarTexto(_campos[i], this, [this, i] { alCambiarCampo(static_cast<Campo>(i)); });
    }
}

QWidget* CrearSolicitudIngresoScreen::seccionSolicitud() {
    QWidget* seccion = nullptr;
    QVBoxLayout* columna = nuevaSeccion(seccion, QStringLiteral("Información de la solicitud"));
    auto* fila = new QHBoxLayout;
    fila->setSpacing(12);
    _fecha = new QLabel;
    _solicitadoPor = new QLabel;
    // Plain text, so a user's name is never read as markup; `refrescar` fills both labels.
    for (QLabel* l : {_fecha, _solicitadoPor}) {
        l->setObjectName(l == _fecha ? QStringLiteral("fechaSolicitud") : QStringLiteral("solicitadoPor"));
        l->setFont(fuente(15));
        l->setTextFormat(Qt::PlainText);
        l->setMinimumHeight(40);
        l->setStyleSheet(QStringLiteral("QLabel { background: #EEEEEE; border: 1px solid #DADADA; border-radius: 4px; padding: 0 12px; }"));
    }
    fila->addWidget(conEtiqueta(QStringLiteral("Fecha de solicitud"), _fecha), 1);
    fila->addWidget(conEtiqueta(QStringLiteral("Solicitado por"), _solicitadoPor), 1);
    columna->addLayout(fila);
    return seccion;
}

QWidget* CrearSolicitudIngresoScreen::seccionCliente() {
    QWidget* seccion = nullptr;
    QVBoxLayout* columna = nuevaSeccion(seccion, QStringLiteral("Información del cliente"));

    auto* busqueda = nuevoCampoLinea(QStringLiteral("Nombre de empresa o NIT"));
    busqueda->setObjectName(QStringLiteral("busquedaEmpresa"));
    busqueda->addAction(iconoTenido(icono(Icono::buscar), QColor(colores::grisTexto)), QLineEdit::LeadingPosition);
    // Hidden until a company is chosen; `refrescar` shows it.
    _limpiar = busqueda->addAction(iconoLimpiar(), QLineEdit::TrailingPosition);
    _limpiar->setToolTip(QStringLiteral("Limpiar empresa"));
    _limpiar->setText(QStringLiteral("Limpiar empresa"));
    _limpiar->setVisible(false);
    connect(_limpiar, &QAction::triggered, this, &CrearSolicitudIngresoScreen::limpiarEmpresa);
    _campos[static_cast<std::size_t>(Campo::empresa)] = busqueda;
    // `textEdited` fires only on the user's typing, not on `ponerTexto`. Writing the chosen
    // company's name into the field therefore leaves the search and the match list alone.
    connect(busqueda, &QLineEdit::textEdited, this, [this](const QString& texto) {
        _busqueda = rgi::textoBusqueda(texto);
        mostrarCoincidencias();
    });
    columna->addWidget(conEtiqueta(QStringLiteral("Buscar empresa"), busqueda));

    ListaEmpresas::Propiedades p;
    p.columnas = {{.titulo = QStringLiteral("Empresa"), .texto = [](const EmpresaModel& e) { return e.nombre; }},
                  {.titulo = QStringLiteral("NIT"), .texto = [](const EmpresaModel& e) { return e.nit; }}};
    p.clave = [](const EmpresaModel& e) { return e.id.value_or(QString()); };
    p.alTocar = [this](const EmpresaModel& e) { seleccionarEmpresa(e); };
    p.tarjeta = {.alto = kAltoNombreCoincidencia + kAltoLineaCoincidencia, .pintar = &pintarCoincidencia};
    // Always the cards: the matches are a narrow list under the field.
    p.anchoMinimo = 1.0e9;
    _coincidencias = new ListaEmpresas(std::move(p));
    _coincidencias->setObjectName(QStringLiteral("coincidenciasEmpresa"));
    // The criterion reads `_busqueda` each time the list is filtered again, so the latest typed
    // text is used.
    _coincidencias->establecerCriterio([this](const EmpresaModel& e) { return rgi::coincideEmpresa(e, _busqueda); });
    _coincidencias->hide();
    columna->addWidget(_coincidencias);

    _registrar = new QPushButton(iconoTenido(icono(Icono::personaMas), QColor(colores::azulOscuro)),
                                 QStringLiteral("Registrar nueva empresa"));
    _registrar->setObjectName(QStringLiteral("botonRegistrarEmpresa"));
    _registrar->setFlat(true);
    _registrar->setCursor(Qt::PointingHandCursor);
    _registrar->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #011930; border-radius: 8px; color: #011930; "
                                             "min-height: 44px; font-weight: 600; }"));
    connect(_registrar, &QPushButton::clicked, this, &CrearSolicitudIngresoScreen::registrarEmpresa);
    columna->addWidget(_registrar);

    auto* nit = nuevoCampoLinea({});
    // The NIT comes from the chosen company and is shown only while one is selected.
    nit->setReadOnly(true);
    // Read-only: grey, the same outline with the focus or without it, the text where the house field
    // puts it.
    nit->setStyleSheet(
        QStringLiteral("QLineEdit { background: #EEEEEE; border: 1px solid #DADADA; border-radius: 4px; padding: 10px 12px; }"));
    _campos[static_cast<std::size_t>(Campo::nit)] = nit;
    _nit = conEtiqueta(QStringLiteral("NIT"), nit);
    _nit->hide();
    columna->addWidget(_nit);

    _sede = new QComboBox;
    _sede->setObjectName(QStringLiteral("selectorSede"));
    _sede->setMinimumHeight(44);
    _sede->setPlaceholderText(QStringLiteral("Seleccione una sede"));
    // `activated` fires only on the user's choice, not on the index set by `mostrarSede`.
    connect(_sede, &QComboBox::activated, this, &CrearSolicitudIngresoScreen::elegirSede);
    columna->addWidget(conEtiqueta(QStringLiteral("Sede"), _sede));

    auto* caja = new Tarjeta(10, sombraDeElevacion(1), 14);
    caja->setObjectName(QStringLiteral("informacionSede"));
    auto* cajaColumna = static_cast<QVBoxLayout*>(caja->layout());
    cajaColumna->setSpacing(6);
    cajaColumna->addWidget(etiquetaTexto(QStringLiteral("Información de la sede"), fuente(15, QFont::Bold), QColor(colores::azulOscuro)));
    _lineasSede = etiquetaTexto({}, fuente(14), QColor(colores::textoPrincipal));
    _lineasSede->setObjectName(QStringLiteral("lineasSede"));
    _lineasSede->setWordWrap(true);
    cajaColumna->addWidget(_lineasSede);
    _informacionSede = caja;
    _informacionSede->hide();
    columna->addWidget(_informacionSede);
    return seccion;
}

QWidget* CrearSolicitudIngresoScreen::seccionFacturacion() {
    QWidget* seccion = nullptr;
    QVBoxLayout* columna = nuevaSeccion(seccion, QStringLiteral("Datos de facturación"));
    // The lambda captures `columna` by reference and is used only within this function.
    const auto agregar = [&](Campo campo, const QString& etiqueta, QWidget* control) {
        _campos[static_cast<std::size_t>(campo)] = control;
        columna->addWidget(conEtiqueta(etiqueta, control));
    };
    agregar(Campo::centroCostos, QStringLiteral("Centro de costos"), nuevoCampoLinea({}));
    agregar(Campo::correoFacturacion, QStringLiteral("Correo de facturación"), nuevoCampoLinea({}, Qt::ImhEmailCharactersOnly));
    agregar(Campo::observacionesFacturacion, QStringLiteral("Observaciones para la facturación"), nuevoCampoLineas({}, 3));
    return seccion;
}

QWidget* CrearSolicitudIngresoScreen::seccionInforme() {
    QWidget* seccion = nullptr;
    QVBoxLayout* columna = nuevaSeccion(seccion, QStringLiteral("Datos para emitir el informe"));
    auto* nota = etiquetaTexto(QStringLiteral("Información que aparecerá en el informe de servicio técnico."), fuente(14),
                               QColor(colores::grisTextoOscuro));
    nota->setWordWrap(true);
    columna->addWidget(nota);
    // These report fields are also filled by `cargarDatosInformeDesdeEmpresaYSede` when a location
    // is chosen.
    const auto campo = [&](Campo c, const QString& hint, Qt::InputMethodHints teclado = Qt::ImhNone) {
        auto* control = nuevoCampoLinea(hint, teclado);
        _campos[static_cast<std::size_t>(c)] = control;
        return control;
    };
    columna->addWidget(conEtiqueta(QStringLiteral("A nombre de"),
                                   campo(Campo::aNombreDe, QStringLiteral("Persona o empresa a nombre de quien se emite el informe"))));
    columna->addWidget(conEtiqueta(QStringLiteral("Dirección"), campo(Campo::direccionInforme, {})));
    auto* fila = new QHBoxLayout;
    fila->setSpacing(12);
    fila->addWidget(conEtiqueta(QStringLiteral("Teléfono"), campo(Campo::telefonoInforme, {}, Qt::ImhDialableCharactersOnly)), 1);
    fila->addWidget(conEtiqueta(QStringLiteral("Ciudad"), campo(Campo::ciudadInforme, {})), 1);
    columna->addLayout(fila);
    columna->addWidget(conEtiqueta(QStringLiteral("Correo"), campo(Campo::correoInforme, {}, Qt::ImhEmailCharactersOnly)));
    return seccion;
}

QWidget* CrearSolicitudIngresoScreen::seccionTipo() {
    QWidget* seccion = nullptr;
    QVBoxLayout* columna = nuevaSeccion(seccion, QStringLiteral("Datos de la solicitud"));

    auto* tipo = new Tarjeta(12, sombraDeElevacion(1), 16);
    auto* tipoColumna = static_cast<QVBoxLayout*>(tipo->layout());
    tipoColumna->setSpacing(10);
    tipoColumna->addWidget(etiquetaTexto(QStringLiteral("Tipo de ingreso"), fuente(15, QFont::Bold), QColor(colores::azulOscuro)));
    auto* opciones = new QHBoxLayout;
    opciones->setSpacing(12);
    _individual = new OpcionTipoIngreso(QStringLiteral("Individual"), QStringLiteral("De 1 a 4 equipos"));
    _masiva = new OpcionTipoIngreso(QStringLiteral("Masiva"), QStringLiteral("5 o más equipos"));
    _individual->setObjectName(QStringLiteral("tipoIndividual"));
    _masiva->setObjectName(QStringLiteral("tipoMasiva"));
    connect(_individual, &QAbstractButton::clicked, this, [this] { elegirTipo(rgi::kIndividual); });
    connect(_masiva, &QAbstractButton::clicked, this, [this] { elegirTipo(rgi::kMasiva); });
    opciones->addWidget(_individual, 1);
    opciones->addWidget(_masiva, 1);
    tipoColumna->addLayout(opciones);
    columna->addWidget(tipo);

    auto* cantidad = new Tarjeta(12, sombraDeElevacion(1), 16);
    auto* cantidadColumna = static_cast<QVBoxLayout*>(cantidad->layout());
    cantidadColumna->setSpacing(10);
    cantidadColumna->addWidget(etiquetaTexto(QStringLiteral("Cantidad de equipos"), fuente(15, QFont::Bold), QColor(colores::azulOscuro)));
    auto* fila = new QHBoxLayout;
    fila->setSpacing(8);
    const auto boton = [](const QString& texto, const QString& ayuda) {
        auto* b = new QToolButton;
        b->setText(texto);
        b->setToolTip(ayuda);
        b->setAccessibleName(ayuda);
        b->setFont(fuente(20, QFont::Bold));
        b->setFixedSize(44, 44);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    _menos = boton(QStringLiteral("−"), QStringLiteral("Menos equipos"));
    _mas = boton(QStringLiteral("+"), QStringLiteral("Más equipos"));
    auto* campoCantidad = nuevoCampoLinea({}, Qt::ImhDigitsOnly);
    campoCantidad->setObjectName(QStringLiteral("campoCantidad"));
    campoCantidad->setAlignment(Qt::AlignCenter);
    campoCantidad->setFixedWidth(90);
    campoCantidad->setText(QStringLiteral("1"));
    _campos[static_cast<std::size_t>(Campo::cantidad)] = campoCantidad;
    connect(campoCantidad, &QLineEdit::textEdited, this, [this](const QString& texto) {
        // While the user types, the field is not rewritten, so typing is not interrupted; only the
        // minus button follows the parsed count.
        _cantidad = rgi::cantidadTecleada(_tipo, _cantidad, texto);
        _menos->setEnabled(rgi::menosHabilitado(_tipo, _cantidad));
    });
    connect(_menos, &QToolButton::clicked, this, [this] {
        // The buttons rewrite the field through `mostrarCantidad`. That `setText` emits
        // `textChanged` (a draft write) but not `textEdited`, so the typing handler does not run
        // again.
        _cantidad = rgi::cantidadTrasMenos(_tipo, _cantidad);
        mostrarCantidad();
    });
    connect(_mas, &QToolButton::clicked, this, [this] {
        _cantidad = rgi::cantidadTrasMas(_tipo, _cantidad);
        mostrarCantidad();
    });
    fila->addWidget(_menos);
    fila->addWidget(campoCantidad);
    fila->addWidget(_mas);
    fila->addStretch(1);
    cantidadColumna->addLayout(fila);
    _notaCantidad = etiquetaTexto({}, fuente(13), QColor(colores::grisTextoOscuro));
    _notaCantidad->setObjectName(QStringLiteral("notaCantidad"));
    cantidadColumna->addWidget(_notaCantidad);
    columna->addWidget(cantidad);
    return seccion;
}

QString CrearSolicitudIngresoScreen::texto(Campo campo) const { return textoDeCampo(this->campo(campo)); }

// The number of companies the current search lets through.
int CrearSolicitudIngresoScreen::numeroCoincidencias() const { return _coincidencias->filasMostradas()->rowCount(); }

// Null for any type other than the two known ones.
OpcionTipoIngreso* CrearSolicitudIngresoScreen::opcionTipo(const QString& tipo) const {
    if (tipo == rgi::kIndividual) return _individual;
    if (tipo == rgi::kMasiva) return _masiva;
    return nullptr;
}

void CrearSolicitudIngresoScreen::ponerTexto(Campo campo, const QString& texto) { ponerTextoDeCampo(this->campo(campo), texto); }

// Any field's change only schedules the draft write.
void CrearSolicitudIngresoScreen::alCambiarCampo(Campo) { programarGuardadoBorrador(); }

void CrearSolicitudIngresoScreen::refrescar() {
    _fecha->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    const std::optional<UserModel>& usuario = _contexto.clientes.usuarios.usuarioActual();
    _solicitadoPor->setText(usuario ? usuario->nombre : QStringLiteral("Usuario no disponible"));
    // The clear action, the NIT, the location selector and "Continuar" all follow whether a
    // company is selected.
    _limpiar->setVisible(_empresa.has_value());
    _nit->setVisible(_empresa.has_value());
    _sede->setEnabled(_empresa.has_value());
    _continuar->setEnabled(_empresa.has_value());
    _individual->setChecked(_tipo == rgi::kIndividual);
    _masiva->setChecked(_tipo == rgi::kMasiva);
    if (_tipo != rgi::kIndividual && _tipo != rgi::kMasiva) {
        // A type restored as it was stored, neither of the two: no choice is marked.
        for (OpcionTipoIngreso* o : {_individual, _masiva}) {
            // An auto-exclusive button that is the checked one cannot be unchecked, so exclusivity
            // is turned off around `setChecked(false)` and then restored.
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
    }
    // Any type other than the individual one shows the mass note.
    _notaCantidad->setText(_tipo == rgi::kIndividual ? QStringLiteral("Solicitud individual: 1 a 4 equipos.")
                                                     : QStringLiteral("Solicitud masiva: 5 o más equipos."));
    _menos->setEnabled(rgi::menosHabilitado(_tipo, _cantidad));
    mostrarSede();
    mostrarCoincidencias();
}

void CrearSolicitudIngresoScreen::mostrarEmpresas() {
    // Called whenever the company holder changes: the list gets every company and is filtered
    // again by the current search.
    _coincidencias->establecerFilas(_contexto.clientes.empresas.empresas());
    mostrarCoincidencias();
}

void CrearSolicitudIngresoScreen::mostrarCoincidencias() {
    mostrarFilasFiltradas(_coincidencias, kAltoMaximoCoincidencias);
}

void CrearSolicitudIngresoScreen::mostrarSedes() {
    // Rebuilding changes the current index; the blocker keeps the combo's listeners from hearing
    // it. Each item carries its location id, which `mostrarSede` looks up.
    const QSignalBlocker bloqueo(_sede);
    _sede->clear();
    for (const UbicacionModel& u : _contexto.clientes.ubicaciones.ubicaciones()) _sede->addItem(etiquetaSede(u), u.id.value_or(QString()));
    mostrarSede();
}

void CrearSolicitudIngresoScreen::mostrarSede() {
    {
        const QSignalBlocker bloqueo(_sede);
        // `findData` gives -1 when the chosen location is not among the items, and -1 shows the
        // placeholder.
        _sede->setCurrentIndex(_ubicacion ? _sede->findData(_ubicacion->id.value_or(QString())) : -1);
    }
    if (!_ubicacion) {
        _informacionSede->hide();
        return;
    }
    const UbicacionModel& u = *_ubicacion;
    QStringList lineas{QStringLiteral("Dirección: ") + u.direccion, QStringLiteral("Ciudad: ") + u.ciudad,
                       QStringLiteral("Departamento: ") + u.departamento};
    // The phone and email lines are added only when present and non-empty. A location with an
    // address, city, department and phone shows four lines joined by newlines.
    if (!u.telefono.value_or(QString()).isEmpty()) lineas << QStringLiteral("Teléfono: ") + *u.telefono;
    if (!u.correo.value_or(QString()).isEmpty()) lineas << QStringLiteral("Correo: ") + *u.correo;
    _lineasSede->setText(lineas.join(u'\n'));
    _informacionSede->show();
}

void CrearSolicitudIngresoScreen::mostrarCantidad() {
    auto* campo = static_cast<QLineEdit*>(this->campo(Campo::cantidad));
    // Setting the text emits `textChanged`, which schedules a draft write through the field's
    // listener.
    campo->setText(QString::number(_cantidad));
    _menos->setEnabled(rgi::menosHabilitado(_tipo, _cantidad));
}

void CrearSolicitudIngresoScreen::seleccionarEmpresa(const EmpresaModel& empresa) {
    _empresa = empresa;
    // The location belonged to the previous company, so it is dropped.
    _ubicacion.reset();
    _busqueda.clear();
    ponerTexto(Campo::empresa, empresa.nombre);
    ponerTexto(Campo::nit, empresa.nit);
    programarGuardadoBorrador();
    // Loads the chosen company's locations. When the holder reports a change, `mostrarSedes`
    // refills the selector.
    _contexto.clientes.ubicaciones.cargarUbicaciones(empresa.id);
    refrescar();
}

void CrearSolicitudIngresoScreen::limpiarEmpresa() {
    _empresa.reset();
    _ubicacion.reset();
    ponerTexto(Campo::empresa, {});
    ponerTexto(Campo::nit, {});
    programarGuardadoBorrador();
    _busqueda.clear();
    // Every location again, as the menu's other screens expect the holder.
    QTimer::singleShot(0, &_contexto.clientes.ubicaciones, [u = QPointer(&_contexto.clientes.ubicaciones)] {
        if (u) u->cargarUbicaciones();
    });
    refrescar();
}

void CrearSolicitudIngresoScreen::elegirSede(int indice) {
    const std::vector<UbicacionModel>& sedes = _contexto.clientes.ubicaciones.ubicaciones();
    // Combo indices match the holder's vector because `mostrarSedes` adds the items in the
    // vector's order. Any index outside it, such as -1, is ignored.
    if (indice < 0 || indice >= static_cast<int>(sedes.size())) return;
    _ubicacion = sedes[static_cast<std::size_t>(indice)];
    cargarDatosInformeDesdeEmpresaYSede();
    programarGuardadoBorrador();
    refrescar();
}

void CrearSolicitudIngresoScreen::cargarDatosInformeDesdeEmpresaYSede() {
    // Overwrites the report fields with the company's name and the location's data, even text the
    // user typed. Each write that changes a field schedules a draft write through its listener.
    if (_empresa) ponerTexto(Campo::aNombreDe, _empresa->nombre);
    if (!_ubicacion) return;
    ponerTexto(Campo::direccionInforme, _ubicacion->direccion);
    ponerTexto(Campo::telefonoInforme, _ubicacion->telefono.value_or(QString()));
    ponerTexto(Campo::ciudadInforme, _ubicacion->ciudad);
    ponerTexto(Campo::correoInforme, _ubicacion->correo.value_or(QString()));
}

void CrearSolicitudIngresoScreen::elegirTipo(const QString& tipo) {
    _tipo = tipo;
    const std::int64_t antes = _cantidad;
    // The chosen type may move the count; the field is rewritten only when the count changed.
    _cantidad = rgi::cantidadAlElegirTipo(tipo, _cantidad);
    if (_cantidad != antes) mostrarCantidad();
    programarGuardadoBorrador();
    refrescar();
}

// One header draft per signed-in user. Without a user there is no id, and nothing is written or
// restored.
std::optional<QString> CrearSolicitudIngresoScreen::idBorrador() const {
    const std::optional<UserModel>& usuario = _contexto.clientes.usuarios.usuarioActual();
    if (!usuario) return std::nullopt;
    return BorradorIngresoEquipoRepository::idSolicitudInicial(usuario->id);
}

void CrearSolicitudIngresoScreen::programarGuardadoBorrador() {
    // While a draft is being restored, the field changes it causes schedule no write.
    if (_restaurando) return;
    _temporizadorBorrador->iniciar(kEsperaBorrador);
}

void CrearSolicitudIngresoScreen::renovarSolicitud() {
    // The save removed the header draft of the saved request; a pending write would put the old
    // id back.
    _temporizadorBorrador->detener();
    // A new id from the unique microsecond clock, so the next request does not reuse the saved
    // one.
    _solicitudId = QString::number(reloj::microsegundosUnicos());
}

// Returns true when skipped (restoring, screen no longer shown, or no user), so `continuar` goes
// on; returns false only when the write throws. The record's id and request id are both the user's
// draft id, with index -1; the request's own id travels inside `datos`.
bool CrearSolicitudIngresoScreen::guardarBorradorInicial() {
    const std::optional<QString> id = idBorrador();
    if (_restaurando || !sigueMostrada(this) || !id) return true;
    try {
        _contexto.borradores.guardar({.id = *id, .solicitudId = *id, .indice = -1, .datos = rgi::datosBorradorInicial(cabecera())});
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaSolicitud,
                              QStringLiteral("no fue posible guardar el borrador: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()),
                              {}, diagnostico::Nivel::error);
        return false;
    }
    return true;
}

void CrearSolicitudIngresoScreen::restaurarBorradorInicial() {
    const std::optional<QString> id = idBorrador();
    if (!sigueMostrada(this) || !id) return;
    // Set for the whole restore so that `ponerTexto` calls schedule no write. It is cleared after
    // the catch, so a failure clears it too.
    _restaurando = true;
    try {
        const std::vector<Json> borradores = _contexto.borradores.obtenerPorSolicitud(*id);
        if (!borradores.empty()) {
            // Only the first stored draft is read; a draft with no "datos" member is read as an
            // empty object.
            const Json* encontrado = json::miembro(borradores.front(), "datos");
            const Json datos = encontrado ? *encontrado : Json::object();
            const rgi::CabeceraSolicitud c = rgi::cabeceraDeBorrador(datos);
            // The stored request id is taken only when the data holds it as text; otherwise the
            // fresh id from construction stays.
            if (json::textoFormaDe(datos, "solicitudId")) _solicitudId = c.solicitudId;
            // Companies are reloaded, then searched for the stored id. If none matches, the
            // company stays empty and its location is not looked for.
            _contexto.clientes.empresas.cargarEmpresas();
            std::optional<EmpresaModel> empresa;
            for (const EmpresaModel& e : _contexto.clientes.empresas.empresas()) {
                if (c.empresaId && e.id.value_or(QString()) == *c.empresaId) {
                    empresa = e;
                    break;
                }
            }
            std::optional<UbicacionModel> ubicacion;
            if (empresa) {
                _contexto.clientes.ubicaciones.cargarUbicaciones(empresa->id);
                for (const UbicacionModel& u : _contexto.clientes.ubicaciones.ubicaciones()) {
                    if (c.ubicacionId && u.id.value_or(QString()) == *c.ubicacionId) {
                        ubicacion = u;
                        break;
                    }
                }
            }
            _empresa = empresa;
            _ubicacion = ubicacion;
            // The text fields come back through the same member table; the count is skipped there
            // and set from the stored number below.
            for (std::size_t i = 0; i < kCampos; ++i) {
                if (const auto miembro = miembroDeCampo(static_cast<Campo>(i))) ponerTexto(static_cast<Campo>(i), c.*miembro);
            }
            _tipo = c.tipoSolicitud;
            _cantidad = c.cantidadEquipos;
            mostrarCantidad();
            // Refills the location selector, so the restored location can be selected when
            // `mostrarSede` runs.
            mostrarSedes();
            refrescar();
        }
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), QStringLiteral("Error al restaurar borrador de solicitud: "),
                              diagnostico::textoDeExcepcion(std::current_exception()), {}, diagnostico::Nivel::error);
    }
    _restaurando = false;
}

// The exact mirror of the restore: ids of the chosen company and location, each text field through
// `miembroDeCampo`, the type and the count.
rgi::CabeceraSolicitud CrearSolicitudIngresoScreen::cabecera() const {
    rgi::CabeceraSolicitud c;
    c.solicitudId = _solicitudId;
    if (_empresa) c.empresaId = _empresa->id;
    if (_ubicacion) c.ubicacionId = _ubicacion->id;
    for (std::size_t i = 0; i < kCampos; ++i) {
        if (const auto miembro = miembroDeCampo(static_cast<Campo>(i))) c.*miembro = texto(static_cast<Campo>(i));
    }
    c.tipoSolicitud = _tipo;
    c.cantidadEquipos = _cantidad;
    return c;
}

SolicitudIngresoModel CrearSolicitudIngresoScreen::construirSolicitud(const FechaHora& momento) const {
    const std::optional<UserModel>& usuario = _contexto.clientes.usuarios.usuarioActual();
    // With no signed-in user the request is built with an empty user id.
    return rgi::construirSolicitud(cabecera(), usuario ? usuario->id : QString(), momento);
}

void CrearSolicitudIngresoScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // `_pintada` makes the restore run once, after the first paint only.
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the signed-in user's header draft.
    QTimer::singleShot(0, this, [this] { restaurarBorradorInicial(); });
}

// `lanzarAccion` runs the flow with this screen as its owner and labels its failures with
// `kEtiquetaSolicitud`.
void CrearSolicitudIngresoScreen::registrarEmpresa() { lanzarAccion(this, &Flujos::registrar, kEtiquetaSolicitud); }

void CrearSolicitudIngresoScreen::continuar() { lanzarAccion(this, &Flujos::continuar, kEtiquetaSolicitud); }

// --- flows ---

QCoro::Task<> CrearSolicitudIngresoScreen::Flujos::registrar(Yo yo) {
    auto asistente = NuevoClienteDialog::ejecutar(&yo.objeto(), yo->_contexto.clientes);
    // `mostrada` awaits the dialog and gives whether a company was registered.
    const bool registrada = co_await mostrada(yo, std::move(asistente));
    if (!registrada) co_return;
    // Reloads the companies so the new one can be found by searching.
    yo->_contexto.clientes.empresas.cargarEmpresas();
    auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("La empresa fue registrada. Ahora puedes buscarla y seleccionarla."));
    co_await mostrada(yo, std::move(aviso));
}

QCoro::Task<> CrearSolicitudIngresoScreen::Flujos::continuar(Yo yo) {
    if (!yo->_contexto.clientes.usuarios.usuarioActual()) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No se encontró el usuario autenticado."), {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    // The request's time is taken at the press, before any message is awaited.
    const FechaHora momento = FechaHora::ahora();
    // A mass request with, for example, 4 items stops here with the message; the form stays as it
    // is.
    if (yo->_tipo == rgi::kMasiva && yo->_cantidad < 5) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Una solicitud masiva debe tener mínimo 5 equipos."), {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    // Stopped so a pending delayed write cannot run alongside the synchronous one below.
    yo->_temporizadorBorrador->detener();
    // An id whose request's save has ended belongs to that request (a header draft written
    // before its save ended): this request gets its own.
    if (ingreso::solicitudGuardada(yo->_contexto.clientes.db, yo->_solicitudId)) yo->renovarSolicitud();
    // Not shown; the items screen does not open without the draft.
    if (!yo->guardarBorradorInicial()) co_return;
    // Every step before pushing the items screen is done, and the screen must still be shown to go
    // on.
    exigirMostrada(yo);
    Navegador* navegador = Navegador::de(&yo.objeto());
    if (!navegador) co_return;
    // The items screen gets this form's context, the request built from the header and the timer
    // source.
    auto* equipos = new DetalleEquipoServicioScreen(yo->_contexto, yo->construirSolicitud(momento), yo->_temporizadores);
    // The connection lives only while this screen lives, and the QPointer guards the call. The id
    // check renews only for a save of this form's current request; the save of an older id leaves
    // it alone.
    connect(equipos, &DetalleEquipoServicioScreen::solicitudGuardada, &yo.objeto(), [pantalla = QPointer(&yo.objeto())](const QString& id) {
        if (pantalla && id == pantalla->_solicitudId) pantalla->renovarSolicitud();
    });
    navegador->apilar(equipos);
}

}  // namespace korvan
