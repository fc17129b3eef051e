/*
 * Tests the keyed list model, its filter proxy and the responsive list widget, which shows one set
 * of filtered rows either as a table or as cards depending on its width. The model tests pass
 * deliveries to establecerFilas and count the signals each one emits through Avisos. They check
 * that only the rows that changed are announced and that nothing ever resets; large deliveries are
 * awaited through entregaPendiente. The filter tests drive FiltroLista with establecerFiltro,
 * establecerCriterio and reaplicarCriterio. The widget tests build a list with crearLista, show it
 * at a width with mostrarConAncho, then click, type and inspect painted text, geometry, selection
 * and focus. The last test feeds the list from a watched database query.
 */
#include "carpeta_temporal.h"
#include "database/app_database.h"
#include "filas_lista.h"
#include "database/tablas/empresas.h"
#include "run_sync.h"
#include "textos_pintados.h"
#include "widgets/lista_responsiva.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace korvan {
namespace {

using pruebas::procesarEventos;
using pruebas::textosPintados;

// A row type without ==: the model compares what the columns show.
struct Equipo {
    // serial is the key in every definition built here, and estado feeds the third column, the
    // only one built with the trailing true flag.
    QString serial;
    QString cliente;
    QString estado;
};

// Rows built with only a serial get client "Cliente" and state "pendiente". A filter criterion on
// "pendiente" therefore lets rows such as N1 and N2 through.
Equipo equipo(const QString& serial, const QString& cliente = QStringLiteral("Cliente"),
              const QString& estado = QStringLiteral("pendiente")) {
    return {serial, cliente, estado};
}

using Lista = ListaResponsiva<Equipo>;

// Each entry is a title and a getter for the shown text. The Estado column's extra true makes the
// model type it as a pill, TipoCelda::chip, which shows "en_proceso" as "En proceso".
QList<ColumnaLista<Equipo>> columnasEquipo() {
    return {
        {QStringLiteral("Serial"), [](const Equipo& e) { return e.serial; }},
        {QStringLiteral("Cliente"), [](const Equipo& e) { return e.cliente; }},
        {QStringLiteral("Estado"), [](const Equipo& e) { return e.estado; }, true},
    };
}

// The key function returns the serial, and the trailing {} leaves the last member empty. With this
// definition the model has three columns and columnaAcciones() is -1.
ModeloLista<Equipo>::Definicion definicionEquipo() {
    return {columnasEquipo(), [](const Equipo& e) { return e.serial; }, {}};
}

// Each row's client is "Cliente " plus its serial, so "b" gets "Cliente b". The client text thus
// differs from the default "Cliente" that equipo() gives, which lets a case switch a row between
// the two and count it as changed.
std::vector<Equipo> equipos(const QStringList& seriales) {
    std::vector<Equipo> filas;
    for (const QString& s : seriales) filas.push_back(equipo(s, QStringLiteral("Cliente ") + s));
    return filas;
}

// Reads rol::clave from column 0 of every row in order. It works on the model and on the proxy
// alike, so it returns the keys in the order they are shown.
QStringList claves(const QAbstractItemModel& modelo) {
    QStringList resultado;
    for (int f = 0; f < modelo.rowCount(); ++f) resultado << modelo.index(f, 0).data(rol::clave).toString();
    return resultado;
}

// Counts the kinds of change a model announced.
struct Avisos {
    // The spies connect when the object is built, so only signals emitted afterwards are counted.
    explicit Avisos(QAbstractItemModel* m)
        : insertadas(m, &QAbstractItemModel::rowsInserted),
          quitadas(m, &QAbstractItemModel::rowsRemoved),
          cambiadas(m, &QAbstractItemModel::dataChanged),
          reordenadas(m, &QAbstractItemModel::layoutChanged),
          reiniciadas(m, &QAbstractItemModel::modelReset) {}
    // Called before each case so the counts belong to one delivery only.
    void limpiar() {
        for (QSignalSpy* s : {&insertadas, &quitadas, &cambiadas, &reordenadas, &reiniciadas}) s->clear();
    }
    QSignalSpy insertadas, quitadas, cambiadas, reordenadas, reiniciadas;
};

// The cases run in order on one model, and each case's expectations are relative to the rows left
// by the case before.
TEST(ModeloLista, CadaEntregaCambiaSoloLasFilasQueCambiaron) {
    ModeloLista<Equipo> modelo(definicionEquipo());
    // The Fatal tester aborts on any inconsistency between the announced signals and the model's
    // row counts.
    QAbstractItemModelTester probador(&modelo, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Avisos avisos(&modelo);

    // The expected numbers count signal emissions, not rows. Four rows inserted into an empty
    // model are one rowsInserted, and three adjacent changed rows are one dataChanged.
    struct Caso {
        const char* que;
        std::vector<Equipo> filas;
        QStringList esperadas;
        int insertadas, quitadas, cambiadas, reordenadas;
    };
    // filas is taken by value, so base stays untouched and each call returns a copy with one
    // client replaced.
    auto con = [](std::vector<Equipo> filas, int i, const QString& cliente) {
        filas[static_cast<std::size_t>(i)].cliente = cliente;
        return filas;
    };
    const std::vector<Equipo> base = equipos({"a", "b", "c", "d"});
    // Worked counts, assuming the rows left by the previous case. "Inserted" adds 0, x and z in
    // three runs, and c changes back from "Otro" (one dataChanged). "Removed" drops 0, b, c and z
    // from rows 0, 2, 4 and 6 (four removals). In "a key twice", d, a and x all get client
    // "Cliente" in rows 0–2 (one change). The combined case changes x and a at rows 0 and 2, which
    // are not adjacent (two changes).
    const Caso casos[] = {
        {"first reading", base, {"a", "b", "c", "d"}, 1, 0, 0, 0},
        {"same rows again", base, {"a", "b", "c", "d"}, 0, 0, 0, 0},
        {"one row changed", con(base, 2, QStringLiteral("Otro")), {"a", "b", "c", "d"}, 0, 0, 1, 0},
        {"inserted at start, middle and end", equipos({"0", "a", "b", "x", "c", "d", "z"}),
         {"0", "a", "b", "x", "c", "d", "z"}, 3, 0, 1, 0},
        {"removed, in four runs", equipos({"a", "x", "d"}), {"a", "x", "d"}, 0, 4, 0, 0},
        {"moved", equipos({"d", "a", "x"}), {"d", "a", "x"}, 0, 0, 0, 1},
        {"a key twice keeps the first", {equipo("d"), equipo("a"), equipo("a", "Doble"), equipo("x")},
         {"d", "a", "x"}, 0, 0, 1, 0},
        {"removed, moved, inserted and changed at once", equipos({"x", "n", "a"}), {"x", "n", "a"}, 1, 1, 2, 1},
        {"all gone", {}, {}, 0, 1, 0, 0},
        {"into an empty model, a key twice", {equipo("b"), equipo("a"), equipo("b", "Doble")}, {"b", "a"}, 1, 0, 0, 0},
    };
    // Rows given by value (moved in) and by reference go through the same steps.
    bool tomadas = false;
    // The first case goes by reference and then the cases alternate, so both overloads of
    // establecerFilas see every kind of change.
    for (const auto& caso : casos) {
        avisos.limpiar();
        if (tomadas) {
            // caso is const, so the rows are copied into a temporary that binds to the overload
            // taking the vector by value.
            modelo.establecerFilas(std::vector<Equipo>(caso.filas));
        } else {
            modelo.establecerFilas(caso.filas);
        }
        tomadas = !tomadas;
        EXPECT_EQ(claves(modelo), caso.esperadas) << caso.que;
        EXPECT_EQ(avisos.insertadas.size(), caso.insertadas) << caso.que;
        EXPECT_EQ(avisos.quitadas.size(), caso.quitadas) << caso.que;
        EXPECT_EQ(avisos.cambiadas.size(), caso.cambiadas) << caso.que;
        EXPECT_EQ(avisos.reordenadas.size(), caso.reordenadas) << caso.que;
        // No case may fall back to modelReset, not even "all gone" or the first reading.
        EXPECT_EQ(avisos.reiniciadas.size(), 0) << caso.que;
    }
}

// More rows than are applied at once go in over turns of the event loop, the insertions in
// pieces; the outcome is that of a delivery applied at once (first of a key kept, removals,
// insertions, moves and changes, the filter's rows, the key index), and a newer delivery takes
// over from where an older one stood.
TEST(ModeloLista, UnaEntregaGrandeSeAplicaPorTurnos) {
    // The delivery is 3000 rows larger than the model applies at once, so it has to be finished
    // over several turns of the event loop.
    const int n = static_cast<int>(ModeloListaBase::kFilasDeUnaVez) + 3000;
    // Serials are six-digit zero-padded (S000000, S000001, …), and every row whose index is
    // divisible by 3 is "finalizado", so the filter drops one row in three.
    auto grande = [n](const QString& cliente) {
        std::vector<Equipo> filas;
        filas.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            filas.push_back(equipo(QStringLiteral("S%1").arg(i, 6, 10, QChar(u'0')), cliente,
                                   i % 3 == 0 ? QStringLiteral("finalizado") : QStringLiteral("pendiente")));
        }
        return filas;
    };
    ModeloLista<Equipo> modelo(definicionEquipo());
    FiltroLista filtro;
    filtro.setSourceModel(&modelo);
    // The criterion receives a source row index and reads that row back from the model, so it sees
    // the rows as the model holds them at that moment.
    filtro.establecerCriterio([&modelo](int f) { return modelo.fila(f).estado == QStringLiteral("pendiente"); });
    Avisos avisos(&modelo);
    // Exactly one entregaTerminada is expected per delivery, however many turns it takes.
    QSignalSpy terminadas(&modelo, &ModeloListaBase::entregaTerminada);
    // Spins the event loop for up to 60 seconds until no delivery is pending. A timeout returns
    // false, which the callers turn into a failed assertion.
    auto esperar = [&] { return QTest::qWaitFor([&] { return !modelo.entregaPendiente(); }, 60000); };
    // Recomputes the expected keys the way the model must: the first occurrence of each serial
    // wins. The optional pendiente test mirrors the filter's criterion.
    auto clavesDe = [](const std::vector<Equipo>& filas, bool soloPendientes) {
        QStringList resultado;
        QSet<QString> vistas;
        for (const Equipo& e : filas) {
            if (vistas.contains(e.serial)) continue;
            vistas.insert(e.serial);
            if (!soloPendientes || e.estado == QStringLiteral("pendiente")) resultado << e.serial;
        }
        return resultado;
    };

    std::vector<Equipo> primera = grande(QStringLiteral("Cliente"));
    // A second S000001 with client "Doble" goes at the end. The model must keep the earlier row
    // with "Cliente", as checked on otro.fila(1).
    primera.push_back(equipo(QStringLiteral("S000001"), QStringLiteral("Doble")));
    std::vector<Equipo> segunda = grande(QStringLiteral("Cliente"));
    // Dropping the first 100 rows makes the second case remove a leading run.
    segunda.erase(segunda.begin(), segunda.begin() + 100);
    // Index 20000 is counted after the erase, so serialCambiado is read back from the vector
    // rather than computed.
    segunda[20000].cliente = QStringLiteral("Cambiado");
    const QString serialCambiado = segunda[20000].serial;
    // N1 and N2 land at 15000 and 15001, and the rotation below shifts them both down by one.
    segunda.insert(segunda.begin() + 15000, {equipo(QStringLiteral("N1")), equipo(QStringLiteral("N2"))});
    // Moving the last row to the front is the one move this delivery must announce as a single
    // layoutChanged.
    std::rotate(segunda.begin(), segunda.end() - 1, segunda.end());
    struct Caso {
        const char* que;
        std::vector<Equipo> filas;
        int reordenadas;
    };
    const Caso casos[] = {
        {"into an empty model, a key twice", primera, 0},
        {"removed, changed, inserted and moved", segunda, 1},
        {"the same rows again", segunda, 0},
    };
    // Each case waits for its delivery to finish before checking the model, the filter and the
    // signals.
    for (const auto& caso : casos) {
        avisos.limpiar();
        terminadas.clear();
        modelo.establecerFilas(caso.filas);
        ASSERT_TRUE(esperar()) << caso.que;
        EXPECT_EQ(terminadas.size(), 1) << caso.que;
        EXPECT_EQ(claves(modelo), clavesDe(caso.filas, false)) << caso.que;
        EXPECT_EQ(claves(filtro), clavesDe(caso.filas, true)) << caso.que;
        EXPECT_EQ(avisos.reordenadas.size(), caso.reordenadas) << caso.que;
        EXPECT_EQ(avisos.reiniciadas.size(), 0) << caso.que;
    }
    // filaDeClave must follow the rows after all three deliveries, not just after the first.
    const int cambiada = modelo.filaDeClave(serialCambiado);
    EXPECT_EQ(modelo.index(cambiada, 1).data().toString(), QStringLiteral("Cambiado"));
    // N2 was placed at 15001 and the rotation added one row in front of it, hence 15001 + 1.
    EXPECT_EQ(modelo.filaDeClave(QStringLiteral("N2")), 15001 + 1) << "the key index follows the rows";

    // Pieces: a new model takes the rows in several insertions.
    ModeloLista<Equipo> otro(definicionEquipo());
    // Only insertions are spied on this fresh model, to show the rows arrive in pieces.
    QSignalSpy insertadas(&otro, &QAbstractItemModel::rowsInserted);
    otro.establecerFilas(primera);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !otro.entregaPendiente(); }, 60000));
    // A delivery of n rows in pieces of at most kFilasPorTrozo needs at least n / kFilasPorTrozo
    // insertions.
    EXPECT_GE(insertadas.size(), n / static_cast<int>(ModeloListaBase::kFilasPorTrozo));
    EXPECT_EQ(otro.fila(1).cliente, QStringLiteral("Cliente")) << "the first row of a key is kept";

    // A newer delivery given while one may be under way is what the model ends with.
    modelo.establecerFilas(grande(QStringLiteral("Otro")));
    modelo.establecerFilas(std::vector<Equipo>(primera));
    ASSERT_TRUE(esperar());
    EXPECT_EQ(claves(modelo), clavesDe(primera, false));
    // Row 0 keeps "Cliente", which shows that nothing of the "Otro" delivery survived.
    EXPECT_EQ(modelo.index(0, 1).data().toString(), QStringLiteral("Cliente"));
    EXPECT_EQ(claves(filtro), clavesDe(primera, true));
}

