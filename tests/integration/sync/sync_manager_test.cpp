// The push engine against the API stand-in: a company from the local write to the server, what
// each kind of failure leaves on its queue row and when it is tried again, owner isolation, one
// pass at a time, suspension, the loss of the session in the middle of a pass, and the rows that
// only wait.

#include "base_envio.h"

#include "repositories/cola_offline.h"
#include "repositories/empresa_repository.h"
#include "sync/clasificacion_fallos.h"
#include "sync/sync_manager.h"
#include "utils/tareas.h"

#include <QTcpServer>
#include <QTest>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Runs SyncManager::sincronizarPendientes over a real queue database and a scripted API. It checks
// the requests, each queue row's intentos, ultimo_error and ultimo_intento, and the counters of
// EstadoSincronizacion. The Envio fixture builds the engine with a 1.5 s ordinary limit, counts
// pass starts and ends from the state's cambiado signal, and signs in u1, so rows queued without
// another activar belong to u1. Time comes from the shared clock ahora, which tests move to reach
// or fall just short of a retry. Most passes run to the end through runSync; the concurrency tests
// start one with lanzar, hold its answer with esperarLiberacion and free it with api.liberar.
const Json kEmpresa = {{"id", "e1"}, {"nombre", "Básculas Andinas"}, {"nit", "900"}, {"codigoCliente", "C-1"},
                       {"nombreComercial", nullptr}, {"activa", true}};

// A copy of kEmpresa with another id, so the rows of several companies differ only in that field.
Json empresa(const char* id) {
    Json e = kEmpresa;
    e["id"] = id;
    return e;
}

class Envio : public BaseEnvio {
protected:
    void SetUp() override {
        BaseEnvio::SetUp();
        // The 1.5 s ordinary limit is what a held answer outlasts in the timeout case.
        motor = std::make_unique<SyncManager>(db, contexto, documentos, LimitesApi{.ordinario = std::chrono::milliseconds(1500)});
        // Every change of state counts as a start when sincronizando is set and as an end
        // otherwise, so each pass is expected to emit exactly one of each.
        QObject::connect(&motor->estado(), &EstadoSincronizacionObservable::cambiado, [this](const EstadoSincronizacion& e) {
            e.sincronizando ? ++pasadasIniciadas : ++pasadasTerminadas;
        });
        // Ownership is taken from whoever is active when a row is queued; rows queued from here on
        // belong to u1.
        activar("u1");
    }
    void TearDown() override {
        // Frees any answer still held, so no request is left waiting after the test.
        api.liberar();
        BaseEnvio::TearDown();
    }

    void activar(std::optional<QString> usuario) {
        runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, std::move(usuario)));
    }
    // Queues one operation a second after the previous one, so the send order is the queue order.
    void encolar(const char* endpoint, const char* entidad, const char* operacion, const Json& payload,
                 const char* registroId) {
        ahora += 1000000;
        // Only valid operation names are passed; the converted value is dereferenced without a
        // check.
        ColaOffline::encolar(db, endpoint, entidad, *operacionDesdeTexto(QString::fromLatin1(operacion)), payload, registroId);
    }
    void encolarEmpresa(const char* id, const char* operacion = "ACTUALIZAR") {
        // The row's id takes the form Empresa_<id>_<operation>, which fila() uses later to look it
        // up.
        encolar("empresas.php", "Empresa", operacion, empresa(id), id);
    }
    // Waits for the pass; a call made while another pass runs, or while sending is suspended,
    // returns at once.
    void pasada(bool forzar = false) { runSync(motor->sincronizarPendientes(forzar)); }
    const EstadoSincronizacion& estado() const { return motor->estado().valor(); }

    // The row's attempts and error as stored, or nothing when it is gone.
    struct Fila {
        std::int64_t intentos;
        std::optional<QString> error;
        std::optional<QString> ultimoIntento;
    };
    std::optional<Fila> fila(const QString& id) {
        const auto f = db.consultar(
            QStringLiteral("SELECT intentos, ultimo_error, ultimo_intento FROM sync_pendientes WHERE id = ?"), {id});
        if (f.empty()) return std::nullopt;
        // -1 stands for a null attempt count.
        return Fila{f.front().entero(u"intentos").value_or(-1), f.front().texto(u"ultimo_error"),
                    f.front().texto(u"ultimo_intento")};
    }
    int filasEnCola() { return static_cast<int>(db.consultar(QStringLiteral("SELECT id FROM sync_pendientes")).size()); }
    std::size_t enviosA(const char* ruta) { return api.peticionesA(ruta).size(); }

    std::unique_ptr<SyncManager> motor;
    int pasadasIniciadas = 0;
    int pasadasTerminadas = 0;
};

