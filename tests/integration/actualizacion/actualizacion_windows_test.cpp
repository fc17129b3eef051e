// The Windows update from the download to the hand-over, against the API stand-in: crafted
// packages (built here with libzip) through every check, the staging folder, the hand-over with a
// process layer of the test's and the refusal of this system's real one.

#include "carpeta_temporal.h"
#include "entorno_api.h"
#include "plataforma/procesos_sistema.h"
#include "plataforma_falsa.h"
#include "reloj_manual.h"
#include "run_sync.h"
#include "services/actualizacion/actualizacion_windows_service.h"
#include "services/actualizacion/instalador_windows.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace korvan {
namespace {

using pruebas::ApiSimulada;
using pruebas::RespuestaGuion;

// One entry of a crafted package.
struct EntradaZip {
    // archivo is a regular file holding contenido and carpeta is a directory entry whose contenido
    // is ignored. enlace is a file whose Unix attributes mark it as a link, with its content
    // standing as the target. cifrada is a file encrypted with a password.
    enum class Tipo { archivo, carpeta, enlace, cifrada };
    std::string nombre;
    // Nine bytes by default, so the unlisted extras stay small next to data/app.so.
    QByteArray contenido = "contenido";
    Tipo tipo = Tipo::archivo;
};
using Entradas = std::vector<EntradaZip>;

// A directory entry with empty content, which zipDe adds through zip_dir_add.
EntradaZip carpeta(std::string nombre) { return {std::move(nombre), {}, EntradaZip::Tipo::carpeta}; }

// The eight required files, as a package must hold them at least.
Entradas requeridas() {
    // data/app.so is the only large file, at 3000 bytes of 'a'. It is the one that trips the entry
    // and total size limits below, while the other contents are short.
    return {{"korvan_app.exe", "MZ ejecutable"},  {"Qt6Core.dll"},
            {"sqlite3.dll"},                      {"data/app.so", QByteArray(3000, 'a')},
            {"data/icudtl.dat"},                  {"data/qt/platforms/qwindows.dll"},
            {"data/qt/tls/qschannelbackend.dll"}, {"data/qt/networkinformation/qnetworklistmanager.dll"}};
}

// Both helpers take the base by value and return a modified copy, so requeridas() and earlier
// lists such as diez stay usable.
Entradas con(Entradas base, std::initializer_list<EntradaZip> mas) {
    base.insert(base.end(), mas);
    return base;
}

// Removes every entry with exactly this name; a name that is not present leaves the list
// unchanged.
Entradas sin(Entradas base, const std::string& nombre) {
    std::erase_if(base, [&](const EntradaZip& e) { return e.nombre == nombre; });
    return base;
}

// Sets the size of `nombre` to `bytes` in both its headers (local and central), leaving its
// compressed data as it is: a header lying about the size.
void mentirTamano(QByteArray& zip, const QByteArray& nombre, quint32 bytes) {
    // Little-endian write, the way ZIP headers store numbers, so 10 becomes the bytes 0A 00 00 00.
    const auto escribir32 = [&](qsizetype en) {
        for (int i = 0; i < 4; ++i) zip[en + i] = static_cast<char>((bytes >> (8 * i)) & 0xFF);
    };
    // Little-endian 16-bit read of a file-name length.
    const auto leer16 = [&](qsizetype en) { return static_cast<quint8>(zip[en]) | (static_cast<quint8>(zip[en + 1]) << 8); };
    // In each local file header the name length is at offset 26, the name at 30 and the
    // uncompressed size at 22. Only headers whose name matches are changed.
    for (qsizetype p = zip.indexOf("PK\x03\x04"); p >= 0; p = zip.indexOf("PK\x03\x04", p + 4)) {
        if (zip.mid(p + 30, leer16(p + 26)) == nombre) escribir32(p + 22);
    }
    // The same in the central directory, where the name length is at 28, the name at 46 and the
    // uncompressed size at 24. Changing both keeps the two headers in agreement, so comparing them
    // cannot reveal the wrong size.
    for (qsizetype p = zip.indexOf("PK\x01\x02"); p >= 0; p = zip.indexOf("PK\x01\x02", p + 4)) {
        if (zip.mid(p + 46, leer16(p + 28)) == nombre) escribir32(p + 24);
    }
}

// Writes the entries through libzip into a file in a temporary directory and returns its bytes.
// The directory and the file are removed when carpetaZip goes out of scope.
QByteArray zipDe(const Entradas& entradas) {
    QTemporaryDir carpetaZip;
    const QByteArray ruta = carpetaZip.filePath(QStringLiteral("p.zip")).toUtf8();
    int error = 0;
    zip_t* zip = zip_open(ruta.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_NE(zip, nullptr);
    for (const EntradaZip& e : entradas) {
        if (e.tipo == EntradaZip::Tipo::carpeta) {
            EXPECT_GE(zip_dir_add(zip, e.nombre.c_str(), ZIP_FL_ENC_UTF_8), 0) << e.nombre;
            continue;
        }
        // With freep 0, libzip neither copies nor frees the buffer and reads it only at zip_close.
        // The entries' QByteArrays must therefore stay alive until then, as they do through the
        // const reference.
        zip_source_t* fuente = zip_source_buffer(zip, e.contenido.constData(), e.contenido.size(), 0);
        const zip_int64_t indice = zip_file_add(zip, e.nombre.c_str(), fuente, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(indice, 0) << e.nombre << zip_strerror(zip);
        // Deflate makes the stored data differ from the file, so the size fields that mentirTamano
        // rewrites are independent of the bytes actually stored.
        zip_set_file_compression(zip, indice, ZIP_CM_DEFLATE, 0);
        if (e.tipo == EntradaZip::Tipo::enlace) {
            // Unix-origin external attributes with a link file type.
            zip_file_set_external_attributes(zip, indice, 0, ZIP_OPSYS_UNIX, 0120777u << 16);
        }
        if (e.tipo == EntradaZip::Tipo::cifrada) {
            // The password only serves to produce an encrypted entry; the update is never given
            // it.
            EXPECT_EQ(zip_file_set_encryption(zip, indice, ZIP_EM_AES_256, "clave"), 0) << zip_strerror(zip);
        }
    }
    // libzip writes the archive only on close, so the file does not exist before this call.
    EXPECT_EQ(zip_close(zip), 0);
    QFile archivo(QString::fromUtf8(ruta));
    EXPECT_TRUE(archivo.open(QIODevice::ReadOnly));
    return archivo.readAll();
}

// Lowercase hex, the form the service receives unless a case changes it.
QString sha(const QByteArray& bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()); }

// The message of a failure of the update (its text form), or nothing when it completed.
std::optional<QString> fallo(QCoro::Task<> tarea) {
    try {
        pruebas::runSync(std::move(tarea));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

// Every file under `carpeta`, relative, in order.
QStringList archivosBajo(const QString& carpeta) {
    QStringList lista;
    QDirIterator it(carpeta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) lista << QDir(carpeta).relativeFilePath(it.next());
    lista.sort();
    return lista;
}

// Returns the value after a flag such as -CarpetaPreparacion, or an empty string when the flag is
// missing or is the last argument.
QString valorDe(const QStringList& argumentos, const QString& nombre) {
    const qsizetype i = argumentos.indexOf(nombre);
    return i >= 0 && i + 1 < argumentos.size() ? argumentos[i + 1] : QString();
}

// All the group and other permission bits, so a path is owner-only when its permissions ANDed with
// this mask are zero.
constexpr QFile::Permissions kAjenos = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::WriteOther | QFile::ExeOther;

class ActualizacionWindows : public ::testing::Test {
protected:
    pruebas::EntornoApi red;
    pruebas::CarpetaTemporal temporal;
    SesionActual sesion;
    // Shared with every EntornoActualizacion built here, so the starts the service makes are
    // recorded where the test can read them.
    std::shared_ptr<pruebas::ProcesosFalsos> procesos = std::make_shared<pruebas::ProcesosFalsos>();
    // What the staging folder held when the script host was started, and whether it was
    // owner-only with owner-only files.
    QStringList preparados;
    bool privada = false;

    void SetUp() override {
        // A session token is set so that the download test can check it is not sent.
        sesion.establecerTokenSesionActual(QStringLiteral("sesion-secreta"));
        // The script host of these tests refuses to start once it has looked at the staging folder.
        procesos->alIniciar = [this](const pruebas::ProcesosFalsos::Inicio& inicio) {
            const QString carpeta = valorDe(inicio.argumentos, QStringLiteral("-CarpetaPreparacion"));
            preparados = archivosBajo(carpeta);
            privada = (QFileInfo(carpeta).permissions() & kAjenos) == 0;
            // privada stays true only if the folder and each file under it lack every bit in
            // kAjenos.
            for (const QString& a : preparados) privada = privada && (QFileInfo(carpeta + u'/' + a).permissions() & kAjenos) == 0;
            throw Fallo(QStringLiteral("el anfitrión de scripts de la prueba no se inicia"));
        };
    }

    // The update's temporary folder is the test's own, so restos() sees everything the service
    // leaves behind. Limits default to a value-initialised LimitesPaquete.
    EntornoActualizacion entorno(LimitesPaquete limites = {}) {
        EntornoActualizacion e;
        e.sesion = &sesion;
        e.procesos = procesos;
        e.limites = limites;
        e.carpetaTemporal = temporal.ruta();
        return e;
    }

    void servir(const QByteArray& cuerpo, std::vector<std::pair<std::string, std::string>> cabeceras = {}) {
        RespuestaGuion r = RespuestaGuion::texto(200, cuerpo.toStdString(), "application/zip");
        r.cabeceras = std::move(cabeceras);
        red.api.responder("GET", "/descargar_actualizacion.php", r);
    }

    // What is left in the temporary folder.
    QStringList restos() const {
        // Hidden and system entries are included so that no leftover escapes the checks.
        return QDir(temporal.ruta()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

// The text that fallo() returns when the alIniciar hook set in SetUp throws.
const QString kRechazoPrueba = QStringLiteral("Exception: el anfitrión de scripts de la prueba no se inicia");

// Every check of the package, in the order it runs; the cases that pass every check reach the
// script host (which refuses here). Nothing is left behind but, once it was written, the script.
TEST_F(ActualizacionWindows, CadaComprobacionDelPaquete) {
    struct Caso {
        const char* nombre;
        QByteArray cuerpo;
        std::function<QString(const QString&)> firma;  // the announced digest from the body's
        LimitesPaquete limites;
        QString error;  // the message (after "Exception: "); empty: reaches the script host
        // The files expected in the staging folder, besides the manifest, when the case reaches
        // the script host.
        QStringList preparados = {};
    };
    const auto igual = [](const QString& s) { return s; };
    const QStringList minimos = {"Qt6Core.dll",
                                 "data/app.so",
                                 "data/icudtl.dat",
                                 "data/qt/networkinformation/qnetworklistmanager.dll",
                                 "data/qt/platforms/qwindows.dll",
                                 "data/qt/tls/qschannelbackend.dll",
                                 "korvan_app.exe",
                                 "sqlite3.dll"};
    // The header of data/app.so claims 10 bytes. With entradaPequena (1000 bytes per entry) the
    // header passes the limit, but the 3000 bytes that actually come out exceed it.
    QByteArray mentiroso = zipDe(requeridas());
    mentirTamano(mentiroso, "data/app.so", 10);
    // Ten files (the eight required, pdfium.dll and Qt6Gui.dll) plus three directory entries.
    // Since this passes with a limit of ten, directory entries do not count, while once, with an
    // eleventh file, is refused.
    Entradas diez = con(requeridas(), {carpeta("data/"), carpeta("data/qt/"), {"pdfium.dll"}, carpeta("otra/"),
                                       {"Qt6Gui.dll"}});
    Entradas once = con(diez, {{"Qt6Network.dll"}});
    LimitesPaquete diezEntradas;
    diezEntradas.entradas = 10;
    LimitesPaquete entradaPequena;
    entradaPequena.bytesEntrada = 1000;
    LimitesPaquete totalPequeno;
    // Below the 3000 bytes of data/app.so alone, so the total uncompressed size goes over the
    // limit.
    totalPequeno.bytesTotales = 2500;
    LimitesPaquete paquetePequeno;
    // A hundred bytes is less than any package of eight entries, each of which carries its own
    // headers.
    paquetePequeno.bytesPaquete = 100;
    const QByteArray valido = zipDe(requeridas());

    // An upper-case announced digest is accepted. KORVAN_APP.EXE is matched to the listed name
    // regardless of case and written as korvan_app.exe, yet the Kelvin sign is refused as
    // unlisted. A backslash counts as a separator, so data\icudtl.dat duplicates data/icudtl.dat.
    const std::vector<Caso> casos = {
        {"paquete mínimo, sin plantillas", valido, igual, {}, {}, minimos},
        {"firma anunciada en mayúsculas", valido, [](const QString& s) { return s.toUpper(); }, {}, {}, minimos},
        {"cuatro bytes de firma ZIP", QByteArray("PK\x03\x04", 4), igual, {}, "No se pudo leer el directorio del ZIP."},
        {"no es un ZIP", QByteArray("<html>no</html>"), igual, {}, "El archivo descargado no es un ZIP válido."},
        {"menos de cuatro bytes", QByteArray("PK"), igual, {}, "El archivo ZIP tiene un tamaño no válido."},
        {"mayor que el paquete permitido", valido, igual, paquetePequeno, "El archivo ZIP tiene un tamaño no válido."},
        {"separadores \\ y / del mismo archivo", zipDe(con(requeridas(), {{"data\\icudtl.dat"}})), igual, {},
         "El ZIP contiene archivos duplicados: data/icudtl.dat"},
        {"sube de carpeta", zipDe(con(requeridas(), {{"../korvan_app.exe"}})), igual, {},
         "El ZIP contiene una ruta no permitida: ../korvan_app.exe"},
        {"desde la raíz", zipDe(con(requeridas(), {{"/korvan_app.exe"}})), igual, {},
         "El ZIP contiene una ruta no permitida: /korvan_app.exe"},
        {"con unidad", zipDe(con(requeridas(), {{"c:/x.dll"}})), igual, {}, "El ZIP contiene una ruta no permitida: c:/x.dll"},
        {"componente vacío", zipDe(con(requeridas(), {{"data//app.so"}})), igual, {},
         "El ZIP contiene una ruta no permitida: data//app.so"},
        {"componente punto", zipDe(con(requeridas(), {{"data/./app.so"}})), igual, {},
         "El ZIP contiene una ruta no permitida: data/./app.so"},
        {"ejecutable en mayúsculas, escrito con su nombre listado",
         zipDe(con(sin(requeridas(), "korvan_app.exe"), {{"KORVAN_APP.EXE"}})), igual, {}, {}, minimos},
        {"signo Kelvin por una k", zipDe(con(requeridas(), {{"\u212Aorvan_app.exe"}})), igual, {},
         "El ZIP contiene un archivo no autorizado: \u212Aorvan_app.exe"},
        {"archivo no listado", zipDe(con(requeridas(), {{"readme.txt"}})), igual, {},
         "El ZIP contiene un archivo no autorizado: readme.txt"},
        {"diez archivos entre carpetas con límite de diez", zipDe(diez), igual, diezEntradas, {},
         QStringList(minimos) << "Qt6Gui.dll" << "pdfium.dll"},
        {"once archivos con límite de diez", zipDe(once), igual, diezEntradas, "El ZIP contiene demasiados archivos."},
        {"falta un archivo requerido", zipDe(sin(requeridas(), "data/icudtl.dat")), igual, {},
         "El paquete está incompleto. Faltan archivos: data/icudtl.dat"},
        {"faltan varios, en el orden de la lista", zipDe(sin(sin(requeridas(), "data/app.so"), "korvan_app.exe")), igual, {},
         "El paquete está incompleto. Faltan archivos: korvan_app.exe, data/app.so"},
        {"un enlace", zipDe(con(requeridas(), {{"pdfium.dll", "/etc/passwd", EntradaZip::Tipo::enlace}})), igual, {},
         "El ZIP contiene una entrada no permitida: pdfium.dll"},
        {"una entrada cifrada", zipDe(con(requeridas(), {{"pdfium.dll", "secreto", EntradaZip::Tipo::cifrada}})), igual, {},
         "El ZIP contiene una entrada no permitida: pdfium.dll"},
        {"cabecera que miente sobre el tamaño", mentiroso, igual, entradaPequena,
         "El archivo supera el tamaño permitido: data/app.so"},
        {"total descomprimido", valido, igual, totalPequeno,
         "El contenido descomprimido del ZIP supera el límite permitido."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Both records are cleared so each case's start and staging contents are judged on their
        // own.
        preparados.clear();
        procesos->inicios.clear();
        servir(c.cuerpo);
        const std::optional<QString> error =
            fallo(ActualizacionWindowsService::descargarInstalar(entorno(c.limites), c.firma(sha(c.cuerpo)), QStringLiteral("1.2.0")));
        ASSERT_TRUE(error.has_value());
        // An empty expected error means the package passed every check and the update ended at the
        // hook's refusal.
        if (c.error.isEmpty()) {
            EXPECT_EQ(*error, kRechazoPrueba);
            // The listed files and the manifest.
            QStringList esperados = c.preparados;
            esperados << QStringLiteral("korvan_manifiesto.txt");
            esperados.sort();
            EXPECT_EQ(preparados, esperados);
            EXPECT_TRUE(privada);
            // Only the script is left; the staging folder and the download are gone.
            ASSERT_EQ(restos().size(), 1) << restos().join(u' ').toStdString();
            EXPECT_TRUE(restos().front().startsWith(QStringLiteral("korvan_instalar_")));
            QFile::remove(temporal.archivo(restos().front()));
        } else {
            EXPECT_EQ(*error, QStringLiteral("Exception: ") + c.error);
            // A refused package never reaches a process start, and the download is deleted too.
            EXPECT_TRUE(procesos->inicios.empty());
            EXPECT_EQ(restos(), QStringList()) << restos().join(u' ').toStdString();
        }
    }
}

// Version, digest form and HTTP status are checked before anything is kept, and a digest mismatch
// reports what was received. No case leaves anything in the temporary folder.
TEST_F(ActualizacionWindows, VersionFirmaYDescargaSeCompruebanAntesDeEscribirNada) {
    const QByteArray valido = zipDe(requeridas());
    const QString firma = sha(valido);
    struct Caso {
        QString firma;
        QString version;
        int estado;
        QString error;
    };
    const QString otra = sha("otro paquete");
    // The version is trimmed, so two spaces count as missing and " 1.2.0 " is reported as 1.2.0.
    // An announced digest of 63 or 65 characters, or none at all, is refused before any
    // comparison.
    const Caso casos[] = {
        {firma, QStringLiteral("  "), 200, "No se recibió la versión objetivo."},
        {firma.left(63), QStringLiteral("1.2.0"), 200, "El SHA-256 de la actualización no es válido."},
        {firma + u'0', QStringLiteral("1.2.0"), 200, "El SHA-256 de la actualización no es válido."},
        {QString(), QStringLiteral("1.2.0"), 200, "El SHA-256 de la actualización no es válido."},
        {firma, QStringLiteral("1.2.0"), 404, "No se pudo descargar la actualización. Código HTTP: 404"},
        {otra, QStringLiteral(" 1.2.0 "), 200,
         QStringLiteral("La verificación SHA-256 falló.\nVERSIÓN: 1.2.0\nHTTP: 200\nBYTES RECIBIDOS: %1\n"
                        "HASH ESPERADO: %2\nHASH CALCULADO: %3")
             .arg(valido.size())
             .arg(otra, firma)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.error.toStdString());
        red.api.olvidarPeticiones();
        RespuestaGuion r = RespuestaGuion::texto(c.estado, valido.toStdString(), "application/zip");
        red.api.responder("GET", "/descargar_actualizacion.php", r);
        const auto error = fallo(ActualizacionWindowsService::descargarInstalar(entorno(), c.firma, c.version));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, QStringLiteral("Exception: ") + c.error);
        EXPECT_EQ(restos(), QStringList());
    }
}

// The download asks for the bytes as they are and sends nothing of the application: no module
// token, session or platform header. A body the server compressed anyway stays as it came.
TEST_F(ActualizacionWindows, LaDescargaPideLosBytesTalCualYNoEnviaNadaDeLaAplicacion) {
    const QByteArray valido = zipDe(requeridas());
    servir(valido, {{"Content-Encoding", "gzip"}});
    const auto error = fallo(ActualizacionWindowsService::descargarInstalar(entorno(), sha(valido), QStringLiteral("1.2.0")));
    // Reaching the test host's refusal shows the gzip-labelled body was hashed and unpacked
    // exactly as sent. Had it been decoded, the SHA-256 check would not have passed.
    EXPECT_EQ(error, kRechazoPrueba);
    const auto peticiones = red.api.peticionesA("/descargar_actualizacion.php");
    ASSERT_EQ(peticiones.size(), 1u);
    const auto& p = peticiones.front();
    EXPECT_EQ(p.metodo, "GET");
    EXPECT_EQ(p.parametro("plataforma"), "windows");
    // identity asks the server not to compress the body.
    EXPECT_EQ(p.cabecera("accept-encoding"), "identity");
    // None of the application's headers, cookies or authorization go out, even though SetUp set a
    // session token.
    for (const char* ajena : {"x-korvan-token", "x-korvan-session", "x-korvan-plataforma", "x-korvan-app-version", "cookie",
                              "authorization"}) {
        EXPECT_FALSE(p.tieneCabecera(ajena)) << ajena;
    }
}

// The limit covers the whole download. The body comes after 1500 ms, beyond the 200 ms given, and
// nothing is kept.
TEST_F(ActualizacionWindows, LaDescargaTieneUnTiempoParaTodo) {
    RespuestaGuion lenta = RespuestaGuion::texto(200, "PK\x03\x04 lento", "application/zip");
    lenta.demora = std::chrono::milliseconds(1500);
    red.api.responder("GET", "/descargar_actualizacion.php", lenta);
    EntornoActualizacion e = entorno();
    e.limitesApi.descargaActualizacion = std::chrono::milliseconds(200);
    // sha("x") never matches this body, so the expected message can only come from the time limit.
    const auto error = fallo(ActualizacionWindowsService::descargarInstalar(e, sha("x"), QStringLiteral("1.2.0")));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("Se agotó el tiempo para descargar la actualización."))) << error->toStdString();
    EXPECT_EQ(restos(), QStringList());
    red.api.liberar();
}

TEST_F(ActualizacionWindows, CarpetaDePreparacionNuevaYSoloDelDueno) {
    // The parent folder sub does not exist yet, and crearCarpetaPreparacion creates the full path.
    const QString ruta = temporal.archivo(QStringLiteral("sub/korvan_update_1_2"));
    crearCarpetaPreparacion(ruta);
    EXPECT_EQ(QFileInfo(ruta).permissions() & kAjenos, QFile::Permissions());
    // An existing name is never taken over: a folder, a file or a link.
    EXPECT_THROW(crearCarpetaPreparacion(ruta), Fallo);
    // An ordinary file occupies the name.
    QFile(temporal.archivo(QStringLiteral("archivo"))).open(QIODevice::WriteOnly);
    EXPECT_THROW(crearCarpetaPreparacion(temporal.archivo(QStringLiteral("archivo"))), Fallo);
    // A link pointing at the real folder is refused too, so the name cannot be followed to a
    // folder that already exists.
    ASSERT_TRUE(QFile::link(ruta, temporal.archivo(QStringLiteral("enlace"))));
    EXPECT_THROW(crearCarpetaPreparacion(temporal.archivo(QStringLiteral("enlace"))), Fallo);
}

// The manifest is read again just before the hand-over: a file changed, added or replaced by a
// link after the unpacking is found.
TEST_F(ActualizacionWindows, ElManifiestoEncuentraLoQueCambioDespuesDeDesempaquetar) {
    const QString carpeta = temporal.archivo(QStringLiteral("preparacion"));
    // Rebuilds the staging folder from scratch for each case. It removes the folder, recreates it
    // owner-only, unpacks the required package into it and writes the manifest, then returns what
    // was unpacked.
    const auto preparar = [&] {
        QDir(carpeta).removeRecursively();
        crearCarpetaPreparacion(carpeta);
        const QByteArray bytes = zipDe(requeridas());
        QFile zip(temporal.archivo(QStringLiteral("p.zip")));
        EXPECT_TRUE(zip.open(QIODevice::WriteOnly | QIODevice::Truncate));
        zip.write(bytes);
        zip.close();
        EXPECT_TRUE(zip.open(QIODevice::ReadOnly));
        // ::dup gives desempaquetarPaquete its own descriptor, independent of the one the QFile
        // holds and closes.
        Manifiesto m = desempaquetarPaquete(::dup(zip.handle()), carpeta, {});
        escribirManifiesto(carpeta, m);
        return m;
    };
    const Manifiesto manifiesto = preparar();
    // The manifest lists the eight unpacked files, and the manifest file itself is not among them.
    ASSERT_EQ(manifiesto.size(), 8u);
    EXPECT_NO_THROW(comprobarManifiesto(carpeta, manifiesto));
    QFile manifiestoEscrito(carpeta + QStringLiteral("/korvan_manifiesto.txt"));
    ASSERT_TRUE(manifiestoEscrito.open(QIODevice::ReadOnly));
    // Each line holds the lowercase SHA-256, a tab, the size in bytes, a tab and the path with
    // backslashes. So data/app.so appears as its digest, then 3000, then data\app.so.
    EXPECT_TRUE(manifiestoEscrito.readAll().contains(
        sha(QByteArray(3000, 'a')).toLatin1() + "\t3000\tdata\\app.so\n"));

    struct Caso {
        const char* nombre;
        std::function<void()> cambio;
        QString ruta;
    };
    const Caso casos[] = {
        {"contenido cambiado",
         [&] {
             QFile f(carpeta + QStringLiteral("/sqlite3.dll"));
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             // The same nine bytes as the original "contenido", so only the digest can show the
             // change.
             f.write("contenidX");
         },
         "sqlite3.dll"},
        {"archivo agregado", [&] { QFile(carpeta + QStringLiteral("/data/extra.dll")).open(QIODevice::WriteOnly); }, "data/extra.dll"},
        {"archivo quitado", [&] { QFile::remove(carpeta + QStringLiteral("/data/icudtl.dat")); }, "data/icudtl.dat"},
        {"reemplazado por un enlace",
         [&] {
             QFile::remove(carpeta + QStringLiteral("/Qt6Core.dll"));
             // The link points at an existing file, p.zip, so the path still resolves; it must be
             // caught as a link, not as a missing file.
             QFile::link(temporal.archivo(QStringLiteral("p.zip")), carpeta + QStringLiteral("/Qt6Core.dll"));
         },
         "Qt6Core.dll"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Manifiesto m = preparar();
        c.cambio();
        try {
            comprobarManifiesto(carpeta, m);
            // Reached only when no Fallo was thrown.
            ADD_FAILURE() << "sin error";
        } catch (const Fallo& e) {
            // Each change is reported with the relative path it affects.
            EXPECT_EQ(e.mensaje(), QStringLiteral("Los archivos preparados de la actualización cambiaron: ") + c.ruta);
        }
    }
}

// On this system the real process layer refuses to start the Windows script host: a valid
// package passes every check and ends there, with no staging folder left.
TEST_F(ActualizacionWindows, EnLinuxTerminaEnElRechazoDelAnfitrionDeScripts) {
    const QByteArray valido = zipDe(requeridas());
    servir(valido);
    EntornoActualizacion e = entorno();
    // The system's own process layer, which on this system refuses to start the Windows script
    // host.
    e.procesos = std::make_shared<anfitrion::ProcesosSistema>();
    const auto error = fallo(ActualizacionWindowsService::descargarInstalar(e, sha(valido), QStringLiteral("1.2.0")));
    EXPECT_EQ(error, QStringLiteral("Exception: La instalación automática de actualizaciones solo está disponible en Windows."));
    // The script is written before the host start is refused, so it stays as the only leftover, as
    // in the passing cases above.
    ASSERT_EQ(restos().size(), 1);
    EXPECT_TRUE(restos().front().startsWith(QStringLiteral("korvan_instalar_")));
}

// The hand-over with the process layer of the test and a clock driven by hand.
class EntregaInstalador : public ActualizacionWindows {
protected:
    // Drives the service's timers, so the test decides when each wait expires.
    pruebas::RelojManual reloj;
    SuspensionSincronizacion envio;
    // Holds an empty exception_ptr on success and the thrown exception otherwise.
    std::optional<std::exception_ptr> resultado;  // set once the update has ended
    // Whether, when the process was asked to exit, the send was suspended with no pass still
    // running.
    bool retenidoAlSalir = false;

    void SetUp() override {
        ActualizacionWindows::SetUp();
        // With no start hook, the start succeeds and is only recorded.
        procesos->alIniciar = nullptr;
        procesos->alSalir = [this](int) { retenidoAlSalir = envio.estaSuspendida() && !envio.pasadaEnCurso(); };
    }

    QCoro::Task<> iniciar() {
        const QByteArray valido = zipDe(requeridas());
        servir(valido);
        EntornoActualizacion e = entorno();
        e.envio = &envio;
        // Aliasing constructor with an empty owner: the pointer refers to reloj without owning it,
        // so nothing deletes the fixture member. reloj must outlive the update.
        e.temporizadores = std::shared_ptr<FuenteTemporizadores>(std::shared_ptr<FuenteTemporizadores>(), &reloj);
        // A coroutine lambda with no captures and with its parameters taken by value, so they live
        // in its frame after iniciar returns. Captures would live in the lambda object, which is
        // destroyed at the end of iniciar.
        auto envoltura = [](ActualizacionWindows* yo, EntornoActualizacion e, QString firma, std::optional<std::exception_ptr>* fin)
            -> QCoro::Task<> {
            Q_UNUSED(yo);
            try {
                auto actualizacion =
                    ActualizacionWindowsService::descargarInstalar(std::move(e), std::move(firma), QStringLiteral("1.2.0"));
                co_await std::move(actualizacion);
                *fin = std::exception_ptr();
            } catch (...) {
                *fin = std::current_exception();
            }
        };
        // The caller keeps the returned task, and resultado is written from inside it when the
        // update ends.
        return envoltura(this, std::move(e), sha(valido), &resultado);
    }

    QString argumento(const QString& nombre) const { return valorDe(procesos->inicios.at(0).argumentos, nombre); }
};

TEST_F(EntregaInstalador, ConElArchivoListoTerminaConCeroTrasRetenerElEnvio) {
    auto tarea = iniciar();
    // Waits up to 30 s for either the start or the end of the update, so a failure before the
    // start does not hang the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !procesos->inicios.empty() || resultado.has_value(); }, 30000));
    ASSERT_EQ(procesos->inicios.size(), 1u);
    EXPECT_EQ(procesos->inicios[0].programa, QStringLiteral("anfitrionScripts"));
    EXPECT_EQ(argumento(QStringLiteral("-ProcesoObjetivo")), QStringLiteral("4242"));
    EXPECT_EQ(argumento(QStringLiteral("-Ejecutable")), QDir::toNativeSeparators(procesos->ejecutable));
    // The script path is the seventh argument of the start.
    const QString script = procesos->inicios[0].argumentos.at(6);
    QFile texto(script);
    ASSERT_TRUE(texto.open(QIODevice::ReadOnly));
    // The script file is the UTF-8 byte order mark followed by textoScriptInstalador() in UTF-8.
    EXPECT_EQ(texto.readAll(), QByteArray("\xEF\xBB\xBF") + textoScriptInstalador().toUtf8());

    // A push pass runs when the script shows it started: the process ends only once it is over.
    std::optional<Pasada> pasada(envio.iniciarPasada());
    // At 800 ms without the ready file, nothing exits.
    reloj.avanzar(std::chrono::milliseconds(800));
    pruebas::procesarEventos();
    EXPECT_TRUE(procesos->salidas.empty());
    QFile listo(argumento(QStringLiteral("-ArchivoListo")));
    ASSERT_TRUE(listo.open(QIODevice::WriteOnly));
    listo.close();
    // With the ready file present, the exit still waits because the pass is open.
    reloj.avanzar(std::chrono::milliseconds(200));
    pruebas::procesarEventos();
    EXPECT_TRUE(procesos->salidas.empty());
    // Ending the pass lets the process exit with code 0.
    pasada.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return resultado.has_value(); }, 5000));
    EXPECT_EQ(procesos->salidas, std::vector<int>{0});
    EXPECT_TRUE(retenidoAlSalir);
    // An empty exception_ptr, meaning the update completed.
    EXPECT_FALSE(*resultado);
    EXPECT_TRUE(procesos->terminados.empty());
    // The staging folder is the script's now.
    EXPECT_TRUE(QFileInfo(argumento(QStringLiteral("-CarpetaPreparacion"))).isDir());
}

TEST_F(EntregaInstalador, SinArchivoListoTerminaElAnfitrionALosDoceSegundos) {
    auto tarea = iniciar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !procesos->inicios.empty() || resultado.has_value(); }, 30000));
    ASSERT_EQ(procesos->inicios.size(), 1u);
    const QString script = procesos->inicios[0].argumentos.at(6);
    // 11.8 s without the ready file is still within the wait.
    reloj.avanzar(std::chrono::milliseconds(11800));
    pruebas::procesarEventos();
    EXPECT_FALSE(resultado.has_value());
    EXPECT_TRUE(procesos->terminados.empty());
    // The last 200 ms reach twelve seconds, so the host is terminated by its id and the update
    // fails.
    reloj.avanzar(std::chrono::milliseconds(200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resultado.has_value(); }, 5000));
    EXPECT_EQ(procesos->terminados, std::vector<qint64>{procesos->inicios[0].id});
    EXPECT_TRUE(procesos->salidas.empty());
    ASSERT_TRUE(*resultado);
    try {
        std::rethrow_exception(*resultado);
    } catch (const Fallo& e) {
        EXPECT_EQ(e.mensaje(), QStringLiteral("Windows no confirmó el inicio del instalador auxiliar. KORVAN permanecerá abierto. "
                                              "Revise el archivo: ") +
                                   QDir::toNativeSeparators(script));
    }
    // The staging folder is removed, while the script named in the message is kept as the only
    // leftover.
    EXPECT_FALSE(QFileInfo::exists(argumento(QStringLiteral("-CarpetaPreparacion"))));
    EXPECT_TRUE(QFileInfo::exists(script));
    EXPECT_EQ(restos(), QStringList{QFileInfo(script).fileName()});
}

