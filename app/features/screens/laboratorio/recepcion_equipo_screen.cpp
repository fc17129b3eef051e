/*
 * Builds and runs the "Recepción de Equipo" form. The constructor takes the providers from the app
 * root's reception context and creates the autosave timer. `construir` then lays out the cards:
 * fields indexed into `rri::campos()`, the Sí/No question pairs, the instrument box and the photo
 * card, and connects every edit to `_programarAutoguardado`. The draft is restored once, on the
 * first show, with `_restaurando` set so that its own writes schedule no autosave. When the timer
 * fires, a draft write is queued on the `CadenaEscrituras` chain. The three button flows in
 * `Flujos` are coroutines; `guardar` flushes the draft, waits for the chain, then stores the item
 * and removes the draft in one transaction and goes back.
 */
#include "screens/laboratorio/recepcion_equipo_screen.h"

#include "database/app_database.h"
#include "navegador.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/equipo_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/laboratorio/cadena_escrituras.h"
#include "screens/laboratorio/contexto_recepcion.h"
#include "screens/laboratorio/dialogo_catalogo_recepcion.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/adjunto.h"
#include "utils/diagnostico.h"
#include "utils/fecha_hora.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace rri = reglas_recepcion_individual;

namespace {

// Prefix for the labels and diagnostics of this screen's flows and autosave; the restore
// diagnostic is written without it.
const QString kEtiquetaRecepcionIndividual = QStringLiteral("RECEPCIÓN INDIVIDUAL: ");

// Flat button with an icon and a pointing-hand cursor, used for "Cambiar equipo" and the photo
// button; `nombre` becomes its object name so it can be found with findChild or a style sheet.
QPushButton* botonRecepcionIndividual(Icono cual, const QString& texto, const QString& nombre) {
    auto* boton = new QPushButton(icono(cual), texto);
    boton->setObjectName(nombre);
    boton->setFlat(true);
    boton->setCursor(Qt::PointingHandCursor);
    return boton;
}

// Maps a field's input kind to a keyboard type; any kind without its own case falls back to the
// text keyboard.
TipoTeclado tecladoDe(rri::EntradaCampo entrada) {
    switch (entrada) {
        case rri::EntradaCampo::numero: return TipoTeclado::numero;
        case rri::EntradaCampo::telefono: return TipoTeclado::telefono;
        case rri::EntradaCampo::correo: return TipoTeclado::correo;
        default: return TipoTeclado::texto;
    }
}

}  // namespace

// The coroutines behind the three buttons; each receives the screen as `Yo` and reaches its
// members through it, so they can keep working with the screen after an await.
struct RecepcionEquipoScreen::Flujos {
    using Yo = Dueno<RecepcionEquipoScreen>;
    static QCoro::Task<> seleccionar(Yo yo);
    static QCoro::Task<> tomarFoto(Yo yo);
    static QCoro::Task<> guardar(Yo yo);
};

// `_estadoRecepcion` starts at the first reception state, the same one the combo shows after
// `addItems`. When no `RaizApp` is found, the providers stay null: restore, selection, photo and
// save then return early.
RecepcionEquipoScreen::RecepcionEquipoScreen(FuenteTemporizadores& temporizadores, QWidget* padre)
    : QWidget(padre), _temporizadores(temporizadores), _cadena(new CadenaEscrituras(this)),
      _estadoRecepcion(rri::estadosRecepcion().front()) {
    setObjectName(QStringLiteral("recepcionEquipoScreen"));
    aplicarFondoPantalla(this);
    if (RaizApp* raiz = RaizApp::de(this)) {
        const ContextoRecepcion contexto = ContextoRecepcion::de(*raiz);
        _equipos = contexto.equipos;
        _db = contexto.db;
        _usuarios = contexto.usuarios;
        _selector = contexto.selector;
        _catalogo = &raiz->buscar<EquipoProvider>();
    }
    // The callback holds a `QPointer`, so a tick after the screen is gone does nothing. The draft
    // write is launched without waiting, and a failure is reported under the given message prefix.
    _autoguardado = _temporizadores.crear(false, [yo = QPointer(this)] {
        if (!yo) return;
        lanzarSinEsperar(yo.data(), [](Dueno<RecepcionEquipoScreen> p) { return p->_guardarBorradorAhora(); },
                         kEtiquetaRecepcionIndividual + QStringLiteral("no fue posible guardar el borrador: "));
    });
    construir();
}

