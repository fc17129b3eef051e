// The history and indicator screens for korvan_vista_previa: an instrument's life sheet with a
// full answer and offline (the cached copy under the banner), the key indicators for management
// and for a technician, the company list and one company's history, each answered by the API
// stand-in.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "providers/consultas_provider.h"
#include "providers/empresa_provider.h"
#include "providers/user_provider.h"
#include "screens/clientes/historial_empresas_screen.h"
#include "screens/consultas/hoja_vida_screen.h"
#include "screens/consultas/indicadores_screen.h"
#include "utils/diagnostico.h"

#include <QImage>
#include <QTest>

#include <functional>
#include <map>

using namespace korvan;

namespace {

// Serializes the payload inside the envelope {"status":"ok","data":...}. Because responder parses
// each sample before wrapping it, the data is embedded as a JSON value and not as a quoted string.
std::string respuestaOkConsulta(const Json& datos) { return Json{{"status", "ok"}, {"data", datos}}.dump(); }

// Life-sheet sample for serial BAL-2025-0042, the same serial that hojaVida requests. The
// chronology mixes three processes (servicio_tecnico, laboratorio, certificados), several lists
// hold one or two rows, and logistica is an empty array.
const char* const kHojaVidaMuestra = R"({
  "serial": "BAL-2025-0042",
  "equipo": {"nombre": "Balanza analítica", "marca": "Pesatec", "modelo": "PX-220", "tipo": "Balanza", "magnitud": "Masa", "rango": "0 – 220 g"},
  "empresa": {"nombre": "Laboratorios Andinos S.A.S.", "nit": "900123456-7"},
  "sede": {"nombre": "Planta Norte", "ciudad": "Medellín"},
  "estado_actual": "en_servicio",
  "tecnicos": ["Laura Méndez", "Jorge Pardo"],
  "cronologia": [
    {"fecha": "2025-02-10T08:30:00", "proceso": "servicio_tecnico", "evento": "Visita de mantenimiento programada", "estado": "programado", "documento": "SRV-2025-0142"},
    {"fecha": "2025-02-12T10:05:00", "proceso": "servicio_tecnico", "evento": "Mantenimiento preventivo", "estado_anterior": "en_proceso", "estado": "finalizado", "documento": "SRV-2025-0142", "detalle": "Limpieza y ajuste de nivel"},
    {"fecha": "2025-03-01T14:20:00", "proceso": "laboratorio", "evento": "Ingreso al laboratorio", "estado": "en_proceso", "documento": "LAB-0031"},
    {"fecha": "2025-03-12T09:00:00", "proceso": "certificados", "evento": "Certificado emitido", "estado": "emitido", "documento": "CC-0077"}
  ],
  "servicios": [
    {"consecutivo": "SRV-2025-0142", "fecha": "2025-02-12", "tipo_servicio": "Mantenimiento preventivo", "tecnico_nombre": "Laura Méndez", "estado": "finalizado"},
    {"consecutivo": "SRV-2024-0911", "fecha": "2024-09-03", "tipo_servicio": "Calibración", "tecnico_nombre": "Jorge Pardo", "estado": "finalizado"}
  ],
  "intervenciones": [
    {"fecha_intervencion": "2025-02-12", "tipo_intervencion": "Preventivo", "trabajo_realizado": "Limpieza general y ajuste de nivel", "estado_equipo": "Operativo", "observaciones": "Sin novedades", "recomendaciones": "Revisar en seis meses"}
  ],
  "repuestos": [{"nombre": "Pie nivelador", "cantidad": 2, "unidad": "und", "observacion": "Cambio preventivo"}],
  "laboratorio": [{"consecutivo": "LAB-0031", "fecha_ingreso": "2025-03-01", "servicio_requerido": "Calibración", "estado": "en_proceso"}],
  "certificados": [{"numero_certificado": "CC-0077", "consecutivo": "CER-2025-0009", "plantilla": "masa_balanza", "fecha_emision": "2025-03-12", "responsable_nombre": "Ana Ruiz", "estado": "emitido"}],
  "calibraciones": [{"consecutivo": "CAL-0003", "laboratorio_solicitud": "Metrolab", "modalidad": "entrega_directa", "etapa": "entregado_laboratorio", "actualizado_en": "2025-03-15T08:00:00"}],
  "logistica": []
})";

