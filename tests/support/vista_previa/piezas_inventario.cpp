// The general stock screen for korvan_vista_previa: wide and narrow with sample parts, the empty
// stock, a technician's notice, the edit and new-part dialogs and the deletion's confirmation,
// over a database of their own with the API stand-in behind them.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "navegador.h"
#include "providers/inventario_provider.h"
#include "providers/user_provider.h"
#include "screens/inventario/dialogos_inventario.h"
#include "screens/inventario/inventario_repuestos_screen.h"
#include "utils/diagnostico.h"
#include "widgets/capa_modal.h"

#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

using namespace korvan;

namespace {

using pruebas::procesarEventos;

// Text fields are C strings converted with `fromUtf8` when a part is stored; a null
// `observaciones` means the part has none.
struct MuestraParte {
    const char *id, *codigo, *nombre, *categoria;
    double stock, minimo;
    const char* observaciones;
};

// The stocks cover each case against the minimum: above it (r1), below it with a fraction (r2 at
// 2.5 against 3), zero (r3, r8), equal to it (r5, r10) and a minimum of zero (r6).
const MuestraParte kMuestras[] = {
    {"r1", "CEL-050", "Celda de carga 50 kg tipo S acero inoxidable", "Pesaje", 12, 4, "Estante A-3"},
    {"r2", "FIL-010", "Filtro de aceite para bomba de vacío", "Lubricación", 2.5, 3, "Pedir al proveedor"},
    {"r3", "TAR-001", "Tarjeta principal indicador de peso", "Electrónica", 0, 2, nullptr},
    {"r4", "ADP-220", "Adaptador de corriente 12 V 2 A", "Electrónica", 7, 2, nullptr},
    {"r5", "SEN-PT1", "Sensor PT100 clase A, vaina de 150 mm", "Temperatura", 5, 5, "Calibrar antes de instalar"},
    {"r6", "PES-M1", "Juego de pesas clase M1 de 1 g a 500 g", "Patrones", 1, 0, nullptr},
    {"r7", "BAT-9V", "Batería 9 V alcalina", "Consumibles", 40, 10, nullptr},
    {"r8", "CAB-RS2", "Cable RS-232 de 3 m", "Electrónica", 0, 1, "Agotado desde febrero"},
    {"r9", "TEC-MEM", "Teclado de membrana para balanza analítica", "Repuestos", 3.75, 1, nullptr},
    {"r10", "PAT-HUM", "Patrón de humedad relativa 75 %", "Humedad", 2, 2, nullptr},
};

// A window with a page stack, the stock holder over a database of sample parts and a signed-in
// user of `rol`, with the stand-in answering the download with no parts.
struct Escena {
    // Members are built in declaration order, which the later ones rely on: the folder before the
    // database at its path, the database before the users, and both before the stock holder.
    pruebas::EntornoApi entorno;
    QTemporaryDir carpeta;
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(carpeta.path());
    std::unique_ptr<UserProvider> usuarios = std::make_unique<UserProvider>(*db, std::vector<UserModel>{});
    std::unique_ptr<InventarioProvider> inventario = std::make_unique<InventarioProvider>(*db, *usuarios);
    std::unique_ptr<QMainWindow> ventana = std::make_unique<QMainWindow>();
    Navegador* navegador = new Navegador;
    InventarioRepuestosScreen* pantalla = nullptr;