TEST(ModeloLista, CeldasCabecerasYAcciones) {
    auto definicion = definicionEquipo();
    // Only column 1 gets a colour function, so column 0's ForegroundRole must stay an invalid
    // QVariant.
    definicion.columnas[1].color = [](const Equipo&) { return QColor(0x123456); };
    // Supplying acciones adds a fourth column titled "Acciones", whose cell carries the row's
    // actions under rol::acciones.
    definicion.acciones = [](const Equipo& e) { return QList<AccionFila>{{QStringLiteral("Ver ") + e.serial}}; };
    ModeloLista<Equipo> modelo(std::move(definicion));
    QAbstractItemModelTester probador(&modelo, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The markup in the client is data, and the expectations below require it to come back as the
    // same text.
    modelo.establecerFilas({equipo("SN-1", "<b>Ñandú</b>", "en_proceso")});

    ASSERT_EQ(modelo.columnCount(), 4);
    QStringList titulos;
    for (int c = 0; c < 4; ++c) titulos << modelo.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos, (QStringList{"Serial", "Cliente", "Estado", "Acciones"}));
    EXPECT_EQ(modelo.index(0, 1).data().toString(), QStringLiteral("<b>Ñandú</b>"));
    EXPECT_EQ(modelo.index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0x123456));
    EXPECT_FALSE(modelo.index(0, 0).data(Qt::ForegroundRole).isValid());
    // A pill shows the readable state in the state's colour.
    EXPECT_EQ(modelo.index(0, 2).data().toString(), QStringLiteral("En proceso"));
    // The pill's colour comes from its state, not from a column colour function.
    EXPECT_EQ(modelo.index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0x00838F));
    EXPECT_EQ(modelo.tipoColumna(2), TipoCelda::chip);
    const auto acciones = modelo.index(0, 3).data(rol::acciones).value<QList<AccionFila>>();
    ASSERT_EQ(acciones.size(), 1);
    EXPECT_EQ(acciones.first().texto, QStringLiteral("Ver SN-1"));
    // The actions cell's accessible text is the action text, here "Ver SN-1".
    EXPECT_EQ(modelo.index(0, 3).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Ver SN-1"));

    // Without actions there is no fourth column, and columnaAcciones reports -1.
    ModeloLista<Equipo> sinAcciones(definicionEquipo());
    EXPECT_EQ(sinAcciones.columnCount(), 3);
    EXPECT_EQ(sinAcciones.columnaAcciones(), -1);
}

