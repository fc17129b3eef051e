// The generic and the module-document push handlers against the API stand-in, reached through
// the dispatcher, and one of each through the push engine, with a photo picked from the user's
// own pictures.

#include "base_envio.h"
#include "fotos_prueba.h"
#include "plataforma_falsa.h"

#include "database/tablas/evidencias_fotograficas.h"
#include "repositories/cola_offline.h"
#include "repositories/modulo_documento_repository.h"
#include "repositories/notificacion_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/api_exception.h"
#include "sync/despacho.h"
#include "sync/sync_manager.h"
#include "utils/adjunto.h"
#include "utils/imagenes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Builds a queue item by hand; its id is "q-" plus the record id, so "ev-1" gives "q-ev-1". The
// payload is stored as JSON text, the same form the dispatcher reads.
SyncPendiente pendiente(const QString& endpoint, const QString& operacion, const QString& registroId, const Json& payload) {
    SyncPendiente p;
    p.id = QStringLiteral("q-") + registroId;
    p.entidad = QStringLiteral("Entidad");
    p.registroId = registroId;
    p.operacion = operacion;
    p.endpoint = endpoint;
    p.payload = json::texto(payload);
    return p;
}

QByteArray jpegConRuido(int ancho, int alto) {
    QImage imagen(ancho, alto, QImage::Format_RGB32);
    QRandomGenerator azar(3);
    for (int y = 0; y < alto; ++y) {
        auto* fila = reinterpret_cast<QRgb*>(imagen.scanLine(y));
        for (int x = 0; x < ancho; ++x) fila[x] = azar.generate() | 0xFF000000u;
    }
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    imagen.save(&b, "jpeg", 90);
    return bytes;
}

class DespachoDocumentos : public BaseEnvio {
protected:
    // Inserts a local photo row with fixed equipment, intervention and date. The tests expect
    // these exact values back as form fields, e.g. the date as "2025-03-05 09:07:03".
    void agregarFoto(const QString& id, const QByteArray& foto) {
        EvidenciasFotografica f;
        f.id = id;
        f.equipoIntervenidoId = QStringLiteral("eq-1");
        f.intervencionId = QStringLiteral("int-1");
        f.foto = foto;
        f.fecha = FechaHora::local(2025, 3, 5, 9, 7, 3);
        db.insertar(db.evidenciasFotograficas(), f);
    }

    // Both helpers run the same despacho::procesar; the dispatcher picks the handler from the
    // endpoint, and the two names only mark which handler a test means to reach. errorDe turns the
    // outcome into text, "" for success.
    QString generico(const SyncPendiente& p) { return errorDe(despacho::procesar(servicios, p)); }
    QString modulo(const SyncPendiente& p) { return errorDe(despacho::procesar(servicios, p)); }

    // Built on the fixture's own db, so moduloDocs reads what the handlers store.
    std::shared_ptr<ServiciosEnvio> servicios = std::make_shared<ServiciosEnvio>(db, documentos);
    ModuloDocumentoRepository moduloDocs{db};
};

