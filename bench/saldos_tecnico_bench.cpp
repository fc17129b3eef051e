// One technician's balance screen with 2,000 balances (50 of parts no longer in the stock) over a
// general stock of 20,000 parts, in the same run:
// - saldos_tecnico/carga: the screen's load (the stock read in slices, the person's balances, the
//   index of the stock copy, the table's rows) up to the screen painted, beside the plain way over
//   the same holders and tables: the stock read at once, the balances, a hash of the parts and a
//   bare QTableView over a plain table model, painted (`lista_ms`, `base_ms`, `razon`; and
//   `pausa_max_ms`, the longest the event loop was held while ours ran);
// - saldos_tecnico/filas: the rows alone, each balance's part found through the index of the copy
//   built once (`indice_ms`, the index's building included) beside a search of the copy per row
//   (`busqueda_ms`), and their ratio `razon`: why the screen indexes.

#include "run_sync.h"
#include "soporte_bench.h"
#include "soporte_descarga.h"

#include "database/app_database.h"
#include "database/tablas/inventarios.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "navegador.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "providers/user_provider.h"
#include "screens/inventario/inventario_repuestos_tecnico_screen.h"
#include "screens/inventario/reglas_inventario_tecnico.h"
#include "utils/diagnostico.h"
#include "utils/formato.h"

#include <QAbstractTableModel>
#include <QDeadlineTimer>
#include <QHash>
#include <QMainWindow>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace korvan;
using namespace korvan::bench;
namespace ri = korvan::reglas_inventario;
namespace rt = korvan::reglas_inventario_tecnico;

namespace saldos_tecnico_bench {

constexpr int kPartesSaldos = 20000;
constexpr int kSaldos = 2000;
constexpr int kSaldosSinParte = 50;
const QSize kVentanaSaldos(1280, 860);
const QString kTecnico = QStringLiteral("t-1");

QString idParte(int i) { return QStringLiteral("rep-%1").arg(i); }

// The stock, the person's balances and the holders over them, with a signed-in super administrator.
struct DatosSaldos {
    DatosSaldos() {
        db.transaccion([&] {
            for (int i = 0; i < kPartesSaldos; ++i) {
                Inventario fila;
                fila.id = idParte(i);
                fila.codigo = QStringLiteral("R-%1").arg(i, 5, 10, QChar(u'0'));
                fila.nombre = QStringLiteral("Repuesto de prueba %1").arg(i);
                fila.categoria = QStringLiteral("Pesaje");
                fila.unidad = QStringLiteral("und");
                fila.stock = i % 9;
                fila.stockMinimo = 2;
                db.insertar(db.inventarios(), fila);
            }
            for (int i = 0; i < kSaldos; ++i) {
                // Spread over the whole stock; the last ones name parts the stock no longer has.
                const QString parte = i < kSaldos - kSaldosSinParte ? idParte((i * 10007) % kPartesSaldos) : QStringLiteral("retirado-%1").arg(i);
                db.insertar(db.inventariosTecnicos(), InventariosTecnicosCompanion::insert({.id = kTecnico + u'_' + parte,
                                                                                             .inventarioId = parte,
                                                                                             .tecnicoId = kTecnico,
                                                                                             .cantidad = (i % 7) * 0.5,
                                                                                             .fechaAsignacion = FechaHora::local(2025, 3, 7, 10, 0)}));
            }
        });
        UserModel yo;
        yo.id = QStringLiteral("u-1");
        yo.nombre = QStringLiteral("Administración");
        yo.rol = UserRole::superAdministrador;
        pruebas::runSync(usuarios.iniciarSesion(yo, {}));
    }
    ContextoInventarioTecnico contexto() { return {.saldos = &saldos, .inventario = &inventario, .usuarios = &usuarios, .bajas = &bajas}; }

