// The general synchronisation panel for korvan_vista_previa: its page with queued, failed,
// conflicting, in-flight and blocked (another user's, ownerless) operations, and with an empty
// queue.

#include "marco_prueba.h"

#include "database/app_database.h"
#include "cola/contexto_sincronizacion.h"
#include "utils/diagnostico.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/menu/app_drawer.h"
#include "screens/soporte/archivos_soporte_widget.h"
#include "screens/sincronizacion/panel_sincronizacion_general.h"

#include <QImage>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <optional>

using namespace korvan;

namespace {

QImage panelSincronizacion(bool conFilas, QSize tamano, bool enMenu = false) {
    // Diagnostic output goes to a lambda that discards it, so rendering the preview writes no log
    // lines.
    diagnostico::establecerSalida([](const QString&) {});
    // The frame owns the database, navigator and window used below and lives only for this call,
    // so the image has to be grabbed before returning.
    pruebas::MarcoPrueba marco({}, tamano);
    AppDatabase& db = marco.db();
    // The signed-in super administrator has the id "admin-1", the same id given as owner to the
    // queued rows below, so rows owned by it are the session user's own.
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::superAdministrador, QStringLiteral("admin-1"),
                                                 QStringLiteral("Olga Nilo"), QStringLiteral("Administración")));
    // Declared outside the if so the value returned by marcar lives until the window is grabbed at
    // the end of the function.
    std::optional<EnvioEnCurso> enCurso;
    if (conFilas) {
        // Inserts one row into syncPendientes; intentos defaults to 0 and error to none, so a call
        // with only the five strings gives a never-attempted operation.
        const auto agregar = [&db](const char* id, const char* endpoint, const char* entidad, const char* registro,
                                   const char* operacion, std::int64_t intentos = 0, std::optional<QString> error = std::nullopt) {
            db.insertar(db.syncPendientes(),
                        pruebas::pendienteDePrueba(QString::fromUtf8(id), QString::fromUtf8(endpoint), QString::fromUtf8(entidad),
                                                   QString::fromUtf8(registro), QString::fromUtf8(operacion), intentos, error));
        };
        agregar("q1", "servicios_tecnicos.php", "ServicioTecnico", "srv-1", "CREAR");
        // q2 has three attempts and an error text, and q3 one attempt with an error starting with
        // CONFLICTO_PERMANENTE, giving the failed and the conflicting rows.
        agregar("q2", "servicios_tecnicos.php", "ServicioTecnico", "srv-2", "ACTUALIZAR", 3,
                QStringLiteral("ApiException: (500) El servidor no respondió a tiempo; token=abc123 rechazado."));
        agregar("q3", "empresas.php", "Empresa", "emp-7", "CREAR", 1,
                QStringLiteral("CONFLICTO_PERMANENTE: Ya existe una empresa con el NIT 900123456-7 en el servidor."));
        agregar("q4", "empresas.php", "Empresa", "emp-8", "ACTUALIZAR");
        agregar("q5", "vehiculos.php", "Vehiculo", "veh-ABC123", "ACTUALIZAR");
        agregar("q6", "inventarios.php", "InventarioGeneral", "inv-44", "CREAR");
        agregar("q7", "modulo_nuevo.php", "ModuloNuevo", "mn-1", "CREAR");
        // Every row is first owned by the signed-in user; the two calls after the loop then give
        // q5 to another user and clear q6's owner, producing the blocked rows.
        for (const char* id : {"q1", "q2", "q3", "q4", "q5", "q6", "q7"}) {
            pruebas::asignarDuenoPendiente(db, QString::fromUtf8(id), QStringLiteral("admin-1"));
        }
        pruebas::asignarDuenoPendiente(db, QStringLiteral("q5"), QStringLiteral("tecnico-9"));
        pruebas::asignarDuenoPendiente(db, QStringLiteral("q6"), std::nullopt);
        // Marks the same endpoint, entity and record as row q4 ("emp-8") as being sent, so that
        // row is the one in flight.
        enCurso.emplace(ContextoSincronizacion::de(db).operacionesEnCurso().marcar(
            QStringLiteral("empresas.php"), QStringLiteral("Empresa"), QStringLiteral("emp-8")));
    }
    PanelSincronizacionGeneral* panel = nullptr;
    if (enMenu) {
        // Where the super administrator finds it: in the side menu, opened by a tap.
        auto* tablero = new DashboardScreen;
        marco.navegador().apilar(tablero);
        pruebas::procesarEventos(5);
        tablero->abrirMenu();
        pruebas::procesarEventos(5);
        // The panel is found by type among the drawer's children; when there is none, an empty
        // QImage is returned before any use of the pointer.
        panel = tablero->menu()->drawer()->findChild<PanelSincronizacionGeneral*>();
        if (!panel) return {};
        panel->alternar();
    } else {
        auto* pagina = new QWidget;
        auto* columna = new QVBoxLayout(pagina);
        columna->setContentsMargins(0, 0, 0, 0);
        // A bare page with zero margins and stretch factor 1, so the panel alone fills the
        // window's column.
        panel = new PanelSincronizacionGeneral(true);
        columna->addWidget(panel, 1);
        marco.navegador().apilar(pagina);
    }
    pruebas::procesarEventos(5);
    // Events are processed before expandAll so the tree's rows exist, and again after it so the
    // expanded layout is painted before the grab.
    panel->vista()->expandAll();
    pruebas::procesarEventos(5);
    return marco.ventana().grab().toImage();
}