// The generic handler builds a photo's form from its local row, not from the queued payload. A
// small photo goes unchanged, a large one is shrunk, and a missing row becomes a permanent
// conflict with no request sent.
TEST_F(DespachoDocumentos, LaFotoSeArmaDesdeSuFilaLocalYSeCompactaSiEsGrande) {
    responder("POST", "/evidencias_fotograficas.php", {{"status", "ok"}});
    const QByteArray pequena = QByteArray(300 * 1024, 'a');
    const QByteArray grande = jpegConRuido(2000, 1500);
    ASSERT_GT(grande.size(), kTamanoSinCompactar);
    agregarFoto("ev-1", pequena);
    agregarFoto("ev-2", grande);
    // The payload holds a path and an extra key, yet the first form has exactly five fields, all
    // taken from the row.
    const Json basura{{"foto", "/etc/passwd"}, {"extra", 1}};

    EXPECT_EQ(generico(pendiente("evidencias_fotograficas.php", "CREAR", "ev-1", basura)), "");
    EXPECT_EQ(generico(pendiente("evidencias_fotograficas.php", "CREAR", "ev-2", basura)), "");
    const auto peticiones = api.peticionesA("/evidencias_fotograficas.php");
    ASSERT_EQ(peticiones.size(), 2u);
    const CamposFormulario primera = camposFormulario(peticiones[0].cuerpo);
    // Field order is id, equipoIntervenidoId, intervencionId, foto as base64, fecha.
    ASSERT_EQ(primera.size(), 5u);
    EXPECT_EQ(primera[0], (std::pair<std::string, std::string>{"id", "ev-1"}));
    EXPECT_EQ(primera[1], (std::pair<std::string, std::string>{"equipoIntervenidoId", "eq-1"}));
    EXPECT_EQ(primera[2], (std::pair<std::string, std::string>{"intervencionId", "int-1"}));
    EXPECT_EQ(primera[3].first, "foto");
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(primera[3].second)), pequena);
    EXPECT_EQ(primera[4], (std::pair<std::string, std::string>{"fecha", "2025-03-05 09:07:03"}));
    EXPECT_EQ(peticiones[0].cabecera("x-korvan-token"), token("evidencias"));

    const QByteArray enviada = QByteArray::fromBase64(QByteArray::fromStdString(camposFormulario(peticiones[1].cuerpo)[3].second));
    EXPECT_LT(enviada.size(), grande.size());
    // 2000x1500 becomes 1600x1200; with 3000x2000 giving 1600x1067 in the last test, the sizes fit
    // the longer side scaled to 1600 with the ratio kept.
    EXPECT_EQ(QImage::fromData(enviada).size(), QSize(1600, 1200));

    EXPECT_EQ(generico(pendiente("evidencias_fotograficas.php", "CREAR", "ev-9", basura)),
              "Exception: CONFLICTO_PERMANENTE: FOTO_NO_ENCONTRADA: la fotografía ev-9 no está en la base local del "
              "dispositivo. El pendiente se conserva para revisión; no se borró.");
    // Still two requests, so the missing ev-9 reached no server call.
    EXPECT_EQ(api.peticionesA("/evidencias_fotograficas.php").size(), 2u);
}

// For each of the six generic families, ACTUALIZAR is sent as PUT with the payload as form fields,
// and ELIMINAR as DELETE with the id as query parameter and as the only body field.
TEST_F(DespachoDocumentos, ActualizarYEliminarSeEnvianDesdeLaColaConElTokenDeCadaFamilia) {
    const Json payload{{"id", "r1"}, {"estado", "listo"}, {"nota", nullptr}};
    // Pairs each endpoint with the token family whose token its requests must carry.
    const std::pair<const char*, const char*> familias[] = {
        {"evidencias_fotograficas.php", "evidencias"}, {"seguimientos_servicio.php", "seguimientos"},
        {"equipos.php", "equipos"},                     {"notificaciones.php", "notificaciones"},
        {"informes_generales.php", "informes_generales"}, {"herramientas_utilizadas.php", "herramientas_utilizadas"}};
    for (const auto& [endpoint, familia] : familias) {
        const std::string ruta = std::string("/") + endpoint;
        responder("PUT", ruta, {{"status", "ok"}});
        responder("DELETE", ruta, {{"status", "ok"}});
        EXPECT_EQ(generico(pendiente(endpoint, "ACTUALIZAR", "r1", payload)), "") << endpoint;
        EXPECT_EQ(generico(pendiente(endpoint, "ELIMINAR", "r1", payload)), "") << endpoint;
        const auto peticiones = api.peticionesA(ruta);
        ASSERT_EQ(peticiones.size(), 2u) << endpoint;
        EXPECT_EQ(peticiones[0].metodo, "PUT");
        EXPECT_EQ(camposFormulario(peticiones[0].cuerpo),
                  (CamposFormulario{{"id", "r1"}, {"estado", "listo"}, {"nota", ""}}));
        EXPECT_EQ(peticiones[1].metodo, "DELETE");
        EXPECT_EQ(peticiones[1].parametro("id"), "r1");
        EXPECT_EQ(camposFormulario(peticiones[1].cuerpo), (CamposFormulario{{"id", "r1"}}));
        for (const auto& p : peticiones) EXPECT_EQ(p.cabecera("x-korvan-token"), token(familia)) << endpoint;
    }
}

