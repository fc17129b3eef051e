// The technicians' balance screens in the application frame, against the API stand-in: whom the
// list shows to each role, one reload at a time, one person's balances (rows, tiles, buttons, the
// person of the screen and a refused load), the assignment dialog, the damaged parts pending
// reception, and both writes reaching the server after one pass.

#include "base_pantallas_inventario.h"
#include "teclado.h"

#include "database/app_database.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "database/tablas/repuestos_dados_de_baja.h"
#include "korvan_app.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/user_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/inventario/contexto_inventario_tecnico.h"
#include "screens/inventario/dialogos_inventario_tecnico.h"
#include "screens/inventario/inventario_repuestos_tecnico_screen.h"
#include "screens/inventario/inventarios_tecnicos_screen.h"
#include "sync/sync_manager.h"
#include "utils/diagnostico.h"
#include "utils/formato.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Fixture for the technicians' balance screens. It seeds the local database with parts, balances,
// damaged-part records and a directory of users, opens the screens in the test frame, and reads
// back rows, dialog fields and stored values. The constructor hands the base fixture the balances
// endpoint path, which is the path whose requests the list test counts.
class PantallasSaldos : public BasePantallasInventario {
protected:
    PantallasSaldos() : BasePantallasInventario("/inventarios_tecnicos.php") {}

    // The user provider held by the application root. The directory is reloaded through it, and
    // one test signs out through it.
    UserProvider& usuarios() { return raiz().buscar<UserProvider>(); }
    // Signs a test user of the given role into the frame. A later call replaces that user, and
    // screens already open follow the change, so tests switch roles without reopening. The default
    // id "u-1" is not in the directory.
    void sesion(UserRole rol, const QString& id = QStringLiteral("u-1")) { marco->iniciarSesion(usuarioDePrueba(rol, id)); }

    // The directory: technicians (one inactive), an engineer, a director, a supervisor, management
    // and a salesman.
    void directorio() {
        // Writes straight into the test database that the screens also read.
        UsuarioRepository repositorio(db());
        // One entry per person: id, display name, role and whether the account is active. t-2 is
        // the only inactive entry, so no list is expected to show it.
        const struct {
            const char *id, *nombre;
            UserRole rol;
            bool activo;
        } personas[] = {{"t-1", "Tomás Ruiz", UserRole::tecnico, true},
                        {"t-2", "Ana Gil", UserRole::tecnico, false},
                        {"i-1", "Paula Ríos", UserRole::ingenieraJunior, true},
                        {"d-1", "Diego Mora", UserRole::directorServicios, true},
                        {"s-1", "Sara León", UserRole::supervisorServicios, true},
                        {"g-1", "Gloria Paz", UserRole::gerencia, true},
                        {"c-1", "Carlos Vela", UserRole::comercial, true}};
        // Each test user is built from role, id and name, and its active flag is overwritten
        // before saving.
        for (const auto& p : personas) {
            UserModel u = usuarioDePrueba(p.rol, QString::fromUtf8(p.id), QString::fromUtf8(p.nombre));
            u.activo = p.activo;
            repositorio.guardarOActualizarUsuario(u);
        }
        // The provider reloads from the local base only after every row is saved, so lists built
        // later see all seven people.
        usuarios().cargarUsuariosDesdeBaseLocal();
    }
    // Adds a general-inventory part whose code is "C-" plus the id and whose category is always
    // "Pesaje"; parte("p1", "Filtro", 10, 2) later shows as "C-p1|Filtro|-|Pesaje|...". The
    // minimum defaults to 0, so with no minimum any positive balance reads "Disponible".
    void parte(const char* id, const char* nombre, double stock, double minimo = 0) {
        agregarParteInventario(db(), {.id = QString::fromUtf8(id),
                                      .codigo = QStringLiteral("C-") + QString::fromUtf8(id),
                                      .nombre = QString::fromUtf8(nombre),
                                      .categoria = QStringLiteral("Pesaje"),
                                      .stock = stock,
                                      .minimo = minimo});
    }
    // Assigns `cantidad` of a part to a technician. The row id is technician, underscore, part
    // (for example "t-1_p1"), which is the key valor reads later. The part id need not exist in
    // the inventory, as with "retirado". The fixed assignment time fills the last column of each
    // row.
    void saldo(const char* tecnico, const char* parte, double cantidad) {
        db().insertar(db().inventariosTecnicos(),
                      InventariosTecnicosCompanion::insert({.id = QString::fromUtf8(tecnico) + u'_' + QString::fromUtf8(parte),
                                                            .inventarioId = QString::fromUtf8(parte),
                                                            .tecnicoId = QString::fromUtf8(tecnico),
                                                            .cantidad = cantidad,
                                                            .fechaAsignacion = FechaHora::local(2025, 3, 7, 10, 0)}));
    }
    // Records a damaged part written off by a technician on service "srv-1" with unit "und". `dia`
    // is the day of the month, so records can be ordered by date (b3 day 2, b1 day 3, b2 day 4).
    // No state is given, and the rows read "PENDIENTE" until received.
    void baja(const char* id, const char* tecnico, const char* parte, const char* nombre, double cantidad, int dia) {
        db().insertar(db().repuestosDadosDeBaja(),
                      RepuestosDadosDeBajaCompanion::insert({.id = QString::fromUtf8(id),
                                                             .servicioId = QStringLiteral("srv-1"),
                                                             .tecnicoId = QString::fromUtf8(tecnico),
                                                             .inventarioId = QString::fromUtf8(parte),
                                                             .codigo = QStringLiteral("C-") + QString::fromUtf8(parte),
                                                             .nombre = QString::fromUtf8(nombre),
                                                             .unidad = QStringLiteral("und"),
                                                             .cantidad = cantidad,
                                                             .motivo = QStringLiteral("Golpe en transporte"),
                                                             .fecha = FechaHora::local(2025, 3, dia, 9, 0)}));
    }

