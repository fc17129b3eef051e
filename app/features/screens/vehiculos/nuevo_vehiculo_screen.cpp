/*
 * Builds the form of a new or edited vehicle and saves it. The constructor reads the stored
 * vehicle by id, then seeds the chosen type, state and technician, the stored document bytes and
 * names, and the two dates. It does this before construir, because the combos, cards and date
 * tiles built there read those seeds to show their first state. After that, each control writes
 * only its own seed: a combo on a user choice, a card through seleccionarDocumento or
 * quitarDocumento, a tile through seleccionarFecha. Flujos::guardar reads all of them, plus the
 * text fields. Picked files stay as paths until that save reads their bytes.
 */
#include "screens/vehiculos/nuevo_vehiculo_screen.h"

#include "plataforma/servicios_plataforma.h"
#include "providers/user_provider.h"
#include "providers/vehiculo_provider.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/segundo_plano.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/selector_fecha.h"
#include "widgets/tarjeta.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

namespace {

// Passed as the label of every action this form starts through lanzarAccion.
const QString kEtiquetaFormularioVehiculo = QStringLiteral("VEHICULOS: ");

// The enum's underlying value indexes the three-entry _documentos, so each DocumentoVehiculo used
// here must be below 3.
std::size_t indiceDocumento(DocumentoVehiculo d) { return static_cast<std::size_t>(d); }

// The combo shows "Seleccione" while no item is current (index -1). Each option is both the item
// text and its data, so findData on a stored value matches the visible text.
QComboBox* comboVehiculo(const QStringList& opciones) {
    auto* combo = new QComboBox;
    combo->setPlaceholderText(QStringLiteral("Seleccione"));
    combo->setMinimumHeight(44);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    for (const QString& o : opciones) combo->addItem(o, o);
    return combo;
}

QToolButton* botonDocumento(Icono cual, const QString& ayuda, const QColor& color) {
    auto* b = new QToolButton;
    b->setIcon(iconoTenido(icono(cual), color));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(ayuda);
    b->setAccessibleName(ayuda);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A picked file's bytes, read off the GUI thread.
QByteArray leerArchivoElegido(const QString& ruta) {
    // Throws Fallo, naming the file and Qt's error text, when the file cannot be opened.
    // Flujos::guardar catches it and reports it as a failed save.
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        throw Fallo(QStringLiteral("No se pudo leer el archivo ") + QFileInfo(ruta).fileName() + QStringLiteral(": ") +
                    archivo.errorString());
    }
    return archivo.readAll();
}

}  // namespace

struct NuevoVehiculoScreen::Flujos {
    using Yo = Dueno<NuevoVehiculoScreen>;
    static QCoro::Task<> guardar(Yo yo);
};

