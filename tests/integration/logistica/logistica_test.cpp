// Logistics processes: the release with its refusals and its one open process per origin, the
// three steps (their checks, the observation log, the attachment records), and the state holder
// against the API stand-in through the push engine and the module-document handler.

#include "../sync/base_envio.h"
#include "../sync/base_titular.h"
#include "claves_json.h"
#include "mensajes_prueba.h"

#include "providers/logistica_provider.h"
#include "services/logistica_service.h"
#include "sync/sync_manager.h"
#include "utils/errores.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

const char* const kRutaLog = "/logistica.php";

// The expected messages carry accents, so each literal is read as UTF-8 to compare equal with the
// service's refusals.
QString textoLog(const char* texto) { return QString::fromUtf8(texto); }


// Builds a valid release. It has an informe reference and no certificado, so it passes the
// reference check. The serial is padded with spaces so trimming can be seen ("SN-1"). Two releases
// are the same origin only when both origenTipo and origenId match.
DatosLiberacion liberacionDe(const QString& origenId, std::optional<QString> nota = std::nullopt,
                           const QString& origenTipo = QStringLiteral("equipo_en_servicio")) {
    // Fields left out, such as certificadoRef and solicitud, keep their defaults; the stored map
    // then holds null for them.
    return {.tipoProceso = QStringLiteral("intervenido"),
            .origenTipo = origenTipo,
            .origenId = origenId,
            .serial = QStringLiteral(" SN-1 "),
            .empresaNombre = QStringLiteral("Lácteos del Valle"),
            .equipoDescripcion = QStringLiteral("Balanza Metrolab B-20"),
            .usuarioId = QStringLiteral("u1"),
            .empresaId = QStringLiteral("emp-1"),
            .informeRef = QStringLiteral("INF-7"),
            .observaciones = std::move(nota)};
}

// A local load that marks its end.
QCoro::Task<> cargarYMarcar(LogisticaProvider* proveedor, bool* terminada) {
    // The flag is set only after the load ends. UnaCargaEsperaALaQueCorre reads it to tell whether
    // a local load is still waiting behind a running download.
    auto carga = proveedor->cargar(false);
    co_await std::move(carga);
    *terminada = true;
}

// The content is `tamano` bytes of 'a', so a test can predict the base64 the queue carries, e.g. 9
// bytes for f1.jpg.
Adjunto adjuntoPrueba(const char* nombre, int tamano = 4) { return Adjunto(QString::fromUtf8(nombre), QByteArray(tamano, 'a')); }

// Service-level tests over the fixture's database. colaLog shows what a step queued for the push
// engine, and enEstado seeds processes directly.
class Logistica : public BaseEnvio {
protected:
    // Only rows for logistica.php are counted. A refused step must leave this count unchanged,
    // which is how the tests tell refusals from accepted steps.
    std::vector<FilaEncolada> colaLog() { return colaDe("logistica.php"); }
    // A stored process in that state.
    ProcesoLogisticaModel enEstado(const char* estado, const char* id = "log-x", Json extra = Json::object()) {
        // The origin is always equipo_en_servicio / eq-9 unless `extra` overrides it.
        Json d{{"id", id}, {"estado", estado}, {"origen_tipo", "equipo_en_servicio"}, {"origen_id", "eq-9"}};
        // Keys in `extra` overwrite the base ones, e.g. {"origen_id","eq-2"} moves a seeded
        // process to another origin.
        for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
        // Written straight to the repository, so seeding queues nothing. The returned model equals
        // the stored document until a step changes it.
        documentos.guardar(kModuloLogistica, QString::fromUtf8(id), d);
        return ProcesoLogisticaModel::fromMap(d);
    }
    // A carrier shipment that passes every data check: carrier and number are non-blank after
    // trimming, and a waybill file is attached.
    DatosEnvio envioTransportadora() {
        return {.modalidad = QStringLiteral("transportadora"),
                .fecha = FechaHora::local(2026, 3, 6, 10, 30),
                .transportadora = QStringLiteral(" Servientrega "),
                .numeroGuia = QStringLiteral(" 9001 "),
                .guia = adjuntoPrueba("guia.pdf")};
    }

