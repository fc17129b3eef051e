/*
 * Checks AuthService end to end against the loopback API, an in-memory key store and a database in
 * a temporary folder. Login sends the form fields, stores the session and sets the process token;
 * restore renews the session online, falls back to the stored one offline within a grace window,
 * or discards it; logout tells the server and deletes. The fixture fixes the clock, captures
 * diagnostic lines, seeds a device id, and shares the key store, session holder and repository
 * between the service and the checks. Tests build a second service over the same state to stand
 * for the next process, and fault flags on the store simulate failed reads, writes and deletes and
 * a kill partway through a write.
 */
#include "ajustes.h"
#include "carpeta_temporal.h"
#include "database/app_database.h"
#include "entorno_api.h"
#include "formulario.h"
#include "plataforma_falsa.h"
#include "repositories/sesion_usuario_repository.h"
#include "run_sync.h"
#include "services/api/sesion_actual.h"
#include "services/auth/auth_service.h"
#include "services/auth/device_id_store.h"
#include "services/auth/plataforma_cliente.h"
#include "utils/codificacion_url.h"
#include "utils/diagnostico.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

const QString kToken = QStringLiteral("tok-servidor-abcdef123456");
// Spaces at both ends: the test expects it sent as is, and no log line may contain its trimmed
// form.
const QString kPassword = QStringLiteral(" clave Secreta9 ");
// The fixed "now" that the clock returns; every validation time and grace check is measured from
// it.
const FechaHora kAhora = FechaHora::utc(2024, 6, 1, 12, 0, 0);

// The role can be changed so that tests can send roles the app does not know, such as "Tecnico" or
// "jefe".
Json usuarioServidor(const char* rol = "tecnico") {
    return Json{{"id", "tecnico-001"}, {"nombre", "Ana Ruiz"}, {"usuario", "ana"}, {"rol", rol},
                {"empresa", "LUXANDRIVO"}, {"cargo", "Técnico"}, {"activo", 1}};
}

// The default expiry has no zone and is read as UTC. The numeric permission 2 is expected back as
// the text "2".
std::string respuestaLogin(const Json& usuario, const Json& expira = "2024-07-01 12:00:00") {
    return Json{{"status", "ok"},
                {"data", {{"token", json::utf8(kToken)}, {"expira_en", expira}, {"usuario", usuario},
                          {"permisos", {{"agenda.ver", "all"}, {"nivel", 2}}}}}}
        .dump();
}

class AuthServiceTest : public ::testing::Test {
protected:
    EntornoApi entorno;
    ApiSimulada& api = entorno.api;
    std::shared_ptr<AlmacenSeguroMemoria> almacen = std::make_shared<AlmacenSeguroMemoria>();
    // The session store and the device id store work over the same key store, so the checks can
    // see every key the service writes.
    std::shared_ptr<SecureSessionStore> sesiones = std::make_shared<SecureSessionStore>(almacen);
    DeviceIdStore dispositivo{almacen};
    std::shared_ptr<SesionActual> sesion = std::make_shared<SesionActual>();
    CarpetaTemporal carpeta;
    AppDatabase db{carpeta.ruta()};
    // The repository keeps the note of a pending delete in the database, outside the key store.
    std::shared_ptr<SesionUsuarioRepository> recordada = std::make_shared<SesionUsuarioRepository>(db);
    std::unique_ptr<AuthService> auth;
    QStringList lineas;

    void SetUp() override {
        // Pins the clock to kAhora in microseconds, so stored validation times and the grace and
        // expiry checks do not depend on when the test runs.
        reloj::fijar([] { return kAhora.microsegundosDesdeEpoca(); });
        diagnostico::establecerSalida([this](const QString& l) { lineas << l; });
        // Seeded before the service is built, so login sends this known identifier.
        almacen->valores["korvan.device_id"] = "dev-0123456789abcdef0123456789abcdef";
        auth = nuevoServicio(sesiones);
    }
    // The service of a new process over the same key store and database.
    std::unique_ptr<AuthService> nuevoServicio(std::shared_ptr<SessionStore> almacenSesiones) {
        // The service asks for the device id through this lambda each time it needs one, and it
        // shares the fixture's session holder and repository.
        return std::make_unique<AuthService>([this] { return dispositivo.obtener(); }, std::move(almacenSesiones), sesion,
                                             recordada);
    }
    void TearDown() override {
        // The service goes first, while the test's log output and clock are still installed.
        auth.reset();
        diagnostico::restablecer();
        reloj::restablecer();
    }

