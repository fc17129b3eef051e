// The laboratory document: registering typed updates (the state they leave, what is stored and
// what is queued, the item's state in the same transaction), assigning technicians, and the state
// holder against the API stand-in through the push engine and the module-document handler.

#include "base_laboratorio.h"

#include "claves_json.h"

#include "providers/laboratorio_provider.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "services/laboratorio_service.h"
#include "sync/sync_manager.h"
#include "utils/errores.h"

#include <QTimer>

#include <map>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Path of the laboratory requests. The queue endpoint read by colaLab is this name without the
// leading slash.
const char* const kRutaLab = "/laboratorio_intervenciones.php";

// Decodes the literals as UTF-8, so accented states such as "Pendiente de recepción" compare equal
// to the stored text.
QString textoDoc(const char* texto) { return QString::fromUtf8(texto); }


// Fixture pairing the module-document repository, where laboratory documents are stored, with the
// service that registers updates. Both work on the base's database.
class DocumentoLab : public BaseLaboratorio {
protected:
    // An item row in that state.
    void item(const QString& id, const QString& estado) { EquipoEnServicioRepository(db).insertar(equipo(id, estado)); }

    // Every update built here has the same occurrence time and user. Tests vary the item, the
    // prior state, the type and the optional diagnosis.
    RegistroActualizacion registro(const QString& equipoId, const QString& estado, const QString& tipo,
                                   std::optional<QString> diagnostico = std::nullopt) {
        return {.equipoId = equipoId,
                .estadoActual = estado,
                .tipo = tipo,
                .diagnostico = std::move(diagnostico),
                .ocurridoEn = FechaHora::local(2026, 3, 5, 14, 7),
                .usuarioId = QStringLiteral("u1"),
                .usuarioNombre = QStringLiteral("Ana Ruiz")};
    }

    // Only rows for the laboratory endpoint, so rows for other endpoints never count.
    std::vector<FilaEncolada> colaLab() { return colaDe("laboratorio_intervenciones.php"); }
    // The stored document for the item, or nullopt when none was stored.
    std::optional<Json> guardado(const QString& id) { return documentos.obtener(kModuloLaboratorio, id); }

    ModuloDocumentoRepository documentos{db};
    LaboratorioService servicio{db};
};

// Each case inserts a fresh item eq-n in a sentinel state. When the case lists earlier update
// types, a document holding those entries is stored first. The test then checks the returned
// state, the new entry's previous and resulting states, the entry count and the stored copy. The
// item row must hold the resulting state only when escribeFila is set.
TEST_F(DocumentoLab, ElEstadoQueDejaCadaTipo) {
    // The row starts in a state of its own: it changes only when the update moves the state.
    const QString sinTocar = QStringLiteral("fila sin tocar");
    struct Caso {
        const char* tipo;
        const char* estado;
        std::initializer_list<const char*> previas;
        const char* resultante;
        bool escribeFila;
    };
    // For example, a reception on a finished item stays Finalizado and leaves the row alone. An
    // intervention after finishing reopens the item to En intervención and writes the row.
    const Caso casos[] = {
        {"recepcion", "Ingresado al laboratorio", {}, "Recibido", true},
        {"recepcion", "Pendiente de recepción", {}, "Recibido", true},
        {"recepcion", "Finalizado", {"diagnostico", "finalizacion"}, "Finalizado", false},
        {"diagnostico", "Recibido", {}, "En diagnóstico", true},
        {"diagnostico", "En intervención", {}, "En intervención", false},
        {"intervencion", "Finalizado", {"diagnostico", "finalizacion"}, "En intervención", true},
        {"continuidad", "Finalizado", {"intervencion", "finalizacion"}, "En intervención", true},
        {"finalizacion", "En intervención", {"intervencion"}, "Finalizado", true},
        {"certificacion", "Finalizado", {"intervencion", "finalizacion"}, "Listo para entrega", true},
        {"actualizacion", "Listo para entrega", {"finalizacion", "certificacion"}, "Listo para entrega", false},
        {"actualizacion", "En diagnóstico", {}, "En diagnóstico", false},
        // A state outside the order takes the proposed one.
        {"diagnostico", "", {}, "En diagnóstico", true},
    };
    int n = 0;
    for (const Caso& c : casos) {
        const QString id = QStringLiteral("eq-%1").arg(++n);
        item(id, sinTocar);
        // Only cases with earlier entries get a stored document. The others start from none.
        if (c.previas.size() > 0) {
            Json previas = Json::array();
            for (const char* tipo : c.previas) previas.push_back(Json{{"tipo", tipo}});
            documentos.guardar(kModuloLaboratorio, id, Json{{"id", json::utf8(id)}, {"actualizaciones", previas}, {"tecnicos", Json::array()}});
        }
        // The entry records the case's state as the previous one, not the row's sentinel.
        const Json doc = servicio.registrar(registro(id, textoDoc(c.estado), textoDoc(c.tipo), QStringLiteral("Revisión")));
        const Json& entrada = doc["actualizaciones"].back();
        EXPECT_EQ(doc["estado"], c.resultante) << c.tipo << " / " << c.estado;
        EXPECT_EQ(entrada["estado_anterior"], c.estado) << c.tipo;
        EXPECT_EQ(entrada["estado_resultante"], c.resultante) << c.tipo << " / " << c.estado;
        EXPECT_EQ(doc["actualizaciones"].size(), c.previas.size() + 1) << c.tipo;
        EXPECT_EQ(*guardado(id), doc) << c.tipo;
        EXPECT_EQ(columnaEquipo("estado", id), c.escribeFila ? textoDoc(c.resultante) : sinTocar) << c.tipo << " / " << c.estado;
    }
    // Each registration queues exactly one row, including those that leave the state unchanged.
    EXPECT_EQ(colaLab().size(), std::size(casos));
}