// Management sample with four blocks: resumen, productividad, inventario and administracion. In
// inventario, costo_calibracion_externa is null and a nota sits beside it. In the integrity block,
// srv_duplicados lists the same consecutive twice.
const char* const kIndicadoresMuestra = R"({"indicadores": {
  "resumen": {"total_servicios": 148, "realizados": 121, "pendientes": 27, "equipos_laboratorio": 34, "certificados_emitidos": 96,
              "agendados": 148, "en_proceso": 12, "reprogramados": 6, "vencidos": 3, "pendientes_entrega": 9},
  "productividad": {"tiempo_promedio_horas": 3.46,
                    "por_mes": [{"etiqueta": "2025-01", "total": 41}, {"etiqueta": "2025-02", "total": 52}, {"etiqueta": "2025-03", "total": 55}],
                    "por_tecnico": [{"etiqueta": "Laura Méndez", "total": 44}, {"etiqueta": "Jorge Pardo", "total": 39}, {"etiqueta": "Andrés Gómez", "total": 21}],
                    "por_estado": [{"etiqueta": "finalizado", "total": 121}, {"etiqueta": "en_proceso", "total": 12}, {"etiqueta": "programado", "total": 15}],
                    "por_empresa": [{"etiqueta": "Laboratorios Andinos", "total": 31}, {"etiqueta": "Agroindustrial del Valle", "total": 18}],
                    "por_sede": [{"etiqueta": "Planta Norte", "total": 20}, {"etiqueta": "Sede Cali", "total": 11}]},
  "inventario": {"consumo_unidades": 312, "costo_repuestos": 1845000, "costo_calibracion_externa": null,
                 "nota": "Los costos de calibración externa aún no se registran.",
                 "top_repuestos": [{"etiqueta": "Celda de carga", "total": 14}], "consumo_por_tecnico": []},
  "administracion": {"usuarios_activos": 23, "sesiones_activas": 9, "permisos_denegados_7d": 2, "operaciones_sincronizadas_hoy": 418,
                     "integridad_consecutivos": {"srv_duplicados": ["SRV-2025-0140", "SRV-2025-0140"], "ultimo_srv": "SRV-2025-0148", "servicios_sin_consecutivo": 1,
                                                 "ultimo_cert": "CC-0096", "ultimo_log": "LOG-0052", "ultimo_cal": "CAL-0007"},
                     "usuarios_por_rol": [{"etiqueta": "tecnico", "total": 11}, {"etiqueta": "directorServicios", "total": 2}],
                     "correos_por_estado": [{"etiqueta": "enviado", "total": 380}, {"etiqueta": "fallido", "total": 4}],
                     "correos_fallidos": [{"tipo_evento": "servicio_finalizado", "destinatario_correo": "compras@andinos.co", "creado_en": "2025-03-14T16:40:00", "intentos": 3, "ultimo_error": "Buzón lleno"}],
                     "actividad_reciente": [{"usuario_texto": "lmendez", "evento": "inicio_sesion", "resultado": "ok", "ocurrido_en": "2025-03-15T07:58:00"},
                                            {"usuario_texto": "jpardo", "evento": "permiso_denegado", "resultado": "denegado", "ocurrido_en": "2025-03-15T08:12:00"}]}
}})";

// Technician sample. It has no inventario or administracion block, and resumen lacks
// equipos_laboratorio and pendientes_entrega. It has a single por_tecnico row and an empty
// por_empresa; the map serves it to a tecnico user at 700 px wide.
const char* const kIndicadoresTecnico = R"({"indicadores": {
  "resumen": {"total_servicios": 18, "realizados": 15, "pendientes": 3, "certificados_emitidos": 11,
              "agendados": 18, "en_proceso": 1, "reprogramados": 2, "vencidos": 0},
  "productividad": {"tiempo_promedio_horas": 2.75,
                    "por_mes": [{"etiqueta": "2025-01", "total": 5}, {"etiqueta": "2025-02", "total": 6}, {"etiqueta": "2025-03", "total": 7}],
                    "por_tecnico": [{"etiqueta": "Laura Méndez", "total": 18}],
                    "por_estado": [{"etiqueta": "finalizado", "total": 15}, {"etiqueta": "en_proceso", "total": 1}, {"etiqueta": "programado", "total": 2}],
                    "por_empresa": []}
}})";