// The filter is applied before the Avisos below are attached, so the changes made while narrowing
// the text are not counted.
TEST(FiltroLista, FiltraPorTextoYSigueLosCambiosDeLaLista) {
    ModeloLista<Equipo> modelo(definicionEquipo());
    FiltroLista filtro;
    filtro.setSourceModel(&modelo);
    QAbstractItemModelTester probador(&filtro, QAbstractItemModelTester::FailureReportingMode::Fatal);
    modelo.establecerFilas({equipo("1", "Básculas Ñandú"), equipo("2", "Clínica"), equipo("3", "ÑANDÚ Norte"),
                            equipo("4", "Café", "en_proceso")});

    // The search text is trimmed and compared without regard to case, including accented letters:
    // "  ñandú " matches "Básculas Ñandú" and "ÑANDÚ Norte".
    filtro.establecerFiltro(QStringLiteral("  ñandú "));
    EXPECT_EQ(claves(filtro), (QStringList{"1", "3"}));
    // Only "ÑANDÚ Norte" holds "ñandú n" as it stands, although "Básculas Ñandú" holds both
    // "ñandú" and an "n".
    filtro.establecerFiltro(QStringLiteral("ñandú n"));  // narrows the rows shown
    EXPECT_EQ(claves(filtro), (QStringList{"3"}));
    // The match reads the readable pill text "En proceso", not the stored "en_proceso".
    filtro.establecerFiltro(QStringLiteral("en proceso"));  // the pill's readable text counts
    EXPECT_EQ(claves(filtro), (QStringList{"4"}));
    filtro.establecerFiltro(QStringLiteral("ñandú"));

    Avisos avisos(&filtro);
    // With "ñandú" the shown rows are keys 1 and 3, so shown row 1 is key 3. It must stay valid
    // through every case below.
    QPersistentModelIndex tercera = filtro.index(1, 0);
    struct Caso {
        const char* que;
        std::vector<Equipo> filas;
        QStringList mostradas;
    };
    // The cases run in order and keep the "ñandú" filter. Rows that start or stop matching, moves
    // and removals must all be tracked without a reset.
    const Caso casos[] = {
        {"a new matching row and one that does not match",
         {equipo("0", "Ñandú Sur"), equipo("1", "Básculas Ñandú"), equipo("2", "Clínica"), equipo("3", "ÑANDÚ Norte"),
          equipo("4", "Café"), equipo("5", "Otra")},
         {"0", "1", "3"}},
        {"a row that stops matching and one that starts",
         {equipo("0", "Ñandú Sur"), equipo("1", "Básculas"), equipo("2", "Clínica Ñandú"), equipo("3", "ÑANDÚ Norte"),
          equipo("4", "Café"), equipo("5", "Otra")},
         {"0", "2", "3"}},
        {"moved and removed",
         {equipo("3", "ÑANDÚ Norte"), equipo("2", "Clínica Ñandú"), equipo("4", "Café")},
         {"3", "2"}},
    };
    for (const auto& caso : casos) {
        modelo.establecerFilas(caso.filas);
        EXPECT_EQ(claves(filtro), caso.mostradas) << caso.que;
    }
    EXPECT_EQ(avisos.reiniciadas.size(), 0) << "changes of the list never reset the rows shown";
    ASSERT_TRUE(tercera.isValid());
    // The persistent index survived an insertion above it, a removal and a move to the top.
    EXPECT_EQ(tercera.data(rol::clave).toString(), QStringLiteral("3")) << "a shown row keeps its index";

    // An empty filter shows every row in the model's order: 3, 2, 4.
    filtro.establecerFiltro(QString());
    EXPECT_EQ(claves(filtro), (QStringList{"3", "2", "4"}));
}

