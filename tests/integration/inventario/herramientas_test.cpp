// The tools register against the API stand-in: its download (skipped, kept and refused elements,
// a failure midway), its start-up work, its writes with their queue entries (the list follows
// only what was committed), and the send handlers of the register and of the tool assignments.

#include "../sync/base_envio.h"

#include "database/tablas/inventario_herramientas.h"
#include "providers/inventario_herramienta_provider.h"

#include <QSignalSpy>
#include <QTest>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Builds on BaseEnvio, which supplies db, repo, api, contexto, documentos and the ahora clock used
// below, and adds one tools provider with helpers that read the table and the queue directly.
class Herramientas : public BaseEnvio {
protected:
    // The base setup must come first, since contexto is created there.
    void SetUp() override {
        BaseEnvio::SetUp();
        // One tool per batch: a failure midway shows which batches stayed.
        contexto.establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    }

    // Only id, code, name, estado and date are set. The insert bypasses the provider, so nothing
    // is queued for this row.
    void guardarLocal(const QString& id, const QString& nombre) {
        db.insertar(db.inventarioHerramientas(),
                    InventarioHerramientasCompanion::insert({.id = id,
                                                             .codigoInterno = QStringLiteral("L-") + id,
                                                             .nombre = nombre,
                                                             .estado = QStringLiteral("OK"),
                                                             .fechaActualizacion = FechaHora::local(2025, 1, 1)}));
    }
    // Reads straight from the table, sorted by id, so the order never depends on insertion. A null
    // id shows as an empty string.
    QStringList idsDe(const QString& tabla) {
        QStringList ids;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT id FROM %1 ORDER BY 1").arg(tabla))) ids << f.texto(u"id").value_or(QString());
        return ids;
    }
    // Yields an empty Json when the queue row is missing or its payload does not parse, so a
    // missing entry makes field lookups return their defaults instead of throwing.
    Json payloadDe(const QString& id) {
        const auto f = db.consultar(QStringLiteral("SELECT payload FROM sync_pendientes WHERE id = ?"), {id});
        return f.empty() ? Json() : json::parsear(f.front().texto(u"payload").value_or(QString())).value_or(Json());
    }
    // "-" marks a missing row, so it cannot be mistaken for a row whose name is null, which gives
    // an empty string.
    QString nombreDe(const QString& id) {
        const auto f = db.consultar(QStringLiteral("SELECT nombre FROM inventario_herramientas WHERE id = ?"), {id});
        return f.empty() ? QStringLiteral("-") : f.front().texto(u"nombre").value_or(QString());
    }
    // Sorted, unlike the table-order checks, so the comparison does not depend on how the provider
    // orders its list.
    QStringList idsLista() const {
        QStringList ids;
        for (const InventarioHerramientaModel& h : herramientas.herramientas()) ids << h.id.value_or(QStringLiteral("?"));
        ids.sort();
        return ids;
    }
    // "id operacion estado" of every queue row of the register.
    QStringList colaHerramientas() {
        // Rows come in rowid (insertion) order. The estado part is empty when the payload has
        // none.
        QStringList r;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT id, operacion, payload FROM sync_pendientes ORDER BY rowid"))) {
            const Json p = json::parsear(f.texto(u"payload").value_or(QString())).value_or(Json());
            r << f.texto(u"id").value_or(QString()) + u' ' + f.texto(u"operacion").value_or(QString()) + u' ' +
                     json::textoODefecto(p, "estado");
        }
        return r;
    }
    // A null id leaves the choice to the provider. The date gets an extra 123456 µs so it carries
    // a fraction of a second; the write test checks that the stored payload drops it (".000").
    static InventarioHerramientaModel nueva(const char* id, const char* estado = "Disponible") {
        return {.id = id ? std::optional<QString>(QString::fromUtf8(id)) : std::nullopt,
                .codigoInterno = QStringLiteral("C-1"),
                .nombre = QStringLiteral("Taladro"),
                .estado = QString::fromUtf8(estado),
                .cantidad = 2,
                .fechaActualizacion = FechaHora::ahora().sumarMicrosegundos(123456)};
    }

    // Built with false, unlike the start-up test's provider built with db alone; the tests here
    // call the download themselves.
    InventarioHerramientaProvider herramientas{db, false};
};

