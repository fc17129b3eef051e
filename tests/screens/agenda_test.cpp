// Scheduling against a frame of the application: the agenda (legend, dots, search, months, who
// sees what, the add button), the day list (order, header, names, empty state, the detail), the
// new-service form (company and location rules, pickers that keep to the chosen company and
// location, the technician's vehicle, quantities, the save's checks and its single store), and a
// service scheduled from the agenda's add button that reaches the loopback stand-in.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "database/tablas/vehiculos.h"
#include "navegador.h"
#include "providers/contacto_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "providers/vehiculo_provider.h"
#include "repositories/contacto_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "repositories/ubicacion_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/agenda/agenda_screen.h"
#include "screens/agenda/reglas_agenda.h"
#include "screens/agenda/nuevo_servicio_screen.h"
#include "screens/agenda/servicios_del_dia_screen.h"
#include "screens/servicios/servicio_detalle_screen.h"
#include "sync/sync_manager.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::procesarEventos;
using pruebas::runSync;

// Polls for up to 10 s and runs one round of events before each check. Returns false if the
// condition never held.
bool esperarEnAgenda(const std::function<bool()>& condicion) {
    return QTest::qWaitFor([&] {
        procesarEventos(1);
        return condicion();
    }, 10000);
}

// The legend's names in the order the agenda shows them.
QStringList nombresLeyenda(const AgendaScreen& agenda) {
    QStringList r;
    for (const auto& e : agenda.leyenda()->entradas()) r << e.nombre;
    return r;
}

// The item texts of a combo box, in order.
QStringList entradasDe(const QComboBox* selector) {
    QStringList r;
    for (int i = 0; i < selector->count(); ++i) r << selector->itemText(i);
    return r;
}

// Fixture with three users and two companies. The clock is pinned to `ahora`, so "today" is
// whatever `ahora` holds when the screen is opened.
class Agenda : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads `ahora` on every call, so a test that reassigns `ahora` before opening
        // the agenda moves "today" with it.
        reloj::fijar([this] { return ahora.microsegundosDesdeEpoca(); });
        marco.raiz().sesionActual().establecerTokenSesionActual(QStringLiteral("sesion-agenda"));
        AppDatabase& db = marco.db();
        UsuarioRepository usuarios(db);
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1"),
                                                                    QStringLiteral("Carlos Gómez"), QStringLiteral("Técnico de campo")));
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::supervisorServicios, QStringLiteral("t-2"),
                                                                    QStringLiteral("Diana Ríos"), QStringLiteral("Supervisora")));
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1"),
                                                                    QStringLiteral("Laura Méndez"), QStringLiteral("Directora")));
        EmpresaRepository empresas(db);
        // Only e1 and e2 exist. A service pointing at any other id shows the missing-company text
        // in the day list.
        empresas.guardarOActualizarDesdeApi({.id = QStringLiteral("e1"), .nombre = QStringLiteral("Básculas Ñandú S.A.S."),
                                             .nit = QStringLiteral("900123456-7"), .fechaCreacion = ahora});
        empresas.guardarOActualizarDesdeApi({.id = QStringLiteral("e2"), .nombre = QStringLiteral("Laboratorio Andino"),
                                             .nit = QStringLiteral("800555111-2"), .fechaCreacion = ahora});
    }
    void TearDown() override {
        // Pending events run while the clock is still pinned, and only then is the clock restored.
        procesarEventos();
        reloj::restablecer();
    }

    void entrarComo(UserRole rol, const QString& id) {
        marco.iniciarSesion(pruebas::usuarioDePrueba(rol, id));
        // Reloads users from the local database so the provider knows the seeded names and the
        // logged-in user.
        marco.raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    }
    // Defaults are company e1, no rescheduling and state "Programado". Every service uses location
    // u1 and contact c1, and its consecutive is "ST-" plus the id.
    void servicio(const char* id, const char* tecnico, const FechaHora& fecha, const char* empresa = "e1",
                  std::optional<FechaHora> reprogramado = std::nullopt, const char* estado = "Programado") {
        ServicioTecnicoRepository(marco.db()).guardarOActualizarDesdeApi(
            {.id = QString::fromUtf8(id), .consecutivo = QStringLiteral("ST-") + QString::fromUtf8(id),
             .empresaId = QString::fromUtf8(empresa), .ubicacionId = QStringLiteral("u1"), .contactoId = QStringLiteral("c1"),
             .tecnicoId = QString::fromUtf8(tecnico), .fecha = fecha, .fechaReprogramacion = reprogramado,
             .tipoServicio = QStringLiteral("Calibración"), .estado = QString::fromUtf8(estado)});
    }
    // Waits until the agenda's index shows `visibles` services, then runs three more rounds so the
    // grid and legend are drawn.
    AgendaScreen* abrirAgenda(int visibles) {
        auto* agenda = new AgendaScreen(ContextoAgenda::de(marco.raiz()));
        marco.navegador().apilar(agenda);
        EXPECT_TRUE(esperarEnAgenda([&] { return agenda->indice().visibles() == visibles; }));
        procesarEventos(3);
        return agenda;
    }
    void tocarDia(AgendaScreen* agenda, QDate dia) {
        // Clicks the centre of the cell the grid reports for that day.
        QTest::mouseClick(agenda->cuadricula(), Qt::LeftButton, {}, agenda->cuadricula()->celdaDe(dia).center());
        procesarEventos(3);
    }
    DialogoMensaje* dialogo() {
        DialogoMensaje* d = nullptr;
        // Returns null if no message dialog opens within the wait.
        esperarEnAgenda([&] { return (d = DialogoMensaje::abierto(&marco.ventana())) != nullptr; });
        return d;
    }
    static QString textoDialogo(DialogoMensaje* d) { return d->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto(); }
    void aceptar(DialogoMensaje* d) {
        d->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos(3);
    }

    // 18 March 2026 at 10:00, a Wednesday, which matches the day-list title below. Declared before
    // `marco`, so it already holds this value when the frame is built.
    FechaHora ahora = FechaHora::local(2026, 3, 18, 10, 0);
    pruebas::EntornoApi entorno;
    pruebas::MarcoPrueba marco;
};