// A new criterion changes the rows shown in place when they differ in a few runs (a range
// narrowed or widened), keeping the shown rows' indexes, and resets them once when they differ
// in many; the same rows again announce nothing.
TEST(FiltroLista, UnCriterioNuevoCambiaLasFilasEnSuSitioSiDifierenEnPocosTramos) {
    // Keys are zero-padded ("000" to "199"), so the expected key for row i is built with the same
    // format.
    ModeloLista<Equipo> modelo(definicionEquipo());
    std::vector<Equipo> filas;
    for (int i = 0; i < 200; ++i) filas.push_back(equipo(QStringLiteral("%1").arg(i, 3, 10, QChar(u'0'))));
    modelo.establecerFilas(filas);
    FiltroLista filtro;
    filtro.setSourceModel(&modelo);
    QAbstractItemModelTester probador(&filtro, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int desde = 0, hasta = 200, paso = 1;
    // The criterion captures desde, hasta and paso by reference. Changing them and calling
    // reaplicarCriterio re-judges every row with the new bounds.
    filtro.establecerCriterio([&](int f) { return f >= desde && f < hasta && f % paso == 0; });
    // Taken while all 200 rows are shown, so it points at row 150. It stays shown through every
    // in-place case.
    const QPersistentModelIndex fila150 = filtro.index(150, 0);
    Avisos avisos(&filtro);
    struct Caso {
        const char* que;
        int desde, hasta, paso;
        int reinicios;
        int avisos;  // insertions and removals
    };
    // The cases chain. Narrowing 0–200 to 100–160 removes two runs (0–99 and 160–199). Widening to
    // 50–200 inserts two. Moving to 120–190 removes two, and going back to 0–200 inserts two.
    // Every third row differs in many runs, so it expects one reset, as does going back to all
    // rows.
    const Caso casos[] = {
        {"a narrower range", 100, 160, 1, 0, 2},
        {"the same rows", 100, 160, 1, 0, 0},
        {"a wider range", 50, 200, 1, 0, 2},
        {"both ends moved", 120, 190, 1, 0, 2},
        {"all rows", 0, 200, 1, 0, 2},
        {"every third row: many runs", 0, 200, 3, 1, 0},
        {"all again", 0, 200, 1, 1, 0},
    };
    for (const auto& caso : casos) {
        desde = caso.desde;
        hasta = caso.hasta;
        paso = caso.paso;
        avisos.limpiar();
        filtro.reaplicarCriterio();
        QStringList esperadas;
        for (int i = desde; i < hasta; ++i) {
            if (i % paso == 0) esperadas << QStringLiteral("%1").arg(i, 3, 10, QChar(u'0'));
        }
        EXPECT_EQ(claves(filtro), esperadas) << caso.que;
        EXPECT_EQ(avisos.reiniciadas.size(), caso.reinicios) << caso.que;
        EXPECT_EQ(avisos.insertadas.size() + avisos.quitadas.size(), caso.avisos) << caso.que;
        // After a reset persistent indexes are not expected to survive, so row 150 is checked only
        // for the in-place cases.
        if (caso.reinicios == 0) {
            EXPECT_EQ(fila150.data(rol::clave).toString(), QStringLiteral("150")) << caso.que;
        }
    }
}

// --- The list on screen ---

struct Opciones {
    // The default rows cover three states: "en_proceso" reads as "En proceso" and the capitalised
    // "Finalizado" is shown as it stands.
    std::vector<Equipo> filas = {equipo("SN-001", "Básculas Ñandú", "en_proceso"),
                                 equipo("SN-002", "Clínica Óptima", "Finalizado"),
                                 equipo("SN-003", "Café Tostado", "pendiente")};
    bool conAcciones = false;
    std::function<void(const Equipo&)> alTocar{};
    // When left null, the action callbacks still run but record nothing.
    QStringList* accionesPulsadas = nullptr;
};

// With conAcciones each row gets two actions, "Ver" and "PDF", each appending its text plus the
// row's serial to accionesPulsadas. The serial is captured by value, so the callback does not
// depend on the row staying alive.
std::unique_ptr<Lista> crearLista(const Opciones& opciones) {
    Lista::Propiedades p;
    p.columnas = columnasEquipo();
    p.clave = [](const Equipo& e) { return e.serial; };
    if (opciones.conAcciones) {
        p.acciones = [registro = opciones.accionesPulsadas](const Equipo& e) {
            return QList<AccionFila>{{QStringLiteral("Ver"), {}, QStringLiteral("Ver el equipo"),
                                      [registro, s = e.serial] {
                                          if (registro) *registro << QStringLiteral("Ver ") + s;
                                      }},
                                     {QStringLiteral("PDF"), {}, {}, [registro, s = e.serial] {
                                          if (registro) *registro << QStringLiteral("PDF ") + s;
                                      }}};
        };
    }
    p.alTocar = opciones.alTocar;
    auto lista = std::make_unique<Lista>(p);
    lista->establecerFilas(opciones.filas);
    return lista;
}

// Processing events after show lets the resize settle the form and layout before the caller
// inspects anything.
void mostrarConAncho(QWidget& widget, int ancho, int alto = 500) {
    widget.resize(ancho, alto);
    widget.show();
    procesarEventos();
}

// At 800 wide the list is a table with the actions column last, and both buttons' texts are
// painted in it.
TEST(ListaResponsiva, TablaDesde760YTarjetasDebajoSinReconstruirFilas) {
    auto lista = crearLista({.conAcciones = true});
    mostrarConAncho(*lista, 800);
    EXPECT_EQ(lista->forma(), ListaResponsivaBase::Forma::tabla);
    EXPECT_EQ(lista->vista(), lista->vistaTabla());
    EXPECT_TRUE(lista->vistaTabla()->isVisible());
    EXPECT_FALSE(lista->vistaTarjetas()->isVisible());
    QStringList titulos;
    for (int c = 0; c < lista->vistaTabla()->model()->columnCount(); ++c) {
        titulos << lista->vistaTabla()->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titulos, (QStringList{"Serial", "Cliente", "Estado", "Acciones"}));
    const QStringList enTabla = textosPintados(*lista);
    for (const char* t : {"Serial", "Acciones", "SN-002", "Clínica Óptima", "Finalizado", "Ver", "PDF"}) {
        EXPECT_TRUE(enTabla.contains(QString::fromUtf8(t))) << t;
    }

    // The row is made current through the list's shared selection model, so the check after the
    // form switches shows that both views use that one selection.
    lista->seleccion()->setCurrentIndex(lista->filasMostradas()->index(1, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lista->vista()->setFocus();
    Avisos avisos(lista->filasMostradas());
    QSignalSpy formas(lista.get(), &ListaResponsivaBase::formaCambiada);
    // 700 gives cards and 800 gives a table, so each of the three resizes crosses the threshold
    // and emits formaCambiada.
    for (int ancho : {700, 800, 700}) {
        lista->resize(ancho, 500);
        procesarEventos();
    }
    EXPECT_EQ(formas.size(), 3);
    EXPECT_EQ(lista->forma(), ListaResponsivaBase::Forma::tarjetas);
    EXPECT_TRUE(lista->vistaTarjetas()->isVisible());
    EXPECT_FALSE(lista->vistaTabla()->isVisible());
    // Switching views must not touch the proxy's rows: no reset, insertion or removal.
    EXPECT_EQ(avisos.reiniciadas.size() + avisos.insertadas.size() + avisos.quitadas.size(), 0)
        << "switching the form builds no row";
    EXPECT_EQ(lista->claveActual(), QStringLiteral("SN-002")) << "the selection is shared";
    EXPECT_TRUE(lista->vistaTarjetas()->hasFocus()) << "the focus moves to the view shown";

    // Cards in row order: the first column as heading, the others with their titles.
    const QStringList enTarjetas = textosPintados(*lista);
    // SN-001 painted before SN-002 shows the cards follow row order.
    const qsizetype primera = enTarjetas.indexOf(QStringLiteral("SN-001"));
    const qsizetype segunda = enTarjetas.indexOf(QStringLiteral("SN-002"));
    ASSERT_GE(primera, 0);
    EXPECT_GT(segunda, primera);
    for (const char* t : {"Cliente", "Estado", "Básculas Ñandú", "En proceso", "Ver", "PDF"}) {
        EXPECT_TRUE(enTarjetas.contains(QString::fromUtf8(t))) << t;
    }
    // The first column is the card heading and shows no title. The other columns show their
    // titles, "Cliente" and "Estado".
    EXPECT_FALSE(enTarjetas.contains(QStringLiteral("Serial"))) << "the heading column shows no title";
    // The heading is bold at 15 pixels and the line titles are 12.
    for (const auto& t : pruebas::textosConFuente(*lista)) {
        if (t.texto == QStringLiteral("SN-001")) {
            EXPECT_TRUE(t.fuente.bold()) << "the heading is bold 15";
            EXPECT_EQ(t.fuente.pixelSize(), 15);
        } else if (t.texto == QStringLiteral("Cliente")) {
            EXPECT_EQ(t.fuente.pixelSize(), 12) << "line titles are 12";
        }
    }
    const QRect r1 = lista->vistaTarjetas()->visualRect(lista->filasMostradas()->index(0, 0));
    const QRect r2 = lista->vistaTarjetas()->visualRect(lista->filasMostradas()->index(1, 0));
    // Cards are stacked with no gap: the second starts one pixel below the first one's bottom
    // edge.
    EXPECT_EQ(r2.top(), r1.bottom() + 1);
    EXPECT_EQ(r1.width(), lista->vistaTarjetas()->viewport()->width()) << "cards take the whole width";

    // So narrow that the two buttons go on two lines: every card grows by one line.
    lista->resize(120, 500);
    procesarEventos();
    const QRect estrecha = lista->vistaTarjetas()->visualRect(lista->filasMostradas()->index(1, 0));
    EXPECT_GT(estrecha.height(), r1.height() + 20);
    // The first card starts at 0, so the second starting at its own height shows that all cards
    // have the same height.
    EXPECT_EQ(estrecha.top(), estrecha.height());
}

TEST(ListaResponsiva, UmbralExactoYListaVacia) {
    // 760 is the first width shown as a table and 759 the last shown as cards. Each width gets a
    // fresh list so no earlier form carries over.
    const std::pair<int, ListaResponsivaBase::Forma> casos[] = {
        {760, ListaResponsivaBase::Forma::tabla},
        {759, ListaResponsivaBase::Forma::tarjetas},
        {1400, ListaResponsivaBase::Forma::tabla},
        {320, ListaResponsivaBase::Forma::tarjetas},
    };
    for (const auto& [ancho, forma] : casos) {
        auto lista = crearLista({});
        mostrarConAncho(*lista, ancho);
        EXPECT_EQ(lista->forma(), forma) << ancho;
    }

    auto vacia = crearLista({.filas = {}, .conAcciones = true});
    mostrarConAncho(*vacia, 800);
    // An empty table still paints its header row, actions title included.
    EXPECT_EQ(textosPintados(*vacia), (QStringList{"Serial", "Cliente", "Estado", "Acciones"}))
        << "only the heading row";
    vacia->resize(700, 500);
    procesarEventos();
    // Empty cards paint nothing, and the list's size hint asks for no height.
    EXPECT_TRUE(textosPintados(*vacia).isEmpty());
    EXPECT_EQ(vacia->sizeHint().height(), 0);

    // Without actions there is no action column.
    auto sinAcciones = crearLista({});
    mostrarConAncho(*sinAcciones, 800);
    EXPECT_FALSE(textosPintados(*sinAcciones).contains(QStringLiteral("Acciones")));
}

TEST(ListaResponsiva, TocarFilasYAccionesConRatonYTeclado) {
    QStringList tocadas, pulsadas;
    auto lista = crearLista({.conAcciones = true,
                             .alTocar = [&tocadas](const Equipo& e) { tocadas << e.serial; },
                             .accionesPulsadas = &pulsadas});
    // 900 is shown as a table and 600 as cards. Each pass clears the records and repeats the same
    // gestures.
    for (int ancho : {900, 600}) {
        SCOPED_TRACE(ancho);
        tocadas.clear();
        pulsadas.clear();
        mostrarConAncho(*lista, ancho);
        QAbstractItemView* vista = lista->vista();
        const QAbstractItemModel* filas = lista->filasMostradas();
        // A click on the second row (away from its buttons) taps it; the tap comes after the event.
        const QRect segunda = vista->visualRect(filas->index(1, 0));
        // 30 by 20 pixels in from the row's corner falls away from the buttons, so the click is a
        // tap.
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, segunda.topLeft() + QPoint(30, 20));
        // The tap is queued, not called while the mouse event is handled; it arrives only after
        // procesarEventos.
        EXPECT_TRUE(tocadas.isEmpty());
        procesarEventos();
        EXPECT_EQ(tocadas, QStringList{"SN-002"});
        // A click on the second button of the third row runs that action, not the tap.
        const QModelIndex accionesTercera = filas->index(2, filas->columnCount() - 1);
        QRect boton;
        if (lista->forma() == ListaResponsivaBase::Forma::tabla) {
            const QRect celda = vista->visualRect(accionesTercera);
            // The first button starts 16 pixels into the cell, so 60 pixels past that point lands
            // on the second button, "PDF".
            boton = QRect(celda.left() + 16, celda.top(), 1, celda.height());
            // The first button starts 16 into the cell; the second follows it.
            QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, QPoint(boton.left() + 60, celda.center().y()));
        } else {
            const QRect tarjeta = vista->visualRect(filas->index(2, 0));
            // In a card the buttons sit at the bottom right, and 40 pixels in from that corner
            // falls on the second button.
            QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, QPoint(tarjeta.right() - 40, tarjeta.bottom() - 40));
        }
        procesarEventos();
        EXPECT_EQ(pulsadas, QStringList{"PDF SN-003"});
        // The tap count stays at one, so the click on the button ran only the action.
        EXPECT_EQ(tocadas.size(), 1);

        // Keyboard: arrows move the current row, Enter taps it.
        vista->setFocus();
        // Starting from SN-001, two Down keys make SN-003 current.
        lista->seleccionarClave(QStringLiteral("SN-001"));
        QTest::keyClick(vista, Qt::Key_Down);
        QTest::keyClick(vista, Qt::Key_Down);
        EXPECT_EQ(lista->claveActual(), QStringLiteral("SN-003"));
        QTest::keyClick(vista, Qt::Key_Return);
        procesarEventos();
        EXPECT_EQ(tocadas.last(), QStringLiteral("SN-003"));
        // Shift+F10 opens the row's actions as a menu.
        QTest::keyClick(vista, Qt::Key_F10, Qt::ShiftModifier);
        procesarEventos();
        // The menu is looked for among the view's children after the event loop has opened it.
        auto* menu = vista->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        QStringList textos;
        for (const QAction* a : menu->actions()) textos << a->text();
        EXPECT_EQ(textos, (QStringList{"Ver", "PDF"}));
        // Running the first entry must call that action for the current row, SN-003.
        menu->actions().first()->trigger();
        menu->close();
        procesarEventos();
        EXPECT_EQ(pulsadas.last(), QStringLiteral("Ver SN-003"));
        // Hiding the list makes the next width's show lay it out again from scratch.
        lista->hide();
    }
}

