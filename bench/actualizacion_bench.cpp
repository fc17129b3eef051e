// A Windows update package of about 40 MiB unpacked (the eight required files, the application
// library the largest) from the loopback stand-in of the web API up to the start of the script
// host, which the process layer of this benchmark refuses: the download streamed into a private
// file while hashed, the size, digest and signature checks, the unpacking into the owner-only
// staging folder with every file flushed to disk, the manifest and its second reading, the
// script file, and the removal of the staging folder after the refusal.
//
// Beside it, the plain way of the same work: the body read whole into memory through
// QNetworkAccessManager, its SHA-256, every entry inflated whole in memory by libzip and written
// to a folder, each file flushed to disk, then the folder removed. Each iteration times ours and
// then the plain way, so both see the same machine load. Reports our milliseconds (`korvan_ms`,
// also the benchmark's time), the plain way's (`base_ms`) and their ratio (`razon`), and the
// package's size in MiB (`zip_mib`). It has no goal of its own: it shows what the private file,
// the digest of every staged file (taken while it is written and again at the check before the
// hand-over) and the manifest cost beside the plain way, which hashes the package only.

#include "api_simulada.h"
#include "run_sync.h"

#include "ajustes.h"
#include "plataforma/servicios_plataforma.h"
#include "services/actualizacion/actualizacion_windows_service.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcoro/qcoronetworkreply.h>

#include <zip.h>

#include <unistd.h>

using namespace korvan;

namespace actualizacion_bench {

const QString kRechazo = QStringLiteral("Exception: el anfitrión de scripts del banco no se inicia");

// A process layer whose script host never starts.
class ProcesosQueRechazan : public plataforma::Procesos {
public:
    qint64 iniciar(QString, QStringList, plataforma::EntornoAgregado) override {
        throw Fallo(QStringLiteral("el anfitrión de scripts del banco no se inicia"));
    }
    qint64 iniciarAnfitrionScripts(QStringList argumentos) override { return iniciar({}, std::move(argumentos), {}); }
    qint64 idPropio() const override { return QCoreApplication::applicationPid(); }
    QString ejecutablePropio() const override { return QStringLiteral("/opt/korvan/korvan_app.exe"); }
    void terminar(qint64) override {}
    void salir(int) override {}
};

// Text of words drawn from a small vocabulary: it deflates about as well as a program does.
QByteArray contenido(qsizetype bytes, quint32 semilla) {
    static const char* palabras[] = {"calibracion ", "balanza ",   "KORVAN ",     "0x7f3a ",  "servicio ", "\x01\x02\x03 ",
                                     "termometro ",  "pesaje\n",   "\xff\xfe ", "masa ",    "repuesto ", "equipo\t"};
    QRandomGenerator azar(semilla);
    QByteArray salida;
    salida.reserve(bytes + 16);
    while (salida.size() < bytes) {
        salida += palabras[azar.bounded(static_cast<int>(std::size(palabras)))];
        salida += static_cast<char>(azar.bounded(256));
    }
    salida.truncate(bytes);
    return salida;
}

QByteArray paquete() {
    const std::pair<const char*, qsizetype> archivos[] = {
        {"korvan_app.exe", 6 << 20},
        {"Qt6Core.dll", 8 << 20},
        {"sqlite3.dll", 2 << 20},
        {"data/app.so", 20 << 20},
        {"data/icudtl.dat", 3 << 20},
        {"data/qt/platforms/qwindows.dll", 1 << 20},
        {"data/qt/tls/qschannelbackend.dll", 256 << 10},
        {"data/qt/networkinformation/qnetworklistmanager.dll", 64 << 10},
    };
    QTemporaryDir carpeta;
    const QByteArray ruta = carpeta.filePath(QStringLiteral("p.zip")).toUtf8();
    int error = 0;
    zip_t* zip = zip_open(ruta.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    std::vector<QByteArray> datos;
    datos.reserve(std::size(archivos));
    quint32 semilla = 1;
    for (const auto& [nombre, bytes] : archivos) {
        datos.push_back(contenido(bytes, semilla++));
        zip_source_t* fuente = zip_source_buffer(zip, datos.back().constData(), datos.back().size(), 0);
        const zip_int64_t indice = zip_file_add(zip, nombre, fuente, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(zip, indice, ZIP_CM_DEFLATE, 6);
    }
    if (zip_close(zip) != 0) std::abort();
    QFile archivo(QString::fromUtf8(ruta));
    if (!archivo.open(QIODevice::ReadOnly)) std::abort();
    return archivo.readAll();
}

void aDisco(QFile& archivo) {
    archivo.flush();
    ::fsync(archivo.handle());
}

// The plain way: the body whole in memory, its digest, each entry whole in memory, written.
QCoro::Task<> actualizarPlano(std::shared_ptr<QNetworkAccessManager> red, QUrl url, QString carpeta, QString esperado) {
    QNetworkRequest peticion(url);
    peticion.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* respuesta = red->get(peticion);
    co_await qCoro(respuesta).waitForFinished();
    const QByteArray cuerpo = respuesta->readAll();
    respuesta->deleteLater();
    if (QCryptographicHash::hash(cuerpo, QCryptographicHash::Sha256).toHex() != esperado.toLatin1()) std::abort();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* fuente = zip_source_buffer_create(cuerpo.constData(), cuerpo.size(), 0, &error);
    zip_t* zip = zip_open_from_source(fuente, ZIP_RDONLY, &error);
    if (zip == nullptr) std::abort();
    QDir().mkpath(carpeta);
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t estado;
        zip_stat_index(zip, i, 0, &estado);
        QByteArray bytes(static_cast<qsizetype>(estado.size), Qt::Uninitialized);
        zip_file_t* entrada = zip_fopen_index(zip, i, 0);
        if (zip_fread(entrada, bytes.data(), bytes.size()) != bytes.size()) std::abort();
        zip_fclose(entrada);
        const QString ruta = carpeta + u'/' + QString::fromUtf8(estado.name);
        QDir().mkpath(QFileInfo(ruta).path());
        QFile archivo(ruta);
        if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size()) std::abort();
        aDisco(archivo);
    }
    zip_discard(zip);
    QDir(carpeta).removeRecursively();
}

double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

void paqueteHastaElInstalador(benchmark::State& estado) {
    diagnostico::establecerSalida([](const QString&) {});
    const QByteArray zip = paquete();
    const QString firma = QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex());
    pruebas::ApiSimulada api;
    api.responder("GET", "/descargar_actualizacion.php",
                  pruebas::RespuestaGuion::texto(200, zip.toStdString(), "application/zip"));
    ajustes::establecerUrlBaseApi(api.urlBase());
    const QUrl url(api.urlBase() + QStringLiteral("/descargar_actualizacion.php?plataforma=windows"));

