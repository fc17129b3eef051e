/*
 * Builds the update notice from a version check result and keeps its state (preparing flag, status
 * text, error text) in plain fields, which _redibujar turns into the shown texts and button states
 * after every change. The download button starts the Windows self-update as an action owned by the
 * screen. When the update fails, the fields are reset and the failure text is shown in red.
 * verificarVersionAntesDeSeguir asks the server for the version state with a client built on the
 * frame's session. It then replaces the calling screen, or stacks the optional notice and waits
 * for it to be removed, or lets the caller go on.
 */
#include "screens/actualizaciones/actualizacion_requerida_screen.h"

#include "navegador.h"
#include "cola/contexto_sincronizacion.h"
#include "raiz_app.h"
#include "plataforma/servicios_plataforma.h"
#include "services/api/api_client.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <exception>

namespace korvan {

namespace {

// Shared by the constructor and _redibujar, so the button gets this text back once preparing ends.
const QString kTextoDescargar = QStringLiteral("Descargar e instalar actualización");

// The text form of a failure, as the screen shows it after its own words.
QString textoDeFallo(const std::exception_ptr& fallo) {
    // Rethrowing the stored exception lets the catch clauses inspect it: a std::exception gives
    // its what() text in UTF-8, and anything else gives the fixed text.
    try {
        std::rethrow_exception(fallo);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Error desconocido.");
    }
}

}  // namespace

// Each layout part is added once here. The status and error labels start empty, and the final
// _redibujar sets their texts, their visibility and the buttons' enabled state, so the first look
// comes from the same code as every later change.
ActualizacionRequeridaScreen::ActualizacionRequeridaScreen(ResultadoVersion resultado, QWidget* padre)
    : QWidget(padre), _resultado(std::move(resultado)) {
    setObjectName(QStringLiteral("actualizacionRequeridaScreen"));
    setFocusPolicy(Qt::StrongFocus);
    aplicarFondoPantalla(this);
    QWidget* columna = columnaCentrada(this, 480);

    auto* disposicion = new QVBoxLayout(columna);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(16);
    disposicion->addWidget(new IconoTenido(icono(Icono::actualizacionSistema), 88, QColor(colores::naranjaPrimario)), 0,
                           Qt::AlignHCenter);
    const auto centrado = [](const QString& texto, const QFont& f, QRgb color) {
        return new TextoAjustado(texto, f, QColor(color), 0, Qt::AlignHCenter);
    };
    auto* titulo = centrado(opcional() ? QStringLiteral("Nueva actualización disponible")
                                       : QStringLiteral("Actualización obligatoria"),
                            fuente(24, QFont::Bold), colores::azulOscuro);
    titulo->setObjectName(QStringLiteral("tituloActualizacion"));
    disposicion->addWidget(titulo);
    disposicion->addWidget(centrado(_resultado.mensaje.value_or(QStringLiteral("Instale la versión más reciente de KORVAN.")),
                                    fuente(16), colores::textoPrincipal));
    // An optional update that names its new version shows that version; otherwise the minimum
    // version is shown if present; with neither, no line is added. For example, an obligatory
    // result with versionMinima "2.0" shows "Versión mínima requerida: 2.0".
    QString lineaVersion;
    if (opcional() && _resultado.versionActual) {
        lineaVersion = QStringLiteral("Nueva versión disponible: ") + *_resultado.versionActual;
    } else if (_resultado.versionMinima) {
        lineaVersion = QStringLiteral("Versión mínima requerida: ") + *_resultado.versionMinima;
    }
    if (!lineaVersion.isEmpty()) disposicion->addWidget(centrado(lineaVersion, fuente(15, QFont::DemiBold), colores::grisTextoOscuro));

    // Status and error: rebuilt at every change (a part takes its text at construction).
    _textoEstado = centrado(QString(), fuente(15), colores::textoPrincipal);
    _textoEstado->setObjectName(QStringLiteral("estadoActualizacion"));
    _textoError = centrado(QString(), fuente(15, QFont::DemiBold), colores::rojoError);
    _textoError->setObjectName(QStringLiteral("errorActualizacion"));
    disposicion->addWidget(_textoEstado);
    disposicion->addWidget(_textoError);

    _descargar = new QPushButton(kTextoDescargar);
    _descargar->setObjectName(QStringLiteral("botonDescargarActualizacion"));
    _descargar->setStyleSheet(QStringLiteral("QPushButton:disabled { background: #BDBDBD; color: white; }"));
    connect(_descargar, &QPushButton::clicked, this, [this] { _descargarInstalar(); });
    disposicion->addWidget(_descargar);
    // Only an optional update gets this button; otherwise _continuar stays null, which _redibujar
    // checks and botonContinuar returns as it is.
    if (opcional()) {
        _continuar = new QPushButton(QStringLiteral("Continuar sin actualizar"));
        _continuar->setObjectName(QStringLiteral("botonContinuarSinActualizar"));
        _continuar->setFlat(true);
        connect(_continuar, &QPushButton::clicked, this, [this] { _cerrarSiSePuede(); });
        disposicion->addWidget(_continuar, 0, Qt::AlignHCenter);
    }
    disposicion->addWidget(centrado(
        QStringLiteral("Sus datos locales y operaciones pendientes se conservan en este equipo. No desinstale KORVAN."),
        fuente(14), colores::grisTexto));
    _redibujar();
}

ActualizacionRequeridaScreen::~ActualizacionRequeridaScreen() = default;

bool ActualizacionRequeridaScreen::firmaValida() const {
    // Compiled once for all instances. A missing digest gives false, which keeps the download
    // button disabled.
    static const QRegularExpression kFirma(QStringLiteral("^[a-fA-F0-9]{64}$"));
    return _resultado.sha256 && kFirma.match(_resultado.sha256->trimmed()).hasMatch();
}

QString ActualizacionRequeridaScreen::textoEstado() const { return _estado; }
QString ActualizacionRequeridaScreen::textoError() const { return _error; }

void ActualizacionRequeridaScreen::_redibujar() {
    // TextoAjustado takes its text at construction, so each redraw builds a new one in the same
    // layout slot. The object name is copied so that lookups by name keep finding the label, and
    // an empty text hides it. replaceWidget returns the old layout item, which is deleted together
    // with the old widget.
    const auto reemplazar = [](TextoAjustado*& actual, const QString& texto, const QFont& f, QRgb color) {
        auto* nuevo = new TextoAjustado(texto, f, QColor(color), 0, Qt::AlignHCenter);
        nuevo->setObjectName(actual->objectName());
        nuevo->setVisible(!texto.isEmpty());
        delete actual->parentWidget()->layout()->replaceWidget(actual, nuevo);
        delete actual;
        actual = nuevo;
    };
    reemplazar(_textoEstado, _estado, fuente(15), colores::textoPrincipal);
    reemplazar(_textoError, _error, fuente(15, QFont::DemiBold), colores::rojoError);
    _descargar->setText(_preparando ? QStringLiteral("Preparando actualización...") : kTextoDescargar);
    // Enabled only while idle and only for a digest that passes firmaValida.
    _descargar->setEnabled(!_preparando && firmaValida());
    if (_continuar) _continuar->setEnabled(!_preparando);
}

void ActualizacionRequeridaScreen::_cerrarSiSePuede() {
    // An obligatory update or one being prepared is never closed. The screen is popped only while
    // it is the navigator's current widget, so a late close request cannot remove another screen.
    if (!opcional() || _preparando) return;
    if (Navegador* navegador = Navegador::de(this); navegador && navegador->currentWidget() == this) {
        navegador->retroceder();
    }
}

void ActualizacionRequeridaScreen::keyPressEvent(QKeyEvent* evento) {
    // Escape and Back are accepted even when nothing closes, so they never reach the parent
    // widgets.
    if (evento->key() == Qt::Key_Escape || evento->key() == Qt::Key_Back) {
        _cerrarSiSePuede();
        evento->accept();
        return;
    }
    QWidget::keyPressEvent(evento);
}

// An environment given by a test takes precedence. Otherwise the session, the shared processes and
// the sending suspension are taken from the application root, which exigir requires to exist.
EntornoActualizacion ActualizacionRequeridaScreen::_entorno() const {
    if (_entornoDe) return _entornoDe();
    RaizApp& raiz = RaizApp::exigir(this);
    EntornoActualizacion entorno;
    entorno.sesion = &raiz.sesionActual();
    entorno.procesos = raiz.serviciosPlataforma().procesosCompartidos();
    entorno.envio = &raiz.contextoSincronizacion().suspension();
    return entorno;
}

void ActualizacionRequeridaScreen::_descargarInstalar() {
    if (_preparando) return;
    // A missing or blank target version only shows an error; _preparando stays false, so the
    // button remains usable.
    const QString objetivo = _resultado.versionActual.value_or(QString()).trimmed();
    if (objetivo.isEmpty()) {
        _error = QStringLiteral("El servidor no proporcionó la versión de actualización.");
        _redibujar();
        return;
    }
    // The flag is set and the screen redrawn before the action starts. This disables the button
    // and makes a second click return at the top.
    _preparando = true;
    _error.clear();
    _estado = QStringLiteral("Descargando y verificando actualización de Windows...");
    _redibujar();
    lanzarAccion(
        this,
        [](Dueno<ActualizacionRequeridaScreen> yo) -> QCoro::Task<> {
            // The failure is only recorded inside the catch. Its handling comes after the try,
            // where exigirMostrada is called before any field of the screen is touched.
            std::exception_ptr fallo;
            try {
                EntornoActualizacion entorno = yo->_entorno();
                auto actualizacion = ActualizacionWindowsService::descargarInstalar(
                    std::move(entorno), yo->_resultado.sha256.value_or(QString()), yo->_resultado.versionActual.value_or(QString()));
                co_await std::move(actualizacion);
            } catch (...) {
                fallo = std::current_exception();
            }
            // Success ends the process; only a test's process layer comes back here.
            if (!fallo) co_return;
            exigirMostrada(yo);
            yo->_preparando = false;
            yo->_estado.clear();
            yo->_error = QStringLiteral("No fue posible instalar la actualización de Windows: ") + textoDeFallo(fallo);
            yo->_redibujar();
        },
        QStringLiteral("ACTUALIZACIÓN: "));
}

QCoro::Task<bool> verificarVersionAntesDeSeguir(QPointer<QWidget> pantalla) {
    ResultadoVersion version;
    {
        // The client and the service exist only in this block, so they are released as soon as the
        // result has arrived.
        ApiClient api(RaizApp::exigir(pantalla).sesionActual());
        AppVersionService servicio(api);
        auto verificacion = servicio.verificar();
        version = co_await std::move(verificacion);
    }
    // The screen may have gone away during the wait; in that case the check is abandoned instead
    // of navigating from it.
    if (!sigueMostrada(pantalla)) throw TareaAbandonada();
    // The bloquear flag, not the state, decides the replacement. An optional state stacks the
    // notice and waits until it has been removed before returning true.
    if (version.bloquear) {
        Navegador::de(pantalla)->reemplazar(new ActualizacionRequeridaScreen(version));
        co_return false;
    }
    if (version.estado == EstadoActualizacion::opcional) {
        QPointer<QWidget> aviso = new ActualizacionRequeridaScreen(version);
        Navegador::de(pantalla)->apilar(aviso);
        auto cierre = Navegador::esperarRetiro(aviso);
        co_await std::move(cierre);
        if (!sigueMostrada(pantalla)) throw TareaAbandonada();
    }
    co_return true;
}

}  // namespace korvan