// A check-box column: the box is drawn before the text in both forms, a click on it (or Space)
// ticks or unticks it without tapping the row, a click beside it taps the row, and a row whose
// column answers nothing has no box.
TEST(ListaResponsiva, CasillaEnTablaYTarjetas) {
    QSet<QString> marcadas;
    QStringList tocadas;
    Lista::Propiedades p;
    p.columnas = columnasEquipo();
    // Returning nullopt for SN-003 means that row has no box: its CheckStateRole is an empty
    // QVariant and casillaMostrada returns a null rect.
    p.columnas[0].marcada = [&marcadas](const Equipo& e) -> std::optional<bool> {
        if (e.serial == QStringLiteral("SN-003")) return std::nullopt;
        return marcadas.contains(e.serial);
    };
    // Ticking writes into marcadas, and marcada reads from it, so the model's CheckStateRole
    // reflects each click.
    p.columnas[0].alMarcar = [&marcadas](const Equipo& e, bool marcada) {
        if (marcada) marcadas.insert(e.serial);
        else marcadas.remove(e.serial);
    };
    p.clave = [](const Equipo& e) { return e.serial; };
    p.alTocar = [&tocadas](const Equipo& e) { tocadas << e.serial; };
    Lista lista(p);
    lista.establecerFilas(Opciones().filas);
    EXPECT_EQ(lista.modeloBase()->tipoColumna(0), TipoCelda::casilla);
    EXPECT_EQ(lista.modeloBase()->index(2, 0).data(Qt::CheckStateRole), QVariant());
    for (int ancho : {900, 500}) {
        SCOPED_TRACE(ancho);
        marcadas.clear();
        tocadas.clear();
        mostrarConAncho(lista, ancho);
        QAbstractItemView* vista = lista.vista();
        // The box's rect is in the view's viewport coordinates, inside the visual rect of shown
        // row 1, so its centre can be clicked directly.
        const QRect casilla = lista.casillaMostrada(1);
        ASSERT_FALSE(casilla.isNull());
        EXPECT_TRUE(lista.casillaMostrada(2).isNull());
        EXPECT_TRUE(vista->visualRect(lista.filasMostradas()->index(1, 0)).contains(casilla));
        // A click on the box ticks SN-002 without tapping the row. The second click unticks it.
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, casilla.center());
        procesarEventos();
        EXPECT_EQ(marcadas, QSet<QString>{"SN-002"});
        EXPECT_EQ(lista.modeloBase()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_TRUE(tocadas.isEmpty());
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, casilla.center());
        procesarEventos();
        EXPECT_TRUE(marcadas.isEmpty());
        // Beside the box the row is tapped.
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, casilla.center() + QPoint(casilla.width() + 60, 0));
        procesarEventos();
        EXPECT_EQ(tocadas, QStringList{"SN-002"});
        EXPECT_TRUE(marcadas.isEmpty());
        // Space ticks the current row's box; without a box it taps the row.
        vista->setFocus();
        lista.seleccionarClave(QStringLiteral("SN-001"));
        // Space on a row with a box ticks it. On SN-003, which has no box, Space taps the row
        // instead.
        QTest::keyClick(vista, Qt::Key_Space);
        procesarEventos();
        EXPECT_EQ(marcadas, QSet<QString>{"SN-001"});
        lista.seleccionarClave(QStringLiteral("SN-003"));
        QTest::keyClick(vista, Qt::Key_Space);
        procesarEventos();
        EXPECT_EQ(tocadas.last(), QStringLiteral("SN-003"));
        lista.hide();
    }
}

TEST(ListaResponsiva, LosPintoresPropiosRecibenLaFilaMostradaYUnBotonApagadoNoHaceNada) {
    QStringList celdas, tarjetas, contornos, pulsadas;
    Lista::Propiedades p;
    p.columnas = columnasEquipo();
    // The painter records a serial only when the box it is given has width, so a call without room
    // is not counted.
    p.columnas[0].pintar = [&celdas](QPainter&, const QRect& caja, const Equipo& e, const EstadoPintura&) {
        if (caja.width() > 0) celdas << e.serial;
    };
    // anchoExtra widens column 0, which must end up at least 300 pixels wide.
    p.columnas[0].anchoExtra = 300;
    p.clave = [](const Equipo& e) { return e.serial; };
    // The action is disabled for SN-003 only, so pulsarAccion can tell a disabled button from an
    // enabled one.
    p.acciones = [&pulsadas](const Equipo& e) {
        return QList<AccionFila>{{.texto = QStringLiteral("Ver"),
                                  .alPulsar = [&pulsadas, s = e.serial] { pulsadas << s; },
                                  .habilitada = e.serial != QStringLiteral("SN-003")}};
    };
    p.tarjeta = {.alto = 40, .pintar = [&tarjetas](QPainter&, const QRect&, const Equipo& e, const EstadoPintura&) {
                     tarjetas << e.serial;
                 }};
    // The outline function returns an invalid QColor for every row but SN-003, and records every
    // row it is asked about.
    p.contorno = [&contornos](const Equipo& e) {
        contornos << e.serial;
        return e.serial == QStringLiteral("SN-003") ? QColor(Qt::red) : QColor();
    };
    Lista lista(p);
    lista.establecerFilas(Opciones{}.filas);
    // The filter leaves SN-003 as shown row 0. The painters must receive that row, not SN-001 at
    // source row 0.
    lista.filtrar(QStringLiteral("café"));  // only the third row is shown, as the first shown row

    mostrarConAncho(lista, 900);
    // grab forces a paint, so the painters run before the checks.
    lista.grab();
    EXPECT_EQ(QSet<QString>(celdas.begin(), celdas.end()), QSet<QString>{"SN-003"});
    EXPECT_EQ(QSet<QString>(contornos.begin(), contornos.end()), QSet<QString>{"SN-003"});
    // The card painter is not called while the list is a table.
    EXPECT_TRUE(tarjetas.isEmpty());
    // The painted cell's extra room widens its column.
    EXPECT_GE(lista.vistaTabla()->columnWidth(0), 300);

    celdas.clear();
    contornos.clear();
    mostrarConAncho(lista, 600);
    lista.grab();
    EXPECT_EQ(QSet<QString>(tarjetas.begin(), tarjetas.end()), QSet<QString>{"SN-003"});
    EXPECT_EQ(QSet<QString>(contornos.begin(), contornos.end()), QSet<QString>{"SN-003"});
    EXPECT_TRUE(celdas.isEmpty());  // the card replaces the columns' lines

    // The disabled button of the shown row does nothing, by mouse or from the menu.
    lista.pulsarAccion(0, 0);
    procesarEventos();
    EXPECT_TRUE(pulsadas.isEmpty());
    // With the filter cleared, shown row 0 is SN-001, whose action records its serial.
    lista.filtrar({});
    lista.pulsarAccion(0, 0);
    procesarEventos();
    EXPECT_EQ(pulsadas, QStringList{"SN-001"});
}

