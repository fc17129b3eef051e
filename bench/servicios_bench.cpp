// The technical services' download step: 20,000 services from the loopback stand-in of the web
// API through `ServicioTecnicoProvider::sincronizarServiciosDesdeApi` (fetch, parse, versions
// remembered, batches written with the queue guard and the versions confirmed, the list read
// back) into a new database while 1,000 rows of other records wait in the queue (500 of
// services the server does not list, 500 of the instrument catalogue). Beside it, in the same
// iteration, the bare baseline: the same GET through QNetworkAccessManager, the same JSON parse
// and the same rows written with one prepared SQLite insert inside one transaction, into a new
// file with the same tables. Reports the step's milliseconds (`descarga_ms`, also the
// benchmark's time), the baseline's (`base_ms`), their ratio (`razon`, goal under 1.5) and the
// longest stall of the event loop during the step (`pausa_max_ms`).
//
// Two variants: the database in a memory folder ("memoria") and on the disk ("disco"). Log lines
// are formatted and masked as usual but go nowhere.

#include "api_simulada.h"
#include "run_sync.h"
#include "soporte_descarga.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "providers/notificacion_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/json.h"

#include <QDateTime>
#include <QDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

using namespace korvan;
using namespace korvan::bench;

namespace servicios_bench {

constexpr int kServicios = 20000;
constexpr int kEncolados = 1000;

std::string listaServicios() {
    static const char* const kEstados[] = {"Programado", "En proceso", "Completado", "Finalizado"};
    Json data = Json::array();
    for (int i = 0; i < kServicios; ++i) {
        const std::string n = std::to_string(i);
        data.push_back({{"id", "srv-" + n},
                        {"version", 1 + i % 9},
                        {"consecutivo", "ST-" + std::to_string(100000 + i)},
                        {"empresa_id", "emp-" + std::to_string(i % 2000)},
                        {"ubicacion_id", "ubi-" + std::to_string(i % 4000)},
                        {"contacto_id", "con-" + std::to_string(i % 3000)},
                        {"quien_recibe_id", i % 2 ? Json("con-r" + n) : Json(nullptr)},
                        {"nombre_quien_firma", i % 3 ? Json("Recibe " + n) : Json(nullptr)},
                        {"cargo_quien_firma", i % 3 ? Json("Jefe de planta") : Json(nullptr)},
                        {"vehiculo", "ABC" + std::to_string(100 + i % 50)},
                        {"tecnico_id", "tec-" + std::to_string(i % 40)},
                        {"fecha", "2026-03-05T08:30:00"},
                        {"fecha_inicio", i % 2 ? Json("2026-03-05T09:00:00") : Json(nullptr)},
                        {"fecha_finalizacion", i % 4 == 3 ? Json("2026-03-05T12:00:00") : Json(nullptr)},
                        {"usuario_creacion", "usr-" + std::to_string(i % 20)},
                        {"ots", i % 5 ? Json(nullptr) : Json("OT-" + n)},
                        {"tipo_servicio", "Calibración, Mantenimiento preventivo"},
                        {"prioridad", "Media"},
                        {"estado", kEstados[i % 4]},
                        {"observaciones", i % 6 ? Json(nullptr) : Json("Revisar nivelación de la balanza")},
                        {"requiere_certificado", i % 2},
                        {"requiere_informe", 1},
                        {"equipos_ids", "[\"eq-" + n + "\",\"eq-" + std::to_string(i + 1) + "\"]"},
                        {"equipos_programados", "[{\"tipo\":\"Balanza\",\"cantidad\":2}]"}});
    }
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

// 1,000 queued rows of records the download does not bring.
void encolarOtros(AppDatabase& db) {
    SyncPendientesRepository cola(db);
    db.transaccion([&] {
        for (int i = 0; i < kEncolados; ++i) {
            const bool servicio = i % 2 == 0;
            const ModuloApi& modulo = servicio ? modulos::serviciosTecnicos : modulos::equipos;
            const QString id = (servicio ? QStringLiteral("otro-srv-") : QStringLiteral("eq-")) + QString::number(i);
            cola.agregar({.endpoint = modulo.endpoint,
                          .entidad = modulo.entidad,
                          .operacion = TipoOperacion::actualizar,
                          .id = modulo.entidad + u'_' + id + QStringLiteral("_ACTUALIZAR"),
                          .payload = Json{{"id", json::utf8(id)}, {"observaciones", "cambio local"}},
                          .registroId = id});
        }
    });
}

// ---- the baseline ----

void escribirServiciosPlano(const QString& ruta, const Json& lista) {
    enTransaccionPlana(ruta, [&](sqlite3* db) {
        insertarPlano(db,
                      "INSERT OR REPLACE INTO servicios_tecnicos (id, consecutivo, empresa_id, ubicacion_id, "
                      "contacto_id, quien_recibe_id, nombre_quien_firma, cargo_quien_firma, vehiculo, tecnico_id, "
                      "fecha, fecha_inicio, fecha_finalizacion, usuario_creacion, ots, tipo_servicio, prioridad, "
                      "estado, observaciones, requiere_certificado, requiere_informe, equipos_ids, "
                      "equipos_programados) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                      "?, ?)",
                      lista, [](sqlite3_stmt* s, const Json& e) {
                          int i = 0;
                          for (const char* clave : {"id", "consecutivo", "empresa_id", "ubicacion_id", "contacto_id",
                                                    "quien_recibe_id", "nombre_quien_firma", "cargo_quien_firma", "vehiculo",
                                                    "tecnico_id"}) {
                              enlazarEnteroOValor(s, ++i, e.at(clave));
                          }
                          for (const char* clave : {"fecha", "fecha_inicio", "fecha_finalizacion"}) enlazarFechaIso(s, ++i, e.at(clave));
                          for (const char* clave : {"usuario_creacion", "ots", "tipo_servicio", "prioridad", "estado",
                                                    "observaciones", "requiere_certificado", "requiere_informe", "equipos_ids",
                                                    "equipos_programados"}) {
                              enlazarEnteroOValor(s, ++i, e.at(clave));
                          }
                      });
    });
}

QCoro::Task<> descargaServiciosPlana(std::shared_ptr<QNetworkAccessManager> red, QString ruta) {
    auto consulta = obtenerPlano(red, peticionModulo(QStringLiteral("servicios_tecnicos.php"), QStringLiteral("servicios_tecnicos")));
    const Json lista = co_await std::move(consulta);
    escribirServiciosPlano(ruta, lista);
}

void descargaServicios(benchmark::State& estado, bool enMemoria) {
    // One round: the step and the baseline, each into a new database.
    medirDescarga(estado, {{"/servicios_tecnicos.php", listaServicios()}},
                  [&](MedicionDescarga& m, std::shared_ptr<QNetworkAccessManager> red) {
        BasesIteracion bases(enMemoria);
        AppDatabase& db = bases.db;
        encolarOtros(db);
        UserProvider usuarios(db, {});
        NotificacionProvider notificaciones(db);
        ServicioTecnicoProvider servicios(db, notificaciones, usuarios, false);
        return m.medir(
            [&] {
                pruebas::runSync(servicios.sincronizarServiciosDesdeApi());
                return filasDe(db, QStringLiteral("servicios_tecnicos")) == kServicios && servicios.servicios().size() == kServicios &&
                       filasDe(db, QStringLiteral("korvan_versiones_remotas")) == kServicios;
            },
            [&] { pruebas::runSync(descargaServiciosPlana(red, bases.archivoBase)); });
    });
}

const bool registradosServicios = registrarDescarga("descarga_servicios", &descargaServicios);

}  // namespace servicios_bench
