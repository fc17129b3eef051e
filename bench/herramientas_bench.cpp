// The tools register with 5,000 tools.
// - descarga_herramientas/memoria, /disco: the central download's step "Herramientas"
//   (`InventarioHerramientaProvider::sincronizarDesdeApi`: the GET from the loopback stand-in,
//   the tools read, the push engine held, the batches written with the queue guard while 250
//   tools have queued operations, the list read back) beside the same GET through a bare
//   QNetworkAccessManager, the same parse and one prepared insert per tool in one transaction:
//   `descarga_ms`, `base_ms`, `razon`, `pausa_max_ms` (the longest lateness of a 10 ms timer).
// - herramientas_apertura: from the screen's creation to its first frame painted, the holder
//   loaded, beside a bare QTableView over a plain table model of the holder's tools and a
//   QSortFilterProxyModel; after it the screen's reload of the local table, which only the stall
//   figure covers.
// - herramientas_tecla: one keystroke in the search field (typing "llave 1" and erasing it) up
//   to the painted list, beside the proxy filtering the same tools as they are.
// Each with `lista_ms`, `base_ms`, `razon` (goal: at most 1.5) and `pausa_max_ms` (goal: under
// 100 ms).

#include "run_sync.h"
#include "soporte_descarga.h"

#include "database/app_database.h"
#include "database/tablas/inventario_herramientas.h"
#include "navegador.h"
#include "providers/inventario_herramienta_provider.h"
#include "providers/user_provider.h"
#include "repositories/sync_pendientes_repository.h"
#include "screens/inventario/inventario_herramientas_screen.h"
#include "utils/diagnostico.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvan;
using namespace korvan::bench;
namespace rh = korvan::reglas_herramientas;

