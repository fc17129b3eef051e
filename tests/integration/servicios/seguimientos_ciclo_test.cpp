// The follow-up events of a visit (stored with their queued creation, merged with the server's,
// one query per service at a time, the local ones when the server cannot be reached) and the
// visit's life cycle on the selected service: which operation acts in which state for which
// role, and what it records, changes and notifies.

#include "base_servicios.h"

#include "database/tablas/seguimientos_servicio.h"

#include <set>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// A repository over the base database, plus builders for events and for a one-line description of
// each.
class Seguimientos : public BaseServicios {
protected:
    // Builds an event as the server or an import would give it; the user id is optional.
    SeguimientoServicioModel evento(const char* id, const char* servicio, const char* nombre, FechaHora fecha,
                                    std::optional<QString> usuario = std::nullopt) {
        return {.id = id, .servicioId = servicio, .evento = nombre, .fecha = fecha, .usuarioId = std::move(usuario)};
    }
    // One line per event, 'id event user', with '-' for no user, so user ids are compared along
    // with names and order.
    static QStringList nombres(const std::vector<SeguimientoServicioModel>& eventos) {
        QStringList r;
        for (const SeguimientoServicioModel& e : eventos) r << e.id + u' ' + e.evento + u' ' + e.usuarioId.value_or("-");
        return r;
    }
    SeguimientoServicioRepository repositorio{db};
};

// A locally recorded event gets a generated 'seg-' id, the current time and no user, and its
// creation is queued in the same call.
TEST_F(Seguimientos, UnEventoNuevoSeGuardaConSuCreacionEncolada) {
    const SeguimientoServicioModel e = repositorio.guardarSeguimiento(EventoOperativo::llegadaEmpresa, "s1");
    EXPECT_TRUE(e.id.startsWith("seg-"));
    // Equality with a later FechaHora::ahora() shows the event takes the test clock's current
    // time.
    EXPECT_EQ(e.fecha, FechaHora::ahora());
    EXPECT_EQ(e.usuarioId, std::nullopt);
    // The enum value is stored as its text, 'LLEGADA A LA EMPRESA'.
    EXPECT_EQ(nombres(repositorio.obtenerPorServicio("s1")), QStringList{e.id + " LLEGADA A LA EMPRESA -"});
    const auto filas = db.consultar(QStringLiteral("SELECT id, operacion, endpoint, payload FROM sync_pendientes"));
    ASSERT_EQ(filas.size(), 1u);
    // Exactly one queue row, named SeguimientoServicio_<id>_CREAR.
    EXPECT_EQ(filas[0].texto(u"id"), QStringLiteral("SeguimientoServicio_") + e.id + QStringLiteral("_CREAR"));
    EXPECT_EQ(filas[0].texto(u"endpoint"), QStringLiteral("seguimientos_servicio.php"));
    // The queued payload is the event's payload() as compact JSON text, compared character by
    // character.
    EXPECT_EQ(filas[0].texto(u"payload"), QString::fromUtf8(e.payload().dump()));
}

