// A full central download of 20,000 companies with 40,000 locations and a catalogue of 20,000
// instruments from the loopback stand-in of the web API, through the real steps (users and
// contacts answer empty lists), into a new database. Beside it, in the same iteration, the bare
// baseline: the same three GET requests through QNetworkAccessManager, the same JSON parse, and
// the same rows written with one prepared SQLite insert per table inside one transaction, into a
// new file with the same tables. Reports the download's milliseconds (`descarga_ms`, also the benchmark's time), the
// baseline's (`base_ms`), their ratio (`razon`) and the longest stall of the event loop seen
// during the download (`pausa_max_ms`: the lateness of a 10 ms repeating timer). Goals: a ratio
// under 1.5 and no stall above 100 ms.
//
// Two variants: the database in a memory folder ("memoria") and on the disk ("disco"). Log lines
// are formatted and masked as usual but go nowhere.

#include "api_simulada.h"
#include "run_sync.h"
#include "soporte_descarga.h"

#include "ajustes.h"
#include "database/app_database.h"
#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "services/api/sesion_actual.h"
#include "services/auth/plataforma_cliente.h"
#include "cola/contexto_sincronizacion.h"
#include "sync/descarga_central_service.h"
#include "utils/diagnostico.h"
#include "utils/json.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <qcoro/qcoronetworkreply.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

using namespace korvan;
using namespace korvan::bench;