// Starts the task without waiting; the flag turns true when it has ended.
std::shared_ptr<bool> lanzar(QCoro::Task<> tarea) {
    // The flag is shared so it outlives this call and can be read by the test while the task runs.
    auto hecho = std::make_shared<bool>(false);
    // The wrapper awaits the given task and only then sets the flag; if the task never resumes,
    // the flag stays false.
    lanzarSinEsperarDelProceso([](QCoro::Task<> t, std::shared_ptr<bool> fin) -> QCoro::Task<> {
        co_await std::move(t);
        *fin = true;
    }(std::move(tarea), hecho));
    return hecho;
}

// A loopback port where nobody listens.
int puertoCerrado() {
    QTcpServer s;
    // Listening on LocalHost without a port takes a free one; closing it leaves a port where
    // connections are refused.
    s.listen(QHostAddress::LocalHost);
    const int puerto = s.serverPort();
    s.close();
    return puerto;
}

}  // namespace

TEST_F(Envio, UnaEmpresaEscritaYEncoladaLlegaAlServidorYSaleDeLaCola) {
    EmpresaModel nueva{.id = "e1", .nombre = "Básculas Andinas", .nit = "900", .codigoCliente = "C-1"};
    // The company and its queue row are written in one transaction.
    db.transaccion([&] {
        const EmpresaModel guardada = EmpresaRepository(db).agregarEmpresa(nueva);
        ColaOffline::encolar(db, "empresas.php", "Empresa", TipoOperacion::crear, guardada.mapaParaApi(), *guardada.id);
    });
    const auto local = EmpresaRepository(db).buscarPorId("e1");
    ASSERT_TRUE(local);

    pasada();

    const auto enviadas = api.peticionesA("/empresas.php");
    ASSERT_EQ(enviadas.size(), 1u);
    EXPECT_EQ(enviadas[0].metodo, "POST");
    // The null nombreComercial goes out as an empty field, and activa as the text true.
    EXPECT_EQ(camposFormulario(enviadas[0].cuerpo),
              (CamposFormulario{{"id", "e1"}, {"nombre", "Básculas Andinas"}, {"nit", "900"}, {"codigoCliente", "C-1"},
                                {"nombreComercial", ""}, {"activa", "true"}}));
    // Each module request carries its module's token besides the session.
    EXPECT_EQ(enviadas[0].cabecera("X-KORVAN-TOKEN"), token("empresas"));
    EXPECT_EQ(enviadas[0].cabecera("X-KORVAN-SESSION"), kSesion.toStdString());
    EXPECT_EQ(filasEnCola(), 0);
    // The handlers of the master data write nothing back: the local company stays as it was.
    EXPECT_EQ(EmpresaRepository(db).buscarPorId("e1"), local);
    // The record is no longer marked in flight once its send has ended.
    EXPECT_FALSE(contexto.operacionesEnCurso().estaEnCurso("empresas.php", "Empresa", "e1"));

    // ultimaSincronizacion can equal FechaHora::ahora() because the clock does not move during the
    // pass.
    EXPECT_EQ(estado(), (EstadoSincronizacion{.sincronizando = false,
                                              .sincronizadas = 1,
                                              .ultimaSincronizacion = FechaHora::ahora(),
                                              .ultimaPasadaCompleta = true,
                                              .ultimaPasadaFinalizada = true}));
    // The stored timestamp is local time, not UTC.
    EXPECT_FALSE(estado().ultimaSincronizacion->esUtc());
    EXPECT_EQ(pasadasIniciadas, 1);
    EXPECT_EQ(pasadasTerminadas, 1);

    // The count of sent operations adds up over passes; an empty pass is complete.
    encolarEmpresa("e2");
    pasada();
    pasada();
    // e2 goes out on the first of the two passes; the second finds nothing, leaves sincronizadas
    // at the running total of 2 and still counts as complete.
    EXPECT_EQ(estado().sincronizadas, 2);
    EXPECT_TRUE(estado().ultimaPasadaCompleta);
}

