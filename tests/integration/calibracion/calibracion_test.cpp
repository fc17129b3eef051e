// Requests for accredited calibration: creation with its refusals, the stage graph and its
// requirements, the queued operations and the stored document, the hand-over mark, and the state
// holder against the API stand-in through the push engine and the module-document handler.

#include "../sync/base_envio.h"
#include "../sync/base_titular.h"
#include "claves_json.h"
#include "mensajes_prueba.h"

#include "providers/calibracion_acreditada_provider.h"
#include "services/calibracion_acreditada_service.h"
#include "sync/sync_manager.h"
#include "utils/errores.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

const char* const kRutaCal = "/calibraciones_acreditadas.php";

QString textoCal(const char* texto) { return QString::fromUtf8(texto); }

// An instrument with the seven keys a caller supplies. These seven keys, plus the id the service
// adds, are exactly what the queued creation carries for each item. `equipoId` defaults to "", so
// only items given one link to a known piece of equipment.
MapaTextos instrumentoCal(const char* serial, const char* equipoId = "") {
    return MapaTextos{{QStringLiteral("equipo"), QStringLiteral("Balanza")},   {QStringLiteral("marca"), QStringLiteral("Metrolab")},
                      {QStringLiteral("modelo"), QStringLiteral("B-20")},      {QStringLiteral("serial"), textoCal(serial)},
                      {QStringLiteral("magnitud"), QStringLiteral("Masa")},     {QStringLiteral("detalle_tipo"), QString()},
                      {QStringLiteral("equipo_id"), textoCal(equipoId)}};
}

// A request with every required field filled, so a test can blank a single field and see only that
// refusal.
DatosSolicitudCalibracion solicitudCal(const QString& modalidad, std::vector<MapaTextos> equipos) {
    return {.empresaId = QStringLiteral("emp-1"),
            .empresaNombre = QStringLiteral("Lácteos del Valle"),
            .nit = QStringLiteral("900123"),
            .laboratorio = QStringLiteral("Metrología Andina"),
            .modalidad = modalidad,
            .equipos = std::move(equipos),
            .usuarioId = QStringLiteral("u1")};
}

// The fixed content lets the queued base64 of an attachment be compared against a constant.
Adjunto adjuntoCal(const char* nombre) { return Adjunto(QString::fromUtf8(nombre), QByteArray("pdf!")); }

// Fixture for the service tests. It builds on BaseEnvio, which supplies the database `db`, the
// queue reader `colaDe` and `rechazo`, which returns the message a refused call raised or "" when
// the call went through.
class Calibracion : public BaseEnvio {
protected:
    // Rows queued for this endpoint only, in the order they were queued.
    std::vector<FilaEncolada> colaCal() { return colaDe("calibraciones_acreditadas.php"); }
    // Dereferences the lookup without a check, so it is only called with ids the test has just
    // stored.
    CalibracionAcreditadaModel guardada(const QString& id) {
        return CalibracionAcreditadaModel::fromMap(*servicio.documentos().obtener(kModuloCalibracion, id));
    }
    // A stored request of the reception modality whose single item is in `etapa` with `datos`.
    CalibracionAcreditadaModel enEtapa(const char* etapa, Json datos = Json::object(), Json archivos = Json::array(),
                                       const char* modalidad = "recepcion_luxandrivo") {
        // The second item is already "finalizado", so the request's overall state turns on the
        // first item alone. The fixed id "cal-1" means each call overwrites the previous stored
        // copy.
        Json d{{"id", "cal-1"},
               {"modalidad", modalidad},
               {"laboratorio", "Metrología Andina"},
               {"consecutivo", "CAL-7"},
               {"estado", "en_proceso"},
               {"equipos",
                {{{"id", "cal-1-1"}, {"consecutivo", "CAL-7.1"}, {"serial", "SN-1"}, {"etapa", etapa}, {"datos", datos}, {"archivos", archivos}},
                 {{"id", "cal-1-2"}, {"consecutivo", "CAL-7.2"}, {"serial", "SN-2"}, {"etapa", "finalizado"}}}}};
        servicio.documentos().guardar(kModuloCalibracion, QStringLiteral("cal-1"), d);
        return CalibracionAcreditadaModel::fromMap(d);
    }
    // Always moves the first item, the one `enEtapa` places in the stage under test.
    CalibracionAcreditadaModel mover(const CalibracionAcreditadaModel& s, const char* etapa, Json campos = Json::object(),
                                     AdjuntosPorCategoria archivos = {}) {
        return servicio.actualizarEquipo(s, s.equipos().front(),
                                         {.etapa = textoCal(etapa), .campos = std::move(campos), .archivos = std::move(archivos)});
    }

