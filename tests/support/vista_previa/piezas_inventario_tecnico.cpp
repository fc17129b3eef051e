// The technicians' balance screens for korvan_vista_previa: the list of people (with people, empty
// and refused), one person's balances (wide and narrow, with and without the buttons), the
// assignment dialog with its warning and error lines, the damaged parts pending reception, the
// confirmation of a reception and the note that nothing is pending; over a frame of their own
// with the API stand-in behind them.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "database/tablas/repuestos_dados_de_baja.h"
#include "korvan_app.h"
#include "navegador.h"
#include "providers/user_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/inventario/contexto_inventario_tecnico.h"
#include "screens/inventario/dialogos_inventario_tecnico.h"
#include "screens/inventario/inventario_repuestos_tecnico_screen.h"
#include "screens/inventario/inventarios_tecnicos_screen.h"
#include "utils/diagnostico.h"
#include "widgets/capa_modal.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

using namespace korvan;

namespace {

using pruebas::procesarEventos;

// People are stored as users with the given role; `activo` is set after the test user is built.
struct MuestraPersona {
    const char *id, *nombre, *cargo;
    UserRole rol;
    bool activo;
};

// "t-3" is the one inactive person.
const MuestraPersona kPersonas[] = {
    {"t-1", "Tomás Ruiz Benavides", "Técnico de campo", UserRole::tecnico, true},
    {"t-2", "Sara Lozano", "Técnica de campo", UserRole::tecnico, true},
    {"t-3", "Andrés Gil", "Técnico de campo", UserRole::tecnico, false},
    {"i-1", "Paula Ríos", "Ingeniera junior", UserRole::ingenieraJunior, true},
    {"d-1", "Marcela Ñustes", "Directora de servicios", UserRole::directorServicios, true},
    {"s-1", "Julián Ocampo", "Supervisor de servicios", UserRole::supervisorServicios, true},
    {"g-1", "Gloria Paz", "Gerente", UserRole::gerencia, true},
};

// `marca` may be null, and then no brand is written.
struct MuestraParteTecnico {
    const char *id, *codigo, *nombre, *marca;
    double stock, minimo, saldo;  // saldo < 0: no balance of t-1
};

// Technician t-1's balances are 6, 2.5, 0, 2 and 12 for r1, r2, r3, r4 and r6. r5 has a negative
// `saldo`, so t-1 gets no row for it.
const MuestraParteTecnico kPartesTecnico[] = {
    {"r1", "CEL-050", "Celda de carga 50 kg tipo S acero inoxidable", "Flintec", 12, 4, 6},
    {"r2", "FIL-010", "Filtro de aceite para bomba de vacío", nullptr, 2.5, 3, 2.5},
    {"r3", "TAR-001", "Tarjeta principal indicador de peso", "Mettler", 0, 2, 0},
    {"r4", "ADP-220", "Adaptador de corriente 12 V 2 A", "Genérico", 7, 2, 2},
    {"r5", "SEN-PT1", "Sensor PT100 clase A, vaina de 150 mm", "Omega", 5, 5, -1},
    {"r6", "BAT-9V", "Batería 9 V alcalina", "Duracell", 40, 10, 12},
};

// `entorno` is declared before `marco`, so the scripted API outlives the frame whenever the frame
// is destroyed.
struct EscenaSaldos {
    pruebas::EntornoApi entorno;
    std::unique_ptr<pruebas::MarcoPrueba> marco;

