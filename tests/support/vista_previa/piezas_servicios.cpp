// The service detail for korvan_vista_previa: each tab over a sample visit, the state tab in
// the states that matter (scheduled, in progress for its technician and for another one, a
// rescheduling request before a scheduler), the motive dialog of a rescheduling, the used-part
// dialog and the part search.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "database/tablas/inventarios.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "database/tablas/seguimientos_servicio.h"
#include "models/seguimiento_servicio_model.h"
#include "navegador.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "repositories/contacto_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/equipo_intervenido_repository.h"
#include "repositories/equipo_repository.h"
#include "repositories/repuesto_utilizado_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "repositories/ubicacion_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/inventario/buscar_repuesto_screen.h"
#include "screens/inventario/nuevo_repuesto_dialog.h"
#include "screens/servicios/dialogos_estado_servicio.h"
#include "screens/servicios/finalizar_tab.h"
#include "screens/servicios/servicio_detalle_screen.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>

using namespace korvan;

namespace {

// Checks condicion for up to 5000 ms, running one round of events before each check. The wait's
// result is ignored, so callers go on with whatever state was reached.
void esperarEnVisita(const std::function<bool()>& condicion) {
    (void)QTest::qWaitFor([&] {
        pruebas::procesarEventos(1);
        return condicion();
    }, 5000);
}

// A sample visit of Básculas Ñandú with its contacts, technician, events, handled instruments,
// parts used and the technician's stock, in a frame of its own.
struct Visita {
    // Diagnostics stay silent unless VISTA_PREVIA_LOG is set. The session token is stored first.
    // Then the company, one site, two contacts and technician t-1 are written. The service uses c1
    // as contact and c2 as the person who receives.
    Visita(const QString& estado, UserRole rol, const QString& usuarioId, QSize tamano) : marco({}, tamano) {
        if (qEnvironmentVariableIsEmpty("VISTA_PREVIA_LOG")) diagnostico::establecerSalida([](const QString&) {});
        marco.raiz().sesionActual().establecerTokenSesionActual(QStringLiteral("sesion-vista-previa"));
        AppDatabase& db = marco.db();
        EmpresaRepository(db).guardarOActualizarDesdeApi(
            {.id = QStringLiteral("e1"), .nombre = QStringLiteral("Básculas Ñandú S.A.S."), .nit = QStringLiteral("900123456-7"),
             .fechaCreacion = FechaHora::ahora()});
        UbicacionRepository(db).guardarOActualizarDesdeApi({.id = QStringLiteral("u1"), .tipo = TipoUbicacion::sede,
                                                            .empresaId = QStringLiteral("e1"), .nombre = QStringLiteral("Planta Funza"),
                                                            .direccion = QStringLiteral("Km 2 vía Funza - Siberia"),
                                                            .ciudad = QStringLiteral("Funza"), .departamento = QStringLiteral("Cundinamarca")});
        ContactoRepository contactos(db);
        contactos.guardarOActualizarDesdeApi({.id = QStringLiteral("c1"), .ubicacionId = QStringLiteral("u1"),
                                              .nombre = QStringLiteral("Ana María Ruiz"), .telefono = QStringLiteral("3104567788")});
        contactos.guardarOActualizarDesdeApi({.id = QStringLiteral("c2"), .ubicacionId = QStringLiteral("u1"),
                                              .nombre = QStringLiteral("Jorge Pérez"), .cargo = QStringLiteral("Jefe de mantenimiento"),
                                              .telefono = QStringLiteral("3157001122")});
        UsuarioRepository(db).guardarOActualizarUsuario(pruebas::usuarioDePrueba(
            UserRole::tecnico, QStringLiteral("t-1"), QStringLiteral("Carlos Gómez"), QStringLiteral("Técnico de campo")));

        ServicioTecnicoModel s{.id = QStringLiteral("s1"), .consecutivo = QStringLiteral("SRV-2025-0148"),
                               .empresaId = QStringLiteral("e1"), .ubicacionId = QStringLiteral("u1"), .contactoId = QStringLiteral("c1"),
                               .quienRecibeId = QStringLiteral("c2"), .tecnicoId = QStringLiteral("t-1"),
                               .vehiculo = QStringLiteral("KTR-482"), .fecha = FechaHora::local(2025, 3, 18, 8, 0),
                               .ots = QStringLiteral("OT-7781"), .tipoServicio = QStringLiteral("Calibración, Mantenimiento preventivo"),
                               .prioridad = QStringLiteral("Alta"), .estado = estado,
                               .observaciones = QStringLiteral("Ingresar por la portería 2 con casco y botas."),
                               .requiereCertificado = true,
                               .equiposProgramados = {Json{{"tipo", "Balanza"}, {"cantidad", 2}}, Json{{"tipo", "Termómetro"}, {"cantidad", 1}}}};
        // Any state other than programado gets a start time and five follow-up events in time
        // order, the last at the start time itself. A scheduled visit gets neither.
        if (estado != EstadoServicioTecnico::programado) {
            s.fechaInicio = FechaHora::local(2025, 3, 18, 9, 10);
            const auto evento = [&db](const char* id, const QString& texto, int hora, int minuto) {
                SeguimientosServicioData e;
                e.id = QString::fromUtf8(id);
                e.servicioId = QStringLiteral("s1");
                e.evento = texto;
                e.fecha = FechaHora::local(2025, 3, 18, hora, minuto);
                db.insertar(db.seguimientosServicio(), e);
            };
            evento("g1", EventoOperativo::enDesplazamiento, 7, 40);
            evento("g2", EventoOperativo::llegadaEmpresa, 8, 25);
            evento("g3", EventoOperativo::anuncioIngreso, 8, 31);
            evento("g4", EventoOperativo::ingresoAutorizado, 8, 50);
            evento("g5", EventoOperativo::inicioServicio, 9, 10);
        }
        // A rescheduling request also passes the check above, so it keeps the start time and
        // events and only swaps the observation text.
        if (estado == EstadoServicioTecnico::solicitudReprogramacion) {
            s.observaciones = QStringLiteral("El cliente no tiene listos los equipos para el servicio; piden pasar la otra semana.");
        }
        // The service is saved only after every state-dependent field has been set on s.
        ServicioTecnicoRepository(db).guardarOActualizarDesdeApi(s);

        // Catalogue instrument cat-1 is linked from handled instrument eq-1 through equipoId. eq-2
        // has no catalogue link and carries its own brand, model and serial.
        EquipoRepository(db).guardarOActualizarDesdeApi(
            {.id = QStringLiteral("cat-1"), .empresaId = QStringLiteral("e1"), .ubicacionId = QStringLiteral("u1"),
             .codigoInterno = QStringLiteral("BAL-0031"), .codigoCliente = QStringLiteral("NAN-B-12"), .serial = QStringLiteral("B123456789"),
             .activoFijo = QStringLiteral("AF-2291"), .nombre = QStringLiteral("Balanza analítica"), .tipo = QStringLiteral("Balanza"),
             .marca = QStringLiteral("Ohaus"), .modelo = QStringLiteral("Pioneer PX224"), .fabricante = QStringLiteral("Ohaus Corp."),
             .rango = QStringLiteral("0 - 220 g"), .resolucion = QStringLiteral("0,1 mg"), .capacidad = QStringLiteral("220 g")});
        EquipoIntervenidoRepository intervenidos(db);
        intervenidos.actualizarEquipo({.id = QStringLiteral("eq-1"), .intervencionId = QStringLiteral("s1"),
                                       .fechaIntervencion = FechaHora::local(2025, 3, 18, 10, 0),
                                       .tipoIntervencion = QStringLiteral("Calibración"),
                                       .tipoServicioRealizado = QStringLiteral("Calibración, Ajuste"),
                                       .magnitudVariable = QStringLiteral("Masa"), .equipoId = QStringLiteral("cat-1"),
                                       .nombre = QStringLiteral("Balanza analítica"), .ubicacion = QStringLiteral("Laboratorio de control"),
                                       .estadoEquipo = QStringLiteral("Operativo"),
                                       .trabajoRealizado = QStringLiteral("Limpieza, ajuste de linealidad y verificación con pesas E2."),
                                       .selloServicio = QStringLiteral("S-10442"), .requiereCertificado = true});
        intervenidos.actualizarEquipo({.id = QStringLiteral("eq-2"), .intervencionId = QStringLiteral("s1"),
                                       .fechaIntervencion = FechaHora::local(2025, 3, 18, 11, 0),
                                       .tipoIntervencion = QStringLiteral("Mantenimiento"), .nombre = QStringLiteral("Termómetro digital"),
                                       .marca = QStringLiteral("Fluke"), .modelo = QStringLiteral("51 II"), .serial = QStringLiteral("FL-88121"),
                                       .estadoEquipo = QStringLiteral("Requiere repuesto"),
                                       .observaciones = QStringLiteral("Se cambió el termopar.")});
        // r1 draws on stock item p3 for eq-2, and r2 draws on p1 for eq-1 with the fractional
        // quantity 0.25. Both codes match the stock rows written below.
        RepuestoUtilizadoRepository repuestos(db);
        repuestos.guardarRepuesto({.id = QStringLiteral("r1"), .intervencionId = QStringLiteral("s1"), .equipoId = QStringLiteral("eq-2"),
                                   .inventarioId = QStringLiteral("p3"), .codigo = QStringLiteral("TER-K-01"),
                                   .nombre = QStringLiteral("Termopar tipo K"), .marca = QStringLiteral("Fluke"),
                                   .unidad = QStringLiteral("Unidad"), .cantidad = 1, .observacion = QStringLiteral("Cambio por daño")});
        repuestos.guardarRepuesto({.id = QStringLiteral("r2"), .intervencionId = QStringLiteral("s1"), .equipoId = QStringLiteral("eq-1"),
                                   .inventarioId = QStringLiteral("p1"), .codigo = QStringLiteral("GRA-02"),
                                   .nombre = QStringLiteral("Grasa dieléctrica"), .unidad = QStringLiteral("Tubo"), .cantidad = 0.25});
        // Writes a stock row directly through the database. p3 is left at stock 0 and p4 at the
        // fractional 7.5.
        const auto parte = [&db](const char* id, const char* codigo, const char* nombre, const char* unidad, double stock) {
            Inventario i;
            i.id = QString::fromUtf8(id);
            i.codigo = QString::fromUtf8(codigo);
            i.nombre = QString::fromUtf8(nombre);
            i.categoria = QStringLiteral("Repuestos");
            i.unidad = QString::fromUtf8(unidad);
            i.stock = stock;
            db.insertar(db.inventarios(), i);
        };
        parte("p1", "GRA-02", "Grasa dieléctrica", "Tubo", 12);
        parte("p2", "CEL-50", "Celda de carga 50 kg", "Unidad", 4);
        parte("p3", "TER-K-01", "Termopar tipo K", "Unidad", 0);
        parte("p4", "FIL-10", "Filtro de aire para cabina", "Unidad", 7.5);
        // Only p2 is assigned to technician t-1: 3 of its 4 units. The row id joins the technician
        // id and the part id.
        db.insertar(db.inventariosTecnicos(), InventariosTecnico{.id = QStringLiteral("t-1_p2"), .inventarioId = QStringLiteral("p2"),
                                                                 .tecnicoId = QStringLiteral("t-1"), .cantidad = 3,
                                                                 .fechaAsignacion = FechaHora::ahora()});

        // Sign-in comes after all rows exist and uses the caller's role and id, so one visit can
        // be seen by different users. Users, stock and services then load. The service is selected
        // from the model built here, not re-read from the provider.
        marco.iniciarSesion(pruebas::usuarioDePrueba(rol, usuarioId, QStringLiteral("Carlos Gómez"), QStringLiteral("Técnico")));
        marco.raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        marco.raiz().buscar<InventarioProvider>().cargarInventario();
        auto& servicios = marco.raiz().buscar<ServicioTecnicoProvider>();
        pruebas::runSync(servicios.cargarServicios());
        servicios.seleccionarServicio(s);
    }