TEST_F(Envio, CadaFalloQuedaEnSuFilaYSeReintentaCuandoToca) {
    // What the row is expected to become: retried after a wait, held as a permanent conflict, or
    // sent and gone.
    enum class Luego { Reintento, Permanente, Enviada };
    // Builds a function that, given the method, scripts one answer with this status and body for
    // the next request to /empresas.php.
    const auto respuesta = [this](int estado, Json cuerpo) {
        return [this, estado, cuerpo](const char* metodo) { api.responderUnaVez(metodo, "/empresas.php", RespuestaGuion::json(estado, cuerpo.dump())); };
    };
    // A 409 carrying the given code in its body.
    const auto conflicto = [&](const QString& codigo) {
        return respuesta(409, {{"status", "error"}, {"code", json::utf8(codigo)}, {"message", "Conflicto"}});
    };
    struct Caso {
        std::string nombre;
        std::function<void(const char* metodo)> guion;
        QString error;
        Luego luego;
        int espera = 0;  // seconds, for a retry
        const char* operacion = "ACTUALIZAR";
    };
    std::vector<Caso> casos = {
        {"tiempo agotado",
         [this](const char* metodo) {
             // A held answer outlasts the 1.5 s ordinary limit and becomes a timeout.
             RespuestaGuion retenida;
             retenida.esperarLiberacion = true;
             api.responderUnaVez(metodo, "/empresas.php", retenida);
         },
         "ApiException: Tiempo de espera agotado al comunicarse con la API.", Luego::Reintento, 30},
        {"conexión rechazada",
         [](const char*) { ajustes::establecerUrlBaseApi(QStringLiteral("http://127.0.0.1:%1").arg(puertoCerrado())); },
         "ApiException: Sin conexión con el servidor. Los datos se conservan en el dispositivo.", Luego::Reintento, 30},
        {"500", respuesta(500, {{"status", "error"}, {"message", "Caído"}}), "ApiException (500): Caído", Luego::Reintento, 30},
        {"404 sin código", respuesta(404, {{"status", "error"}, {"message", "No existe"}}),
         "ENDPOINT_NO_DISPONIBLE: empresas.php no existe en el servidor. Se reintentará cada 6 h o con \"Reintentar ahora\".",
         Luego::Reintento, 21600},
        {"404 con código", respuesta(404, {{"status", "error"}, {"code", "empresa_no_encontrada"}, {"message", "No existe"}}),
         "ApiException (404): No existe", Luego::Reintento, 30},
        {"413",
         [this](const char* metodo) {
             // A plain-text 413, not JSON.
             api.responderUnaVez(metodo, "/empresas.php", RespuestaGuion::texto(413, "<h1>Request Entity Too Large</h1>"));
         },
         "PAYLOAD_DEMASIADO_GRANDE: el servidor rechazó el tamaño del envío (empresas.php). Los datos se conservan; se "
         "reintentará cada hora o con \"Reintentar ahora\".",
         Luego::Reintento, 3600},
        {"400", respuesta(400, {{"status", "error"}, {"message", "Datos inválidos"}}), "CONFLICTO_PERMANENTE: rechazado: Datos inválidos",
         Luego::Permanente},
        {"422", respuesta(422, {{"status", "error"}, {"code", "nit_invalido"}, {"message", "NIT inválido"}}),
         "CONFLICTO_PERMANENTE: nit_invalido: NIT inválido", Luego::Permanente},
        {"409 con otro código", conflicto(QStringLiteral("otro_conflicto")), "ApiException (409): Conflicto", Luego::Reintento, 30},
        {"409 sin código", respuesta(409, {{"status", "error"}, {"message", "Conflicto"}}), "ApiException (409): Conflicto",
         Luego::Reintento, 30},
        {"409 de una creación igual a la del servidor",
         [this, respuesta](const char* metodo) {
             // The create's 409 is followed by a listing that holds an identical company, so the
             // row counts as sent and leaves the queue.
             respuesta(409, {{"status", "error"}, {"message", "Ya existe"}})(metodo);
             responder("GET", "/empresas.php", lista({kEmpresa}));
         },
         "", Luego::Enviada, 0, "CREAR"},
    };
    // Every code in the permanent list must turn a 409 into CONFLICTO_PERMANENTE with no retry.
    for (const QString& codigo : clasificacion::codigosConflictoPermanente()) {
        casos.push_back({"409 " + codigo.toStdString(), conflicto(codigo),
                         QStringLiteral("CONFLICTO_PERMANENTE: ") + codigo + QStringLiteral(": Conflicto"), Luego::Permanente});
    }

    // Each case restarts from this clock value, so every wait is measured from the same point.
    const std::int64_t inicio = ahora;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Empties the queue and the request log so each case sees only its own row and requests.
        db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
        api.olvidarPeticiones();
        ahora = inicio;
        encolarEmpresa("e1", c.operacion);
        const QString id = QStringLiteral("Empresa_e1_") + c.operacion;
        // ultimo_intento is expected in UTC, taken from the clock, which stays unchanged until the
        // retry checks.
        const FechaHora intento = FechaHora::ahoraUtc();
        // A create goes out as POST and an update as PUT.
        const char* metodo = c.operacion == std::string("CREAR") ? "POST" : "PUT";
        // In the Enviada case the verifying GET shares the path, so one request is discounted to
        // count sends only.
        const auto envios = [&] { return api.peticionesA("/empresas.php").size() - (c.luego == Luego::Enviada ? 1 : 0); };

        c.guion(metodo);
        pasada();
        // Restores the base URL changed by the refused-connection case; for the other cases it is
        // already this URL.
        ajustes::establecerUrlBaseApi(api.urlBase());
        // Frees the answer held by the timeout case.
        api.liberar();

        // A refused connection never reaches the server, so it leaves no recorded request.
        const std::size_t primeros = c.nombre == "conexión rechazada" ? 0 : 1;
        EXPECT_EQ(envios(), primeros) << "sent once, never twice";
        if (c.luego == Luego::Enviada) {
            EXPECT_FALSE(fila(id));
            EXPECT_TRUE(estado().ultimaPasadaCompleta);
            continue;
        }
        const auto tras = fila(id);
        ASSERT_TRUE(tras) << "nothing is lost";
        EXPECT_EQ(tras->intentos, 1);
        EXPECT_EQ(tras->error, c.error);
        EXPECT_EQ(tras->ultimoIntento, intento.aIso8601());
        // One failed row is enough to make the pass incomplete.
        EXPECT_EQ(estado().conErrorUltimaPasada, 1);
        EXPECT_FALSE(estado().ultimaPasadaCompleta);

        if (c.luego == Luego::Reintento) {
            // Worked for a 500 with a 30 s wait: at intento+29 s the row is deferred without a
            // send, and at intento+30 s it is sent. The one-shot answer is already spent, so this
            // time the send succeeds and the row goes.
            ahora = intento.sumarSegundos(c.espera - 1).microsegundosDesdeEpoca();
            pasada();
            EXPECT_EQ(envios(), primeros) << "the wait is not over";
            EXPECT_EQ(estado().aplazadasUltimaPasada, 1);
            ahora = intento.sumarSegundos(c.espera).microsegundosDesdeEpoca();
            pasada();
            EXPECT_EQ(envios(), primeros + 1) << "tried again at the end of the wait";
            EXPECT_FALSE(fila(id));
        } else {
            // Seven hours is past every wait in the table (the longest is 21600 s, 6 h), so only
            // the permanent classification can hold the row back.
            ahora = intento.sumarSegundos(7 * 3600).microsegundosDesdeEpoca();
            pasada(true);
            EXPECT_EQ(envios(), primeros) << "a permanent conflict waits for review, even in a forced pass";
            EXPECT_EQ(fila(id)->intentos, 1);
            EXPECT_EQ(estado().aplazadasUltimaPasada, 1);
        }
    }
}

