// The reception of instruments for korvan_vista_previa: the follow-up list (a request open, a mass
// request, a request without items, and the empty list), the reception of one item (top and
// bottom), a mass reception of six rows and its refusal to a user who may not receive.

#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "navegador.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/user_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/laboratorio/recepcion_masiva_equipo_screen.h"
#include "screens/laboratorio/recibir_equipo_screen.h"
#include "screens/laboratorio/seguimiento_ingresos_screen.h"
#include "utils/diagnostico.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

using namespace korvan;

namespace {

using pruebas::procesarEventos;

// Builds preview images of the laboratory reception screens: the follow-up list with and without
// requests, the single-item reception at its top and bottom, and the mass reception for two roles.
// EscenaRecepcion prepares a test frame, stores a signed-in user and three other users, and signs
// in. Its solicitud method seeds a request and its items through the providers. Each builder
// creates a scene, pushes a screen on the navigator, fills or selects widgets, and grabs the
// window. Users must be saved before UserProvider loads them and before sign-in, and items must be
// seeded before a screen is stacked. piezasRecepcionLaboratorio maps six preview names to these
// builders.
struct MuestraEquipo {
    const char *estado, *recepcion, *tipo, *serial, *marca, *modelo;
};

// The frame is held by unique_ptr so the destructor can choose the teardown order, instead of
// leaving it to member destruction.
struct EscenaRecepcion {
    std::unique_ptr<pruebas::MarcoPrueba> marco;

    // Diagnostic output is silenced first, so nothing built afterwards writes to the real sink.
    // The frame gets an empty widget factory, because screens are pushed on its navigator later.
    explicit EscenaRecepcion(UserRole rol, QSize tamano = {1100, 760}) {
        diagnostico::establecerSalida([](const QString&) {});
        marco = std::make_unique<pruebas::MarcoPrueba>(std::function<QWidget*()>{}, tamano);
        const UserModel usuario = pruebas::usuarioDePrueba(rol, QStringLiteral("u-1"), QStringLiteral("Marcela Ñustes"),
                                                           QStringLiteral("Directora de servicios"));
        // The directory names the requester and offers the technicians.
        UsuarioRepository usuarios(marco->db());
        usuarios.guardarOActualizarUsuario(usuario);
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1"), QStringLiteral("Tomás Ruiz")));
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-2"), QStringLiteral("Sara Lozano")));
        // The third extra user has the ingenieraJunior role, not tecnico like the two before it.
        usuarios.guardarOActualizarUsuario(
            pruebas::usuarioDePrueba(UserRole::ingenieraJunior, QStringLiteral("t-3"), QStringLiteral("Paula Ríos")));
        // Runs after all four saves, so the provider reads every stored user from the frame's
        // database.
        marco->raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        marco->iniciarSesion(usuario);
    }
    // Any open dialog is closed while the frame still exists. The frame is reset explicitly before
    // diagnostics are restored, so output produced during its teardown still goes to the silenced
    // sink.
    ~EscenaRecepcion() {
        marco->cerrarDialogo();
        marco.reset();
        diagnostico::restablecer();
    }
    KorvanApp& raiz() { return marco->raiz(); }
    SolicitudIngresoProvider& solicitudes() { return raiz().buscar<SolicitudIngresoProvider>(); }
    EquipoEnServicioProvider& equipos() { return raiz().buscar<EquipoEnServicioProvider>(); }

