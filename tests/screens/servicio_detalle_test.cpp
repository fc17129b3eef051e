// The service detail against a frame of the application: the state tab's flows with scripted
// dialogs (and with the real ones where the window matters), the data, equipment and parts tabs,
// the used-part dialog with its search, and the notification tap that opens the detail.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/tablas/informes_generales.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "navegador.h"
#include "providers/equipo_intervenido_provider.h"
#include "providers/evidencia_fotografica_provider.h"
#include "providers/inventario_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "repositories/equipo_intervenido_repository.h"
#include "repositories/repuesto_utilizado_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "screens/inventario/buscar_repuesto_screen.h"
#include "screens/inventario/nuevo_repuesto_dialog.h"
#include "screens/notificaciones/notificaciones_screen.h"
#include "screens/servicios/datos_tab.h"
#include "screens/servicios/equipos_tab.h"
#include "screens/servicios/finalizar_tab.h"
#include "screens/servicios/repuestos_tab.h"
#include "screens/servicios/servicio_detalle_screen.h"
#include "services/api/sesion_actual.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"
#include "widgets/selector_fecha.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <array>
#include <deque>

namespace korvan {
namespace {

using pruebas::procesarEventos;
using pruebas::runSync;

// Polls the condition for up to 10000 ms through QTest::qWaitFor, pumping events before each check
// so coroutine continuations and queued work can run; returns false if the time runs out.
bool esperarEnDetalle(const std::function<bool()>& condicion) {
    return QTest::qWaitFor([&] {
        procesarEventos(1);
        return condicion();
    }, 10000);
}

// Scripted answers, and what was asked.
class DialogosFalsos : public DialogosEstadoServicio {
public:
    // One entry per motive, reasons or confirm call, holding its title and texts joined with '|',
    // so tests can compare the exact prompt shown.
    QStringList llamadas;
    // Shared by pedirMotivo and elegirMotivosReprogramacion, each taking the front entry; once the
    // queue is empty the answer is nullopt.
    std::deque<std::optional<QString>> motivos;
    // Confirm answers, consumed front first; an empty queue answers false.
    std::deque<bool> respuestas;
    // Unlike the queues, the date and time are not consumed: every picker call returns the same
    // value, or nullopt while unset.
    std::optional<QDate> fecha;
    std::optional<QTime> hora;
    std::vector<std::array<QDate, 3>> rangos;  // initial, first, last
    // mensajes and opciones grow together, one entry per mostrarMensaje, so the same index refers
    // to the same message.
    QStringList mensajes;
    std::vector<OpcionesMensaje> opciones;
    // While set, the motive is answered only once it is triggered; `antesDeResponder` runs then.
    QAction* retener = nullptr;
    std::function<void()> antesDeResponder;

    // The call is recorded before any suspension, so a test can see the question while it is still
    // held.
    QCoro::Task<std::optional<QString>> pedirMotivo(QWidget*, PeticionMotivo peticion) override {
        llamadas << QStringLiteral("motivo:") + peticion.titulo;
        if (retener) {
            auto liberada = qCoro(retener, &QAction::triggered);
            // The coroutine stays suspended until the held action's triggered signal fires, which
            // leaves the screen's flow waiting in the middle.
            co_await std::move(liberada);
        }
        // Runs after release and before the answer, so a test can change the stored data while the
        // flow is waiting.
        if (antesDeResponder) antesDeResponder();
        co_return siguiente(motivos);
    }
    // Reprogramming reasons come from the same motivos queue as single motives.
    QCoro::Task<std::optional<QString>> elegirMotivosReprogramacion(QWidget*) override {
        llamadas << QStringLiteral("motivos");
        co_return siguiente(motivos);
    }
    QCoro::Task<bool> confirmar(QWidget*, QString titulo, QString texto, QString textoConfirmar) override {
        llamadas << QStringLiteral("confirmar:") + titulo + u'|' + texto + u'|' + textoConfirmar;
        if (respuestas.empty()) co_return false;
        const bool r = respuestas.front();
        respuestas.pop_front();
        co_return r;
    }
    // The range is recorded even when no date is scripted, so a test can check it after a
    // cancelled pick.
    QCoro::Task<std::optional<QDate>> elegirFecha(QWidget*, QDate inicial, QDate primero, QDate ultimo) override {
        rangos.push_back({inicial, primero, ultimo});
        co_return fecha;
    }
    // The initial time is ignored; the scripted time, or nullopt, is returned every time.
    QCoro::Task<std::optional<QTime>> elegirHora(QWidget*, QTime) override { co_return hora; }
    QCoro::Task<> mostrarMensaje(QWidget*, QString texto, OpcionesMensaje o) override {
        mensajes << texto;
        opciones.push_back(o);
        co_return;
    }

private:
    // Pops the front entry, or gives nullopt without touching an empty queue.
    static std::optional<QString> siguiente(std::deque<std::optional<QString>>& cola) {
        if (cola.empty()) return std::nullopt;
        auto r = cola.front();
        cola.pop_front();
        return r;
    }
};

// Collects the texts of every TextoAjustado inside a widget, which is how dialog bodies are read.
QStringList textosDe(const QWidget* w) {
    QStringList r;
    for (const TextoAjustado* t : w->findChildren<TextoAjustado*>()) r << t->texto();
    return r;
}

// Members are built in declaration order, so the API environment exists before the frame and
// outlives it, and the scripted dialogs are built last.
class DetalleServicio : public ::testing::Test {
protected:
    // Each test starts with a session token set on the frame's current session.
    void SetUp() override { marco.raiz().sesionActual().establecerTokenSesionActual(QStringLiteral("sesion-detalle")); }