namespace descarga_bench {

// The three counts are also the exact row totals checked after each download, and they fit
// together: two locations per company (40,000 for 20,000) and one instrument per company.
constexpr int kEmpresas = 20000;
constexpr int kUbicaciones = 40000;
constexpr int kEquipos = 20000;

std::string listaEmpresas() {
    Json data = Json::array();
    for (int i = 0; i < kEmpresas; ++i) {
        data.push_back({{"id", "emp-" + std::to_string(i)},
                        {"nombre", "Básculas y Balanzas " + std::to_string(i) + " S.A.S."},
                        {"nit", "900" + std::to_string(100000 + i)},
                        {"codigoCliente", "C-" + std::to_string(i)},
                        {"nombreComercial", i % 3 ? Json("Comercial " + std::to_string(i)) : Json(nullptr)},
                        {"activa", i % 7 ? 1 : 0},
                        {"fechaCreacion", "2024-05-06 07:08:09"},
                        {"fechaActualizacion", "2025-01-02 03:04:05"}});
    }
    // Dumped to one string, so each request gets the finished text and no JSON is built while
    // timing.
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

// Location i belongs to company i / 2, so each company gets one even location (the "Principal",
// type EMPRESA) and one odd one (a "Sede", type SEDE). For example, ubi-6 and ubi-7 both belong to
// emp-3.
std::string listaUbicaciones() {
    Json data = Json::array();
    for (int i = 0; i < kUbicaciones; ++i) {
        data.push_back({{"id", "ubi-" + std::to_string(i)},
                        {"empresaId", "emp-" + std::to_string(i / 2)},
                        {"nombre", i % 2 ? "Sede " + std::to_string(i) : "Principal"},
                        {"tipo", i % 2 ? "SEDE" : "EMPRESA"},
                        {"direccion", "Calle " + std::to_string(i) + " # 10-20"},
                        {"ciudad", "Bogotá"},
                        {"departamento", "Cundinamarca"},
                        {"telefono", "601" + std::to_string(1000000 + i)},
                        {"correo", nullptr},
                        {"activa", 1}});
    }
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

std::string listaEquipos() {
    Json data = Json::array();
    for (int i = 0; i < kEquipos; ++i) {
        const std::string n = std::to_string(i);
        // Instrument i belongs to company i % kEmpresas and to that company's even "Principal"
        // location, (i % kEmpresas) * 2. For example, eq-5 belongs to emp-5 and ubi-10. The client
        // code is null when i % 4 == 0, and only every fifth instrument carries observations.
        data.push_back({{"id", "eq-" + n},
                        {"empresa_id", "emp-" + std::to_string(i % kEmpresas)},
                        {"ubicacion_id", "ubi-" + std::to_string((i % kEmpresas) * 2)},
                        {"codigo_interno", "CI-" + n},
                        {"codigo_cliente", i % 4 ? Json("CC-" + n) : Json(nullptr)},
                        {"serial", "SN" + std::to_string(7000000 + i)},
                        {"serial_interno", "SI-" + n},
                        {"activo_fijo", nullptr},
                        {"nombre", "Balanza analítica " + n},
                        {"tipo", "Balanza"},
                        {"marca", "Metrolab"},
                        {"modelo", "MX-" + std::to_string(i % 50)},
                        {"fabricante", "Metrolab S.A."},
                        {"rango", "0 - 220 g"},
                        {"resolucion", "0,1 mg"},
                        {"capacidad", "220 g"},
                        {"estado", "Activo"},
                        {"observaciones", i % 5 ? Json(nullptr) : Json("Revisar nivelación")}});
    }
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

// Writes the three lists with one prepared insert per table, in one transaction.
void escribirPlano(const QString& ruta, const Json& empresas, const Json& ubicaciones, const Json& equipos) {
    enTransaccionPlana(ruta, [&](sqlite3* db) {
        insertarPlano(db,
                      "INSERT OR REPLACE INTO empresas (id, nombre, nit, codigo_cliente, nombre_comercial, activa, "
                      "fecha_creacion, fecha_actualizacion) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                      empresas, [](sqlite3_stmt* s, const Json& e) {
                          // `i` counts bind positions from 1, as sqlite3_bind_* expects. The key
                          // names must stay in the order of the SQL column list, because each ++i
                          // binds the next placeholder.
                          int i = 0;
                          for (const char* c : {"id", "nombre", "nit", "codigoCliente", "nombreComercial"}) enlazarValor(s, ++i, e.at(c));
                          // The flag is stored as 0 or 1: a 1 in the JSON gives 1, and any other
                          // number gives 0.
                          sqlite3_bind_int(s, ++i, e.at("activa").get<int>() == 1);
                          // Both dates go in as the integer that segundosPlano returns, not as
                          // their text.
                          sqlite3_bind_int64(s, ++i, segundosPlano(e.at("fechaCreacion")));
                          sqlite3_bind_int64(s, ++i, segundosPlano(e.at("fechaActualizacion")));
                      });
        insertarPlano(db,
                      "INSERT OR REPLACE INTO ubicaciones (id, empresa_id, nombre, tipo, direccion, ciudad, "
                      "departamento, telefono, correo, activa) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      ubicaciones, [](sqlite3_stmt* s, const Json& u) {
                          int i = 0;
                          // Nine keys fill placeholders 1 to 9 straight from the JSON, and activa
                          // takes the tenth.
                          for (const char* c : {"id", "empresaId", "nombre", "tipo", "direccion", "ciudad", "departamento",
                                                "telefono", "correo"}) {
                              enlazarValor(s, ++i, u.at(c));
                          }
                          sqlite3_bind_int(s, ++i, u.at("activa").get<int>() == 1);
                      });
        insertarPlano(db,
                      "INSERT OR REPLACE INTO equipos (id, empresa_id, ubicacion_id, codigo_interno, codigo_cliente, "
                      "serial, serial_interno, activo_fijo, nombre, tipo, marca, modelo, fabricante, rango, "
                      "resolucion, capacidad, estado, observaciones) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                      "?, ?, ?, ?, ?, ?)",
                      equipos, [](sqlite3_stmt* s, const Json& e) {
                          int i = 0;
                          // All eighteen columns bind straight from the JSON keys with no
                          // conversion, again in the order of the column list.
                          for (const char* c : {"id", "empresa_id", "ubicacion_id", "codigo_interno", "codigo_cliente", "serial",
                                                "serial_interno", "activo_fijo", "nombre", "tipo", "marca", "modelo", "fabricante",
                                                "rango", "resolucion", "capacidad", "estado", "observaciones"}) {
                              enlazarValor(s, ++i, e.at(c));
                          }
                      });
    });
}

// Each request is created only after the previous answer has been awaited and parsed, so the
// baseline never has two requests open. All three parsed lists are held in memory before anything
// is written to the file.
QCoro::Task<> descargaPlana(std::shared_ptr<QNetworkAccessManager> red, QString ruta) {
    auto empresas = obtenerPlano(red, peticionModulo(QStringLiteral("empresas.php"), QStringLiteral("empresas")));
    const Json listaE = co_await std::move(empresas);
    auto ubicaciones = obtenerPlano(red, peticionModulo(QStringLiteral("ubicaciones.php"), QStringLiteral("ubicaciones")));
    const Json listaU = co_await std::move(ubicaciones);
    auto equipos = obtenerPlano(red, peticionModulo(QStringLiteral("equipos.php"), QStringLiteral("equipos")));
    const Json listaQ = co_await std::move(equipos);
    escribirPlano(ruta, listaE, listaU, listaQ);
}

void descargaCompleta(benchmark::State& estado, bool enMemoria) {
    // Log lines are discarded before the first download, and the output is restored at the end of
    // this function.
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::ApiSimulada api;
    // The answers are generated once, outside the measured loop. The users, contacts and
    // technical-services paths answer with empty lists.
    responderListas(api,
                    {{"/empresas.php", listaEmpresas()}, {"/ubicaciones.php", listaUbicaciones()}, {"/equipos.php", listaEquipos()}},
                    {"/usuarios.php", "/contactos.php", "/servicios_tecnicos.php"});
    ajustes::establecerUrlBaseApi(api.urlBase());
    // One network manager serves every baseline iteration. It is passed by shared_ptr value into
    // the coroutine, so it stays alive across its awaits.
    const auto red = std::make_shared<QNetworkAccessManager>();

    MedicionDescarga medicion(estado);
    for (auto _ : estado) {
        // A fresh BasesIteracion in each iteration means every download, and its baseline, starts
        // from a new database. The providers below are built over that database for this iteration
        // only.
        BasesIteracion bases(enMemoria);
        AppDatabase& db = bases.db;
        UserProvider usuarios(db, {});
        EmpresaProvider empresas(db, usuarios, false);
        UbicacionProvider ubicaciones(db);
        ContactoProvider contactos(db);
        EquipoProvider equipos(db);
        NotificacionProvider notificaciones(db);
        ServicioTecnicoProvider servicios(db, notificaciones, usuarios, false);
        ModulosDescarga modulos{.contexto = &bases.contexto};
        // The holders are chained into the download modules one by one. Errors from the steps are
        // gathered in bases.contexto, which the check below reads.
        modulos.titulares.con(&usuarios).con(&empresas).con(&ubicaciones).con(&contactos).con(&equipos).con(&servicios);

        // The first lambda is the download and reports whether the result is complete; the second
        // is the baseline.
        const bool llena = medicion.medir(
            [&] {
                // runSync waits here until the whole central download task has finished.
                pruebas::runSync(DescargaCentralService::ejecutarCon(modulos, true));
                // A download counts as complete only when no errors were recorded and each of the
                // three tables holds exactly its expected count.
                return bases.contexto.ultimosErrores().isEmpty() && filasDe(db, QStringLiteral("empresas")) == kEmpresas &&
                       filasDe(db, QStringLiteral("ubicaciones")) == kUbicaciones && filasDe(db, QStringLiteral("equipos")) == kEquipos;
            },
            [&] { pruebas::runSync(descargaPlana(red, bases.archivoBase)); });
        // An incomplete download ends the loop early instead of timing further iterations.
        if (!llena) break;
    }
    // The figures are published after the loop. The API base URL and the log output are then
    // restored, in the reverse order of their setting.
    medicion.publicar();
    ajustes::restablecerUrlBaseApi();
    diagnostico::restablecer();
}

// The namespace-scope initializer runs the registration during static initialization, before the
// benchmark runner starts.
const bool registradosDescarga = registrarDescarga("descarga_central", &descargaCompleta);

}  // namespace descarga_bench