    // cantidad defaults to -1, which means "count the items". A non-negative value lets the
    // request declare a count different from its rows. For example, s3 is seeded with no items and
    // cantidad 2, so cantidadEquipos is 2 and no EquipoEnServicioModel is added.
    void solicitud(const QString& id, const QString& consecutivo, const QString& tipo, std::initializer_list<MuestraEquipo> items,
                   int cantidad = -1) {
        SolicitudIngresoModel s;
        s.id = id;
        s.consecutivo = consecutivo;
        s.fechaSolicitud = FechaHora::local(2025, 3, 14, 10, 30);
        s.fechaCreacion = s.fechaSolicitud;
        s.solicitadoPorId = QStringLiteral("u-1");
        s.aNombreDe = QStringLiteral("Básculas y Balanzas del Norte S.A.S.");
        s.nit = QStringLiteral("900.123.456-7");
        s.tipoSolicitud = tipo;
        s.cantidadEquipos = cantidad >= 0 ? cantidad : static_cast<int>(items.size());
        s.estado = QStringLiteral("SOLICITADA");
        solicitudes().agregarSolicitudEnApi(s);
        // Items are numbered from 1. The first item of s1 gets id "s1-1", consecutivo
        // "LAB-2025-0141.1" and serialInterno "LX-1201".
        int n = 0;
        for (const MuestraEquipo& m : items) {
            ++n;
            EquipoEnServicioModel e;
            e.id = id + u'-' + QString::number(n);
            e.solicitudId = id;
            e.consecutivo = consecutivo + u'.' + QString::number(n);
            e.fechaIngreso = s.fechaSolicitud;
            e.estado = QString::fromUtf8(m.estado);
            e.estadoRecepcion = QString::fromUtf8(m.recepcion);
            e.tipoEquipo = QString::fromUtf8(m.tipo);
            // A null serial in the sample row becomes an empty optional rather than an empty
            // string, as in the row with nullptr.
            e.serial = m.serial ? std::optional(QString::fromUtf8(m.serial)) : std::nullopt;
            e.serialInterno = QStringLiteral("LX-%1").arg(1200 + n);
            e.marca = QString::fromUtf8(m.marca);
            e.modelo = QString::fromUtf8(m.modelo);
            e.servicioRequerido = QStringLiteral("Calibración");
            e.intervaloMedicion = QStringLiteral("0 - 30 kg");
            e.ubicacionEquipo = QStringLiteral("Planta 2, línea de empaque");
            equipos().agregarEquipo(e);
        }
    }
    // Pending events are processed before grabbing, so queued layout and paint work appears in the
    // image.
    QImage captura() {
        procesarEventos(8);
        return marco->ventana().grab().toImage();
    }
};

// The window is 1080 tall so the expanded tree fits. Requests are seeded in the order s2, s3, s1.
// The empty variant stacks the same screen with no requests.
QImage seguimiento(bool conSolicitudes) {
    EscenaRecepcion e(UserRole::directorServicios, {1100, 1080});
    if (conSolicitudes) {
        e.solicitud(QStringLiteral("s2"), QStringLiteral("LAB-2025-0142"), QStringLiteral("MASIVA"),
                    {{"Ingresado al laboratorio", "Pendiente de recepción", "Pesa", "P-1", "Zwiebel", "M1"},
                     {"Ingresado al laboratorio", "Pendiente de recepción", "Pesa", "P-2", "Zwiebel", "M1"},
                     {"Recibido", "Conforme", "Pesa", "P-3", "Zwiebel", "M1"},
                     {"Ingresado al laboratorio", "Pendiente de recepción", "Pesa", "P-4", "Zwiebel", "M1"},
                     {"Ingresado al laboratorio", "Pendiente de recepción", "Pesa", "P-5", "Zwiebel", "M1"}});
        e.solicitud(QStringLiteral("s3"), QStringLiteral("LAB-PEND-M3K2Q"), QStringLiteral("INDIVIDUAL"), {}, 2);
        e.solicitud(QStringLiteral("s1"), QStringLiteral("LAB-2025-0141"), QStringLiteral("INDIVIDUAL"),
                    {{"Recibido", "Conforme", "Balanza analítica", "B2201-88", "Ohaus", "PX224"},
                     {"Ingresado al laboratorio", "Pendiente de recepción", "Termohigrómetro", nullptr, "Extech", "RHT10"},
                     {"En diagnóstico", "Con observaciones", "Báscula de plataforma", "BP-5531", "Mettler", "ICS425"}});
    }
    auto* p = new SeguimientoIngresosScreen(e.solicitudes(), e.equipos(), e.raiz().buscar<UserProvider>());
    e.marco->navegador().apilar(p);
    (void)QTest::qWaitFor([&] { return p->contenido() != SeguimientoIngresosScreen::Contenido::cargando && !e.solicitudes().cargando(); },
                          5000);
    procesarEventos(6);
    if (conSolicitudes) {
        // Expands the first three request rows, then makes current the index that the model
        // returns for (0, 2).
        ModeloSeguimientoIngresos* m = p->modelo();
        p->vista()->setExpanded(m->indiceSolicitud(0), true);
        p->vista()->setExpanded(m->indiceSolicitud(1), true);
        p->vista()->setExpanded(m->indiceSolicitud(2), true);
        p->vista()->setCurrentIndex(m->indiceSolicitud(0, 2));
    }
    return e.captura();
}

QImage recepcionIndividual(bool abajo) {
    EscenaRecepcion e(UserRole::controlInternoCalidad, {1000, 820});
    e.solicitud(QStringLiteral("s1"), QStringLiteral("LAB-2025-0141"), QStringLiteral("INDIVIDUAL"),
                {{"Ingresado al laboratorio", "Pendiente de recepción", "Balanza analítica", "B2201-88", "Ohaus", "PX224"}});
    // The item load is run to completion before the list screen is created.
    pruebas::runSync(e.equipos().cargarEquipos());
    // Opened from the list, as users open it: the stored item names its request's client.
    auto* lista = new SeguimientoIngresosScreen(e.solicitudes(), e.equipos(), e.raiz().buscar<UserProvider>());
    e.marco->navegador().apilar(lista);
    procesarEventos(4);
    // "s1-1" is the id solicitud gave the only item of s1.
    lista->recibirEquipo(QStringLiteral("s1-1"));
    procesarEventos(4);
    // If the reception screen did not become current, the list as it stands is captured.
    auto* p = e.marco->actual<RecibirEquipoScreen>();
    if (!p) return e.captura();
    // The three questions are answered by combo index, not by text.
    p->pregunta(0)->setCurrentIndex(1);
    p->pregunta(1)->setCurrentIndex(0);
    p->pregunta(2)->setCurrentIndex(2);
    if (abajo) {
        p->nombreAccesorio(0)->setText(QStringLiteral("Cable de poder"));
        p->estadoAccesorio(0)->setCurrentText(QStringLiteral("Con daño"));
        // The first accessory row is filled before a second is added, and the new row is then
        // named through index 1.
        p->_agregarAccesorio();
        p->nombreAccesorio(1)->setText(QStringLiteral("Manual"));
        p->observaciones()->setPlainText(QStringLiteral("Llega en su caja original, con una marca de golpe en la base."));
        // The temporary directory and the photo in it exist only until this block ends. The wait
        // for conFotoNueva therefore stays inside the block.
        QTemporaryDir carpeta;
        const QString ruta = carpeta.filePath(QStringLiteral("foto.png"));
        QImage foto(640, 480, QImage::Format_RGB32);
        foto.fill(QColor(0x90A4AE));
        {
            QPainter pintor(&foto);
            pintor.fillRect(QRect(160, 140, 320, 200), QColor(0x37474F));
            pintor.fillRect(QRect(200, 170, 240, 60), QColor(0xB2DFDB));
        }
        foto.save(ruta);
        // Queues the saved path as the next answer of the frame's platform file service, before
        // the photo action asks for a file.
        e.marco->plataforma.archivos->respuestas.push_back({ruta});
        p->_tomarFotoEquipo();
        (void)QTest::qWaitFor([&] { return p->conFotoNueva(); }, 5000);
        procesarEventos(4);
        // Scrolls the form to its end, so the "abajo" image shows the accessories, observations
        // and photo.
        if (auto* area = p->findChild<QScrollArea*>()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    }
    return e.captura();
}

// The same seeded request is shown to superAdministrador and to gerencia, so the two images differ
// only by role.
QImage recepcionMasiva(UserRole rol) {
    EscenaRecepcion e(rol, {1280, 820});
    e.solicitud(QStringLiteral("s2"), QStringLiteral("LAB-2025-0142"), QStringLiteral("MASIVA"),
                {{"Ingresado al laboratorio", "Pendiente de recepción", "Pesa clase M1", "P-1", "Zwiebel", "M1-1kg"},
                 {"Ingresado al laboratorio", "Con daño", "Pesa clase M1", "P-2", "Zwiebel", "M1-2kg"},
                 {"Ingresado al laboratorio", "Pendiente de recepción", "Pesa clase F2", nullptr, "Zwiebel", "F2-500g"},
                 {"Recibido", "Conforme", "Pesa clase F2", "P-4", "Zwiebel", "F2-200g"},
                 {"Ingresado al laboratorio", "Pendiente de recepción", "Pesa clase F1", "P-5", "Rice Lake", "F1-100g"},
                 {"Ingresado al laboratorio", "Pendiente de recepción", "Pesa clase F1", "P-6", "Rice Lake", "F1-50g"}});
    pruebas::runSync(e.equipos().cargarEquipos());
    // obtenerPorId is dereferenced directly, so s2 must have been seeded just above.
    auto* p = new RecepcionMasivaEquipoScreen(*e.solicitudes().obtenerPorId(QStringLiteral("s2")), e.equipos().equipos(),
                                              ContextoRecepcion::de(e.raiz()));
    e.marco->navegador().apilar(p);
    procesarEventos(4);
    // Row 2 gets a condition plus an observation under kRolObservacion, and row 4 gets an empty
    // interval. Both are edits made in the table model, not through widgets.
    if (ModeloRecepcionMasiva* m = p->modelo()) {
        m->setData(m->index(2, ModeloRecepcionMasiva::condicion), QStringLiteral("Con observaciones"));
        m->setData(m->index(2, ModeloRecepcionMasiva::condicion), QStringLiteral("Falta la tapa de ajuste"),
                   ModeloRecepcionMasiva::kRolObservacion);
        m->setData(m->index(4, ModeloRecepcionMasiva::intervalo), QStringLiteral(""));
    }
    // Checks the first technician chip only if the screen created any.
    if (!p->chipsTecnicos().isEmpty()) p->chipsTecnicos().front()->setChecked(true);
    return e.captura();
}

}  // namespace

// Each lambda builds a fresh scene when called, so previews share no state and may run in any
// order.
std::map<QString, std::function<QImage()>> piezasRecepcionLaboratorio() {
    return {
        {QStringLiteral("recepcion_seguimiento"), [] { return seguimiento(true); }},
        {QStringLiteral("recepcion_seguimiento_vacio"), [] { return seguimiento(false); }},
        {QStringLiteral("recepcion_equipo_arriba"), [] { return recepcionIndividual(false); }},
        {QStringLiteral("recepcion_equipo_abajo"), [] { return recepcionIndividual(true); }},
        {QStringLiteral("recepcion_masiva"), [] { return recepcionMasiva(UserRole::superAdministrador); }},
        {QStringLiteral("recepcion_masiva_sin_permiso"), [] { return recepcionMasiva(UserRole::gerencia); }},
    };
}
