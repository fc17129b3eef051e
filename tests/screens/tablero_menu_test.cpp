// The dashboard, the side menu and the root object's shared objects, on a frame over a database in
// a temporary folder.

#include "../certificados/apoyo_certificados.h"

#include "database/app_database.h"
#include "providers/certificado_provider.h"
#include "database/tablas/notificaciones.h"
#include "database/tablas/sync_pendientes.h"
#include "korvan_app.h"
#include "marco_prueba.h"
#include "providers/inventario_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "repositories/usuario_repository.h"
#include "run_sync.h"
#include "screens/agenda/agenda_screen.h"
#include "screens/certificados/certificados_emitidos_screen.h"
#include "screens/certificados/certificados_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/inventario/consumo_mensual_screen.h"
#include "screens/inventario/inventario_screen.h"
#include "screens/inventario/inventarios_tecnicos_screen.h"
#include "screens/inventario/movimientos_inventario_screen.h"
#include "services/auth/session_store.h"
#include "cola/contexto_sincronizacion.h"
#include "sync/sincronizacion_conectividad_service.h"
#include "sync/sync_manager.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "screens/laboratorio/crear_solicitud_ingreso_screen.h"
#include "screens/laboratorio/equipos_en_servicio_screen.h"
#include "screens/laboratorio/trazabilidad_equipos_screen.h"
#include "screens/calibracion/calibraciones_screen.h"
#include "screens/laboratorio/intervencion_laboratorio_screen.h"
#include "screens/laboratorio/seguimiento_ingresos_screen.h"
#include "screens/logistica/logistica_screen.h"
#include "screens/vehiculos/vehiculos_screen.h"
#include "screens/menu/app_drawer.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"
#include "screens/sincronizacion/panel_sincronizacion_general.h"
#include "screens/sincronizacion/panel_sincronizacion_vehiculos.h"

#include <QFile>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace korvan {
namespace {

using pruebas::MarcoPrueba;
using pruebas::procesarEventos;
using pruebas::runSync;

// Reads each card's shown value in card order, so one list comparison checks every card at once;
// index 0 is the first card, 5 the inventory card.
QStringList valores(const DashboardScreen& tablero) {
    QStringList r;
    for (const DashboardCard* t : tablero.tarjetas()) r << t->item().valor;
    return r;
}

// Pushes a new dashboard onto the frame's navigator and runs pending events before returning, so
// the cards already show their counts when the caller first reads them.
DashboardScreen* abrirTablero(MarcoPrueba& marco) {
    auto* tablero = new DashboardScreen;
    marco.navegador().apilar(tablero);
    procesarEventos(5);
    return tablero;
}

// Rows go into the tables before the session opens and the screen is built, so the first counts
// come from what the tables already hold.
TEST(Tablero, CuentaLoQueHayEnLasTablasYSigueSusCambios) {
    MarcoPrueba marco;
    AppDatabase& db = marco.db();
    const FechaHora hoy = FechaHora::ahora();
    // Moving back 86400 seconds gives yesterday's date, so only s2 falls on today and the "today"
    // card (index 1) shows 1.
    const FechaHora ayer = hoy.sumarSegundos(-86400);
    pruebas::agregarServicio(db, QStringLiteral("s1"), QStringLiteral("t-1"), QStringLiteral("En proceso"), ayer, true);
    pruebas::agregarServicio(db, QStringLiteral("s2"), QStringLiteral("t-1"), QStringLiteral("En proceso"), hoy, true, true);
    pruebas::agregarServicio(db, QStringLiteral("s3"), QStringLiteral("t-2"), QStringLiteral("En proceso"), ayer, false, true);
    pruebas::agregarServicio(db, QStringLiteral("s4"), QStringLiteral(" "), QStringLiteral("En proceso"), ayer);
    pruebas::agregarEquipoEnServicio(db, QStringLiteral("e1"));
    pruebas::agregarEquipoEnServicio(db, QStringLiteral("e2"));
    pruebas::agregarParteInventario(db, QStringLiteral("r1"));
    // Seven unread notifications for u-1 plus one already read, so the bell must count 7 and leave
    // out the read one.
    for (int i = 0; i < 7; ++i) pruebas::agregarNotificacion(db, QStringLiteral("n%1").arg(i), QStringLiteral("tecnico"), QStringLiteral("u-1"));
    pruebas::agregarNotificacion(db, QStringLiteral("leida"), QStringLiteral("tecnico"), QStringLiteral("u-1"), true);
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("u-1"), QStringLiteral("Andrés Gómez"),
                                                 QStringLiteral("Técnico de campo")));

    DashboardScreen* tablero = abrirTablero(marco);
    // s2 and s3 are the services marked as needing a certificate, giving 2 on card 4; e1 and e2
    // give 2 on card 2. The inventory card reads its holder's list, which is empty until loaded.
    EXPECT_EQ(valores(*tablero), (QStringList{"2", "1", "2", "2", "2", "0"})) << "el inventario cuenta 0 hasta que se carga";
    // The holder is looked up on the root, so the test loads the same instance the dashboard is
    // watching.
    auto& inventario = marco.raiz().buscar<InventarioProvider>();
    inventario.cargarInventario();
    procesarEventos(5);
    EXPECT_EQ(valores(*tablero), (QStringList{"2", "1", "2", "2", "2", "1"}));
    EXPECT_EQ(tablero->cabecera().nombre, QStringLiteral("Andrés Gómez"));
    EXPECT_EQ(tablero->cabecera().cargo, QStringLiteral("Técnico de campo"));
    EXPECT_EQ(tablero->campana()->noLeidas(), 7);
    EXPECT_TRUE(tablero->campana()->conInsignia());

    // The row is added to the table only; the holder's list still has one part, so the card keeps
    // showing 1.
    pruebas::agregarParteInventario(db, QStringLiteral("r2"));
    procesarEventos(5);
    EXPECT_EQ(tablero->tarjetas()[5]->item().valor, QStringLiteral("1")) << "la lista de su titular, no la tabla";
    // Reloading the holder and marking every notification read are both picked up after the events
    // run: the card moves to 2 and the bell drops to 0 and loses its badge.
    inventario.cargarInventario();
    marco.raiz().buscar<NotificacionProvider>().marcarTodasComoLeidas(marco.raiz().buscar<UserProvider>().usuarioActual());
    procesarEventos(5);
    EXPECT_EQ(tablero->tarjetas()[5]->item().valor, QStringLiteral("2"));
    EXPECT_EQ(tablero->campana()->noLeidas(), 0);
    EXPECT_FALSE(tablero->campana()->conInsignia());

    // After logout the header is cleared, but the cards keep the counts they already had.
    runSync(marco.raiz().buscar<UserProvider>().cerrarSesion());
    procesarEventos();
    EXPECT_TRUE(tablero->cabecera().nombre.isEmpty()) << "sin usuario la cabecera queda vacía y las tarjetas siguen";
    EXPECT_EQ(tablero->tarjetas()[0]->item().valor, QStringLiteral("2"));
}