TEST_F(DocumentoLab, UnaPrimeraRecepcionSinTextos) {
    item(QStringLiteral("eq-1"), QStringLiteral("Ingresado al laboratorio"));
    // Before any registration, the service answers with the empty document for the id.
    EXPECT_EQ(servicio.documento(QStringLiteral("eq-1")), DocumentoLaboratorio::vacio(QStringLiteral("eq-1")));
    RegistroActualizacion r = registro(QStringLiteral("eq-1"), QStringLiteral("Ingresado al laboratorio"), QStringLiteral("recepcion"));
    // The extra 250 shows up as .000250 in ocurrido_en.
    r.ocurridoEn = FechaHora::local(2026, 3, 5, 14, 7, 0, 0, 250);
    r.tecnicoId = QStringLiteral("t9");
    const Json doc = servicio.registrar(r);

    // After a local registration the document carries _pendiente. The server copy that replaces it
    // later has no such key.
    EXPECT_EQ(claves(doc), std::vector<std::string>({"id", "actualizaciones", "tecnicos", "estado", "_pendiente"}));
    const Json& e = doc["actualizaciones"][0];
    EXPECT_EQ(claves(e), std::vector<std::string>({"id", "equipo_en_servicio_id", "tipo", "tecnico_id", "ocurrido_en", "estado_anterior",
                                      "estado_resultante", "tecnico_nombre", "usuario_id", "usuario_nombre", "archivos",
                                      "_pendiente"}));
    EXPECT_TRUE(json::qs(e["id"].get<std::string>()).startsWith("lab-"));
    EXPECT_EQ(e["ocurrido_en"], "2026-03-05T14:07:00.000250");
    // No technician name was given, so the entry takes the user's name.
    EXPECT_EQ(e["tecnico_nombre"], "Ana Ruiz");
    EXPECT_EQ(e["archivos"], Json::array());

    const auto filas = colaLab();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].operacion, "CREAR");
    // The queued payload wraps the action name, an op- operation id and the entry's data. The same
    // entry id links the stored entry to the queued data.
    EXPECT_EQ(claves(filas[0].payload), std::vector<std::string>({"accion", "op_id", "datos"}));
    EXPECT_EQ(filas[0].payload["accion"], "registrar");
    EXPECT_TRUE(json::qs(filas[0].payload["op_id"].get<std::string>()).startsWith("op-"));
    // With no diagnosis, datos holds only these five keys.
    EXPECT_EQ(claves(filas[0].payload["datos"]), std::vector<std::string>({"id", "equipo_en_servicio_id", "tipo", "tecnico_id", "ocurrido_en"}));
    EXPECT_EQ(filas[0].payload["datos"]["id"], e["id"]);

    // Whole milliseconds keep three digits.
    const Json segundo = servicio.registrar(registro(QStringLiteral("eq-1"), QStringLiteral("Recibido"), QStringLiteral("actualizacion")));
    EXPECT_EQ(segundo["actualizaciones"][1]["ocurrido_en"], "2026-03-05T14:07:00.000");
    EXPECT_EQ(segundo["actualizaciones"].size(), 2u);
}