    // Both members work on the same database, so documents seeded here are the ones the service
    // reads and rewrites.
    ModuloDocumentoRepository documentos{db};
    LogisticaService servicio{db};
};

// After the local save the release queues exactly one CREAR row. Its 14 data fields end with
// fecha_liberacion and leave out liberado_por, which only the stored document has.
TEST_F(Logistica, LiberarGuardaYEncolaLosCamposDeLaLiberacion) {
    const ProcesoLogisticaModel p = servicio.liberar(liberacionDe(QStringLiteral("eq-1"), QStringLiteral("Frágil")));
    EXPECT_TRUE(p.id().startsWith(u"log-"));
    EXPECT_EQ(p.estado(), "pendiente_recepcion");
    EXPECT_EQ(p.serial(), "SN-1");
    const Json& d = p.mapa();
    // The stored document's keys in this exact order, including the local-only _pendiente marker.
    EXPECT_EQ(claves(d), std::vector<std::string>({"id", "tipo_proceso", "origen_tipo", "origen_id", "solicitud_id", "servicio_id",
                                                   "empresa_id", "empresa_nombre", "serial", "equipo_descripcion", "informe_ref",
                                                   "certificado_ref", "observaciones", "fecha_liberacion", "estado", "liberado_por",
                                                   "archivos", "creado_en", "actualizado_en", "_pendiente"}));
    // creado_en is expected to equal this release date, so both fields take the same instant.
    EXPECT_EQ(d["fecha_liberacion"], "2025-03-01T08:00:00.000");
    EXPECT_EQ(d["creado_en"], d["fecha_liberacion"]);
    EXPECT_EQ(d["certificado_ref"], nullptr);
    EXPECT_EQ(*documentos.obtener(kModuloLogistica, p.id()), d);
    const auto filas = colaLog();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].operacion, "CREAR");
    EXPECT_EQ(filas[0].payload["accion"], "liberar");
    const Json& datos = filas[0].payload["datos"];
    EXPECT_EQ(claves(datos).size(), 14u);
    EXPECT_EQ(claves(datos).back(), "fecha_liberacion");
    EXPECT_EQ(datos["solicitud_id"], nullptr);
    EXPECT_FALSE(datos.contains("liberado_por"));
}

// The references are checked first and the serial second. A case refused on references says
// nothing about its serial.
TEST_F(Logistica, LiberarRechazaSinReferenciasYSinSerial) {
    const QString sinRefs = textoLog("Debe relacionar el informe o el certificado antes de enviar a Logística.");
    const QString sinSerial = textoLog("El equipo no tiene serial: regístrelo antes de enviarlo a Logística.");
    struct Caso {
        std::optional<QString> informe, certificado;
        const char* serial;
        QString esperado;
    };
    // Whitespace-only references count as missing, as in the second case. Only the last two cases
    // are accepted, and an empty expected text marks acceptance.
    const Caso casos[] = {
        // Both references blank: refused before the serial is looked at.
        {std::nullopt, std::nullopt, "", sinRefs},
        {textoLog("  "), textoLog(" "), "SN", sinRefs},
        {std::nullopt, textoLog("CERT-1"), "  ", sinSerial},
        {std::nullopt, textoLog("CERT-1"), "SN", {}},
        {textoLog("INF-1"), std::nullopt, "SN", {}},
    };
    int n = 0;
    for (const Caso& c : casos) {
        // Each case gets its own origin (eq-1, eq-2, …), so the accepted ones are not merged by
        // the one-open-process rule.
        DatosLiberacion d = liberacionDe(QStringLiteral("eq-%1").arg(++n));
        d.informeRef = c.informe;
        d.certificadoRef = c.certificado;
        d.serial = textoLog(c.serial);
        EXPECT_EQ(rechazo([&] { servicio.liberar(d); }), c.esperado) << n;
    }
    // One row for each accepted case only.
    EXPECT_EQ(colaLog().size(), 2u);
}

