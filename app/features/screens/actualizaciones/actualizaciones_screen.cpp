/*
 * Lets a super administrator publish an application update package, or register on the server a
 * package that is already hosted there, for Android or Windows. The state is kept in fields: the
 * chosen file, its measured size, the result text and two busy flags. _redibujar recomputes every
 * control from these fields. Each action runs as a Flujos coroutine started by lanzarAccion with
 * an owning handle, and every wait goes through mostrada. ocupado sets and clears a busy flag
 * around a server call and turns a failure into text. A selection counter discards size
 * measurements taken for an earlier file or platform. Users with other roles get only a message
 * page.
 */
#include "screens/actualizaciones/actualizaciones_screen.h"

#include "ajustes.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/user_provider.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/segundo_plano.h"
#include "widgets/aviso_breve.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace korvan {

namespace {

// Width of the centred content column, in pixels.
constexpr int kAnchoContenidoActualizaciones = 650;
// The most characters the message may hold; the counter under the field shows it as the limit.
constexpr int kMaximoMensajeActualizacion = 500;

const QString kTituloActualizaciones = QStringLiteral("Publicación de actualizaciones");

// A button of the screen's actions: its icon and text, and while busy a turning arc in place of
// the icon and its busy text.
class BotonActualizacion : public QPushButton {
public:
    // Keeps the idle text and the tinted icon so that establecerOcupado can restore both. The
    // timer moves the arc 30 degrees every 50 ms, which makes one full turn in 12 ticks, or 600
    // ms.
    BotonActualizacion(Icono cual, const QString& texto, const QColor& colorIcono) : QPushButton(texto), _texto(texto) {
        _icono = QIcon(pixmapTenido(icono(cual), 20, colorIcono, 2.0));
        _colorIcono = colorIcono;
        setIcon(_icono);
        setIconSize(QSize(20, 20));
        setCursor(Qt::PointingHandCursor);
        _giro.setInterval(50);
        QObject::connect(&_giro, &QTimer::timeout, this, [this] {
            _angulo = (_angulo + 30) % 360;
            setIcon(arco());
        });
    }