TEST(ListaResponsiva, SinAlTocarLasFilasNoReaccionan) {
    auto lista = crearLista({});
    mostrarConAncho(*lista, 700);
    QAbstractItemView* vista = lista->vista();
    const QRect primera = vista->visualRect(lista->filasMostradas()->index(0, 0));
    QTest::mouseMove(vista->viewport(), primera.center());
    // Without alTocar the rows do not get the pointing-hand cursor. The click and Return below
    // have nothing to call.
    EXPECT_NE(vista->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, primera.center());
    vista->setFocus();
    QTest::keyClick(vista, Qt::Key_Return);
    procesarEventos();  // nothing to call, nothing breaks
}

TEST(ListaResponsiva, FiltroPorTecladoConservaLaFilaActual) {
    std::vector<Equipo> filas;
    // Odd rows get "Clínica Óptima", so SN-151 survives the "clínica" filter and exactly 100 of
    // the 200 rows remain.
    for (int i = 0; i < 200; ++i) {
        filas.push_back(equipo(QStringLiteral("SN-%1").arg(i, 3, 10, QChar(u'0')),
                               i % 2 ? QStringLiteral("Clínica Óptima") : QStringLiteral("Básculas Ñandú")));
    }
    auto lista = crearLista({.filas = filas});
    mostrarConAncho(*lista, 800);
    ASSERT_TRUE(lista->seleccionarClave(QStringLiteral("SN-151")));
    lista->filtrar(QStringLiteral("clínica"));
    EXPECT_EQ(lista->filasMostradas()->rowCount(), 100);
    EXPECT_EQ(lista->claveActual(), QStringLiteral("SN-151"));
    // "sn-15" matches SN-150 to SN-159 but not SN-015, whose serial holds "sn-01".
    lista->filtrar(QStringLiteral("sn-15"));
    EXPECT_EQ(claves(*lista->filasMostradas()),
              (QStringList{"SN-150", "SN-151", "SN-152", "SN-153", "SN-154", "SN-155", "SN-156", "SN-157",
                           "SN-158", "SN-159"}));
    EXPECT_EQ(lista->claveActual(), QStringLiteral("SN-151"));
    // The current row must stay current and also be scrolled into the viewport after the filter
    // narrows.
    const QRect actual = lista->vista()->visualRect(lista->seleccion()->currentIndex());
    EXPECT_TRUE(lista->vista()->viewport()->rect().intersects(actual));
    // SN-151 holds both "sn-15" and "clínica", yet nothing is shown, so the search text is not
    // split into words.
    lista->filtrar(QStringLiteral("sn-15 clínica"));
    EXPECT_EQ(lista->filasMostradas()->rowCount(), 0);
    lista->filtrar(QString());
    EXPECT_EQ(lista->filasMostradas()->rowCount(), 200);
}

