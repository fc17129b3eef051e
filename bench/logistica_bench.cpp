// Logistics at scale: the state holder holding 20,000 processes of about 1 kB.
//
// - logistica/recibir/{memoria,disco}: one `recibir` of a pending process from the call until
//   the holder's list shows it first and its counts are read again; beside it, the same document
//   upsert and queue insert in one transaction through SQLite's C API (the texts serialised in
//   the step). Reports ours (`lista_ms`, aim: under 50), the baseline (`base_ms`), their ratio
//   (`razon`) and the longest lateness of a 10 ms timer during ours (`pausa_max_ms`).

#include "run_sync.h"
#include "soporte_bench.h"
#include "soporte_documentos.h"

#include "database/app_database.h"
#include "providers/logistica_provider.h"
#include "utils/diagnostico.h"
#include "utils/json.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace korvan;

namespace logistica_bench {

// Count of seeded processes; `recibir` aborts if the holder loads any other number, or if that
// count changes after a reception.
constexpr int kProcesos = 20000;

// Indexed by `i % 4`. Only numbers that are multiples of 4 start as "pendiente_recepcion".
const char* const kEstadosLogistica[] = {"pendiente_recepcion", "recibido", "enviado", "finalizado"};

// A stored process of about 1 kB in the state its number gives.
Json proceso(int i) {
    // Builds process `i` from its number. For example, i = 4 gives "log-4", "intervenido" (4 % 5 ≠
    // 0), "pendiente_recepcion" (4 % 4 = 0), "sol-1" and "emp-4". Of the 20,000 processes, 4,000
    // are pending intervened ones: 5,000 multiples of 4 minus the 1,000 multiples of 20.
    const std::string n = std::to_string(i);
    Json archivos = Json::array();
    for (int k = 0; k < 2; ++k) {
        archivos.push_back({{"id", "local-" + std::to_string(1000 + k) + "-" + n}, {"categoria", k ? "evidencia" : "guia"},
                            {"nombre", "archivo_" + std::to_string(k) + ".jpg"}, {"tamano", 120000 + i}, {"local", true}});
    }
    return {{"id", "log-" + n},
            {"tipo_proceso", i % 5 ? "intervenido" : "calibracion_acreditada"},
            {"origen_tipo", i % 5 ? "equipo_en_servicio" : "calibracion_equipo"},
            {"origen_id", "eq-" + n},
            {"solicitud_id", "sol-" + std::to_string(i / 4)},
            {"servicio_id", nullptr},
            {"empresa_id", "emp-" + std::to_string(i % 700)},
            {"empresa_nombre", "Empresa " + std::to_string(i % 700) + " S.A.S."},
            {"serial", "SN" + n},
            {"equipo_descripcion", "Balanza Metrolab B-20 de 30 kg"},
            {"informe_ref", "INF-" + n},
            {"certificado_ref", nullptr},
            {"observaciones", "Equipo con estuche; revisar tornillería antes de despachar."},
            {"fecha_liberacion", "2025-03-05T08:09:10.000"},
            {"estado", kEstadosLogistica[i % 4]},
            {"liberado_por", "u1"},
            {"archivos", archivos},
            {"creado_en", "2025-03-05T08:09:10.000"},
            {"actualizado_en", "2025-03-05T08:09:10.000"},
            {"consecutivo", "L-" + n}};
}

// Accepts only SQLITE_OK and SQLITE_DONE. Any other code, SQLITE_ROW included, prints the
// connection's last error and aborts the whole run.
void exigirLogistica(int resultado, sqlite3* db) {
    if (resultado != SQLITE_OK && resultado != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// The 20,000 processes written straight into the store's table.
void sembrarProcesos(const QString& ruta) {
    sqlite3* db = nullptr;
    exigirLogistica(sqlite3_open(ruta.toUtf8().constData(), &db), db);
    // Runs the module's own schema statement, so the table and its columns match what the store
    // reads.
    exigirLogistica(sqlite3_exec(db, AppDatabase::sentenciaModuloDocumentos().toUtf8().constData(), nullptr, nullptr, nullptr), db);
    // One transaction for all 20,000 inserts, committed at the end.
    exigirLogistica(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* s = nullptr;
    exigirLogistica(sqlite3_prepare_v2(db, "INSERT INTO modulo_documentos (modulo, id, datos, actualizado_en, origen) "
                                           "VALUES ('logistica', ?, ?, '2025-03-05T08:09:10.000', 'remoto')",
                                       -1, &s, nullptr),
                    db);
    for (int i = 0; i < kProcesos; ++i) {
        const Json d = proceso(i);
        const std::string id = d["id"].get<std::string>();
        const std::string texto = d.dump();
        // SQLITE_STATIC is enough here because `id` and `texto` live until after this iteration's
        // step and reset.
        sqlite3_bind_text(s, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, texto.data(), static_cast<int>(texto.size()), SQLITE_STATIC);
        exigirLogistica(sqlite3_step(s), db);
        // Resetting lets the same prepared insert run again. The next iteration's binds replace
        // these values.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    exigirLogistica(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// Called with a fresh temporary folder on every run. `enMemoria` selects the memory folder or a
// disk folder.
void recibir(benchmark::State& estado, bool enMemoria) {
    // Discards diagnostic lines, so logging is not part of the time.
    diagnostico::establecerSalida([](const QString&) {});
    const auto carpeta = bench::carpetaTemporal(enMemoria);
    const QString ruta = carpeta->path() + u'/' + QString::fromLatin1(AppDatabase::nombreArchivo);
    {
        // Opened and queried once in its own scope, so the store's file exists before seeding. The
        // connection is closed again before the raw connection writes to it.
        AppDatabase creada(carpeta->path());
        creada.consultar(QStringLiteral("SELECT 1"));
    }
    sembrarProcesos(ruta);
    AppDatabase db(carpeta->path());
    db.consultar(QStringLiteral("SELECT 1"));
    LogisticaProvider proveedor(db);
    // Loads all seeded processes into the holder before any timing starts.
    pruebas::runSync(proveedor.cargar(false));
    if (proveedor.procesos().size() != kProcesos) std::abort();
    // The pending processes, oldest stored first, one per iteration.
    std::vector<ProcesoLogisticaModel> pendientes = proveedor.porTipo(QStringLiteral("intervenido"), QStringLiteral("pendiente_recepcion"));
    // A second, raw connection to the same file, used only by the baseline.
    sqlite3* plano = nullptr;
    exigirLogistica(sqlite3_open(ruta.toUtf8().constData(), &plano), plano);

    double lista = 0, base = 0, pausa = 0;
    int n = 0;
    for (auto _ : estado) {
        // `n` is the number of receptions so far. `at` throws if there are more iterations than
        // pending processes (100 against 4,000).
        const ProcesoLogisticaModel p = pendientes.at(static_cast<std::size_t>(n++));
        Json hecho;
        bench::medir(
            estado, lista, base,
            [&] {
                bench::MedidorPausas pausas;
                const ProcesoLogisticaModel r = pruebas::runSync(proveedor.recibir(p, QStringLiteral("Sin novedad"), QStringLiteral("Luis Mora")));
                // After each reception, the received process must lead the list, the holder's
                // pending count must equal `n`, and the total must remain 20,000. Otherwise the
                // run aborts.
                if (proveedor.procesos().front().id() != r.id() || proveedor.pendientes() != n ||
                    proveedor.procesos().size() != kProcesos) {
                    std::abort();
                }
                // Keeps the received document as a map so the baseline can write the same content.
                hecho = r.mapa();
                // Keeps the largest timer lateness across all iterations, not just the last one.
                pausa = std::max(pausa, pausas.maxima());
            },
            [&] {
                // The baseline works on a copy with its own id, "plano-" plus `n`. Its upsert and
                // queue row therefore never reuse an earlier iteration's id.
                Json otro = hecho;
                otro["id"] = "plano-" + std::to_string(n);
                const Json datos{{"id", otro["id"]}, {"persona_recibe", "Luis Mora"}, {"observaciones", "Sin novedad"},
                                 {"fecha_recepcion", otro["fecha_recepcion"]}};
                bench::guardarDocumentoPlano(plano, "logistica_plano", "logistica_plano.php", "ACTUALIZAR", otro,
                                             Json{{"accion", "recibir"}, {"op_id", "op"}, {"datos", datos}});
            });
    }
    sqlite3_close(plano);
    bench::informar(estado, lista, base);
    estado.counters["pausa_max_ms"] = pausa;
    diagnostico::restablecer();
}

// Runs during static initialisation and registers both variants, memory and disk, each with 100
// manual-time iterations in milliseconds.
const bool registradosLogistica = [] {
    for (const bool enMemoria : {true, false}) {
        benchmark::RegisterBenchmark(enMemoria ? "logistica/recibir/memoria" : "logistica/recibir/disco",
                                     [enMemoria](benchmark::State& estado) { recibir(estado, enMemoria); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(100);
    }
    // The returned value only exists to force the lambda to run.
    return true;
}();

}  // namespace logistica_bench