// While a query for a service is in flight, a second query for the same service joins it instead
// of sending. A different service gets its own request.
TEST_F(Seguimientos, UnaConsultaPorServicioALaVez) {
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok","data":[{"id":"r1","servicioId":"s1","evento":"X"}]})");
    retenida.esperarLiberacion = true;
    // Held until api.liberar(), so all three queries overlap.
    api.responder("GET", "/seguimientos_servicio.php", retenida);

    auto a = servicios.obtenerSeguimientosServicio("s1");
    auto b = servicios.obtenerSeguimientosServicio("s1");
    auto otra = servicios.obtenerSeguimientosServicio("s2");
    // Waits for at least the two expected requests.
    ASSERT_TRUE(esperarCondicion([&] { return api.peticionesA("/seguimientos_servicio.php").size() >= 2; }));
    // Extra event processing gives a duplicate request time to appear before the count is checked.
    procesarEventos(5);
    EXPECT_EQ(api.peticionesA("/seguimientos_servicio.php").size(), 2u) << "una por servicio";
    api.liberar();
    const auto resultadoA = runSync(std::move(a));
    // The joined call returns the same list as the first.
    EXPECT_EQ(runSync(std::move(b)), resultadoA);
    EXPECT_EQ(nombres(resultadoA), QStringList{"r1 X -"});
    // The one scripted reply answers both requests, so s2 also receives r1 and drops it because
    // its service is s1.
    EXPECT_TRUE(runSync(std::move(otra)).empty()) << "el evento de s1 no es de s2";
    // A multiset, because the order of the two requests is not fixed.
    const std::multiset<std::string> consultados = {api.peticionesA("/seguimientos_servicio.php")[0].parametro("servicioId"),
                                                    api.peticionesA("/seguimientos_servicio.php")[1].parametro("servicioId")};
    EXPECT_EQ(consultados, (std::multiset<std::string>{"s1", "s2"}));

    // Once the earlier queries have finished, a new one sends again: three requests in total.
    runSync(servicios.obtenerSeguimientosServicio("s1"));
    EXPECT_EQ(api.peticionesA("/seguimientos_servicio.php").size(), 3u) << "terminada, otra consulta pide de nuevo";
}

// With the server unreachable, the stored events come back sorted by date, not by insertion.
TEST_F(Seguimientos, SinConexionVuelvenLosLocalesEnOrdenDeFecha) {
    // Clock at 10:00 for the first event, then 08:00 for the second, so insertion order and date
    // order disagree.
    ahora = FechaHora::local(2025, 3, 1, 10, 0).microsegundosDesdeEpoca();
    const SeguimientoServicioModel tarde = repositorio.guardarSeguimiento(EventoOperativo::llegadaSitio, "s1");
    ahora = FechaHora::local(2025, 3, 1, 8, 0).microsegundosDesdeEpoca();
    const SeguimientoServicioModel temprano = repositorio.guardarSeguimiento(EventoOperativo::enDesplazamiento, "s1");
    // The scripted answer closes the connection.
    api.responder("GET", "/seguimientos_servicio.php", RespuestaGuion::cerrada());

    const auto eventos = runSync(servicios.obtenerSeguimientosServicio("s1"));
    // The 08:00 event comes first, the 10:00 event second.
    EXPECT_EQ(nombres(eventos), (QStringList{temprano.id + " EN DESPLAZAMIENTO -", tarde.id + " LLEGADA AL SITIO DEL SERVICIO -"}));
    EXPECT_TRUE(registro().join(u'\n').contains(
        "SEGUIMIENTO SERVICIO: no fue posible consultar la API. Se conserva la información local. Error: ApiException"));
}

