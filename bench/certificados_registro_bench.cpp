// The register of issued certificates ("Certificados") over 50,000 certificates held by the state
// holder, in a window of 1280 x 720 (a table), each step measured up to the list painted:
// - certificados_registro/apertura: the screen pushed up to its first rows drawn (their order and
//   texts computed on the thread pool); `todas_ms`: up to every row taken by the list, over turns
//   of the event loop;
// - certificados_registro/tecla: one keystroke in the search, typing "k-4999" letter by letter
//   and erasing it again;
// - certificados_registro/plantilla: a change of the template filter (one template, then all);
// - certificados_registro/guardado: the redraw after one save (the holder's list with one more
//   certificate announced), up to the new rows taken and painted.
// Beside each, in the same run, the plain baseline: the same rows as plain records in a plain
// table model under a QSortFilterProxyModel and a QTableView (filled and shown; a fixed-string
// filter on every column; a fixed-string filter on the template column; the model reset with
// the new list). Reports `lista_ms`, `base_ms`, `razon` (aim: 1.5 at most) and the longest the
// event loop was held by ours (`pausa_max_ms`, aim: under 100): a whole step when it runs at
// once, the longest turn of the loop for the awaited ones (opening and save).

#include "soporte_sqlite.h"
#include "run_sync.h"
#include "soporte_bench.h"

#include "ajustes.h"
#include "certificados/plantillas_certificado.h"
#include "database/app_database.h"
#include "providers/certificado_provider.h"
#include "providers/user_provider.h"
#include "screens/certificados/certificados_emitidos_screen.h"
#include "screens/certificados/reglas_certificados.h"
#include "services/certificado_service.h"
#include "utils/diagnostico.h"
#include "utils/formato.h"
#include "utils/json.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace korvan;