    // Built on the fixture's database, so documents and queue rows land where `guardada` and
    // `colaCal` read them.
    CalibracionAcreditadaService servicio{db};
};

// Every case must be refused with the expected message, and none may leave a stored document or a
// queued row behind.
TEST_F(Calibracion, CrearRechazaEnOrdenYNoGuardaNada) {
    const QString directa = modalidad_calibracion::entregaDirecta;
    struct Caso {
        DatosSolicitudCalibracion datos;
        const char* esperado;
    };
    // Default-constructed, so every field is empty, including the modality.
    DatosSolicitudCalibracion todoFalta;
    DatosSolicitudCalibracion sinEmpresa = solicitudCal(directa, {});
    sinEmpresa.empresaId.clear();
    // Unlike the "   " serial below, this item has no serial key at all. Both count as missing,
    // and the message numbers the item from 1.
    MapaTextos sinClaveSerial;
    sinClaveSerial.poner(QStringLiteral("equipo"), QStringLiteral("Termómetro"));
    const Caso casos[] = {
        // The modality is tested first, even when everything else is missing too.
        {todoFalta, "Seleccione la modalidad de recepción."},
        {solicitudCal(QStringLiteral("otra"), {instrumentoCal("SN")}), "Seleccione la modalidad de recepción."},
        {sinEmpresa, "Seleccione la empresa."},
        {solicitudCal(directa, {}), "Agregue al menos un equipo."},
        {solicitudCal(directa, {instrumentoCal("SN-1"), instrumentoCal("   ")}), "Equipo 2: el serial es obligatorio."},
        {solicitudCal(directa, {sinClaveSerial}), "Equipo 1: el serial es obligatorio."},
    };
    for (const Caso& c : casos) EXPECT_EQ(rechazo([&] { servicio.crear(c.datos); }), textoCal(c.esperado));
    // Checked after all six refusals: a refused creation stores nothing and queues nothing.
    EXPECT_TRUE(servicio.listarLocal().empty());
    EXPECT_TRUE(colaCal().empty());
}

