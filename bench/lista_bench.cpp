// The shared list with 20,000 rows of 5 text columns, beside plain Qt model/view doing the same
// work (QStandardItemModel, QSortFilterProxyModel, a model reset for a new reading): the time to
// show it, to switch between table and cards, to apply one filter keystroke and to apply one
// reading of a watched query that changed one row. Each benchmark reports, per operation, the
// list's milliseconds (`lista_ms`, also the benchmark's time), the baseline's (`base_ms`) and
// their ratio (`razon` = lista / base). Goal: every list figure under 50 ms.

#include "soporte_bench.h"
#include "widgets/lista_responsiva.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace korvan;
using namespace korvan::bench;

namespace lista_bench {

constexpr int kFilas = 20000;
constexpr int kColumnas = 5;
constexpr int kAnchoTabla = 1000;
constexpr int kAnchoTarjetas = 700;
constexpr int kAlto = 700;

struct Fila {
    QString id, empresa, ciudad, tecnico, estado;
    bool operator==(const Fila&) const = default;
};

std::vector<Fila> filas() {
    static const QStringList ciudades{"Bogotá", "Medellín", "Cali", "Barranquilla", "Bucaramanga", "Pereira"};
    static const QStringList estados{"pendiente", "en_proceso", "finalizado", "enviado", "anulado"};
    std::vector<Fila> resultado;
    resultado.reserve(kFilas);
    for (int i = 0; i < kFilas; ++i) {
        resultado.push_back({QStringLiteral("SRV-%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("Empresa %1 S.A.S.").arg(i),
                             ciudades[i % ciudades.size()], QStringLiteral("Técnico %1").arg(i % 97),
                             estados[i % estados.size()]});
    }
    return resultado;
}

QString texto(const Fila& f, int columna) {
    switch (columna) {
    case 0: return f.id;
    case 1: return f.empresa;
    case 2: return f.ciudad;
    case 3: return f.tecnico;
    default: return f.estado;
    }
}

std::unique_ptr<ListaResponsiva<Fila>> nuevaLista() {
    ListaResponsiva<Fila>::Propiedades p;
    const char* titulos[] = {"Consecutivo", "Empresa", "Ciudad", "Técnico", "Estado"};
    for (int c = 0; c < kColumnas; ++c) {
        p.columnas.append({QString::fromUtf8(titulos[c]), [c](const Fila& f) { return texto(f, c); }});
    }
    p.clave = [](const Fila& f) { return f.id; };
    p.alTocar = [](const Fila&) {};
    return std::make_unique<ListaResponsiva<Fila>>(p);
}

void mostrar(QWidget& w, int ancho = kAnchoTabla) {
    w.resize(ancho, kAlto);
    w.show();
    dibujar(w);
}

std::unique_ptr<ListaResponsiva<Fila>> listaMostrada(const std::vector<Fila>& datos) {
    auto l = nuevaLista();
    l->establecerFilas(datos);
    mostrar(*l);
    return l;
}

// The baseline's filter: any column, any case.
void prepararFiltroPlano(QSortFilterProxyModel& filtro, QAbstractItemModel* fuente) {
    filtro.setSourceModel(fuente);
    filtro.setFilterKeyColumn(-1);
    filtro.setFilterCaseSensitivity(Qt::CaseInsensitive);
}

// Plain baseline: one QStandardItem per cell, a QTableView.
std::unique_ptr<QStandardItemModel> modeloPlano(const std::vector<Fila>& datos) {
    auto modelo = std::make_unique<QStandardItemModel>(static_cast<int>(datos.size()), kColumnas);
    for (int f = 0; f < static_cast<int>(datos.size()); ++f) {
        for (int c = 0; c < kColumnas; ++c) modelo->setItem(f, c, new QStandardItem(texto(datos[static_cast<std::size_t>(f)], c)));
    }
    return modelo;
}

// Plain baseline of a watched query: a model that is reset with every reading.
class ModeloReinicio : public QAbstractTableModel {
public:
    void establecer(std::vector<Fila> nuevas) {
        beginResetModel();
        _filas = std::move(nuevas);
        endResetModel();
    }
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(_filas.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : kColumnas; }
    QVariant data(const QModelIndex& i, int rol) const override {
        if (rol != Qt::DisplayRole) return {};
        return texto(_filas[static_cast<std::size_t>(i.row())], i.column());
    }

private:
    std::vector<Fila> _filas;
};

void BM_Mostrar(benchmark::State& estado) {
    const std::vector<Fila> datos = filas();
    double lista = 0, base = 0;
    for (auto _ : estado) {
        medir(
            estado, lista, base,
            [&] { listaMostrada(datos); },
            [&] {
                auto modelo = modeloPlano(datos);
                QTableView vista;
                vista.setModel(modelo.get());
                mostrar(vista);
            });
        QCoreApplication::processEvents();
    }
    informar(estado, lista, base);
}

void BM_CambiarForma(benchmark::State& estado) {
    const std::vector<Fila> datos = filas();
    auto l = listaMostrada(datos);
    auto modelo = modeloPlano(datos);
    QWidget contenedor;
    auto* tabla = new QTableView(&contenedor);
    auto* tarjetas = new QListView(&contenedor);
    tabla->setModel(modelo.get());
    tarjetas->setModel(modelo.get());
    tabla->resize(kAnchoTabla, kAlto);
    tarjetas->resize(kAnchoTarjetas, kAlto);
    tarjetas->hide();
    mostrar(contenedor);
    double lista = 0, base = 0;
    for (auto _ : estado) {
        // Table to cards and back: one switch each way per iteration.
        medir(
            estado, lista, base,
            [&] {
                l->resize(kAnchoTarjetas, kAlto);
                dibujar(*l);
                l->resize(kAnchoTabla, kAlto);
                dibujar(*l);
            },
            [&] {
                tabla->hide();
                tarjetas->show();
                dibujar(contenedor);
                tarjetas->hide();
                tabla->show();
                dibujar(contenedor);
            },
            2);
    }
    informar(estado, lista, base);
}

// One keystroke of a filter, typing "empresa 12" after "empresa 1" and erasing it again,
// once the list has been filtered before.
void BM_FiltroTecla(benchmark::State& estado) {
    const std::vector<Fila> datos = filas();
    auto l = listaMostrada(datos);
    l->filtrar(QStringLiteral("empresa 1"));
    auto modelo = modeloPlano(datos);
    QSortFilterProxyModel filtro;
    prepararFiltroPlano(filtro, modelo.get());
    filtro.setFilterFixedString(QStringLiteral("empresa 1"));
    QTableView vista;
    vista.setModel(&filtro);
    mostrar(vista);
    double lista = 0, base = 0;
    int i = 0;
    for (auto _ : estado) {
        const QString termino = i++ % 2 ? QStringLiteral("empresa 1") : QStringLiteral("empresa 12");
        medir(
            estado, lista, base,
            [&] {
                l->filtrar(termino);
                dibujar(*l);
            },
            [&] {
                filtro.setFilterFixedString(termino);
                dibujar(vista);
            });
    }
    informar(estado, lista, base);
}

// The first filter of a list: the texts searched are gathered then.
void BM_PrimerFiltro(benchmark::State& estado) {
    const std::vector<Fila> datos = filas();
    double lista = 0, base = 0;
    for (auto _ : estado) {
        auto l = listaMostrada(datos);
        auto modelo = modeloPlano(datos);
        QSortFilterProxyModel filtro;
        prepararFiltroPlano(filtro, modelo.get());
        QTableView vista;
        vista.setModel(&filtro);
        mostrar(vista);
        medir(
            estado, lista, base,
            [&] {
                l->filtrar(QStringLiteral("e"));
                dibujar(*l);
            },
            [&] {
                filtro.setFilterFixedString(QStringLiteral("e"));
                dibujar(vista);
            });
    }
    informar(estado, lista, base);
}

// A watched query delivers all 20,000 rows again after a write that changed one, inserted one
// or removed one (in turn); the list changes in place, the baseline resets its model.
void BM_CambioConsultaVigilada(benchmark::State& estado) {
    std::vector<Fila> datos = filas();
    auto l = listaMostrada(datos);
    ModeloReinicio modelo;
    modelo.establecer(datos);
    QTableView vista;
    vista.setModel(&modelo);
    mostrar(vista);
    double lista = 0, base = 0;
    int i = 0;
    const Fila nueva{QStringLiteral("SRV-0100005"), QStringLiteral("Empresa nueva"), QStringLiteral("Cali"),
                     QStringLiteral("Técnico 1"), QStringLiteral("pendiente")};
    for (auto _ : estado) {
        switch (i++ % 3) {
        case 0: datos[10000].estado = datos[10000].estado == QStringLiteral("finalizado") ? QStringLiteral("enviado")
                                                                                            : QStringLiteral("finalizado");
            break;
        case 1: datos.insert(datos.begin() + 5000, nueva); break;
        default: datos.erase(datos.begin() + 5000); break;
        }
        medir(
            estado, lista, base,
            [&] {
                l->establecerFilas(datos);
                dibujar(*l);
            },
            [&] {
                modelo.establecer(datos);
                dibujar(vista);
            });
    }
    informar(estado, lista, base);
}

BENCHMARK(BM_Mostrar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CambiarForma)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PrimerFiltro)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FiltroTecla)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CambioConsultaVigilada)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace lista_bench
