// The stock reports: the movement log (its load after the first frame, its error and retry, the
// columns with their references, the four filters) and the monthly consumption (the technician
// and the days on each table, "Consultar" and "Limpiar", the related data read once per
// service, a failed query).

#include "datos_reportes_inventario.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "navegador.h"
#include "providers/consumo_mensual_provider.h"
#include "providers/informe_general_provider.h"
#include "providers/inventario_provider.h"
#include "providers/movimientos_inventario_provider.h"
#include "providers/user_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/inventario/consumo_mensual_screen.h"
#include "screens/inventario/movimientos_inventario_screen.h"
#include "utils/diagnostico.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

class ReportesInventario : public ::testing::Test {
protected:
    void SetUp() override {
        // Diagnostic output is sent to a lambda that discards every message; TearDown restores the
        // previous output with diagnostico::restablecer.
        diagnostico::establecerSalida([](const QString&) {});
        marco = std::make_unique<MarcoPrueba>();
        // Users are written to the local database before UserProvider loads from it, so the
        // screens can turn ids such as t-1 into names like "Tomás Ruiz"; the gerencia user g-1 is
        // stored but is not expected in the technician lists.
        UsuarioRepository usuarios(db());
        const struct {
            const char *id, *nombre;
            UserRole rol;
        } personas[] = {{"t-1", "Tomás Ruiz", UserRole::tecnico},
                        {"t-2", "Sara Lozano", UserRole::tecnico},
                        {"d-1", "Marcela Ñustes", UserRole::directorServicios},
                        {"g-1", "Gloria Paz", UserRole::gerencia}};
        for (const auto& p : personas) {
            usuarios.guardarOActualizarUsuario(usuarioDePrueba(p.rol, QString::fromUtf8(p.id), QString::fromUtf8(p.nombre)));
        }
        raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        // Same order for stock: part p-1 (CEL-050, "Celda de carga") is stored first and then
        // loaded, so movements with inventarioId p-1 show its code and name.
        agregarParteInventario(db(), {.id = QStringLiteral("p-1"), .codigo = QStringLiteral("CEL-050"), .nombre = QStringLiteral("Celda de carga"),
                                      .categoria = QStringLiteral("Repuestos"), .stock = 5});
        raiz().buscar<InventarioProvider>().cargarInventario();
        // The session belongs to the service director d-1, who also appears as the performing user
        // in several movements.
        marco->iniciarSesion(usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1"), QStringLiteral("Marcela Ñustes")));
    }
    void TearDown() override {
        // Pending events are processed while the frame still exists, so queued work does not reach
        // a destroyed frame once marco is reset.
        procesarEventos();
        marco.reset();
        diagnostico::restablecer();
    }
    KorvanApp& raiz() { return marco->raiz(); }
    AppDatabase& db() { return marco->db(); }

    // Builds one movement and stores it; a null technician, service, user or observation leaves
    // that field unset, and the screens show it as "—" (or the raw service id for an unknown
    // service).
    void mov(const char* id, const QString& tipo, const FechaHora& fecha, const char* tecnico, const char* servicio,
             double cantidad = 1, const char* parte = "p-1", const char* usuario = nullptr, const char* obs = nullptr) {
        MovimientoInventarioModel m;
        m.id = QString::fromUtf8(id);
        m.inventarioId = QString::fromUtf8(parte);
        if (tecnico) m.tecnicoId = QString::fromUtf8(tecnico);
        if (servicio) m.servicioId = QString::fromUtf8(servicio);
        if (usuario) m.usuarioId = QString::fromUtf8(usuario);
        if (obs) m.observaciones = QString::fromUtf8(obs);
        m.tipo = tipo;
        m.cantidad = cantidad;
        m.fecha = fecha;
        agregarMovimiento(db(), m);
    }
    template <class S>
    S* abrir(S* pantalla) {
        // Pushing the screen and processing events once lets the first frame happen; the movement
        // log only starts loading after that first frame.
        marco->navegador().apilar(pantalla);
        procesarEventos();
        return pantalla;
    }

    // The keys of the rows shown, in order, and the texts of one row by key.
    static QStringList claves(ListaResponsivaBase* lista) {
        QStringList r;
        const auto* m = lista->filasMostradas();
        // Keys come from column 0 of filasMostradas, so they reflect the current filters and
        // order, not every stored row.
        for (int i = 0; i < m->rowCount(); ++i) r << m->index(i, 0).data(rol::clave).toString();
        return r;
    }
    static std::map<QString, QStringList> textos(ListaResponsivaBase* lista) {
        std::map<QString, QStringList> r;
        const auto* m = lista->filasMostradas();
        for (int i = 0; i < m->rowCount(); ++i) {
            QStringList fila;
            for (int c = 0; c < m->columnCount(); ++c) fila << m->index(i, c).data().toString();
            // Rows are keyed by their clave, so a later row with the same key would replace an
            // earlier one.
            r[m->index(i, 0).data(rol::clave).toString()] = fila;
        }
        return r;
    }

    std::unique_ptr<MarcoPrueba> marco;
};

// --- the movement log ---

class MovimientosLog : public ReportesInventario {
protected:
    void SetUp() override {
        ReportesInventario::SetUp();
        // The OTS number is stored with surrounding spaces; the log is expected to show it trimmed
        // as "OTS-9".
        agregarInformeServicio(db(), QStringLiteral("s-1"), QStringLiteral("e-1"), QStringLiteral("ST-1"), QStringLiteral("  OTS-9  "));
        // The four times straddle day edges (4th 23:59, 5th 00:00, 5th 23:59, 6th 00:00), so the
        // date filters can be checked at both ends of a day.
        mov("asig", tipo_movimiento::asignacion, FechaHora::local(2025, 3, 5, 0, 0), "t-1", nullptr, 2.5, "p-1", "d-1");
        mov("cons", tipo_movimiento::consumoServicio, FechaHora::local(2025, 3, 5, 23, 59), "t-2", "s-1", 2, "p-1", "t-1");
        mov("dev", tipo_movimiento::devolucionServicio, FechaHora::local(2025, 3, 6, 0, 0), "t-1", "s-2");
        // An adjustment on the unknown part p-x, with no technician, checks how unresolved
        // references and a type without a label are shown.
        mov("ajuste", tipo_movimiento::ajusteEntrada, FechaHora::local(2025, 3, 4, 23, 59), nullptr, nullptr, 4, "p-x", "d-1",
            "Conteo físico de fin de mes");
        // Reports are loaded after s-1 is added so the log can show its OTS; s-2 has no report.
        raiz().buscar<InformeGeneralProvider>().cargarInformes();
    }
    MovimientosInventarioScreen* abrirLog() {
        auto* s = abrir(new MovimientosInventarioScreen(ContextoReportesInventario::de(raiz())));
        (void)QTest::qWaitFor([s] { return s->vista() == MovimientosInventarioScreen::Vista::contenido; }, 5000);
        return s;
    }
};

TEST_F(MovimientosLog, CargaTrasElPrimerCuadroConCadaColumnaYSusReferencias) {
    auto& holder = raiz().buscar<MovimientosInventarioProvider>();
    auto* s = new MovimientosInventarioScreen(ContextoReportesInventario::de(raiz()));
    // The screen is constructed but not yet shown, so the holder must still be empty.
    EXPECT_TRUE(holder.movimientos().empty()) << "nothing loads before the first frame";
    abrir(s);
    ASSERT_TRUE(QTest::qWaitFor([s] { return s->vista() == MovimientosInventarioScreen::Vista::contenido; }, 5000));
    // Newest first: dev (6th 00:00), cons (5th 23:59), asig (5th 00:00), ajuste (4th 23:59).
    EXPECT_EQ(claves(s->lista()), (QStringList{"dev", "cons", "asig", "ajuste"})) << "newest first";
    const auto t = textos(s->lista());
    // Columns are date, type label, part code, part name, technician, quantity, service reference,
    // performing user and observations; the stored quantity 2.5 is shown as "3" here.
    EXPECT_EQ(t.at("asig"), (QStringList{"05/03/2025 00:00", "Asignación", "CEL-050", "Celda de carga", "Tomás Ruiz", "3", "—",
                                         "Marcela Ñustes", "—"}));
    EXPECT_EQ(t.at("cons"), (QStringList{"05/03/2025 23:59", "Consumo servicio", "CEL-050", "Celda de carga", "Sara Lozano", "2",
                                         "OTS-9", "Tomás Ruiz", "—"}));
    EXPECT_EQ(t.at("dev").at(1), "Devolución");
    EXPECT_EQ(t.at("dev").at(6), "s-2") << "without a report, the service id";
    // An unlabelled type is shown as the raw stored text, and an unknown part shows "—" for its
    // code and its id in place of the name.
    EXPECT_EQ(t.at("ajuste"), (QStringList{"04/03/2025 23:59", "AJUSTE_ENTRADA", "—", "p-x", "—", "4", "—", "Marcela Ñustes",
                                           "Conteo físico de fin de mes"}));
}

TEST_F(MovimientosLog, LosCuatroFiltrosSeAplicanAlInstanteYLimpiarMuestraTodo) {
    MovimientosInventarioScreen* s = abrirLog();
    // Items are picked by their visible text; a missing text gives index -1, which leaves the
    // combo box without a selection.
    const auto elegir = [](QComboBox* c, const char* texto) { c->setCurrentIndex(c->findText(QString::fromUtf8(texto))); };
    const struct {
        const char *tipo, *persona;
        std::optional<QDate> desde, hasta;
        QStringList esperadas;
    } casos[] = {
        {"Todos", "Todas", {}, {}, {"dev", "cons", "asig", "ajuste"}},
        {"Asignación", "Todas", {}, {}, {"asig"}},
        {"Consumo servicio", "Todas", {}, {}, {"cons"}},
        {"Devolución", "Todas", {}, {}, {"dev"}},
        {"Baja / Dañado", "Todas", {}, {}, {}},
        // The person is the technician, whoever performed the movement (t-1 performed "cons").
        {"Todos", "Tomás Ruiz", {}, {}, {"dev", "asig"}},
        {"Todos", "Todas", QDate(2025, 3, 5), QDate(2025, 3, 5), {"cons", "asig"}},
        {"Todos", "Todas", QDate(2025, 3, 6), {}, {"dev"}},
        {"Todos", "Todas", {}, QDate(2025, 3, 4), {"ajuste"}},
        {"Devolución", "Tomás Ruiz", QDate(2025, 3, 5), QDate(2025, 3, 5), {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.tipo, c.persona).toStdString());
        elegir(s->filtroTipo(), c.tipo);
        elegir(s->filtroPersona(), c.persona);
        s->elegirDesde(c.desde);
        s->elegirHasta(c.hasta);
        EXPECT_EQ(claves(s->lista()), c.esperadas);
        // The empty-state label must be visible exactly when no row passes the filters.
        EXPECT_EQ(s->sinMovimientos()->isVisibleTo(s), c.esperadas.isEmpty());
    }
    // The last case left "Desde" on 5 March, so the button carries the chosen date after the
    // prefix.
    EXPECT_EQ(s->botonDesde()->text(), "Desde: 05/03/2025");
    s->botonLimpiar()->click();
    EXPECT_EQ(claves(s->lista()), (QStringList{"dev", "cons", "asig", "ajuste"}));
    EXPECT_EQ(s->filtroTipo()->currentText(), "Todos");
    EXPECT_EQ(s->filtroPersona()->currentText(), "Todas");
    EXPECT_EQ(s->botonDesde()->text(), "Desde");
    EXPECT_EQ(s->botonHasta()->text(), "Hasta");
    QStringList personas;
    for (int i = 0; i < s->filtroPersona()->count(); ++i) personas << s->filtroPersona()->itemText(i);
    // Only "Todas", the two technicians and the director are offered, in that order.
    EXPECT_EQ(personas, (QStringList{"Todas", "Tomás Ruiz", "Sara Lozano", "Marcela Ñustes"}));
}

TEST_F(MovimientosLog, UnaCargaFallidaMuestraElErrorYReintentarCargaDeNuevo) {
    // Renaming the table makes the load query fail without touching the stored rows.
    db().ejecutar(QStringLiteral("ALTER TABLE movimientos_inventario RENAME TO movimientos_apartados"));
    auto* s = abrir(new MovimientosInventarioScreen(ContextoReportesInventario::de(raiz())));
    ASSERT_TRUE(QTest::qWaitFor([s] { return s->vista() == MovimientosInventarioScreen::Vista::error; }, 5000));
    EXPECT_EQ(s->textoError()->text(), "No fue posible cargar los movimientos de inventario.");
    EXPECT_TRUE(s->reintentar()->isVisibleTo(s));
    // The table gets its name back before the retry, so the second load can succeed and return all
    // four movements.
    db().ejecutar(QStringLiteral("ALTER TABLE movimientos_apartados RENAME TO movimientos_inventario"));
    s->reintentar()->click();
    ASSERT_TRUE(QTest::qWaitFor([s] { return s->vista() == MovimientosInventarioScreen::Vista::contenido; }, 5000));
    EXPECT_EQ(claves(s->lista()).size(), 4);
}

// --- the monthly consumption ---

class ConsumoMensualPantalla : public ReportesInventario {
protected:
    void SetUp() override {
        ReportesInventario::SetUp();
        // Company e-1 gets a name; s-2 points to a company with no stored record, so its company
        // cell is expected to be "—".
        agregarEmpresaReporte(db(), QStringLiteral("e-1"), QStringLiteral("Lácteos del Valle"));
        agregarInformeServicio(db(), QStringLiteral("s-1"), QStringLiteral("e-1"), QStringLiteral("ST-1"));
        agregarInformeServicio(db(), QStringLiteral("s-2"), QStringLiteral("e-desconocida"), QStringLiteral("ST-2"));
        agregarInformeServicio(db(), QStringLiteral("s-3"), QStringLiteral("e-1"), QStringLiteral("ST-3"));
        // c1 at 23:59 and c4 at 09:00 fall on the 5th, c2 at 00:00 on the 6th, and c3 has no
        // technician or service.
        mov("c1", tipo_movimiento::consumoServicio, FechaHora::local(2025, 3, 5, 23, 59), "t-1", "s-1", 3);
        mov("c2", tipo_movimiento::consumoServicio, FechaHora::local(2025, 3, 6, 0, 0), "t-2", "s-2", 2.5);
        mov("c3", tipo_movimiento::consumoServicio, FechaHora::local(2025, 3, 4, 8, 0), nullptr, nullptr, 1);
        mov("c4", tipo_movimiento::consumoServicio, FechaHora::local(2025, 3, 5, 9, 0), "t-1", "s-1", 1);
        // These three are not counted as consumption: a return, an assignment, and a consumption
        // type written in upper case.
        mov("otro-dev", tipo_movimiento::devolucionServicio, FechaHora::local(2025, 3, 5, 9, 0), "t-1", "s-1");
        mov("otro-asig", tipo_movimiento::asignacion, FechaHora::local(2025, 3, 5, 9, 0), "t-1", nullptr);
        mov("otro-mayus", QStringLiteral("CONSUMO_SERVICIO"), FechaHora::local(2025, 3, 5, 9, 0), "t-1", "s-1");
        // b1 is RECIBIDO, b2 has no state and is expected as PENDIENTE, and b3 points to s-4,
        // which has no stored report.
        agregarBajaReporte(db(), {.id = QStringLiteral("b1"), .servicioId = QStringLiteral("s-1"), .tecnicoId = QStringLiteral("t-1"),
                                  .nombre = QStringLiteral("Filtro"), .cantidad = 1, .estado = QStringLiteral("RECIBIDO"),
                                  .fecha = FechaHora::local(2025, 3, 5, 23, 59)});
        agregarBajaReporte(db(), {.id = QStringLiteral("b2"), .servicioId = QStringLiteral("s-3"), .tecnicoId = QStringLiteral("t-2"),
                                  .nombre = QStringLiteral("Celda"), .cantidad = 0.5, .fecha = FechaHora::local(2025, 3, 6, 0, 0)});
        agregarBajaReporte(db(), {.id = QStringLiteral("b3"), .servicioId = QStringLiteral("s-4"), .tecnicoId = QStringLiteral("t-2"),
                                  .nombre = QStringLiteral("Tarjeta"), .cantidad = 2, .estado = QStringLiteral("EN REVISIÓN"),
                                  .fecha = FechaHora::local(2025, 3, 2, 10, 0)});
    }
    // The holders' reads, counted.
    ContextoReportesInventario contextoContado() {
        ContextoReportesInventario c = ContextoReportesInventario::de(raiz());
        // The original reader is captured by value before c.leerInforme is replaced; capturing c
        // itself would make the new reader call itself.
        c.leerInforme = [this, leer = c.leerInforme](const QString& id) {
            ++lecturasInforme[id];
            return leer(id);
        };
        c.leerEmpresa = [this, leer = c.leerEmpresa](const QString& id) {
            ++lecturasEmpresa;
            return leer(id);
        };
        return c;
    }
    ConsumoMensualScreen* abrirConsumo() {
        auto* s = abrir(new ConsumoMensualScreen(contextoContado()));
        esperar(s);
        return s;
    }
    // Waits up to five seconds for the screen to stop being busy and records a failure if it never
    // does.
    static void esperar(ConsumoMensualScreen* s) { EXPECT_TRUE(QTest::qWaitFor([s] { return !s->ocupada(); }, 5000)); }
    std::map<QString, int> lecturasInforme;
    int lecturasEmpresa = 0;
};

TEST_F(ConsumoMensualPantalla, CeldasConDatosRelacionadosGuionesCantidadesYEstados) {
    ConsumoMensualScreen* s = abrirConsumo();
    // Of the seven movements only c1 to c4 have the consumption type.
    EXPECT_EQ(claves(s->listaConsumos()).size(), 4) << "only consumo_servicio";
    const auto c = textos(s->listaConsumos());
    EXPECT_EQ(c.at("c1"), (QStringList{"05/03/2025", "Tomás Ruiz", "Lácteos del Valle", "Celda de carga", "ST-1", "3"}));
    // The quantity 2.5 keeps its decimal here, and the unknown company gives "—".
    EXPECT_EQ(c.at("c2"), (QStringList{"06/03/2025", "Sara Lozano", "—", "Celda de carga", "ST-2", "2.5"}));
    EXPECT_EQ(c.at("c3"), (QStringList{"04/03/2025", "—", "—", "Celda de carga", "—", "1"}));
    EXPECT_EQ(s->cuentaConsumos()->text(), "4 registros");
    // Newest first: b2 (6th 00:00), b1 (5th 23:59), b3 (2nd).
    EXPECT_EQ(claves(s->listaBajas()), (QStringList{"b2", "b1", "b3"})) << "newest first";
    const auto b = textos(s->listaBajas());
    EXPECT_EQ(b.at("b1"), (QStringList{"05/03/2025", "Tomás Ruiz", "Lácteos del Valle", "Filtro", "ST-1", "1", "RECIBIDO"}));
    // b2 has no stored state and is shown as PENDIENTE; its service s-3 belongs to e-1, so the
    // company is resolved through the report.
    EXPECT_EQ(b.at("b2"), (QStringList{"06/03/2025", "Sara Lozano", "Lácteos del Valle", "Celda", "ST-3", "0.5", "PENDIENTE"}));
    EXPECT_EQ(b.at("b3"), (QStringList{"02/03/2025", "Sara Lozano", "—", "Tarjeta", "—", "2", "PENDIENTE"}));
    EXPECT_EQ(s->cuentaBajas()->text(), "3 registros");
}

TEST_F(ConsumoMensualPantalla, ElTecnicoYLosDiasFiltranLasBajasAlInstanteYElConsumoTrasConsultar) {
    ConsumoMensualScreen* s = abrirConsumo();
    const auto elegir = [s](const char* nombre) { s->filtroTecnico()->setCurrentIndex(s->filtroTecnico()->findText(QString::fromUtf8(nombre))); };
    elegir("Sara Lozano");
    // Picking a technician filters the write-offs at once: b2 and b3 belong to t-2.
    EXPECT_EQ(claves(s->listaBajas()), (QStringList{"b2", "b3"}));
    EXPECT_EQ(s->cuentaBajas()->text(), "2 registros");
    // The consumption rows still show every technician until Consultar runs a new query.
    EXPECT_EQ(claves(s->listaConsumos()).size(), 4) << "the consumption waits for Consultar";
    s->botonConsultar()->click();
    esperar(s);
    // After the query only c2, the consumption of t-2, remains.
    EXPECT_EQ(claves(s->listaConsumos()), QStringList{"c2"});

    elegir("Todos");
    EXPECT_EQ(claves(s->listaBajas()).size(), 3);
    s->botonConsultar()->click();
    esperar(s);
    EXPECT_EQ(claves(s->listaConsumos()).size(), 4);

    // One day as start and end: 23:59 of it and not 00:00 of the next.
    s->elegirDesde(QDate(2025, 3, 5));
    s->elegirHasta(QDate(2025, 3, 5));
    // b1 at 23:59 of the 5th passes a 5th-to-5th range; b2 at 00:00 of the 6th does not.
    EXPECT_EQ(claves(s->listaBajas()), QStringList{"b1"});
    EXPECT_EQ(s->botonDesde()->text(), "05/03/2025");
    s->botonConsultar()->click();
    esperar(s);
    QStringList dia = claves(s->listaConsumos());
    dia.sort();
    // Keys are sorted because c1 and c4 share a day; the test checks which rows appear, not their
    // order.
    EXPECT_EQ(dia, (QStringList{"c1", "c4"}));

    s->elegirDesde(QDate(2025, 3, 9));
    // A start date after the chosen end leaves no write-off, so the empty label appears.
    EXPECT_TRUE(s->sinBajas()->isVisibleTo(s));
    s->botonLimpiar()->click();
    esperar(s);
    EXPECT_EQ(claves(s->listaConsumos()).size(), 4);
    EXPECT_EQ(claves(s->listaBajas()).size(), 3);
    EXPECT_EQ(s->filtroTecnico()->currentText(), "Todos");
    // After Limpiar the start button shows its placeholder instead of a date.
    EXPECT_EQ(s->botonDesde()->text(), "Seleccionar");
    // The related data is still resolved after clearing, both for consumption (ST-1) and for
    // write-offs (company of s-3).
    EXPECT_EQ(textos(s->listaConsumos()).at("c1").at(4), "ST-1");
    EXPECT_EQ(textos(s->listaBajas()).at("b2").at(2), "Lácteos del Valle");
}

TEST_F(ConsumoMensualPantalla, CadaServicioSeLeeUnaVezYLasBajasSoloLeenLosDesconocidos) {
    abrirConsumo();
    // s-1 is shared by the consumption and a write-off; s-3 and s-4 belong to write-offs only.
    EXPECT_EQ(lecturasInforme, (std::map<QString, int>{{"s-1", 1}, {"s-2", 1}, {"s-3", 1}, {"s-4", 1}}));
    // s-1, s-2 and s-3 have stored reports, each read once for its company; s-4 has no report, so
    // no company read follows.
    EXPECT_EQ(lecturasEmpresa, 3) << "one per service with a stored report";
}

TEST_F(ConsumoMensualPantalla, UnaConsultaFallidaDejaLasFilasYNoSigueConLosPasos) {
    ConsumoMensualScreen* s = abrirConsumo();
    // Each notification records whether the holder is loading and whether both Consultar and
    // Limpiar are enabled.
    QList<std::pair<bool, bool>> estados;  // (cargando, Consultar enabled) at each notification
    auto& holder = raiz().buscar<ConsumoMensualProvider>();
    QObject::connect(&holder, &ConsumoMensualProvider::cambiado, s,
                     [&] { estados.append({holder.cargando(), s->botonConsultar()->isEnabled() && s->botonLimpiar()->isEnabled()}); });
    // Counters are reset so only reads made by the failing query are counted.
    lecturasInforme.clear();
    lecturasEmpresa = 0;
    db().ejecutar(QStringLiteral("ALTER TABLE movimientos_inventario RENAME TO movimientos_apartados"));
    s->botonConsultar()->click();
    esperar(s);
    // One notification while loading with the buttons disabled, then one after the failure with
    // them enabled again.
    EXPECT_EQ(estados, (QList<std::pair<bool, bool>>{{true, false}, {false, true}}));
    EXPECT_EQ(claves(s->listaConsumos()).size(), 4) << "the previous rows stay";
    // No report or company reads follow a failed movement query.
    EXPECT_TRUE(lecturasInforme.empty()) << "no later step ran";
    EXPECT_EQ(lecturasEmpresa, 0);
}

}  // namespace