TEST_F(Envio, LaSesionPerdidaEnMediaPasadaDetieneElEnvioSinPerderNada) {
    // Invalidating the session clears the active user, as a sign-out does.
    sesion.establecerAlInvalidarSesion(
        [this] { return SyncPendientesRepository::establecerUsuarioActivo(&db, std::nullopt); });
    encolarEmpresa("e1");
    encolarEmpresa("e2");
    encolarEmpresa("e3");
    // The first PUT, for e1, is refused with sesion_expirada.
    api.responderUnaVez("PUT", "/empresas.php",
                        RespuestaGuion::json(401, R"({"status":"error","code":"sesion_expirada","message":"Sesión expirada"})"));

    pasada();
    procesarEventos();  // the sign-out waited for the pass; it ends now

    // The pass stops after e1: e2 and e3 are neither sent nor charged an attempt.
    EXPECT_EQ(enviosA("/empresas.php"), 1u);
    EXPECT_EQ(fila("Empresa_e1_ACTUALIZAR")->error, "ApiException (401): Sesión expirada");
    EXPECT_EQ(fila("Empresa_e2_ACTUALIZAR")->intentos, 0);
    EXPECT_EQ(fila("Empresa_e3_ACTUALIZAR")->intentos, 0);
    EXPECT_TRUE(estado().ultimaPasadaFinalizada);
    EXPECT_FALSE(contexto.usuarioActivo());

    pasada();  // nobody signed in: nothing is read or sent
    EXPECT_EQ(enviosA("/empresas.php"), 1u);
    // With nobody signed in, the pass neither finishes nor counts as complete.
    EXPECT_FALSE(estado().ultimaPasadaFinalizada);
    EXPECT_FALSE(estado().ultimaPasadaCompleta);

    activar("u1");
    pasada();
    // The clock has not moved since e1 failed, so its 30 s wait is still running.
    EXPECT_EQ(enviosA("/empresas.php"), 3u);  // e2 and e3; e1 waits for its retry
    EXPECT_EQ(filasEnCola(), 1);
}