TEST_F(Agenda, LeyendaPuntosBusquedaYElDiaConSuLista) {
    entrarComo(UserRole::directorServicios, QStringLiteral("d-1"));
    // s1, s2 and s4 fall on the 18th. s3 has a technician with no user. s4 has a company that does
    // not exist. s5 was moved from the 18th to the 25th.
    servicio("s1", "t-1", FechaHora::local(2026, 3, 18, 14, 30));
    servicio("s2", "t-2", FechaHora::local(2026, 3, 18, 8, 5), "e2", std::nullopt, "En proceso");
    servicio("s3", "t-x", FechaHora::local(2026, 3, 20, 9, 0));
    servicio("s4", "t-1", FechaHora::local(2026, 3, 18, 10, 0), "borrada");
    servicio("s5", "t-2", FechaHora::local(2026, 3, 18, 7, 0), "e2", FechaHora::local(2026, 3, 25, 16, 0));
    // All five seeded services are visible to the director.
    AgendaScreen* agenda = abrirAgenda(5);

    EXPECT_EQ(agenda->tituloMes()->text(), QStringLiteral("Marzo 2026"));
    EXPECT_EQ(agenda->diaSeleccionado(), QDate(2026, 3, 18)) << "hoy es el día elegido al abrir";
    // A technician id with no matching user is shown as-is.
    EXPECT_EQ(nombresLeyenda(*agenda), (QStringList{"Carlos Gómez", "Diana Ríos", "t-x"})) << "un id sin usuario se muestra tal cual";
    // `dias[i]` is day i+1 of the month, so `[17]` is the 18th and `[24]` the 25th.
    const auto& dias = agenda->cuadricula()->mes().dias;
    // s1, s4 and s2 fall on the 18th for t-1, t-1 and t-2, giving two dots. s5 no longer counts
    // there.
    EXPECT_EQ(dias[17].puntos.size(), 2u);
    EXPECT_TRUE(dias[24].conServicios) << "el reprogramado queda en su nuevo día";
    EXPECT_FALSE(agenda->botonAgregar()->isHidden()) << "quien agenda tiene el botón";

    // The leading spaces and capitals still match "Laboratorio Andino". Only t-2's services in e2
    // remain, so the 20th (s3, in e1) loses its mark.
    QTest::keyClicks(agenda->busqueda(), QStringLiteral("  ANDINO"));
    EXPECT_EQ(nombresLeyenda(*agenda), (QStringList{"Diana Ríos"}));
    EXPECT_EQ(agenda->cuadricula()->mes().dias[17].puntos.size(), 1u);
    EXPECT_FALSE(agenda->cuadricula()->mes().dias[19].conServicios);
    agenda->busqueda()->clear();
    // Clearing the search brings back all three legend entries.
    EXPECT_EQ(nombresLeyenda(*agenda).size(), 3);

    tocarDia(agenda, QDate(2026, 3, 18));
    auto* dia = marco.actual<ServiciosDelDiaScreen>();
    ASSERT_NE(dia, nullptr);
    EXPECT_EQ(dia->titulo()->text(), QStringLiteral("Miércoles, 18 de marzo"));
    // Three services on the 18th: s1, s2 and s4. The rescheduled s5 is on the 25th.
    EXPECT_EQ(dia->resumen()->text(), QStringLiteral("2026 · 3 servicios"));
    QStringList filas;
    // Each row is rendered as hour, company and technician. The list is sorted by hour, and s4's
    // unknown company reads "Empresa no encontrada".
    for (const FilaServicioDia& f : dia->lista()->modelo().todas()) filas << reglas_agenda::horaDe(f.servicio) + u' ' + f.empresa + u' ' + f.tecnico;
    EXPECT_EQ(filas, (QStringList{"08:05 Laboratorio Andino Diana Ríos", "10:00 Empresa no encontrada Carlos Gómez",
                                  "14:30 Básculas Ñandú S.A.S. Carlos Gómez"}));

    // The first shown row is s2 at 08:05, which becomes the selected service when its detail
    // opens.
    dia->lista()->tocarMostrada(0);
    ASSERT_TRUE(esperarEnAgenda([&] { return marco.actual<ServicioDetalleScreen>() != nullptr; }));
    EXPECT_EQ(marco.raiz().buscar<ServicioTecnicoProvider>().servicioSeleccionado()->id, QStringLiteral("s2"));
    // The first back closes the detail and the second closes the day list, leaving the agenda on
    // the same month and day.
    marco.navegador().retroceder();
    marco.navegador().retroceder();
    procesarEventos(3);
    ASSERT_EQ(marco.actual<AgendaScreen>(), agenda);
    EXPECT_EQ(agenda->mesMostrado(), QDate(2026, 3, 1));
    EXPECT_EQ(agenda->diaSeleccionado(), QDate(2026, 3, 18));
}

