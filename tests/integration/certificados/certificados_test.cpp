// Issued certificates: the save (first issue, edit, refusals, the consecutive, the id that
// names another certificate) and the state holder against the API stand-in, through the push
// engine and the module-document handler.

#include "../sync/base_envio.h"
#include "../../certificados/apoyo_certificados.h"

#include "lectura_pdf.h"

#include "ajustes.h"
#include "providers/certificado_provider.h"
#include "repositories/cola_offline.h"
#include "repositories/certificado_repository.h"
#include "services/certificado_service.h"
#include "sync/sync_manager.h"
#include "utils/errores.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

const char* const kRuta = "/certificados_emitidos.php";

CertificadoOrigen origenEquipo(const QString& id) {
    CertificadoOrigen o;
    o.origenTipo = QStringLiteral("equipo");
    o.origenId = id;
    o.equipoId = id;
    o.empresaId = QStringLiteral("emp-1");
    return o;
}

QStringList claves(const Json& objeto) {
    QStringList r;
    for (auto it = objeto.begin(); it != objeto.end(); ++it) r << json::qs(it.key());
    return r;
}


class Certificados : public BaseEnvio {
protected:
    std::vector<FilaEncolada> cola() { return colaDe("certificados_emitidos.php"); }
    std::optional<Json> guardado(const QString& id) { return documentos.obtener(kModuloCertificado, id); }

    // Each save first moves the test clock on by 1000000 of its units, which the stored times show
    // to be one second: the first save is stamped 08:00:01.000. Refused saves go through here too,
    // so they also advance the clock.
    CertificadoEmitidoModel guardar(const CertificadoOrigen& origen, const MapaTextos& general,
                                    std::optional<QString> motivo = std::nullopt, const char* codigo = "phmetro") {
        ahora += 1000000;
        // The template is looked up by its code, and the save gets that template's fresh rows. The
        // same template is also passed as the last argument, so the rows and the template always
        // match.
        const PlantillaCertificado& p = plantilla(codigo);
        return servicio.guardar(filasNuevas(p), general, motivo, origen, p);
    }
    // Returns the message of an ErrorEstado, or an empty string when the save succeeds. A
    // successful call really stores and queues a certificate. Any other exception type passes
    // through to the test, as ErrorKorvan does in the queue-failure test.
    QString errorAlGuardar(const CertificadoOrigen& origen, const MapaTextos& general, std::optional<QString> motivo = {}) {
        try {
            guardar(origen, general, std::move(motivo));
        } catch (const ErrorEstado& e) {
            return e.mensaje();
        }
        return {};
    }

    // Reads and writes the same database the service saves into. Tests use it to inspect stored
    // documents and to seed documents the service must then find.
    ModuloDocumentoRepository documentos{db};
    CertificadoService servicio{db};
};

// A first issue gets version 1, state "emitido", the pending mark and one CREAR row with action
// "emitir". The issue and update times are equal.
TEST_F(Certificados, UnaPrimeraEmisionGuardaLaVersionUnoYEncolaEmitir) {
    // A reason on a first issue is ignored and not sent.
    const CertificadoEmitidoModel m = guardar(origenEquipo("eq-1"), generalCompleto({{"marca", " Metrolab "}}), QStringLiteral("x"));
    // Ids are "cert:" followed by the origin type, the origin id and the template code, joined
    // with colons.
    const QString id = QStringLiteral("cert:equipo:eq-1:phmetro");
    EXPECT_EQ(m.id(), id);
    const Json doc = *guardado(id);
    EXPECT_EQ(doc["estado"], "emitido");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["_pendiente"], true);
    EXPECT_EQ(doc["fecha_emision"], "2025-03-01T08:00:01.000");
    EXPECT_EQ(doc["actualizado_en"], doc["fecha_emision"]);
    // The brand was given as " Metrolab ", and it appears here without its spaces.
    EXPECT_EQ(doc["equipo_descripcion"], "Balanza Metrolab");
    EXPECT_EQ(doc["empresa_nombre"], "Lácteos del Valle S.A.S.");
    // An equipment origin carries no service, so the id is stored as JSON null rather than left
    // out.
    EXPECT_EQ(doc["servicio_id"], nullptr);
    // With no consecutive from the origin, the general values or an earlier document, the stored
    // value is the empty string, not null.
    EXPECT_EQ(doc["consecutivo"], "");

    const auto filas = cola();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].operacion, "CREAR");
    EXPECT_EQ(filas[0].payload["accion"], "emitir");
    const Json& datos = filas[0].payload["datos"];
    // The expected key order is not alphabetical, so this comparison relies on Json iterating keys
    // in insertion order. The "motivo" key is absent because a first issue does not send its
    // reason.
    EXPECT_EQ(claves(datos), QStringList({"id", "plantilla", "origen_tipo", "origen_id", "servicio_id", "informe_ref",
                                          "consecutivo", "equipo_id", "serial", "equipo_descripcion", "empresa_nombre",
                                          "responsable_nombre", "empresa_id", "numero_certificado", "datos", "resultados",
                                          "fecha_emision"}));
    EXPECT_EQ(datos["numero_certificado"], doc["numero_certificado"]);
    EXPECT_EQ(datos["datos"]["general"]["cliente"], "Lácteos del Valle S.A.S.");
}

