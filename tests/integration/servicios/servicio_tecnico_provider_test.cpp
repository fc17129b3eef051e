// The technical services' holder: the download (one at a time, the queue guard per record, the
// skipped records, the versions), scheduling (the permission checked before anything is written,
// the row and its queued creation as one write, the notifications), changes and selection.

#include "base_servicios.h"

#include "database/tablas/notificaciones.h"
#include "database/tablas/servicios_tecnicos.h"

#include <QSignalSpy>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Fixture over BaseServicios that adds direct reads of the database, so tests check what was
// really written and not only what the provider reports.
class ProviderServicios : public BaseServicios {
protected:
    std::int64_t contar(const QString& tabla) {
        // If the count can't be read as an integer it yields -1, which fails any comparison with 0
        // instead of passing by accident.
        return db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM ") + tabla).front().entero(u"n").value_or(-1);
    }
    // "destinatario titulo" of the stored notifications, in the order written.
    QStringList notificacionesGuardadas() {
        QStringList r;
        // One string per stored notification. A row with no user id shows "-" there, so a role
        // notice reads "controlInternoCalidad - Servicio técnico asignado: ..." and a personal one
        // reads "tecnico t-9 Nuevo servicio asignado: ...". ORDER BY rowid keeps the order of
        // insertion.
        for (const FilaSql& f : db.consultar(QStringLiteral(
                 "SELECT destinatario_rol || ' ' || COALESCE(destinatario_usuario_id, '-') || ' ' || titulo || ': ' || mensaje "
                 "AS v FROM notificaciones ORDER BY rowid"))) {
            // In SQLite a NULL title or message makes the whole concatenation NULL. It is kept as
            // an empty string so the list still has one entry per row.
            r << f.texto(u"v").value_or(QString());
        }
        return r;
    }
};

TEST_F(ProviderServicios, DosDescargasALaVezHacenUnaPeticionYUnaPosteriorOtra) {
    // The held response keeps the first download in flight until liberar(), so the second call
    // starts while the first is still waiting.
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok","data":[{"id":"s1","consecutivo":"ST-1"}]})");
    retenida.esperarLiberacion = true;
    api.responder("GET", "/servicios_tecnicos.php", retenida);

    QCoro::Task<> primera = servicios.sincronizarServiciosDesdeApi();
    QCoro::Task<> segunda = servicios.sincronizarServiciosDesdeApi();
    // Waits until the held request has actually been sent, so the release below answers it.
    ASSERT_TRUE(esperarCondicion([&] { return !api.peticionesA("/servicios_tecnicos.php").empty(); }));
    // Gives the second task event-loop turns to join the pending download before the answer
    // arrives.
    procesarEventos(5);
    api.liberar();
    runSync(std::move(primera));
    runSync(std::move(segunda));
    // Both callers were served by one request, and the list holds the one service it returned.
    EXPECT_EQ(api.peticionesA("/servicios_tecnicos.php").size(), 1u);
    ASSERT_EQ(servicios.servicios().size(), 1u);

    runSync(servicios.sincronizarServiciosDesdeApi());
    EXPECT_EQ(api.peticionesA("/servicios_tecnicos.php").size(), 2u) << "una vez terminada, otra descarga pide de nuevo";

    // Every caller of a failed download gets its error.
    RespuestaGuion fallida = RespuestaGuion::json(500, R"({"status":"error","message":"caído"})");
    fallida.esperarLiberacion = true;
    api.responder("GET", "/servicios_tecnicos.php", fallida);
    QCoro::Task<> a = servicios.sincronizarServiciosDesdeApi();
    QCoro::Task<> b = servicios.sincronizarServiciosDesdeApi();
    // Waits for the third request overall: one per earlier round plus one shared by these two
    // callers.
    ASSERT_TRUE(esperarCondicion([&] { return api.peticionesA("/servicios_tecnicos.php").size() >= 3; }));
    api.liberar();
    EXPECT_EQ(errorDe(std::move(a)), QStringLiteral("ApiException (500): caído"));
    EXPECT_EQ(errorDe(std::move(b)), QStringLiteral("ApiException (500): caído"));
    // Still three, so the failing download was not requested twice.
    EXPECT_EQ(api.peticionesA("/servicios_tecnicos.php").size(), 3u);
}

