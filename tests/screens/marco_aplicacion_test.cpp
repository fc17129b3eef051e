// The application frame through its real entry point against the loopback stand-in of the web
// API: start-up, login, silent restore, logout and session loss, and how each of them fails.

#include "ajustes.h"
#include "carpeta_temporal.h"
#include "database/app_database.h"
#include "entorno_api.h"
#include "korvan_app.h"
#include "main.h"
#include "marco_prueba.h"
#include "plataforma_falsa.h"
#include "providers/user_provider.h"
#include "repositories/sesion_usuario_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "run_sync.h"
#include "screens/actualizaciones/actualizacion_requerida_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/login/login_screen.h"
#include "screens/sesion_app.h"
#include "screens/splash/splash_screen.h"
#include "services/api/api_client.h"
#include "services/api/api_exception.h"
#include "services/api/sesion_actual.h"
#include "services/auth/session_store.h"
#include "cola/contexto_sincronizacion.h"
#include "teclado.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "screens/menu/app_drawer.h"
#include "widgets/aviso_breve.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <functional>
#include <memory>

namespace korvan {
namespace {

using pruebas::procesarEventos;
using pruebas::RespuestaGuion;
using pruebas::runSync;

// Drives the application's real entry point inside a real window and checks how it starts, signs
// in, restores a remembered session, signs out and loses a session, and what each does when a step
// fails. The MarcoAplicacion fixture scripts the default API replies in SetUp, captures every
// diagnostic line into `lineas`, and builds each window through `arrancar`, which must run before
// any helper that reads `raiz`. Helpers poll the event loop until the navigator shows the wanted
// screen or a message dialog opens. Each test then checks screens, recorded API requests, the key
// store and local database rows. The user JSON here is the account every scripted login and
// session reply returns.
const std::string kUsuarioJson =
    R"({"id":"tecnico-001","nombre":"Andrés Gómez","usuario":"tecnico1","correo":"andres@example.com",)"
    R"("telefono":"3001234567","rol":"tecnico","empresa":"Metrología Andina","cargo":"Técnico de campo",)"
    R"("activo":1,"fecha_actualizacion":"2025-01-01 10:00:00"})";
// Token the scripted login returns; tests compare the current session token with it, and one test
// checks that no captured log line contains it.
const QString kToken = QStringLiteral("token-sesion-8f2c41");

// Builds the body of the version reply by plain concatenation, so neither argument may contain a
// quote. Tests use ("1.0.0", "1.1.2+8") for a start with no update screen, ("9.0.0", "9.0.0") for
// an obligatory update and ("1.0.0", "9.0.0") for an optional one.
std::string versionJson(const std::string& minima, const std::string& actual) {
    return R"({"status":"ok","data":{"version_minima":")" + minima + R"(","version_actual":")" + actual + R"("}})";
}

// Waits on the event loop until `condicion` holds; false when it did not within 10 s.
bool esperarQue(const std::function<bool()>& condicion, int milisegundos = 10000) {
    QElapsedTimer reloj;
    reloj.start();
    // The condition is checked before the deadline, so one that already holds returns true at
    // once. Each 10 ms wait runs pending events, which is what lets signals, timers and coroutine
    // continuations of the app move on.
    while (!condicion()) {
        // On timeout the caller gets false; the screen and dialog helpers turn that into a null
        // pointer that the tests assert on.
        if (reloj.elapsed() > milisegundos) return false;
        QTest::qWait(10);
    }
    return true;
}

// Fixture owning the scripted API, the fake platform services with their key store, the temporary
// folder, the window and the captured log. TearDown closes the window first, so the app is
// destroyed while the folder, platform and API it uses still exist.
class MarcoAplicacion : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures `this`; TearDown resets the diagnostics so the sink never outlives the
        // fixture.
        diagnostico::establecerSalida([this](const QString& l) { lineas.append(l); });
        // The tests take this pair as needing no update screen: the start in the first test goes
        // straight to the login.
        entorno.api.responder("GET", "/app_version.php", RespuestaGuion::json(200, versionJson("1.0.0", "1.1.2+8")));
        // Default sign-in reply: kToken with the user and empty permissions. Tests override a
        // single request with responderUnaVez or replace it with responder.
        entorno.api.responder("POST", "/auth_login.php",
                              RespuestaGuion::json(200, R"({"status":"ok","data":{"token":")" + kToken.toStdString() +
                                                            R"(","expira_en":"2030-01-01T00:00:00Z","usuario":)" +
                                                            kUsuarioJson + R"(,"permisos":{}}})"));
        // Same user as the login reply, so a silent restore through this endpoint shows the same
        // header and user id.
        entorno.api.responder("GET", "/auth_me.php",
                              RespuestaGuion::json(200, R"({"status":"ok","data":{"usuario":)" + kUsuarioJson +
                                                            R"(,"permisos":{},"expira_en":"2030-01-01T00:00:00Z"}})"));
        entorno.api.responder("POST", "/auth_logout.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    }

    void TearDown() override {
        // Closing before restablecer lets lines logged during shutdown still land in `lineas`.
        cerrarVentana();
        diagnostico::restablecer();
    }

    // Runs the entry point into a new window over the test's folder and shows the window; the
    // start-up screen pauses `pausaInicio`.
    KorvanApp* arrancar(const QString& carpetaBase = {},
                        std::chrono::milliseconds pausaInicio = std::chrono::milliseconds(50)) {
        // Any previous window is closed first, so a second call within one test acts as a restart
        // over the same folder and key store, because `plataforma` is kept.
        cerrarVentana();
        ventana = std::make_unique<QMainWindow>();
        ventana->resize(1280, 720);
        // runSync blocks until the entry coroutine returns the app root. An empty base means the
        // fixture's own folder; tests pass their own folder when an iteration must start with a
        // fresh database.
        raiz = runSync(korvan::main({ventana.get(), {}, carpetaBase.isEmpty() ? carpeta.ruta() : carpetaBase,
                                     plataforma.servicios, {.pausaInicio = pausaInicio}}));
        ventana->show();
        return raiz;
    }
    // Only valid while a window exists; `raiz` is null after cerrarVentana.
    SesionActual& sesion() const { return raiz->sesionActual(); }
    void cerrarVentana() {
        // The window owns the app tree, so `raiz` would dangle without being reset right after.
        ventana.reset();
        raiz = nullptr;
        // Deferred deletions and pending events of the old window run here, so nothing from it
        // fires into the next window.
        pruebas::borrarObjetosDiferidos();
        procesarEventos();
    }

    // Dereferences the frame; no test calls this after cerrarVentana.
    Navegador& navegador() const { return *raiz->marco(); }
    template <class T>
    T* esperarPantalla() {
        T* pantalla = nullptr;
        // The assignment inside the lambda keeps the last cast, so on timeout the helper returns
        // null rather than a stale screen.
        esperarQue([&] { return (pantalla = qobject_cast<T*>(navegador().currentWidget())) != nullptr; });
        return pantalla;
    }
    DialogoMensaje* esperarDialogo() {
        DialogoMensaje* dialogo = nullptr;
        // Only a dialog opened over this window counts.
        esperarQue([&] { return (dialogo = DialogoMensaje::abierto(ventana.get())) != nullptr; });
        return dialogo;
    }
    static QString textoDialogo(const DialogoMensaje* dialogo) {
        // Returns an empty string when the text child is missing, so a wrong dialog fails the
        // comparison instead of crashing.
        const auto* texto = dialogo->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"));
        return texto ? texto->texto() : QString();
    }

    // Types the credentials into the login screen and presses "INICIAR SESIÓN".
    void iniciarSesion(LoginScreen* login, const QString& usuario = QStringLiteral("  tecnico1 "),
                       const QString& password = QStringLiteral(" clave segura "), bool recordar = true) {
        // Fields are cleared first because loops reuse one login screen and the previous attempt's
        // text stays in it.
        login->campoUsuario()->controller()->clear();
        login->campoPassword()->controller()->clear();
        pruebas::escribir(login->campoUsuario()->controller(), usuario);
        pruebas::escribir(login->campoPassword()->controller(), password);
        login->casillaRecordar()->setChecked(recordar);
        // The click does not wait for the result; callers follow it with a screen or dialog wait.
        QTest::mouseClick(login->botonIniciar(), Qt::LeftButton);
    }
    // From a fresh start to the dashboard through the login screen.
    DashboardScreen* entrarAlTablero(bool recordar = true) {
        // Restarts through arrancar. After a remembered sign-in the restart restores straight to
        // the dashboard, so the login wait would time out and this returns null unless the stored
        // session was removed first.
        arrancar();
        LoginScreen* login = esperarPantalla<LoginScreen>();
        if (!login) return nullptr;
        // Credentials without spaces, unlike iniciarSesion's defaults, which tests use to check
        // trimming.
        iniciarSesion(login, QStringLiteral("tecnico1"), QStringLiteral("clave"), recordar);
        return esperarPantalla<DashboardScreen>();
    }

    // Reads the key store through the app's session store; nullopt means nothing is stored.
    std::optional<StoredSession> sesionGuardada() const { return runSync(raiz->sessionStore().leer()); }
    void cerrarSesionDesdeElMenu(DashboardScreen* tablero) {
        // The menu must be opened before its drawer entry exists to be clicked.
        tablero->abrirMenu();
        EntradaMenu* salir = tablero->menu()->drawer()->entrada(QStringLiteral("Cerrar sesión"));
        ASSERT_NE(salir, nullptr);
        QTest::mouseClick(salir, Qt::LeftButton);
    }
    // The remembered-session row of the local database; nullopt when the row is gone.
    std::optional<SesionesUsuario> filaRecordada() const { return raiz->buscar<SesionUsuarioRepository>().obtenerSesion(); }
    bool registro(const QString& inicio) const {
        // Prefix match only, so tests can check a line's tag and first words while the rest
        // varies.
        return std::any_of(lineas.begin(), lineas.end(), [&](const QString& l) { return l.startsWith(inicio); });
    }

    // Records every request, which tests read with peticionesA and clear with olvidarPeticiones.
    pruebas::EntornoApi entorno;
    // Its key store `almacen` carries the failure switches the tests set; it outlives restarts, so
    // stored sessions survive arrancar.
    pruebas::PlataformaFalsa plataforma;
    pruebas::CarpetaTemporal carpeta;
    std::unique_ptr<QMainWindow> ventana;
    // Non-owning; points into the tree owned by `ventana`.
    KorvanApp* raiz = nullptr;
    QStringList lineas;
};