// Leaving drops a pending autosave: the changes of the last 700 ms are not in the draft.
RecepcionEquipoScreen::~RecepcionEquipoScreen() { _autoguardado.reset(); }

// The numbers given to `filaCampos` and `nuevoCampo` are indices into `rri::campos()`. Each index
// must be built exactly once, because the loop at the end and `textoCampo`/`escribirCampo` read
// every slot of `_campos`.
void RecepcionEquipoScreen::construir() {
    QVBoxLayout* partes = columnaDeRecepcion(this, QStringLiteral("Recepción de Equipo"), 980, 16);
    partes->setContentsMargins(0, 8, 0, 24);
    partes->addWidget(seccion(QStringLiteral("Información del cliente"), Icono::edificio, [this](QVBoxLayout* c) {
        c->addWidget(filaCampos({0, 1}));
        c->addWidget(filaCampos({2, 3}));
        c->addWidget(filaCampos({4, 5}));
        c->addWidget(nuevoCampo(6));
        c->addWidget(nuevoCampo(7));
    }));
    partes->addWidget(seccion(QStringLiteral("Datos para emitir el informe del servicio"), Icono::articulo, [this](QVBoxLayout* c) {
        c->addWidget(filaCampos({8, 9}));
        c->addWidget(filaCampos({10, 11}));
        c->addWidget(filaCampos({12, 13}));
    }));
    partes->addWidget(seccion(QStringLiteral("Datos del equipo recibido"), Icono::instrumento, [this](QVBoxLayout* c) {
        c->addWidget(cajaEquipo());
        c->addWidget(filaCampos({14, 15}));
        c->addWidget(filaCampos({16, 17}));
        c->addWidget(filaCampos({18, 19}));
        c->addWidget(nuevoCampo(20));
    }));
    partes->addWidget(seccion(QStringLiteral("Estado general del equipo que ingresa"), Icono::tareaHecha, [this](QVBoxLayout* c) {
        _estado = new QComboBox;
        _estado->setObjectName(QStringLiteral("estadoRecepcion"));
        _estado->setMinimumHeight(44);
        _estado->addItems(rri::estadosRecepcion());
        connect(_estado, &QComboBox::activated, this, [this](int indice) {
            if (indice < 0) return;
            _estadoRecepcion = _estado->itemText(indice);
            _programarAutoguardado();
        });
        c->addWidget(conEtiqueta(QStringLiteral("Estado de recepción"), _estado));
    }));
    // `notas` and `iconos` are indexed by the group's position, so they need one entry for each
    // group in `gruposPreguntas()`.
    const int notas[] = {rri::campo::carcasa, rri::campo::componentes, rri::campo::funcionalidad};
    const Icono iconos[] = {Icono::cajas, Icono::computador, Icono::llave};
    for (std::size_t g = 0; g < rri::gruposPreguntas().size(); ++g) {
        const char* grupo = rri::gruposPreguntas()[g];
        // `grupo` is captured as a raw pointer; this is safe to use because `seccion` runs the
        // lambda immediately, before the loop moves on.
        partes->addWidget(seccion(QString::fromUtf8(grupo), iconos[g], [this, grupo, nota = notas[g]](QVBoxLayout* c) {
            c->addWidget(preguntasDeGrupo(grupo));
            c->addWidget(nuevoCampo(nota));
        }));
    }
    partes->addWidget(seccion(QStringLiteral("Accesorios entregados"), Icono::clip, [this](QVBoxLayout* c) {
        c->addWidget(filaCampos({21, 22}));
        c->addWidget(filaCampos({23, 24}));
        c->addWidget(filaCampos({25, 26}));
    }));
    partes->addWidget(seccion(QStringLiteral("Observaciones generales"), Icono::documento,
                              [this](QVBoxLayout* c) { c->addWidget(nuevoCampo(rri::campo::generales)); }));
    partes->addWidget(tarjetaFotografia());
    // A press goes through `_guardarRecepcion`, which ignores presses while a save is running.
    _guardar = new CustomButton({.text = QStringLiteral("Guardar recepción"),
                                 .onPressed = [this] { _guardarRecepcion(); },
                                 .width = 280,
                                 .textoCargando = QStringLiteral("Guardando recepción...")});
    _guardar->setObjectName(QStringLiteral("guardarRecepcion"));
    partes->addWidget(_guardar, 0, Qt::AlignRight);
    // Runs only after all fields exist. A text change in any field schedules the autosave; for
    // one-line fields a cursor move counts as activity too.
    for (int n = 0; n < rri::kCampos; ++n) {
        if (auto* lineas = qobject_cast<QPlainTextEdit*>(_campos[static_cast<std::size_t>(n)])) {
            connect(lineas, &QPlainTextEdit::textChanged, this, &RecepcionEquipoScreen::_programarAutoguardado);
        } else if (auto* campo = qobject_cast<CustomTextField*>(_campos[static_cast<std::size_t>(n)])) {
            connect(campo->controller(), &QLineEdit::textChanged, this, &RecepcionEquipoScreen::_programarAutoguardado);
            connect(campo->controller(), &QLineEdit::cursorPositionChanged, this, &RecepcionEquipoScreen::_programarAutoguardado);
        }
    }
    // First display: with no answers, every question shows its hint and neither box is checked,
    // and the instrument box shows the select page.
    for (int i = 0; i < rri::kPreguntas; ++i) mostrarRespuesta(i);
    mostrarEquipo();
}

