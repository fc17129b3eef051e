#include "main.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "plataforma/servicios_plataforma.h"
#include "primer_cuadro.h"
#include "repositories/sesion_usuario_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "services/auth/auth_service.h"
#include "services/auth/device_id_store.h"
#include "services/auth/session_store.h"
#include "services/confirmacion_arranque_windows.h"
#include "screens/sesion_app.h"
#include "cola/contexto_sincronizacion.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <QLocale>
#include <QMainWindow>
#include <QPointer>


namespace korvan {

namespace {

QCoro::Task<> confirmarArranqueTrasPrimerCuadro(QPointer<KorvanApp> raiz) {
    try {
        if (!raiz) co_return;
        // The share keeps the confirmation across its wait.
        const std::shared_ptr<ConfirmacionArranqueWindows> confirmador = raiz->compartido<ConfirmacionArranqueWindows>();
        auto confirmacion = confirmador->confirmarArranque();
        co_await std::move(confirmacion);
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::actualizacion(), QStringLiteral("ACTUALIZACIÓN: "),
                              QStringLiteral("error al confirmar el arranque: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()));
    }
}

// One incremental central download through the frame's current screen; nothing before the frame
// exists or once the root is gone.
QCoro::Task<> descargarPeriodicamente(QPointer<KorvanApp> raiz) {
    if (!raiz || !raiz->claveNavegador().contextoActual()) co_return;
    const auto descarga = raiz->enlacesSincronizacion().descargaCentral;
    if (!descarga) co_return;
    auto ejecucion = descarga(false);
    co_await std::move(ejecucion);
}

}  // namespace

QCoro::Task<KorvanApp*> main(Anfitrion anfitrion) {
    // The arguments are accepted and deliberately not read.
    Q_UNUSED(anfitrion.argumentos);
    const QPointer<QMainWindow> ventana = anfitrion.ventana;
    if (!ventana) throw ErrorArgumento(QStringLiteral("No hay ventana principal para la aplicación."));
    if (!anfitrion.plataforma) throw ErrorArgumento(QStringLiteral("No hay servicios de plataforma para la aplicación."));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    diagnostico::instalar();

    // The database file is opened by its first statement: clearing the queue's active user.
    // A failure here is only logged; the start-up screen's probe then stops start-up visibly.
    auto database = std::make_shared<AppDatabase>(anfitrion.carpetaBaseDatos);
    // The synchronisation state and the session of this database; repositories, holders and the
    // push engine reach them through the database.
    auto sincronizacion = std::make_shared<ContextoSincronizacion>(*database);
    auto sesion = std::make_shared<SesionActual>(*database);
    try {
        auto limpieza = SyncPendientesRepository::establecerUsuarioActivo(database.get(), std::nullopt);
        co_await std::move(limpieza);
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("COLA: "),
                              QStringLiteral("no se pudo limpiar el usuario activo al iniciar: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()));
    }

    auto almacen = anfitrion.plataforma->almacenSeguroCompartido();
    auto sesiones = std::make_shared<SecureSessionStore>(almacen, 1200);
    auto dispositivo = std::make_shared<DeviceIdStore>(almacen);
    auto auth = std::make_shared<AuthService>([dispositivo]() { return dispositivo->obtener(); }, sesiones, sesion,
                                              std::make_shared<SesionUsuarioRepository>(*database));

    // The stored token is loaded whether or not the user later passes through the login screen;
    // an unreadable or empty session leaves no token, silently. A stored session that a sign-out
    // could not delete is deleted here instead.
    auto lectura = auth->sesionAlIniciar();
    const std::optional<StoredSession> guardada = co_await std::move(lectura);
    sesion->establecerTokenSesionActual(guardada ? guardada->token : QString());

    // The host may have closed the window while the stores were read.
    if (!ventana) throw ErrorEstado(QStringLiteral("La ventana principal se cerró durante el arranque."));
    auto* raiz = new KorvanApp(ventana, {database, auth, sesiones, sincronizacion, sesion, anfitrion.plataforma},
                               anfitrion.esperas);

    // Non-screen code reaches the screens through these two handlers, which find the frame
    // through the root's navigator key (`RaizApp::claveNavegador`).
    const QPointer<KorvanApp> raizViva(raiz);
    sesion->establecerAlInvalidarSesion([raizViva] { return sesion_app::invalidarSesion(raizViva.data()); });
    raiz->establecerDescargaPeriodica([raizViva] { return descargarPeriodicamente(raizViva); });

    raiz->primerCuadro().alDibujarse(
        [raizViva] { lanzarSinEsperarDelProceso(confirmarArranqueTrasPrimerCuadro(raizViva)); });

    raiz->construirMarco();
    co_return raiz;
}

}  // namespace korvan