    // Reads back through the same store; it gives nullopt when no usable session is stored.
    std::optional<StoredSession> guardada() { return runSync(sesiones->leer()); }

    void guardarSesion(FechaHora validada, FechaHora expira) {
        runSync(sesiones->guardar(StoredSession{kToken, expira, validada, usuarioServidor(), {{"agenda.ver", "all"}}}));
    }

    // Returns the AuthException that login throws. If login succeeds, it records a failure and
    // returns a placeholder so that the caller's checks can still run.
    AuthException falloDeLogin(const QString& usuario = QStringLiteral("ana"), const QString& password = kPassword) {
        try {
            runSync(auth->login(usuario, password));
        } catch (const AuthException& e) {
            return e;
        }
        ADD_FAILURE() << "se esperaba AuthException";
        return AuthException(AuthFailure::servidor, {});
    }
};

TEST_F(AuthServiceTest, ElLoginEnviaLosCamposGuardaLaSesionYFijaElToken) {
    api.responder("POST", "/auth_login.php", RespuestaGuion::json(200, respuestaLogin(usuarioServidor())));

    // The user name is sent trimmed to "ana" in the form below, while the password keeps its
    // spaces.
    const AuthResult r = runSync(auth->login(QStringLiteral("  ana  "), kPassword));

    EXPECT_EQ(r.usuario.id, "tecnico-001");
    EXPECT_EQ(r.usuario.rol, UserRole::tecnico);
    EXPECT_TRUE(r.usuario.activo);
    EXPECT_EQ(r.permisos, (MapaPermisos{{"agenda.ver", "all"}, {"nivel", "2"}}));
    EXPECT_EQ(sesion->tokenSesionActual(), kToken);

    const auto p = api.peticionesA("/auth_login.php").at(0);
    // The whole body is compared as one string, so these seven fields must be sent in exactly this
    // order and encoding.
    EXPECT_EQ(QString::fromStdString(p.cuerpo),
              url::codificarFormulario({{"usuario", "ana"},
                                        {"password", kPassword},
                                        {"device_id", "dev-0123456789abcdef0123456789abcdef"},
                                        {"device_tipo", "pc"},
                                        {"plataforma", "windows"},
                                        {"app_version", ajustes::versionApp()},
                                        {"nombre_equipo", PlataformaCliente::nombreEquipo()}}));
    // A login carries no session header.
    EXPECT_FALSE(p.tieneCabecera("X-KORVAN-SESSION"));
    EXPECT_FALSE(p.tieneCabecera("X-KORVAN-TOKEN"));

    const auto s = guardada();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->token, kToken);
    EXPECT_EQ(s->expiraEn, FechaHora::utc(2024, 7, 1, 12));  // no zone: read as UTC
    // The stored validation time is the fixed now.
    EXPECT_EQ(s->ultimaValidacion, kAhora);
    EXPECT_EQ(s->usuario, usuarioServidor());
    EXPECT_EQ(s->permisos, r.permisos);
    // A successful login writes nothing to the log.
    EXPECT_TRUE(lineas.isEmpty());
}

// The identifier is kept for the life of the process: every sign-in sends the same one, whether
// it was read from the store or made at the first sign-in.
TEST_F(AuthServiceTest, CadaLoginDelProcesoEnviaElMismoIdentificadorDelDispositivo) {
    api.responder("POST", "/auth_login.php", RespuestaGuion::json(200, respuestaLogin(usuarioServidor())));
    // Two rounds: first with the identifier already stored, then with it removed so that the first
    // login of the round has to create one.
    for (const bool guardado : {true, false}) {
        SCOPED_TRACE(guardado ? "identificador guardado" : "identificador nuevo");
        if (!guardado) almacen->valores.remove(QStringLiteral("korvan.device_id"));
        DeviceIdStore proceso(almacen);
        // A fresh DeviceIdStore stands for a new process, and the service reaches it through the
        // lambda.
        AuthService servicio([&proceso] { return proceso.obtener(); }, sesiones, sesion, recordada);
        // Clears the log so that only this round's three requests are counted.
        api.olvidarPeticiones();

        for (int i = 0; i < 3; ++i) runSync(servicio.login(QStringLiteral("ana"), kPassword));

        QStringList enviados;
        for (const PeticionRecibida& p : api.peticionesA("/auth_login.php")) {
            // Decodes each logged form body and keeps every device_id sent.
            for (const auto& [campo, valor] : camposFormulario(p.cuerpo)) {
                if (campo == "device_id") enviados << QString::fromStdString(valor);
            }
        }
        // In the new-identifier round this is the value the first login created and stored.
        const QString esperado = almacen->valores.value(QStringLiteral("korvan.device_id"));
        EXPECT_TRUE(esperado.startsWith(QStringLiteral("dev-"))) << esperado.toStdString();
        EXPECT_EQ(enviados, QStringList(3, esperado));
    }
}