// The services holder is created and settles before the row is inserted, so its list starts empty
// and only the dashboard's reload can bring the row in.
TEST(Tablero, LosServiciosSalenDelTitularQueSeRecargaTrasElPrimerCuadro) {
    MarcoPrueba marco;
    ServicioTecnicoProvider& servicios = marco.raiz().buscar<ServicioTecnicoProvider>();
    procesarEventos(5);
    // A row the holder has not loaded yet.
    pruebas::agregarServicio(marco.db(), QStringLiteral("s1"), QStringLiteral("t-1"), QStringLiteral("En proceso"),
                             FechaHora::ahora(), true, true);
    ASSERT_TRUE(servicios.servicios().empty());

    DashboardScreen* tablero = abrirTablero(marco);
    // Opening the dashboard reloads the holder: the one service is dated today and needs a
    // certificate, so cards 1 and 4 show 1, and with no equipment or parts cards 2 and 5 show 0.
    EXPECT_EQ(valores(*tablero), (QStringList{"1", "1", "0", "1", "1", "0"}));
    ASSERT_EQ(servicios.servicios().size(), 1u);

    // A change through the holder is drawn as it announces it.
    servicios.actualizarServicio(servicios.servicios().front().copyWith({.estado = QStringLiteral("Finalizado")}));
    // No events are processed after the update, so the card must redraw within the holder's own
    // change signal; a queued update would leave the old "1" here.
    EXPECT_EQ(tablero->tarjetas()[0]->item().valor, QStringLiteral("0"));
}

// Only s1 is marked as needing a certificate, so the card counts 1 even though both services are
// scheduled.
TEST(Tablero, LaTarjetaCertificadosCuentaLosServiciosQueLoRequierenNoLosEmitidos) {
    MarcoPrueba marco;
    pruebas::agregarServicio(marco.db(), QStringLiteral("s1"), QStringLiteral("t-1"), QStringLiteral("Programado"),
                             FechaHora::ahora(), true, true);
    pruebas::agregarServicio(marco.db(), QStringLiteral("s2"), QStringLiteral("t-1"), QStringLiteral("Programado"),
                             FechaHora::ahora(), true, false);
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::directorServicios));
    DashboardScreen* tablero = abrirTablero(marco);
    ASSERT_EQ(tablero->tarjetas()[4]->item().titulo, QStringLiteral("Certificados"));
    EXPECT_EQ(tablero->tarjetas()[4]->item().valor, QStringLiteral("1"));

    // A certificate issued on this device is no service that requires one: the card stays.
    const PlantillaCertificado& p = pruebas::plantilla("phmetro");
    // The certificate is saved against a piece of equipment rather than a service, so the service
    // counts stay the same.
    CertificadoOrigen origen;
    origen.origenTipo = QStringLiteral("equipo");
    origen.origenId = QStringLiteral("eq-1");
    runSync(marco.raiz().buscar<CertificadoProvider>().guardar(pruebas::filasNuevas(p), pruebas::generalCompleto(), std::nullopt,
                                                                 origen, p));
    procesarEventos(5);
    EXPECT_EQ(marco.raiz().buscar<CertificadoProvider>().certificados().size(), 1u);
    // The provider now holds one issued certificate, yet the card still reads 1: it counts
    // services that need a certificate, not certificates that were issued.
    EXPECT_EQ(tablero->tarjetas()[4]->item().valor, QStringLiteral("1"));
}

