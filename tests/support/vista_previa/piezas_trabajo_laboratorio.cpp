// The laboratory's work for korvan_vista_previa: the per-item screen with its history and both
// its dialogs and its history with the files of an update, the work list with a mass table and
// cards (also in a narrow window, scrolled sideways), the work list with two mass tables and five
// cards in its one scrolling page (top and foot, and a narrow window), the mass dialog, the
// release dialog and the logistics list with the process a release made.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "navegador.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/laboratorio_provider.h"
#include "providers/user_provider.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "repositories/solicitud_ingreso_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/laboratorio/acciones_equipo_laboratorio.h"
#include "screens/laboratorio/dialogos_laboratorio.h"
#include "screens/laboratorio/informe_laboratorio_screen.h"
#include "screens/laboratorio/intervencion_laboratorio_screen.h"
#include "screens/laboratorio/tablas_intervencion_masiva.h"
#include "screens/logistica/logistica_screen.h"
#include "utils/diagnostico.h"
#include "widgets/mensajes.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

using namespace korvan;

namespace {

using pruebas::procesarEventos;

// One item as C strings; an empty solicitud makes a walk-in item with no request, and an empty
// serial an item without serial.
struct Muestra {
    const char *id, *solicitud, *estado, *tipo, *marca, *modelo, *serial;
};

// Shared scene for every preview in this file: the constructor stores four users, two requests and
// nine items, signs in the services director and loads the items into the provider; the helpers
// add data or open screens on top. orden counts items stored so far and drives their numbers and
// entry times.
struct EscenaTrabajoLab {
    // Declared before marco, so it is constructed first and destroyed after the frame.
    pruebas::EntornoApi entorno;
    std::unique_ptr<pruebas::MarcoPrueba> marco;
    int orden = 0;

