// The notifications screen: tabs by role, counters, filters, taps, the date range, and the
// client e-mail tab against the API stand-in.

#include "entorno_api.h"
#include "formulario.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "textos_pintados.h"

#include "database/tablas/sync_pendientes.h"
#include "providers/notificacion_provider.h"
#include "providers/user_provider.h"
#include "repositories/sync_pendientes_repository.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/notificaciones/correos_cliente.h"
#include "screens/notificaciones/notificaciones_screen.h"
#include "screens/notificaciones/dialogos_notificaciones.h"
#include "services/api/sesion_actual.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace korvan {
namespace {

using pruebas::procesarEventos;

// Polls the condition for up to 10000 ms, running one pass of pending events before each check; it
// returns false if the condition never held.
bool esperarEnNotificaciones(const std::function<bool()>& condicion) {
    return QTest::qWaitFor([&] {
        procesarEventos(1);
        return condicion();
    }, 10000);
}

// entorno is declared before marco, so it is constructed first and destroyed last, outliving
// everything the frame creates.
class PantallaNotificaciones : public ::testing::Test {
protected:
    void SetUp() override {
        // This token is what the e-mail tests later expect in the session header of each request.
        marco.raiz().sesionActual().establecerTokenSesionActual(QStringLiteral("sesion-notificaciones"));
    }

    NotificacionesScreen* abrir(UserRole rol, const QString& id = QStringLiteral("u-1")) {
        // Each call logs in a test user with the given role before the screen is built, so the
        // screen reads that user when it is constructed.
        marco.iniciarSesion(pruebas::usuarioDePrueba(rol, id));
        auto* pantalla = new NotificacionesScreen(notificaciones(), marco.raiz().buscar<UserProvider>());
        marco.navegador().apilar(pantalla);
        // Several event passes let the screen fill its list and lay out before the test inspects
        // it.
        procesarEventos(5);
        return pantalla;
    }
    NotificacionProvider& notificaciones() { return marco.raiz().buscar<NotificacionProvider>(); }

    // `evento` names the service: notifications of one event to several roles share it.
    void agregar(const QString& id, const QString& titulo, const QString& rol, FechaHora fecha, bool leida = false,
                 QString evento = {}) {
        // With no event given, each notification gets its own service, so only notifications that
        // are given a shared evento are treated as one event.
        if (evento.isEmpty()) evento = id;
        NotificacionModel n{.id = id, .titulo = titulo, .mensaje = QStringLiteral("Detalle de ") + evento,
                            .servicioId = evento, .destinatarioRol = rol, .fecha = fecha};
        // ASSERT_TRUE inside this void helper aborts only the helper; the notification must be
        // accepted before it can be marked read.
        ASSERT_TRUE(notificaciones().agregarNotificacion(n));
        if (leida) notificaciones().marcarComoLeida(id);
    }

    // Keeps the order of the list, so comparisons check ordering as well as membership.
    static QStringList ids(const std::vector<NotificacionModel>& lista) {
        QStringList r;
        for (const auto& n : lista) r << n.id;
        return r;
    }

    DialogoMensaje* dialogo() {
        DialogoMensaje* d = nullptr;
        // The assignment inside the predicate stores the dialog found; on timeout d stays null.
        esperarEnNotificaciones([&] { return (d = DialogoMensaje::abierto(&marco.ventana())) != nullptr; });
        return d;
    }
    QString textoDialogo(DialogoMensaje* d) {
        return d->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto();
    }
    void aceptar(DialogoMensaje* d) {
        // click() is called directly, and the event passes after it let the awaiting code resume.
        d->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos(3);
    }

