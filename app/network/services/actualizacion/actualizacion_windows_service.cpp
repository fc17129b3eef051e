/*
 * Downloads, verifies, stages and hands over a Windows update, then ends the application so the
 * installer script can replace its files. descargarInstalar streams the package into a private
 * temporary file while counting and hashing each chunk in a shared Recepcion. It then checks the
 * HTTP status, size, SHA-256 and ZIP signature, unpacks the package on a background thread into a
 * fresh staging folder and writes its manifest. _iniciarInstaladorAuxiliar writes the script,
 * checks the staged files once more, starts the script host and waits ring by ring for the
 * script's ready file before holding the push engine and exiting. Any failure after the staging
 * folder exists removes that folder and rethrows.
 */
#include "services/actualizacion/actualizacion_windows_service.h"

#include "cola/suspension_sincronizacion.h"
#include "plataforma/archivos_sistema.h"
#include "plataforma/servicios_plataforma.h"
#include "services/actualizacion/instalador_windows.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/fecha_hora.h"
#include "utils/segundo_plano.h"
#include "utils/temporizadores.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <qcoro/qcorosignal.h>

#include <exception>
#include <optional>

namespace korvan {

namespace {

// This prefix opens each diagnostic line this file writes about the update.
const QString kPrefijoActualizacion = QStringLiteral("ACTUALIZACIÓN: ");

// What the download has taken so far.
struct Recepcion {
    qint64 bytes = 0;
    // Set when the count passes the limit. The chunk that crossed it is neither hashed nor
    // written.
    bool excedida = false;
    // Holds the file's error text from the first short write; the download stops there.
    std::optional<QString> errorEscritura;
    QCryptographicHash sha{QCryptographicHash::Sha256};
};

quint32 aleatorioSeguro() { return QRandomGenerator::system()->bounded(2147483647u); }

// Uses integer division: 1234567 µs give 1234 ms. The value only serves to make file and folder
// names distinct.
qint64 milisegundosActuales() { return reloj::microsegundosActuales() / 1000; }

// Gives the environment's own source when one is set, otherwise the event loop's, always as a
// shared_ptr so callers handle both alike.
std::shared_ptr<FuenteTemporizadores> temporizadoresDe(const EntornoActualizacion& entorno) {
    if (entorno.temporizadores) return entorno.temporizadores;
    // The event loop's source lives as long as the process: a share that owns nothing.
    return std::shared_ptr<FuenteTemporizadores>(std::shared_ptr<FuenteTemporizadores>(), &temporizadoresDelSistema());
}

// Puts one fact per line, joined with newlines, so the failure shows the version, HTTP code, byte
// count and both digests.
QString mensajeHash(const QString& version, int http, qint64 bytes, const QString& esperado, const QString& calculado) {
    return QStringList{QStringLiteral("La verificación SHA-256 falló."), QStringLiteral("VERSIÓN: ") + version,
                       QStringLiteral("HTTP: ") + QString::number(http),
                       QStringLiteral("BYTES RECIBIDOS: ") + QString::number(bytes),
                       QStringLiteral("HASH ESPERADO: ") + esperado, QStringLiteral("HASH CALCULADO: ") + calculado}
        .join(u'\n');
}

// The script as one new file (never an existing one), UTF-8 with a byte-order mark.
void escribirScript(const QString& ruta) {
    QFile archivo(ruta);
    const QByteArray texto = QByteArray("\xEF\xBB\xBF") + textoScriptInstalador().toUtf8();
    // NewOnly makes the open fail when a file of this name already exists instead of writing over
    // it, and the file is created readable and writable by its owner only. A short write or a
    // failed flush also fails.
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner) ||
        archivo.write(texto) != texto.size() || !archivo.flush()) {
        throw Fallo(QStringLiteral("No se pudo escribir el instalador auxiliar: ") + archivo.errorString());
    }
}

}  // namespace

