// Crash safety of the stock writes: a child process (this program again, running the case
// `CaidaInventario.Hijo`) runs an adjustment, an assignment, a reception or a write-off save and
// ends itself with _exit inside the transaction, right after the stock, balance or write-off
// write or right after the queue row; the reopened file holds none of it. Ended after the
// commit, the file holds the change, its movement and its queue row.

#include "carpeta_temporal.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "database/tablas/inventarios.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "database/tablas/repuestos_dados_de_baja.h"
#include "repositories/repuesto_dado_de_baja_repository.h"
#include "services/inventario_service.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// The parent writes "operation:point:folder" into this variable for the child. When it is absent,
// the child case skips itself in an ordinary test run.
const char* const kVariable = "KORVAN_CAIDA_INVENTARIO";

// The table each operation writes first, and the operation itself.
struct Operacion {
    // The name the parent puts in the variable. The child finds its operation by comparing this
    // name as Latin-1.
    const char* nombre;
    // The table the probe watches when the point is "escritura". The other points watch
    // sync_pendientes or nothing.
    const char* tabla;
    std::function<void(AppDatabase&)> ejecutar;
};

// Both processes build the same static list, so the child can look up an operation by the name the
// parent used.
const std::vector<Operacion>& operaciones() {
    static const std::vector<Operacion> lista = {
        {"ajuste", "inventarios", [](AppDatabase& db) { InventarioService(db).ajustarStock("p1", "u1", 7); }},
        {"asignacion", "inventarios_tecnicos",
         [](AppDatabase& db) { InventarioService(db).asignarRepuestoATecnico("p1", "t1", 2, QStringLiteral("u1")); }},
        {"recepcion", "inventarios_tecnicos", [](AppDatabase& db) { InventarioService(db).registrarRecepcionBaja("b1", "u1"); }},
        {"baja", "repuestos_dados_de_baja",
         [](AppDatabase& db) {
             // The "baja" case saves a new write-off b2 for service s2 and touches no stock or
             // balance. That is why its committed state is "10.0 5.0 PENDIENTE 2 0 1": two
             // write-offs, no movement and one queue row.
             RepuestoDadoDeBajaRepository(db).sincronizarPorServicio(
                 {{.id = QStringLiteral("b2"), .servicioId = "s2", .tecnicoId = "t1", .inventarioId = "p1", .codigo = "C1",
                   .nombre = "Filtro", .unidad = "Unidad", .cantidad = 1, .motivo = "Golpe"}},
                 QStringLiteral("s2"));
         }},
    };
    return lista;
}

// "stock saldo estado-b1 bajas movimientos cola" of the file.
QString estado(AppDatabase& db) {
    // Each query returns one column aliased v. The result is "-" with no row and "NULL" for a null
    // value, which keeps the six fields lined up.
    const auto uno = [&db](const QString& sql) {
        const auto f = db.consultar(sql);
        return f.empty() ? QStringLiteral("-") : f.front().texto(u"v").value_or(QStringLiteral("NULL"));
    };
    // The fields keep a fixed order: stock of p1, balance t1_p1, state of b1, write-off count,
    // movement count, queue count. The seeded file reads "10.0 5.0 PENDIENTE 1 0 0".
    return QStringList{uno(QStringLiteral("SELECT stock AS v FROM inventarios WHERE id = 'p1'")),
                       uno(QStringLiteral("SELECT cantidad AS v FROM inventarios_tecnicos WHERE id = 't1_p1'")),
                       uno(QStringLiteral("SELECT estado AS v FROM repuestos_dados_de_baja WHERE id = 'b1'")),
                       uno(QStringLiteral("SELECT COUNT(*) AS v FROM repuestos_dados_de_baja")),
                       uno(QStringLiteral("SELECT COUNT(*) AS v FROM movimientos_inventario")),
                       uno(QStringLiteral("SELECT COUNT(*) AS v FROM sync_pendientes"))}
        .join(u' ');
}