    // Pushes a new list screen and processes one round of events. It does not wait for the opening
    // reload, so callers wait on ocupada() before counting requests.
    InventariosTecnicosScreen* abrirLista() {
        auto* s = new InventariosTecnicosScreen(ContextoInventarioTecnico::de(raiz()));
        marco->navegador().apilar(s);
        procesarEventos();
        return s;
    }
    // The balance screen of `id`, once its opening's load has ended.
    InventarioRepuestosTecnicoScreen* abrirPersona(const QString& id, const QString& nombre = QStringLiteral("Tomás Ruiz"),
                                                   const QString& cargo = QStringLiteral("Técnico de campo")) {
        // The name and job title passed here are what the header shows, whatever the directory
        // holds.
        auto* s = new InventarioRepuestosTecnicoScreen(ContextoInventarioTecnico::de(raiz()), id, nombre, cargo);
        marco->navegador().apilar(s);
        procesarEventos();
        // This is EXPECT rather than ASSERT: a load that never ends within ten seconds is
        // reported, yet the screen is still returned for the checks that follow. The second round
        // of events lets the view take the loaded rows.
        EXPECT_TRUE(QTest::qWaitFor([s] { return !s->cargando(); }, 10000));
        procesarEventos();
        return s;
    }
    // Ids of the list's rows in model order, for example {"t-1", "i-1", "d-1", "s-1"} for a
    // supervisor.
    static QStringList personas(InventariosTecnicosScreen* s) {
        QStringList r;
        const auto& m = s->lista()->modelo();
        for (int f = 0; f < m.rowCount(); ++f) r << m.fila(f).id;
        return r;
    }
    // Every row of the table as its cells joined with "|".
    static QStringList filas(InventarioRepuestosTecnicoScreen* s) {
        // Cells come from the model's display data, so the table reads as the user sees it:
        // rounded quantities, status words and formatted times.
        QStringList r;
        const auto& m = s->lista()->modelo();
        for (int f = 0; f < m.rowCount(); ++f) {
            QStringList celdas;
            for (int c = 0; c < m.columnCount(); ++c) celdas << m.index(f, c).data().toString();
            r << celdas.join(u'|');
        }
        return r;
    }
    // "Asignar", then the write one turn later.
    void asignar(AgregarRepuestoTecnicoDialog* d) {
        // Six rounds of events give the deferred write, the reload after it and the result message
        // time to run. The busy-state check in AsignarUnRepuesto clicks the button directly
        // instead, so it can see the dialog before the write runs.
        d->boton(AgregarRepuestoTecnicoDialog::kAsignar)->click();
        procesarEventos(6);
    }
    // Reads one column of the row with that id as text, for example "2.5" for a stock, or "1.0"
    // once a subtraction has stored a real.
    QString valor(const char* tabla, const char* columna, const QString& id) {
        return valorEn(QString::fromUtf8(tabla), QString::fromUtf8(columna), id);
    }
};