// Reuses the card's layout when it is a `QVBoxLayout` and creates one otherwise. The title goes
// first, then `llenar` adds the content synchronously.
QWidget* RecepcionEquipoScreen::seccion(const QString& titulo, Icono cual, const std::function<void(QVBoxLayout*)>& llenar) {
    auto* tarjeta = new Tarjeta(14, sombraDeElevacion(1), 16);
    auto* columna = qobject_cast<QVBoxLayout*>(tarjeta->layout());
    if (!columna) columna = new QVBoxLayout(tarjeta);
    columna->setSpacing(12);
    columna->addWidget(new TituloSeccion(titulo, icono(cual)));
    llenar(columna);
    return tarjeta;
}

// Multi-line fields get a plain text edit and the other kinds get a `CustomTextField`. Obligatory
// fields get " *" on the label, and only text fields of that kind get a validator that rejects
// blank or whitespace-only text. `_campos` keeps the control itself, while the function returns
// the widget to place, which for multi-line fields is the labelled wrapper.
QWidget* RecepcionEquipoScreen::nuevoCampo(int n) {
    const rri::CampoRecepcion& c = rri::campos()[static_cast<std::size_t>(n)];
    const QString etiqueta = QString::fromUtf8(c.etiqueta) + (c.obligatorio ? QStringLiteral(" *") : QString());
    QWidget* control = nullptr;
    QWidget* mostrado = nullptr;
    if (c.entrada == rri::EntradaCampo::lineas) {
        auto* lineas = new QPlainTextEdit;
        lineas->setTabChangesFocus(true);
        // Three lines plus padding: with a line spacing of 17 px the height is 3×17+18 = 69 px.
        lineas->setFixedHeight(QFontMetrics(lineas->font()).lineSpacing() * 3 + 18);
        lineas->setAccessibleName(etiqueta);
        control = lineas;
        mostrado = conEtiqueta(etiqueta, lineas);
    } else {
        Validador validador;
        if (c.obligatorio) {
            validador = [](const QString& texto) -> std::optional<QString> {
                if (texto.trimmed().isEmpty()) return rri::kCampoObligatorio;
                return std::nullopt;
            };
        }
        auto* campo = new CustomTextField({.label = etiqueta, .keyboardType = tecladoDe(c.entrada), .validator = std::move(validador)});
        control = campo;
        mostrado = campo;
    }
    // The control carries its own index, so code that only has the widget can tell which field it
    // is.
    control->setProperty("campoRecepcion", n);
    _campos[static_cast<std::size_t>(n)] = control;
    return mostrado;
}

// Every field gets stretch 1, so a row of two splits the width equally; top alignment keeps the
// fields level when their heights differ.
QWidget* RecepcionEquipoScreen::filaCampos(std::initializer_list<int> posiciones) {
    auto* fila = new QWidget;
    auto* linea = new QHBoxLayout(fila);
    linea->setContentsMargins(0, 0, 0, 0);
    linea->setSpacing(16);
    for (int n : posiciones) linea->addWidget(nuevoCampo(n), 1, Qt::AlignTop);
    return fila;
}