    ServicioTecnicoProvider& servicios() { return marco.raiz().buscar<ServicioTecnicoProvider>(); }

    // Stores the service (with every field given) and selects it.
    void seleccionar(const ServicioTecnicoModel& s) {
        ServicioTecnicoRepository(marco.db()).guardarOActualizarDesdeApi(s);
        runSync(servicios().cargarServicios());
        servicios().seleccionarServicio(s);
    }
    // Service s1, consecutive SRV-0042, for e1/u1/c1 on 2024-05-02 08:00 local; only the state and
    // the technician (t-1 by default) vary.
    static ServicioTecnicoModel servicio(const QString& estado, const QString& tecnico = QStringLiteral("t-1")) {
        return {.id = QStringLiteral("s1"), .consecutivo = QStringLiteral("SRV-0042"), .empresaId = QStringLiteral("e1"),
                .ubicacionId = QStringLiteral("u1"), .contactoId = QStringLiteral("c1"), .tecnicoId = tecnico,
                .fecha = FechaHora::local(2024, 5, 2, 8, 0), .estado = estado};
    }
    // Opens the detail with the scripted dialogs unless a set is passed in, pushes it on the
    // navigator and pumps events so its first loads can start.
    ServicioDetalleScreen* abrir(std::shared_ptr<DialogosEstadoServicio> d = {}) {
        auto* detalle = new ServicioDetalleScreen(ContextoDetalleServicio::de(marco.raiz()), d ? d : dialogos);
        marco.navegador().apilar(detalle);
        procesarEventos(5);
        return detalle;
    }
    // Switches to the state tab and waits until it is no longer busy, so its buttons reflect the
    // events already read.
    FinalizarTab* estado(ServicioDetalleScreen* detalle) {
        detalle->tocarPestana(ServicioDetalleScreen::estado);
        auto* tab = qobject_cast<FinalizarTab*>(detalle->pagina(ServicioDetalleScreen::estado));
        esperarEnDetalle([&] { return !tab->ocupada(); });
        procesarEventos(3);
        return tab;
    }
    // Presses the button as a user would and waits for the action to end.
    static void pulsar(FinalizarTab* tab, AccionEstado accion) {
        QPushButton* boton = tab->boton(accion);
        // An ASSERT inside this void helper ends only the helper, not the calling test.
        ASSERT_TRUE(boton) << textoAccion(accion).toStdString();
        ASSERT_TRUE(boton->isEnabled()) << textoAccion(accion).toStdString();
        boton->click();
        EXPECT_TRUE(esperarEnDetalle([&] { return !tab->ocupada(); }));
        procesarEventos(3);
    }
    // Reads the state of the service the provider holds as selected.
    QString estadoGuardado() { return servicios().servicioSeleccionado()->estado; }
    // Counts the rows a query returns from the frame's database.
    int filas(const QString& sql) { return static_cast<int>(marco.db().consultar(sql).size()); }