    // Builds the detail screen, pushes it and switches to the requested tab. It waits until
    // entorno.api.cuantas() reaches 2, and then, when the state page is a FinalizarTab, until it
    // is no longer busy. The screen is kept in detalle for the callers.
    ServicioDetalleScreen* abrir(int pestana) {
        detalle = new ServicioDetalleScreen(ContextoDetalleServicio::de(marco.raiz()));
        marco.navegador().apilar(detalle);
        pruebas::procesarEventos(5);
        detalle->tocarPestana(pestana);
        esperarEnVisita([this] { return entorno.api.cuantas() >= 2; });
        pruebas::procesarEventos(10);
        if (auto* estado = qobject_cast<FinalizarTab*>(detalle->pagina(ServicioDetalleScreen::estado))) {
            esperarEnVisita([estado] { return !estado->ocupada(); });
        }
        pruebas::procesarEventos(10);
        return detalle;
    }
    QImage imagen() {
        pruebas::procesarEventos(10);
        return marco.ventana().grab().toImage();
    }

    pruebas::EntornoApi entorno;
    pruebas::MarcoPrueba marco;
    // Stays null until abrir runs; pestana and the dialog builders read it only after calling
    // abrir.
    ServicioDetalleScreen* detalle = nullptr;
};

// The defaults give an in-process visit seen by technician t-1 at 1100 by 760. When the chosen
// tab's page is an InformeGeneralScreen, it also waits until that page's phase leaves cargando.
QImage pestana(int cual, const QString& estado = EstadoServicioTecnico::enProceso, UserRole rol = UserRole::tecnico,
               const QString& usuario = QStringLiteral("t-1"), QSize tamano = {1100, 760}) {
    Visita v(estado, rol, usuario, tamano);
    v.abrir(cual);
    // The report form loads after its first frame.
    if (auto* informe = qobject_cast<InformeGeneralScreen*>(v.detalle->pagina(cual))) {
        esperarEnVisita([informe] { return informe->estado().fase() != EstadoInformeGeneral::Fase::cargando; });
    }
    return v.imagen();
}

// A dialog opened from the state tab, filled by `preparar`, drawn over the window.
QImage dialogoDeMotivos() {
    // Opens the state tab as a director and starts the motive choice. It then finds the dialog as
    // the window's topmost modal layer and ticks three boxes, one of them Otro, whose text field
    // it fills. The image is taken before terminar, so the dialog is still drawn. runSync then
    // drives the pending choice to its end before the visit is destroyed.
    Visita v(EstadoServicioTecnico::enProceso, UserRole::directorServicios, QStringLiteral("d-1"), {1100, 820});
    v.abrir(ServicioDetalleScreen::estado);
    auto eleccion = DialogoMotivosReprogramacion::elegir(v.detalle);
    pruebas::procesarEventos(5);
    auto* dialogo = qobject_cast<DialogoMotivosReprogramacion*>(CapaModal::superior(&v.marco.ventana()));
    if (!dialogo) return {};
    dialogo->casilla(QStringLiteral("Emergencias"))->setChecked(true);
    dialogo->casilla(QStringLiteral("Cierres de vías"))->setChecked(true);
    dialogo->casilla(QStringLiteral("Otro"))->setChecked(true);
    dialogo->campoOtro()->setPlainText(QStringLiteral("Lluvias fuertes en la vía a Siberia"));
    QImage imagen = v.imagen();
    dialogo->terminar();
    pruebas::runSync(std::move(eleccion));
    return imagen;
}

// Opens the parts tab and shows the new-part dialog for handled instrument eq-1, passing the four
// providers it uses. Whichever path runs, both end with terminar and runSync on the dialog's
// result before returning.
QImage dialogoRepuesto(bool busqueda) {
    Visita v(EstadoServicioTecnico::enProceso, UserRole::tecnico, QStringLiteral("t-1"), {1100, 760});
    v.abrir(ServicioDetalleScreen::repuestos);
    auto& raiz = v.marco.raiz();
    auto dialogo = NuevoRepuestoDialog::mostrar(
        v.detalle, {raiz.buscar<ServicioTecnicoProvider>(), raiz.buscar<InventarioProvider>(), raiz.buscar<InventarioTecnicoProvider>(),
                    raiz.buscar<RepuestoUtilizadoProvider>()},
        QStringLiteral("eq-1"));
    pruebas::procesarEventos(5);
    auto* abierto = qobject_cast<NuevoRepuestoDialog*>(CapaModal::superior(&v.marco.ventana()));
    if (!abierto) return {};
    QImage imagen;
    if (busqueda) {
        // The search path opens the part search page, waits for it to become current, and types
        // ce. After the grab it goes back and waits until the dialog is visible again, so terminar
        // acts on a shown dialog.
        abierto->botonBuscar()->click();
        esperarEnVisita([&] { return v.marco.actual<BuscarRepuestoScreen>() != nullptr; });
        auto* pantalla = v.marco.actual<BuscarRepuestoScreen>();
        QTest::keyClicks(pantalla->buscador(), QStringLiteral("ce"));
        imagen = v.imagen();
        v.marco.navegador().retroceder();
        esperarEnVisita([&] { return abierto->isVisible(); });
    } else {
        // p2 was written in Visita, and the inventory was loaded before this. The dialog gets p2
        // with a quantity of 2, the technician's assigned stock being 3.
        abierto->seleccionar(*raiz.buscar<InventarioProvider>().obtenerPorId(QStringLiteral("p2")));
        abierto->campoCantidad()->setText(QStringLiteral("2"));
        abierto->campoObservacion()->setText(QStringLiteral("Celda con lectura inestable"));
        imagen = v.imagen();
    }
    abierto->terminar();
    pruebas::runSync(std::move(dialogo));
    return imagen;
}

}  // namespace

