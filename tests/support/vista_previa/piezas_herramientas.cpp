// The tools screen for korvan_vista_previa: with sample tools (wide and narrow), the empty
// register, a failed load, and the form editing a tool, over a database of their own (the screen
// downloads nothing).

#include "run_sync.h"

#include "database/app_database.h"
#include "database/tablas/inventario_herramientas.h"
#include "navegador.h"
#include "providers/inventario_herramienta_provider.h"
#include "providers/user_provider.h"
#include "screens/inventario/inventario_herramientas_screen.h"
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

// Every text field except id, codigo, nombre and estado may be nullptr; nullptr is turned into an
// empty optional when seeding.
struct MuestraHerramienta {
    const char *id, *codigo, *nombre, *marca, *modelo, *serial, *estado;
    std::int64_t cantidad;
    const char *responsable, *observaciones;
};

// Estados are spelled in differing forms and cases ("Asignado" and "Asignada", "INACTIVO", "OK").
// The responsable "ido" matches neither loaded user, and several rows have no serial, model or
// observations.
const MuestraHerramienta kMuestrasHerramientas[] = {
    {"h1", "HM-001", "Llave de torque 1/2\" 20-200 N·m", "Stanley", "TQ-200", "ST88231", "Asignado", 1, "t1", "Calibrada en enero"},
    {"h2", "HM-002", "Juego de destornilladores de precisión", "Wera", "Kraftform", nullptr, "Disponible", 6, nullptr, nullptr},
    {"h3", "HM-003", "Multímetro digital", "Fluke", "87V", "FL-99102", "En mantenimiento", 1, "t2", "Pantalla intermitente"},
    {"h4", "HM-004", "Pinza amperimétrica", "Fluke", "376 FC", "FL-10233", "OK", 1, nullptr, nullptr},
    {"h5", "HM-005", "Taladro percutor", "Bosch", "GSB 13 RE", "BS-7781", "Dañado", 1, "ido", "Carbones gastados"},
    {"h6", "HM-006", "Nivel de burbuja 60 cm", "Stabila", "70", nullptr, "INACTIVO", 2, nullptr, "Dado de baja"},
    {"h7", "HM-007", "Llaves hexagonales métricas", "Bahco", nullptr, nullptr, "Asignada", 3, "t1", nullptr},
    {"h8", "HM-008", "Soldador de estaño 60 W", "Weller", "WE1010", "WL-5521", "Fuera de servicio", 1, nullptr, nullptr},
};

// The login name is set equal to the id; every other field keeps its default.
UserModel usuarioMuestra(const char* id, const char* nombre, UserRole rol) {
    UserModel u;
    u.id = QString::fromUtf8(id);
    u.nombre = QString::fromUtf8(nombre);
    u.usuario = u.id;
    u.rol = rol;
    return u;
}

// Unlike the equipment scene, the tool provider is built in its member initializer, since it needs
// only *db, which is declared above it. The screen is kept so callers can open its form.
struct EscenaHerramientas {
    QTemporaryDir carpeta;
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(carpeta.path());
    std::unique_ptr<UserProvider> usuarios;
    std::unique_ptr<InventarioHerramientaProvider> herramientas = std::make_unique<InventarioHerramientaProvider>(*db, false);
    std::unique_ptr<QMainWindow> ventana = std::make_unique<QMainWindow>();
    Navegador* navegador = new Navegador;
    InventarioHerramientasScreen* pantalla = nullptr;