// Of the six data elements, five are objects, matching the logged received count of 5. The two
// without a usable id are ignored, h-pend keeps its local version, and h1 and h2 are written.
// Locales: 4 is h-pend, h-solo-local, h1 and h2.
TEST_F(Herramientas, LaDescargaGuardaLoQueLeCorrespondeYConservaLoLocal) {
    guardarLocal(QStringLiteral("h-pend"), QStringLiteral("Versión local"));
    guardarLocal(QStringLiteral("h-solo-local"), QStringLiteral("Sin servidor"));
    // This pending ACTUALIZAR is what makes the download keep h-pend's local name.
    repo.agregar({.endpoint = modulos::herramientas.endpoint,
                  .entidad = modulos::herramientas.entidad,
                  .operacion = TipoOperacion::actualizar,
                  .id = QStringLiteral("InventarioHerramienta_h-pend_ACTUALIZAR"),
                  .payload = Json{{"id", "h-pend"}},
                  .registroId = QStringLiteral("h-pend")});
    responder("GET", "/inventario_herramientas.php",
              {{"status", "ok"},
               {"data",
                {{{"id", "h1"}, {"codigo_interno", "C1"}, {"nombre", "Pinza"}},
                 "no es un objeto",
                 {{"nombre", "Sin id"}},
                 {{"id", "   "}, {"nombre", "Id de blancos"}},
                 {{"id", "h-pend"}, {"nombre", "Versión del servidor"}},
                 {{"id", "h2"}, {"nombre", "Martillo"}, {"cantidad", "7"}}}}});
    runSync(herramientas.sincronizarDesdeApi());
    // h-solo-local survives because the download never removes rows the server did not send.
    EXPECT_EQ(idsDe(QStringLiteral("inventario_herramientas")), (QStringList{"h-pend", "h-solo-local", "h1", "h2"}));
    EXPECT_EQ(nombreDe(QStringLiteral("h-pend")), QStringLiteral("Versión local"));
    EXPECT_EQ(idsLista(), (QStringList{"h-pend", "h-solo-local", "h1", "h2"}));
    const QString log = registro().join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("INVENTARIO HERRAMIENTAS: recibidas desde API = 5")));
    EXPECT_EQ(log.count(QStringLiteral("INVENTARIO HERRAMIENTAS: registro API ignorado sin ID.")), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("INVENTARIO HERRAMIENTAS: se conserva versión local con cambios pendientes. ID=h-pend")));
    EXPECT_TRUE(log.contains(QStringLiteral("Locales: 4")));
    // error() stays empty after a successful download that skipped elements.
    EXPECT_FALSE(herramientas.error());
    // The request carried the register's token.
    EXPECT_EQ(api.peticionesA("/inventario_herramientas.php").front().cabecera("X-KORVAN-TOKEN"), token("inventario_herramientas"));
}

