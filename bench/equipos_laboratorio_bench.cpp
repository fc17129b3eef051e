// The laboratory item lists over 20,000 items inside the test frame: one keystroke in the search of
// the equipment list and of the traceability browser ("ohaus 1" typed letter by letter and erased),
// from the key event to the painted window, each beside a plain Qt proxy filter over the same
// columns (QStandardItemModel, QSortFilterProxyModel on every column, a QTableView); and one
// item's history read among 100,000 traceability entries through the holder beside a plain
// prepared SELECT of the same rows on the same file. Reports `lista_ms`, `base_ms` and `razon`.
// Goal: under 50 ms each.

#include "soporte_bench.h"

#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "navegador.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/trazabilidad_equipo_provider.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "repositories/trazabilidad_equipo_repository.h"
#include "screens/laboratorio/equipos_en_servicio_screen.h"
#include "screens/laboratorio/trazabilidad_equipos_screen.h"
#include "utils/diagnostico.h"

#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace korvan;
using namespace korvan::bench;

namespace equipos_laboratorio_bench {

// With 5 log entries per item, 20,000 items give the 100,000 traceability entries that the history
// read searches among.
constexpr int kItemsLab = 20000;
constexpr int kEntradasPorItem = 5;
const QString kBusquedaLab = QStringLiteral("ohaus 1");

// Builds item i from i alone, so the frame's database, the baseline model and the history lookups
// all regenerate the same values; for example i = 7 gives id "ES-1700000000007", state "Recibido"
// (7 % 6 = 1), brand "Kern" (7 % 5 = 2), model "PX7" and technician "t-7".
EquipoEnServicioModel itemLab(int i) {
    static const QStringList estados{"Ingresado al laboratorio", "Recibido", "En diagnóstico", "En intervención", "Finalizado",
                                     "Entregado"};
    static const QStringList marcas{"Ohaus", "Mettler", "Kern", "Fluke", "Wika"};
    EquipoEnServicioModel e;
    e.id = QStringLiteral("ES-%1").arg(1700000000000LL + i);
    // The running number repeats the id, so the first column of both lists shows the same text.
    e.consecutivo = *e.id;
    // Month runs 1 to 12 and day 1 to 28, so every generated date exists in every month.
    e.fechaIngreso = FechaHora::local(2025, 1 + i % 12, 1 + i % 28, 9, 0);
    e.estado = estados[i % estados.size()];
    e.tipoEquipo = QStringLiteral("Balanza");
    e.serial = QStringLiteral("SN-%1").arg(i);
    e.marca = marcas[i % marcas.size()];
    e.modelo = QStringLiteral("PX%1").arg(i % 300);
    e.tecnicoId = QStringLiteral("t-%1").arg(i % 12);
    e.estadoRecepcion = QStringLiteral("Conforme");
    return e;
}

// The frame over a database holding the items and their log.
struct MarcoLab {
    // Silences log output, fills the database in a single transaction and loads the equipment
    // holder, so every screen opens over 20,000 items already in memory.
    MarcoLab() {
        diagnostico::establecerSalida([](const QString&) {});
        // The frame's database lives in `carpeta`; because that member is declared before `marco`,
        // the folder exists before the frame is built and outlives it on destruction.
        marco = std::make_unique<pruebas::MarcoPrueba>(std::function<QWidget*()>{}, QSize(1280, 800), carpeta.path());
        AppDatabase& db = marco->db();
        EquipoEnServicioRepository equipos(db);
        TrazabilidadEquipoRepository log(db);
        // The 20,000 item inserts and 100,000 log inserts share one commit.
        db.transaccion([&] {
            for (int i = 0; i < kItemsLab; ++i) {
                const EquipoEnServicioModel e = itemLab(i);
                equipos.insertar(e);
                for (int k = 0; k < kEntradasPorItem; ++k) {
                    // Entry ids are the item id plus "-k", such as "ES-1700000000000-3"; the day
                    // is 1 + k, so the five entries of an item have distinct dates for the
                    // history's ORDER BY fecha.
                    log.insertar({.id = *e.id + u'-' + QString::number(k), .equipoEnServicioId = *e.id,
                                  .estado = QStringLiteral("Recibido"), .fecha = FechaHora::local(2025, 2, 1 + k, 8, i % 60),
                                  .observacion = QStringLiteral("Paso %1").arg(k)});
                }
            }
        });
        pruebas::runSync(marco->raiz().buscar<EquipoEnServicioProvider>().cargarEquipos());
    }
    // The frame is dropped before output is restored, so anything logged during teardown still
    // goes to the silent sink.
    ~MarcoLab() {
        marco.reset();
        diagnostico::restablecer();
    }
    // Path opened read-only by the plain connection in the history benchmark; it must match the
    // file name the frame's database uses inside `carpeta`.
    QString archivo() const { return carpeta.filePath(QStringLiteral("korvan_database.sqlite")); }