TEST_F(Envio, LasFilasDeOtroUsuarioOSinDuenoNoLasEnviaEstaSesion) {
    // e2 belongs to u2, e3 to nobody and e1 to u1, according to who was active at enqueue time.
    activar("u2");
    encolarEmpresa("e2");
    activar(std::nullopt);
    encolarEmpresa("e3");
    activar("u1");
    encolarEmpresa("e1");
    // A forced pass skips them too.
    pasada(true);
    const auto enviadas = api.peticionesA("/empresas.php");
    ASSERT_EQ(enviadas.size(), 1u);
    EXPECT_EQ(enviadas[0].parametro("id"), "e1");
    // Both foreign rows count as isolated and keep their attempt count at 0.
    EXPECT_EQ(estado().aisladasUltimaPasada, 2);
    EXPECT_TRUE(estado().ultimaPasadaCompleta);  // isolated rows never make a pass incomplete
    EXPECT_EQ(fila("Empresa_e2_ACTUALIZAR")->intentos, 0);

    activar("u2");
    pasada();
    // Once u2 is active, its e2 is the row that is sent.
    EXPECT_EQ(api.peticionesA("/empresas.php").back().parametro("id"), "e2");
    EXPECT_EQ(filasEnCola(), 1);  // the ownerless row waits for its owner to be recovered
}

// An isolated record (no owner) keeps back only its own later rows: the rows of other records
// that follow it in the same pass are sent, the same record id under another endpoint among them.
TEST_F(Envio, UnRegistroAisladoNoDetieneLasFilasPosterioresDeOtrosRegistros) {
    // Every PUT to notificaciones succeeds.
    responder("PUT", "/notificaciones.php", {{"status", "ok"}});
    activar(std::nullopt);
    // x's create has no owner, so it is isolated.
    encolarEmpresa("x", "CREAR");
    activar("u1");
    encolarEmpresa("a");
    ahora += 1000000;
    // x's update belongs to u1 but follows the isolated create, so it is held as well, without
    // being counted as isolated itself.
    SyncPendientesRepository(db).agregar({.endpoint = "empresas.php",
                                          .entidad = "Empresa",
                                          .operacion = TipoOperacion::actualizar,
                                          .id = "Empresa_x_ACTUALIZAR",
                                          .payload = empresa("x"),
                                          .registroId = "x"});
    // The same record id x under another endpoint is not held, and goes out between a and b.
    encolar("notificaciones.php", "Notificacion", "ACTUALIZAR", {{"id", "x"}, {"leida", true}}, "x");
    encolarEmpresa("b");

    pasada();

    EXPECT_EQ(peticiones(), (std::vector<std::string>{"PUT /empresas.php", "PUT /notificaciones.php", "PUT /empresas.php"}));
    std::vector<std::string> empresas;
    for (const PeticionRecibida& p : api.peticionesA("/empresas.php")) empresas.push_back(p.parametro("id"));
    EXPECT_EQ(empresas, (std::vector<std::string>{"a", "b"}));
    // Only the ownerless row counts as isolated; a, the notification and b make 3 sent.
    EXPECT_EQ(estado().aisladasUltimaPasada, 1);
    EXPECT_EQ(estado().sincronizadas, 3);
    EXPECT_TRUE(estado().ultimaPasadaCompleta);
    for (const char* id : {"Empresa_x_CREAR", "Empresa_x_ACTUALIZAR"}) {
        ASSERT_TRUE(fila(id)) << id;
        EXPECT_EQ(fila(id)->intentos, 0) << id;
    }
    EXPECT_EQ(filasEnCola(), 2);
}

TEST_F(Envio, UnaPasadaALaVezYLasPeticionesDuranteEllaDanUnaSolaMas) {
    encolarEmpresa("e1");
    RespuestaGuion retenida;
    retenida.esperarLiberacion = true;
    // The first PUT is held until api.liberar, which keeps the pass running.
    api.responderUnaVez("PUT", "/empresas.php", retenida);
    const auto terminada = lanzar(motor->sincronizarPendientes());
    // Runs the event loop for up to 10 s until the held request has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return enviosA("/empresas.php") == 1; }, 10000));

    encolarEmpresa("e2");  // not seen by the running pass
    for (int i = 0; i < 3; ++i) pasada();  // each returns at once
    // The calls made during the pass start nothing, and the first pass is still running.
    EXPECT_FALSE(*terminada);
    EXPECT_EQ(pasadasIniciadas, 1);

    // Releasing the answer ends the first pass; the requests made during it give exactly one more
    // pass, which sends e2.
    api.liberar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return *terminada; }, 10000));
    procesarEventos();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pasadasTerminadas == 2; }, 10000));
    EXPECT_EQ(pasadasIniciadas, 2);
    EXPECT_EQ(filasEnCola(), 0);
    // The count covers e1 and e2.
    EXPECT_EQ(estado().sincronizadas, 2);
}