    void establecerOcupado(bool ocupado, const QString& textoOcupado) {
        setText(ocupado ? textoOcupado : _texto);
        setAccessibleName(text());
        // The text is updated on every call, but the timer only starts or stops when the busy
        // state actually changes, so repeated redraws never restart the spin.
        if (ocupado == _giro.isActive()) return;
        if (ocupado) {
            _giro.start();
            setIcon(arco());
        } else {
            _giro.stop();
            setIcon(_icono);
        }
    }

private:
    QIcon arco() const {
        // 40×40 pixels at a device pixel ratio of 2 gives 20×20 logical pixels, which matches
        // setIconSize. A 270-degree arc is drawn in a 14-unit square, and its start angle is
        // -_angulo in Qt's sixteenths of a degree, so the gap turns clockwise as _angulo grows.
        QPixmap lienzo(QSize(40, 40));
        lienzo.setDevicePixelRatio(2.0);
        lienzo.fill(Qt::transparent);
        QPainter p(&lienzo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(_colorIcono, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(3, 3, 14, 14), -_angulo * 16, 270 * 16);
        return QIcon(lienzo);
    }

    QString _texto;
    QIcon _icono;
    QColor _colorIcono;
    QTimer _giro;
    int _angulo = 0;
};

// The outlined look of the file button and the registrations.
QString estiloContornoActualizaciones(const QString& nombre) {
    // The selector uses the object name, so the rules apply only to that one button. The disabled
    // look comes from estiloDeshabilitado for the same selector.
    const QString selector = QStringLiteral("QPushButton#") + nombre;
    return selector + QStringLiteral(" { background: white; color: %1; border: 1px solid %1; border-radius: 15px;"
                                     " min-height: 48px; padding: 0 18px; font-weight: 600; text-align: center; }\n")
                          .arg(QColor(colores::azulOscuro).name()) +
           selector + QStringLiteral(":pressed { background: #EEF2F6; }\n") + estiloDeshabilitado(selector);
}

// `partes` one under the other, `espacio` apart, in a box of their own.
QWidget* columnaActualizaciones(std::initializer_list<QWidget*> partes, int espacio) {
    auto* caja = new QWidget;
    auto* disposicion = new QVBoxLayout(caja);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(espacio);
    for (QWidget* parte : partes) disposicion->addWidget(parte);
    return caja;
}

// Whitespace-only text counts as empty and gives `mensaje`; any other text gives no error.
Validador obligatorioActualizaciones(const QString& mensaje) {
    return [mensaje](const QString& texto) -> std::optional<QString> {
        if (texto.trimmed().isEmpty()) return mensaje;
        return std::nullopt;
    };
}

// Gives `otro` when the response has no text form under `clave`.
QString textoDeRespuesta(const Json& datos, std::string_view clave, const QString& otro) {
    return json::textoFormaDe(datos, clave).value_or(otro);
}

}  // namespace

// Static coroutines that take an owning handle to the screen and reach its private members through
// it. TareaAbandonada is always rethrown, never treated as an ordinary failure.
struct ActualizacionesScreen::Flujos {
    using Yo = Dueno<ActualizacionesScreen>;
    // What a call to the server gave: its "data", or the text form of its failure.
    struct Respuesta {
        std::optional<Json> datos;
        QString fallo;
    };
    // Runs `llamada` with the busy flag `bandera` set and the result text cleared.
    static QCoro::Task<Respuesta> ocupado(Yo yo, bool ActualizacionesScreen::*bandera,
                                          std::function<QCoro::Task<Json>()> llamada);
    static QCoro::Task<> seleccionar(Yo yo);
    static QCoro::Task<> medir(Yo yo, int seleccion, ArchivoPaquete archivo);
    static QCoro::Task<> publicar(Yo yo);
    static QCoro::Task<> registrar(Yo yo, bool windows);
};

ActualizacionesScreen::ActualizacionesScreen(UserProvider& usuarios, SesionActual& sesion,
                                             plataforma::SelectorArchivos& selector, LimitesApi limites, QWidget* padre)
    : QWidget(padre),
      _usuarios(&usuarios),
      _selector(&selector),
      _servicio(sesion,
                [usuarios = QPointer<UserProvider>(&usuarios)]() -> std::optional<UserRole> {
                    // The provider is read through a QPointer, so a provider that has gone away,
                    // or one with no logged-in user, gives no role.
                    if (!usuarios || !usuarios->usuarioActual()) return std::nullopt;
                    return usuarios->usuarioActual()->rol;
                },
                limites) {
    setObjectName(QStringLiteral("actualizacionesScreen"));
    aplicarFondoPantalla(this);
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    const std::optional<UserModel> actual = usuarios.usuarioActual();
    // Without a super administrator, only the message page is added. _plataforma is then never
    // set, and every public action and _redibujar check it first and do nothing.
    if (!actual || actual->rol != UserRole::superAdministrador) {
        disposicion->addWidget(paginaMensaje(kTituloActualizaciones, ActualizacionPublicacionService::textoSoloSuperAdministrador()));
        return;
    }
    disposicion->addWidget(new BarraTitulo(kTituloActualizaciones));

    auto* cuerpo = new QWidget;
    disposicion->addWidget(cuerpo, 1);
    auto* columna = new QVBoxLayout(columnaCentrada(cuerpo, kAnchoContenidoActualizaciones, Qt::AlignTop));
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(16);

    _plataforma = new QComboBox;
    _plataforma->setObjectName(QStringLiteral("selectorPlataforma"));
    _plataforma->setMinimumHeight(54);
    // The item data is the lowercase platform name that plataforma() returns and that is sent to
    // the service.
    _plataforma->addItem(QStringLiteral("Android"), QStringLiteral("android"));
    _plataforma->addItem(QStringLiteral("Windows"), QStringLiteral("windows"));
    // A platform change drops the chosen file and its size, because the expected extension
    // changes.
    connect(_plataforma, &QComboBox::currentIndexChanged, this, [this] { _cambiarPlataforma(); });
    columna->addWidget(conEtiqueta(QStringLiteral("Plataforma"), _plataforma));

    _versionActual = new CustomTextField({.label = QStringLiteral("Versión actual"),
                                          .icon = icono(Icono::actualizacionSistema),
                                          .validator = obligatorioActualizaciones(QStringLiteral("Ingrese la versión actual."))});
    // The placeholder suggests the version of the running application.
    _versionActual->controller()->setPlaceholderText(ajustes::versionApp());
    _versionMinima = new CustomTextField({.label = QStringLiteral("Versión mínima permitida"),
                                          .icon = icono(Icono::escudo),
                                          .validator = obligatorioActualizaciones(QStringLiteral("Ingrese la versión mínima."))});
    _versionMinima->controller()->setPlaceholderText(QStringLiteral("1.1.0"));
    // The two required fields, in a box of their own that the form's validation goes through.
    columna->addWidget(columnaActualizaciones({_versionActual, _versionMinima}, 16));

    _mensaje = new QPlainTextEdit;
    _mensaje->setObjectName(QStringLiteral("campoMensajeActualizacion"));
    _mensaje->setTabChangesFocus(true);
    _mensaje->setStyleSheet(QStringLiteral("QPlainTextEdit#campoMensajeActualizacion { background: #F8F8F8; color: #1B1C1F;"
                                           " border: 1px solid #DADADA; border-radius: 12px; padding: 8px 10px; }"
                                           "QPlainTextEdit#campoMensajeActualizacion:focus { border: 2px solid %1; }")
                                .arg(QColor(colores::naranjaPrimario).name()));
    const int linea = QFontMetrics(_mensaje->font()).lineSpacing();
    // Three text lines, plus the 10-pixel padding above and below, the 2-pixel focus border on
    // each side, and 8 spare pixels. For example, a line spacing of 17 gives 51 + 20 + 4 + 8 = 83
    // pixels.
    _mensaje->setFixedHeight(3 * linea + 2 * 10 + 2 * 2 + 8);
    _contador = etiquetaTexto(QStringLiteral("0/%1").arg(kMaximoMensajeActualizacion), fuente(12), QColor(colores::grisTexto));
    _contador->setObjectName(QStringLiteral("contadorMensaje"));
    _contador->setAlignment(Qt::AlignRight);
    connect(_mensaje, &QPlainTextEdit::textChanged, this, [this] {
        // At most 500 characters: what goes beyond is cut off, never half of a surrogate pair.
        QString texto = _mensaje->toPlainText();
        if (texto.size() > kMaximoMensajeActualizacion) {
            texto.truncate(kMaximoMensajeActualizacion);
            // If the cut falls right after a high surrogate, that lone surrogate is dropped too. A
            // 501-unit text whose emoji takes units 499 and 500 becomes 499 units, and the counter
            // then shows "499/500".
            if (texto.back().isHighSurrogate()) texto.chop(1);
            // Without the blocker, setPlainText would send textChanged again and reenter this
            // handler.
            const QSignalBlocker bloqueo(_mensaje);
            _mensaje->setPlainText(texto);
            _mensaje->moveCursor(QTextCursor::End);
        }
        _contador->setText(QStringLiteral("%1/%2").arg(texto.size()).arg(kMaximoMensajeActualizacion));
    });
    columna->addWidget(conEtiqueta(QStringLiteral("Mensaje de actualización"), columnaActualizaciones({_mensaje, _contador}, 4)));
    _mensaje->setAccessibleName(QStringLiteral("Mensaje de actualización"));

    // Created without text, because _redibujar sets either the file name or the "Seleccionar
    // archivo" prompt.
    auto* botonArchivo = new BotonActualizacion(Icono::clip, QString(), QColor(colores::azulOscuro));
    botonArchivo->setObjectName(QStringLiteral("botonArchivoActualizacion"));
    botonArchivo->setStyleSheet(estiloContornoActualizaciones(botonArchivo->objectName()));
    connect(botonArchivo, &QPushButton::clicked, this, &ActualizacionesScreen::seleccionarArchivo);
    _botonArchivo = botonArchivo;
    columna->addWidget(_botonArchivo);
    _tamanoTexto = etiquetaTexto(QString(), fuente(13), QColor(colores::grisTextoOscuro));
    _tamanoTexto->setObjectName(QStringLiteral("tamanoArchivo"));
    columna->addWidget(_tamanoTexto);

    auto* publicar = new BotonActualizacion(Icono::nubeSubir, QStringLiteral("Publicar actualización"), Qt::white);
    publicar->setObjectName(QStringLiteral("botonPublicarActualizacion"));
    connect(publicar, &QPushButton::clicked, this, &ActualizacionesScreen::publicar);
    _botonPublicar = publicar;
    columna->addWidget(_botonPublicar);
    auto* registrarApk = new BotonActualizacion(Icono::celular, QStringLiteral("Registrar APK Android existente"),
                                                QColor(colores::azulOscuro));
    registrarApk->setObjectName(QStringLiteral("botonRegistrarApk"));
    registrarApk->setStyleSheet(estiloContornoActualizaciones(registrarApk->objectName()));
    connect(registrarApk, &QPushButton::clicked, this, &ActualizacionesScreen::registrarApk);
    _botonRegistrarApk = registrarApk;
    auto* registrarZip = new BotonActualizacion(Icono::computador, QStringLiteral("Registrar ZIP Windows existente"),
                                                QColor(colores::azulOscuro));
    registrarZip->setObjectName(QStringLiteral("botonRegistrarZip"));
    registrarZip->setStyleSheet(estiloContornoActualizaciones(registrarZip->objectName()));
    connect(registrarZip, &QPushButton::clicked, this, &ActualizacionesScreen::registrarZip);
    _botonRegistrarZip = registrarZip;
    columna->addWidget(_botonRegistrarApk);
    columna->addWidget(_botonRegistrarZip);

    _resultadoTexto = new QLabel;
    _resultadoTexto->setObjectName(QStringLiteral("resultadoActualizacion"));
    _resultadoTexto->setTextFormat(Qt::PlainText);
    _resultadoTexto->setWordWrap(true);
    _resultadoTexto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _resultadoTexto->setFont(fuente(14));
    _resultadoTexto->setStyleSheet(QStringLiteral("QLabel#resultadoActualizacion { background: white; border: 1px solid #DADADA;"
                                                  " border-radius: 12px; padding: 12px; color: #1B1C1F; }"));
    columna->addWidget(_resultadoTexto);
    columna->addStretch(1);
    _redibujar();
}

QString ActualizacionesScreen::plataforma() const {
    // Falls back to android when the controls were never built, so that Flujos code reading the
    // platform still gets a value.
    return _plataforma ? _plataforma->currentData().toString() : QStringLiteral("android");
}

QString ActualizacionesScreen::textoTamano() const { return _tamanoTexto ? _tamanoTexto->text() : QString(); }

QString ActualizacionesScreen::textoResultado() const { return _resultado; }

void ActualizacionesScreen::_cambiarPlataforma() {
    // Raising the counter makes any size measurement still running for the old file be discarded.
    ++_seleccion;
    _archivo.reset();
    _tamano.reset();
    _resultado.clear();
    _redibujar();
}

void ActualizacionesScreen::_elegir(const QString& ruta) {
    _archivo = ArchivoPaquete::desdeRuta(ruta);
    _tamano.reset();
    _resultado.clear();
    // The new counter value is captured for the measurement, and its result is applied only if no
    // other selection has happened since. The file is copied into the task so that it does not
    // depend on _archivo.
    const int seleccion = ++_seleccion;
    _redibujar();
    lanzarAccion(this, [seleccion, archivo = *_archivo](Flujos::Yo yo) { return Flujos::medir(yo, seleccion, archivo); },
                 QStringLiteral("ACTUALIZACIONES: "));
}

void ActualizacionesScreen::_establecerResultado(const QString& texto) {
    _resultado = texto;
    _redibujar();
}

void ActualizacionesScreen::_redibujar() {
    if (!_plataforma) return;
    const bool windows = plataforma() == QStringLiteral("windows");
    // All three action buttons are disabled while either flag is set. The platform selector and
    // the file button are locked only while publishing, not while registering.
    const bool ocupado = _publicando || _registrando;
    _plataforma->setEnabled(!_publicando);
    _botonArchivo->setEnabled(!_publicando);
    _botonArchivo->setText(_archivo ? _archivo->nombre
                                    : QStringLiteral("Seleccionar archivo ") + (windows ? QStringLiteral("ZIP") : QStringLiteral("APK")));
    _botonArchivo->setToolTip(_archivo ? _archivo->nombre : QString());
    _tamanoTexto->setVisible(_archivo.has_value());
    // The size is shown in MB with two decimals: 5,242,880 bytes / 1,048,576 gives "Tamaño: 5.00
    // MB". Until the size has been measured, "Calculando tamaño..." is shown.
    _tamanoTexto->setText(!_archivo ? QString()
                          : _tamano ? QStringLiteral("Tamaño: ") + QString::number(static_cast<double>(*_tamano) / 1048576.0, 'f', 2) +
                                          QStringLiteral(" MB")
                                    : QStringLiteral("Calculando tamaño..."));
    // These casts rely on all three buttons being created as BotonActualizacion in the
    // constructor.
    static_cast<BotonActualizacion*>(_botonPublicar)->establecerOcupado(_publicando, QStringLiteral("Publicando..."));
    static_cast<BotonActualizacion*>(_botonRegistrarApk)->establecerOcupado(_registrando, QStringLiteral("Registrando APK existente..."));
    // Both register buttons depend on the single _registrando flag, so both spin whichever
    // registration is running.
    static_cast<BotonActualizacion*>(_botonRegistrarZip)->establecerOcupado(_registrando, QStringLiteral("Registrando actualización..."));
    for (QPushButton* accion : {_botonPublicar, _botonRegistrarApk, _botonRegistrarZip}) accion->setEnabled(!ocupado);
    _resultadoTexto->setText(_resultado);
    _resultadoTexto->setVisible(!_resultado.isEmpty());
}

void ActualizacionesScreen::seleccionarArchivo() {
    // A file may be chosen while a registration runs, but not during a publication.
    if (!_plataforma || _publicando) return;
    lanzarAccion(this, &Flujos::seleccionar, QStringLiteral("ACTUALIZACIONES: "));
}

void ActualizacionesScreen::publicar() {
    if (!_plataforma || _publicando || _registrando) return;
    lanzarAccion(this, &Flujos::publicar, QStringLiteral("ACTUALIZACIONES: "));
}

void ActualizacionesScreen::registrarApk() {
    if (!_plataforma || _publicando || _registrando) return;
    lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::registrar(yo, false); }, QStringLiteral("ACTUALIZACIONES: "));
}