TEST_F(MarcoAplicacion, SinSesionRecordadaElInicioEsperaYPasaAlLogin) {
    // A 300 ms pause keeps the start-up screen current long enough to check it and that no request
    // goes out meanwhile.
    arrancar({}, std::chrono::milliseconds(300));
    EXPECT_EQ(ventana->centralWidget(), raiz->marco());
    ASSERT_NE(qobject_cast<SplashScreen*>(navegador().currentWidget()), nullptr);
    procesarEventos();
    EXPECT_EQ(entorno.api.cuantas(), 0u) << "nada se pide al servidor durante la pausa";

    ASSERT_NE(esperarPantalla<LoginScreen>(), nullptr);
    // A count of 1 shows the login replaced the start-up screen instead of being stacked over it.
    EXPECT_EQ(navegador().count(), 1);
    EXPECT_EQ(entorno.api.peticionesA("/app_version.php").size(), 1u);
    // With nothing remembered the start never asks the server about a session.
    EXPECT_TRUE(entorno.api.peticionesA("/auth_me.php").empty());
}

TEST_F(MarcoAplicacion, UnLoginRechazadoMuestraElMotivoYDejaLosCampos) {
    struct Caso {
        int estado;
        std::string cuerpo;
        QString mensaje;
        QString registro;
    };
    // A 401 shows a fixed message and ignores the server's text, while the retired-device 403
    // shows the server's message; each has its expected log line.
    const Caso casos[] = {
        {401, R"({"status":"error","code":"credenciales_invalidas","message":"credenciales"})",
         QStringLiteral("Usuario o contraseña incorrectos."),
         QStringLiteral("[KORVAN LOGIN] motivo=credencialesInvalidas HTTP=null codigo=sin_codigo")},
        {403, R"({"status":"error","code":"dispositivo_retirado","message":"Este equipo fue retirado de tu cuenta."})",
         QStringLiteral("Este equipo fue retirado de tu cuenta."),
         QStringLiteral("[KORVAN LOGIN] motivo=dispositivoNoAutorizado HTTP=null codigo=sin_codigo")},
    };
    arrancar();
    LoginScreen* login = esperarPantalla<LoginScreen>();
    ASSERT_NE(login, nullptr);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.mensaje.toStdString());
        // Cleared per case so the log check only sees this attempt.
        lineas.clear();
        // Only the next sign-in gets the rejection; the default success reply stays for later
        // requests.
        entorno.api.responderUnaVez("POST", "/auth_login.php", RespuestaGuion::json(caso.estado, caso.cuerpo));
        iniciarSesion(login);
        DialogoMensaje* dialogo = esperarDialogo();
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->tipo(), TipoMensajeKorvan::error);
        EXPECT_EQ(textoDialogo(dialogo), caso.mensaje);
        EXPECT_TRUE(lineas.contains(caso.registro)) << lineas.join(u'\n').toStdString();
        EXPECT_EQ(navegador().currentWidget(), login);
        // The username keeps its raw spaces: a rejection leaves the form as typed.
        EXPECT_EQ(login->campoUsuario()->controller()->text(), QStringLiteral("  tecnico1 "));
        EXPECT_FALSE(login->botonIniciar()->cargando());
        EXPECT_TRUE(sesion().tokenSesionActual().isEmpty());
        // The dialog is dismissed and its closing awaited before the next case, otherwise
        // esperarDialogo would return this one again.
        QTest::mouseClick(dialogo->findChild<QPushButton*>(QStringLiteral("botonAceptar")), Qt::LeftButton);
        ASSERT_TRUE(esperarQue([&] { return DialogoMensaje::abierto(ventana.get()) == nullptr; }));
    }
}