// How the generic handler maps server answers: 404 on ELIMINAR counts as done, 422 on ELIMINAR and
// 400 on CREAR become permanent conflicts carrying the server's message, 404 on ACTUALIZAR and 500
// on CREAR raise ApiException, and SINCRONIZAR is refused as unsupported, naming operation and
// endpoint.
TEST_F(DespachoDocumentos, RespuestasDeErrorDelManejadorGenerico) {
    struct Caso {
        const char* operacion;
        int estado;
        const char* esperado;  // "" done; otherwise the text form of the failure
    };
    const std::vector<Caso> casos = {
        {"ELIMINAR", 404, ""},
        {"ELIMINAR", 422, "Exception: CONFLICTO_PERMANENTE: Equipo con servicios"},
        {"CREAR", 400, "Exception: CONFLICTO_PERMANENTE: Equipo con servicios"},
        {"ACTUALIZAR", 404, "ApiException"},
        {"CREAR", 500, "ApiException"},
        {"SINCRONIZAR", 200, "Unsupported operation: CONFLICTO_PERMANENTE: operación SINCRONIZAR no soportada en equipos.php"},
    };
    for (const Caso& c : casos) {
        const Json cuerpo{{"status", "error"}, {"message", "Equipo con servicios"}};
        // The same error body is registered for all three methods, so each case meets it whatever
        // method its operation maps to.
        for (const char* metodo : {"POST", "PUT", "DELETE"}) responder(metodo, "/equipos.php", cuerpo, c.estado);
        const SyncPendiente p = pendiente("equipos.php", c.operacion, "eq-7", Json{{"id", "eq-7"}});
        // The "ApiException" sentinel marks cases where the exception must escape; these call
        // runSync on the dispatch directly.
        if (QString::fromUtf8(c.esperado) == "ApiException") {
            EXPECT_THROW(runSync(despacho::procesar(servicios, p)), ApiException) << c.operacion << c.estado;
        } else {
            EXPECT_EQ(generico(p), QString::fromUtf8(c.esperado)) << c.operacion << c.estado;
        }
    }
}

// Module handler with a server id that differs: the reply id " LOG-0042 " is stored trimmed as
// "LOG-0042", the local "log-local" is removed, and the unrelated "log-otro" stays.
TEST_F(DespachoDocumentos, LiberarConIdNuevoGuardaLaCopiaDelServidorYBorraLaLocal) {
    moduloDocs.guardar("logistica", "log-local", Json{{"id", "log-local"}, {"estado", "pendiente_recepcion"}}, true);
    moduloDocs.guardar("logistica", "log-otro", Json{{"id", "log-otro"}}, true);
    // The padded id checks that surrounding spaces are trimmed before the server copy is keyed.
    responder("POST", "/logistica.php", {{"status", "ok"}, {"data", {{"id", " LOG-0042 "}, {"estado", "pendiente_recepcion"}}}});
    const Json payload{{"accion", "liberar"}, {"op_id", "op-1"}, {"datos", {{"equipo", "e1"}}}};
    EXPECT_EQ(modulo(pendiente("logistica.php", "CREAR", "log-local", payload)), "");
    EXPECT_FALSE(moduloDocs.obtener("logistica", "log-local"));
    ASSERT_TRUE(moduloDocs.obtener("logistica", "LOG-0042"));
    EXPECT_EQ((*moduloDocs.obtener("logistica", "LOG-0042"))["estado"], "pendiente_recepcion");
    EXPECT_TRUE(moduloDocs.obtener("logistica", "log-otro"));
    const auto enviada = api.peticionesA("/logistica.php").at(0);
    // Module requests carry the session header kSesion; the payload's accion is the first form
    // field.
    EXPECT_EQ(enviada.cabecera("x-korvan-session"), kSesion.toStdString());
    EXPECT_EQ(camposFormulario(enviada.cuerpo).at(0), (std::pair<std::string, std::string>{"accion", "liberar"}));

    // Another action under the same id keeps the local document.
    moduloDocs.guardar("calibracion", "cal-1", Json{{"id", "cal-1"}, {"etapa", "local"}}, true);
    responder("POST", "/calibraciones_acreditadas.php", {{"status", "ok"}, {"data", {{"id", "cal-1"}, {"etapa", "servidor"}}}});
    // Same id: the server copy replaces the local fields, so etapa goes from "local" to
    // "servidor". The module name "calibracion" differs from the endpoint's name.
    EXPECT_EQ(modulo(pendiente("calibraciones_acreditadas.php", "ACTUALIZAR", "cal-1", Json{{"accion", "editar"}})), "");
    EXPECT_EQ((*moduloDocs.obtener("calibracion", "cal-1"))["etapa"], "servidor");
}