TEST_F(Certificados, LaMismaPlantillaOtraVezEsUnaEdicionConMotivo) {
    const CertificadoOrigen origen = origenEquipo("eq-1");
    guardar(origen, generalCompleto());
    const QString id = QStringLiteral("cert:equipo:eq-1:phmetro");
    // Keys the server added stay through later saves.
    Json conServidor = *guardado(id);
    conServidor["aprobado_por"] = "Gerencia";
    documentos.guardar(kModuloCertificado, id, conServidor);

    // Missing data is reported before the missing reason; a blank reason is none.
    EXPECT_EQ(errorAlGuardar(origen, generalCompleto({{"cliente", ""}, {"serial", " "}})), "Complete: Cliente, Serial.");
    // No reason, an empty one and one of spaces are all refused with the same message.
    for (const std::optional<QString>& motivo : {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  ")}) {
        EXPECT_EQ(errorAlGuardar(origen, generalCompleto(), motivo), CertificadoService::kSinMotivo);
    }
    // None of the four refusals queued anything: only the first issue's row is there.
    EXPECT_EQ(cola().size(), 1u);

    const CertificadoEmitidoModel editado = guardar(origen, generalCompleto({{"sello", "58"}}), QStringLiteral(" Cambio de sello "));
    EXPECT_EQ(editado.estado(), "editado");
    EXPECT_EQ(editado.version(), 2);
    const Json doc = *guardado(id);
    EXPECT_EQ(doc["fecha_emision"], "2025-03-01T08:00:01.000");
    // The clock reads six seconds: one for the first save, four for the refusals and one for this
    // edit. The issue time stays at one second.
    EXPECT_EQ(doc["actualizado_en"], "2025-03-01T08:00:06.000");
    EXPECT_EQ(doc["aprobado_por"], "Gerencia");
    EXPECT_FALSE(doc.contains("motivo"));

    const auto filas = cola();
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[1].operacion, "ACTUALIZAR");
    EXPECT_EQ(filas[1].payload["accion"], "editar");
    EXPECT_NE(filas[1].payload["op_id"], filas[0].payload["op_id"]);
    // An edit sends a narrower payload than an issue: the id, the values and results, the number,
    // the consecutive and the reason.
    EXPECT_EQ(claves(filas[1].payload["datos"]),
              QStringList({"id", "datos", "resultados", "numero_certificado", "consecutivo", "motivo"}));
    EXPECT_EQ(filas[1].payload["datos"]["motivo"], " Cambio de sello ");

    // Another template for the same origin is another certificate.
    guardar(origen, generalCompleto(), std::nullopt, "refractometro");
    EXPECT_TRUE(guardado(QStringLiteral("cert:equipo:eq-1:refractometro")));
    EXPECT_EQ((*guardado(id))["version"], 2);
}

