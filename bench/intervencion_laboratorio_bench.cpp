// The laboratory's work.
//
// - intervencion_laboratorio/cambio: the work list over 20,000 items in 4,000 admission requests
//   (three to seven items each, so both mass tables and cards): the time for one item's change of
//   state to reach the painted views (the work list derived again, the two models changed in
//   place, the window painted), beside grouping the same items by request in a plain array in the
//   same run. Reports `lista_ms`, `base_ms` and `razon`. Goal: under 50 ms per change.
// - intervencion_laboratorio/masiva/{memoria,disco}: one mass update of 20 items with 3 photos of
//   400 KB (`LaboratorioProvider::registrarVarios`: payloads on the thread pool, writes in
//   batches), from the call until every update is stored, beside the bare baseline: the same 20
//   documents and queue rows (the photos' Base64 and the JSON written in the step) in one
//   transaction through SQLite's C API. Reports `lista_ms`, `base_ms`, `razon`, the longest
//   lateness of a 10 ms timer during ours (`pausa_max_ms`, aim: under 100) and, for reference, the
//   same 20 updates stored one by one on the event loop (`una_a_una_ms`, all of it one stall).

#include "soporte_sqlite.h"
#include "run_sync.h"
#include "soporte_bench.h"

#include "database/app_database.h"
#include "providers/laboratorio_provider.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "screens/laboratorio/intervencion_laboratorio_screen.h"
#include "screens/laboratorio/tablas_intervencion_masiva.h"
#include "utils/diagnostico.h"
#include "utils/ids.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace korvan;
using namespace korvan::bench;