TEST_F(AuthServiceTest, CadaErrorDelServidorSeVuelveSuFalloDeLogin) {
    struct Caso {
        const char* nombre;
        RespuestaGuion respuesta;
        AuthFailure fallo;
        QString mensaje;
        std::optional<qint64> reintento = std::nullopt;
        std::optional<int> estado = std::nullopt;
        std::optional<QString> codigo = std::nullopt;
    };
    // Builds a JSON error with the given status, code and message; the message defaults to a
    // non-empty text.
    const auto error = [](int estado, const char* codigo, const char* mensaje = "texto del servidor") {
        return RespuestaGuion::json(estado, Json{{"status", "error"}, {"code", codigo}, {"message", mensaje}}.dump());
    };
    RespuestaGuion bloqueada = error(423, "cuenta_bloqueada");
    // The header name is lowercase, and its 300 is expected as a retryAfter of 300.
    bloqueada.cabeceras.push_back({"retry-after", "300"});
    RespuestaGuion muchas = error(429, "demasiadas_solicitudes");
    muchas.cabeceras.push_back({"retry-after", "60"});
    // Worked rows: a 400 is treated as bad credentials but with a different message. A 426 uses
    // the server's message, the default install text when that message is empty, and the generic
    // error text when the key is missing. A 401 without a code still means bad credentials. Only
    // the non-JSON 500 sets the HTTP status and a code. A 200 without data, with an unreadable
    // expiry or with a user lacking an id is an invalid answer. The role check is case-sensitive,
    // so "Tecnico" is unknown.
    const std::vector<Caso> casos = {
        {"credenciales", error(401, "credenciales_invalidas"), AuthFailure::credencialesInvalidas,
         "Usuario o contraseña incorrectos."},
        {"bloqueada", bloqueada, AuthFailure::cuentaBloqueada,
         "Cuenta bloqueada temporalmente por demasiados intentos. Intenta más tarde.", 300},
        {"demasiadas", muchas, AuthFailure::demasiadosIntentos,
         "Demasiados intentos desde este dispositivo. Espera unos minutos.", 60},
        {"solicitud inválida", error(400, "solicitud_invalida"), AuthFailure::credencialesInvalidas,
         "Revisa el usuario y la contraseña."},
        {"plataforma", error(403, "plataforma_no_autorizada"), AuthFailure::plataformaNoAutorizada,
         "Esta plataforma no está autorizada para utilizar KORVAN."},
        {"actualización con mensaje", error(426, "actualizacion_requerida", "Use la 1.2"),
         AuthFailure::actualizacionRequerida, "Use la 1.2"},
        {"actualización sin mensaje", RespuestaGuion::json(426, R"({"code":"actualizacion_requerida"})"),
         AuthFailure::actualizacionRequerida, "Error en la comunicación con la API."},
        {"actualización con mensaje vacío", error(426, "actualizacion_requerida", ""), AuthFailure::actualizacionRequerida,
         "Instale la versión más reciente de KORVAN."},
        {"dispositivo de otro usuario", error(403, "dispositivo_de_otro_usuario", "Equipo de otra persona"),
         AuthFailure::dispositivoNoAutorizado, "Equipo de otra persona"},
        {"401 sin código", RespuestaGuion::json(401, R"({"status":"error"})"), AuthFailure::credencialesInvalidas,
         "Usuario o contraseña incorrectos."},
        {"500 sin JSON", RespuestaGuion::texto(500, "<h1>Fatal</h1>"), AuthFailure::servidor,
         "El servidor no pudo procesar la solicitud. Intenta de nuevo.", std::nullopt, 500, "respuesta_no_json"},
        {"sin datos", RespuestaGuion::json(200, R"({"status":"ok"})"), AuthFailure::respuestaInvalida,
         "El servidor devolvió una respuesta no válida."},
        {"expiración ilegible", RespuestaGuion::json(200, respuestaLogin(usuarioServidor(), "pronto")),
         AuthFailure::respuestaInvalida, "El servidor devolvió una respuesta no válida."},
        {"usuario sin id", RespuestaGuion::json(200, respuestaLogin(Json{{"rol", "tecnico"}, {"nombre", "X"}})),
         AuthFailure::respuestaInvalida, "El servidor devolvió una respuesta no válida."},
        {"rol desconocido", RespuestaGuion::json(200, respuestaLogin(usuarioServidor("Tecnico"))),
         AuthFailure::rolDesconocido, "Tu rol (\"Tecnico\") no es reconocido por esta versión de la aplicación."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The fixed answer for the path is replaced on each row.
        api.responder("POST", "/auth_login.php", caso.respuesta);
        const AuthException e = falloDeLogin();
        EXPECT_EQ(e.failure(), caso.fallo);
        EXPECT_EQ(e.message(), caso.mensaje);
        EXPECT_EQ(e.retryAfter(), caso.reintento);
        EXPECT_EQ(e.httpStatus(), caso.estado);
        EXPECT_EQ(e.codigo(), caso.codigo);
        // No failed login stores a session or leaves a token in memory.
        EXPECT_FALSE(guardada());
        EXPECT_TRUE(sesion->tokenSesionActual().isEmpty());
    }
    // The log keeps the status and the code of a failure, but the password never appears on any
    // line.
    EXPECT_TRUE(lineas.contains("[KORVAN AUTH API] HTTP=401 codigo=credenciales_invalidas"));
    EXPECT_TRUE(lineas.contains("[KORVAN AUTH API] HTTP=500 codigo=respuesta_no_json"));
    for (const QString& linea : lineas) EXPECT_FALSE(linea.contains(kPassword.trimmed())) << linea.toStdString();
}

TEST_F(AuthServiceTest, FallosAntesDelServidorOSinConexion) {
    // Both inputs are checked before any request: a user name of only spaces, and an empty
    // password.
    EXPECT_EQ(falloDeLogin("   ", "x").message(), "Escribe tu usuario y tu contraseña.");
    EXPECT_EQ(falloDeLogin("ana", "").failure(), AuthFailure::credencialesInvalidas);
    EXPECT_EQ(api.cuantas(), 0u);

    {
        // The server takes a free local port and is destroyed when the block ends, so later
        // requests to that port are refused.
        QTcpServer cerrado;
        cerrado.listen(QHostAddress::LocalHost);
        ajustes::establecerUrlBaseApi(QStringLiteral("http://127.0.0.1:%1").arg(cerrado.serverPort()));
    }
    const AuthException sinRed = falloDeLogin();
    EXPECT_EQ(sinRed.failure(), AuthFailure::sinConexion);
    EXPECT_EQ(sinRed.message(), "No hay conexión con el servidor. Para iniciar sesión por primera vez se necesita internet.");
    // With no HTTP answer, the status is logged as null.
    EXPECT_TRUE(lineas.contains("[KORVAN AUTH API] HTTP=null codigo=sin_conexion"));

    // A fresh start whose key store cannot be read.
    DeviceIdStore otroArranque(almacen);
    // A new DeviceIdStore has no identifier in hand, so it has to read the key store, whose reads
    // now fail.
    auth = std::make_unique<AuthService>([&otroArranque] { return otroArranque.obtener(); }, sesiones, sesion, recordada);
    almacen->fallarLectura = true;
    const AuthException sinIdentidad = falloDeLogin();
    // The base URL still points at the closed port, so this failure, rather than sinConexion,
    // shows the identifier is read before any request is made.
    EXPECT_EQ(sinIdentidad.failure(), AuthFailure::dispositivoNoAutorizado);
    EXPECT_TRUE(sinIdentidad.message().startsWith("No fue posible leer la identidad segura de este dispositivo ("));
}

// After the process was killed while the stored session was being deleted, its count names
// chunks that are gone; the key store answers their delete with an error of its own.
TEST_F(AuthServiceTest, UnLoginReemplazaUnaSesionGuardadaQueYaNoEsta) {
    api.responder("POST", "/auth_login.php", RespuestaGuion::json(200, respuestaLogin(usuarioServidor())));
    // With this flag, deleting a key that is missing reports an error.
    almacen->borrarFaltanteFalla = true;
    // Two rounds: only the first chunk is missing, or every chunk is gone and only the count
    // remains.
    for (const char* faltante : {"korvan.sesion.0", "todo"}) {
        SCOPED_TRACE(faltante);
        guardarSesion(kAhora.sumarSegundos(-60), FechaHora::utc(2024, 6, 2));
        if (QString(faltante) == u"todo") {
            for (const QString& clave : almacen->valores.keys()) {
                if (clave.startsWith("korvan.sesion.") && clave != u"korvan.sesion.n") almacen->valores.remove(clave);
            }
        } else {
            almacen->valores.remove(faltante);
        }
        // Cleared so that the check below proves this login set the token.
        sesion->establecerTokenSesionActual({});
        const AuthResult r = runSync(auth->login("ana", kPassword));
        // The errors from deleting the missing chunks do not stop the new session from being
        // stored.
        EXPECT_TRUE(r.sesionGuardada);
        EXPECT_EQ(sesion->tokenSesionActual(), kToken);
        ASSERT_TRUE(guardada());
        EXPECT_EQ(guardada()->token, kToken);
        EXPECT_EQ(guardada()->ultimaValidacion, kAhora);
    }
}

// A key store that cannot store: the session lasts for this process, with a notice in the log
// that names neither the token nor the password, and nothing of it stays stored.
TEST_F(AuthServiceTest, UnAlmacenQueNoGuardaDejaLaSesionSoloEnMemoria) {
    api.responder("POST", "/auth_login.php", RespuestaGuion::json(200, respuestaLogin(usuarioServidor())));
    // The device id is fetched before the write faults are set, so nothing it does falls under
    // them.
    runSync(dispositivo.obtener());
    struct Caso {
        const char* nombre;
        bool todas;
        int numero;  // only the n-th write fails
    };
    // Writing a session over none: its one chunk is written as the copy, then the copy's count.
    for (const Caso& caso : {Caso{"ninguna escritura", true, 0}, Caso{"la cuenta", false, 2}}) {
        SCOPED_TRACE(caso.nombre);
        lineas.clear();
        // One row makes every write fail; the other fails only the second write, the copy's count.
        almacen->fallarEscritura = caso.todas;
        almacen->fallarEscrituraNumero = caso.numero;
        sesion->establecerTokenSesionActual({});
        const AuthResult r = runSync(auth->login("ana", kPassword));
        // Lifts the all-writes fault so that guardada and the next row read a working store.
        almacen->fallarEscritura = false;
        EXPECT_FALSE(r.sesionGuardada);
        EXPECT_EQ(r.usuario.id, "tecnico-001");
        EXPECT_EQ(sesion->tokenSesionActual(), kToken);
        EXPECT_FALSE(guardada());
        // Exactly one notice per login, whichever write failed.
        ASSERT_EQ(lineas.filter("la sesión queda solo en memoria").size(), 1) << lineas.join('\n').toStdString();
        for (const QString& l : lineas) {
            EXPECT_FALSE(l.contains(kToken) || l.contains(kPassword.trimmed())) << l.toStdString();
        }
    }
}

// The online restore sends the stored token in the session header and replaces the role, the
// permissions and the expiry with the server's.
TEST_F(AuthServiceTest, RestaurarEnLineaRenuevaLaSesionGuardada) {
    guardarSesion(kAhora.sumarSegundos(-3600), FechaHora::utc(2024, 6, 2));
    api.responder("GET", "/auth_me.php",
                  RespuestaGuion::json(200, Json{{"status", "ok"},
                                                 {"data", {{"expira_en", "2024-06-30T10:00:00-05:00"},
                                                           {"usuario", usuarioServidor("gerencia")},
                                                           {"permisos", {{"usuarios.ver", "all"}}}}}}
                                                .dump()));

    const auto r = runSync(auth->restaurar());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->usuario.rol, UserRole::gerencia);
    EXPECT_EQ(r->permisos, (MapaPermisos{{"usuarios.ver", "all"}}));
    EXPECT_EQ(sesion->tokenSesionActual(), kToken);
    EXPECT_EQ(api.peticionesA("/auth_me.php").at(0).cabecera("X-KORVAN-SESSION"), kToken.toStdString());

    const auto s = guardada();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->token, kToken);
    // The expiry with a -05:00 offset is stored in UTC: 10:00 at -05:00 is 15:00 UTC.
    EXPECT_EQ(s->expiraEn, FechaHora::utc(2024, 6, 30, 15));
    EXPECT_EQ(s->ultimaValidacion, kAhora);
    EXPECT_EQ(s->usuario["rol"], "gerencia");
    EXPECT_EQ(s->permisos, r->permisos);
}