TEST_F(Envio, SuspenderEsperaLaPasadaQueSeDetieneAntesDeLaSiguienteOperacion) {
    encolarEmpresa("e1");
    encolarEmpresa("e2");
    RespuestaGuion retenida;
    retenida.esperarLiberacion = true;
    // Holds e1's PUT so the pass is mid-operation when suspension is requested.
    api.responderUnaVez("PUT", "/empresas.php", retenida);
    lanzar(motor->sincronizarPendientes());
    ASSERT_TRUE(QTest::qWaitFor([&] { return enviosA("/empresas.php") == 1; }, 10000));

    pasada();  // during the pass: recorded, and honoured after the first pass that follows the resumption
    auto suspension = std::make_shared<std::optional<Suspension>>();
    // suspenderYEsperar completes only once the running pass has stopped; the result is kept in
    // the shared optional, and holding it keeps sending suspended until it is reset.
    lanzarSinEsperarDelProceso([](QCoro::Task<Suspension> t, std::shared_ptr<std::optional<Suspension>> s) -> QCoro::Task<> {
        s->emplace(co_await std::move(t));
    }(motor->suspenderYEsperar(), suspension));
    // Not yet, because the held PUT keeps the pass running.
    EXPECT_FALSE(suspension->has_value());
    api.liberar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return suspension->has_value(); }, 10000));
    // The pass stopped after e1's answer without starting e2.
    EXPECT_EQ(enviosA("/empresas.php"), 1u);  // e2 was not sent
    EXPECT_EQ(filasEnCola(), 1);

    pasada();  // dropped while suspended
    EXPECT_EQ(pasadasIniciadas, 1);
    suspension->reset();  // sending resumes
    procesarEventos();
    EXPECT_EQ(pasadasIniciadas, 1);  // resuming starts nothing by itself

    // After resuming, this explicit pass sends e2.
    pasada();
    procesarEventos();
    EXPECT_EQ(filasEnCola(), 0);
    EXPECT_EQ(pasadasIniciadas, 3);  // the pass asked for, then the one recorded during the first
}

TEST_F(Envio, LasFilasQueSoloEsperanNoCuentanIntentoNiSeTocan) {
    // A written-off part still queued (sent, and refused by the stand-in), and its reception; an
    // admission request of another user (isolated, untouched) and its item, which waits for it.
    // (An item without request is sent: see the laboratory's tests.)
    encolar("repuestos_dados_de_baja.php", "RepuestoDadoDeBaja", "CREAR", {{"id", "b1"}}, "b1");
    // The reception shares the record id b1 with the written-off part and waits for it.
    encolar("recibir_repuesto_dado_de_baja.php", "RecepcionBaja", "CREAR", {{"baja_id", "b1"}}, "b1");
    activar(QStringLiteral("u2"));
    // Queued while u2 is active, so it is isolated in u1's pass.
    encolar("solicitudes_ingresos.php", "solicitud_ingreso", "CREAR", {{"id", "s1"}}, "s1");
    activar(QStringLiteral("u1"));
    // The item refers to s1 with surrounding spaces and waits for that request.
    encolar("equipos_en_servicio.php", "EquipoEnServicio", "CREAR", {{"id", "q1"}, {"solicitudId", " s1 "}}, "q1");
    const auto antes = db.consultar(QStringLiteral("SELECT * FROM sync_pendientes ORDER BY id"));
    // The id of the written-off row is read back from the table instead of being assumed.
    const QString idBaja = db.consultar(QStringLiteral("SELECT id FROM sync_pendientes WHERE registro_id = 'b1' AND "
                                                       "endpoint = 'repuestos_dados_de_baja.php'"))
                               .at(0)
                               .texto(u"id")
                               .value_or(QString());

    pasada(true);

    // Only the written-off part is sent, and it is refused.
    ASSERT_EQ(api.peticiones().size(), 1u);
    EXPECT_EQ(api.peticiones()[0].ruta, "/repuestos_dados_de_baja.php");
    // Two rows are deferred (the reception and the item), one is isolated and one failed.
    EXPECT_EQ(estado().aplazadasUltimaPasada, 2);
    EXPECT_EQ(estado().aisladasUltimaPasada, 1);
    EXPECT_EQ(estado().conErrorUltimaPasada, 1);
    EXPECT_FALSE(estado().ultimaPasadaCompleta);
    const auto despues = db.consultar(QStringLiteral("SELECT * FROM sync_pendientes ORDER BY id"));
    ASSERT_EQ(despues.size(), antes.size());
    // Row by row against the snapshot taken before the pass: only the refused row gains an
    // attempt, and the others keep no attempt, error or attempt time.
    for (std::size_t i = 0; i < antes.size(); ++i) {
        EXPECT_EQ(despues[i].texto(u"id"), antes[i].texto(u"id"));
        if (despues[i].texto(u"id") == idBaja) {
            EXPECT_EQ(despues[i].entero(u"intentos"), 1);
            continue;
        }
        EXPECT_EQ(despues[i].entero(u"intentos"), 0);
        EXPECT_EQ(despues[i].texto(u"ultimo_error"), std::nullopt);
        EXPECT_EQ(despues[i].texto(u"ultimo_intento"), std::nullopt);
    }
}