void ActualizacionesScreen::registrarZip() {
    if (!_plataforma || _publicando || _registrando) return;
    lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::registrar(yo, true); }, QStringLiteral("ACTUALIZACIONES: "));
}

QCoro::Task<> ActualizacionesScreen::Flujos::seleccionar(Yo yo) {
    // The extension follows the platform that is selected when the dialog opens.
    const QString extension = yo->plataforma() == QStringLiteral("windows") ? QStringLiteral("zip") : QStringLiteral("apk");
    std::optional<QString> ruta;
    try {
        auto eleccion = yo->_selector->abrirArchivo(QStringLiteral("Seleccionar archivo ") + extension.toUpper(), {extension});
        // Only TareaAbandonada passes through; any other failure of the dialog becomes a brief
        // notice, and the selection is left as it was.
        ruta = co_await mostrada(yo, std::move(eleccion));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        mostrarAvisoBreve(&yo.objeto(), QStringLiteral("No se pudo seleccionar el archivo: ") + textoForma(std::current_exception()));
        co_return;
    }
    // Nothing chosen, or a publication started meanwhile: the selection stays as it is.
    if (!ruta || ruta->isEmpty() || yo->_publicando) co_return;
    yo->_elegir(*ruta);
}

QCoro::Task<ActualizacionesScreen::Flujos::Respuesta> ActualizacionesScreen::Flujos::ocupado(
    Yo yo, bool ActualizacionesScreen::*bandera, std::function<QCoro::Task<Json>()> llamada) {
    // The flag is set before _establecerResultado redraws, so the clearing redraw already shows
    // the busy state. Any ordinary failure becomes text, and the flag is cleared on both success
    // and failure.
    yo.objeto().*bandera = true;
    yo->_establecerResultado(QString());
    Respuesta respuesta;
    try {
        auto tarea = llamada();
        respuesta.datos = co_await mostrada(yo, std::move(tarea));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        respuesta.fallo = textoForma(std::current_exception());
    }
    yo.objeto().*bandera = false;
    co_return respuesta;
}