TEST_F(AuthServiceTest, RestaurarSinRedUsaLaSesionGuardadaDentroDeLaGracia) {
    // Validated 13 days ago: inside the grace window, while the 15-day row in the next test is
    // rejected.
    const FechaHora validada = kAhora.sumarSegundos(-13 * 86400);
    guardarSesion(validada, kAhora.sumarSegundos(86400));
    // A server error, an unusable answer and a refused connection all count as being offline.
    const std::vector<std::pair<const char*, std::optional<RespuestaGuion>>> casos = {
        {"error del servidor", RespuestaGuion::texto(500, "caído")},
        {"usuario sin id", RespuestaGuion::json(200, Json{{"data", {{"usuario", {{"rol", "tecnico"}}}}}}.dump())},
        {"sin conexión", std::nullopt},
    };
    for (const auto& [nombre, respuesta] : casos) {
        SCOPED_TRACE(nombre);
        if (respuesta) {
            api.responder("GET", "/auth_me.php", *respuesta);
        } else {
            // Same closed-port setup as before; this row comes last because the URL is not
            // restored between rows.
            QTcpServer cerrado;
            cerrado.listen(QHostAddress::LocalHost);
            ajustes::establecerUrlBaseApi(QStringLiteral("http://127.0.0.1:%1").arg(cerrado.serverPort()));
        }
        // Each row falls back to the stored session and keeps its old permissions and token.
        const auto r = runSync(auth->restaurar());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->usuario.id, "tecnico-001");
        EXPECT_EQ(r->permisos, (MapaPermisos{{"agenda.ver", "all"}}));
        EXPECT_EQ(sesion->tokenSesionActual(), kToken);
        EXPECT_EQ(guardada()->ultimaValidacion, validada);  // not rewritten offline
    }
}

