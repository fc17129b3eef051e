// The general synchronisation panel on a frame over a database in a temporary folder: what it
// shows of the queue, its in-place changes, the forced retry and the owner recovery.

#include "database/app_database.h"
#include "marco_prueba.h"
#include "providers/user_provider.h"
#include "repositories/usuario_repository.h"
#include "run_sync.h"
#include "screens/dashboard/dashboard_screen.h"
#include "sync/sync_manager.h"
#include "utils/diagnostico.h"
#include "screens/menu/app_drawer.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"
#include "screens/sincronizacion/panel_sincronizacion_general.h"

#include <QPersistentModelIndex>
#include <QTest>
#include <QTreeView>

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::MarcoPrueba;
using pruebas::procesarEventos;
using pruebas::runSync;

// Builds the row with the fixed entity "Empresa", a local id of "r-" plus the id, and the
// operation "CREAR". It then overwrites the payload and creation time, and sets the owner last
// through a helper keyed by the same id. Passing std::nullopt as the owner leaves the row without
// an author.
void agregarFilaCola(AppDatabase& db, const QString& id, const QString& endpoint, const std::optional<QString>& dueno,
                     std::int64_t intentos = 0, const std::optional<QString>& error = std::nullopt,
                     const QString& payload = QStringLiteral("{}")) {
    SyncPendiente p = pruebas::pendienteDePrueba(id, endpoint, QStringLiteral("Empresa"), QStringLiteral("r-") + id,
                                                 QStringLiteral("CREAR"), intentos, error);
    p.payload = payload;
    // Each row's creation time is a fixed local time plus the seconds taken from the id after its
    // first character, so "q4" is 4 seconds later than the base. QString::toInt gives 0 for a
    // non-numeric suffix, so such ids share the base time.
    p.creadoEn = FechaHora::local(2025, 3, 4, 9, 0).sumarSegundos(id.mid(1).toInt());
    db.insertar(db.syncPendientes(), p);
    pruebas::asignarDuenoPendiente(db, id, dueno);
}

// Fixture that logs in a super administrator whose id is "admin-1". Rows owned by "admin-1" count
// as the session's own, and rows owned by any other id count as another user's.
struct PanelAbierto {
    PanelAbierto() {
        // Diagnostic output goes to a no-op sink for the test's lifetime, and the destructor
        // restores it.
        diagnostico::establecerSalida([](const QString&) {});
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::superAdministrador, QStringLiteral("admin-1")));
    }
    ~PanelAbierto() { diagnostico::restablecer(); }
    PanelSincronizacionGeneral* abrir() {
        // Opened on a page of its own, as wide as the window.
        auto* pagina = new QWidget;
        auto* columna = new QVBoxLayout(pagina);
        columna->setContentsMargins(0, 0, 0, 0);
        // Adding the panel to the layout reparents it onto the page, and stretch 1 gives it all of
        // the page's height.
        auto* panel = new PanelSincronizacionGeneral(true);
        columna->addWidget(panel, 1);
        marco.navegador().apilar(pagina);
        procesarEventos(5);
        return panel;
    }
    MarcoPrueba marco;
};

// Reads column 0 of each top-level row, which holds the group titles in model order.
QStringList titulosGrupos(const QAbstractItemModel& m) {
    QStringList t;
    for (int i = 0; i < m.rowCount(); ++i) t << m.index(i, 0).data().toString();
    return t;
}

