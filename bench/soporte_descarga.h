#pragma once

// What the download benchmarks share: a folder for their databases (in memory when asked and
// the system has one), the longest stall of the event loop while a download runs, and the bare
// baseline's parts: a module GET through QNetworkAccessManager parsed as JSON, and SQLite calls
// that stop the benchmark on an error.

#include "ajustes.h"
#include "database/app_database.h"
#include "services/auth/plataforma_cliente.h"
#include "utils/json.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace korvan::bench {

// A folder in memory when the system offers one (and `enMemoria`), else a temporary folder.
inline std::unique_ptr<QTemporaryDir> carpetaDescarga(bool enMemoria) {
    if (enMemoria && QDir(QStringLiteral("/dev/shm")).exists()) {
        return std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/korvan-descarga-XXXXXX"));
    }
    return std::make_unique<QTemporaryDir>();
}

inline double milisegundos(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// The longest lateness of a 10 ms repeating timer while it runs.
class MedidorPausas {
public:
    MedidorPausas() {
        _temporizador.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_temporizador, &QTimer::timeout, [this] {
            const double ahora = milisegundos(_reloj);
            _maxima = std::max(_maxima, ahora - _ultimo - 10.0);
            _ultimo = ahora;
        });
        _reloj.start();
        _temporizador.start(10);
    }
    double maxima() { return std::max(_maxima, milisegundos(_reloj) - _ultimo - 10.0); }

private:
    QTimer _temporizador;
    QElapsedTimer _reloj;
    double _ultimo = 0;
    double _maxima = 0;
};

// The baseline's database file, in the folder "base" of `carpeta`: the same tables, made by the
// application and then left alone.
inline QString archivoBase(const QTemporaryDir& carpeta) {
    const QString carpetaBase = carpeta.path() + QStringLiteral("/base");
    QDir().mkpath(carpetaBase);
    AppDatabase plantilla(carpetaBase);
    plantilla.consultar(QStringLiteral("SELECT 1"));
    return carpetaBase + u'/' + QString::fromLatin1(AppDatabase::nombreArchivo);
}

inline std::int64_t contarFilas(AppDatabase& db, const QString& tabla) {
    return db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM ") + tabla).front().entero(u"n").value_or(0);
}

// Runs our download, timed (the iteration's time) with the longest stall of the event loop.
inline double medirDescarga(benchmark::State& estado, double& pausaMaxima, const std::function<void()>& descarga) {
    QElapsedTimer t;
    t.start();
    {
        MedidorPausas pausas;
        descarga();
        pausaMaxima = std::max(pausaMaxima, pausas.maxima());
    }
    const double e = milisegundos(t);
    estado.SetIterationTime(e / 1000);
    return e;
}

inline double medirBase(const std::function<void()>& paso) {
    QElapsedTimer t;
    t.start();
    paso();
    return milisegundos(t);
}

// The name of a variant: "grupo/memoria" or "grupo/disco".
inline std::string nombreVariante(const std::string& grupo, bool enMemoria) {
    return grupo + (enMemoria ? "/memoria" : "/disco");
}

// The averages of the run: ours under `cifra`, the baseline's, their ratio and the longest stall,
// as counters and as one printed line headed by `nombre`.
inline void informarDescarga(benchmark::State& estado, const std::string& nombre, const char* cifra, double nuestra, double base,
                             double pausaMaxima) {
    const double n = static_cast<double>(estado.iterations());
    const double razon = base > 0 ? nuestra / base : 0;
    estado.counters[cifra] = nuestra / n;
    estado.counters["base_ms"] = base / n;
    estado.counters["razon"] = razon;
    estado.counters["pausa_max_ms"] = pausaMaxima;
    std::printf("%s: %s %.1f ms, base %.1f ms, razón %.2f, pausa máxima %.1f ms\n", nombre.c_str(), cifra, nuestra / n,
                base / n, razon, pausaMaxima);
}

// Registers `grupo`/memoria and `grupo`/disco: `medir(estado, enMemoria)`, three timed iterations.
inline bool registrarEnMemoriaYDisco(const std::string& grupo, void (*medir)(benchmark::State&, bool)) {
    for (const bool enMemoria : {true, false}) {
        benchmark::RegisterBenchmark(nombreVariante(grupo, enMemoria).c_str(),
                                     [medir, enMemoria](benchmark::State& estado) { medir(estado, enMemoria); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return true;
}

// A module GET as the application makes it (token, platform and session headers).
inline QNetworkRequest peticionModulo(const QString& endpoint, const QString& modulo, const QString& sesion) {
    QNetworkRequest p(QUrl(ajustes::urlBaseApi() + u'/' + endpoint));
    p.setRawHeader("Accept", "application/json");
    p.setRawHeader("X-KORVAN-TOKEN", ajustes::tokenModulo(modulo).toUtf8());
    for (const auto& [nombre, valor] : PlataformaCliente::cabeceras()) p.setRawHeader(nombre, valor);
    p.setRawHeader("X-KORVAN-SESSION", sesion.toUtf8());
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

// A text, or NULL for anything else.
inline void enlazarTexto(sqlite3_stmt* s, int i, const Json& v) {
    if (v.is_string()) {
        const std::string& t = v.get_ref<const std::string&>();
        sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_null(s, i);
    }
}

}  // namespace korvan::bench
