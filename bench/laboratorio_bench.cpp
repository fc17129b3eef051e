// The laboratory's two download steps and the load of its items' list.
//
// `laboratorio_descarga/memoria` and `/disco`: the steps "Equipos en servicio" (20,000 items) and
// "Trazabilidad" (100,000 entries) from the loopback stand-in of the web API into a new database,
// beside, in the same iteration, the bare baseline: the same two GETs through
// QNetworkAccessManager, the same JSON parse, and the same rows written with one prepared SQLite
// insert per table inside one transaction. Reports both times (`descarga_ms`, also the
// benchmark's time, and `base_ms`), their ratio (`razon`) and the longest stall of the event
// loop during the steps (`pausa_max_ms`: the lateness of a 10 ms repeating timer). Goals: a
// ratio under 1.5, no stall above 100 ms.
//
// `laboratorio_carga/fotos`: `EquipoEnServicioProvider::cargarEquipos` over a table of 20,000
// items of which 2,000 carry a 400 KB photo, beside the same load over the same rows without
// photos (`carga_ms`, `base_ms`, `razon`; goal 1.3), and the peak of resident memory of each
// load (`memoria_mb`, `base_mb`) with their difference (`extra_mb`; goal under 20 MB).

#include "api_simulada.h"
#include "run_sync.h"
#include "soporte_descarga.h"
#include "memoria_bench.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/trazabilidad_equipo_provider.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

#include <string>

using namespace korvan;
using namespace korvan::bench;