// Each row must delete the whole stored session: 15 days since the last validation even with the
// server down, an expiry one second past, a 401, each listed 403 code, or the unknown role "jefe".
TEST_F(AuthServiceTest, RestaurarDescartaLaSesionVencidaORechazada) {
    struct Caso {
        const char* nombre;
        FechaHora validada;
        FechaHora expira;
        RespuestaGuion respuesta;
    };
    const FechaHora futuro = kAhora.sumarSegundos(30 * 86400);
    const std::vector<Caso> casos = {
        {"15 días sin validar", kAhora.sumarSegundos(-15 * 86400), futuro, RespuestaGuion::texto(503, "caído")},
        {"expirada", kAhora.sumarSegundos(-60), kAhora.sumarSegundos(-1), RespuestaGuion::texto(503, "caído")},
        {"401", kAhora, futuro, RespuestaGuion::json(401, R"({"status":"error"})")},
        {"sesion_invalida", kAhora, futuro, RespuestaGuion::json(403, R"({"code":"sesion_invalida"})")},
        {"sesion_expirada", kAhora, futuro, RespuestaGuion::json(403, R"({"code":"sesion_expirada"})")},
        {"usuario_inactivo", kAhora, futuro, RespuestaGuion::json(403, R"({"code":"usuario_inactivo"})")},
        {"dispositivo_retirado", kAhora, futuro, RespuestaGuion::json(403, R"({"code":"dispositivo_retirado"})")},
        {"dispositivo_no_autorizado", kAhora, futuro, RespuestaGuion::json(403, R"({"code":"dispositivo_no_autorizado"})")},
        {"plataforma_no_autorizada", kAhora, futuro, RespuestaGuion::json(403, R"({"code":"plataforma_no_autorizada"})")},
        {"rol desconocido", kAhora, futuro,
         RespuestaGuion::json(200, Json{{"data", {{"usuario", usuarioServidor("jefe")}}}}.dump())},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        guardarSesion(caso.validada, caso.expira);
        api.responder("GET", "/auth_me.php", caso.respuesta);
        EXPECT_FALSE(runSync(auth->restaurar()));
        EXPECT_FALSE(guardada());
        // Every session key is gone; only the device id is left.
        EXPECT_TRUE(almacen->valores.keys() == QStringList{"korvan.device_id"});
        EXPECT_TRUE(sesion->tokenSesionActual().isEmpty());
    }
    // With nothing stored, restore gives nothing.
    EXPECT_FALSE(runSync(auth->restaurar()));  // nothing stored
}