TEST(PanelSincronizacionGeneral, MuestraLaColaAgrupadaYCambiaEnSuSitio) {
    PanelAbierto f;
    AppDatabase& db = f.marco.db();
    agregarFilaCola(db, "q1", "vehiculos.php", "admin-1");
    agregarFilaCola(db, "q2", "empresas.php", "otro-7");
    agregarFilaCola(db, "q3", "vehiculos.php", std::nullopt);
    agregarFilaCola(db, "q4", "empresas.php", "admin-1", 2, QStringLiteral("Exception: X-KORVAN-SESSION: abc123def"));
    PanelSincronizacionGeneral* panel = f.abrir();

    // q1 is own and pending, q2 is another user's, q3 has no owner and q4 is own with an error. So
    // exactly one row counts as pending and one as failed, and the error makes the subtitle read
    // "Error".
    EXPECT_EQ(panel->subtitulo(), QStringLiteral("Error · 4 en cola · 1 con error"));
    EXPECT_EQ(panel->chips(), QStringList({"Pendientes: 1", "En proceso: 0", "Con error: 1", "Sincronizadas (sesión): 0",
                                           "De otro usuario: 1", "Pendientes de identificación: 1",
                                           "Última sincronización: —", "Red: —"}));
    EXPECT_FALSE(panel->muestraColaVacia());
    // The identify button shows because q3 has no owner.
    EXPECT_FALSE(panel->identificar()->isHidden());
    ModeloColaAgrupada& m = *panel->modelo();
    // The vehicle group comes first here; its row q1 is the oldest in the queue.
    ASSERT_EQ(titulosGrupos(m), QStringList({"Vehículos", "Empresas"}));
    const QModelIndex empresas = m.index(1, 0);
    // The Empresas group holds q2 and q4. q2 belongs to another user and is not counted as
    // pending, so the counts are 2 in the queue, 0 pending and 1 with an error.
    EXPECT_EQ(empresas.data(ModeloColaAgrupada::kRolDetalle).toString(),
              QStringLiteral("2 en cola · 0 pendientes · 0 en proceso · 1 con error"));
    // Within a group, q2 (+2 s) sits before q4 (+4 s). q4's detail shows its attempts and its
    // error, with the session header's value masked.
    EXPECT_EQ(m.index(1, 0, empresas).data(ModeloColaAgrupada::kRolDetalle).toString(),
              QStringLiteral("Creada 04/03 09:00 · 2 intento(s)\nX-KORVAN-SESSION=***"));
    EXPECT_EQ(m.index(0, 0, empresas).data(ModeloColaAgrupada::kRolDetalle).toString().section(u'\n', 1),
              QStringLiteral("Creada por otro usuario: se enviará cuando él inicie sesión."));

    // The view keeps its expansion and selection through a change of the queue.
    QTreeView* vista = panel->vista();
    vista->expand(empresas);
    // The persistent index must follow q4 through the row removals and insertions below.
    const QPersistentModelIndex fallida(m.index(1, 0, empresas));
    vista->setCurrentIndex(fallida);
    int reinicios = 0;
    // Zero resets means the model applies the change with row-level signals, which is what lets
    // the view keep its expansion and current index.
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&reinicios] { ++reinicios; });
    // Removing q1 and q3 empties the vehicle group and drops the unowned row, and q5 joins
    // Empresas, giving 3 rows. The panel sees these writes with no refresh call; the event pass
    // below delivers them.
    db.eliminar(db.syncPendientes(), db.syncPendientes().id().igual(QStringLiteral("q1")));
    db.eliminar(db.syncPendientes(), db.syncPendientes().id().igual(QStringLiteral("q3")));
    agregarFilaCola(db, "q5", "empresas.php", "admin-1");
    procesarEventos(5);
    EXPECT_EQ(reinicios, 0);
    ASSERT_EQ(titulosGrupos(m), QStringList({"Empresas"}));
    EXPECT_TRUE(fallida.isValid());
    EXPECT_EQ(fallida.data(ModeloColaAgrupada::kRolClave).toString(), QStringLiteral("q4"));
    EXPECT_TRUE(vista->isExpanded(m.index(0, 0)));
    EXPECT_EQ(vista->currentIndex(), QModelIndex(fallida));
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 3);
    EXPECT_TRUE(panel->identificar()->isHidden());

    // After logout every owned row is another user's.
    runSync(f.marco.raiz().buscar<UserProvider>().cerrarSesion());
    // A no-op UPDATE that names sync_pendientes, so the panel re-reads the queue after the logout.
    // q2, q4 and q5 now all count as another user's, and q4's error no longer counts toward the
    // subtitle.
    db.ejecutarCambio(QStringLiteral("UPDATE sync_pendientes SET intentos = intentos"), {}, {&db.syncPendientes()});
    procesarEventos(5);
    EXPECT_EQ(panel->cuentas().otroUsuario, 3);
    EXPECT_EQ(panel->subtitulo(), QStringLiteral("Sincronizado · 3 en cola · 0 con error"));

    // A queue that cannot be read: the error row, over an empty list.
    db.ejecutarCambio(QStringLiteral("DROP TABLE sync_pendientes"), {}, {&db.syncPendientes()});
    procesarEventos(5);
    ASSERT_TRUE(panel->errorLectura().has_value());
    EXPECT_TRUE(panel->errorLectura()->contains(QStringLiteral("sync_pendientes"))) << panel->errorLectura()->toStdString();
    EXPECT_EQ(panel->cuentas().total, 0);
    EXPECT_EQ(m.rowCount(), 0);
}