TEST_F(MarcoAplicacion, UnLoginCorrectoLlegaAlTableroConElUsuarioYLaColaActiva) {
    for (const bool recordar : {true, false}) {
        SCOPED_TRACE(recordar ? "recordar" : "sin recordar");
        // Each iteration clears requests and the key store and uses its own folder, so the first
        // iteration's session is not restored in the second.
        entorno.api.olvidarPeticiones();
        plataforma.almacen->valores.clear();
        pruebas::CarpetaTemporal propia;
        arrancar(propia.ruta());
        QStringList pasos;
        // The hooks are replaced after arrancar but before the sign-in, so the sync started by the
        // login calls them and records their order.
        raiz->enlacesSincronizacion().descargaCentral = [&pasos](bool completa) -> QCoro::Task<> {
            pasos << (completa ? QStringLiteral("descarga completa") : QStringLiteral("descarga parcial"));
            co_return;
        };
        raiz->enlacesSincronizacion().iniciarConectividad = [&pasos]() -> QCoro::Task<> {
            pasos << QStringLiteral("conectividad");
            co_return;
        };
        LoginScreen* login = esperarPantalla<LoginScreen>();
        ASSERT_NE(login, nullptr);
        iniciarSesion(login, QStringLiteral("  tecnico1 "), QStringLiteral(" clave segura "), recordar);
        DashboardScreen* tablero = esperarPantalla<DashboardScreen>();
        ASSERT_NE(tablero, nullptr);
        EXPECT_EQ(navegador().count(), 1);
        EXPECT_EQ(tablero->cabecera().nombre, QStringLiteral("Andrés Gómez"));
        EXPECT_EQ(tablero->cabecera().cargo, QStringLiteral("Técnico de campo"));
        EXPECT_EQ(raiz->contextoSincronizacion().usuarioActivo(), QStringLiteral("tecnico-001"));
        EXPECT_EQ(raiz->buscar<UserProvider>().usuarioActual()->id, QStringLiteral("tecnico-001"));
        EXPECT_EQ(sesion().tokenSesionActual(), kToken);
        // Waits for both hooks: the full download comes first and connectivity starts only after
        // it.
        ASSERT_TRUE(esperarQue([&] { return pasos.size() == 2; }));
        EXPECT_EQ(pasos, (QStringList{QStringLiteral("descarga completa"), QStringLiteral("conectividad")}));

        const auto peticiones = entorno.api.peticionesA("/auth_login.php");
        ASSERT_EQ(peticiones.size(), 1u);
        const std::string cuerpo = peticiones[0].cuerpo;
        // The username is sent trimmed, and the trailing `&` shows the field ends there.
        EXPECT_NE(cuerpo.find("usuario=tecnico1&"), std::string::npos) << cuerpo;
        // Form encoding turns each space into `+`, so the password keeps its leading and trailing
        // spaces.
        EXPECT_NE(cuerpo.find("password=+clave+segura+&"), std::string::npos) << "la contraseña va tal cual";

        const auto fila = filaRecordada();
        ASSERT_TRUE(fila.has_value());
        EXPECT_EQ(fila->usuarioId, QStringLiteral("tecnico-001"));
        EXPECT_EQ(fila->recordarSesion, recordar);
        // Without "Recordar sesión" the session lives in this process only.
        EXPECT_EQ(sesionGuardada().has_value(), recordar);
    }
}