TEST_F(Calibracion, CrearGuardaElDocumentoYEncolaSinLosCamposLocales) {
    DatosSolicitudCalibracion d = solicitudCal(modalidad_calibracion::recepcionLuxandrivo,
                                               {instrumentoCal("SN-1", "eq-9"), instrumentoCal("SN-2")});
    d.ubicacionId = QStringLiteral("ub-1");
    d.sede = QStringLiteral("Planta Cali");
    const CalibracionAcreditadaModel s = servicio.crear(d);
    // New ids carry the "cal-" prefix; the server's copy later keeps the same id.
    EXPECT_TRUE(s.id().startsWith(u"cal-"));
    const Json& doc = s.mapa();
    // The stored document, in key order. It ends with the local "_pendiente" flag, which the
    // queued payload never carries.
    EXPECT_EQ(claves(doc), std::vector<std::string>({"id", "modalidad", "empresa_id", "empresa_nombre", "nit", "ubicacion_id", "sede",
                                                     "contacto_id", "laboratorio", "laboratorio_info", "observaciones", "equipos",
                                                     "consecutivo", "estado", "solicitado_por_id", "creado_en", "actualizado_en",
                                                     "_pendiente"}));
    EXPECT_EQ(doc["estado"], "solicitada");
    // The consecutive stays empty until the server assigns one. Meanwhile items show
    // "(pendiente).1", "(pendiente).2".
    EXPECT_EQ(doc["consecutivo"], "");
    EXPECT_EQ(doc["creado_en"], "2025-03-01T08:00:00.000");
    // No contact was given, so the key is present but null rather than omitted.
    EXPECT_EQ(doc["contacto_id"], nullptr);
    ASSERT_EQ(s.equipos().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const Json& e = doc["equipos"][i];
        // Item ids append a 1-based index to the request id, e.g. "cal-ab" gives "cal-ab-1" and
        // "cal-ab-2".
        EXPECT_EQ(e["id"], json::utf8(s.id() + QStringLiteral("-%1").arg(i + 1)));
        EXPECT_EQ(e["item"], i + 1);
        EXPECT_EQ(e["consecutivo"], "(pendiente)." + std::to_string(i + 1));
        EXPECT_EQ(e["etapa"], "solicitado");
        EXPECT_EQ(e["datos"], Json::object());
        EXPECT_EQ(e["archivos"], Json::array());
    }
    // The link is passed through as given; the second item keeps "".
    EXPECT_EQ(doc["equipos"][0]["equipo_id"], "eq-9");
    // The stored copy equals the returned model exactly.
    EXPECT_EQ(guardada(s.id()).mapa(), doc);

    // One creation queues exactly one CREAR row.
    const auto filas = colaCal();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].operacion, "CREAR");
    EXPECT_EQ(filas[0].payload["accion"], "crear");
    const Json& datos = filas[0].payload["datos"];
    // Only the request fields travel. The consecutive, state, requester, timestamps and
    // "_pendiente" stay local.
    EXPECT_EQ(claves(datos), std::vector<std::string>({"id", "modalidad", "empresa_id", "empresa_nombre", "nit", "ubicacion_id", "sede",
                                                       "contacto_id", "laboratorio", "laboratorio_info", "observaciones", "equipos"}));
    // The items carry the caller's seven keys and their id, nothing of the local stages.
    EXPECT_EQ(claves(datos["equipos"][1]), std::vector<std::string>({"equipo", "marca", "modelo", "serial", "magnitud", "detalle_tipo",
                                                                     "equipo_id", "id"}));
}

// `siguientes` gives the stages reachable from a stage under a modality. A terminal stage or an
// unknown modality yields an empty list.
TEST_F(Calibracion, ElGrafoDeEtapasYSusEtiquetas) {
    const QString recepcion = modalidad_calibracion::recepcionLuxandrivo;
    const QString directa = modalidad_calibracion::entregaDirecta;
    struct Caso {
        QString modalidad;
        const char* etapa;
        QStringList esperado;
    };
    const Caso casos[] = {
        {recepcion, "recibido_luxandrivo", {"enviado_laboratorio", "no_apto_devuelto"}},
        {recepcion, "solicitado", {"recibido_luxandrivo"}},
        {recepcion, "retornado", {}},
        {directa, "certificado_recibido", {"finalizado"}},
        {directa, "retornado", {}},
        {QStringLiteral("otra"), "solicitado", {}},
    };
    // The streamed stage names the failing case.
    for (const Caso& c : casos) EXPECT_EQ(CalibracionAcreditadaService::siguientes(c.modalidad, textoCal(c.etapa)), c.esperado) << c.etapa;
    EXPECT_EQ(CalibracionAcreditadaService::etiqueta(QStringLiteral("no_apto_devuelto")), textoCal("No apto — devuelto"));
    // A stage with no label falls back to its raw key.
    EXPECT_EQ(CalibracionAcreditadaService::etiqueta(QStringLiteral("en_bodega")), "en_bodega");
}