TEST_F(Agenda, UnTecnicoSoloVeLosSuyosYEneroVuelveADiciembre) {
    // Set before opening, so the agenda treats 12 January 2026 as today.
    ahora = FechaHora::local(2026, 1, 12, 9, 0);
    entrarComo(UserRole::tecnico, QStringLiteral("t-1"));
    servicio("s1", "t-1", FechaHora::local(2026, 1, 12, 15, 0));
    servicio("s2", "t-2", FechaHora::local(2026, 1, 12, 8, 0));
    servicio("s3", "t-2", FechaHora::local(2026, 1, 14, 8, 0));
    // The technician sees only their own service, s1.
    AgendaScreen* agenda = abrirAgenda(1);
    EXPECT_EQ(nombresLeyenda(*agenda), QStringList{"Carlos Gómez"});
    // `dias[11]` is 12 January, and `dias[13]` the 14th, which has only t-2's service.
    EXPECT_EQ(agenda->cuadricula()->mes().dias[11].puntos.size(), 1u);
    EXPECT_FALSE(agenda->cuadricula()->mes().dias[13].conServicios);
    EXPECT_TRUE(agenda->botonAgregar()->isHidden()) << "un técnico no agenda";

    // Going back from January crosses into December of the previous year.
    QTest::mouseClick(agenda->botonAnterior(), Qt::LeftButton);
    EXPECT_EQ(agenda->tituloMes()->text(), QStringLiteral("Diciembre 2025"));
    QTest::mouseClick(agenda->botonSiguiente(), Qt::LeftButton);
    QTest::mouseClick(agenda->botonSiguiente(), Qt::LeftButton);
    EXPECT_EQ(agenda->tituloMes()->text(), QStringLiteral("Febrero 2026"));
    // February 2026 is laid out in five week rows.
    EXPECT_EQ(agenda->cuadricula()->mes().semanas, 5);
    QTest::mouseClick(agenda->botonAnterior(), Qt::LeftButton);

    // By keyboard: the arrows move the selection (the month follows it), Enter opens the day.
    QTest::keyClick(agenda->cuadricula(), Qt::Key_Up);
    QTest::keyClick(agenda->cuadricula(), Qt::Key_Up);
    EXPECT_EQ(agenda->diaSeleccionado(), QDate(2025, 12, 29));
    EXPECT_EQ(agenda->tituloMes()->text(), QStringLiteral("Diciembre 2025"));
    QTest::keyClick(agenda->cuadricula(), Qt::Key_Down);
    QTest::keyClick(agenda->cuadricula(), Qt::Key_Down);
    QTest::keyClick(agenda->cuadricula(), Qt::Key_Left);
    QTest::keyClick(agenda->cuadricula(), Qt::Key_Right);
    EXPECT_EQ(agenda->diaSeleccionado(), QDate(2026, 1, 12));
    // Return opens the selected day's list.
    QTest::keyClick(agenda->cuadricula(), Qt::Key_Return);
    procesarEventos(3);
    ASSERT_NE(marco.actual<ServiciosDelDiaScreen>(), nullptr);
    EXPECT_EQ(marco.actual<ServiciosDelDiaScreen>()->fecha(), QDate(2026, 1, 12));
    marco.navegador().retroceder();
    procesarEventos(3);

    tocarDia(agenda, QDate(2026, 1, 12));
    auto* dia = marco.actual<ServiciosDelDiaScreen>();
    ASSERT_NE(dia, nullptr);
    // One service uses the singular "servicio".
    EXPECT_EQ(dia->resumen()->text(), QStringLiteral("2026 · 1 servicio")) << "solo el suyo, en singular";
    EXPECT_FALSE(dia->vacia());
    marco.navegador().retroceder();
    procesarEventos(3);
    // The 14th has only t-2's service, which this technician cannot see, so the list is empty.
    tocarDia(agenda, QDate(2026, 1, 14));
    dia = marco.actual<ServiciosDelDiaScreen>();
    ASSERT_NE(dia, nullptr);
    EXPECT_TRUE(dia->vacia());
    // The empty state still shows the year and a count of 0.
    EXPECT_EQ(dia->resumen()->text(), QStringLiteral("2026 · 0 servicios"));
    EXPECT_FALSE(dia->accionActualizar()->isVisible()) << "el estado vacío no ofrece actualizar";
}

