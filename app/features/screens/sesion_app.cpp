/*
 * Ends a session and starts the synchronisation after one begins, as coroutines. invalidarSesion
 * and cerrarSesion take shared pointers to the root's services before their first wait, so those
 * services stay alive while the coroutine is suspended. Both end in mostrarLoginUnico, which
 * receives whichever error an earlier step left behind. sincronizarTrasRestaurar and
 * sincronizarTrasLogin hand tasks to lanzarSinEsperar; in both, the central download runs before
 * the connectivity service starts.
 */
#include "screens/sesion_app.h"

#include "raiz_app.h"
#include "navegador.h"
#include "providers/user_provider.h"
#include "repositories/sesion_usuario_repository.h"
#include "screens/login/login_screen.h"
#include "services/api/sesion_actual.h"
#include "services/auth/auth_service.h"
#include "utils/diagnostico.h"
#include "utils/guarda.h"
#include "utils/tareas.h"
#include "widgets/aviso_breve.h"

#include <exception>

namespace korvan::sesion_app {

namespace {

// Prefix for the log entry that mostrarLoginUnico writes when a step before it failed.
const QString kEtiquetaCierreSesion = QStringLiteral("SESIÓN DEL USUARIO: ");

// Makes a new login screen the only page of `navegador`. When a step before failed, its error is
// logged and a short notice says so in the window: it never takes the keys, so nothing typed
// into the login form is lost to it.
void mostrarLoginUnico(Navegador* navegador, std::exception_ptr error) {
    if (error) {
        diagnostico::escribir(diagnostico::categoria::ui(), kEtiquetaCierreSesion, QStringLiteral("el cierre de sesión no se completó: ") +
                                                   diagnostico::textoDeExcepcion(error));
    }
    // The error was already logged above, so a navigator that is gone (null) only skips the screen
    // change.
    if (!navegador) return;
    auto* login = new LoginScreen;
    navegador->reemplazarTodo(login);
    // The notice is attached to the new login screen, after that screen has replaced every other
    // page.
    if (error) mostrarAvisoBreve(login, QString::fromUtf8(kAvisoCierreIncompleto));
}

// The two steps run one after the other and nothing is caught here. If the download throws, the
// coroutine ends before the connectivity service starts. The exception reaches lanzarSinEsperar,
// which logs it under the label it was given.
QCoro::Task<> descargaYConectividad(EnlacesSincronizacion enlaces) {
    if (enlaces.descargaCentral) {
        auto descarga = enlaces.descargaCentral(true);
        co_await std::move(descarga);
    }
    if (enlaces.iniciarConectividad) {
        auto inicio = enlaces.iniciarConectividad();
        co_await std::move(inicio);
    }
}

// Only the download, with no connectivity step, so sincronizarTrasLogin can create this task
// before the dashboard is shown and wait for it later.
QCoro::Task<> descargaCompleta(EnlacesSincronizacion enlaces) {
    if (!enlaces.descargaCentral) co_return;
    auto descarga = enlaces.descargaCentral(true);
    co_await std::move(descarga);
}

// Each step has its own try, so a failed download is logged at error level and the connectivity
// service is still started afterwards.
QCoro::Task<> terminarTrasLogin(QCoro::Task<> descarga, EnlacesSincronizacion enlaces) {
    try {
        co_await std::move(descarga);
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("ERROR DESCARGA CENTRAL: "),
                              diagnostico::textoDeExcepcion(std::current_exception()), {}, diagnostico::Nivel::error);
    }
    if (!enlaces.iniciarConectividad) co_return;
    try {
        auto inicio = enlaces.iniciarConectividad();
        co_await std::move(inicio);
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("No se pudo iniciar la sincronización automática: "),
                              diagnostico::textoDeExcepcion(std::current_exception()));
    }
}

}  // namespace

QCoro::Task<> invalidarSesion(QPointer<RaizApp> raiz) {
    // Returns when the root is gone or its frame has no current context yet.
    if (!raiz || !raiz->claveNavegador().contextoActual()) co_return;
    // The session and the service are the root's; the shares keep them across the waits.
    const std::shared_ptr<SesionActual> sesion = raiz->compartido<SesionActual>();
    // A second call while an invalidation is running stops here. The Guarda taken below keeps the
    // flag set until this coroutine finishes.
    if (sesion->invalidacionEnCurso()) co_return;
    auto usuarios = raiz->compartido<UserProvider>();
    if (!usuarios->usuarioActual()) co_return;
    const Guarda enCurso = sesion->iniciarInvalidacion();
    auto auth = raiz->compartido<AuthService>();

    auto cierre = usuarios->cerrarSesion();
    co_await std::move(cierre);
    // Only descartarSesion's failure is kept here, to be logged and shown as the notice.
    std::exception_ptr error;
    try {
        auto descarte = auth->descartarSesion();
        co_await std::move(descarte);
    } catch (...) {
        error = std::current_exception();
    }
    // raiz is a QPointer and may have been cleared during the waits, so it is checked again.
    mostrarLoginUnico(raiz ? raiz->claveNavegador().navegador() : nullptr, error);
}

QCoro::Task<> cerrarSesion(QPointer<QWidget> contexto) {
    RaizApp* raiz = RaizApp::de(contexto);
    if (!raiz) co_return;
    auto auth = raiz->compartido<AuthService>();
    auto sesionRecordada = raiz->compartido<SesionUsuarioRepository>();
    auto usuarios = raiz->compartido<UserProvider>();
    // Kept as a QPointer so that a navigator destroyed during the waits arrives at
    // mostrarLoginUnico as null.
    const QPointer<Navegador> navegador = Navegador::de(contexto);

    std::exception_ptr error;
    try {
        auto cierre = usuarios->cerrarSesion();
        co_await std::move(cierre);
        auto salida = auth->logout();
        co_await std::move(salida);
    } catch (...) {
        error = std::current_exception();
    }
    // The next start must not restore a session the user closed, whatever failed above.
    try {
        sesionRecordada->eliminarSesion();
    } catch (...) {
        // The first error wins: a failure from the server or user step is not replaced by this
        // one.
        if (!error) error = std::current_exception();
    }
    mostrarLoginUnico(navegador, error);
}

void sincronizarTrasRestaurar(RaizApp& raiz) {
    // The lambda copies the links, so the task never reads the root again once it has been handed
    // over.
    lanzarSinEsperar(
        &raiz, [enlaces = raiz.enlacesSincronizacion()](Dueno<RaizApp>) { return descargaYConectividad(enlaces); },
        QStringLiteral("ERROR EN DESCARGA O SINCRONIZACIÓN: "));
}

void sincronizarTrasLogin(RaizApp& raiz, const std::function<void()>& mostrarTablero) {
    const EnlacesSincronizacion enlaces = raiz.enlacesSincronizacion();
    // The download task is created before mostrarTablero runs. It sits in a shared_ptr because the
    // task itself is move-only, and the shared_ptr makes the lambda's capture copyable.
    auto descarga = std::make_shared<QCoro::Task<>>(descargaCompleta(enlaces));
    mostrarTablero();
    lanzarSinEsperar(&raiz, [descarga, enlaces](Dueno<RaizApp>) { return terminarTrasLogin(std::move(*descarga), enlaces); });
}

}  // namespace korvan::sesion_app
