// The laboratory's work in the application frame against the API stand-in: the per-item screen
// (registering, its refusal, a registration cut off and corrected, assigning technicians, the
// report of a walk-in), the row of actions
// (the truck's message, the release and the mark that replaces the truck) and the work list
// (the mass table of a technician, its selection, the mass intervention with its message and
// the request's general report).

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/certificado_provider.h"
#include "providers/laboratorio_provider.h"
#include "providers/logistica_provider.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "repositories/modulo_documento_repository.h"
#include "repositories/solicitud_ingreso_repository.h"
#include "repositories/usuario_repository.h"
#include "providers/user_provider.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/soporte/archivos_soporte_widget.h"
#include "screens/laboratorio/acciones_equipo_laboratorio.h"
#include "screens/laboratorio/dialogos_laboratorio.h"
#include "screens/laboratorio/informe_laboratorio_screen.h"
#include "screens/laboratorio/intervencion_laboratorio_screen.h"
#include "screens/laboratorio/tablas_intervencion_masiva.h"
#include "utils/diagnostico.h"
#include "utils/json.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QComboBox>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Fixture for every test here. SetUp silences diagnostics, builds the frame, seeds the user
// directory and the request sol-9, and signs the director in. The helpers open screens, wait for
// dialogs and messages, and count queued operations. entorno is declared before marco, so marco is
// destroyed first; TearDown also resets it explicitly.
class TrabajoLaboratorio : public ::testing::Test {
protected:
    void SetUp() override {
        // Diagnostic output goes to a lambda that drops it. TearDown puts the normal output back
        // with restablecer, so no test leaks this sink into the next.
        diagnostico::establecerSalida([](const QString&) {});
        // The frame starts at 1200x800. The narrow-table test relies on that width fitting every
        // mass column before it shrinks the window to 640.
        marco = std::make_unique<MarcoPrueba>(std::function<QWidget*()>{}, QSize(1200, 800));
        // The director is the signed-in user unless a test switches sessions. A registration
        // dialog opened by the director therefore proposes director-001 as its technician.
        const UserModel director = usuarioDePrueba(UserRole::directorServicios, QStringLiteral("director-001"), QStringLiteral("Director"));
        // The directory: the signed-in director, four technicians and a commercial user.
        UsuarioRepository usuarios(db());
        // guardarOActualizarUsuario is called once per id here, so the directory ends with six
        // users: the director, four technicians and one commercial user.
        usuarios.guardarOActualizarUsuario(director);
        // The id pattern pads to only one digit. With i from 1 to 4 the ids are tecnico-001 …
        // tecnico-004; a tenth technician would become tecnico-0010.
        for (int i = 1; i <= 4; ++i) {
            usuarios.guardarOActualizarUsuario(usuarioDePrueba(UserRole::tecnico, QStringLiteral("tecnico-00%1").arg(i),
                                                               QStringLiteral("Técnico %1").arg(i), QStringLiteral("Técnico")));
        }
        // The commercial user is the one directory entry the assignment dialog does not offer.
        // That dialog lists 5 candidates: the director and the four technicians.
        usuarios.guardarOActualizarUsuario(usuarioDePrueba(UserRole::comercial, QStringLiteral("comercial-001"), QStringLiteral("Ventas")));
        // Users are written straight to the database, so the provider reloads from the local base
        // before any screen reads the directory.
        buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        marco->iniciarSesion(director);
        // The admission request "sol-9" as this device stores it: the client named, no contact.
        SolicitudIngresoModel solicitud;
        // Every item helper call with the default request links to this id. Walk-ins pass an empty
        // request id instead.
        solicitud.id = QStringLiteral("sol-9");
        // This consecutivo is the admission number a request item's card shows. It also names the
        // general report file, Informe_General_LAB-9.pdf.
        solicitud.consecutivo = QStringLiteral("LAB-9");
        solicitud.solicitadoPorId = QStringLiteral("director-001");
        // The release copies this company id into the logistics process it opens, as
        // ElClienteDeLaSolicitud checks with emp-9.
        solicitud.empresaId = QStringLiteral("emp-9");
        // This client name is what item cards, the certificate selector and logistics processes
        // show for items of sol-9.
        solicitud.aNombreDe = QStringLiteral("Lácteos del Valle S.A.");
        solicitud.nit = QStringLiteral("900123456-7");
        solicitud.tipoSolicitud = QStringLiteral("MASIVA");
        solicitud.estado = QStringLiteral("SOLICITADA");
        // The request goes in through the repository, not a provider. Only item() reloads a
        // provider afterwards.
        SolicitudIngresoRepository(db()).insertar(solicitud);
    }
    void TearDown() override {
        // Any dialog still open is closed before the frame is destroyed. Tests such as the
        // logistics-only one leave a refused dialog behind.
        marco->cerrarDialogo();
        marco.reset();
        diagnostico::restablecer();
    }