// Releasing an origin that already has an unfinished process returns that process unchanged and
// queues nothing new.
TEST_F(Logistica, UnSoloProcesoAbiertoPorOrigen) {
    const ProcesoLogisticaModel primero = servicio.liberar(liberacionDe(QStringLiteral("eq-1")));
    // The whole map is equal, not just the id: the second release does not touch the stored copy.
    EXPECT_EQ(servicio.liberar(liberacionDe(QStringLiteral("eq-1"))).mapa(), primero.mapa());
    // The same id under the other origin kind is another origin.
    const ProcesoLogisticaModel otro =
        servicio.liberar(liberacionDe(QStringLiteral("eq-1"), std::nullopt, QStringLiteral("calibracion_equipo")));
    EXPECT_NE(otro.id(), primero.id());
    EXPECT_EQ(colaLog().size(), 2u);
    // Once finished, a new release opens a second process.
    Json terminado = primero.mapa();
    // Finishing is simulated by rewriting the stored state. No step is run, so no row is queued.
    terminado["estado"] = "finalizado";
    documentos.guardar(kModuloLogistica, primero.id(), terminado);
    const ProcesoLogisticaModel segundo = servicio.liberar(liberacionDe(QStringLiteral("eq-1")));
    EXPECT_NE(segundo.id(), primero.id());
    EXPECT_EQ(servicio.liberar(liberacionDe(QStringLiteral("eq-1"))).id(), segundo.id());
    EXPECT_EQ(colaLog().size(), 3u);
    // The three released processes are all kept. segundo, the last one released, comes first.
    EXPECT_EQ(servicio.listarLocal().size(), 3u);
    EXPECT_EQ(servicio.listarLocal().front().id(), segundo.id());
    // A server copy whose origin id is a number matches its text; a stored text that is not JSON
    // is passed over.
    documentos.guardarTexto(kModuloLogistica, QStringLiteral("roto"), "no es JSON");
    documentos.guardar(kModuloLogistica, QStringLiteral("srv-5"),
                       Json{{"id", "srv-5"}, {"origen_tipo", "equipo_en_servicio"}, {"origen_id", 5}, {"estado", "recibido"}});
    // The stored origen_id is the number 5 and the request's is the text "5". They match, so the
    // server copy is returned and nothing is queued.
    EXPECT_EQ(servicio.liberar(liberacionDe(QStringLiteral("5"))).id(), "srv-5");
    EXPECT_EQ(colaLog().size(), 3u);
}

// The stored observations build a log. The release note comes first as given, then "[recibir] "
// and "[enviar] " lines with trimmed text, joined by newlines. Blank parts are dropped, e.g. an
// empty note plus "B" and "C" gives "[recibir] B\n[enviar] C".
TEST_F(Logistica, ElRegistroDeObservaciones) {
    struct Caso {
        std::optional<QString> nota;  // of the release
        const char* recibir;
        const char* enviar;
        std::optional<QString> esperado;
    };
    const Caso casos[] = {
        {textoLog("A"), " B ", "", textoLog("A\n[recibir] B")},
        {textoLog("A"), "", "  ", textoLog("A")},
        {std::nullopt, "", "C", textoLog("[enviar] C")},
        {textoLog(""), "B", "C", textoLog("[recibir] B\n[enviar] C")},
    };
    int n = 0;
    for (const Caso& c : casos) {
        // A new origin per case keeps each case's process separate.
        const ProcesoLogisticaModel liberado = servicio.liberar(liberacionDe(QStringLiteral("eq-%1").arg(++n), c.nota));
        const ProcesoLogisticaModel recibido = servicio.recibir(liberado, textoLog(c.recibir), QStringLiteral(" Luis "));
        EXPECT_EQ(recibido.personaRecibe(), QStringLiteral("Luis"));
        DatosEnvio e = envioTransportadora();
        e.observaciones = textoLog(c.enviar);
        const ProcesoLogisticaModel enviado = servicio.enviar(recibido, e);
        EXPECT_EQ(enviado.observaciones(), c.esperado) << n;
        EXPECT_EQ(enviado.estado(), "enviado");
    }
    // The step sends its observation as given.
    EXPECT_EQ(colaLog().at(1).payload["datos"]["observaciones"], " B ");
}

