/*
 * Builds the sign-in screen: logo, title, a card with user, password, a "remember" box and the
 * sign-in button. The button starts the `intentarLogin` coroutine, which marks the button busy,
 * checks for an obligatory update, calls the auth service, and then stores the remembered-session
 * choice and starts the user's session. Any failure after the login itself discards the session
 * and shows the error; on success the navigator's screen is replaced by the dashboard once the
 * post-login sync calls back. `FinIntentoLogin` clears the busy state on every way out of the
 * coroutine.
 */
#include "screens/login/login_screen.h"

#include "raiz_app.h"
#include "navegador.h"
#include "providers/user_provider.h"
#include "repositories/sesion_usuario_repository.h"
#include "screens/actualizaciones/actualizacion_requerida_screen.h"
#include "screens/confirmacion_arranque_pantalla.h"
#include "screens/dashboard/dashboard_screen.h"
#include "services/auth/auth_service.h"
#include "services/auth/session_store.h"
#include "screens/sesion_app.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/accion_pantalla.h"
#include "widgets/aviso_breve.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvan {

namespace {

const QString kEtiquetaLogin = QStringLiteral("[KORVAN LOGIN] ");

// "[KORVAN LOGIN] motivo=<kind> HTTP=<status> codigo=<code>" for a refused login.
void registrarRechazoLogin(const AuthException& e) {
    // A failure kind written as "AuthFailure.X" is logged as just "X".
    const QString prefijoTipo = QStringLiteral("AuthFailure.");
    QString motivo = textoDe(e.failure());
    if (motivo.startsWith(prefijoTipo)) motivo.remove(0, prefijoTipo.size());
    // A missing HTTP status is logged as "null" and a missing code as "sin_codigo".
    diagnostico::escribir(diagnostico::categoria::ui(), kEtiquetaLogin, QStringLiteral("motivo=") + motivo + QStringLiteral(" HTTP=") +
                                         (e.httpStatus() ? QString::number(*e.httpStatus()) : QStringLiteral("null")) +
                                         QStringLiteral(" codigo=") + e.codigo().value_or(QStringLiteral("sin_codigo")));
}

// Takes the button out of its busy state when the attempt ends, however it ends.
class FinIntentoLogin {
public:
    // The button is held by QPointer so the destructor skips it if it was destroyed first.
    explicit FinIntentoLogin(QPointer<CustomButton> boton) : _boton(std::move(boton)) {}
    ~FinIntentoLogin() {
        if (_boton) _boton->establecerCargando(false);
    }
    // Not copyable, so only one guard ever resets the button.
    FinIntentoLogin(const FinIntentoLogin&) = delete;
    FinIntentoLogin& operator=(const FinIntentoLogin&) = delete;

private:
    QPointer<CustomButton> _boton;
};

// Declared ahead because the constructor's button handler names it before its definition below.
QCoro::Task<> intentarLogin(Dueno<LoginScreen> yo);

}  // namespace

LoginScreen::LoginScreen(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("loginScreen"));
    aplicarFondoPantalla(this);
    QWidget* columna = columnaCentrada(this, 420);

    auto* disposicion = new QVBoxLayout(columna);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    disposicion->addWidget(new AppLogo(AppLogo::kAltoPredeterminado), 0, Qt::AlignHCenter);
    disposicion->addSpacing(12);
    auto* titulo = etiquetaTexto(QStringLiteral("KORVAN"), fuente(30, QFont::Bold), QColor(colores::azulOscuro));
    titulo->setAlignment(Qt::AlignHCenter);
    disposicion->addWidget(titulo);
    disposicion->addSpacing(4);
    disposicion->addWidget(new TextoAjustado(QString::fromUtf8(kSubtitulo), fuente(15), QColor(colores::grisTexto), 0,
                                             Qt::AlignHCenter));
    disposicion->addSpacing(24);

    auto* tarjeta = new Tarjeta(18, sombraDeElevacion(3), 24);
    auto* formulario = static_cast<QVBoxLayout*>(tarjeta->layout());
    formulario->setSpacing(16);
    _usuario = new CustomTextField({.label = QStringLiteral("Usuario"), .icon = icono(Icono::persona)});
    _usuario->setObjectName(QStringLiteral("campoUsuario"));
    _password = new CustomTextField(
        {.label = QStringLiteral("Contraseña"), .icon = icono(Icono::candado), .isPassword = true});
    _password->setObjectName(QStringLiteral("campoPassword"));
    _recordar = new QCheckBox(QStringLiteral("Recordar sesión"));
    _recordar->setObjectName(QStringLiteral("recordarSesion"));
    _recordar->setChecked(true);
    _recordar->setFont(fuente(15));
    _boton = new CustomButton({.text = QStringLiteral("INICIAR SESIÓN"), .onPressed = [this] {
                                   lanzarAccion(this, &intentarLogin, kEtiquetaLogin);
                               }});
    _boton->setObjectName(QStringLiteral("botonIniciarSesion"));
    formulario->addWidget(_usuario);
    formulario->addWidget(_password);
    formulario->addWidget(_recordar);
    formulario->addWidget(_boton);
    disposicion->addWidget(tarjeta);
    // Focus given to the screen goes to the user field.
    setFocusProxy(_usuario->controller());
}