    pruebas::EntornoApi entorno;
    pruebas::MarcoPrueba marco;
    std::shared_ptr<DialogosFalsos> dialogos = std::make_shared<DialogosFalsos>();
};

// The state chain as a technician on a scheduled service: each event enables the next, and
// repeated presses while busy store the event once.
TEST_F(DetalleServicio, LaCadenaAvanzaTrasCadaEventoYUnaDoblePulsacionRegistraUnaVez) {
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1")));
    seleccionar(servicio(QStringLiteral("Programado")));
    FinalizarTab* tab = estado(abrir());
    using A = AccionEstado;
    EXPECT_TRUE(tab->boton(A::enDesplazamiento)->isEnabled());
    EXPECT_FALSE(tab->boton(A::llegadaEmpresa)->isEnabled());

    tab->boton(A::enDesplazamiento)->click();
    // The pressed action and its siblings are off until the events are read again.
    ASSERT_TRUE(tab->ocupada());
    for (A a : {A::enDesplazamiento, A::entregaEquipos, A::solicitarReprogramacion}) EXPECT_FALSE(tab->boton(a)->isEnabled());
    // A second click and a direct pulsar() while busy must not store a second event; the single
    // row below proves it.
    tab->boton(A::enDesplazamiento)->click();
    tab->pulsar(A::enDesplazamiento);
    ASSERT_TRUE(esperarEnDetalle([&] { return !tab->ocupada(); }));
    procesarEventos(3);
    EXPECT_EQ(filas(QStringLiteral("SELECT 1 FROM seguimientos_servicio WHERE evento = 'EN DESPLAZAMIENTO'")), 1);
    EXPECT_EQ(tab->eventosRegistrados(), QSet<QString>{QStringLiteral("EN DESPLAZAMIENTO")});
    EXPECT_FALSE(tab->boton(A::enDesplazamiento)->isEnabled());
    EXPECT_TRUE(tab->boton(A::llegadaEmpresa)->isEnabled());

    // Walks the rest of the arrival chain in order, each press enabling the next button.
    for (A a : {A::llegadaEmpresa, A::anuncioIngreso, A::ingresoAutorizado, A::llegadaSitio}) pulsar(tab, a);
    EXPECT_TRUE(tab->boton(A::inicioServicio)->isEnabled());
    pulsar(tab, A::inicioServicio);
    // Starting the service moves its stored state to "En proceso" and opens the completed action.
    EXPECT_EQ(estadoGuardado(), QStringLiteral("En proceso"));
    EXPECT_FALSE(tab->boton(A::inicioServicio)->isEnabled());
    EXPECT_TRUE(tab->boton(A::completado)->isEnabled());
}

// A supervisor acting on their own service loses it to another technician while the motive dialog
// is held open.
TEST_F(DetalleServicio, UnaOperacionRechazadaSeMuestraEnElDialogoDeErrorYLiberaLosBotones) {
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::supervisorServicios, QStringLiteral("sup-1")));
    seleccionar(servicio(QStringLiteral("En proceso"), QStringLiteral("sup-1")));
    FinalizarTab* tab = estado(abrir());
    // This action is the gate that holds the motive question until triggered.
    QAction liberar;
    dialogos->retener = &liberar;
    dialogos->motivos = {QStringLiteral("Falta energía")};
    // Meanwhile the service passes to another technician.
    dialogos->antesDeResponder = [&] {
        ServicioTecnicoModel otro = servicio(QStringLiteral("En proceso"), QStringLiteral("sup-2"));
        ServicioTecnicoRepository(marco.db()).guardarOActualizarDesdeApi(otro);
        servicios().seleccionarServicio(otro);
    };
    // "Incompleto" asks for a motive, which stays held, so the tab must stay busy and keep the
    // other actions off.
    tab->boton(AccionEstado::incompleto)->click();
    procesarEventos(3);
    EXPECT_TRUE(tab->ocupada());
    EXPECT_FALSE(tab->boton(AccionEstado::completado)->isEnabled());
    // Releasing runs the reassignment, then answers the motive; the operation is then turned down
    // and the error dialog shows why.
    liberar.trigger();

    DialogoMensaje* error = nullptr;
    ASSERT_TRUE(esperarEnDetalle([&] { return (error = DialogoMensaje::abierto(&marco.ventana())) != nullptr; }));
    EXPECT_EQ(error->tipo(), TipoMensajeKorvan::error);
    EXPECT_TRUE(textosDe(error).join(u'\n').contains(
        QStringLiteral("El Supervisor solo puede intervenir técnicamente los servicios que tiene asignados.")))
        << textosDe(error).join(u'|').toStdString();
    // After the error the tab is free again and the stored state is unchanged.
    EXPECT_FALSE(tab->ocupada());
    EXPECT_EQ(estadoGuardado(), QStringLiteral("En proceso"));
    error->boton(0)->click();
}

// "Completado" needs a saved general report for the service; without one only an error message
// appears and the state stays.
TEST_F(DetalleServicio, CompletadoExigeElInformeGuardado) {
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1")));
    seleccionar(servicio(QStringLiteral("En proceso")));
    FinalizarTab* tab = estado(abrir());
    pulsar(tab, AccionEstado::completado);
    EXPECT_EQ(dialogos->mensajes,
              QStringList{QStringLiteral("Debe completar y guardar el informe antes de marcar el servicio como completado.")});
    EXPECT_TRUE(dialogos->opciones.at(0).error);
    EXPECT_EQ(estadoGuardado(), QStringLiteral("En proceso"));

    // Inserts a report row for s1 straight into the database, so the second press finds a saved
    // report.
    marco.db().ejecutar(QStringLiteral("INSERT INTO informes_generales (id, servicio_id, empresa_id, ubicacion_id, contacto_id, "
                                       "tecnico_id, consecutivo, fecha, tipo_servicio) VALUES ('i1', 's1', 'e1', 'u1', 'c1', "
                                       "'t-1', 'SRV-0042', '2024-05-02T08:00:00', 'Calibración')"));
    pulsar(tab, AccionEstado::completado);
    EXPECT_EQ(estadoGuardado(), QStringLiteral("Completado"));
    // The second press adds no new message, and the finish action is now offered.
    EXPECT_EQ(dialogos->mensajes.size(), 1);
    ASSERT_TRUE(tab->boton(AccionEstado::finalizar));
    EXPECT_EQ(tab->area().size(), 1u);
}