TEST(Tablero, ElAnchoDeLaVentanaEligeColumnasYTamanoDeTarjetas) {
    // 599 and 600 sit on either side of the width where the layout switches: below it two compact
    // columns, from it three regular ones.
    for (const auto& [ancho, columnas, compacta] : {std::tuple{599, 2, true}, std::tuple{600, 3, false}}) {
        SCOPED_TRACE(ancho);
        // The second constructor argument sets the window size; only the width changes between the
        // two cases, and the height stays at 700.
        MarcoPrueba marco({}, {ancho, 700});
        DashboardScreen* tablero = abrirTablero(marco);
        EXPECT_EQ(tablero->columnas(), columnas);
        EXPECT_EQ(tablero->tarjetas().front()->compacta(), compacta);
        const QRect primera = tablero->tarjetas()[0]->geometry();
        EXPECT_EQ(tablero->tarjetas()[1]->geometry().top(), primera.top()) << "segunda tarjeta en la misma fila";
        // The card at index equal to the column count is the first card of the second row, so it
        // lines up with the first card's left edge.
        EXPECT_EQ(tablero->tarjetas()[columnas]->geometry().left(), primera.left()) << "fila siguiente";
        // Compact cards are close to square (width about 0.95 of the height); regular cards are
        // wider (about 1.25), each within 0.02.
        EXPECT_NEAR(primera.width() / static_cast<double>(primera.height()), compacta ? 0.95 : 1.25, 0.02);
    }
}

// The whole menu, one row per entry in the menu's order: the label and the roles that see it with
// the role defaults (an entry that two roles name differently is one row per label). Every role's
// menu must be exactly its rows, in this order; a new entry adds its row at its place.
TEST(MenuLateral, CadaRolVeSusEntradasEnSuOrden) {
    using R = UserRole;
    const auto todos = [](UserRole) { return true; };
    // The roles are copied into a vector that the returned function captures by value, because the
    // initializer_list's backing array lives only until the call that built it ends.
    const auto solo = [](std::initializer_list<UserRole> roles) {
        const std::vector<UserRole> lista(roles);
        return std::function<bool(UserRole)>(
            [lista](UserRole rol) { return std::find(lista.begin(), lista.end(), rol) != lista.end(); });
    };
    // Matches every role except the one excluded.
    const auto salvo = [](UserRole excluido) { return std::function<bool(UserRole)>([excluido](UserRole rol) { return rol != excluido; }); };
    // Row order is the expected menu order; a role's expected list keeps the rows its predicate
    // accepts, so a row placed wrongly breaks every role that sees it.
    const struct {
        QString etiqueta;
        std::function<bool(UserRole)> ve;
    } menu[] = {
        {"Dashboard", salvo(R::comercial)},
        {"Agenda", solo({R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::supervisorServicios,
                         R::gerencia, R::tecnico})},
        {"Servicios Técnicos", salvo(R::comercial)},
        {"Equipos en Laboratorio", todos},
        {"Crear solicitud de ingreso", todos},
        {"Recibir equipos", solo({R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::ingenieraJunior})},
        {"Intervenir equipo", todos},
        {"Entrega de equipo", todos},
        {"Trazabilidad de equipos", todos},
        {"Informes de Servicio", todos},
        {"Certificados", salvo(R::comercial)},
        {QString::fromUtf8("Logística y entregas"),
         solo({R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia, R::supervisorServicios,
               R::ingenieraJunior, R::logistica})},
        {QString::fromUtf8("Calibración acreditada"), salvo(R::tecnico)},
        {"Hoja de vida de equipos", salvo(R::comercial)},
        {"Inventario", todos},
        {"Inventario General", todos},
        {"Inventario de Técnicos", todos},
        {"Consumo Mensual", todos},
        {"Movimientos de Inventario", todos},
        {"Vehículos", todos},
        {"Dispositivos autorizados", todos},
        {"Permisos por usuario", solo({R::superAdministrador})},
        {"Actualizaciones", solo({R::superAdministrador})},
        {QString::fromUtf8(PanelSincronizacionGeneral::kTitulo), solo({R::superAdministrador})},
        {QString::fromUtf8(PanelSincronizacionVehiculos::kTitulo), salvo(R::superAdministrador)},
        {"Empresas", todos},
        {"Historial de empresas",
         solo({R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia, R::supervisorServicios, R::comercial})},
        {"Usuarios", solo({R::superAdministrador, R::controlInternoCalidad, R::directorServicios, R::gerencia, R::supervisorServicios})},
        {"Indicadores", salvo(R::gerencia)},
        {"Tablero ejecutivo", solo({R::gerencia})},
        {"—", todos},
        {"Mi Perfil", todos},
        {"Cerrar sesión", todos},
    };
    // Each role gets a fresh frame and dashboard, so no menu built for an earlier role can carry
    // over.
    for (const UserRole rol : todosLosRoles()) {
        SCOPED_TRACE(nombreRol(rol).toStdString());
        QStringList esperadas;
        for (const auto& entrada : menu) {
            if (entrada.ve(rol)) esperadas << entrada.etiqueta;
        }
        MarcoPrueba marco;
        marco.iniciarSesion(pruebas::usuarioDePrueba(rol));
        DashboardScreen* tablero = abrirTablero(marco);
        tablero->abrirMenu();
        EXPECT_TRUE(tablero->menu()->abierto());
        EXPECT_EQ(tablero->menu()->drawer()->entradas(), esperadas);
    }
    // With no session open, opening the menu must list no entries at all, not even the ones every
    // role sees.
    MarcoPrueba sinUsuario;
    DashboardScreen* tablero = abrirTablero(sinUsuario);
    tablero->abrirMenu();
    EXPECT_TRUE(tablero->menu()->drawer()->entradas().isEmpty()) << "sin usuario el menú queda vacío";
}