NuevoVehiculoScreen::NuevoVehiculoScreen(ContextoVehiculos contexto, std::optional<QString> id, QWidget* padre)
    : QWidget(padre), _contexto(std::move(contexto)) {
    setObjectName(QStringLiteral("nuevoVehiculoScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    // With no id, no provider, or an id the provider does not return, _original stays empty and
    // the form saves a new vehicle.
    if (id && _contexto.vehiculos) _original = _contexto.vehiculos->obtenerVehiculo(*id);
    if (_original) {
        _tipoElegido = _original->tipo;
        _estadoElegido = _original->estado;
        _tecnicoElegido = _original->tecnicoId;
        // Only bytes and names are copied. ruta stays empty, so a stored document is never read
        // from disk again.
        for (const DocumentoVehiculo d : kDocumentosVehiculo) {
            _documentos[indiceDocumento(d)].bytes = _original->bytesDe(d);
            _documentos[indiceDocumento(d)].nombre = _original->nombreDe(d);
        }
        // Index 0 is the SOAT date and index 1 the Tecnomecánica date, in the order of Fecha.
        _fechas = {_original->fechaVencimientoSoat, _original->fechaVencimientoTecnomecanica};
    }
    construir();
    // Connected after construir, because llenarTecnicos fills _tecnico, which construir creates.
    if (_contexto.usuarios) connect(_contexto.usuarios.data(), &UserProvider::cambiado, this, &NuevoVehiculoScreen::llenarTecnicos);
}

void NuevoVehiculoScreen::construir() {
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Nuevo vehículo")));
    auto* desplazable = new QScrollArea;
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setWidgetResizable(true);
    _formulario = new QWidget;
    auto* columna = new QVBoxLayout(_formulario);
    columna->setContentsMargins(20, 20, 20, 20);
    columna->setSpacing(14);
    desplazable->setWidget(_formulario);
    disposicion->addWidget(desplazable, 1);

    columna->addWidget(new TituloSeccion(QStringLiteral("Información del vehículo"), icono(Icono::vehiculo)));
    // Builds a validator that returns its message for text that is blank after trimming, and no
    // message otherwise.
    const auto requerido = [](const QString& mensaje) -> Validador {
        return [mensaje](const QString& t) -> std::optional<QString> {
            if (t.trimmed().isEmpty()) return mensaje;
            return std::nullopt;
        };
    };
    _placa = new CustomTextField({.label = QStringLiteral("Placa"), .validator = requerido(QStringLiteral("Ingrese la placa"))});
    _placa->controller()->setPlaceholderText(QStringLiteral("Ej. ABC123"));
    // Typed in capitals, the cursor where it was.
    connect(_placa->controller(), &QLineEdit::textEdited, this, [campo = _placa->controller()](const QString& texto) {
        const QString mayusculas = texto.toUpper();
        // Leaving text that is already in capitals untouched avoids a needless setText. textEdited
        // is not emitted by setText, so the handler does not run again on its own change.
        if (mayusculas == texto) return;
        // Read before setText, which moves the cursor to the end.
        const int cursor = campo->cursorPosition();
        campo->setText(mayusculas);
        campo->setCursorPosition(cursor);
    });
    _marca = new CustomTextField({.label = QStringLiteral("Marca"), .validator = requerido(QStringLiteral("Ingrese la marca"))});
    _marca->controller()->setPlaceholderText(QStringLiteral("Ej. Honda"));
    _modelo = new CustomTextField({.label = QStringLiteral("Modelo")});
    _modelo->controller()->setPlaceholderText(QStringLiteral("Ej. XR 150"));
    if (_original) {
        _placa->controller()->setText(_original->placa);
        _marca->controller()->setText(_original->marca);
        // A vehicle with no model fills the field with empty text.
        _modelo->controller()->setText(_original->modelo.value_or(QString()));
    }
    columna->addWidget(_placa);
    columna->addWidget(_marca);
    columna->addWidget(_modelo);

    _tipo = comboVehiculo({QStringLiteral("Moto"), QStringLiteral("Camioneta")});
    _tipo->setObjectName(QStringLiteral("comboTipo"));
    // Shows "Moto" on a new form, or the stored type when editing.
    elegirEnCombo(_tipo, _tipoElegido);
    // activated fires only on a user choice. The programmatic setCurrentIndex in elegirEnCombo
    // therefore never overwrites _tipoElegido, which is how a stored value that is not among the
    // choices is kept.
    connect(_tipo, &QComboBox::activated, this, [this](int i) { _tipoElegido = _tipo->itemData(i).toString(); });
    columna->addWidget(conEtiqueta(QStringLiteral("Tipo de vehículo"), _tipo));

    _tecnico = comboVehiculo({});
    _tecnico->setObjectName(QStringLiteral("comboTecnico"));
    connect(_tecnico, &QComboBox::activated, this, [this](int i) { _tecnicoElegido = _tecnico->itemData(i).toString(); });
    // Filled after the activated connection, with the technician's current choice applied.
    llenarTecnicos();
    columna->addWidget(conEtiqueta(QStringLiteral("Técnico asignado"), _tecnico));

    _estado = comboVehiculo({EstadoVehiculo::activo, EstadoVehiculo::inactivo});
    _estado->setObjectName(QStringLiteral("comboEstado"));
    elegirEnCombo(_estado, _estadoElegido);
    connect(_estado, &QComboBox::activated, this, [this](int i) { _estadoElegido = _estado->itemData(i).toString(); });
    columna->addWidget(conEtiqueta(QStringLiteral("Estado"), _estado));

    columna->addSpacing(6);
    columna->addWidget(new TituloSeccion(QStringLiteral("Documentos del vehículo"), icono(Icono::documento)));
    columna->addWidget(etiquetaTexto(QStringLiteral("Puede cargar documentos en PDF o imagen."), fuente(13), QColor(colores::grisTexto)));
    columna->addWidget(tarjetaDocumento(DocumentoVehiculo::tarjetaPropiedad));
    columna->addWidget(tarjetaDocumento(DocumentoVehiculo::soat));
    columna->addWidget(tileFecha(Fecha::soat, QStringLiteral("Vencimiento del SOAT")));
    columna->addWidget(tarjetaDocumento(DocumentoVehiculo::tecnomecanica));
    columna->addWidget(tileFecha(Fecha::tecnomecanica, QStringLiteral("Vencimiento de la Tecnomecánica")));

    columna->addSpacing(8);
    _guardar = new CustomButton({.text = QStringLiteral("Guardar vehículo"),
                                 .onPressed = [this] { guardar(); },
                                 .textoCargando = QStringLiteral("Guardando...")});
    _guardar->setObjectName(QStringLiteral("botonGuardarVehiculo"));
    columna->addWidget(_guardar);
    columna->addStretch(1);
}

void NuevoVehiculoScreen::elegirEnCombo(QComboBox* combo, const std::optional<QString>& valor) {
    // A value that is not among the choices shows no choice.
    combo->setCurrentIndex(valor ? combo->findData(*valor) : -1);
}

// The blocker keeps clear and addItem from emitting the combo's signals while it is rebuilt.
// _tecnicoElegido is not touched. If the chosen technician is still listed after a directory
// change, they are chosen again. If not, the combo shows no choice, but the id is still the one
// saved.
void NuevoVehiculoScreen::llenarTecnicos() {
    const QSignalBlocker bloqueo(_tecnico);
    _tecnico->clear();
    if (_contexto.usuarios) {
        // Each item shows "name - position" and carries the user's id as its data, which is what
        // elegirEnCombo looks up.
        for (const UserModel& u : _contexto.usuarios->usuariosParaServicios()) _tecnico->addItem(u.nombre + QStringLiteral(" - ") + u.cargo, u.id);
    }
    elegirEnCombo(_tecnico, _tecnicoElegido);
}

QWidget* NuevoVehiculoScreen::tarjetaDocumento(DocumentoVehiculo documento) {
    // The card stores its status label and remove button in this entry before mostrarDocumento
    // runs, because mostrarDocumento writes to both.
    Documento& doc = _documentos[indiceDocumento(documento)];
    auto* tarjeta = new Tarjeta;
    tarjeta->setObjectName(QStringLiteral("formularioDocumento_") + tipoDocumentoVehiculo(documento));
    auto* fila = new QHBoxLayout;
    static_cast<QBoxLayout*>(tarjeta->layout())->addLayout(fila);
    fila->setSpacing(10);
    fila->addWidget(new IconoTenido(icono(Icono::documento), 26, QColor(colores::azulOscuro)));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(etiquetaTexto(reglas_vehiculos::tituloDocumento(documento), fuente(15, QFont::Bold), QColor(colores::textoPrincipal)));
    doc.estado = new TextoAjustado(QString(), fuente(13), QColor(colores::grisTexto), 2);
    textos->addWidget(doc.estado);
    fila->addLayout(textos, 1);
    auto* cargar = botonDocumento(Icono::subir, QStringLiteral("Cargar documento"), QColor(colores::azulOscuro));
    cargar->setObjectName(QStringLiteral("cargar_") + tipoDocumentoVehiculo(documento));
    connect(cargar, &QToolButton::clicked, this, [this, documento] {
        // Picking runs as a form action, so its coroutine is started through lanzarAccion rather
        // than awaited inside the click handler.
        lanzarAccion(this, [documento](Dueno<NuevoVehiculoScreen> yo) { return yo->seleccionarDocumento(documento); },
                     kEtiquetaFormularioVehiculo);
    });
    doc.quitar = botonDocumento(Icono::menosCirculo, QStringLiteral("Quitar documento seleccionado"), QColor(0xC62828));
    doc.quitar->setObjectName(QStringLiteral("quitar_") + tipoDocumentoVehiculo(documento));
    connect(doc.quitar, &QToolButton::clicked, this, [this, documento] { quitarDocumento(documento); });
    fila->addWidget(cargar);
    fila->addWidget(doc.quitar);
    mostrarDocumento(documento);
    return tarjeta;
}

void NuevoVehiculoScreen::mostrarDocumento(DocumentoVehiculo documento) {
    Documento& doc = _documentos[indiceDocumento(documento)];
    // A picked path wins, then a stored non-empty name, and "No cargado" comes last. Only the
    // first two show in green.
    QString texto = QStringLiteral("No cargado");
    bool cargado = false;
    if (doc.ruta) {
        texto = QFileInfo(*doc.ruta).fileName();
        cargado = true;
    } else if (doc.nombre && !doc.nombre->isEmpty()) {
        texto = *doc.nombre;
        cargado = true;
    }
    doc.estado->establecerTexto(texto, cargado ? QColor(0x2E7D32) : QColor(colores::grisTexto));
    // Only a file picked in this form can be removed. A stored document can be replaced but never
    // cleared here.
    doc.quitar->setVisible(doc.ruta.has_value());
}

QWidget* NuevoVehiculoScreen::tileFecha(Fecha cual, const QString& titulo) {
    auto* tarjeta = new Tarjeta;
    tarjeta->setObjectName(cual == Fecha::soat ? QStringLiteral("fechaSoat") : QStringLiteral("fechaTecnomecanica"));
    auto* fila = new QHBoxLayout;
    static_cast<QBoxLayout*>(tarjeta->layout())->addLayout(fila);
    fila->setSpacing(10);
    fila->addWidget(new IconoTenido(icono(Icono::calendario), 26, QColor(colores::azulOscuro)));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(etiquetaTexto(titulo, fuente(14, QFont::Bold), QColor(colores::textoPrincipal)));
    // Indexed by Fecha, as _fechas is. mostrarFecha needs this label set before it runs.
    _textosFecha[static_cast<std::size_t>(cual)] = etiquetaTexto(QString(), fuente(13), QColor(colores::grisTexto));
    textos->addWidget(_textosFecha[static_cast<std::size_t>(cual)]);
    fila->addLayout(textos, 1);
    auto* calendario = botonDocumento(Icono::calendario, QStringLiteral("Seleccionar fecha"), QColor(colores::naranjaPrimario));
    connect(calendario, &QToolButton::clicked, this, [this, cual] {
        lanzarAccion(this, [cual](Dueno<NuevoVehiculoScreen> yo) { return yo->seleccionarFecha(cual); }, kEtiquetaFormularioVehiculo);
    });
    fila->addWidget(calendario);
    mostrarFecha(cual);
    return tarjeta;
}

void NuevoVehiculoScreen::mostrarFecha(Fecha cual) {
    const std::optional<FechaHora>& f = _fechas[static_cast<std::size_t>(cual)];
    // Shows the prompt while no date is set.
    _textosFecha[static_cast<std::size_t>(cual)]->setText(f ? reglas_vehiculos::textoFecha(*f)
                                                            : QStringLiteral("Seleccione la fecha de vencimiento"));
}

QString NuevoVehiculoScreen::estadoDocumento(DocumentoVehiculo documento) const {
    return _documentos[indiceDocumento(documento)].estado->texto();
}

bool NuevoVehiculoScreen::puedeQuitar(DocumentoVehiculo documento) const {
    return _documentos[indiceDocumento(documento)].ruta.has_value();
}

QString NuevoVehiculoScreen::textoFecha(Fecha cual) const { return _textosFecha[static_cast<std::size_t>(cual)]->text(); }

QCoro::Task<> NuevoVehiculoScreen::seleccionarDocumento(DocumentoVehiculo documento) {
    // Without a file selector the action does nothing.
    if (!_contexto.selector) co_return;
    // The picker is awaited, so the screen may be gone when it returns. The QPointer is checked
    // before any member is touched.
    const QPointer<NuevoVehiculoScreen> yo(this);
    auto eleccion = _contexto.selector->abrirArchivo(QStringLiteral("Seleccionar documento"),
                                                     {QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")});
    const std::optional<QString> ruta = co_await std::move(eleccion);
    // A cancelled pick or an empty path keeps whatever the card showed before.
    if (!yo || !ruta || ruta->isEmpty()) co_return;
    yo->_documentos[indiceDocumento(documento)].ruta = *ruta;
    yo->mostrarDocumento(documento);
}

void NuevoVehiculoScreen::quitarDocumento(DocumentoVehiculo documento) {
    // Drops only the picked path. The stored bytes and name remain, so the card goes back to the
    // stored document's name.
    _documentos[indiceDocumento(documento)].ruta.reset();
    mostrarDocumento(documento);
}

QCoro::Task<> NuevoVehiculoScreen::seleccionarFecha(Fecha cual) {
    const QPointer<NuevoVehiculoScreen> yo(this);
    const QDate hoy = FechaHora::ahora().aLocal().aQDateTime().date();
    const std::optional<FechaHora>& actual = _fechas[static_cast<std::size_t>(cual)];
    // A date already set opens the picker on that day, and an unset one opens it on today.
    const QDate inicial = actual ? actual->aLocal().aQDateTime().date() : hoy;
    // The picker opens inside its range: a stored date outside it opens at the nearest bound.
    auto eleccion = elegirFecha(this, inicial, QDate(hoy.year() - 1, 1, 1), QDate(hoy.year() + 10, 1, 1),
                                QStringLiteral("Seleccione la fecha de vencimiento"));
    const std::optional<QDate> dia = co_await std::move(eleccion);
    if (!yo || !dia) co_return;
    // Stored as a local date built from the picked year, month and day. A cancelled picker leaves
    // the old date.
    yo->_fechas[static_cast<std::size_t>(cual)] = FechaHora::local(dia->year(), dia->month(), dia->day());
    yo->mostrarFecha(cual);
}

void NuevoVehiculoScreen::guardar() {
    // One save at a time.
    if (_guardando) return;
    // The save runs as a form action with this screen as its owner.
    lanzarAccion(this, &Flujos::guardar, kEtiquetaFormularioVehiculo);
}

QCoro::Task<> NuevoVehiculoScreen::Flujos::guardar(Yo yo) {
    // Checked again inside the flow, since it may start after guardar returned.
    if (yo->_guardando) co_return;
    // Stops when a field's validator fails, such as a blank plate or make.
    if (!validarFormulario(yo->_formulario)) co_return;
    // The technician is not a form field, so it is checked here. Only a chosen, non-empty id lets
    // the save go on.
    if (!yo->_tecnicoElegido || yo->_tecnicoElegido->isEmpty()) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Seleccione el técnico asignado al vehículo."), {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    // Set before the first co_await, so any press from here on is turned away by guardar.
    yo->_guardando = true;
    yo->_guardar->establecerCargando(true);
    // Decided by whether a stored vehicle was read, not by the id the form was opened with.
    const bool nuevo = !yo->_original;
    std::optional<QString> error;
    try {
        VehiculoModel v;
        // An edit keeps the stored id. A new vehicle leaves it empty.
        v.id = yo->_original ? yo->_original->id : std::nullopt;
        // The plate is saved trimmed and in capitals even if pasted otherwise. For example, "
        // abc123 " is saved as "ABC123".
        v.placa = yo->_placa->controller()->text().trimmed().toUpper();
        v.marca = yo->_marca->controller()->text().trimmed();
        const QString modelo = yo->_modelo->controller()->text().trimmed();
        // A blank model leaves the field unset rather than empty.
        if (!modelo.isEmpty()) v.modelo = modelo;
        // A missing type or state is saved as empty text.
        v.tipo = yo->_tipoElegido.value_or(QString());
        v.tecnicoId = yo->_tecnicoElegido;
        v.estado = yo->_estadoElegido.value_or(QString());
        v.fechaVencimientoSoat = yo->_fechas[0];
        v.fechaVencimientoTecnomecanica = yo->_fechas[1];
        for (const DocumentoVehiculo d : kDocumentosVehiculo) {
            // A copy, so no reference into _documentos is held across the co_await below.
            const Documento doc = yo->_documentos[indiceDocumento(d)];
            if (doc.ruta) {
                // Each picked file is read off the GUI thread, one after another. A failed read
                // throws before anything is stored, so the vehicle is not added or updated.
                auto lectura = enSegundoPlano([ruta = *doc.ruta] { return leerArchivoElegido(ruta); });
                v.bytesDe(d) = co_await yo(std::move(lectura));
                v.nombreDe(d) = QFileInfo(*doc.ruta).fileName();
            } else {
                v.bytesDe(d) = doc.bytes;
                v.nombreDe(d) = doc.nombre;
            }
        }
        exigirMostrada(yo);
        const ContextoVehiculos contexto = yo->_contexto;
        // With no provider, the save ends as an abandoned task, not as an error shown to the user.
        if (!contexto.vehiculos) throw TareaAbandonada();
        if (nuevo) {
            contexto.vehiculos->agregarVehiculo(v);
        } else {
            contexto.vehiculos->actualizarVehiculo(v);
        }
        // The push pass is asked for only when the context provides the callback.
        if (contexto.pedirPasada) contexto.pedirPasada();
    } catch (const TareaAbandonada&) {
        // Rethrown so that an abandoned save shows no message and leaves the rest of this flow
        // unrun.
        throw;
    } catch (...) {
        // Any other failure becomes text for the user and a diagnostic entry. The flow then
        // continues below to report it.
        error = textoParaUsuario(std::current_exception());
        diagnostico::escribir(diagnostico::categoria::vehiculos(), QStringLiteral("ERROR GUARDANDO VEHICULO: "),
                              diagnostico::textoDeExcepcion(std::current_exception()), {}, diagnostico::Nivel::error);
    }
    exigirMostrada(yo);
    yo->_guardar->establecerCargando(false);
    if (error) {
        // Only a failed save clears the flag, so the user can try again. After success it stays
        // set.
        yo->_guardando = false;
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No fue posible guardar el vehículo: ") + *error, {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    // Saved: the form takes no second save; "ACEPTAR" closes it.
    auto aviso = mostrarMensaje(&yo.objeto(),
                                nuevo ? QStringLiteral("Vehículo guardado correctamente.") : QStringLiteral("Vehículo actualizado correctamente."),
                                {.volverALista = true});
    co_await std::move(aviso);
}

}  // namespace korvan