TEST_F(DocumentoLab, UnRechazoOUnFalloNoDejanNada) {
    item(QStringLiteral("eq-1"), QStringLiteral("Recibido"));
    try {
        // Finalising is refused when there is no earlier diagnosis or intervention entry, even
        // though a diagnosis text is passed.
        servicio.registrar(registro(QStringLiteral("eq-1"), QStringLiteral("Recibido"), QStringLiteral("finalizacion"), QStringLiteral("x")));
        FAIL() << "sin rechazo";
    } catch (const ErrorEstado& e) {
        EXPECT_EQ(e.mensaje(), textoDoc("Registre al menos un diagnóstico o intervención antes de finalizar."));
    }
    // The item's state cannot be written: the document and its operation go back too.
    db.ejecutar(QStringLiteral("CREATE TEMP TRIGGER estado_bloqueado BEFORE UPDATE ON equipos_en_servicio "
                               "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    EXPECT_THROW(servicio.registrar(registro(QStringLiteral("eq-1"), QStringLiteral("Recibido"), QStringLiteral("diagnostico"),
                                             QStringLiteral("Golpe"))),
                 ErrorKorvan);
    // Nothing from the failed registration survives: no document and no queue row.
    EXPECT_FALSE(guardado(QStringLiteral("eq-1")));
    EXPECT_TRUE(colaLab().empty());
    EXPECT_EQ(columnaEquipo("estado", QStringLiteral("eq-1")), QStringLiteral("Recibido"));
    // A note moves no state, so it is stored.
    servicio.registrar(registro(QStringLiteral("eq-1"), QStringLiteral("Recibido"), QStringLiteral("actualizacion")));
    // The trigger is still in place, so this passes only because a note writes no item row.
    EXPECT_TRUE(guardado(QStringLiteral("eq-1")));
}

TEST_F(DocumentoLab, AsignarTecnicosReemplazaLaListaEnOrden) {
    // Assigning replaces the whole list in the given order. An empty list clears it and is still
    // queued.
    servicio.asignarTecnicos(QStringLiteral("eq-1"), {{QStringLiteral("t2"), QStringLiteral("Bea")}, {QStringLiteral("t1"), QStringLiteral("Ana")}});
    EXPECT_EQ((*guardado(QStringLiteral("eq-1")))["tecnicos"],
              Json::parse(R"([{"tecnico_id": "t2", "nombre": "Bea"}, {"tecnico_id": "t1", "nombre": "Ana"}])"));
    const Json doc = servicio.asignarTecnicos(QStringLiteral("eq-1"), {});
    EXPECT_EQ(doc["tecnicos"], Json::array());
    EXPECT_EQ(doc["_pendiente"], true);
    EXPECT_EQ(*guardado(QStringLiteral("eq-1")), doc);
    const auto filas = colaLab();
    ASSERT_EQ(filas.size(), 2u);
    // The payload sends only the technician ids, in order, without their names.
    EXPECT_EQ(filas[0].payload["datos"], Json::parse(R"({"id": "eq-1", "tecnicos": ["t2", "t1"]})"));
    // The second assignment queues as an update with the action asignar_tecnicos.
    EXPECT_EQ(filas[1].operacion, "ACTUALIZAR");
    EXPECT_EQ(filas[1].payload["accion"], "asignar_tecnicos");
    EXPECT_EQ(filas[1].payload["datos"], Json::parse(R"({"id": "eq-1", "tecnicos": []})"));
}

// The entry and the queued row of a registration with what differs between two items (their ids,
// the item's id, the queue id) blanked, to compare what two ways of storing leave.
Json sinIdentidad(Json valor) {
    for (const char* clave : {"id", "equipo_en_servicio_id", "op_id"}) {
        if (valor.is_object() && valor.contains(clave)) valor[clave] = "-";
    }
    // Blanking happens at each level before recursing into object and array children. Blanked
    // values are strings and are not visited again, and a scalar passed in comes back unchanged.
    if (valor.is_object()) {
        for (auto& [clave, hijo] : valor.items()) {
            if (hijo.is_structured()) hijo = sinIdentidad(hijo);
        }
    } else if (valor.is_array()) {
        for (Json& hijo : valor) hijo = sinIdentidad(hijo);
    }
    return valor;
}