TEST_F(ProviderServicios, LaDescargaConservaLoEncoladoYSaltaLoQueNoTieneId) {
    contexto.establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    ServicioTecnicoRepository repositorio(db);
    // Seeds four rows marked "local" through the same save the download uses, so each server entry
    // must decide whether to overwrite its row.
    for (const char* id : {"s1", "s2", "s3", "s-local"}) {
        ServicioTecnicoModel s = nuevo();
        s.id = QString::fromLatin1(id);
        s.observaciones = QStringLiteral("local");
        repositorio.guardarOActualizarDesdeApi(s);
    }
    // Only s1 has a pending operation on the services endpoint, which is what keeps its local
    // copy.
    encolar(modulos::serviciosTecnicos.endpoint, modulos::serviciosTecnicos.entidad, QStringLiteral("s1"), TipoOperacion::actualizar);
    // Rows of other endpoints about s2 (its report, its follow-up) do not keep it.
    encolar(QStringLiteral("informes_generales.php"), QStringLiteral("InformeGeneral"), QStringLiteral("s2"));
    encolar(QStringLiteral("seguimientos_servicio.php"), QStringLiteral("ServicioTecnico"), QStringLiteral("s2"));
    // Builds a server entry marked "servidor"; update() lets the extra fields add or overwrite
    // keys.
    const auto delServidorCon = [](const char* id, const char* consecutivo, const Json& extra) {
        Json o = {{"id", id}, {"consecutivo", consecutivo}, {"observaciones", "servidor"}};
        o.update(extra);
        return o;
    };
    // Six entries: s1 with an integer version, s2 with a text version and a padded OTS, one
    // without id, s3 with a provisional consecutive, a bare string, and s4 with equipos_ids as
    // comma text instead of a JSON list.
    responder("GET", "/servicios_tecnicos.php",
              {{"status", "ok"},
               {"data",
                {delServidorCon("s1", "ST-1", {{"version", 8}}), delServidorCon("s2", "ST-2", {{"version", "9"}, {"ots", " 88 "}}),
                 {{"consecutivo", "ST-X"}}, delServidorCon("s3", "PENDIENTE-s3", Json::object()), "no es un objeto",
                 delServidorCon("s4", "ST-4", {{"equipos_ids", "q1,q2"}})}}});
    // Counts change signals; the whole download must notify once, not once per record.
    QSignalSpy avisos(&servicios, &ServicioTecnicoProvider::cambiado);

    runSync(servicios.sincronizarServiciosDesdeApi());

    EXPECT_EQ(local("s1")->observaciones, QStringLiteral("local")) << "con una operación encolada se conserva";
    EXPECT_EQ(versionBase("s1"), std::nullopt) << "su versión no se confirma";
    EXPECT_EQ(local("s2")->observaciones, QStringLiteral("servidor"));
    // The padded " 88 " is trimmed, and the text "9" below is read as version 9.
    EXPECT_EQ(local("s2")->ots, QStringLiteral("88"));
    EXPECT_EQ(versionBase("s2"), 9);
    // s3 has no ots field and a PENDIENTE- consecutive, so no OTS is derived. s4's consecutive
    // ST-4 does become its OTS.
    EXPECT_EQ(local("s3")->ots, std::nullopt) << "un consecutivo provisional no es OTS";
    EXPECT_EQ(local("s4")->ots, QStringLiteral("ST-4"));
    // "q1,q2" is not a JSON list, so the list is read as empty rather than failing the record.
    EXPECT_TRUE(local("s4")->equiposIds.empty());
    EXPECT_TRUE(local("s-local").has_value()) << "lo que el servidor no lista se queda";
    EXPECT_EQ(idsDe("servicios_tecnicos"), (QStringList{"s-local", "s1", "s2", "s3", "s4"}));
    // Five: the four seeded rows plus s4. The entry without id and the bare string add nothing.
    EXPECT_EQ(servicios.servicios().size(), 5u);
    EXPECT_EQ(avisos.size(), 1);
    const QString log = registro().join(u'\n');
    EXPECT_TRUE(log.contains("SERVICIO TECNICO PROVIDER: servicio ignorado sin ID."));
    EXPECT_TRUE(log.contains("SERVICIO TECNICO PROVIDER: se conserva el registro local porque tiene una operación pendiente. ID=s1"));
    EXPECT_TRUE(log.contains("Servicios locales: 5"));
}