    explicit EscenaTrabajoLab(QSize tamano = {1200, 780}) {
        diagnostico::establecerSalida([](const QString&) {});
        marco = std::make_unique<pruebas::MarcoPrueba>(std::function<QWidget*()>{}, tamano);
        const UserModel directora = pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("director-001"),
                                                             QStringLiteral("Marcela Ñustes"), QStringLiteral("Directora de servicios"));
        // All four users are stored before cargarUsuariosDesdeBaseLocal, so the provider's list
        // includes the two technicians offered when assigning and registering.
        UsuarioRepository usuarios(marco->db());
        usuarios.guardarOActualizarUsuario(directora);
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("tecnico-001"),
                                                                    QStringLiteral("Tomás Ruiz"), QStringLiteral("Técnico metrólogo")));
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("tecnico-002"),
                                                                    QStringLiteral("Sara Lozano"), QStringLiteral("Técnica")));
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::ingenieraJunior, QStringLiteral("ingeniera-001"),
                                                                    QStringLiteral("Paula Ríos"), QStringLiteral("Ingeniera junior")));
        marco->raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        // The signed-in id "director-001" is the same one stored as each request's solicitadoPorId
        // and each update's usuarioId.
        marco->iniciarSesion(directora);
        // Six items on sol-41, two on sol-52 and one walk-in, w1.
        const Muestra muestras[] = {
            {"m1", "sol-41", "Recibido", "Balanza analítica", "Ohaus", "PX-224", "B-1001"},
            {"m2", "sol-41", "En diagnóstico", "Balanza analítica", "Ohaus", "PX-224", "B-1002"},
            {"m3", "sol-41", "Ingresado al laboratorio", "Balanza analítica", "Ohaus", "PX-224", "B-1003"},
            {"m4", "sol-41", "En intervención", "Balanza de precisión", "Mettler", "ME-403", "B-1004"},
            {"m5", "sol-41", "Recibido", "Balanza de precisión", "Mettler", "ME-403", ""},
            {"m6", "sol-41", "Finalizado", "Balanza de precisión", "Mettler", "ME-403", "B-1006"},
            {"i1", "sol-52", "En intervención", "Termohigrómetro", "Testo", "608-H1", "T-88"},
            {"i2", "sol-52", "Finalizado", "Termohigrómetro", "Testo", "608-H1", "T-89"},
            {"w1", "", "Recibido", "Pipeta monocanal", "Eppendorf", "Research plus", "P-301"},
        };
        // The two admission requests as this device stores them: the client named, no contact.
        solicitud("sol-41", "LAB-0041", "Industrias Lácteas del Valle S.A.");
        solicitud("sol-52", "LAB-0052", "Laboratorio Clínico Andino");
        // Requests are stored before the items that point to them; the items are then loaded into
        // the provider and runSync waits for that load, so screens opened later find them by id.
        for (const Muestra& m : muestras) guardar(m);
        pruebas::runSync(equipos().cargarEquipos());
    }
    // Closes any open dialog while the frame and its window still exist.
    ~EscenaTrabajoLab() { marco->cerrarDialogo(); }
    // Every request gets the same NIT, the director as requester, type MASIVA and state
    // SOLICITADA.
    void solicitud(const char* id, const char* consecutivo, const char* cliente) {
        SolicitudIngresoModel s;
        s.id = QString::fromUtf8(id);
        s.consecutivo = QString::fromUtf8(consecutivo);
        s.solicitadoPorId = QStringLiteral("director-001");
        s.aNombreDe = QString::fromUtf8(cliente);
        s.nit = QStringLiteral("900.481.552-1");
        s.tipoSolicitud = QStringLiteral("MASIVA");
        s.estado = QStringLiteral("SOLICITADA");
        SolicitudIngresoRepository(marco->db()).insertar(s);
    }
    // Stores an item, each one entered three minutes after the one before.
    void guardar(const Muestra& m) {
        EquipoEnServicioModel e;
        e.id = QString::fromUtf8(m.id);
        e.solicitudId = QString::fromUtf8(m.solicitud);
        // "sol-41" -> "LAB-0041"; the walk-ins "LAB-0077".
        const QString base = e.solicitudId->isEmpty() ? QStringLiteral("LAB-0077") : QStringLiteral("LAB-00") + e.solicitudId->mid(4);
        // orden is incremented first, so m1 gets "LAB-0041.1" and the ninth item, w1,
        // "LAB-0077.9"; items added later by masTrabajo continue from 10.
        e.consecutivo = base + u'.' + QString::number(++orden);
        // The minute is orden times three: the first item enters at 9:03, the ninth at 9:27, and
        // the seventeenth, the last from masTrabajo, at 9:51, still within the hour.
        e.fechaIngreso = FechaHora::local(2026, 3, 5, 9, orden * 3);
        e.estado = QString::fromUtf8(m.estado);
        e.estadoRecepcion = QStringLiteral("Recibido");
        e.tipoEquipo = QString::fromUtf8(m.tipo);
        e.marca = QString::fromUtf8(m.marca);
        e.modelo = QString::fromUtf8(m.modelo);
        e.serial = QString::fromUtf8(m.serial);
        e.servicioRequerido = QStringLiteral("Calibración");
        EquipoEnServicioRepository(marco->db()).insertar(e);
    }
    // A second mass request of five items and three more cards.
    void masTrabajo() {
        // Must run before abrirLista so the list loads the new items; g1 becomes "LAB-0063.10".
        solicitud("sol-63", "LAB-0063", "Hospital Universitario San Rafael");
        const Muestra muestras[] = {
            {"g1", "sol-63", "Recibido", "Termómetro digital", "Fluke", "51-II", "F-5101"},
            {"g2", "sol-63", "En diagnóstico", "Termómetro digital", "Fluke", "51-II", "F-5102"},
            {"g3", "sol-63", "Recibido", "Manómetro", "Wika", "CPG500", "W-220"},
            {"g4", "sol-63", "En intervención", "Manómetro", "Wika", "CPG500", "W-221"},
            {"g5", "sol-63", "Ingresado al laboratorio", "Cronómetro", "Extech", "HW30", ""},
            {"i3", "sol-52", "Recibido", "Termohigrómetro", "Testo", "608-H2", "T-90"},
            {"w2", "", "En diagnóstico", "Micropipeta multicanal", "Brand", "Transferpette S-8", "P-412"},
            {"w3", "", "Recibido", "Densímetro", "Anton Paar", "DMA 35", "D-77"},
        };
        for (const Muestra& m : muestras) guardar(m);
        pruebas::runSync(equipos().cargarEquipos());
    }
    // Looks the provider up in the frame's root on each call.
    EquipoEnServicioProvider& equipos() { return marco->raiz().buscar<EquipoEnServicioProvider>(); }
    QImage captura() {
        // Pending layout and paint events are processed first so the grab shows the settled
        // screen.
        procesarEventos(8);
        return marco->ventana().grab().toImage();
    }
    // A history of three updates on the item "m4" and two technicians.
    void historia() {
        // Three updates on m4 on days 5, 6 and 7 of the month, with 0, 2 and 1 photos.
        LaboratorioProvider& lab = marco->raiz().buscar<LaboratorioProvider>();
        const struct {
            const char *tipo, *estado, *diag, *trabajo;
            int dia;
            int fotos;
        } pasos[] = {{"recepcion", "Ingresado al laboratorio", "", "", 5, 0},
                     {"diagnostico", "Recibido", "Celda de carga con deriva de 0,3 mg", "", 6, 2},
                     {"intervencion", "En diagnóstico", "", "Cambio de celda y ajuste de linealidad", 7, 1}};
        for (const auto& p : pasos) {
            RegistroActualizacion r;
            r.equipoId = QStringLiteral("m4");
            r.estadoActual = QString::fromUtf8(p.estado);
            r.tipo = QString::fromUtf8(p.tipo);
            // An empty literal leaves the optional field unset, so only the second step has a
            // diagnosis and only the third a work description.
            if (*p.diag) r.diagnostico = QString::fromUtf8(p.diag);
            if (*p.trabajo) r.trabajoRealizado = QString::fromUtf8(p.trabajo);
            r.ocurridoEn = FechaHora::local(2026, 3, p.dia, 10, 15);
            r.tecnicoId = QStringLiteral("tecnico-001");
            r.tecnicoNombre = QStringLiteral("Tomás Ruiz");
            r.usuarioId = QStringLiteral("director-001");
            r.usuarioNombre = QStringLiteral("Marcela Ñustes");
            // Photo names take the day and a 1-based index, so the second step gives
            // evidencia_6_1.jpg and evidencia_6_2.jpg, each of 64 bytes.
            for (int f = 0; f < p.fotos; ++f) r.fotos.emplace_back(QStringLiteral("evidencia_%1_%2.jpg").arg(p.dia).arg(f + 1), QByteArray(64, 'x'));
            // An exception from registrar is swallowed, so the remaining steps, the technician
            // assignment and the reload still run.
            try {
                lab.registrar(r);
            } catch (...) {
            }
        }
        lab.asignarTecnicos(QStringLiteral("m4"), {{QStringLiteral("tecnico-001"), QStringLiteral("Tomás Ruiz")},
                                                    {QStringLiteral("tecnico-002"), QStringLiteral("Sara Lozano")}});
        // Reloads the items so the screen opened next sees the updates and both assigned
        // technicians.
        pruebas::runSync(equipos().cargarEquipos());
    }
    InformeLaboratorioScreen* abrirEquipo(const QString& id) {
        // obtenerPorId's result is dereferenced directly, so the id must be one of the loaded
        // items.
        auto* s = new InformeLaboratorioScreen(*equipos().obtenerPorId(id));
        marco->navegador().apilar(s);
        (void)QTest::qWaitFor([&] { return !s->accionActualizar() || s->accionActualizar()->isEnabled(); }, 5000);
        procesarEventos(6);
        return s;
    }
    IntervencionLaboratorioScreen* abrirLista() {
        auto* s = new IntervencionLaboratorioScreen;
        marco->navegador().apilar(s);
        (void)QTest::qWaitFor([&] { return s->contenido() != IntervencionLaboratorioScreen::Contenido::cargando; }, 10000);
        procesarEventos(6);
        return s;
    }
};

