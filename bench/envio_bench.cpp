// One push pass over 2,000 queued company updates against the loopback stand-in of the web API,
// beside a bare loop that sends the same 2,000 PUT requests (same address, headers and bodies)
// straight through QNetworkAccessManager, one after the other. Each iteration times the pass and
// then the loop, so both see the same machine load. Reports the pass's milliseconds (`motor_ms`,
// also the benchmark's time), the loop's (`base_ms`) and their ratio (`razon` = motor / base).
// Goal: a ratio under 1.3.
//
// Two variants: the database file in a memory folder ("memoria": the engine's own work) and on
// the disk ("disco": what a device pays, each sent row's deletion being one durable commit).
// The queue is filled again before each iteration, outside the timing. Log lines are formatted
// and masked as usual but go nowhere.

#include "api_simulada.h"
#include "run_sync.h"

#include "ajustes.h"
#include "database/app_database.h"
#include "repositories/cola_offline.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "services/auth/plataforma_cliente.h"
#include "services/usuario_documento_service.h"
#include "cola/contexto_sincronizacion.h"
#include "cola/modulos_api.h"
#include "sync/sync_manager.h"
#include "utils/codificacion_url.h"
#include "utils/diagnostico.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcoro/qcoronetworkreply.h>

using namespace korvan;

namespace envio_bench {

constexpr int kOperaciones = 2000;

Json empresa(int i) {
    return {{"id", QStringLiteral("e%1").arg(i).toStdString()},
            {"nombre", QStringLiteral("Básculas y Balanzas %1 S.A.S.").arg(i).toStdString()},
            {"nit", QStringLiteral("900%1").arg(i, 6, 10, QChar(u'0')).toStdString()},
            {"codigoCliente", QStringLiteral("C-%1").arg(i).toStdString()},
            {"nombreComercial", nullptr},
            {"activa", true}};
}

void encolarActualizaciones(AppDatabase& db) {
    db.transaccion([&] {
        for (int i = 0; i < kOperaciones; ++i) {
            ColaOffline::encolar(db, modulos::empresas.endpoint, modulos::empresas.entidad, TipoOperacion::actualizar,
                                 empresa(i), QStringLiteral("e%1").arg(i));
        }
    });
}

// The same request the engine builds, made once per company.
struct PeticionPlana {
    QNetworkRequest peticion;
    QByteArray cuerpo;
};

const QString kSesionBench = QStringLiteral("sesion-bench-0123456789abcdef");

std::vector<PeticionPlana> peticionesPlanas() {
    const QUrl url(ajustes::urlBaseApi() + QStringLiteral("/empresas.php"));
    std::vector<PeticionPlana> r;
    r.reserve(kOperaciones);
    for (int i = 0; i < kOperaciones; ++i) {
        QNetworkRequest p(url);
        p.setRawHeader("Accept", "application/json");
        p.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        p.setRawHeader("X-KORVAN-TOKEN", ajustes::tokenModulo(QStringLiteral("empresas")).toUtf8());
        for (const auto& [nombre, valor] : PlataformaCliente::cabeceras()) p.setRawHeader(nombre, valor);
        p.setRawHeader("X-KORVAN-SESSION", kSesionBench.toUtf8());
        QList<QPair<QString, QString>> campos;
        const Json datos = empresa(i);
        for (const auto& [clave, valor] : datos.items()) {
            campos.append({json::qs(clave), valor.is_null() ? QString() : json::textoForma(valor)});
        }
        r.push_back({p, url::codificarFormulario(campos).toUtf8()});
    }
    return r;
}

QCoro::Task<> enviarPlano(std::shared_ptr<QNetworkAccessManager> red, std::shared_ptr<const std::vector<PeticionPlana>> peticiones) {
    for (const PeticionPlana& p : *peticiones) {
        QNetworkReply* respuesta = red->put(p.peticion, p.cuerpo);
        co_await qCoro(respuesta).waitForFinished();
        const QByteArray cuerpo = respuesta->readAll();
        if (respuesta->error() != QNetworkReply::NoError || cuerpo.isEmpty()) std::abort();
        respuesta->deleteLater();
    }
}

double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// A folder in memory when the system offers one (and `enMemoria`), else a temporary folder.
std::unique_ptr<QTemporaryDir> carpetaTemporal(bool enMemoria) {
    if (enMemoria && QDir(QStringLiteral("/dev/shm")).exists()) {
        return std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/korvan-bench-XXXXXX"));
    }
    return std::make_unique<QTemporaryDir>();
}

void pasadaEmpresas(benchmark::State& estado, bool enMemoria) {
    diagnostico::establecerSalida([](const QString&) {});
    const auto carpeta = carpetaTemporal(enMemoria);
    pruebas::ApiSimulada api;
    api.responder("PUT", "/empresas.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","rows_affected":1})"));
    ajustes::establecerUrlBaseApi(api.urlBase());

    double motor = 0, base = 0;
    {
        AppDatabase db(carpeta->path());
        SesionActual& sesion = SesionActual::de(db);
        sesion.establecerTokenSesionActual(kSesionBench);
        ApiClient cliente(sesion);
        UsuarioDocumentoService documentos(cliente);
        ContextoSincronizacion contexto(db);
        SyncManager sync(db, contexto, documentos);
        pruebas::runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
        const auto red = std::make_shared<QNetworkAccessManager>();
        const auto planas = std::make_shared<const std::vector<PeticionPlana>>(peticionesPlanas());

        for (auto _ : estado) {
            encolarActualizaciones(db);
            api.olvidarPeticiones();
            QElapsedTimer t;
            t.start();
            pruebas::runSync(sync.sincronizarPendientes());
            const double e = ms(t);
            motor += e;
            estado.SetIterationTime(e / 1000);
            if (api.cuantas() != kOperaciones || !SyncPendientesRepository(db).obtenerPendientes().empty()) {
                estado.SkipWithError("la pasada no envió toda la cola");
                break;
            }

            api.olvidarPeticiones();
            t.restart();
            pruebas::runSync(enviarPlano(red, planas));
            base += ms(t);
            pruebas::procesarEventos();
        }
        pruebas::runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, std::nullopt));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double n = static_cast<double>(estado.iterations());
    estado.counters["motor_ms"] = motor / n;
    estado.counters["base_ms"] = base / n;
    estado.counters["razon"] = base > 0 ? motor / base : 0;
    ajustes::restablecerUrlBaseApi();
    diagnostico::restablecer();
}

const bool registrados = [] {
    for (const bool enMemoria : {true, false}) {
        benchmark::RegisterBenchmark(enMemoria ? "pasada_2000_empresas/memoria" : "pasada_2000_empresas/disco",
                                     [enMemoria](benchmark::State& estado) { pasadaEmpresas(estado, enMemoria); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    return true;
}();

}  // namespace envio_bench