// Logout sends the token with an empty body, ignores the server's 500, and deletes the session; a
// second logout with no token in memory sends nothing but still deletes.
TEST_F(AuthServiceTest, CerrarSesionAvisaAlServidorSiHayTokenYSiempreBorraLaSesion) {
    guardarSesion(kAhora, kAhora.sumarSegundos(86400));
    sesion->establecerTokenSesionActual(kToken);
    api.responder("POST", "/auth_logout.php", RespuestaGuion::json(500, R"({"status":"error"})"));
    runSync(auth->logout());
    const auto salida = api.peticionesA("/auth_logout.php");
    ASSERT_EQ(salida.size(), 1u);
    EXPECT_EQ(salida.at(0).cabecera("X-KORVAN-SESSION"), kToken.toStdString());
    EXPECT_EQ(salida.at(0).cuerpo, "");
    EXPECT_FALSE(guardada());
    EXPECT_TRUE(sesion->tokenSesionActual().isEmpty());

    guardarSesion(kAhora, kAhora.sumarSegundos(86400));
    runSync(auth->logout());
    EXPECT_EQ(api.peticionesA("/auth_logout.php").size(), 1u);
    EXPECT_FALSE(guardada());
}

// A key store that deletes nothing (a damaged one) does not stop a sign-out, and what it left is
// never used again: not at the next start, online or offline within the grace, which deletes it
// instead; nor later while it cannot be deleted. The log names no token.
TEST_F(AuthServiceTest, UnCierreQueElAlmacenNoPudoBorrarTerminaYSuSesionNoVuelve) {
    api.responder("POST", "/auth_logout.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    api.responder("GET", "/auth_me.php",
                  RespuestaGuion::json(200, Json{{"status", "ok"}, {"data", {{"usuario", usuarioServidor()}}}}.dump()));
    // Kept so that each round, and the end of the test, can undo the offline rounds' closed port.
    const QString urlApi = ajustes::urlBaseApi();
    struct Caso {
        const char* nombre;
        bool enLinea;
        bool almacenSanoAlIniciar;
    };
    // Three next starts: online with a healthy store, offline with a healthy store, and offline
    // with the store still failing.
    for (const Caso& caso : {Caso{"en línea", true, true}, Caso{"sin conexión", false, true},
                             Caso{"sin conexión, almacén aún dañado", false, false}}) {
        SCOPED_TRACE(caso.nombre);
        ajustes::establecerUrlBaseApi(urlApi);
        almacen->fallarEscritura = false;
        guardarSesion(kAhora.sumarSegundos(-3600), kAhora.sumarSegundos(86400));
        sesion->establecerTokenSesionActual(kToken);
        lineas.clear();

        // With writes failing the store deletes nothing, as the check on guardada below shows.
        almacen->fallarEscritura = true;
        EXPECT_NO_THROW(runSync(auth->logout()));
        EXPECT_TRUE(sesion->tokenSesionActual().isEmpty());
        ASSERT_TRUE(guardada()) << "el almacén no borró nada";
        // Logout notes the pending delete in the database, which the next process reads.
        EXPECT_TRUE(recordada->borradoPendiente());

        // The next process.
        if (!caso.enLinea) {
            QTcpServer cerrado;
            cerrado.listen(QHostAddress::LocalHost);
            ajustes::establecerUrlBaseApi(QStringLiteral("http://127.0.0.1:%1").arg(cerrado.serverPort()));
        }
        almacen->fallarEscritura = !caso.almacenSanoAlIniciar;
        api.olvidarPeticiones();
        // A new store and service over the same keys and database stand for the next process.
        auto siguiente = nuevoServicio(std::make_shared<SecureSessionStore>(almacen));
        // The note keeps both calls from using the leftover session, even online, where no request
        // is even sent.
        EXPECT_FALSE(runSync(siguiente->sesionAlIniciar()));
        EXPECT_FALSE(runSync(siguiente->restaurar()));
        EXPECT_TRUE(sesion->tokenSesionActual().isEmpty());
        EXPECT_TRUE(api.peticionesA("/auth_me.php").empty());
        // A healthy store has the leftover deleted at start, which also clears the note; a failing
        // store keeps both.
        EXPECT_EQ(guardada().has_value(), !caso.almacenSanoAlIniciar);
        EXPECT_EQ(recordada->borradoPendiente(), !caso.almacenSanoAlIniciar);
        for (const QString& l : lineas) EXPECT_FALSE(l.contains(kToken)) << l.toStdString();
        if (!caso.almacenSanoAlIniciar) {
            EXPECT_FALSE(lineas.filter("sigue sin borrar").isEmpty()) << lineas.join('\n').toStdString();
        }
    }
    ajustes::establecerUrlBaseApi(urlApi);
}

