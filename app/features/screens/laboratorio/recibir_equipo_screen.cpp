/*
 * Builds the form for receiving one item into the laboratory and saves it. The constructor lays
 * out a header card, the condition combo, three inspection sections, the accessory rows, general
 * remarks, the technician card, the photo card and the save button. It keeps a pointer to each
 * control so that datos() can read the whole form back into a DatosRecepcion. Taking a photo and
 * saving run as coroutines in Flujos, started through lanzarAccion; each holds the screen as a
 * Dueno and re-checks its providers after every await. The _guardando flag, set through
 * establecerGuardando, stops a second save from starting while one runs.
 */
#include "screens/laboratorio/recibir_equipo_screen.h"

#include "database/app_database.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/user_provider.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/adjunto.h"
#include "utils/diagnostico.h"
#include "utils/segundo_plano.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace korvan {

namespace rr = reglas_recepcion;

// Holds the screen's two coroutine flows. Each one takes the screen as a Dueno rather than as a
// raw this, and guardar checks yo.vive() before it touches the screen after a suspension.
struct RecibirEquipoScreen::Flujos {
    using Yo = Dueno<RecibirEquipoScreen>;
    static QCoro::Task<> guardar(Yo yo);
    static QCoro::Task<> tomarFoto(Yo yo);
};

namespace {

const QString kEtiquetaRecepcion = QStringLiteral("RECEPCIÓN EQUIPO: ");
const QStringList kRespuestas{QStringLiteral("Sí"), QStringLiteral("No"), QStringLiteral("No verificado")};

// Trims the value. A missing value or one of only spaces becomes "No registrado", so every datum
// of the header card shows some text.
QString oNoRegistrado(const std::optional<QString>& valor) {
    const QString t = valor.value_or(QString()).trimmed();
    return t.isEmpty() ? QStringLiteral("No registrado") : t;
}

// One datum of the header card: a small grey label over the value in bold.
QWidget* _dato(const QString& etiqueta, const QString& valor) {
    auto* caja = new QWidget;
    auto* columna = new QVBoxLayout(caja);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(2);
    columna->addWidget(etiquetaTexto(etiqueta, fuente(12), QColor(colores::grisTexto)));
    auto* texto = etiquetaTexto(valor, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal));
    texto->setWordWrap(true);
    columna->addWidget(texto);
    return caja;
}

// The combo starts on the index `actual`. Passing -1 leaves nothing selected, so the combo's
// placeholder text shows.
QComboBox* desplegable(const QStringList& opciones, const QString& nombre, int actual = 0) {
    auto* combo = new QComboBox;
    combo->setObjectName(nombre);
    combo->setMinimumHeight(40);
    combo->addItems(opciones);
    combo->setCurrentIndex(actual);
    return combo;
}

QPlainTextEdit* campoTexto(const QString& nombre, int lineas) {
    auto* campo = new QPlainTextEdit;
    campo->setObjectName(nombre);
    campo->setTabChangesFocus(true);
    // The height fits `lineas` lines plus 16 pixels of padding. For example, a line spacing of 17
    // with 4 lines gives 17 * 4 + 16 = 84.
    const int alto = QFontMetrics(campo->font()).lineSpacing() * lineas + 16;
    campo->setFixedHeight(alto);
    return campo;
}

// A flat button with an icon, for an action inside a section.
QPushButton* botonDeSeccion(Icono cual, const QString& texto, const QString& nombre) {
    auto* boton = new QPushButton(icono(cual), texto);
    boton->setObjectName(nombre);
    boton->setFlat(true);
    boton->setCursor(Qt::PointingHandCursor);
    return boton;
}

// Returns the card and hands its column back through `columna`. It reuses the card's own layout
// when that is a QVBoxLayout and creates one otherwise, so callers always get a usable column.
Tarjeta* tarjetaCon(QVBoxLayout*& columna) {
    auto* tarjeta = new Tarjeta(14, sombraDeElevacion(1), 16);
    columna = qobject_cast<QVBoxLayout*>(tarjeta->layout());
    if (!columna) columna = new QVBoxLayout(tarjeta);
    columna->setSpacing(10);
    return tarjeta;
}

}  // namespace

