// The laboratory item lists and the walk-in reception for korvan_vista_previa: the equipment list
// (rows and empty), the traceability browser with a counter chosen and one item's history open,
// the walk-in form (top, a checklist section, the photo) and its catalogue dialog.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "navegador.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/equipo_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/user_provider.h"
#include "repositories/trazabilidad_equipo_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/laboratorio/dialogo_catalogo_recepcion.h"
#include "screens/laboratorio/equipos_en_servicio_screen.h"
#include "screens/laboratorio/recepcion_equipo_screen.h"
#include "screens/laboratorio/trazabilidad_equipos_screen.h"
#include "utils/diagnostico.h"
#include "widgets/capa_modal.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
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

// One sample row for items(). A null serial or tecnico leaves that optional field unset instead of
// storing an empty string.
struct MuestraItemLab {
    const char *id, *estado, *tipo, *serial, *marca, *modelo, *tecnico;
};

// Unlike the consultas scene, it saves users to the local database and loads them into
// UserProvider before signing in, so technician ids can resolve to names.
struct EscenaEquiposLab {
    // Downloads (the history's) reach the loopback stand-in, which answers nothing useful.
    pruebas::EntornoApi entorno;
    std::unique_ptr<pruebas::MarcoPrueba> marco;

    explicit EscenaEquiposLab(QSize tamano) {
        diagnostico::establecerSalida([](const QString&) {});
        marco = std::make_unique<pruebas::MarcoPrueba>(std::function<QWidget*()>{}, tamano);
        // The signed-in user is a services director and, unlike the technicians, gets a job title.
        const UserModel usuario = pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("u-1"), QStringLiteral("Marcela Ñustes"),
                                                           QStringLiteral("Directora de servicios"));
        // Saves the signed-in user plus technicians t-1 and t-2. The samples also use t-9, which
        // is never saved, so that row carries an id with no matching user.
        UsuarioRepository usuarios(marco->db());
        usuarios.guardarOActualizarUsuario(usuario);
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1"), QStringLiteral("Tomás Ruiz")));
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-2"), QStringLiteral("Sara Lozano")));
        // Must follow the saves so the provider loads all three users; signing in comes last.
        marco->raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        marco->iniciarSesion(usuario);
    }
    // Closes any dialog a capture left open, such as the history or the catalogue, before the
    // frame is destroyed.
    ~EscenaEquiposLab() {
        marco->cerrarDialogo();
        marco.reset();
        diagnostico::restablecer();
    }
    KorvanApp& raiz() { return marco->raiz(); }
    EquipoEnServicioProvider& equipos() { return raiz().buscar<EquipoEnServicioProvider>(); }

    // Adds one intake request s1 for four items through the provider. It then adds seven
    // in-service items: four tied to s1 and three standalone ES- items.
    void items() {
        SolicitudIngresoModel s;
        s.id = QStringLiteral("s1");
        s.consecutivo = QStringLiteral("LAB-2025-0141");
        s.fechaSolicitud = s.fechaCreacion = FechaHora::local(2025, 3, 14, 10, 30);
        s.solicitadoPorId = QStringLiteral("u-1");
        s.aNombreDe = QStringLiteral("Básculas, Balanzas e Instrumentos de Pesaje del Norte de Santander S.A.S.");
        s.nit = QStringLiteral("900.123.456-7");
        s.tipoSolicitud = QStringLiteral("INDIVIDUAL");
        s.cantidadEquipos = 4;
        s.estado = QStringLiteral("SOLICITADA");
        raiz().buscar<SolicitudIngresoProvider>().agregarSolicitudEnApi(s);
        const MuestraItemLab muestras[] = {
            {"s1-1", "Ingresado al laboratorio", "Balanza analítica", "B2201-88", "Ohaus", "PX224", nullptr},
            {"s1-2", "En intervención", "Termohigrómetro", nullptr, "Extech", "RHT10", "t-1"},
            {"s1-3", "Finalizado", "Báscula de plataforma", "BP-5531", "Mettler", "ICS425", "t-2"},
            {"s1-4", "Listo para entrega", "Pesa clase F1", "P-5", "Rice Lake", "F1-100g", "t-9"},
            {"ES-1742000000000", "En diagnóstico", "Manómetro", "MN-0042", "Wika", "232.50", "t-1"},
            {"ES-1742000100000", "Finalizado", "Termómetro digital", "TD-77", "Fluke", "52 II", "t-2"},
            {"ES-1742000200000", "Entregado", "Calibrador de presión", "CP-9", "Fluke", "719Pro", nullptr},
        };
        // Counts only the s1 items. They get consecutives LAB-2025-0141.1 to .4, while standalone
        // items reuse their id as the consecutive.
        int n = 0;
        for (const MuestraItemLab& m : muestras) {
            EquipoEnServicioModel e;
            e.id = QString::fromUtf8(m.id);
            // Items are tied to s1 by id prefix alone; e.id is optional, so it is read through ->.
            const bool deSolicitud = e.id->startsWith(QStringLiteral("s1"));
            if (deSolicitud) e.solicitudId = QStringLiteral("s1");
            e.consecutivo = deSolicitud ? QStringLiteral("LAB-2025-0141.") + QString::number(++n) : *e.id;
            // The intake day is 14 + n, with n already incremented for s1 items. s1-1 to s1-4 land
            // on the 15th to the 18th, and the three standalone items also land on the 18th
            // because n stays at 4.
            e.fechaIngreso = FechaHora::local(2025, 3, 14 + n, 10, 30);
            e.estado = QString::fromUtf8(m.estado);
            e.tipoEquipo = QString::fromUtf8(m.tipo);
            if (m.serial) e.serial = QString::fromUtf8(m.serial);
            e.marca = QString::fromUtf8(m.marca);
            e.modelo = QString::fromUtf8(m.modelo);
            if (m.tecnico) e.tecnicoId = QString::fromUtf8(m.tecnico);
            equipos().agregarEquipo(e);
        }
    }
    // Pumps pending events before grabbing so layout and repaints land.
    QImage captura() {
        procesarEventos(8);
        return marco->ventana().grab().toImage();
    }
};