QCoro::Task<> ActualizacionesScreen::Flujos::medir(Yo yo, int seleccion, ArchivoPaquete archivo) {
    // Looked up on the thread pool: a file on a slow or network drive never holds the window.
    auto consulta = enSegundoPlano([archivo] { return archivo.tamano(); });
    const std::optional<qint64> tamano = co_await mostrada(yo, std::move(consulta));
    // A size that cannot be read leaves "Calculando tamaño..." as it is.
    if (!tamano || yo->_seleccion != seleccion) co_return;
    yo->_tamano = tamano;
    yo->_redibujar();
}

QCoro::Task<> ActualizacionesScreen::Flujos::publicar(Yo yo) {
    // The two version fields share the box built in the constructor, so validating their parent
    // checks both of them.
    QWidget* formulario = yo->_versionActual->parentWidget();
    if (!validarFormulario(formulario)) co_return;
    if (!yo->_archivo) {
        yo->_establecerResultado(QStringLiteral("Seleccione primero el archivo."));
        co_return;
    }
    const QString version = yo->_versionActual->controller()->text();
    auto pregunta = confirmar(&yo.objeto(), QStringLiteral("Confirmar publicación"),
                              QStringLiteral("Se publicará la versión ") + version + QStringLiteral(" para ") +
                                  yo->plataforma().toUpper() +
                                  QStringLiteral(".\n\nEsta operación hará disponible la actualización a los dispositivos "
                                                 "que consulten el servidor."),
                              QStringLiteral("Publicar"), false);
    const bool confirmado = co_await mostrada(yo, std::move(pregunta));
    // The state is checked again after the dialog, because while it was open another action could
    // have started or a platform change could have cleared the file.
    if (!confirmado || yo->_publicando || yo->_registrando || !yo->_archivo) co_return;

    // The file is copied before the call so that a later selection does not change what is sent.
    // The message, platform and versions are read when ocupado runs the call.
    const ArchivoPaquete archivo = *yo->_archivo;
    auto envio = ocupado(yo, &ActualizacionesScreen::_publicando, [yo, archivo] {
        return yo->_servicio.publicar(archivo, yo->_mensaje->toPlainText(), yo->plataforma(),
                                      yo->_versionActual->controller()->text(), yo->_versionMinima->controller()->text());
    });
    const Respuesta respuesta = co_await std::move(envio);
    const std::optional<Json>& datos = respuesta.datos;
    if (!datos) {
        yo->_establecerResultado(QStringLiteral("No fue posible publicar:\n") + respuesta.fallo);
        co_return;
    }
    // The file name and digest reported by the server are shown, falling back to the local file
    // name and to "No informado".
    yo->_establecerResultado(QStringLiteral("Publicación confirmada.\nArchivo: ") + textoDeRespuesta(*datos, "archivo", archivo.nombre) +
                             QStringLiteral("\nSHA-256: ") + textoDeRespuesta(*datos, "sha256", QStringLiteral("No informado")));
    mostrarAvisoBreve(&yo.objeto(), QStringLiteral("Actualización publicada correctamente."));
}