// Each case breaks one rule and expects the first failing check's message. Only the last case is
// accepted, so one row is queued.
TEST_F(Logistica, LasComprobacionesDeEnviarEnOrden) {
    const ProcesoLogisticaModel conGuia =
        enEstado("recibido", "log-g", Json{{"archivos", Json::array({Json{{"categoria", "guia"}, {"nombre", "vieja.pdf"}}})}});
    const ProcesoLogisticaModel sinGuia = enEstado("recibido", "log-s");
    const ProcesoLogisticaModel pendiente = enEstado("pendiente_recepcion", "log-p");
    struct Caso {
        const char* caso;
        ProcesoLogisticaModel proceso;
        const char* modalidad;
        const char* mensajero;
        const char* transportadora;
        const char* guia;
        bool conArchivo;
        QString esperado;
    };
    const QString faltaMensajero = textoLog("Indique el nombre del mensajero.");
    const QString faltaTransportadora = textoLog("Transportadora y número de guía son obligatorios.");
    const QString faltaGuia = textoLog("Adjunte el PDF o la imagen de la guía.");
    const std::vector<Caso> casos = {
        {"mensajero en blanco", sinGuia, "mensajeria_directa", "  ", "TCC", "1", true, faltaMensajero},
        {"sin transportadora", sinGuia, "transportadora", "", " ", "1", true, faltaTransportadora},
        {"sin número", sinGuia, "transportadora", "", "TCC", "", true, faltaTransportadora},
        {"sin archivo de guía", sinGuia, "transportadora", "", "TCC", "1", false, faltaGuia},
        {"sin modalidad", sinGuia, "", "Pedro", "TCC", "1", true, textoLog("Seleccione la modalidad de envío.")},
        {"otra modalidad", sinGuia, "Transportadora", "", "TCC", "1", true, textoLog("Seleccione la modalidad de envío.")},
        // The data is checked before the state.
        {"datos antes que estado", pendiente, "transportadora", "", "TCC", "1", false, faltaGuia},
        {"estado", pendiente, "mensajeria_directa", "Pedro", "", "", false,
         textoLog("El proceso está \"Pendiente de recepción\": no se puede enviar.")},
        // A stored waybill record stands in for a new file.
        {"guía guardada", conGuia, "transportadora", "", "TCC", "1", false, {}},
    };
    for (const Caso& c : casos) {
        // The waybill file is attached only when the case asks for it. Courier shipments pass
        // without one, as the "estado" case shows.
        DatosEnvio e{.modalidad = textoLog(c.modalidad), .fecha = FechaHora::local(2026, 3, 6, 10, 30), .mensajero = textoLog(c.mensajero),
                     .transportadora = textoLog(c.transportadora), .numeroGuia = textoLog(c.guia)};
        if (c.conArchivo) e.guia = adjuntoPrueba("guia.pdf");
        EXPECT_EQ(rechazo([&] { servicio.enviar(c.proceso, e); }), c.esperado) << c.caso;
    }
    // Only the "guía guardada" send was accepted.
    EXPECT_EQ(colaLog().size(), 1u);
}