// Several updates stored in batches (the payloads made on the thread pool) leave what storing
// them one by one leaves, while a zero-interval timer keeps firing; a refusal is that update's
// outcome and the others are stored.
TEST_F(DocumentoLab, VariasEnLotesDejanLoMismoQueUnaAUnaYLaVentanaResponde) {
    // A provider over the same database. registrarVarios returns one exception pointer per update,
    // null when that update was stored.
    LaboratorioProvider lab(db);
    // The second photo's size is not a multiple of three, so its base64 ends in padding. The last
    // check compares it byte for byte.
    const std::vector<Adjunto> fotos{Adjunto(QStringLiteral("celda.jpg"), QByteArray(300000, 'a')),
                                     Adjunto(QStringLiteral("placa.jpg"), QByteArray(200001, 'b'))};
    std::vector<RegistroActualizacion> varios;
    for (int i = 1; i <= 5; ++i) {
        // Each index gets a batch item m<i> and a twin u<i> for the one-by-one path, both starting
        // in Recibido.
        item(QStringLiteral("m%1").arg(i), QStringLiteral("Recibido"));
        item(QStringLiteral("u%1").arg(i), QStringLiteral("Recibido"));
        // The fifth asks for a certification the item is not ready for.
        RegistroActualizacion r = registro(QStringLiteral("m%1").arg(i), QStringLiteral("Recibido"),
                                           i < 5 ? QStringLiteral("diagnostico") : QStringLiteral("certificacion"), QStringLiteral("Celda"));
        r.trabajoRealizado = QStringLiteral("Ajuste");
        r.tecnicoId = QStringLiteral("t1");
        r.tecnicoNombre = QStringLiteral("Bea");
        r.fotos = fotos;
        varios.push_back(std::move(r));
    }
    int latidos = 0;
    QTimer latido;
    // The zero-interval timer counts event-loop turns. At least four ticks show the loop kept
    // running while the batch was stored.
    latido.setInterval(0);
    QObject::connect(&latido, &QTimer::timeout, [&latidos] { ++latidos; });
    latido.start();
    const std::vector<std::exception_ptr> errores = runSync(lab.registrarVarios(varios));
    latido.stop();
    EXPECT_GE(latidos, 4) << "el ciclo de eventos no tuvo turnos durante el guardado";

    ASSERT_EQ(errores.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(errores[i]) << i;
    // The refusal is reported in the fifth slot. Its item gets no document, and the pending count
    // covers only the four stored.
    EXPECT_EQ(textoParaUsuario(errores[4]), QStringLiteral("La certificación requiere que la intervención esté finalizada."));
    EXPECT_FALSE(guardado(QStringLiteral("m5")));
    EXPECT_EQ(lab.pendientes(), 4);
    // The provider's cached document for m2 equals the stored one.
    EXPECT_EQ(lab.doc(QStringLiteral("m2")).mapa(), *guardado(QStringLiteral("m2")));

    // The same updates one by one, as the per-item dialog stores them.
    for (int i = 0; i < 4; ++i) {
        // Copies of the first four updates are retargeted to the twins and go through the service
        // one at a time.
        RegistroActualizacion r = varios[i];
        r.equipoId = QStringLiteral("u%1").arg(i + 1);
        servicio.registrar(r);
    }
    std::map<QString, Json> payloads;
    // The rows are keyed by the item id inside datos, so eight distinct keys prove there is one
    // row per item.
    for (const FilaEncolada& f : colaLab()) payloads[json::qs(f.payload["datos"]["equipo_en_servicio_id"].get<std::string>())] = f.payload;
    ASSERT_EQ(payloads.size(), 8u);
    for (int i = 1; i <= 4; ++i) {
        const QString m = QStringLiteral("m%1").arg(i), u = QStringLiteral("u%1").arg(i);
        SCOPED_TRACE(m.toStdString());
        // With identities blanked, batch storage and single storage leave equal documents and
        // payloads. The stored entry id also matches the queued one.
        EXPECT_EQ(sinIdentidad(*guardado(m)), sinIdentidad(*guardado(u)));
        EXPECT_EQ(sinIdentidad(payloads.at(m)), sinIdentidad(payloads.at(u)));
        EXPECT_EQ(columnaEquipo("estado", m), QStringLiteral("En diagnóstico"));
        EXPECT_EQ((*guardado(m))["actualizaciones"][0]["id"], payloads.at(m)["datos"]["id"]);
    }
    // datos carries each photo under evidencias as the base64 of its raw bytes.
    EXPECT_EQ(payloads.at(QStringLiteral("m1"))["datos"]["evidencias"][1]["base64"],
              QByteArray(200001, 'b').toBase64().toStdString());
}

// A run cut off when its holder goes keeps what its committed batches stored; repeated with the
// same entry ids it stores the rest and none twice.
TEST_F(DocumentoLab, UnaTandaCortadaYRepetidaNoRegistraDosVeces) {
    std::vector<RegistroActualizacion> varios;
    for (int i = 1; i <= 4; ++i) {
        item(QStringLiteral("c%1").arg(i), QStringLiteral("Recibido"));
        RegistroActualizacion r = registro(QStringLiteral("c%1").arg(i), QStringLiteral("Recibido"), QStringLiteral("intervencion"),
                                           QStringLiteral("Cambio de celda"));
        // Fixed entry ids are what let a rerun recognise entries that were already stored.
        r.entradaId = QStringLiteral("lab-corte-%1").arg(i);
        varios.push_back(std::move(r));
    }
    // Held by unique_ptr so the watchdog timer can destroy it in the middle of the run.
    auto lab = std::make_unique<LaboratorioProvider>(db);
    // The holder goes once two updates are stored (one batch each).
    QTimer vigia;
    vigia.setInterval(0);
    // Destroys the provider once at least two rows are queued. The running call then ends with
    // TareaAbandonada.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (lab && colaLab().size() >= 2) lab.reset();
    });
    vigia.start();
    EXPECT_THROW(runSync(lab->registrarVarios(varios)), TareaAbandonada);
    vigia.stop();
    // Between two and three were stored: the committed batches stay and the rest never ran.
    const std::size_t primeras = colaLab().size();
    ASSERT_GE(primeras, 2u);
    ASSERT_LT(primeras, 4u);

    LaboratorioProvider otro(db);
    // A new provider over the same database stores the remainder without errors. Entries already
    // stored are skipped, so each document ends with one entry carrying its fixed id.
    const std::vector<std::exception_ptr> errores = runSync(otro.registrarVarios(varios));
    for (const std::exception_ptr& e : errores) EXPECT_FALSE(e);
    EXPECT_EQ(colaLab().size(), 4u);
    for (int i = 1; i <= 4; ++i) {
        const Json doc = *guardado(QStringLiteral("c%1").arg(i));
        ASSERT_EQ(doc["actualizaciones"].size(), 1u) << i;
        EXPECT_EQ(doc["actualizaciones"][0]["id"], QStringLiteral("lab-corte-%1").arg(i).toStdString());
    }
    // A third run of the same updates finds them all and writes nothing.
    runSync(otro.registrarVarios(varios));
    EXPECT_EQ(colaLab().size(), 4u);
}