// Walks all questions and builds only those whose group text equals `grupo`. It keeps the global
// index `i`, so `_si`, `_no`, `_avisos` and `_respuestas` share one index across all groups.
QWidget* RecepcionEquipoScreen::preguntasDeGrupo(const char* grupo) {
    auto* caja = new QWidget;
    auto* columna = new QVBoxLayout(caja);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(10);
    for (int i = 0; i < rri::kPreguntas; ++i) {
        const rri::PreguntaIndividual& p = rri::preguntas()[static_cast<std::size_t>(i)];
        if (qstrcmp(p.grupo, grupo) != 0) continue;
        auto* bloque = new QWidget;
        auto* vertical = new QVBoxLayout(bloque);
        vertical->setContentsMargins(0, 0, 0, 0);
        vertical->setSpacing(2);
        auto* fila = new QHBoxLayout;
        fila->setSpacing(16);
        auto* texto = etiquetaTexto(QString::fromUtf8(p.texto), fuente(14), QColor(colores::textoPrincipal));
        texto->setWordWrap(true);
        fila->addWidget(texto, 1);
        auto* si = new QCheckBox(rri::kSi);
        auto* no = new QCheckBox(rri::kNo);
        si->setAccessibleName(QString::fromUtf8(p.texto) + QStringLiteral(" Sí"));
        no->setAccessibleName(QString::fromUtf8(p.texto) + QStringLiteral(" No"));
        fila->addWidget(si);
        fila->addWidget(no);
        vertical->addLayout(fila);
        auto* aviso = etiquetaTexto(rri::kSeleccioneRespuesta, fuente(12), QColor(colores::rojoCampo));
        aviso->setObjectName(QStringLiteral("avisoRespuesta"));
        vertical->addWidget(aviso);
        // The two boxes act as a pair because both store one answer, and `mostrarRespuesta`
        // rechecks both from it. For example, with Sí checked, clicking No stores kNo and Sí is
        // unchecked. Clicking a checked box again clears the answer and shows the hint.
        connect(si, &QCheckBox::clicked, this, [this, i](bool marcado) { responder(i, marcado ? std::optional(rri::kSi) : std::nullopt); });
        connect(no, &QCheckBox::clicked, this, [this, i](bool marcado) { responder(i, marcado ? std::optional(rri::kNo) : std::nullopt); });
        _si[static_cast<std::size_t>(i)] = si;
        _no[static_cast<std::size_t>(i)] = no;
        _avisos[static_cast<std::size_t>(i)] = aviso;
        columna->addWidget(bloque);
    }
    return caja;
}

// The stacked layout's page 0 is the select button and page 1 is the chosen instrument with
// "Cambiar equipo". Both buttons start the same selection flow, and `mostrarEquipo` picks the
// page.
QWidget* RecepcionEquipoScreen::cajaEquipo() {
    auto* caja = new QFrame;
    caja->setObjectName(QStringLiteral("cajaEquipoRegistrado"));
    caja->setStyleSheet(QStringLiteral("#cajaEquipoRegistrado { border: 1px solid #C5CAE9; border-radius: 10px; background: #F7F8FC; }"));
    auto* columna = new QVBoxLayout(caja);
    columna->setContentsMargins(14, 12, 14, 12);
    columna->setSpacing(8);
    columna->addWidget(etiquetaTexto(QStringLiteral("Equipo registrado en KORVAN"), fuente(14, QFont::Bold), QColor(colores::azulOscuro)));
    auto* paginas = new QWidget;
    _paginasEquipo = new QStackedLayout(paginas);
    _seleccionar = new QPushButton(icono(Icono::buscar), QStringLiteral("Seleccionar equipo registrado"));
    _seleccionar->setObjectName(QStringLiteral("seleccionarEquipo"));
    _seleccionar->setMinimumHeight(44);
    connect(_seleccionar, &QPushButton::clicked, this, &RecepcionEquipoScreen::_seleccionarEquipo);
    _paginasEquipo->addWidget(_seleccionar);
    auto* elegido = new QWidget;
    auto* fila = new QHBoxLayout(elegido);
    fila->setContentsMargins(0, 0, 0, 0);
    auto* textos = new QVBoxLayout;
    _nombreEquipo = etiquetaTexto(QString(), fuente(15, QFont::DemiBold), QColor(colores::textoPrincipal));
    _nombreEquipo->setObjectName(QStringLiteral("nombreEquipoElegido"));
    _lineaEquipo = etiquetaTexto(QString(), fuente(13), QColor(colores::grisTextoOscuro));
    _lineaEquipo->setObjectName(QStringLiteral("lineaEquipoElegido"));
    textos->addWidget(_nombreEquipo);
    textos->addWidget(_lineaEquipo);
    fila->addLayout(textos, 1);
    _cambiar = botonRecepcionIndividual(Icono::actualizar, QStringLiteral("Cambiar equipo"), QStringLiteral("cambiarEquipo"));
    connect(_cambiar, &QPushButton::clicked, this, &RecepcionEquipoScreen::_seleccionarEquipo);
    fila->addWidget(_cambiar);
    _paginasEquipo->addWidget(elegido);
    columna->addWidget(paginas);
    return caja;
}