QCoro::Task<> ActualizacionWindowsService::descargarInstalar(EntornoActualizacion entorno, QString sha256, QString version) {
    const QString objetivo = version.trimmed();
    if (objetivo.isEmpty()) throw Fallo(QStringLiteral("No se recibió la versión objetivo."));
    // The digest is lowercased first, so an uppercase digest still passes the lowercase-only
    // pattern and compares equal to the lowercase hex computed below.
    const QString esperado = minusculasAscii(sha256.trimmed());
    static const QRegularExpression kSha256(QStringLiteral("^[a-f0-9]{64}$"));
    if (!kSha256.match(esperado).hasMatch()) throw Fallo(QStringLiteral("El SHA-256 de la actualización no es válido."));
    if (!entorno.sesion) throw ErrorEstado(QStringLiteral("No hay una sesión de la aplicación para descargar la actualización."));

    const QString carpetaTemporal = entorno.carpetaTemporal.isEmpty() ? QDir::tempPath() : entorno.carpetaTemporal;
    // The package goes into a file of its own (owner-only, new, removed with its object) while it
    // is hashed; the same open file is read back, so what is unpacked is what was hashed.
    auto paquete = std::make_shared<QTemporaryFile>(QDir(carpetaTemporal).filePath(QStringLiteral("korvan_descarga_XXXXXX.zip")));
    if (!paquete->open()) throw Fallo(QStringLiteral("No se pudo guardar la descarga de la actualización: ") + paquete->errorString());
    auto recepcion = std::make_shared<Recepcion>();
    const qint64 maximo = entorno.limites.bytesPaquete;
    int http = 0;
    {
        ApiClient api(*entorno.sesion, entorno.limitesApi);
        auto descarga = api.descargarActualizacion({{QStringLiteral("plataforma"), QStringLiteral("windows")}},
                                                   [paquete, recepcion, maximo](const QByteArray& trozo) {
                                                       recepcion->bytes += trozo.size();
                                                       if (recepcion->bytes > maximo) {
                                                           recepcion->excedida = true;
                                                           return false;
                                                       }
                                                       recepcion->sha.addData(trozo);
                                                       if (paquete->write(trozo) != trozo.size()) {
                                                           recepcion->errorEscritura = paquete->errorString();
                                                           return false;
                                                       }
                                                       return true;
                                                   });
        // The client lives only in this block; the checks below read only the shared Recepcion and
        // the file.
        http = co_await std::move(descarga);
    }
    if (http != 200) throw Fallo(QStringLiteral("No se pudo descargar la actualización. Código HTTP: ") + QString::number(http));
    // Write errors are checked before size and hash. The flush pushes buffered bytes out before
    // the same file is read back for the signature and the unpacking.
    if (recepcion->errorEscritura || !paquete->flush()) {
        throw Fallo(QStringLiteral("No se pudo guardar la descarga de la actualización: ") +
                    recepcion->errorEscritura.value_or(paquete->errorString()));
    }
    // Four bytes is the least that can hold the ZIP signature read below.
    if (recepcion->excedida || recepcion->bytes < 4) throw Fallo(QStringLiteral("El archivo ZIP tiene un tamaño no válido."));
    const QString calculado = QString::fromLatin1(recepcion->sha.result().toHex());
    if (calculado != esperado) throw Fallo(mensajeHash(objetivo, http, recepcion->bytes, esperado, calculado));
    // The signature is read back from the start of the same open file, after the hash has matched.
    if (!paquete->seek(0) || paquete->read(4) != QByteArrayLiteral("PK\x03\x04")) {
        throw Fallo(QStringLiteral("El archivo descargado no es un ZIP válido."));
    }

    // Example: "korvan_update_1234_98765" under the temporary folder; the time and the random
    // number keep two runs apart.
    const QString preparacion = QDir(carpetaTemporal).filePath(QStringLiteral("korvan_update_%1_%2")
                                                                   .arg(milisegundosActuales())
                                                                   .arg(aleatorioSeguro()));
    crearCarpetaPreparacion(preparacion);
    // Every failure from here on, including those of the awaited tasks, is caught: the staging
    // folder is removed and the same exception rethrown. On success the folder stays for the
    // script.
    std::exception_ptr fallo;
    try {
        // A duplicate of the temporary file's descriptor goes to the background task, so the task
        // reads the very file that was hashed.
        const int descriptor = plataforma::duplicarDescriptor(paquete->handle());
        if (descriptor < 0) throw Fallo(QStringLiteral("No se pudo leer el paquete descargado."));
        auto desempaque = enSegundoPlano([descriptor, preparacion, limites = entorno.limites] {
            return desempaquetarPaquete(descriptor, preparacion, limites);
        });
        Manifiesto manifiesto = co_await std::move(desempaque);
        // Destroying the temporary file object deletes the download once its contents are
        // unpacked.
        paquete.reset();
        escribirManifiesto(preparacion, manifiesto);
        auto entrega = _iniciarInstaladorAuxiliar(entorno, preparacion, objetivo, std::move(manifiesto));
        co_await std::move(entrega);
    } catch (...) {
        fallo = std::current_exception();
    }
    if (fallo) {
        QDir(preparacion).removeRecursively();
        std::rethrow_exception(fallo);
    }
}