// The note of a pending delete lasts until a sign-in stores its own session; one whose key store
// keeps nothing leaves it, so the older session is still never restored.
TEST_F(AuthServiceTest, SoloUnLoginQueGuardaSuSesionOlvidaElBorradoPendiente) {
    api.responder("POST", "/auth_login.php", RespuestaGuion::json(200, respuestaLogin(usuarioServidor())));
    api.responder("GET", "/auth_me.php",
                  RespuestaGuion::json(200, Json{{"status", "ok"}, {"data", {{"usuario", usuarioServidor()}}}}.dump()));
    // What an earlier sign-out could not delete.
    guardarSesion(kAhora.sumarSegundos(-60), kAhora.sumarSegundos(86400));
    // Stands for the note a sign-out left when its store could not delete.
    recordada->anotarBorradoPendiente();
    almacen->fallarEscritura = true;
    // A login whose store keeps nothing leaves the note in place.
    EXPECT_FALSE(runSync(auth->login("ana", kPassword)).sesionGuardada);
    EXPECT_TRUE(recordada->borradoPendiente());

    almacen->fallarEscritura = false;
    // Only a login that stored its own session clears the note, so restore then accepts that
    // session.
    EXPECT_TRUE(runSync(auth->login("ana", kPassword)).sesionGuardada);
    EXPECT_FALSE(recordada->borradoPendiente());
    EXPECT_TRUE(runSync(auth->restaurar()));
}

