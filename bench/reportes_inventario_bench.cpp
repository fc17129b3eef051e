// The stock reports over large logs, each beside a bare baseline in the same run: a plain table
// model of precomputed texts behind a QSortFilterProxyModel and a QTableView.
// - movimientos_apertura: 100,000 movements, from the movement log's creation to its rows painted
//   (its first frame, the holder's load in slices, the rows with their references, all of them
//   taken by the list; `primera_pintura_ms`: up to the first rows painted); the baseline reads
//   the log, works out every cell's text and paints its view.
// - movimientos_tipo / movimientos_fechas: a change of the kind (going round the five entries) and
//   of a day bound, one pick at a time (one day, a week, none), up to the table painted again
//   (`pintarPendiente`, the same for both: what the change left due, then the window's paint).
// - movimientos_recarga: the holder's reload up to the table painted again; the baseline reads the
//   log again and resets its model.
// - consumo_consulta: 100,000 consumption rows of 5,000 services: "Consultar" up to both tables
//   painted with their related data read (one report and one company per service); the baseline
//   runs the query, reads the same reports and companies and fills its model.
// Each reports per operation `lista_ms`, `base_ms`, `razon` and `pausa_max_ms` (the longest the
// event loop was held while ours ran). Goals: a ratio of at most 1.5 and no stall of 100 ms.

#include "datos_reportes_inventario.h"
#include "run_sync.h"
#include "soporte_bench.h"

#include "database/app_database.h"
#include "database/tablas/inventarios.h"
#include "providers/consumo_mensual_provider.h"
#include "providers/empresa_provider.h"
#include "providers/informe_general_provider.h"
#include "providers/inventario_provider.h"
#include "providers/movimientos_inventario_provider.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "providers/user_provider.h"
#include "repositories/consumo_mensual_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/informe_general_repository.h"
#include "repositories/movimientos_inventario_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/inventario/consumo_mensual_screen.h"
#include "screens/inventario/movimientos_inventario_screen.h"
#include "screens/inventario/reglas_reportes_inventario.h"
#include "utils/diagnostico.h"
#include "utils/formato.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

using namespace korvan;
using namespace korvan::bench;
namespace rr = korvan::reglas_reportes_inventario;

namespace reportes_inventario_bench {

constexpr int kMovimientos = 100000;
constexpr int kServicios = 5000;
constexpr int kPartesReporte = 2000;
constexpr int kEmpresas = 200;
constexpr int kPersonas = 20;
const QSize kVentanaReportes(1280, 800);
const char* const kTiposBench[] = {"ASIGNACION", "consumo_servicio", "devolucion_servicio", "BAJA", "AJUSTE_ENTRADA"};

// A database with the people, parts, companies, reports of 5,000 services and 100,000 movements
// (every kind, or only consumption), and the holders the screens read.
struct DatosReportes {
    explicit DatosReportes(bool soloConsumo) {
        diagnostico::establecerSalida([](const QString&) {});
        db.transaccion([&] {
            for (int i = 0; i < kPartesReporte; ++i) {
                Inventario parte;
                parte.id = QStringLiteral("p-%1").arg(i);
                parte.codigo = QStringLiteral("R-%1").arg(i, 5, 10, QChar(u'0'));
                parte.nombre = QStringLiteral("Repuesto %1").arg(i);
                parte.categoria = QStringLiteral("Repuestos");
                parte.unidad = QStringLiteral("und");
                parte.stock = 10;
                db.insertar(db.inventarios(), parte);
            }
            for (int i = 0; i < kEmpresas; ++i) pruebas::agregarEmpresaReporte(db, QStringLiteral("e-%1").arg(i), QStringLiteral("Empresa %1").arg(i));
            for (int i = 0; i < kServicios; ++i) {
                pruebas::agregarInformeServicio(db, QStringLiteral("s-%1").arg(i), QStringLiteral("e-%1").arg(i % kEmpresas),
                                                QStringLiteral("ST-%1").arg(i), i % 2 ? std::optional<QString>(QStringLiteral("OTS-%1").arg(i)) : std::nullopt);
            }
            MovimientosInventarioRepository repo(db);
            for (int i = 0; i < kMovimientos; ++i) {
                MovimientoInventarioModel m;
                m.id = QStringLiteral("m-%1").arg(i);
                m.inventarioId = QStringLiteral("p-%1").arg(i % (kPartesReporte + 50));  // some parts not loaded
                m.tecnicoId = QStringLiteral("t-%1").arg(i % kPersonas);
                m.servicioId = QStringLiteral("s-%1").arg(i % kServicios);
                m.usuarioId = QStringLiteral("t-%1").arg((i + 3) % kPersonas);
                m.tipo = QString::fromLatin1(soloConsumo ? "consumo_servicio" : kTiposBench[i % 5]);
                m.cantidad = (i % 4) + 0.5;
                m.fecha = FechaHora::local(2025, 1, 1).sumarSegundos(static_cast<std::int64_t>(i) * 300);
                if (i % 7 == 0) m.observaciones = QStringLiteral("Observación %1").arg(i);
                repo.insertar(m);
            }
        });
        UsuarioRepository personas(db);
        for (int i = 0; i < kPersonas; ++i) {
            UserModel u;
            u.id = QStringLiteral("t-%1").arg(i);
            u.nombre = QStringLiteral("Técnico %1").arg(i);
            u.usuario = u.id;
            u.rol = UserRole::tecnico;
            u.activo = true;
            personas.guardarOActualizarUsuario(u);
        }
        usuarios.cargarUsuariosDesdeBaseLocal();
        inventario.cargarInventario();
        contexto = {.movimientos = &movimientos, .consumos = &consumos, .bajas = &bajas, .inventario = &inventario,
                    .usuarios = &usuarios, .informes = &informes, .empresas = &empresas};
        contexto.leerPorLosTitulares();
    }

