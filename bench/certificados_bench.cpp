// Issued certificates at scale: 50,000 stored documents of about 4 kB.
//
// - certificados/carga_inicial: the state holder's first local load (listed fields of every
//   document, by one query) until its list is read; beside it, the same query into a plain
//   vector through SQLite's C API. Also the holder's memory (heap in use after the load minus
//   before it, `memoria_mb`).
// - certificados/guardar/{memoria,disco}: one `guardar` of a new certificate up to the reloaded
//   list, with the 50,000 loaded; beside it, the same document upsert and queue insert in one
//   transaction through SQLite's C API (the texts serialised in the step).
// - certificados/descarga/{memoria,disco}: a download of 50,000 documents from the loopback
//   stand-in into an empty store; beside it, the same GET through QNetworkAccessManager, the same
//   JSON parse and one prepared insert per document in one transaction. On disk every batch's
//   commit waits for its syncs (rollback journal, synchronous=FULL), which the timer sees.
// Each reports ours (`lista_ms`), the baseline (`base_ms`), their ratio (`razon`, aim: 1.5 at
// most) and the longest lateness of a 10 ms timer during ours (`pausa_max_ms`, aim: under 100).

#include "soporte_sqlite.h"
#include "api_simulada.h"
#include "run_sync.h"
#include "soporte_bench.h"
#include "soporte_documentos.h"

#include "ajustes.h"
#include "certificados/plantillas_certificado.h"
#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "providers/certificado_provider.h"
#include "repositories/certificado_repository.h"
#include "services/api/sesion_actual.h"
#include "services/auth/plataforma_cliente.h"
#include "services/certificado_service.h"
#include "utils/diagnostico.h"
#include "utils/ids.h"
#include "utils/json.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcoro/qcoronetworkreply.h>

#include <sqlite3.h>

#include <malloc.h>

#include <array>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace korvan;

namespace certificados_bench {

constexpr int kCertificados = 50000;
const QString kSesion = QStringLiteral("sesion-bench-certificados-0123456789");

// A stored certificate of about 4 kB: 40 general values and 30 rows of three readings.
Json certificado(int i) {
    const std::string n = std::to_string(i);
    Json general = Json::object();
    general["cliente"] = "Empresa " + std::to_string(i % 700) + " S.A.S.";
    general["serial"] = "SN" + n;
    for (int k = 0; k < 38; ++k) general["campo_" + std::to_string(k)] = "valor " + std::to_string(k * 7 + i % 13);
    Json filas = Json::array();
    for (int r = 0; r < 30; ++r) filas.push_back({{"patron", std::to_string(r * 10)}, {"lectura", std::to_string(r * 10 + 0.1)}});
    return {{"id", "cert:equipo:eq-" + n + ":phmetro"},
            {"plantilla", i % 3 ? "phmetro" : "refractometro"},
            {"origen_tipo", "equipo"},
            {"origen_id", "eq-" + n},
            {"servicio_id", nullptr},
            {"informe_ref", nullptr},
            {"consecutivo", "K-" + n},
            {"equipo_id", "eq-" + n},
            {"serial", "SN" + n},
            {"equipo_descripcion", "pH-metro Hanna HI-2211"},
            {"empresa_nombre", "Empresa " + std::to_string(i % 700) + " S.A.S."},
            {"responsable_nombre", "Ana Ruiz"},
            {"empresa_id", "emp-" + std::to_string(i % 700)},
            {"numero_certificado", "LXD-PH-" + n},
            {"datos", {{"general", general}, {"tablas", {{"resultados", filas}}}}},
            {"resultados", {{"tablas", Json::object()}, {"resumen", {{"conforme", true}}}, {"numero", "LXD-PH-" + n}}},
            {"estado", "emitido"},
            {"version", 1},
            {"fecha_emision", "2025-03-05T08:09:10.000"},
            {"actualizado_en", "2025-03-05T08:09:10.000"}};
}

// The store's insert of one certificate (id, text) with the given origin, prepared.
sqlite3_stmt* insercionDocumento(sqlite3* db, const char* origen) {
    const std::string sql = std::string("INSERT OR REPLACE INTO modulo_documentos (modulo, id, datos, actualizado_en, origen) "
                                        "VALUES ('certificado', ?, ?, '2025-03-05T08:09:10.000', '") + origen + "')";
    sqlite3_stmt* s = nullptr;
    exigirSqlite(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), db);
    return s;
}