TEST_F(MarcoAplicacion, AlReiniciarConSesionRecordadaSeRestauraEnSilencio) {
    // One remembered sign-in; each iteration below then restarts over the same folder and key
    // store.
    ASSERT_NE(entrarAlTablero(), nullptr);
    for (const bool descargaFalla : {false, true}) {
        SCOPED_TRACE(descargaFalla ? "descarga fallida" : "descarga correcta");
        entorno.api.olvidarPeticiones();
        lineas.clear();
        arrancar();
        QStringList pasos;
        // QString::arg receives the bool as an integer, so a full download is recorded as
        // "descarga 1".
        raiz->enlacesSincronizacion().descargaCentral = [&pasos, descargaFalla](bool completa) -> QCoro::Task<> {
            pasos << QStringLiteral("descarga %1").arg(completa);
            // The failure is thrown from the download hook, so the restore's sync has to catch and
            // log it.
            if (descargaFalla) throw Fallo(QStringLiteral("sin red"));
            co_return;
        };
        raiz->enlacesSincronizacion().iniciarConectividad = [&pasos]() -> QCoro::Task<> {
            pasos << QStringLiteral("conectividad");
            co_return;
        };
        DashboardScreen* tablero = esperarPantalla<DashboardScreen>();
        ASSERT_NE(tablero, nullptr);
        EXPECT_EQ(navegador().count(), 1);
        EXPECT_TRUE(entorno.api.peticionesA("/auth_login.php").empty());
        // The silent restore checks the session with a single session request and sends no
        // credentials.
        EXPECT_EQ(entorno.api.peticionesA("/auth_me.php").size(), 1u);
        EXPECT_EQ(tablero->cabecera().nombre, QStringLiteral("Andrés Gómez"));
        EXPECT_EQ(raiz->contextoSincronizacion().usuarioActivo(), QStringLiteral("tecnico-001"));
        // Gives the post-restore sync time to run both hooks, or to stop after the failed
        // download.
        procesarEventos(10);
        if (descargaFalla) {
            EXPECT_EQ(pasos, QStringList{QStringLiteral("descarga 1")}) << "sin descarga no arranca la conectividad";
            EXPECT_TRUE(registro(QStringLiteral("ERROR EN DESCARGA O SINCRONIZACIÓN: ")));
        } else {
            EXPECT_EQ(pasos, (QStringList{QStringLiteral("descarga 1"), QStringLiteral("conectividad")}));
        }
    }
}

// A remembered-session row that says not to remember is no reason to restore, even with a stored
// session in the key store.
// The process was killed while the stored session was being deleted: its count names chunks that
// are gone, and the key store answers the delete of a missing key with an error. The sign-in still
// goes through and stores the new session. A key store that stores nothing keeps the session for
// this run and says so.
TEST_F(MarcoAplicacion, UnLoginEntraAunqueElAlmacenSeguroFalle) {
    // Deleting a key that is missing now fails, while other deletes still work.
    plataforma.almacen->borrarFaltanteFalla = true;
    // Leaves the damaged leftover described above in the key store before the sign-in.
    plataforma.almacen->valores["korvan.sesion.n"] = QStringLiteral("2");
    plataforma.almacen->valores["korvan.sesion.1"] = QStringLiteral("}");
    ASSERT_NE(entrarAlTablero(), nullptr);
    EXPECT_EQ(sesion().tokenSesionActual(), kToken);
    ASSERT_TRUE(sesionGuardada().has_value());
    EXPECT_EQ(sesionGuardada()->token, kToken);
    // With a store that wrote the session, the login shows no notice.
    EXPECT_EQ(AvisoBreve::visible(ventana.get()), nullptr);

    // Without the count no stored session is found, so the restart reaches the login; the store
    // then refuses every write.
    plataforma.almacen->valores.remove("korvan.sesion.n");
    plataforma.almacen->fallarEscritura = true;
    ASSERT_NE(entrarAlTablero(), nullptr);
    EXPECT_EQ(sesion().tokenSesionActual(), kToken);
    EXPECT_EQ(raiz->buscar<UserProvider>().usuarioActual()->id, QStringLiteral("tecnico-001"));
    // The token lives in memory only: the process is signed in, the store holds nothing, and the
    // notice says so.
    EXPECT_FALSE(sesionGuardada().has_value());
    const AvisoBreve* aviso = AvisoBreve::visible(ventana.get());
    ASSERT_NE(aviso, nullptr);
    EXPECT_EQ(aviso->texto(), QString::fromUtf8(LoginScreen::kAvisoSesionEnMemoria));
}

