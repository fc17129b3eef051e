// The stock reports for korvan_vista_previa: the monthly consumption and the movement log, each
// with rows, filtered and empty, and the movement log's failed load; over a frame of their own.

#include "datos_reportes_inventario.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "navegador.h"
#include "providers/informe_general_provider.h"
#include "providers/inventario_provider.h"
#include "providers/user_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/inventario/consumo_mensual_screen.h"
#include "screens/inventario/movimientos_inventario_screen.h"
#include "utils/diagnostico.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

using namespace korvan;

namespace {

using pruebas::procesarEventos;

// Holds the frame through unique_ptr so the destructor can control exactly when the frame is
// destroyed.
struct EscenaReportes {
    std::unique_ptr<pruebas::MarcoPrueba> marco;

    // Diagnostics are silenced before the frame exists. Four users are saved and loaded into
    // UserProvider before sign-in. A blank QWidget is pushed so every report screen lands on a
    // second page. With conDatos false the constructor stops there, and the reports have no parts,
    // companies, services or movements to read.
    EscenaReportes(QSize tamano, bool conDatos) {
        diagnostico::establecerSalida([](const QString&) {});
        marco = std::make_unique<pruebas::MarcoPrueba>(std::function<QWidget*()>{}, tamano);
        AppDatabase& db = marco->db();
        UsuarioRepository usuarios(db);
        const struct {
            const char *id, *nombre;
            UserRole rol;
        } personas[] = {{"t-1", "Tomás Ruiz Benavides", UserRole::tecnico},
                        {"t-2", "Sara Lozano", UserRole::tecnico},
                        {"i-1", "Paula Ríos", UserRole::ingenieraJunior},
                        {"d-1", "Marcela Ñustes", UserRole::directorServicios}};
        for (const auto& p : personas) {
            usuarios.guardarOActualizarUsuario(pruebas::usuarioDePrueba(p.rol, QString::fromUtf8(p.id), QString::fromUtf8(p.nombre)));
        }
        marco->raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        marco->iniciarSesion(pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1"), QStringLiteral("Marcela Ñustes")));
        marco->navegador().apilar(new QWidget);  // a page below: the title bar shows its back button
        if (!conDatos) return;
        const struct {
            const char *id, *codigo, *nombre;
        } partes[] = {{"r1", "CEL-050", "Celda de carga 50 kg tipo S acero inoxidable"},
                      {"r2", "FIL-010", "Filtro de aceite para bomba de vacío"},
                      {"r3", "TAR-001", "Tarjeta principal indicador de peso"},
                      {"r4", "BAT-9V", "Batería 9 V alcalina"}};
        // Every part gets stock 8 under Repuestos. The provider loads once, after all four are
        // written.
        for (const auto& p : partes) {
            pruebas::agregarParteInventario(db, {.id = QString::fromUtf8(p.id), .codigo = QString::fromUtf8(p.codigo),
                                                 .nombre = QString::fromUtf8(p.nombre), .categoria = QStringLiteral("Repuestos"), .stock = 8});
        }
        marco->raiz().buscar<InventarioProvider>().cargarInventario();
        // Services s-1 and s-3 belong to company e-1 and s-2 to e-2. Only s-1 is given the extra
        // fourth value.
        pruebas::agregarEmpresaReporte(db, QStringLiteral("e-1"), QStringLiteral("Lácteos del Valle S.A.S."));
        pruebas::agregarEmpresaReporte(db, QStringLiteral("e-2"), QStringLiteral("Laboratorios Andinos"));
        pruebas::agregarInformeServicio(db, QStringLiteral("s-1"), QStringLiteral("e-1"), QStringLiteral("ST-2025-0141"), QStringLiteral("OTS-7781"));
        pruebas::agregarInformeServicio(db, QStringLiteral("s-2"), QStringLiteral("e-2"), QStringLiteral("ST-2025-0152"));
        pruebas::agregarInformeServicio(db, QStringLiteral("s-3"), QStringLiteral("e-1"), QStringLiteral("ST-2025-0160"));
        marco->raiz().buscar<InformeGeneralProvider>().cargarInformes();
        // Rows mix upper-case and snake_case type spellings. Some rows point at rows that were
        // never added: m7 names service s-9 and m8 names part retirado. A nullptr column leaves
        // the matching model field unset.
        const struct {
            const char *id, *tipo, *parte, *tecnico, *servicio, *usuario, *obs;
            double cantidad;
            int dia, hora;
        } movimientos[] = {
            {"m1", "ASIGNACION", "r1", "t-1", nullptr, "d-1", "Asignación para visitas de la semana", 2, 3, 8},
            {"m2", "consumo_servicio", "r1", "t-1", "s-1", nullptr, nullptr, 1, 4, 10},
            {"m3", "consumo_servicio", "r2", "t-2", "s-2", nullptr, nullptr, 2.5, 5, 15},
            {"m4", "devolucion_servicio", "r2", "t-2", "s-2", nullptr, nullptr, 0.5, 5, 16},
            {"m5", "BAJA", "r3", "t-1", "s-3", "d-1", "Recepción de repuesto dañado en laboratorio.", 1, 6, 9},
            {"m6", "AJUSTE_ENTRADA", "r4", nullptr, nullptr, "d-1",
             "Conteo físico de fin de mes: se encontraron unidades sin registrar en la bodega principal", 12, 7, 11},
            {"m7", "consumo_servicio", "r4", "i-1", "s-9", nullptr, nullptr, 3, 7, 14},
            {"m8", "ASIGNACION", "retirado", "t-2", nullptr, "d-1", nullptr, 4, 8, 8},
        };
        for (const auto& m : movimientos) {
            MovimientoInventarioModel r;
            r.id = QString::fromUtf8(m.id);
            r.tipo = QString::fromUtf8(m.tipo);
            r.inventarioId = QString::fromUtf8(m.parte);
            if (m.tecnico) r.tecnicoId = QString::fromUtf8(m.tecnico);
            if (m.servicio) r.servicioId = QString::fromUtf8(m.servicio);
            if (m.usuario) r.usuarioId = QString::fromUtf8(m.usuario);
            if (m.obs) r.observaciones = QString::fromUtf8(m.obs);
            r.cantidad = m.cantidad;
            // dia and hora choose the day of the month and the hour, with the minute fixed at 30.
            // For example, m3 and m4 fall on the same day one hour apart.
            r.fecha = FechaHora::local(2025, 3, m.dia, m.hora, 30);
            pruebas::agregarMovimiento(db, r);
        }
        // b1 shares service s-3 and the part name with movement m5 and has an estado. b2 shares
        // service s-2 with m3 and m4 and has no estado.
        pruebas::agregarBajaReporte(db, {.id = QStringLiteral("b1"), .servicioId = QStringLiteral("s-3"), .tecnicoId = QStringLiteral("t-1"),
                                         .nombre = QStringLiteral("Tarjeta principal indicador de peso"), .cantidad = 1,
                                         .estado = QStringLiteral("RECIBIDO"), .fecha = FechaHora::local(2025, 3, 6, 9, 0)});
        pruebas::agregarBajaReporte(db, {.id = QStringLiteral("b2"), .servicioId = QStringLiteral("s-2"), .tecnicoId = QStringLiteral("t-2"),
                                         .nombre = QStringLiteral("Filtro de aceite para bomba de vacío"), .cantidad = 0.5,
                                         .fecha = FechaHora::local(2025, 3, 5, 17, 0)});
    }
    // The order matters. Pending events run while the frame still exists, then the frame is
    // destroyed, and only then are diagnostics restored, so output from the teardown stays
    // silenced.
    ~EscenaReportes() {
        procesarEventos();
        marco.reset();
        diagnostico::restablecer();
    }
    // Pushes the report, runs events, and waits up to 10000 ms for ocupada() to turn false. The
    // wait's result is discarded, so a slow load still returns the screen and is captured as it
    // stands.
    ConsumoMensualScreen* consumo() {
        auto* s = new ConsumoMensualScreen(ContextoReportesInventario::de(marco->raiz()));
        marco->navegador().apilar(s);
        procesarEventos();
        (void)QTest::qWaitFor([s] { return !s->ocupada(); }, 10000);
        return s;
    }
    // The same steps as consumo(), but it waits for the view to leave its cargando state.
    MovimientosInventarioScreen* movimientos() {
        auto* s = new MovimientosInventarioScreen(ContextoReportesInventario::de(marco->raiz()));
        marco->navegador().apilar(s);
        procesarEventos();
        (void)QTest::qWaitFor([s] { return s->vista() != MovimientosInventarioScreen::Vista::cargando; }, 10000);
        return s;
    }
    QImage captura() {
        procesarEventos(6);
        return marco->ventana().grab().toImage();
    }
};

// When filtrado is set, it picks a technician by display text and sets both ends of the range to
// the same day. It then calls consultar and waits for the query the same way as the first load.
// findText gives -1 for absent text, and setCurrentIndex(-1) leaves the combo with no selection.
QImage previaConsumoMensual(QSize tamano, bool conDatos, bool filtrado) {
    EscenaReportes e(tamano, conDatos);
    ConsumoMensualScreen* s = e.consumo();
    if (filtrado) {
        s->filtroTecnico()->setCurrentIndex(s->filtroTecnico()->findText(QStringLiteral("Sara Lozano")));
        s->elegirDesde(QDate(2025, 3, 5));
        s->elegirHasta(QDate(2025, 3, 5));
        s->consultar();
        (void)QTest::qWaitFor([s] { return !s->ocupada(); }, 10000);
    }
    return e.captura();
}

// filtro 0 applies no filter, 1 sets a type and a start date, and 2 sets a type and a person. The
// table below files combination 2 under the vacio name.
QImage previaMovimientosInventario(QSize tamano, bool conDatos, int filtro) {
    EscenaReportes e(tamano, conDatos);
    MovimientosInventarioScreen* s = e.movimientos();
    if (filtro == 1) {
        s->filtroTipo()->setCurrentIndex(s->filtroTipo()->findText(QStringLiteral("Consumo servicio")));
        s->elegirDesde(QDate(2025, 3, 4));
    } else if (filtro == 2) {
        s->filtroTipo()->setCurrentIndex(s->filtroTipo()->findText(QStringLiteral("Baja / Dañado")));
        s->filtroPersona()->setCurrentIndex(s->filtroPersona()->findText(QStringLiteral("Paula Ríos")));
    }
    return e.captura();
}

QImage previaMovimientosError() {
    EscenaReportes e({1000, 640}, true);
    // Renaming the movements table before the screen is created leaves its query with no table of
    // that name. The screen is captured in whatever view it reaches.
    e.marco->db().ejecutar(QStringLiteral("ALTER TABLE movimientos_inventario RENAME TO movimientos_apartados"));
    e.movimientos();
    return e.captura();
}

}  // namespace

// Builder for each preview name. Sizes, data and filters are chosen per entry.
std::map<QString, std::function<QImage()>> piezasReportesInventario() {
    return {
        {QStringLiteral("consumo_mensual_1280"), [] { return previaConsumoMensual({1280, 860}, true, false); }},
        {QStringLiteral("consumo_mensual_filtrado"), [] { return previaConsumoMensual({1280, 860}, true, true); }},
        {QStringLiteral("consumo_mensual_vacio"), [] { return previaConsumoMensual({1000, 720}, false, false); }},
        {QStringLiteral("consumo_mensual_700"), [] { return previaConsumoMensual({700, 900}, true, false); }},
        {QStringLiteral("movimientos_inventario_1280"), [] { return previaMovimientosInventario({1280, 760}, true, 0); }},
        {QStringLiteral("movimientos_inventario_filtrado"), [] { return previaMovimientosInventario({1280, 760}, true, 1); }},
        {QStringLiteral("movimientos_inventario_vacio"), [] { return previaMovimientosInventario({1000, 640}, true, 2); }},
        {QStringLiteral("movimientos_inventario_700"), [] { return previaMovimientosInventario({700, 900}, true, 0); }},
        {QStringLiteral("movimientos_inventario_error"), previaMovimientosError},
    };
}