// ---- the new-service form ----

class NuevoServicio : public Agenda {
protected:
    void SetUp() override {
        Agenda::SetUp();
        AppDatabase& db = marco.db();
        UbicacionRepository ubicaciones(db);
        // An empty `nombre` is stored as no name. Locations are active unless stated.
        const auto ubicacion = [&](const char* id, const char* empresa, const QString& tipo, const char* nombre, const char* direccion,
                                   bool activa = true) {
            ubicaciones.guardarOActualizarDesdeApi({.id = QString::fromUtf8(id), .tipo = tipo, .empresaId = QString::fromUtf8(empresa),
                                                    .nombre = *nombre ? std::optional(QString::fromUtf8(nombre)) : std::nullopt,
                                                    .direccion = QString::fromUtf8(direccion), .ciudad = QStringLiteral("Bogotá"),
                                                    .departamento = QStringLiteral("Cundinamarca"), .activa = activa});
        };
        // u0 is e1's inactive main location, so the first active one, u1, is chosen. e2 gets only
        // a branch, u5, and no main location.
        ubicacion("u0", "e1", TipoUbicacion::empresa, "", "Calle vieja 1", false);
        ubicacion("u1", "e1", TipoUbicacion::empresa, "", "Cra 7 # 45-10");
        ubicacion("u2", "e1", TipoUbicacion::sede, "Planta Funza", "Km 2 vía Funza");
        ubicacion("u5", "e2", TipoUbicacion::sede, "Sede Norte", "Calle 170 # 9-30");
        ContactoRepository contactos(db);
        const auto contacto = [&](const char* id, const char* ubicacion, const QString& tipo, const char* nombre) {
            contactos.guardarOActualizarDesdeApi({.id = QString::fromUtf8(id), .ubicacionId = QString::fromUtf8(ubicacion), .tipo = tipo,
                                                  .nombre = QString::fromUtf8(nombre), .telefono = QStringLiteral("3104567788"),
                                                  .correo = QStringLiteral("contacto@cliente.co")});
        };
        // Each location has its own contacts. u1 and u2 each have a requester and a receiver, and
        // u5 has only a requester.
        contacto("c1", "u1", TipoContacto::solicitante, "Ana María Ruiz");
        contacto("c2", "u1", TipoContacto::quienRecibe, "Jorge Pérez");
        contacto("c3", "u2", TipoContacto::solicitante, "Sofía Lara");
        contacto("c4", "u2", TipoContacto::quienRecibe, "Mateo Gil");
        contacto("c5", "u5", TipoContacto::solicitante, "Inés Mora");
        // Vehicles are written straight into the local table and then loaded through the provider
        // below.
        const auto vehiculo = [&](const char* id, const char* placa, const char* tipo, const char* tecnico, const char* estado) {
            Vehiculo v;
            v.id = QString::fromUtf8(id);
            v.placa = QString::fromUtf8(placa);
            v.marca = QStringLiteral("Honda");
            v.tipo = QString::fromUtf8(tipo);
            v.tecnicoId = QString::fromUtf8(tecnico);
            v.estado = QString::fromUtf8(estado);
            db.insertar(db.vehiculos(), v);
        };
        // t-1 has one inactive and two active vehicles. t-2 has none.
        vehiculo("v1", "INA-001", "Moto", "t-1", "Inactivo");
        vehiculo("v2", "MOT-002", "Moto", "t-1", "Activo");
        vehiculo("v3", "CAM-004", "Camioneta", "t-1", "Activo");
        // The director logs in after the data is stored, so the users reloaded on login include
        // all three.
        entrarComo(UserRole::directorServicios, QStringLiteral("d-1"));
        marco.raiz().buscar<VehiculoProvider>().cargarVehiculos();
    }