// With no parts recorded, finishing asks whether none were used and then asks again to confirm the
// finish.
TEST_F(DetalleServicio, FinalizarSinRepuestosPreguntaDosVeces) {
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1")));
    seleccionar(servicio(QStringLiteral("Completado")));
    FinalizarTab* tab = estado(abrir());
    // "Cancelar" on the first question ends it.
    pulsar(tab, AccionEstado::finalizar);
    ASSERT_EQ(dialogos->llamadas.size(), 1);
    EXPECT_TRUE(dialogos->llamadas[0].startsWith(
        QStringLiteral("confirmar:Repuestos utilizados|No hay repuestos registrados para este servicio.\n\n¿Confirma que NO se "
                       "utilizaron repuestos?|Sí, ninguno")));
    EXPECT_EQ(estadoGuardado(), QStringLiteral("Completado"));

    dialogos->llamadas.clear();
    // The first true confirms that no parts were used, the second confirms the finish itself.
    dialogos->respuestas = {true, true};
    pulsar(tab, AccionEstado::finalizar);
    ASSERT_EQ(dialogos->llamadas.size(), 2);
    EXPECT_EQ(dialogos->llamadas[1],
              QStringLiteral("confirmar:Finalizar servicio|No se registraron repuestos.\n\n¿Está seguro de que desea finalizar "
                             "este servicio?|Finalizar"));
    EXPECT_EQ(estadoGuardado(), QStringLiteral("Finalizado"));
    EXPECT_EQ(dialogos->mensajes, QStringList{QStringLiteral("El servicio se ha finalizado correctamente.")});
    // The success message asks to go back to the list and is not flagged as an error.
    EXPECT_TRUE(dialogos->opciones.at(0).volverALista);
    EXPECT_FALSE(dialogos->opciones.at(0).error);
}

// With three saved parts, the real dialogs ask a single question and the detail closes after the
// success message.
TEST_F(DetalleServicio, FinalizarConTresRepuestosPreguntaUnaVezYCierraElDetalle) {
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1")));
    seleccionar(servicio(QStringLiteral("Incompleto")));
    RepuestoUtilizadoRepository repuestos(marco.db());
    for (int i = 1; i <= 3; ++i) {
        repuestos.guardarRepuesto({.id = QStringLiteral("r%1").arg(i), .intervencionId = QStringLiteral("s1"),
                                   .equipoId = QStringLiteral("eq-1"), .inventarioId = QStringLiteral("inv-%1").arg(i),
                                   .nombre = QStringLiteral("Repuesto"), .unidad = QStringLiteral("und"), .cantidad = 1});
    }
    // The real dialogs are used so that the overlay shown on the frame's window can be found and
    // pressed.
    ServicioDetalleScreen* detalle = abrir(dialogosEstadoReales());
    // QPointer becomes null if the detail is deleted, so the wait below covers both closing paths.
    QPointer<ServicioDetalleScreen> vivo = detalle;
    FinalizarTab* tab = estado(detalle);
    tab->boton(AccionEstado::finalizar)->click();
    CapaModal* pregunta = nullptr;
    ASSERT_TRUE(esperarEnDetalle([&] { return (pregunta = CapaModal::superior(&marco.ventana())) != nullptr; }));
    EXPECT_EQ(pregunta->titulo(), QStringLiteral("Finalizar servicio"));
    EXPECT_EQ(textosDe(pregunta).last(),
              QStringLiteral("Se registraron 3 repuesto(s) de uso interno.\n\n¿Está seguro de que desea finalizar este servicio?"));
    // boton(1) is the confirming button of the overlay.
    pregunta->boton(1)->click();
    DialogoMensaje* exito = nullptr;
    ASSERT_TRUE(esperarEnDetalle([&] { return (exito = DialogoMensaje::abierto(&marco.ventana())) != nullptr; }));
    EXPECT_EQ(estadoGuardado(), QStringLiteral("Finalizado"));
    exito->boton(0)->click();
    // The detail is either deleted or no longer the navigator's current page.
    EXPECT_TRUE(esperarEnDetalle([&] { return vivo.isNull() || marco.navegador().currentWidget() != vivo; }));
}

// An administrator reprograms with motive, date and time; the service's date is in the past, so
// the picker starts at today.
TEST_F(DetalleServicio, ReprogramarConMotivoFechaYHoraDesdeHoy) {
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::superAdministrador, QStringLiteral("adm-1")));
    seleccionar(servicio(QStringLiteral("En proceso")));
    FinalizarTab* tab = estado(abrir());
    const QDate hoy = QDate::currentDate();
    dialogos->motivos = {QStringLiteral("Emergencias, Cierres de vías, Otro: lluvia")};
    dialogos->fecha = hoy.addDays(1);
    dialogos->hora = QTime(10, 30);
    dialogos->respuestas = {true};
    pulsar(tab, AccionEstado::reprogramar);
    ASSERT_EQ(dialogos->rangos.size(), 1u);
    // The picker's range runs from today to 2100-12-31, and its initial date is today because
    // 2024-05-02 has already passed.
    EXPECT_EQ(dialogos->rangos[0], (std::array{hoy, hoy, QDate(2100, 12, 31)})) << "un servicio pasado abre en hoy";
    // The expected new instant is the picked day at 10:30 local, which must match what the
    // confirmation text and the stored field show.
    const FechaHora nueva = FechaHora::local(hoy.addDays(1).year(), hoy.addDays(1).month(), hoy.addDays(1).day(), 10, 30);
    EXPECT_EQ(dialogos->llamadas.last(), QStringLiteral("confirmar:Confirmar reprogramación|") +
                                             textoConfirmarReprogramacion(nueva, QStringLiteral("Emergencias, Cierres de vías, Otro: lluvia")) +
                                             QStringLiteral("|Reprogramar"));
    const ServicioTecnicoModel s = *servicios().servicioSeleccionado();
    EXPECT_EQ(s.estado, QStringLiteral("Reprogramado"));
    ASSERT_TRUE(s.fechaReprogramacion);
    EXPECT_TRUE(s.fechaReprogramacion->mismoInstante(nueva));
    // A null button pointer means the "Reprogramado" state offers no actions.
    EXPECT_FALSE(tab->boton(AccionEstado::reprogramar)) << "reprogramado no ofrece acciones";

    // A closed time picker ends the flow without a change.
    seleccionar(servicio(QStringLiteral("Solicitud de reprogramación")));
    // Only the time is cleared; the date remains scripted, so the flow stops at the time picker.
    dialogos->hora.reset();
    dialogos->llamadas.clear();
    pulsar(tab, AccionEstado::asignarNuevaFecha);
    // No motive or confirm call is recorded, so the flow ended before any question about the
    // change.
    EXPECT_TRUE(dialogos->llamadas.isEmpty());
    EXPECT_EQ(estadoGuardado(), QStringLiteral("Solicitud de reprogramación"));
}

