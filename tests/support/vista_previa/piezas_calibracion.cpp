// Accredited calibration for korvan_vista_previa: the request list, a detail with instruments at
// several stages, the stage dialogs "Recibido en Luxandrivo" and "Retornado del laboratorio", the
// request form with two catalogue rows, and the catalogue dialog.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "navegador.h"
#include "providers/calibracion_acreditada_provider.h"
#include "providers/empresa_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/equipo_repository.h"
#include "repositories/modulo_documento_repository.h"
#include "repositories/ubicacion_repository.h"
#include "screens/calibracion/calibracion_detalle_screen.h"
#include "screens/calibracion/calibracion_form_screen.h"
#include "screens/calibracion/calibraciones_screen.h"
#include "utils/diagnostico.h"
#include "widgets/capa_modal.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>

#include <functional>
#include <map>

using namespace korvan;

namespace {

// Turns a UTF-8 literal into a QString, so that accented names survive.
QString t8(const char* t) { return QString::fromUtf8(t); }

// Builds the JSON of one instrument, always with magnitud "Masa". It has an empty `datos` object
// and an empty `archivos` array unless they are given.
Json equipoMuestra(const char* id, const char* consecutivo, const char* equipo, const char* marca, const char* modelo,
                   const char* serial, const char* etapa, Json datos = Json::object(), Json archivos = Json::array()) {
    return {{"id", id},       {"consecutivo", consecutivo}, {"equipo", equipo}, {"marca", marca}, {"modelo", modelo},
            {"serial", serial}, {"magnitud", "Masa"},        {"etapa", etapa},   {"datos", datos}, {"archivos", archivos}};
}

struct EscenaCalibracion {
    explicit EscenaCalibracion(QSize tamano) : marco({}, tamano) {
        diagnostico::establecerSalida([](const QString&) {});
        // The GET of the calibration list is answered with status "ok" and an empty `data` array.
        entorno.api.responder("GET", "/calibraciones_acreditadas.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::directorServicios, QStringLiteral("d-1"), t8("Laura Méndez")));
        ModuloDocumentoRepository docs(marco.db());
        // There are three requests. cal-1 has instruments at three stages (received, returned,
        // requested). cal-2 has an empty laboratory and consecutive. cal-3 has both instruments
        // finished. The file of cal-1-1 is marked local.
        const Json solicitudes[] = {
            {{"id", "cal-1"}, {"modalidad", "recepcion_luxandrivo"}, {"empresa_id", "e1"}, {"empresa_nombre", "Lácteos del Valle S.A."},
             {"nit", "900123456"}, {"sede", "Planta Cali Cali"}, {"laboratorio", "Metrología Andina"}, {"consecutivo", "CAL-2026-0007"},
             {"estado", "en_proceso"}, {"creado_en", "2026-05-01T09:30:00.000"},
             {"equipos",
              {equipoMuestra("cal-1-1", "CAL-2026-0007.1", "Balanza", "Metrolab", "B-20", "SN-4471", "recibido_luxandrivo",
                             {{"aptitud", "apto"}, {"fecha_recepcion", "2026-05-04"}, {"responsable_recepcion", "Ana Ruiz"},
                              {"estado_fisico", "Bueno"}, {"usado", false}},
                             {{{"id", "local-1-20"}, {"categoria", "evidencia"}, {"nombre", "recepcion.jpg"}, {"local", true}}}),
               equipoMuestra("cal-1-2", "CAL-2026-0007.2", "Termómetro", "Fluke", "T-51", "FL-9910", "retornado",
                             {{"fecha_retorno", "2026-05-20"}, {"numero_certificado_externo", "MA-2026-1180"}, {"costo_calibracion", "180000"}},
                             {{{"id", "a9"}, {"categoria", "certificado"}, {"nombre", "certificado MA-1180.pdf"}}}),
               equipoMuestra("cal-1-3", "CAL-2026-0007.3", "Pesa patrón", "Troemner", "F1", "TR-220", "solicitado")}}},
            {{"id", "cal-2"}, {"modalidad", "entrega_directa"}, {"empresa_id", "e2"}, {"empresa_nombre", "Aceites del Pacífico"},
             {"nit", "800555111"}, {"laboratorio", ""}, {"consecutivo", ""}, {"estado", "solicitada"},
             {"creado_en", "2026-05-22T15:10:00.000"},
             {"equipos", {equipoMuestra("cal-2-1", "(pendiente).1", "Manómetro", "Wika", "M2", "WK-1", "solicitado")}}},
            {{"id", "cal-3"}, {"modalidad", "entrega_directa"}, {"empresa_id", "e3"}, {"empresa_nombre", "Farmacéutica Andes"},
             {"nit", "901222333"}, {"laboratorio", "Laboratorio Patrones SAS"}, {"consecutivo", "CAL-2026-0003"}, {"estado", "finalizada"},
             {"creado_en", "2026-04-11T08:00:00.000"},
             {"equipos", {equipoMuestra("cal-3-1", "CAL-2026-0003.1", "Balanza", "Ohaus", "PX", "OH-7", "finalizado"),
                          equipoMuestra("cal-3-2", "CAL-2026-0003.2", "Balanza", "Ohaus", "PX", "OH-8", "finalizado")}}},
        };
        // Each request is stored under the calibration module, keyed by its own "id".
        for (const Json& s : solicitudes) docs.guardar(kModuloCalibracion, json::textoODefecto(s, "id"), s);
        // Company e1 and its equipment are written so that their serials match cal-1's
        // instruments. eq-3 has no serial.
        EmpresaRepository(marco.db()).guardarOActualizarDesdeApi({.id = t8("e1"), .nombre = t8("Lácteos del Valle S.A."), .nit = t8("900123456")});
        UbicacionRepository(marco.db()).guardarOActualizarDesdeApi(
            {.id = t8("u1"), .empresaId = t8("e1"), .nombre = t8("Planta"), .direccion = t8("Cra 1 # 2-3"), .ciudad = t8("Cali")});
        EquipoRepository equipos(marco.db());
        equipos.guardarOActualizarDesdeApi({.id = t8("eq-1"), .empresaId = t8("e1"), .serial = t8("SN-4471"), .nombre = t8("Balanza"),
                                            .marca = t8("Metrolab"), .modelo = t8("B-20")});
        equipos.guardarOActualizarDesdeApi({.id = t8("eq-2"), .empresaId = t8("e1"), .serial = t8("FL-9910"), .nombre = t8("Termómetro"),
                                            .marca = t8("Fluke"), .modelo = t8("T-51")});
        equipos.guardarOActualizarDesdeApi({.id = t8("eq-3"), .empresaId = t8("e1"), .nombre = t8("Pesa patrón"), .marca = t8("Troemner"),
                                            .modelo = t8("F1")});
        // Companies and calibrations are loaded only after all rows are written. The load is
        // awaited so the screens find them.
        marco.raiz().buscar<EmpresaProvider>().cargarEmpresas();
        pruebas::runSync(marco.raiz().buscar<CalibracionAcreditadaProvider>().cargar(false));
    }
    // Builds a fresh context from the root on each call.
    ContextoCalibracion contexto() { return ContextoCalibracion::de(marco.raiz()); }
    QImage imagen() {
        pruebas::procesarEventos(10);
        return marco.ventana().grab().toImage();
    }

    pruebas::EntornoApi entorno;
    pruebas::MarcoPrueba marco;
};

QImage listaCalibraciones(QSize tamano = {1200, 640}) {
    EscenaCalibracion e(tamano);
    e.marco.navegador().apilar(new CalibracionesScreen(e.contexto()));
    return e.imagen();
}

QImage detalleCalibracion() {
    EscenaCalibracion e({900, 1500});
    e.marco.navegador().apilar(new CalibracionDetalleScreen(e.contexto(), QStringLiteral("cal-1")));
    return e.imagen();
}

// Opens the dialog of `etapa` for `equipo` inside cal-1's detail. The pieces use cal-1-3
// (requested) with "recibido_luxandrivo" and cal-1-2 with "retornado".
QImage dialogoEtapa(const char* equipo, const char* etapa) {
    EscenaCalibracion e({900, 900});
    auto* detalle = new CalibracionDetalleScreen(e.contexto(), QStringLiteral("cal-1"));
    e.marco.navegador().apilar(detalle);
    // Events are processed so the detail is built before the stage dialog is opened over it.
    pruebas::procesarEventos(4);
    detalle->abrirEtapa(t8(equipo), t8(etapa));
    return e.imagen();
}

QImage formularioCalibracion(bool conCatalogo) {
    EscenaCalibracion e({900, 1300});
    auto* form = new CalibracionFormScreen(e.contexto());
    e.marco.navegador().apilar(form);
    pruebas::procesarEventos(4);
    // setCurrentIndex alone does not emit `activated`, so it is emitted explicitly with the index
    // of e1.
    const int i = form->empresas()->findData(QStringLiteral("e1"));
    form->empresas()->setCurrentIndex(i);
    emit form->empresas()->activated(i);
    form->laboratorio()->setText(t8("Metrología Andina"));
    form->desdeCatalogo();
    pruebas::procesarEventos(4);
    // The catalogue dialog is taken as the topmost modal over the window.
    auto* dialogo = qobject_cast<DialogoCatalogoCalibracion*>(CapaModal::superior(&e.marco.ventana()));
    // If no catalogue dialog is on top, the piece yields a null image.
    if (!dialogo) return {};
    dialogo->alternar(0);
    dialogo->alternar(1);
    // With `conCatalogo`, the dialog is drawn still open, with rows 0 and 1 toggled.
    if (conCatalogo) return e.imagen();
    // Otherwise the dialog's button at index 1 is clicked. After events, the magnitud field of
    // form row 1 is set to "Temperatura".
    dialogo->boton(1)->click();
    pruebas::procesarEventos(4);
    form->campo(1, QStringLiteral("magnitud"))->setText(t8("Temperatura"));
    return e.imagen();
}

}  // namespace

// Maps each piece name to a function that builds its own scene per call.
std::map<QString, std::function<QImage()>> piezasCalibracion() {
    return {
        {QStringLiteral("calibracion_lista"), [] { return listaCalibraciones(); }},
        {QStringLiteral("calibracion_lista_1280"), [] { return listaCalibraciones({1280, 720}); }},
        {QStringLiteral("calibracion_detalle"), [] { return detalleCalibracion(); }},
        {QStringLiteral("calibracion_etapa_recibido"), [] { return dialogoEtapa("cal-1-3", "recibido_luxandrivo"); }},
        {QStringLiteral("calibracion_etapa_retornado"), [] { return dialogoEtapa("cal-1-2", "retornado"); }},
        {QStringLiteral("calibracion_formulario"), [] { return formularioCalibracion(false); }},
        {QStringLiteral("calibracion_catalogo"), [] { return formularioCalibracion(true); }},
    };
}