RecibirEquipoScreen::RecibirEquipoScreen(EquipoEnServicioModel equipo, ContextoRecepcion contexto, QWidget* padre)
    : QWidget(padre), _equipo(std::move(equipo)), _contexto(std::move(contexto)) {
    setObjectName(QStringLiteral("recibirEquipoScreen"));
    aplicarFondoPantalla(this);
    // The title joins a fixed prefix with the item's consecutivo, and the form is laid out at a
    // width of 860 with a spacing of 16.
    QVBoxLayout* partes = columnaDeRecepcion(this, QStringLiteral("Recibir equipo · ") + _equipo.consecutivo, 860, 16);

    partes->addWidget(tarjetaInformacion());
    partes->addWidget(new TituloSeccion(QStringLiteral("Estado de recepción"), icono(Icono::tareaHecha)));
    _condicion = desplegable(rr::kCondicionesRecepcion, QStringLiteral("condicionRecepcion"));
    partes->addWidget(conEtiqueta(QStringLiteral("Condición de recepción"), _condicion));
    // Each inspection section writes its notes editor into a slot of _notas. Slot 0 is read as
    // casing notes, 1 as component notes and 2 as functionality notes by datos() and by the
    // accessors.
    partes->addWidget(seccionInspeccion("Carcasa y estructura", _notas[0], QStringLiteral("Observaciones de carcasa y estructura")));
    partes->addWidget(seccionInspeccion("Pantalla, controles y componentes", _notas[1], QStringLiteral("Observaciones de componentes")));
    partes->addWidget(seccionInspeccion("Prueba funcional inicial", _notas[2], QStringLiteral("Observaciones de funcionalidad")));
    partes->addWidget(seccionAccesorios());
    partes->addWidget(new TituloSeccion(QStringLiteral("Observaciones generales"), icono(Icono::articulo)));
    _observaciones = campoTexto(QStringLiteral("observacionesRecepcion"), 4);
    partes->addWidget(conEtiqueta(QStringLiteral("Observaciones de recepción"), _observaciones));
    partes->addWidget(tarjetaTecnico());
    partes->addWidget(tarjetaFoto());
    _guardar = new CustomButton({.text = QStringLiteral("Guardar recepción"),
                                 .onPressed = [this] { _guardarRecepcion(); },
                                 .textoCargando = QStringLiteral("Guardando recepción...")});
    _guardar->setObjectName(QStringLiteral("guardarRecepcion"));
    partes->addWidget(_guardar);
    // Starts the form with one empty accessory row. This call needs _filasAccesorios, which
    // seccionAccesorios creates, so it must stay after that section is built.
    _agregarAccesorio();
}

QWidget* RecibirEquipoScreen::tarjetaInformacion() {
    QVBoxLayout* columna = nullptr;
    Tarjeta* tarjeta = tarjetaCon(columna);
    tarjeta->setObjectName(QStringLiteral("informacionEquipo"));
    columna->addWidget(new TituloSeccion(QStringLiteral("Información del equipo"), icono(Icono::instrumento)));
    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(24);
    rejilla->setVerticalSpacing(12);
    int fila = 0;
    // Fills one grid row: the first datum goes in column 0 and the optional second in column 1,
    // and then the row counter advances.
    const auto par = [&](const QString& a, const QString& va, const std::optional<std::pair<QString, QString>>& b) {
        rejilla->addWidget(_dato(a, va), fila, 0);
        if (b) rejilla->addWidget(_dato(b->first, b->second), fila, 1);
        ++fila;
    };
    const EquipoEnServicioModel& e = _equipo;
    par(QStringLiteral("Consecutivo"), oNoRegistrado(e.consecutivo),
        std::pair{QStringLiteral("Empresa"), oNoRegistrado(e.cliente)});
    par(QStringLiteral("NIT"), oNoRegistrado(e.nit), std::pair{QStringLiteral("Equipo"), oNoRegistrado(e.tipoEquipo)});
    const QString serial = e.serial.value_or(QString()).trimmed();
    const QString interno = e.serialInterno.value_or(QString()).trimmed();
    // With both serials, they share a row. With only the internal serial, it takes a row alone.
    // With neither, no serial row appears at all.
    if (!serial.isEmpty()) {
        par(QStringLiteral("Serial"), serial,
            interno.isEmpty() ? std::nullopt : std::optional(std::pair{QStringLiteral("Serial interno"), interno}));
    } else if (!interno.isEmpty()) {
        par(QStringLiteral("Serial interno"), interno, std::nullopt);
    }
    par(QStringLiteral("Marca"), oNoRegistrado(e.marca), std::pair{QStringLiteral("Modelo"), oNoRegistrado(e.modelo)});
    par(QStringLiteral("Ubicación"), oNoRegistrado(e.ubicacionEquipo),
        std::pair{QStringLiteral("Servicio solicitado"), oNoRegistrado(e.servicioRequerido)});
    rejilla->setColumnStretch(0, 1);
    rejilla->setColumnStretch(1, 1);
    columna->addLayout(rejilla);
    return tarjeta;
}