    NuevoServicioScreen* abrirFormulario() {
        formulario = new NuevoServicioScreen(ContextoAgenda::de(marco.raiz()));
        marco.navegador().apilar(formulario);
        procesarEventos(5);
        return formulario;
    }
    // Clears the search, types the text, and picks the first shown result. The ASSERT returns only
    // from this helper.
    void buscarYElegir(const QString& texto) {
        formulario->busqueda()->clear();
        QTest::keyClicks(formulario->busqueda(), texto);
        ASSERT_TRUE(formulario->resultados()->isVisibleTo(formulario));
        formulario->resultados()->tocarMostrada(0);
        procesarEventos(3);
    }
    // Everything the save checks, with the first company's main location.
    void llenar() {
        // "900123" matches e1's NIT.
        buscarYElegir(QStringLiteral("900123"));
        // `activated` is emitted directly, as a user choice would, so the form records the first
        // contact.
        emit formulario->selectorSolicita()->activated(0);
        emit formulario->selectorRecibe()->activated(0);
        formulario->elegirTecnico(QStringLiteral("t-1"));
        formulario->chipTipo(QStringLiteral("Verificación"))->click();
        // Two chips, which are saved joined in click order.
        formulario->chipTipo(QStringLiteral("Ajuste"))->click();
        formulario->establecerFecha(QDate(2026, 3, 20));
    }
    int serviciosGuardados() { return static_cast<int>(ServicioTecnicoRepository(marco.db()).obtenerServicios().size()); }

    NuevoServicioScreen* formulario = nullptr;
};

// Picking a company fills in its main location and contacts, and the pickers keep their entries
// when providers reload.
TEST_F(NuevoServicio, LaEmpresaTomaSuPrincipalYLosSelectoresSeCinenASusEntradas) {
    abrirFormulario();
    EXPECT_TRUE(formulario->resultados()->isHidden());
    buscarYElegir(QStringLiteral("900123"));
    EXPECT_EQ(formulario->busqueda()->text(), QStringLiteral("Básculas Ñandú S.A.S."));
    EXPECT_TRUE(formulario->resultados()->isHidden()) << "elegir vacía los resultados";
    const auto& f = formulario->formulario();
    // The inactive u0 is skipped in favour of u1.
    EXPECT_EQ(f.ubicacionPrincipal, QStringLiteral("u1")) << "la primera principal activa";
    EXPECT_EQ(f.ubicacionServicio(), QStringLiteral("u1"));
    // Main locations are listed as "address - city". The branch picker lists the name and starts
    // with nothing chosen.
    EXPECT_EQ(entradasDe(formulario->selectorPrincipal()), QStringList{"Cra 7 # 45-10 - Bogotá"});
    EXPECT_EQ(formulario->selectorPrincipal()->currentIndex(), 0);
    EXPECT_EQ(entradasDe(formulario->selectorSede()), QStringList{"Planta Funza"});
    EXPECT_EQ(formulario->selectorSede()->currentIndex(), -1);
    EXPECT_EQ(formulario->direccion()->text(), QStringLiteral("Cra 7 # 45-10, Bogotá, Cundinamarca"));
    EXPECT_EQ(entradasDe(formulario->selectorSolicita()), QStringList{"Ana María Ruiz"});
    EXPECT_EQ(entradasDe(formulario->selectorRecibe()), QStringList{"Jorge Pérez"});
    // Item data at `Qt::UserRole + 1` carries the contact's phone and e-mail text.
    EXPECT_EQ(formulario->selectorSolicita()->itemData(0, Qt::UserRole + 1).toString(),
              QStringLiteral("Tel: 3104567788\nCorreo: contacto@cliente.co"));

    // Another screen reloads every location and every contact: the pickers keep to their own.
    marco.raiz().buscar<UbicacionProvider>().cargarUbicaciones();
    // Reloading every location and contact in the providers does not widen the pickers.
    marco.raiz().buscar<ContactoProvider>().cargarContactos();
    procesarEventos(2);
    EXPECT_EQ(entradasDe(formulario->selectorPrincipal()), QStringList{"Cra 7 # 45-10 - Bogotá"});
    EXPECT_EQ(entradasDe(formulario->selectorSede()), QStringList{"Planta Funza"});
    EXPECT_EQ(entradasDe(formulario->selectorSolicita()), QStringList{"Ana María Ruiz"});

    emit formulario->selectorSolicita()->activated(0);
    emit formulario->selectorRecibe()->activated(0);
    EXPECT_EQ(f.contactoSolicita, QStringLiteral("c1"));
    // Choosing the branch makes u2 the service location, clears both contacts, and refills the
    // pickers with u2's contacts.
    emit formulario->selectorSede()->activated(0);
    procesarEventos(2);
    EXPECT_EQ(f.ubicacionServicio(), QStringLiteral("u2")) << "la sede es la ubicación del servicio";
    EXPECT_EQ(f.contactoSolicita, std::nullopt) << "otra ubicación borra los contactos";
    EXPECT_EQ(f.contactoRecibe, std::nullopt);
    EXPECT_EQ(entradasDe(formulario->selectorSolicita()), QStringList{"Sofía Lara"});
    EXPECT_EQ(formulario->selectorSolicita()->currentIndex(), -1);
    emit formulario->selectorSolicita()->activated(0);
    // Going back to the main location clears the branch and the chosen contact again.
    emit formulario->selectorPrincipal()->activated(0);
    procesarEventos(2);
    EXPECT_EQ(f.sede, std::nullopt);
    EXPECT_EQ(f.contactoSolicita, std::nullopt);

    // Editing the search afterwards changes only the results.
    formulario->busqueda()->clear();
    // Typing after a choice only updates the results. The chosen company and location stay.
    QTest::keyClicks(formulario->busqueda(), QStringLiteral("andino"));
    EXPECT_TRUE(formulario->resultados()->isVisibleTo(formulario));
    EXPECT_EQ(f.empresa->id, QStringLiteral("e1"));
    EXPECT_EQ(f.ubicacionPrincipal, QStringLiteral("u1"));
    formulario->busqueda()->selectAll();
    // Replacing the text with spaces hides the results.
    QTest::keyClicks(formulario->busqueda(), QStringLiteral("  "));
    EXPECT_TRUE(formulario->resultados()->isHidden()) << "una búsqueda en blanco no muestra resultados";
}