TEST_F(Certificados, NadaSeGuardaSinDatosNiCuandoFallaLaCola) {
    EXPECT_EQ(errorAlGuardar(origenEquipo("eq-1"), generalCompleto({{"cliente", ""}, {"serial", ""}})), "Complete: Cliente, Serial.");
    // The trigger makes every insert into the queue table fail, which stands for a full disk.
    db.ejecutar(QStringLiteral("CREATE TEMP TRIGGER cola_llena BEFORE INSERT ON sync_pendientes "
                               "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    EXPECT_THROW(guardar(origenEquipo("eq-1"), generalCompleto()), ErrorKorvan);
    // The document is not left behind either, so storing the document and queuing its row succeed
    // or fail together.
    EXPECT_FALSE(guardado(QStringLiteral("cert:equipo:eq-1:phmetro")));
    EXPECT_TRUE(cola().empty());
}

TEST_F(Certificados, ElConsecutivoGuardado) {
    // Origin's value, then the general value, then the stored document's consecutive (its
    // "consecutivo", even empty, else its general "consecutivo_korvan"), else empty.
    const struct {
        const char* caso;
        const char* delOrigen;
        const char* general;
        std::optional<Json> previo;
        const char* esperado;
    } casos[] = {
        {"laboratorio sobre el general", " LAB-1 ", "K-9", std::nullopt, "LAB-1"},
        {"general", "  ", " K-9 ", std::nullopt, "K-9"},
        {"nada", "", "", std::nullopt, ""},
        {"el del documento", "", " ", Json{{"consecutivo", " K-7 "}}, "K-7"},
        {"el del documento vacío", "", "", Json{{"consecutivo", ""}, {"datos", {{"general", {{"consecutivo_korvan", "K-3"}}}}}}, ""},
        {"el general del documento", "", "", Json{{"consecutivo", nullptr}, {"datos", {{"general", {{"consecutivo_korvan", " K-3 "}}}}}},
         "K-3"},
    };
    // Each case gets its own origin ("eq-1", "eq-2", …), so no case finds another case's document.
    int n = 0;
    for (const auto& c : casos) {
        CertificadoOrigen origen = origenEquipo(QStringLiteral("eq-%1").arg(++n));
        // An empty origin value is left unset instead of being stored as an empty string.
        if (*c.delOrigen) origen.valores.poner(QStringLiteral("consecutivo_korvan"), QString::fromUtf8(c.delOrigen));
        const QString id = CertificadoEmitidoModel::idPara(origen.origenTipo, origen.origenId, QStringLiteral("phmetro"));
        if (c.previo) documentos.guardar(kModuloCertificado, id, *c.previo);
        const CertificadoEmitidoModel m =
            guardar(origen, generalCompleto({{"consecutivo_korvan", QString::fromUtf8(c.general)}}), QStringLiteral("motivo"));
        const Json doc = *guardado(id);
        EXPECT_EQ(doc["consecutivo"], c.esperado) << c.caso;
        const QString esperado = QString::fromUtf8(c.esperado);
        // The general "consecutivo_korvan" holds the chosen value, trimmed. When nothing is chosen
        // it holds the general text as given. For example, case "general" stores "K-9" and not "
        // K-9 ", while case "nada" keeps "".
        EXPECT_EQ(json::textoDe(doc["datos"]["general"], "consecutivo_korvan"),
                  esperado.isEmpty() ? std::optional<QString>(QString::fromUtf8(c.general)) : esperado)
            << c.caso;
        // The model reports an empty consecutive as nullopt, not as an empty string.
        EXPECT_EQ(m.consecutivo(), esperado.isEmpty() ? std::nullopt : std::optional<QString>(esperado)) << c.caso;
    }
}

TEST_F(Certificados, UnIdCortadoNoSobrescribeOtroCertificado) {
    // Two origins whose ids differ only after the 160th character.
    const QString base(150, u'x');
    const CertificadoOrigen primero = origenEquipo(base + QStringLiteral("-uno"));
    const CertificadoOrigen segundo = origenEquipo(base + QStringLiteral("-dos"));
    const QString id = CertificadoEmitidoModel::idPara(primero.origenTipo, primero.origenId, QStringLiteral("phmetro"));
    ASSERT_EQ(id, CertificadoEmitidoModel::idPara(segundo.origenTipo, segundo.origenId, QStringLiteral("phmetro")));

    guardar(primero, generalCompleto());
    // The second save is refused even with a reason, because the stored document names the first
    // origin.
    EXPECT_EQ(errorAlGuardar(segundo, generalCompleto(), QStringLiteral("motivo")), CertificadoService::kIdDeOtroCertificado);
    // Looking up by origin does not return the first certificate for the second origin, although
    // both map to the same id.
    EXPECT_EQ(servicio.obtenerPara(segundo, QStringLiteral("phmetro")), std::nullopt);
    ASSERT_TRUE(servicio.obtenerPara(primero, QStringLiteral("phmetro")));
    EXPECT_EQ((*guardado(id))["origen_id"], json::utf8(primero.origenId));
    EXPECT_EQ((*guardado(id))["version"], 1);
    EXPECT_EQ(cola().size(), 1u);
}

// The state holder with the push engine behind it.
class ProviderCertificados : public Certificados {
protected:
    void SetUp() override {
        Certificados::SetUp();
        // The push engine gets the same database and context, the per-user document service and a
        // 3000 ms limit for ordinary calls.
        motor = std::make_unique<SyncManager>(db, contexto, documentos_, LimitesApi{.ordinario = std::chrono::milliseconds(3000)});
        // The queue belongs to the active user, so one must be set before any pass can run.
        runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
        // The holder's push callback asks the engine for a pass over what is queued. Saving
        // through the holder therefore starts a pass.
        proveedor = std::make_unique<CertificadoProvider>(
            db, [this] { return motor->sincronizarLoEncolado(); }, LimitesApi{.ordinario = std::chrono::milliseconds(3000)});
        // The load its construction scheduled, and one more.
        procesarEventos();
        runSync(proveedor->cargar(false));
    }
    void TearDown() override {
        // Any held scripted response is released first, so pending passes and loads can finish.
        // The holder is destroyed before the engine because its callback calls into the engine.
        api.liberar();
        proveedor.reset();
        motor.reset();
        Certificados::TearDown();
    }
    // The server's copy of a saved certificate, with its consecutive.
    static Json copiaServidor(const QString& id, const char* consecutivo) {
        // The reply is wrapped in a "status"/"data" envelope, and the data echoes the certificate
        // with the server's consecutive and version 1.
        return {{"status", "ok"},
                {"data", {{"id", json::utf8(id)}, {"plantilla", "phmetro"}, {"origen_tipo", "equipo"}, {"origen_id", "eq-1"},
                          {"consecutivo", consecutivo}, {"estado", "emitido"}, {"version", 1}}}};
    }
    // This does the same as guardar above, clock step included, but goes through the holder and
    // waits for its result.
    CertificadoEmitidoModel guardarEnProveedor(const CertificadoOrigen& origen) {
        ahora += 1000000;
        const PlantillaCertificado& p = plantilla("phmetro");
        return runSync(proveedor->guardar(filasNuevas(p), generalCompleto(), std::nullopt, origen, p));
    }
    QStringList lista() {
        QStringList r;
        // Each entry is "id/consecutive", with "-" when the model has no consecutive. An empty
        // stored consecutive therefore also shows as "-".
        for (const CertificadoEmitidoModel& c : proveedor->certificados()) r << c.id() + u'/' + c.consecutivo().value_or("-");
        return r;
    }

    // This is the document service the push engine uses. It is not the same member as the
    // repository named documentos.
    UsuarioDocumentoService documentos_{*cliente};
    std::unique_ptr<SyncManager> motor;
    std::unique_ptr<CertificadoProvider> proveedor;
};

TEST_F(ProviderCertificados, TrasLaPasadaLaCopiaDelServidorReemplazaLaLocal) {
    const QString id = QStringLiteral("cert:equipo:eq-1:phmetro");
    responder("POST", kRuta, copiaServidor(id, "K-0042"));
    guardarEnProveedor(origenEquipo("eq-1"));
    // The saved document is listed at once, then the server's copy after the pass.
    EXPECT_EQ(lista(), QStringList{id + "/-"});
    ASSERT_TRUE(esperarCondicion([&] { return lista() == QStringList{id + "/K-0042"}; })) << lista().join(' ').toStdString();
    EXPECT_EQ(proveedor->pendientes(), 0);
    // The local copy carried "_pendiente". Once the server's copy replaces it, the mark is gone.
    EXPECT_FALSE(proveedor->completo(id)->mapa().contains("_pendiente"));
    ASSERT_EQ(api.peticionesA(kRuta).size(), 1u);
    // The certificate was sent as a form, and "accion" is its first field.
    EXPECT_EQ(camposFormulario(api.peticionesA(kRuta)[0].cuerpo).at(0).first, "accion");
}

TEST_F(ProviderCertificados, LaRecargaEsperaLaPasadaQueLlevaLoGuardado) {
    const QString id = QStringLiteral("cert:equipo:eq-1:phmetro");
    // A pass is sending a notification when the certificate is saved: it read the queue before.
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok"})");
    retenida.esperarLiberacion = true;
    api.responder("POST", "/notificaciones.php", retenida);
    responder("POST", kRuta, copiaServidor(id, "K-7"));
    ColaOffline::encolar(db, "notificaciones.php", "Notificacion", TipoOperacion::crear, Json{{"id", "n1"}}, "n1");
    auto primera = motor->sincronizarPendientes();
    // Waiting for the request proves the first pass has already read the queue, so it cannot carry
    // the certificate.
    ASSERT_TRUE(esperarCondicion([&] { return api.peticionesA("/notificaciones.php").size() == 1; }));

    // This save's pass has to wait for the held one. Once released, that pass sends the
    // certificate and gets "K-7".
    guardarEnProveedor(origenEquipo("eq-1"));
    api.liberar();
    runSync(std::move(primera));
    // The reload that follows the save's pass shows the server's copy.
    ASSERT_TRUE(esperarCondicion([&] { return lista() == QStringList{id + "/K-7"}; })) << lista().join(' ').toStdString();
    EXPECT_EQ(proveedor->pendientes(), 0);
}

TEST_F(ProviderCertificados, CargarDescargaSinPisarLoEncoladoYConservaLoNoListado) {
    // Stored before: one with a queued edit, one the server no longer lists.
    CertificadoOrigen origen = origenEquipo("eq-1");
    guardar(origen, generalCompleto());
    documentos.guardar(kModuloCertificado, QStringLiteral("viejo"), Json{{"id", "viejo"}, {"origen_tipo", "equipo"}});
    // The download holds the queued certificate with another consecutive, a new certificate, an
    // entry with a blank id and an entry that is not an object.
    responder("GET", kRuta,
              BaseEnvio::lista({Json{{"id", "cert:equipo:eq-1:phmetro"}, {"consecutivo", "SERVIDOR"}},
                                Json{{"id", "nuevo"}, {"consecutivo", "K-1"}, {"origen_tipo", "equipo"}, {"origen_id", "eq-2"}},
                                Json{{"id", "  "}}, Json("no es objeto")}));
    runSync(proveedor->cargar());
    EXPECT_FALSE(proveedor->sinConexion());
    EXPECT_FALSE(proveedor->cargando());
    // The queued certificate keeps its local copy ("-", not "SERVIDOR"). The blank and non-object
    // entries are not listed, and "viejo" stays although the server no longer lists it.
    EXPECT_EQ(lista(), QStringList({"nuevo/K-1", "viejo/-", "cert:equipo:eq-1:phmetro/-"}));
    EXPECT_EQ(proveedor->pendientes(), 1);
    const auto delOrigen = proveedor->delOrigen(QStringLiteral("equipo"), QStringLiteral("eq-2"));
    ASSERT_EQ(delOrigen.size(), 1u);
    EXPECT_EQ(delOrigen[0].id(), "nuevo");
}

TEST_F(ProviderCertificados, UnaDescargaQueFallaAMitadDejaDocumentosEnteros) {
    // One document per batch; the store refuses the second one.
    contexto.establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    // This trigger refuses only the insert of document "b".
    db.ejecutar(QStringLiteral("CREATE TEMP TRIGGER rechazo BEFORE INSERT ON modulo_documentos WHEN NEW.id = 'b' "
                               "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    const Json a{{"id", "a"}, {"consecutivo", "K-1"}, {"datos", {{"general", {{"cliente", "Lácteos"}}}}}};
    responder("GET", kRuta, BaseEnvio::lista({a, Json{{"id", "b"}}, Json{{"id", "c"}}}));
    runSync(proveedor->cargar());
    // A download that fails partway reports the holder as offline.
    EXPECT_TRUE(proveedor->sinConexion());
    EXPECT_EQ(lista(), QStringList{"a/K-1"});
    // Document "a", stored before the failure, is listed whole, nested values included. Document
    // "c", which comes after the failing one, is never stored.
    EXPECT_EQ(proveedor->completo(QStringLiteral("a"))->mapa(), a);
    EXPECT_FALSE(proveedor->completo(QStringLiteral("c")));
}

TEST_F(ProviderCertificados, SinConexionQuedanLosLocales) {
    guardar(origenEquipo("eq-1"), generalCompleto());
    // The connection is closed without an answer, so the load cannot read the server's list.
    api.responder("GET", kRuta, RespuestaGuion::cerrada());
    runSync(proveedor->cargar());
    EXPECT_TRUE(proveedor->sinConexion());
    EXPECT_EQ(lista(), QStringList{"cert:equipo:eq-1:phmetro/-"});
    // A successful download, even of an empty list, clears the offline flag.
    responder("GET", kRuta, BaseEnvio::lista({}));
    runSync(proveedor->cargar());
    EXPECT_FALSE(proveedor->sinConexion());
}

TEST_F(ProviderCertificados, UnConflictoQuedaEnErrores) {
    // The server answers 409 with an error code.
    responder("POST", kRuta, {{"status", "error"}, {"code", "certificado_duplicado"}, {"message", "Ya existe."}}, 409);
    guardarEnProveedor(origenEquipo("eq-1"));
    const QString id = QStringLiteral("cert:equipo:eq-1:phmetro");
    // Errors are keyed by certificate id, and the text includes the server's code.
    ASSERT_TRUE(esperarCondicion([&] { return proveedor->errores().contains(id); }));
    EXPECT_TRUE(proveedor->errores().value(id).contains("certificado_duplicado")) << proveedor->errores().value(id).toStdString();
    // The rejected row stays queued, so the certificate still counts as pending.
    EXPECT_EQ(proveedor->pendientes(), 1);
}

TEST_F(ProviderCertificados, DelOrigenRespondeSoloLosCargados) {
    // Saved by another device and stored by a download the holder has not read yet.
    documentos.guardar(kModuloCertificado, QStringLiteral("cert:equipo:eq-5:phmetro"),
                       Json{{"id", "cert:equipo:eq-5:phmetro"}, {"origen_tipo", "equipo"}, {"origen_id", "eq-5"}});
    // The document is stored, but delOrigen only answers from what the holder has loaded.
    EXPECT_TRUE(proveedor->delOrigen(QStringLiteral("equipo"), QStringLiteral("eq-5")).empty());
    // Unlike delOrigen, existentePara finds the stored document before any load.
    EXPECT_TRUE(proveedor->existentePara(origenEquipo("eq-5"), QStringLiteral("phmetro")));
    runSync(proveedor->cargar(false));
    EXPECT_EQ(proveedor->delOrigen(QStringLiteral("equipo"), QStringLiteral("eq-5")).size(), 1u);
}

TEST_F(ProviderCertificados, UnaRecargaEnVariosTramosReemplazaLoGuardadoOtraVez) {
    // A turn of the event loop after every statement of the listing.
    contexto.establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    // Ids are zero-padded to three digits, so 7 gives "c007".
    const auto id = [](int i) { return QStringLiteral("c%1").arg(i, 3, 10, QChar(u'0')); };
    const auto guardarDoc = [&](int i, const char* consecutivo) {
        documentos.guardar(kModuloCertificado, id(i),
                           Json{{"id", json::utf8(id(i))}, {"origen_tipo", "equipo"}, {"origen_id", "eq-" + std::to_string(i)},
                                {"consecutivo", consecutivo}});
    };
    // 600 documents, each with its own origin "eq-N".
    for (int i = 0; i < 600; ++i) guardarDoc(i, "v1");
    runSync(proveedor->cargar(false));
    ASSERT_EQ(proveedor->certificados().size(), 600u);

    // Stored again: the even ones (a newer version) and one that is no longer JSON.
    for (int i = 0; i < 600; i += 2) guardarDoc(i, "v2");
    // The row's data is replaced by text that does not parse as JSON. Re-inserting the row then
    // replaces it, so it counts as stored again, like the even ones.
    db.ejecutar(QStringLiteral("UPDATE modulo_documentos SET datos = 'no es JSON' WHERE id = 'c001'"));
    db.ejecutar(QStringLiteral("INSERT OR REPLACE INTO modulo_documentos SELECT * FROM modulo_documentos WHERE id = 'c001'"));
    runSync(proveedor->cargar(false));

    QStringList esperada;
    // The expected list has the re-stored even ids first, highest first, then the untouched odd
    // ones, highest first. "c001" is missing because its data no longer parses.
    for (int i = 598; i >= 0; i -= 2) esperada << id(i) + "/v2";
    for (int i = 599; i >= 3; i -= 2) esperada << id(i) + "/v1";
    EXPECT_EQ(lista(), esperada);
    const auto deOrigen = proveedor->delOrigen(QStringLiteral("equipo"), QStringLiteral("eq-2"));
    ASSERT_EQ(deOrigen.size(), 1u);
    EXPECT_EQ(deOrigen[0].consecutivo(), "v2");
    // The unreadable document is dropped from the by-origin answer as well.
    EXPECT_TRUE(proveedor->delOrigen(QStringLiteral("equipo"), QStringLiteral("eq-1")).empty());
    // Matching needs both the origin type and the id, so "eq-3" under "servicio" finds nothing.
    EXPECT_TRUE(proveedor->delOrigen(QStringLiteral("servicio"), QStringLiteral("eq-3")).empty());
}

TEST_F(ProviderCertificados, UnaRecargaQueFallaTrasGuardarNoConvierteLoGuardadoEnError) {
    // A holder without push pass. A reading is running when the certificate is saved (a turn of
    // the event loop after every statement of 250 rows), so the save's reload waits for it; from
    // then on the listing cannot be read (a table of the same name hides the documents).
    CertificadoProvider solo(db);
    // With zero-length batches, reading 300 rows yields after each statement, which keeps the read
    // running while the save is made.
    contexto.establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    for (int i = 0; i < 300; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        documentos.guardar(kModuloCertificado, id, Json{{"id", json::utf8(id)}, {"origen_tipo", "equipo"}, {"origen_id", "eq-x"}});
    }
    auto lectura = solo.cargar(false);
    const PlantillaCertificado& p = plantilla("phmetro");
    auto guardado = solo.guardar(filasNuevas(p), generalCompleto(), std::nullopt, origenEquipo("eq-1"), p);
    // A temporary table of the same name hides the documents, so every later read of the listing
    // fails.
    db.ejecutar(QStringLiteral("CREATE TEMP TABLE modulo_documentos (id TEXT)"));
    // The read that was running fails.
    EXPECT_ANY_THROW(runSync(std::move(lectura)));
    // What was stored is given back; a repeat is not needed, so no second version is made.
    const CertificadoEmitidoModel emitido = runSync(std::move(guardado));
    db.ejecutar(QStringLiteral("DROP TABLE temp.modulo_documentos"));
    EXPECT_EQ(emitido.id(), QStringLiteral("cert:equipo:eq-1:phmetro"));
    EXPECT_EQ(emitido.version(), 1);
    ASSERT_EQ(cola().size(), 1u);
    EXPECT_EQ(cola()[0].payload["accion"], "emitir");
    // The next reload reads what the failed one missed.
    runSync(solo.cargar(false));
    EXPECT_EQ(solo.delOrigen(QStringLiteral("equipo"), QStringLiteral("eq-1")).size(), 1u);
}

TEST_F(ProviderCertificados, LosCamposListadosSonLosDelDocumento) {
    // Fields are given wrong types on purpose: a null consecutive, a numeric number, an array, a
    // boolean, an object, an empty state and a version stored as text.
    const Json documento = Json::parse(R"({"id": "x", "plantilla": "phmetro", "origen_tipo": "equipo", "origen_id": "eq-9",
        "consecutivo": null, "numero_certificado": 1.50, "serial": "S\"1 ñ", "equipo_descripcion": ["a", 2],
        "empresa_nombre": true, "responsable_nombre": {"a": 1}, "estado": "", "version": "3",
        "fecha_emision": "2025-03-05T08:09:10.123", "datos": {"general": {"cliente": "Lácteos"}}})");
    documentos.guardar(kModuloCertificado, QStringLiteral("x"), documento);
    runSync(proveedor->cargar(false));
    ASSERT_EQ(proveedor->certificados().size(), 1u);
    const CertificadoEmitidoModel listado = proveedor->certificados().front();
    const CertificadoEmitidoModel entero = CertificadoEmitidoModel::fromMap(documento);
    // A listed row holds only the listing fields, not the whole document.
    EXPECT_FALSE(listado.completo());
    const auto campos = [](const CertificadoEmitidoModel& m) {
        return QStringList{m.id(), m.plantilla(), m.origenTipo(), m.origenId(), m.consecutivo().value_or("(ninguno)"),
                           m.numeroCertificado(), m.serial(), m.equipoDescripcion(), m.empresaNombre(), m.responsable(),
                           m.estado(), QString::number(m.version()),
                           m.fechaEmision() ? m.fechaEmision()->aIso8601() : QStringLiteral("(ninguna)")};
    };
    // A listed row reads every field the same way as a model built from the whole document,
    // whatever its type.
    EXPECT_EQ(campos(listado), campos(entero));
    // The number stored as 1.50 becomes the text "1.5".
    EXPECT_EQ(campos(listado)[5], "1.5");
    // The values are read by id.
    EXPECT_EQ(proveedor->completo(QStringLiteral("x"))->general(), entero.general());
}

TEST_F(ProviderCertificados, CargandoMientrasCorraAlgunaCarga) {
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok","data":[]})");
    retenida.esperarLiberacion = true;
    api.responder("GET", kRuta, retenida);
    // This load downloads and stays stuck on the held GET until it is released.
    auto remota = proveedor->cargar(true);
    EXPECT_TRUE(proveedor->cargando());
    // A local-only load finishes while the download is held. cargando stays true because a load is
    // still running.
    runSync(proveedor->cargar(false));
    EXPECT_TRUE(proveedor->cargando());
    api.liberar();
    runSync(std::move(remota));
    EXPECT_FALSE(proveedor->cargando());
}

TEST_F(ProviderCertificados, ElPdfSeRecalculaDesdeLosValoresGuardados) {
    const CertificadoEmitidoModel desconocido = CertificadoEmitidoModel::fromMap(Json{{"id", "c"}, {"plantilla", "x"}});
    // An unknown template code fails with this message and produces no PDF.
    EXPECT_EQ(errorDe(proveedor->pdf(desconocido)), "Bad state: Plantilla desconocida: x");

    // The values and rows as stored, and a stale stored result the document never reads.
    Json documento{{"id", "cert:equipo:eq-7:phmetro"}, {"plantilla", "phmetro"}, {"origen_tipo", "equipo"}, {"origen_id", "eq-7"},
                   {"numero_certificado", "pH250314-57"},
                   {"datos", {{"general", {{"cliente", "Lácteos del Valle S.A.S."}, {"resolucion", "0,01"}, {"elaboro", "Ana Ruiz"}}},
                              {"tablas", {{"mediciones", Json::array({{{"patron", "7.01"}, {"instrumento", "7.03"}}})}}}}},
                   {"resultados", {{"resumen", {{"error_maximo", 999}}}}}};
    // The text of all pages is joined and its whitespace collapsed, so phrases can be matched
    // across line breaks.
    const auto textoDe = [](const QByteArray& pdf) { return pruebas::textosPaginasPdf(pdf).join(u' ').simplified(); };
    // The version printed: a stored 3, a missing one, one that is no number.
    const struct {
        std::optional<Json> version;
        const char* texto;
    } versiones[] = {{Json(3), "Versión 3"}, {std::nullopt, "Versión 1"}, {Json("tres"), "Versión 1"}};
    for (const auto& caso : versiones) {
        Json conVersion = documento;
        if (caso.version) conVersion["version"] = *caso.version;
        // A version that is missing or not a number prints as version 1.
        const QString texto = textoDe(runSync(proveedor->pdf(CertificadoEmitidoModel::fromMap(conVersion))));
        EXPECT_TRUE(texto.contains(QString::fromUtf8(caso.texto))) << caso.texto;
    }

    // A row of the list (what the logistics detail holds) has its values read by id.
    documentos.guardar(kModuloCertificado, QStringLiteral("cert:equipo:eq-7:phmetro"), documento);
    runSync(proveedor->cargar(false));
    const std::vector<CertificadoEmitidoModel> listados = proveedor->delOrigen(QStringLiteral("equipo"), QStringLiteral("eq-7"));
    ASSERT_EQ(listados.size(), 1u);
    // A listed row does not carry the values, so pdf has to read them from the stored document.
    ASSERT_FALSE(listados[0].completo());
    const QByteArray pdf = runSync(proveedor->pdf(listados[0]));
    const QString texto = textoDe(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("Cliente Lácteos del Valle S.A.S."))) << texto.toStdString();
    // The row shows its number, the reference value, the instrument reading and their difference:
    // 7.03 − 7.01 = 0.02.
    EXPECT_TRUE(texto.contains(QStringLiteral("1 7.01 7.03 0.02")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Error máximo encontrado 0.020")));
    EXPECT_FALSE(texto.contains(QStringLiteral("999")));
    // The company of the build's settings.
    EXPECT_TRUE(texto.contains(ajustes::razonSocialEmpresa()));
    EXPECT_TRUE(texto.contains(ajustes::contactoEmpresa() + QStringLiteral(" | Copia No Controlada")));
    // The PDF title is the template's name followed by the certificate number.
    EXPECT_EQ(pruebas::informacionPdf(pdf)->at(QStringLiteral("Title")), QStringLiteral("Medidor de pH pH250314-57"));

    // One no longer stored is refused, not printed empty.
    db.ejecutar(QStringLiteral("DELETE FROM modulo_documentos WHERE id = 'cert:equipo:eq-7:phmetro'"));
    EXPECT_EQ(errorDe(proveedor->pdf(listados[0])),
              "Bad state: El certificado ya no está guardado en este equipo: cert:equipo:eq-7:phmetro");
}

}  // namespace