// dialogo 0 shows the plain screen, 1 the technicians dialog, 2 the registration dialog with a
// diagnosis typed in, 3 the history scrolled into view; any other value acts as 0.
QImage pantallaEquipoLab(int dialogo) {
    EscenaTrabajoLab e;
    e.historia();
    InformeLaboratorioScreen* s = e.abrirEquipo(QStringLiteral("m4"));
    if (dialogo == 1) {
        s->asignar();
        (void)QTest::qWaitFor([&] { return e.marco->ventana().findChild<DialogoTecnicosIntervencion*>() != nullptr; }, 5000);
    } else if (dialogo == 3) {
        // The history, scrolled into view.
        if (auto* area = s->findChild<QScrollArea*>()) {
            // Maps the history's top into the scroll area's content and leaves 60 px above it: a
            // history at y=900 sets the bar to 840, and values outside the bar's range are clamped
            // by it.
            area->verticalScrollBar()->setValue(s->historial()->mapTo(area->widget(), QPoint(0, 0)).y() - 60);
        }
    } else if (dialogo == 2) {
        s->registrar();
        (void)QTest::qWaitFor([&] { return e.marco->ventana().findChild<DialogoRegistroLaboratorio*>() != nullptr; }, 5000);
        if (auto* d = e.marco->ventana().findChild<DialogoRegistroLaboratorio*>()) {
            // Text is typed only if the dialog appeared within the wait; otherwise the screen is
            // captured without it.
            d->campoDiagnostico()->setPlainText(QStringLiteral("Sin deriva tras el cambio de celda"));
        }
    }
    return e.captura();
}