// Direct courier: the carrier and number given are dropped from both the stored document and the
// queued data. The record already in archivos stays first, then the waybill, then the evidences in
// order.
TEST_F(Logistica, EnviarYFinalizarConSusArchivos) {
    // Own courier with a waybill file: attached as "guia", no carrier fields.
    const ProcesoLogisticaModel recibido = enEstado("recibido", "log-1", Json{{"archivos", Json::array({Json{{"id", "a0"}}})}});
    // The trailing 5 is microseconds, stored as ".000005" in fecha_envio below.
    DatosEnvio e{.modalidad = QStringLiteral("mensajeria_directa"), .fecha = FechaHora::local(2026, 3, 6, 10, 30, 0, 0, 5),
                 .mensajero = QStringLiteral(" Pedro "), .transportadora = QStringLiteral("TCC"), .numeroGuia = QStringLiteral("77"),
                 .guia = adjuntoPrueba("guia.png"), .evidencias = {adjuntoPrueba("f1.jpg", 9), adjuntoPrueba("f2.jpg")}};
    const ProcesoLogisticaModel enviado = servicio.enviar(recibido, e);
    EXPECT_EQ(enviado.mensajero(), QStringLiteral("Pedro"));
    EXPECT_EQ(enviado.transportadora(), std::nullopt);
    EXPECT_FALSE(enviado.mapa().contains("numero_guia"));
    EXPECT_EQ(enviado.mapa()["fecha_envio"], "2026-03-06T10:30:00.000005");
    EXPECT_EQ(enviado.mapa()["fecha_despacho"], enviado.mapa()["fecha_envio"]);
    QStringList registros;
    // Records without a nombre are shown by id, so the pre-existing record appears as "a0:" with
    // no category.
    for (const Json& a : enviado.archivos()) registros << json::textoODefecto(a, "nombre", json::textoODefecto(a, "id")) + u':' + json::textoODefecto(a, "categoria");
    EXPECT_EQ(registros, QStringList({"a0:", "guia.png:guia", "f1.jpg:evidencia", "f2.jpg:evidencia"}));
    const Json datos = colaLog().at(0).payload["datos"];
    EXPECT_EQ(claves(datos), std::vector<std::string>({"id", "modalidad_envio", "fecha_envio", "fecha_despacho", "mensajero",
                                                       "observaciones", "guia", "evidencias"}));
    EXPECT_EQ(datos["evidencias"][0]["base64"], QByteArray(9, 'a').toBase64().toStdString());
    EXPECT_EQ(colaLog().at(0).operacion, "ACTUALIZAR");

    // An empty recibidoPorCliente is stored as "" rather than left out.
    const ProcesoLogisticaModel fin = servicio.finalizar(enviado, {.fecha = FechaHora::local(2026, 3, 7), .recibidoPorCliente = ""});
    EXPECT_EQ(fin.estado(), "finalizado");
    EXPECT_EQ(fin.mapa()["fecha_entrega"], "2026-03-07T00:00:00.000");
    EXPECT_EQ(fin.mapa()["recibido_por_cliente"], "");
    // Finishing was given no evidences, so its queued data has no evidencias key.
    EXPECT_FALSE(colaLog().at(1).payload["datos"].contains("evidencias"));
}

TEST_F(Logistica, LosRechazosDeLosPasos) {
    const ProcesoLogisticaModel enviado = enEstado("enviado", "log-e");
    // A state with a known label is shown by that label, e.g. "Enviado"; an unknown one such as
    // "devuelto" is shown as stored.
    EXPECT_EQ(rechazo([&] { servicio.recibir(enviado, {}, QStringLiteral("Luis")); }),
              textoLog("El proceso está \"Enviado\": no se puede recibir."));
    // A blank person is refused for that, whatever the state.
    EXPECT_EQ(rechazo([&] { servicio.recibir(enviado, {}, QStringLiteral("  ")); }), textoLog("Indique la persona que recibe."));
    EXPECT_EQ(rechazo([&] { servicio.finalizar(enEstado("finalizado", "log-f"), {}); }),
              textoLog("El proceso está \"Finalizado\": no se puede finalizar."));
    EXPECT_EQ(rechazo([&] { servicio.recibir(enEstado("devuelto", "log-d"), {}, QStringLiteral("Luis")); }),
              textoLog("El proceso está \"devuelto\": no se puede recibir."));
    // A second step on a copy held from before the first is tested against what is stored.
    const ProcesoLogisticaModel pendiente = enEstado("pendiente_recepcion", "log-p", Json{{"observaciones", "A"}});
    // Changes the stored state to recibido; `pendiente` still holds the old copy.
    servicio.recibir(pendiente, QStringLiteral("B"), QStringLiteral("Luis"));
    // The check uses the stored state, so a stale copy cannot receive twice.
    EXPECT_EQ(rechazo([&] { servicio.recibir(pendiente, QStringLiteral("C"), QStringLiteral("Luis")); }),
              textoLog("El proceso está \"Recibido por Logística\": no se puede recibir."));
    // The refused second step leaves the stored log as the first step wrote it.
    EXPECT_EQ((*documentos.obtener(kModuloLogistica, QStringLiteral("log-p")))["observaciones"], "A\n[recibir] B");
    EXPECT_EQ(colaLog().size(), 1u);
}