QCoro::Task<> ActualizacionesScreen::Flujos::registrar(Yo yo, bool windows) {
    const QString sistema = windows ? QStringLiteral("Windows") : QStringLiteral("Android");
    const QString paquete = windows ? QStringLiteral("ZIP") : QStringLiteral("APK");
    // A registration announces the running application's version, not the one typed in the version
    // field.
    const QString version = ajustes::versionApp();
    auto pregunta = confirmar(&yo.objeto(),
                              windows ? QStringLiteral("Registrar ZIP Windows existente") : QStringLiteral("Registrar APK existente"),
                              QStringLiteral("Se registrará en el servidor la actualización ") + sistema + u' ' + version +
                                  QStringLiteral(" que ya está alojada.\n\nNo se volverá a subir el ") + paquete +
                                  QStringLiteral(" ni se modificará el archivo existente.\n\n¿Desea continuar?"),
                              QStringLiteral("Registrar"), false);
    const bool confirmado = co_await mostrada(yo, std::move(pregunta));
    if (!confirmado || yo->_publicando || yo->_registrando) co_return;

    auto llamada = ocupado(yo, &ActualizacionesScreen::_registrando, [yo, windows] {
        return windows ? yo->_servicio.registrarZIPWindowsExistente() : yo->_servicio.registrarAPKExistente();
    });
    const Respuesta respuesta = co_await std::move(llamada);
    const std::optional<Json>& datos = respuesta.datos;
    const QString sufijo = windows ? QStringLiteral(" Windows") : QString();
    if (!datos) {
        yo->_establecerResultado(QStringLiteral("No fue posible registrar la actualización") + sufijo + QStringLiteral(":\n") +
                                 respuesta.fallo);
        co_return;
    }
    // Each shown value falls back to a local one when the server omits it; the file falls back to
    // the default package name of the chosen platform.
    yo->_establecerResultado(QStringLiteral("Registro confirmado en el servidor.\nPlataforma: ") +
                             textoDeRespuesta(*datos, "plataforma", sistema) + QStringLiteral("\nVersión: ") +
                             textoDeRespuesta(*datos, "version_actual", version) + QStringLiteral("\nArchivo: ") +
                             textoDeRespuesta(*datos, "archivo", nombrePaquetePredeterminado(windows ? QStringLiteral("windows")
                                                                                             : QStringLiteral("android"))) +
                             QStringLiteral("\nSHA-256: ") + textoDeRespuesta(*datos, "sha256", QStringLiteral("No informado")));
    mostrarAvisoBreve(&yo.objeto(), QStringLiteral("Actualización") + sufijo + QStringLiteral(" registrada correctamente."));
}

}  // namespace korvan