// The state holder with the push engine behind it.
class ProviderLab : public DocumentoLab {
protected:
    // The engine runs on the document service, and the active user is set to u1 so queued rows
    // belong to that user. The provider's push callback asks the engine to send what is queued.
    void SetUp() override {
        DocumentoLab::SetUp();
        motor = std::make_unique<SyncManager>(db, contexto, documentos_, LimitesApi{.ordinario = std::chrono::milliseconds(3000)});
        runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
        laboratorio = std::make_unique<LaboratorioProvider>(
            db, [this] { return motor->sincronizarLoEncolado(); }, LimitesApi{.ordinario = std::chrono::milliseconds(3000)});
    }
    // Held answers are released first. The provider goes before the engine, because its callback
    // refers to the engine.
    void TearDown() override {
        api.liberar();
        laboratorio.reset();
        motor.reset();
        DocumentoLab::TearDown();
    }
    // A server answer with one reception entry, srv-1, and the given state. Its data part is what
    // the provider should end up holding.
    static Json copiaServidor(const char* id, const char* estado) {
        return {{"status", "ok"},
                {"data", {{"id", id}, {"estado", estado}, {"actualizaciones", Json::array({Json{{"tipo", "recepcion"}, {"id", "srv-1"}}})},
                          {"tecnicos", Json::array()}}}};
    }

