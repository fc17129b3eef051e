// The general stock screen with 20,000 parts, beside a bare QTableView over a plain table model of
// the holder's parts and a QSortFilterProxyModel applying the same filter read from the parts as
// they are (state, exact category, a case-blind search in code, name and category), each over its
// own stock holder and database, in the same run (each after one untimed opening of both):
// - repuestos_apertura: from the screen's creation to its first frame painted, the holder already
//   loaded (a second opening); after it the screen's load of the local table and its download
//   from the API stand-in (the same 20,000 parts), which only the stall figure covers;
// - repuestos_tecla: one keystroke in the search field, typing "filtro 1" and erasing it;
// - repuestos_tarjeta: a tap on a count card, going round the four;
// - repuestos_edicion: an edit of a part through the holder (its write and reload) up to the
//   list painted again;
// each reporting per operation `lista_ms` (the screen, also the benchmark's time), `base_ms`,
// `razon` and `pausa_max_ms`, the longest the event loop was held (a synchronous step whole; the
// lateness of a 10 ms timer while the load and download run). Goals: a ratio of at most 1.5 and
// no stall of 100 ms.
// repuestos_filtro/{criterio,filas,base}: one keystroke on the shared list alone, filtered by its
// own row criterion, fed the filtered rows instead, and the proxy baseline: the figures the screen
// chose its filtering by.

#include "run_sync.h"
#include "soporte_descarga.h"

#include "database/app_database.h"
#include "database/tablas/inventarios.h"
#include "navegador.h"
#include "providers/inventario_provider.h"
#include "providers/user_provider.h"
#include "screens/inventario/inventario_repuestos_screen.h"
#include "utils/diagnostico.h"

#include <QAbstractTableModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QDeadlineTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace korvan;
using namespace korvan::bench;
namespace ri = korvan::reglas_inventario;

namespace inventario_repuestos_bench {

constexpr int kPartes = 20000;
const QSize kVentana(1280, 760);
const QString kBusqueda = QStringLiteral("filtro 1");

const char* const kCategorias[] = {"Pesaje", "Lubricación", "Electrónica", "Temperatura", "Patrones", "Consumibles"};
const char* const kNombres[] = {"Filtro de aceite", "Celda de carga", "Tarjeta principal", "Sensor PT100", "Juego de pesas",
                                "Batería"};

InventarioModel parteDe(int i) {
    InventarioModel p;
    p.id = QStringLiteral("rep-%1").arg(i);
    p.codigo = QStringLiteral("R-%1").arg(i, 5, 10, QChar(u'0'));
    p.nombre = QString::fromUtf8(kNombres[i % 6]) + QStringLiteral(" %1").arg(i);
    p.categoria = QString::fromUtf8(kCategorias[(i / 6) % 6]);
    p.unidad = QStringLiteral("und");
    p.stock = i % 7 == 0 ? 0 : (i % 5) * 2.5;
    p.stockMinimo = 2;
    if (i % 3 == 0) p.observaciones = QStringLiteral("Estante %1").arg(i % 40);
    return p;
}

std::string listaPartes() {
    Json data = Json::array();
    for (int i = 0; i < kPartes; ++i) data.push_back(parteDe(i).toMap());
    return Json{{"status", "ok"}, {"data", std::move(data)}}.dump();
}

// A stock holder over a database of 20,000 parts, loaded, with a signed-in super administrator.
struct Titular {
    Titular() {
        db.transaccion([&] {
            for (int i = 0; i < kPartes; ++i) {
                const InventarioModel p = parteDe(i);
                Inventario fila;
                fila.id = *p.id;
                fila.codigo = p.codigo;
                fila.nombre = p.nombre;
                fila.categoria = p.categoria;
                fila.unidad = p.unidad;
                fila.stock = p.stock;
                fila.stockMinimo = p.stockMinimo;
                fila.observaciones = p.observaciones;
                db.insertar(db.inventarios(), fila);
            }
        });
        SesionActual::de(db).establecerTokenSesionActual(kSesionBench);
        UserModel yo;
        yo.id = QStringLiteral("u-1");
        yo.nombre = QStringLiteral("Administración");
        yo.rol = UserRole::superAdministrador;
        pruebas::runSync(usuarios.iniciarSesion(yo, {}));
        inventario.cargarInventario();
    }
    // Renames part `i` through the holder (its write, its queued update and its reload).
    void editar(int i, int vez) {
        InventarioModel p = inventario.inventario()[static_cast<std::size_t>(i)];
        p.nombre = QStringLiteral("Filtro editado %1").arg(vez);
        inventario.actualizarRepuesto(p, QStringLiteral("u-1"));
    }

