#pragma once

// What the download benchmarks share: a folder for their databases, the longest stall of the
// event loop, and the plain baseline's pieces (a module GET through QNetworkAccessManager with the
// same headers, its JSON parse, and SQLite's C API to write the rows).

#include "ajustes.h"
#include "run_sync.h"
#include "database/app_database.h"
#include "services/auth/plataforma_cliente.h"
#include "utils/diagnostico.h"
#include "utils/json.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace korvan::bench {

// A folder in memory when the system offers one (and `enMemoria`), else a temporary folder.
inline std::unique_ptr<QTemporaryDir> carpetaTemporal(bool enMemoria) {
    if (enMemoria && QDir(QStringLiteral("/dev/shm")).exists()) {
        return std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/korvan-descarga-XXXXXX"));
    }
    return std::make_unique<QTemporaryDir>();
}

inline double msDesde(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// The longest lateness of a 10 ms repeating timer while it runs.
class MedidorPausas {
public:
    MedidorPausas() {
        _temporizador.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_temporizador, &QTimer::timeout, [this] {
            const double ahora = msDesde(_reloj);
            _maxima = std::max(_maxima, ahora - _ultimo - 10.0);
            _ultimo = ahora;
        });
        _reloj.start();
        _temporizador.start(10);
    }
    double maxima() {
        const double ahora = msDesde(_reloj);
        return std::max(_maxima, ahora - _ultimo - 10.0);
    }

private:
    QTimer _temporizador;
    QElapsedTimer _reloj;
    double _ultimo = 0;
    double _maxima = 0;
};

inline const QString kSesionBench = QStringLiteral("sesion-bench-0123456789abcdef");

inline QNetworkRequest peticionModulo(const QString& endpoint, const QString& modulo) {
    QNetworkRequest p(QUrl(ajustes::urlBaseApi() + u'/' + endpoint));
    p.setRawHeader("Accept", "application/json");
    p.setRawHeader("X-KORVAN-TOKEN", ajustes::tokenModulo(modulo).toUtf8());
    for (const auto& [nombre, valor] : PlataformaCliente::cabeceras()) p.setRawHeader(nombre, valor);
    p.setRawHeader("X-KORVAN-SESSION", kSesionBench.toUtf8());
    return p;
}

inline QCoro::Task<Json> obtenerPlano(std::shared_ptr<QNetworkAccessManager> red, QNetworkRequest peticion) {
    QNetworkReply* respuesta = red->get(peticion);
    co_await qCoro(respuesta).waitForFinished();
    const QByteArray cuerpo = respuesta->readAll();
    respuesta->deleteLater();
    if (respuesta->error() != QNetworkReply::NoError) std::abort();
    co_return Json::parse(cuerpo.constData(), cuerpo.constData() + cuerpo.size());
}

inline void exigir(int resultado, sqlite3* db) {
    if (resultado != SQLITE_OK && resultado != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

inline void enlazarTexto(sqlite3_stmt* s, int i, const Json& v) {
    if (v.is_string()) {
        const std::string& t = v.get_ref<const std::string&>();
        sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_null(s, i);
    }
}


// The folders of one iteration: the download's database goes into `carpeta`; the baseline writes
// into `archivoBase`, a file with the same tables, made by the application and then left alone.
struct CarpetasDescarga {
    std::unique_ptr<QTemporaryDir> carpeta;
    QString archivoBase;
};
inline CarpetasDescarga carpetasDescarga(bool enMemoria) {
    CarpetasDescarga c{carpetaTemporal(enMemoria), {}};
    const QString carpetaBase = c.carpeta->path() + QStringLiteral("/base");
    QDir().mkpath(carpetaBase);
    {
        AppDatabase plantilla(carpetaBase);
        plantilla.consultar(QStringLiteral("SELECT 1"));
    }
    c.archivoBase = carpetaBase + u'/' + QString::fromLatin1(AppDatabase::nombreArchivo);
    return c;
}

// Runs the download step as the benchmark's time, keeping the longest stall seen; its ms.
template <class Paso>
double medirDescarga(benchmark::State& estado, double& pausaMaxima, Paso paso) {
    QElapsedTimer t;
    t.start();
    {
        MedidorPausas pausas;
        paso();
        pausaMaxima = std::max(pausaMaxima, pausas.maxima());
    }
    const double e = msDesde(t);
    estado.SetIterationTime(e / 1000);
    return e;
}

// Runs the baseline; its ms.
template <class Paso>
double medirBase(Paso paso) {
    QElapsedTimer t;
    t.start();
    paso();
    return msDesde(t);
}

// One iteration: the download timed with its stalls, then `completa()` must hold (else the
// benchmark stops with an error and this gives false), then the baseline timed.
template <class Paso, class Comprobacion, class Base>
bool iteracionDescarga(benchmark::State& estado, double& descarga, double& base, double& pausaMaxima, Paso paso,
                       Comprobacion completa, Base pasoBase) {
    descarga += medirDescarga(estado, pausaMaxima, std::move(paso));
    if (!completa()) {
        estado.SkipWithError("la descarga no llenó las tablas");
        return false;
    }
    base += medirBase(std::move(pasoBase));
    pruebas::procesarEventos();
    return true;
}

inline void informarDescarga(benchmark::State& estado, double descarga, double base, double pausaMaxima) {
    const double n = static_cast<double>(estado.iterations());
    estado.counters["descarga_ms"] = descarga / n;
    estado.counters["base_ms"] = base / n;
    estado.counters["razon"] = base > 0 ? descarga / base : 0;
    estado.counters["pausa_max_ms"] = pausaMaxima;
}

// The figures reported, and the API address and log printer given back.
inline void terminarDescarga(benchmark::State& estado, double descarga, double base, double pausaMaxima) {
    informarDescarga(estado, descarga, base, pausaMaxima);
    ajustes::restablecerUrlBaseApi();
    diagnostico::restablecer();
}

// Registers `nombre`/memoria and `nombre`/disco: `medir(estado, enMemoria)` on a database in memory
// and on disk, timed by hand in milliseconds, `iteraciones` times each.
inline void registrarMemoriaYDisco(const std::string& nombre, void (*medir)(benchmark::State&, bool), int iteraciones) {
    for (const bool enMemoria : {true, false}) {
        benchmark::RegisterBenchmark((nombre + (enMemoria ? "/memoria" : "/disco")).c_str(),
                                     [medir, enMemoria](benchmark::State& estado) { medir(estado, enMemoria); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iteraciones);
    }
}

}  // namespace korvan::bench