    std::unique_ptr<QTemporaryDir> carpeta = carpetaTemporal(true);
    AppDatabase db{carpeta->path()};
    UserProvider usuarios{db, {}};
    InventarioProvider inventario{db, usuarios};
    MovimientosInventarioProvider movimientos{db};
    ConsumoMensualProvider consumos{db};
    RepuestoDadoDeBajaProvider bajas{db};
    InformeGeneralProvider informes{db};
    EmpresaProvider empresas{db, usuarios, false};
    ContextoReportesInventario contexto;
};

// --- the baseline: every cell's text worked out once, a plain model, a proxy and a view ---

struct FilaPlana {
    std::array<QString, 9> celdas;
    QString tipo;
    QString tecnico;
    FechaHora fecha;
};

QVariant celdaPlana(const FilaPlana& f, int columna) { return f.celdas[static_cast<std::size_t>(columna)]; }

class FiltroPlano : public QSortFilterProxyModel {
public:
    const ModeloTablaPlano<FilaPlana>* modelo = nullptr;
    QString tipo;
    rr::RangoDias dias;
    void volverAFiltrar() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int fila, const QModelIndex&) const override {
        const FilaPlana& f = modelo->registro(fila);
        if (!tipo.isEmpty() && f.tipo != tipo) return false;
        return dias.contiene(f.fecha);
    }
};

// The references as plain lookups, filled once.
struct ReferenciasPlanas {
    QHash<QString, QString> nombres, codigos, partes, ots;
    explicit ReferenciasPlanas(DatosReportes& d) {
        for (const UserModel& u : d.usuarios.usuarios()) nombres.insert(u.id, u.nombre);
        for (const InventarioModel& p : d.inventario.inventario()) {
            codigos.insert(*p.id, p.codigo);
            partes.insert(*p.id, p.nombre);
        }
        for (const InformeGeneralModel& i : d.informes.informes()) ots.insert(i.servicioId, i.ots.value_or(QString()).trimmed());
    }
};

std::vector<FilaPlana> filasPlanas(const std::vector<MovimientoInventarioModel>& movimientos, const ReferenciasPlanas& r) {
    std::vector<FilaPlana> filas;
    filas.reserve(movimientos.size());
    const QString guion = QStringLiteral("—");
    for (const MovimientoInventarioModel& m : movimientos) {
        const QString servicio = m.servicioId.value_or(QString());
        const QString ots = r.ots.value(servicio);
        filas.push_back({{formatoFecha(m.fecha, true), m.tipo, r.codigos.value(m.inventarioId, guion), r.partes.value(m.inventarioId, m.inventarioId),
                          r.nombres.value(m.tecnicoId.value_or(QString()), guion), QString::number(std::llround(m.cantidad)),
                          ots.isEmpty() ? servicio : ots, r.nombres.value(m.usuarioId.value_or(QString()), guion),
                          m.observaciones.value_or(guion)},
                         m.tipo, m.tecnicoId.value_or(QString()), m.fecha});
    }
    return filas;
}