TEST_F(Envio, UnContactoAplazadoPorSuUbicacionSaleEnOtraPasadaCuandoLaUbicacionSeEnvia) {
    // The contact is queued before its location.
    encolar("contactos.php", "Contacto", "CREAR", {{"id", "c1"}, {"ubicacionId", "u1"}}, "c1");
    encolar("ubicaciones.php", "Ubicacion", "CREAR", {{"id", "u1"}, {"empresaId", "e1"}}, "u1");
    // The first location lookup returns nothing, which defers the contact; the registered answer
    // after it lists u1.
    api.responderUnaVez("GET", "/ubicaciones.php", RespuestaGuion::json(200, lista({}).dump()));
    responder("GET", "/ubicaciones.php", lista({{{"id", "u1"}, {"empresaId", "e1"}}}));
    responder("GET", "/empresas.php", lista({kEmpresa}));

    pasada();
    // The second pass starts by itself after the location is sent, so the wait is on the queue
    // rather than on the call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return filasEnCola() == 0; }, 10000));

    // Pass one: the contact's lookup finds nothing, then the location checks its company and is
    // posted. Pass two: the contact's lookup finds u1 and the contact is posted.
    EXPECT_EQ(peticiones(), (std::vector<std::string>{"GET /ubicaciones.php", "GET /empresas.php", "POST /ubicaciones.php",
                                                      "GET /ubicaciones.php", "POST /contactos.php"}));
    EXPECT_EQ(pasadasIniciadas, 2);
}

// A deferred record keeps its later operations back for the rest of the pass: an update of a
// location whose create waits for its company is not sent ahead of the create, even when the
// company appears on the server in between.
TEST_F(Envio, UnRegistroAplazadoNoAdelantaSusOperacionesPosteriores) {
    encolar("ubicaciones.php", "Ubicacion", "CREAR", {{"id", "u1"}, {"empresaId", "e1"}}, "u1");
    ahora += 1000000;
    SyncPendientesRepository(db).agregar({.endpoint = "ubicaciones.php",
                                          .entidad = "Ubicacion",
                                          .operacion = TipoOperacion::actualizar,
                                          .id = "Ubicacion_u1_ACTUALIZAR_PENDIENTE_1",
                                          .payload = {{"id", "u1"}, {"empresaId", "e1"}, {"nombre", "Sede norte"}},
                                          .registroId = "u1"});
    // Only the first company lookup returns an empty list; later lookups list e1.
    api.responderUnaVez("GET", "/empresas.php", RespuestaGuion::json(200, lista({}).dump()));
    responder("GET", "/empresas.php", lista({kEmpresa}));

    pasada();

    // The create checks its company and is deferred; the update behind it is not tried, even
    // though a lookup now would find e1.
    EXPECT_EQ(peticiones(), (std::vector<std::string>{"GET /empresas.php"}));
    EXPECT_EQ(fila("Ubicacion_u1_CREAR")->intentos, 0);  // a deferral counts no attempt
    EXPECT_EQ(fila("Ubicacion_u1_ACTUALIZAR_PENDIENTE_1")->intentos, 0);
    // The held update does not add to the deferred count.
    EXPECT_EQ(estado().aplazadasUltimaPasada, 1);

    pasada();
    // In the second pass the create checks and posts, then the update checks its company again and
    // puts.
    EXPECT_EQ(peticiones(), (std::vector<std::string>{"GET /empresas.php", "GET /empresas.php", "POST /ubicaciones.php",
                                                      "GET /empresas.php", "PUT /ubicaciones.php"}));
    EXPECT_EQ(filasEnCola(), 0);
}