    double korvan = 0, base = 0;
    {
        SesionActual sesion;
        const auto red = std::make_shared<QNetworkAccessManager>();
        for (auto _ : estado) {
            QTemporaryDir temporal;
            EntornoActualizacion entorno;
            entorno.sesion = &sesion;
            entorno.procesos = std::make_shared<ProcesosQueRechazan>();
            entorno.carpetaTemporal = temporal.path();
            QElapsedTimer t;
            t.start();
            QString error;
            try {
                pruebas::runSync(ActualizacionWindowsService::descargarInstalar(entorno, firma, QStringLiteral("1.2.0")));
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            const double e = ms(t);
            korvan += e;
            estado.SetIterationTime(e / 1000);
            // Only the script may be left behind.
            if (error != kRechazo || QDir(temporal.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() != 1) {
                estado.SkipWithError((QStringLiteral("la actualización no llegó al instalador: ") + error).toStdString().c_str());
                break;
            }

            t.restart();
            pruebas::runSync(actualizarPlano(red, url, temporal.filePath(QStringLiteral("plano")), firma));
            base += ms(t);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double n = static_cast<double>(estado.iterations());
    estado.counters["korvan_ms"] = korvan / n;
    estado.counters["base_ms"] = base / n;
    estado.counters["razon"] = base > 0 ? korvan / base : 0;
    estado.counters["zip_mib"] = static_cast<double>(zip.size()) / (1 << 20);
    ajustes::restablecerUrlBaseApi();
    diagnostico::restablecer();
}

BENCHMARK(paqueteHastaElInstalador)->Name("paquete_actualizacion_40mib")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace actualizacion_bench