    AppDatabase& db() { return marco->db(); }
    template <class T>
    T& buscar() {
        // The root looks up the single instance of provider T. Tests use it to drive providers
        // directly, bypassing the screens.
        return marco->raiz().buscar<T>();
    }
    // Stores an item and reloads the holder.
    EquipoEnServicioModel item(const QString& id, const QString& estado, const QString& solicitud = QStringLiteral("sol-9"),
                               std::optional<QString> tecnico = std::nullopt, int orden = 0) {
        // Builds and stores one item, then reloads the item provider synchronously. Screens opened
        // afterwards see the item, and an already open list picks it up through the provider. Only
        // id, request, state, technician and minute vary between calls.
        EquipoEnServicioModel e;
        e.id = id;
        e.solicitudId = solicitud;
        // An empty request gives "LAB-W" plus the id, so w2 becomes LAB-Ww2 and its report is
        // Informe_LAB-Ww2.pdf. Any other request gives "LAB-9." plus the id, even on sol-8, so b0
        // becomes LAB-9.b0.
        e.consecutivo = solicitud.isEmpty() ? QStringLiteral("LAB-W") + id : QStringLiteral("LAB-9.") + id;
        // orden becomes the minute after hour 8, so a higher orden is a later admission. The mass
        // table lists newest first: with f0…f5, f5 sits at row 1.
        e.fechaIngreso = FechaHora::local(2026, 3, 5, 8, orden);
        e.estado = estado;
        e.estadoRecepcion = QStringLiteral("Recibido");
        e.tipoEquipo = QStringLiteral("Balanza");
        e.marca = QStringLiteral("Ohaus");
        e.modelo = QStringLiteral("PX");
        // The serial SN-<id> is what the logistics release in the logistics-only test passes, and
        // what the certificate selector label shows.
        e.serial = QStringLiteral("SN-") + id;
        e.tecnicoId = std::move(tecnico);
        EquipoEnServicioRepository(db()).insertar(e);
        // runSync blocks until cargarEquipos finishes. Without it, a screen pushed right after
        // could read the provider before the new row is in.
        runSync(buscar<EquipoEnServicioProvider>().cargarEquipos());
        return e;
    }
    // Waits up to 20 seconds for a message dialog and returns its text. On timeout it returns an
    // empty string, so an EXPECT_EQ on it fails with a readable difference instead of
    // dereferencing null.
    QString mensaje() {
        (void)QTest::qWaitFor([this] { return DialogoMensaje::abierto(&marco->ventana()) != nullptr; }, 20000);
        DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana());
        if (!m) return {};
        // The text label must exist as a child named textoMensaje. A message dialog without it
        // would crash here.
        return m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto();
    }
    void aceptar() {
        // Does nothing when no message is open. The events processed after the click let the
        // follow-up run before the test checks it, such as pushing the report preview or closing
        // the dialog.
        if (DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana())) m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos();
    }
    // Waits up to 10 seconds for any child of type D on the window. It returns the first one
    // found, or null on timeout.
    template <class D>
    D* dialogo() {
        (void)QTest::qWaitFor([this] { return marco->ventana().findChild<D*>() != nullptr; }, 10000);
        return marco->ventana().findChild<D*>();
    }
    InformeLaboratorioScreen* abrirEquipo(const EquipoEnServicioModel& e) {
        auto* s = new InformeLaboratorioScreen(e);
        // The screen is pushed onto the navigator's stack. Tests leave it with retroceder, which
        // also closes any PDF preview pushed above it.
        marco->navegador().apilar(s);
        procesarEventos();
        return s;
    }
    IntervencionLaboratorioScreen* abrirLista() {
        auto* s = new IntervencionLaboratorioScreen;
        marco->navegador().apilar(s);
        // EXPECT, not ASSERT, because the helper returns a value. A list still loading after 20
        // seconds is reported but the pointer is still returned.
        EXPECT_TRUE(QTest::qWaitFor([s] { return s->contenido() != IntervencionLaboratorioScreen::Contenido::cargando; }, 20000));
        procesarEventos();
        return s;
    }
    // Returns the first tool button under dentro whose tooltip matches ayuda exactly, or null.
    // Tests find row actions by their help text.
    static QToolButton* botonConAyuda(QWidget* dentro, const QString& ayuda) {
        for (QToolButton* b : dentro->findChildren<QToolButton*>()) {
            if (b->toolTip() == ayuda) return b;
        }
        return nullptr;
    }
    static QStringList ayudas(const FilaAccionesLaboratorio* fila) {
        QStringList r;
        // Reads the row's declared actions rather than its widgets. The list therefore shows the
        // actions the row currently holds, for example after the truck is replaced by the
        // logistics mark.
        for (const AccionFila& a : fila->acciones()) r << a.ayuda;
        return r;
    }
    // The row of the item `id` in the mass model (-1 when it is not there).
    static int filaDe(const ModeloTablasMasivas* m, const QString& id) {
        // Row 0 of the mass model is a table heading (its cuantos counts the items), so an item is
        // always found at 1 or later. Callers assert a result above 0.
        for (int f = 0; f < m->filas(); ++f) {
            if (m->fila(f).equipo.id == id) return f;
        }
        return -1;
    }
    // The updates the item's stored document holds.
    std::size_t actualizacionesDe(const QString& id) {
        // Counts the entries in the actualizaciones array of the item's stored laboratory
        // document. A refused or failed registration leaves the count unchanged.
        return buscar<LaboratorioProvider>().servicio().documento(id)["actualizaciones"].size();
    }
    // An operation may still sit in sync_pendientes or may already have been posted. Both places
    // are counted so the test passes either way.
    int cuantasEnCola(const char* accion) {
        int n = 0;
        for (const FilaSql& f : db().consultar(QStringLiteral("SELECT payload FROM sync_pendientes WHERE endpoint = "
                                                              "'laboratorio_intervenciones.php'"))) {
            // Matching is by substring of the payload. Any queued row whose payload mentions
            // accion counts once.
            if (f.texto(u"payload")->contains(QLatin1String(accion))) ++n;
        }
        for (const PeticionRecibida& p : entorno.api.peticionesA("/laboratorio_intervenciones.php")) {
            // Only POST requests to the interventions endpoint whose body contains accion are
            // counted.
            if (p.metodo == "POST" && p.cuerpo.find(accion) != std::string::npos) ++n;
        }
        return n;
    }

    // The API environment is a member, so each test gets its own, and it outlives marco because
    // members are destroyed in reverse order.
    EntornoApi entorno;
    std::unique_ptr<MarcoPrueba> marco;
};

TEST_F(TrabajoLaboratorio, RecepcionDesdeLaListaYRechazoQueConservaElDialogo) {
    // Five items only admitted, with minutes 0 to 4. They are not yet work, so the list reports
    // vacio, but the mass model still holds them.
    for (int i = 0; i < 5; ++i) item(QStringLiteral("m%1").arg(i), QStringLiteral("Ingresado al laboratorio"), QStringLiteral("sol-9"), {}, i);
    IntervencionLaboratorioScreen* lista = abrirLista();
    // Items not received are not work: nothing visible yet, the table is not shown.
    EXPECT_EQ(lista->contenido(), IntervencionLaboratorioScreen::Contenido::vacio);
    ModeloTablasMasivas* m = lista->modeloMasivo();
    // 6 rows = 1 heading row + 5 items.
    ASSERT_EQ(m->filas(), 6);
    // Row 1 is the newest item, m4 (orden 4), which the test then opens.
    EXPECT_FALSE(m->marcable(1)) << "un equipo Ingresado al laboratorio no se marca";

    // "Abrir" of the newest row, then its reception.
    lista->abrir(m->fila(1).equipo);
    // The list's abrir pushes the item's screen; processing events lets the push finish before
    // actual() is read.
    procesarEventos();
    auto* s = marco->actual<InformeLaboratorioScreen>();
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->botonRegistrar()->isHidden());
    s->registrar();
    auto* d = dialogo<DialogoRegistroLaboratorio>();
    ASSERT_NE(d, nullptr);
    // For an item still "Ingresado al laboratorio" the dialog proposes a reception. The technician
    // defaults to the signed-in director.
    EXPECT_EQ(d->campoTipo()->currentData().toString(), QStringLiteral("recepcion"));
    EXPECT_EQ(d->campoTecnico()->currentData().toString(), QStringLiteral("director-001"));
    d->boton(DialogoRegistroLaboratorio::kGuardar)->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Recepción registrada."));
    aceptar();
    // A saved reception moves the item to Recibido. The success message closes the dialog.
    EXPECT_EQ(s->equipoActual().estado, QStringLiteral("Recibido"));
    EXPECT_EQ(marco->ventana().findChild<DialogoRegistroLaboratorio*>(), nullptr);

    // A refusal keeps the dialog and what was typed.
    s->registrar();
    d = dialogo<DialogoRegistroLaboratorio>();
    ASSERT_NE(d, nullptr);
    // Once the item is Recibido, the next registration proposes a diagnosis instead.
    EXPECT_EQ(d->campoTipo()->currentData().toString(), QStringLiteral("diagnostico"));
    // Finalization with only work text is refused, because the item has no diagnosis or
    // intervention on record yet.
    d->campoTipo()->setCurrentIndex(d->campoTipo()->findData(QStringLiteral("finalizacion")));
    d->campoTrabajo()->setPlainText(QStringLiteral("Limpieza"));
    d->boton(DialogoRegistroLaboratorio::kGuardar)->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Registre al menos un diagnóstico o intervención antes de finalizar."));
    aceptar();
    // The same dialog instance stays open after a refusal, and its type and text are left as
    // typed.
    ASSERT_EQ(marco->ventana().findChild<DialogoRegistroLaboratorio*>(), d);
    EXPECT_EQ(d->campoTrabajo()->toPlainText(), QStringLiteral("Limpieza"));
    EXPECT_EQ(d->campoTipo()->currentData().toString(), QStringLiteral("finalizacion"));
    // The refused dialog is closed by hand before returning to the list.
    marco->cerrarDialogo();

    // Back on the list the row reads "Recibido" and may be ticked; the list is no longer empty.
    marco->navegador().retroceder();
    procesarEventos();
    // The list learns the new state through the provider. The test waits for row 1 to read
    // Recibido instead of reading it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->fila(1).equipo.estado == QStringLiteral("Recibido"); }, 10000));
    EXPECT_TRUE(m->marcable(1));
    EXPECT_EQ(lista->contenido(), IntervencionLaboratorioScreen::Contenido::lista);
    // "Seleccionar todos" ticks the one eligible row and keeps its label; again, it empties.
    m->alternarTodos(QStringLiteral("sol-9"));
    EXPECT_EQ(m->seleccion(QStringLiteral("sol-9")), QSet<QString>{QStringLiteral("m4")});
    EXPECT_EQ(m->textoSeleccionar(QStringLiteral("sol-9")), QStringLiteral("Seleccionar todos"));
    // A second toggle clears the selection.
    m->alternarTodos(QStringLiteral("sol-9"));
    EXPECT_TRUE(m->seleccion(QStringLiteral("sol-9")).isEmpty());
}