namespace certificados_registro_bench {

constexpr int kRegistroCertificados = 50000;
const QString kBusquedaRegistro = QStringLiteral("k-4999");

// A stored certificate with its listed fields and a small body; issue dates spread over a year,
// some unreadable; a sixth still without consecutive.
Json certificadoRegistro(int i) {
    const std::string n = std::to_string(i);
    const char* plantillas[] = {"phmetro", "pesaje", "termohigrometro", "refractometro"};
    Json d = {{"id", "cert:equipo:eq-" + n + ":x"},
              {"plantilla", plantillas[i % 4]},
              {"origen_tipo", "equipo"},
              {"origen_id", "eq-" + n},
              {"numero_certificado", "LXD " + n},
              {"serial", "SN" + n},
              {"equipo_descripcion", i % 2 ? "Balanza Metrolab B-20" : "Medidor de pH Hanna"},
              {"empresa_nombre", "Empresa " + std::to_string(i % 700) + " S.A.S."},
              {"responsable_nombre", i % 3 ? "Ana Ruiz" : "Carlos Gómez"},
              {"estado", i % 7 ? "emitido" : "editado"},
              {"version", i % 7 ? 1 : 2},
              {"datos", {{"general", {{"serial", "SN" + n}}}, {"tablas", Json::object()}}}};
    if (i % 6) d["consecutivo"] = "K-" + n;
    if (i % 50) {
        char fecha[40];
        std::snprintf(fecha, sizeof fecha, "2025-%02d-%02dT%02d:%02d:00.000", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
        d["fecha_emision"] = fecha;
    } else {
        d["fecha_emision"] = "sin fecha";
    }
    return d;
}

void sembrarRegistro(const QString& ruta) {
    sqlite3* db = nullptr;
    exigirSqlite(sqlite3_open(ruta.toUtf8().constData(), &db), db);
    exigirSqlite(sqlite3_exec(db, AppDatabase::sentenciaModuloDocumentos().toUtf8().constData(), nullptr, nullptr, nullptr), db);
    exigirSqlite(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* s = nullptr;
    exigirSqlite(sqlite3_prepare_v2(db,
                                    "INSERT INTO modulo_documentos (modulo, id, datos, actualizado_en, origen) "
                                    "VALUES ('certificado', ?, ?, '2025-03-05T08:09:10.000', 'remoto')",
                                    -1, &s, nullptr),
                 db);
    for (int i = 0; i < kRegistroCertificados; ++i) {
        const Json d = certificadoRegistro(i);
        const std::string id = d.at("id").get<std::string>();
        const std::string texto = d.dump();
        sqlite3_bind_text(s, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, texto.data(), static_cast<int>(texto.size()), SQLITE_STATIC);
        exigirSqlite(sqlite3_step(s), db);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    exigirSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The baseline's record: the nine cells as the register shows them.
struct FilaPlanaCertificado {
    std::array<QString, 9> celdas;
};

QVariant celdaPlanaCertificado(const FilaPlanaCertificado& f, int columna) { return f.celdas[static_cast<std::size_t>(columna)]; }

std::vector<FilaPlanaCertificado> filasPlanasRegistro(const std::vector<CertificadoEmitidoModel>& lista) {
    std::vector<FilaPlanaCertificado> r;
    r.reserve(lista.size());
    for (const CertificadoEmitidoModel& c : lista) {
        r.push_back({{c.consecutivo().value_or(reglas_certificados::kPendienteSincronizar), c.numeroCertificado(), c.empresaNombre(),
                      c.equipoDescripcion(), c.serial(), c.plantilla(), formatoFecha(c.fechaEmision()), c.responsable(), c.estado()}});
    }
    return r;
}

const QStringList kTitulosRegistro = {"Consecutivo", "N.º certificado", "Empresa", "Equipo", "Serial", "Tipo", "Emisión",
                                      "Responsable", "Estado"};

struct EscenaRegistro {
    EscenaRegistro() : db(carpeta->path()), usuarios(db, {}), certificados(db) {
        diagnostico::establecerSalida([](const QString&) {});
        diagnostico::establecerLimite(1 << 30, 1000);
        // No server: the download the screen starts fails at once and the local list stays.
        ajustes::establecerUrlBaseApi(QStringLiteral("http://127.0.0.1:9"));
        pruebas::runSync(certificados.cargar(false));
        if (certificados.certificados().size() != kRegistroCertificados) std::abort();
        plantilla = PlantillasCertificado::porCodigo(u"phmetro");
        general = MapaTextos{{"cliente", "Lácteos del Valle S.A.S."}, {"instrumento", "pH-metro"}, {"serial", "SN-100"},
                             {"resolucion", "0,01"}, {"fecha", "2025-03-14"}, {"sello", "57"}, {"elaboro", "Ana Ruiz"},
                             {"aprobo", "Luis Mora"}, {"tipo_servicio", "Calibración"}};
        filas = CertificadoService::filasIniciales(*plantilla);
    }
    ~EscenaRegistro() {
        ajustes::restablecerUrlBaseApi();
        diagnostico::restablecer();
    }
    ContextoCertificados contexto() {
        ContextoCertificados c;
        c.certificados = &certificados;
        c.usuarios = &usuarios;
        return c;
    }
    // One more certificate stored, the holder's announcement held back.
    void guardarCallado(int n) {
        CertificadoOrigen origen;
        origen.origenTipo = QStringLiteral("equipo");
        origen.origenId = QStringLiteral("nuevo-%1").arg(n);
        const QSignalBlocker callado(&certificados);
        (void)pruebas::runSync(certificados.guardar(filas, general, std::nullopt, origen, *plantilla));
    }

    std::unique_ptr<QTemporaryDir> carpeta = [] {
        auto c = bench::carpetaTemporal(true);
        sembrarRegistro(c->path() + u'/' + QString::fromLatin1(AppDatabase::nombreArchivo));
        return c;
    }();
    AppDatabase db;
    UserProvider usuarios;
    CertificadoProvider certificados;
    const PlantillaCertificado* plantilla = nullptr;
    MapaTextos general;
    TablasTexto filas;
};

// The baseline: the plain model, its proxy and a table.
struct BaseRegistro {
    BaseRegistro() : modelo(kTitulosRegistro, &celdaPlanaCertificado) {
        filtro.setFilterCaseSensitivity(Qt::CaseInsensitive);
        filtro.setFilterKeyColumn(-1);
    }
    void abrir(const std::vector<CertificadoEmitidoModel>& lista) {
        vista.reset();
        modelo.establecer(filasPlanasRegistro(lista));
        vista = bench::vistaPlana(filtro, modelo, {1280, 720});
    }
    void filtrar(const QString& texto, int columna) {
        filtro.setFilterKeyColumn(columna);
        filtro.setFilterFixedString(texto);
        vista->repaint();
    }
    void recargar(const std::vector<CertificadoEmitidoModel>& lista) {
        modelo.establecer(filasPlanasRegistro(lista));
        vista->repaint();
    }
    bench::ModeloTablaPlano<FilaPlanaCertificado> modelo;
    QSortFilterProxyModel filtro;
    std::unique_ptr<QTableView> vista;
};

void BM_RegistroCertificados(benchmark::State& estado, int paso) {
    bench::asegurarAplicacion();
    EscenaRegistro escena;
    BaseRegistro base;
    bench::VentanaDePaginas ventana({1280, 720});
    bench::CifrasPantalla cifras;
    CertificadosEmitidosScreen* pantalla = nullptr;
    // Pushed, up to its first rows painted (`primeras`); then, still watched for stalls, up to every
    // row taken by the list (`todas`).
    double primeras = 0, todas = 0, todasTotal = 0;
    const auto abrir = [&] {
        QElapsedTimer t;
        t.start();
        pantalla = new CertificadosEmitidosScreen(escena.contexto());
        ventana.abrir(pantalla);
        bench::esperarA([&] { return pantalla->filasVisibles() > 0; });
        bench::dibujar(ventana.ventana);
        primeras += bench::ms(t);
        bench::esperarA([&] { return !pantalla->rehaciendoFilas(); });
        bench::dibujar(ventana.ventana);
        todas += bench::ms(t);
    };
    if (paso != 0) {
        abrir();
        base.abrir(escena.certificados.certificados());
        QCoreApplication::processEvents();
    }
    int n = 0;
    for (auto _ : estado) {
        ++n;
        switch (paso) {
            case 0: {
                // Ours is the first rows painted (the baseline paints all of its rows at once); the
                // stall covers the whole, up to every row taken, whose time is reported apart.
                bench::MedidorPausas pausas;
                abrir();
                const double pausa = pausas.maxima();
                QElapsedTimer t;
                t.start();
                base.abrir(escena.certificados.certificados());
                const double plano = bench::ms(t);
                const double pausaAntes = cifras.pausa;
                cifras.anotar(estado, primeras, plano);
                cifras.pausa = std::max(pausaAntes, pausa);
                todasTotal += todas;
                primeras = todas = 0;
                estado.PauseTiming();
                ventana.cerrar();
                estado.ResumeTiming();
                break;
            }
            case 1: {
                const bench::Pulsacion p = bench::pulsacion(kBusquedaRegistro, n - 1);
                cifras.medir(
                    estado,
                    [&] {
                        bench::teclear(pantalla->busqueda(), p.letra);
                        ventana.ventana.repaint();
                    },
                    [&] { base.filtrar(p.despues, -1); });
                break;
            }
            case 2: {
                const bool una = n % 2 == 1;
                cifras.medir(
                    estado,
                    [&] {
                        pantalla->tipo()->setCurrentIndex(una ? pantalla->tipo()->findData(QStringLiteral("pesaje")) : 0);
                        ventana.ventana.repaint();
                    },
                    [&] { base.filtrar(una ? QStringLiteral("pesaje") : QString(), 5); });
                break;
            }
            default: {
                escena.guardarCallado(n);
                bench::medirEsperando(
                    estado, cifras,
                    [&] {
                        emit escena.certificados.cambiado();
                        bench::esperarA([&] { return !pantalla->rehaciendoFilas(); });
                        bench::dibujar(ventana.ventana);
                    },
                    [&] { base.recargar(escena.certificados.certificados()); });
                break;
            }
        }
        QCoreApplication::processEvents();
    }
    cifras.publicar(estado);
    if (paso == 0) estado.counters["todas_ms"] = todasTotal / static_cast<double>(estado.iterations());
    estado.counters["filas"] = static_cast<double>(escena.certificados.certificados().size());
}

const bool registradoRegistroCertificados = [] {
    const struct {
        const char* nombre;
        int paso;
        int iteraciones;
    } pasos[] = {{"certificados_registro/apertura", 0, 5},
                 {"certificados_registro/tecla", 1, 24},
                 {"certificados_registro/plantilla", 2, 10},
                 {"certificados_registro/guardado", 3, 6}};
    for (const auto& p : pasos) {
        benchmark::RegisterBenchmark(p.nombre, [paso = p.paso](benchmark::State& estado) { BM_RegistroCertificados(estado, paso); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(p.iteraciones);
    }
    return true;
}();

}  // namespace certificados_registro_bench
