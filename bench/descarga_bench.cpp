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

namespace {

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
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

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

sqlite3_int64 segundos(const Json& v) {
    return QDateTime::fromString(QString::fromStdString(v.get<std::string>()), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toSecsSinceEpoch();
}

// Writes the three lists with one prepared insert per table, in one transaction.
void escribirPlano(const QString& ruta, const Json& empresas, const Json& ubicaciones, const Json& equipos) {
    sqlite3* db = nullptr;
    exigir(sqlite3_open(ruta.toUtf8().constData(), &db), db);
    exigir(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* s = nullptr;
    exigir(sqlite3_prepare_v2(db,
                              "INSERT OR REPLACE INTO empresas (id, nombre, nit, codigo_cliente, nombre_comercial, activa, "
                              "fecha_creacion, fecha_actualizacion) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                              -1, &s, nullptr),
           db);
    for (const Json& e : empresas.at("data")) {
        enlazarTexto(s, 1, e.at("id"));
        enlazarTexto(s, 2, e.at("nombre"));
        enlazarTexto(s, 3, e.at("nit"));
        enlazarTexto(s, 4, e.at("codigoCliente"));
        enlazarTexto(s, 5, e.at("nombreComercial"));
        sqlite3_bind_int(s, 6, e.at("activa").get<int>() == 1);
        sqlite3_bind_int64(s, 7, segundos(e.at("fechaCreacion")));
        sqlite3_bind_int64(s, 8, segundos(e.at("fechaActualizacion")));
        exigir(sqlite3_step(s), db);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    exigir(sqlite3_prepare_v2(db,
                              "INSERT OR REPLACE INTO ubicaciones (id, empresa_id, nombre, tipo, direccion, ciudad, "
                              "departamento, telefono, correo, activa) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              -1, &s, nullptr),
           db);
    for (const Json& u : ubicaciones.at("data")) {
        enlazarTexto(s, 1, u.at("id"));
        enlazarTexto(s, 2, u.at("empresaId"));
        enlazarTexto(s, 3, u.at("nombre"));
        enlazarTexto(s, 4, u.at("tipo"));
        enlazarTexto(s, 5, u.at("direccion"));
        enlazarTexto(s, 6, u.at("ciudad"));
        enlazarTexto(s, 7, u.at("departamento"));
        enlazarTexto(s, 8, u.at("telefono"));
        enlazarTexto(s, 9, u.at("correo"));
        sqlite3_bind_int(s, 10, u.at("activa").get<int>() == 1);
        exigir(sqlite3_step(s), db);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    static const char* const kColumnasEquipo[] = {"id", "empresa_id", "ubicacion_id", "codigo_interno", "codigo_cliente",
                                                  "serial", "serial_interno", "activo_fijo", "nombre", "tipo", "marca",
                                                  "modelo", "fabricante", "rango", "resolucion", "capacidad", "estado",
                                                  "observaciones"};
    exigir(sqlite3_prepare_v2(db,
                              "INSERT OR REPLACE INTO equipos (id, empresa_id, ubicacion_id, codigo_interno, codigo_cliente, "
                              "serial, serial_interno, activo_fijo, nombre, tipo, marca, modelo, fabricante, rango, "
                              "resolucion, capacidad, estado, observaciones) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                              "?, ?, ?, ?, ?, ?)",
                              -1, &s, nullptr),
           db);
    for (const Json& e : equipos.at("data")) {
        int i = 0;
        for (const char* columna : kColumnasEquipo) enlazarTexto(s, ++i, e.at(columna));
        exigir(sqlite3_step(s), db);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    exigir(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

QCoro::Task<> descargaPlana(std::shared_ptr<QNetworkAccessManager> red, QString ruta) {
    auto empresas = obtenerPlano(red, peticionModulo(QStringLiteral("empresas.php"), QStringLiteral("empresas")));
    const Json listaE = co_await std::move(empresas);
    auto ubicaciones = obtenerPlano(red, peticionModulo(QStringLiteral("ubicaciones.php"), QStringLiteral("ubicaciones")));
    const Json listaU = co_await std::move(ubicaciones);
    auto equipos = obtenerPlano(red, peticionModulo(QStringLiteral("equipos.php"), QStringLiteral("equipos")));
    const Json listaQ = co_await std::move(equipos);
    escribirPlano(ruta, listaE, listaU, listaQ);
}

std::int64_t contar(AppDatabase& db, const QString& tabla) {
    return db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM ") + tabla).front().entero(u"n").value_or(0);
}

void descargaCompleta(benchmark::State& estado, bool enMemoria) {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::ApiSimulada api;
    api.responder("GET", "/empresas.php", pruebas::RespuestaGuion::json(200, listaEmpresas()));
    api.responder("GET", "/ubicaciones.php", pruebas::RespuestaGuion::json(200, listaUbicaciones()));
    api.responder("GET", "/equipos.php", pruebas::RespuestaGuion::json(200, listaEquipos()));
    const std::string vacia = R"({"status":"ok","data":[]})";
    for (const char* ruta : {"/usuarios.php", "/contactos.php"}) {
        api.responder("GET", ruta, pruebas::RespuestaGuion::json(200, vacia));
    }
    ajustes::establecerUrlBaseApi(api.urlBase());
    const auto red = std::make_shared<QNetworkAccessManager>();

    double descarga = 0, base = 0, pausaMaxima = 0;
    for (auto _ : estado) {
        const CarpetasDescarga carpetas = carpetasDescarga(enMemoria);
        AppDatabase db(carpetas.carpeta->path());
        db.consultar(QStringLiteral("SELECT 1"));
        ContextoSincronizacion contexto(db);
        SesionActual::de(db).establecerTokenSesionActual(kSesionBench);
        UserProvider usuarios(db, {});
        EmpresaProvider empresas(db, usuarios, false);
        UbicacionProvider ubicaciones(db);
        ContactoProvider contactos(db);
        EquipoProvider equipos(db);
        ModulosDescarga modulos{.contexto = &contexto};
        modulos.titulares.con(&usuarios).con(&empresas).con(&ubicaciones).con(&contactos).con(&equipos);

        const bool seguir = iteracionDescarga(
            estado, descarga, base, pausaMaxima,
            [&] { pruebas::runSync(DescargaCentralService::ejecutarCon(modulos, true)); },
            [&] {
                return contexto.ultimosErrores().isEmpty() && contar(db, QStringLiteral("empresas")) == kEmpresas &&
                       contar(db, QStringLiteral("ubicaciones")) == kUbicaciones &&
                       contar(db, QStringLiteral("equipos")) == kEquipos;
            },
            [&] { pruebas::runSync(descargaPlana(red, carpetas.archivoBase)); });
        if (!seguir) break;
    }
    terminarDescarga(estado, descarga, base, pausaMaxima);
}

}  // namespace

const bool registradosDescarga = [] {
    registrarMemoriaYDisco("descarga_central", descargaCompleta, 3);
    return true;
}();
