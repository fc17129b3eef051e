// Publication of a 256 MiB update package to a loopback peer that reads and drops every byte it
// receives (the API stand-in keeps whole bodies, which would count here): the publication, which
// streams the file from disk, beside the plain way of reading the file whole and posting it as
// one multipart part (`ApiClient::postMultipart`). Peaks of resident memory as memoria_bench.h
// measures them (`publicar_mb`, `base_mb`, `razon_memoria`) and the times (`publicar_ms`,
// `base_ms`, `razon`).

#include "memoria_bench.h"
#include "run_sync.h"

#include "ajustes.h"
#include "services/actualizacion/actualizacion_publicacion_service.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

using namespace korvan;

namespace publicacion_bench {

// 256 << 20 is 268,435,456 bytes, or 256 MiB. The file is written up to this size, and the
// publication's check compares the received body against it.
constexpr qint64 kTamanoPaquete = qint64(256) << 20;

// An HTTP peer on 127.0.0.1 that reads each request's headers and body, keeps nothing of the body
// and answers the publication's confirmation; one request per connection.
class SumideroHttp {
public:
    // The zeroed address leaves port 0, so bind takes a free loopback port, which getsockname then
    // reads back. If any call fails, the constructor returns with _puerto still 0 and no thread
    // started, which is how the caller detects the failure.
    SumideroHttp() {
        _escucha = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in direccion{};
        direccion.sin_family = AF_INET;
        direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t largo = sizeof(direccion);
        if (_escucha < 0 || ::bind(_escucha, reinterpret_cast<sockaddr*>(&direccion), largo) != 0 || ::listen(_escucha, 8) != 0 ||
            ::getsockname(_escucha, reinterpret_cast<sockaddr*>(&direccion), &largo) != 0) {
            return;
        }
        _puerto = ntohs(direccion.sin_port);
        _hilo = std::thread([this] { atender(); });
    }
    // _parar is seen by the thread within one 50 ms poll timeout. The listening socket is closed
    // only after the join, so the thread never polls a closed descriptor.
    ~SumideroHttp() {
        _parar = true;
        if (_hilo.joinable()) _hilo.join();
        if (_escucha >= 0) ::close(_escucha);
    }
    int puerto() const { return _puerto; }
    // Body bytes received by the last request.
    qint64 recibidos() const { return _recibidos; }

private:
    // Connections are served one after another on this single thread. When idle, the 50 ms poll
    // timeout lets it check _parar again.
    void atender() {
        while (!_parar) {
            pollfd espera{_escucha, POLLIN, 0};
            if (::poll(&espera, 1, 50) <= 0) continue;
            const int conexion = ::accept(_escucha, nullptr, nullptr);
            if (conexion < 0) continue;
            leerYResponder(conexion);
            ::close(conexion);
        }
    }
    // Bytes are read until the blank line that ends the headers. Any body bytes that arrived in
    // the same reads count as already received. Example: a first recv of 65,536 bytes with fin at
    // 200 counts 65,536 − 200 − 4 = 65,332 body bytes. If the peer closes early, the function
    // returns without answering and leaves _recibidos unchanged.
    void leerYResponder(int conexion) {
        std::string cabecera;
        char trozo[65536];
        std::size_t fin = std::string::npos;
        while (fin == std::string::npos) {
            const ssize_t n = ::recv(conexion, trozo, sizeof(trozo), 0);
            if (n <= 0) return;
            cabecera.append(trozo, static_cast<std::size_t>(n));
            fin = cabecera.find("\r\n\r\n");
        }
        std::string minusculas = cabecera.substr(0, fin);
        for (char& c : minusculas) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t campo = minusculas.find("content-length:");
        // 15 is the length of "content-length:", and stoll skips the spaces after it. With no such
        // header, total is 0 and no further body is read.
        const qint64 total = campo == std::string::npos ? 0 : std::stoll(minusculas.substr(campo + 15));
        qint64 leidos = static_cast<qint64>(cabecera.size() - fin - 4);
        while (leidos < total) {
            const ssize_t n = ::recv(conexion, trozo, sizeof(trozo), 0);
            if (n <= 0) return;
            leidos += n;
        }
        // Set only once the whole declared body has arrived. It is atomic because the benchmark
        // thread reads it.
        _recibidos = leidos;
        const std::string cuerpo = R"({"status":"ok","data":{"archivo":"windows-1-2-0.zip","sha256":"no-calculado"}})";
        const std::string respuesta = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                      std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + cuerpo;
        ::send(conexion, respuesta.data(), respuesta.size(), MSG_NOSIGNAL);
    }