// One dashboard is kept for every role, and each new login rebuilds its menu; in every case the
// group must start collapsed.
TEST(MenuLateral, ElGrupoInventarioEmpiezaCerradoYSuEntradaAbreLaLista) {
    MarcoPrueba marco;
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico));
    DashboardScreen* tablero = abrirTablero(marco);
    for (const UserRole rol : todosLosRoles()) {
        SCOPED_TRACE(nombreRol(rol).toStdString());
        marco.iniciarSesion(pruebas::usuarioDePrueba(rol));
        tablero->abrirMenu();
        AppDrawer* drawer = tablero->menu()->drawer();
        ASSERT_NE(drawer->entrada(QStringLiteral("Inventario")), nullptr);
        EntradaMenu* tecnicos = drawer->entrada(QStringLiteral("Inventario de Técnicos"));
        ASSERT_NE(tecnicos, nullptr);
        // isVisibleTo checks against the drawer, not the screen, so the group child reads hidden
        // only when the group itself is collapsed, whether or not the drawer is on screen.
        EXPECT_FALSE(tecnicos->isVisibleTo(drawer)) << "closed at first";
        // Closing the menu before the next login lets each pass reopen it from scratch.
        tablero->menu()->cerrar();
    }
    // The last role's session from the loop is still open here; clicking the group header expands
    // it.
    tablero->abrirMenu();
    AppDrawer* drawer = tablero->menu()->drawer();
    QTest::mouseClick(drawer->entrada(QStringLiteral("Inventario")), Qt::LeftButton);
    EntradaMenu* tecnicos = drawer->entrada(QStringLiteral("Inventario de Técnicos"));
    EXPECT_TRUE(tecnicos->isVisibleTo(drawer));
    // Picking a child entry both closes the menu and pushes the technicians' inventory list.
    QTest::mouseClick(tecnicos, Qt::LeftButton);
    procesarEventos();
    EXPECT_FALSE(tablero->menu()->abierto());
    EXPECT_NE(marco.actual<InventariosTecnicosScreen>(), nullptr);
}

// A commercial user still reaches both inventory report screens.
TEST(MenuLateral, LasEntradasDeReportesDeInventarioAbrenSusPantallas) {
    MarcoPrueba marco;
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::comercial));
    DashboardScreen* tablero = abrirTablero(marco);
    // A failed ASSERT inside the lambda only returns from the lambda, so the caller's screen check
    // still runs and reports its own failure.
    const auto abrir = [&](const QString& etiqueta) {
        tablero->abrirMenu();
        AppDrawer* drawer = tablero->menu()->drawer();
        EntradaMenu* entrada = drawer->entrada(etiqueta);
        ASSERT_NE(entrada, nullptr);
        // The header is clicked only when the entry is hidden, so a group that is already expanded
        // is not clicked again.
        if (!entrada->isVisibleTo(drawer)) QTest::mouseClick(drawer->entrada(QStringLiteral("Inventario")), Qt::LeftButton);
        EXPECT_TRUE(entrada->isVisibleTo(drawer));
        QTest::mouseClick(entrada, Qt::LeftButton);
        procesarEventos();
    };
    abrir(QStringLiteral("Consumo Mensual"));
    EXPECT_NE(marco.actual<ConsumoMensualScreen>(), nullptr);
    // Going back returns to the dashboard before the second entry is tried.
    marco.navegador().retroceder();
    procesarEventos();
    abrir(QStringLiteral("Movimientos de Inventario"));
    EXPECT_NE(marco.actual<MovimientosInventarioScreen>(), nullptr);
}

// The drawer header takes its text from labels found by object name, and the whole menu is rebuilt
// when the user changes.
TEST(MenuLateral, MuestraNombreYCargoVisiblesYSeRehaceAlCambiarElUsuario) {
    MarcoPrueba marco;
    UserModel ingeniera = pruebas::usuarioDePrueba(UserRole::ingenieraJunior, QStringLiteral("u-5"),
                                                   QStringLiteral("Paula Ríos"), QStringLiteral("Ingeniera Junior"));
    ingeniera.usuario = QStringLiteral(" Ingeniera.Junior ");
    marco.iniciarSesion(ingeniera);
    DashboardScreen* tablero = abrirTablero(marco);
    tablero->abrirMenu();
    AppDrawer* drawer = tablero->menu()->drawer();
    // A missing label gives an empty string, so the comparison fails instead of dereferencing
    // null.
    const auto texto = [&](const char* nombre) {
        const auto* etiqueta = drawer->findChild<QLabel*>(QString::fromLatin1(nombre));
        return etiqueta ? etiqueta->text() : QString();
    };
    EXPECT_EQ(texto("nombreMenu"), QStringLiteral("Nilo Baraza"));
    EXPECT_EQ(texto("cargoMenu"), QStringLiteral("Técnico"));

    // The drawer pointer is kept from before logout; its entries empty out, showing that the same
    // drawer is rebuilt rather than replaced.
    runSync(marco.raiz().buscar<UserProvider>().cerrarSesion());
    procesarEventos();
    EXPECT_TRUE(drawer->entradas().isEmpty()) << "sin usuario el menú queda vacío";
}