const QStringList kTitulosPlanos = {"Fecha", "Tipo", "Código", "Repuesto", "Persona", "Cantidad", "Servicio", "Realizado por", "Observaciones"};

struct BasePlana {
    ModeloTablaPlano<FilaPlana> modelo{kTitulosPlanos, &celdaPlana};
    FiltroPlano filtro;
    std::unique_ptr<QTableView> vista;
    BasePlana() { filtro.modelo = &modelo; }
    void llenar(std::vector<FilaPlana> filas) {
        vista.reset();
        modelo.establecer(std::move(filas));
        vista = vistaPlana(filtro, modelo, kVentanaReportes);
    }
};

// --- the movement log ---

DatosReportes& datosMovimientos() {
    static DatosReportes d(false);
    return d;
}

struct LogAbierto {
    DatosReportes& d = datosMovimientos();
    VentanaDePaginas paginas{kVentanaReportes};
    MovimientosInventarioScreen* pantalla = nullptr;
    ReferenciasPlanas referencias{d};
    BasePlana base;

    // Ours: the screen up to its first rows painted (`primeraPintura`), then up to all of them
    // taken by the list (over turns of the loop) and painted.
    double primeraPintura = 0;
    void abrir() {
        QElapsedTimer t;
        t.start();
        pantalla = new MovimientosInventarioScreen(d.contexto);
        paginas.abrir(pantalla);
        // The screen loads after its first frame: up to the rows of that load.
        esperarA([this] { return d.movimientos.cargando(); });
        esperarA([this] {
            return pantalla->vista() == MovimientosInventarioScreen::Vista::contenido && !d.movimientos.cargando() &&
                   pantalla->lista()->modeloBase()->rowCount() > 0;
        });
        dibujar(paginas.ventana);
        primeraPintura = ms(t);
        esperarTodas();
    }
    void esperarTodas() {
        esperarA([this] { return !pantalla->lista()->tomandoFilas(); });
        dibujar(paginas.ventana);
    }
    void abrirBase() { base.llenar(filasPlanas(MovimientosInventarioRepository(d.db).obtenerMovimientos(), referencias)); }
};

void movimientosApertura(benchmark::State& estado) {
    asegurarAplicacion();
    CifrasPantalla cifras;
    double primeraPintura = 0;
    for (auto _ : estado) {
        LogAbierto log;
        medirEsperando(estado, cifras, [&] { log.abrir(); }, [&] { log.abrirBase(); });
        primeraPintura += log.primeraPintura;
        log.paginas.cerrar();
    }
    cifras.publicar(estado);
    estado.counters["primera_pintura_ms"] = primeraPintura / static_cast<double>(estado.iterations());
}

void movimientosTipo(benchmark::State& estado) {
    asegurarAplicacion();
    LogAbierto log;
    log.abrir();
    log.abrirBase();
    CifrasPantalla cifras;
    int vez = 0;
    for (auto _ : estado) {
        const int i = ++vez % 5;
        cifras.medir(
            estado,
            [&] {
                log.pantalla->filtroTipo()->setCurrentIndex(i);
                pintarPendiente();
            },
            [&] {
                log.base.filtro.tipo = rr::opcionesTipo()[i].valor == QStringLiteral("CONSUMO_SERVICIO")      ? QStringLiteral("consumo_servicio")
                                       : rr::opcionesTipo()[i].valor == QStringLiteral("DEVOLUCION_SERVICIO") ? QStringLiteral("devolucion_servicio")
                                                                                                              : rr::opcionesTipo()[i].valor;
                log.base.filtro.volverAFiltrar();
                pintarPendiente();
            });
    }
    cifras.publicar(estado);
}