    int _escucha = -1;
    int _puerto = 0;
    // Shared with the serving thread; the destructor sets it to end atender's loop.
    std::atomic<bool> _parar{false};
    std::atomic<qint64> _recibidos{0};
    std::thread _hilo;
};

// Elapsed nanoseconds as milliseconds.
double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Skips with an error unless peaks can be measured and the sink has a port. Each iteration then
// runs the streamed publication, then the whole-file multipart post, measuring each one's time and
// memory peak.
void publicacionDesdeDisco(benchmark::State& estado) {
    if (!bench::picoMedible()) {
        estado.SkipWithError("sin /proc/self/clear_refs o VmHWM: no se puede medir el pico de memoria");
        return;
    }
    SumideroHttp sumidero;
    if (sumidero.puerto() == 0) {
        estado.SkipWithError("no se pudo abrir un puerto en 127.0.0.1");
        return;
    }
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("windows-1.2.0.zip"));
    {
        // Real bytes on disk, so that both ways read them from the file system.
        QFile archivo(ruta);
        archivo.open(QIODevice::WriteOnly);
        const QByteArray bloque(1 << 20, 'k');
        // The file is written as 256 writes of one 1 MiB block.
        for (qint64 escrito = 0; escrito < kTamanoPaquete; escrito += bloque.size()) archivo.write(bloque);
    }
    // Both the service and the plain client resolve their requests against this base, so every
    // request reaches the sink.
    ajustes::establecerUrlBaseApi(QStringLiteral("http://127.0.0.1:%1").arg(sumidero.puerto()));
    diagnostico::establecerSalida([](const QString&) {});
    double publicarMb = 0, baseMb = 0, publicarMs = 0, baseMs = 0;
    {
        SesionActual sesion;
        sesion.establecerTokenSesionActual(QStringLiteral("sesion-bench-0123456789"));
        // The role callback always reports superAdministrador.
        ActualizacionPublicacionService servicio(sesion, [] { return std::optional<UserRole>(UserRole::superAdministrador); });
        ApiClient plano(sesion);
        for (auto _ : estado) {
            QElapsedTimer t;
            t.start();
            publicarMb += bench::picoMb([&] {
                pruebas::runSync(servicio.publicar(ArchivoPaquete::desdeRuta(ruta), QStringLiteral("Notas"), QStringLiteral("windows"),
                                                   QStringLiteral("1.2.0"), QStringLiteral("1.1.0")));
            });
            // Only the publication's time becomes the iteration's manual time. The baseline's time
            // goes only into the counters.
            const double e = ms(t);
            publicarMs += e;
            estado.SetIterationTime(e / 1000);
            // The multipart body also carries boundaries and part headers, so a complete upload
            // counts at least the file's size.
            if (sumidero.recibidos() < kTamanoPaquete) {
                estado.SkipWithError("el paquete no llegó entero");
                break;
            }

            // The plain way: the file read whole, then posted as one part.
            t.restart();
            // This peak includes the whole file held in memory by readAll, about 256 MiB.
            baseMb += bench::picoMb([&] {
                QFile archivo(ruta);
                archivo.open(QIODevice::ReadOnly);
                QList<ArchivoMultipart> partes{{QStringLiteral("archivo"), QStringLiteral("windows-1.2.0.zip"), archivo.readAll()}};
                pruebas::runSync(plano.postMultipart(std::move(partes),
                                                     {{QStringLiteral("plataforma"), QStringLiteral("windows")},
                                                      {QStringLiteral("version_actual"), QStringLiteral("1.2.0")},
                                                      {QStringLiteral("version_minima"), QStringLiteral("1.1.0")},
                                                      {QStringLiteral("mensaje"), QStringLiteral("Notas")}},
                                                     QStringLiteral("publicar_actualizacion.php"), QStringLiteral("token-bench")));
            });
            baseMs += ms(t);
        }
        // Deferred deletions are run while the session and clients are still in scope.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Sums are averaged over the iterations. Each ratio falls back to 0 when its baseline sum is
    // 0.
    const double n = static_cast<double>(estado.iterations());
    estado.counters["paquete_mib"] = static_cast<double>(kTamanoPaquete) / (1 << 20);
    estado.counters["publicar_mb"] = publicarMb / n;
    estado.counters["base_mb"] = baseMb / n;
    estado.counters["razon_memoria"] = baseMb > 0 ? publicarMb / baseMb : 0;
    estado.counters["publicar_ms"] = publicarMs / n;
    estado.counters["base_ms"] = baseMs / n;
    estado.counters["razon"] = baseMs > 0 ? publicarMs / baseMs : 0;
    // The global API base and diagnostic output are restored for later benchmarks.
    ajustes::restablecerUrlBaseApi();
    diagnostico::restablecer();
}

// Three runs, reported in milliseconds from the manual iteration times.
BENCHMARK(publicacionDesdeDisco)->Name("publicacion_paquete_256mib")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace publicacion_bench