// The "Dashboard" entry does not go back to the current dashboard; it pushes a second one on top.
TEST(MenuLateral, DashboardAbreOtroTableroEncimaYCierraElMenu) {
    MarcoPrueba marco;
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico));
    DashboardScreen* tablero = abrirTablero(marco);
    const int paginas = marco.navegador().count();
    tablero->abrirMenu();
    QTest::mouseClick(tablero->menu()->drawer()->entrada(QStringLiteral("Dashboard")), Qt::LeftButton);
    procesarEventos();
    EXPECT_FALSE(tablero->menu()->abierto());
    EXPECT_EQ(marco.navegador().count(), paginas + 1);
    EXPECT_NE(marco.actual<DashboardScreen>(), nullptr);
    // The top screen is a dashboard, but not the one that opened the menu.
    EXPECT_NE(marco.actual<DashboardScreen>(), tablero);
}

TEST(MenuLateral, LaTarjetaInventarioYLaEntradaInventarioGeneralAbrenElInventario) {
    MarcoPrueba marco;
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico));
    DashboardScreen* tablero = abrirTablero(marco);
    // Card 5 is the inventory card; its title is checked first so a reordering fails here and not
    // on the screen check.
    DashboardCard* inventario = tablero->tarjetas()[5];
    ASSERT_EQ(inventario->item().titulo, QStringLiteral("Inventario"));
    QTest::mouseClick(inventario, Qt::LeftButton);
    procesarEventos();
    ASSERT_NE(marco.actual<InventarioScreen>(), nullptr);
    marco.navegador().retroceder();
    procesarEventos();

    tablero->abrirMenu();
    AppDrawer* drawer = tablero->menu()->drawer();
    // "Inventario General" sits inside the collapsed group, so the header is clicked first to make
    // it clickable.
    QTest::mouseClick(drawer->entrada(QStringLiteral("Inventario")), Qt::LeftButton);
    QTest::mouseClick(drawer->entrada(QStringLiteral("Inventario General")), Qt::LeftButton);
    procesarEventos();
    EXPECT_FALSE(tablero->menu()->abierto());
    EXPECT_NE(marco.actual<InventarioScreen>(), nullptr);
}

// The card and the menu entry named "Certificados" lead to different screens: the card goes to the
// certificates screen, the entry to the list of issued ones.
TEST(MenuLateral, LaTarjetaCertificadosAbreElMenuYLaEntradaElRegistro) {
    MarcoPrueba marco;
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico));
    DashboardScreen* tablero = abrirTablero(marco);
    DashboardCard* certificados = tablero->tarjetas()[4];
    ASSERT_EQ(certificados->item().titulo, QStringLiteral("Certificados"));
    QTest::mouseClick(certificados, Qt::LeftButton);
    procesarEventos();
    ASSERT_NE(marco.actual<CertificadosScreen>(), nullptr);
    marco.navegador().retroceder();
    procesarEventos();

    tablero->abrirMenu();
    QTest::mouseClick(tablero->menu()->drawer()->entrada(QStringLiteral("Certificados")), Qt::LeftButton);
    procesarEventos();
    EXPECT_FALSE(tablero->menu()->abierto());
    EXPECT_NE(marco.actual<CertificadosEmitidosScreen>(), nullptr);
}

TEST(MenuLateral, ElGrupoDeLaboratorioAbreLaSolicitudDeIngreso) {
    MarcoPrueba marco;
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::comercial));
    DashboardScreen* tablero = abrirTablero(marco);
    tablero->abrirMenu();
    AppDrawer* drawer = tablero->menu()->drawer();
    EntradaMenu* crear = drawer->entrada(QStringLiteral("Crear solicitud de ingreso"));
    ASSERT_NE(crear, nullptr);
    // The laboratory group starts collapsed just like the inventory group; "Equipos en
    // Laboratorio" is its header.
    EXPECT_FALSE(crear->isVisibleTo(drawer)) << "el grupo empieza cerrado";
    QTest::mouseClick(drawer->entrada(QStringLiteral("Equipos en Laboratorio")), Qt::LeftButton);
    EXPECT_TRUE(crear->isVisibleTo(drawer));
    // The page count is read after the group is expanded, because expanding must not push
    // anything.
    const int paginas = marco.navegador().count();
    QTest::mouseClick(crear, Qt::LeftButton);
    procesarEventos();
    EXPECT_FALSE(tablero->menu()->abierto());
    EXPECT_EQ(marco.navegador().count(), paginas + 1);
    EXPECT_NE(marco.actual<CrearSolicitudIngresoScreen>(), nullptr);
}