TEST_F(TrabajoLaboratorio, AsignarDosTecnicosLosEncolaYSusChips) {
    const EquipoEnServicioModel e = item(QStringLiteral("a1"), QStringLiteral("Recibido"));
    InformeLaboratorioScreen* s = abrirEquipo(e);
    // A fresh Recibido item has no technician, so no chips are shown.
    EXPECT_TRUE(s->tecnicosMostrados().empty());
    s->asignar();
    auto* d = dialogo<DialogoTecnicosIntervencion>();
    ASSERT_NE(d, nullptr);
    const QAbstractItemModel* candidatos = d->lista()->model();
    // The candidates list's rows carry each user's id under Qt::UserRole.
    ASSERT_EQ(candidatos->rowCount(), 5);  // the active service users, in directory order
    QStringList elegidos;
    // Rows are toggled in dialog order, so elegidos keeps that order. The chips are expected to
    // follow the same order.
    for (int fila = 0; fila < candidatos->rowCount(); ++fila) {
        const QString id = candidatos->index(fila, 0).data(Qt::UserRole).toString();
        if (id == QStringLiteral("tecnico-004") || id == QStringLiteral("tecnico-002")) {
            d->alternar(fila);
            elegidos << id;
        }
    }
    d->boton(DialogoTecnicosIntervencion::kGuardar)->click();
    // Chips appear after the save finishes, so the test waits for two instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->tecnicosMostrados().size() == 2; }, 10000));
    EXPECT_EQ(s->tecnicosMostrados()[0].first, elegidos[0]);
    EXPECT_EQ(s->tecnicosMostrados()[1].first, elegidos[1]);
    // The assignment must reach the intervention sync, either still queued or already posted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cuantasEnCola("asignar_tecnicos") >= 1; }, 10000));
}

TEST_F(TrabajoLaboratorio, UnTecnicoAsignadoPuedeRegistrarYUnoSinAsignarNo) {
    const EquipoEnServicioModel e = item(QStringLiteral("t1"), QStringLiteral("Recibido"), QStringLiteral("sol-9"), QStringLiteral("tecnico-003"));
    // The session switches to tecnico-004, who is not assigned to t1. Registering and assigning
    // are both hidden for this user.
    marco->iniciarSesion(usuarioDePrueba(UserRole::tecnico, QStringLiteral("tecnico-004"), QStringLiteral("Otro")));
    InformeLaboratorioScreen* s = abrirEquipo(e);
    EXPECT_TRUE(s->botonRegistrar()->isHidden());
    EXPECT_TRUE(s->botonAsignar()->isHidden());
    ASSERT_FALSE(s->tecnicosMostrados().empty());
    // The item's own technician is listed first.
    EXPECT_EQ(s->tecnicosMostrados()[0].first, QStringLiteral("tecnico-003"));  // the item's own, first
    // Assigning tecnico-004 through the provider, not the screen, still shows the register button
    // on the open screen. The screen follows the provider's changes.
    buscar<LaboratorioProvider>().asignarTecnicos(QStringLiteral("t1"), {{QStringLiteral("tecnico-004"), QStringLiteral("Otro")}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->botonRegistrar()->isHidden(); }, 10000));
}

TEST_F(TrabajoLaboratorio, CamionMensajeLiberacionYMarca) {
    // An item "En intervención" cannot be sent to Logística.
    const EquipoEnServicioModel enCurso = item(QStringLiteral("c1"), QStringLiteral("En intervención"));
    InformeLaboratorioScreen* s = abrirEquipo(enCurso);
    QToolButton* camion = botonConAyuda(s->filaAcciones(), QStringLiteral("Enviar a Logística para entrega"));
    ASSERT_NE(camion, nullptr);
    camion->click();
    // The refusal names the current state in quotes and opens no process; the provider's list
    // stays empty.
    EXPECT_EQ(mensaje(), QStringLiteral("El equipo está \"En intervención\": finalice la intervención antes de enviarlo a Logística."));
    aceptar();
    EXPECT_TRUE(buscar<LogisticaProvider>().procesos().empty());

    // The finished item is stored while the first screen is still open. retroceder then pops that
    // screen before the second one is pushed.
    const EquipoEnServicioModel fin = item(QStringLiteral("c2"), QStringLiteral("Finalizado"));
    marco->navegador().retroceder();
    procesarEventos();
    s = abrirEquipo(fin);
    EXPECT_FALSE(botonConAyuda(s->filaAcciones(), QStringLiteral("Hoja de vida")) == nullptr);
    botonConAyuda(s->filaAcciones(), QStringLiteral("Enviar a Logística para entrega"))->click();
    // The release opens as a modal layer. Its labels show that no certificate is attached and that
    // the report is the item's consecutivo.
    auto* d = dialogo<CapaModal>();
    ASSERT_NE(d, nullptr);
    QStringList textos;
    for (QLabel* l : d->findChildren<QLabel*>()) textos << l->text();
    EXPECT_TRUE(textos.contains(QStringLiteral("Certificado: sin certificado KORVAN"))) << textos.join(u'|').toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Informe: LAB-9.c2")));
    d->findChild<QPlainTextEdit*>(QStringLiteral("observacionesLiberacion"))->setPlainText(QStringLiteral("Con estuche"));
    // The notes typed in the release are copied into the single logistics process it creates.
    d->findChild<QPushButton*>(QStringLiteral("botonEnviarLogistica"))->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Equipo enviado a Logística. Queda pendiente de recepción."));
    aceptar();
    ASSERT_EQ(buscar<LogisticaProvider>().procesos().size(), 1u);
    EXPECT_EQ(buscar<LogisticaProvider>().procesos()[0].observaciones(), QStringLiteral("Con estuche"));
    // After the release, the truck action leaves the row and the logistics mark takes its place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ayudas(s->filaAcciones()).contains(QStringLiteral("Enviar a Logística para entrega")); }, 10000));
    EXPECT_TRUE(ayudas(s->filaAcciones()).contains(QStringLiteral("En Logística: Pendiente de recepción")));
}