namespace laboratorio_bench {

constexpr int kEquiposLab = 20000;
constexpr int kEntradas = 100000;
constexpr int kConFoto = 2000;
constexpr int kTamanoFoto = 400 * 1024;

const char* const kFechasEquipo[] = {"fecha_ingreso", "fecha_entrega_cliente"};

Json equipoDelServidor(int i) {
    const std::string n = std::to_string(i);
    return {{"id", "sol-" + std::to_string(i / 4) + "-" + std::to_string(i % 4 + 1)},
            {"consecutivo", "LAB-" + std::to_string(1000 + i / 4) + "." + std::to_string(i % 4 + 1)},
            {"solicitud_id", "sol-" + std::to_string(i / 4)},
            {"equipo_id", "eq-" + n},
            {"tipo_equipo", "Balanza analítica"},
            {"serial", "SN" + std::to_string(7000000 + i)},
            {"servicio_requerido", "Calibración por Trazabilidad"},
            {"marca", "Metrolab"},
            {"modelo", "MX-" + std::to_string(i % 50)},
            {"intervalo_medicion", "0 - 220 g"},
            {"ubicacion_equipo", "Laboratorio de control"},
            {"serial_interno", i % 3 ? Json("SI-" + n) : Json(nullptr)},
            {"a_nombre_de", "Básculas y Balanzas " + std::to_string(i / 4) + " S.A.S."},
            {"ciudad_informe", "Bogotá"},
            {"nombre_entrega", "Andrés Gómez"},
            {"presenta_golpes", i % 2},
            {"pantalla_buen_estado", 1},
            {"equipo_enciende", 1},
            {"observaciones_generales", i % 5 ? Json(nullptr) : Json("Ingresa con la tapa suelta")},
            {"foto_equipo", i % 2 ? Json("archivo:fotos/" + n + ".jpg") : Json(nullptr)},
            {"accesorios", "[\"Cargador\",\"Estuche\"]"},
            {"estado_recepcion", "Conforme"},
            {"estado_entrega", "Conforme"},
            {"estado", i % 7 ? "En diagnóstico" : "Recibido"},
            {"fecha_ingreso", "2025-01-02 03:04:05"},
            {"fecha_entrega_cliente", nullptr},
            {"tecnico_id", "u-" + std::to_string(i % 40)}};
}

std::string listaEquiposLab() {
    Json data = Json::array();
    for (int i = 0; i < kEquiposLab; ++i) data.push_back(equipoDelServidor(i));
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

std::string listaEntradas() {
    Json data = Json::array();
    for (int i = 0; i < kEntradas; ++i) {
        const int equipo = i % kEquiposLab;
        data.push_back({{"id", "t-" + std::to_string(i)},
                        {"equipo_en_servicio_id", "sol-" + std::to_string(equipo / 4) + "-" + std::to_string(equipo % 4 + 1)},
                        {"estado", i % 2 ? "En diagnóstico" : "Recibido"},
                        {"fecha", "2025-01-02T03:04:05"},
                        {"usuario_id", i % 3 ? Json("u-" + std::to_string(i % 40)) : Json(nullptr)},
                        {"observacion", "Cambio de estado de \"Recibido\" a \"En diagnóstico\"."}});
    }
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

// Binds one value of a server record: dates as seconds, booleans as numbers, the rest as it is.
void enlazar(sqlite3_stmt* s, int i, const Json& v, bool fecha) {
    if (fecha && v.is_string()) {
        QDateTime f = QDateTime::fromString(QString::fromStdString(v.get<std::string>()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!f.isValid()) f = QDateTime::fromString(QString::fromStdString(v.get<std::string>()), Qt::ISODate);
        sqlite3_bind_int64(s, i, f.toSecsSinceEpoch());
    } else {
        enlazarValor(s, i, v);
    }
}

// One prepared insert for every record of the answer (all with the keys of the first) as columns.
void insertarTodos(sqlite3* db, const char* verbo, const char* tabla, const Json& respuesta,
                   const std::vector<std::string>& fechas) {
    std::vector<std::string> claves;
    for (const auto& [clave, valor] : respuesta.at("data").front().items()) claves.push_back(clave);
    std::string columnas, marcas;
    for (const std::string& c : claves) {
        columnas += (columnas.empty() ? "" : ", ") + c;
        marcas += marcas.empty() ? "?" : ", ?";
    }
    const std::string sql = std::string(verbo) + " INTO " + tabla + " (" + columnas + ") VALUES (" + marcas + ")";
    insertarPlano(db, sql.c_str(), respuesta, [&](sqlite3_stmt* s, const Json& registro) {
        for (std::size_t i = 0; i < claves.size(); ++i) {
            const bool fecha = std::find(fechas.begin(), fechas.end(), claves[i]) != fechas.end();
            enlazar(s, static_cast<int>(i + 1), registro.at(claves[i]), fecha);
        }
    });
}

QCoro::Task<> descargaPlanaLaboratorio(std::shared_ptr<QNetworkAccessManager> red, QString ruta) {
    const QString modulo = QStringLiteral("equipos_en_servicio");
    auto equipos = obtenerPlano(red, peticionModulo(QStringLiteral("equipos_en_servicio.php"), modulo));
    const Json listaE = co_await std::move(equipos);
    auto entradas = obtenerPlano(red, peticionModulo(QStringLiteral("trazabilidad_equipo.php"), modulo));
    const Json listaT = co_await std::move(entradas);
    enTransaccionPlana(ruta, [&](sqlite3* db) {
        insertarTodos(db, "INSERT OR REPLACE", "equipos_en_servicio", listaE, {std::begin(kFechasEquipo), std::end(kFechasEquipo)});
        insertarTodos(db, "INSERT OR IGNORE", "trazabilidades_equipo", listaT, {"fecha"});
    });
}

void descargaLaboratorio(benchmark::State& estado, bool enMemoria) {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::ApiSimulada api;
    responderListas(api, {{"/equipos_en_servicio.php", listaEquiposLab()}, {"/trazabilidad_equipo.php", listaEntradas()}}, {});
    ajustes::establecerUrlBaseApi(api.urlBase());
    const auto red = std::make_shared<QNetworkAccessManager>();

    MedicionDescarga medicion(estado);
    for (auto _ : estado) {
        BasesIteracion bases(enMemoria);
        AppDatabase& db = bases.db;
        NotificacionProvider notificaciones(db);
        EquipoEnServicioProvider equipos(db, notificaciones);
        TrazabilidadEquipoProvider trazabilidad(db);
        pruebas::procesarEventos();

        const bool llena = medicion.medir(
            [&] {
                pruebas::runSync(equipos.sincronizarEquiposDesdeApi());
                pruebas::runSync(trazabilidad.sincronizarDesdeApi());
                return filasDe(db, QStringLiteral("equipos_en_servicio")) == kEquiposLab &&
                       filasDe(db, QStringLiteral("trazabilidades_equipo")) == kEntradas &&
                       equipos.equipos().size() == static_cast<std::size_t>(kEquiposLab) &&
                       trazabilidad.trazabilidades().size() == static_cast<std::size_t>(kEntradas);
            },
            [&] { pruebas::runSync(descargaPlanaLaboratorio(red, bases.archivoBase)); });
        if (!llena) break;
    }
    medicion.publicar();
    ajustes::restablecerUrlBaseApi();
    diagnostico::restablecer();
}

// A table of 20,000 items; every tenth with a photo of 400 KB when `conFotos`.
void llenarEquipos(AppDatabase& db, bool conFotos) {
    const QString foto(kTamanoFoto, u'Q');
    EquipoEnServicioRepository repositorio(db);
    db.transaccion([&] {
        for (int i = 0; i < kEquiposLab; ++i) {
            Json servidor = equipoDelServidor(i);
            servidor["foto_equipo"] = nullptr;
            EquipoEnServicioModel e = EquipoEnServicioService::_fromApiMap(servidor);
            if (conFotos && i % (kEquiposLab / kConFoto) == 0) e.fotoEquipo = foto;
            repositorio.insertar(e);
        }
    });
}

void cargaConFotos(benchmark::State& estado) {
    diagnostico::establecerSalida([](const QString&) {});
    QTemporaryDir carpetaFotos, carpetaBase;
    AppDatabase conFotos(carpetaFotos.path()), sinFotos(carpetaBase.path());
    llenarEquipos(conFotos, true);
    llenarEquipos(sinFotos, false);
    NotificacionProvider notificacionesFotos(conFotos), notificacionesBase(sinFotos);

    double carga = 0, base = 0, memoria = 0, memoriaBase = 0;
    for (auto _ : estado) {
        for (const bool fotos : {true, false}) {
            EquipoEnServicioProvider proveedor(fotos ? conFotos : sinFotos, fotos ? notificacionesFotos : notificacionesBase);
            double e = 0;
            const double pico = picoMb([&] {
                QElapsedTimer t;
                t.start();
                pruebas::runSync(proveedor.cargarEquipos());
                e = ms(t);
            });
            if (proveedor.equipos().size() != static_cast<std::size_t>(kEquiposLab)) {
                estado.SkipWithError("la carga no leyó todos los equipos");
                return;
            }
            if (fotos) {
                carga += e;
                memoria += pico;
                estado.SetIterationTime(e / 1000);
            } else {
                base += e;
                memoriaBase += pico;
            }
        }
    }
    const double n = static_cast<double>(estado.iterations());
    estado.counters["carga_ms"] = carga / n;
    estado.counters["base_ms"] = base / n;
    estado.counters["razon"] = base > 0 ? carga / base : 0;
    estado.counters["memoria_mb"] = memoria / n;
    estado.counters["base_mb"] = memoriaBase / n;
    estado.counters["extra_mb"] = (memoria - memoriaBase) / n;
    diagnostico::restablecer();
}

const bool registradosLaboratorio = [] {
    registrarDescarga("laboratorio_descarga", &descargaLaboratorio);
    benchmark::RegisterBenchmark("laboratorio_carga/fotos", cargaConFotos)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    return true;
}();

}  // namespace laboratorio_bench