// The super administrator sees all of these entries; each case pushes exactly one page and then
// returns to the same dashboard.
TEST(MenuLateral, CadaEntradaAbreSuPantalla) {
    MarcoPrueba marco;
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::superAdministrador));
    DashboardScreen* tablero = abrirTablero(marco);
    // enLaboratorio marks entries inside the laboratory group, which must be expanded before they
    // can be clicked; pantalla only names the expected screen in the failure message.
    const struct {
        const char* entrada;
        bool enLaboratorio;
        std::function<bool(MarcoPrueba&)> abierta;
        const char* pantalla;
    } casos[] = {
        {"Recibir equipos", true, [](MarcoPrueba& m) { return m.actual<SeguimientoIngresosScreen>() != nullptr; }, "SeguimientoIngresosScreen"},
        {"Intervenir equipo", true, [](MarcoPrueba& m) { return m.actual<IntervencionLaboratorioScreen>() != nullptr; },
         "IntervencionLaboratorioScreen"},
        {"Entrega de equipo", true, [](MarcoPrueba& m) { return m.actual<LogisticaScreen>() != nullptr; }, "LogisticaScreen"},
        {"Logística y entregas", false, [](MarcoPrueba& m) { return m.actual<LogisticaScreen>() != nullptr; }, "LogisticaScreen"},
        {"Calibración acreditada", false, [](MarcoPrueba& m) { return m.actual<CalibracionesScreen>() != nullptr; }, "CalibracionesScreen"},
        {"Vehículos", false, [](MarcoPrueba& m) { return m.actual<VehiculosScreen>() != nullptr; }, "VehiculosScreen"},
    };
    // Two entries, "Entrega de equipo" and "Logística y entregas", open the same logistics screen,
    // from inside and from outside the group.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.entrada);
        tablero->abrirMenu();
        AppDrawer* drawer = tablero->menu()->drawer();
        if (caso.enLaboratorio) QTest::mouseClick(drawer->entrada(QStringLiteral("Equipos en Laboratorio")), Qt::LeftButton);
        EntradaMenu* entrada = drawer->entrada(QString::fromUtf8(caso.entrada));
        ASSERT_NE(entrada, nullptr);
        ASSERT_TRUE(entrada->isVisibleTo(drawer));
        const int paginas = marco.navegador().count();
        QTest::mouseClick(entrada, Qt::LeftButton);
        procesarEventos();
        EXPECT_FALSE(tablero->menu()->abierto());
        EXPECT_EQ(marco.navegador().count(), paginas + 1);
        EXPECT_TRUE(caso.abierta(marco)) << "se esperaba " << caso.pantalla;
        marco.navegador().retroceder();
        procesarEventos();
        // Every case reuses this dashboard, so the loop stops if going back lands anywhere else.
        ASSERT_EQ(marco.actual<DashboardScreen>(), tablero);
    }
}

// Card 2 opens the equipment-in-service list; traceability is reached through the laboratory
// group.
TEST(MenuLateral, LaTarjetaEquiposEnServicioYLaEntradaTrazabilidadAbrenSusListas) {
    MarcoPrueba marco;
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico));
    DashboardScreen* tablero = abrirTablero(marco);
    DashboardCard* equipos = tablero->tarjetas()[2];
    ASSERT_EQ(equipos->item().titulo, QStringLiteral("Equipos en Servicio"));
    QTest::mouseClick(equipos, Qt::LeftButton);
    procesarEventos();
    ASSERT_NE(marco.actual<EquiposEnServicioScreen>(), nullptr);
    marco.navegador().retroceder();
    procesarEventos();

    tablero->abrirMenu();
    AppDrawer* drawer = tablero->menu()->drawer();
    QTest::mouseClick(drawer->entrada(QStringLiteral("Equipos en Laboratorio")), Qt::LeftButton);
    QTest::mouseClick(drawer->entrada(QStringLiteral("Trazabilidad de equipos")), Qt::LeftButton);
    procesarEventos();
    EXPECT_FALSE(tablero->menu()->abierto());
    EXPECT_NE(marco.actual<TrazabilidadEquiposScreen>(), nullptr);
}

// Card 1, the day's services, opens the agenda just as the menu entry does.
TEST(MenuLateral, LaTarjetaServiciosHoyYLaEntradaAgendaAbrenLaAgenda) {
    MarcoPrueba marco;
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::gerencia));
    DashboardScreen* tablero = abrirTablero(marco);
    DashboardCard* hoy = tablero->tarjetas()[1];
    ASSERT_EQ(hoy->item().titulo, QStringLiteral("Servicios hoy"));
    QTest::mouseClick(hoy, Qt::LeftButton);
    procesarEventos();
    auto* agenda = marco.actual<AgendaScreen>();
    ASSERT_NE(agenda, nullptr);
    // For the management role the agenda's add button is hidden, so it can view the agenda but not
    // schedule.
    EXPECT_EQ(agenda->botonAgregar()->isHidden(), true) << "gerencia ve la agenda sin agendar";
    marco.navegador().retroceder();
    procesarEventos();

    tablero->abrirMenu();
    QTest::mouseClick(tablero->menu()->drawer()->entrada(QStringLiteral("Agenda")), Qt::LeftButton);
    procesarEventos();
    EXPECT_FALSE(tablero->menu()->abierto());
    EXPECT_NE(marco.actual<AgendaScreen>(), nullptr);
}