TEST_F(NuevoServicio, SinUbicacionPrincipalAvisaYSePuedeElegirUnaSede) {
    abrirFormulario();
    // e2 has no main location, so a notice opens, but its branch u5 can still be chosen.
    buscarYElegir(QStringLiteral("andino"));
    DialogoMensaje* d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(textoDialogo(d), QStringLiteral("Esta empresa no tiene una ubicación principal registrada."));
    aceptar(d);
    const auto& f = formulario->formulario();
    EXPECT_EQ(f.ubicacionServicio(), std::nullopt);
    EXPECT_EQ(formulario->selectorPrincipal()->count(), 0);
    emit formulario->selectorSede()->activated(0);
    procesarEventos(2);
    EXPECT_EQ(f.ubicacionServicio(), QStringLiteral("u5"));
    EXPECT_EQ(entradasDe(formulario->selectorSolicita()), QStringList{"Inés Mora"});
}

TEST_F(NuevoServicio, ElTecnicoTraeSuPrimerVehiculoActivoYLaCantidadSuUltimoEntero) {
    abrirFormulario();
    // The "no technician" label shows until someone is chosen.
    EXPECT_TRUE(formulario->findChild<QLabel*>(QStringLiteral("sinTecnico"))->isVisibleTo(formulario));
    QStringList tecnicos = entradasDe(formulario->selectorTecnico());
    // Sorted because the picker's own order is not what is checked.
    tecnicos.sort();
    EXPECT_EQ(tecnicos, (QStringList{"Carlos Gómez - Técnico de campo", "Diana Ríos - Supervisora", "Laura Méndez - Directora"}));
    QComboBox* selector = formulario->selectorTecnico();
    emit selector->activated(selector->findData(QStringLiteral("t-1")));
    const auto& f = formulario->formulario();
    // The first active vehicle is chosen. The inactive v1 is skipped, so the value is MOT-002's
    // plate.
    EXPECT_EQ(f.vehiculo, QStringLiteral("MOT-002"));
    // "Sin vehículo" comes first, then the active vehicles as "type - plate - brand".
    EXPECT_EQ(entradasDe(formulario->selectorVehiculo()),
              (QStringList{"Sin vehículo", "Moto - MOT-002 - Honda", "Camioneta - CAM-004 - Honda"}));
    EXPECT_EQ(formulario->selectorVehiculo()->currentText(), QStringLiteral("Moto - MOT-002 - Honda"));
    // Entry 0 clears the vehicle.
    emit formulario->selectorVehiculo()->activated(0);
    EXPECT_EQ(f.vehiculo, std::nullopt);
    // t-2 has no active vehicle, so the choice falls back to "Sin vehículo".
    emit selector->activated(selector->findData(QStringLiteral("t-2")));
    EXPECT_EQ(f.vehiculo, std::nullopt) << "sin vehículo activo";
    EXPECT_EQ(formulario->selectorVehiculo()->currentText(), QStringLiteral("Sin vehículo"));

    formulario->agregarEquipo();
    formulario->agregarEquipo();
    QTest::keyClicks(formulario->campoTipoEquipo(0), QStringLiteral("Balanza"));
    QLineEdit* cantidad = formulario->campoCantidad(0);
    // Keystrokes arrive one by one, and the quantity keeps the last positive integer typed. "0",
    // "-3" and "dos" leave it at 5. In "2.5" the first key gives 2 and the rest do not change it.
    // In "12", "1" then "12" end at 12.
    const std::pair<const char*, int> pasos[] = {{"5", 5}, {"0", 5}, {"-3", 5}, {"dos", 5}, {"2.5", 2}, {"12", 12}};
    for (const auto& [texto, esperado] : pasos) {
        cantidad->selectAll();
        QTest::keyClicks(cantidad, QString::fromUtf8(texto));
        EXPECT_EQ(f.equipos[0]["cantidad"].get<int>(), esperado) << texto;
    }
    EXPECT_EQ(f.equipos[0]["tipo"], "Balanza");
    // A new equipment row starts with an empty type and a quantity of 1.
    EXPECT_EQ(f.equipos[1], (Json{{"tipo", ""}, {"cantidad", 1}}));
    // Removing row 0 leaves the former second row, whose field shows its 1.
    formulario->quitarEquipo(0);
    procesarEventos(2);
    ASSERT_EQ(f.equipos.size(), 1u);
    EXPECT_EQ(formulario->campoCantidad(0)->text(), QStringLiteral("1"));
}