    UsuarioDocumentoService documentos_{*cliente};
    std::unique_ptr<SyncManager> motor;
    std::unique_ptr<LaboratorioProvider> laboratorio;
};

TEST_F(ProviderLab, ConDosFotosYTrasLaPasadaQuedaLaCopiaDelServidor) {
    item(QStringLiteral("eq-1"), QStringLiteral("Recibido"));
    // The POST answer waits until released, so the local state can be checked before the server
    // copy arrives.
    RespuestaGuion retenida = RespuestaGuion::json(200, copiaServidor("eq-1", "En diagnóstico").dump());
    retenida.esperarLiberacion = true;
    api.responder("POST", kRutaLab, retenida);
    RegistroActualizacion r = registro(QStringLiteral("eq-1"), QStringLiteral("Recibido"), QStringLiteral("diagnostico"),
                                       QStringLiteral("Celda dañada"));
    // The first photo is short enough that its whole base64 is compared below.
    r.fotos = {Adjunto(QStringLiteral("uno.jpg"), QByteArray("\xff\xd8uno", 5)), Adjunto(QStringLiteral("dos.jpg"), QByteArray(300, 'x'))};
    // Not awaited, so the checks that follow run while the held POST is still unanswered.
    laboratorio->registrar(r);

    // Cached, counted and queued at once; the bytes only in the queue.
    EXPECT_EQ(laboratorio->pendientes(), 1);
    const DocumentoLaboratorio local = laboratorio->doc(QStringLiteral("eq-1"));
    ASSERT_EQ(local.actualizaciones().size(), 1u);
    const std::vector<Json> archivos = local.actualizaciones()[0].archivos;
    ASSERT_EQ(archivos.size(), 2u);
    EXPECT_EQ(claves(archivos[0]), std::vector<std::string>({"id", "categoria", "nombre", "tamano", "local"}));
    EXPECT_EQ(archivos[0]["categoria"], "evidencia");
    EXPECT_EQ(archivos[1]["tamano"], 300);
    // The stored document lists photos by metadata only. The base64 content lives only in the
    // queued payload.
    EXPECT_FALSE(json::texto(*guardado(QStringLiteral("eq-1"))).contains(QStringLiteral("base64")));
    const Json datos = colaLab().at(0).payload["datos"];
    ASSERT_EQ(datos["evidencias"].size(), 2u);
    EXPECT_EQ(datos["evidencias"][0], Json::parse(R"({"nombre": "uno.jpg", "base64": "/9h1bm8="})"));
    EXPECT_EQ(datos["evidencias"][1]["nombre"], "dos.jpg");

    // Waits for the request to reach the server, then releases it. Pending drops to zero and the
    // cache becomes the server copy.
    ASSERT_TRUE(esperarCondicion([&] { return api.peticionesA(kRutaLab).size() == 1; }));
    api.liberar();
    ASSERT_TRUE(esperarCondicion([&] { return laboratorio->pendientes() == 0; }));
    EXPECT_EQ(laboratorio->doc(QStringLiteral("eq-1")).mapa(), copiaServidor("eq-1", "En diagnóstico")["data"]);
    EXPECT_FALSE(laboratorio->cargando());
    const auto campos = camposFormulario(api.peticionesA(kRutaLab)[0].cuerpo);
    // The form body sends accion as its first field.
    EXPECT_EQ(campos.at(0), (std::pair<std::string, std::string>("accion", "registrar")));
}