// The panel lists only pending rows bound for vehicles and shows their state.
TEST(MenuLateral, ElPanelDeVehiculosSigueLaColaDeVehiculos) {
    MarcoPrueba marco;
    int pasadas = 0;
    // The hook is swapped for a counter, so the retry button can be checked without a real sync
    // pass.
    marco.raiz().enlacesSincronizacion().sincronizarPendientes = [&pasadas] { ++pasadas; };
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico));
    DashboardScreen* tablero = abrirTablero(marco);
    tablero->abrirMenu();
    procesarEventos(5);
    // The panel is searched for among the menu's children; if it is missing, the test stops here
    // instead of dereferencing null.
    auto* panel = tablero->menu()->findChild<PanelSincronizacionVehiculos*>();
    ASSERT_NE(panel, nullptr);
    // With the queue empty the expanded panel shows its "all synced" state, and the retry button
    // stays hidden.
    panel->alternar();
    EXPECT_EQ(panel->colorEstado(), QColor(0x4CAF50));
    EXPECT_EQ(panel->subtitulo(), QStringLiteral("Todo sincronizado"));
    EXPECT_EQ(panel->aviso(), QStringLiteral("No hay cambios pendientes."));
    EXPECT_TRUE(panel->reintentar()->isHidden());

    // q2 has 2 attempts and an error message; q3 is also added as a vehicle row but is moved to
    // another endpoint below.
    pruebas::agregarPendienteVehiculo(marco.db(), QStringLiteral("q1"), QStringLiteral("veh-1"), QStringLiteral("ACTUALIZAR"));
    pruebas::agregarPendienteVehiculo(marco.db(), QStringLiteral("q2"), QStringLiteral("veh-2"), QStringLiteral("CREAR"), 2,
                                      QStringLiteral("HTTP 500"));
    pruebas::agregarPendienteVehiculo(marco.db(), QStringLiteral("q3"), QStringLiteral("emp-1"), QStringLiteral("CREAR"));
    // The change is written straight to the table, and the table is passed along with the
    // statement; the panel then shows it after the events run.
    marco.db().ejecutarCambio(QStringLiteral("UPDATE sync_pendientes SET endpoint = 'empresas.php' WHERE id = 'q3'"), {},
                              {&marco.db().syncPendientes()});
    procesarEventos(5);
    // q3 now points at the companies endpoint, so only q1 and q2 count as vehicle rows.
    EXPECT_EQ(panel->filas().size(), 2u);
    EXPECT_EQ(panel->colorEstado(), QColor(0xF44336));
    // Two pending, and only q2 carries an error, which also turns the state color to the error
    // one.
    EXPECT_EQ(panel->subtitulo(), QStringLiteral("2 pendiente(s) · 1 con error"));
    EXPECT_TRUE(panel->aviso().isEmpty());
    QAbstractItemModel* modelo = panel->vista()->model();
    ASSERT_EQ(modelo->rowCount(), 2);
    // Column 0 joins the type, the operation and the record id; column 1 shows the error if there
    // is one, or else the waiting text; column 2 shows the attempts with an "x", and stays empty
    // for q1.
    EXPECT_EQ(modelo->index(0, 0).data().toString(), QStringLiteral("Vehiculo · ACTUALIZAR · veh-1"));
    EXPECT_EQ(modelo->index(0, 1).data().toString(), QStringLiteral("Pendiente de enviar a la API"));
    EXPECT_EQ(modelo->index(0, 2).data().toString(), QString());
    EXPECT_EQ(modelo->index(1, 1).data().toString(), QStringLiteral("HTTP 500"));
    EXPECT_EQ(modelo->index(1, 2).data().toString(), QStringLiteral("2x"));

    ASSERT_FALSE(panel->reintentar()->isHidden());
    // The click calls the swapped hook exactly once.
    QTest::mouseClick(panel->reintentar(), Qt::LeftButton);
    EXPECT_EQ(pasadas, 1);
}

// An exception thrown by a card's action must be caught in the click handling, logged, and shown
// in a dialog.
TEST(Tablero, UnToqueQueFallaSeRegistraYSeMuestraSinEscaparDelSlot) {
    QStringList lineas;
    // Diagnostic lines go into this list for the rest of the test, so the log line can be checked.
    diagnostico::establecerSalida([&lineas](const QString& l) { lineas.append(l); });
    // The frame's factory shows a single card whose action throws, so the click goes straight to
    // the failing path.
    MarcoPrueba marco([] {
        return new DashboardCard({QStringLiteral("Inventario"), QStringLiteral("3"), {}, QColor(0x009688),
                                  [] { throw Fallo(QStringLiteral("No se encontró la pantalla del inventario.")); }});
    });
    QTest::mouseClick(marco.actual<DashboardCard>(), Qt::LeftButton);
    procesarEventos(5);
    DialogoMensaje* dialogo = DialogoMensaje::abierto(&marco.ventana());
    ASSERT_NE(dialogo, nullptr);
    EXPECT_EQ(dialogo->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto(),
              QStringLiteral("No se encontró la pantalla del inventario."));
    // The logged line adds the dashboard prefix and "Exception:" in front of the message; on
    // failure every captured line is printed.
    EXPECT_TRUE(lineas.contains(QStringLiteral("DASHBOARD: Exception: No se encontró la pantalla del inventario.")))
        << lineas.join(u'\n').toStdString();
    // Undoes establecerSalida, so later output no longer goes to this test's list.
    diagnostico::restablecer();
}