// Server entries are merged into the table by id: known ones are updated, new ones added, unusable
// ones skipped, and nothing is queued.
TEST_F(Seguimientos, LosDelServidorSeMezclanConLosLocales) {
    // Imported without a user; the server's copy below adds u-9.
    repositorio.importarDesdeApi("s1", {evento("l1", "s1", "LLEGADA A LA EMPRESA", FechaHora::local(2025, 3, 1, 7))});
    // Traced: l1 is updated with user u-9. r2 uses the snake_case servicio_id and an unreadable
    // date. r3 belongs to s2. r4 has a blank servicioId, which its servicio_id does not replace.
    // The next entry has no id, r5 has a blank event, and the last is not an object. Only l1 and
    // r2 are kept.
    responder("GET", "/seguimientos_servicio.php",
              {{"status", "ok"},
               {"data",
                {{{"id", "l1"}, {"servicioId", "s1"}, {"evento", "LLEGADA A LA EMPRESA"}, {"usuario_id", "u-9"},
                  {"fecha", "2025-03-01 07:00:00"}},
                 {{"id", "r2"}, {"servicio_id", "s1"}, {"evento", "INICIO DEL SERVICIO"}, {"fecha", "mañana"}},
                 {{"id", "r3"}, {"servicioId", "s2"}, {"evento", "OTRO SERVICIO"}},
                 {{"id", "r4"}, {"servicioId", " "}, {"servicio_id", "s1"}, {"evento", "CLAVE EN BLANCO"}},
                 {{"servicioId", "s1"}, {"evento", "SIN ID"}},
                 {{"id", "r5"}, {"servicioId", "s1"}, {"evento", "  "}},
                 "no es un objeto"}}});
    const auto eventos = runSync(servicios.obtenerSeguimientosServicio("s1"));
    EXPECT_EQ(nombres(eventos), (QStringList{"l1 LLEGADA A LA EMPRESA u-9", "r2 INICIO DEL SERVICIO -"}));
    // An unreadable date is replaced by the time of the merge.
    EXPECT_EQ(eventos[1].fecha, FechaHora::ahora()) << "fecha ilegible: la hora de la mezcla";
    // The table now holds exactly those two rows.
    EXPECT_EQ(idsDe("seguimientos_servicio"), (QStringList{"l1", "r2"}));
    EXPECT_TRUE(cola().isEmpty()) << "lo del servidor no se encola";

    // data that is not a list changes nothing, and the two stored events are returned.
    responder("GET", "/seguimientos_servicio.php", {{"status", "ok"}, {"data", "nada"}});
    EXPECT_EQ(runSync(servicios.obtenerSeguimientosServicio("s1")).size(), 2u);
}

// ---- life cycle ----

class CicloVisita : public BaseServicios {
protected:
    // A service of the server, stored and selected.
    ServicioTecnicoModel preparar(const QString& id, const QString& estado, const QString& tecnicoId,
                                  const std::optional<QString>& observaciones = std::nullopt) {
        // Stored as a server copy, so no queue row exists before the action, and selected so the
        // provider acts on it. The consecutive ST-<id> appears in the messages.
        ServicioTecnicoModel s = nuevo(tecnicoId);
        s.id = id;
        s.consecutivo = QStringLiteral("ST-") + id;
        s.estado = estado;
        s.observaciones = observaciones;
        ServicioTecnicoRepository(db).guardarOActualizarDesdeApi(s);
        servicios.seleccionarServicio(s);
        return s;
    }
    // No role means signing out, which sets up the case with no user.
    void ingresar(std::optional<UserRole> rol, const QString& id = QStringLiteral("t-1")) {
        if (!rol) {
            runSync(usuarios.cerrarSesion());
            return;
        }
        UserModel u;
        u.id = id;
        u.rol = *rol;
        runSync(usuarios.iniciarSesion(u, {}));
    }
    QStringList eventosDe(const QString& id) {
        QStringList r;
        for (const SeguimientoServicioModel& e : SeguimientoServicioRepository(db).obtenerPorServicio(id)) r << e.evento;
        return r;
    }
    // "rol titulo" of the notifications of a service.
    QStringList avisosDe(const QString& id) {
        // Rows of the notifications table for this service, in insertion order.
        QStringList r;
        for (const FilaSql& f : db.consultar(
                 QStringLiteral("SELECT destinatario_rol || ' ' || titulo AS v FROM notificaciones WHERE servicio_id = ? ORDER BY rowid"),
                 {id})) {
            r << f.texto(u"v").value_or(QString());
        }
        return r;
    }
    // Empty when the service has no notification for the technician role.
    QString mensajeTecnico(const QString& id) {
        const auto f = db.consultar(
            QStringLiteral("SELECT mensaje FROM notificaciones WHERE servicio_id = ? AND destinatario_rol = 'tecnico'"), {id});
        return f.empty() ? QString() : f.front().texto(u"mensaje").value_or(QString());
    }
};