TEST_F(TrabajoLaboratorio, MasivaFinalizacionConUnRechazoEInformeGeneral) {
    // Six rows: a table above four prints the request's general report.
    for (int i = 0; i < 6; ++i) item(QStringLiteral("f%1").arg(i), QStringLiteral("Recibido"), QStringLiteral("sol-9"), {}, i);
    // Two of the six items get a diagnosis through the provider. Only these can be finalized
    // later.
    LaboratorioProvider& lab = buscar<LaboratorioProvider>();
    for (const char* id : {"f5", "f4"}) {
        RegistroActualizacion r;
        r.equipoId = QString::fromLatin1(id);
        r.estadoActual = QStringLiteral("Recibido");
        r.tipo = QStringLiteral("diagnostico");
        r.diagnostico = QStringLiteral("Celda descalibrada");
        r.ocurridoEn = FechaHora::local(2026, 3, 6, 9, 0);
        r.usuarioId = QStringLiteral("director-001");
        r.usuarioNombre = QStringLiteral("Director");
        lab.registrar(r);
    }
    // The direct registrations change item data, so the item provider is reloaded before the list
    // opens.
    runSync(buscar<EquipoEnServicioProvider>().cargarEquipos());
    IntervencionLaboratorioScreen* lista = abrirLista();
    ModeloTablasMasivas* m = lista->modeloMasivo();
    // 7 rows = 1 heading row + 6 items.
    ASSERT_EQ(m->filas(), 7);
    EXPECT_EQ(m->fila(1).equipo.id, QStringLiteral("f5"));  // newest first
    // "Seleccionar todos" twice: all, then none.
    m->alternarTodos(QStringLiteral("sol-9"));
    // All six are Recibido and tickable. Selecting all turns the label into "Quitar selección".
    EXPECT_EQ(m->seleccion(QStringLiteral("sol-9")).size(), 6);
    EXPECT_EQ(m->textoSeleccionar(QStringLiteral("sol-9")), QStringLiteral("Quitar selección"));
    m->alternarTodos(QStringLiteral("sol-9"));
    EXPECT_TRUE(m->seleccion(QStringLiteral("sol-9")).isEmpty());

    // Nothing ticked: no dialog.
    lista->intervenirMasiva(QStringLiteral("sol-9"));
    // With nothing ticked, the mass action shows this message and opens no dialog.
    EXPECT_EQ(mensaje(), QStringLiteral("Seleccione al menos un equipo."));
    aceptar();

    m->alternar(1);  // f5, diagnosed
    m->alternar(2);  // f4, diagnosed
    m->alternar(3);  // f3, never diagnosed
    // The mass button's label carries the number of ticked items, here 3.
    EXPECT_EQ(m->textoIntervenir(QStringLiteral("sol-9")), QStringLiteral("INTERVENCIÓN MASIVA (3)"));
    lista->intervenirMasiva(QStringLiteral("sol-9"));
    auto* d = dialogo<DialogoIntervencionMasiva>();
    ASSERT_NE(d, nullptr);
    // The mass dialog offers 5 types and proposes an intervention.
    EXPECT_EQ(d->campoTipo()->currentData().toString(), QStringLiteral("intervencion"));
    EXPECT_EQ(d->campoTipo()->count(), 5);
    d->campoTipo()->setCurrentIndex(d->campoTipo()->findData(QStringLiteral("finalizacion")));
    // Finalization with no text is refused inside the dialog, before any item is touched, so the
    // same dialog stays open.
    d->boton(DialogoIntervencionMasiva::kRegistrar)->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Describa el diagnóstico o el trabajo realizado."));
    aceptar();
    ASSERT_EQ(marco->ventana().findChild<DialogoIntervencionMasiva*>(), d);
    d->campoTrabajo()->setPlainText(QStringLiteral("Ajuste y verificación"));
    // Each ticked item is registered on its own. f5 and f4 were diagnosed, so they finish; f3 was
    // never diagnosed and is refused.
    d->boton(DialogoIntervencionMasiva::kRegistrar)->click();

    // The summary counts saved items out of ticked ones. Each refused item is listed by its
    // consecutivo with its own reason.
    EXPECT_EQ(mensaje(), QStringLiteral("Intervenciones guardadas: 2 de 3.\nNo guardados:\n• LAB-9.f3: Registre al menos un "
                                        "diagnóstico o intervención antes de finalizar."));
    DialogoMensaje* m2 = DialogoMensaje::abierto(&marco->ventana());
    ASSERT_NE(m2, nullptr);
    // Accepting the summary pushes the general report's preview, because this table holds six
    // items, above four.
    aceptar();
    auto* pdf = marco->actual<VistaPreviaPdfScreen>();
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->nombreArchivo(), QStringLiteral("Informe_General_LAB-9.pdf"));
    // The preview holds real PDF bytes, which begin with the %PDF- header.
    EXPECT_TRUE(pdf->bytes().startsWith("%PDF-"));
    // Only the saved items change state: f5 is Finalizado, f3 stays Recibido.
    EXPECT_EQ(buscar<EquipoEnServicioProvider>().obtenerPorId(QStringLiteral("f5"))->estado, QStringLiteral("Finalizado"));
    EXPECT_EQ(buscar<EquipoEnServicioProvider>().obtenerPorId(QStringLiteral("f3"))->estado, QStringLiteral("Recibido"));
    // After a run the selection is cleared and the list is no longer busy, so the next run starts
    // from nothing ticked.
    EXPECT_TRUE(m->seleccion(QStringLiteral("sol-9")).isEmpty());
    EXPECT_FALSE(lista->ocupado());
}

TEST_F(TrabajoLaboratorio, UnTecnicoVeSuTablaDeCuatroYNoImprime) {
    // Six items: t0 to t3 belong to tecnico-001, t4 and t5 to tecnico-002.
    for (int i = 0; i < 6; ++i) {
        item(QStringLiteral("t%1").arg(i), QStringLiteral("Recibido"), QStringLiteral("sol-9"),
             i < 4 ? QStringLiteral("tecnico-001") : QStringLiteral("tecnico-002"), i);
    }
    marco->iniciarSesion(usuarioDePrueba(UserRole::tecnico, QStringLiteral("tecnico-001"), QStringLiteral("Técnico Uno")));
    IntervencionLaboratorioScreen* lista = abrirLista();
    ModeloTablasMasivas* m = lista->modeloMasivo();
    // The signed-in technician sees only their own table: 1 heading + 4 items = 5 rows, and no
    // cards.
    ASSERT_EQ(m->filas(), 5);
    EXPECT_EQ(m->fila(0).cuantos, 4);
    EXPECT_EQ(lista->tarjetas()->modelo().rowCount(), 0);
    m->alternar(1);
    lista->intervenirMasiva(QStringLiteral("sol-9"));
    auto* d = dialogo<DialogoIntervencionMasiva>();
    ASSERT_NE(d, nullptr);
    d->campoDiagnostico()->setPlainText(QStringLiteral("Revisión"));
    d->boton(DialogoIntervencionMasiva::kRegistrar)->click();
    // A diagnosis alone is enough for the one ticked item, so 1 of 1 is saved.
    EXPECT_EQ(mensaje(), QStringLiteral("Intervenciones guardadas: 1 de 1."));
    aceptar();
    // Four items is not above four, so no general report is pushed and the list stays on top.
    EXPECT_EQ(marco->actual<VistaPreviaPdfScreen>(), nullptr);
    EXPECT_EQ(marco->actual<IntervencionLaboratorioScreen>(), lista);
}

TEST_F(TrabajoLaboratorio, SeisIngresosSinSolicitudImprimenCadaUnoSuInforme) {
    std::vector<EquipoEnServicioModel> w;
    // Six walk-ins with an empty request id. Each is its own admission.
    for (int i = 0; i < 6; ++i) w.push_back(item(QStringLiteral("w%1").arg(i), QStringLiteral("Recibido"), QString(), {}, i));
    InformeLaboratorioScreen* s = abrirEquipo(w[2]);
    // A walk-in counts as a single-item admission. Its screen is not mass and its report action is
    // the individual one.
    EXPECT_EQ(s->cantidadSolicitud(), 1);
    EXPECT_FALSE(s->masivo());
    EXPECT_EQ(s->accionInforme()->toolTip(), QStringLiteral("Informe individual"));
    EXPECT_TRUE(s->textosTarjeta()[1].contains(QStringLiteral("Informe individual (1 equipo(s) en el ingreso)")));
    s->generarInforme();
    ASSERT_TRUE(QTest::qWaitFor([&] { return marco->actual<VistaPreviaPdfScreen>() != nullptr; }, 20000));
    // The file name is built from the item's consecutivo, LAB-Ww2, not from a request.
    EXPECT_EQ(marco->actual<VistaPreviaPdfScreen>()->nombreArchivo(), QStringLiteral("Informe_LAB-Ww2.pdf"));

    // The walk-ins are no mass table either: six cards.
    marco->navegador().retroceder();
    // Two pops: the PDF preview, then the item's screen.
    marco->navegador().retroceder();
    procesarEventos();
    IntervencionLaboratorioScreen* lista = abrirLista();
    // Walk-ins never form a mass table. All six show as cards.
    EXPECT_EQ(lista->modeloMasivo()->filas(), 0);
    EXPECT_EQ(lista->tarjetas()->modelo().rowCount(), 6);
}