void movimientosFechas(benchmark::State& estado) {
    asegurarAplicacion();
    LogAbierto log;
    log.abrir();
    log.abrirBase();
    // One bound per pick, as the user picks them: one day, then a week, then none.
    const struct {
        bool desde;
        std::optional<QDate> dia;
    } picks[] = {{true, QDate(2025, 2, 10)}, {false, QDate(2025, 2, 10)}, {true, QDate(2025, 3, 1)},
                 {false, QDate(2025, 3, 7)}, {true, std::nullopt},        {false, std::nullopt}};
    std::optional<QDate> desdeBase, hastaBase;
    CifrasPantalla cifras;
    int vez = 0;
    for (auto _ : estado) {
        const auto& pick = picks[vez++ % 6];
        cifras.medir(
            estado,
            [&] {
                if (pick.desde) {
                    log.pantalla->elegirDesde(pick.dia);
                } else {
                    log.pantalla->elegirHasta(pick.dia);
                }
                pintarPendiente();
            },
            [&] {
                (pick.desde ? desdeBase : hastaBase) = pick.dia;
                log.base.filtro.dias = rr::RangoDias::de(desdeBase, hastaBase);
                log.base.filtro.volverAFiltrar();
                pintarPendiente();
            });
    }
    cifras.publicar(estado);
}

void movimientosRecarga(benchmark::State& estado) {
    asegurarAplicacion();
    LogAbierto log;
    log.abrir();
    log.abrirBase();
    CifrasPantalla cifras;
    for (auto _ : estado) {
        medirEsperando(
            estado, cifras,
            [&] {
                log.pantalla->cargar();
                esperarA([&] { return log.pantalla->vista() == MovimientosInventarioScreen::Vista::contenido && !log.d.movimientos.cargando(); });
                dibujar(log.paginas.ventana);
                log.esperarTodas();
            },
            [&] { log.abrirBase(); });
    }
    cifras.publicar(estado);
}

// --- the monthly consumption ---

DatosReportes& datosConsumo() {
    static DatosReportes d(true);
    return d;
}

void consumoConsulta(benchmark::State& estado) {
    asegurarAplicacion();
    DatosReportes& d = datosConsumo();
    VentanaDePaginas paginas(kVentanaReportes);
    auto* pantalla = new ConsumoMensualScreen(d.contexto);
    paginas.abrir(pantalla);
    esperarA([pantalla] { return !pantalla->ocupada(); });
    BasePlana base;
    CifrasPantalla cifras;
    for (auto _ : estado) {
        medirEsperando(
            estado, cifras,
            [&] {
                pantalla->consultar();
                esperarA([pantalla] {
                    return !pantalla->ocupada() && !pantalla->listaConsumos()->tomandoFilas() && !pantalla->listaBajas()->tomandoFilas();
                });
                dibujar(paginas.ventana);
            },
            [&] {
            // The same query, reads and texts, straight.
            const std::vector<MovimientoInventarioModel> consumos = ConsumoMensualRepository(d.db).obtenerConsumosServicio({});
            InformeGeneralRepository informes(d.db);
            EmpresaRepository empresas(d.db);
            QHash<QString, QString> numero, empresa;
            for (const MovimientoInventarioModel& m : consumos) {
                const QString s = m.servicioId.value_or(QString());
                if (s.isEmpty() || numero.contains(s)) continue;
                const auto informe = informes.obtenerPorServicio(s);
                numero.insert(s, informe ? informe->consecutivo : QString());
                if (informe) {
                    if (const auto e = empresas.buscarPorId(informe->empresaId)) empresa.insert(s, e->nombre);
                }
            }
            ReferenciasPlanas r(d);
            std::vector<FilaPlana> filas;
            filas.reserve(consumos.size());
            for (const MovimientoInventarioModel& m : consumos) {
                const QString s = m.servicioId.value_or(QString());
                filas.push_back({{formatoFecha(m.fecha), r.nombres.value(m.tecnicoId.value_or(QString())), empresa.value(s),
                                  r.partes.value(m.inventarioId), numero.value(s), json::textoNumero(m.cantidad)},
                                 m.tipo, m.tecnicoId.value_or(QString()), m.fecha});
            }
            base.llenar(std::move(filas));
        });
    }
    cifras.publicar(estado);
    paginas.cerrar();
}

BENCHMARK(movimientosApertura)->Name("reportes_movimientos_apertura")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(movimientosTipo)->Name("reportes_movimientos_tipo")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(movimientosFechas)->Name("reportes_movimientos_fechas")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(movimientosRecarga)->Name("reportes_movimientos_recarga")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(consumoConsulta)->Name("reportes_consumo_consulta")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace reportes_inventario_bench
