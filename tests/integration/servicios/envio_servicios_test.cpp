// Technical services from the device to the server and back, against the API stand-in: the push
// engine's handler writes the server's copy back (its consecutive, the order-number rule, the
// version base of later updates), a later update carries "versionBase" only when one is stored,
// a stale one becomes the permanent conflict naming the changed fields, a create refused as
// existing is accepted only for the same service, and a change made while a create is on its
// way is kept and sent next.

#include "base_servicios.h"

#include "repositories/cola_offline.h"
#include "services/servicio_tecnico_service.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Adds a sign-in and a helper that schedules a service through the provider.
class EnvioServicios : public BaseServicios {
protected:
    // The base sets up first, so the sign-in has its database and session ready.
    void SetUp() override {
        BaseServicios::SetUp();
        iniciarSesionComo(UserRole::directorServicios);
    }

    // Waits for the provider's add to finish and returns the stored service, carrying the id the
    // store assigned.
    ServicioTecnicoModel agendar(ServicioTecnicoModel s = nuevo()) { return runSync(servicios.agregarServicio(std::move(s), "Pedro")); }
};

// The full round trip: schedule locally, push the create, write the server's answer back, then
// push an update based on the stored version.
TEST_F(EnvioServicios, UnServicioAgendadoVuelveConLaCopiaDelServidor) {
    const ServicioTecnicoModel agendado = agendar();
    const QString id = *agendado.id;
    // Until the server answers, the consecutive is PENDIENTE- followed by the id.
    EXPECT_EQ(local(id)->consecutivo, QStringLiteral("PENDIENTE-") + id);
    // One queue row, shown as 'id operation': row id ServicioTecnico_<id>_CREAR and operation
    // CREAR.
    EXPECT_EQ(colaServicios(), QStringList{QStringLiteral("ServicioTecnico_") + id + QStringLiteral("_CREAR CREAR")});

    // The server copy has consecutive ST-0456, version 3 as a number, and an OTS of only spaces.
    responder("POST", "/servicios_tecnicos.php", datos(delServidor(agendado, "ST-0456", 3, "  ")));
    pasada();

    // On the wire: the request body's keys in its order (ServicioTecnicoCuerpo pins that order).
    const CamposFormulario enviado = ultimoFormulario("POST");
    // The sent field names and the keys of cuerpoPeticion() are collected in order and compared,
    // so a reordering on either side shows.
    std::vector<std::string> claves, delCuerpo;
    for (const auto& [clave, valor] : enviado) claves.push_back(clave);
    const Json cuerpo = agendado.cuerpoPeticion();
    for (const auto& [clave, valor] : cuerpo.items()) delCuerpo.push_back(clave);
    EXPECT_EQ(claves, delCuerpo);
    // 24 fields in the request body.
    EXPECT_EQ(claves.size(), 24u);
    // Dates go out as local ISO text with milliseconds.
    EXPECT_EQ(campo(enviado, "fecha"), "2025-03-05T08:30:00.000");
    EXPECT_EQ(campo(enviado, "requiereInforme"), "true");
    // List fields are sent as compact JSON text.
    EXPECT_EQ(campo(enviado, "equiposProgramados"), R"([{"tipo":"Balanza","cantidad":2}])");
    EXPECT_EQ(api.peticionesA("/servicios_tecnicos.php").front().cabecera("x-korvan-token"), token("servicios_tecnicos"));

    const ServicioTecnicoModel escrito = *local(id);
    EXPECT_EQ(escrito.consecutivo, QStringLiteral("ST-0456")) << "el consecutivo del servidor en lugar de PENDIENTE-";
    // An OTS of only spaces counts as absent, so the consecutive fills it: ST-0456.
    EXPECT_EQ(escrito.ots, QStringLiteral("ST-0456")) << "sin OTS, el consecutivo";
    // The answer's version 3 becomes the base for the next update.
    EXPECT_EQ(versionBase(id), 3);
    // Handled rows leave the queue.
    EXPECT_TRUE(colaServicios().isEmpty());

    // The next change is based on version 3 and stores the version of its answer.
    ServicioTecnicoModel cambiado = escrito.copyWith({.observaciones = QStringLiteral("Llevar pesas patrón")});
    servicios.actualizarServicio(cambiado);
    // This time the version arrives as the string "4", and an OTS is given.
    responder("PUT", "/servicios_tecnicos.php", datos(delServidor(cambiado, "ST-0456", "4", "OT-77")));
    pasada();
    const CamposFormulario actualizado = ultimoFormulario("PUT");
    // versionBase is appended last and carries the stored 3, not anything from the new answer.
    EXPECT_EQ(actualizado.back(), (std::pair<std::string, std::string>{"versionBase", "3"}));
    EXPECT_EQ(campo(actualizado, "observaciones"), "Llevar pesas patrón");
    // Stored as the number 4, although it arrived as text.
    EXPECT_EQ(versionBase(id), 4);
    EXPECT_EQ(local(id)->ots, QStringLiteral("OT-77"));
    EXPECT_TRUE(colaServicios().isEmpty());
}