// The image label stays hidden until `mostrarFoto` has a photo that decodes.
QWidget* RecepcionEquipoScreen::tarjetaFotografia() {
    return seccion(QStringLiteral("Fotografía del equipo"), Icono::camara, [this](QVBoxLayout* c) {
        _imagen = new QLabel;
        _imagen->setObjectName(QStringLiteral("fotoRecepcionIndividual"));
        _imagen->setAlignment(Qt::AlignCenter);
        _imagen->hide();
        c->addWidget(_imagen);
        _botonFoto = botonRecepcionIndividual(Icono::camara, QStringLiteral("Tomar fotografía"), QStringLiteral("tomarFotografia"));
        connect(_botonFoto, &QPushButton::clicked, this, &RecepcionEquipoScreen::_tomarFotoEquipo);
        c->addWidget(_botonFoto, 0, Qt::AlignLeft);
    });
}

// Reads the control kept in the slot; a slot holding neither control type gives empty text.
QString RecepcionEquipoScreen::textoCampo(int n) const {
    QWidget* w = _campos[static_cast<std::size_t>(n)];
    if (auto* lineas = qobject_cast<QPlainTextEdit*>(w)) return lineas->toPlainText();
    if (auto* campo = qobject_cast<CustomTextField*>(w)) return campo->controller()->text();
    return {};
}

// Writes only when the text differs, so an unchanged value emits no `textChanged` and schedules no
// autosave. One-line fields also get their selection cleared.
void RecepcionEquipoScreen::escribirCampo(int n, const QString& texto) {
    QWidget* w = _campos[static_cast<std::size_t>(n)];
    if (auto* lineas = qobject_cast<QPlainTextEdit*>(w)) {
        if (lineas->toPlainText() != texto) lineas->setPlainText(texto);
    } else if (auto* campo = qobject_cast<CustomTextField*>(w)) {
        if (campo->controller()->text() != texto) campo->controller()->setText(texto);
        campo->controller()->deselect();
    }
}

// Multi-line fields have no validator, so for them this is always empty.
QString RecepcionEquipoScreen::errorCampo(int n) const {
    auto* campo = qobject_cast<CustomTextField*>(_campos[static_cast<std::size_t>(n)]);
    return campo ? campo->error() : QString();
}

// The hint's visibility is set by `mostrarRespuesta` from whether the question has an answer.
bool RecepcionEquipoScreen::pideRespuesta(int pregunta) const {
    return !_avisos[static_cast<std::size_t>(pregunta)]->isHidden();
}

// Returns whichever button is on the page that `mostrarEquipo` shows.
QPushButton* RecepcionEquipoScreen::botonEquipo() const { return _equipoElegido ? _cambiar : _seleccionar; }

// A copy of the current state. `equipoId` is empty when no instrument is chosen or the chosen one
// has no id.
rri::FormularioRecepcion RecepcionEquipoScreen::formulario() const {
    rri::FormularioRecepcion f;
    for (int n = 0; n < rri::kCampos; ++n) f.textos[static_cast<std::size_t>(n)] = textoCampo(n);
    f.equipoId = _equipoElegido ? _equipoElegido->id : std::nullopt;
    f.estadoRecepcion = _estadoRecepcion;
    f.respuestas = _respuestas;
    f.foto = _foto;
    return f;
}

// Without a user provider, `rri::idBorrador` receives no user.
QString RecepcionEquipoScreen::_idBorrador() const {
    return rri::idBorrador(_usuarios ? _usuarios->usuarioActual() : std::nullopt);
}