// The refusal raised when a supervisor, or no user at all, acts on a service whose technician is
// not the signed-in user.
const QString kNoPropio = QStringLiteral("Bad state: El Supervisor solo puede intervenir técnicamente los servicios que tiene asignados.");

// Each row gives role, user, assigned technician, starting state and action. Then come the
// expected error, the recorded events, the final state, the number of role notifications, and
// whether the technician was notified.
TEST_F(CicloVisita, OperacionEstadoYRol) {
    using Accion = std::function<void(ServicioTecnicoProvider&)>;
    struct Caso {
        const char* nombre;
        std::optional<UserRole> rol;
        const char* usuario;
        const char* tecnico;
        const char* estado;
        Accion accion;
        QString error;
        QStringList eventos;
        const char* estadoFinal;
        int avisosRoles;  // notifications to the roles
        bool avisoTecnico;
    };
    const Accion iniciar = [](ServicioTecnicoProvider& p) { p.iniciarServicio(); };
    const Accion llegada = [](ServicioTecnicoProvider& p) { p.registrarLlegadaEmpresa(); };
    const Accion ejecucion = [](ServicioTecnicoProvider& p) { p.iniciarEjecucionServicio(); };
    const Accion finalizar = [](ServicioTecnicoProvider& p) { p.finalizarServicio(); };
    const Accion completar = [](ServicioTecnicoProvider& p) { p.marcarCompletado(); };
    const Accion solicitar = [](ServicioTecnicoProvider& p) { p.marcarReprogramado(QStringLiteral("Lluvia")); };
    // Makes a reprogram action for a given role; the reason and the new date are the same for
    // every call.
    const auto reprogramar = [](const char* rol) {
        return Accion([rol](ServicioTecnicoProvider& p) {
            p.reprogramarServicio(QStringLiteral("Cliente cerrado"), FechaHora::local(2026, 3, 5, 14, 30), QString::fromLatin1(rol));
        });
    };
    const UserRole tec = UserRole::tecnico, sup = UserRole::supervisorServicios, dir = UserRole::directorServicios;
    // Notable rows: a supervisor matches its own service after trimming (' t-1 ' against 't-1 ').
    // An empty technician, another technician or no user raises the refusal. Completing changes
    // the state but records no event. A reprogram request notifies six roles but not the
    // technician. A technician's reprogram does nothing, while a supervisor may reprogram
    // another's service, and then only the technician is told. A blank technician gets no notice.
    const std::vector<Caso> casos = {
        {"desplazamiento fuera de Programado no hace nada", tec, "t-1", "t-1", "En proceso", iniciar, {}, {}, "En proceso", 0, false},
        {"desplazamiento en Programado", tec, "t-1", "t-1", "Programado", iniciar, {}, {"EN DESPLAZAMIENTO"}, "Programado", 6, true},
        {"llegada en cualquier estado", tec, "t-1", "t-1", "En proceso", llegada, {}, {"LLEGADA A LA EMPRESA"}, "En proceso", 6, true},
        {"Pendiente no es Programado", tec, "t-1", "t-1", "Pendiente", ejecucion, {}, {}, "Pendiente", 0, false},
        {"inicio de la ejecución", tec, "t-1", "t-1", "Programado", ejecucion, {}, {"INICIO DEL SERVICIO"}, "En proceso", 6, true},
        {"supervisor propio con blancos", sup, " t-1 ", "t-1 ", "Programado", llegada, {}, {"LLEGADA A LA EMPRESA"}, "Programado", 6,
         true},
        {"supervisor y técnico vacío", sup, "t-1", "", "Programado", llegada, kNoPropio, {}, "Programado", 0, false},
        {"supervisor de otro técnico", sup, "t-2", "t-1", "Completado", completar, kNoPropio, {}, "Completado", 0, false},
        {"sin usuario", std::nullopt, "", "t-1", "Programado", llegada, kNoPropio, {}, "Programado", 0, false},
        {"finalizar en proceso no hace nada", dir, "d-1", "t-1", "En proceso", finalizar, {}, {}, "En proceso", 0, false},
        {"finalizar un incompleto", dir, "d-1", "t-1", "Incompleto", finalizar, {}, {"FIN DEL SERVICIO"}, "Finalizado", 6, true},
        {"finalizar un reprogramado", dir, "d-1", "t-1", "Reprogramado", finalizar, {}, {"FIN DEL SERVICIO"}, "Finalizado", 6, true},
        {"completar desde cualquier estado", tec, "t-1", "t-1", "Programado", completar, {}, {}, "Completado", 6, true},
        {"solicitud de reprogramación: solo los roles", tec, "t-1", "t-1", "En proceso", solicitar, {}, {},
         "Solicitud de reprogramación", 6, false},
        {"reprogramar como técnico no hace nada", tec, "t-1", "t-1", "En proceso", reprogramar("tecnico"), {}, {}, "En proceso", 0,
         false},
        {"reprogramar como supervisor el servicio de otro", sup, "t-2", "t-1", "En proceso", reprogramar("supervisorServicios"), {},
         {}, "Reprogramado", 0, true},
        {"sin técnico solo los roles", dir, "d-1", " ", "Programado", completar, {}, {}, "Completado", 6, false},
    };
    // Numbered ids (s1, s2, ...) give every case its own service, events and notifications.
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString id = QStringLiteral("s%1").arg(++n);
        // Sign in, or out, before the service is stored and selected.
        ingresar(c.rol, QString::fromUtf8(c.usuario));
        preparar(id, QString::fromUtf8(c.estado), QString::fromUtf8(c.tecnico));
        // fallo returns the exception text, empty when the action completes.
        EXPECT_EQ(fallo([&] { c.accion(servicios); }), c.error);
        EXPECT_EQ(eventosDe(id), c.eventos);
        EXPECT_EQ(local(id)->estado, QString::fromUtf8(c.estadoFinal));
        // The selected copy in memory follows the stored row.
        EXPECT_EQ(servicios.servicioSeleccionado()->estado, QString::fromUtf8(c.estadoFinal));
        const QStringList avisos = avisosDe(id);
        // Role notifications plus one for the technician, e.g. 6 + 1 = 7 for the start of
        // execution.
        EXPECT_EQ(avisos.size(), c.avisosRoles + (c.avisoTecnico ? 1 : 0)) << avisos.join(u'\n').toStdString();
        EXPECT_EQ(!mensajeTecnico(id).isEmpty(), c.avisoTecnico);
        const bool cambio = QString::fromUtf8(c.estadoFinal) != QString::fromUtf8(c.estado);
        // A services update is queued exactly when the state changed. An arrival records an event
        // but queues no update of the service.
        EXPECT_EQ(colaServicios().contains(QStringLiteral("ServicioTecnico_") + id + QStringLiteral("_ACTUALIZAR ACTUALIZAR")), cambio);
    }
}