    QTemporaryDir carpeta;
    std::unique_ptr<pruebas::MarcoPrueba> marco;
};

// The function-local static builds the 20,000-item frame on first use and shares it with all three
// benchmarks, so the setup is paid once per process.
MarcoLab& marcoLab() {
    static MarcoLab m;
    return m;
}

// The plain baseline: the same columns in a standard model behind a proxy filter on every column.
struct BaseLab {
    // Each getter yields one column's text; the model is sized 20,000 rows by the number of
    // getters, and each cell is filled from its getter.
    explicit BaseLab(const QList<std::function<QString(const EquipoEnServicioModel&)>>& columnas)
        : modelo(kItemsLab, static_cast<int>(columnas.size())) {
        for (int i = 0; i < kItemsLab; ++i) {
            const EquipoEnServicioModel e = itemLab(i);
            for (int c = 0; c < columnas.size(); ++c) modelo.setItem(i, c, new QStandardItem(columnas[c](e)));
        }
        // Key column -1 makes the proxy match the text in any column, and the match ignores case.
        filtro.setFilterKeyColumn(-1);
        filtro.setFilterCaseSensitivity(Qt::CaseInsensitive);
        vista = vistaPlana(filtro, modelo, {1280, 700});
    }
    void filtrar(const QString& texto) {
        // A fixed string is matched as plain text, not as a pattern, and the view is painted so
        // the cost of the new rows is included.
        filtro.setFilterFixedString(texto);
        dibujar(*vista);
    }
    QStandardItemModel modelo;
    QSortFilterProxyModel filtro;
    std::unique_ptr<QTableView> vista;
};

// `Pantalla` must offer `busqueda()` for the search field and `lista()` with a model, as both are
// called below.
template <class Pantalla>
void teclasEnLista(benchmark::State& estado, const QList<std::function<QString(const EquipoEnServicioModel&)>>& columnas) {
    asegurarAplicacion();
    MarcoLab& m = marcoLab();
    auto* pantalla = new Pantalla;
    m.marco->navegador().apilar(pantalla);
    // Painting once before the loop keeps the first paint of the screen out of the first timed
    // keystroke.
    dibujar(m.marco->ventana());
    BaseLab base(columnas);
    double lista = 0, plano = 0;
    int paso = 0;
    for (auto _ : estado) {
        // The step counter selects this iteration's keystroke in typing and erasing "ohaus 1";
        // `letra` is typed into the screen, while the baseline receives `despues`, the field's
        // text after that key.
        const Pulsacion p = pulsacion(kBusquedaLab, paso++);
        medir(
            estado, lista, plano,
            [&] {
                teclear(pantalla->busqueda(), p.letra);
                dibujar(m.marco->ventana());
            },
            [&] { base.filtrar(p.despues); });
    }
    informar(estado, lista, plano);
    // `filas` records how many rows the screen's list holds after the last keystroke.
    estado.counters["filas"] = pantalla->lista()->modelo().rowCount();
    m.marco->navegador().retroceder();
    // Flushing deferred deletions after going back keeps the removed screen's objects from
    // lingering into the next benchmark.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Six getters match the equipment list's columns; the second is a constant dash.
void BM_ListaEquiposTecla(benchmark::State& estado) {
    teclasEnLista<EquiposEnServicioScreen>(
        estado, {[](const EquipoEnServicioModel& e) { return e.consecutivo; }, [](const EquipoEnServicioModel&) { return QStringLiteral("—"); },
                 [](const EquipoEnServicioModel& e) { return *e.tipoEquipo; }, [](const EquipoEnServicioModel& e) { return *e.serial; },
                 [](const EquipoEnServicioModel& e) { return *e.marca; }, [](const EquipoEnServicioModel& e) { return e.estado; }});
}

// Seven getters match the traceability browser's columns, with a constant "Sin empresa" in the
// second.
void BM_TrazabilidadTecla(benchmark::State& estado) {
    teclasEnLista<TrazabilidadEquiposScreen>(
        estado, {[](const EquipoEnServicioModel& e) { return e.consecutivo; },
                 [](const EquipoEnServicioModel&) { return QStringLiteral("Sin empresa"); },
                 [](const EquipoEnServicioModel& e) { return *e.serial; }, [](const EquipoEnServicioModel& e) { return *e.tipoEquipo; },
                 [](const EquipoEnServicioModel& e) { return *e.marca; }, [](const EquipoEnServicioModel& e) { return *e.modelo; },
                 [](const EquipoEnServicioModel& e) { return e.estado; }});
}

void BM_HistorialLectura(benchmark::State& estado) {
    asegurarAplicacion();
    MarcoLab& m = marcoLab();
    TrazabilidadEquipoProvider& trazabilidad = m.marco->raiz().buscar<TrazabilidadEquipoProvider>();
    sqlite3* plana = nullptr;
    // A second, read-only connection to the frame's database file; its return codes are not
    // checked.
    sqlite3_open_v2(m.archivo().toUtf8().constData(), &plana, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* consulta = nullptr;
    // The rows are ordered by date, and by rowid among equal dates, to match what the holder
    // returns.
    sqlite3_prepare_v2(plana,
                       "SELECT id, equipo_en_servicio_id, estado, fecha, usuario_id, observacion FROM trazabilidades_equipo "
                       "WHERE equipo_en_servicio_id = ? ORDER BY fecha ASC, rowid",
                       -1, &consulta, nullptr);
    double lista = 0, plano = 0;
    int paso = 0;
    for (auto _ : estado) {
        // Stepping by 7919 modulo 20,000 spreads lookups over the items: steps 0, 1, 2, 3 read
        // items 0, 7919, 15838 and 3757. Since 7919 shares no factor with 20,000, any 20,000
        // consecutive steps visit each item once.
        const QByteArray id = itemLab((paso++ * 7919) % kItemsLab).id->toUtf8();
        medir(
            estado, lista, plano,
            [&] {
                const std::vector<TrazabilidadEquipoModel> entradas = trazabilidad.obtenerPorEquipo(QString::fromUtf8(id));
                // Each item was seeded with exactly 5 entries, so any other count marks the run as
                // failed.
                if (entradas.size() != kEntradasPorItem) estado.SkipWithError("entradas inesperadas");
            },
            [&] {
                // SQLITE_STATIC is enough because `id` lives for the whole iteration, past every
                // step.
                sqlite3_bind_text(consulta, 1, id.constData(), static_cast<int>(id.size()), SQLITE_STATIC);
                int filas = 0;
                while (sqlite3_step(consulta) == SQLITE_ROW) {
                    ++filas;
                    // Reading the state, date and note columns makes SQLite fetch the same values
                    // the holder's read materialises.
                    benchmark::DoNotOptimize(sqlite3_column_text(consulta, 2));
                    benchmark::DoNotOptimize(sqlite3_column_int64(consulta, 3));
                    benchmark::DoNotOptimize(sqlite3_column_text(consulta, 5));
                }
                // Resetting returns the statement to its start so the next iteration can rebind
                // and step it again.
                sqlite3_reset(consulta);
                benchmark::DoNotOptimize(filas);
            });
    }
    informar(estado, lista, plano);
    sqlite3_finalize(consulta);
    sqlite3_close(plana);
}

// With manual time, the reported time is what the timing helper records, not the whole iteration
// with its setup.
BENCHMARK(BM_ListaEquiposTecla)->Name("equipos_laboratorio/lista_tecla")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(28);
BENCHMARK(BM_TrazabilidadTecla)->Name("equipos_laboratorio/trazabilidad_tecla")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(28);
BENCHMARK(BM_HistorialLectura)->Name("equipos_laboratorio/historial")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace equipos_laboratorio_bench