TEST_F(ProviderServicios, UnaFilaDanadaSeLeeConListasVaciasYNoVaciaLaLista) {
    // "q1,q2" is not JSON, and "[1,2]" holds numbers where objects are expected, so both lists of
    // this row are invalid.
    fila(db.serviciosTecnicos(), {{"id", "dañada"}, {"equipos_ids", "q1,q2"}, {"equipos_programados", "[1,2]"}});
    fila(db.serviciosTecnicos(), {{"id", "sana"}, {"equipos_ids", "[\"q1\"]"}, {"equipos_programados", "[{\"tipo\":\"Balanza\"}]"}});
    // One number among texts empties the whole list, not just that element.
    fila(db.serviciosTecnicos(), {{"id", "mezcla"}, {"equipos_ids", "[\"q1\", 2]"}});
    runSync(servicios.cargarServicios());
    // A damaged row is still loaded; only its lists are emptied.
    ASSERT_EQ(servicios.servicios().size(), 3u);
    EXPECT_TRUE(servicios.servicios()[0].equiposIds.empty());
    EXPECT_TRUE(servicios.servicios()[0].equiposProgramados.empty());
    EXPECT_EQ(servicios.servicios()[1].equiposIds, std::vector<QString>{"q1"});
    EXPECT_EQ(servicios.servicios()[1].equiposProgramados.size(), 1u);
    EXPECT_TRUE(servicios.servicios()[2].equiposIds.empty()) << "un elemento que no es texto";
    const QString log = registro().join(u'\n');
    // Three invalid lists: both columns of "dañada" and the equipos_ids of "mezcla".
    EXPECT_EQ(log.count("SERVICIO TECNICO REPOSITORY: lista no válida"), 3);
    EXPECT_TRUE(log.contains("ID: dañada | COLUMNA: equipos_ids"));
}

TEST_F(ProviderServicios, AgendarExigePermisoAntesDeEscribir) {
    // Three refusals: no session, a technician and management, each under its role's default
    // permissions.
    for (const std::optional<UserRole> rol : {std::optional<UserRole>(), std::optional(UserRole::tecnico),
                                              std::optional(UserRole::gerencia)}) {
        SCOPED_TRACE(rol ? nombreRol(*rol).toStdString() : "sin usuario");
        if (rol) {
            iniciarSesionComo(*rol);
        } else {
            runSync(usuarios.cerrarSesion());
        }
        EXPECT_EQ(errorDe(servicios.agregarServicio(nuevo(), "Pedro")),
                  QStringLiteral("Bad state: No tienes permisos para agendar servicios técnicos."));
    }
    // Checked after all three attempts: a refusal leaves no row, no queued operation and no
    // notification.
    EXPECT_EQ(contar("servicios_tecnicos"), 0);
    EXPECT_EQ(contar("sync_pendientes"), 0);
    EXPECT_EQ(contar("notificaciones"), 0);

    // A server map of the role decides instead of the role's default.
    UserModel tecnico;
    tecnico.id = QStringLiteral("t-1");
    tecnico.rol = UserRole::tecnico;
    runSync(usuarios.iniciarSesion(tecnico, {{QStringLiteral("agenda.programar"), QStringLiteral("todos")}}));
    EXPECT_EQ(errorDe(servicios.agregarServicio(nuevo(), "Pedro")), QString());
    EXPECT_EQ(contar("servicios_tecnicos"), 1);
}