    pruebas::EntornoApi entorno;
    pruebas::MarcoPrueba marco;
};

TEST_F(PantallaNotificaciones, SoloLosRolesAdministrativosTienenLaPestanaDeCorreos) {
    const std::pair<UserRole, bool> casos[] = {{UserRole::tecnico, false},
                                               {UserRole::logistica, false},
                                               {UserRole::directorServicios, true},
                                               {UserRole::gerencia, true},
                                               {UserRole::controlInternoCalidad, true},
                                               {UserRole::superAdministrador, true}};
    for (const auto& [rol, conPestanas] : casos) {
        NotificacionesScreen* pantalla = abrir(rol);
        EXPECT_EQ(pantalla->pestanas()->isVisible(), conPestanas) << nombreRol(rol).toStdString();
        // The e-mail tab is built only when its tab is selected, so it is null right after
        // opening.
        EXPECT_EQ(pantalla->correos(), nullptr) << "la pestaña de correos se crea al abrirla";
        marco.navegador().retroceder();
        procesarEventos();
    }
    // With no role at all the e-mail tab is not offered.
    EXPECT_FALSE(NotificacionesScreen::conCorreos(std::nullopt));
    // Because the tab was never opened, the e-mail endpoint received no request.
    EXPECT_EQ(entorno.api.peticionesA("/notificaciones_correo.php").size(), 0u);
}

TEST_F(PantallaNotificaciones, ContadoresSobreTodasFiltrosYListaVacia) {
    agregar("vieja", "Nuevo servicio programado", "gerencia", FechaHora::local(2025, 3, 1, 8, 0), true);
    agregar("lab", "Equipo ingresado al laboratorio", "gerencia", FechaHora::local(2025, 3, 4, 10, 0));
    agregar("fin", "Servicio finalizado", "gerencia", FechaHora::local(2025, 3, 6, 0, 0));
    // copia is the same event as fin, sent to another role.
    agregar("copia", "Servicio finalizado", "directorServicios", FechaHora::local(2025, 3, 6, 0, 0), false, "fin");
    NotificacionesScreen* pantalla = abrir(UserRole::directorServicios);
    // The service director sees only the copy addressed to that role.
    EXPECT_EQ(ids(pantalla->notificacionesUsuario()), QStringList({"copia"}));
    marco.navegador().retroceder();

    pantalla = abrir(UserRole::gerencia);
    EXPECT_EQ(ids(pantalla->notificacionesUsuario()), QStringList({"copia", "lab", "vieja"})) << "la más reciente primero; del evento, la primera copia de la lista";
    const QStringList contadores = pruebas::textosPintados(*pantalla->findChild<QWidget*>("contadoresNotificaciones"));
    for (const char* texto : {"Pendientes por leer", "Leídas", "Total"}) EXPECT_TRUE(contadores.contains(texto)) << texto;
    // Each painted count sits just before its label; for gerencia, copia and lab are unread, so 2
    // are pending out of 3 in total.
    EXPECT_EQ(contadores.indexOf("2") + 1, contadores.indexOf("Pendientes por leer"));
    EXPECT_EQ(contadores.indexOf("3") + 1, contadores.indexOf("Total"));
    EXPECT_EQ(pantalla->modulos(), QStringList({"Servicios", "Laboratorio"}));
    EXPECT_EQ(pantalla->tipos(), QStringList({"Cierre", "Laboratorio", "Asignación"}));
    QMenu* menuModulo = pantalla->findChild<QPushButton*>("chipModulo")->menu();
    // The module menu lists "all modules" first and then one entry for each module in
    // pantalla->modulos().
    ASSERT_EQ(menuModulo->actions().size(), 3);
    EXPECT_EQ(menuModulo->actions()[0]->text(), "Todos los módulos");
    // Action 1 is the first module, Servicios, which keeps copia and vieja and hides the
    // laboratory entry.
    menuModulo->actions()[1]->trigger();
    EXPECT_EQ(ids(pantalla->filtradas()), QStringList({"copia", "vieja"}));
    EXPECT_EQ(pantalla->findChild<QPushButton*>("chipModulo")->text(), "Módulo: Servicios");

    // Dates: the range ends with its last day, so 6 March at 00:00 is outside.
    FiltrosNotificaciones f;
    f.desde = QDate(2025, 3, 3);
    f.hasta = QDate(2025, 3, 5);
    pantalla->establecerFiltros(f);
    EXPECT_EQ(ids(pantalla->filtradas()), QStringList({"lab"}));
    EXPECT_EQ(pantalla->findChild<QPushButton*>("chipFecha")->text(), "03/03/2025 – 05/03/2025");
    // lab, the only match in the date range, is unread, so asking for read ones leaves nothing and
    // shows the empty-state message.
    f.lectura = FiltroLectura::leidas;
    pantalla->establecerFiltros(f);
    EXPECT_TRUE(pantalla->filtradas().empty());
    auto* cuerpo = pantalla->findChild<QWidget*>("vacioNotificaciones");
    ASSERT_TRUE(cuerpo);
    EXPECT_TRUE(cuerpo->isVisible());
    EXPECT_TRUE(pruebas::textosPintados(*cuerpo).contains("No hay notificaciones con estos filtros."));
}

TEST_F(PantallaNotificaciones, TocarMarcaLeidaYMarcarTodasDesapareceSinPendientes) {
    agregar("a", "Servicio finalizado", "gerencia", FechaHora::local(2025, 3, 4, 10, 0));
    agregar("b", "Servicio programado", "gerencia", FechaHora::local(2025, 3, 5, 10, 0));
    NotificacionesScreen* pantalla = abrir(UserRole::gerencia);
    auto* marcarTodas = pantalla->findChild<QPushButton*>("botonMarcarTodas");
    EXPECT_TRUE(marcarTodas->isVisible());

    // Index 1 of the shown list is the older one because the newest comes first.
    pantalla->lista()->tocarMostrada(1);  // "a", the older one
    procesarEventos(3);
    EXPECT_TRUE(pantalla->notificacionesUsuario()[1].leida);
    EXPECT_FALSE(pantalla->notificacionesUsuario()[0].leida);
    EXPECT_EQ(marco.navegador().currentWidget(), pantalla) << "una notificación sin servicio cargado no abre nada";
    // A repository on the same database checks that marking the notification read queued a sync
    // record for it.
    SyncPendientesRepository cola(marco.db());
    EXPECT_TRUE(cola.tienePendienteDeRegistro("notificaciones.php", "Notificacion", "a"));

    marcarTodas->click();
    procesarEventos(3);
    // With nothing left unread, the "mark all" button hides.
    EXPECT_FALSE(marcarTodas->isVisible());
    EXPECT_EQ(notificaciones().cantidadNoLeidasParaUsuario(marco.raiz().buscar<UserProvider>().usuarioActual()), 0);
}

TEST_F(PantallaNotificaciones, UnaNoLeidaSeDistingueDeUnaLeidaEnLaTablaYEnLasTarjetas) {
    agregar("a", "Servicio finalizado", "gerencia", FechaHora::local(2025, 3, 4, 10, 0));
    agregar("b", "Servicio programado", "gerencia", FechaHora::local(2025, 3, 5, 10, 0), true);
    NotificacionesScreen* pantalla = abrir(UserRole::gerencia);
    ModeloListaBase* modelo = pantalla->lista()->modeloBase();
    // The outline in the class colour at half opacity, only while unread.
    EXPECT_EQ(modelo->contornoDe(modelo->filaDeClave("a")), conOpacidad(QColor(0x2E7D32), 0.5));
    // A read row has no outline at all, shown by an invalid colour.
    EXPECT_FALSE(modelo->contornoDe(modelo->filaDeClave("b")).isValid());
    // The two window sizes switch the list between its table and card forms, and the trace records
    // which form ran.
    for (const QSize tamano : {QSize(1280, 800), QSize(640, 900)}) {
        marco.ventana().resize(tamano);
        procesarEventos(5);
        SCOPED_TRACE(pantalla->lista()->forma() == ListaResponsivaBase::Forma::tabla ? "tabla" : "tarjetas");
        std::map<QString, int> pesos;
        // The weight of each painted text is collected per string, so the unread title must be
        // painted Black and the read one Medium in both forms.
        for (const pruebas::TextoPintado& t : pruebas::textosConFuente(*pantalla->lista())) pesos[t.texto] = t.fuente.weight();
        EXPECT_EQ(pesos["Servicio finalizado"], QFont::Black);
        EXPECT_EQ(pesos["Servicio programado"], QFont::Medium);
    }
}

TEST_F(PantallaNotificaciones, ElRangoDeFechasSeEligeYCancelarLoQuita) {
    NotificacionesScreen* pantalla = abrir(UserRole::gerencia);
    pantalla->elegirFechas();
    procesarEventos(3);
    auto* rango = qobject_cast<DialogoRangoFechas*>(CapaModal::superior(&marco.ventana()));
    ASSERT_TRUE(rango);
    // The calendars are bounded to the range shown here.
    EXPECT_EQ(rango->calendarioDesde()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(rango->calendarioDesde()->maximumDate(), QDate(2100, 1, 1));
    rango->calendarioDesde()->setSelectedDate(QDate(2025, 3, 3));
    rango->calendarioHasta()->setSelectedDate(QDate(2025, 3, 5));
    // Accepting copies both picked dates into the screen's filters.
    rango->aceptar();
    procesarEventos(3);
    EXPECT_EQ(pantalla->filtros().desde, QDate(2025, 3, 3));
    EXPECT_EQ(pantalla->filtros().hasta, QDate(2025, 3, 5));

    pantalla->elegirFechas();
    procesarEventos(3);
    rango = qobject_cast<DialogoRangoFechas*>(CapaModal::superior(&marco.ventana()));
    ASSERT_TRUE(rango);
    EXPECT_EQ(rango->calendarioHasta()->selectedDate(), QDate(2025, 3, 5)) << "abre con el rango elegido";
    // Cancelling clears the date range rather than keeping the earlier one, and the chip goes back
    // to its plain label.
    rango->cancelar();
    procesarEventos(3);
    EXPECT_FALSE(pantalla->filtros().desde);
    EXPECT_EQ(pantalla->findChild<QPushButton*>("chipFecha")->text(), "Fecha");
}

TEST_F(PantallaNotificaciones, LaCampanaDelTableroCuentaYAbreLaPantalla) {
    agregar("a", "Servicio finalizado", "gerencia", FechaHora::local(2025, 3, 4, 10, 0));
    // b repeats event a for another role; the bell must count the event once.
    agregar("b", "Servicio finalizado", "directorServicios", FechaHora::local(2025, 3, 4, 10, 0), false, "a");
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::gerencia));
    auto* tablero = new DashboardScreen;
    marco.navegador().apilar(tablero);
    procesarEventos(5);
    EXPECT_EQ(tablero->campana()->noLeidas(), 1) << "un evento enviado a dos roles cuenta una vez";
    tablero->campana()->click();
    procesarEventos(3);
    ASSERT_NE(marco.actual<NotificacionesScreen>(), nullptr);
    // Tapping the single shown entry clears the bell's count back to zero.
    marco.actual<NotificacionesScreen>()->lista()->tocarMostrada(0);
    procesarEventos(3);
    EXPECT_EQ(tablero->campana()->noLeidas(), 0);
}