// Opens the list as each role in turn and checks who is listed, whether the empty view shows, and
// how many balance downloads the opening made. It then checks how the page reacts to a change of
// user and to a tap on one person.
TEST_F(PantallasSaldos, LaListaMuestraLasPersonasQueCadaRolPuedeVer) {
    directorio();
    struct Caso {
        UserRole rol;
        const char* id;
        QStringList personas;  // none listed: the empty text
        bool permitido;
        int descargas;  // requests of the balances at the opening
    };
    // A technician or junior engineer sees only themselves, so "t-9", absent from the directory,
    // gets the empty view yet still downloads once. Supervisor and management see t-1, i-1, d-1
    // and s-1; inactive t-2, g-1 and c-1 are left out. Commercial is refused and downloads
    // nothing.
    const Caso casos[] = {
        {UserRole::tecnico, "t-1", {"t-1"}, true, 1},
        {UserRole::tecnico, "t-9", {}, true, 1},
        {UserRole::ingenieraJunior, "i-1", {"i-1"}, true, 1},
        {UserRole::supervisorServicios, "s-1", {"t-1", "i-1", "d-1", "s-1"}, true, 1},
        {UserRole::gerencia, "g-1", {"t-1", "i-1", "d-1", "s-1"}, true, 1},
        {UserRole::comercial, "c-1", {}, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(nombreRol(c.rol).toStdString() + " " + c.id);
        // Clearing the request log per case makes the count cover this opening only.
        api.olvidarPeticiones();
        sesion(c.rol, QString::fromUtf8(c.id));
        InventariosTecnicosScreen* s = abrirLista();
        // The request count is taken only after the opening reload ends.
        ASSERT_TRUE(QTest::qWaitFor([s] { return !s->ocupada(); }, 10000)) << "the opening's reload ends";
        procesarEventos();
        EXPECT_EQ(api.peticionesA("/inventarios_tecnicos.php").size(), static_cast<std::size_t>(c.descargas));
        if (!c.permitido) {
            // A refused role gets neither a list nor a refresh action, only the page notice.
            EXPECT_EQ(s->lista(), nullptr);
            EXPECT_EQ(s->accionActualizar(), nullptr);
            EXPECT_EQ(s->findChild<TextoAjustado*>(QStringLiteral("avisoPagina"))->texto(), InventariosTecnicosScreen::kSinPermiso);
        } else {
            ASSERT_NE(s->lista(), nullptr);
            EXPECT_EQ(s->findChild<BarraTitulo*>()->titulo(), QStringLiteral("Inventarios de técnicos"));
            EXPECT_EQ(personas(s), c.personas);
            // Exactly one of the list and the empty view is visible, decided by whether anyone is
            // listed.
            EXPECT_EQ(s->lista()->isVisibleTo(s), !c.personas.isEmpty());
            EXPECT_EQ(s->sinPersonas()->isVisibleTo(s), c.personas.isEmpty());
            EXPECT_EQ(s->sinPersonas()->findChild<QLabel*>(QStringLiteral("tituloVacio"))->text(), InventariosTecnicosScreen::kSinPersonas);
        }
        // Going back pops the screen, so each case starts from a fresh one.
        marco->navegador().retroceder();
        procesarEventos();
    }

    // The page follows the signed-in user while open; a tap on a person opens the balances.
    sesion(UserRole::comercial, QStringLiteral("c-1"));
    // Opened while refused, the page has no list until the director signs in. It then builds the
    // list without being reopened.
    InventariosTecnicosScreen* s = abrirLista();
    EXPECT_EQ(s->lista(), nullptr);
    sesion(UserRole::directorServicios, QStringLiteral("d-1"));
    procesarEventos();
    ASSERT_NE(s->lista(), nullptr);
    EXPECT_EQ(personas(s), (QStringList{"t-1", "i-1", "d-1", "s-1"}));
    // The first shown row is t-1. Tapping it pushes that person's balance screen, and four rounds
    // of events let the navigation finish.
    s->lista()->tocarMostrada(0);
    procesarEventos(4);
    auto* persona = marco->actual<InventarioRepuestosTecnicoScreen>();
    ASSERT_NE(persona, nullptr);
    EXPECT_EQ(persona->findChild<QLabel*>(QStringLiteral("nombreTecnico"))->text(), QStringLiteral("Tomás Ruiz"));
    EXPECT_EQ(persona->persona(), QStringLiteral("t-1"));
}

// Holds the opening download unanswered to show that, while one reload runs, neither the pull-down
// nor the title-bar button starts another. It then checks a failed later download.
TEST_F(PantallasSaldos, UnaSolaRecargaALaVez) {
    sesion(UserRole::directorServicios);
    // esperarLiberacion keeps this reply back until api.liberar(), so the screen stays busy as
    // long as the test needs.
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok","data":[]})");
    retenida.esperarLiberacion = true;
    api.responder("GET", "/inventarios_tecnicos.php", retenida);
    InventariosTecnicosScreen* s = abrirLista();
    // Waiting for the request, not for the screen, proves the reload has started before its busy
    // state is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !api.peticionesA("/inventarios_tecnicos.php").empty(); }, 5000));
    EXPECT_TRUE(s->ocupada());
    QAction* actualizar = s->accionActualizar();
    EXPECT_TRUE(accionOcupada(actualizar)) << "the busy arc in the title bar";
    EXPECT_FALSE(actualizar->isEnabled());
    EXPECT_EQ(actualizar->toolTip(), QStringLiteral("Actualizar inventarios"));

    // The pull-down and the button while the opening's reload runs start nothing.
    s->refrescar();
    actualizar->trigger();
    procesarEventos(10);
    EXPECT_EQ(api.peticionesA("/inventarios_tecnicos.php").size(), 1u);

    // Releasing the held reply ends the reload, so the action is enabled again and loses its busy
    // arc.
    api.liberar();
    ASSERT_TRUE(QTest::qWaitFor([s] { return !s->ocupada(); }, 5000));
    EXPECT_FALSE(accionOcupada(actualizar));
    EXPECT_TRUE(actualizar->isEnabled());

    // Once over, a refresh reloads; a failed download only writes its line.
    api.responder("GET", "/inventarios_tecnicos.php", RespuestaGuion::cerrada());
    registro.clear();
    actualizar->trigger();
    // Two requests in total: the opening's and this refresh's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return api.peticionesA("/inventarios_tecnicos.php").size() == 2 && !s->ocupada(); }, 5000));
    procesarEventos();
    ASSERT_EQ(registro.size(), 1) << registro.join(u'\n').toStdString();
    EXPECT_TRUE(registro.front().startsWith(QStringLiteral("INVENTARIO TÉCNICO: sin descarga central (ApiException")))
        << registro.front().toStdString();
    EXPECT_TRUE(registro.front().endsWith(QStringLiteral("); se muestra la copia local.")));
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);
}

