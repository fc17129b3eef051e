// The own-equipment screen (table and cards), its form, and the inventory hub (wide and narrow)
// for korvan_vista_previa, over a database of their own.

#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "database/tablas/inventario_equipos.h"
#include "navegador.h"
#include "providers/inventario_equipo_provider.h"
#include "providers/user_provider.h"
#include "screens/inventario/inventario_equipos_screen.h"
#include "screens/inventario/inventario_screen.h"
#include "utils/diagnostico.h"
#include "widgets/capa_modal.h"

#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

using namespace korvan;

namespace {

// The five samples each leave out different fields (marca, modelo, serial, responsable, fecha de
// calibración) and differ in estado and cantidad, so the table and the cards show each kind of
// gap. Calibration dates are set relative to the current date, so the captures follow the day they
// are run.
std::vector<InventarioEquipoModel> muestrasEquiposPropios() {
    const FechaHora hoy = FechaHora::ahora();
    // haceDias keeps today's month, goes back one year and moves the day by the given count; on
    // day 10, haceDias(-3) asks for day 7 of the same month a year earlier.
    const auto haceDias = [&hoy](int dias) { return std::optional(FechaHora::local(hoy.anio() - 1, hoy.mes(), hoy.dia() + dias)); };
    // A null pointer becomes an empty optional, which stands for a field left unset.
    const auto texto = [](const char* t) { return t ? std::optional(QString::fromUtf8(t)) : std::nullopt; };
    return {
        {.id = QStringLiteral("e1"), .codigoInterno = QStringLiteral("EQ-001"), .nombre = QStringLiteral("Balanza patrón 30 kg"),
         .categoria = QStringLiteral("Pesaje"), .marca = texto("Ohaus"), .modelo = texto("Defender 3000"), .serial = texto("B12345"),
         .estado = QStringLiteral("Disponible"), .responsableUsuarioId = texto("t1"), .fechaCalibracion = haceDias(40),
         .fechaActualizacion = hoy},
        {.id = QStringLiteral("e2"), .codigoInterno = QStringLiteral("EQ-002"), .nombre = QStringLiteral("Radio portátil"),
         .categoria = QStringLiteral("Comunicación"), .marca = texto("Motorola"), .estado = QStringLiteral("En uso"),
         .responsableUsuarioId = texto("t2"), .fechaActualizacion = hoy},
        {.id = QStringLiteral("e3"), .codigoInterno = QStringLiteral("EQ-003"), .nombre = QStringLiteral("Termómetro de referencia"),
         .categoria = QStringLiteral("Temperatura"), .marca = texto("Fluke"), .modelo = texto("1524"), .serial = texto("F-7781"),
         .estado = QStringLiteral("Mantenimiento"), .fechaCalibracion = haceDias(2), .fechaActualizacion = hoy},
        {.id = QStringLiteral("e4"), .codigoInterno = QStringLiteral("EQ-004"), .nombre = QStringLiteral("Termohigrómetro"),
         .categoria = QStringLiteral("Humedad"), .modelo = texto("HT-20"), .estado = QStringLiteral("Activo"),
         .responsableUsuarioId = texto("u-404"), .fechaCalibracion = haceDias(-3), .fechaActualizacion = hoy},
        {.id = QStringLiteral("e5"), .codigoInterno = QStringLiteral("EQ-005"), .nombre = QStringLiteral("Juego de pesas M1"),
         .categoria = QStringLiteral("Pesaje"), .serial = texto("PS-1"), .estado = QStringLiteral("Fuera de servicio"),
         .cantidad = 6, .fechaCalibracion = haceDias(0), .fechaActualizacion = hoy},
    };
}

// Field order matters: carpeta is declared before db because db is built from carpeta's path in
// its initializer. The navigator is a raw pointer because the destructor deletes it explicitly
// before the window goes.
struct EscenaEquiposPropios {
    QTemporaryDir carpeta;
    // The database lives in the temporary folder, so each scene starts empty and leaves nothing
    // behind when carpeta is destroyed.
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(carpeta.path());
    std::unique_ptr<UserProvider> usuarios;
    std::unique_ptr<InventarioEquipoProvider> equipos;
    std::unique_ptr<QMainWindow> ventana = std::make_unique<QMainWindow>();
    Navegador* navegador = new Navegador;