TEST_F(ProviderServicios, LaFilaYSuCreacionEncoladaSonUnaSolaEscritura) {
    iniciarSesionComo(UserRole::supervisorServicios);
    // A queue id already taken by another record makes the queued creation fail.
    repo.agregar({.endpoint = QStringLiteral("equipos.php"),
                  .entidad = QStringLiteral("Equipo"),
                  .operacion = TipoOperacion::crear,
                  .id = QStringLiteral("ServicioTecnico_s7_CREAR"),
                  .payload = Json::object(),
                  .registroId = QStringLiteral("q1")});
    ServicioTecnicoModel s = nuevo();
    s.id = QStringLiteral("s7");
    EXPECT_FALSE(errorDe(servicios.agregarServicio(s, "Pedro")).isEmpty());
    // The service row is undone together with its failing queue row, so nothing is selected or
    // notified.
    EXPECT_EQ(local("s7"), std::nullopt) << "sin su fila de cola no queda el servicio";
    EXPECT_EQ(servicios.servicioSeleccionado(), std::nullopt);
    EXPECT_EQ(contar("notificaciones"), 0);

    // A present but empty id is refused, while an absent id (reset below) is generated instead.
    s.id = QString();
    EXPECT_EQ(errorDe(servicios.agregarServicio(s, "Pedro")), QStringLiteral("Bad state: El servicio guardado no tiene un ID válido."));
    EXPECT_EQ(contar("servicios_tecnicos"), 0);

    s.id = QStringLiteral("123");
    const ServicioTecnicoModel guardado = runSync(servicios.agregarServicio(s, "Pedro"));
    EXPECT_EQ(guardado.consecutivo, QStringLiteral("PENDIENTE-123"));
    EXPECT_EQ(local("123")->consecutivo, QStringLiteral("PENDIENTE-123"));
    // Exactly one queue row, named after the entity, the id and the operation.
    EXPECT_EQ(colaServicios(), QStringList{"ServicioTecnico_123_CREAR CREAR"});
    EXPECT_EQ(servicios.servicioSeleccionado(), guardado);
    EXPECT_EQ(servicios.servicios().size(), 1u);
    // Saving the same id again fails in the database because its row already exists.
    EXPECT_TRUE(errorDe(servicios.agregarServicio(s, "Pedro")).startsWith(QStringLiteral("Error de base de datos: ")))
        << "un id ya guardado";

    // Without an id the store gives one: digits, the time of scheduling.
    s.id.reset();
    const ServicioTecnicoModel conIdNuevo = runSync(servicios.agregarServicio(s, "Pedro"));
    ASSERT_TRUE(conIdNuevo.id);
    EXPECT_EQ(conIdNuevo.id->size(), 16);
    EXPECT_EQ(conIdNuevo.consecutivo, QStringLiteral("PENDIENTE-") + *conIdNuevo.id);
}

TEST_F(ProviderServicios, LasNotificacionesDeUnServicioNuevo) {
    iniciarSesionComo(UserRole::directorServicios);
    // A technician id made only of spaces counts as no technician, so no assignment notices are
    // written.
    ServicioTecnicoModel sinTecnico = nuevo(QStringLiteral("  "));
    sinTecnico.id = QStringLiteral("s1");
    runSync(servicios.agregarServicio(sinTecnico, "Nadie"));
    QStringList roles;
    // One expected entry per notified role, each without a user id and naming the provisional
    // consecutive.
    for (const QString& rol : ServicioTecnicoProvider::rolesNotificacion()) {
        roles << rol + QStringLiteral(" - Nuevo servicio programado: Se ha programado el servicio PENDIENTE-s1.");
    }
    EXPECT_EQ(notificacionesGuardadas(), roles) << "sin técnico solo las seis de los roles";

    // Clearing the table and reloading the provider's notifications makes the next list start from
    // zero.
    db.ejecutar(QStringLiteral("DELETE FROM notificaciones"));
    notificaciones.cargarNotificaciones();
    ServicioTecnicoModel conTecnico = nuevo(QStringLiteral("t-9"));
    conTecnico.id = QStringLiteral("s2");
    runSync(servicios.agregarServicio(conTecnico, "Pedro Páez"));
    const QStringList guardadas = notificacionesGuardadas();
    // Eleven: the six role notices, four assignment notices to roles at positions 6 to 9, and one
    // to technician t-9 at the end.
    ASSERT_EQ(guardadas.size(), 11);
    EXPECT_EQ(guardadas[6], "controlInternoCalidad - Servicio técnico asignado: Se asignó el servicio PENDIENTE-s2 al técnico Pedro Páez.");
    EXPECT_EQ(guardadas[9], "supervisorServicios - Servicio técnico asignado: Se asignó el servicio PENDIENTE-s2 al técnico Pedro Páez.");
    EXPECT_EQ(guardadas[10], "tecnico t-9 Nuevo servicio asignado: Se te ha asignado el servicio PENDIENTE-s2.");
    const auto ids = db.consultar(QStringLiteral("SELECT id FROM notificaciones ORDER BY rowid"));
    // Notification ids begin with the service id, then the kind and the recipient, for example
    // "s2-tecnico-t-9-".
    EXPECT_TRUE(ids[0].texto(u"id")->startsWith("s2-superAdministrador-"));
    EXPECT_TRUE(ids[6].texto(u"id")->startsWith("s2-asignacion-controlInternoCalidad-"));
    EXPECT_TRUE(ids[10].texto(u"id")->startsWith("s2-tecnico-t-9-"));
    // Each one is queued for the server.
    EXPECT_EQ(db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM sync_pendientes WHERE endpoint = 'notificaciones.php' "
                                          "AND registro_id LIKE 's2-%'"))
                  .front()
                  .entero(u"n"),
              11);
}

