// Scheduling for korvan_vista_previa: the agenda of a month with several technicians (and its
// search), the day list with services and empty, and the new-service form empty and filled in.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "database/tablas/vehiculos.h"
#include "navegador.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "providers/vehiculo_provider.h"
#include "repositories/contacto_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "repositories/ubicacion_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/agenda/agenda_screen.h"
#include "screens/agenda/nuevo_servicio_screen.h"
#include "screens/agenda/servicios_del_dia_screen.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <functional>
#include <map>

using namespace korvan;

namespace {

// Polls `condicion` for up to 5000 ms and processes events on each round. The result of qWaitFor
// is dropped, so a condition that never becomes true does not fail the piece; the caller simply
// goes on after the timeout.
void esperarEnAgendaPrevia(const std::function<bool()>& condicion) {
    (void)QTest::qWaitFor([&] {
        // Events are processed before each check, so queued loads and repaints of the screen can
        // run before the condition is tested.
        pruebas::procesarEventos(1);
        return condicion();
    }, 5000);
}

// A frame on 18 March 2026 with five technicians, two companies with their locations and
// contacts, vehicles and a month of services, signed in as a director of services.
struct Programacion {
    // The order matters. Diagnostics are silenced, the clock is fixed and the token is set first.
    // Then the database is seeded. Sign-in and provider loading come last, so the providers read
    // the rows written above.
    explicit Programacion(QSize tamano, bool conServicios = true) : marco({}, tamano) {
        // An empty sink drops every diagnostic line, unless VISTA_PREVIA_LOG is set to a non-empty
        // value.
        if (qEnvironmentVariableIsEmpty("VISTA_PREVIA_LOG")) diagnostico::establecerSalida([](const QString&) {});
        // The clock is pinned to 18 March 2026 10:00, so the month shown and the day list land on
        // the seeded services. The destructor undoes this.
        reloj::fijar([] { return FechaHora::local(2026, 3, 18, 10, 0).microsegundosDesdeEpoca(); });
        marco.raiz().sesionActual().establecerTokenSesionActual(QStringLiteral("sesion-vista-previa"));
        AppDatabase& db = marco.db();
        UsuarioRepository usuarios(db);
        // There are five technicians with ids t-1 to t-5. The `tecnico` argument of `agregar` (1
        // to 5) is turned into one of these ids.
        const std::pair<const char*, const char*> tecnicos[] = {{"t-1", "Carlos Gómez"}, {"t-2", "Diana Ríos"}, {"t-3", "Andrés Castaño"},
                                                                {"t-4", "Paula Ortiz"},  {"t-5", "Miguel Ángel Rojas"}};
        for (const auto& [id, nombre] : tecnicos) {
            usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QString::fromUtf8(id), QString::fromUtf8(nombre),
                                                                        QStringLiteral("Técnico de campo")));
        }
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1"),
                                                                    QStringLiteral("Laura Méndez"), QStringLiteral("Directora de servicios")));
        EmpresaRepository empresas(db);
        empresas.guardarOActualizarDesdeApi({.id = QStringLiteral("e1"), .nombre = QStringLiteral("Básculas Ñandú S.A.S."),
                                             .nit = QStringLiteral("900123456-7"), .fechaCreacion = FechaHora::ahora()});
        empresas.guardarOActualizarDesdeApi({.id = QStringLiteral("e2"), .nombre = QStringLiteral("Laboratorio Andino Ltda."),
                                             .nit = QStringLiteral("800555111-2"), .fechaCreacion = FechaHora::ahora()});
        empresas.guardarOActualizarDesdeApi({.id = QStringLiteral("e3"), .nombre = QStringLiteral("Alimentos del Valle S.A."),
                                             .nit = QStringLiteral("890301555-0"), .fechaCreacion = FechaHora::ahora()});
        UbicacionRepository ubicaciones(db);
        ubicaciones.guardarOActualizarDesdeApi({.id = QStringLiteral("u1"), .tipo = TipoUbicacion::empresa, .empresaId = QStringLiteral("e1"),
                                                .direccion = QStringLiteral("Cra 7 # 45-10"), .ciudad = QStringLiteral("Bogotá"),
                                                .departamento = QStringLiteral("Cundinamarca")});
        ubicaciones.guardarOActualizarDesdeApi({.id = QStringLiteral("u2"), .tipo = TipoUbicacion::sede, .empresaId = QStringLiteral("e1"),
                                                .nombre = QStringLiteral("Planta Funza"), .direccion = QStringLiteral("Km 2 vía Funza - Siberia"),
                                                .ciudad = QStringLiteral("Funza"), .departamento = QStringLiteral("Cundinamarca")});
        ContactoRepository contactos(db);
        contactos.guardarOActualizarDesdeApi({.id = QStringLiteral("c1"), .ubicacionId = QStringLiteral("u2"),
                                              .tipo = TipoContacto::solicitante, .nombre = QStringLiteral("Ana María Ruiz"),
                                              .telefono = QStringLiteral("3104567788"), .correo = QStringLiteral("ana.ruiz@nandu.co")});
        contactos.guardarOActualizarDesdeApi({.id = QStringLiteral("c2"), .ubicacionId = QStringLiteral("u2"),
                                              .tipo = TipoContacto::quienRecibe, .nombre = QStringLiteral("Jorge Pérez"),
                                              .telefono = QStringLiteral("3157001122")});
        // The only vehicle is assigned to t-1. It is inserted straight into the vehicles table
        // rather than through a repository.
        Vehiculo v;
        v.id = QStringLiteral("v1");
        v.placa = QStringLiteral("KTR-482");
        v.marca = QStringLiteral("Honda");
        v.tipo = QStringLiteral("Moto");
        v.tecnicoId = QStringLiteral("t-1");
        v.estado = QStringLiteral("Activo");
        db.insertar(db.vehiculos(), v);

        // With `conServicios` false the services table stays empty. This serves the empty day list
        // and both forms.
        if (conServicios) {
            ServicioTecnicoRepository servicios(db);
            // The company is picked by n % 4, so every fourth service (n = 3, 7, 11…) points to
            // "e9". No company with that id is seeded here.
            const char* const empresasIds[] = {"e1", "e2", "e3", "e9"};
            const char* const estados[] = {"Programado", "En proceso", "Finalizado", "Cancelado", "Solicitud de reprogramación"};
            const char* const prioridades[] = {"Media", "Alta", "Urgente", "Baja"};
            // `n` numbers the services and drives every cyclic choice. For example, n = 6 gives id
            // s6, ST-2026-106, company e3, priority "Urgente" (6 % 4 = 2), state "En proceso" (6 %
            // 5 = 1) and "Mantenimiento Preventivo" (6 is even).
            int n = 0;
            const auto agregar = [&](int dia, int hora, int minuto, int tecnico) {
                ServicioTecnicoModel s{.id = QStringLiteral("s%1").arg(n), .consecutivo = QStringLiteral("ST-2026-%1").arg(100 + n),
                                       .empresaId = QString::fromUtf8(empresasIds[n % 4]), .ubicacionId = QStringLiteral("u1"),
                                       .contactoId = QStringLiteral("c1"), .tecnicoId = QStringLiteral("t-%1").arg(tecnico),
                                       .fecha = FechaHora::local(2026, 3, dia, hora, minuto),
                                       .tipoServicio = n % 2 ? QStringLiteral("Calibración por Trazabilidad, Ajuste")
                                                             : QStringLiteral("Mantenimiento Preventivo"),
                                       .prioridad = QString::fromUtf8(prioridades[n % 4]), .estado = QString::fromUtf8(estados[n % 5])};
                servicios.guardarOActualizarDesdeApi(s);
                ++n;
            };
            // These are the five services of the fixed day, one per technician, given out of time
            // order. They take n = 0 to 4.
            agregar(18, 14, 30, 1);
            agregar(18, 8, 5, 2);
            agregar(18, 10, 0, 3);
            agregar(18, 16, 15, 4);
            agregar(18, 11, 0, 5);
            // Each listed day gets 1 + dia % 3 services, at 8:00, 10:00 and 12:00, with technician
            // 1 + (dia + t) % 5. For example, day 5 gets three services with t-1, t-2 and t-3, and
            // day 3 gets one at 8:00 with t-4. Across the 13 days this adds 24 services, 29 in
            // all.
            for (int dia : {2, 3, 5, 9, 10, 12, 16, 19, 20, 24, 26, 27, 30}) {
                for (int t = 0; t < 1 + dia % 3; ++t) agregar(dia, 8 + t * 2, 0, 1 + (dia + t) % 5);
            }
        }
        // Signs in as the same director d-1 that was stored among the users above.
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1"), QStringLiteral("Laura Méndez"),
                                                     QStringLiteral("Directora de servicios")));
        // The providers load only after seeding. The services load is awaited with runSync, so the
        // screen has its data as soon as it is stacked.
        marco.raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        marco.raiz().buscar<VehiculoProvider>().cargarVehiculos();
        pruebas::runSync(marco.raiz().buscar<ServicioTecnicoProvider>().cargarServicios());
    }
    // Restores the real clock, so later pieces are not drawn at the fixed date.
    ~Programacion() { reloj::restablecer(); }

    // Pending layout and paint events are processed before the grab, so the image shows the
    // settled screen.
    QImage imagen() {
        pruebas::procesarEventos(10);
        return marco.ventana().grab().toImage();
    }

    // `entorno` is declared before `marco`, so it is built first and destroyed after it.
    pruebas::EntornoApi entorno;
    pruebas::MarcoPrueba marco;
};

