// The services list and the services requiring a report on a frame: the side menu's entries and
// the dashboard's two cards open them; a technician's own list; the check boxes, the counter,
// "Seleccionar / quitar todos", the date range and the export through the save dialog (built off
// the event loop, read back by a real reader), its error texts and the report's; the report cards
// with their actions on fakes (the PDF, the instrument chooser).

#include "lector_xlsx.h"
#include "filas_lista.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "informes/hoja_servicio_pdf_service.h"
#include "navegador.h"
#include "providers/empresa_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "repositories/usuario_repository.h"
#include "reportes/xlsx_writer.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/menu/app_drawer.h"
#include "screens/notificaciones/dialogos_notificaciones.h"
#include "screens/servicios/informes_servicio_screen.h"
#include "screens/servicios/servicios_tecnicos_screen.h"
#include "utils/errores.h"
#include "widgets/barra_titulo.h"
#include "widgets/capa_modal.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace korvan {
namespace {

using pruebas::procesarEventos;
using pruebas::runSync;

// Polls up to 10000 ms and turns the event loop through procesarEventos before each check, so work
// queued by screens, providers and coroutines can finish; it returns false on timeout, and each
// caller decides whether that is fatal.
bool esperarListas(const std::function<bool()>& condicion) {
    return QTest::qWaitFor([&] {
        procesarEventos(1);
        return condicion();
    }, 10000);
}

// Runs the chooser and leaves its answer in `destino` (parameters by value: the task may outlive
// the caller's expression).
QCoro::Task<> elegirEnPrueba(QWidget* ventana, std::shared_ptr<std::optional<std::optional<QString>>> destino) {
    // The outer optional in `destino` stays empty until the chooser answers, so a test can tell
    // "no answer yet" from an answer of nullopt, which is what "Cancelar" gives; an entry gives
    // its id instead.
    auto elegir = elegirEquipoCertificado(ventana, {QStringLiteral("eq-1"), QStringLiteral("eq-2")});
    *destino = co_await std::move(elegir);
}

// Precondition: the dialog has a TextoAjustado child named "textoMensaje"; the result of findChild
// is used without a null check.
QString textoDialogo(DialogoMensaje* d) { return d->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto(); }

// Each test gets its own MarcoPrueba and its own database, seeded by SetUp, so nothing carries
// over between tests.
class ListasServicios : public ::testing::Test {
protected:
    // Seeds the data that the expected counts rest on: technician t-1 owns services 1 and 2, and
    // t-9 owns 3 and 4. So t-1 sees 2 services, the director sees 4, and t-1's reports list shows
    // 2, because both of its services require a report.
    void SetUp() override {
        AppDatabase& db = marco.db();
        UsuarioRepository usuarios(db);
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1"), QStringLiteral("Carlos Gómez")));
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1")));
        EmpresaRepository empresas(db);
        empresas.guardarOActualizarDesdeApi({.id = QStringLiteral("e1"), .nombre = QStringLiteral("Básculas Ñandú S.A.S."),
                                             .nit = QStringLiteral("900123456-7"), .fechaCreacion = FechaHora::local(2026, 1, 1)});
        // Service 1 has two instruments, which is the case that opens the instrument chooser in
        // the report tests.
        servicio("1", "t-1", FechaHora::local(2026, 3, 2, 9), {"eq-1", "eq-2"});
        // Service 2 has one instrument, eq-3, so its certificate opens without a chooser. It is
        // also the newest of t-1's services.
        servicio("2", "t-1", FechaHora::local(2026, 3, 5, 14), {"eq-3"});
        // 23:59:59 is the last second of March 5, so the one-day range filter must keep it along
        // with service 2 at 14:00.
        servicio("3", "t-9", FechaHora::local(2026, 3, 5, 23, 59, 59), {});
        // Service 4 does not require a report, so it appears in the services list but never in the
        // reports list.
        servicio("4", "t-9", FechaHora::local(2026, 3, 8, 8), {}, false);
    }
    // Drains pending events while the fixture's members still exist, before they are destroyed.
    void TearDown() override { procesarEventos(); }