// Without items the list is captured empty; users are still seeded.
QImage listaEquipos(bool conItems) {
    EscenaEquiposLab e({1280, 720});
    if (conItems) e.items();
    auto* p = new EquiposEnServicioScreen;
    e.marco->navegador().apilar(p);
    return e.captura();
}

QImage trazabilidadLista() {
    EscenaEquiposLab e({1280, 720});
    e.items();
    e.marco->navegador().apilar(new TrazabilidadEquiposScreen);
    return e.captura();
}

// Adds four traceability entries for ES-1742000100000 on the 16th, 17th, 18th and 20th at 09:15.
// Each entry id is the item id plus a dash and the day, for example ES-1742000100000-16, so the
// ids stay distinct. The entry on the 18th has an empty note.
QImage trazabilidadConHistorial() {
    EscenaEquiposLab e({1200, 860});
    e.items();
    TrazabilidadEquipoRepository log(e.marco->db());
    const QString id = QStringLiteral("ES-1742000100000");
    const struct {
        const char* estado;
        int dia;
        const char* nota;
    } pasos[] = {{"Recibido", 16, "Recepción sin novedades; llega con su estuche."},
                 {"En diagnóstico", 17, "Deriva de +0,3 °C frente al patrón."},
                 {"En intervención", 18, ""},
                 {"Finalizado", 20, "Ajustado y verificado en tres puntos."}};
    for (const auto& paso : pasos) {
        log.insertar({.id = id + u'-' + QString::number(paso.dia), .equipoEnServicioId = id, .estado = QString::fromUtf8(paso.estado),
                      .fecha = FechaHora::local(2025, 3, paso.dia, 9, 15), .observacion = QString::fromUtf8(paso.nota)});
    }
    auto* p = new TrazabilidadEquiposScreen;
    e.marco->navegador().apilar(p);
    // Events are pumped so the screen is built before counter 4 is touched and the history is
    // opened.
    procesarEventos(4);
    p->tocarContador(4);
    // obtenerPorId is dereferenced without a check; it relies on items() having added this id.
    p->mostrarHistorial(*e.equipos().obtenerPorId(id));
    (void)QTest::qWaitFor([&] { return CapaModal::superior(&e.marco->ventana()) != nullptr; }, 20000);
    return e.captura();
}

// Selects the part of the reception form to capture. The catalogo view returns before any item is
// chosen.
enum class VistaRecepcion { arriba, inspeccion, foto, catalogo };