    EscenaSaldos(UserRole rol, const char* id, QSize tamano) {
        diagnostico::establecerSalida([](const QString&) {});
        // The answer is scripted before the frame is created in the constructor body: the download
        // of technicians' stocks returns an empty list.
        entorno.api.responder("GET", "/inventarios_tecnicos.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
        // The frame has no root widget factory and is sized to `tamano`.
        marco = std::make_unique<pruebas::MarcoPrueba>(std::function<QWidget*()>{}, tamano);
        AppDatabase& db = marco->db();
        UsuarioRepository usuarios(db);
        for (const MuestraPersona& p : kPersonas) {
            UserModel u = pruebas::usuarioDePrueba(p.rol, QString::fromUtf8(p.id), QString::fromUtf8(p.nombre), QString::fromUtf8(p.cargo));
            u.activo = p.activo;
            usuarios.guardarOActualizarUsuario(u);
        }
        marco->raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        for (const MuestraParteTecnico& m : kPartesTecnico) {
            pruebas::agregarParteInventario(db, {.id = QString::fromUtf8(m.id),
                                                 .codigo = QString::fromUtf8(m.codigo),
                                                 .nombre = QString::fromUtf8(m.nombre),
                                                 .categoria = QStringLiteral("Repuestos"),
                                                 .stock = m.stock,
                                                 .minimo = m.minimo});
            // The part helper takes no brand, so the brand is written by a direct UPDATE on the
            // stored row.
            if (m.marca) db.ejecutar(QStringLiteral("UPDATE inventarios SET marca = ? WHERE id = ?"), {QString::fromUtf8(m.marca), QString::fromUtf8(m.id)});
            if (m.saldo < 0) continue;
            // Balance rows are keyed "t-1_" plus the part id, all owned by t-1.
            db.insertar(db.inventariosTecnicos(),
                        InventariosTecnicosCompanion::insert({.id = QStringLiteral("t-1_") + QString::fromUtf8(m.id),
                                                              .inventarioId = QString::fromUtf8(m.id),
                                                              .tecnicoId = QStringLiteral("t-1"),
                                                              .cantidad = m.saldo,
                                                              .fechaAsignacion = FechaHora::local(2025, 3, 7, 10, 0)}));
        }
        // A part no longer in the general stock.
        db.insertar(db.inventariosTecnicos(), InventariosTecnicosCompanion::insert({.id = QStringLiteral("t-1_retirado"),
                                                                                     .inventarioId = QStringLiteral("retirado"),
                                                                                     .tecnicoId = QStringLiteral("t-1"),
                                                                                     .cantidad = 1,
                                                                                     .fechaAsignacion = FechaHora::local(2025, 2, 20, 8, 0)}));
        // Two damaged parts reported by t-1 for one service: b1 (one whole unit of r1) and b2
        // (half a unit of r2).
        const struct {
            const char *id, *parte, *codigo, *nombre, *motivo;
            double cantidad;
        } bajas[] = {{"b1", "r1", "CEL-050", "Celda de carga 50 kg tipo S acero inoxidable", "Sobrecarga durante la calibración", 1},
                     {"b2", "r2", "FIL-010", "Filtro de aceite para bomba de vacío", "Filtro contaminado con agua", 0.5}};
        // `dia` is incremented per row, so b1 is dated on day 3 and b2 on day 4.
        int dia = 3;
        for (const auto& b : bajas) {
            db.insertar(db.repuestosDadosDeBaja(),
                        RepuestosDadosDeBajaCompanion::insert({.id = QString::fromUtf8(b.id),
                                                               .servicioId = QStringLiteral("srv-1"),
                                                               .tecnicoId = QStringLiteral("t-1"),
                                                               .inventarioId = QString::fromUtf8(b.parte),
                                                               .codigo = QString::fromUtf8(b.codigo),
                                                               .nombre = QString::fromUtf8(b.nombre),
                                                               .unidad = QStringLiteral("und"),
                                                               .cantidad = b.cantidad,
                                                               .motivo = QString::fromUtf8(b.motivo),
                                                               .fecha = FechaHora::local(2025, 3, dia++, 9, 0)}));
        }
        // The viewer signs in with `rol` under `id`, which need not match any seeded person.
        marco->iniciarSesion(pruebas::usuarioDePrueba(rol, QString::fromUtf8(id)));
        marco->navegador().apilar(new QWidget);  // a page below: the title bar shows its back button
    }
    // Modals are ended one at a time from the top, each followed by an event round, until none
    // remain; only then is the frame destroyed.
    ~EscenaSaldos() {
        while (CapaModal* d = CapaModal::superior(&marco->ventana())) {
            d->terminar();
            procesarEventos();
        }
        procesarEventos();
        marco.reset();
        diagnostico::restablecer();
    }
    // The context is built from the frame's root on each call.
    ContextoInventarioTecnico contexto() { return ContextoInventarioTecnico::de(marco->raiz()); }
    // The screen is pushed, one event round runs, then it waits up to 10 seconds for `ocupada()`
    // to clear; a timeout is ignored.
    InventariosTecnicosScreen* lista() {
        auto* s = new InventariosTecnicosScreen(contexto());
        marco->navegador().apilar(s);
        procesarEventos();
        (void)QTest::qWaitFor([s] { return !s->ocupada(); }, 10000);
        return s;
    }
    // The screen always shows t-1, with the name and role passed as literals.
    InventarioRepuestosTecnicoScreen* persona() {
        auto* s = new InventarioRepuestosTecnicoScreen(contexto(), QStringLiteral("t-1"), QStringLiteral("Tomás Ruiz Benavides"),
                                                       QStringLiteral("Técnico de campo"));
        marco->navegador().apilar(s);
        procesarEventos();
        (void)QTest::qWaitFor([s] { return !s->cargando(); }, 10000);
        return s;
    }
    template <class D = CapaModal>
    D* dialogo() {
        procesarEventos(4);
        return qobject_cast<D*>(CapaModal::superior(&marco->ventana()));
    }
    QImage captura() {
        procesarEventos(6);
        return marco->ventana().grab().toImage();
    }
};

// The list keys use ids absent from the seeded people for the technician ("t-9") and the sales
// role ("c-1"), so their captures rest on the viewer's role alone.
QImage listaPersonas(UserRole rol, const char* id, QSize tamano) {
    EscenaSaldos e(rol, id, tamano);
    e.lista();
    return e.captura();
}

// The viewer is always "u-1" under the given role; the role decides which buttons show.
QImage pantallaPersona(UserRole rol, QSize tamano) {
    EscenaSaldos e(rol, "u-1", tamano);
    e.persona();
    return e.captura();
}

// The second entry of the parts box is chosen and 3 is assigned. Then End followed by "0" turns
// the quantity into 30 and assign is clicked again, so the capture shows the lines that follow
// that larger quantity.
QImage dialogoAsignar() {
    EscenaSaldos e(UserRole::directorServicios, "u-1", {1100, 760});
    e.persona()->agregarRepuesto();
    auto* d = e.dialogo<AgregarRepuestoTecnicoDialog>();
    // Nothing is typed when the top modal is not the assignment dialog, and the capture still
    // runs.
    if (d) {
        d->repuestos()->setCurrentIndex(1);
        d->cantidad()->setText(QStringLiteral("3"));
        d->boton(AgregarRepuestoTecnicoDialog::kAsignar)->click();
        procesarEventos();
        // The warning follows the keystroke that left the quantity above the stock.
        QTest::keyClick(d->cantidad(), Qt::Key_End);
        QTest::keyClicks(d->cantidad(), QStringLiteral("0"));
        d->boton(AgregarRepuestoTecnicoDialog::kAsignar)->click();
    }
    return e.captura();
}

// The pending damaged parts are those seeded in `bajas`, b1 and b2.
QImage dialogoDaniados(QSize tamano = {1100, 760}) {
    EscenaSaldos e(UserRole::directorServicios, "u-1", tamano);
    e.persona()->mostrarDaniadosPendientes();
    e.dialogo();
    return e.captura();
}

QImage confirmacionRecepcion() {
    EscenaSaldos e(UserRole::directorServicios, "u-1", {1100, 760});
    e.persona()->mostrarDaniadosPendientes();
    // Receiving b2 opens a confirmation; the second `dialogo()` lets it become the top modal
    // before the capture.
    if (auto* d = e.dialogo<DaniadosPendientesDialog>()) d->recibir(QStringLiteral("b2"));
    e.dialogo();
    return e.captura();
}

QImage sinDaniados() {
    EscenaSaldos e(UserRole::directorServicios, "u-1", {1000, 640});
    // Every damaged part is marked received before the screen opens, so the dialog finds nothing
    // pending.
    e.marco->db().ejecutar(QStringLiteral("UPDATE repuestos_dados_de_baja SET estado = 'RECIBIDO'"));
    e.persona()->mostrarDaniadosPendientes();
    e.dialogo();
    return e.captura();
}

}  // namespace

// Each entry builds its own scene when called, with its own database, session and window size.
std::map<QString, std::function<QImage()>> piezasInventarioTecnico() {
    return {
        {QStringLiteral("inventario_tecnicos_lista"), [] { return listaPersonas(UserRole::directorServicios, "d-1", {1000, 720}); }},
        {QStringLiteral("inventario_tecnicos_vacio"), [] { return listaPersonas(UserRole::tecnico, "t-9", {800, 560}); }},
        {QStringLiteral("inventario_tecnicos_sin_permiso"), [] { return listaPersonas(UserRole::comercial, "c-1", {800, 480}); }},
        {QStringLiteral("inventario_tecnico_1280"), [] { return pantallaPersona(UserRole::directorServicios, {1280, 860}); }},
        {QStringLiteral("inventario_tecnico_480"), [] { return pantallaPersona(UserRole::superAdministrador, {480, 960}); }},
        {QStringLiteral("inventario_tecnico_lectura"), [] { return pantallaPersona(UserRole::supervisorServicios, {1000, 760}); }},
        {QStringLiteral("inventario_tecnico_asignar"), dialogoAsignar},
        {QStringLiteral("inventario_tecnico_daniados"), [] { return dialogoDaniados(); }},
        {QStringLiteral("inventario_tecnico_daniados_1280"), [] { return dialogoDaniados({1280, 720}); }},
        {QStringLiteral("inventario_tecnico_confirmar_recepcion"), confirmacionRecepcion},
        {QStringLiteral("inventario_tecnico_sin_daniados"), sinDaniados},
    };
}
