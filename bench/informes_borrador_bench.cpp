// The draft writes of the service report form with 10 instruments of 4 photos of 3 MB each, on
// disk and in a memory folder. A draft's text names its photos by id; each photo's bytes are kept
// once, apart from the text.
//
// Per iteration, through the form's chain of writes (CadenaBorradores):
// - a queued write after a keystroke (the photos already kept): `lista_ms` (the benchmark's time)
//   beside the same text stored with one prepared statement of a plain connection (`base_ms`),
//   `razon`, and the longest the event loop was held during it (`pausa_tecla_ms`);
// - an immediate write after a keystroke (leaving the foreground, closing the form), all of it on
//   the event loop: `inmediata_ms` (the longest of the iterations);
// - the first queued write of the form, every photo new (`primera_ms`), beside the same rows
//   stored through plain statements in one transaction (`base_primera_ms`), with its stall
//   `pausa_primera_ms`.
// `pausa_max_ms` is the longest stall of the queued writes; `inmediata_nueva_ms` one immediate
// write that finds all 40 photos new (the worst case: the application closed right after they
// were taken).

#include "soporte_sqlite.h"
#include "run_sync.h"
#include "soporte_bench.h"

#include "database/app_database.h"
#include "informes/cadena_borradores.h"
#include "repositories/borrador_informe_general_repository.h"
#include "utils/diagnostico.h"

#include <QRandomGenerator>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace korvan;