TEST_F(TrabajoLaboratorio, HistorialConLosArchivosDeCadaActualizacion) {
    const EquipoEnServicioModel e = item(QStringLiteral("h1"), QStringLiteral("Ingresado al laboratorio"));
    LaboratorioProvider& lab = buscar<LaboratorioProvider>();
    // Registers an update on h1 through the provider. Only type, state, photos and day vary; the
    // day also sets the card's date.
    const auto registrar = [&](const char* tipo, const QString& estado, std::vector<Adjunto> fotos, int dia) {
        RegistroActualizacion r;
        r.equipoId = QStringLiteral("h1");
        r.estadoActual = estado;
        r.tipo = QString::fromLatin1(tipo);
        r.diagnostico = QStringLiteral("Deriva de la celda");
        r.ocurridoEn = FechaHora::local(2026, 3, dia, 10, 15);
        r.tecnicoId = QStringLiteral("tecnico-001");
        r.tecnicoNombre = QStringLiteral("Técnico 1");
        r.usuarioId = QStringLiteral("director-001");
        r.usuarioNombre = QStringLiteral("Director");
        r.fotos = std::move(fotos);
        lab.registrar(r);
    };
    // A reception with no files, then a diagnosis with two small photos (8 and 9 bytes).
    registrar("recepcion", QStringLiteral("Ingresado al laboratorio"), {}, 5);
    registrar("diagnostico", QStringLiteral("Recibido"),
              {Adjunto(QStringLiteral("celda.jpg"), QByteArray(8, 'a')), Adjunto(QStringLiteral("placa.jpg"), QByteArray(9, 'b'))}, 6);
    InformeLaboratorioScreen* s = abrirEquipo(e);
    HistorialLaboratorio* h = s->historial();
    // The history fills asynchronously, so the test waits for both rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h->modelo()->filas() == 2; }, 10000));
    procesarEventos();

    // The last registered first; only its card holds files: both photos, pending upload.
    EXPECT_EQ(*h->modelo()->fila(0).actualizacion.tipo, QStringLiteral("diagnostico"));
    // A file widget exists only for a card whose update has files.
    ArchivosSoporteWidget* archivos = h->archivos(0);
    ASSERT_NE(archivos, nullptr);
    ASSERT_EQ(archivos->entradas().size(), 2u);
    EXPECT_EQ(archivos->entradas()[0].nombre, QStringLiteral("celda.jpg"));
    // Photos not yet uploaded are marked local.
    EXPECT_TRUE(archivos->entradas()[1].local);
    // A local file cannot be opened, so abrir returns false.
    EXPECT_FALSE(archivos->abrir(0)) << "un archivo sin subir no se abre";
    // The reception card has no files, so it gets no widget at all.
    EXPECT_EQ(h->archivos(1), nullptr);

    // The files sit at the foot of their own card, under its lines, and the view shows every card.
    const QRect tarjeta = h->visualRect(h->modelo()->index(0));
    // The files widget must lie inside its card's rectangle, more than 60 px below the card's top,
    // under the text lines.
    EXPECT_TRUE(tarjeta.contains(archivos->geometry())) << "archivos fuera de su tarjeta";
    EXPECT_GT(archivos->geometry().top(), tarjeta.top() + 60);
    EXPECT_TRUE(archivos->isVisible());
    // The history's height is the sum of its cards' heights at the current viewport width, so the
    // history never scrolls on its own.
    EXPECT_EQ(h->height(), h->altoTarjeta(0, h->viewport()->width()) + h->altoTarjeta(1, h->viewport()->width()));

    // The card's texts: the type's label, the date, the technician's line and the change of state.
    const historial_lab::TextosTarjeta t = historial_lab::textosDe(h->modelo()->fila(0).actualizacion);
    EXPECT_EQ(t.tipo, QStringLiteral("Diagnóstico"));
    EXPECT_EQ(t.fecha, QStringLiteral("06/03/2026 10:15"));
    // The update is still pending on the card.
    EXPECT_TRUE(t.pendiente);
    // The first line pairs the technician with the user who registered the update.
    EXPECT_EQ(t.lineas.value(0), QStringLiteral("Técnico: Técnico 1 · registró Director"));
    EXPECT_TRUE(t.lineas.contains(QStringLiteral("Diagnostico: Deriva de la celda")));

    // A third update with one file: the new card comes first with its own files, the others keep theirs.
    registrar("continuidad", QStringLiteral("En diagnóstico"), {Adjunto(QStringLiteral("ajuste.jpg"), QByteArray(7, 'c'))}, 7);
    // The new update becomes row 0. File widgets follow their rows: 1 file on the new card, 2 on
    // the diagnosis now at row 1, none on the reception at row 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h->modelo()->filas() == 3; }, 10000));
    procesarEventos();
    ASSERT_NE(h->archivos(0), nullptr);
    EXPECT_EQ(h->archivos(0)->entradas().size(), 1u);
    ASSERT_NE(h->archivos(1), nullptr);
    EXPECT_EQ(h->archivos(1)->entradas().size(), 2u);
    EXPECT_EQ(h->archivos(2), nullptr);
}

TEST_F(TrabajoLaboratorio, TablaMasivaAngostaSeDesplazaDeLadoConSuAccionIndividual) {
    for (int i = 0; i < 5; ++i) item(QStringLiteral("n%1").arg(i), QStringLiteral("Recibido"), QStringLiteral("sol-9"), {}, i);
    IntervencionLaboratorioScreen* lista = abrirLista();
    VistaTablasMasivas* v = lista->vistaMasiva();
    // 1 heading + 5 items = 6 rows.
    ASSERT_EQ(v->modelo()->filas(), 6);
    procesarEventos();
    // Wide enough: every column in view, nothing to scroll.
    EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
    // At 1200 wide the "Abrir" cell of row 1 fits inside the viewport.
    EXPECT_TRUE(v->viewport()->rect().contains(v->rectAbrir(1)));

    // Narrow: the columns keep their widths and the table scrolls sideways.
    marco->ventana().resize(640, 800);
    procesarEventos(4);
    QScrollBar* lado = v->horizontalScrollBar();
    // At 640 wide the columns keep their widths, so the table gets a horizontal range instead of
    // squeezing them.
    ASSERT_GT(lado->maximum(), 0);
    EXPECT_FALSE(v->viewport()->rect().contains(v->rectAbrir(1))) << "la columna Acción individual no cabe";
    // The heading's select button is recorded before scrolling. It must stay at the same place
    // afterwards.
    const QRect seleccionar = v->rectSeleccionar(0);
    EXPECT_TRUE(v->viewport()->rect().contains(seleccionar));
    // Scrolled fully right, the "Abrir" column comes into view at its full width of at least 90
    // px.
    lado->setValue(lado->maximum());
    procesarEventos();
    const QRect abrir = v->rectAbrir(1);
    EXPECT_TRUE(v->viewport()->rect().contains(abrir));
    EXPECT_GE(abrir.width(), 90);
    // The heading's buttons stay in view while the table moves under them.
    EXPECT_EQ(v->rectSeleccionar(0), seleccionar);
    // A real click on the heading's button still selects all 5 items while the table is scrolled
    // sideways.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->rectSeleccionar(0).center());
    EXPECT_EQ(v->modelo()->seleccion(QStringLiteral("sol-9")).size(), 5);
    // Clicking the scrolled "Abrir" cell opens the item of row 1.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, abrir.center());
    procesarEventos();
    auto* s = marco->actual<InformeLaboratorioScreen>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->equipoActual().id, v->modelo()->fila(1).equipo.id);
}