TEST(PanelSincronizacionGeneral, ReintentarPideUnaPasadaForzadaSoloSiNoHayOtra) {
    PanelAbierto f;
    PanelSincronizacionGeneral* panel = f.abrir();
    EXPECT_TRUE(panel->muestraColaVacia());
    EXPECT_EQ(panel->subtitulo(), QStringLiteral("Sincronizado · cola vacía"));
    // Counts every published state that has sincronizando set; one click must start exactly one
    // pass.
    EstadoSincronizacionObservable& estado = f.marco.raiz().buscar<SyncManager>().estado();
    int pasadas = 0;
    QObject::connect(&estado, &EstadoSincronizacionObservable::cambiado,
                     [&pasadas](const EstadoSincronizacion& e) { pasadas += e.sincronizando ? 1 : 0; });
    QTest::mouseClick(panel->reintentar(), Qt::LeftButton);
    procesarEventos(5);
    EXPECT_EQ(pasadas, 1);

    // Publishing a running state by hand stands for a pass already in progress. It must disable
    // retry, switch the subtitle and feed the session's synced count into its chip.
    EstadoSincronizacion enCurso = estado.valor();
    enCurso.sincronizando = true;
    enCurso.sincronizadas = 4;
    estado.publicar(enCurso);
    EXPECT_FALSE(panel->reintentar()->isEnabled());
    EXPECT_EQ(panel->subtitulo(), QStringLiteral("Sincronizando · cola vacía"));
    EXPECT_TRUE(panel->chips().contains(QStringLiteral("Sincronizadas (sesión): 4")));
    enCurso.sincronizando = false;
    // The last-sync chip shows this time as day/month hour:minute.
    enCurso.ultimaSincronizacion = FechaHora::local(2025, 3, 4, 16, 7);
    estado.publicar(enCurso);
    EXPECT_TRUE(panel->reintentar()->isEnabled());
    EXPECT_TRUE(panel->chips().contains(QStringLiteral("Última sincronización: 04/03 16:07")));
}

TEST(PanelSincronizacionGeneral, IdentificarAutoresAsignaSoloLosInequivocos) {
    PanelAbierto f;
    AppDatabase& db = f.marco.db();
    // tec-3 must be a stored user for q1's payload field usuario_id to name an owner; q2 has no
    // such field.
    f.marco.raiz().buscar<UsuarioRepository>().guardarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("tec-3")));
    agregarFilaCola(db, "q1", "empresas.php", std::nullopt, 0, std::nullopt, QStringLiteral(R"({"usuario_id":"tec-3"})"));
    agregarFilaCola(db, "q2", "empresas.php", std::nullopt);
    PanelSincronizacionGeneral* panel = f.abrir();
    EXPECT_EQ(panel->cuentas().sinPropietario, 2);
    QTest::mouseClick(panel->identificar(), Qt::LeftButton);
    procesarEventos(5);
    DialogoMensaje* dialogo = DialogoMensaje::abierto(&f.marco.ventana());
    ASSERT_NE(dialogo, nullptr);
    // Only q1 is recovered, so the success text counts 1. q1 then belongs to tec-3, another user,
    // and q2 stays without an owner.
    EXPECT_EQ(dialogo->tipo(), TipoMensajeKorvan::exito);
    EXPECT_EQ(dialogo->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto(),
              QStringLiteral("1 operaciones recuperadas con su autor original."));
    EXPECT_EQ(panel->cuentas().sinPropietario, 1);
    EXPECT_EQ(panel->cuentas().otroUsuario, 1);
}

TEST(PanelSincronizacionGeneral, ElMenuDelSuperAdministradorLoLlevaCerradoYSeAbreAlTocarlo) {
    PanelAbierto f;
    agregarFilaCola(f.marco.db(), QStringLiteral("q1"), QStringLiteral("empresas.php"), QStringLiteral("admin-1"));
    auto* tablero = new DashboardScreen;
    f.marco.navegador().apilar(tablero);
    procesarEventos(5);
    tablero->abrirMenu();
    procesarEventos(5);
    // The dashboard's drawer embeds the panel collapsed, with its tree hidden. alternar expands it
    // in place and leaves the menu open.
    auto* panel = tablero->menu()->drawer()->findChild<PanelSincronizacionGeneral*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->abierto());
    EXPECT_FALSE(panel->vista()->isVisible());
    panel->alternar();
    procesarEventos(5);
    EXPECT_TRUE(panel->abierto());
    EXPECT_TRUE(panel->vista()->isVisible());
    EXPECT_EQ(titulosGrupos(*panel->modelo()), QStringList{"Empresas"});
    EXPECT_TRUE(tablero->menu()->abierto());
}

}  // namespace
}  // namespace korvan
