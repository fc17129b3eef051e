// One draft write of the service report form with 10 instruments of 4 photos of 3 MB each (the
// JSON text built away from the event loop, then stored), beside storing the same text with one
// prepared statement of a plain connection. Reports both times, their ratio and the longest the
// event loop was held during our write (`pausa_ms`; the baseline holds it for its whole time),
// on disk and in a memory folder; then the time of one immediate write (`inmediata_ms`), which
// holds the event loop throughout.

#include "run_sync.h"
#include "soporte_bench.h"

#include "database/app_database.h"
#include "informes/cadena_borradores.h"
#include "repositories/borrador_informe_general_repository.h"

#include <QRandomGenerator>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace korvan;

namespace {

constexpr int kEquipos = 10;
constexpr int kFotosPorEquipo = 4;
constexpr qsizetype kBytesFoto = 3 * 1024 * 1024;

void exigirSqlite(int resultado, sqlite3* db) {
    if (resultado != SQLITE_OK && resultado != SQLITE_DONE && resultado != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

ValoresInforme formularioConFotos() {
    ValoresInforme valores;
    valores.trabajo = QStringLiteral("Mantenimiento preventivo de las balanzas de la planta");
    valores.bloques.resize(kEquipos);
    QRandomGenerator azar(29);
    for (int i = 0; i < kEquipos; ++i) {
        BloqueEquipo& b = valores.bloques[static_cast<std::size_t>(i)];
        b.nombre = QStringLiteral("Balanza %1").arg(i + 1);
        b.serial = QStringLiteral("S-%1").arg(i + 1);
        b.trabajosSeleccionados = {QStringLiteral("Limpieza general"), QStringLiteral("Prueba operativa")};
        for (int f = 0; f < kFotosPorEquipo; ++f) {
            QByteArray bytes(kBytesFoto, Qt::Uninitialized);
            azar.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            b.fotos.emplace_back(EvidenciaFotograficaModel{.intervencionId = QStringLiteral("srv-1"),
                                                           .foto = std::move(bytes),
                                                           .fecha = FechaHora::local(2026, 3, 5, 9, f)});
        }
    }
    return valores;
}

void BM_BorradorConFotos(benchmark::State& estado) {
    bench::asegurarAplicacion();
    const auto carpeta = bench::carpetaTemporal(estado.range(0) == 1);
    AppDatabase db(carpeta->path());
    const ValoresInforme valores = formularioConFotos();
    const QByteArray texto = textoBorrador(valores);
    // Opens the database (and creates its tables) before the plain connection looks for them.
    BorradorInformeGeneralRepository(db).obtener(QStringLiteral("srv-1"));

    sqlite3* plano = nullptr;
    exigirSqlite(sqlite3_open(db.ruta().toUtf8().constData(), &plano), plano);
    sqlite3_stmt* insercion = nullptr;
    exigirSqlite(sqlite3_prepare_v2(plano,
                                    "INSERT OR REPLACE INTO borradores_informes_generales (servicio_id, datos, actualizado_en) "
                                    "VALUES (?, ?, ?)",
                                    -1, &insercion, nullptr),
                 plano);

    double lista = 0, base = 0, pausa = 0;
    for (auto _ : estado) {
        bench::medir(
            estado, lista, base,
            [&] {
                auto cadena = std::make_shared<CadenaBorradores>(db, QStringLiteral("srv-1"));
                bench::MedidorPausas pausas;
                cadena->encolar(valores);
                pruebas::runSync(CadenaBorradores::esperar(cadena));
                pausa = std::max(pausa, pausas.maxima());
            },
            [&] {
                exigirSqlite(sqlite3_reset(insercion), plano);
                sqlite3_bind_text(insercion, 1, "srv-2", -1, SQLITE_STATIC);
                sqlite3_bind_text64(insercion, 2, texto.constData(), static_cast<sqlite3_uint64>(texto.size()), SQLITE_STATIC,
                                    SQLITE_UTF8);
                sqlite3_bind_int64(insercion, 3, 0);
                exigirSqlite(sqlite3_step(insercion), plano);
            });
    }
    bench::informar(estado, lista, base);
    estado.counters["pausa_ms"] = pausa;
    // The immediate write (leaving the foreground, closing) builds and stores on the event loop:
    // all of it is a stall.
    {
        auto cadena = std::make_shared<CadenaBorradores>(db, QStringLiteral("srv-1"));
        QElapsedTimer t;
        t.start();
        cadena->escribirAhora(valores);
        estado.counters["inmediata_ms"] = bench::ms(t);
    }
    estado.counters["mb"] = static_cast<double>(texto.size()) / (1024.0 * 1024.0);
    sqlite3_finalize(insercion);
    sqlite3_close(plano);
}

}  // namespace

// On disk, then in a memory folder (the write without the disk's own time).
BENCHMARK(BM_BorradorConFotos)->Name("informes_borrador/10x4_fotos_3mb/disco")->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BorradorConFotos)->Name("informes_borrador/10x4_fotos_3mb/memoria")->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