QWidget* RecibirEquipoScreen::seccionInspeccion(const char* seccion, QPlainTextEdit*& nota, const QString& tituloNota) {
    auto* caja = new QWidget;
    auto* columna = new QVBoxLayout(caja);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(8);
    columna->addWidget(new TituloSeccion(QString::fromUtf8(seccion), icono(Icono::formulario)));
    const auto& preguntas = rr::preguntasInspeccion();
    // Walks every inspection question but keeps only those whose section text equals `seccion`.
    // Each combo is stored at the question's global index i, so _preguntas[i] and respuestas[i]
    // refer to the same question.
    for (std::size_t i = 0; i < preguntas.size(); ++i) {
        if (qstrcmp(preguntas[i].seccion, seccion) != 0) continue;
        auto* fila = new QWidget;
        auto* linea = new QHBoxLayout(fila);
        linea->setContentsMargins(0, 0, 0, 0);
        linea->setSpacing(12);
        auto* texto = etiquetaTexto(QString::fromUtf8(preguntas[i].texto), fuente(14), QColor(colores::textoPrincipal));
        texto->setWordWrap(true);
        linea->addWidget(texto, 1);
        // The object name carries the global index, for example "pregunta7". Index -1 leaves the
        // question unanswered until the user picks one.
        auto* respuesta = desplegable(kRespuestas, QStringLiteral("pregunta%1").arg(i), -1);
        respuesta->setPlaceholderText(QStringLiteral("Seleccionar"));
        respuesta->setAccessibleName(QString::fromUtf8(preguntas[i].texto));
        respuesta->setMinimumWidth(180);
        linea->addWidget(respuesta);
        _preguntas[i] = respuesta;
        columna->addWidget(fila);
    }
    nota = campoTexto(tituloNota, 3);
    columna->addWidget(conEtiqueta(tituloNota, nota));
    return caja;
}

QWidget* RecibirEquipoScreen::seccionAccesorios() {
    auto* caja = new QWidget;
    auto* columna = new QVBoxLayout(caja);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(8);
    columna->addWidget(new TituloSeccion(QStringLiteral("Accesorios recibidos"), icono(Icono::clip)));
    _filasAccesorios = new QVBoxLayout;
    _filasAccesorios->setSpacing(8);
    columna->addLayout(_filasAccesorios);
    auto* agregar = botonDeSeccion(Icono::mas, QStringLiteral("Agregar accesorio"), QStringLiteral("agregarAccesorio"));
    connect(agregar, &QPushButton::clicked, this, &RecibirEquipoScreen::_agregarAccesorio);
    columna->addWidget(agregar, 0, Qt::AlignLeft);
    return caja;
}