// The state holder with the push engine behind it.
class ProviderLogistica : public ConTitularYMotor<Logistica, LogisticaProvider> {
protected:
    // Builds the provider; its first load starts on its own after construction.
    void crear() { crearTitular(); }
    // "id/estado" per listed process, in the provider's order.
    QStringList lista() {
        QStringList r;
        for (const ProcesoLogisticaModel& p : proveedor->procesos()) r << p.id() + u'/' + p.estado();
        return r;
    }
};

// Right after creation the provider is empty. Its first load is local and asynchronous: the four
// seeded documents appear later, and no request reaches the server.
TEST_F(ProviderLogistica, CargaLoLocalTrasCrearseYResponde) {
    enEstado("finalizado", "a", Json{{"tipo_proceso", "intervenido"}});
    enEstado("recibido", "b", Json{{"tipo_proceso", "intervenido"}});
    enEstado("pendiente_recepcion", "c", Json{{"tipo_proceso", "calibracion_acreditada"}, {"origen_tipo", "calibracion_equipo"}});
    enEstado("enviado", "d", Json{{"tipo_proceso", "intervenido"}, {"origen_id", "eq-2"}});
    crear();
    EXPECT_TRUE(proveedor->procesos().empty());
    EXPECT_EQ(proveedor->activoPara(QStringLiteral("eq-9")), std::nullopt);
    EXPECT_TRUE(proveedor->porTipo(QStringLiteral("intervenido")).empty());
    ASSERT_TRUE(esperarCondicion([&] { return proveedor->procesos().size() == 4; }));
    // d, c, b, a is the reverse of the order the documents were seeded in.
    EXPECT_EQ(lista(), QStringList({"d/enviado", "c/pendiente_recepcion", "b/recibido", "a/finalizado"}));
    // The open laboratory process of the origin; finished and calibration processes never match.
    EXPECT_EQ(proveedor->activoPara(QStringLiteral("eq-9"))->id(), "b");
    EXPECT_EQ(proveedor->activoPara(QStringLiteral("eq-2"))->id(), "d");
    const auto ids = [](const std::vector<ProcesoLogisticaModel>& v) {
        QStringList r;
        for (const auto& p : v) r << p.id();
        return r;
    };
    EXPECT_EQ(ids(proveedor->porTipo(QStringLiteral("intervenido"))), QStringList({"d", "b", "a"}));
    // The optional second argument also filters by state.
    EXPECT_EQ(ids(proveedor->porTipo(QStringLiteral("intervenido"), QStringLiteral("recibido"))), QStringList({"b"}));
    EXPECT_TRUE(proveedor->porTipo(QStringLiteral("otro")).empty());
    EXPECT_EQ(pasadas, 0);
    EXPECT_TRUE(api.peticionesA(kRutaLog).empty());
}

// A refusal from the service reaches the provider's caller with the "Bad state: " prefix and
// changes neither the list nor the pending count.
TEST_F(ProviderLogistica, UnRechazoNoCambiaNadaNiEmpujaYUnPasoSeVeAlVolver) {
    crear();
    runSync(proveedor->cargar(false));
    DatosLiberacion sinRefs = liberacionDe(QStringLiteral("eq-1"));
    sinRefs.informeRef.reset();
    EXPECT_EQ(errorDe(proveedor->liberar(sinRefs)), textoLog("Bad state: Debe relacionar el informe o el certificado antes de enviar a Logística."));
    EXPECT_TRUE(proveedor->procesos().empty());
    EXPECT_EQ(proveedor->pendientes(), 0);
    EXPECT_EQ(pasadas, 0);

    // The send is held: the step is listed, counted and looked up as soon as the call returns.
    RespuestaGuion retenida = RespuestaGuion::json(
        200, Json{{"status", "ok"}, {"data", {{"id", "LOG-0042"}, {"estado", "pendiente_recepcion"}, {"origen_tipo", "equipo_en_servicio"},
                                               {"origen_id", "eq-1"}, {"consecutivo", "L-42"}}}}.dump());
    retenida.esperarLiberacion = true;
    api.responder("POST", kRutaLog, retenida);
    const ProcesoLogisticaModel p = runSync(proveedor->liberar(liberacionDe(QStringLiteral("eq-1"))));
    EXPECT_EQ(lista(), QStringList({p.id() + "/pendiente_recepcion"}));
    EXPECT_EQ(proveedor->pendientes(), 1);
    EXPECT_EQ(proveedor->activoPara(QStringLiteral("eq-1"))->id(), p.id());
    // A second release gives the same process.
    EXPECT_EQ(runSync(proveedor->liberar(liberacionDe(QStringLiteral("eq-1")))).id(), p.id());
    // Only one request is sent, even after two releases.
    ASSERT_TRUE(esperarCondicion([&] { return api.peticionesA(kRutaLog).size() == 1; }));
    api.liberar();
    // Answered under another id: the local process goes, the server's copy stays.
    ASSERT_TRUE(esperarCondicion([&] { return proveedor->pendientes() == 0 && lista() == QStringList{"LOG-0042/pendiente_recepcion"}; }))
        << lista().join(' ').toStdString();
    EXPECT_EQ(proveedor->procesos().front().consecutivo(), QStringLiteral("L-42"));
    EXPECT_EQ(proveedor->activoPara(QStringLiteral("eq-1"))->id(), "LOG-0042");
}