    std::unique_ptr<QTemporaryDir> carpeta = carpetaTemporal(true);
    AppDatabase db{carpeta->path()};
    UserProvider usuarios{db, {}};
    InventarioProvider inventario{db, usuarios};
    InventarioTecnicoProvider saldos{db, usuarios};
    RepuestoDadoDeBajaProvider bajas{db};
};

// The balance screen on a page stack in a window.
struct PantallaSaldos {
    PantallaSaldos() {
        ventana.setCentralWidget(navegador);
        navegador->apilar(new QWidget);
        ventana.resize(kVentanaSaldos);
        ventana.show();
        pantalla = new InventarioRepuestosTecnicoScreen(datos.contexto(), kTecnico, QStringLiteral("Tomás Ruiz"),
                                                        QStringLiteral("Técnico de campo"));
        navegador->apilar(pantalla);
        (void)esperarCarga();
    }
    // Runs the event loop until the screen's load ended, then paints it.
    bool esperarCarga() {
        const QDeadlineTimer limite(60000);
        QCoreApplication::processEvents();
        while (pantalla->cargando() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        dibujar(ventana);
        return !pantalla->cargando();
    }

    DatosSaldos datos;
    QMainWindow ventana;
    Navegador* navegador = new Navegador;
    InventarioRepuestosTecnicoScreen* pantalla = nullptr;
};

// The plain way: the balances in a table model, each part's texts found through a hash.
class ModeloSaldosPlano : public QAbstractTableModel {
public:
    void establecer(std::vector<InventarioTecnicoModel> saldos, std::vector<InventarioModel> partes) {
        beginResetModel();
        _saldos = std::move(saldos);
        _partes = std::move(partes);
        _lugares.clear();
        for (std::size_t i = 0; i < _partes.size(); ++i) _lugares.insert(*_partes[i].id, static_cast<int>(i));
        endResetModel();
    }
    int rowCount(const QModelIndex& padre = {}) const override { return padre.isValid() ? 0 : static_cast<int>(_saldos.size()); }
    int columnCount(const QModelIndex& padre = {}) const override { return padre.isValid() ? 0 : 7; }
    QVariant headerData(int seccion, Qt::Orientation o, int rol) const override {
        static const QStringList titulos{"CÓDIGO", "REPUESTO", "MARCA", "CATEGORÍA", "CANTIDAD", "ESTADO", "FECHA"};
        if (o != Qt::Horizontal || rol != Qt::DisplayRole) return {};
        return titulos.value(seccion);
    }
    QVariant data(const QModelIndex& i, int rol) const override {
        if (rol != Qt::DisplayRole) return {};
        const InventarioTecnicoModel& s = _saldos[static_cast<std::size_t>(i.row())];
        const int lugar = _lugares.value(s.inventarioId, -1);
        const InventarioModel* p = lugar < 0 ? nullptr : &_partes[static_cast<std::size_t>(lugar)];
        switch (i.column()) {
        case 0: return p ? p->codigo : QStringLiteral("-");
        case 1: return p ? p->nombre : QStringLiteral("Repuesto no encontrado");
        case 2: return p && p->marca ? *p->marca : QStringLiteral("-");
        case 3: return p ? p->categoria : QStringLiteral("-");
        case 4: return rt::numeroEntero(s.cantidad);
        case 5: return ri::textoEstado(rt::estadoSaldo(s.cantidad, p));
        default: return formatoFecha(s.fechaAsignacion);
        }
    }

private:
    std::vector<InventarioTecnicoModel> _saldos;
    std::vector<InventarioModel> _partes;
    QHash<QString, int> _lugares;
};

struct BaseSaldos {
    BaseSaldos() {
        vista.setModel(&modelo);
        vista.resize(kVentanaSaldos);
        vista.show();
    }
    void cargar() {
        datos.inventario.cargarInventario();
        modelo.establecer(datos.saldos.obtenerPorTecnico(kTecnico), datos.inventario.inventario());
        dibujar(vista);
    }

    DatosSaldos datos;
    ModeloSaldosPlano modelo;
    QTableView vista;
};

void BM_SaldosCarga(benchmark::State& estado) {
    asegurarAplicacion();
    diagnostico::establecerSalida([](const QString&) {});
    PantallaSaldos nuestra;
    BaseSaldos base;
    base.cargar();
    if (nuestra.pantalla->lista()->modelo().rowCount() != kSaldos) {
        estado.SkipWithError("la carga no dio los saldos");
        return;
    }
    double lista = 0, plano = 0, pausa = 0;
    for (auto _ : estado) {
        QElapsedTimer t;
        t.start();
        MedidorPausas pausas;
        nuestra.pantalla->cargarDatos();
        if (!nuestra.esperarCarga()) {
            estado.SkipWithError("la carga no terminó");
            return;
        }
        const double e = ms(t);
        pausa = std::max(pausa, pausas.maxima());
        lista += e;
        estado.SetIterationTime(e / 1000);
        t.restart();
        base.cargar();
        plano += ms(t);
    }
    informar(estado, lista, plano);
    estado.counters["pausa_max_ms"] = pausa;
    diagnostico::restablecer();
}

void BM_SaldosFilas(benchmark::State& estado) {
    asegurarAplicacion();
    std::vector<InventarioModel> partes;
    partes.reserve(kPartesSaldos);
    std::vector<InventarioTecnicoModel> saldos;
    for (int i = 0; i < kPartesSaldos; ++i) {
        InventarioModel p;
        p.id = idParte(i);
        p.codigo = QStringLiteral("R-%1").arg(i);
        p.stock = i % 9;
        partes.push_back(std::move(p));
    }
    for (int i = 0; i < kSaldos; ++i) {
        saldos.push_back({.inventarioId = i < kSaldos - kSaldosSinParte ? idParte((i * 10007) % kPartesSaldos) : QStringLiteral("x"),
                          .tecnicoId = kTecnico,
                          .cantidad = 1});
    }
    const auto copia = std::make_shared<const std::vector<InventarioModel>>(partes);
    double indice = 0, busqueda = 0;
    std::size_t encontradas = 0;
    for (auto _ : estado) {
        QElapsedTimer t;
        t.start();
        const std::vector<rt::FilaSaldo> filas = rt::filasSaldos(saldos, rt::IndiceRepuestos(copia));
        const double e = ms(t);
        indice += e;
        estado.SetIterationTime(e / 1000);
        t.restart();
        // The search of the copy per row.
        std::vector<rt::FilaSaldo> buscadas;
        buscadas.reserve(saldos.size());
        for (const InventarioTecnicoModel& s : saldos) {
            const auto donde = std::find_if(copia->begin(), copia->end(), [&](const InventarioModel& p) { return p.idEfectivo() == s.inventarioId; });
            buscadas.emplace_back(s, copia, donde == copia->end() ? -1 : static_cast<int>(donde - copia->begin()));
        }
        busqueda += ms(t);
        encontradas += static_cast<std::size_t>(std::count_if(filas.begin(), filas.end(), [](const rt::FilaSaldo& f) { return f.parte(); })) +
                       buscadas.size();
    }
    benchmark::DoNotOptimize(encontradas);
    const double n = static_cast<double>(estado.iterations());
    estado.counters["indice_ms"] = indice / n;
    estado.counters["busqueda_ms"] = busqueda / n;
    estado.counters["razon"] = busqueda > 0 ? indice / busqueda : 0;
}

BENCHMARK(BM_SaldosCarga)->Name("saldos_tecnico/carga")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SaldosFilas)->Name("saldos_tecnico/filas")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace saldos_tecnico_bench