// `buscando` types "andino" key by key into the search field. This happens only after the wait
// below.
QImage agendaDelMes(bool buscando) {
    Programacion p({1100, 820});
    auto* agenda = new AgendaScreen(ContextoAgenda::de(p.marco.raiz()));
    p.marco.navegador().apilar(agenda);
    // Without this wait, the grab or the typing could happen before any service appears in the
    // index.
    esperarEnAgendaPrevia([agenda] { return agenda->indice().visibles() > 0; });
    if (buscando) QTest::keyClicks(agenda->busqueda(), QStringLiteral("andino"));
    return p.imagen();
}

// The day is fixed to 18 March, which holds the five services when `conServicios` is true.
QImage diaDeServicios(bool conServicios, QSize tamano = {900, 900}) {
    Programacion p(tamano, conServicios);
    p.marco.navegador().apilar(new ServiciosDelDiaScreen(ContextoAgenda::de(p.marco.raiz()), QDate(2026, 3, 18)));
    return p.imagen();
}

QImage formularioServicio(bool lleno) {
    // No services are seeded. The 2400-pixel height lets the whole form fit in one grab.
    Programacion p({900, 2400}, false);
    auto* formulario = new NuevoServicioScreen(ContextoAgenda::de(p.marco.raiz()));
    p.marco.navegador().apilar(formulario);
    pruebas::procesarEventos(5);
    if (lleno) {
        // "900123" is the start of the NIT of company e1. The first result shown is then tapped.
        QTest::keyClicks(formulario->busqueda(), QStringLiteral("900123"));
        formulario->resultados()->tocarMostrada(0);
        pruebas::procesarEventos(3);
        // The `activated` signals are emitted directly rather than through the popups, each
        // choosing the first entry of its picker.
        emit formulario->selectorSede()->activated(0);
        emit formulario->selectorSolicita()->activated(0);
        emit formulario->selectorRecibe()->activated(0);
        formulario->chipTipo(QStringLiteral("Calibración por Trazabilidad"))->click();
        formulario->chipTipo(QStringLiteral("Ajuste"))->click();
        // Two equipment rows are added first, so that the rows indexed 0 and 1 exist when their
        // fields are fetched.
        formulario->agregarEquipo();
        formulario->agregarEquipo();
        QTest::keyClicks(formulario->campoTipoEquipo(0), QStringLiteral("Balanza analitica"));
        // The existing text is selected, so the typed "3" replaces the quantity instead of being
        // appended to it.
        formulario->campoCantidad(0)->selectAll();
        QTest::keyClicks(formulario->campoCantidad(0), QStringLiteral("3"));
        QTest::keyClicks(formulario->campoTipoEquipo(1), QStringLiteral("Termometro digital"));
        QTest::keyClicks(formulario->campoOts(), QStringLiteral("OT-7781"));
        formulario->establecerFecha(QDate(2026, 3, 20));
        formulario->establecerHora(QTime(8, 30));
        QComboBox* tecnico = formulario->selectorTecnico();
        // The entry is found by its data "t-1", and `activated` is emitted with that index.
        emit tecnico->activated(tecnico->findData(QStringLiteral("t-1")));
        formulario->selectorPrioridad()->setCurrentText(QStringLiteral("Alta"));
        // setCurrentText does not emit `activated`, which Qt emits only on user interaction. So it
        // is emitted by hand with the index just set.
        emit formulario->selectorPrioridad()->activated(formulario->selectorPrioridad()->currentIndex());
        formulario->campoObservaciones()->setPlainText(QStringLiteral("Ingresar por la portería 2 con casco y botas."));
    }
    return p.imagen();
}