// A 409 keeps the local document. A server copy under the same id is not stored again, one under
// another id is stored beside it, and a reply without code is labelled "conflicto".
TEST_F(DespachoDocumentos, ConflictoDeModuloConservaElLocalYGuardaLaCopiaAjena) {
    moduloDocs.guardar("certificado", "cert-1", Json{{"id", "cert-1"}, {"version", "local"}}, true);
    // Builds a 409 body with code, message and the server's version of the record.
    const auto conflicto = [](const Json& datos) {
        return Json{{"status", "error"}, {"code", "certificado_duplicado"}, {"message", "Ya existe."}, {"data", datos}};
    };
    const SyncPendiente p = pendiente("certificados_emitidos.php", "CREAR", "cert-1", Json{{"accion", "emitir"}});
    const QString esperado = QStringLiteral(
        "Unsupported operation: CONFLICTO_PERMANENTE: certificado_duplicado: Ya existe. El registro local se conservó; "
        "revise y concilie con la versión del servidor.");

    responder("POST", "/certificados_emitidos.php", conflicto({{"id", "cert-1"}, {"version", "servidor"}}), 409);
    EXPECT_EQ(modulo(p), esperado);
    EXPECT_EQ((*moduloDocs.obtener("certificado", "cert-1"))["version"], "local");
    // The reply carried the same id, so "certificado" still holds one document.
    EXPECT_EQ(moduloDocs.listar("certificado").size(), 1u);

    responder("POST", "/certificados_emitidos.php", conflicto({{"id", 77}, {"version", "servidor"}}), 409);
    EXPECT_EQ(modulo(p), esperado);
    EXPECT_EQ((*moduloDocs.obtener("certificado", "cert-1"))["version"], "local");
    // The numeric id 77 is stored under the text key "77", next to the kept cert-1.
    ASSERT_TRUE(moduloDocs.obtener("certificado", "77"));
    EXPECT_EQ((*moduloDocs.obtener("certificado", "77"))["version"], "servidor");

    responder("POST", "/certificados_emitidos.php", {{"status", "error"}, {"message", "Choque."}}, 409);
    EXPECT_EQ(modulo(p), "Unsupported operation: CONFLICTO_PERMANENTE: conflicto: Choque. El registro local se conservó; "
                         "revise y concilie con la versión del servidor.");
}