QCoro::Task<> ActualizacionWindowsService::_iniciarInstaladorAuxiliar(EntornoActualizacion entorno, QString preparacion,
                                                                      QString version, Manifiesto manifiesto) {
    const std::shared_ptr<plataforma::Procesos> procesos = entorno.procesos;
    if (!procesos) throw ErrorEstado(QStringLiteral("No hay capa de procesos para iniciar el instalador."));
    // Uses a new time and random id, so the script, log, ready and confirmation names differ from
    // the staging folder's name.
    const NombresInstalacion nombres =
        NombresInstalacion::para(preparacion, milisegundosActuales(), aleatorioSeguro(), aleatorioSeguro());
    escribirScript(nombres.script);

    // The staged files once more, just before the script takes them over.
    auto comprobacion = enSegundoPlano([preparacion, manifiesto] {
        comprobarManifiesto(preparacion, manifiesto);
        return true;
    });
    co_await std::move(comprobacion);

    // The script gets this process's id to wait for its exit, and this executable's path and
    // folder as what it replaces and restarts.
    const qint64 anfitrion = procesos->iniciarAnfitrionScripts(
        argumentosInstalador(nombres, procesos->idPropio(), procesos->ejecutablePropio(), version));
    diagnostico::escribir(diagnostico::categoria::actualizacion(), kPrefijoActualizacion,
                          QStringLiteral("instalador auxiliar iniciado."),
                          {{QStringLiteral("SCRIPT"), QDir::toNativeSeparators(nombres.script)},
                           {QStringLiteral("PID"), QString::number(anfitrion)}});

    // The timer only makes this object ring; the loop below waits on each ring in turn.
    const auto aviso = std::make_unique<detalle::TicInstalador>();
    std::unique_ptr<Temporizador> temporizador =
        temporizadoresDe(entorno)->crear(true, [tic = aviso.get()] { Q_EMIT tic->tic(); });
    temporizador->iniciar(entorno.intervaloInstalador);
    // The loop counts rings, not clock time: with the defaults it allows 12000 / 200 = 60 rings
    // before giving up.
    for (std::chrono::milliseconds esperado{0}; esperado < entorno.esperaInstalador; esperado += entorno.intervaloInstalador) {
        auto tic = qCoro(aviso.get(), &detalle::TicInstalador::tic);
        co_await std::move(tic);
        // The script writes this file before anything else, so its existence shows that the host
        // is running the script.
        if (!QFileInfo::exists(nombres.listo)) continue;
        temporizador.reset();
        // The script runs: no pass of the push engine may be cut by the end of the process (a
        // row the server took would be sent again at the next start).
        Suspension retenida;
        if (entorno.envio) {
            auto retencion = entorno.envio->suspenderYEsperar();
            retenida = co_await std::move(retencion);
        }
        diagnostico::escribir(diagnostico::categoria::actualizacion(), kPrefijoActualizacion,
                              QStringLiteral("el instalador auxiliar continúa; KORVAN se cierra."));
        // Exit code 0 ends the application, so the script, which waits for this process, can
        // replace its files.
        procesos->salir(0);
        co_return;
    }
    temporizador.reset();
    // Ends the script host started above, so a late script cannot begin replacing files while the
    // application stays open.
    procesos->terminar(anfitrion);
    throw Fallo(QStringLiteral("Windows no confirmó el inicio del instalador auxiliar. KORVAN permanecerá abierto. "
                               "Revise el archivo: ") +
                QDir::toNativeSeparators(nombres.script));
}

ActualizacionAndroidService::ActualizacionAndroidService() : _http(std::make_unique<QNetworkAccessManager>()) {}

ActualizacionAndroidService::~ActualizacionAndroidService() = default;

void ActualizacionAndroidService::instalarApk(const QString& ruta) {
    Q_UNUSED(ruta);
    // Always refuses on this platform, whatever the path.
    throw ErrorNoSoportado(QStringLiteral("La instalación solo está disponible en Android."));
}

}  // namespace korvan