    // The consecutive is "SRV-000" plus the id, so id "4" gives "SRV-0004". The four-digit form
    // the tests compare against holds only for one-digit ids.
    void servicio(const char* id, const char* tecnico, const FechaHora& fecha, std::vector<QString> equipos,
                  bool requiereInforme = true) {
        ServicioTecnicoRepository(marco.db()).guardarOActualizarDesdeApi(
            {.id = QString::fromUtf8(id), .consecutivo = QStringLiteral("SRV-000") + QString::fromUtf8(id),
             .empresaId = QStringLiteral("e1"), .ubicacionId = QStringLiteral("u1"), .contactoId = QStringLiteral("c1"),
             .tecnicoId = QString::fromUtf8(tecnico), .fecha = fecha, .tipoServicio = QStringLiteral("Calibración"),
             .requiereInforme = requiereInforme, .equiposIds = std::move(equipos)});
    }
    // Reloads users from the local database after logging in, so the user provider knows the users
    // seeded in SetUp.
    void entrarComo(UserRole rol, const QString& id) {
        marco.iniciarSesion(pruebas::usuarioDePrueba(rol, id));
        marco.raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    }
    // Pushes a new screen and waits until its list shows exactly `filas` rows. The check is an
    // EXPECT, not an ASSERT, so on a timeout the test goes on and reports its own failures.
    template <class Pantalla>
    Pantalla* abrir(std::size_t filas) {
        auto* pantalla = new Pantalla;
        marco.navegador().apilar(pantalla);
        // `template` is needed because findChild is called on a pointer whose type depends on the
        // template parameter.
        EXPECT_TRUE(esperarListas([&] { return pantalla->template findChild<ListaResponsivaBase*>()->filasMostradas()->rowCount() ==
                                               static_cast<int>(filas); }));
        // Extra event turns let follow-up layout and label updates settle after the rows appear.
        procesarEventos(3);
        return pantalla;
    }
    // Returns nullptr if no message dialog opens within the wait; callers assert on the result
    // before using it.
    DialogoMensaje* mensaje() {
        DialogoMensaje* d = nullptr;
        esperarListas([&] { return (d = DialogoMensaje::abierto(&marco.ventana())) != nullptr; });
        return d;
    }
    template <class T>
    T* hijo(QWidget* padre, const char* nombre) {
        // Looks a child up by object name; the result is null if no such child exists.
        return padre->findChild<T*>(QString::fromLatin1(nombre));
    }
    // The button of the screen's title bar showing `texto`, if any.
    QToolButton* botonBarra(QWidget* pantalla, const QString& texto) {
        // Only the title bar's own tool buttons are searched, and the first one whose text matches
        // is returned.
        for (QToolButton* b : pantalla->findChild<BarraTitulo*>()->findChildren<QToolButton*>())
            if (b->text() == texto) return b;
        return nullptr;
    }