    std::unique_ptr<QTemporaryDir> carpeta = carpetaTemporal(true);
    AppDatabase db{carpeta->path()};
    UserProvider usuarios{db, {}};
    InventarioProvider inventario{db, usuarios};
};

// Counts the holder's announcements while it lives.
class Cambios {
public:
    explicit Cambios(InventarioProvider& inventario)
        : _conexion(QObject::connect(&inventario, &InventarioProvider::cambiado, [this] { ++_cuantos; })) {}
    ~Cambios() { QObject::disconnect(_conexion); }
    // Runs the event loop until the holder announced `n` lists (its load and its download).
    bool esperar(int n) {
        const QDeadlineTimer limite(60000);
        while (_cuantos < n && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return _cuantos >= n;
    }

private:
    QMetaObject::Connection _conexion;
    int _cuantos = 0;
};

// The screen on a page stack in a window.
struct Pantalla {
    // Creates the screen and paints its first frame; the load it starts then is left queued.
    void abrir() {
        pantalla = new InventarioRepuestosScreen(titular.inventario, titular.usuarios);
        paginas.abrir(pantalla);
    }
    void cerrar() {
        paginas.cerrar();
        pantalla = nullptr;
    }
    // One key as the user types it: a letter, or Backspace when `letra` is empty.
    void tecla(const QString& letra) {
        teclear(pantalla->busqueda(), letra);
        dibujar(ventana);
    }

    Titular titular;
    VentanaDePaginas paginas{kVentana};
    QMainWindow& ventana = paginas.ventana;
    InventarioRepuestosScreen* pantalla = nullptr;
};

// The plain baseline: the holder's parts in a table model, the same filter in a proxy, read from
// the parts as they are (a case-blind search, the state from the stock and the minimum).
bool pasaPlano(const InventarioModel& p, const ri::CriterioRepuestos& c) {
    const ri::EstadoStock estado = ri::estadoStock(p.stock, p.stockMinimo);
    if (c.stock == ri::FiltroStock::disponible && estado != ri::EstadoStock::disponible) return false;
    if (c.stock == ri::FiltroStock::bajo && estado != ri::EstadoStock::bajo) return false;
    if (c.stock == ri::FiltroStock::agotado && estado != ri::EstadoStock::agotado) return false;
    if (c.categoria && p.categoria != *c.categoria) return false;
    const QString& b = c.busqueda;
    return b.isEmpty() || p.codigo.contains(b, Qt::CaseInsensitive) || p.nombre.contains(b, Qt::CaseInsensitive) ||
           p.categoria.contains(b, Qt::CaseInsensitive);
}

QVariant celdaParteBase(const InventarioModel& p, int columna) {
    switch (columna) {
    case 0: return p.codigo;
    case 1: return p.categoria;
    case 2: return p.nombre;
    case 3: return ri::numeroTabla(p.stock);
    case 4: return ri::numeroTabla(p.stockMinimo);
    case 5: return ri::textoEstado(ri::estadoStock(p.stock, p.stockMinimo));
    case 6: return p.observaciones.value_or(QString());
    default: return {};
    }
}

class ModeloPlano : public ModeloTablaPlano<InventarioModel> {
public:
    ModeloPlano()
        : ModeloTablaPlano({"Código", "Categoría", "Descripción", "Stock", "Mínimo", "Estado", "Observaciones", "Acciones"},
                           &celdaParteBase) {}
};

class FiltroPlano : public QSortFilterProxyModel {
public:
    void cambiar(const ri::CriterioRepuestos& criterio) {
        _criterio = criterio;
        invalidateFilter();
    }
    const ri::CriterioRepuestos& criterio() const { return _criterio; }

protected:
    bool filterAcceptsRow(int fila, const QModelIndex&) const override {
        return pasaPlano(static_cast<const ModeloPlano*>(sourceModel())->registro(fila), _criterio);
    }

private:
    ri::CriterioRepuestos _criterio;
};

struct Base {
    Base() {
        QObject::connect(&titular.inventario, &InventarioProvider::cambiado, &modelo,
                         [this] { modelo.establecer(titular.inventario.inventario()); });
    }
    // A new view over the holder's rows, painted.
    void abrir() {
        vista.reset();
        modelo.establecer(titular.inventario.inventario());
        vista = vistaPlana(filtro, modelo, kVentana);
    }
    void filtrar(const ri::CriterioRepuestos& criterio) {
        filtro.cambiar(criterio);
        dibujar(*vista);
    }