// Dates, observations and message texts written by the actions, and a provider with nothing
// selected.
TEST_F(CicloVisita, FechasObservacionesYMensajes) {
    ingresar(UserRole::tecnico);
    preparar("s1", "Programado", "t-1");
    // Clock set to 09:15, which becomes the start date.
    ahora = FechaHora::local(2025, 3, 1, 9, 15).microsegundosDesdeEpoca();
    servicios.iniciarEjecucionServicio();
    EXPECT_EQ(local("s1")->fechaInicio, FechaHora::local(2025, 3, 1, 9, 15));
    EXPECT_EQ(mensajeTecnico("s1"), QStringLiteral("Se ha iniciado la ejecución del servicio ST-s1."));

    preparar("s2", "En proceso", "t-1", QStringLiteral("Anterior"));
    // The reason replaces the earlier observations, 'Anterior'.
    servicios.marcarIncompleto(QStringLiteral("Faltó energía"));
    EXPECT_EQ(local("s2")->observaciones, QStringLiteral("Faltó energía")) << "el motivo reemplaza las observaciones";
    EXPECT_EQ(mensajeTecnico("s2"), QStringLiteral("El servicio ST-s2 ha quedado incompleto.\nMotivo: Faltó energía"));

    // Reprogramming trims the reason, keeps trimmed prior notes and adds the reason on a new line.
    // Blank or absent notes leave only the reason line.
    const struct {
        const char* id;
        std::optional<QString> antes;
        QString despues;
    } reprogramaciones[] = {
        {"s3", QStringLiteral("  Nota previa  "), QStringLiteral("Nota previa\nMotivo de reprogramación: Cliente cerrado")},
        {"s4", QStringLiteral("   "), QStringLiteral("Motivo de reprogramación: Cliente cerrado")},
        {"s5", std::nullopt, QStringLiteral("Motivo de reprogramación: Cliente cerrado")},
    };
    for (const auto& r : reprogramaciones) {
        SCOPED_TRACE(r.id);
        preparar(r.id, "En proceso", "t-1", r.antes);
        servicios.reprogramarServicio(QStringLiteral("  Cliente cerrado "), FechaHora::local(2026, 3, 5, 14, 30), "superAdministrador");
        const ServicioTecnicoModel s = *local(r.id);
        EXPECT_EQ(s.observaciones, r.despues);
        EXPECT_EQ(s.estado, QStringLiteral("Reprogramado"));
        EXPECT_EQ(s.fechaReprogramacion, FechaHora::local(2026, 3, 5, 14, 30));
    }
    // The technician message writes the new date as dd/MM/yyyy HH:mm, while the log writes it as
    // ISO text.
    EXPECT_EQ(mensajeTecnico("s5"), QStringLiteral("El servicio ST-s5 fue reprogramado.\nNueva fecha: 05/03/2026 14:30."));
    EXPECT_TRUE(registro().join(u'\n').contains("REPROGRAMACIÓN GUARDADA: 2026-03-05T14:30:00.000"));

    preparar("s6", "En proceso", "t-1", QStringLiteral("Igual"));
    // A reason of only spaces counts as none, so the state stays.
    servicios.reprogramarServicio(QStringLiteral("   "), FechaHora::local(2026, 3, 5), "superAdministrador");
    EXPECT_EQ(local("s6")->estado, QStringLiteral("En proceso")) << "sin motivo nada cambia";

    // With nothing selected, nothing happens.
    ServicioTecnicoProvider otro(db, notificaciones, usuarios, false);
    otro.iniciarServicio();
    otro.marcarCompletado();
    otro.reprogramarServicio(QStringLiteral("x"), FechaHora::ahora(), "superAdministrador");
    EXPECT_EQ(otro.servicioSeleccionado(), std::nullopt);
}

// The event is written before the state change. When the service row is gone, the event stays, the
// selected copy keeps its state, and no notification is sent.
TEST_F(CicloVisita, SiElCambioDeEstadoFallaElEventoQueda) {
    ingresar(UserRole::tecnico);
    preparar("s1", "Programado", "t-1");
    // Removes the stored row after selection, so the local update cannot find it.
    db.ejecutar(QStringLiteral("DELETE FROM servicios_tecnicos"));
    EXPECT_EQ(fallo([&] { servicios.iniciarEjecucionServicio(); }),
              QStringLiteral("Bad state: No se encontró el servicio s1 para actualizarlo localmente."));
    EXPECT_EQ(eventosDe("s1"), QStringList{"INICIO DEL SERVICIO"});
    EXPECT_EQ(servicios.servicioSeleccionado()->estado, QStringLiteral("Programado"));
    EXPECT_TRUE(avisosDe("s1").isEmpty());
}

}  // namespace