// Module handler answers: 422 and 404 become permanent conflicts with the server message; 413,
// 401, 429 and 503 raise ApiException; a 200 whose data is not an object, or whose id is blank, is
// refused and the item kept.
TEST_F(DespachoDocumentos, RespuestasDelManejadorDeModulos) {
    const SyncPendiente p = pendiente("laboratorio_intervenciones.php", "CREAR", "lab-1", Json{{"accion", "crear"}});
    struct Caso {
        int estado;
        Json respuesta;
        const char* esperado;  // "ApiException": raised unchanged
    };
    const std::vector<Caso> casos = {
        {422, {{"status", "error"}, {"message", "Datos incompletos."}}, "Unsupported operation: CONFLICTO_PERMANENTE: Datos incompletos."},
        {404, {{"status", "error"}, {"message", "No existe."}}, "Unsupported operation: CONFLICTO_PERMANENTE: No existe."},
        {413, {{"status", "error"}, {"message", "Muy grande."}}, "ApiException"},
        {401, {{"status", "error"}, {"message", "Sin sesión."}}, "ApiException"},
        {429, {{"status", "error"}, {"message", "Espere."}}, "ApiException"},
        {503, {{"status", "error"}, {"message", "Caído."}}, "ApiException"},
        {200, {{"status", "ok"}, {"data", {1, 2}}}, "Exception: La API no devolvió los datos del registro lab-1. El pendiente se conserva."},
        {200, {{"status", "ok"}, {"data", {{"id", "  "}}}}, "Exception: La API no confirmó un ID válido para el registro lab-1. El pendiente se conserva."},
    };
    for (const Caso& c : casos) {
        responder("POST", "/laboratorio_intervenciones.php", c.respuesta, c.estado);
        if (QString::fromUtf8(c.esperado) == "ApiException") {
            EXPECT_THROW(runSync(despacho::procesar(servicios, p)), ApiException) << c.estado;
        } else {
            EXPECT_EQ(modulo(p), QString::fromUtf8(c.esperado)) << c.estado;
        }
    }
    // No case, not even the 200 answers, stored a "laboratorio" document.
    EXPECT_TRUE(moduloDocs.listar("laboratorio").empty());
}

}  // namespace