// The mass tables and the cards are one page that scrolls, the tables first: no view scrolls up
// or down by itself, so nothing is cut at a view's edge; the last table's last "Abrir" and the
// last card are reached by scrolling the page, and "Abrir" opens its item. A reload that adds a
// row to a table leaves the page where it was.
TEST_F(TrabajoLaboratorio, TablasYTarjetasSeDesplazanJuntasEnUnaPagina) {
    // Three groups: six items on sol-9, five on sol-8 in diagnosis (minutes 10 to 14), and four
    // walk-ins (minutes 20 to 23).
    for (int i = 0; i < 6; ++i) item(QStringLiteral("a%1").arg(i), QStringLiteral("Recibido"), QStringLiteral("sol-9"), {}, i);
    for (int i = 0; i < 5; ++i) item(QStringLiteral("b%1").arg(i), QStringLiteral("En diagnóstico"), QStringLiteral("sol-8"), {}, 10 + i);
    for (int i = 0; i < 4; ++i) item(QStringLiteral("w%1").arg(i), QStringLiteral("Recibido"), QString(), {}, 20 + i);
    IntervencionLaboratorioScreen* lista = abrirLista();
    VistaTablasMasivas* tablas = lista->vistaMasiva();
    QAbstractItemView* tarjetas = lista->tarjetas()->vista();
    // 13 rows = (1 heading + 6) for sol-9 plus (1 heading + 5) for sol-8. The walk-ins become the
    // 4 cards.
    ASSERT_EQ(tablas->modelo()->filas(), 13);
    ASSERT_EQ(tarjetas->model()->rowCount(), 4);
    auto* pagina = lista->findChild<QScrollArea*>(QStringLiteral("listaTrabajo"));
    ASSERT_NE(pagina, nullptr) << "una sola página que se desplaza";
    ASSERT_TRUE(pagina->widget()->isAncestorOf(tablas));
    ASSERT_TRUE(pagina->widget()->isAncestorOf(lista->tarjetas()));
    // Maps a rectangle given in w's coordinates into the page widget's coordinates, keeping its
    // size.
    const auto enPagina = [&](QWidget* w, const QRect& r) { return QRect(w->mapTo(pagina->widget(), r.topLeft()), r.size()); };
    // The tables end above the point where the cards start.
    EXPECT_LE(enPagina(tablas, tablas->rect()).bottom(), enPagina(lista->tarjetas(), lista->tarjetas()->rect()).top());
    EXPECT_GT(pagina->verticalScrollBar()->maximum(), 0);
    // Only the page scrolls. Neither the tables nor the cards have a vertical range.
    EXPECT_EQ(tablas->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(tarjetas->verticalScrollBar()->maximum(), 0);

    // Scrolled to, each lies whole in the page's view and inside its own view.
    const auto alcanzable = [&](QAbstractItemView* vista, const QRect& r) {
        // ensureVisible gets margins of half the size plus one, so the whole rectangle, not just
        // its centre, is brought into the page's view.
        const QRect p = enPagina(vista->viewport(), r);
        pagina->ensureVisible(p.center().x(), p.center().y(), p.width() / 2 + 1, p.height() / 2 + 1);
        procesarEventos();
        const QRect visto(vista->viewport()->mapTo(pagina->viewport(), r.topLeft()), r.size());
        // The rectangle must lie inside its own view and, mapped into the page viewport, inside
        // the visible page.
        return vista->viewport()->rect().contains(r) && pagina->viewport()->rect().contains(visto);
    };
    // ultima is 12, the last table row.
    const int ultima = tablas->modelo()->filas() - 1;
    EXPECT_TRUE(alcanzable(tablas, tablas->rectAbrir(ultima)));
    EXPECT_TRUE(alcanzable(tarjetas, tarjetas->visualRect(tarjetas->model()->index(3, 0))));

    // A row added to a table: the page stays where it was.
    const int arriba = pagina->verticalScrollBar()->value();
    // The page was scrolled down by the checks above, so the position kept is not the top.
    ASSERT_GT(arriba, 0);
    // a6 has orden 6, the newest on sol-9, so the reload adds a row and the tables grow to 14
    // rows.
    item(QStringLiteral("a6"), QStringLiteral("Recibido"), QStringLiteral("sol-9"), {}, 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tablas->modelo()->filas() == 14; }, 10000));
    procesarEventos(4);
    // The reload leaves the page's scroll position unchanged, and the tables still do not scroll
    // on their own.
    EXPECT_EQ(pagina->verticalScrollBar()->value(), arriba);
    EXPECT_EQ(tablas->verticalScrollBar()->maximum(), 0);

    ASSERT_TRUE(alcanzable(tablas, tablas->rectAbrir(ultima + 1)));
    // Whatever item now sits in the last row is opened with a real click, and its screen must be
    // the one shown.
    const EquipoEnServicioModel abierto = tablas->modelo()->fila(ultima + 1).equipo;
    QTest::mouseClick(tablas->viewport(), Qt::LeftButton, {}, tablas->rectAbrir(ultima + 1).center());
    procesarEventos();
    auto* s = marco->actual<InformeLaboratorioScreen>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->equipoActual().id, abierto.id);
}

// An item with an open logistics process accepts only notes, whichever way the update comes in:
// a diagnosis is refused with the rule's text, "Actualización de intervención" is stored.
TEST_F(TrabajoLaboratorio, EnLogisticaSoloSeAdmitenAnotacionesPorAmbasEntradas) {
    // Each of the five items gets an open logistics process through the provider. That puts it in
    // the state that only admits notes.
    for (int i = 0; i < 5; ++i) {
        const QString id = QStringLiteral("g%1").arg(i);
        item(id, QStringLiteral("Recibido"), QStringLiteral("sol-9"), {}, i);
        (void)runSync(buscar<LogisticaProvider>().liberar({.tipoProceso = QStringLiteral("intervenido"),
                                                     .origenTipo = QStringLiteral("equipo_en_servicio"),
                                                     .origenId = id,
                                                     .serial = QStringLiteral("SN-") + id,
                                                     .usuarioId = QStringLiteral("director-001"),
                                                     .informeRef = QStringLiteral("LAB-9.") + id}));
    }
    // The rule's text is expected verbatim for a single registration and inside the mass summary's
    // per-item line.
    const QString kSoloAnotaciones = QStringLiteral("El equipo está listo para entrega o en Logística: solo admite anotaciones.");
    // One case per entry route and type: masiva picks the list's mass dialog or the item's own
    // dialog.
    struct Caso {
        bool masiva;
        const char* id;
        const char* tipo;
        QString mensaje;
        // The count is cumulative on the item. Each item is refused first (0) and then accepts a
        // note (1).
        std::size_t actualizaciones;  // stored on the item afterwards
    };
    // g0 goes through the item's dialog and g1 through the mass dialog, so each route is tried on
    // its own item.
    const Caso casos[] = {
        {false, "g0", "diagnostico", kSoloAnotaciones, 0},
        {false, "g0", "actualizacion", QStringLiteral("Actualización de intervención registrada."), 1},
        {true, "g1", "diagnostico", QStringLiteral("Intervenciones guardadas: 0 de 1.\nNo guardados:\n• LAB-9.g1: ") + kSoloAnotaciones, 0},
        {true, "g1", "actualizacion", QStringLiteral("Intervenciones guardadas: 1 de 1."), 1},
    };
    for (const Caso& c : casos) {
        // The trace labels failures with the route and the type of the current case.
        SCOPED_TRACE(std::string(c.masiva ? "masiva " : "diálogo ") + c.tipo);
        const QString id = QString::fromLatin1(c.id);
        if (c.masiva) {
            IntervencionLaboratorioScreen* lista = abrirLista();
            ModeloTablasMasivas* m = lista->modeloMasivo();
            // The item must be in a table row, never the heading row 0, before it is ticked.
            ASSERT_GT(filaDe(m, id), 0);
            m->alternar(filaDe(m, id));
            lista->intervenirMasiva(QStringLiteral("sol-9"));
            auto* d = dialogo<DialogoIntervencionMasiva>();
            ASSERT_NE(d, nullptr);
            // The type is chosen by its stored value, such as "diagnostico", not by its visible
            // label.
            d->campoTipo()->setCurrentIndex(d->campoTipo()->findData(QString::fromLatin1(c.tipo)));
            d->campoDiagnostico()->setPlainText(QStringLiteral("Revisión"));
            d->boton(DialogoIntervencionMasiva::kRegistrar)->click();
        } else {
            InformeLaboratorioScreen* s = abrirEquipo(buscar<EquipoEnServicioProvider>().obtenerPorId(id).value());
            s->registrar();
            auto* d = dialogo<DialogoRegistroLaboratorio>();
            ASSERT_NE(d, nullptr);
            d->campoTipo()->setCurrentIndex(d->campoTipo()->findData(QString::fromLatin1(c.tipo)));
            d->campoDiagnostico()->setPlainText(QStringLiteral("Revisión"));
            d->boton(DialogoRegistroLaboratorio::kGuardar)->click();
        }
        EXPECT_EQ(mensaje(), c.mensaje);
        aceptar();
        // A refused single registration leaves its dialog open, so it is closed before the next
        // case.
        marco->cerrarDialogo();
        EXPECT_EQ(actualizacionesDe(id), c.actualizaciones);
        // Back to the first page (a general report printed after a mass success is on top).
        while (marco->navegador().count() > 1) marco->navegador().retroceder();
        // Each case pops back to the first screen, because the next case pushes its own screen.
        procesarEventos();
    }
}