TEST_F(MarcoAplicacion, UnaFilaSinRecordarSesionNoIntentaRestaurar) {
    ASSERT_NE(entrarAlTablero(), nullptr);
    ASSERT_TRUE(sesionGuardada().has_value());
    // Rewrites the row to say not to remember, while the key store still holds the session from
    // the sign-in.
    raiz->buscar<SesionUsuarioRepository>().guardarSesion(false, QStringLiteral("tecnico-001"));
    entorno.api.olvidarPeticiones();

    arrancar();

    ASSERT_NE(esperarPantalla<LoginScreen>(), nullptr);
    EXPECT_EQ(navegador().count(), 1);
    // The row alone decides: no session request is made despite the stored session.
    EXPECT_TRUE(entorno.api.peticionesA("/auth_me.php").empty());
    EXPECT_FALSE(raiz->buscar<UserProvider>().usuarioActual().has_value());
}

// Signing in without "Recordar sesión" deletes the session the sign-in stored; a key store that
// cannot delete it does not refuse the sign-in, and the next start deletes what it left instead of
// loading its token.
TEST_F(MarcoAplicacion, SinRecordarSesionUnAlmacenQueNoBorraNoImpideEntrar) {
    // Only the delete of the count key fails, so removing the stored session after a
    // non-remembered sign-in fails.
    plataforma.almacen->borradoQueFalla = QStringLiteral("korvan.sesion.n");
    ASSERT_NE(entrarAlTablero(false), nullptr);
    EXPECT_EQ(DialogoMensaje::abierto(ventana.get()), nullptr);
    // The failed delete raised no dialog, and the session is still stored.
    EXPECT_TRUE(sesionGuardada().has_value()) << "the damaged store kept it";

    // The store works again for the restart, which deletes the leftover instead of loading its
    // token.
    plataforma.almacen->borradoQueFalla.reset();
    entorno.api.olvidarPeticiones();
    arrancar();
    ASSERT_NE(esperarPantalla<LoginScreen>(), nullptr);
    EXPECT_TRUE(sesion().tokenSesionActual().isEmpty());
    EXPECT_TRUE(entorno.api.peticionesA("/auth_me.php").empty());
    EXPECT_FALSE(sesionGuardada().has_value());
}

// A key store that cannot delete (a damaged one) does not stop the sign-out and is not the user's
// business: no dialog, nothing in English, and what is typed next goes to the login form. The
// device notes that the stored session is to be deleted.
TEST_F(MarcoAplicacion, CerrarSesionVuelveAlLoginYBorraLaSesionYLaFilaRecordada) {
    struct Caso {
        const char* nombre;
        bool falloAlmacen;
    };
    for (const Caso caso : {Caso{"normal", false}, Caso{"almacén que no borra", true}}) {
        SCOPED_TRACE(caso.nombre);
        // The store is healthy for the sign-in so a session is stored; the case's failure applies
        // only to the sign-out.
        plataforma.almacen->fallarEscritura = false;
        DashboardScreen* tablero = entrarAlTablero();
        ASSERT_NE(tablero, nullptr);
        entorno.api.olvidarPeticiones();
        plataforma.almacen->fallarEscritura = caso.falloAlmacen;

        cerrarSesionDesdeElMenu(tablero);
        LoginScreen* login = esperarPantalla<LoginScreen>();
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(navegador().count(), 1);
        // Exactly one logout request, even when the store then fails.
        EXPECT_EQ(entorno.api.peticionesA("/auth_logout.php").size(), 1u);
        EXPECT_FALSE(raiz->buscar<UserProvider>().usuarioActual().has_value());
        EXPECT_EQ(raiz->contextoSincronizacion().usuarioActivo(), std::nullopt);
        EXPECT_TRUE(sesion().tokenSesionActual().isEmpty());
        EXPECT_FALSE(filaRecordada().has_value()) << "la fila se borra aunque falle un paso anterior";
        EXPECT_EQ(DialogoMensaje::abierto(ventana.get()), nullptr);
        EXPECT_EQ(AvisoBreve::visible(ventana.get()), nullptr);
        EXPECT_EQ(sesionGuardada().has_value(), caso.falloAlmacen);
        // The repository flags the stored session as still to delete only when the store failed.
        EXPECT_EQ(raiz->buscar<SesionUsuarioRepository>().borradoPendiente(), caso.falloAlmacen);

        QLineEdit* usuario = login->campoUsuario()->controller();
        // Waits until focus lands on the username field; typing into the focus widget then proves
        // keys reach the login form.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ventana->focusWidget() == usuario; }));
        pruebas::escribir(ventana->focusWidget(), QStringLiteral("ana"));
        EXPECT_EQ(usuario->text(), QStringLiteral("ana"));
    }
}