// Where no version was ever stored, the update omits the field, and an answer without a version
// stores none.
TEST_F(EnvioServicios, SinVersionGuardadaLaActualizacionNoLlevaVersionBase) {
    // A server copy written without a version: no base is stored.
    ServicioTecnicoModel s = nuevo();
    s.id = QStringLiteral("s-sin-version");
    // Written as a server copy without any version.
    ServicioTecnicoRepository(db).guardarOActualizarDesdeApi(s);
    ASSERT_EQ(versionBase(*s.id), std::nullopt);

    servicios.actualizarServicio(s.copyWith({.estado = QStringLiteral("En proceso")}));
    responder("PUT", "/servicios_tecnicos.php", datos(delServidor(s, "ST-1")));
    pasada();
    // campo() reports <ausente> when the key was not sent.
    EXPECT_EQ(campo(ultimoFormulario("PUT"), "versionBase"), "<ausente>");
    EXPECT_EQ(campo(ultimoFormulario("PUT"), "estado"), "En proceso");
    EXPECT_EQ(versionBase(*s.id), std::nullopt) << "una respuesta sin versión no guarda ninguna";
}

// A 409 with code conflicto_version turns the queued update into a permanent conflict. Its text
// lists the changed fields, the local changes are kept, and the row is not sent again.
TEST_F(EnvioServicios, UnaVersionViejaEsElConflictoPermanenteQueNombraLosCampos) {
    const struct {
        const char* nombre;
        Json cuerpo;
        QString campos;
    } casos[] = {
        {"con campos", {{"status", "error"}, {"code", "conflicto_version"}, {"message", "Versión vieja"}, {"campos", {"estado", "fecha"}}},
         QStringLiteral("estado, fecha")},
        {"sin campos", {{"status", "error"}, {"code", "conflicto_version"}, {"message", "Versión vieja"}}, QString()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ServicioTecnicoModel s = nuevo();
        // Spaces in the case name become hyphens to give each case its own id, e.g. 'con-campos'.
        s.id = QString::fromLatin1(caso.nombre).replace(u' ', u'-');
        // Base 2 is remembered, so the update below must send versionBase 2.
        SyncVersionesRepository(db).recordar(s.id, 2);
        ServicioTecnicoRepository(db).guardarOActualizarDesdeApi(s);
        const ServicioTecnicoModel cambiado = s.copyWith({.observaciones = QStringLiteral("Cambio local")});
        servicios.actualizarServicio(cambiado);
        responder("PUT", "/servicios_tecnicos.php", caso.cuerpo, 409);
        pasada();

        const QString fila = QStringLiteral("ServicioTecnico_") + *s.id + QStringLiteral("_ACTUALIZAR");
        // Fields are joined with ', '. With no list, nothing stands between 'en: ' and the closing
        // period.
        EXPECT_EQ(errorEnCola(fila), QStringLiteral("CONFLICTO_PERMANENTE: CONFLICTO_VERSION: el servicio ") + *s.id +
                                         QStringLiteral(" fue modificado desde otro dispositivo en: ") + caso.campos +
                                         QStringLiteral(". Sus cambios locales se conservan; concílielos antes de reenviar."));
        EXPECT_EQ(local(*s.id)->observaciones, QStringLiteral("Cambio local")) << "los cambios locales se conservan";
        EXPECT_EQ(campo(ultimoFormulario("PUT"), "versionBase"), "2");
        // A permanent conflict is not sent again.
        const std::size_t enviadas = api.peticionesA("/servicios_tecnicos.php").size();
        pasada();
        EXPECT_EQ(api.peticionesA("/servicios_tecnicos.php").size(), enviadas);
        // Clears the queue so the next case starts with no rows.
        db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
    }
}

// A 409 on create triggers a lookup of the service by id. The server copy is accepted only when it
// matches ours apart from the consecutive; its consecutive and version are then returned.
TEST_F(EnvioServicios, UnaCreacionRechazadaComoExistenteSoloSeAceptaSiEsElMismoServicio) {
    ServicioTecnicoModel s = nuevo();
    s.id = QStringLiteral("s409");
    // Half a second past the minute, so the comparison has to reach milliseconds.
    s.fechaInicio = FechaHora::local(2025, 3, 5, 9, 0, 0, 500);
    const Json yaExiste = {{"status", "error"}, {"message", "El servicio ya existe"}};
    const auto lista = [](const Json& servicio) { return Json{{"status", "ok"}, {"data", Json::array({servicio})}}; };
    // Identical to ours except fecha_inicio, which is one millisecond later (.501 against .500).
    Json unMsDespues = delServidor(s, "ST-0001");
    unMsDespues["fecha_inicio"] = "2025-03-05T09:00:00.501";
    const struct {
        const char* nombre;
        RespuestaGuion lectura;
        QString error;  // empty: accepted
    } casos[] = {
        {"solo cambia el consecutivo", RespuestaGuion::json(200, lista(delServidor(s, "ST-0001", 9)).dump()), QString()},
        {"fecha de inicio 1 ms después", RespuestaGuion::json(200, lista(unMsDespues).dump()),
         QStringLiteral("ApiException (409): El servicio ya existe")},
        {"la consulta falla", RespuestaGuion::json(500, R"({"status":"error","message":"caído"})"),
         QStringLiteral("ApiException (409): El servicio ya existe")},
        {"la consulta no lo encuentra", RespuestaGuion::json(200, R"({"status":"ok","data":[]})"),
         QStringLiteral("ApiException (409): El servicio ya existe")},
    };
    // The service is called directly, without the queue or the engine.
    ServicioTecnicoService servicio(sesion);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case counts only its own requests.
        api.olvidarPeticiones();
        responder("POST", "/servicios_tecnicos.php", yaExiste, 409);
        api.responder("GET", "/servicios_tecnicos.php", caso.lectura);
        std::optional<ServicioTecnicoRecibido> copia;
        const auto crear = [&]() -> QCoro::Task<> {
            auto envio = servicio.crear(s);
            copia = co_await std::move(envio);
        };
        // An empty text means the create was accepted.
        const QString error = errorDe(crear());
        EXPECT_EQ(error, caso.error);
        // Exactly two requests in every case: the POST and one GET lookup, even when the lookup
        // fails.
        ASSERT_EQ(api.peticionesA("/servicios_tecnicos.php").size(), 2u);
        // The lookup asks for the service by its id.
        EXPECT_EQ(api.peticionesA("/servicios_tecnicos.php").back().parametro("id"), "s409");
        if (caso.error.isEmpty()) {
            ASSERT_TRUE(copia);
            EXPECT_EQ(copia->servicio.consecutivo, QStringLiteral("ST-0001"));
            // Consecutive and version come from the looked-up copy.
            EXPECT_EQ(copia->version, 9);
        }
    }
    // Other statuses are not compared: no lookup.
    api.olvidarPeticiones();
    // A 422 gets no lookup: its error is raised after the single POST.
    responder("POST", "/servicios_tecnicos.php", yaExiste, 422);
    EXPECT_EQ(errorDe(servicio.crear(s)), QStringLiteral("ApiException (422): El servicio ya existe"));
    EXPECT_EQ(api.peticionesA("/servicios_tecnicos.php").size(), 1u);
    // Without an id nothing is asked.
    s.id = QString();
    EXPECT_EQ(errorDe(servicio.crear(s)), QStringLiteral("Invalid argument(s): No se puede crear un servicio técnico sin id."));
    EXPECT_EQ(api.peticionesA("/servicios_tecnicos.php").size(), 1u);
}