// Covers one person's balance table, tiles and buttons: status words from the quantity and the
// part's minimum, a balance whose part is gone, rounding of totals, which roles see the admin
// buttons, a technician kept on their own balances, and a refused reload that keeps the previous
// data.
TEST_F(PantallasSaldos, LosSaldosDeUnaPersona) {
    parte("p1", "Filtro", 10, 2);
    parte("p2", "Banda", 5, 1);
    parte("p3", "Sensor", 5, 1);
    // t-1 holds p1 at its minimum of 2, p2 at 0, and 2.5 of a part absent from the inventory. t-2
    // holds 1, 2.5 and 0.
    saldo("t-1", "p1", 2);
    saldo("t-1", "p2", 0);
    saldo("t-1", "retirado", 2.5);
    saldo("t-2", "p1", 1);
    saldo("t-2", "p2", 2.5);
    saldo("t-2", "p3", 0);

    sesion(UserRole::directorServicios);
    InventarioRepuestosTecnicoScreen* s = abrirPersona(QStringLiteral("t-1"));
    EXPECT_EQ(s->findChild<BarraTitulo*>()->titulo(), QStringLiteral("Inventario de repuestos"));
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("cargoTecnico"))->text(), QStringLiteral("Técnico de campo"));
    // A quantity of 2 against a minimum of 2 already reads "Stock bajo", and 0 reads "Agotado".
    // The unknown part shows dashes and "Repuesto no encontrado", with 2.5 rounded to 3 and the
    // status "Disponible".
    EXPECT_EQ(filas(s), (QStringList{"C-p1|Filtro|-|Pesaje|2|Stock bajo|07/03/2025", "C-p2|Banda|-|Pesaje|0|Agotado|07/03/2025",
                                     "-|Repuesto no encontrado|-|-|3|Disponible|07/03/2025"}));
    // repuestos counts rows, zero balances included. unidades sums and rounds: 2 + 0 + 2.5 = 4.5
    // shows as "5".
    EXPECT_EQ(s->repuestos(), QStringLiteral("3"));
    EXPECT_EQ(s->unidades(), QStringLiteral("5"));
    EXPECT_TRUE(s->botonAgregar()->isVisibleTo(s));
    EXPECT_TRUE(s->botonDaniados()->isVisibleTo(s));
    EXPECT_FALSE(accionOcupada(s->accionActualizar()));
    marco->navegador().retroceder();

    // The directory was not loaded in this test, so the header uses the name and title passed in.
    s = abrirPersona(QStringLiteral("t-2"));
    EXPECT_EQ(s->repuestos(), QStringLiteral("3"));
    EXPECT_EQ(s->unidades(), QStringLiteral("4")) << "1 + 2.5 + 0, halves away from zero";
    marco->navegador().retroceder();

    // Who may not administer sees no buttons; a technician sees the own balances whatever the id.
    struct Caso {
        UserRole rol;
        const char* id;
        int filas;
        bool botones;
    };
    // Supervisor and management see the three rows without the two buttons. Technician t-2 asking
    // for t-1 gets itself as the screen's person; t-2 also holds three rows, so persona() is what
    // tells the cases apart. Of these roles, only superAdministrador gets the buttons.
    for (const Caso& c : {Caso{UserRole::supervisorServicios, "s-1", 3, false}, Caso{UserRole::gerencia, "g-1", 3, false},
                          Caso{UserRole::tecnico, "t-2", 3, false}, Caso{UserRole::superAdministrador, "a-1", 3, true}}) {
        SCOPED_TRACE(nombreRol(c.rol).toStdString());
        sesion(c.rol, QString::fromUtf8(c.id));
        s = abrirPersona(QStringLiteral("t-1"));
        EXPECT_EQ(s->lista()->modelo().rowCount(), c.filas);
        EXPECT_EQ(s->persona(), c.rol == UserRole::tecnico ? QStringLiteral("t-2") : QStringLiteral("t-1"));
        EXPECT_EQ(s->botonAgregar()->isVisibleTo(s), c.botones);
        EXPECT_EQ(s->botonDaniados()->isVisibleTo(s), c.botones);
        marco->navegador().retroceder();
    }
    // The units tile settles it: 4 is t-2's rounded total, while t-1's would be 5.
    sesion(UserRole::tecnico, QStringLiteral("t-2"));
    s = abrirPersona(QStringLiteral("t-1"));
    EXPECT_EQ(s->unidades(), QStringLiteral("4")) << "the technician's own balances";

    // A role outside the scope: the error, the previous lists kept.
    sesion(UserRole::ingenieraJunior, QStringLiteral("i-1"));
    s->accionActualizar()->trigger();
    EXPECT_EQ(mensaje(), QStringLiteral("No fue posible cargar el inventario: Exception: Solo puede consultar su propio inventario."));
    aceptar();
    EXPECT_FALSE(s->cargando());
    EXPECT_EQ(s->unidades(), QStringLiteral("4"));
    EXPECT_EQ(s->lista()->modelo().rowCount(), 3);
    sesion(UserRole::comercial, QStringLiteral("c-1"));
    // Calling cargarDatos directly meets the same check as the refresh action. Commercial gets its
    // own refusal text, and the rows stay.
    s->cargarDatos();
    EXPECT_EQ(mensaje(), QStringLiteral("No fue posible cargar el inventario: Exception: No tiene permiso para consultar inventarios técnicos."));
    aceptar();
    EXPECT_EQ(s->lista()->modelo().rowCount(), 3);
}