void RecibirEquipoScreen::_agregarAccesorio() {
    auto* fila = new QWidget;
    auto* linea = new QHBoxLayout(fila);
    linea->setContentsMargins(0, 0, 0, 0);
    linea->setSpacing(12);
    auto* nombre = new QLineEdit;
    nombre->setObjectName(QStringLiteral("campoApp"));
    nombre->setMinimumHeight(40);
    nombre->setPlaceholderText(QStringLiteral("Accesorio"));
    nombre->setAccessibleName(QStringLiteral("Accesorio"));
    linea->addWidget(conEtiqueta(QStringLiteral("Accesorio"), nombre), 2);
    auto* estado = desplegable(rr::kCondicionesRecepcion, QStringLiteral("estadoAccesorio"));
    linea->addWidget(conEtiqueta(QStringLiteral("Estado"), estado), 1);
    auto* quitar = new QToolButton;
    quitar->setIcon(iconoTenido(icono(Icono::papelera), QColor(colores::rojoError)));
    quitar->setToolTip(QStringLiteral("Eliminar accesorio"));
    quitar->setAccessibleName(QStringLiteral("Eliminar accesorio"));
    quitar->setAutoRaise(true);
    quitar->setIconSize(QSize(22, 22));
    linea->addWidget(quitar, 0, Qt::AlignBottom);
    // The lambda looks the row up by its widget pointer instead of capturing a position, because
    // earlier removals shift the positions of the rows after them.
    connect(quitar, &QToolButton::clicked, this, [this, fila] {
        for (std::size_t i = 0; i < _accesorios.size(); ++i) {
            if (_accesorios[i].fila == fila) {
                _eliminarAccesorio(static_cast<int>(i));
                return;
            }
        }
    });
    _filasAccesorios->addWidget(fila);
    _accesorios.push_back({fila, nombre, estado});
}

void RecibirEquipoScreen::_eliminarAccesorio(int indice) {
    // An index out of range does nothing.
    if (indice < 0 || indice >= accesorios()) return;
    QWidget* fila = _accesorios[static_cast<std::size_t>(indice)].fila;
    // The entry is erased before the widgets are removed, so _accesorios never keeps a pointer to
    // a row that is being torn down.
    _accesorios.erase(_accesorios.begin() + indice);
    retirarPartes(_filasAccesorios, {fila});
}

QWidget* RecibirEquipoScreen::tarjetaTecnico() {
    QVBoxLayout* columna = nullptr;
    Tarjeta* tarjeta = tarjetaCon(columna);
    columna->addWidget(new TituloSeccion(QStringLiteral("Asignación del técnico"), icono(Icono::personaAsignada)));
    columna->addWidget(etiquetaTexto(QStringLiteral("Seleccione el técnico responsable de este equipo."), fuente(14),
                                     QColor(colores::grisTextoOscuro)));
    _tecnico = new QComboBox;
    _tecnico->setObjectName(QStringLiteral("tecnicoResponsable"));
    _tecnico->setMinimumHeight(40);
    _tecnico->setPlaceholderText(QStringLiteral("Seleccionar"));
    // Without a users provider, the combo stays empty and no technician can be chosen.
    if (_contexto.usuarios) {
        for (const UserModel& u : _contexto.usuarios->usuariosParaServicios()) _tecnico->addItem(u.nombre, u.id);
    }
    // No technician is preselected; datos() sets tecnicoId only when an entry is chosen.
    _tecnico->setCurrentIndex(-1);
    columna->addWidget(conEtiqueta(QStringLiteral("Técnico responsable"), _tecnico));
    return tarjeta;
}

QWidget* RecibirEquipoScreen::tarjetaFoto() {
    QVBoxLayout* columna = nullptr;
    Tarjeta* tarjeta = tarjetaCon(columna);
    columna->addWidget(new TituloSeccion(QStringLiteral("Fotografía del equipo"), icono(Icono::camara)));
    auto* aviso = etiquetaTexto(QStringLiteral("Debe tomar al menos una fotografía del equipo durante la recepción."), fuente(14),
                                QColor(colores::grisTextoOscuro));
    aviso->setWordWrap(true);
    columna->addWidget(aviso);
    _foto = new QLabel;
    _foto->setObjectName(QStringLiteral("fotoRecepcion"));
    _foto->setAlignment(Qt::AlignCenter);
    _foto->hide();
    columna->addWidget(_foto);
    _botonFoto = botonDeSeccion(Icono::camara, QStringLiteral("Tomar fotografía"), QStringLiteral("tomarFotografia"));
    connect(_botonFoto, &QPushButton::clicked, this, &RecibirEquipoScreen::_tomarFotoEquipo);
    columna->addWidget(_botonFoto, 0, Qt::AlignLeft);
    return tarjeta;
}