    Titular titular;
    ModeloPlano modelo;
    FiltroPlano filtro;
    std::unique_ptr<QTableView> vista;
};

// The stand-in answering the download with the 20,000 parts, and the log kept out of the figures.
struct Servidor {
    Servidor() {
        diagnostico::establecerSalida([](const QString&) {});
        diagnostico::establecerLimite(1 << 30, 1000);
        api.responder("GET", "/inventarios.php", pruebas::RespuestaGuion::json(200, listaPartes()));
        ajustes::establecerUrlBaseApi(api.urlBase());
    }
    ~Servidor() {
        ajustes::restablecerUrlBaseApi();
        diagnostico::restablecer();
    }
    pruebas::ApiSimulada api;
};

// Both, opened, the screen's load and download done: where the operations are measured.
struct Abiertas {
    explicit Abiertas(benchmark::State& estado) {
        base.abrir();
        Cambios cambios(nuestra.titular.inventario);
        nuestra.abrir();
        listas = cambios.esperar(2);
        if (!listas) estado.SkipWithError("la carga y la descarga no terminaron");
    }
    Servidor servidor;
    Pantalla nuestra;
    Base base;
    bool listas = false;
};

using Cifras = CifrasPantalla;

void BM_RepuestosApertura(benchmark::State& estado) {
    asegurarAplicacion();
    Servidor servidor;
    Pantalla nuestra;
    Base base;
    Cifras cifras;
    {
        // One untimed round of both: the first drawing of anything loads fonts, icons and styles.
        base.abrir();
        Cambios cambios(nuestra.titular.inventario);
        nuestra.abrir();
        (void)cambios.esperar(2);
        nuestra.cerrar();
    }
    for (auto _ : estado) {
        // The baseline first: its view's posted events would otherwise run the load our first
        // frame queued.
        QElapsedTimer t;
        t.start();
        base.abrir();
        const double plano = ms(t);
        Cambios cambios(nuestra.titular.inventario);
        t.restart();
        nuestra.abrir();
        cifras.anotar(estado, ms(t), plano);
        // The load and the download that follow the first frame, with the event loop running.
        MedidorPausas pausas;
        if (!cambios.esperar(2)) {
            estado.SkipWithError("la carga y la descarga no terminaron");
            return;
        }
        cifras.pausa = std::max(cifras.pausa, pausas.maxima());
        nuestra.cerrar();
    }
    cifras.publicar(estado);
}

// Runs `paso` (both screens, the figures, the iteration's number) once per iteration over both
// screens opened, and publishes the figures.
template <class Paso>
void conAbiertas(benchmark::State& estado, Paso paso) {
    asegurarAplicacion();
    Abiertas a(estado);
    if (!a.listas) return;
    Cifras cifras;
    int vez = 0;
    for (auto _ : estado) paso(a, cifras, vez++);
    cifras.publicar(estado);
}

void BM_RepuestosTecla(benchmark::State& estado) {
    conAbiertas(estado, [&](Abiertas& a, Cifras& cifras, int vez) {
        const Pulsacion p = pulsacion(kBusqueda, vez);
        ri::CriterioRepuestos criterio = a.base.filtro.criterio();
        criterio.busqueda = ri::textoBusqueda(p.despues);
        cifras.medir(estado, [&] { a.nuestra.tecla(p.letra); }, [&] { a.base.filtrar(criterio); });
    });
}

void BM_RepuestosTarjeta(benchmark::State& estado) {
    conAbiertas(estado, [&](Abiertas& a, Cifras& cifras, int vez) {
        const auto filtro = static_cast<ri::FiltroStock>((1 + vez) % 4);
        ri::CriterioRepuestos criterio = a.base.filtro.criterio();
        criterio.stock = filtro;
        cifras.medir(
            estado,
            [&] {
                a.nuestra.pantalla->tarjeta(filtro)->click();
                dibujar(a.nuestra.ventana);
            },
            [&] { a.base.filtrar(criterio); });
    });
}

void BM_RepuestosEdicion(benchmark::State& estado) {
    conAbiertas(estado, [&](Abiertas& a, Cifras& cifras, int vez) {
        const int parte = (vez * 997) % kPartes;
        cifras.medir(
            estado,
            [&] {
                a.nuestra.titular.editar(parte, vez + 1);
                dibujar(a.nuestra.ventana);
            },
            [&] {
                a.base.titular.editar(parte, vez + 1);
                dibujar(*a.base.vista);
            });
    });
}

// --- the list alone: its own criterion or filtered rows ---

using ListaRepuestos = ListaResponsiva<ri::FilaRepuesto>;

std::unique_ptr<ListaRepuestos> listaSola() {
    ListaRepuestos::Propiedades p;
    p.columnas = {{QStringLiteral("Código"), [](const ri::FilaRepuesto& f) { return f.parte().codigo; }},
                  {QStringLiteral("Categoría"), [](const ri::FilaRepuesto& f) { return f.parte().categoria; }},
                  {QStringLiteral("Descripción"), [](const ri::FilaRepuesto& f) { return f.parte().nombre; }},
                  {QStringLiteral("Stock"), [](const ri::FilaRepuesto& f) { return ri::numeroTabla(f.parte().stock); }},
                  {QStringLiteral("Estado"), [](const ri::FilaRepuesto& f) { return ri::textoEstado(f.estado()); }}};
    p.clave = [](const ri::FilaRepuesto& f) { return f.clave(); };
    p.anchoMinimo = 0;
    auto lista = std::make_unique<ListaRepuestos>(p);
    lista->resize(kVentana);
    lista->show();
    return lista;
}

std::vector<InventarioModel> todasLasPartes() {
    std::vector<InventarioModel> partes;
    partes.reserve(kPartes);
    for (int i = 0; i < kPartes; ++i) partes.push_back(parteDe(i));
    return partes;
}

void BM_FiltroRepuestos(benchmark::State& estado, int variante) {
    asegurarAplicacion();
    const std::vector<InventarioModel> partes = todasLasPartes();
    const std::vector<ri::FilaRepuesto> filas = ri::filasDe(partes);
    ri::CriterioRepuestos criterio;
    std::unique_ptr<ListaRepuestos> lista;
    ModeloPlano modelo;
    FiltroPlano filtro;
    QTableView vista;
    if (variante == 2) {
        modelo.establecer(partes);
        filtro.setSourceModel(&modelo);
        vista.setModel(&filtro);
        vista.resize(kVentana);
        vista.show();
        dibujar(vista);
    } else {
        lista = listaSola();
        lista->establecerFilas(filas);
        if (variante == 0) lista->establecerCriterio([&criterio](const ri::FilaRepuesto& f) { return ri::pasa(f, criterio); });
        dibujar(*lista);
    }
    int paso = 0;
    double total = 0;
    for (auto _ : estado) {
        criterio.busqueda = ri::textoBusqueda(pulsacion(kBusqueda, paso++).despues);
        QElapsedTimer t;
        t.start();
        if (variante == 0) {
            lista->reaplicarCriterio();
            dibujar(*lista);
        } else if (variante == 1) {
            std::vector<ri::FilaRepuesto> quedan;
            for (const ri::FilaRepuesto& f : filas) {
                if (ri::pasa(f, criterio)) quedan.push_back(f);
            }
            lista->establecerFilas(quedan);
            dibujar(*lista);
        } else {
            filtro.cambiar(criterio);
            dibujar(vista);
        }
        const double e = ms(t);
        total += e;
        estado.SetIterationTime(e / 1000);
    }
    estado.counters["tecla_ms"] = total / static_cast<double>(estado.iterations());
}

BENCHMARK(BM_RepuestosApertura)->Name("repuestos_apertura")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_RepuestosTecla)->Name("repuestos_tecla")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(32);
BENCHMARK(BM_RepuestosTarjeta)->Name("repuestos_tarjeta")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RepuestosEdicion)->Name("repuestos_edicion")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_FiltroRepuestos, criterio, 0)->Name("repuestos_filtro/criterio")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(32);
BENCHMARK_CAPTURE(BM_FiltroRepuestos, filas, 1)->Name("repuestos_filtro/filas")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(32);
BENCHMARK_CAPTURE(BM_FiltroRepuestos, base, 2)->Name("repuestos_filtro/base")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(32);

}  // namespace inventario_repuestos_bench