TEST_F(Calibracion, LosRequisitosYLasTransicionesRechazanSinGuardar) {
    struct Caso {
        const char* desde;
        Json guardados;
        Json archivosGuardados;
        const char* hacia;
        Json campos;
        const char* esperado;
    };
    // One stored file in the "certificado" category is what satisfies the PDF requirement when
    // returning.
    const Json certificado = Json::array({{{"id", "f1"}, {"categoria", "certificado"}, {"nombre", "c.pdf"}}});
    // Each refusal lists every missing requirement in one message, in a fixed order. A blank
    // "estado_fisico" counts as missing. "usado": true adds the used-equipment data requirement.
    // An expected "" marks a move that must be accepted.
    const Caso casos[] = {
        {"solicitado", {}, Json::array(), "enviado_laboratorio", {},
         "No se puede pasar de \"Solicitado\" a \"Enviado al laboratorio\"."},
        {"solicitado", {}, Json::array(), "recibido_luxandrivo", {{"aptitud", "apto"}, {"usado", true}},
         "Falta: fecha de recepción, responsable, estado físico, datos del equipo usado."},
        {"solicitado", {}, Json::array(), "recibido_luxandrivo", {{"aptitud", "apto"}, {"usado", false}, {"estado_fisico", "  "}},
         "Falta: fecha de recepción, responsable, estado físico."},
        {"solicitado", {}, Json::array(), "recibido_luxandrivo", {{"responsable_recepcion", nullptr}},
         "Falta: verificación de aptitud (apto/no apto), fecha de recepción, responsable, estado físico."},
        // The requirement reads the merged data: the aptitude recorded at reception counts.
        {"recibido_luxandrivo", {{"aptitud", "apto"}}, Json::array(), "no_apto_devuelto", {},
         "Falta: el equipo debe estar marcado como NO APTO."},
        {"recibido_luxandrivo", {{"aptitud", "apto"}}, Json::array(), "enviado_laboratorio", {{"laboratorio", "X"}},
         "Falta: fecha de envío al laboratorio."},
        {"recibido_laboratorio", {}, Json::array(), "retornado", {{"fecha_retorno", "2026-05-04"}},
         "Falta: certificado de calibración (PDF)."},
        {"recibido_laboratorio", {}, certificado, "retornado", {{"fecha_retorno", "2026-05-04"}}, ""},
        {"recibido_laboratorio", {}, certificado, "retornado", {}, "Falta: fecha de retorno."},
    };
    for (const Caso& c : casos) {
        // A `{}` written into a Json member of the aggregate yields null, not an empty object,
        // hence the conversion before use.
        const CalibracionAcreditadaModel s = enEtapa(c.desde, c.guardados.is_null() ? Json::object() : c.guardados, c.archivosGuardados);
        const std::size_t antes = colaCal().size();
        EXPECT_EQ(rechazo([&] { mover(s, c.hacia, c.campos.is_null() ? Json::object() : c.campos); }), textoCal(c.esperado))
            << c.desde << " -> " << c.hacia;
        // Only refused moves are checked for an unchanged queue; accepted ones are expected to
        // queue a row.
        if (*c.esperado) {
            EXPECT_EQ(colaCal().size(), antes);
        }
    }
}