// The client an item shows and hands on is its request's: on the item's card, in the certificate
// selector, and in the logistics process its release opens. The certificate button keeps its
// text; its count is the icon's badge.
TEST_F(TrabajoLaboratorio, ElClienteDeLaSolicitudSeMuestraYSeCopia) {
    const EquipoEnServicioModel e = item(QStringLiteral("k1"), QStringLiteral("Finalizado"));
    // A certificate document tied to k1 through origen_tipo and origen_id. Its consecutivo is what
    // the logistics process will carry.
    ModuloDocumentoRepository(db()).guardar(
        QStringLiteral("certificado"), QStringLiteral("cert-1"),
        Json{{"id", "cert-1"}, {"plantilla", "masa_balanza"}, {"origen_tipo", "equipo_en_servicio"}, {"origen_id", "k1"},
             {"numero_certificado", "MB250320-12"}, {"consecutivo", "CER-2026-0031"}});
    // The certificate provider is reloaded so the item's screen finds the stored certificate.
    runSync(buscar<CertificadoProvider>().cargar(false));
    InformeLaboratorioScreen* s = abrirEquipo(e);
    // The card's second text carries the client from the request, since the item itself stores no
    // client.
    EXPECT_TRUE(s->textosTarjeta()[1].contains(QStringLiteral("Cliente: Lácteos del Valle S.A."))) << s->textosTarjeta()[1].toStdString();
    EXPECT_TRUE(ayudas(s->filaAcciones()).contains(QStringLiteral("Generar certificado metrológico")))
        << ayudas(s->filaAcciones()).join(u'|').toStdString();

    QToolButton* certificado = botonConAyuda(s->filaAcciones(), QStringLiteral("Generar certificado metrológico"));
    ASSERT_NE(certificado, nullptr);
    certificado->click();
    auto* hoja = dialogo<CapaModal>();
    ASSERT_NE(hoja, nullptr);
    QStringList textos;
    for (QLabel* l : hoja->findChildren<QLabel*>()) textos << l->text();
    // The selector's label joins the item's serial and the request's client.
    EXPECT_TRUE(textos.contains(QStringLiteral("Serial SN-k1 · Lácteos del Valle S.A."))) << textos.join(u'|').toStdString();
    marco->cerrarDialogo();

    botonConAyuda(s->filaAcciones(), QStringLiteral("Enviar a Logística para entrega"))->click();
    CapaModal* d = nullptr;
    (void)QTest::qWaitFor([&] { return (d = marco->ventana().findChild<CapaModal*>(QStringLiteral("dialogoLiberacion"))) != nullptr; }, 10000);
    ASSERT_NE(d, nullptr);
    d->findChild<QPushButton*>(QStringLiteral("botonEnviarLogistica"))->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Equipo enviado a Logística. Queda pendiente de recepción."));
    aceptar();
    ASSERT_EQ(buscar<LogisticaProvider>().procesos().size(), 1u);
    const ProcesoLogisticaModel p = buscar<LogisticaProvider>().procesos()[0];
    // The process copies the client's name and company id from the request. Its certificate
    // reference is the certificate's consecutivo, not its numero_certificado.
    EXPECT_EQ(p.empresaNombre(), QStringLiteral("Lácteos del Valle S.A."));
    EXPECT_EQ(p.empresaId(), QStringLiteral("emp-9"));
    EXPECT_EQ(p.certificadoRef(), QStringLiteral("CER-2026-0031"));
}

// A card of a request's item shows the admission's number, not the request's record id.
TEST_F(TrabajoLaboratorio, LaTarjetaMuestraElNumeroDelIngreso) {
    item(QStringLiteral("s1"), QStringLiteral("Recibido"), QStringLiteral("sol-9"), {}, 1);
    // A walk-in has no request.
    item(QStringLiteral("w1"), QStringLiteral("Recibido"), QString(), {}, 2);
    IntervencionLaboratorioScreen* lista = abrirLista();
    std::map<QString, QString> servicio;
    // Collects each card's service text by item id. A walk-in has no admission number, so it shows
    // "No registrado".
    for (const TarjetaTrabajoLab& t : lista->tarjetas()->modelo().todas()) servicio[*t.equipo.id] = t.servicio;
    EXPECT_EQ(servicio[QStringLiteral("s1")], QStringLiteral("LAB-9"));
    EXPECT_EQ(servicio[QStringLiteral("w1")], QStringLiteral("No registrado"));
}