QImage listaTrabajoLab(bool dialogo, QSize tamano = {1200, 780}) {
    EscenaTrabajoLab e(tamano);
    IntervencionLaboratorioScreen* s = e.abrirLista();
    // alternar is called on the mass model with 1 and 2 before any dialog opens, so the capture
    // and the mass dialog for sol-41 both start from that state.
    s->modeloMasivo()->alternar(1);
    s->modeloMasivo()->alternar(2);
    if (dialogo) {
        s->intervenirMasiva(QStringLiteral("sol-41"));
        (void)QTest::qWaitFor([&] { return e.marco->ventana().findChild<DialogoIntervencionMasiva*>() != nullptr; }, 5000);
    }
    return e.captura();
}

// A narrow window: the mass table scrolled sideways to its "Acción individual" column, the
// heading's buttons still in view.
QImage listaAngostaLab() {
    EscenaTrabajoLab e;
    // Resized before the list opens, so the screen is first laid out at 720 px wide.
    e.marco->ventana().resize(720, 780);
    IntervencionLaboratorioScreen* s = e.abrirLista();
    s->modeloMasivo()->alternar(1);
    procesarEventos(4);
    QScrollBar* lado = s->vistaMasiva()->horizontalScrollBar();
    // Moving to the maximum brings the rightmost column into view.
    lado->setValue(lado->maximum());
    return e.captura();
}

// Two mass requests (six and five rows) and five cards, one page that scrolls: its top or its
// foot at `tamano`; in a narrow window, the foot of the tables with their sideways bar.
QImage listaGruposLab(QSize tamano, bool alPie) {
    EscenaTrabajoLab e;
    // Must precede abrirLista so the list loads the third request and the extra cards.
    e.masTrabajo();
    e.marco->ventana().resize(tamano);
    IntervencionLaboratorioScreen* s = e.abrirLista();
    s->modeloMasivo()->alternar(2);
    procesarEventos(4);
    // The page is found by its object name; if it is absent no scrolling is done and the top is
    // captured.
    if (auto* pagina = s->findChild<QScrollArea*>(QStringLiteral("listaTrabajo"))) {
        QScrollBar* barra = pagina->verticalScrollBar();
        // The foot variant goes to the bottom; a wide window without alPie stays at the top.
        if (alPie) barra->setValue(barra->maximum());
        else if (tamano.width() < 1000) {
            // Puts the bottom edge of the mass table at mid-window: with a 720 px window and the
            // table ending at y=1100 in the page, the bar is set to 740.
            barra->setValue(s->vistaMasiva()->mapTo(pagina->widget(), QPoint(0, s->vistaMasiva()->height())).y() - tamano.height() / 2);
        }
    }
    return e.captura();
}