// Covers the assignment dialog: which parts it offers, its checks on the typed quantity, the busy
// state while saving, a refusal from the stock operation, closing by a tap outside, and the case
// where no part has stock.
TEST_F(PantallasSaldos, AsignarUnRepuesto) {
    sesion(UserRole::directorServicios);
    parte("p1", "Filtro", 2.5);
    parte("p2", "Banda", 0);
    parte("p3", "Sensor", 4);
    InventarioRepuestosTecnicoScreen* s = abrirPersona(QStringLiteral("t-1"));
    // t-1 has no balances yet, so the table starts empty.
    EXPECT_EQ(s->lista()->modelo().rowCount(), 0);

    s->botonAgregar()->click();
    auto* d = dialogo<AgregarRepuestoTecnicoDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo(), QStringLiteral("Agregar repuesto"));
    // p2 has no stock and is left out, so p1 and p3 remain, each labelled with code, name and
    // stock.
    ASSERT_EQ(d->repuestos()->count(), 2) << "a part at 0 is not offered";
    EXPECT_EQ(d->repuestos()->itemText(0), QStringLiteral("C-p1 - Filtro (Stock: 2.5)"));
    EXPECT_EQ(d->repuestos()->itemText(1), QStringLiteral("C-p3 - Sensor (Stock: 4)"));
    EXPECT_EQ(d->cantidad()->text(), QStringLiteral("1"));
    EXPECT_EQ(d->lineaStock(), QString());

    // The dialog's checks: nothing is written.
    asignar(d);
    // The quantity defaults to 1 but no part is chosen, so the first check fails on the selection.
    EXPECT_EQ(d->error(), QStringLiteral("Seleccione un repuesto."));
    d->repuestos()->setCurrentIndex(0);
    EXPECT_EQ(d->error(), QString()) << "choosing clears the error line";
    EXPECT_EQ(d->lineaStock(), QStringLiteral("Stock disponible: 2.5"));
    struct Paso {
        const char* escrito;
        const char* advertencia;
        const char* error;
    };
    // "abc" is not a number, so it gives no warning while typing but a zero-quantity error on
    // assigning. "3" and "2,6" (the comma read as a decimal point, 2.6) both exceed 2.5, so they
    // warn as typed and then fail with the stock line. The dialog stays open each time.
    for (const Paso& p : {Paso{"abc", "", "La cantidad debe ser mayor que cero."},
                          Paso{"3", "La cantidad supera el stock disponible.", "Stock insuficiente. Disponible: 2.5."},
                          Paso{"2,6", "La cantidad supera el stock disponible.", "Stock insuficiente. Disponible: 2.5."}}) {
        SCOPED_TRACE(p.escrito);
        d->cantidad()->clear();
        escribir(d->cantidad(), QString::fromUtf8(p.escrito));
        EXPECT_EQ(d->error(), QString()) << "typing clears the error line";
        EXPECT_EQ(d->advertencia(), QString::fromUtf8(p.advertencia));
        asignar(d);
        EXPECT_EQ(d->error(), QString::fromUtf8(p.error));
        EXPECT_EQ(dialogo<AgregarRepuestoTecnicoDialog>(), d);
    }
    // None of the refused attempts queued a write or changed the stock.
    EXPECT_TRUE(cola().isEmpty());
    EXPECT_EQ(valor("inventarios", "stock", QStringLiteral("p1")), QStringLiteral("2.5"));

    // "1,5": busy, and neither a tap outside nor Escape closes it meanwhile.
    d->cantidad()->clear();
    // 1.5 is within 2.5, so there is no warning. The button is clicked without processing events,
    // so the busy state can be seen before the write finishes.
    escribir(d->cantidad(), QStringLiteral("1,5"));
    EXPECT_EQ(d->advertencia(), QString());
    d->boton(AgregarRepuestoTecnicoDialog::kAsignar)->click();
    EXPECT_TRUE(d->guardando());
    EXPECT_EQ(d->boton(AgregarRepuestoTecnicoDialog::kAsignar)->text(), QStringLiteral("Asignando..."));
    EXPECT_FALSE(d->boton(AgregarRepuestoTecnicoDialog::kAsignar)->isEnabled());
    EXPECT_FALSE(d->boton(AgregarRepuestoTecnicoDialog::kCancelar)->isEnabled());
    EXPECT_FALSE(d->repuestos()->isEnabled());
    EXPECT_FALSE(d->cantidad()->isEnabled());
    // While saving, both a tap near the dialog's corner and Escape are ignored, and the dialog has
    // not finished.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_FALSE(d->terminadoYa());
    // Once saved, the stock falls 2.5 − 1.5 = 1.0 and t-1_p1 holds 1.5. One create entry waits in
    // the sync queue, and the reloaded table shows 1.5 rounded to 2 as "Disponible", stamped with
    // the current time.
    EXPECT_EQ(mensaje(), QStringLiteral("Repuesto asignado correctamente.")) << "after the reload";
    EXPECT_EQ(valor("inventarios", "stock", QStringLiteral("p1")), QStringLiteral("1.0"));
    EXPECT_EQ(valor("inventarios_tecnicos", "cantidad", QStringLiteral("t-1_p1")), QStringLiteral("1.5"));
    EXPECT_EQ(cola(), QStringList{"asignar_repuesto_tecnico.php CREAR"});
    EXPECT_EQ(filas(s), QStringList{"C-p1|Filtro|-|Pesaje|2|Disponible|" + formatoFecha(FechaHora::ahora())});
    aceptar();

    // A refusal of the stock operation (the stock fell since the load): its text in the error line
    // without its first "Exception: ", the dialog open with what was typed.
    s->botonAgregar()->click();
    d = dialogo<AgregarRepuestoTecnicoDialog>();
    ASSERT_NE(d, nullptr);
    // The reopened dialog reads the stock afresh: 1 of p1 is left.
    EXPECT_EQ(d->repuestos()->itemText(0), QStringLiteral("C-p1 - Filtro (Stock: 1)"));
    d->repuestos()->setCurrentIndex(0);
    // Lowering the stock behind the open dialog lets the dialog's own check pass (1 of 1), so it
    // is the stock operation that refuses, against 0.5.
    db().ejecutar(QStringLiteral("UPDATE inventarios SET stock = 0.5 WHERE id = 'p1'"));
    asignar(d);
    // The dialog stays open, idle and editable with the typed quantity, and the queue still holds
    // only the first assignment.
    EXPECT_EQ(d->error(), QStringLiteral("Stock insuficiente para Filtro. Disponible: 0.5"));
    EXPECT_FALSE(d->guardando());
    EXPECT_TRUE(d->boton(AgregarRepuestoTecnicoDialog::kAsignar)->isEnabled());
    EXPECT_EQ(d->cantidad()->text(), QStringLiteral("1"));
    EXPECT_EQ(dialogo<AgregarRepuestoTecnicoDialog>(), d);
    EXPECT_EQ(cola(), QStringList{"asignar_repuesto_tecnico.php CREAR"});

    // Not busy, a tap outside closes it without result: no reload, no message.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
    procesarEventos(4);
    EXPECT_EQ(dialogo(), nullptr);
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);

    // With no part in stock the dialog does not open.
    db().ejecutar(QStringLiteral("UPDATE inventarios SET stock = 0"));
    s->cargarDatos();
    ASSERT_TRUE(QTest::qWaitFor([s] { return !s->cargando(); }, 5000));
    s->botonAgregar()->click();
    EXPECT_EQ(mensaje(), QStringLiteral("No hay repuestos disponibles en el inventario general."));
    aceptar();
    EXPECT_EQ(dialogo(), nullptr);
}

