// The services list (a table and cards, with a selection, and with its "Excel" action busy while
// the workbook is built) and the services requiring a report (cards, empty, and the instrument
// chooser) for korvan_vista_previa.

#include "marco_prueba.h"
#include "run_sync.h"

#include "navegador.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/servicio_tecnico_repository.h"
#include "repositories/ubicacion_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/servicios/informes_servicio_screen.h"
#include "screens/servicios/servicios_tecnicos_screen.h"
#include "utils/diagnostico.h"
#include "widgets/barra_titulo.h"
#include "widgets/capa_modal.h"
#include "widgets/lista_responsiva.h"

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QTest>

#include <functional>
#include <map>

using namespace korvan;

namespace {

// Builds preview images of the technical services list and the services-requiring-report screen.
// ListasPrevias writes users, three companies, one location and, optionally, twelve services into
// the frame database through repositories. It then signs in and loads the user and service
// providers, so the data must be written before those loads. The builders push a screen, wait for
// or drive its state (selection, busy export action, equipment chooser dialog), and grab the
// window. esperarListaPrevia polls a condition for up to 5 s, processing one round of events
// before each check, and its timeout result is ignored. piezasListasServicios maps eight preview
// names to these builders.
void esperarListaPrevia(const std::function<bool()>& condicion) {
    (void)QTest::qWaitFor([&] {
        pruebas::procesarEventos(1);
        return condicion();
    }, 5000);
}

// Twelve services of March 2026 for three companies and three technicians, signed in as `rol`.
struct ListasPrevias {
    // Output is silenced only when VISTA_PREVIA_LOG is unset or empty, so setting it keeps
    // diagnostics visible.
    ListasPrevias(QSize tamano, UserRole rol, bool conServicios = true) : marco({}, tamano) {
        if (qEnvironmentVariableIsEmpty("VISTA_PREVIA_LOG")) diagnostico::establecerSalida([](const QString&) {});
        AppDatabase& db = marco.db();
        UsuarioRepository usuarios(db);
        // Technician ids t-1 to t-3 match the tecnicoId each service gets from 1 + n % 3.
        const std::pair<const char*, const char*> tecnicos[] = {{"t-1", "Carlos Gómez"}, {"t-2", "Diana Ríos"}, {"t-3", "Andrés Castaño"}};
        for (const auto& [id, nombre] : tecnicos)
            usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::tecnico, QString::fromUtf8(id), QString::fromUtf8(nombre)));
        usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1"),
                                                                    QStringLiteral("Laura Méndez"), QStringLiteral("Directora de servicios")));
        EmpresaRepository empresas(db);
        const FechaHora alta = FechaHora::local(2025, 1, 1);
        empresas.guardarOActualizarDesdeApi({.id = QStringLiteral("e1"), .nombre = QStringLiteral("Básculas y Balanzas Ñandú de Colombia S.A.S."),
                                             .nit = QStringLiteral("900123456-7"), .fechaCreacion = alta});
        empresas.guardarOActualizarDesdeApi({.id = QStringLiteral("e2"), .nombre = QStringLiteral("Laboratorio Andino Ltda."),
                                             .nit = QStringLiteral("800555111-2"), .fechaCreacion = alta});
        empresas.guardarOActualizarDesdeApi({.id = QStringLiteral("e3"), .nombre = QStringLiteral("Alimentos del Valle S.A."),
                                             .nit = QStringLiteral("890301555-0"), .fechaCreacion = alta});
        UbicacionRepository ubicaciones(db);
        ubicaciones.guardarOActualizarDesdeApi({.id = QStringLiteral("u1"), .tipo = TipoUbicacion::sede, .empresaId = QStringLiteral("e1"),
                                                .nombre = QStringLiteral("Planta Funza"), .direccion = QStringLiteral("Km 2 vía Funza"),
                                                .ciudad = QStringLiteral("Funza"), .departamento = QStringLiteral("Cundinamarca")});
        // With conServicios false, no services are stored, which gives the empty reports preview.
        if (conServicios) {
            ServicioTecnicoRepository servicios(db);
            const char* estados[] = {"Programado", "En proceso", "Finalizado", "Reprogramado", "Completado", "Cancelado"};
            const char* empresasIds[] = {"e1", "e2", "e3"};
            // Fields are derived from n. For example, n = 7 gives id s7, SRV-2026-147, company e2
            // (7 % 3 = 1), technician t-2, 16 March at 09:30 (day 2 + 14, hour 8 + 1, odd minute
            // 30), estado "En proceso", and requiereInforme false because 7 % 4 == 3.
            for (int n = 0; n < 12; ++n) {
                ServicioTecnicoModel s{.id = QStringLiteral("s%1").arg(n), .consecutivo = QStringLiteral("SRV-2026-%1").arg(140 + n),
                                       .empresaId = QString::fromUtf8(empresasIds[n % 3]), .ubicacionId = QStringLiteral("u1"),
                                       .contactoId = QStringLiteral("c1"), .tecnicoId = QStringLiteral("t-%1").arg(1 + n % 3),
                                       .fecha = FechaHora::local(2026, 3, 2 + n * 2, 8 + n % 6, n % 2 ? 30 : 0),
                                       .tipoServicio = n % 2 ? QStringLiteral("Calibración por Trazabilidad, Ajuste")
                                                             : QStringLiteral("Mantenimiento Preventivo"),
                                       .estado = QString::fromUtf8(estados[n % 6]), .requiereInforme = n % 4 != 3};
                // Only n = 1, 6 and 11 get an order number: "OT-7711", "OT-7716" and "OT-7721".
                if (n % 5 == 1) s.ots = QStringLiteral("OT-77%1").arg(10 + n);
                // Only n = 3 and 9 get a new date, 4 and 10 April. These are also the rows whose
                // estado is "Reprogramado".
                if (n % 6 == 3) s.fechaReprogramacion = FechaHora::local(2026, 4, 1 + n, 9, 0);
                // Adds n % 4 equipment ids, from none up to three. For example, n = 3 gets eq-30,
                // eq-31 and eq-32.
                for (int e = 0; e < n % 4; ++e) s.equiposIds.push_back(QStringLiteral("eq-%1").arg(n * 10 + e));
                servicios.guardarOActualizarDesdeApi(s);
            }
        }
        // The tecnico role signs in as t-1, so it matches stored services. Every other role signs
        // in as d-1.
        marco.iniciarSesion(pruebas::usuarioDePrueba(rol, rol == UserRole::tecnico ? QStringLiteral("t-1") : QStringLiteral("d-1"),
                                                     QStringLiteral("Laura Méndez")));
        marco.raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        // The service load runs to completion here, so screens pushed later find the twelve
        // services already loaded.
        pruebas::runSync(marco.raiz().buscar<ServicioTecnicoProvider>().cargarServicios());
    }

    QImage imagen() {
        pruebas::procesarEventos(10);
        return marco.ventana().grab().toImage();
    }

    // Built in the constructor's initializer list with an empty widget factory and the given size.
    pruebas::MarcoPrueba marco;
};