namespace herramientas_bench {

// With 250 of 5,000 tools holding queued operations, the download is expected to leave 5,000 − 250
// = 4,750 rows.
constexpr int kHerramientas = 5000;
constexpr int kConCola = 250;
const QSize kVentana(1280, 760);
const QString kBusqueda = QStringLiteral("llave 1");
const char* const kEstados[] = {"Disponible", "Asignado", "En mantenimiento", "OK", "Dañado", "INACTIVO"};
const char* const kNombres[] = {"Llave de torque", "Multímetro", "Pinza amperimétrica", "Taladro", "Nivel", "Destornillador"};

// Builds tool i from i alone; for i = 7 that is "HM-00007", "Multímetro 7", brand "Marca 7", model
// "M-7" (odd i), serial "SN100007" (7 % 3 ≠ 0), state "Asignado", quantity 4, with no person in
// charge and no notes.
InventarioHerramientaModel herramientaDe(int i) {
    InventarioHerramientaModel h;
    h.id = QStringLiteral("her-%1").arg(i);
    h.codigoInterno = QStringLiteral("HM-%1").arg(i, 5, 10, QChar(u'0'));
    h.nombre = QString::fromUtf8(kNombres[i % 6]) + QStringLiteral(" %1").arg(i);
    h.marca = QStringLiteral("Marca %1").arg(i % 30);
    if (i % 2) h.modelo = QStringLiteral("M-%1").arg(i % 90);
    if (i % 3) h.serial = QStringLiteral("SN%1").arg(100000 + i);
    h.estado = QString::fromUtf8(kEstados[i % 6]);
    h.cantidad = 1 + i % 4;
    if (i % 4 == 1) h.responsableUsuarioId = QStringLiteral("t-%1").arg(i % 12);
    if (i % 5 == 0) h.observaciones = QStringLiteral("Caja %1").arg(i % 40);
    h.fechaActualizacion = FechaHora::local(2025, 3, 1, 8, 0, 0);
    return h;
}

std::string listaHerramientas() {
    Json data = Json::array();
    for (int i = 0; i < kHerramientas; ++i) data.push_back(herramientaDe(i).mapaParaApi());
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

// ---- the download step ----

void encolarAlgunas(AppDatabase& db) {
    SyncPendientesRepository cola(db);
    db.transaccion([&] {
        for (int i = 0; i < kConCola; ++i) {
            // Tools 0, 20, …, 4980 are queued: 250 distinct ids, all within the 5,000.
            const InventarioHerramientaModel h = herramientaDe(i * 20);
            cola.agregar({.endpoint = modulos::herramientas.endpoint,
                          .entidad = modulos::herramientas.entidad,
                          .operacion = TipoOperacion::actualizar,
                          .id = QStringLiteral("InventarioHerramienta_") + *h.id + QStringLiteral("_ACTUALIZAR"),
                          .payload = h.mapaParaApi(),
                          .registroId = *h.id});
        }
    });
}

// Binds the eleven columns in order: the seven text fields, the quantity, the person in charge,
// the notes and the date; INSERT OR REPLACE overwrites rows with a matching id.
void escribirHerramientasPlano(const QString& ruta, const Json& lista) {
    enTransaccionPlana(ruta, [&](sqlite3* db) {
        insertarPlano(db,
                      "INSERT OR REPLACE INTO inventario_herramientas (id, codigo_interno, nombre, marca, modelo, serial, "
                      "estado, cantidad, responsable_usuario_id, observaciones, fecha_actualizacion) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      lista, [](sqlite3_stmt* s, const Json& e) {
                          int i = 0;
                          for (const char* clave : {"id", "codigoInterno", "nombre", "marca", "modelo", "serial", "estado"}) {
                              enlazarValor(s, ++i, e.at(clave));
                          }
                          sqlite3_bind_int64(s, ++i, e.at("cantidad").get<std::int64_t>());
                          enlazarValor(s, ++i, e.at("responsableUsuarioId"));
                          enlazarValor(s, ++i, e.at("observaciones"));
                          // The API date is ISO text with milliseconds; it is stored as whole
                          // seconds since the epoch.
                          sqlite3_bind_int64(
                              s, ++i,
                              QDateTime::fromString(QString::fromStdString(e.at("fechaActualizacion").get<std::string>()), Qt::ISODateWithMs)
                                  .toSecsSinceEpoch());
                      });
    });
}

QCoro::Task<> descargaHerramientasPlana(std::shared_ptr<QNetworkAccessManager> red, QString ruta) {
    // The plain GET uses the same address and module token as the engine's request, then the same
    // parse and write.
    auto consulta = obtenerPlano(red, peticionModulo(QStringLiteral("inventario_herramientas.php"), QStringLiteral("inventario_herramientas")));
    const Json lista = co_await std::move(consulta);
    escribirHerramientasPlano(ruta, lista);
}

void descargaHerramientas(benchmark::State& estado, bool enMemoria) {
    diagnostico::establecerSalida([](const QString&) {});
    diagnostico::establecerLimite(1 << 30, 1000);
    pruebas::ApiSimulada api;
    responderListas(api, {{"/inventario_herramientas.php", listaHerramientas()}}, {});
    ajustes::establecerUrlBaseApi(api.urlBase());
    const auto red = std::make_shared<QNetworkAccessManager>();
    MedicionDescarga medicion(estado);
    // Each round builds fresh databases, queues the 250 operations and makes a new holder; it
    // succeeds only when the table and the holder both end with 4,750 tools.
    const auto ronda = [&](MedicionDescarga& m) {
        BasesIteracion bases(enMemoria);
        AppDatabase& db = bases.db;
        encolarAlgunas(db);
        InventarioHerramientaProvider herramientas(db, false);
        return m.medir(
            [&] {
                pruebas::runSync(herramientas.sincronizarDesdeApi());
                return filasDe(db, QStringLiteral("inventario_herramientas")) == kHerramientas - kConCola &&
                       herramientas.herramientas().size() == kHerramientas - kConCola;
            },
            [&] { pruebas::runSync(descargaHerramientasPlana(red, bases.archivoBase)); });
    };
    {
        // An untimed warm-up round; if its check fails, the benchmark returns before any timed
        // round.
        MedicionDescarga calentamiento(estado, true);
        if (!ronda(calentamiento)) return;
    }
    for (auto _ : estado) {
        if (!ronda(medicion)) break;
    }
    medicion.publicar();
    ajustes::restablecerUrlBaseApi();
    diagnostico::restablecer();
}

// Registered while the namespace's statics are initialised, before the benchmark runner starts.
const bool registradaDescarga = registrarDescarga("descarga_herramientas", &descargaHerramientas);

// ---- the screen ----

// The holder over a database of 5,000 tools, loaded, with a signed-in super administrator and a
// directory of twelve technicians.
struct TitularHerramientas {
    // Inserts the 5,000 tools in one transaction, adds the technicians "t-0" to "t-11" that the
    // tools' person-in-charge ids point to, signs in a super administrator and loads the holder.
    TitularHerramientas() {
        db.transaccion([&] {
            for (int i = 0; i < kHerramientas; ++i) db.insertar(db.inventarioHerramientas(), InventarioHerramientasCompanion::desde(herramientaDe(i)));
        });
        std::vector<UserModel> directorio;
        for (int i = 0; i < 12; ++i) {
            UserModel u;
            u.id = QStringLiteral("t-%1").arg(i);
            u.nombre = QStringLiteral("Técnico %1").arg(i);
            directorio.push_back(u);
        }
        usuarios = std::make_unique<UserProvider>(db, directorio);
        UserModel yo;
        yo.id = QStringLiteral("u-1");
        yo.nombre = QStringLiteral("Administración");
        yo.rol = UserRole::superAdministrador;
        pruebas::runSync(usuarios->iniciarSesion(yo, {}));
        herramientas.cargarHerramientas();
    }
    // Members are built in declaration order: the folder before the database, and the database
    // before the holder, which needs it; `usuarios` is only set in the constructor body.
    std::unique_ptr<QTemporaryDir> carpeta = carpetaTemporal(true);
    AppDatabase db{carpeta->path()};
    std::unique_ptr<UserProvider> usuarios;
    InventarioHerramientaProvider herramientas{db, false};
};

struct PantallaHerramientasBench {
    void abrir() {
        pantalla = new InventarioHerramientasScreen(titular.herramientas, *titular.usuarios);
        paginas.abrir(pantalla);
    }
    void cerrar() {
        // Clearing the pointer after closing keeps later code from reaching a screen that is gone.
        paginas.cerrar();
        pantalla = nullptr;
    }
    TitularHerramientas titular;
    VentanaDePaginas paginas{kVentana};
    InventarioHerramientasScreen* pantalla = nullptr;
};

// The plain baseline: the holder's tools in a table model, the same filter read from the tools
// as they are.
QVariant celdaHerramientaPlana(const InventarioHerramientaModel& h, int columna) {
    // Absent optional fields show as empty, and an absent person in charge shows "Sin asignar";
    // the tenth column, "Acciones", falls to the default and stays empty.
    switch (columna) {
    case 0: return h.codigoInterno;
    case 1: return h.nombre;
    case 2: return h.marca.value_or(QString());
    case 3: return h.modelo.value_or(QString());
    case 4: return h.serial.value_or(QString());
    case 5: return h.estado;
    case 6: return QString::number(h.cantidad);
    case 7: return h.responsableUsuarioId.value_or(QStringLiteral("Sin asignar"));
    case 8: return h.observaciones.value_or(QString());
    default: return {};
    }
}

using ModeloHerramientasPlano = ModeloTablaPlano<InventarioHerramientaModel>;

class FiltroHerramientasPlano : public QSortFilterProxyModel {
public:
    void buscar(const QString& busqueda) {
        _busqueda = busqueda;
        // Invalidating makes the proxy re-run `filterAcceptsRow` over every source row.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int fila, const QModelIndex&) const override {
        // The cast relies on the source model being a `ModeloHerramientasPlano`, which
        // `BaseHerramientas::abrir` sets up.
        const InventarioHerramientaModel& h = static_cast<const ModeloHerramientasPlano*>(sourceModel())->registro(fila);
        const QString& b = _busqueda;
        // An empty search accepts every row; otherwise a tool matches on code, name, brand, model
        // or serial, ignoring case.
        return b.isEmpty() || h.codigoInterno.contains(b, Qt::CaseInsensitive) || h.nombre.contains(b, Qt::CaseInsensitive) ||
               h.marca.value_or(QString()).contains(b, Qt::CaseInsensitive) || h.modelo.value_or(QString()).contains(b, Qt::CaseInsensitive) ||
               h.serial.value_or(QString()).contains(b, Qt::CaseInsensitive);
    }

private:
    QString _busqueda;
};

struct BaseHerramientas {
    void abrir() {
        // The old view is dropped before the model is refilled and a new view is built over it.
        vista.reset();
        modelo.establecer(titular.herramientas.herramientas());
        vista = vistaPlana(filtro, modelo, kVentana);
    }
    TitularHerramientas titular;
    ModeloHerramientasPlano modelo{{"Código", "Herramienta", "Marca", "Modelo", "Serial", "Estado", "Cantidad", "Responsable",
                                    "Observaciones", "Acciones"},
                                   &celdaHerramientaPlana};
    FiltroHerramientasPlano filtro;
    std::unique_ptr<QTableView> vista;
};

void BM_HerramientasApertura(benchmark::State& estado) {
    asegurarAplicacion();
    diagnostico::establecerSalida([](const QString&) {});
    PantallaHerramientasBench nuestra;
    BaseHerramientas base;
    CifrasPantalla cifras;
    {
        // One untimed round of both: the first drawing of anything loads fonts, icons and styles.
        base.abrir();
        // The warm-up opens the baseline view and the screen once, untimed.
        nuestra.abrir();
        // Lets the work queued by opening run before the screen is closed.
        QCoreApplication::processEvents();
        nuestra.cerrar();
    }
    for (auto _ : estado) {
        QElapsedTimer t;
        t.start();
        // Each iteration rebuilds the baseline view and then opens a new screen, timing each
        // separately.
        base.abrir();
        const double plano = ms(t);
        t.restart();
        nuestra.abrir();
        cifras.anotar(estado, ms(t), plano);
        // The reload of the local table that follows the first frame.
        MedidorPausas pausas;
        // For 300 ms the loop processes events in slices of at most 5 ms, so the stall meter sees
        // the reload that follows the first frame; the longest stall is kept across iterations.
        const QDeadlineTimer limite(300);
        while (!limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        cifras.pausa = std::max(cifras.pausa, pausas.maxima());
        nuestra.cerrar();
    }
    cifras.publicar(estado);
    diagnostico::restablecer();
}

void BM_HerramientasTecla(benchmark::State& estado) {
    asegurarAplicacion();
    diagnostico::establecerSalida([](const QString&) {});
    PantallaHerramientasBench nuestra;
    BaseHerramientas base;
    // Both are opened once before the loop, so only keystrokes are timed.
    base.abrir();
    nuestra.abrir();
    QCoreApplication::processEvents();
    CifrasPantalla cifras;
    int vez = 0;
    for (auto _ : estado) {
        const Pulsacion p = pulsacion(kBusqueda, vez++);
        QElapsedTimer t;
        t.start();
        teclear(nuestra.pantalla->busqueda(), p.letra);
        dibujar(nuestra.paginas.ventana);
        const double e = ms(t);
        t.restart();
        // The baseline filter receives the field's text after the key, passed through
        // `textoBusqueda`.
        base.filtro.buscar(rh::textoBusqueda(p.despues));
        dibujar(*base.vista);
        cifras.anotar(estado, e, ms(t));
    }
    cifras.publicar(estado);
    diagnostico::restablecer();
}

BENCHMARK(BM_HerramientasApertura)->Name("herramientas_apertura")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
// As in the list benchmarks, the step counter cycles the keystrokes of typing and erasing "llave
// 1".
BENCHMARK(BM_HerramientasTecla)->Name("herramientas_tecla")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(28);

}  // namespace herramientas_bench