// A sign-out that leaves something undone on the device (here the local database cannot delete
// the remembered-session row) still ends on the login screen; a short notice says so, in
// Spanish, and what is typed next goes to the login form.
TEST_F(MarcoAplicacion, UnCierreIncompletoLoAvisaSinQuitarleElTecladoAlLogin) {
    DashboardScreen* tablero = entrarAlTablero();
    ASSERT_NE(tablero, nullptr);
    // Dropping the table after the sign-in makes the row delete of the sign-out fail.
    raiz->database().ejecutar(QStringLiteral("DROP TABLE sesiones_usuarios"));
    lineas.clear();

    cerrarSesionDesdeElMenu(tablero);
    LoginScreen* login = esperarPantalla<LoginScreen>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(navegador().count(), 1);
    EXPECT_EQ(DialogoMensaje::abierto(ventana.get()), nullptr);
    const AvisoBreve* aviso = AvisoBreve::visible(ventana.get());
    ASSERT_NE(aviso, nullptr);
    EXPECT_EQ(aviso->texto(), QString::fromUtf8(sesion_app::kAvisoCierreIncompleto));
    // Exactly one line carries this text, so the failure is logged once.
    EXPECT_EQ(lineas.filter(QStringLiteral("cierre de sesión no se completó: ")).size(), 1) << lineas.join(u'\n').toStdString();
    // The line keeps its tag and its first word: the tag is no secret's name.
    EXPECT_TRUE(registro(QStringLiteral("SESIÓN DEL USUARIO: el cierre de sesión no se completó: "))) << lineas.join(u'\n').toStdString();

    QLineEdit* usuario = login->campoUsuario()->controller();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ventana->focusWidget() == usuario; }));
    pruebas::escribir(ventana->focusWidget(), QStringLiteral("ana"));
    EXPECT_EQ(usuario->text(), QStringLiteral("ana"));
}

// A session the key store could not delete at sign-out stays stored; the same user then signs in
// while the store still keeps nothing (the session lives in memory, the remembered-session row
// says to remember it). The next start, online or offline within the grace, restores nobody and
// deletes the leftover; a store still damaged keeps it, and it is still not restored.
TEST_F(MarcoAplicacion, UnaSesionQueElAlmacenNoBorroAlCerrarNoSeRestauraJamas) {
    // The base URL is a global setting; it is saved here and restored at the start of each
    // iteration and at the end, because the offline case changes it.
    const QString urlApi = ajustes::urlBaseApi();
    struct Caso {
        const char* nombre;
        bool enLinea;
        bool almacenSanoAlIniciar;
    };
    for (const Caso& caso : {Caso{"en línea", true, true}, Caso{"sin conexión", false, true},
                             Caso{"sin conexión, almacén aún dañado", false, false}}) {
        SCOPED_TRACE(caso.nombre);
        ajustes::establecerUrlBaseApi(urlApi);
        // Each case starts with an empty, healthy store and its own folder.
        plataforma.almacen->valores.clear();
        plataforma.almacen->fallarEscritura = false;
        pruebas::CarpetaTemporal propia;
        arrancar(propia.ruta());
        LoginScreen* login = esperarPantalla<LoginScreen>();
        ASSERT_NE(login, nullptr);
        iniciarSesion(login);
        DashboardScreen* tablero = esperarPantalla<DashboardScreen>();
        ASSERT_NE(tablero, nullptr);

        // The store fails from here on: the sign-out cannot delete the session, and the next
        // sign-in cannot store its own, so the token lives only in memory.
        plataforma.almacen->fallarEscritura = true;
        cerrarSesionDesdeElMenu(tablero);
        login = esperarPantalla<LoginScreen>();
        ASSERT_NE(login, nullptr);
        iniciarSesion(login);
        ASSERT_NE(esperarPantalla<DashboardScreen>(), nullptr);
        ASSERT_TRUE(sesionGuardada().has_value()) << "queda la sesión que el cierre no pudo borrar";
        // The row says to remember, yet the stored session is the one the sign-out left.
        ASSERT_TRUE(filaRecordada().has_value() && filaRecordada()->recordarSesion);

        if (!caso.enLinea) {
            // The server only picks a free local port; it is destroyed at the end of the block, so
            // the URL points at a closed port and every request fails to connect.
            QTcpServer cerrado;
            cerrado.listen(QHostAddress::LocalHost);
            ajustes::establecerUrlBaseApi(QStringLiteral("http://127.0.0.1:%1").arg(cerrado.serverPort()));
        }
        // The start runs with the store either healthy again or still failing.
        plataforma.almacen->fallarEscritura = !caso.almacenSanoAlIniciar;
        entorno.api.olvidarPeticiones();
        lineas.clear();
        arrancar(propia.ruta());
        ASSERT_NE(esperarPantalla<LoginScreen>(), nullptr);
        EXPECT_FALSE(raiz->buscar<UserProvider>().usuarioActual().has_value());
        EXPECT_TRUE(sesion().tokenSesionActual().isEmpty());
        EXPECT_TRUE(entorno.api.peticionesA("/auth_me.php").empty());
        // The leftover is deleted only when the store works at start.
        EXPECT_EQ(sesionGuardada().has_value(), !caso.almacenSanoAlIniciar);
        EXPECT_EQ(DialogoMensaje::abierto(ventana.get()), nullptr);
        // No log line may carry the token, whichever path the start took.
        for (const QString& l : lineas) EXPECT_FALSE(l.contains(kToken)) << l.toStdString();
        // A further start still restores nobody; the window is then closed before `propia` deletes
        // its folder at the end of the iteration.
        arrancar(propia.ruta());
        ASSERT_NE(esperarPantalla<LoginScreen>(), nullptr);
        cerrarVentana();
    }
    ajustes::establecerUrlBaseApi(urlApi);
}