TEST_F(ProviderLogistica, LaDescargaNoPisaLoEncoladoYSinConexionQuedaLoLocal) {
    crear();
    // retenido lives until the end of the test.
    const Suspension retenido = contexto.suspension().suspender();
    const ProcesoLogisticaModel local = runSync(proveedor->liberar(liberacionDe(QStringLiteral("eq-1"))));
    // The download lists the local id as finalizado and also includes an entry with an empty id.
    responder("GET", kRutaLog,
              BaseEnvio::lista({Json{{"id", json::utf8(local.id())}, {"estado", "finalizado"}},
                                Json{{"id", "srv-1"}, {"estado", "recibido"}}, Json{{"id", ""}}}));
    runSync(proveedor->cargar());
    EXPECT_FALSE(proveedor->sinConexion());
    // The queued local copy keeps its own state, and the empty-id entry is not listed.
    EXPECT_EQ(lista(), QStringList({"srv-1/recibido", local.id() + "/pendiente_recepcion"}));

    // A closed connection sets sinConexion but keeps the two processes already listed.
    api.responder("GET", kRutaLog, RespuestaGuion::cerrada());
    runSync(proveedor->cargar());
    EXPECT_TRUE(proveedor->sinConexion());
    EXPECT_EQ(proveedor->procesos().size(), 2u);
    // The load scheduled at construction may still be waiting its turn.
    EXPECT_TRUE(esperarCondicion([&] { return !proveedor->cargando(); }));
    // A local load leaves the flag as it is.
    runSync(proveedor->cargar(false));
    EXPECT_TRUE(proveedor->sinConexion());
}

// A local load started while a download is running waits for it to end and then reads what the
// download stored.
TEST_F(ProviderLogistica, UnaCargaEsperaALaQueCorre) {
    crear();
    runSync(proveedor->cargar(false));
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok","data":[{"id":"srv-1","estado":"recibido"}]})");
    retenida.esperarLiberacion = true;
    api.responder("GET", kRutaLog, retenida);
    auto remota = proveedor->cargar(true);
    ASSERT_TRUE(esperarCondicion([&] { return api.peticionesA(kRutaLog).size() == 1; }));
    bool localTerminada = false;
    auto local = cargarYMarcar(proveedor.get(), &localTerminada);
    // About 100 ms of event processing. The local load must still be unfinished, because the
    // download's answer is held.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(localTerminada);
    EXPECT_TRUE(proveedor->cargando());
    // Releasing the answer lets the download finish, and then the waiting local load.
    api.liberar();
    runSync(std::move(local));
    EXPECT_TRUE(localTerminada);
    // The waiting load ran after the download and lists what it stored.
    EXPECT_EQ(lista(), QStringList{"srv-1/recibido"});
    runSync(std::move(remota));
    EXPECT_FALSE(proveedor->cargando());
}

}  // namespace