    // Users come before the equipment provider, which takes a reference to them. Rows are seeded
    // before the session opens and before any screen exists, and the window is shown last so
    // captures see a laid-out widget.
    EscenaEquiposPropios(QSize tamano, UserRole rol = UserRole::superAdministrador) {
        // Diagnostic output is swallowed for the life of the scene and restored in the destructor.
        diagnostico::establecerSalida([](const QString&) {});
        usuarios = std::make_unique<UserProvider>(
            *db, std::vector<UserModel>{pruebas::usuarioDePrueba(UserRole::tecnico, QStringLiteral("t1"), QStringLiteral("Tomás Rey")),
                                        pruebas::usuarioDePrueba(UserRole::ingenieraJunior, QStringLiteral("t2"),
                                                                 QStringLiteral("Daniela Suárez"))});
        // This must follow the creation of usuarios, since the provider holds *usuarios; reversing
        // the two lines would dereference a null pointer.
        equipos = std::make_unique<InventarioEquipoProvider>(*db, *usuarios);
        for (const InventarioEquipoModel& e : muestrasEquiposPropios()) {
            // Rows are written straight into the table, not through the provider.
            db->insertar(db->inventarioEquipos(), InventarioEquiposCompanion::desde(e));
        }
        // runSync blocks until the sign-in coroutine finishes, so the session's role is in place
        // before any screen is pushed; "u-1" is not among the two listed users.
        pruebas::runSync(usuarios->iniciarSesion(pruebas::usuarioDePrueba(rol, QStringLiteral("u-1"), QStringLiteral("Marcela Ñustes")), {}));
        ventana->setCentralWidget(navegador);
        navegador->apilar(new QWidget);  // a page below: the title bar shows its back button
        ventana->resize(tamano);
        ventana->show();
    }
    // Teardown runs in dependency order: close any open modal, flush events, delete the navigator
    // and its screens, flush again for deferred deletions, then the window, the equipment provider
    // (which refers to usuarios), usuarios, and finally the database.
    ~EscenaEquiposPropios() {
        if (CapaModal* d = CapaModal::superior(ventana.get())) d->terminar();
        pruebas::procesarEventos();
        // Deleting a QObject child detaches it from its parent, so the later window reset does not
        // delete the navigator a second time.
        delete navegador;
        pruebas::procesarEventos();
        ventana.reset();
        equipos.reset();
        usuarios.reset();
        db.reset();
        diagnostico::restablecer();
    }
    // Eight rounds of events let loading, layout and painting settle before the window is grabbed.
    QImage captura() {
        pruebas::procesarEventos(8);
        return ventana->grab().toImage();
    }
};

// The returned QImage is its own copy, so it stays valid after the scene is destroyed when the
// function returns.
QImage equiposPropiosCon(QSize tamano, UserRole rol = UserRole::superAdministrador) {
    EscenaEquiposPropios e(tamano, rol);
    e.navegador->apilar(new InventarioEquiposScreen(*e.equipos, *e.usuarios));
    return e.captura();
}

// Events are processed after the push and before the edit so the screen has finished appearing
// before the form opens over it.
QImage formularioEquipoPropio() {
    EscenaEquiposPropios e({1100, 1000});
    auto* pantalla = new InventarioEquiposScreen(*e.equipos, *e.usuarios);
    e.navegador->apilar(pantalla);
    pruebas::procesarEventos(8);
    // Index 3 is the "EQ-004" sample, the one whose responsable matches no loaded user; a fresh
    // call rebuilds the list with the same ids as the seeded rows.
    pantalla->editarEquipo(muestrasEquiposPropios()[3]);
    return e.captura();
}

// The hub is pushed with no providers; the scene's equipment data is seeded but unused here.
QImage hubInventario(QSize tamano) {
    EscenaEquiposPropios e(tamano);
    e.navegador->apilar(new InventarioScreen);
    return e.captura();
}

}  // namespace

// Each key names one capture. The two 480-wide equipment views differ in window height and in the
// signed-in role.
std::map<QString, std::function<QImage()>> piezasEquiposPropios() {
    return {
        {QStringLiteral("inventario_equipos_1280"), [] { return equiposPropiosCon({1280, 720}); }},
        {QStringLiteral("inventario_equipos_480"), [] { return equiposPropiosCon({480, 900}, UserRole::directorServicios); }},
        {QStringLiteral("inventario_equipos_480_consulta"), [] { return equiposPropiosCon({480, 700}, UserRole::gerencia); }},
        {QStringLiteral("inventario_equipos_formulario"), formularioEquipoPropio},
        {QStringLiteral("inventario_hub_1300"), [] { return hubInventario({1300, 760}); }},
        {QStringLiteral("inventario_hub_480"), [] { return hubInventario({480, 900}); }},
    };
}