// The real reasons dialog and the real date picker, without a service: the continue button is
// boton(1).
TEST_F(DetalleServicio, ElDialogoDeMotivosYElSelectorDeFechaReales) {
    auto* motivos = new DialogoMotivosReprogramacion(&marco.ventana());
    motivos->abrir();
    motivos->boton(1)->click();
    EXPECT_FALSE(motivos->terminadoYa()) << "sin motivos no continúa";
    motivos->casilla(QStringLiteral("Cierres de vías"))->setChecked(true);
    motivos->casilla(QStringLiteral("Emergencias"))->setChecked(true);
    motivos->casilla(QStringLiteral("Otro"))->setChecked(true);
    EXPECT_TRUE(motivos->campoOtro()->isVisibleTo(motivos));
    motivos->boton(1)->click();
    EXPECT_FALSE(motivos->terminadoYa()) << "Otro sin texto no continúa";
    // The "Otro" text is trimmed before it is put after "Otro: " in the motive.
    motivos->campoOtro()->setPlainText(QStringLiteral("  lluvia "));
    EXPECT_EQ(motivos->motivo(), QStringLiteral("Cierres de vías, Emergencias, Otro: lluvia"));
    // Unchecking "Otro" hides its field and also clears it, so the remaining reasons are enough to
    // continue.
    motivos->casilla(QStringLiteral("Otro"))->setChecked(false);
    EXPECT_FALSE(motivos->campoOtro()->isVisibleTo(motivos));
    EXPECT_TRUE(motivos->campoOtro()->toPlainText().isEmpty());
    motivos->boton(1)->click();
    EXPECT_TRUE(motivos->terminadoYa());
    motivos->deleteLater();

    const QDate hoy = QDate::currentDate();
    // The initial date is 40 days in the past; the picker must clamp it to today, its first
    // allowed day.
    auto eleccion = elegirFecha(&marco.ventana(), hoy.addDays(-40), hoy, QDate(2100, 12, 31), QStringLiteral("Nueva fecha"));
    procesarEventos(3);
    auto* selector = CapaModal::superior(&marco.ventana());
    ASSERT_TRUE(selector);
    auto* calendario = selector->findChild<QCalendarWidget*>();
    EXPECT_EQ(calendario->minimumDate(), hoy);
    EXPECT_EQ(calendario->selectedDate(), hoy);
    // Selecting a day before the minimum leaves the selection on today.
    calendario->setSelectedDate(hoy.addDays(-1));
    EXPECT_EQ(calendario->selectedDate(), hoy) << "ningún día antes de hoy";
    selector->boton(1)->click();
    // runSync drives the pending task to its end, which yields the confirmed day.
    EXPECT_EQ(runSync(std::move(eleccion)), hoy);
}

// The report tab is marked "apagada" before the service starts; pressing it keeps the data tab and
// explains why.
TEST_F(DetalleServicio, ElInformeSeRechazaAntesDelInicio) {
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1")));
    seleccionar(servicio(QStringLiteral("Programado")));
    ServicioDetalleScreen* detalle = abrir();
    EXPECT_EQ(detalle->titulo(), QStringLiteral("Servicio SRV-0042"));
    EXPECT_TRUE(detalle->botonPestana(ServicioDetalleScreen::informe)->property("apagada").toBool());
    detalle->botonPestana(ServicioDetalleScreen::informe)->click();
    procesarEventos(3);
    EXPECT_EQ(detalle->pestanaActual(), ServicioDetalleScreen::datos);
    EXPECT_EQ(dialogos->mensajes, QStringList{QStringLiteral("El Informe de Servicio Técnico se habilita al iniciar el servicio.")});

    // A service in progress with a start time enables the report tab, and pressing it switches
    // without a new message.
    ServicioTecnicoModel iniciado = servicio(QStringLiteral("En proceso"));
    iniciado.fechaInicio = FechaHora::local(2024, 5, 2, 9, 0);
    seleccionar(iniciado);
    EXPECT_FALSE(detalle->botonPestana(ServicioDetalleScreen::informe)->property("apagada").toBool());
    detalle->botonPestana(ServicioDetalleScreen::informe)->click();
    EXPECT_EQ(detalle->pestanaActual(), ServicioDetalleScreen::informe);
    EXPECT_EQ(dialogos->mensajes.size(), 1);
}

