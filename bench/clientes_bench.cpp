// The company list ("Empresas") with 20,000 companies: one keystroke in its search field, typing
// "básculas 1" letter by letter and erasing it again, measured from the key event to the list
// painted, beside plain Qt model/view doing the same filtering (QStandardItemModel with the same
// three columns, QSortFilterProxyModel on every column in any case, a QTableView). Reports per
// keystroke `lista_ms` (the screen), `base_ms` and `razon`. Goal: well under 50 ms, so typing
// never stutters.

#include "soporte_bench.h"

#include "database/app_database.h"
#include "database/tablas/empresas.h"
#include "navegador.h"
#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/horario_empresa_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "screens/clientes/clientes_screen.h"
#include "utils/diagnostico.h"
#include "widgets/controles.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace korvan;
using namespace korvan::bench;

namespace clientes_bench {

constexpr int kEmpresas = 20000;
const QString kBusqueda = QStringLiteral("básculas 1");

QString nombre(int i) {
    static const QStringList prefijos{"Básculas", "Frigoríficos", "Clínica", "Laboratorios", "Panadería", "Supermercados"};
    return prefijos[i % prefijos.size()] + QStringLiteral(" %1 S.A.S.").arg(i);
}
QString nit(int i) { return QString::number(900000000 + i); }
QString comercial(int i) { return i % 3 == 0 ? QStringLiteral("Marca %1").arg(i) : QString(); }

// The screen over a database holding the companies, in a window of 1000 x 720.
struct Pantalla {
    Pantalla() : db(carpeta.path()), usuarios(db, {}), empresas(db, usuarios, false), ubicaciones(db), contactos(db), horarios(db) {
        // Every load writes one line per company: kept out of the figures.
        diagnostico::establecerSalida([](const QString&) {});
        diagnostico::establecerLimite(1 << 30, 1000);
        db.transaccion([&] {
            for (int i = 0; i < kEmpresas; ++i) {
                EmpresasCompanion fila = EmpresasCompanion::insert(
                    {.id = QString::number(i), .nombre = nombre(i), .nit = nit(i), .fechaCreacion = FechaHora::ahora()});
                if (!comercial(i).isEmpty()) fila.nombreComercial = std::optional<QString>(comercial(i));
                db.insertar(db.empresas(), fila);
            }
        });
        empresas.cargarEmpresas();
        ventana.setCentralWidget(navegador);
        pantalla = new ClientesScreen({db, usuarios, empresas, ubicaciones, contactos, horarios});
        navegador->apilar(pantalla);
        ventana.resize(1000, 720);
        ventana.show();
        dibujar(ventana);
    }

    // One key as the user types it: a letter, or Backspace when `letra` is empty.
    void tecla(const QString& letra) {
        teclear(pantalla->buscador()->controller(), letra);
        dibujar(ventana);
    }

    QTemporaryDir carpeta;
    AppDatabase db;
    UserProvider usuarios;
    EmpresaProvider empresas;
    UbicacionProvider ubicaciones;
    ContactoProvider contactos;
    HorarioEmpresaProvider horarios;
    QMainWindow ventana;
    Navegador* navegador = new Navegador;
    ClientesScreen* pantalla = nullptr;
};

// The same three columns in the plain baseline.
struct Base {
    Base() : modelo(kEmpresas, 3) {
        for (int i = 0; i < kEmpresas; ++i) {
            modelo.setItem(i, 0, new QStandardItem(nombre(i)));
            modelo.setItem(i, 1, new QStandardItem(nit(i)));
            modelo.setItem(i, 2, new QStandardItem(comercial(i)));
        }
        filtro.setSourceModel(&modelo);
        filtro.setFilterKeyColumn(-1);
        filtro.setFilterCaseSensitivity(Qt::CaseInsensitive);
        vista.setModel(&filtro);
        vista.resize(1000, 720);
        vista.show();
        dibujar(vista);
    }
    void filtrar(const QString& texto) {
        filtro.setFilterFixedString(texto);
        dibujar(vista);
    }
    QStandardItemModel modelo;
    QSortFilterProxyModel filtro;
    QTableView vista;
};

void BM_EmpresasFiltroTecla(benchmark::State& estado) {
    asegurarAplicacion();
    Pantalla pantalla;
    Base base;
    // The search texts are gathered by the first filter; the keystrokes measured come after it.
    pantalla.tecla(QStringLiteral("x"));
    pantalla.tecla({});
    double lista = 0, plano = 0;
    int paso = 0;
    for (auto _ : estado) {
        // Typing the search letter by letter, then erasing it.
        const Pulsacion p = pulsacion(kBusqueda, paso++);
        medir(
            estado, lista, plano, [&] { pantalla.tecla(p.letra); }, [&] { base.filtrar(p.despues); });
    }
    informar(estado, lista, plano);
}

BENCHMARK(BM_EmpresasFiltroTecla)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace clientes_bench