// The real process layer starts a program by its path with the arguments as they are (no shell
// reads them) and the added environment.
TEST(ProcesosSistema, IniciaConArgumentosTalCualYEntornoAgregado) {
    pruebas::CarpetaTemporal carpeta;
    // The output name holds quotes, typographic quotes and $(x), which a shell reading the
    // arguments would alter or run.
    const QString salida = carpeta.archivo(QStringLiteral("O'Brien \u201cQA\u201d $(x).txt"));
    anfitrion::ProcesosSistema procesos;
    // sh takes the argument after the command as $0 and salida as $1, so the path reaches the
    // redirection untouched.
    const qint64 id = procesos.iniciar(QStringLiteral("/bin/sh"),
                                       {QStringLiteral("-c"), QStringLiteral("printf %s \"$KORVAN_PRUEBA\" > \"$1\""),
                                        QStringLiteral("sh"), salida},
                                       {{QStringLiteral("KORVAN_PRUEBA"), QStringLiteral("valor 'uno'")}});
    EXPECT_GT(id, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(salida).size() > 0; }, 10000));
    QFile f(salida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("valor 'uno'"));
    // A program given by bare name rather than by path is refused.
    EXPECT_THROW(procesos.iniciar(QStringLiteral("sh"), {}, {}), Fallo);
    EXPECT_EQ(procesos.idPropio(), QCoreApplication::applicationPid());
    // On this system the script host start is refused, whatever the arguments.
    EXPECT_THROW(procesos.iniciarAnfitrionScripts({}), Fallo);
}

}  // namespace
}  // namespace korvan