// A change made while the create is in flight must survive the server's answer and be sent next,
// based on the version the create returned.
TEST_F(EnvioServicios, UnCambioHechoMientrasSeCreaSeConservaYSaleDespuesConLaNuevaVersion) {
    const ServicioTecnicoModel agendado = agendar();
    const QString id = *agendado.id;
    RespuestaGuion retenida = RespuestaGuion::json(200, datos(delServidor(agendado, "ST-0500", 5)).dump());
    // The answer waits until api.liberar() is called, which holds the create in flight.
    retenida.esperarLiberacion = true;
    api.responder("POST", "/servicios_tecnicos.php", retenida);

    // Started but not awaited, so the test can act while the POST waits.
    QCoro::Task<> envio = motor.sincronizarPendientes(true);
    // Waits until the POST has reached the scripted API.
    ASSERT_TRUE(esperarCondicion([&] { return !api.peticionesA("/servicios_tecnicos.php").empty(); }));
    // The create is on its way: the technician's change is queued beside it.
    const ServicioTecnicoModel editado =
        agendado.copyWith({.observaciones = QStringLiteral("Editado en vuelo"), .equiposIds = std::vector<QString>{"q7"}});
    servicios.actualizarServicio(editado);
    // The edit does not merge into the create being sent. It is queued as a second row whose id
    // contains _ACTUALIZAR_PENDIENTE_.
    ASSERT_EQ(colaServicios().size(), 2);
    EXPECT_TRUE(colaServicios().back().contains(QStringLiteral("_ACTUALIZAR_PENDIENTE_")));
    api.liberar();
    runSync(std::move(envio));

    const ServicioTecnicoModel escrito = *local(id);
    // The answer filled consecutive, OTS and base version, but left the edited fields as they were
    // locally.
    EXPECT_EQ(escrito.observaciones, QStringLiteral("Editado en vuelo")) << "la copia del servidor no pisa el cambio local";
    EXPECT_EQ(escrito.equiposIds, std::vector<QString>{"q7"});
    EXPECT_EQ(escrito.consecutivo, QStringLiteral("ST-0500"));
    EXPECT_EQ(escrito.ots, QStringLiteral("ST-0500"));
    EXPECT_EQ(versionBase(id), 5);
    // The create's row is gone, and the edit remains as a single ACTUALIZAR row.
    ASSERT_EQ(colaServicios().size(), 1);
    EXPECT_TRUE(colaServicios().front().endsWith(QStringLiteral(" ACTUALIZAR")));

    responder("PUT", "/servicios_tecnicos.php", datos(delServidor(editado, "ST-0500", 6)));
    pasada();
    const CamposFormulario enviado = ultimoFormulario("PUT");
    // The follow-up update is based on version 5, returned by the create.
    EXPECT_EQ(campo(enviado, "versionBase"), "5");
    EXPECT_EQ(campo(enviado, "observaciones"), "Editado en vuelo");
    EXPECT_TRUE(colaServicios().isEmpty());
    EXPECT_EQ(versionBase(id), 6);
}