// The online restore writes the session again; the process ends after the first k writes or
// deletes of that write, for every k. The next start still finds a session: the one stored before
// or the renewed one, whole.
TEST_F(AuthServiceTest, UnaRestauracionCortadaEntreSusEscriturasDejaLaSesionAnteriorOLaNueva) {
    api.responder("GET", "/auth_me.php",
                  RespuestaGuion::json(200, Json{{"status", "ok"},
                                                 {"data", {{"usuario", usuarioServidor("gerencia")},
                                                           {"permisos", {{"usuarios.ver", "all"}}}}}}
                                                .dump()));
    // Small chunks: the session takes several.
    auto enFragmentos = std::make_shared<SecureSessionStore>(almacen, 100);
    auth = nuevoServicio(enFragmentos);
    const FechaHora validada = kAhora.sumarSegundos(-3600);
    bool anterior = false;
    bool renovada = false;
    bool cortada = true;
    // For each k the store lets k writes or deletes through; if the counter has reached zero after
    // the restore, the cut was hit. The loop ends at the first k that exceeds the restore's
    // operations, and 200 caps it.
    for (int k = 0; cortada && k < 200; ++k) {
        SCOPED_TRACE(k);
        // Removes the cut and empties the store, then stores the old session whole before cutting.
        almacen->escriturasHastaElCorte.reset();
        almacen->valores.clear();
        runSync(enFragmentos->guardar(
            StoredSession{kToken, kAhora.sumarSegundos(86400), validada, usuarioServidor(), {{"agenda.ver", "all"}}}));
        almacen->escriturasHastaElCorte = k;
        // The restore still returns a session even when its writes were cut.
        ASSERT_TRUE(runSync(auth->restaurar()));
        cortada = *almacen->escriturasHastaElCorte == 0;
        almacen->escriturasHastaElCorte.reset();

        // A new store reading the same keys stands for the next start.
        SecureSessionStore otroArranque(almacen, 100);
        const auto leida = runSync(otroArranque.leer());
        ASSERT_TRUE(leida) << "se perdió la sesión";
        // The validation time tells the old session from the renewed one, and each must be whole.
        if (leida->ultimaValidacion == validada) {
            anterior = true;
            EXPECT_EQ(leida->permisos, (MapaPermisos{{"agenda.ver", "all"}}));
            EXPECT_EQ(leida->usuario, usuarioServidor());
        } else {
            renovada = true;
            EXPECT_EQ(leida->ultimaValidacion, kAhora);
            EXPECT_EQ(leida->permisos, (MapaPermisos{{"usuarios.ver", "all"}}));
            EXPECT_EQ(leida->usuario, usuarioServidor("gerencia"));
        }
    }
    // The loop ended because a restore ran uncut, and across all k both outcomes were seen.
    EXPECT_FALSE(cortada);
    EXPECT_TRUE(anterior && renovada);
}

}  // namespace