TEST_F(MarcoAplicacion, UnaSesionPerdidaDuranteUnaLlamadaVuelveAlLoginYConservaLaFila) {
    ASSERT_NE(entrarAlTablero(), nullptr);
    entorno.api.olvidarPeticiones();
    // From now on the session request answers 401 with an expired-session code.
    entorno.api.responder("GET", "/auth_me.php",
                          RespuestaGuion::json(401, R"({"status":"error","code":"sesion_expirada","message":"Sesión vencida"})"));
    {
        // A client built on the current session; it is scoped so it is destroyed before the screen
        // wait.
        ApiClient api(sesion());
        // The caller still gets the exception, while the session loss is handled by the app.
        EXPECT_THROW(runSync(api.getSesion()), ApiException);
    }
    ASSERT_NE(esperarPantalla<LoginScreen>(), nullptr);
    EXPECT_EQ(navegador().count(), 1);
    EXPECT_FALSE(raiz->buscar<UserProvider>().usuarioActual().has_value());
    EXPECT_EQ(raiz->contextoSincronizacion().usuarioActivo(), std::nullopt);
    EXPECT_TRUE(sesion().tokenSesionActual().isEmpty());
    // A lost session deletes the stored session and sends no logout request, but keeps the
    // remembered row.
    EXPECT_FALSE(sesionGuardada().has_value());
    const auto fila = filaRecordada();
    ASSERT_TRUE(fila.has_value()) << "una sesión perdida conserva la fila recordada";
    EXPECT_TRUE(fila->recordarSesion);
    EXPECT_TRUE(entorno.api.peticionesA("/auth_logout.php").empty());
}

TEST_F(MarcoAplicacion, LaSesionPerdidaSeAtiendeUnaVezALaVezYSoloConUsuario) {
    arrancar();
    ASSERT_NE(esperarPantalla<LoginScreen>(), nullptr);
    QWidget* login = navegador().currentWidget();
    // With no user signed in the invalidation handler changes nothing.
    runSync(sesion().alInvalidarSesion()());
    procesarEventos();
    EXPECT_EQ(navegador().currentWidget(), login) << "sin usuario no pasa nada";

    iniciarSesion(qobject_cast<LoginScreen*>(login));
    ASSERT_NE(esperarPantalla<DashboardScreen>(), nullptr);
    int suspensiones = 0;
    // Counts suspensions and pauses 100 ms, so the first handling is still in progress when the
    // second call is made.
    raiz->contextoSincronizacion().suspenderSincronizacion =
        [&suspensiones, contexto = QPointer<ContextoSincronizacion>(&raiz->contextoSincronizacion())]() -> QCoro::Task<Suspension> {
        ++suspensiones;
        auto pausa = QCoro::sleepFor(std::chrono::milliseconds(100));
        co_await std::move(pausa);
        co_return contexto->suspension().suspender();
    };
    // Both handlers are called before either is awaited; awaiting the second first must not close
    // the session again.
    QCoro::Task<> primera = sesion().alInvalidarSesion()();
    QCoro::Task<> segunda = sesion().alInvalidarSesion()();
    runSync(std::move(segunda));
    runSync(std::move(primera));
    ASSERT_NE(esperarPantalla<LoginScreen>(), nullptr);
    // One suspension proves the second call did not run the sign-out steps.
    EXPECT_EQ(suspensiones, 1) << "la segunda llamada no cerró la sesión otra vez";
    EXPECT_EQ(navegador().count(), 1);
}

TEST_F(MarcoAplicacion, SiFallaGuardarLaFilaOFijarElUsuarioSeDescartaLaSesion) {
    struct Caso {
        const char* nombre;
        const char* tabla;
    };
    // Dropping either table makes one step after the server's acceptance fail: saving the
    // remembered row, or setting the queue's active user.
    for (const Caso caso : {Caso{"fila recordada", "sesiones_usuarios"}, Caso{"usuario de la cola", "korvan_contexto"}}) {
        SCOPED_TRACE(caso.nombre);
        pruebas::CarpetaTemporal propia;
        arrancar(propia.ruta());
        LoginScreen* login = esperarPantalla<LoginScreen>();
        ASSERT_NE(login, nullptr);
        // Dropped after start-up so only the sign-in is affected.
        raiz->database().ejecutar(QStringLiteral("DROP TABLE ") + QString::fromLatin1(caso.tabla));
        iniciarSesion(login);
        DialogoMensaje* dialogo = esperarDialogo();
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->tipo(), TipoMensajeKorvan::error);
        // The dialog names the table, so the database error reaches the user.
        EXPECT_TRUE(textoDialogo(dialogo).contains(QString::fromLatin1(caso.tabla))) << textoDialogo(dialogo).toStdString();
        EXPECT_EQ(navegador().currentWidget(), login);
        EXPECT_TRUE(sesion().tokenSesionActual().isEmpty());
        // The accepted session is discarded everywhere: no token, nothing stored, no user, and the
        // button is idle again.
        EXPECT_FALSE(sesionGuardada().has_value());
        EXPECT_FALSE(raiz->buscar<UserProvider>().usuarioActual().has_value());
        EXPECT_FALSE(login->botonIniciar()->cargando());
    }
}