// The data tab with start, end and reprogramming times and an empty vehicle; no user is logged in.
TEST_F(DetalleServicio, DatosConDuracionSinVehiculoYFechaReprogramada) {
    ServicioTecnicoModel s = servicio(QStringLiteral("Reprogramado"));
    s.fechaInicio = FechaHora::local(2024, 5, 2, 9, 0);
    s.fechaFinalizacion = FechaHora::local(2024, 5, 2, 9, 45);
    s.fechaReprogramacion = FechaHora::local(2024, 6, 20, 14, 0);
    s.vehiculo = QString();
    seleccionar(s);
    ServicioDetalleScreen* detalle = abrir();
    auto* datos = qobject_cast<DatosTab*>(detalle->pagina(ServicioDetalleScreen::datos));
    // Waits until the assignment has loaded and the tracking events are no longer loading, so the
    // lines are final.
    ASSERT_TRUE(esperarEnDetalle([&] { return datos->asignacion().has_value() && datos->estadoSeguimiento() != DatosTab::EstadoSeguimiento::cargando; }));
    const std::vector<LineaDato> lineas = datos->datosMostrados();
    const auto valor = [&](const QString& etiqueta) {
        for (const LineaDato& l : lineas) {
            if (l.etiqueta == etiqueta) return l.valor;
        }
        return QStringLiteral("<sin línea>");
    };
    // "Fecha" shows the reprogramming date 20/06/2024 rather than the original day, and "Duración"
    // is 9:00 to 9:45, giving 45 min.
    EXPECT_EQ(valor(QStringLiteral("Fecha")), QStringLiteral("20/06/2024"));
    EXPECT_EQ(valor(QStringLiteral("Duración")), QStringLiteral("45 min"));
    EXPECT_EQ(valor(QStringLiteral("Vehículo")), QStringLiteral("Sin vehículo"));
    // Contact and company ids with no stored rows show placeholders, and with no events the
    // tracking state is "vacio".
    EXPECT_EQ(valor(QStringLiteral("Contacto - Quien recibe")), QStringLiteral("No registrado"));
    EXPECT_EQ(valor(QStringLiteral("Empresa")), QStringLiteral("No registrada"));
    EXPECT_EQ(valor(QStringLiteral("Observaciones")), QStringLiteral("Sin observaciones."));
    EXPECT_EQ(datos->estadoSeguimiento(), DatosTab::EstadoSeguimiento::vacio);
}

// Two pieces of equipment share catalog id cat-1; the injected lookup counts calls and returns a
// model with an empty marca.
TEST_F(DetalleServicio, EquiposUnaConsultaPorEquipoDelCatalogoYEliminarEnOrden) {
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1")));
    seleccionar(servicio(QStringLiteral("En proceso")));
    auto& intervenidos = marco.raiz().buscar<EquipoIntervenidoProvider>();
    for (const char* id : {"eq-a", "eq-b"}) {
        runSync(intervenidos.agregarEquipo({.id = QString::fromUtf8(id), .intervencionId = QStringLiteral("s1"),
                                            .equipoId = QStringLiteral("cat-1"), .nombre = QStringLiteral("Balanza"),
                                            .marca = QStringLiteral("Propia")}));
    }
    marco.raiz().buscar<RepuestoUtilizadoProvider>().agregarRepuesto(
        {.id = QStringLiteral("r1"), .intervencionId = QStringLiteral("s1"), .equipoId = QStringLiteral("eq-a"),
         .inventarioId = QStringLiteral("inv-1"), .nombre = QStringLiteral("Celda"), .unidad = QStringLiteral("und"), .cantidad = 1});
    // A photo stored for eq-a, so its deletion has a row in each dependent table.
    marco.raiz().buscar<EvidenciaFotograficaProvider>().sincronizarPorEquipoIntervenido(
        QStringLiteral("eq-a"), {{.foto = QByteArray("png"), .fecha = FechaHora::ahora()}}, QStringLiteral("s1"));

    int consultas = 0;
    auto* tab = new EquiposTab(ContextoDetalleServicio::de(marco.raiz()), [&](const QString&) {
        ++consultas;
        return std::optional<EquipoModel>(EquipoModel{.codigoInterno = QStringLiteral("CI-1"), .marca = QString()});
    });
    marco.navegador().apilar(tab);
    ASSERT_TRUE(esperarEnDetalle([&] { return tab->tarjetas().size() == 2 && tab->tarjetas()[0].perfil && tab->tarjetas()[1].perfil; }));
    // Both cards got their profile from a single lookup, because they share the catalog id.
    EXPECT_EQ(consultas, 1);
    // The fourth profile line shows "-" for this catalog model.
    EXPECT_EQ(lineasPerfilEquipo(tab->tarjetas()[0].equipo, tab->tarjetas()[0].perfil)[3].valor, QStringLiteral("-"));

    QStringList escritas;
    // The write probe records each table written, collapsing consecutive writes to the same table
    // into one entry.
    marco.db().establecerSondaEscritura([&](const QString& tabla) {
        if (escritas.isEmpty() || escritas.last() != tabla) escritas << tabla;
    });
    tab->eliminar(tab->tarjetas()[0].equipo);
    ASSERT_TRUE(esperarEnDetalle([&] { return tab->tarjetas().size() == 1; }));
    marco.db().establecerSondaEscritura({});
    QStringList orden;
    // Keeps the first appearance of the three tables of interest, which gives the order in which
    // the deletion reached them.
    for (const QString& t : escritas) {
        if (t == QStringLiteral("repuestos_utilizados") || t == QStringLiteral("evidencias_fotograficas") ||
            t == QStringLiteral("equipo_intervenidos")) {
            if (!orden.contains(t)) orden << t;
        }
    }
    // Parts go first, photos second and the equipment row last.
    EXPECT_EQ(orden, (QStringList{"repuestos_utilizados", "evidencias_fotograficas", "equipo_intervenidos"}));
    EXPECT_EQ(filas(QStringLiteral("SELECT 1 FROM repuestos_utilizados")), 0);
    EXPECT_EQ(filas(QStringLiteral("SELECT 1 FROM evidencias_fotograficas")), 0);
    EXPECT_EQ(consultas, 1) << "no se vuelve a consultar mientras la pestaña vive";
}