void LoginScreen::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Only on the first show are focus set and startup confirmed; later shows change nothing.
    if (_mostrada) return;
    _mostrada = true;
    _usuario->controller()->setFocus();
    confirmarArranqueDesdePantalla(this);
}

namespace {

QCoro::Task<> intentarLogin(Dueno<LoginScreen> yo) {
    yo->botonIniciar()->establecerCargando(true);
    // Created right after the button goes busy, so every return below, including the early ones,
    // ends with the button idle again.
    const FinIntentoLogin fin(yo->botonIniciar());
    RaizApp* raiz = RaizApp::de(&yo.objeto());
    if (!raiz) co_return;
    auto auth = raiz->compartido<AuthService>();
    auto sesionRecordada = raiz->compartido<SesionUsuarioRepository>();
    auto usuarios = raiz->compartido<UserProvider>();

    // The update check runs before the fields are read; when it returns false the screen has
    // already been replaced.
    auto verificacion = verificarVersionAntesDeSeguir(&yo.objeto());
    const bool seguir = co_await std::move(verificacion);
    if (!seguir) co_return;  // an obligatory update took the screen's place

    // The user name is trimmed; the password is sent exactly as typed.
    const QString usuario = yo->campoUsuario()->controller()->text().trimmed();
    const QString password = yo->campoPassword()->controller()->text();
    std::optional<AuthResult> resultado;
    QString rechazo;
    try {
        auto login = auth->login(usuario, password);
        resultado = co_await std::move(login);
    } catch (const AuthException& e) {
        // An auth refusal shows the service's own message and is logged; any other error shows a
        // fixed text.
        rechazo = e.message();
        registrarRechazoLogin(e);
    } catch (...) {
        rechazo = QStringLiteral("No se pudo iniciar sesión. Intenta de nuevo.");
    }
    exigirMostrada(yo);
    // The button is cleared before the message, so it shows idle while the message waits; the
    // guard's later reset does nothing more.
    yo->botonIniciar()->establecerCargando(false);
    if (!resultado) {
        // An empty refusal message is shown as "Error".
        auto aviso = mostrarMensaje(&yo.objeto(), rechazo.isEmpty() ? QStringLiteral("Error") : rechazo, {.error = true});
        co_await std::move(aviso);
        co_return;
    }

    // The session is kept only once the remembered-session row and the current user are in place;
    // when either fails, it is discarded so that no half-signed-in state remains.
    const bool recordar = yo->casillaRecordar()->isChecked();
    std::exception_ptr fallo;
    try {
        sesionRecordada->guardarSesion(recordar, resultado->usuario.id);
        if (!recordar && resultado->sesionGuardada) {
            // The session lasts for this process only. A key store that cannot delete it does not
            // stop the sign-in: the delete is noted and what stays behind is never restored.
            auto borrado = auth->borrarSesionGuardada();
            co_await std::move(borrado);
            exigirMostrada(yo);
        }
        auto inicio = usuarios->iniciarSesion(resultado->usuario, resultado->permisos);
        co_await std::move(inicio);
    } catch (const TareaAbandonada&) {
        // An abandoned task is rethrown so it is not treated as a failure of the sign-in.
        throw;
    } catch (...) {
        fallo = std::current_exception();
    }
    if (fallo) {
        diagnostico::escribir(diagnostico::categoria::ui(), kEtiquetaLogin, QStringLiteral("no se pudo completar el inicio de sesión: ") +
                                             diagnostico::textoDeExcepcion(fallo));
        // A failed discard is only logged; the user sees the text of the first failure.
        try {
            auto descarte = auth->descartarSesion();
            co_await std::move(descarte);
        } catch (...) {
            diagnostico::escribir(diagnostico::categoria::ui(), kEtiquetaLogin, QStringLiteral("no se pudo descartar la sesión: ") +
                                                 diagnostico::textoDeExcepcion(std::current_exception()));
        }
        exigirMostrada(yo);
        auto aviso = mostrarMensaje(&yo.objeto(), textoParaUsuario(fallo), {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    exigirMostrada(yo);
    // Asked to remember but the session was not saved: a brief notice says it is held in memory
    // only.
    if (recordar && !resultado->sesionGuardada) mostrarAvisoBreve(&yo.objeto(), QString::fromUtf8(LoginScreen::kAvisoSesionEnMemoria));

    // Held as a QPointer because the callback may run after the navigator is gone; in that case
    // nothing is replaced.
    const QPointer<Navegador> navegador = Navegador::de(&yo.objeto());
    sesion_app::sincronizarTrasLogin(*RaizApp::de(&yo.objeto()), [navegador] {
        if (navegador) navegador->reemplazar(new DashboardScreen);
    });
}

}  // namespace

}  // namespace korvan