TEST_F(ProviderServicios, CambiosYSeleccion) {
    iniciarSesionComo(UserRole::directorServicios);
    ServicioTecnicoModel s = nuevo();
    s.id = QStringLiteral("s1");
    runSync(servicios.agregarServicio(s, "Pedro"));
    const ServicioTecnicoModel guardado = *local("s1");

    // Twice while its creation is still queued: one row, a "CREAR" with the latest body.
    servicios.actualizarServicio(guardado.copyWith({.observaciones = QStringLiteral("uno")}));
    servicios.actualizarServicio(guardado.copyWith({.observaciones = QStringLiteral("dos")}));
    EXPECT_EQ(colaServicios(), QStringList{"ServicioTecnico_s1_CREAR CREAR"});
    // Reads the payload of the only services queue row; the second update's body replaced the
    // first.
    const auto payload = json::parsear(db.consultar(QStringLiteral("SELECT payload FROM sync_pendientes WHERE endpoint = 'servicios_tecnicos.php'")).front().texto(u"payload").value());
    EXPECT_EQ(json::textoDe(*payload, "observaciones"), QStringLiteral("dos"));
    EXPECT_EQ(servicios.servicios().front().observaciones, QStringLiteral("dos"));

    // A service that is not in the list: written, queued and selected; the list stays.
    ServicioTecnicoModel fuera = nuevo();
    fuera.id = QStringLiteral("fuera");
    // Saved straight through the repository, so the provider's list does not contain it.
    ServicioTecnicoRepository(db).guardarOActualizarDesdeApi(fuera);
    servicios.actualizarServicio(fuera.copyWith({.estado = QStringLiteral("En proceso")}));
    EXPECT_EQ(local("fuera")->estado, QStringLiteral("En proceso"));
    EXPECT_EQ(servicios.servicioSeleccionado()->id, QStringLiteral("fuera"));
    // Still only s1: updating a service outside the list does not add it.
    EXPECT_EQ(servicios.servicios().size(), 1u);
    EXPECT_EQ(colaServicios().last(), "ServicioTecnico_fuera_ACTUALIZAR ACTUALIZAR");

    // One without a row: refused, nothing queued, the selection stays.
    ServicioTecnicoModel ausente = nuevo();
    ausente.id = QStringLiteral("ausente");
    // actualizarServicio reports by throwing, and fallo returns the message.
    EXPECT_EQ(fallo([&] { servicios.actualizarServicio(ausente); }),
              QStringLiteral("Bad state: No se encontró el servicio ausente para actualizarlo localmente."));
    // The refused update queued nothing, leaving the CREAR of s1 and the ACTUALIZAR of fuera.
    EXPECT_EQ(colaServicios().size(), 2);
    EXPECT_EQ(servicios.servicioSeleccionado()->id, QStringLiteral("fuera"));
    ausente.id.reset();
    EXPECT_EQ(fallo([&] { servicios.actualizarServicio(ausente); }),
              QStringLiteral("Invalid argument(s): No se puede actualizar un servicio sin ID."));

    // Selecting reads the stored copy; a record without a row is selected as given.
    servicios.seleccionarServicio(nuevo().copyWith({.id = QStringLiteral("s1")}));
    EXPECT_EQ(servicios.servicioSeleccionado()->observaciones, QStringLiteral("dos"));
    ServicioTecnicoModel sinFila = nuevo();
    sinFila.id = QStringLiteral("nadie");
    // With no stored row, the record itself is selected unchanged.
    servicios.seleccionarServicio(sinFila);
    EXPECT_EQ(servicios.servicioSeleccionado(), sinFila);
}

}  // namespace