// Each of the two answers (data as an object, data missing) gives the same error. The table is
// untouched and error() stays empty: a failed download is reported to the caller only.
TEST_F(Herramientas, UnaRespuestaSinListaFallaSinEscribirYUnFalloAMitadConservaLoEscrito) {
    guardarLocal(QStringLiteral("h-local"), QStringLiteral("Local"));
    for (const Json& respuesta : {Json{{"status", "ok"}, {"data", {{"id", "h1"}}}}, Json{{"status", "ok"}}}) {
        responder("GET", "/inventario_herramientas.php", respuesta);
        EXPECT_EQ(errorDe(herramientas.sincronizarDesdeApi()), QStringLiteral("ApiException: La API no devolvió una lista de herramientas."))
            << respuesta.dump();
        EXPECT_EQ(idsDe(QStringLiteral("inventario_herramientas")), QStringList{"h-local"});
        EXPECT_FALSE(herramientas.error());
    }
    // The third tool's write fails: the two before it stay, the download ends with the failure.
    responder("GET", "/inventario_herramientas.php",
              {{"status", "ok"}, {"data", {{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}, {{"id", "d"}}}}});
    // The trigger aborts only the insert of id c. With one tool per batch, a and b are already
    // committed, c fails, and d is never reached.
    db.ejecutar(QStringLiteral("CREATE TRIGGER falla_c BEFORE INSERT ON inventario_herramientas WHEN NEW.id = 'c' "
                               "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    EXPECT_TRUE(errorDe(herramientas.sincronizarDesdeApi()).contains(QStringLiteral("disco lleno")));
    EXPECT_EQ(idsDe(QStringLiteral("inventario_herramientas")), (QStringList{"a", "b", "h-local"}));
    // Even this midway failure does not set error().
    EXPECT_FALSE(herramientas.error());
}

// The answer is held until api.liberar(), so the test can look at the push suspension while the
// request is still open.
TEST_F(Herramientas, LaDescargaRetieneElEnvioDesdeLaPeticionHastaEscribir) {
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok","data":[{"id":"h1","nombre":"Pinza"}]})");
    retenida.esperarLiberacion = true;
    api.responder("GET", "/inventario_herramientas.php", retenida);
    QCoro::Task<> descarga = herramientas.sincronizarDesdeApi();
    // Waits up to 5000 ms for the request to reach the server before checking the suspension.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !api.peticionesA("/inventario_herramientas.php").empty(); }, 5000));
    EXPECT_TRUE(contexto.suspension().estaSuspendida()) << "no push pass while the server's copy is on its way";
    api.liberar();
    // Once the answer is written, the suspension is lifted again.
    runSync(std::move(descarga));
    EXPECT_FALSE(contexto.suspension().estaSuspendida());
    EXPECT_EQ(idsDe(QStringLiteral("inventario_herramientas")), QStringList{"h1"});
}

// The server answers 500. Start-up still loads the one local tool, makes exactly one request,
// leaves error() and cargando false, and keeps the server's message out of the log.
TEST_F(Herramientas, ElTrabajoDeArranqueCargaYDescargaSinRegistrarNiGuardarSuFallo) {
    guardarLocal(QStringLiteral("h-local"), QStringLiteral("Local"));
    responder("GET", "/inventario_herramientas.php", {{"status", "error"}, {"message", "caído"}}, 500);
    InventarioHerramientaProvider conArranque{db};
    runSync(conArranque.inicializacion());
    EXPECT_EQ(conArranque.herramientas().size(), 1u);
    EXPECT_FALSE(conArranque.error());
    EXPECT_FALSE(conArranque.cargando());
    EXPECT_EQ(api.peticionesA("/inventario_herramientas.php").size(), 1u);
    EXPECT_FALSE(registro().join(u'\n').contains(QStringLiteral("caído")));
    // Awaiting it again once it is over returns at once.
    runSync(conArranque.inicializacion());
}

// Deleting in this register never removes a row: estado becomes INACTIVO and the change is queued
// like any other write.
TEST_F(Herramientas, LasEscriturasYSusEntradasDeCola) {
    // Added then deleted before sending: one "CREAR" carrying the inactive state.
    const QString id = herramientas.agregarHerramienta(nueva(nullptr));
    EXPECT_FALSE(id.isEmpty());
    // Each line reads "queue id, operation, payload estado", so the entry and the state it will
    // send are checked together.
    EXPECT_EQ(colaHerramientas(), QStringList{QStringLiteral("InventarioHerramienta_") + id + QStringLiteral("_CREAR CREAR Disponible")});
    // The payload is the stored row: its date in whole seconds.
    const Json payload = payloadDe(QStringLiteral("InventarioHerramienta_") + id + QStringLiteral("_CREAR"));
    // The payload is built from the stored row, so its date carries whole seconds (".000"), not
    // the 123456 µs that nueva added.
    EXPECT_TRUE(json::textoODefecto(payload, "fechaActualizacion").endsWith(QStringLiteral(".000")));
    EXPECT_EQ(payload.value("cantidad", Json()), Json(2));
    // The creation was never sent, so deleting only rewrites the same CREAR entry with estado
    // INACTIVO, and the row stays in the list.
    herramientas.eliminarHerramienta(id);
    EXPECT_EQ(colaHerramientas(), QStringList{QStringLiteral("InventarioHerramienta_") + id + QStringLiteral("_CREAR CREAR INACTIVO")});
    EXPECT_EQ(herramientas.herramientas().front().estado, QStringLiteral("INACTIVO"));

    // A stored tool: deleting it twice queues "ACTUALIZAR" each time with a newer change time.
    guardarLocal(QStringLiteral("h9"), QStringLiteral("Llave"));
    // h9 has no queue entry, so its soft delete is queued as ACTUALIZAR.
    herramientas.eliminarHerramienta(QStringLiteral("h9"));
    const QString primera = json::textoODefecto(payloadDe(QStringLiteral("InventarioHerramienta_h9_ACTUALIZAR")), "fechaActualizacion");
    // ahora is in microseconds; adding 5000000 moves the clock 5 s, so the second delete stamps a
    // later time.
    ahora += 5000000;
    herramientas.eliminarHerramienta(QStringLiteral("h9"));
    const QString segunda = json::textoODefecto(payloadDe(QStringLiteral("InventarioHerramienta_h9_ACTUALIZAR")), "fechaActualizacion");
    // Both values share the same ISO layout, so comparing the strings compares the times.
    EXPECT_LT(primera, segunda);

    // An edit without a local row, and an empty id, queue nothing.
    const QStringList antes = colaHerramientas();
    // The update has no row to change and is skipped quietly.
    herramientas.actualizarHerramienta(nueva("no-existe"));
    // The empty id is skipped quietly too.
    herramientas.eliminarHerramienta(QString());
    EXPECT_EQ(colaHerramientas(), antes);
    // Neither skipped call counts as an error.
    EXPECT_FALSE(herramientas.error());
}

TEST_F(Herramientas, UnaEscrituraFallidaDejaSuErrorYNiFilaNiColaNiLista) {
    // h1 is the one valid tool. Every failing case below must leave it, its queue entry and the
    // list exactly as they are now.
    herramientas.agregarHerramienta(nueva("h1"));
    const QStringList cola = colaHerramientas();
    QSignalSpy avisos(&herramientas, &InventarioHerramientaProvider::cambiado);
    struct Caso {
        const char* nombre;
        std::function<void()> escribir;
        const char* error;
    };
    // The duplicate id fails in the database (UNIQUE constraint). The other two are refused by the
    // provider with its own messages.
    const Caso casos[] = {
        {"id repetido", [this] { herramientas.agregarHerramienta(nueva("h1", "OK")); }, "UNIQUE"},
        {"id desconocido", [this] { herramientas.eliminarHerramienta(QStringLiteral("zz")); }, "Herramienta no encontrada: zz"},
        {"edición sin id", [this] { herramientas.actualizarHerramienta(nueva(nullptr)); },
         "No se puede actualizar una herramienta sin ID."},
    };
    // Each case throws, records a write error (not a load error), emits cambiado once, and leaves
    // the queue and h1 untouched.
    for (const Caso& c : casos) {
        // The spy is cleared for each case, so each case's single cambiado is counted on its own.
        avisos.clear();
        EXPECT_THROW(c.escribir(), std::exception) << c.nombre;
        ASSERT_TRUE(herramientas.error()) << c.nombre;
        EXPECT_TRUE(herramientas.error()->contains(QString::fromUtf8(c.error))) << c.nombre << ": " << herramientas.error()->toStdString();
        EXPECT_FALSE(herramientas.errorDeCarga()) << c.nombre;
        EXPECT_EQ(avisos.size(), 1) << c.nombre;
        EXPECT_EQ(colaHerramientas(), cola) << c.nombre;
        // h1 keeps Disponible, although the duplicate tried to write "OK".
        EXPECT_EQ(herramientas.herramientas().front().estado, QStringLiteral("Disponible")) << c.nombre;
    }

    // The queue write fails after the row was written (its queue id belongs to another record):
    // the whole transaction goes back and the list never shows the tool.
    repo.agregar({.endpoint = modulos::herramientas.endpoint,
                  .entidad = modulos::herramientas.entidad,
                  .operacion = TipoOperacion::crear,
                  .id = QStringLiteral("InventarioHerramienta_h2_CREAR"),
                  .payload = Json{{"id", "otra"}},
                  .registroId = QStringLiteral("otra")});
    // The clashing queue id makes the add fail after the row write, so the whole add is undone.
    EXPECT_THROW(herramientas.agregarHerramienta(nueva("h2")), std::exception);
    EXPECT_EQ(idsLista(), QStringList{"h1"});
    EXPECT_EQ(idsDe(QStringLiteral("inventario_herramientas")), QStringList{"h1"});
    EXPECT_TRUE(herramientas.error());

    // Inside a caller's transaction the list changes only once it has committed.
    herramientas.limpiarError();
    // While the outer transaction is open, the list must still show only h1; it picks up h3 only
    // after the commit.
    db.transaccion([&] {
        herramientas.agregarHerramienta(nueva("h3"));
        EXPECT_EQ(idsLista(), QStringList{"h1"});
    });
    EXPECT_EQ(idsLista(), (QStringList{"h1", "h3"}));
}

// ---- send handlers ----

class EnvioHerramientas : public Herramientas {
protected:
    // registroId is fixed to r1, which is why the expected error messages name r1.
    QString enviar(const ModuloApi& modulo, const char* operacion, const Json& payload) {
        return errorDe(despacho::procesar(servicios, {.id = QStringLiteral("q1"),
                                                      .entidad = modulo.entidad,
                                                      .registroId = QStringLiteral("r1"),
                                                      .operacion = QString::fromLatin1(operacion),
                                                      .endpoint = modulo.endpoint,
                                                      .payload = json::texto(payload)}));
    }
    // Same services setup as the equipment fixture, built on the documentos supplied by BaseEnvio.
    std::shared_ptr<ServiciosEnvio> servicios = std::make_shared<ServiciosEnvio>(db, documentos);
};

// The register accepts CREAR and UPDATE-style ACTUALIZAR only; every other operation is refused
// without a request.
TEST_F(EnvioHerramientas, ElRegistroCreaYActualizaPeroNuncaElimina) {
    responder("POST", "/inventario_herramientas.php", {{"status", "ok"}});
    responder("PUT", "/inventario_herramientas.php", {{"status", "ok"}});
    const Json mapa = nueva("h1").mapaParaApi();
    EXPECT_EQ(enviar(modulos::herramientas, "CREAR", mapa), QString());
    EXPECT_EQ(enviar(modulos::herramientas, "ACTUALIZAR", mapa), QString());
    EXPECT_EQ(peticiones(), (std::vector<std::string>{"POST /inventario_herramientas.php", "PUT /inventario_herramientas.php"}));
    // The POST body is a form with 11 fields in a fixed order. The unset marca is sent as an empty
    // string, and cantidad 2 as the text "2".
    const CamposFormulario campos = camposFormulario(api.peticionesA("/inventario_herramientas.php").front().cuerpo);
    ASSERT_EQ(campos.size(), 11u);
    EXPECT_EQ(campos[0], (std::pair<std::string, std::string>{"id", "h1"}));
    EXPECT_EQ(campos[3], (std::pair<std::string, std::string>{"marca", ""}));
    EXPECT_EQ(campos[7], (std::pair<std::string, std::string>{"cantidad", "2"}));

    // The request log is cleared so the count at the end covers only the two refused operations.
    api.olvidarPeticiones();
    // ELIMINAR is refused with the CONFLICTO_PERMANENTE marker and never becomes a DELETE.
    EXPECT_EQ(enviar(modulos::herramientas, "ELIMINAR", mapa),
              QStringLiteral("Unsupported operation: CONFLICTO_PERMANENTE: existe un pendiente antiguo ELIMINAR para InventarioHerramienta r1. "
                             "No se ejecutará DELETE. Se conserva para revisión manual."));
    EXPECT_EQ(enviar(modulos::herramientas, "MOVER", mapa),
              QStringLiteral("Exception: Operación no soportada para inventario_herramientas.php: MOVER"));
    EXPECT_EQ(api.cuantas(), 0u);
}

// Each case sends one movement of the tool assignments endpoint and compares either the error text
// or the single form request it produced.
TEST_F(EnvioHerramientas, LasAsignacionesDeHerramientas) {
    for (const char* metodo : {"POST", "PUT"}) responder(metodo, "/inventario_herramienta_asignaciones.php", {{"status", "ok"}});
    const Json asignacion = {{"asignacion_id", "A1"}, {"movimiento_id", "M1"}, {"herramienta_id", "H1"}, {"tecnico_usuario_id", "T1"},
                             {"cantidad", 2}, {"fecha_asignacion", "2025-02-03T04:05:06.000"}, {"observaciones", "caja azul"}};
    // cantidad comes as the string "1" and is accepted. The movement has no fecha, so the current
    // time from ahora is filled in.
    const Json devolucion = {{"movimiento_id", "M2"}, {"asignacion_id", "A1"}, {"cantidad", "1"}};
    const Json traslado = {{"movimiento_id", "M3"}, {"asignacion_id", "A1"}, {"asignacion_destino_id", "A2"}, {"tecnico_destino_id", "T2"},
                           {"cantidad", 1}, {"fecha", "2025-02-03"}};
    // Returns a copy of base with one key replaced, so each bad case differs from a valid payload
    // in one field only.
    const auto con = [](Json base, const char* clave, Json valor) {
        base[clave] = std::move(valor);
        return base;
    };
    // The expected DEVOLUCION form must use the same current time that the handler fills in.
    const QString ahoraIso = FechaHora::desdeMicrosegundos(ahora).aIso8601();
    struct Caso {
        const char* operacion;
        Json payload;
        const char* error;
        const char* peticion;  // "METHOD" and the form as "k=v&..."; "" for none
    };
    // Kept as a member of the test scope so that devuelta.c_str() in the cases table points to
    // live storage for the whole loop.
    const std::string fechaAhora = ahoraIso.toStdString();
    // The handler adds operacion=DEVOLVER and an empty observaciones to the three sent fields.
    const std::string devuelta = "PUT operacion=DEVOLVER&movimiento_id=M2&asignacion_id=A1&cantidad=1&fecha=" + fechaAhora + "&observaciones=";
    // Quantities of "1.5", 0 and 2.0 are all rejected, but "1" and 1 pass. The text "null", blank,
    // "" and null ids count as missing. With both movimiento_id and herramienta_id bad, the error
    // names movimiento_id.
    const Caso casos[] = {
        {"ASIGNACION", asignacion, "",
         "POST asignacion_id=A1&movimiento_id=M1&herramienta_id=H1&tecnico_usuario_id=T1&cantidad=2&fecha_asignacion=2025-02-03T04:05:06.000&"
         "observaciones=caja azul"},
        {"DEVOLUCION", devolucion, "", devuelta.c_str()},
        {"TRASLADO", traslado, "",
         "PUT operacion=TRASLADAR&movimiento_id=M3&asignacion_id=A1&asignacion_destino_id=A2&tecnico_destino_id=T2&cantidad=1&"
         "fecha=2025-02-03&observaciones="},
        {"TRASLADO", con(traslado, "cantidad", "1.5"), "Exception: Cantidad inválida en el movimiento r1.", ""},
        {"ASIGNACION", con(asignacion, "cantidad", 0), "Exception: Cantidad inválida en el movimiento r1.", ""},
        {"ASIGNACION", con(asignacion, "cantidad", 2.0), "Exception: Cantidad inválida en el movimiento r1.", ""},
        {"ASIGNACION", con(asignacion, "tecnico_usuario_id", "null"), "Exception: El pendiente r1 no contiene tecnico_usuario_id.", ""},
        {"ASIGNACION", con(con(asignacion, "movimiento_id", "  "), "herramienta_id", nullptr),
         "Exception: El pendiente r1 no contiene movimiento_id.", ""},
        {"DEVOLUCION", con(devolucion, "movimiento_id", nullptr), "Exception: El pendiente r1 no contiene movimiento_id.", ""},
        {"TRASLADO", con(traslado, "tecnico_destino_id", ""), "Exception: El pendiente r1 no contiene tecnico_destino_id.", ""},
        // Quantity is checked before the operation, so an unknown one with a valid quantity fails
        // as unsupported and is retried (not a permanent conflict).
        {"PRESTAMO", asignacion, "Unsupported operation: Operación PRESTAMO no soportada para inventario_herramienta_asignaciones.php.", ""},
    };
    // Each case starts with an empty request log, so the count checks only that case.
    for (const Caso& c : casos) {
        api.olvidarPeticiones();
        const QString error = enviar(modulos::asignacionesHerramienta, c.operacion, c.payload);
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.operacion << " " << c.payload.dump();
        // No movement failure uses the permanent-conflict marker that the register's ELIMINAR
        // gets.
        EXPECT_FALSE(error.contains(QStringLiteral("CONFLICTO_PERMANENTE")));
        // An empty peticion string marks a case that must send nothing.
        if (*c.peticion == '\0') {
            EXPECT_EQ(api.cuantas(), 0u) << c.operacion;
            continue;
        }
        ASSERT_EQ(api.cuantas(), 1u) << c.operacion;
        const PeticionRecibida p = api.peticiones().front();
        // Rebuilds the request as "METHOD k=v&..." in form order. pop_back drops the last '&' so
        // it matches the expected text.
        std::string forma = p.metodo + " ";
        for (const auto& [clave, valor] : camposFormulario(p.cuerpo)) forma += clave + "=" + valor + "&";
        forma.pop_back();
        EXPECT_EQ(forma, c.peticion) << c.operacion;
        // Every sent movement carries the assignments endpoint's own token.
        EXPECT_EQ(p.cabecera("X-KORVAN-TOKEN"), token("inventario_herramienta_asignaciones"));
    }
}

}  // namespace