// The rows of several updates stored together belong to the signed-in user, as a single update's
// row does (the push engine sends a user's own rows only), and hold the payload as text.
TEST_F(ProviderLab, VariasQuedanEncoladasAlUsuarioActivoComoUna) {
    // Pushing stays suspended while this value lives, so every row remains queued.
    const Suspension retenido = contexto.suspension().suspender();
    for (const char* id : {"v1", "v2", "v3"}) item(textoDoc(id), QStringLiteral("Recibido"));
    std::vector<RegistroActualizacion> varios;
    for (const char* id : {"v1", "v2"}) {
        RegistroActualizacion r = registro(textoDoc(id), QStringLiteral("Recibido"), QStringLiteral("diagnostico"), QStringLiteral("Celda"));
        r.fotos = {Adjunto(QStringLiteral("celda.jpg"), QByteArray(70000, 'c'))};
        varios.push_back(std::move(r));
    }
    for (const std::exception_ptr& e : runSync(laboratorio->registrarVarios(varios))) EXPECT_FALSE(e);
    RegistroActualizacion suelto = varios[0];
    suelto.equipoId = QStringLiteral("v3");
    laboratorio->registrar(suelto);
    // SQLite's typeof(payload) must be text for all three rows, the batch rows included.
    const std::vector<FilaSql> filas = db.consultar(
        QStringLiteral("SELECT registro_id, usuario_id, typeof(payload) AS tipo FROM sync_pendientes WHERE endpoint = "
                       "'laboratorio_intervenciones.php' ORDER BY registro_id"));
    ASSERT_EQ(filas.size(), 3u);
    for (const FilaSql& f : filas) {
        SCOPED_TRACE(f.texto(u"registro_id").value_or(QString()).toStdString());
        EXPECT_EQ(f.texto(u"usuario_id"), QStringLiteral("u1"));
        EXPECT_EQ(f.texto(u"tipo"), QStringLiteral("text"));
    }
    // The batch row keeps the photo's full base64.
    EXPECT_EQ(colaLab().at(0).payload["datos"]["evidencias"][0]["base64"], QByteArray(70000, 'c').toBase64().toStdString());
}

TEST_F(ProviderLab, ElPullNoPisaLoEncoladoYSinConexionCargaLoLocal) {
    // The push is held back: the queued operation stays while the pull runs.
    const Suspension retenido = contexto.suspension().suspender();
    laboratorio->asignarTecnicos(QStringLiteral("eq-1"), {});
    responder("GET", kRutaLab, copiaServidor("eq-1", "Finalizado"));
    // A queued operation exists for eq-1, so the pulled copy is not applied. The document keeps
    // _pendiente and has no state.
    runSync(laboratorio->cargarEquipo(QStringLiteral("eq-1")));
    EXPECT_FALSE(laboratorio->sinConexion());
    EXPECT_EQ(laboratorio->doc(QStringLiteral("eq-1")).mapa()["_pendiente"], true);
    EXPECT_EQ(laboratorio->doc(QStringLiteral("eq-1")).estado(), std::nullopt);
    // Single-item pulls ask by equipo_en_servicio_id.
    EXPECT_EQ(api.peticionesA(kRutaLab).back().parametro("equipo_en_servicio_id"), "eq-1");

    // Without a queued operation the pulled copy is stored; a failed pull keeps the local one.
    responder("GET", kRutaLab, copiaServidor("eq-2", "Finalizado"));
    runSync(laboratorio->cargarEquipo(QStringLiteral("eq-2")));
    EXPECT_EQ(laboratorio->doc(QStringLiteral("eq-2")).estado(), QStringLiteral("Finalizado"));
    // A closed connection sets sinConexion but keeps the stored eq-2. Pending still counts the
    // eq-1 assignment.
    api.responder("GET", kRutaLab, RespuestaGuion::cerrada());
    runSync(laboratorio->cargarEquipo(QStringLiteral("eq-2")));
    EXPECT_TRUE(laboratorio->sinConexion());
    EXPECT_EQ(laboratorio->doc(QStringLiteral("eq-2")).estado(), QStringLiteral("Finalizado"));
    EXPECT_EQ(laboratorio->pendientes(), 1);

    // A request's documents, by its id.
    responder("GET", kRutaLab, BaseEnvio::lista({copiaServidor("eq-3", "Recibido")["data"], Json{{"id", ""}}}));
    runSync(laboratorio->cargarSolicitud(QStringLiteral("sol-1"), {QStringLiteral("eq-3"), QStringLiteral("eq-4")}));
    EXPECT_FALSE(laboratorio->sinConexion());
    EXPECT_EQ(laboratorio->doc(QStringLiteral("eq-3")).estado(), QStringLiteral("Recibido"));
    EXPECT_TRUE(laboratorio->documentos().contains(QStringLiteral("eq-4")));
    // Request loads ask by solicitud_id.
    EXPECT_EQ(api.peticionesA(kRutaLab).back().parametro("solicitud_id"), "sol-1");
}

}  // namespace