TEST_F(NuevoServicio, LasFilasDeEquiposYLaOtsSeVenComoLosDemasCampos) {
    abrirFormulario();
    formulario->agregarEquipo();
    procesarEventos();
    // The search field shows the form's text field: its height and its dark outline.
    const auto aspecto = [](QLineEdit* campo) {
        // Returns the field's height and the colour of its left-edge pixel at mid height, which is
        // where the outline shows.
        const QImage imagen = campo->grab().toImage();
        return std::pair(campo->height(), imagen.pixelColor(0, imagen.height() / 2).name().toStdString());
    };
    const auto propio = aspecto(formulario->busqueda());
    for (QLineEdit* campo : {formulario->campoTipoEquipo(0), formulario->campoCantidad(0), formulario->campoOts()}) {
        ASSERT_NE(campo, nullptr);
        EXPECT_EQ(aspecto(campo), propio) << campo->accessibleName().toStdString();
    }
}

TEST_F(NuevoServicio, GuardarSinNadaSoloPideLaEmpresaYUnTecnicoQueSeFueSeBorra) {
    abrirFormulario();
    // An empty save stops at the first check: the company.
    formulario->guardar();
    DialogoMensaje* d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<TextoAjustado*>(QStringLiteral("tituloMensaje"))->texto(), QStringLiteral("Atención"));
    EXPECT_EQ(textoDialogo(d), QStringLiteral("Seleccione una empresa."));
    aceptar(d);

    llenar();
    // The technician leaves the users for services before the save.
    UserModel ido = pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1"), QStringLiteral("Carlos Gómez"));
    // The technician is marked inactive and users are reloaded, so the chosen t-1 is no longer
    // offered.
    ido.activo = false;
    UsuarioRepository(marco.db()).guardarOActualizarUsuario(ido);
    marco.raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    // The save refuses, clears the technician and vehicle choice, and writes nothing.
    formulario->guardar();
    d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(textoDialogo(d), QStringLiteral("Seleccione el responsable del servicio."));
    aceptar(d);
    EXPECT_EQ(formulario->formulario().tecnicoId, std::nullopt) << "la elección se borra";
    EXPECT_EQ(formulario->formulario().vehiculo, std::nullopt);
    EXPECT_EQ(formulario->selectorTecnico()->currentIndex(), -1);
    EXPECT_EQ(serviciosGuardados(), 0);
}

TEST_F(NuevoServicio, UnSoloGuardadoQueDejaElBotonApagadoYCierraAlAceptar) {
    // The page count before the form, used to show that accepting closes it.
    const int paginas = marco.navegador().count();
    abrirFormulario();
    llenar();
    formulario->guardar();
    // The second call while the first save runs is ignored.
    formulario->guardar();
    EXPECT_TRUE(formulario->guardando());
    DialogoMensaje* d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<TextoAjustado*>(QStringLiteral("tituloMensaje"))->texto(), QStringLiteral("¡Programación guardada!"));
    EXPECT_EQ(textoDialogo(d), QStringLiteral("El servicio ha sido programado correctamente."));
    EXPECT_FALSE(formulario->botonGuardar()->isEnabled()) << "tras guardar el botón sigue apagado";
    // A third call after the success also stores nothing.
    formulario->guardar();
    procesarEventos(3);

    const std::vector<ServicioTecnicoModel> guardados = ServicioTecnicoRepository(marco.db()).obtenerServicios();
    ASSERT_EQ(guardados.size(), 1u) << "una segunda pulsación no guarda otra vez";
    const ServicioTecnicoModel& s = guardados.front();
    // The two chips are joined with ", " in click order, and the date is stored at midnight.
    EXPECT_EQ(s.tipoServicio, QStringLiteral("Verificación, Ajuste"));
    EXPECT_EQ(s.fecha, FechaHora::local(2026, 3, 20, 0, 0));
    EXPECT_EQ(s.vehiculo, QStringLiteral("MOT-002"));
    EXPECT_EQ(s.estado, QStringLiteral("Programado"));
    // Until the server assigns one, the consecutive is "PENDIENTE-" plus the new id.
    EXPECT_EQ(s.consecutivo, QStringLiteral("PENDIENTE-") + *s.id);
    EXPECT_EQ(marco.raiz().buscar<ServicioTecnicoProvider>().servicioSeleccionado()->id, s.id);
    // The save queues exactly one CREAR entry for the services endpoint.
    const auto cola = marco.db().consultar(
        QStringLiteral("SELECT operacion FROM sync_pendientes WHERE endpoint = 'servicios_tecnicos.php'"));
    ASSERT_EQ(cola.size(), 1u);
    EXPECT_EQ(cola.front().texto(u"operacion"), QStringLiteral("CREAR"));

    aceptar(d);
    procesarEventos(3);
    EXPECT_EQ(marco.navegador().count(), paginas) << "aceptar cierra el formulario";
}