// Only the first show schedules the restore. Later shows don't reload the draft over edits made
// since.
void RecepcionEquipoScreen::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (_mostrada) return;
    _mostrada = true;
    // After the first frame, while the screen is still shown.
    QTimer::singleShot(0, this, [this] {
        if (sigueMostrada(this)) _restaurarBorrador();
    });
}

// Ignored during a restore, since `aplicarFormulario`'s writes would otherwise save the draft
// being read straight back. Also ignored while the screen is not shown.
void RecepcionEquipoScreen::_programarAutoguardado() {
    if (_restaurando || !sigueMostrada(this)) return;
    _autoguardado->iniciar(kEsperaAutoguardado);
}

// The form is captured now, but the write runs when the chain reaches it. If the provider is gone
// by then, it throws `TareaAbandonada` instead of writing.
QCoro::Task<> RecepcionEquipoScreen::_guardarBorradorAhora() {
    if (_restaurando || !sigueMostrada(this)) co_return;
    const Json borrador = rri::borradorDe(formulario());
    const QString id = _idBorrador();
    const QPointer<EquipoEnServicioProvider> equipos = _equipos;
    auto escritura = _cadena->agregar([equipos, borrador, id] {
        if (!equipos) throw TareaAbandonada();
        equipos->guardarBorradorIngreso(borrador, id);
    });
    co_await std::move(escritura);
}

// Sets the combo with signals blocked. `findText` gives -1 for an unknown state, which leaves the
// combo with no selection while `_estadoRecepcion` keeps the text. The photo is redrawn only when
// its bytes changed.
void RecepcionEquipoScreen::aplicarFormulario(const rri::FormularioRecepcion& f) {
    for (int n = 0; n < rri::kCampos; ++n) escribirCampo(n, f.textos[static_cast<std::size_t>(n)]);
    _estadoRecepcion = f.estadoRecepcion;
    {
        const QSignalBlocker bloqueo(_estado);
        _estado->setCurrentIndex(_estado->findText(_estadoRecepcion));
    }
    _respuestas = f.respuestas;
    for (int i = 0; i < rri::kPreguntas; ++i) mostrarRespuesta(i);
    if (f.foto != _foto) {
        _foto = f.foto;
        mostrarFoto();
    }
}

// Starts from the current form, so anything the draft lacks keeps its present value. If
// `aplicarBorrador` fails, what it had filled in is still shown, and the error is logged as a
// warning. The scope guard clears `_restaurando` on every exit, including the early return and
// exceptions.
void RecepcionEquipoScreen::_restaurarBorrador() {
    if (!_equipos) return;
    _restaurando = true;
    const auto fin = qScopeGuard([this] { _restaurando = false; });
    rri::FormularioRecepcion f = formulario();
    try {
        const std::optional<Json> borrador = _equipos->obtenerBorradorIngreso(_idBorrador());
        if (!borrador) return;
        try {
            rri::aplicarBorrador(*borrador, f);
        } catch (...) {
            // What was read before the failure stays in the form.
            aplicarFormulario(f);
            throw;
        }
        aplicarFormulario(f);
        // The instrument is looked up by id in a freshly loaded catalogue. With no match, nothing
        // is chosen and the select page shows; unlike `elegirEquipo`, no field is rewritten.
        if (f.equipoId && _catalogo) {
            _catalogo->cargarEquipos();
            _equipoElegido.reset();
            for (const EquipoModel& e : _catalogo->equipos()) {
                if (e.id == f.equipoId) {
                    _equipoElegido = e;
                    break;
                }
            }
            mostrarEquipo();
        }
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), QString(),
                              QStringLiteral("Error restaurando borrador de recepción: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()),
                              {}, diagnostico::Nivel::aviso);
    }
}

// Stores the answer, redraws both boxes and the hint, then schedules the autosave.
void RecepcionEquipoScreen::responder(int pregunta, const std::optional<QString>& respuesta) {
    _respuestas[static_cast<std::size_t>(pregunta)] = respuesta;
    mostrarRespuesta(pregunta);
    _programarAutoguardado();
}