// --- Client e-mails ---

const char* kCorreos = R"({"status":"ok","data":[
  {"id":11,"estado":"revision_requerida","asunto":"Certificado CAL-7","destinatario_nombre":"Ana Ruiz",
   "destinatario_correo":"ana@cliente.co","tipo_evento":"certificado_emitido","consecutivo":"CAL-7",
   "creado_en":"2025-03-05 09:07:00","intentos":3,"ultimo_error":"buzón lleno"},
  {"id":12,"estado":"enviado","asunto":"Servicio SRV-9","destinatario_nombre":"Luis","destinatario_correo":"l@c.co",
   "tipo_evento":"servicio_finalizado","consecutivo":"SRV-9","creado_en":"2025-03-04 08:00:00",
   "enviado_en":"2025-03-04 08:01:00","intentos":1},
  {"id":13,"estado":"pendiente","asunto":"Ingreso LAB-2"},
  "no es un correo"]})";

class CorreosCliente : public PantallaNotificaciones {
protected:
    // Selecting tab 1 creates the e-mail tab, then waits until its first load ends; the check uses
    // EXPECT, so a null tab is returned and callers ASSERT on it.
    CorreosClienteTab* abrirCorreos(UserRole rol) {
        NotificacionesScreen* pantalla = abrir(rol);
        pantalla->pestanas()->setCurrentIndex(1);
        CorreosClienteTab* tab = pantalla->correos();
        EXPECT_TRUE(tab && esperarEnNotificaciones([&] { return !tab->cargando(); }));
        return tab;
    }
    std::vector<pruebas::PeticionRecibida> listados() {
        // Only the GET requests, in the order they were received, so front() is the first listing
        // and back() the latest.
        std::vector<pruebas::PeticionRecibida> r;
        for (const auto& p : entorno.api.peticionesA("/notificaciones_correo.php")) {
            if (p.metodo == "GET") r.push_back(p);
        }
        return r;
    }
};