// The child: "operation:point:folder" from the environment.
TEST(CaidaInventario, Hijo) {
    // The split is on ':', and the folder is everything after the second part joined back. A path
    // that itself contains ':' still arrives whole.
    const QStringList partes = qEnvironmentVariable(kVariable).split(u':');
    if (partes.size() < 3) GTEST_SKIP() << "solo como proceso hijo de UnaOperacionCortadaNoDejaNada";
    const QString carpeta = partes.mid(2).join(u':');
    AppDatabase db(carpeta);
    db.consultar(QStringLiteral("SELECT 1"));
    const auto op = std::find_if(operaciones().begin(), operaciones().end(),
                                 [&](const Operacion& o) { return partes[0] == QString::fromLatin1(o.nombre); });
    ASSERT_NE(op, operaciones().end());
    const QString punto = partes[1];
    // "escritura" aims at the operation's own table, and "cola" aims at sync_pendientes.
    // "confirmado" installs no probe, as the next check shows.
    const QString objetivo = punto == QStringLiteral("escritura") ? QString::fromLatin1(op->tabla) : QStringLiteral("sync_pendientes");
    if (punto != QStringLiteral("confirmado")) {
        // The probe is called with the name of each table written. _exit(3) ends the process at
        // once, with no unwinding and no destructors, so the open transaction is neither committed
        // nor rolled back by the code.
        db.establecerSondaEscritura([objetivo](const QString& tabla) {
            if (tabla == objetivo) ::_exit(3);
        });
    }
    // After the call returns, the child exits 0 for "confirmado". For a cut point it exits 4, so a
    // probe that never fired fails the parent's exit-code check instead of passing as 3.
    op->ejecutar(db);
    ::_exit(punto == QStringLiteral("confirmado") ? 0 : 4);
}

TEST(CaidaInventario, UnaOperacionCortadaNoDejaNada) {
    struct Esperado {
        const char* operacion;
        const char* confirmado;
    };
    const QString inicial = QStringLiteral("10.0 5.0 PENDIENTE 1 0 0");
    // Committed results traced from the seed. ajuste sets stock 10 to 7. asignacion moves 2,
    // giving stock 8 and balance 7. recepcion of b1, quantity 2, takes the balance from 5 to 3 and
    // marks it RECIBIDO. Each of these writes one movement and one queue row.
    const Esperado casos[] = {
        {"ajuste", "7.0 5.0 PENDIENTE 1 1 1"},
        {"asignacion", "8.0 7.0 PENDIENTE 1 1 1"},
        {"recepcion", "10.0 3.0 RECIBIDO 1 1 1"},
        {"baja", "10.0 5.0 PENDIENTE 2 0 1"},
    };
    for (const Esperado& c : casos) {
        // Each operation runs at three points, 12 child runs in all, each on a fresh folder.
        for (const char* punto : {"escritura", "cola", "confirmado"}) {
            CarpetaTemporal carpeta;
            {
                AppDatabase db(carpeta.ruta());
                db.ejecutar(QStringLiteral("INSERT INTO inventarios (id, codigo, nombre, categoria, unidad, stock) "
                                           "VALUES ('p1', 'C1', 'Filtro', 'x', 'Unidad', 10)"));
                db.ejecutar(QStringLiteral("INSERT INTO inventarios_tecnicos (id, inventario_id, tecnico_id, cantidad, fecha_asignacion) "
                                           "VALUES ('t1_p1', 'p1', 't1', 5, 0)"));
                db.ejecutar(QStringLiteral("INSERT INTO repuestos_dados_de_baja (id, servicio_id, tecnico_id, inventario_id, codigo, "
                                           "nombre, unidad, cantidad, motivo, fecha) VALUES ('b1', 's1', 't1', 'p1', 'C1', 'Filtro', "
                                           "'Unidad', 2, 'Golpe', 0)"));
                ASSERT_EQ(estado(db), inicial);
            }
            QProcess hijo;
            QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
            entorno.insert(QString::fromLatin1(kVariable),
                           QString::fromLatin1(c.operacion) + u':' + QString::fromLatin1(punto) + u':' + carpeta.ruta());
            hijo.setProcessEnvironment(entorno);
            hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The child is this same test program, filtered to the child case, so it shares the
            // operations list.
            hijo.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CaidaInventario.Hijo")});
            ASSERT_TRUE(hijo.waitForFinished(60000)) << c.operacion << " " << punto;
            const bool confirmado = std::string_view(punto) == "confirmado";
            // A cut run must end through the probe with 3. A committed run must end with 0.
            EXPECT_EQ(hijo.exitCode(), confirmado ? 0 : 3) << c.operacion << " " << punto;
            AppDatabase db(carpeta.ruta());
            // The file is reopened after the child died. For both cut points it must read exactly
            // the seeded state.
            EXPECT_EQ(estado(db), confirmado ? QString::fromLatin1(c.confirmado) : inicial) << c.operacion << " " << punto;
        }
    }
}

}  // namespace