// A list's own criterion (a category, a state) stands beside the text search: a row is shown
// when it passes both, rows that change are judged again, and a change of what the criterion
// reads is applied once, keeping the current row.
TEST(ListaResponsiva, UnCriterioPropioSeSumaAlTextoYJuzgaLasFilasQueCambian) {
    auto lista = crearLista({.filas = {equipo("SN-1", "Básculas", "pendiente"), equipo("SN-2", "Clínica", "pendiente"),
                                       equipo("SN-3", "Básculas Sur", "finalizado"), equipo("SN-4", "Básculas Norte", "pendiente")}});
    mostrarConAncho(*lista, 800);
    QAbstractItemModelTester probador(lista->filasMostradas(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QString estado = QStringLiteral("pendiente");
    // The criterion captures estado by reference, so reaplicarCriterio picks up a new value
    // without building a new criterion.
    lista->establecerCriterio([&estado](const Equipo& e) { return e.estado == estado; });
    EXPECT_EQ(claves(*lista->filasMostradas()), (QStringList{"SN-1", "SN-2", "SN-4"}));
    // SN-3 matches "básculas" but is "finalizado", so the text and the criterion both have to
    // pass.
    lista->filtrar(QStringLiteral("básculas"));
    EXPECT_EQ(claves(*lista->filasMostradas()), (QStringList{"SN-1", "SN-4"}));
    ASSERT_TRUE(lista->seleccionarClave(QStringLiteral("SN-4")));

    Avisos avisos(lista->filasMostradas());
    // SN-1 turns "finalizado" and leaves, and SN-3 turns "pendiente" and joins. The Avisos must
    // see this without a reset.
    lista->establecerFilas({equipo("SN-1", "Básculas", "finalizado"), equipo("SN-2", "Clínica", "pendiente"),
                            equipo("SN-3", "Básculas Sur", "pendiente"), equipo("SN-4", "Básculas Norte", "pendiente")});
    EXPECT_EQ(claves(*lista->filasMostradas()), (QStringList{"SN-3", "SN-4"}));
    EXPECT_EQ(avisos.reiniciadas.size(), 0) << "changed rows are judged one by one";

    lista->reaplicarCriterio();
    EXPECT_EQ(lista->claveActual(), QStringLiteral("SN-4")) << "the current row stays current";
    // With "finalizado" only SN-1 passes both tests. Going from SN-3 and SN-4 to SN-1 is a change
    // in few runs, so no reset is expected.
    estado = QStringLiteral("finalizado");
    lista->reaplicarCriterio();
    EXPECT_EQ(claves(*lista->filasMostradas()), (QStringList{"SN-1"}));
    EXPECT_EQ(avisos.reiniciadas.size(), 0) << "a change in a few runs is made in place";

    // An empty criterion and an empty text show all four rows again.
    lista->establecerCriterio({});
    lista->filtrar({});
    EXPECT_EQ(lista->filasMostradas()->rowCount(), 4);
}

// A column may ask to be at most so wide: a longer text is cut there.
TEST(ListaResponsiva, UnaColumnaConAnchoMaximoCortaSuTexto) {
    ListaResponsiva<Equipo>::Propiedades p;
    p.columnas = columnasEquipo();
    p.columnas[1].anchoMaximo = 100;
    p.clave = [](const Equipo& e) { return e.serial; };
    // anchoMinimo 0 keeps the table form even at 300 wide.
    p.anchoMinimo = 0;
    ListaResponsiva<Equipo> lista(p);
    lista.establecerFilas({equipo("SN-1", QStringLiteral("Laboratorios Bioquímicos del Pacífico S.A.S."))});
    mostrarConAncho(lista, 300);
    EXPECT_EQ(lista.forma(), ListaResponsivaBase::Forma::tabla) << "a table at every width";
    // The expected section is the 100-pixel cap plus 16 on each side, 132 in all.
    EXPECT_EQ(lista.vistaTabla()->horizontalHeader()->sectionSize(1), 100 + 2 * 16);
    EXPECT_GT(lista.vistaTabla()->horizontalScrollBar()->maximum(), 0) << "it scrolls sideways";
}

// A table wider than its space keeps the buttons' column in view at its right edge: the other
// columns scroll sideways beneath it, its rows scroll with the table's, its buttons act on their
// own row; a table that fits shows its buttons in place.
TEST(ListaResponsiva, LaColumnaDeAccionesQuedaALaVistaEnUnaTablaAncha) {
    QStringList pulsadas, tocadas;
    Lista::Propiedades p;
    p.columnas = columnasEquipo();
    // Five long extra columns make the table far wider than the 700-pixel view.
    for (int i = 0; i < 5; ++i) {
        p.columnas.append({QStringLiteral("Dato %1").arg(i),
                           [i](const Equipo& e) { return QStringLiteral("Un valor de columna bastante largo %1 de ").arg(i) + e.serial; }});
    }
    p.clave = [](const Equipo& e) { return e.serial; };
    p.acciones = [&pulsadas](const Equipo& e) {
        return QList<AccionFila>{{QStringLiteral("Ver"), {}, {}, [&pulsadas, s = e.serial] { pulsadas << QStringLiteral("Ver ") + s; }},
                                 {QStringLiteral("PDF"), {}, {}, [&pulsadas, s = e.serial] { pulsadas << QStringLiteral("PDF ") + s; }}};
    };
    p.alTocar = [&tocadas](const Equipo& e) { tocadas << e.serial; };
    p.anchoMinimo = 0;
    Lista lista(p);
    std::vector<Equipo> filas;
    // Forty rows let the table scroll vertically for the row-alignment checks.
    for (int i = 0; i < 40; ++i) filas.push_back(equipo(QStringLiteral("SN-%1").arg(i, 3, 10, QChar(u'0'))));
    lista.establecerFilas(filas);
    mostrarConAncho(lista, 700, 400);

    QTableView* tabla = lista.vistaTabla();
    ASSERT_GT(tabla->horizontalScrollBar()->maximum(), 0) << "the columns are wider than the view";
    // The fixed actions view is found by object name among the table's children.
    auto* fija = tabla->findChild<QTableView*>(QStringLiteral("vistaAccionesFija"));
    ASSERT_NE(fija, nullptr);
    ASSERT_TRUE(fija->isVisible());
    const int acciones = tabla->model()->columnCount() - 1;
    EXPECT_EQ(fija->model(), tabla->model()) << "the same rows";
    EXPECT_EQ(fija->selectionModel(), tabla->selectionModel()) << "one selection";
    // The fixed view hides every column but the actions one, so it shows only the buttons.
    for (int c = 0; c < acciones; ++c) EXPECT_TRUE(fija->isColumnHidden(c)) << c;
    EXPECT_EQ(fija->model()->headerData(acciones, Qt::Horizontal).toString(), QStringLiteral("Acciones"));
    EXPECT_EQ(fija->width(), tabla->horizontalHeader()->sectionSize(acciones));
    // At the left end, the middle and the right end of the scroll range, the fixed view must keep
    // its right and bottom edges on the viewport's and its top on the header's.
    for (const int x : {0, tabla->horizontalScrollBar()->maximum() / 2, tabla->horizontalScrollBar()->maximum()}) {
        SCOPED_TRACE(x);
        tabla->horizontalScrollBar()->setValue(x);
        procesarEventos();
        EXPECT_EQ(fija->geometry().right(), tabla->viewport()->geometry().right()) << "at the right edge of the view";
        EXPECT_EQ(fija->geometry().bottom(), tabla->viewport()->geometry().bottom());
        EXPECT_EQ(fija->geometry().top(), tabla->horizontalHeader()->geometry().top()) << "its heading beside the others";
    }
    tabla->horizontalScrollBar()->setValue(0);

    // Its rows follow the table's vertical scroll, row for row.
    tabla->verticalScrollBar()->setValue(tabla->verticalScrollBar()->maximum() / 2 + 7);
    procesarEventos();
    for (const int y : {5, 100, 250}) EXPECT_EQ(fija->rowAt(y), tabla->rowAt(y)) << y;

    // Its buttons act on their own row; a click beside them taps the row.
    const int fila = fija->rowAt(120);
    ASSERT_GE(fila, 0);
    const QRect celda = fija->visualRect(fija->model()->index(fila, acciones));
    // As in the plain table, 16 plus 60 pixels into the cell lands on the second button, PDF.
    QTest::mouseClick(fija->viewport(), Qt::LeftButton, {}, QPoint(celda.left() + 16 + 60, celda.center().y()));
    procesarEventos();
    const QString serial = tabla->model()->index(fila, 0).data().toString();
    EXPECT_EQ(pulsadas, QStringList{QStringLiteral("PDF ") + serial});
    // Four pixels inside the cell's right edge is beside the buttons, so the row is tapped and
    // becomes current.
    QTest::mouseClick(fija->viewport(), Qt::LeftButton, {}, QPoint(celda.right() - 4, celda.center().y()));
    procesarEventos();
    EXPECT_EQ(tocadas, QStringList{serial});
    EXPECT_EQ(lista.claveActual(), serial);
    // Clicking in the fixed view must not scroll the main table to reveal the clicked cell.
    EXPECT_EQ(tabla->horizontalScrollBar()->value(), 0) << "the other columns stay where they were";

    // Wide enough for every column: the buttons are in their own place again; narrow again: kept.
    lista.resize(3000, 400);
    procesarEventos();
    EXPECT_EQ(tabla->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(fija->isVisible());
    lista.resize(700, 400);
    procesarEventos();
    EXPECT_TRUE(fija->isVisible());
    EXPECT_EQ(fija->selectionModel(), tabla->selectionModel());
    EXPECT_EQ(fija->geometry().right(), tabla->viewport()->geometry().right());
}

// A table wider than its view, with buttons, fits beside them where it can: its columns come
// closer and the widest texts are cut (whole in their tooltip), not the first column nor a pill.
// Where not even that fits, every text stays whole and the columns scroll under the buttons.
TEST(ListaResponsiva, UnaTablaAnchaSeEstrechaParaCaberJuntoASusBotones) {
    const QString cliente = QStringLiteral("Laboratorios Bioquímicos del Pacífico S.A.S.");
    const QString nota = QStringLiteral("Calibración en tres puntos con ajuste y verificación final");
    Lista::Propiedades p;
    p.columnas = columnasEquipo();
    p.columnas.append({QStringLiteral("Nota"), [nota](const Equipo&) { return nota; }});
    p.clave = [](const Equipo& e) { return e.serial; };
    p.acciones = [](const Equipo&) { return QList<AccionFila>{{QStringLiteral("Ver")}, {QStringLiteral("PDF")}}; };
    p.anchoMinimo = 0;
    Lista lista(p);
    lista.establecerFilas({equipo("SN-2025-000118", cliente, QStringLiteral("ingresado al laboratorio"))});
    QTableView* tabla = lista.vistaTabla();
    // Hides any tooltip, waits until it is gone, then sends a tooltip event to the centre of the
    // cell in row 0. It returns the shown text, or an empty string when no tooltip appears.
    const auto ayudaEn = [&](int columna) {
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000);
        const QPoint punto = tabla->visualRect(tabla->model()->index(0, columna)).center();
        QHelpEvent evento(QEvent::ToolTip, punto, tabla->viewport()->mapToGlobal(punto));
        QCoreApplication::sendEvent(tabla->viewport(), &evento);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };

    // At 760 the columns fit beside the buttons: nothing is covered and nothing scrolls.
    mostrarConAncho(lista, 760);
    EXPECT_EQ(pruebas::columnasTapadas(&lista), QStringList{});
    EXPECT_EQ(tabla->horizontalScrollBar()->maximum(), 0);
    // Columns 1 and 3 are cut and show their whole text in the tooltip. The key column and the
    // pill are not cut and show none.
    EXPECT_EQ(ayudaEn(1), cliente) << "the widest text is cut";
    EXPECT_EQ(ayudaEn(3), nota);
    EXPECT_EQ(ayudaEn(0), QString()) << "what names the row stays whole";
    EXPECT_EQ(ayudaEn(2), QString()) << "the pill stays whole";

    // At 560 even cut texts do not fit, so the columns scroll under the buttons and the client is
    // shown whole, without a tooltip.
    mostrarConAncho(lista, 560);
    EXPECT_GT(tabla->horizontalScrollBar()->maximum(), 0);
    EXPECT_NE(pruebas::columnasTapadas(&lista), QStringList{}) << "they scroll under the buttons";
    EXPECT_EQ(ayudaEn(1), QString()) << "the client's name is whole";
    // Hiding the tooltip keeps it from staying up after the test.
    QToolTip::hideText();
}

// A watched query re-delivers every row after each write; the list changes in place, so what
// the user sees, the selection and the focus stay.
// A list kept as high as all its rows inside a page that scrolls: in both forms, and after more
// rows come, it shows every row without scrolling itself; a row the keyboard makes current is
// scrolled into the page's view.
TEST(ListaResponsiva, EnUnaPaginaQueSeDesplazaMuestraTodasSusFilasYLlevaLaActualALaVista) {
    const auto filas = [](int cuantas) {
        QStringList seriales;
        for (int i = 0; i < cuantas; ++i) seriales << QStringLiteral("SN-%1").arg(i, 3, 10, QChar(u'0'));
        return equipos(seriales);
    };
    // The list sits in a vertical layout above a stretch, inside a resizable scroll area, so the
    // page can become taller than its viewport.
    QScrollArea pagina;
    pagina.setWidgetResizable(true);
    auto* contenido = new QWidget;
    auto* columna = new QVBoxLayout(contenido);
    // The layout reparents the list to contenido, and contenido goes to the scroll area, so the
    // unique_ptr gives up ownership.
    Lista* lista = crearLista({.filas = filas(30), .conAcciones = true}).release();
    columna->addWidget(lista);
    columna->addStretch(1);
    pagina.setWidget(contenido);
    // Keeps the list as tall as all its rows, so its own view never scrolls and the page scrolls
    // instead.
    mantenerAltoDeTodasLasFilas(lista);
    // A row counts as in view when it lies inside the view's viewport and, mapped into page
    // coordinates, inside the page's viewport.
    const auto enVista = [&](const QModelIndex& indice) {
        QAbstractItemView* v = lista->vista();
        const QRect r = v->visualRect(indice);
        const QRect enPagina(v->viewport()->mapTo(pagina.viewport(), r.topLeft()), r.size());
        return v->viewport()->rect().contains(r) && pagina.viewport()->rect().contains(enPagina);
    };
    // Cards first, then the table, each starting again from 30 rows.
    for (const auto& [ancho, forma] : {std::pair{600, ListaResponsivaBase::Forma::tarjetas}, std::pair{1000, ListaResponsivaBase::Forma::tabla}}) {
        SCOPED_TRACE(ancho);
        lista->establecerFilas(filas(30));
        mostrarConAncho(pagina, ancho, 400);
        procesarEventos();
        ASSERT_EQ(lista->forma(), forma);
        QAbstractItemView* vista = lista->vista();
        EXPECT_EQ(vista->verticalScrollBar()->maximum(), 0);
        EXPECT_GT(pagina.verticalScrollBar()->maximum(), 0);

        pagina.verticalScrollBar()->setValue(0);
        vista->setFocus();
        lista->seleccionarClave(QStringLiteral("SN-000"));
        // Ctrl+End makes SN-029 current, and the page must scroll to show it.
        QTest::keyClick(vista, Qt::Key_End, Qt::ControlModifier);
        procesarEventos();
        EXPECT_EQ(lista->claveActual(), QStringLiteral("SN-029"));
        EXPECT_TRUE(enVista(lista->seleccion()->currentIndex())) << "the page follows the current row";
        QTest::keyClick(vista, Qt::Key_Home, Qt::ControlModifier);
        procesarEventos();
        EXPECT_TRUE(enVista(lista->seleccion()->currentIndex()));

        // Ten rows more: still every row in the list's height.
        lista->establecerFilas(filas(40));
        procesarEventos();
        EXPECT_EQ(vista->verticalScrollBar()->maximum(), 0);
        EXPECT_TRUE(vista->viewport()->rect().contains(vista->visualRect(lista->filasMostradas()->index(39, 0))));
    }
}

TEST(ListaResponsiva, ConsultaVigiladaCambiaLaListaEnSuSitio) {
    pruebas::CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    const auto& e = db.empresas();
    // Ids are "e" plus three zero-padded digits, so "e001" and "e002" sort before "e010" in the
    // query's ascending order.
    auto empresa = [](int i) {
        return EmpresasCompanion::insert({.id = QStringLiteral("e%1").arg(i, 3, 10, QChar(u'0')),
                                          .nombre = QStringLiteral("Empresa %1").arg(i),
                                          .nit = QStringLiteral("900"),
                                          .fechaCreacion = FechaHora::local(2025, 1, 2)});
    };
    // Rows e010 to e089, 80 in all, go in with one transaction.
    db.transaccion([&] {
        for (int i = 10; i < 90; ++i) db.insertar(e, empresa(i));
    });

    for (int ancho : {900, 600}) {
        SCOPED_TRACE(ancho);
        // A new list and a new watch are built for each width, so each pass starts from a first
        // delivery.
        ListaResponsiva<Empresa>::Propiedades p;
        p.columnas = {{QStringLiteral("Id"), [](const Empresa& x) { return x.id; }},
                      {QStringLiteral("Nombre"), [](const Empresa& x) { return x.nombre; }},
                      {QStringLiteral("Estado"),
                       [](const Empresa& x) { return x.activa ? QStringLiteral("activa") : QStringLiteral("anulada"); },
                       true}};
        p.clave = [](const Empresa& x) { return x.id; };
        ListaResponsiva<Empresa> lista(p);
        QAbstractItemModelTester probador(lista.filasMostradas(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        int entregas = 0;
        // Every delivery of the watched query goes to establecerFilas and bumps entregas, which
        // the waits below count on.
        const auto vigilancia = db.vigilar(e, {.orden = {e.id().asc()}}, [&](const std::vector<Empresa>& filas) {
            lista.establecerFilas(filas);
            ++entregas;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return entregas == 1; }, 5000));
        mostrarConAncho(lista, ancho, 400);
        QAbstractItemView* vista = lista.vista();
        // e050 is made current and scrolled to the top. The key and position of the top row are
        // recorded for comparison after the writes.
        ASSERT_TRUE(lista.seleccionarClave(QStringLiteral("e050")));
        vista->scrollTo(lista.seleccion()->currentIndex(), QAbstractItemView::PositionAtTop);
        vista->setFocus();
        procesarEventos();
        const QModelIndex arriba = vista->indexAt(QPoint(1, 1));
        const QString claveArriba = arriba.data(rol::clave).toString();
        const int yArriba = vista->visualRect(arriba).top();
        Avisos avisos(lista.filasMostradas());

        // Rows above the ones in sight come and go, one in sight changes.
        db.transaccion([&] {
            db.insertar(e, empresa(1));
            db.insertar(e, empresa(2));
            db.eliminar(e, e.id().igual(QStringLiteral("e010")));
            db.actualizar(e, EmpresasCompanion{.nombre = QStringLiteral("Empresa cambiada"), .activa = true},
                          e.id().igual(QStringLiteral("e051")));
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return entregas == 2; }, 5000));
        procesarEventos();

        EXPECT_EQ(avisos.reiniciadas.size(), 0);
        EXPECT_EQ(lista.filasMostradas()->rowCount(), 81);
        EXPECT_EQ(lista.claveActual(), QStringLiteral("e050"));
        EXPECT_TRUE(lista.seleccion()->isRowSelected(lista.seleccion()->currentIndex().row()));
        EXPECT_TRUE(vista->hasFocus());
        const QModelIndex ahora = vista->indexAt(QPoint(1, 1));
        // The rows in sight keep their key and position even though rows above them came and went.
        EXPECT_EQ(ahora.data(rol::clave).toString(), claveArriba) << "the rows in sight did not move";
        EXPECT_EQ(vista->visualRect(ahora).top(), yArriba);
        const int fila = lista.modeloBase()->filaDeClave(QStringLiteral("e051"));
        EXPECT_EQ(lista.modeloBase()->index(fila, 1).data().toString(), QStringLiteral("Empresa cambiada"));
        // The state column shows "activa" in its readable form, "Activa".
        EXPECT_EQ(lista.modeloBase()->index(fila, 2).data().toString(), QStringLiteral("Activa"));
        EXPECT_TRUE(textosPintados(lista).contains(QStringLiteral("Empresa cambiada")));

        // Back to the first reading for the other form.
        db.transaccion([&] {
            db.eliminar(e, e.id().igual(QStringLiteral("e001")));
            db.eliminar(e, e.id().igual(QStringLiteral("e002")));
            db.insertar(e, empresa(10));
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return entregas == 3; }, 5000));
    }
}

}  // namespace
}  // namespace korvan