void RecibirEquipoScreen::mostrarFoto() {
    if (!_fotoNueva) return;
    QPixmap imagen;
    imagen.loadFromData(*_fotoNueva);
    // When the bytes do not decode into an image, the label stays hidden. The button text still
    // switches to "Tomar otra fotografía".
    if (!imagen.isNull()) _foto->setPixmap(imagen.scaledToHeight(220, Qt::SmoothTransformation));
    _foto->setVisible(!imagen.isNull());
    _botonFoto->setText(QStringLiteral("Tomar otra fotografía"));
}

rr::DatosRecepcion RecibirEquipoScreen::datos(bool conFoto) const {
    rr::DatosRecepcion d;
    d.condicion = _condicion->currentText();
    if (_tecnico->currentIndex() >= 0) d.tecnicoId = _tecnico->currentData().toString();
    // The save flow passes false here and encodes the photo on another thread itself, so that the
    // GUI thread does not spend time on Base64.
    if (_fotoNueva && conFoto) d.fotoBase64 = QString::fromLatin1(_fotoNueva->toBase64());
    d.observacionesGenerales = _observaciones->toPlainText();
    d.observacionesCarcasa = _notas[0]->toPlainText();
    d.observacionesComponentes = _notas[1]->toPlainText();
    d.observacionesFuncionalidad = _notas[2]->toPlainText();
    for (std::size_t i = 0; i < _preguntas.size(); ++i) {
        const int r = _preguntas[i]->currentIndex();
        // Index 0 ("Sí") gives true and 1 ("No") gives false. "No verificado" and an unanswered
        // question both leave respuestas[i] unset.
        if (r == 0) d.respuestas[i] = true;
        if (r == 1) d.respuestas[i] = false;
    }
    for (const FilaAccesorio& a : _accesorios) d.accesorios.push_back({a.nombre->text(), a.estado->currentText()});
    return d;
}

void RecibirEquipoScreen::establecerGuardando(bool guardando) {
    _guardando = guardando;
    // The button shows its loading text and is disabled for as long as the save runs, so it cannot
    // be pressed twice.
    _guardar->establecerCargando(guardando);
    _guardar->setEnabled(!guardando);
}

void RecibirEquipoScreen::_tomarFotoEquipo() { lanzarAccion(this, &Flujos::tomarFoto, kEtiquetaRecepcion); }

void RecibirEquipoScreen::_guardarRecepcion() {
    // Returns early while a save runs. Flujos::guardar checks the same flag again when it starts.
    if (_guardando) return;
    lanzarAccion(this, &Flujos::guardar, kEtiquetaRecepcion);
}

QCoro::Task<> RecibirEquipoScreen::Flujos::tomarFoto(Yo yo) {
    // Without a picture selector in the context, the flow does nothing.
    if (!yo->_contexto.selector) co_return;
    auto eleccion = SelectorAdjuntos::foto(*yo->_contexto.selector);
    std::optional<Adjunto> foto = co_await mostrada(yo, std::move(eleccion));
    // If the user cancels the picture choice, any photo already taken is kept.
    if (!foto) co_return;
    yo->_fotoNueva = foto->bytes();
    yo->mostrarFoto();
}