namespace {

// The dispatcher's endpoint table: each listed name is handled, while "Equipos.php" with a capital
// and "logistica" without ".php" are unknown, so matching is exact.
TEST(DespachoManejo, ElGenericoYElDeModulosAtiendenSusEndpointsYLosModulosPorConstruirEsperan) {
    using despacho::Manejo;
    const std::pair<const char*, Manejo> casos[] = {
        {"evidencias_fotograficas.php", Manejo::Manejado},   {"seguimientos_servicio.php", Manejo::Manejado},
        {"equipos.php", Manejo::Manejado},                   {"notificaciones.php", Manejo::Manejado},
        {"informes_generales.php", Manejo::Manejado},        {"herramientas_utilizadas.php", Manejo::Manejado},
        {"logistica.php", Manejo::Manejado},                 {"calibraciones_acreditadas.php", Manejo::Manejado},
        {"certificados_emitidos.php", Manejo::Manejado},     {"laboratorio_intervenciones.php", Manejo::Manejado},
        {"servicios_tecnicos.php", Manejo::Manejado},        {"solicitudes_ingresos.php", Manejo::Manejado},
        {"equipo_intervenidos.php", Manejo::Manejado},       {"repuestos_utilizados.php", Manejo::Manejado},
        {"inventarios.php", Manejo::Manejado},               {"inventarios_tecnicos.php", Manejo::Manejado},
        {"movimientos_inventario.php", Manejo::Manejado},    {"ajustar_stock_inventario.php", Manejo::Manejado},
        {"asignar_repuesto_tecnico.php", Manejo::Manejado},  {"repuestos_dados_de_baja.php", Manejo::Manejado},
        {"recibir_repuesto_dado_de_baja.php", Manejo::Manejado},
        {"inventario_herramientas.php", Manejo::Manejado},   {"inventario_herramienta_asignaciones.php", Manejo::Manejado},
        {"inventario_equipos.php", Manejo::Manejado},
        {"vehiculos.php", Manejo::Manejado},                 {"Equipos.php", Manejo::Desconocido},
        {"logistica", Manejo::Desconocido},
    };
    for (const auto& [endpoint, esperado] : casos) EXPECT_EQ(despacho::manejoDe(endpoint), esperado) << endpoint;
}

// Through the push engine: a notification and a logistics document reach the server and leave
// the queue; a certificate the server refuses with 409 stays queued with its permanent conflict
// and is not sent again by the next pass.
class EnvioDocumentos : public BaseEnvio {
protected:
    // Builds the engine with a 1500 ms ordinary API limit and sets "u1" as the active user before
    // any item is queued.
    void SetUp() override {
        BaseEnvio::SetUp();
        motor = std::make_unique<SyncManager>(db, contexto, documentos, LimitesApi{.ordinario = std::chrono::milliseconds(1500)});
        runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
    }
    void TearDown() override {
        motor.reset();
        api.liberar();
        BaseEnvio::TearDown();
    }
    // Returns "<sin fila>" when no queue row exists for the record, which the tests read as "left
    // the queue"; otherwise the row's ultimo_error.
    std::optional<QString> errorDeFila(const QString& registroId) {
        const auto f = db.consultar(QStringLiteral("SELECT ultimo_error FROM sync_pendientes WHERE registro_id = ?"), {registroId});
        if (f.empty()) return QStringLiteral("<sin fila>");
        return f.front().texto(u"ultimo_error");
    }
    std::unique_ptr<SyncManager> motor;
    ModuloDocumentoRepository moduloDocs{db};
};

TEST_F(EnvioDocumentos, UnaPasadaEnviaNotificacionesYDocumentosYConservaElConflicto) {
    responder("POST", "/notificaciones.php", {{"status", "ok"}});
    responder("POST", "/logistica.php", {{"status", "ok"}, {"data", {{"id", "log-1"}, {"estado", "enviado"}}}});
    responder("POST", "/certificados_emitidos.php",
              {{"status", "error"}, {"code", "certificado_duplicado"}, {"message", "Ya existe."}}, 409);

    // ahora is advanced before each item so the three get distinct, increasing values in the order
    // notification, logistics, certificate.
    ahora += 1000000;
    // No explicit enqueue follows; the test expects saving the notification to queue it, since a
    // request for n1 is later asserted.
    NotificacionRepository(db).guardarNotificacion({.id = "n1", .titulo = "Servicio asignado", .mensaje = "Revise el servicio.",
                                                    .destinatarioRol = "tecnico", .fecha = FechaHora::local(2025, 3, 1, 7)});
    ahora += 1000000;
    ColaOffline::encolar(db, "logistica.php", "logistica", TipoOperacion::crear, Json{{"accion", "enviar"}}, "log-1");
    ahora += 1000000;
    ColaOffline::encolar(db, "certificados_emitidos.php", "certificado", TipoOperacion::crear, Json{{"accion", "emitir"}}, "cert-1");

    // One pass sends all three items; each reply then decides whether its row leaves the queue.
    runSync(motor->sincronizarPendientes());

    const auto notificaciones = api.peticionesA("/notificaciones.php");
    ASSERT_EQ(notificaciones.size(), 1u);
    EXPECT_EQ(notificaciones[0].cabecera("x-korvan-token"), token("notificaciones"));
    EXPECT_EQ(camposFormulario(notificaciones[0].cuerpo).at(0), (std::pair<std::string, std::string>{"id", "n1"}));
    EXPECT_EQ(errorDeFila("n1"), QStringLiteral("<sin fila>"));
    EXPECT_EQ(errorDeFila("log-1"), QStringLiteral("<sin fila>"));
    // The server's estado from the reply is stored as the local logistics document.
    EXPECT_EQ((*moduloDocs.obtener("logistica", "log-1"))["estado"], "enviado");
    const std::optional<QString> conflicto = errorDeFila("cert-1");
    ASSERT_TRUE(conflicto);
    // The 409 leaves the certificate row queued with its permanent conflict text.
    EXPECT_TRUE(conflicto->contains(QStringLiteral("CONFLICTO_PERMANENTE: certificado_duplicado: Ya existe."))) << conflicto->toStdString();

    // A second pass, called with true, sends no new certificate request and leaves the stored
    // error unchanged.
    runSync(motor->sincronizarPendientes(true));
    EXPECT_EQ(api.peticionesA("/certificados_emitidos.php").size(), 1u);
    EXPECT_EQ(errorDeFila("cert-1"), conflicto);
}

// A photo picked from outside the app's folders is read once by the picker and held in memory, so
// deleting the file later does not stop the upload.
TEST_F(EnvioDocumentos, UnaFotoElegidaFueraDeLasCarpetasDeLaAplicacionLlegaAlServidor) {
    responder("POST", "/evidencias_fotograficas.php", {{"status", "ok"}});
    CarpetaTemporal carpeta;
    ASSERT_TRUE(QDir(carpeta.ruta()).mkpath(QStringLiteral("aplicacion")));
    ASSERT_TRUE(QDir(carpeta.ruta()).mkpath(QStringLiteral("Imágenes")));
    const QStringList carpetasApp{carpeta.archivo(QStringLiteral("aplicacion"))};
    PlataformaFalsa plataforma;

    const QString ruta = carpeta.archivo(QStringLiteral("Imágenes/IMG_2041.jpg"));
    // A camera's photo in the user's pictures.
    ASSERT_TRUE(fotoConRuido(3000, 2000).save(ruta, "jpeg", 95));
    // Under SelectorAdjuntos::kTamanoMaximo, so the picker does not refuse it for size.
    ASSERT_LT(QFileInfo(ruta).size(), SelectorAdjuntos::kTamanoMaximo);
    // Its path could never be uploaded: the image reader of record paths refuses it.
    ASSERT_EQ(runSync(readLocalFile(ruta, carpetasApp)), std::nullopt);

    // The fake platform's file dialog answers the next pick with this path.
    plataforma.archivos->respuestas = {{ruta}};
    const std::optional<Adjunto> foto = runSync(SelectorAdjuntos::foto(*plataforma.archivos));
    ASSERT_TRUE(foto);
    // What was picked is held: the file may go away before the photo is sent.
    ASSERT_TRUE(QFile::remove(ruta));
    // The photo row and its queue item are written in one transaction, so the queue never points
    // at a missing row.
    db.transaccion([&] {
        EvidenciasFotografica f;
        f.id = QStringLiteral("ev-galeria");
        f.equipoIntervenidoId = QStringLiteral("eq-1");
        f.intervencionId = QStringLiteral("int-1");
        // The row takes the picked bytes, not the path.
        f.foto = foto->bytes();
        f.fecha = FechaHora::local(2025, 3, 5, 9, 7, 3);
        db.insertar(db.evidenciasFotograficas(), f);
        ColaOffline::encolar(db, "evidencias_fotograficas.php", "EvidenciaFotografica", TipoOperacion::crear,
                             Json{{"id", "ev-galeria"}, {"equipoIntervenidoId", "eq-1"}, {"intervencionId", "int-1"}}, "ev-galeria");
    });

    runSync(motor->sincronizarPendientes());

    const auto peticiones = api.peticionesA("/evidencias_fotograficas.php");
    ASSERT_EQ(peticiones.size(), 1u);
    const CamposFormulario campos = camposFormulario(peticiones[0].cuerpo);
    ASSERT_EQ(campos.size(), 5u);
    ASSERT_EQ(campos[3].first, "foto");
    const QImage enviada = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(campos[3].second)));
    // 3000x2000 scaled to width 1600 gives height 2000*1600/3000 = 1066.67, rounded to 1067.
    ASSERT_EQ(enviada.size(), QSize(1600, 1067));
    // The red quarter stays top left.
    EXPECT_GT(enviada.pixelColor(400, 250).red(), 150);
    // The blue sample sits in the bottom right quarter, so together with the red one it shows the
    // image reached the server neither rotated nor flipped.
    EXPECT_GT(enviada.pixelColor(1200, 800).blue(), 150);
    // Sent successfully, the item has left the queue.
    EXPECT_EQ(errorDeFila("ev-galeria"), QStringLiteral("<sin fila>"));
}

}  // namespace