TEST_F(Calibracion, UnaActualizacionEncolaSoloLoDadoYGuardaLaFusion) {
    CalibracionAcreditadaModel s = enEtapa("solicitado");
    s = mover(s, "recibido_luxandrivo",
              {{"aptitud", "apto"}, {"fecha_recepcion", "2026-05-01"}, {"responsable_recepcion", "Ana"}, {"estado_fisico", "Bueno"}},
              {{QStringLiteral("evidencia"), {adjuntoCal("foto1.jpg"), adjuntoCal("foto2.jpg")}}});
    // A move while an item is still open leaves the request "en_proceso".
    EXPECT_EQ(s.estado(), "en_proceso");
    // The optional `magnitud` and `detalleTipo` are sent only when given; the third row lacks
    // "magnitud".
    s = servicio.actualizarEquipo(s, s.equipos().front(),
                                  {.etapa = QStringLiteral("enviado_laboratorio"),
                                   .campos = {{"laboratorio", "Metrología Andina"}, {"fecha_envio_laboratorio", "2026-05-02"}},
                                   .archivos = {{QStringLiteral("formulario"), {adjuntoCal("form.pdf")}},
                                                {QStringLiteral("cotizacion"), {adjuntoCal("cot.pdf")}}},
                                   .magnitud = QStringLiteral("Masa"),
                                   .detalleTipo = QStringLiteral("Clase II")});
    // The same stage again: no transition or requirement test, still one queued operation.
    s = mover(s, "enviado_laboratorio", {{"cotizacion", "Q-1"}});

    const auto filas = colaCal();
    // Three moves, three rows, all ACTUALIZAR, including the repeat on the same stage.
    ASSERT_EQ(filas.size(), 3u);
    for (const auto& f : filas) EXPECT_EQ(f.operacion, "ACTUALIZAR");
    const Json& segundo = filas[1].payload["datos"];
    // Each row carries only what that call supplied, keyed by request id and item id, never the
    // merged item.
    EXPECT_EQ(claves(segundo), std::vector<std::string>({"id", "item_id", "etapa", "campos", "archivos", "magnitud", "detalle_tipo"}));
    EXPECT_EQ(segundo["item_id"], "cal-1-1");
    EXPECT_EQ(claves(segundo["campos"]), std::vector<std::string>({"laboratorio", "fecha_envio_laboratorio"}));
    EXPECT_EQ(claves(segundo["archivos"]), std::vector<std::string>({"formulario", "cotizacion"}));
    // Attachments travel as name plus base64 of their content, grouped by category.
    EXPECT_EQ(segundo["archivos"]["formulario"][0], Json({{"nombre", "form.pdf"}, {"base64", "cGRmIQ=="}}));
    const Json& tercero = filas[2].payload["datos"];
    EXPECT_EQ(tercero["campos"], Json({{"cotizacion", "Q-1"}}));
    // A call with no files still sends an empty "archivos" object.
    EXPECT_EQ(tercero["archivos"], Json::object());
    EXPECT_FALSE(tercero.contains("magnitud"));

    const Json item = guardada(QStringLiteral("cal-1")).mapa()["equipos"][0];
    EXPECT_EQ(item["etapa"], "enviado_laboratorio");
    EXPECT_EQ(item["magnitud"], "Masa");
    // The stored data is the merge of all three calls' fields, in the order they arrived.
    EXPECT_EQ(claves(item["datos"]), std::vector<std::string>({"aptitud", "fecha_recepcion", "responsable_recepcion", "estado_fisico",
                                                              "laboratorio", "fecha_envio_laboratorio", "cotizacion"}));
    QStringList categorias;
    // Builds "categoria:nombre" pairs to check both the order and the category of every stored
    // file.
    for (const Json& a : item["archivos"]) categorias << json::textoODefecto(a, "categoria") + u':' + json::textoODefecto(a, "nombre");
    EXPECT_EQ(categorias, QStringList({"evidencia:foto1.jpg", "evidencia:foto2.jpg", "formulario:form.pdf", "cotizacion:cot.pdf"}));
    // Files added on this device are stored with "local": true.
    EXPECT_EQ(item["archivos"][0]["local"], true);
}

TEST_F(Calibracion, LaSolicitudSeFinalizaCuandoTodosCierran) {
    // The stored "no_apto" aptitude is what lets the move to "no_apto_devuelto" pass its
    // requirement.
    CalibracionAcreditadaModel s = enEtapa("recibido_luxandrivo", {{"aptitud", "no_apto"}});
    s = mover(s, "no_apto_devuelto");
    // The other item is already "finalizado".
    EXPECT_EQ(s.estado(), "finalizada");
    // Any queued change leaves the stored request flagged as pending.
    EXPECT_EQ(s.mapa()["_pendiente"], true);
    // Reached "retornado" with the other item finalized, the request still stays "en_proceso". So
    // "retornado" alone does not close an item.
    s = enEtapa("recibido_laboratorio", Json::object(), Json::array());
    s = mover(s, "retornado", {{"fecha_retorno", "2026-05-04"}}, {{QStringLiteral("certificado"), {adjuntoCal("c.pdf")}}});
    EXPECT_EQ(s.estado(), "en_proceso");
}