TEST_F(CorreosCliente, CargaConContadoresYSoloQuienPuedeResolverTocaLosFallidos) {
    entorno.api.responder("GET", "/notificaciones_correo.php", pruebas::RespuestaGuion::json(200, kCorreos));
    CorreosClienteTab* tab = abrirCorreos(UserRole::gerencia);
    ASSERT_TRUE(tab);
    // Four entries arrive but only three are kept: the plain string is not an e-mail and is
    // dropped.
    ASSERT_EQ(tab->correos().size(), 3u);
    // The first load carries no estado parameter, so no filter is sent.
    EXPECT_EQ(listados().at(0).consulta.count("estado"), 0u);
    EXPECT_EQ(listados().at(0).cabecera("x-korvan-session"), "sesion-notificaciones");
    // The counters are laid out on the pass after the answer arrives.
    QStringList contadores;
    esperarEnNotificaciones([&] {
        contadores = pruebas::textosPintados(*tab->findChild<QWidget*>("contadoresCorreos"));
        return contadores.contains("En revisión");
    });
    // Only entry 13 is pending, so "1" is painted just before "Pendientes de envío".
    EXPECT_EQ(contadores.indexOf("1") + 1, contadores.indexOf("Pendientes de envío"));
    EXPECT_TRUE(contadores.contains("En revisión"));
    EXPECT_EQ(lineasCorreo(tab->correos()[0]),
              QStringList({"Ana Ruiz <ana@cliente.co>", "Certificado emitido · CAL-7",
                           "Creado 05/03/2025 09:07 · intentos 3", "Error: buzón lleno"}));
    // Entry 13 has no creation time and no attempts, so its third line shows a dash and 0;
    // value(2) yields an empty string instead of failing if the line is missing.
    EXPECT_EQ(lineasCorreo(tab->correos()[2]).value(2), "Creado — · intentos 0");
    // gerencia sees the tab but resolves nothing.
    EXPECT_FALSE(tab->sePuedeResolver(tab->correos()[0]));
    tab->lista()->tocarMostrada(0);
    procesarEventos(3);
    // Tapping an e-mail the role cannot resolve opens no modal.
    EXPECT_EQ(CapaModal::superior(&marco.ventana()), nullptr);
}