// The company list is a top-level array, not an object. The third entry has empty sedes, no
// total_equipos or total_certificados, and a null ultima_atencion, so one row carries missing
// values.
const char* const kEmpresasMuestra = R"([
  {"id": 7, "nombre": "Laboratorios Andinos S.A.S.", "nit": "900123456-7", "sedes": [{"nombre": "Planta Norte", "ciudad": "Medellín"}, {"nombre": "Bodega", "ciudad": "Itagüí"}],
   "total_servicios": 31, "total_equipos": 58, "total_certificados": 40, "ultima_atencion": "2025-03-14"},
  {"id": 9, "nombre": "Agroindustrial del Valle", "nit": "800555111-2", "sedes": [{"nombre": "Sede Cali", "ciudad": "Cali"}],
   "total_servicios": 18, "total_equipos": 22, "total_certificados": 15, "ultima_atencion": "2025-02-27"},
  {"id": 12, "nombre": "Clínica San Rafael", "nit": "890900100-1", "sedes": [], "total_servicios": 6, "ultima_atencion": null}
])";

// One company's history. It is served on the same /historial_empresa.php route as the list, but
// each scene registers only one of the two. The informes, laboratorio, calibraciones and entregas
// arrays are empty even though resumen gives nonzero counts for them.
const char* const kHistorialMuestra = R"({
  "empresa": {"nombre": "Laboratorios Andinos S.A.S.", "nit": "900123456-7"},
  "resumen": {"servicios": 31, "servicios_finalizados": 28, "informes": 29, "certificados": 40, "equipos_intervenidos": 58,
              "equipos_en_laboratorio": 4, "calibraciones_acreditadas": 3, "entregas": 12, "primera_atencion": "2021-06-02", "ultima_atencion": "2025-03-14"},
  "sedes": [{"nombre": "Planta Norte", "direccion": "Cra 50 # 10-20", "ciudad": "Medellín", "departamento": "Antioquia", "telefono": "604 444 1020"}],
  "contactos": [{"nombre": "Carolina Vélez", "cargo": "Jefe de calidad", "telefono": "300 555 0101", "correo": "cvelez@andinos.co"}],
  "servicios": [{"consecutivo": "SRV-2025-0142", "fecha": "2025-02-12", "tipo_servicio": "Mantenimiento preventivo", "tecnico_nombre": "Laura Méndez", "estado": "finalizado"}],
  "informes": [],
  "certificados": [{"consecutivo": "CER-2025-0009", "numero_certificado": "CC-0077", "plantilla": "masa_balanza", "serial": "BAL-2025-0042", "fecha_emision": "2025-03-12", "estado": "emitido"}],
  "equipos": [{"nombre": "Balanza analítica", "marca": "Pesatec", "modelo": "PX-220", "serial": "BAL-2025-0042", "estado": "Activo"}],
  "laboratorio": [],
  "calibraciones": [],
  "entregas": []
})";

// A frame with the stand-in, a signed-in user of `rol` and a page below the screen.
struct EscenaConsultas {
    // Holds the scripted answers for each scene. It is declared before marco, so it is built
    // before the frame and destroyed after it.
    pruebas::EntornoApi entorno;
    // Kept behind a pointer so it can be created in the constructor body after diagnostics are
    // silenced, and released explicitly in the destructor before diagnostics are restored.
    std::unique_ptr<pruebas::MarcoPrueba> marco;

    // Diagnostic output is silenced first so messages from the frame's startup are discarded. The
    // frame is then built with an empty widget factory and the requested window size, and a user
    // of rol is signed in with fixed id u-1.
    EscenaConsultas(UserRole rol, QSize tamano) {
        diagnostico::establecerSalida([](const QString&) {});
        marco = std::make_unique<pruebas::MarcoPrueba>(std::function<QWidget*()>{}, tamano);
        marco->iniciarSesion(pruebas::usuarioDePrueba(rol, QStringLiteral("u-1"), QStringLiteral("Marcela Ñustes")));
    }
    // The frame is destroyed while output is still silenced, and only afterwards is the diagnostic
    // sink restored; reversing the two would let teardown messages through.
    ~EscenaConsultas() {
        marco.reset();
        diagnostico::restablecer();
    }
    // Returns the single ConsultasProvider found under the frame's root. The screens query through
    // it, and the readiness predicates read its cargando flag, so both see the same state.
    ConsultasProvider& consultas() { return marco->raiz().buscar<ConsultasProvider>(); }
    // Registers a 200 answer for GET on ruta. datos must be valid JSON, because Json::parse runs
    // on it before it is wrapped in the ok envelope.
    void responder(const std::string& ruta, const char* datos) {
        entorno.api.responder("GET", ruta, pruebas::RespuestaGuion::json(200, respuestaOkConsulta(Json::parse(datos))));
    }
    // Pushes the screen, then waits up to 10 s for listo; the wait's result is discarded, so a
    // timeout still produces a capture. Events are pumped, 150 ms pass and events are pumped again
    // so late layout and repaints land before the window is grabbed.
    QImage mostrar(QWidget* pantalla, const std::function<bool()>& listo) {
        marco->navegador().apilar(pantalla);
        (void)QTest::qWaitFor(listo, 10000);
        pruebas::procesarEventos(8);
        QTest::qWait(150);
        pruebas::procesarEventos(4);
        return marco->ventana().grab().toImage();
    }
};