QCoro::Task<> RecibirEquipoScreen::Flujos::guardar(Yo yo) {
    if (yo->_guardando) co_return;
    // The providers are held as QPointer, which becomes null when the object is destroyed. They
    // are therefore checked again after each co_await, and a missing one ends the task with
    // TareaAbandonada.
    const QPointer<EquipoEnServicioProvider> equipos = yo->_contexto.equipos;
    const QPointer<UserProvider> usuarios = yo->_contexto.usuarios;
    if (!equipos) throw TareaAbandonada();
    const auto aviso = [yo](const QString& texto, OpcionesMensaje opciones) {
        return mostrarMensaje(&yo.objeto(), texto, opciones);
    };
    // The permission check uses the current user. When the users provider is gone, it receives
    // std::nullopt.
    if (!rr::puedeRecibirEquipo(usuarios ? usuarios->usuarioActual() : std::nullopt)) {
        auto negado = aviso(rr::kSinPermiso, {.error = true});
        co_await mostrada(yo, std::move(negado));
        co_return;
    }
    // The stored photo counts: the holder's copy does not carry images.
    const QString id = yo->_equipo.id.value_or(QString());
    bool conFoto = yo->_fotoNueva.has_value();
    // Without a new photo and without an id, no photo can be found, so the save is refused.
    if (!conFoto && !id.isEmpty()) {
        const std::optional<EquipoEnServicioModel> guardado = equipos->repositorio().obtenerPorId(id);
        conFoto = guardado && !guardado->fotoEquipo.value_or(QString()).trimmed().isEmpty();
    }
    if (!conFoto) {
        auto sinFoto = aviso(QStringLiteral("Debe tomar al menos una fotografía del equipo."), {.error = true});
        co_await mostrada(yo, std::move(sinFoto));
        co_return;
    }
    // Sends the busy state to establecerGuardando only while yo.vive() reports that the screen
    // still exists.
    MarcaGuardado marca([yo](bool guardando) {
        if (yo.vive()) yo->establecerGuardando(guardando);
    });
    // One turn of the event loop, so that the busy state is drawn before the writes.
    auto pausa = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await mostrada(yo, std::move(pausa));
    if (!equipos) throw TareaAbandonada();

    // Reads the form without the photo; the Base64 text is added just below when a new photo
    // exists.
    rr::DatosRecepcion datos = yo->datos(false);
    if (yo->_fotoNueva) {
        // The photo's Base64 off the GUI thread, on a copy of its bytes.
        auto codificacion = enSegundoPlano([bytes = *yo->_fotoNueva] { return QString::fromLatin1(bytes.toBase64()); });
        datos.fotoBase64 = co_await mostrada(yo, std::move(codificacion));
    }
    const QPointer<AppDatabase> db = yo->_contexto.db;
    if (!equipos || !db) throw TareaAbandonada();

    // The reception, the refresh of the item's queued operations and the technician's
    // notification in one transaction: all of it is kept before anything is shown. Only the
    // refresh may fail alone (its savepoint is undone and the failure reported afterwards).
    std::optional<UserModel> tecnico;
    // A technician is looked up only when one was chosen and the users provider is still alive. An
    // id that is not found means no notification is sent.
    if (datos.tecnicoId && usuarios) tecnico = usuarios->obtenerPorId(*datos.tecnicoId);
    const QPointer<NotificacionProvider> notificaciones = yo->_contexto.notificaciones;
    const EquipoEnServicioModel recibido = rr::equipoRecibido(rr::copiaVigente(equipos, yo->_equipo), datos);
    std::optional<QString> errorCola;
    const std::optional<QString> error = errorDe([&] {
        db->transaccion([&] {
            equipos->actualizarEquipo(recibido);
            // Its error is caught inside the outer transaction and stored in errorCola. Because of
            // that, the outer errorDe sees no failure from it, and the reception and notification
            // are still kept.
            if (!id.isEmpty()) errorCola = errorDe([&] { db->transaccion([&] { equipos->actualizarEquipoLocalEnApi(id); }); });
            if (tecnico && notificaciones) notificaciones->agregarNotificacion(rr::avisoAsignacionEquipo(recibido, tecnico->id));
        });
    });
    // A failure of the outer transaction shows the error and returns. The busy mark is not kept,
    // so the form can be used again.
    if (error) {
        auto falla = aviso(QStringLiteral("No fue posible guardar la recepción: ") + *error, {.error = true});
        co_await mostrada(yo, std::move(falla));
        co_return;
    }
    // The reception is saved even in this case. The flow shows the warning and then continues on
    // to the success message.
    if (errorCola) {
        auto falla = aviso(QStringLiteral("Recepción guardada localmente. No fue posible sincronizar con el servidor: ") + *errorCola,
                           {.error = true});
        co_await mostrada(yo, std::move(falla));
    }
    diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaRecepcion,
                          QStringLiteral("recepción guardada. ID: ") + id);
    // The screen stays busy until the message closes it with itself.
    marca.conservar();
    auto exito = aviso(QStringLiteral("Recepción del equipo guardada correctamente."), {.volverALista = true});
    co_await mostrada(yo, std::move(exito));
}

}  // namespace korvan