// The state tab is drawn for several users. The superadministrator adm-1 and the supervisor sup-9
// are both different from the assigned technician t-1. servicio_datos_700 uses a scheduled visit,
// which has no start time or events.
std::map<QString, std::function<QImage()>> piezasServicios() {
    using P = ServicioDetalleScreen;
    namespace E = EstadoServicioTecnico;
    return {
        {QStringLiteral("servicio_datos"), [] { return pestana(P::datos, E::enProceso, UserRole::tecnico, QStringLiteral("t-1"), {1100, 1500}); }},
        {QStringLiteral("servicio_datos_700"), [] { return pestana(P::datos, E::programado, UserRole::tecnico, QStringLiteral("t-1"), {700, 900}); }},
        {QStringLiteral("servicio_estado_programado"), [] { return pestana(P::estado, E::programado); }},
        {QStringLiteral("servicio_estado_en_proceso_propio"),
         [] { return pestana(P::estado, E::enProceso, UserRole::superAdministrador, QStringLiteral("adm-1"), {1100, 900}); }},
        {QStringLiteral("servicio_estado_en_proceso_ajeno"),
         [] { return pestana(P::estado, E::enProceso, UserRole::supervisorServicios, QStringLiteral("sup-9")); }},
        {QStringLiteral("servicio_estado_solicitud"),
         [] { return pestana(P::estado, E::solicitudReprogramacion, UserRole::directorServicios, QStringLiteral("d-1")); }},
        {QStringLiteral("servicio_informe"), [] { return pestana(P::informe); }},
        {QStringLiteral("servicio_equipos"), [] { return pestana(P::equipos, E::enProceso, UserRole::tecnico, QStringLiteral("t-1"), {1100, 1300}); }},
        {QStringLiteral("servicio_repuestos"), [] { return pestana(P::repuestos); }},
        {QStringLiteral("servicio_repuestos_1280"), [] { return pestana(P::repuestos, E::enProceso, UserRole::tecnico, QStringLiteral("t-1"), {1280, 720}); }},
        {QStringLiteral("servicio_equipos_1280"), [] { return pestana(P::equipos, E::enProceso, UserRole::tecnico, QStringLiteral("t-1"), {1280, 720}); }},
        {QStringLiteral("servicio_repuestos_600"), [] { return pestana(P::repuestos, E::enProceso, UserRole::tecnico, QStringLiteral("t-1"), {600, 760}); }},
        {QStringLiteral("servicio_motivos_reprogramacion"), &dialogoDeMotivos},
        {QStringLiteral("servicio_repuesto_utilizado"), [] { return dialogoRepuesto(false); }},
        {QStringLiteral("servicio_buscar_repuesto"), [] { return dialogoRepuesto(true); }},
    };
}