// Waits until all twelve services are shown, then toggles s11 and s9 into the selection. The three
// window sizes switch between table and cards.
QImage listaServicios(QSize tamano, bool exportando = false) {
    ListasPrevias p(tamano, UserRole::directorServicios);
    auto* pantalla = new ServiciosTecnicosScreen;
    p.marco.navegador().apilar(pantalla);
    auto* lista = pantalla->findChild<ListaResponsivaBase*>();
    esperarListaPrevia([lista] { return lista->filasMostradas()->rowCount() == 12; });
    pantalla->alternarSeleccion(QStringLiteral("s11"));
    pantalla->alternarSeleccion(QStringLiteral("s9"));
    // The state the export leaves the action in while the pool builds the workbook.
    if (exportando) establecerOcupada(pantalla->findChild<QAction*>(QStringLiteral("exportarExcel")), true);
    return p.imagen();
}

QImage informesServicio(bool conServicios, QSize tamano = {900, 900}) {
    ListasPrevias p(tamano, UserRole::directorServicios, conServicios);
    p.marco.navegador().apilar(new InformesServicioScreen);
    return p.imagen();
}

// The equipment chooser is opened over the reports screen, and the returned task is kept in tarea
// while the image is taken.
QImage seleccioneEquipo() {
    ListasPrevias p({900, 700}, UserRole::directorServicios);
    auto* pantalla = new InformesServicioScreen;
    p.marco.navegador().apilar(pantalla);
    pruebas::procesarEventos(5);
    auto tarea = elegirEquipoCertificado(&p.marco.ventana(), {QStringLiteral("eq-101"), QStringLiteral("eq-102"), QStringLiteral("eq-103")});
    const QImage imagen = p.imagen();
    // Afterwards the dialog is found by object name and terminated, and events are processed, so
    // it closes before the scene is torn down.
    if (auto* dialogo = p.marco.ventana().findChild<CapaModal*>(QStringLiteral("seleccioneEquipo"))) dialogo->terminar();
    pruebas::procesarEventos(3);
    return imagen;
}

}  // namespace

// Each entry builds its own ListasPrevias when called, so entries are independent.
std::map<QString, std::function<QImage()>> piezasListasServicios() {
    return {
        {QStringLiteral("servicios_tecnicos_tabla"), [] { return listaServicios({1400, 820}); }},
        {QStringLiteral("servicios_tecnicos_tabla_1280"), [] { return listaServicios({1280, 720}); }},
        {QStringLiteral("servicios_tecnicos_tarjetas"), [] { return listaServicios({620, 1000}); }},
        {QStringLiteral("servicios_tecnicos_exportando"), [] { return listaServicios({1400, 820}, true); }},
        {QStringLiteral("informes_servicio"), [] { return informesServicio(true); }},
        {QStringLiteral("informes_servicio_vacio"), [] { return informesServicio(false); }},
        {QStringLiteral("informes_servicio_1280"), [] { return informesServicio(true, {1280, 720}); }},
        {QStringLiteral("informes_seleccione_equipo"), [] { return seleccioneEquipo(); }},
    };
}