// A registration cut off at its last write (the item's new state) keeps nothing and keeps its
// dialog; corrected there and saved again, the item's document and its one queued operation carry
// the corrected text and photos.
TEST_F(TrabajoLaboratorio, UnRegistroCortadoYCorregidoGuardaLoQueMuestraElDialogo) {
    InformeLaboratorioScreen* s = abrirEquipo(item(QStringLiteral("r1"), QStringLiteral("Recibido")));
    s->registrar();
    auto* d = dialogo<DialogoRegistroLaboratorio>();
    ASSERT_NE(d, nullptr);
    d->campoTipo()->setCurrentIndex(d->campoTipo()->findData(QStringLiteral("diagnostico")));
    d->campoDiagnostico()->setPlainText(QStringLiteral("Deriva"));
    // A 4000-byte photo is attached before the save that will be cut off.
    d->agregarFoto(Adjunto(QStringLiteral("celda.jpg"), QByteArray(4000, 'c')));
    // The write probe throws on any write to equipos_en_servicio, the item's new state. Earlier
    // writes of the same registration must then be undone.
    db().establecerSondaEscritura([](const QString& tabla) {
        if (tabla == u"equipos_en_servicio") throw Fallo(QStringLiteral("disco lleno"));
    });
    d->boton(DialogoRegistroLaboratorio::kGuardar)->click();
    EXPECT_TRUE(mensaje().contains(QStringLiteral("disco lleno")));
    // The probe is cleared before accepting, so the next save can write.
    db().establecerSondaEscritura({});
    aceptar();
    ASSERT_EQ(marco->ventana().findChild<DialogoRegistroLaboratorio*>(), d);
    // The cut-off save keeps no update on the item, and its dialog stays open with its data.
    EXPECT_EQ(actualizacionesDe(QStringLiteral("r1")), 0u);

    d->campoDiagnostico()->setPlainText(QStringLiteral("Deriva de la celda"));
    d->agregarFoto(Adjunto(QStringLiteral("base.jpg"), QByteArray(3000, 'b')));
    // The second save carries the corrected diagnosis and both photos, the first one kept from
    // before the failure.
    d->boton(DialogoRegistroLaboratorio::kGuardar)->click();
    EXPECT_TRUE(mensaje().endsWith(QStringLiteral(" registrada.")));
    aceptar();
    const Json documento = buscar<LaboratorioProvider>().servicio().documento(QStringLiteral("r1"));
    // Exactly one update is stored, with the corrected text and both files.
    ASSERT_EQ(documento["actualizaciones"].size(), 1u);
    EXPECT_EQ(json::textoForma(documento["actualizaciones"][0]["diagnostico"]), QStringLiteral("Deriva de la celda"));
    EXPECT_EQ(documento["actualizaciones"][0]["archivos"].size(), 2u);
    const std::vector<FilaSql> cola = db().consultar(
        QStringLiteral("SELECT payload FROM sync_pendientes WHERE endpoint = 'laboratorio_intervenciones.php' AND registro_id = 'r1'"));
    // Only one operation is queued for r1, so the failed attempt left nothing in the queue.
    ASSERT_EQ(cola.size(), 1u);
    // The queued payload's datos hold the corrected diagnosis and both photos as evidencias.
    const Json datos = (*json::parsear(*cola[0].texto(u"payload")))["datos"];
    EXPECT_EQ(json::textoForma(datos["diagnostico"]), QStringLiteral("Deriva de la celda"));
    EXPECT_EQ(datos["evidencias"].size(), 2u);
    // A diagnosis on a Recibido item moves it to "En diagnóstico".
    EXPECT_EQ(EquipoEnServicioRepository(db()).obtenerPorId(QStringLiteral("r1"))->estado, QStringLiteral("En diagnóstico"));
}

// A mass intervention that could not store one of its items is repeated from the same dialog's
// data: the items it stored are found and not registered twice; the one left is stored.
TEST_F(TrabajoLaboratorio, MasivaConUnFalloSeRepiteSinDuplicar) {
    for (int i = 0; i < 5; ++i) item(QStringLiteral("r%1").arg(i), QStringLiteral("Recibido"), QStringLiteral("sol-9"), {}, i);
    // A temporary trigger aborts any queue insert for r2 only, so r1 and r3 save and r2 fails.
    db().ejecutar(QStringLiteral("CREATE TEMP TRIGGER cola_llena BEFORE INSERT ON sync_pendientes WHEN NEW.registro_id = 'r2' "
                                 "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    IntervencionLaboratorioScreen* lista = abrirLista();
    ModeloTablasMasivas* m = lista->modeloMasivo();
    // Ticks r1, r2 and r3 by finding their rows. It is used twice because a run clears the
    // selection.
    const auto marcar = [&] {
        for (const char* id : {"r1", "r2", "r3"}) m->alternar(filaDe(m, QString::fromLatin1(id)));
    };
    marcar();
    lista->intervenirMasiva(QStringLiteral("sol-9"));
    auto* d = dialogo<DialogoIntervencionMasiva>();
    ASSERT_NE(d, nullptr);
    d->campoDiagnostico()->setPlainText(QStringLiteral("Deriva de la celda"));
    d->agregarFoto(Adjunto(QStringLiteral("celda.jpg"), QByteArray(4000, 'c')));
    d->boton(DialogoIntervencionMasiva::kRegistrar)->click();
    // The summary reports 2 of 3 and names r2 with the database's failure text after it.
    EXPECT_TRUE(mensaje().startsWith(QStringLiteral("Intervenciones guardadas: 2 de 3.\nNo guardados:\n• LAB-9.r2: "))) << mensaje().toStdString();
    aceptar();
    while (marco->navegador().count() > 2) marco->navegador().retroceder();
    // Any report preview pushed after the run has been popped, leaving the root and the list.
    procesarEventos();
    // r2 kept nothing.
    EXPECT_EQ(actualizacionesDe(QStringLiteral("r2")), 0u);

    // With the trigger gone, the same three items are marked and run again.
    db().ejecutar(QStringLiteral("DROP TRIGGER cola_llena"));
    marcar();
    lista->intervenirMasiva(QStringLiteral("sol-9"));
    d = dialogo<DialogoIntervencionMasiva>();
    ASSERT_NE(d, nullptr);
    // The dialog reopens with the previous run's text and its one photo.
    EXPECT_EQ(d->campoDiagnostico()->toPlainText(), QStringLiteral("Deriva de la celda"));
    EXPECT_EQ(d->botonFotos()->text(), QStringLiteral("Evidencias fotográficas (1)"));
    d->boton(DialogoIntervencionMasiva::kRegistrar)->click();
    // All 3 are reported saved, yet each item ends with exactly one update: r1 and r3 are not
    // registered twice.
    EXPECT_EQ(mensaje(), QStringLiteral("Intervenciones guardadas: 3 de 3."));
    aceptar();
    for (const char* id : {"r1", "r2", "r3"}) EXPECT_EQ(actualizacionesDe(QString::fromLatin1(id)), 1u) << id;
    // r0 was never ticked and stays untouched.
    EXPECT_EQ(actualizacionesDe(QStringLiteral("r0")), 0u);
}


// The screen closed while a mass intervention runs: the updates are all stored, and nothing is
// shown over the page left behind.
TEST_F(TrabajoLaboratorio, MasivaConLaPantallaCerradaGuardaTodoSinMostrarNada) {
    for (int i = 0; i < 5; ++i) item(QStringLiteral("z%1").arg(i), QStringLiteral("Recibido"), QStringLiteral("sol-9"), {}, i);
    IntervencionLaboratorioScreen* lista = abrirLista();
    ModeloTablasMasivas* m = lista->modeloMasivo();
    // All five items are ticked.
    m->alternarTodos(QStringLiteral("sol-9"));
    lista->intervenirMasiva(QStringLiteral("sol-9"));
    auto* d = dialogo<DialogoIntervencionMasiva>();
    ASSERT_NE(d, nullptr);
    d->campoDiagnostico()->setPlainText(QStringLiteral("Revisión general"));
    // A 300000-byte photo makes the run last long enough to close the screen while it is busy.
    d->agregarFoto(Adjunto(QStringLiteral("celda.jpg"), QByteArray(300000, 'c')));
    // The guarded pointer becomes null when the list screen is deleted, so the test can tell
    // whether closing it destroyed it.
    QPointer<IntervencionLaboratorioScreen> vigilada = lista;
    d->boton(DialogoIntervencionMasiva::kRegistrar)->click();
    // The test waits until the run has started before popping the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vigilada && vigilada->ocupado(); }, 10000));
    marco->navegador().retroceder();
    // The run keeps going after the screen is gone. All five items end with one update each.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (int i = 0; i < 5; ++i) {
            if (actualizacionesDe(QStringLiteral("z%1").arg(i)) != 1) return false;
        }
        return true;
    }, 20000));
    procesarEventos();
    // The closed screen is destroyed, and no message or report preview appears over the page left
    // behind.
    EXPECT_TRUE(vigilada.isNull());
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);
    EXPECT_EQ(marco->actual<VistaPreviaPdfScreen>(), nullptr);
}

}  // namespace