// The root builds each shared object on its first lookup and returns that same instance on every
// later one.
TEST(RaizAplicacion, CadaObjetoSeCreaUnaVezEnSuPrimeraBusqueda) {
    MarcoPrueba marco;
    KorvanApp& raiz = marco.raiz();
    UserModel guardado = pruebas::usuarioDePrueba(UserRole::gerencia, QStringLiteral("gerencia-001"), QStringLiteral("Marta Silva"));
    // The user is saved before the provider exists, so the provider's first load has to find it.
    raiz.buscar<UsuarioRepository>().guardarUsuario(guardado);

    EXPECT_FALSE(raiz.creado<UserProvider>());
    UserProvider& usuarios = raiz.buscar<UserProvider>();
    ASSERT_EQ(usuarios.usuarios().size(), 1u) << "la primera búsqueda carga el directorio de la base local";
    EXPECT_EQ(usuarios.usuarios().front().nombre, QStringLiteral("Marta Silva"));
    // A second user saved after the first lookup does not appear: the provider loads only once.
    raiz.buscar<UsuarioRepository>().guardarUsuario(
        pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("tecnico-009"), QStringLiteral("Otro")));
    EXPECT_EQ(&raiz.buscar<UserProvider>(), &usuarios);
    EXPECT_EQ(usuarios.usuarios().size(), 1u) << "una segunda búsqueda no vuelve a cargar";
    EXPECT_EQ(&raiz.buscar<SessionStore>(), &raiz.sessionStore());
    // A type the root does not provide throws logic_error instead of returning something.
    EXPECT_THROW(raiz.buscar<QTemporaryDir>(), std::logic_error);
}

// Unlike the lazily built objects, the sync engine and the connectivity service already exist once
// the frame is built.
TEST(RaizAplicacion, ElMotorDeEnvioYLaConectividadSeCreanConElMarcoYSusEnlacesLosMueven) {
    MarcoPrueba marco;
    KorvanApp& raiz = marco.raiz();
    EXPECT_TRUE(raiz.creado<SyncManager>());
    EXPECT_TRUE(raiz.creado<SincronizacionConectividadService>());
    EXPECT_TRUE(raiz.contextoSincronizacion().suspenderSincronizacion);  // the engine's hook
    int pasadas = 0;
    // Counts only state changes that report a pass in progress, so each sync pass adds 1.
    QObject::connect(&raiz.buscar<SyncManager>().estado(), &EstadoSincronizacionObservable::cambiado,
                     [&pasadas](const EstadoSincronizacion& e) { pasadas += e.sincronizando ? 1 : 0; });

    // The pending-sync hook starts one pass of the engine.
    raiz.enlacesSincronizacion().sincronizarPendientes();
    procesarEventos();
    EXPECT_EQ(pasadas, 1);
    // alEncolar stays unset until connectivity starts, so queuing work does not set off a pass
    // before then.
    EXPECT_FALSE(raiz.contextoSincronizacion().alEncolar);
    // Starting connectivity runs one pass at once and sets alEncolar.
    runSync(raiz.enlacesSincronizacion().iniciarConectividad());
    EXPECT_EQ(pasadas, 2);  // the first pass of the start
    EXPECT_TRUE(raiz.contextoSincronizacion().alEncolar);
}

// The startup confirmation is written only after the dashboard has stayed open through the whole
// wait.
TEST(Tablero, SalirAntesDeLaEsperaOmiteLaConfirmacionDeArranque) {
    QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath(QStringLiteral("confirmacion.txt"));
    // The confirmation file path and the token come from the environment, so they are set before
    // the frame exists.
    qputenv("KORVAN_UPDATE_CONFIRM_FILE", archivo.toUtf8());
    qputenv("KORVAN_UPDATE_TOKEN", "token-actualizacion-1234");
    {
        // The wait is cut to 300 ms so the test can outlast it in 600 ms.
        MarcoPrueba marco({}, {1280, 720}, {}, {.confirmacionArranque = std::chrono::milliseconds(300)});
        abrirTablero(marco);
        // Leaving the dashboard right away, before the wait ends, cancels the confirmation: no
        // file exists after twice the wait.
        marco.navegador().retroceder();
        QTest::qWait(600);
        EXPECT_FALSE(QFile::exists(archivo));

        // A dashboard that stays open writes the file; up to 10 s is allowed.
        abrirTablero(marco);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(archivo); }, 10000));
    }
    // The variables are removed only after the frame's scope has closed, so the frame never sees
    // them missing.
    qunsetenv("KORVAN_UPDATE_CONFIRM_FILE");
    qunsetenv("KORVAN_UPDATE_TOKEN");
}

}  // namespace
}  // namespace korvan