QImage liberacionLab() {
    EscenaTrabajoLab e;
    // m6 is stored as "Finalizado".
    InformeLaboratorioScreen* s = e.abrirEquipo(QStringLiteral("m6"));
    // Every tool button in the action row is checked, and each one with the logistics tooltip is
    // clicked.
    for (QToolButton* b : s->filaAcciones()->findChildren<QToolButton*>()) {
        if (b->toolTip() == QStringLiteral("Enviar a Logística para entrega")) b->click();
    }
    (void)QTest::qWaitFor([&] { return e.marco->ventana().findChild<QPlainTextEdit*>(QStringLiteral("observacionesLiberacion")) != nullptr; },
                          5000);
    return e.captura();
}

// The item "i2" (its request names the client, the item none) released from its row, then the
// logistics list: the new process names the request's client under "Empresa".
QImage liberadoEnLogisticaLab() {
    EscenaTrabajoLab e;
    // The scripted server answers the logistics fetch with an empty list.
    e.entorno.api.responder("GET", "/logistica.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
    // The new process waits in the queue, as it does until the next push.
    const Suspension enCola = ContextoSincronizacion::de(e.marco->db()).suspension().suspender();
    InformeLaboratorioScreen* s = e.abrirEquipo(QStringLiteral("i2"));
    for (QToolButton* b : s->filaAcciones()->findChildren<QToolButton*>()) {
        if (b->toolTip() == QStringLiteral("Enviar a Logística para entrega")) b->click();
    }
    QPushButton* enviar = nullptr;
    (void)QTest::qWaitFor([&] { return (enviar = e.marco->ventana().findChild<QPushButton*>(QStringLiteral("botonEnviarLogistica"))); },
                          5000);
    if (enviar) enviar->click();
    (void)QTest::qWaitFor([&] { return DialogoMensaje::abierto(&e.marco->ventana()) != nullptr; }, 5000);
    // The confirmation message is accepted when it appears; events are then processed so the
    // release completes before the logistics screen is pushed over the item screen.
    if (DialogoMensaje* m = DialogoMensaje::abierto(&e.marco->ventana())) m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
    procesarEventos(4);
    e.marco->navegador().apilar(new LogisticaScreen(ContextoLogistica::de(e.marco->raiz())));
    return e.captura();
}

}  // namespace

// Maps each preview name to a function that builds its own scene, so every capture starts from
// freshly stored data.
std::map<QString, std::function<QImage()>> piezasTrabajoLaboratorio() {
    return {
        {QStringLiteral("laboratorio_equipo"), [] { return pantallaEquipoLab(0); }},
        {QStringLiteral("laboratorio_equipo_tecnicos"), [] { return pantallaEquipoLab(1); }},
        {QStringLiteral("laboratorio_equipo_registro"), [] { return pantallaEquipoLab(2); }},
        {QStringLiteral("laboratorio_equipo_historial"), [] { return pantallaEquipoLab(3); }},
        {QStringLiteral("laboratorio_intervencion"), [] { return listaTrabajoLab(false); }},
        {QStringLiteral("laboratorio_intervencion_masiva"), [] { return listaTrabajoLab(true); }},
        {QStringLiteral("laboratorio_intervencion_1280"), [] { return listaTrabajoLab(false, {1280, 720}); }},
        {QStringLiteral("laboratorio_intervencion_angosta"), [] { return listaAngostaLab(); }},
        {QStringLiteral("laboratorio_intervencion_grupos"), [] { return listaGruposLab({1280, 720}, false); }},
        {QStringLiteral("laboratorio_intervencion_grupos_pie"), [] { return listaGruposLab({1280, 720}, true); }},
        {QStringLiteral("laboratorio_intervencion_grupos_angosta"), [] { return listaGruposLab({720, 720}, false); }},
        {QStringLiteral("laboratorio_liberacion"), [] { return liberacionLab(); }},
        {QStringLiteral("laboratorio_liberado_logistica"), [] { return liberadoEnLogisticaLab(); }},
    };
}
