// The three stock steps of the central download ("Inventario general", "Inventario técnico",
// "Movimientos de inventario") with 20,000 parts, 5,000 technicians' balances and 100,000
// movements from the loopback stand-in of the web API into a new database, run by the central
// download for a super administrator (the master-data steps answer empty lists). Beside it, in
// the same iteration, the bare baseline: the same three GETs through QNetworkAccessManager, the
// same JSON parse, and one prepared SQLite insert per table inside one transaction, into a new
// file with the same tables. Reports `descarga_ms` (also the benchmark's time), `base_ms`, their
// ratio `razon` and the longest stall of the event loop during the download (`pausa_max_ms`).
// Goals: a ratio of at most 1.5 and no stall of 100 ms or more.

#include "api_simulada.h"
#include "run_sync.h"
#include "soporte_descarga.h"

#include "database/app_database.h"
#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/movimientos_inventario_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "services/api/sesion_actual.h"
#include "cola/contexto_sincronizacion.h"
#include "sync/descarga_central_service.h"
#include "utils/diagnostico.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

#include <string>

using namespace korvan;
using namespace korvan::bench;

namespace inventario_bench {

// The expected row counts; the download's completeness check compares each table against these.
constexpr int kPartes = 20000;
constexpr int kSaldos = 5000;
constexpr int kMovimientos = 100000;

// The parts list in the API's envelope ({"status":"ok","data":[…]}). Every fourth part (i%4==0)
// has a null brand. uso_general alternates 0 and 1. Every third part has its stock as a
// comma-decimal string, for example i=3 gives "3,5"; the others have the integer i%50.
std::string listaPartes() {
    Json data = Json::array();
    for (int i = 0; i < kPartes; ++i) {
        const std::string n = std::to_string(i);
        data.push_back({{"id", "rep-" + n},
                        {"codigo", "R-" + n},
                        {"nombre", "Celda de carga " + n},
                        {"marca", i % 4 ? Json("Metrolab") : Json(nullptr)},
                        {"categoria", "Electrónica"},
                        {"uso_general", i % 2},
                        {"unidad", "Unidad"},
                        {"stock", i % 3 ? Json(i % 50) : Json(std::to_string(i % 50) + ",5")},
                        {"stock_minimo", 2},
                        {"ubicacion", "Estante " + std::to_string(i % 40)},
                        {"observaciones", nullptr}});
    }
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

// Since every i stays under kPartes, balance i refers to part "rep-i". The balances are spread
// over 25 technicians, with quantities 0 to 8.
std::string listaSaldos() {
    Json data = Json::array();
    for (int i = 0; i < kSaldos; ++i) {
        data.push_back({{"id", "sal-" + std::to_string(i)},
                        {"inventario_id", "rep-" + std::to_string(i % kPartes)},
                        {"tecnico_id", "tec-" + std::to_string(i % 25)},
                        {"cantidad", i % 9},
                        {"fecha_asignacion", "2025-01-02 03:04:05"},
                        {"observaciones", nullptr}});
    }
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

// Every third movement (i%3==0) is an "ASIGNACION" with a null service; the rest are
// "consumo_servicio" on one of 700 services. The day is 1+i%28 and is padded only when it is one
// digit: i=8 gives "2025-01-09" and i=9 gives "2025-01-10".
std::string listaMovimientos() {
    Json data = Json::array();
    for (int i = 0; i < kMovimientos; ++i) {
        data.push_back({{"id", "mov-" + std::to_string(i)},
                        {"inventario_id", "rep-" + std::to_string(i % kPartes)},
                        {"tecnico_id", "tec-" + std::to_string(i % 25)},
                        {"servicio_id", i % 3 ? Json("srv-" + std::to_string(i % 700)) : Json(nullptr)},
                        {"tipo", i % 3 ? "consumo_servicio" : "ASIGNACION"},
                        {"cantidad", 1 + i % 4},
                        {"fecha", "2025-01-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28) + " 10:00:00"},
                        {"usuario_id", nullptr},
                        {"observaciones", nullptr}});
    }
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

// Numbers pass through as they are. Strings have their decimal comma turned into a point before
// parsing, so "3,5" becomes 3.5.
double decimal(const Json& v) {
    if (v.is_number()) return v.get<double>();
    return QString::fromStdString(v.get<std::string>()).replace(u',', u'.').toDouble();
}

// One prepared insert per table, in one transaction.
void escribirInventarioPlano(const QString& ruta, const Json& partes, const Json& saldos, const Json& movimientos) {
    enTransaccionPlana(ruta, [&](sqlite3* db) {
        insertarPlano(db,
                      "INSERT OR REPLACE INTO inventarios (id, codigo, nombre, marca, categoria, unidad, stock, "
                      "stock_minimo, ubicacion, observaciones) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      partes, [](sqlite3_stmt* s, const Json& p) {
                          int i = 0;
                          // SQLite parameters are numbered from 1, so ++i binds the first column
                          // at 1. The bind order must follow the column list in the statement;
                          // uso_general is not written.
                          for (const char* c : {"id", "codigo", "nombre", "marca", "categoria", "unidad"}) enlazarValor(s, ++i, p.at(c));
                          // Stock goes through decimal() because the list mixes numbers with
                          // comma-decimal strings.
                          sqlite3_bind_double(s, ++i, decimal(p.at("stock")));
                          sqlite3_bind_double(s, ++i, decimal(p.at("stock_minimo")));
                          enlazarValor(s, ++i, p.at("ubicacion"));
                          enlazarValor(s, ++i, p.at("observaciones"));
                      });
        insertarPlano(db,
                      "INSERT OR REPLACE INTO inventarios_tecnicos (id, inventario_id, tecnico_id, cantidad, "
                      "fecha_asignacion, observaciones) VALUES (?, ?, ?, ?, ?, ?)",
                      saldos, [](sqlite3_stmt* s, const Json& a) {
                          int i = 0;
                          for (const char* c : {"id", "inventario_id", "tecnico_id", "cantidad"}) enlazarValor(s, ++i, a.at(c));
                          // The date text is stored as an integer, as converted by segundosPlano.
                          sqlite3_bind_int64(s, ++i, segundosPlano(a.at("fecha_asignacion")));
                          enlazarValor(s, ++i, a.at("observaciones"));
                      });
        // Movements use INSERT OR IGNORE, so a repeated id keeps the row already stored; the two
        // tables above replace it instead.
        insertarPlano(db,
                      "INSERT OR IGNORE INTO movimientos_inventario (id, inventario_id, tecnico_id, servicio_id, tipo, "
                      "cantidad, fecha, usuario_id, observaciones) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      movimientos, [](sqlite3_stmt* s, const Json& m) {
                          int i = 0;
                          for (const char* c : {"id", "inventario_id", "tecnico_id", "servicio_id", "tipo", "cantidad"}) {
                              enlazarValor(s, ++i, m.at(c));
                          }
                          sqlite3_bind_int64(s, ++i, segundosPlano(m.at("fecha")));
                          enlazarValor(s, ++i, m.at("usuario_id"));
                          enlazarValor(s, ++i, m.at("observaciones"));
                      });
    });
}

// Parameters are taken by value, so the coroutine frame keeps its own manager pointer and path
// across each suspension. The three GETs run one after another, each awaited before the next
// starts, and the file is written only after all three lists have arrived.
QCoro::Task<> inventarioPlano(std::shared_ptr<QNetworkAccessManager> red, QString ruta) {
    auto partes = obtenerPlano(red, peticionModulo(QStringLiteral("inventarios.php"), QStringLiteral("inventarios")));
    const Json listaP = co_await std::move(partes);
    auto saldos = obtenerPlano(red, peticionModulo(QStringLiteral("inventarios_tecnicos.php"), QStringLiteral("inventarios_tecnicos")));
    const Json listaS = co_await std::move(saldos);
    auto movimientos =
        obtenerPlano(red, peticionModulo(QStringLiteral("movimientos_inventario.php"), QStringLiteral("movimientos_inventario")));
    const Json listaM = co_await std::move(movimientos);
    escribirInventarioPlano(ruta, listaP, listaS, listaM);
}

void descargaInventario(benchmark::State& estado, bool enMemoria) {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::ApiSimulada api;
    // The three stock endpoints answer the generated lists. The five master-data endpoints answer
    // empty lists, so their steps run but store nothing.
    responderListas(api,
                    {{"/inventarios.php", listaPartes()},
                     {"/inventarios_tecnicos.php", listaSaldos()},
                     {"/movimientos_inventario.php", listaMovimientos()}},
                    {"/usuarios.php", "/empresas.php", "/ubicaciones.php", "/contactos.php", "/servicios_tecnicos.php"});
    // Points the API base URL at the loopback server; it is restored after publishing.
    ajustes::establecerUrlBaseApi(api.urlBase());
    // One network manager serves the baseline in every iteration.
    const auto red = std::make_shared<QNetworkAccessManager>();

    MedicionDescarga medicion(estado);
    for (auto _ : estado) {
        // Fresh databases for each iteration, so every download starts from empty tables.
        BasesIteracion bases(enMemoria);
        AppDatabase& db = bases.db;
        UserProvider usuarios(db, {});
        UserModel administrador;
        administrador.id = QStringLiteral("admin-1");
        administrador.nombre = QStringLiteral("Administración");
        administrador.usuario = QStringLiteral("admin");
        administrador.rol = UserRole::superAdministrador;
        // Signs in as a super administrator before the providers are built.
        pruebas::runSync(usuarios.iniciarSesion(administrador, {}));
        EmpresaProvider empresas(db, usuarios, false);
        UbicacionProvider ubicaciones(db);
        ContactoProvider contactos(db);
        EquipoProvider equipos(db);  // its step is full-only: not run here
        NotificacionProvider notificaciones(db);
        ServicioTecnicoProvider servicios(db, notificaciones, usuarios, false);
        InventarioProvider inventario(db, usuarios);
        InventarioTecnicoProvider tecnicos(db, usuarios);
        MovimientosInventarioProvider movimientos(db);
        // Every provider is registered as a holder of the central download, stock ones included,
        // so their steps run against this iteration's context.
        ModulosDescarga modulos{.contexto = &bases.contexto};
        modulos.titulares.con(&usuarios).con(&empresas).con(&ubicaciones).con(&contactos).con(&equipos).con(&servicios);
        modulos.titulares.con(&inventario).con(&tecnicos).con(&movimientos);

        const bool llena = medicion.medir(
            [&] {
                pruebas::runSync(DescargaCentralService::ejecutarCon(modulos, false));
                // A run counts only if the context reports no errors, all three tables hold the
                // expected row counts, and the movements provider lists all 100,000 in memory.
                return bases.contexto.ultimosErrores().isEmpty() && filasDe(db, QStringLiteral("inventarios")) == kPartes &&
                       filasDe(db, QStringLiteral("inventarios_tecnicos")) == kSaldos &&
                       filasDe(db, QStringLiteral("movimientos_inventario")) == kMovimientos &&
                       movimientos.movimientos().size() == static_cast<std::size_t>(kMovimientos);
            },
            [&] { pruebas::runSync(inventarioPlano(red, bases.archivoBase)); });
        // When the check fails, the loop stops before the remaining iterations.
        if (!llena) break;
    }
    medicion.publicar();
    ajustes::restablecerUrlBaseApi();
    diagnostico::restablecer();
}

// Registered through the shared helper under the name "descarga_inventario", with this function as
// the body.
const bool registradosInventario = registrarDescarga("descarga_inventario", &descargaInventario);

}  // namespace inventario_bench