TEST_F(MarcoAplicacion, UnaBaseQueNoAbreDejaSuErrorBajoElIndicadorDetenido) {
    struct Caso {
        const char* nombre;
        std::function<QString(const pruebas::CarpetaTemporal&)> preparar;
        QString inicio;
    };
    // Each case prepares a folder and returns the base path to start with.
    const Caso casos[] = {
        {"migración detenida",
         [](const pruebas::CarpetaTemporal& c) {
             // Builds a database left inside migration 58, as the expected error describes.
             pruebas::prepararBaseDetenidaEnMigracion58(c.ruta());
             return c.ruta();
         },
         QStringLiteral("Migración 58 detenida: existe repuestos_dados_de_baja_v58 pero no repuestos_dados_de_baja")},
        {"carpeta imposible",
         [](const pruebas::CarpetaTemporal& c) {
             // Creates a plain file and returns its path, so the base the app gets is a file
             // rather than a folder; the file remains after QFile closes it.
             QFile archivo(c.archivo(QStringLiteral("no_es_carpeta")));
             archivo.open(QIODevice::WriteOnly);
             return archivo.fileName();
         },
         QStringLiteral("No se pudo abrir la base de datos local: No se encontró la carpeta")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        lineas.clear();
        pruebas::CarpetaTemporal propia;
        arrancar(caso.preparar(propia));
        auto* inicio = qobject_cast<SplashScreen*>(navegador().currentWidget());
        ASSERT_NE(inicio, nullptr);
        // The error appears on the start-up screen itself, with its indicator stopped.
        ASSERT_TRUE(esperarQue([&] { return !inicio->textoError().isEmpty(); }));
        EXPECT_TRUE(inicio->textoError().startsWith(caso.inicio)) << inicio->textoError().toStdString();
        EXPECT_FALSE(inicio->indicadorGirando());
        EXPECT_TRUE(registro(QStringLiteral("ERROR CRÍTICO: no se pudo inicializar la base local: ")));
        // After 200 ms the start-up screen is still current: no retry, no login and no dialog.
        QTest::qWait(200);
        EXPECT_EQ(navegador().currentWidget(), inicio) << "sin reintento ni login";
        EXPECT_EQ(DialogoMensaje::abierto(ventana.get()), nullptr);
    }
}

TEST_F(MarcoAplicacion, UnErrorImprevistoDelInicioSeRegistraYSeMuestra) {
    pruebas::CarpetaTemporal propia;
    {
        // Opening the database first creates its tables; the scope closes it before the app opens
        // the same folder without that table.
        AppDatabase db(propia.ruta());
        db.ejecutar(QStringLiteral("DROP TABLE sesiones_usuarios"));
    }
    arrancar(propia.ruta());
    DialogoMensaje* dialogo = esperarDialogo();
    ASSERT_NE(dialogo, nullptr);
    // This failure comes after the database opened, so it shows as a dialog naming the table,
    // while the start-up screen stays current.
    EXPECT_TRUE(textoDialogo(dialogo).contains(QStringLiteral("sesiones_usuarios"))) << textoDialogo(dialogo).toStdString();
    EXPECT_TRUE(registro(QStringLiteral("ERROR CRÍTICO: ")));
    EXPECT_NE(qobject_cast<SplashScreen*>(navegador().currentWidget()), nullptr);
}

TEST_F(MarcoAplicacion, LasActualizacionesDetienenOAnteponenSuPantalla) {
    // Obligatory at start: the update screen replaces the start-up screen and start-up stops.
    entorno.api.responder("GET", "/app_version.php", RespuestaGuion::json(200, versionJson("9.0.0", "9.0.0")));
    arrancar();
    auto* obligatoria = esperarPantalla<ActualizacionRequeridaScreen>();
    ASSERT_NE(obligatoria, nullptr);
    EXPECT_FALSE(obligatoria->opcional());
    // An obligatory update offers no way to continue, and start-up does not go on behind it.
    EXPECT_EQ(obligatoria->botonContinuar(), nullptr);
    QTest::qWait(200);
    EXPECT_EQ(navegador().count(), 1);
    EXPECT_EQ(navegador().currentWidget(), obligatoria);

    // Optional at start: shown over the start-up screen, which goes on once it is left.
    entorno.api.responder("GET", "/app_version.php", RespuestaGuion::json(200, versionJson("1.0.0", "9.0.0")));
    arrancar();
    auto* opcional = esperarPantalla<ActualizacionRequeridaScreen>();
    ASSERT_NE(opcional, nullptr);
    // The update screen is stacked over the start-up screen; continuing pops it and start-up goes
    // on to the login.
    EXPECT_EQ(navegador().count(), 2);
    QTest::mouseClick(opcional->botonContinuar(), Qt::LeftButton);
    LoginScreen* login = esperarPantalla<LoginScreen>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(navegador().count(), 1);

    // Obligatory at login: no credential is sent.
    entorno.api.responder("GET", "/app_version.php", RespuestaGuion::json(200, versionJson("9.0.0", "9.0.0")));
    iniciarSesion(login);
    ASSERT_NE(esperarPantalla<ActualizacionRequeridaScreen>(), nullptr);
    EXPECT_EQ(navegador().count(), 1);
    // The check comes before the credentials, so no sign-in request is sent.
    EXPECT_TRUE(entorno.api.peticionesA("/auth_login.php").empty());
}

TEST_F(MarcoAplicacion, LaDescargaPeriodicaUsaElMarcoSoloCuandoExiste) {
    std::vector<bool> descargas;
    arrancar();
    raiz->enlacesSincronizacion().descargaCentral = [&descargas](bool completa) -> QCoro::Task<> {
        descargas.push_back(completa);
        co_return;
    };
    // The periodic download is a callable taken from the app; it is kept and called again after
    // the window is gone.
    const KorvanApp::DescargaPeriodica descarga = raiz->descargaPeriodica();
    runSync(descarga());
    // With a frame it runs a partial download, passing false.
    EXPECT_EQ(descargas, std::vector<bool>{false});
    cerrarVentana();
    // Called after cerrarVentana, when `raiz` is null and the frame no longer exists: it must do
    // nothing.
    runSync(descarga());
    EXPECT_EQ(descargas.size(), 1u) << "sin marco no hay descarga";
}

}  // namespace
}  // namespace korvan
