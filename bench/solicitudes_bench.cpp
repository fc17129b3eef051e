// The admission requests' download step: "Solicitudes de ingreso" with 20,000 requests from the
// loopback stand-in of the web API through `SolicitudIngresoProvider::cargarSolicitudesDesdeApi`
// (fetch, the whole list read with its strict dates, batches written with the queue guard, the
// list read back from the table) into a new database while 1,000 rows of other records wait in
// the queue (500 creations of requests the server does not list, 500 laboratory items). Beside
// it, in the same iteration, the bare baseline: the same GET through QNetworkAccessManager, the
// same JSON parse and the same rows written with one prepared SQLite insert inside one
// transaction, into a new file with the same tables. Reports the step's milliseconds
// (`descarga_ms`, also the benchmark's time), the baseline's (`base_ms`), their ratio (`razon`,
// goal under 1.5) and the longest stall of the event loop during the step (`pausa_max_ms`).
//
// Two variants: the database in a memory folder ("memoria") and on the disk ("disco"). Log lines
// are formatted and masked as usual but go nowhere.

#include "api_simulada.h"
#include "run_sync.h"
#include "soporte_descarga.h"

#include "database/app_database.h"
#include "providers/solicitud_ingreso_provider.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/diagnostico.h"
#include "utils/json.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <memory>
#include <string>

using namespace korvan;
using namespace korvan::bench;

namespace solicitudes_bench {

constexpr int kSolicitudes = 20000;
constexpr int kEncolados = 1000;

Json textoONulo(bool hay, std::string texto) { return hay ? Json(std::move(texto)) : Json(nullptr); }

std::string listaSolicitudes() {
    Json data = Json::array();
    for (int i = 0; i < kSolicitudes; ++i) {
        const std::string n = std::to_string(i);
        const bool masiva = i % 5 == 0;
        data.push_back({{"id", "sol-" + n},
                        {"consecutivo", "LAB-" + std::to_string(100000 + i)},
                        {"fecha_solicitud", "2026-03-05T08:30:00"},
                        {"solicitado_por_id", "usr-" + std::to_string(i % 20)},
                        {"empresa_id", "emp-" + std::to_string(i % 2000)},
                        {"ubicacion_id", "ubi-" + std::to_string(i % 4000)},
                        {"contacto_id", textoONulo(i % 3, "con-" + std::to_string(i % 3000))},
                        {"nit", "900" + std::to_string(100000 + i % 2000) + "-1"},
                        {"centro_costos", textoONulo(i % 2, "CC-" + std::to_string(i % 90))},
                        {"correo_facturacion", "facturas" + std::to_string(i % 2000) + "@cliente.com.co"},
                        {"observaciones_facturacion", textoONulo(i % 7 == 0, "Facturar a fin de mes")},
                        {"a_nombre_de", "Básculas y Pesajes " + std::to_string(i % 2000) + " S.A.S."},
                        {"direccion_informe", "Cra 7 # " + std::to_string(10 + i % 90) + "-20"},
                        {"telefono_informe", "601" + std::to_string(3000000 + i % 1000)},
                        {"ciudad_informe", "Bogotá"},
                        {"correo_informe", "calidad" + std::to_string(i % 2000) + "@cliente.com.co"},
                        {"tipo_solicitud", masiva ? "MASIVA" : "INDIVIDUAL"},
                        {"cantidad_equipos", masiva ? 5 + i % 20 : 1 + i % 4},
                        {"estado", i % 3 ? "SOLICITADA" : "RECIBIDA"},
                        {"observaciones", textoONulo(i % 4 == 0, "Traer cargadores y estuches")},
                        {"fecha_creacion", "2026-03-05T08:30:00"},
                        {"fecha_actualizacion", textoONulo(i % 2, "2026-03-06T10:15:00")}});
    }
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

// 1,000 queued rows of records the download does not bring.
void encolarOtros(AppDatabase& db) {
    SyncPendientesRepository cola(db);
    db.transaccion([&] {
        for (int i = 0; i < kEncolados; ++i) {
            const bool solicitud = i % 2 == 0;
            const ModuloApi& modulo = solicitud ? modulos::solicitudesIngresos : modulos::equiposEnServicio;
            const QString id = (solicitud ? QStringLiteral("otra-sol-") : QStringLiteral("eq-")) + QString::number(i);
            cola.agregar({.endpoint = modulo.endpoint,
                          .entidad = modulo.entidad,
                          .operacion = solicitud ? TipoOperacion::crear : TipoOperacion::actualizar,
                          .id = modulo.entidad + u'_' + id,
                          .payload = Json{{"id", json::utf8(id)}, {"observaciones", "cambio local"}},
                          .registroId = id});
        }
    });
}

// ---- the baseline ----

void escribirSolicitudesPlano(const QString& ruta, const Json& lista) {
    enTransaccionPlana(ruta, [&](sqlite3* db) {
        insertarPlano(db,
                      "INSERT OR REPLACE INTO solicitudes_ingresos (id, consecutivo, fecha_solicitud, solicitado_por_id, "
                      "empresa_id, ubicacion_id, contacto_id, nit, centro_costos, correo_facturacion, "
                      "observaciones_facturacion, a_nombre_de, direccion_informe, telefono_informe, ciudad_informe, "
                      "correo_informe, tipo_solicitud, cantidad_equipos, estado, observaciones, fecha_creacion, "
                      "fecha_actualizacion) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      lista, [](sqlite3_stmt* s, const Json& e) {
                          int i = 0;
                          for (const auto& [clave, valor] : e.items()) {
                              ++i;
                              if (clave.rfind("fecha_", 0) == 0) {
                                  enlazarFechaIso(s, i, valor);
                              } else {
                                  enlazarEnteroOValor(s, i, valor);
                              }
                          }
                      });
    });
}

QCoro::Task<> descargaSolicitudesPlana(std::shared_ptr<QNetworkAccessManager> red, QString ruta) {
    auto consulta =
        obtenerPlano(red, peticionModulo(QStringLiteral("solicitudes_ingresos.php"), QStringLiteral("solicitudes_ingresos")));
    const Json lista = co_await std::move(consulta);
    escribirSolicitudesPlano(ruta, lista);
}

void descargaSolicitudes(benchmark::State& estado, bool enMemoria) {
    // One round: the step and the baseline, each into a new database.
    medirDescarga(estado, {{"/solicitudes_ingresos.php", listaSolicitudes()}},
                  [&](MedicionDescarga& m, std::shared_ptr<QNetworkAccessManager> red) {
        BasesIteracion bases(enMemoria);
        AppDatabase& db = bases.db;
        encolarOtros(db);
        SolicitudIngresoProvider solicitudes(db);
        return m.medir(
            [&] {
                pruebas::runSync(solicitudes.cargarSolicitudesDesdeApi());
                return !solicitudes.error() && filasDe(db, QStringLiteral("solicitudes_ingresos")) == kSolicitudes &&
                       solicitudes.solicitudes().size() == kSolicitudes;
            },
            [&] { pruebas::runSync(descargaSolicitudesPlana(red, bases.archivoBase)); });
    });
}

const bool registradosSolicitudes = registrarDescarga("descarga_solicitudes", &descargaSolicitudes);

}  // namespace solicitudes_bench
