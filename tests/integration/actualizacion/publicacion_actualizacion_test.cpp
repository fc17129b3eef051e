// The publication of update packages against the loopback stand-in: the checks before any
// request, the streamed upload with its form fields, and the registrations of a package already
// on the server.

#include "entorno_api.h"
#include "run_sync.h"
#include "services/actualizacion/actualizacion_publicacion_service.h"
#include "services/api/sesion_actual.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Token set on the session by tests that must get past the session check. The requests are then
// expected to carry it verbatim in the X-KORVAN-SESSION header.
const QString kSesionPublicacion = QStringLiteral("sesion-de-prueba-0123456789");
// Error text the publication is expected to raise when every check passes but no token was set.
// The table test treats it as the sign that a case reached the upload stage.
const QString kSinSesionPublicacion = QStringLiteral("ApiException: La sesión ha expirado. Inicie sesión nuevamente.");

// The text form of what the task raised; empty when it raised nothing.
template <class T>
QString textoErrorDe(QCoro::Task<T> tarea) {
    // Runs the task to completion with runSync and turns any std::exception's what() into text as
    // UTF-8. Expected messages therefore include their prefix, such as "Bad state: ". An exception
    // not derived from std::exception is not caught here, so the test aborts instead of comparing.
    try {
        runSync(std::move(tarea));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    // Reached only when the task finished without throwing; callers compare against an empty
    // QString to mean success.
    return {};
}

class PublicacionActualizacionTest : public ::testing::Test {
protected:
    EntornoApi entorno;
    // A reference into `entorno`, valid because `entorno` is declared, and so built, before it.
    ApiSimulada& api = entorno.api;
    QTemporaryDir carpeta;
    SesionActual sesion;
    // nullopt stands for no signed-in user; the table test uses it to check that this is rejected
    // like any non-superadmin role.
    std::optional<UserRole> rol = UserRole::superAdministrador;
    // Declared after `sesion` and `rol`, so both exist when the service is built and for as long
    // as it lives.
    std::unique_ptr<ActualizacionPublicacionService> servicio =
        std::make_unique<ActualizacionPublicacionService>(sesion, [this] { return rol; });

    void TearDown() override { servicio.reset(); }

    // A file of `tamano` bytes named `nombre` in the test's folder (large ones are sparse, nothing
    // is written); its contents are `bytes` when given.
    ArchivoPaquete archivo(const QString& nombre, qint64 tamano, const QByteArray& bytes = {}) {
        // The name goes into the path unchanged, which is how the "a\\b.zip" case gets a backslash
        // into a real file name.
        QFile f(carpeta.filePath(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // When `bytes` is given it is written and `tamano` is ignored (the upload tests pass 0).
        // Otherwise the file is only resized, so 524288001 bytes cost no write.
        if (!bytes.isEmpty()) {
            f.write(bytes);
        } else {
            EXPECT_TRUE(f.resize(tamano));
        }
        // Tests read the resulting ArchivoPaquete as a name followed by a path. That is why cases
        // can brace-build one with a bad name or a missing path.
        return ArchivoPaquete::desdeRuta(f.fileName());
    }
};

// Accepted: X.Y.Z, optionally followed by +build, with surrounding blanks trimmed. Rejected: two
// or four parts, a pre-release suffix, a "v" prefix, an empty or repeated build, the empty string,
// and digits outside ASCII (Arabic-Indic, fullwidth) in any position.
TEST(VersionPublicacion, SoloXYZOXYZMasBuildConDigitosAscii) {
    const struct {
        const char* texto;
        bool valida;
    } casos[] = {
        {"1.2.3", true},       {"1.2.3+45", true},    {" 10.20.30 ", true},  {"1.2", false},
        {"1.2.3-beta", false}, {"v1.2.3", false},     {"1.2.3+", false},     {"1.2.3+4+5", false},
        {"1.2.3.4", false},    {"", false},           {"١.٢.٣", false},      {"1.2.٣", false},
        {"１.2.3", false},     {"1.2.3+٤٥", false},
    };
    for (const auto& caso : casos) {
        // Streams the text so a failing row names its version.
        EXPECT_EQ(ActualizacionPublicacionService::_versionValida(QString::fromUtf8(caso.texto)), caso.valida) << caso.texto;
    }
}

// The expected defaults join the platform and the build's version with hyphens, then add .apk for
// android and .zip for windows.
TEST(VersionPublicacion, LosNombresPredeterminadosLlevanLaVersionDeLaCompilacion) {
    EXPECT_EQ(nombrePaquetePredeterminado(QStringLiteral("android")), QStringLiteral("android-1-1-2-8.apk"));
    EXPECT_EQ(nombrePaquetePredeterminado(QStringLiteral("windows")), QStringLiteral("windows-1-1-2-8.zip"));
}

// Each case breaks one rule (or several: only the first is reported); a case that passes every
// check reaches the upload, which without a session fails before sending a byte.
TEST_F(PublicacionActualizacionTest, LasComprobacionesVanEnOrdenYSoloCuentaLaPrimera) {
    // Argument errors carry this prefix, while role and confirmation failures carry "Bad state: ".
    const QString invalido = QStringLiteral("Invalid argument(s): ");
    const QString versiones = invalido + QStringLiteral("Las versiones deben tener formato X.Y.Z o X.Y.Z+build.");
    const QString tamano =
        invalido + QStringLiteral("No fue posible determinar el tamaño del archivo o supera el límite permitido de 500 MB.");
    const QString nombre = invalido + QStringLiteral("El nombre del archivo no es válido.");
    // Two 10-byte files reused across cases; only the extension decides which platform accepts
    // them.
    const ArchivoPaquete zip = archivo(QStringLiteral("paquete.zip"), 10);
    const ArchivoPaquete apk = archivo(QStringLiteral("setup.apk"), 10);
    // One row per call: the role the lambda returns, the publish arguments, and the exact text
    // expected from textoErrorDe.
    struct Caso {
        const char* nombre;
        std::optional<UserRole> rol;
        QString plataforma;
        QString actual;
        QString minima;
        ArchivoPaquete archivo;
        QString error;
    };
    // Rows with several faults show the order of the checks. "sin usuario" has a bad platform and
    // bad versions yet reports the role. "plataforma" has bad versions and the wrong file yet
    // reports the platform. Malformed versions and a minimum above the current version are both
    // reported before a wrong extension (apk for windows). Trimming and case are forgiving ("
    // WINDOWS ", " 1.2.0+3 ", "SETUP.APK"), but a name without a dot fails the extension test. The
    // build takes part in the comparison: 1.2.0+1 is above 1.2.0. The limit is 500 × 1024 × 1024 =
    // 524288000 bytes inclusive. A size that is zero or unknown (missing, deleted or a folder) is
    // refused.
    const Caso casos[] = {
        {"técnico", UserRole::tecnico, "windows", "1.2.0", "1.1.0", zip,
         "Bad state: Solo el superadministrador puede publicar actualizaciones."},
        {"sin usuario", std::nullopt, "ios", "1", "2", zip, "Bad state: Solo el superadministrador puede publicar actualizaciones."},
        {"plataforma", UserRole::superAdministrador, "ios", "1.2", "x", apk,
         invalido + "La plataforma seleccionada no es válida."},
        {"plataforma con blancos y mayúsculas", UserRole::superAdministrador, " WINDOWS ", "1.2.0", "1.1.0", zip, kSinSesionPublicacion},
        {"versión actual corta", UserRole::superAdministrador, "windows", "1.2", "1.1.0", apk, versiones},
        {"mínima con sufijo", UserRole::superAdministrador, "windows", "1.2.0", "1.2.0-beta", zip, versiones},
        {"mínima más nueva por su build", UserRole::superAdministrador, "windows", "1.2.0", "1.2.0+1", apk,
         invalido + "La versión mínima no puede ser superior a la versión actual."},
        {"mínima igual a la actual", UserRole::superAdministrador, "windows", " 1.2.0+3 ", "1.2.0+3", zip, kSinSesionPublicacion},
        {"Windows con un apk", UserRole::superAdministrador, "windows", "1.2.0", "1.1.0", apk,
         invalido + "Para windows debe seleccionar un archivo .zip."},
        {"Android con un ZIP", UserRole::superAdministrador, "android", "1.2.0", "1.1.0", zip,
         invalido + "Para android debe seleccionar un archivo .apk."},
        {"Android, extensión en mayúsculas", UserRole::superAdministrador, "android", "1.2.0", "1.1.0",
         archivo("SETUP.APK", 10), kSinSesionPublicacion},
        {"sin punto", UserRole::superAdministrador, "android", "1.2.0", "1.1.0", archivo("apk", 10),
         invalido + "Para android debe seleccionar un archivo .apk."},
        {"nombre con /", UserRole::superAdministrador, "windows", "1.2.0", "1.1.0", {"sub/paquete.zip", zip.ruta}, nombre},
        {"nombre con \\", UserRole::superAdministrador, "windows", "1.2.0", "1.1.0", archivo("a\\b.zip", 10), nombre},
        {"sin ruta", UserRole::superAdministrador, "windows", "1.2.0", "1.1.0", {"nada.zip", ""}, tamano},
        {"500 MiB justos", UserRole::superAdministrador, "windows", "1.2.0", "1.1.0", archivo("grande.zip", 524288000),
         kSinSesionPublicacion},
        {"un byte más", UserRole::superAdministrador, "windows", "1.2.0", "1.1.0", archivo("mayor.zip", 524288001), tamano},
        {"vacío", UserRole::superAdministrador, "windows", "1.2.0", "1.1.0", archivo("vacio.zip", 0), tamano},
        {"archivo que ya no existe", UserRole::superAdministrador, "windows", "1.2.0", "1.1.0",
         {"borrado.zip", carpeta.filePath("borrado.zip")}, tamano},
        {"una carpeta", UserRole::superAdministrador, "windows", "1.2.0", "1.1.0", {"carpeta.zip", carpeta.path()}, tamano},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Set before the call because the service reads the role only when publicar runs.
        rol = caso.rol;
        EXPECT_EQ(textoErrorDe(servicio->publicar(caso.archivo, "Notas", caso.plataforma, caso.actual, caso.minima)), caso.error);
    }
    // No row reaches the server. The failing rows stop at a check, and the passing rows stop at
    // the missing session before sending anything.
    EXPECT_EQ(api.cuantas(), 0u) << "nada llega al servidor";
}

TEST_F(PublicacionActualizacionTest, ElPaqueteSubeDesdeElDiscoConLosCamposEnOrden) {
    // With a token set, publication goes on to the request.
    sesion.establecerTokenSesionActual(kSesionPublicacion);
    api.responder("POST", "/publicar_actualizacion.php",
                  RespuestaGuion::json(200, R"({"status":"ok","data":{"plataforma":"windows","version_actual":"1.2.0",)"
                                            R"("archivo":"korvan.zip","sha256":"ab12"}})"));
    // 300001 bytes whose values follow i*7 truncated to a char. Reordered, dropped or repeated
    // chunks in the streamed upload would change the content compared at the end.
    QByteArray bytes(300001, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    // The leading blanks in the name must not reach the file part's name. The 0 size is ignored
    // because bytes are given.
    const ArchivoPaquete paquete = archivo(QStringLiteral("  korvan.zip"), 0, bytes);

    // Every argument has stray blanks or capitals. The assertions below expect them trimmed, the
    // platform lowercased, and the trailing newline of the notes removed.
    const Json datos = runSync(servicio->publicar(paquete, "  Corrige la impresión.\n", " Windows", " 1.2.0 ", "1.1.0 "));
    EXPECT_EQ(datos, Json::parse(R"({"plataforma":"windows","version_actual":"1.2.0","archivo":"korvan.zip","sha256":"ab12"})"));
    const auto p = api.peticionesA("/publicar_actualizacion.php").at(0);
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.cabecera("X-KORVAN-SESSION"), kSesionPublicacion.toStdString());
    // The four text fields come first, in this order, and the file part comes last.
    EXPECT_EQ(p.ordenPartes, (std::vector<std::string>{"plataforma", "version_actual", "version_minima", "mensaje", "archivo"}));
    EXPECT_EQ(p.parte("plataforma")->contenido, "windows");
    EXPECT_EQ(p.parte("version_actual")->contenido, "1.2.0");
    EXPECT_EQ(p.parte("version_minima")->contenido, "1.1.0");
    EXPECT_EQ(p.parte("mensaje")->contenido, "Corrige la impresión.");
    const ParteRecibida* parte = p.parte("archivo");
    ASSERT_NE(parte, nullptr);
    EXPECT_EQ(parte->nombreArchivo, "korvan.zip");
    // The file part is sent as octet-stream even though the name ends in .zip.
    EXPECT_EQ(parte->tipoContenido, "application/octet-stream");
    EXPECT_EQ(parte->contenido, bytes.toStdString());
}

TEST_F(PublicacionActualizacionTest, UnaRespuestaQueNoConfirmaEsUnErrorDeEstado) {
    sesion.establecerTokenSesionActual(kSesionPublicacion);
    // Two bytes are enough: the size check only refuses zero and sizes above the limit.
    const ArchivoPaquete paquete = archivo(QStringLiteral("korvan.zip"), 0, "PK");
    const QString noConfirmo = QStringLiteral("Bad state: El servidor no confirmó la publicación de la actualización.");
    // A 200 answer confirms only with status "ok" and an object under "data". A missing data
    // member, an array or another status becomes the state error. Status "error" becomes an
    // ApiException carrying the HTTP code (even 200) and the server's message.
    const struct {
        RespuestaGuion respuesta;
        QString error;
    } casos[] = {
        {RespuestaGuion::json(200, R"({"status":"ok"})"), noConfirmo},
        {RespuestaGuion::json(200, R"({"status":"ok","data":["korvan.zip"]})"), noConfirmo},
        {RespuestaGuion::json(200, R"({"status":"recibido","data":{"archivo":"korvan.zip"}})"), noConfirmo},
        {RespuestaGuion::json(200, R"({"status":"error","message":"Versión ya publicada"})"),
         "ApiException (200): Versión ya publicada"},
        {RespuestaGuion::json(413, R"({"status":"error","message":"Archivo demasiado grande"})"),
         "ApiException (413): Archivo demasiado grande"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.respuesta.cuerpo);
        // One scripted answer per call, so each row sees only its own response.
        api.responderUnaVez("POST", "/publicar_actualizacion.php", caso.respuesta);
        EXPECT_EQ(textoErrorDe(servicio->publicar(paquete, "", "windows", "1.2.0", "1.1.0")), caso.error);
    }
    // Every row sends exactly one request, including those whose answer is rejected.
    EXPECT_EQ(api.cuantas(), std::size(casos));
}

TEST_F(PublicacionActualizacionTest, LosRegistrosConfirmanOExplicanPorQueNo) {
    struct Caso {
        const char* nombre;
        bool windows;
        std::optional<UserRole> rol;
        RespuestaGuion respuesta;
        QString error;  // empty: the answer's "data" comes back
    };
    // An empty data object still confirms. A missing or null "data" gives a state error whose text
    // names Windows only for the ZIP registration. Another status passes its message through as
    // the state error text. A role other than superAdministrador is refused before any request.
    const Caso casos[] = {
        {"APK confirmado", false, UserRole::superAdministrador,
         RespuestaGuion::json(200, R"({"status":"ok","data":{"archivo":"android-1-1-2-8.apk"}})"), {}},
        {"ZIP confirmado", true, UserRole::superAdministrador, RespuestaGuion::json(200, R"({"status":"ok","data":{}})"), {}},
        {"APK sin data", false, UserRole::superAdministrador, RespuestaGuion::json(200, R"({"status":"ok"})"),
         "Bad state: No fue posible registrar la actualización."},
        {"ZIP sin data", true, UserRole::superAdministrador, RespuestaGuion::json(200, R"({"status":"ok","data":null})"),
         "Bad state: No fue posible registrar la actualización Windows."},
        {"estado ajeno con mensaje", true, UserRole::superAdministrador,
         RespuestaGuion::json(200, R"({"status":"pendiente","message":"El ZIP aún no está alojado"})"),
         "Bad state: El ZIP aún no está alojado"},
        {"error de la API", false, UserRole::superAdministrador,
         RespuestaGuion::json(404, R"({"status":"error","message":"No hay APK alojado"})"),
         "ApiException (404): No hay APK alojado"},
        {"otro rol", true, UserRole::directorServicios, RespuestaGuion::json(200, R"({"status":"ok","data":{}})"),
         "Bad state: Solo el superadministrador puede publicar actualizaciones."},
    };
    sesion.establecerTokenSesionActual(kSesionPublicacion);
    std::size_t enviadas = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        rol = caso.rol;
        // The route is chosen by platform, and the same route is checked later against the
        // recorded request.
        const std::string ruta = caso.windows ? "/registrar_actualizacion_windows_existente.php"
                                              : "/registrar_actualizacion_existente.php";
        api.responderUnaVez("POST", ruta, caso.respuesta);
        auto llamada = caso.windows ? servicio->registrarZIPWindowsExistente() : servicio->registrarAPKExistente();
        if (caso.error.isEmpty()) {
            // On success the returned Json must equal the "data" member parsed from the scripted
            // body, e.g. {} for "ZIP confirmado".
            EXPECT_EQ(runSync(std::move(llamada)), Json::parse(caso.respuesta.cuerpo)["data"]);
        } else {
            EXPECT_EQ(textoErrorDe(std::move(llamada)), caso.error);
        }
        // A refused role sends nothing, so the count of requests must still equal those expected
        // so far.
        if (caso.rol != UserRole::superAdministrador) {
            EXPECT_EQ(api.cuantas(), enviadas) << "ninguna petición";
            continue;
        }
        // `enviadas` indexes this row's request among all recorded ones, and it advances only when
        // a request was expected.
        const auto p = api.peticiones().at(enviadas++);
        EXPECT_EQ(p.ruta, ruta);
        EXPECT_EQ(p.cabecera("X-KORVAN-SESSION"), kSesionPublicacion.toStdString());
        // Registration sends no body, only the session header.
        EXPECT_TRUE(p.cuerpo.empty()) << p.cuerpo;
    }
}

}  // namespace