// In the offline case, one synchronous fetch of the life sheet succeeds first. The route is then
// switched to a closed connection, so the screen's own request fails after a good copy was already
// obtained.
QImage hojaVida(bool sinConexion) {
    EscenaConsultas e(UserRole::directorServicios, {1280, 2200});
    e.responder("/hoja_vida_equipo.php", kHojaVidaMuestra);
    if (sinConexion) {
        pruebas::runSync(e.consultas().hojaVida(QStringLiteral("BAL-2025-0042")));
        e.entorno.api.responder("GET", "/hoja_vida_equipo.php", pruebas::RespuestaGuion::cerrada());
    }
    // Built only after the route is switched, so in the offline case the screen's request meets
    // the closed connection.
    auto* pantalla = new HojaVidaScreen(e.consultas(), QStringLiteral("BAL-2025-0042"));
    // Ready means the screen holds a result and the provider is no longer loading; either one
    // alone could grab a half-drawn page.
    return e.mostrar(pantalla, [&] { return pantalla->resultado().has_value() && !e.consultas().cargando(); });
}

// No serial is passed and no route is registered. The predicate is true at once, so the capture
// shows the screen as first built, at 900×600 for a technician.
QImage hojaVidaVacia() {
    EscenaConsultas e(UserRole::tecnico, {900, 600});
    auto* pantalla = new HojaVidaScreen(e.consultas());
    return e.mostrar(pantalla, [] { return true; });
}

// One route serves both roles; only the signed-in role, the payload and the window size differ.
// The user and company providers come from the same frame root as the consultas provider.
QImage indicadores(UserRole rol, const char* datos, QSize tamano) {
    EscenaConsultas e(rol, tamano);
    e.responder("/dashboard_indicadores.php", datos);
    auto* pantalla = new IndicadoresScreen(e.consultas(), e.marco->raiz().buscar<UserProvider>(), e.marco->raiz().buscar<EmpresaProvider>());
    return e.mostrar(pantalla, [&] { return pantalla->resultado().has_value() && !e.consultas().cargando(); });
}

// Signed in as gerencia. The map calls this at 1280×720 and at 600×900 to capture the list at two
// widths.
QImage empresas(QSize tamano) {
    EscenaConsultas e(UserRole::gerencia, tamano);
    e.responder("/historial_empresa.php", kEmpresasMuestra);
    auto* pantalla = new EmpresasHistorialScreen(e.consultas());
    return e.mostrar(pantalla, [&] { return pantalla->resultado().has_value() && !e.consultas().cargando(); });
}

// Opens company "7" with its name, which matches the id and name of the first entry in the list
// sample.
QImage historialEmpresa() {
    EscenaConsultas e(UserRole::gerencia, {1280, 2000});
    e.responder("/historial_empresa.php", kHistorialMuestra);
    auto* pantalla = new EmpresaHistorialScreen(e.consultas(), QStringLiteral("7"), QStringLiteral("Laboratorios Andinos S.A.S."));
    return e.mostrar(pantalla, [&] { return pantalla->resultado().has_value() && !e.consultas().cargando(); });
}

}  // namespace

// Maps each capture name to a callable. Nothing runs until an entry is invoked; each call then
// builds a fresh scene, grabs the image and tears the scene down when it returns.
std::map<QString, std::function<QImage()>> piezasConsultas() {
    return {
        {QStringLiteral("consultas_hoja_vida"), [] { return hojaVida(false); }},
        {QStringLiteral("consultas_hoja_vida_sin_conexion"), [] { return hojaVida(true); }},
        {QStringLiteral("consultas_hoja_vida_vacia"), hojaVidaVacia},
        {QStringLiteral("consultas_indicadores_gerencia"), [] { return indicadores(UserRole::gerencia, kIndicadoresMuestra, {1280, 2700}); }},
        {QStringLiteral("consultas_indicadores_tecnico"), [] { return indicadores(UserRole::tecnico, kIndicadoresTecnico, {700, 2000}); }},
        {QStringLiteral("consultas_empresas"), [] { return empresas({1280, 720}); }},
        {QStringLiteral("consultas_empresas_600"), [] { return empresas({600, 900}); }},
        {QStringLiteral("consultas_empresa_historial"), historialEmpresa},
    };
}