TEST_F(Calibracion, ElMarcadoDeLogisticaNoEncolaYLasEscriturasPartenDeLaCopiaGuardada) {
    const CalibracionAcreditadaModel vieja = enEtapa("retornado");
    const std::size_t antes = colaCal().size();
    // The hand-over mark changes the stored stage but queues nothing, so the pending count stays
    // 0.
    const CalibracionAcreditadaModel marcada = servicio.marcarEnLogistica(vieja, vieja.equipos().front());
    EXPECT_EQ(colaCal().size(), antes);
    EXPECT_EQ(servicio.pendientes(), 0);
    EXPECT_EQ(guardada(QStringLiteral("cal-1")).equipos().front().etapa(), "entregado_logistica");
    // "entregado_logistica" does not close the request either.
    EXPECT_EQ(marcada.estado(), "en_proceso");

    // A move made with a copy held since before the server's copy arrived writes on the stored one.
    const CalibracionAcreditadaModel previa = enEtapa("solicitado");
    // Simulates the server's copy arriving in storage while `previa` still holds the old
    // consecutive and the "solicitado" stage.
    Json servidor = previa.mapa();
    servidor["consecutivo"] = "CAL-0099";
    servidor["equipos"][0]["etapa"] = "recibido_luxandrivo";
    servidor["equipos"][0]["datos"] = {{"aptitud", "apto"}};
    servicio.documentos().guardar(kModuloCalibracion, QStringLiteral("cal-1"), servidor);
    // From `previa`'s "solicitado" this move would be refused, as the first case of the
    // requirements test shows. It passes because the service reads the stored item, which is at
    // "recibido_luxandrivo" with "apto".
    const CalibracionAcreditadaModel s = servicio.actualizarEquipo(
        previa, previa.equipos().front(),
        {.etapa = QStringLiteral("enviado_laboratorio"), .campos = {{"laboratorio", "L"}, {"fecha_envio_laboratorio", "2026-05-02"}}});
    EXPECT_EQ(s.consecutivo(), "CAL-0099");
    EXPECT_EQ(s.equipos().front().etapa(), "enviado_laboratorio");
    // The same move again from the old copy is a record of data on the stage reached, never a
    // step that undoes the server's consecutive.
    const CalibracionAcreditadaModel otra = mover(previa, "enviado_laboratorio", {{"cotizacion", "Q-1"}});
    EXPECT_EQ(otra.consecutivo(), "CAL-0099");
    // The earlier "laboratorio" survives because new fields are merged into the stored data.
    EXPECT_EQ(otra.equipos().front().campos()["laboratorio"], "L");
}

// The state holder with the push engine behind it.
class ProviderCalibracion : public ConTitularYMotor<Calibracion, CalibracionAcreditadaProvider> {
protected:
    // Creates the holder only after the base set-up has run.
    void SetUp() override {
        ConTitularYMotor::SetUp();
        crearTitular();
    }
};

