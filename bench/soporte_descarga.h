#pragma once

// What the download benchmarks share: a folder for their databases, the event loop's longest
// stall, and the pieces of the bare baseline (a module GET through a plain
// QNetworkAccessManager with the same headers, its JSON parse, SQLite's result check).

#include "api_simulada.h"
#include "soporte_bench.h"

#include "ajustes.h"
#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "services/api/sesion_actual.h"
#include "services/auth/plataforma_cliente.h"
#include "utils/diagnostico.h"
#include "utils/json.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace korvan::bench {

inline const QString kSesionBench = QStringLiteral("sesion-bench-0123456789abcdef");

inline QNetworkRequest peticionModulo(const QString& endpoint, const QString& modulo) {
    QNetworkRequest p(QUrl(ajustes::urlBaseApi() + u'/' + endpoint));
    p.setRawHeader("Accept", "application/json");
    p.setRawHeader("X-KORVAN-TOKEN", ajustes::tokenModulo(modulo).toUtf8());
    for (const auto& [nombre, valor] : PlataformaCliente::cabeceras()) p.setRawHeader(nombre, valor);
    p.setRawHeader("X-KORVAN-SESSION", kSesionBench.toUtf8());
    return p;
}

inline void exigir(int resultado, sqlite3* db) {
    if (resultado != SQLITE_OK && resultado != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// The figures of a download beside its baseline over the benchmark's iterations: `descarga`
// runs with the stall meter (its time is the iteration's) and says whether it filled the
// tables, then `base` runs; `publicar` sets descarga_ms, base_ms, razon and pausa_max_ms. A
// warm-up measurement (`calentamiento`) sets no iteration time and publishes nothing.
class MedicionDescarga {
public:
    explicit MedicionDescarga(benchmark::State& estado, bool calentamiento = false)
        : _estado(estado), _calentamiento(calentamiento) {}

    template <class Descarga, class Base>
    bool medir(Descarga descarga, Base base) {
        // Each side starts with the thread pool idle: what a step lets go of off the GUI thread
        // after it ends is not counted against the baseline that runs next.
        QThreadPool::globalInstance()->waitForDone();
        QElapsedTimer t;
        t.start();
        bool llena = false;
        {
            MedidorPausas pausas;
            llena = descarga();
            _pausaMaxima = std::max(_pausaMaxima, pausas.maxima());
        }
        const double e = ms(t);
        _descarga += e;
        if (!_calentamiento) _estado.SetIterationTime(e / 1000);
        if (!llena) {
            _estado.SkipWithError("la descarga no llenó las tablas");
            return false;
        }
        QThreadPool::globalInstance()->waitForDone();
        t.restart();
        base();
        _base += ms(t);
        QCoreApplication::processEvents();
        return true;
    }

    void publicar() {
        const double n = static_cast<double>(_estado.iterations());
        _estado.counters["descarga_ms"] = _descarga / n;
        _estado.counters["base_ms"] = _base / n;
        _estado.counters["razon"] = _base > 0 ? _descarga / _base : 0;
        _estado.counters["pausa_max_ms"] = _pausaMaxima;
    }

private:
    benchmark::State& _estado;
    bool _calentamiento;
    double _descarga = 0, _base = 0, _pausaMaxima = 0;
};

// Runs `ronda(medicion)` (one iteration's download beside its baseline, false when it did not
// fill the tables) once outside the figures, so that the connection to the stand-in, the thread
// pool and the heap are warm for both sides alike, then once per iteration, and publishes.
template <class Ronda>
void medirRondas(benchmark::State& estado, Ronda ronda) {
    {
        MedicionDescarga calentamiento(estado, true);
        if (!ronda(calentamiento)) return;
    }
    MedicionDescarga medicion(estado);
    for (auto _ : estado) {
        if (!ronda(medicion)) break;
    }
    medicion.publicar();
}

// A one-module download benchmark's frame: the log silenced, the stand-in answering the GETs of
// `listas` with the API's base address pointing at it, a plain network manager for the
// baseline, `ronda(medicion, red)` measured by `medirRondas`, and all of it restored at the end.
template <class Ronda>
void medirDescarga(benchmark::State& estado, std::initializer_list<std::pair<const char*, std::string>> listas, Ronda ronda);

// The stand-in's GET answers: each route of `listas` with its answer, each of `vacias` with an
// empty list.
inline void responderListas(pruebas::ApiSimulada& api, std::initializer_list<std::pair<const char*, std::string>> listas,
                            std::initializer_list<const char*> vacias) {
    for (const auto& [ruta, respuesta] : listas) api.responder("GET", ruta, pruebas::RespuestaGuion::json(200, respuesta));
    for (const char* ruta : vacias) api.responder("GET", ruta, pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
}

template <class Ronda>
void medirDescarga(benchmark::State& estado, std::initializer_list<std::pair<const char*, std::string>> listas, Ronda ronda) {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::ApiSimulada api;
    responderListas(api, listas, {});
    ajustes::establecerUrlBaseApi(api.urlBase());
    // Destroyed before the stand-in.
    const auto red = std::make_shared<QNetworkAccessManager>();
    medirRondas(estado, [&](MedicionDescarga& m) { return ronda(m, red); });
    ajustes::restablecerUrlBaseApi();
    diagnostico::restablecer();
}

// One iteration's databases in a new folder: the baseline's file (the same tables, made by the
// application and then left alone) in "base/", and the application's database with its
// synchronisation context and a session.
struct BasesIteracion {
    explicit BasesIteracion(bool enMemoria)
        : carpeta(carpetaTemporal(enMemoria)), archivoBase(crearBase(carpeta->path())), db(carpeta->path()), contexto(db) {
        db.consultar(QStringLiteral("SELECT 1"));
        SesionActual::de(db).establecerTokenSesionActual(kSesionBench);
    }

    std::unique_ptr<QTemporaryDir> carpeta;
    QString archivoBase;
    AppDatabase db;
    ContextoSincronizacion contexto;

private:
    static QString crearBase(const QString& carpeta) {
        const QString ruta = carpeta + QStringLiteral("/base");
        QDir().mkpath(ruta);
        AppDatabase plantilla(ruta);
        plantilla.consultar(QStringLiteral("SELECT 1"));
        return ruta + u'/' + QString::fromLatin1(AppDatabase::nombreArchivo);
    }
};

// The number of rows of `tabla`.
inline std::int64_t filasDe(AppDatabase& db, const QString& tabla) {
    return db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM ") + tabla).front().entero(u"n").value_or(0);
}

// Registers "<nombre>/memoria" and "<nombre>/disco": `correr` with its databases in memory or on
// disk, three iterations each, timed by the times the iterations set.
inline bool registrarDescarga(const std::string& nombre, void (*correr)(benchmark::State&, bool enMemoria)) {
    for (const bool enMemoria : {true, false}) {
        benchmark::RegisterBenchmark((nombre + (enMemoria ? "/memoria" : "/disco")).c_str(),
                                     [correr, enMemoria](benchmark::State& estado) { correr(estado, enMemoria); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return true;
}

// The bare baseline's writing: `escribir(db)` inside one transaction on a plain connection to
// the file `ruta`.
template <class F>
void enTransaccionPlana(const QString& ruta, F escribir) {
    sqlite3* db = nullptr;
    exigir(sqlite3_open(ruta.toUtf8().constData(), &db), db);
    exigir(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    escribir(db);
    exigir(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// One prepared insert `sql`, stepped once per element of the answer's "data", each bound by
// `enlazar(sentencia, elemento)`.
template <class F>
void insertarPlano(sqlite3* db, const char* sql, const Json& respuesta, F enlazar) {
    sqlite3_stmt* s = nullptr;
    exigir(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
    for (const Json& elemento : respuesta.at("data")) {
        enlazar(s, elemento);
        exigir(sqlite3_step(s), db);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

// A JSON value bound as it is: a text, a number (as a real) or null.
inline void enlazarValor(sqlite3_stmt* s, int i, const Json& v) {
    if (v.is_string()) {
        const std::string& t = v.get_ref<const std::string&>();
        sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    } else if (v.is_number()) {
        sqlite3_bind_double(s, i, v.get<double>());
    } else {
        sqlite3_bind_null(s, i);
    }
}

// A whole JSON number bound as an integer, anything else as `enlazarValor` binds it.
inline void enlazarEnteroOValor(sqlite3_stmt* s, int i, const Json& v) {
    if (v.is_number_integer()) {
        sqlite3_bind_int64(s, i, v.get<std::int64_t>());
    } else {
        enlazarValor(s, i, v);
    }
}

// An ISO-8601 text ("yyyy-MM-ddTHH:mm:ss", local) bound as its seconds; NULL for anything else.
inline void enlazarFechaIso(sqlite3_stmt* s, int i, const Json& v) {
    if (!v.is_string()) {
        sqlite3_bind_null(s, i);
        return;
    }
    const QString texto = QString::fromStdString(v.get_ref<const std::string&>());
    sqlite3_bind_int64(s, i, QDateTime::fromString(texto, Qt::ISODate).toSecsSinceEpoch());
}

// The baseline's date: the seconds of a local "yyyy-MM-dd HH:mm:ss" text.
inline sqlite3_int64 segundosPlano(const Json& v) {
    return QDateTime::fromString(QString::fromStdString(v.get<std::string>()), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toSecsSinceEpoch();
}

}  // namespace korvan::bench