// Documents 0 .. cantidad-1 (by `documento`) written into the store's table of the file with one
// prepared insert each, in one transaction.
void escribirPlano(const QString& ruta, int cantidad, const std::function<const Json&(int)>& documento) {
    sqlite3* db = nullptr;
    exigirSqlite(sqlite3_open(ruta.toUtf8().constData(), &db), db);
    exigirSqlite(sqlite3_exec(db, AppDatabase::sentenciaModuloDocumentos().toUtf8().constData(), nullptr, nullptr, nullptr), db);
    exigirSqlite(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* s = insercionDocumento(db, "remoto");
    for (int i = 0; i < cantidad; ++i) {
        const Json& d = documento(i);
        const std::string id = d.at("id").get<std::string>();
        const std::string texto = d.dump();
        sqlite3_bind_text(s, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, texto.data(), static_cast<int>(texto.size()), SQLITE_STATIC);
        exigirSqlite(sqlite3_step(s), db);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    exigirSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The 50,000 documents written straight into the store's table.
void sembrar(const QString& ruta) {
    Json actual;
    escribirPlano(ruta, kCertificados, [&actual](int i) -> const Json& {
        actual = certificado(i);
        return actual;
    });
}

QString rutaBase(const QTemporaryDir& carpeta) { return carpeta.path() + u'/' + QString::fromLatin1(AppDatabase::nombreArchivo); }

// The baseline of the first load: the listed fields of every document by the same kind of query
// into a plain vector.
std::size_t listarPlano(const QString& ruta) {
    sqlite3* db = nullptr;
    exigirSqlite(sqlite3_open(ruta.toUtf8().constData(), &db), db);
    std::string sql = "SELECT rowid, id";
    for (const std::string_view campo : CertificadoEmitidoModel::kCamposListado) {
        sql += ", json_extract(datos, '$." + std::string(campo) + "')";
    }
    sql += " FROM modulo_documentos WHERE modulo = 'certificado' ORDER BY rowid";
    sqlite3_stmt* s = nullptr;
    exigirSqlite(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), db);
    std::vector<std::array<std::string, 15>> filas;
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::array<std::string, 15> fila;
        for (int c = 0; c < 15; ++c) {
            if (const unsigned char* t = sqlite3_column_text(s, c)) fila[c] = reinterpret_cast<const char*>(t);
        }
        filas.push_back(std::move(fila));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return filas.size();
}

std::size_t memoriaEnUso() { return mallinfo2().uordblks; }

void cargaInicial(benchmark::State& estado) {
    diagnostico::establecerSalida([](const QString&) {});
    const auto carpeta = bench::carpetaTemporal(false);
    sembrar(rutaBase(*carpeta));
    double lista = 0, base = 0, pausa = 0, memoria = 0;
    for (auto _ : estado) {
        AppDatabase db(carpeta->path());
        db.consultar(QStringLiteral("SELECT 1"));
        malloc_trim(0);
        const std::size_t antes = memoriaEnUso();
        auto proveedor = std::make_unique<CertificadoProvider>(db);
        bench::medir(
            estado, lista, base,
            [&] {
                bench::MedidorPausas pausas;
                pruebas::runSync(proveedor->cargar(false));
                if (proveedor->certificados().size() != kCertificados) std::abort();
                pausa = std::max(pausa, pausas.maxima());
            },
            [&] {
                if (listarPlano(rutaBase(*carpeta)) != kCertificados) std::abort();
            });
        memoria = static_cast<double>(memoriaEnUso() - antes) / (1024.0 * 1024.0);
    }
    bench::informar(estado, lista, base);
    estado.counters["pausa_max_ms"] = pausa;
    estado.counters["memoria_mb"] = memoria;
    diagnostico::restablecer();
}

void guardar(benchmark::State& estado, bool enMemoria) {
    diagnostico::establecerSalida([](const QString&) {});
    const auto carpeta = bench::carpetaTemporal(enMemoria);
    sembrar(rutaBase(*carpeta));
    AppDatabase db(carpeta->path());
    db.consultar(QStringLiteral("SELECT 1"));
    CertificadoProvider proveedor(db);
    pruebas::runSync(proveedor.cargar(false));
    sqlite3* plano = nullptr;
    exigirSqlite(sqlite3_open(rutaBase(*carpeta).toUtf8().constData(), &plano), plano);

    const PlantillaCertificado& plantilla = *PlantillasCertificado::porCodigo(u"phmetro");
    MapaTextos general{{"cliente", "Lácteos del Valle S.A.S."}, {"instrumento", "pH-metro"}, {"serial", "SN-100"},
                       {"resolucion", "0,01"}, {"fecha", "2025-03-14"}, {"sello", "57"}, {"elaboro", "Ana Ruiz"},
                       {"aprobo", "Luis Mora"}, {"tipo_servicio", "Calibración"}};
    for (int k = 0; k < 38; ++k) general.poner(QStringLiteral("campo_%1").arg(k), QStringLiteral("valor %1").arg(k));
    const TablasTexto filas = CertificadoService::filasIniciales(plantilla);

    double lista = 0, base = 0, pausa = 0;
    int n = 0;
    for (auto _ : estado) {
        ++n;
        CertificadoOrigen origen;
        origen.origenTipo = QStringLiteral("equipo");
        origen.origenId = QStringLiteral("nuevo-%1").arg(n);
        Json hecho;
        bench::medir(
            estado, lista, base,
            [&] {
                bench::MedidorPausas pausas;
                const CertificadoEmitidoModel m = pruebas::runSync(proveedor.guardar(filas, general, std::nullopt, origen, plantilla));
                if (proveedor.certificados().front().id() != m.id()) std::abort();
                hecho = m.mapa();
                pausa = std::max(pausa, pausas.maxima());
            },
            [&] {
                Json otro = hecho;
                otro["id"] = json::utf8(QStringLiteral("plano-%1").arg(n));
                bench::guardarDocumentoPlano(plano, "certificado", "certificados_emitidos.php", "CREAR", otro,
                                             Json{{"accion", "emitir"}, {"op_id", "op"}, {"datos", otro}});
            });
    }
    sqlite3_close(plano);
    bench::informar(estado, lista, base);
    estado.counters["pausa_max_ms"] = pausa;
    diagnostico::restablecer();
}

QCoro::Task<> descargaPlana(std::shared_ptr<QNetworkAccessManager> red, QString ruta) {
    QNetworkRequest p(QUrl(ajustes::urlBaseApi() + QStringLiteral("/certificados_emitidos.php")));
    p.setRawHeader("Accept", "application/json");
    for (const auto& [nombre, valor] : PlataformaCliente::cabeceras()) p.setRawHeader(nombre, valor);
    p.setRawHeader("X-KORVAN-SESSION", kSesion.toUtf8());
    auto consulta = bench::obtenerPlano(red, p);
    const Json respuesta = co_await std::move(consulta);
    const Json& data = respuesta.at("data");
    escribirPlano(ruta, static_cast<int>(data.size()), [&data](int i) -> const Json& { return data[i]; });
}

std::int64_t contar(AppDatabase& db) {
    return db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM modulo_documentos")).front().entero(u"n").value_or(0);
}

void descarga(benchmark::State& estado, bool enMemoria) {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::ApiSimulada api;
    {
        Json data = Json::array();
        for (int i = 0; i < kCertificados; ++i) data.push_back(certificado(i));
        api.responder("GET", "/certificados_emitidos.php",
                      pruebas::RespuestaGuion::json(200, Json{{"status", "ok"}, {"data", std::move(data)}}.dump()));
    }
    ajustes::establecerUrlBaseApi(api.urlBase());
    const auto red = std::make_shared<QNetworkAccessManager>();
    double lista = 0, base = 0, pausa = 0;
    // One round: an empty store for ours and another for the baseline, then `hacer(nuestra, plana)`.
    const auto ronda = [&](const auto& hacer) {
        const auto carpeta = bench::carpetaTemporal(enMemoria);
        const QString carpetaBase = carpeta->path() + QStringLiteral("/base");
        QDir().mkpath(carpetaBase);
        {
            AppDatabase plantilla(carpetaBase);
            plantilla.consultar(QStringLiteral("SELECT 1"));
            plantilla.ejecutar(AppDatabase::sentenciaModuloDocumentos());
        }
        AppDatabase db(carpeta->path());
        db.consultar(QStringLiteral("SELECT 1"));
        SesionActual::de(db).establecerTokenSesionActual(kSesion);
        CertificadoService servicio(db);
        const std::function<void()> nuestra = [&] {
            bench::MedidorPausas pausas;
            pruebas::runSync(servicio.sincronizarDesdeApi());
            pausa = std::max(pausa, pausas.maxima());
            if (contar(db) != kCertificados) std::abort();
        };
        const std::function<void()> plana = [&] {
            pruebas::runSync(descargaPlana(red, carpetaBase + u'/' + QString::fromLatin1(AppDatabase::nombreArchivo)));
        };
        hacer(nuestra, plana);
        pruebas::procesarEventos();
    };
    // A round first that counts for neither side: the process's first touch of gigabytes of
    // memory would otherwise fall on whichever side runs first.
    ronda([](const std::function<void()>& nuestra, const std::function<void()>& plana) {
        nuestra();
        plana();
    });
    pausa = 0;
    for (auto _ : estado) {
        ronda([&](const std::function<void()>& nuestra, const std::function<void()>& plana) {
            bench::medir(estado, lista, base, nuestra, plana);
        });
    }
    bench::informar(estado, lista, base);
    estado.counters["pausa_max_ms"] = pausa;
    ajustes::restablecerUrlBaseApi();
    diagnostico::restablecer();
}

const bool registradosCertificados = [] {
    benchmark::RegisterBenchmark("certificados/carga_inicial", cargaInicial)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    for (const bool enMemoria : {true, false}) {
        benchmark::RegisterBenchmark(enMemoria ? "certificados/guardar/memoria" : "certificados/guardar/disco",
                                     [enMemoria](benchmark::State& estado) { guardar(estado, enMemoria); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(100);
    }
    for (const bool enMemoria : {true, false}) {
        benchmark::RegisterBenchmark(enMemoria ? "certificados/descarga/memoria" : "certificados/descarga/disco",
                                     [enMemoria](benchmark::State& estado) { descarga(estado, enMemoria); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
    return true;
}();

}  // namespace certificados_bench