TEST_F(NuevoServicio, UnRechazoAlGuardarSeMuestraYPermiteGuardarOtraVez) {
    // gerencia sees the agenda but may not schedule: the holder refuses before writing.
    entrarComo(UserRole::gerencia, QStringLiteral("g-1"));
    abrirFormulario();
    llenar();
    formulario->guardar();
    DialogoMensaje* d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(textoDialogo(d), QStringLiteral("No fue posible completar la operación: No tienes permisos para agendar servicios técnicos."));
    EXPECT_FALSE(formulario->guardando());
    EXPECT_TRUE(formulario->botonGuardar()->isEnabled());
    // After the refusal, the form keeps what was entered and the button is enabled again.
    EXPECT_EQ(formulario->formulario().empresa->id, QStringLiteral("e1")) << "lo escrito se conserva";
    EXPECT_EQ(serviciosGuardados(), 0);
    aceptar(d);
}

TEST_F(NuevoServicio, DesdeElBotonDeLaAgendaHastaElServidor) {
    marco.raiz().contextoSincronizacion().establecerEsperaAviso(std::chrono::hours(1));
    // The agenda opens with no services, and the director sees the add button.
    AgendaScreen* agenda = abrirAgenda(0);
    ASSERT_FALSE(agenda->botonAgregar()->isHidden());
    QTest::mouseClick(agenda->botonAgregar(), Qt::LeftButton);
    procesarEventos(5);
    formulario = marco.actual<NuevoServicioScreen>();
    ASSERT_NE(formulario, nullptr);
    llenar();
    formulario->guardar();
    DialogoMensaje* d = dialogo();
    ASSERT_NE(d, nullptr);
    aceptar(d);
    // Accepting the success message closes the form and returns to the same agenda.
    ASSERT_TRUE(esperarEnAgenda([&] { return marco.actual<AgendaScreen>() == agenda; }));
    // `dias[19]` is 20 March, the date that `llenar` sets.
    EXPECT_TRUE(agenda->cuadricula()->mes().dias[19].conServicios) << "el servicio nuevo está en su día";
    EXPECT_EQ(nombresLeyenda(*agenda), QStringList{"Carlos Gómez"});

    const ServicioTecnicoModel agendado = *marco.raiz().buscar<ServicioTecnicoProvider>().servicioSeleccionado();
    const Json c = agendado.cuerpoPeticion();
    // The reply echoes the queued body under snake_case keys and assigns the consecutive
    // "ST-0099".
    const Json servidor = {{"id", c["id"]},
                           {"consecutivo", "ST-0099"},
                           {"empresa_id", c["empresaId"]},
                           {"ubicacion_id", c["ubicacionId"]},
                           {"contacto_id", c["contactoId"]},
                           {"quien_recibe_id", c["quienRecibeId"]},
                           {"tecnico_id", c["tecnicoId"]},
                           {"vehiculo", c["vehiculo"]},
                           {"fecha", c["fecha"]},
                           {"usuario_creacion", c["usuarioCreacion"]},
                           {"tipo_servicio", c["tipoServicio"]},
                           {"prioridad", c["prioridad"]},
                           {"estado", c["estado"]},
                           {"requiere_informe", 1},
                           {"version", 1}};
    entorno.api.responder("POST", "/servicios_tecnicos.php",
                          pruebas::RespuestaGuion::json(200, Json{{"status", "ok"}, {"data", servidor}}.dump()));
    // Sends the pending queue and waits for it to finish.
    runSync(marco.raiz().buscar<SyncManager>().sincronizarPendientes(true));

    bool enviado = false;
    // True if any recorded request to the endpoint was a POST.
    for (const auto& p : entorno.api.peticionesA("/servicios_tecnicos.php")) enviado = enviado || p.metodo == "POST";
    EXPECT_TRUE(enviado);
    EXPECT_TRUE(marco.db()
                    .consultar(QStringLiteral("SELECT id FROM sync_pendientes WHERE endpoint = 'servicios_tecnicos.php'"))
                    .empty());
    // The local copy takes the server's consecutive in place of the pending one.
    EXPECT_EQ(ServicioTecnicoRepository(marco.db()).obtenerServicioPorId(*agendado.id)->consecutivo, QStringLiteral("ST-0099"));
    // After reloading services from the provider, the day is still marked.
    runSync(marco.raiz().buscar<ServicioTecnicoProvider>().cargarServicios());
    procesarEventos(2);
    EXPECT_TRUE(agenda->cuadricula()->mes().dias[19].conServicios);
}

}  // namespace
}  // namespace korvan