TEST_F(CorreosCliente, ElFiltroPideAlServidorOcultaContadoresYUnFalloConservaLaLista) {
    entorno.api.responder("GET", "/notificaciones_correo.php", pruebas::RespuestaGuion::json(200, kCorreos));
    CorreosClienteTab* tab = abrirCorreos(UserRole::directorServicios);
    ASSERT_TRUE(tab);
    // From here on every listing answers 500, so the filtered reload fails.
    entorno.api.responder("GET", "/notificaciones_correo.php", pruebas::RespuestaGuion::json(500, R"({"status":"error"})"));
    tab->establecerFiltro("enviado");
    ASSERT_TRUE(esperarEnNotificaciones([&] { return !tab->cargando(); }));
    // The filter is sent to the server as the estado parameter, and with a filter active the
    // counters hide.
    EXPECT_EQ(listados().back().parametro("estado"), "enviado");
    EXPECT_FALSE(tab->findChild<QWidget*>("contadoresCorreos")->isVisible());
    // A failed load keeps the earlier rows, shows the error state and stops the progress bar.
    EXPECT_EQ(tab->correos().size(), 3u) << "la lista anterior se conserva";
    EXPECT_EQ(tab->error(), "Sin conexión con el servidor: no se puede consultar la cola de correos.");
    EXPECT_TRUE(tab->findChild<QWidget*>("vacioErrorCorreos")->isVisible());
    EXPECT_FALSE(tab->findChild<QProgressBar*>("progresoCorreos")->isVisible());

    entorno.api.responder("GET", "/notificaciones_correo.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
    // An empty but successful reload clears the error and shows the plain empty state.
    tab->cargar();
    ASSERT_TRUE(esperarEnNotificaciones([&] { return !tab->cargando(); }));
    EXPECT_FALSE(tab->error());
    EXPECT_TRUE(tab->findChild<QWidget*>("vacioCorreos")->isVisible());
}

TEST_F(CorreosCliente, ResolverPideObservacionYMuestraElRechazoDelServidor) {
    entorno.api.responder("GET", "/notificaciones_correo.php", pruebas::RespuestaGuion::json(200, kCorreos));
    CorreosClienteTab* tab = abrirCorreos(UserRole::directorServicios);
    ASSERT_TRUE(tab);
    const Json revision = tab->correos()[0];
    // Only the review-required e-mail can be resolved; sent and pending ones cannot.
    EXPECT_TRUE(tab->sePuedeResolver(revision));
    EXPECT_FALSE(tab->sePuedeResolver(tab->correos()[1])) << "enviado";
    EXPECT_FALSE(tab->sePuedeResolver(tab->correos()[2])) << "pendiente";

    // Taps the first row, fills the observation in the resolve dialog and presses the named
    // button; if no dialog appears it records the failure and returns.
    const auto resolver = [&](const QString& observacion, const char* boton) {
        tab->lista()->tocarMostrada(0);
        procesarEventos(3);
        auto* d = qobject_cast<DialogoResolverCorreo*>(CapaModal::superior(&marco.ventana()));
        EXPECT_TRUE(d);
        if (!d) return;
        d->campoObservacion()->setText(observacion);
        d->findChild<QPushButton*>(boton)->click();
    };
    const auto envios = [&] {
        std::size_t n = 0;
        // The count of POSTs shows whether a resolution actually reached the server.
        for (const auto& p : entorno.api.peticionesA("/notificaciones_correo.php")) n += p.metodo == "POST";
        return n;
    };

    // An observation of spaces only is rejected locally with a message, and no POST is sent.
    resolver("   ", "botonReenviar");
    DialogoMensaje* d = dialogo();
    ASSERT_TRUE(d);
    EXPECT_EQ(textoDialogo(d), "Escriba una observación para el historial.");
    aceptar(d);
    EXPECT_EQ(envios(), 0u);

    entorno.api.responderUnaVez("POST", "/notificaciones_correo.php",
                                pruebas::RespuestaGuion::json(422, R"({"status":"error","message":"El correo ya fue resuelto."})"));
    resolver(" Llamé al cliente ", "botonDescartar");
    d = dialogo();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->tipo(), TipoMensajeKorvan::error);
    // On a 422 the error dialog ends with the server's message, and the list keeps its three rows.
    EXPECT_TRUE(textoDialogo(d).endsWith("El correo ya fue resuelto.")) << textoDialogo(d).toStdString();
    aceptar(d);
    EXPECT_EQ(tab->correos().size(), 3u);
    const auto campos = pruebas::camposFormulario(entorno.api.peticionesA("/notificaciones_correo.php").back().cuerpo);
    // The form body sends the action, the e-mail id, the button's resolution and the observation
    // with its surrounding spaces trimmed.
    EXPECT_EQ(campos, (pruebas::CamposFormulario{
                          {"accion", "resolver"}, {"id", "11"}, {"resolucion", "descartar"}, {"observacion", "Llamé al cliente"}}));

    // The count of listings before the successful resolution lets the test confirm that exactly
    // one reload follows it.
    const std::size_t listasAntes = listados().size();
    entorno.api.responderUnaVez("POST", "/notificaciones_correo.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":{}})"));
    resolver("Confirmado por teléfono", "botonRecibido");
    d = dialogo();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->tipo(), TipoMensajeKorvan::exito);
    EXPECT_EQ(textoDialogo(d), "Correo resuelto y registrado en el historial.");
    aceptar(d);
    EXPECT_TRUE(esperarEnNotificaciones([&] { return listados().size() == listasAntes + 1 && !tab->cargando(); })) << "se recarga la lista";
    std::string ultimaResolucion;
    for (const auto& p : entorno.api.peticionesA("/notificaciones_correo.php")) {
        // Field 2 is resolucion, per the field order checked above; the last POST's value shows
        // that "botonRecibido" maps to "confirmado_enviado".
        if (p.metodo == "POST") ultimaResolucion = pruebas::camposFormulario(p.cuerpo).at(2).second;
    }
    EXPECT_EQ(ultimaResolucion, "confirmado_enviado");
}

}  // namespace
}  // namespace korvan