    Escena(UserRole rol, QSize tamano, bool conPartes) {
        diagnostico::establecerSalida([](const QString&) {});
        // Scripted before anything loads: the stock download answers 200 with an empty list, so
        // the screen shows only the parts seeded locally.
        entorno.api.responder("GET", "/inventarios.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
        if (conPartes) {
            for (const MuestraParte& m : kMuestras) {
                pruebas::agregarParteInventario(
                    *db, {.id = QString::fromUtf8(m.id),
                          .codigo = QString::fromUtf8(m.codigo),
                          .nombre = QString::fromUtf8(m.nombre),
                          .categoria = QString::fromUtf8(m.categoria),
                          .stock = m.stock,
                          .minimo = m.minimo,
                          .observaciones = m.observaciones ? std::optional(QString::fromUtf8(m.observaciones)) : std::nullopt});
            }
        }
        UserModel usuario;
        usuario.id = QStringLiteral("u-1");
        usuario.nombre = QStringLiteral("Marcela Ñustes");
        usuario.usuario = QStringLiteral("calidad");
        usuario.rol = rol;
        // The sign-in is asynchronous and awaited here, so the screen is built with the user's
        // role already set.
        pruebas::runSync(usuarios->iniciarSesion(usuario, {}));
        ventana->setCentralWidget(navegador);
        navegador->apilar(new QWidget);  // a page below: the title bar shows its back button
        ventana->resize(tamano);
        ventana->show();
        // The spy is attached before the screen exists, so it counts every `cambiado` the screen's
        // load triggers.
        QSignalSpy cambios(inventario.get(), &InventarioProvider::cambiado);
        pantalla = new InventarioRepuestosScreen(*inventario, *usuarios);
        navegador->apilar(pantalla);
        // For every role but the technician, the constructor waits for two change notifications,
        // for up to 10 seconds; a timeout is ignored.
        if (rol != UserRole::tecnico) (void)QTest::qWaitFor([&] { return cambios.size() >= 2; }, 10000);
        procesarEventos(6);
    }
    // Teardown runs in reverse of construction: any open modal is ended and its events flushed,
    // then the navigator and its screens go, then the window, the stock holder, the users and the
    // database, so nothing outlives what it refers to.
    ~Escena() {
        if (CapaModal* d = CapaModal::superior(ventana.get())) d->terminar();
        procesarEventos();
        delete navegador;
        procesarEventos();
        ventana.reset();
        inventario.reset();
        usuarios.reset();
        db.reset();
        diagnostico::restablecer();
    }
    QImage captura() {
        procesarEventos(6);
        return ventana->grab().toImage();
    }
    // Returns the window's top modal layer cast to `D`, or null when there is none or it is of
    // another type.
    template <class D = CapaModal>
    D* dialogo() {
        procesarEventos();
        return qobject_cast<D*>(CapaModal::superior(ventana.get()));
    }
};

// By default a director of services over the sample parts; the keys below vary size, role and
// whether parts are seeded.
QImage pantallaRepuestos(QSize tamano, UserRole rol = UserRole::directorServicios, bool conPartes = true) {
    Escena e(rol, tamano, conPartes);
    return e.captura();
}

QImage pantallaFiltrada() {
    Escena e(UserRole::supervisorServicios, {1100, 720}, true);
    // The low-stock card is clicked first, then "fil" typed into the search, so both filters are
    // in force in one capture.
    e.pantalla->tarjeta(reglas_inventario::FiltroStock::bajo)->click();
    QTest::keyClicks(e.pantalla->busqueda(), QStringLiteral("fil"));
    QTest::qWait(400);  // the field's clear button fades in
    return e.captura();
}

QImage dialogoEditar() {
    Escena e(UserRole::directorServicios, {1100, 820}, true);
    // `obtenerPorId` is dereferenced directly; "r2" is seeded for this scene.
    e.pantalla->editarRepuesto(*e.inventario->obtenerPorId(QStringLiteral("r2")));
    e.dialogo();
    return e.captura();
}

QImage dialogoNuevo() {
    Escena e(UserRole::directorServicios, {1100, 820}, true);
    e.pantalla->nuevoRepuesto();
    // The fields are filled only when the top modal really is the new-part dialog.
    if (auto* d = e.dialogo<NuevoRepuestoInventarioDialog>()) {
        d->campo(QStringLiteral("Código"))->setText(QStringLiteral("VAL-002"));
        d->campo(QStringLiteral("Nombre"))->setText(QStringLiteral("Válvula de alivio 1/4\""));
        // The stock is typed with a decimal comma.
        d->campo(QStringLiteral("Stock"))->setText(QStringLiteral("2,5"));
    }
    return e.captura();
}

QImage confirmacionEliminar() {
    Escena e(UserRole::superAdministrador, {1100, 720}, true);
    // Deletion is opened as a super administrator over part r1; `dialogo()` lets the confirmation
    // appear before the capture.
    e.pantalla->eliminarRepuesto(*e.inventario->obtenerPorId(QStringLiteral("r1")));
    e.dialogo();
    return e.captura();
}

}  // namespace

std::map<QString, std::function<QImage()>> piezasInventario() {
    return {
        {QStringLiteral("inventario_repuestos_1280"), [] { return pantallaRepuestos({1280, 720}); }},
        {QStringLiteral("inventario_repuestos_480"), [] { return pantallaRepuestos({480, 900}); }},
        {QStringLiteral("inventario_repuestos_filtrado"), pantallaFiltrada},
        {QStringLiteral("inventario_repuestos_vacio"), [] { return pantallaRepuestos({1000, 640}, UserRole::directorServicios, false); }},
        {QStringLiteral("inventario_repuestos_tecnico"), [] { return pantallaRepuestos({1000, 480}, UserRole::tecnico); }},
        {QStringLiteral("inventario_editar_repuesto"), dialogoEditar},
        {QStringLiteral("inventario_nuevo_repuesto"), dialogoNuevo},
        {QStringLiteral("inventario_eliminar_repuesto"), confirmacionEliminar},
    };
}