namespace intervencion_laboratorio_bench {

constexpr int kSolicitudesTrabajo = 4000;
constexpr int kEquiposTrabajo = 20000;

std::vector<EquipoEnServicioModel> equiposDeTrabajo() {
    static const QStringList estados{"Ingresado al laboratorio", "Recibido", "En diagnóstico", "En intervención", "Finalizado"};
    std::vector<EquipoEnServicioModel> r;
    r.reserve(kEquiposTrabajo);
    // Requests of 3, 4, 5, 6 and 7 items in turn: 5 on average, 4,000 requests.
    int s = 0;
    while (static_cast<int>(r.size()) < kEquiposTrabajo) {
        const int cuantos = std::min(3 + s % 5, kEquiposTrabajo - static_cast<int>(r.size()));
        const QString solicitud = QStringLiteral("17000000%1").arg(s, 6, 10, QChar(u'0'));
        for (int n = 0; n < cuantos; ++n) {
            EquipoEnServicioModel e;
            e.id = solicitud + u'-' + QString::number(n + 1);
            e.solicitudId = solicitud;
            e.consecutivo = QStringLiteral("LAB-%1.%2").arg(s, 5, 10, QChar(u'0')).arg(n + 1);
            e.fechaIngreso = FechaHora::local(2025, 1 + s % 12, 1 + s % 28, 8 + n % 9, s % 60);
            e.estado = estados[(s + n) % estados.size()];
            e.estadoRecepcion = QStringLiteral("Recibido");
            e.tipoEquipo = QStringLiteral("Balanza");
            e.serial = QStringLiteral("SN-%1-%2").arg(s).arg(n);
            e.marca = QStringLiteral("Ohaus");
            e.modelo = QStringLiteral("PX224");
            e.tecnicoId = QStringLiteral("t-%1").arg(s % 12);
            e.imagenesLeidas = false;
            r.push_back(std::move(e));
        }
        ++s;
    }
    return r;
}

// The baseline: the items grouped by request id in a plain array (sorted places, then runs).
std::size_t agruparEnArreglo(const std::vector<EquipoEnServicioModel>& equipos) {
    std::vector<const EquipoEnServicioModel*> orden;
    orden.reserve(equipos.size());
    for (const EquipoEnServicioModel& e : equipos) orden.push_back(&e);
    std::sort(orden.begin(), orden.end(), [](const EquipoEnServicioModel* a, const EquipoEnServicioModel* b) {
        return *a->solicitudId < *b->solicitudId;
    });
    std::size_t grupos = 0;
    for (std::size_t i = 0; i < orden.size(); ++i) {
        if (i == 0 || *orden[i]->solicitudId != *orden[i - 1]->solicitudId) ++grupos;
    }
    return grupos;
}

void BM_IntervencionCambio(benchmark::State& estado) {
    diagnostico::establecerSalida([](const QString&) {});
    std::vector<EquipoEnServicioModel> equipos = equiposDeTrabajo();
    UserModel usuario;
    usuario.id = QStringLiteral("d-1");
    usuario.rol = UserRole::directorServicios;
    VentanaDePaginas ventana({1200, 800});
    auto* pantalla = new IntervencionLaboratorioScreen;
    ventana.navegador->apilar(pantalla);
    QCoreApplication::processEvents();  // the first load ends (no holders here)
    pantalla->derivarDe(equipos, usuario);
    dibujar(ventana.ventana);

    double lista = 0, base = 0;
    int i = 0;
    // An item of a mass table near the top and one of a card take turns changing state.
    const std::size_t enTabla = 8;   // a request of five
    const std::size_t enTarjeta = 1;  // a request of three
    for (auto _ : estado) {
        EquipoEnServicioModel& cambiado = equipos[i % 2 ? enTabla : enTarjeta];
        cambiado.estado = (i / 2) % 2 ? QStringLiteral("Recibido") : QStringLiteral("En diagnóstico");
        ++i;
        medir(
            estado, lista, base,
            [&] {
                pantalla->derivarDe(equipos, usuario);
                dibujar(ventana.ventana);
            },
            [&] { benchmark::DoNotOptimize(agruparEnArreglo(equipos)); });
    }
    informar(estado, lista, base);
    estado.counters["tablas"] = pantalla->modeloMasivo()->filas();
    estado.counters["tarjetas"] = pantalla->tarjetas()->modelo().rowCount();
    diagnostico::restablecer();
}

BENCHMARK(BM_IntervencionCambio)->Name("intervencion_laboratorio/cambio")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

constexpr int kEquiposMasiva = 20;
constexpr int kFotosMasiva = 3;
constexpr int kBytesFotoMasiva = 400 * 1024;

// Three photos of 400 KB that do not compress (as JPEGs do not).
std::vector<Adjunto> fotosMasiva() {
    std::vector<Adjunto> fotos;
    for (int f = 0; f < kFotosMasiva; ++f) {
        QByteArray bytes(kBytesFotoMasiva, Qt::Uninitialized);
        QRandomGenerator generador(static_cast<quint32>(17 + f));
        generador.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        fotos.emplace_back(QStringLiteral("evidencia_%1.jpg").arg(f + 1), std::move(bytes));
    }
    return fotos;
}

// The 20 items of one iteration, stored "Recibido", and the update the dialog would give them.
std::vector<RegistroActualizacion> registrosMasiva(AppDatabase& db, const QString& prefijo, const std::vector<Adjunto>& fotos) {
    EquipoEnServicioRepository equipos(db);
    std::vector<RegistroActualizacion> r;
    for (int i = 0; i < kEquiposMasiva; ++i) {
        EquipoEnServicioModel e;
        e.id = prefijo + QString::number(i);
        e.solicitudId = QStringLiteral("sol-") + prefijo;
        e.consecutivo = QStringLiteral("LAB-1.%1").arg(i + 1);
        e.fechaIngreso = FechaHora::local(2026, 3, 5, 8, 0);
        e.estado = QStringLiteral("Recibido");
        e.estadoRecepcion = QStringLiteral("Recibido");
        e.serial = QStringLiteral("SN-") + *e.id;
        equipos.insertar(e);
        RegistroActualizacion x;
        x.equipoId = *e.id;
        x.estadoActual = e.estado;
        x.tipo = QStringLiteral("intervencion");
        x.diagnostico = QStringLiteral("Celda de carga descalibrada");
        x.trabajoRealizado = QStringLiteral("Limpieza, ajuste de la celda y prueba con pesas patrón");
        x.ocurridoEn = FechaHora::local(2026, 3, 6, 9, 30);
        x.tecnicoId = QStringLiteral("u-1");
        x.tecnicoNombre = QStringLiteral("Ana Ruiz");
        x.usuarioId = QStringLiteral("u-1");
        x.usuarioNombre = QStringLiteral("Ana Ruiz");
        x.fotos = fotos;
        r.push_back(std::move(x));
    }
    return r;
}

// The baseline: the same documents and queue rows, the Base64 and the JSON written in the step,
// in one transaction (nothing read, nothing checked).
void masivaPlana(sqlite3* db, const std::vector<RegistroActualizacion>& registros) {
    exigirSqlite(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* documento = nullptr;
    sqlite3_stmt* cola = nullptr;
    exigirSqlite(sqlite3_prepare_v2(db,
                                    "INSERT OR REPLACE INTO modulo_documentos (modulo, id, datos, actualizado_en, origen) "
                                    "VALUES ('laboratorio_plano', ?, ?, '2026-03-06T09:30:00.000', 'local')",
                                    -1, &documento, nullptr),
                 db);
    // The owner written with the row, as ours writes it (the owner trigger then leaves the row alone).
    exigirSqlite(sqlite3_prepare_v2(db, "INSERT INTO sync_pendientes (id, entidad, registro_id, operacion, endpoint, payload, "
                                        "creado_en, usuario_id) VALUES (?, 'laboratorio_plano', ?, 'CREAR', 'plano.php', ?, 0, 'u-1')",
                                    -1, &cola, nullptr),
                 db);
    for (const RegistroActualizacion& r : registros) {
        const std::string id = r.equipoId.toStdString();
        Json datos{{"id", Ids::nuevo(QStringLiteral("lab")).toStdString()},
                   {"equipo_en_servicio_id", id},
                   {"tipo", r.tipo.toStdString()},
                   {"tecnico_id", r.tecnicoId->toStdString()},
                   {"diagnostico", r.diagnostico->toStdString()},
                   {"trabajo_realizado", r.trabajoRealizado->toStdString()},
                   {"ocurrido_en", "2026-03-06T09:30:00.000"}};
        Json entrada = datos;
        entrada["estado_anterior"] = "Recibido";
        entrada["estado_resultante"] = "En intervención";
        Json evidencias = Json::array();
        for (const Adjunto& f : r.fotos) evidencias.push_back({{"nombre", f.nombre().toStdString()}, {"base64", f.bytes().toBase64().toStdString()}});
        datos["evidencias"] = std::move(evidencias);
        const std::string doc = Json{{"id", id}, {"estado", "En intervención"}, {"actualizaciones", Json::array({entrada})}}.dump();
        const std::string payload = Json{{"accion", "registrar"}, {"op_id", "op"}, {"datos", datos}}.dump();
        const std::string op = Ids::operacion().toStdString();
        sqlite3_bind_text(documento, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(documento, 2, doc.data(), static_cast<int>(doc.size()), SQLITE_STATIC);
        exigirSqlite(sqlite3_step(documento), db);
        sqlite3_reset(documento);
        sqlite3_bind_text(cola, 1, op.data(), static_cast<int>(op.size()), SQLITE_STATIC);
        sqlite3_bind_text(cola, 2, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(cola, 3, payload.data(), static_cast<int>(payload.size()), SQLITE_STATIC);
        exigirSqlite(sqlite3_step(cola), db);
        sqlite3_reset(cola);
    }
    sqlite3_finalize(documento);
    sqlite3_finalize(cola);
    exigirSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

void masiva(benchmark::State& estado, bool enMemoria) {
    diagnostico::establecerSalida([](const QString&) {});
    bench::asegurarAplicacion();
    const auto carpeta = bench::carpetaTemporal(enMemoria);
    AppDatabase db(carpeta->path());
    db.consultar(QStringLiteral("SELECT 1"));
    LaboratorioProvider laboratorio(db);
    const QString ruta = carpeta->path() + u'/' + QString::fromLatin1(AppDatabase::nombreArchivo);
    sqlite3* plano = nullptr;
    exigirSqlite(sqlite3_open(ruta.toUtf8().constData(), &plano), plano);
    const std::vector<Adjunto> fotos = fotosMasiva();

    double lista = 0, base = 0, pausa = 0, unaAUna = 0;
    int n = 0;
    for (auto _ : estado) {
        ++n;
        std::vector<RegistroActualizacion> nuestros = registrosMasiva(db, QStringLiteral("m%1-").arg(n), fotos);
        const std::vector<RegistroActualizacion> planos = registrosMasiva(db, QStringLiteral("p%1-").arg(n), fotos);
        const std::vector<RegistroActualizacion> sueltos = registrosMasiva(db, QStringLiteral("u%1-").arg(n), fotos);
        bench::medir(
            estado, lista, base,
            [&] {
                bench::MedidorPausas pausas;
                const std::vector<std::exception_ptr> errores = pruebas::runSync(laboratorio.registrarVarios(std::move(nuestros)));
                for (const std::exception_ptr& e : errores) {
                    if (e) std::abort();
                }
                pausa = std::max(pausa, pausas.maxima());
            },
            [&] { masivaPlana(plano, planos); });
        // The same 20 stored one by one on the event loop (the per-item save), for reference.
        QElapsedTimer t;
        t.start();
        for (const RegistroActualizacion& r : sueltos) laboratorio.registrar(r);
        unaAUna += bench::ms(t);
    }
    sqlite3_close(plano);
    bench::informar(estado, lista, base);
    estado.counters["pausa_max_ms"] = pausa;
    estado.counters["una_a_una_ms"] = unaAUna / n;
    diagnostico::restablecer();
}

const bool registradosMasiva = [] {
    for (const bool enMemoria : {true, false}) {
        benchmark::RegisterBenchmark(enMemoria ? "intervencion_laboratorio/masiva/memoria" : "intervencion_laboratorio/masiva/disco",
                                     [enMemoria](benchmark::State& estado) { masiva(estado, enMemoria); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(8);
    }
    return true;
}();

}  // namespace intervencion_laboratorio_bench