TEST_F(ProviderCalibracion, UnaSolicitudCreadaSeReemplazaPorLaDelServidorTrasUnaPasada) {
    // A request already stored shows up in the holder's list without any push pass.
    enEtapa("solicitado");
    ASSERT_TRUE(esperarCondicion([&] { return proveedor->solicitudes().size() == 1; }));
    // A refusal from the service reaches the caller as error text prefixed with "Bad state: ".
    // Nothing is queued, so no pass runs.
    EXPECT_EQ(errorDe(proveedor->crear(solicitudCal(modalidad_calibracion::entregaDirecta, {}))),
              textoCal("Bad state: Agregue al menos un equipo."));
    EXPECT_EQ(pasadas, 0);

    // The server answers with its copy of the request (its id is known once created).
    auto servidor = std::make_shared<std::string>();
    RespuestaGuion retenida;
    // The POST is held until `api.liberar()`, so the pending state can be checked while the
    // request is in flight.
    retenida.esperarLiberacion = true;
    retenida.cuerpoAlResponder = [servidor] { return *servidor; };
    api.responder("POST", kRutaCal, retenida);
    const CalibracionAcreditadaModel s =
        runSync(proveedor->crear(solicitudCal(modalidad_calibracion::entregaDirecta, {instrumentoCal("SN-1")})));
    *servidor = Json{{"status", "ok"},
                     {"data",
                      {{"id", json::utf8(s.id())},
                       {"consecutivo", "CAL-0042"},
                       {"estado", "solicitada"},
                       {"equipos", {{{"id", json::utf8(s.id() + "-1")}, {"consecutivo", "CAL-0042.1"}, {"etapa", "solicitado"}}}}}}}
                    .dump();
    // Listed first and counted as soon as the call returns.
    ASSERT_EQ(proveedor->solicitudes().size(), 2u);
    EXPECT_EQ(proveedor->solicitudes().front().id(), s.id());
    EXPECT_EQ(proveedor->pendientes(), 1);
    ASSERT_TRUE(esperarCondicion([&] { return api.peticionesA(kRutaCal).size() == 1; }));
    // Once released, the holder replaces its copy with the server's: pending drops to 0 and the
    // consecutives are filled in.
    api.liberar();
    ASSERT_TRUE(esperarCondicion([&] {
        const auto p = proveedor->porId(s.id());
        return proveedor->pendientes() == 0 && p && p->consecutivo() == "CAL-0042";
    }));
    // Exactly one pass handled the creation.
    EXPECT_EQ(pasadas, 1);
    EXPECT_EQ(proveedor->porId(s.id())->equipos().front().consecutivo(), "CAL-0042.1");
}

TEST_F(ProviderCalibracion, LaDescargaNoPisaLoEncoladoYSinConexionQuedaLoLocal) {
    // Pushing stays suspended while `retenido` lives, so the created request remains queued
    // throughout this test.
    const Suspension retenido = contexto.suspension().suspender();
    const CalibracionAcreditadaModel local =
        runSync(proveedor->crear(solicitudCal(modalidad_calibracion::entregaDirecta, {instrumentoCal("SN-1")})));
    // The download lists the local request with a server consecutive, a new "srv-1", and an entry
    // with an empty id.
    responder("GET", kRutaCal,
              BaseEnvio::lista({Json{{"id", json::utf8(local.id())}, {"consecutivo", "CAL-1"}}, Json{{"id", "srv-1"}, {"estado", "en_proceso"}},
                                Json{{"id", ""}}}));
    runSync(proveedor->cargar());
    EXPECT_FALSE(proveedor->sinConexion());
    // The empty-id entry is dropped, leaving the local request and "srv-1".
    ASSERT_EQ(proveedor->solicitudes().size(), 2u);
    // The queued local copy wins over the downloaded one, so its consecutive stays empty.
    EXPECT_EQ(proveedor->porId(local.id())->consecutivo(), "");
    EXPECT_EQ(proveedor->porId(QStringLiteral("srv-1"))->estado(), "en_proceso");

    // A closed connection marks the holder offline but keeps the list it already had.
    api.responder("GET", kRutaCal, RespuestaGuion::cerrada());
    runSync(proveedor->cargar());
    EXPECT_TRUE(proveedor->sinConexion());
    EXPECT_EQ(proveedor->solicitudes().size(), 2u);
    // The holder stays offline, and loading is over once the call completes.
    runSync(proveedor->cargar(false));
    EXPECT_TRUE(proveedor->sinConexion());
    EXPECT_FALSE(proveedor->cargando());
}

}  // namespace