// A part saved before opening shows at once; a new part is then picked through search and checked
// against the technician's stock of 3 for p2.
TEST_F(DetalleServicio, RepuestosGuardadosSeVenAlAbrirYSeAgreganContraElSaldo) {
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1")));
    seleccionar(servicio(QStringLiteral("En proceso")));
    EquipoIntervenidoRepository(marco.db()).actualizarEquipo(
        {.id = QStringLiteral("eq-1"), .intervencionId = QStringLiteral("s1"), .nombre = QStringLiteral("Balanza analítica")});
    RepuestoUtilizadoRepository(marco.db()).guardarRepuesto({.id = QStringLiteral("r1"), .intervencionId = QStringLiteral("s1"),
                                                             .equipoId = QStringLiteral("eq-1"), .inventarioId = QStringLiteral("p0"),
                                                             .codigo = QStringLiteral("REP-p0"), .nombre = QStringLiteral("Tornillo"),
                                                             .unidad = QStringLiteral("und"), .cantidad = 0.25});
    pruebas::agregarParteInventario(marco.db(), QStringLiteral("p1"));
    pruebas::agregarParteInventario(marco.db(), QStringLiteral("p2"));
    marco.raiz().buscar<InventarioProvider>().cargarInventario();
    // The technician's assignment row gives t-1 three units of p2, the balance that the quantities
    // below are checked against.
    marco.db().insertar(marco.db().inventariosTecnicos(),
                        InventariosTecnico{.id = QStringLiteral("t-1_p2"), .inventarioId = QStringLiteral("p2"),
                                           .tecnicoId = QStringLiteral("t-1"), .cantidad = 3, .fechaAsignacion = FechaHora::ahora()});

    ServicioDetalleScreen* detalle = abrir();
    detalle->tocarPestana(ServicioDetalleScreen::repuestos);
    auto* tab = qobject_cast<RepuestosTab*>(detalle->pagina(ServicioDetalleScreen::repuestos));
    ASSERT_TRUE(esperarEnDetalle([&] { return tab->filas().size() == 1; })) << "las partes guardadas se cargan al abrir";
    // Column 2 shows the quantity with its unit, with 0.25 kept as "0.25 und".
    EXPECT_EQ(tab->lista()->modelo().data(tab->lista()->modelo().index(0, 2)).toString(), QStringLiteral("0.25 und"));
    EXPECT_EQ(tab->filas()[0].equipo, QStringLiteral("Balanza analítica"));
    // Adding stays disabled until an equipment is chosen; emitting activated(0) directly stands
    // for the user's pick.
    EXPECT_FALSE(tab->botonAgregar()->isEnabled());
    ASSERT_EQ(tab->selectorEquipo()->count(), 1);
    tab->selectorEquipo()->activated(0);
    ASSERT_TRUE(tab->botonAgregar()->isEnabled());

    tab->botonAgregar()->click();
    NuevoRepuestoDialog* dialogo = nullptr;
    ASSERT_TRUE(esperarEnDetalle([&] { return (dialogo = qobject_cast<NuevoRepuestoDialog*>(CapaModal::superior(&marco.ventana()))); }));
    dialogo->boton(1)->click();
    // Confirming with no part selected keeps the dialog open.
    EXPECT_FALSE(dialogo->terminadoYa()) << "sin repuesto no pasa nada";
    // The search page: every part, then the typed text, then a tap.
    dialogo->botonBuscar()->click();
    BuscarRepuestoScreen* busqueda = nullptr;
    ASSERT_TRUE(esperarEnDetalle([&] { return (busqueda = marco.actual<BuscarRepuestoScreen>()) != nullptr; }));
    // The dialog hides while the search page is shown.
    EXPECT_FALSE(dialogo->isVisible());
    // Both inventory parts, p1 and p2, are listed before any text is typed.
    EXPECT_EQ(busqueda->resultados().size(), 2u);
    // The typed "CARGA P2" leaves a single result.
    QTest::keyClicks(busqueda->buscador(), QStringLiteral("CARGA P2"));
    ASSERT_EQ(busqueda->resultados().size(), 1u);
    busqueda->lista()->tocarMostrada(0);
    ASSERT_TRUE(esperarEnDetalle([&] { return dialogo->isVisible() && dialogo->seleccionado().has_value(); }));
    EXPECT_EQ(dialogo->seleccionado()->id, QStringLiteral("p2"));
    // The search button now shows the chosen part's name.
    EXPECT_EQ(dialogo->botonBuscar()->text(), QStringLiteral("Celda de carga p2"));

    // 3.5 exceeds the 3 units held, so a rejection message quotes the available "3.0 und" and the
    // dialog stays open.
    dialogo->campoCantidad()->setText(QStringLiteral("3.5"));
    dialogo->boton(1)->click();
    DialogoMensaje* rechazo = nullptr;
    ASSERT_TRUE(esperarEnDetalle([&] { return (rechazo = DialogoMensaje::abierto(&marco.ventana())) != nullptr; }));
    EXPECT_TRUE(textosDe(rechazo).contains(QStringLiteral("Cantidad insuficiente. Disponible para el técnico: 3.0 und.")));
    rechazo->boton(0)->click();
    EXPECT_FALSE(dialogo->terminadoYa());

    // Quantity and observation are trimmed: " 3 " is stored as 3.0 and "  cambio  " as "cambio",
    // on the chosen equipment.
    dialogo->campoCantidad()->setText(QStringLiteral(" 3 "));
    dialogo->campoObservacion()->setText(QStringLiteral("  cambio  "));
    dialogo->boton(1)->click();
    ASSERT_TRUE(esperarEnDetalle([&] { return tab->filas().size() == 2; }));
    const RepuestoUtilizadoModel nuevo = tab->filas()[1].repuesto;
    EXPECT_EQ(nuevo.cantidad, 3.0);
    EXPECT_EQ(nuevo.observacion, QStringLiteral("cambio"));
    EXPECT_EQ(nuevo.equipoId, QStringLiteral("eq-1"));

    // Removing the older row leaves only the new part.
    tab->eliminar(tab->filas()[0].repuesto);
    EXPECT_TRUE(esperarEnDetalle([&] { return tab->filas().size() == 1; }));
}