// Covers receiving damaged parts: the pending list per person, a cancelled and a confirmed
// reception, a refusal when pending write-offs exceed the balance, the signed-out case, the
// permission check and the empty list.
TEST_F(PantallasSaldos, RecibirRepuestosDaniados) {
    sesion(UserRole::directorServicios);
    parte("p1", "Filtro", 10);
    parte("p2", "Banda", 10);
    saldo("t-1", "p1", 5);
    saldo("t-1", "p2", 2);
    // t-1 has two pending records: b1 (1 of p1) and b2 (3 of p2, more than its balance of 2). b3
    // belongs to t-2.
    baja("b1", "t-1", "p1", "Filtro", 1, 3);
    baja("b2", "t-1", "p2", "Banda", 3, 4);
    baja("b3", "t-2", "p1", "Filtro", 1, 2);
    InventarioRepuestosTecnicoScreen* s = abrirPersona(QStringLiteral("t-1"));
    // A snapshot of the rows before any reception, used later to show that a reception does not
    // reload the table.
    const QStringList antes = filas(s);

    const auto abrirDaniados = [&] {
        s->botonDaniados()->click();
        return dialogo<DaniadosPendientesDialog>();
    };
    const auto pendientes = [](DaniadosPendientesDialog* d) {
        QStringList r;
        // Each row's id is dereferenced, so every pending row shown must carry one.
        for (int f = 0; f < d->lista()->modelo().rowCount(); ++f) r << *d->lista()->modelo().fila(f).id;
        return r;
    };
    DaniadosPendientesDialog* d = abrirDaniados();
    ASSERT_NE(d, nullptr);
    // b3 is t-2's and is left out, and b1 precedes b2 by date.
    EXPECT_EQ(pendientes(d), (QStringList{"b1", "b2"})) << "the person's, oldest first";

    // A cancelled confirmation ends with the list closed.
    d->recibir(QStringLiteral("b1"));
    auto* pregunta = dialogo<DialogoFormulario>();
    ASSERT_NE(pregunta, nullptr);
    EXPECT_EQ(pregunta->titulo(), QStringLiteral("Confirmar recepción"));
    EXPECT_EQ(pregunta->findChild<TextoAjustado*>(QStringLiteral("textoConfirmacion"))->texto(),
              QStringLiteral("¿Confirma que recibió físicamente 1 und de Filtro?"));
    // The first button cancels. The pending list closes along with the question, and nothing
    // changes.
    pregunta->boton(0)->click();
    procesarEventos(4);
    EXPECT_EQ(dialogo(), nullptr);
    EXPECT_EQ(valor("repuestos_dados_de_baja", "estado", QStringLiteral("b1")), QStringLiteral("PENDIENTE"));

    // Received: the message, then the list again without it; the table keeps the old balance.
    d = abrirDaniados();
    ASSERT_NE(d, nullptr);
    d->recibir(QStringLiteral("b1"));
    pregunta = dialogo<DialogoFormulario>();
    ASSERT_NE(pregunta, nullptr);
    // The second button confirms: the record turns RECIBIDO and t-1's p1 balance falls 5 − 1 =
    // 4.0. After the message, the list reopens without b1.
    pregunta->boton(1)->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Repuesto dañado recibido correctamente."));
    aceptar();
    d = dialogo<DaniadosPendientesDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(pendientes(d), QStringList{"b2"});
    EXPECT_EQ(valor("repuestos_dados_de_baja", "estado", QStringLiteral("b1")), QStringLiteral("RECIBIDO"));
    EXPECT_EQ(valor("inventarios_tecnicos", "cantidad", QStringLiteral("t-1_p1")), QStringLiteral("4.0"));
    // The table still matches the earlier snapshot, because receiving does not reload it.
    EXPECT_EQ(filas(s), antes);

    // 3 pending against a balance of 2: refused with the stock operation's message, still pending.
    d->recibir(QStringLiteral("b2"));
    dialogo<DialogoFormulario>()->boton(1)->click();
    EXPECT_EQ(mensaje(), QStringLiteral("No fue posible registrar la recepción: Bad state: El total de bajas pendientes no coincide "
                                        "con el saldo asignado. Revise las bajas pendientes antes de registrar la recepción."));
    aceptar();
    EXPECT_EQ(dialogo(), nullptr);
    EXPECT_EQ(valor("repuestos_dados_de_baja", "estado", QStringLiteral("b2")), QStringLiteral("PENDIENTE"));
    EXPECT_EQ(valor("inventarios_tecnicos", "cantidad", QStringLiteral("t-1_p2")), QStringLiteral("2.0"));

    // "Recibir" once nobody is signed in: the error over the list, which stays open.
    d = abrirDaniados();
    ASSERT_NE(d, nullptr);
    // With the session closed, recibir reports the missing user instead of asking for
    // confirmation. The list stays open until its close button is clicked.
    runSync(usuarios().cerrarSesion());
    d->recibir(QStringLiteral("b2"));
    EXPECT_EQ(mensaje(), QStringLiteral("No fue posible identificar al usuario actual."));
    aceptar();
    EXPECT_EQ(dialogo<DaniadosPendientesDialog>(), d);
    d->findChild<QToolButton*>(QStringLiteral("cerrarDaniados"))->click();
    procesarEventos();
    EXPECT_EQ(dialogo(), nullptr);

    // Who may not administer; and nothing pending.
    sesion(UserRole::supervisorServicios, QStringLiteral("s-1"));
    EXPECT_FALSE(s->botonDaniados()->isVisibleTo(s));
    s->mostrarDaniadosPendientes();
    EXPECT_EQ(mensaje(), QStringLiteral("No tiene permisos para recibir repuestos dañados."));
    aceptar();
    sesion(UserRole::directorServicios);
    // With every record received, the button opens a plain dialog with the empty text instead of
    // the list, and its first button closes it.
    db().ejecutar(QStringLiteral("UPDATE repuestos_dados_de_baja SET estado = 'RECIBIDO'"));
    s->botonDaniados()->click();
    auto* ninguno = dialogo();
    ASSERT_NE(ninguno, nullptr);
    EXPECT_EQ(ninguno->titulo(), QStringLiteral("Repuestos dañados"));
    EXPECT_EQ(ninguno->findChild<TextoAjustado*>(QStringLiteral("textoSinDaniados"))->texto(),
              QStringLiteral("No hay repuestos dañados pendientes de recibir."));
    ninguno->boton(0)->click();
    procesarEventos();
    EXPECT_EQ(dialogo(), nullptr);
}

