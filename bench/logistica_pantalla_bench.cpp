// The logistics screen over 20,000 processes (16,000 of the first tab's kind), at 1280 x 800:
//
// - logistica_pantalla/chip: choosing the next state chip, from the call to the painted window;
//   beside it, a plain QSortFilterProxyModel over a plain table model of the same rows, filtered
//   by state and painted.
// - logistica_pantalla/paso: one reception taken on a pending process (outside the time), then
//   the screen's redraw on the holder's notice, to the painted window; beside it, the same rows
//   read again into the plain model (a reset) under the same filter, painted.
//
// Each reports ours (`lista_ms`, aim: under 50), the baseline (`base_ms`), their ratio (`razon`)
// and the longest of ours (`pausa_max_ms`).

#include "api_simulada.h"
#include "run_sync.h"
#include "soporte_bench.h"

#include "ajustes.h"
#include "database/app_database.h"
#include "providers/logistica_provider.h"
#include "providers/user_provider.h"
#include "repositories/modulo_documento_repository.h"
#include "screens/logistica/logistica_screen.h"
#include "screens/logistica/reglas_logistica.h"
#include "utils/diagnostico.h"
#include "utils/formato.h"

#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace korvan;

namespace logistica_pantalla_bench {

constexpr int kProcesosPantalla = 20000;
const char* const kEstadosPantallaLog[] = {"pendiente_recepcion", "recibido", "enviado", "finalizado"};

Json procesoPantallaLog(int i) {
    const std::string n = std::to_string(i);
    return {{"id", "log-" + n},
            {"tipo_proceso", i % 5 ? "intervenido" : "calibracion_acreditada"},
            {"origen_tipo", i % 5 ? "equipo_en_servicio" : "calibracion_equipo"},
            {"origen_id", "eq-" + n},
            {"empresa_nombre", "Empresa " + std::to_string(i % 700) + " S.A.S."},
            {"serial", "SN" + n},
            {"equipo_descripcion", "Balanza Metrolab B-20 de 30 kg"},
            {"informe_ref", "INF-" + n},
            {"observaciones", "Equipo con estuche; revisar tornillería antes de despachar."},
            {"fecha_liberacion", "2025-03-05T08:09:10.000"},
            {"estado", kEstadosPantallaLog[(i / 5) % 4]},
            {"modalidad_envio", (i / 5) % 4 >= 2 ? Json("transportadora") : Json(nullptr)},
            {"transportadora", (i / 5) % 4 >= 2 ? Json("Envia") : Json(nullptr)},
            {"numero_guia", (i / 5) % 4 >= 2 ? Json("G-" + n) : Json(nullptr)},
            {"archivos", Json::array()},
            {"consecutivo", "L-" + n}};
}

// The plain baseline's cells: the screen's seven columns and the state key (the filter's column).
QVariant celdaPlanaLog(const ProcesoLogisticaModel& p, int columna) {
    switch (columna) {
    case 0: return reglas_logistica::textoConsecutivo(p);
    case 1: return p.empresaNombre();
    case 2: return p.equipoDescripcion();
    case 3: return p.serial();
    case 4: return formatoFecha(p.fecha("fecha_liberacion"), true);
    case 5: return reglas_logistica::textoEnvio(p);
    case 6: return ProcesoLogisticaModel::etiquetaEstado(p.estado());
    case 7: return p.estado();
    default: return {};
    }
}

struct EscenaPantallaLog {
    EscenaPantallaLog() : carpeta(bench::carpetaTemporal(true)), db(carpeta->path()) {
        diagnostico::establecerSalida([](const QString&) {});
        api.responder("GET", "/logistica.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
        ajustes::establecerUrlBaseApi(api.urlBase());
        ModuloDocumentoRepository docs(db);
        db.transaccion([&] {
            for (int i = 0; i < kProcesosPantalla; ++i) {
                const Json d = procesoPantallaLog(i);
                docs.guardar(kModuloLogistica, QString::fromStdString(d["id"].get<std::string>()), d);
            }
        });
        proveedor = std::make_unique<LogisticaProvider>(db);
        pruebas::runSync(proveedor->cargar(false));
        if (proveedor->procesos().size() != kProcesosPantalla) std::abort();
        pantalla = new LogisticaScreen(ContextoLogistica{proveedor.get(), nullptr});
        ventana.abrir(pantalla);
        // The first frame's download (an empty answer) and its reload.
        for (int i = 0; i < 50 && (proveedor->cargando() || api.peticionesA("/logistica.php").empty()); ++i) pruebas::procesarEventos(4);
        pruebas::procesarEventos(4);
        bench::dibujar(ventana.ventana);

        plano = std::make_unique<bench::ModeloTablaPlano<ProcesoLogisticaModel>>(
            QStringList{"Consecutivo", "Empresa", "Equipo", "Serial", "Liberado", "Envío", "Estado", "clave"}, &celdaPlanaLog);
        plano->establecer(proveedor->porTipo(reglas_logistica::kIntervenido));
        filtro.setFilterKeyColumn(7);
        vista = bench::vistaPlana(filtro, *plano, QSize(1280, 800));
    }
    ~EscenaPantallaLog() {
        vista.reset();
        ventana.cerrar();
        pantalla = nullptr;
        proveedor.reset();
        ajustes::restablecerUrlBaseApi();
        diagnostico::restablecer();
    }
    void pintarPlano() {
        QCoreApplication::sendPostedEvents();
        vista->repaint();
    }

    pruebas::ApiSimulada api;
    std::unique_ptr<QTemporaryDir> carpeta;
    AppDatabase db;
    std::unique_ptr<LogisticaProvider> proveedor;
    bench::VentanaDePaginas ventana{QSize(1280, 800)};
    LogisticaScreen* pantalla = nullptr;
    std::unique_ptr<bench::ModeloTablaPlano<ProcesoLogisticaModel>> plano;
    QSortFilterProxyModel filtro;
    std::unique_ptr<QTableView> vista;
};

void BM_LogisticaChip(benchmark::State& estado) {
    EscenaPantallaLog e;
    bench::CifrasPantalla cifras;
    const auto& filtros = reglas_logistica::filtros();
    int n = 0;
    for (auto _ : estado) {
        const QString clave = filtros[static_cast<std::size_t>(++n) % filtros.size()].second;
        cifras.medir(
            estado,
            [&] {
                e.pantalla->elegirFiltro(clave);
                bench::dibujar(e.ventana.ventana);
            },
            [&] {
                e.filtro.setFilterFixedString(clave);
                e.pintarPlano();
            });
        const int esperadas = e.filtro.rowCount();
        if (e.pantalla->lista(0)->filasMostradas()->rowCount() != esperadas) std::abort();
    }
    cifras.publicar(estado);
}

void BM_LogisticaPaso(benchmark::State& estado) {
    EscenaPantallaLog e;
    bench::CifrasPantalla cifras;
    std::vector<ProcesoLogisticaModel> pendientes =
        e.proveedor->porTipo(reglas_logistica::kIntervenido, estado_logistica::pendienteRecepcion);
    e.pantalla->elegirFiltro(estado_logistica::recibido);
    e.filtro.setFilterFixedString(estado_logistica::recibido);
    bench::dibujar(e.ventana.ventana);
    std::size_t n = 0;
    for (auto _ : estado) {
        const ProcesoLogisticaModel p = pendientes.at(n++);
        // The step itself, outside the time: the holder's notice is held until it is stored and read.
        e.proveedor->blockSignals(true);
        (void)pruebas::runSync(e.proveedor->recibir(p, QStringLiteral("Sin novedad"), QStringLiteral("Luis Mora")));
        e.proveedor->blockSignals(false);
        cifras.medir(
            estado,
            [&] {
                Q_EMIT e.proveedor->cambiado();
                bench::dibujar(e.ventana.ventana);
            },
            [&] {
                e.plano->establecer(e.proveedor->porTipo(reglas_logistica::kIntervenido));
                e.pintarPlano();
            });
        if (e.pantalla->lista(0)->filasMostradas()->rowCount() != e.filtro.rowCount()) std::abort();
    }
    cifras.publicar(estado);
}

BENCHMARK(BM_LogisticaChip)->Name("logistica_pantalla/chip")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LogisticaPaso)->Name("logistica_pantalla/paso")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace logistica_pantalla_bench