// The supporting files of a record: each category, a long name and a file still to upload.
QImage archivosSoporte() {
    // Seven entries cover several categories; the sixth has no name and the seventh no id but
    // "local":true, the file still to upload.
    pruebas::MarcoPrueba marco({}, {640, 460});
    std::vector<EntradaSoporte> entradas;
    for (const char* json : {R"({"id":"1","nombre":"Guía de envío 4455.pdf","categoria":"guia","mime":"application/pdf"})",
                             R"({"id":"2","nombre":"foto_balanza_frontal.jpg","categoria":"evidencia"})",
                             R"({"id":"3","nombre":"Certificado de calibración CC-2025-0142 emitido por el laboratorio acreditado.pdf","categoria":"certificado"})",
                             R"({"id":"4","nombre":"Factura FE-9921.pdf","categoria":"factura"})",
                             R"({"id":"5","nombre":"Cotización repuestos.xlsx","categoria":"cotizacion"})",
                             R"({"id":"6","categoria":"acta_de_entrega"})",
                             R"({"nombre":"foto_placa.jpg","categoria":"evidencia","local":true})"}) {
        // Each parse result is dereferenced directly, so every literal in the list must be valid
        // JSON.
        entradas.push_back(EntradaSoporte::desdeJson(*json::parsear(std::string_view(json))));
    }
    auto* pagina = new QWidget;
    auto* columna = new QVBoxLayout(pagina);
    columna->addWidget(new ArchivosSoporteWidget(entradas));
    // A second widget with no entries, so one image shows both the filled list and its empty
    // state.
    columna->addWidget(new ArchivosSoporteWidget({}));
    columna->addStretch(1);
    marco.navegador().apilar(pagina);
    pruebas::procesarEventos(5);
    return marco.ventana().grab().toImage();
}

}  // namespace

// Maps each preview name to a function that builds a fresh frame and returns its image, so the
// entries do not share state; the three filled panel variants differ only in width (1024, 420) and
// the menu route at 1280.
std::map<QString, std::function<QImage()>> piezasSincronizacion() {
    return {
        {QStringLiteral("sincronizacion_general"), [] { return panelSincronizacion(true, {1024, 900}); }},
        {QStringLiteral("sincronizacion_general_estrecha"), [] { return panelSincronizacion(true, {420, 900}); }},
        {QStringLiteral("sincronizacion_general_menu"), [] { return panelSincronizacion(true, {1280, 900}, true); }},
        {QStringLiteral("sincronizacion_general_vacia"), [] { return panelSincronizacion(false, {1024, 600}); }},
        {QStringLiteral("archivos_soporte"), archivosSoporte},
    };
}