// The open list of the requester picker (contacts of two and three lines), drawn over the form as
// the window shows it: below its field, the field's text in sight.
QImage desplegableContactos() {
    // Within the offscreen screen (800 x 600), so the list is placed as on a real one.
    Programacion p({780, 580}, false);
    // Two more requester contacts are added at u2 before the form is built, so the picker lists
    // c1, c3 and c4.
    ContactoRepository contactos(p.marco.db());
    contactos.guardarOActualizarDesdeApi({.id = QStringLiteral("c3"), .ubicacionId = QStringLiteral("u2"),
                                          .tipo = TipoContacto::solicitante, .nombre = QStringLiteral("Camilo Andrés Restrepo"),
                                          .telefono = QStringLiteral("3001234567"), .correo = QStringLiteral("calidad@nandu.co")});
    contactos.guardarOActualizarDesdeApi({.id = QStringLiteral("c4"), .ubicacionId = QStringLiteral("u2"),
                                          .tipo = TipoContacto::solicitante, .nombre = QStringLiteral("Sofía Gutiérrez"),
                                          .telefono = QStringLiteral("3209876543")});
    auto* formulario = new NuevoServicioScreen(ContextoAgenda::de(p.marco.raiz()));
    p.marco.navegador().apilar(formulario);
    pruebas::procesarEventos(5);
    QTest::keyClicks(formulario->busqueda(), QStringLiteral("900123"));
    formulario->resultados()->tocarMostrada(0);
    pruebas::procesarEventos(3);
    emit formulario->selectorSede()->activated(0);
    QComboBox* selector = formulario->selectorSolicita();
    emit selector->activated(0);
    pruebas::procesarEventos(3);
    // Walks up the parents to the nearest QScrollArea and scrolls the picker into view with a
    // 120-pixel vertical margin, leaving room for the list to open.
    for (QWidget* w = selector->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(selector, 0, 120);
            break;
        }
    }
    pruebas::procesarEventos(3);
    // The popup opens as its own top-level window, which the window's grab does not include. So it
    // is grabbed separately and painted at its global position mapped into window coordinates.
    selector->showPopup();
    pruebas::procesarEventos(3);
    QWidget& ventana = p.marco.ventana();
    QImage imagen = ventana.grab().toImage();
    QWidget* lista = selector->view()->window();
    {
        QPainter pintor(&imagen);
        pintor.drawImage(ventana.mapFromGlobal(lista->geometry().topLeft()), lista->grab().toImage());
    }
    selector->hidePopup();
    return imagen;
}

}  // namespace

// Maps each piece name to a function that builds its image. Each call builds its own Programacion,
// so pieces share no data or clock.
std::map<QString, std::function<QImage()>> piezasAgenda() {
    return {
        {QStringLiteral("agenda_mes"), [] { return agendaDelMes(false); }},
        {QStringLiteral("agenda_busqueda"), [] { return agendaDelMes(true); }},
        {QStringLiteral("agenda_dia"), [] { return diaDeServicios(true); }},
        {QStringLiteral("agenda_dia_vacio"), [] { return diaDeServicios(false); }},
        {QStringLiteral("agenda_dia_1280"), [] { return diaDeServicios(true, {1280, 720}); }},
        {QStringLiteral("nuevo_servicio_vacio"), [] { return formularioServicio(false); }},
        {QStringLiteral("nuevo_servicio_lleno"), [] { return formularioServicio(true); }},
        {QStringLiteral("nuevo_servicio_desplegable"), [] { return desplegableContactos(); }},
    };
}