// Adds three catalogue items, all Ohaus PX224, with internal codes EQ-001 to EQ-003. The second
// has an empty serial.
QImage recepcionIndividual(VistaRecepcion vista) {
    EscenaEquiposLab e({1100, 860});
    for (const auto& [id, nombre, serial] : {std::tuple{"1", "Balanza analítica", "B2201-88"}, std::tuple{"2", "Termohigrómetro", ""},
                                              std::tuple{"3", "Manómetro de carátula", "MN-0042"}}) {
        EquipoModel m;
        m.id = QString::fromUtf8(id);
        m.empresaId = QStringLiteral("emp-1");
        m.ubicacionId = QStringLiteral("ubi-1");
        m.codigoInterno = QStringLiteral("EQ-00") + QString::fromUtf8(id);
        m.nombre = QString::fromUtf8(nombre);
        m.tipo = m.nombre;
        m.marca = QStringLiteral("Ohaus");
        m.modelo = QStringLiteral("PX224");
        // Tests the first character, so an empty serial leaves the field unset.
        if (*serial) m.serial = QString::fromUtf8(serial);
        m.observaciones = QStringLiteral("Laboratorio de masa");
        e.raiz().buscar<EquipoProvider>().agregarEquipo(m);
    }
    auto* p = new RecepcionEquipoScreen;
    e.marco->navegador().apilar(p);
    procesarEventos(6);
    // Fills the form fields by position before the view-specific steps.
    p->escribirCampo(0, QStringLiteral("14/03/2025"));
    p->escribirCampo(1, QStringLiteral("Básculas y Balanzas del Norte S.A.S."));
    p->escribirCampo(3, QStringLiteral("900123456"));
    p->escribirCampo(5, QStringLiteral("Medellín"));
    p->escribirCampo(8, QStringLiteral("Básculas del Norte"));
    p->escribirCampo(16, QStringLiteral("Calibración"));
    // May be null; every scroll step below then does nothing.
    auto* area = p->findChild<QScrollArea*>();
    if (vista == VistaRecepcion::catalogo) {
        p->_seleccionarEquipo();
        (void)QTest::qWaitFor([&] { return CapaModal::superior(&e.marco->ventana()) != nullptr; }, 5000);
        // The search text is set only when the top modal really is the catalogue dialog.
        if (auto* d = qobject_cast<DialogoCatalogoRecepcion*>(CapaModal::superior(&e.marco->ventana()))) {
            d->busqueda()->setText(QStringLiteral("ohaus"));
        }
        return e.captura();
    }
    // value() throws if item "1" is missing; it was added in the loop above.
    p->elegirEquipo(e.raiz().buscar<EquipoProvider>().obtenerPorId(QStringLiteral("1")).value());
    if (vista == VistaRecepcion::inspeccion) {
        // Alternates answers across the first five checklist rows: rows 0, 2 and 4 get Sí, and
        // rows 1 and 3 get No.
        for (int i = 0; i < 5; ++i) (i % 2 ? p->casillaNo(i) : p->casillaSi(i))->click();
        p->escribirCampo(28, QStringLiteral("Golpe leve en la esquina inferior derecha."));
        procesarEventos(4);
        // Scrolls so the first checklist row sits 120 px below the top of the viewport.
        if (area) area->verticalScrollBar()->setValue(p->casillaSi(0)->mapTo(area->widget(), QPoint(0, 0)).y() - 120);
    }
    if (vista == VistaRecepcion::foto) {
        p->escribirCampo(22, QStringLiteral("Cable de poder"));
        p->escribirCampo(24, QStringLiteral("Manual"));
        p->escribirCampo(27, QStringLiteral("Llega en su caja original."));
        // The temporary folder lives until the function returns, so the file stays on disk through
        // the wait and the capture.
        QTemporaryDir carpeta;
        const QString ruta = carpeta.filePath(QStringLiteral("foto.png"));
        QImage foto(640, 480, QImage::Format_RGB32);
        // Paints a flat 640×480 image with two rectangles so the photo preview has visible
        // content, then saves it as PNG.
        foto.fill(QColor(0x90A4AE));
        {
            QPainter pintor(&foto);
            pintor.fillRect(QRect(160, 140, 320, 200), QColor(0x37474F));
            pintor.fillRect(QRect(200, 170, 240, 60), QColor(0xB2DFDB));
        }
        foto.save(ruta);
        // Queues the path as the next answer of the frame's platform file service. It must be
        // queued before the photo action runs.
        e.marco->plataforma.archivos->respuestas.push_back({ruta});
        p->_tomarFotoEquipo();
        (void)QTest::qWaitFor([&] { return p->botonFoto()->text() == QStringLiteral("Tomar otra fotografía"); }, 5000);
        procesarEventos(6);
        // Scrolls to the bottom so the photo area is in view.
        if (area) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    }
    return e.captura();
}

}  // namespace

// Each entry builds its own scene when called. The two equipment-list entries differ only in
// whether items are seeded.
std::map<QString, std::function<QImage()>> piezasEquiposLaboratorio() {
    return {
        {QStringLiteral("laboratorio_equipos_en_servicio"), [] { return listaEquipos(true); }},
        {QStringLiteral("laboratorio_equipos_en_servicio_vacio"), [] { return listaEquipos(false); }},
        {QStringLiteral("laboratorio_trazabilidad"), [] { return trazabilidadLista(); }},
        {QStringLiteral("laboratorio_trazabilidad_historial"), [] { return trazabilidadConHistorial(); }},
        {QStringLiteral("laboratorio_recepcion_individual_arriba"), [] { return recepcionIndividual(VistaRecepcion::arriba); }},
        {QStringLiteral("laboratorio_recepcion_individual_inspeccion"), [] { return recepcionIndividual(VistaRecepcion::inspeccion); }},
        {QStringLiteral("laboratorio_recepcion_individual_foto"), [] { return recepcionIndividual(VistaRecepcion::foto); }},
        {QStringLiteral("laboratorio_recepcion_individual_catalogo"), [] { return recepcionIndividual(VistaRecepcion::catalogo); }},
    };
}