// A delete goes out as DELETE with the id as a parameter. An operation the engine does not handle
// leaves its text in the row's last error.
TEST_F(EnvioServicios, BorrarYOperacionesDesconocidas) {
    ColaOffline::encolar(db, modulos::serviciosTecnicos, TipoOperacion::eliminar, Json{{"id", "s-del"}}, QStringLiteral("s-del"));
    responder("DELETE", "/servicios_tecnicos.php", {{"status", "ok"}});
    pasada();
    ASSERT_EQ(api.peticionesA("/servicios_tecnicos.php").size(), 1u);
    EXPECT_EQ(api.peticionesA("/servicios_tecnicos.php").front().metodo, "DELETE");
    EXPECT_EQ(api.peticionesA("/servicios_tecnicos.php").front().parametro("id"), "s-del");
    EXPECT_TRUE(colaServicios().isEmpty());

    repo.agregar({.endpoint = modulos::serviciosTecnicos.endpoint,
                  .entidad = modulos::serviciosTecnicos.entidad,
                  .operacion = TipoOperacion::crear,
                  .id = QStringLiteral("raro"),
                  .payload = Json::object(),
                  .registroId = QStringLiteral("s-raro")});
    // Rewritten directly in the table, so the row carries an operation name the engine does not
    // handle.
    db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET operacion = 'FUSIONAR' WHERE id = 'raro'"));
    pasada();
    // The row stays in the queue with this error recorded.
    EXPECT_EQ(errorEnCola(QStringLiteral("raro")), QStringLiteral("Operación no soportada para ServicioTecnico: FUSIONAR"));
}

}  // namespace