// After an assignment and a reception made on the screens, one synchronisation pass sends each to
// its endpoint exactly once and leaves the queue empty.
TEST_F(PantallasSaldos, AsignacionYRecepcionLleganAlServidorTrasUnaPasada) {
    sesion(UserRole::directorServicios);
    parte("p1", "Filtro", 10);
    saldo("t-1", "p1", 2);
    baja("b1", "t-1", "p1", "Filtro", 1, 3);
    // Both write endpoints answer with an ok status, so the pass can clear their entries.
    api.responder("POST", "/asignar_repuesto_tecnico.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    api.responder("POST", "/recibir_repuesto_dado_de_baja.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    InventarioRepuestosTecnicoScreen* s = abrirPersona(QStringLiteral("t-1"));

    s->botonAgregar()->click();
    auto* d = dialogo<AgregarRepuestoTecnicoDialog>();
    ASSERT_NE(d, nullptr);
    d->repuestos()->setCurrentIndex(0);
    // 3 of p1's 10 is within stock, so the dialog accepts it.
    d->cantidad()->setText(QStringLiteral("3"));
    asignar(d);
    EXPECT_EQ(mensaje(), QStringLiteral("Repuesto asignado correctamente."));
    aceptar();

    s->botonDaniados()->click();
    auto* lista = dialogo<DaniadosPendientesDialog>();
    ASSERT_NE(lista, nullptr);
    lista->recibir(QStringLiteral("b1"));
    dialogo<DialogoFormulario>()->boton(1)->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Repuesto dañado recibido correctamente."));
    aceptar();
    // A dialog is still open after the reception, and its first button closes it before the pass.
    ASSERT_NE(dialogo(), nullptr);
    dialogo()->boton(0)->click();
    procesarEventos();

    // runSync waits for the pass to finish before the recorded requests are read.
    runSync(raiz().buscar<SyncManager>().sincronizarPendientes(true));
    const auto asignaciones = api.peticionesA("/asignar_repuesto_tecnico.php");
    const auto recepciones = api.peticionesA("/recibir_repuesto_dado_de_baja.php");
    ASSERT_EQ(asignaciones.size(), 1u);
    ASSERT_EQ(recepciones.size(), 1u);
    // The request bodies are searched for form fields: the technician t-1, the quantity 3 and the
    // record b1.
    EXPECT_NE(asignaciones.front().cuerpo.find("tecnico_id=t-1"), std::string::npos) << asignaciones.front().cuerpo;
    EXPECT_NE(asignaciones.front().cuerpo.find("cantidad=3"), std::string::npos) << asignaciones.front().cuerpo;
    EXPECT_NE(recepciones.front().cuerpo.find("baja_id=b1"), std::string::npos) << recepciones.front().cuerpo;
    EXPECT_TRUE(cola().isEmpty());
}

}  // namespace
