// Logistics for korvan_vista_previa: both tabs with rows (a table and, narrower, the cards), the
// detail with supports and certificates, and the three step dialogs.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "navegador.h"
#include "providers/certificado_provider.h"
#include "providers/logistica_provider.h"
#include "repositories/modulo_documento_repository.h"
#include "screens/logistica/dialogos_logistica.h"
#include "screens/logistica/logistica_screen.h"
#include "screens/logistica/reglas_logistica.h"
#include "utils/diagnostico.h"
#include "widgets/capa_modal.h"

#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>

#include <functional>
#include <map>

using namespace korvan;

namespace {

// Builds preview images of the logistics module: both tabs as a table and as narrow cards, the
// detail of one process, and its three step dialogs. EscenaLogistica scripts the API to answer GET
// /logistica.php with an ok status and an empty data list, signs in a logistics user, and stores
// six process documents and two certificates in the module document repository. It then loads the
// logistics and certificate providers synchronously. procesoMuestraLog builds each process
// document from fixed defaults plus overriding extra keys. The builders open the screen, then
// choose a tab, open a detail, or open a step and optionally fill the top dialog.
QString t8Log(const char* t) { return QString::fromUtf8(t); }

// origen_tipo follows from tipo, and origen_id is "eq-" plus the id. For p3 this gives
// "equipo_en_servicio" and "eq-p3", the same pair both certificates name.
Json procesoMuestraLog(const char* id, const char* tipo, const char* estado, const char* consecutivo, const char* empresa,
                       const char* equipo, const char* serial, Json extra = Json::object()) {
    Json d{{"id", id},
           {"tipo_proceso", tipo},
           {"estado", estado},
           {"origen_tipo", std::string(tipo) == "intervenido" ? "equipo_en_servicio" : "calibracion_equipo"},
           {"origen_id", std::string("eq-") + id},
           {"empresa_nombre", empresa},
           {"equipo_descripcion", equipo},
           {"serial", serial},
           {"informe_ref", "INF-LAB-2026-0042"},
           {"fecha_liberacion", "2026-05-02T10:45:00"},
           {"archivos", Json::array()}};
    // Tests the first character, so passing "" leaves the consecutivo key absent, as p5 and p1 do.
    if (*consecutivo) d["consecutivo"] = consecutivo;
    // Extra keys are applied after the defaults, so they overwrite them. For example, p3's file
    // list replaces the empty archivos array.
    for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
    return d;
}

struct EscenaLogistica {
    // The API answer is registered before sign-in and before the providers load, so those requests
    // find a scripted response.
    explicit EscenaLogistica(QSize tamano) : marco({}, tamano) {
        diagnostico::establecerSalida([](const QString&) {});
        entorno.api.responder("GET", "/logistica.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::logistica, QStringLiteral("l-1"), t8Log("Carla Ríos")));
        ModuloDocumentoRepository docs(marco.db());
        const Json procesos[] = {
            procesoMuestraLog("p6", "calibracion_acreditada", "enviado", "LOG-2026-0019", "Farmacéutica Andes", "Termómetro Fluke T-51",
                              "FL-9910", {{"modalidad_envio", "mensajeria_directa"}, {"mensajero", "Jhon Pérez"}}),
            procesoMuestraLog("p5", "calibracion_acreditada", "pendiente_recepcion", "", "Aceites del Pacífico", "Manómetro Wika M2",
                              "WK-1"),
            procesoMuestraLog("p4", "intervenido", "finalizado", "LOG-2026-0011", "Lácteos del Valle S.A.", "Balanza Ohaus PX224",
                              "B-0042",
                              {{"modalidad_envio", "transportadora"}, {"transportadora", "Servientrega"}, {"numero_guia", "SV-889120"},
                               {"fecha_entrega", "2026-05-09T00:00:00"}}),
            procesoMuestraLog("p3", "intervenido", "enviado", "LOG-2026-0014", "Industrias Cárnicas del Norte", "Báscula de piso Toledo",
                              "TL-77120",
                              {{"consecutivo", "LOG-2026-0014"},
                               {"persona_recibe", "Carla Ríos"},
                               {"fecha_recepcion", "2026-05-03T08:10:00"},
                               {"modalidad_envio", "transportadora"},
                               {"transportadora", "Envia"},
                               {"numero_guia", "EN-55120"},
                               {"fecha_envio", "2026-05-04T15:30:00"},
                               {"observaciones", "[recibir] Llegó con su estuche\n[enviar] Frágil: embalado con espuma"},
                               {"archivos",
                                {{{"id", "f-1"}, {"categoria", "guia"}, {"nombre", "guia EN-55120.pdf"}},
                                 {{"id", "local-2"}, {"categoria", "evidencia"}, {"nombre", "embalaje.jpg"}, {"local", true}}}}}),
            procesoMuestraLog("p2", "intervenido", "recibido", "LOG-2026-0015", "Lácteos del Valle S.A.", "Termohigrómetro Extech",
                              "EX-4410", {{"persona_recibe", "Carla Ríos"}}),
            procesoMuestraLog("p1", "intervenido", "pendiente_recepcion", "", "", "Balanza analítica Mettler", "MT-2231"),
        };
        // Each process is stored under kModuloLogistica, keyed by its own id field.
        for (const Json& p : procesos) docs.guardar(kModuloLogistica, json::textoODefecto(p, "id"), p);
        // Both certificates point at origin eq-p3, which ties them to process p3 for the detail
        // preview.
        docs.guardar(QStringLiteral("certificado"), QStringLiteral("cert-1"),
                     Json{{"id", "cert-1"}, {"plantilla", "phmetro"}, {"origen_tipo", "equipo_en_servicio"}, {"origen_id", "eq-p3"},
                          {"numero_certificado", "pH250314-57"}, {"consecutivo", "CER-2026-0031"}});
        docs.guardar(QStringLiteral("certificado"), QStringLiteral("cert-2"),
                     Json{{"id", "cert-2"}, {"plantilla", "masa_balanza"}, {"origen_tipo", "equipo_en_servicio"},
                          {"origen_id", "eq-p3"}, {"numero_certificado", "MB250320-12"}});
        // The loads run only after every document has been stored, and each completes before the
        // constructor returns.
        pruebas::runSync(marco.raiz().buscar<LogisticaProvider>().cargar(false));
        pruebas::runSync(marco.raiz().buscar<CertificadoProvider>().cargar(false));
    }
    LogisticaScreen* abrir() {
        auto* s = new LogisticaScreen(ContextoLogistica::de(marco.raiz()));
        marco.navegador().apilar(s);
        pruebas::procesarEventos(10);
        return s;
    }
    // Expects the id among the loaded processes, since the lookup result is unwrapped with
    // value().
    ProcesoLogisticaModel proceso(const char* id) {
        return reglas_logistica::porId(marco.raiz().buscar<LogisticaProvider>().procesos(), t8Log(id)).value();
    }
    QImage imagen() {
        pruebas::procesarEventos(10);
        return marco.ventana().grab().toImage();
    }

    // Members are initialized in declaration order, so the API environment exists before the frame
    // is built and outlives it.
    pruebas::EntornoApi entorno;
    pruebas::MarcoPrueba marco;
};

QImage listaLogistica(int pestana, QSize tamano) {
    EscenaLogistica e(tamano);
    LogisticaScreen* s = e.abrir();
    s->elegirPestana(pestana);
    return e.imagen();
}

QImage detalleLogistica() {
    // The window is 1500 tall so the detail of p3, with its files and certificates, fits in one
    // image.
    EscenaLogistica e({1100, 1500});
    LogisticaScreen* s = e.abrir();
    s->abrirDetalle(e.proceso("p3"));
    return e.imagen();
}

// p1, p2 and p3 are in different states, and abrirPaso opens the step for each. llenar runs only
// when a top modal dialog was found.
QImage pasoLogistica(const char* id, const std::function<void(CapaModal*)>& llenar = {}) {
    EscenaLogistica e({1000, 900});
    LogisticaScreen* s = e.abrir();
    s->abrirPaso(e.proceso(id));
    pruebas::procesarEventos(6);
    CapaModal* d = CapaModal::superior(&e.marco.ventana());
    if (d && llenar) llenar(d);
    return e.imagen();
}

}  // namespace

std::map<QString, std::function<QImage()>> piezasLogistica() {
    return {
        {QStringLiteral("logistica_intervenidos"), [] { return listaLogistica(0, {1280, 720}); }},
        {QStringLiteral("logistica_calibracion"), [] { return listaLogistica(1, {1280, 720}); }},
        {QStringLiteral("logistica_tarjetas"), [] { return listaLogistica(0, {620, 1100}); }},
        {QStringLiteral("logistica_detalle"), [] { return detalleLogistica(); }},
        {QStringLiteral("logistica_recepcion"), [] { return pasoLogistica("p1"); }},
        {QStringLiteral("logistica_envio"),
         [] {
             // If the top dialog is not the send dialog, the cast fails and the dialog is captured
             // unfilled.
             return pasoLogistica("p2", [](CapaModal* d) {
                 auto* envio = qobject_cast<DialogoEnvioLogistica*>(d);
                 if (!envio) return;
                 envio->elegirModalidad(DialogoEnvioLogistica::kTransportadora);
                 envio->transportadora()->setText(QStringLiteral("Servientrega"));
                 envio->numeroGuia()->setText(QStringLiteral("SV-889120"));
                 envio->observaciones()->setPlainText(t8Log("Frágil"));
             });
         }},
        {QStringLiteral("logistica_finalizacion"),
         [] {
             // Fills only the received-by field of the finalization dialog, and only when the cast
             // succeeds.
             return pasoLogistica("p3", [](CapaModal* d) {
                 if (auto* fin = qobject_cast<DialogoFinalizacionLogistica*>(d)) fin->recibidoPor()->setText(t8Log("Portería principal"));
             });
         }},
    };
}