    // With conHerramientas false the table is left empty, which gives the empty-register capture.
    EscenaHerramientas(QSize tamano, bool conHerramientas, UserRole rol = UserRole::superAdministrador) {
        diagnostico::establecerSalida([](const QString&) {});
        usuarios = std::make_unique<UserProvider>(
            *db, std::vector<UserModel>{usuarioMuestra("t1", "Tomás Rey", UserRole::tecnico),
                                        usuarioMuestra("t2", "Daniela Suárez", UserRole::ingenieraJunior)});
        if (conHerramientas) {
            for (const MuestraHerramienta& m : kMuestrasHerramientas) {
                // Every seeded row gets the same fixed update date, so the captures do not change
                // with the day they are run.
                const auto opcional = [](const char* t) { return t ? std::optional(QString::fromUtf8(t)) : std::nullopt; };
                db->insertar(db->inventarioHerramientas(),
                             InventarioHerramientasCompanion::insert({.id = QString::fromUtf8(m.id),
                                                                      .codigoInterno = QString::fromUtf8(m.codigo),
                                                                      .nombre = QString::fromUtf8(m.nombre),
                                                                      .marca = opcional(m.marca),
                                                                      .modelo = opcional(m.modelo),
                                                                      .serial = opcional(m.serial),
                                                                      .estado = QString::fromUtf8(m.estado),
                                                                      .cantidad = m.cantidad,
                                                                      .responsableUsuarioId = opcional(m.responsable),
                                                                      .observaciones = opcional(m.observaciones),
                                                                      .fechaActualizacion = FechaHora::local(2025, 3, 1)}));
            }
        }
        // The session is opened before the screen is created; runSync waits for it to finish.
        UserModel actual = usuarioMuestra("u-1", "Marcela Ñustes", rol);
        pruebas::runSync(usuarios->iniciarSesion(actual, {}));
        ventana->setCentralWidget(navegador);
        navegador->apilar(new QWidget);  // a page below: the title bar shows its back button
        ventana->resize(tamano);
        ventana->show();
        // The screen is built only after the session is open and the window is shown, then pushed
        // over the blank page.
        pantalla = new InventarioHerramientasScreen(*herramientas, *usuarios);
        navegador->apilar(pantalla);
        // Six rounds of events let the first load reach the screen before any caller acts on it.
        pruebas::procesarEventos(6);
    }
    // Same teardown order as the equipment scene: modal, navigator, window, then the tool
    // provider, usuarios and the database.
    ~EscenaHerramientas() {
        if (CapaModal* d = CapaModal::superior(ventana.get())) d->terminar();
        pruebas::procesarEventos();
        delete navegador;
        pruebas::procesarEventos();
        ventana.reset();
        herramientas.reset();
        usuarios.reset();
        db.reset();
        diagnostico::restablecer();
    }
    // Another six rounds settle anything a caller changed after construction.
    QImage captura() {
        pruebas::procesarEventos(6);
        return ventana->grab().toImage();
    }
};

QImage herramientasCon(QSize tamano, bool conHerramientas, UserRole rol = UserRole::superAdministrador) {
    EscenaHerramientas e(tamano, conHerramientas, rol);
    return e.captura();
}

// Renaming the table inside this scene's own database makes the reload's reads of
// inventario_herramientas fail, which produces the failed-load capture. The change is lost with
// the temporary folder.
QImage herramientasConError() {
    EscenaHerramientas e({1100, 640}, true);
    e.db->ejecutar(QStringLiteral("ALTER TABLE inventario_herramientas RENAME TO herramientas_aparte"));
    e.herramientas->cargarHerramientas();
    return e.captura();
}

// The index picks the third entry of the provider's list in whatever order it was loaded. It
// relies on the constructor's event rounds having loaded the eight seeded rows; with fewer than
// three entries the index would be out of range.
QImage formularioHerramienta() {
    EscenaHerramientas e({1100, 900}, true);
    e.pantalla->editarHerramienta(e.herramientas->herramientas()[2]);
    return e.captura();
}

}  // namespace

// The narrow capture signs in with a different role from the wide one; the empty capture seeds no
// rows.
std::map<QString, std::function<QImage()>> piezasHerramientas() {
    return {
        {QStringLiteral("inventario_herramientas_1280"), [] { return herramientasCon({1280, 720}, true); }},
        {QStringLiteral("inventario_herramientas_480"), [] { return herramientasCon({480, 900}, true, UserRole::supervisorServicios); }},
        {QStringLiteral("inventario_herramientas_vacio"), [] { return herramientasCon({1000, 640}, false); }},
        {QStringLiteral("inventario_herramientas_error"), herramientasConError},
        {QStringLiteral("inventario_herramientas_formulario"), formularioHerramienta},
    };
}