// `setChecked` emits no `clicked`, so redrawing does not call `responder` again.
void RecepcionEquipoScreen::mostrarRespuesta(int pregunta) {
    const std::optional<QString>& r = _respuestas[static_cast<std::size_t>(pregunta)];
    _si[static_cast<std::size_t>(pregunta)]->setChecked(r == rri::kSi);
    _no[static_cast<std::size_t>(pregunta)]->setChecked(r == rri::kNo);
    _avisos[static_cast<std::size_t>(pregunta)]->setVisible(!r.has_value());
}

// With no instrument, only the page changes, and the labels keep any earlier text hidden behind
// it.
void RecepcionEquipoScreen::mostrarEquipo() {
    if (!_equipoElegido) {
        _paginasEquipo->setCurrentIndex(0);
        return;
    }
    _nombreEquipo->setText(_equipoElegido->nombre);
    _lineaEquipo->setText(rri::lineaEquipoElegido(*_equipoElegido));
    _paginasEquipo->setCurrentIndex(1);
}

// Scales the photo to fit 900×220 keeping its proportions: a 4000×3000 photo is scaled by
// min(0.225, 0.073), giving about 293×220. The button text follows whether bytes exist, even when
// they don't decode.
void RecepcionEquipoScreen::mostrarFoto() {
    QPixmap imagen;
    if (_foto) imagen.loadFromData(*_foto);
    if (!imagen.isNull()) _imagen->setPixmap(imagen.scaled(QSize(900, 220), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    _imagen->setVisible(!imagen.isNull());
    _botonFoto->setText(_foto ? QStringLiteral("Tomar otra fotografía") : QStringLiteral("Tomar fotografía"));
}

// Catalogue values are computed into a copy of the form, but only the five instrument fields are
// written back; the other fields keep what the user typed.
void RecepcionEquipoScreen::elegirEquipo(const EquipoModel& equipo) {
    rri::FormularioRecepcion f = formulario();
    rri::aplicarEquipoCatalogo(equipo, f);
    _equipoElegido = equipo;
    for (int n : {rri::campo::tipoEquipo, rri::campo::serial, rri::campo::marca, rri::campo::modelo, rri::campo::ubicacion}) {
        escribirCampo(n, f.textos[static_cast<std::size_t>(n)]);
    }
    mostrarEquipo();
    _programarAutoguardado();
}

// Sets the flag, the button's loading look and its enabled state together.
void RecepcionEquipoScreen::establecerGuardando(bool guardando) {
    _guardando = guardando;
    _guardar->establecerCargando(guardando);
    _guardar->setEnabled(!guardando);
}

void RecepcionEquipoScreen::_seleccionarEquipo() { lanzarAccion(this, &Flujos::seleccionar, kEtiquetaRecepcionIndividual); }
void RecepcionEquipoScreen::_tomarFotoEquipo() { lanzarAccion(this, &Flujos::tomarFoto, kEtiquetaRecepcionIndividual); }

// The flag check here stops a second save flow from starting; `guardar` checks it again when it
// runs.
void RecepcionEquipoScreen::_guardarRecepcion() {
    if (_guardando) return;
    lanzarAccion(this, &Flujos::guardar, kEtiquetaRecepcionIndividual);
}

// An empty catalogue shows an error and ends the flow. A dialog closed without a choice changes
// nothing. `exigirMostrada` is called again after the dialog, before the screen is changed.
QCoro::Task<> RecepcionEquipoScreen::Flujos::seleccionar(Yo yo) {
    const QPointer<EquipoProvider> catalogo = yo->_catalogo;
    if (!catalogo) co_return;
    catalogo->cargarEquipos();
    exigirMostrada(yo);
    if (catalogo->equipos().empty()) {
        auto aviso = mostrarMensaje(&yo.objeto(), rri::kCatalogoVacio, {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    auto dialogo = DialogoCatalogoRecepcion::elegir(&yo.objeto(), catalogo->equipos());
    const std::optional<EquipoModel> elegido = co_await mostrada(yo, std::move(dialogo));
    exigirMostrada(yo);
    if (elegido) yo->elegirEquipo(*elegido);
}

// `TareaAbandonada` is passed on so an abandoned flow ends through `lanzarAccion`. A cancelled
// capture gives no photo and returns after `exigirMostrada`.
QCoro::Task<> RecepcionEquipoScreen::Flujos::tomarFoto(Yo yo) {
    if (!yo->_selector) co_return;
    std::optional<Adjunto> foto;
    try {
        auto eleccion = SelectorAdjuntos::foto(*yo->_selector, true);
        foto = co_await mostrada(yo, std::move(eleccion));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        // A failing capture leaves the photo as it was.
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaRecepcionIndividual,
                              QStringLiteral("no fue posible tomar la fotografía: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()));
        co_return;
    }
    exigirMostrada(yo);
    if (!foto) co_return;
    yo->_foto = foto->bytes();
    yo->mostrarFoto();
    yo->_programarAutoguardado();
}

// Checks run in this order: every question answered, then field validation, then a chosen
// instrument with an id. The first that fails shows its message or returns, and nothing is saved.
QCoro::Task<> RecepcionEquipoScreen::Flujos::guardar(Yo yo) {
    if (yo->_guardando) co_return;
    const rri::FormularioRecepcion f = yo->formulario();
    if (!rri::respuestasCompletas(f)) {
        auto aviso = mostrarMensaje(&yo.objeto(), rri::kFaltanRespuestas, {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    if (!validarFormulario(&yo.objeto())) co_return;
    if (!yo->_equipoElegido || !yo->_equipoElegido->id) {
        auto aviso = mostrarMensaje(&yo.objeto(), rri::kSinEquipo, {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    const QPointer<EquipoEnServicioProvider> equipos = yo->_equipos;
    if (!equipos) co_return;
    // The callback reaches the screen only while it is alive. `conservar` is reached only after a
    // successful store while the screen is still shown.
    MarcaGuardado marca([yo](bool guardando) {
        if (yo.vive()) yo->establecerGuardando(guardando);
    });
    // The id of the first attempt stays for the screen's life: a repeat after the item was added
    // finds it stored and adds nothing.
    if (!yo->_idConstruido) yo->_idConstruido = QStringLiteral("ES-") + QString::number(reloj::microsegundosActuales() / 1000);
    // Reads the milliseconds back from the kept id by skipping the three characters of "ES-"; for
    // example, "ES-123456" gives 123456, so a repeated save builds the same item.
    const std::int64_t milisegundos = yo->_idConstruido->mid(3).toLongLong();
    const EquipoEnServicioModel equipo = rri::construirEquipo(f, *yo->_equipoElegido->id, FechaHora::ahora(), milisegundos);
    const QString idBorrador = yo->_idBorrador();
    // Reads `std::current_exception`, so it may only be called inside a catch block.
    const auto fallo = [](const QString& paso) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaRecepcionIndividual,
                              paso + diagnostico::textoDeExcepcion(std::current_exception()), {}, diagnostico::Nivel::aviso);
    };
    // Stops the timer so no pending autosave can queue a write after the final flush. The flush is
    // awaited, then the whole chain, so no queued draft write can recreate the draft after the
    // transaction removes it.
    yo->_autoguardado->detener();
    try {
        auto borrador = yo->_guardarBorradorAhora();
        co_await yo(std::move(borrador));
        auto cadena = yo->_cadena->terminada();
        co_await yo(std::move(cadena));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        fallo(QStringLiteral("no fue posible guardar el borrador: "));
        co_return;
    }
    exigirMostrada(yo);
    const QPointer<AppDatabase> db = yo->_db;
    if (!equipos || !db) co_return;
    // The item and the draft's removal in one transaction: a save cut off after the item was
    // stored cannot leave the draft that a new screen would save as a second item.
    try {
        // The lambda captures the locals `equipo`, `idBorrador` and `equipos` by reference; they
        // live until `transaccion` returns.
        db->transaccion([&] {
            equipos->agregarEquipo(equipo);
            equipos->eliminarBorradorIngreso(idBorrador);
        });
    } catch (...) {
        fallo(QStringLiteral("no fue posible guardar el equipo: "));
        co_return;
    }
    diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaRecepcionIndividual,
                          QStringLiteral("equipo recibido. ID: ") + *equipo.id);
    // If the screen is no longer shown, the flow returns before `conservar` and before navigating.
    if (!sigueMostrada(&yo.objeto())) co_return;
    marca.conservar();
    Navegador* navegador = Navegador::de(&yo.objeto());
    // Goes back only when this screen is the navigator's current page, so another screen already
    // on top is left alone.
    if (navegador && navegador->currentWidget() == &yo.objeto()) navegador->retroceder();
}

}  // namespace korvan