    // Provides the database, the window, the navigator and the fake platform services, including
    // the file selector the tests inspect.
    pruebas::MarcoPrueba marco;
};

// A director's dashboard must open the services list from the "Técnicos trabajando" card and the
// side-menu entry, and the reports list from the other card and entry.
TEST_F(ListasServicios, ElMenuYLasTarjetasDelTableroAbrenLasDosListas) {
    entrarComo(UserRole::directorServicios, QStringLiteral("d-1"));
    auto* tablero = new DashboardScreen;
    marco.navegador().apilar(tablero);
    procesarEventos(5);
    // Clicks every card whose title matches the given text.
    const auto tocarTarjeta = [&](const QString& titulo) {
        for (DashboardCard* t : tablero->tarjetas()) {
            if (t->item().titulo == titulo) QTest::mouseClick(t, Qt::LeftButton);
        }
        procesarEventos();
    };
    const auto tocarEntrada = [&](const QString& texto) {
        // The menu is opened again each time because every case first navigates away and back.
        tablero->abrirMenu();
        QTest::mouseClick(tablero->menu()->drawer()->entrada(texto), Qt::LeftButton);
        procesarEventos();
    };
    const struct {
        std::function<void()> tocar;
        bool lista;  // true: the services list, false: the reports list
    } casos[] = {
        {[&] { tocarTarjeta(QStringLiteral("Técnicos trabajando")); }, true},
        {[&] { tocarTarjeta(QStringLiteral("Informes de Servicio")); }, false},
        {[&] { tocarEntrada(QStringLiteral("Servicios Técnicos")); }, true},
        {[&] { tocarEntrada(QStringLiteral("Informes de Servicio")); }, false},
    };
    for (const auto& caso : casos) {
        caso.tocar();
        // Exactly one of the two list screens must be current after each tap.
        EXPECT_EQ(marco.actual<ServiciosTecnicosScreen>() != nullptr, caso.lista);
        EXPECT_EQ(marco.actual<InformesServicioScreen>() != nullptr, !caso.lista);
        marco.navegador().retroceder();
        procesarEventos();
        // ASSERT rather than EXPECT: if going back did not return to the same dashboard, the next
        // case would click through a pointer that is no longer shown.
        ASSERT_EQ(marco.actual<DashboardScreen>(), tablero);
    }
}

// Technician t-1 sees only services 1 and 2, with the status filter kept and the technician and
// company filters hidden.
TEST_F(ListasServicios, UnTecnicoVeSoloLosSuyosSinDesplegablesNiCasillas) {
    entrarComo(UserRole::tecnico, QStringLiteral("t-1"));
    auto* pantalla = abrir<ServiciosTecnicosScreen>(2);
    EXPECT_FALSE(hijo<QComboBox>(pantalla, "filtroTecnico")->isVisibleTo(pantalla));
    EXPECT_FALSE(hijo<QComboBox>(pantalla, "filtroEmpresa")->isVisibleTo(pantalla));
    EXPECT_TRUE(hijo<QComboBox>(pantalla, "filtroEstado")->isVisibleTo(pantalla));
    // A technician may not export: no button, no boxes, no "Seleccionar / quitar todos".
    EXPECT_FALSE(hijo<QAction>(pantalla, "exportarExcel")->isVisible());
    EXPECT_TRUE(hijo<QPushButton>(pantalla, "seleccionarTodos")->isHidden());
    auto* lista = pantalla->findChild<ListaResponsivaBase*>();
    // A null rectangle means no check box is drawn for row 0.
    EXPECT_TRUE(lista->casillaMostrada(0).isNull());
    EXPECT_EQ(hijo<QLabel>(pantalla, "conteoServicios")->text(), QStringLiteral("2 servicio(s)"));
}

// The open list follows its holder: a service loaded after the opening is listed and counted.
TEST_F(ListasServicios, LaListaAbiertaSigueAlTitular) {
    entrarComo(UserRole::tecnico, QStringLiteral("t-1"));
    auto* pantalla = abrir<ServiciosTecnicosScreen>(2);
    // Service 5 is written to the database after the screen opened. Reloading the provider must
    // then push it into the open list, taking it from 2 to 3 rows and updating the counter.
    servicio("5", "t-1", FechaHora::local(2026, 3, 9, 10), {});
    pruebas::runSync(marco.raiz().buscar<ServicioTecnicoProvider>().cargarServicios());
    EXPECT_TRUE(esperarListas([&] { return pantalla->findChild<ListaResponsivaBase*>()->filasMostradas()->rowCount() == 3; }));
    EXPECT_EQ(hijo<QLabel>(pantalla, "conteoServicios")->text(), QStringLiteral("3 servicio(s)"));
}

TEST_F(ListasServicios, CasillasRangoDeFechasYExportacion) {
    entrarComo(UserRole::directorServicios, QStringLiteral("d-1"));
    // The director sees all 4 services, ordered SRV-0004, 0003, 0002, 0001, so row 0 is service
    // "4" and row 1 is service "3".
    auto* pantalla = abrir<ServiciosTecnicosScreen>(4);
    auto* lista = pantalla->findChild<ListaResponsivaBase*>();
    auto* exportar = hijo<QAction>(pantalla, "exportarExcel");
    EXPECT_TRUE(hijo<QComboBox>(pantalla, "filtroTecnico")->isVisibleTo(pantalla));
    EXPECT_EQ(exportar->text(), QStringLiteral("Excel (todo el filtro)"));
    // The export is a text button of the title bar.
    QToolButton* enBarra = botonBarra(pantalla, QStringLiteral("Excel (todo el filtro)"));
    ASSERT_NE(enBarra, nullptr);
    EXPECT_TRUE(enBarra->isVisible());

    // A box in the table, then one on the cards, each ticks its service without opening it.
    const int paginas = marco.navegador().count();
    // Clicks the box's centre inside the table's viewport; a click elsewhere on the row would not
    // be a tick.
    QTest::mouseClick(lista->vista()->viewport(), Qt::LeftButton, {}, lista->casillaMostrada(0).center());
    procesarEventos();
    // At a width of 560 the list switches to its card form, so the second tick checks the box
    // drawn on a card.
    marco.ventana().resize(560, 720);
    procesarEventos();
    ASSERT_EQ(lista->forma(), ListaResponsivaBase::Forma::tarjetas);
    QTest::mouseClick(lista->vista()->viewport(), Qt::LeftButton, {}, lista->casillaMostrada(1).center());
    procesarEventos();
    EXPECT_EQ(pantalla->seleccion(), (QSet<QString>{"4", "3"}));  // newest consecutive first
    EXPECT_EQ(exportar->text(), QStringLiteral("Excel (2)"));
    EXPECT_EQ(enBarra->text(), QStringLiteral("Excel (2)"));
    // An unchanged navigator depth shows that ticking a box did not open the service.
    EXPECT_EQ(marco.navegador().count(), paginas);
    // The width goes back so that later clicks land on the table's boxes again.
    marco.ventana().resize(1280, 720);
    procesarEventos();

    // "Seleccionar / quitar todos" twice gives the selection back.
    auto* todos = hijo<QPushButton>(pantalla, "seleccionarTodos");
    // The first click selects all 4 rows; the check state is read from the base model, row 3 being
    // SRV-0001.
    todos->click();
    EXPECT_EQ(pantalla->seleccion().size(), 4);
    EXPECT_EQ(lista->modeloBase()->index(3, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The second click clears the selection. Rows 0 and 2 are then ticked, which is services "4"
    // and "2".
    todos->click();
    EXPECT_TRUE(pantalla->seleccion().isEmpty());
    QTest::mouseClick(lista->vista()->viewport(), Qt::LeftButton, {}, lista->casillaMostrada(0).center());
    QTest::mouseClick(lista->vista()->viewport(), Qt::LeftButton, {}, lista->casillaMostrada(2).center());
    procesarEventos();
    EXPECT_EQ(pantalla->seleccion(), (QSet<QString>{"4", "2"}));

    // The range picker opens with nothing chosen; one day keeps the services of that local day.
    auto* rango = hijo<QPushButton>(pantalla, "rangoFechas");
    auto* quitar = hijo<QToolButton>(pantalla, "quitarFechas");
    EXPECT_TRUE(quitar->isHidden());
    rango->click();
    DialogoRangoFechas* dialogo = nullptr;
    ASSERT_TRUE(esperarListas([&] { return (dialogo = marco.ventana().findChild<DialogoRangoFechas*>()) != nullptr; }));
    EXPECT_EQ(dialogo->calendarioDesde()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(dialogo->calendarioHasta()->maximumDate(), QDate(2100, 1, 1));
    // Picking March 5 at both ends keeps services 2 (14:00) and 3 (23:59:59), which is 2 rows.
    dialogo->calendarioDesde()->setSelectedDate(QDate(2026, 3, 5));
    dialogo->calendarioHasta()->setSelectedDate(QDate(2026, 3, 5));
    dialogo->aceptar();
    ASSERT_TRUE(esperarListas([&] { return lista->filasMostradas()->rowCount() == 2; }));
    // The label joins both dates in day/month/year form with an en dash.
    EXPECT_EQ(rango->text(), QStringLiteral("05/03/2026 – 05/03/2026"));
    EXPECT_FALSE(quitar->isHidden());
    // Service "4" is still selected while hidden, so the label still counts 2.
    EXPECT_EQ(exportar->text(), QStringLiteral("Excel (2)")) << "the selection outlives the filter";

    // The export writes the selected services still shown (one) once a place is chosen.
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("servicios.xlsx"));
    // The fake selector answers the next save dialog with this path.
    marco.plataforma.archivos->respuestas.push_back({ruta});
    exportar->trigger();
    DialogoMensaje* d = mensaje();
    ASSERT_NE(d, nullptr);
    // Only the selected services still shown are exported: of {"4","2"}, only "2" survives the
    // filter, giving 1.
    EXPECT_EQ(textoDialogo(d), QStringLiteral("Excel guardado (1 servicios)."));
    ASSERT_EQ(marco.plataforma.archivos->llamadas.size(), 1u);
    EXPECT_EQ(marco.plataforma.archivos->llamadas[0].titulo, QStringLiteral("Guardar Excel de servicios"));
    EXPECT_TRUE(marco.plataforma.archivos->llamadas[0].nombreSugerido.startsWith(QStringLiteral("Servicios_")));
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    // An xlsx file is a ZIP container, and ZIP data begins with "PK".
    EXPECT_TRUE(archivo.readAll().startsWith("PK"));
    d->terminar();
    procesarEventos();

    // Clearing the range restores all 4 rows and the placeholder label.
    quitar->click();
    EXPECT_EQ(lista->filasMostradas()->rowCount(), 4);
    EXPECT_EQ(rango->text(), QStringLiteral("Rango de fechas"));
}

// The workbook is built on the thread pool: the click returns at once with the action busy, the
// event loop keeps turning (a zero-interval timer fires) until the save dialog opens, and the file
// stored reads back as the one the screen's rows and lookups gave when written at once.
// In the window's own width (1280 x 720) the twelve columns fit beside the buttons with a long
// company name, technician and state: the buttons' column covers none of them.
TEST_F(ListasServicios, EnElAnchoDeLaVentanaLosBotonesNoTapanNingunaColumna) {
    // Overwrites company e1 with a long name and adds a long-named technician t-9 and a service
    // with a rescheduling date, work order and long status, so the widest texts are present.
    AppDatabase& db = marco.db();
    EmpresaRepository(db).guardarOActualizarDesdeApi({.id = QStringLiteral("e1"),
                                                      .nombre = QStringLiteral("Básculas, Balanzas e Instrumentos de Pesaje del Norte S.A.S."),
                                                      .nit = QStringLiteral("900123456-7"), .fechaCreacion = FechaHora::local(2026, 1, 1)});
    UsuarioRepository(db).guardarOActualizarUsuario(
        pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-9"), QStringLiteral("María Fernanda Castañeda Restrepo")));
    ServicioTecnicoRepository(db).guardarOActualizarDesdeApi(
        {.id = QStringLiteral("5"), .consecutivo = QStringLiteral("SRV-2026-0005"), .empresaId = QStringLiteral("e1"),
         .ubicacionId = QStringLiteral("u1"), .tecnicoId = QStringLiteral("t-9"), .fecha = FechaHora::local(2026, 3, 9, 8),
         .fechaReprogramacion = FechaHora::local(2026, 3, 12, 14, 30), .ots = QStringLiteral("OT-2026-00077"),
         .tipoServicio = QStringLiteral("Calibración"), .estado = QStringLiteral("Solicitud de reprogramación")});
    entrarComo(UserRole::directorServicios, QStringLiteral("d-1"));
    marco.ventana().resize(1280, 720);
    // 5 rows: the four seeded services plus service "5".
    auto* pantalla = abrir<ServiciosTecnicosScreen>(5);
    auto* lista = pantalla->findChild<ListaResponsivaBase*>();
    ASSERT_EQ(lista->forma(), ListaResponsivaBase::Forma::tabla);
    // columnasTapadas lists the columns covered by the buttons' column; it must be empty.
    EXPECT_EQ(pruebas::columnasTapadas(lista), QStringList());
}

TEST_F(ListasServicios, ElExcelSeConstruyeSinDetenerLaVentanaYGuardaLoMismo) {
    entrarComo(UserRole::directorServicios, QStringLiteral("d-1"));
    auto* pantalla = abrir<ServiciosTecnicosScreen>(4);
    auto* exportar = hijo<QAction>(pantalla, "exportarExcel");
    std::vector<FilaXlsx> filas;
    // Builds the expected workbook synchronously, from the same rows and lookups the screen uses,
    // to compare with the saved file.
    for (const auto& s : pantalla->filasAExportar()) filas.push_back(reglas_servicios::filaExcel(s, pantalla->busquedas()));
    const Json antes = pruebas::leerLibroXlsx(XlsxWriter::generar(filas));
    ASSERT_EQ(antes["filas"].size(), 4u);
    // Row 0 is SRV-0004: its company cell holds e1's name.
    EXPECT_EQ(antes["filas"][0][2], "Básculas Ñandú S.A.S.");
    // t-9 has no user record in this fixture, and the technician cell holds the id.
    EXPECT_EQ(antes["filas"][0][8], "t-9");

    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("servicios.xlsx"));
    pruebas::SelectorArchivosFalso* archivos = marco.plataforma.archivos.get();
    archivos->respuestas.push_back({ruta});
    // Counts zero-interval timer ticks before the selector is first called. A positive count shows
    // the event loop kept running while the workbook was built.
    int turnosAntesDelDialogo = 0;
    QTimer turno;
    turno.setInterval(0);
    QObject::connect(&turno, &QTimer::timeout, [&] {
        if (archivos->llamadas.empty()) ++turnosAntesDelDialogo;
    });
    turno.start();
    // trigger returns before the workbook exists: no selector call yet, and the action is busy and
    // disabled.
    exportar->trigger();
    EXPECT_TRUE(archivos->llamadas.empty()) << "the dialog waits for the workbook";
    EXPECT_TRUE(accionOcupada(exportar));
    EXPECT_FALSE(exportar->isEnabled());
    // The single selector call asserted below covers this second press.
    exportar->trigger();  // a second press while busy starts nothing
    DialogoMensaje* d = mensaje();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(textoDialogo(d), QStringLiteral("Excel guardado (4 servicios)."));
    // The timer ticked at least once while the workbook was being built on the pool.
    EXPECT_GT(turnosAntesDelDialogo, 0);
    EXPECT_EQ(archivos->llamadas.size(), 1u);
    // Once the save ends, the action is free and enabled again.
    EXPECT_FALSE(accionOcupada(exportar));
    EXPECT_TRUE(exportar->isEnabled());
    d->terminar();
    procesarEventos();
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    // The saved workbook must read back equal to the one built synchronously before.
    EXPECT_EQ(pruebas::leerLibroXlsx(archivo.readAll()), antes);
}

// A screen closed while its workbook is built is not touched: no dialog, no message.
TEST_F(ListasServicios, UnaPantallaCerradaDuranteElExcelNoSeToca) {
    entrarComo(UserRole::directorServicios, QStringLiteral("d-1"));
    auto* pantalla = abrir<ServiciosTecnicosScreen>(4);
    // The export starts, and the screen is popped at once.
    hijo<QAction>(pantalla, "exportarExcel")->trigger();
    marco.navegador().retroceder();
    // Waits for the pool's job to finish, then turns the loop so any continuation would run; none
    // may open the selector or a dialog.
    QThreadPool::globalInstance()->waitForDone();
    procesarEventos(5);
    EXPECT_TRUE(marco.plataforma.archivos->llamadas.empty());
    EXPECT_EQ(DialogoMensaje::abierto(&marco.ventana()), nullptr);
}

// The list's two error texts: each is its prefix and the failure's own text, in the error form.
TEST_F(ListasServicios, TextosDeErrorDelExcelYDelInforme) {
    entrarComo(UserRole::directorServicios, QStringLiteral("d-1"));
    auto* pantalla = abrir<ServiciosTecnicosScreen>(4);
    auto* lista = pantalla->findChild<ListaResponsivaBase*>();
    auto* exportar = hijo<QAction>(pantalla, "exportarExcel");
    // filasAExportar starts with SRV-0004, which is row 0, the row whose report action is pressed
    // below.
    const ServicioTecnicoModel primero = pantalla->filasAExportar().front();  // SRV-0004, the first row
    QTemporaryDir carpeta;
    const struct {
        const char* caso;
        std::function<QString()> provocar;  // gives the failure's text
        QString prefijo;
    } casos[] = {
        {"el diálogo falla",
         [&] {
             // The fake selector fails with this text, which must appear after the prefix.
             marco.plataforma.archivos->fallo = QStringLiteral("el selector de archivos no respondió");
             exportar->trigger();
             return QStringLiteral("el selector de archivos no respondió");
         },
         QStringLiteral("No se pudo guardar el Excel: ")},
        {"el archivo no se puede escribir",
         [&] {
             // The directory "no-existe" is never created, so writing the chosen path must fail.
             const QString ruta = carpeta.filePath(QStringLiteral("no-existe/servicios.xlsx"));
             marco.plataforma.archivos->respuestas.push_back({ruta});
             exportar->trigger();
             QFile archivo(ruta);
             // Opening the same path here gives the system's own error text, which the screen is
             // expected to show, and confirms that the path really cannot be written.
             EXPECT_FALSE(archivo.open(QIODevice::WriteOnly));
             return archivo.errorString();
         },
         QStringLiteral("No se pudo guardar el Excel: ")},
        {"el informe falla",
         [&] {
             // The sheet reads the handled instruments from the database: without their table it fails.
             marco.db().ejecutar(QStringLiteral("DROP TABLE equipo_intervenidos"));
             // The expected text is taken by running the same PDF service directly and converting
             // its exception with textoParaUsuario.
             QString texto;
             try {
                 (void)runSync(marco.raiz().buscar<HojaServicioPdfService>().generar(primero));
             } catch (...) {
                 texto = textoParaUsuario(std::current_exception());
             }
             // Action 1 of row 0 is the report download for SRV-0004.
             lista->pulsarAccion(0, 1);  // "Descargar informe SRV-0004"
             return texto;
         },
         QStringLiteral("No se pudo generar el informe: ")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString fallo = caso.provocar();
        // An empty failure text would let the prefix alone pass, so it is ruled out first.
        ASSERT_FALSE(fallo.isEmpty());
        DialogoMensaje* d = mensaje();
        ASSERT_NE(d, nullptr);
        // Each failure is shown as an error-type message.
        EXPECT_EQ(d->tipo(), TipoMensajeKorvan::error);
        EXPECT_EQ(textoDialogo(d), caso.prefijo + fallo);
        d->terminar();
        procesarEventos();
        // No failure may change the listed rows.
        EXPECT_EQ(lista->filasMostradas()->rowCount(), 4);
    }
    // Confirms the row the report case pressed was SRV-0004.
    EXPECT_EQ(primero.consecutivo, QStringLiteral("SRV-0004"));
}

TEST_F(ListasServicios, TarjetasDeInformesYSusAccionesConFalsos) {
    entrarComo(UserRole::tecnico, QStringLiteral("t-1"));
    // t-1's reports list holds services 1 and 2, because service 4 is t-9's and needs no report.
    auto* pantalla = abrir<InformesServicioScreen>(2);
    ASSERT_EQ(pantalla->servicios().size(), 2u);
    EXPECT_EQ(*pantalla->servicios()[0].id, QStringLiteral("2"));  // newest first

    // The PDF: none yet, then the server's copy kept on the device answers the next press.
    QStringList consultas;
    std::optional<QByteArray> enDispositivo;
    bool enServidor = false;
    std::vector<std::vector<QString>> ofrecidos;
    std::optional<QString> eleccion;
    QStringList abiertos;
    InformesServicioScreen::Acciones acciones;
    // The fake keeps nothing until enServidor is set; the first call after that stores the server
    // copy as kept on the device, and every later call returns it. It records each queried id.
    acciones.obtenerPdf = [&](QString id) -> QCoro::Task<std::optional<QByteArray>> {
        consultas << id;
        if (!enDispositivo && enServidor) enDispositivo = QByteArray("%PDF-1.4 servidor");
        std::optional<QByteArray> copia = enDispositivo;
        co_return copia;
    };
    // The fake records the ids offered and answers with the current `eleccion`; nullopt acts as a
    // cancel.
    acciones.elegirEquipo = [&](QWidget*, std::vector<QString> ids) -> QCoro::Task<std::optional<QString>> {
        ofrecidos.push_back(ids);
        std::optional<QString> copia = eleccion;
        co_return copia;
    };
    // The fake records "service/instrument" for each certificate opened.
    acciones.abrirCertificado = [&](QWidget*, ServicioTecnicoModel s, QString equipo) -> QCoro::Task<> {
        abiertos << *s.id + QStringLiteral("/") + equipo;
        co_return;
    };
    pantalla->establecerAcciones(acciones);
    const ServicioTecnicoModel dos = pantalla->servicios()[0], uno = pantalla->servicios()[1];

    // The first press finds no PDF anywhere, so the screen shows the message below.
    pantalla->verPdf(dos);
    DialogoMensaje* d = mensaje();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(textoDialogo(d), QStringLiteral("Este informe aún no tiene un PDF disponible en este dispositivo ni en el servidor."));
    d->terminar();
    procesarEventos();
    enServidor = true;
    // Two presses after the server has its copy: each opens the preview named after the
    // consecutive, and both go through obtenerPdf.
    for (int vez = 0; vez < 2; ++vez) {
        pantalla->verPdf(dos);
        auto* vista = static_cast<VistaPreviaPdfScreen*>(nullptr);
        ASSERT_TRUE(esperarListas([&] { return (vista = marco.actual<VistaPreviaPdfScreen>()) != nullptr; }));
        EXPECT_EQ(vista->nombreArchivo(), QStringLiteral("Informe_SRV-0002.pdf"));
        marco.navegador().retroceder();
        procesarEventos();
    }
    // Three queries in all: the failed press and the two that succeeded.
    EXPECT_EQ(consultas, (QStringList{"2", "2", "2"}));

    // "Generar certificado": no instrument, one (no dialog), two (the chooser; cancelled, then chosen).
    ServicioTecnicoModel sinEquipos = uno;
    // A copy of service 1 with no instruments, which must give the message instead of the chooser.
    sinEquipos.equiposIds.clear();
    pantalla->generarCertificado(sinEquipos);
    d = mensaje();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(textoDialogo(d), QStringLiteral("Este servicio no tiene equipos asociados."));
    d->terminar();
    procesarEventos();
    // Service 2 has one instrument, so it opens eq-3 without offering a choice.
    pantalla->generarCertificado(dos);
    procesarEventos();
    EXPECT_TRUE(ofrecidos.empty());
    // Service 1 has two instruments. With no choice set, the chooser is offered and nothing opens.
    pantalla->generarCertificado(uno);
    procesarEventos();
    eleccion = QStringLiteral("eq-2");
    // Now eq-2 is chosen, so "1/eq-2" opens. This is the second offer of the same two ids.
    pantalla->generarCertificado(uno);
    procesarEventos();
    ASSERT_EQ(ofrecidos.size(), 2u);
    EXPECT_EQ(ofrecidos[0], (std::vector<QString>{"eq-1", "eq-2"}));
    EXPECT_EQ(abiertos, (QStringList{"2/eq-3", "1/eq-2"}));
}

TEST_F(ListasServicios, LaTarjetaLlevaElCertificadoEnSuEncabezadoYDosBotonesAnchos) {
    entrarComo(UserRole::tecnico, QStringLiteral("t-1"));
    auto* pantalla = abrir<InformesServicioScreen>(2);
    QStringList hechos;
    InformesServicioScreen::Acciones acciones;
    // Every PDF request succeeds with a local copy, so the "Ver PDF" press must open the preview.
    acciones.obtenerPdf = [&](QString id) -> QCoro::Task<std::optional<QByteArray>> {
        hechos << QStringLiteral("pdf ") + id;
        co_return std::optional<QByteArray>(QByteArray("%PDF-1.4 local"));
    };
    acciones.abrirCertificado = [&](QWidget*, ServicioTecnicoModel s, QString equipo) -> QCoro::Task<> {
        hechos << QStringLiteral("certificado ") + *s.id + u'/' + equipo;
        co_return;
    };
    pantalla->establecerAcciones(acciones);
    auto* lista = pantalla->findChild<ListaResponsivaBase*>();
    QListView* vista = lista->vistaTarjetas();
    ASSERT_TRUE(vista->isVisible());
    // The first card (service "2", one instrument).
    const QRect tarjeta = vista->visualRect(vista->model()->index(0, 0));
    const auto pulsar = [&](QPoint punto) {
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, punto);
        procesarEventos(3);
    };
    // The icon at the end of the header row, beside the title.
    pulsar(QPoint(tarjeta.right() - 36, tarjeta.top() + 34));
    ASSERT_TRUE(esperarListas([&] { return !hechos.isEmpty(); }));
    EXPECT_EQ(hechos, QStringList{QStringLiteral("certificado 2/eq-3")});
    // The two buttons take the card's whole width, "Ver PDF" above "Abrir Informe": pressed
    // near their left edge.
    pulsar(QPoint(tarjeta.left() + 40, tarjeta.bottom() - 100));
    ASSERT_TRUE(esperarListas([&] { return marco.actual<VistaPreviaPdfScreen>() != nullptr; }));
    EXPECT_EQ(hechos.last(), QStringLiteral("pdf 2"));
    marco.navegador().retroceder();
    procesarEventos(3);
    pulsar(QPoint(tarjeta.left() + 40, tarjeta.bottom() - 50));
    ASSERT_TRUE(esperarListas([&] { return marco.actual<InformeGeneralScreen>() != nullptr; }));
    // "Abrir Informe" opens the general report screen for service "2".
    EXPECT_EQ(marco.actual<InformeGeneralScreen>()->estado().servicio().id, QStringLiteral("2"));
}

// The real chooser: one entry "Equipo <id>" per id in order; an entry gives its id, "Cancelar" none.
TEST_F(ListasServicios, SeleccioneElEquipo) {
    // Entry 1 picks the second instrument, and -1 presses "Cancelar"; a fresh chooser opens each
    // time.
    for (int entrada : {1, -1}) {
        // Shared ownership keeps the result alive for as long as the task may write into it.
        auto resultado = std::make_shared<std::optional<std::optional<QString>>>();
        // `tarea` keeps the task object alive while the test waits for the dialog.
        auto tarea = elegirEnPrueba(&marco.ventana(), resultado);
        CapaModal* dialogo = nullptr;
        ASSERT_TRUE(esperarListas([&] { return (dialogo = marco.ventana().findChild<CapaModal*>(QStringLiteral("seleccioneEquipo"))) != nullptr; }));
        EXPECT_EQ(dialogo->titulo(), QStringLiteral("Seleccione el equipo"));
        QStringList textos;
        // Entry buttons are named "equipo0", "equipo1" and so on, in the order of the ids.
        for (int i = 0; i < 2; ++i) textos << hijo<QPushButton>(dialogo, QStringLiteral("equipo%1").arg(i).toLatin1().constData())->text();
        EXPECT_EQ(textos, (QStringList{"Equipo eq-1", "Equipo eq-2"}));
        if (entrada >= 0) {
            hijo<QPushButton>(dialogo, "equipo1")->click();
        } else {
            EXPECT_EQ(hijo<QPushButton>(dialogo, "botonCancelar")->text(), QStringLiteral("Cancelar"));
            hijo<QPushButton>(dialogo, "botonCancelar")->click();
        }
        ASSERT_TRUE(esperarListas([&] { return resultado->has_value(); }));
        // Entry 1 must give "eq-2", and Cancelar must give an answered nullopt.
        EXPECT_EQ(**resultado, entrada >= 0 ? std::optional<QString>(QStringLiteral("eq-2")) : std::nullopt);
    }
}

TEST_F(ListasServicios, SinInformesSoloElEstadoVacio) {
    // t-7 owns no services, so the reports list has nothing to show.
    entrarComo(UserRole::tecnico, QStringLiteral("t-7"));
    auto* pantalla = new InformesServicioScreen;
    marco.navegador().apilar(pantalla);
    // Opened directly rather than through abrir, because abrir waits for a row count and only the
    // empty state appears here.
    procesarEventos(5);
    EXPECT_TRUE(pantalla->servicios().empty());
    auto* vacio = pantalla->findChild<EstadoVacio*>();
    ASSERT_NE(vacio, nullptr);
    // The empty-state widget must be shown in place of the list.
    EXPECT_TRUE(vacio->isVisible());
}

}  // namespace
}  // namespace korvan