// A payload that cannot be read fails its own row only; the pass goes on with the next one.
TEST_F(Envio, UnPayloadIlegibleFallaSuFilaYLaPasadaSigue) {
    encolarEmpresa("e1");
    encolarEmpresa("e2");
    // A row of another endpoint, also corrupted below.
    encolar("equipos_en_servicio.php", "EquipoEnServicio", "CREAR", Json::object(), "q1");
    encolarEmpresa("e3");
    for (const char* id : {"Empresa_e1_ACTUALIZAR", "EquipoEnServicio_q1_CREAR"}) {
        // Overwrites the payloads of e1 and of the item with text that does not parse.
        db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET payload = '{roto' WHERE id = ?"), {QString::fromLatin1(id)});
    }

    pasada();

    EXPECT_EQ(fila("Empresa_e1_ACTUALIZAR")->error, "FormatException: El pendiente Empresa_e1_ACTUALIZAR no contiene un objeto JSON válido.");
    EXPECT_EQ(fila("EquipoEnServicio_q1_CREAR")->error,
              "FormatException: El pendiente EquipoEnServicio_q1_CREAR no contiene un objeto JSON válido.");
    EXPECT_EQ(fila("EquipoEnServicio_q1_CREAR")->intentos, 1);
    // e2 and e3 still go out.
    EXPECT_EQ(enviosA("/empresas.php"), 2u);
    EXPECT_EQ(filasEnCola(), 2);
    EXPECT_TRUE(estado().ultimaPasadaFinalizada);
    // The two unreadable rows are the two errors, and the pass still finishes.
    EXPECT_EQ(estado().conErrorUltimaPasada, 2);
}

TEST_F(Envio, LosErroresGuardadosYRegistradosNoLlevanSecretos) {
    encolarEmpresa("e1");
    const QString tokenModulo = QString::fromStdString(token("empresas"));
    // The server echoes the session and the module token in its message.
    api.responderUnaVez("PUT", "/empresas.php",
                        RespuestaGuion::json(500, Json{{"status", "error"},
                                                       {"message", json::utf8("eco " + kSesion + " y " + tokenModulo)}}
                                                      .dump()));
    pasada();
    const QString guardado = fila("Empresa_e1_ACTUALIZAR")->error.value_or(QString());
    // The message itself is kept; only the secrets are absent from it.
    EXPECT_TRUE(guardado.startsWith(QStringLiteral("ApiException (500): eco "))) << guardado.toStdString();
    for (const QString& secreto : {kSesion, tokenModulo}) {
        EXPECT_FALSE(guardado.contains(secreto));
        // The logged lines are joined and searched as one text.
        EXPECT_FALSE(registro().join(u'\n').contains(secreto));
    }
}

TEST_F(Envio, UnaPasadaForzadaNoEsperaElReintento) {
    encolarEmpresa("e1");
    api.responderUnaVez("PUT", "/empresas.php", RespuestaGuion::json(500, R"({"status":"error","message":"Caído"})"));
    // The second pass falls within the 30 s wait, so nothing is sent.
    pasada();
    pasada();
    EXPECT_EQ(enviosA("/empresas.php"), 1u);
    // Forcing skips the wait; the retry succeeds and the row goes.
    pasada(true);
    EXPECT_EQ(enviosA("/empresas.php"), 2u);
    EXPECT_EQ(filasEnCola(), 0);
}

// The engine is released while a send is under way: the pass stops when the answer arrives and
// touches nothing more; the row stays queued as it was and is no longer in flight.
TEST_F(Envio, SiElMotorDesapareceEnMediaPasadaNadaMasSeTocaNiSeEnvia) {
    encolarEmpresa("e1");
    encolarEmpresa("e2");
    RespuestaGuion retenida;
    retenida.esperarLiberacion = true;
    api.responderUnaVez("PUT", "/empresas.php", retenida);
    // The pass is started and left running; the flag tells whether it ever finished.
    const auto terminada = lanzar(motor->sincronizarPendientes());
    ASSERT_TRUE(QTest::qWaitFor([&] { return enviosA("/empresas.php") == 1; }, 10000));
    // e1 is marked in flight while its PUT is held.
    EXPECT_TRUE(contexto.operacionesEnCurso().estaEnCurso("empresas.php", "Empresa", "e1"));

    // Destroys the engine while the request is still outstanding.
    motor.reset();
    api.liberar();
    // The context, not the engine, reports when the pass has stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contexto.suspension().pasadaEnCurso(); }, 10000));
    procesarEventos();

    EXPECT_FALSE(*terminada);  // it stopped; it did not finish the pass
    EXPECT_FALSE(contexto.operacionesEnCurso().estaEnCurso("empresas.php", "Empresa", "e1"));
    EXPECT_EQ(enviosA("/empresas.php"), 1u);
    // The late answer is not recorded: e1 gains no attempt, and e2 was never sent.
    EXPECT_EQ(fila("Empresa_e1_ACTUALIZAR")->intentos, 0);
    EXPECT_EQ(filasEnCola(), 2);
    // The suspension flag is left cleared.
    EXPECT_FALSE(contexto.suspenderSincronizacion);
}