namespace informes_borrador_bench {

constexpr int kEquipos = 10;
constexpr int kFotosPorEquipo = 4;
constexpr qsizetype kBytesFoto = 3 * 1024 * 1024;

// The form's values; new photos (new ids) each time.
ValoresInforme formularioConFotos(QRandomGenerator& azar) {
    ValoresInforme valores;
    valores.trabajo = QStringLiteral("Mantenimiento preventivo de las balanzas de la planta");
    valores.bloques.resize(kEquipos);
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

// A plain connection's prepared statements for the same rows.
struct Plano {
    explicit Plano(const QString& ruta) {
        exigirSqlite(sqlite3_open(ruta.toUtf8().constData(), &db), db);
        sqlite3_busy_timeout(db, 5000);
        exigirSqlite(sqlite3_prepare_v2(db,
                                        "INSERT OR REPLACE INTO borradores_informes_generales (servicio_id, datos, actualizado_en) "
                                        "VALUES (?, ?, ?)",
                                        -1, &texto, nullptr),
                     db);
        exigirSqlite(sqlite3_prepare_v2(db,
                                        "INSERT OR REPLACE INTO borradores_informes_fotos (servicio_id, foto_id, bytes) VALUES (?, ?, ?)",
                                        -1, &foto, nullptr),
                     db);
    }
    ~Plano() {
        sqlite3_finalize(texto);
        sqlite3_finalize(foto);
        sqlite3_close(db);
    }
    void guardarTexto(const QByteArray& servicio, const QByteArray& datos) {
        exigirSqlite(sqlite3_reset(texto), db);
        sqlite3_bind_text(texto, 1, servicio.constData(), static_cast<int>(servicio.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text64(texto, 2, datos.constData(), static_cast<sqlite3_uint64>(datos.size()), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int64(texto, 3, 0);
        exigirSqlite(sqlite3_step(texto), db);
    }
    void guardarTodo(const QByteArray& servicio, const ValoresInforme& valores, const QByteArray& datos) {
        exigirSqlite(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        for (const BloqueEquipo& b : valores.bloques) {
            for (const FotoInforme& f : b.fotos) {
                const QByteArray id = f.id().toUtf8();
                exigirSqlite(sqlite3_reset(foto), db);
                sqlite3_bind_text(foto, 1, servicio.constData(), static_cast<int>(servicio.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(foto, 2, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
                sqlite3_bind_blob64(foto, 3, f.foto().foto.constData(), static_cast<sqlite3_uint64>(f.foto().foto.size()), SQLITE_STATIC);
                exigirSqlite(sqlite3_step(foto), db);
            }
        }
        guardarTexto(servicio, datos);
        exigirSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* texto = nullptr;
    sqlite3_stmt* foto = nullptr;
};

void BM_BorradorConFotos(benchmark::State& estado) {
    bench::asegurarAplicacion();
    diagnostico::establecerSalida([](const QString&) {});
    const auto carpeta = bench::carpetaTemporal(estado.range(0) == 1);
    AppDatabase db(carpeta->path());
    QRandomGenerator azar(29);
    // Opens the database and makes both tables before the plain connection looks for them.
    BorradorInformeGeneralRepository(db).idsFotos(QStringLiteral("srv-0"));
    Plano plano(db.ruta());

    double lista = 0, base = 0, primera = 0, basePrimera = 0, pausaTecla = 0, pausaPrimera = 0, inmediata = 0;
    int vuelta = 0;
    for (auto _ : estado) {
        ++vuelta;
        const QString servicio = QStringLiteral("srv-%1").arg(vuelta);
        ValoresInforme valores = formularioConFotos(azar);
        auto cadena = std::make_shared<CadenaBorradores>(db, servicio);
        const auto escribir = [&](double& pausa) {
            bench::MedidorPausas pausas;
            QElapsedTimer t;
            t.start();
            cadena->encolar(valores);
            pruebas::runSync(CadenaBorradores::esperar(cadena));
            const double e = bench::ms(t);
            pausa = std::max(pausa, pausas.maxima());
            return e;
        };
        // The form's first draft: every photo new.
        primera += escribir(pausaPrimera);
        {
            QElapsedTimer t;
            t.start();
            plano.guardarTodo(QStringLiteral("base-%1").arg(vuelta).toUtf8(), valores, textoBorrador(valores));
            basePrimera += bench::ms(t);
        }
        // A pause in typing: the text changed, the photos are kept.
        valores.bloques[3].observaciones += QStringLiteral("Revisada la celda de carga. ");
        const double e = escribir(pausaTecla);
        lista += e;
        estado.SetIterationTime(e / 1000);
        {
            const QByteArray datos = textoBorrador(valores);
            QElapsedTimer t;
            t.start();
            plano.guardarTexto(QStringLiteral("base-%1").arg(vuelta).toUtf8(), datos);
            base += bench::ms(t);
        }
        // Leaving the foreground right after a keystroke.
        valores.bloques[3].observaciones += u'x';
        QElapsedTimer t;
        t.start();
        cadena->escribirAhora(valores);
        inmediata = std::max(inmediata, bench::ms(t));
        // The next iteration starts from empty tables (not timed).
        exigirSqlite(sqlite3_exec(plano.db, "DELETE FROM borradores_informes_fotos; DELETE FROM borradores_informes_generales", nullptr,
                                  nullptr, nullptr),
                     plano.db);
    }
    bench::informar(estado, lista, base);
    const double n = static_cast<double>(estado.iterations());
    estado.counters["pausa_tecla_ms"] = pausaTecla;
    estado.counters["pausa_primera_ms"] = pausaPrimera;
    estado.counters["pausa_max_ms"] = std::max(pausaTecla, pausaPrimera);
    estado.counters["primera_ms"] = primera / n;
    estado.counters["base_primera_ms"] = basePrimera / n;
    estado.counters["razon_primera"] = basePrimera > 0 ? primera / basePrimera : 0;
    estado.counters["inmediata_ms"] = inmediata;
    // The worst immediate write: all 40 photos new.
    {
        ValoresInforme nuevas = formularioConFotos(azar);
        auto cadena = std::make_shared<CadenaBorradores>(db, QStringLiteral("srv-inmediata"));
        QElapsedTimer t;
        t.start();
        cadena->escribirAhora(nuevas);
        estado.counters["inmediata_nueva_ms"] = bench::ms(t);
    }
    estado.counters["mb_fotos"] = static_cast<double>(kEquipos * kFotosPorEquipo * kBytesFoto) / (1024.0 * 1024.0);
    diagnostico::restablecer();
}

// On disk, then in a memory folder (the write without the disk's own time).
BENCHMARK(BM_BorradorConFotos)->Name("informes_borrador/10x4_fotos_3mb/disco")->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BorradorConFotos)->Name("informes_borrador/10x4_fotos_3mb/memoria")->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace informes_borrador_bench
