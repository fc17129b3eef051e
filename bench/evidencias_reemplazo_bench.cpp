// `evidencias_reemplazo/900_fotos`: the report save's replacement of one handled instrument's
// photos (EvidenciaFotograficaProvider::sincronizarPorEquipoIntervenido: two kept, two dropped,
// two new of 350 KB) over a database that holds 900 photos of 350 KB, beside the same rows
// deleted and inserted through prepared statements of a plain connection in one transaction.
// The call holds the event loop throughout, so its time is also the stall (`pausa_max_ms`);
// `mb_retenidos` is what the holder keeps in memory afterwards.

#include "soporte_sqlite.h"
#include "soporte_bench.h"

#include "database/app_database.h"
#include "providers/evidencia_fotografica_provider.h"
#include "repositories/evidencia_fotografica_repository.h"
#include "utils/diagnostico.h"

#include <QRandomGenerator>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace korvan;

namespace evidencias_reemplazo_bench {

// 900 photos at 4 per instrument give 225 instruments, "ei-0" to "ei-224".
constexpr int kFotosGuardadas = 900;
constexpr int kFotosPorEquipo = 4;
// 350 × 1024 = 358,400 bytes, a multiple of 4, so the 32-bit fill below covers every byte.
constexpr qsizetype kBytesFoto = 350 * 1024;

QByteArray fotoAlAzar(QRandomGenerator& azar) {
    QByteArray bytes(kBytesFoto, Qt::Uninitialized);
    // Fills the buffer with 358,400 / 4 = 89,600 random 32-bit words.
    azar.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

void BM_ReemplazoFotos(benchmark::State& estado) {
    bench::asegurarAplicacion();
    diagnostico::establecerSalida([](const QString&) {});
    const auto carpeta = bench::carpetaTemporal(false);
    AppDatabase db(carpeta->path());
    // The fixed seed makes every run write the same photo bytes.
    QRandomGenerator azar(31);
    // 225 handled instruments of 4 photos each; instruments "ei-0" and "ei-1" are replaced.
    {
        EvidenciaFotograficaRepository repositorio(db);
        for (int e = 0; e < kFotosGuardadas / kFotosPorEquipo; ++e) {
            std::vector<EvidenciaFotograficaModel> fotos;
            for (int f = 0; f < kFotosPorEquipo; ++f) fotos.push_back({.foto = fotoAlAzar(azar), .fecha = FechaHora::local(2026, 3, 5, 9, f)});
            // Instrument e gets intervention "srv-" + e / 10, so "ei-0" through "ei-9" all share
            // "srv-0".
            repositorio.sincronizarPorEquipoIntervenido(QStringLiteral("ei-%1").arg(e), fotos, QStringLiteral("srv-%1").arg(e / 10));
        }
    }
    EvidenciaFotograficaProvider proveedor(db);

    sqlite3* plano = nullptr;
    // A second, plain connection on the same file; the 5-second busy timeout makes it wait out
    // locks held by the app's connection instead of failing at once.
    exigirSqlite(sqlite3_open(db.ruta().toUtf8().constData(), &plano), plano);
    sqlite3_busy_timeout(plano, 5000);
    sqlite3_stmt* borrar = nullptr;
    sqlite3_stmt* insertar = nullptr;
    exigirSqlite(sqlite3_prepare_v2(plano, "DELETE FROM evidencias_fotograficas WHERE id = ?", -1, &borrar, nullptr), plano);
    // Plain inserts always go to instrument "ei-1" under "srv-0" with date 0.
    exigirSqlite(sqlite3_prepare_v2(plano,
                                    "INSERT INTO evidencias_fotograficas (id, equipo_intervenido_id, intervencion_id, foto, fecha) "
                                    "VALUES (?, 'ei-1', 'srv-0', ?, 0)",
                                    -1, &insertar, nullptr),
                 plano);
    // Ids are read afresh each round because the previous round replaced some of the rows.
    const auto idsDe = [&db](const char* equipo) {
        std::vector<QString> ids;
        for (const EvidenciaFotograficaModel& f : EvidenciaFotograficaRepository(db).obtenerPorEquipoIntervenido(QString::fromLatin1(equipo)))
            ids.push_back(*f.id);
        return ids;
    };

    bench::CifrasPantalla cifras;
    int vuelta = 0;
    for (auto _ : estado) {
        // Two photos kept, two dropped, two new.
        std::vector<EvidenciaFotograficaModel> nuevas;
        // Passing only the first two ids keeps those photos and leaves the other stored ones out;
        // this needs at least two stored photos, which holds because each round leaves four.
        const std::vector<QString> nuestras = idsDe("ei-0");
        for (std::size_t i = 0; i < 2; ++i) nuevas.push_back({.id = nuestras[i]});
        for (int i = 0; i < 2; ++i) nuevas.push_back({.foto = fotoAlAzar(azar), .fecha = FechaHora::local(2026, 3, 6, 9, i)});
        // The plain side keeps the first two "ei-1" rows, deletes the rest and adds two, so "ei-1"
        // also stays at four photos.
        const std::vector<QString> planas = idsDe("ei-1");
        std::vector<QByteArray> bytesPlanos{fotoAlAzar(azar), fotoAlAzar(azar)};
        // `vuelta` numbers the plain ids, e.g. "plana-3-1", so no round reuses an id inserted
        // earlier.
        ++vuelta;
        cifras.medir(
            estado, [&] { proveedor.sincronizarPorEquipoIntervenido(QStringLiteral("ei-0"), nuevas, QStringLiteral("srv-0")); },
            [&] {
                // BEGIN IMMEDIATE takes the write lock at the start, so the deletes and inserts
                // form one transaction.
                exigirSqlite(sqlite3_exec(plano, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), plano);
                for (std::size_t i = 2; i < planas.size(); ++i) {
                    const QByteArray id = planas[i].toUtf8();
                    exigirSqlite(sqlite3_reset(borrar), plano);
                    // SQLITE_TRANSIENT makes SQLite copy the id, since `id` ends with this loop
                    // pass.
                    sqlite3_bind_text(borrar, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
                    exigirSqlite(sqlite3_step(borrar), plano);
                }
                for (std::size_t i = 0; i < bytesPlanos.size(); ++i) {
                    const QByteArray id = QStringLiteral("plana-%1-%2").arg(vuelta).arg(i).toUtf8();
                    exigirSqlite(sqlite3_reset(insertar), plano);
                    sqlite3_bind_text(insertar, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
                    // SQLITE_STATIC holds up because `bytesPlanos` outlives the step.
                    sqlite3_bind_blob64(insertar, 2, bytesPlanos[i].constData(), static_cast<sqlite3_uint64>(bytesPlanos[i].size()),
                                        SQLITE_STATIC);
                    exigirSqlite(sqlite3_step(insertar), plano);
                }
                exigirSqlite(sqlite3_exec(plano, "COMMIT", nullptr, nullptr, nullptr), plano);
            });
    }
    cifras.publicar(estado);
    qsizetype retenidos = 0;
    // Sums the photo bytes the provider still holds; 900 photos of 358,400 bytes would read about
    // 307.6 MB.
    for (const EvidenciaFotograficaModel& f : proveedor.evidencias()) retenidos += f.foto.size();
    estado.counters["mb_retenidos"] = static_cast<double>(retenidos) / (1024.0 * 1024.0);
    sqlite3_finalize(borrar);
    sqlite3_finalize(insertar);
    sqlite3_close(plano);
    diagnostico::restablecer();
}

BENCHMARK(BM_ReemplazoFotos)->Name("evidencias_reemplazo/900_fotos")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace evidencias_reemplazo_bench