// Tapping notifications: one for an unknown service only marks it read, one for s1 opens that
// service's detail.
TEST_F(DetalleServicio, LaNotificacionDeUnServicioCargadoAbreSuDetalle) {
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1")));
    seleccionar(servicio(QStringLiteral("Programado")));
    // Another service is selected first, so the tap's change of selection can be seen.
    servicios().seleccionarServicio(ServicioTecnicoModel{.id = QStringLiteral("otro")});
    auto& notificaciones = marco.raiz().buscar<NotificacionProvider>();
    for (const auto& [id, servicioId] : {std::pair{"n1", "desconocido"}, std::pair{"n2", "s1"}}) {
        ASSERT_TRUE(notificaciones.agregarNotificacion({.id = QString::fromUtf8(id), .titulo = QStringLiteral("Servicio"),
                                                        .mensaje = QStringLiteral("Cambio ") + QString::fromUtf8(id), .servicioId = QString::fromUtf8(servicioId),
                                                        .destinatarioRol = QStringLiteral("tecnico"),
                                                        .destinatarioUsuarioId = QStringLiteral("t-1"), .fecha = FechaHora::ahora()}));
    }
    auto* pantalla = new NotificacionesScreen(notificaciones, marco.raiz().buscar<UserProvider>());
    marco.navegador().apilar(pantalla);
    procesarEventos(5);
    // Finds the notification by id in the screen's filtered list and taps it, then pumps events.
    const auto tocar = [&](const QString& id) {
        for (const NotificacionModel& n : pantalla->filtradas()) {
            if (n.id == id) pantalla->tocar(n);
        }
        procesarEventos(5);
    };
    tocar(QStringLiteral("n1"));
    // The unknown service keeps the notifications screen on top and leaves the selection as it
    // was.
    EXPECT_EQ(marco.actual<NotificacionesScreen>(), pantalla) << "un servicio desconocido solo marca leída";
    EXPECT_EQ(servicios().servicioSeleccionado()->id, QStringLiteral("otro"));
    tocar(QStringLiteral("n2"));
    ASSERT_TRUE(marco.actual<ServicioDetalleScreen>());
    EXPECT_EQ(servicios().servicioSeleccionado()->id, QStringLiteral("s1"));
    EXPECT_EQ(marco.actual<ServicioDetalleScreen>()->titulo(), QStringLiteral("Servicio SRV-0042"));
    // Both notifications end up read, including the one whose service was unknown.
    for (const NotificacionModel& n : notificaciones.notificacionesParaUsuario(marco.raiz().buscar<UserProvider>().usuarioActual())) {
        EXPECT_TRUE(n.leida) << n.id.toStdString();
    }
}

}  // namespace
}  // namespace korvan
