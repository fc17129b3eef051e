// The notification store and its holder: duplicates, the queue row written with the row,
// visibility by role and user, read marks, and the pull from the server.

#include "../usuarios/base_usuarios.h"

#include "database/tablas/notificaciones.h"
#include "providers/notificacion_provider.h"
#include "services/api/api_exception.h"

#include <QSignalSpy>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Each test gets its own provider and repository over the base fixture's database. Rows the
// provider writes are read back through the repository, and queue rows through the base's repo.
// The helpers fix every field a test does not vary.
class Notificaciones : public BaseUsuarios {
protected:
    // Everything but id, role, user, title and date is fixed, and title and date have defaults, so
    // two calls that differ only in id or role describe one event. The two-minute duplicate window
    // and the one-copy-per-event visibility depend on that. Tests pass another title to make a
    // distinct event.
    static NotificacionModel nueva(const QString& id, const QString& rol, std::optional<QString> usuario = std::nullopt,
                                   const QString& titulo = QStringLiteral("Servicio programado"),
                                   FechaHora fecha = FechaHora::local(2025, 3, 1, 8, 0)) {
        // Designated initializers must follow the member order of NotificacionModel. Members not
        // named keep their default initializers.
        return {.id = id,
                .titulo = titulo,
                .mensaje = QStringLiteral("SRV-1 para el lunes"),
                .servicioId = QStringLiteral("srv-1"),
                .destinatarioRol = rol,
                .destinatarioUsuarioId = std::move(usuario),
                .fecha = fecha};
    }

    // Only id and role are set; no test varies anything else about a user.
    static UserModel usuario(const QString& id, UserRole rol) {
        UserModel u;
        u.id = id;
        u.rol = rol;
        return u;
    }

    // Keeps the list's order, so an expectation also checks how the provider or repository sorts.
    QStringList ids(const std::vector<NotificacionModel>& lista) {
        QStringList r;
        for (const auto& n : lista) r << n.id;
        return r;
    }

    // Both are built after the base class, so db is already open when they take it.
    NotificacionProvider provider{db};
    NotificacionRepository repositorio{db};
};

// Traced: 'a' at 08:00:00 is stored. 'b' at 08:01:59 (119 s later) repeats the same event and is
// refused with false. 'c' at 08:02:00 (120 s) is stored. So 119 seconds still counts as a
// duplicate and 120 does not.
TEST_F(Notificaciones, AgregarGuardaLaFilaYSuColaYOmiteElDuplicadoDeDosMinutos) {
    // Created before the first add, so every emission is counted.
    QSignalSpy cambios(&provider, &NotificacionProvider::cambiado);
    const NotificacionModel primera = nueva("a", "gerencia");
    EXPECT_TRUE(provider.agregarNotificacion(primera));
    NotificacionModel casi = nueva("b", "gerencia");
    casi.fecha = primera.fecha.sumarSegundos(119);
    EXPECT_FALSE(provider.agregarNotificacion(casi));
    NotificacionModel despues = nueva("c", "gerencia");
    despues.fecha = primera.fecha.sumarSegundos(120);
    EXPECT_TRUE(provider.agregarNotificacion(despues));
    // Two accepted adds give two emissions; the refused duplicate emits nothing.
    EXPECT_EQ(cambios.count(), 2);
    // The provider lists newest first, while the repository below returns the rows oldest first.
    EXPECT_EQ(ids(provider.notificaciones()), QStringList({"c", "a"}));

    // The refused duplicate left no queue row. Each accepted add wrote one creation row named
    // Notificacion_<id>_CREAR.
    const auto cola = repo.obtenerPendientes();
    ASSERT_EQ(cola.size(), 2u);
    EXPECT_EQ(cola[0].id, "Notificacion_a_CREAR");
    EXPECT_EQ(cola[0].endpoint, "notificaciones.php");
    EXPECT_EQ(cola[0].registroId, "a");
    // The payload is compared as parsed JSON, so key order and spacing in the stored text do not
    // matter.
    EXPECT_EQ(json::parsear(cola[0].payload).value(), primera.aPayload());
    EXPECT_EQ(ids(repositorio.obtenerNotificaciones()), QStringList({"a", "c"}));
}

// Both failure paths must leave the table, the queue and the provider's list as they were.
TEST_F(Notificaciones, UnGuardadoFallidoNoDejaNiFilaNiColaNiCambioEnLaLista) {
    ASSERT_TRUE(provider.agregarNotificacion(nueva("a", "gerencia")));
    // Same id, another event: the table's key refuses it.
    NotificacionModel repetida = nueva("a", "tecnico", QStringLiteral("u1"), QStringLiteral("Otro"));
    // Same id but another role, user and title, so the two-minute check does not catch it. The
    // table's key refuses it, and the throw reaches the caller.
    EXPECT_ANY_THROW(provider.agregarNotificacion(repetida));
    EXPECT_EQ(provider.notificaciones().size(), 1u);
    // Still the single creation row of the first add.
    EXPECT_EQ(repo.obtenerPendientes().size(), 1u);

    // A queue row that cannot be written takes the notification's row with it.
    db.ejecutar(QStringLiteral("CREATE TRIGGER falla_cola BEFORE INSERT ON sync_pendientes "
                               "BEGIN SELECT RAISE(ABORT, 'cola llena'); END"));
    // A new title keeps 'b' from being a duplicate of 'a', so the add reaches the database. The
    // trigger aborts the queue insert. The missing row of 'b' shows that the notification row and
    // its queue row are written together or not at all.
    EXPECT_ANY_THROW(provider.agregarNotificacion(nueva("b", "gerencia", std::nullopt, QStringLiteral("Otro"))));
    EXPECT_FALSE(repositorio.existeNotificacion("b"));
    // The in-memory list is not extended when the write fails.
    EXPECT_EQ(provider.notificaciones().size(), 1u);
}

// Eight notifications go in: five copies of one event (one per role), two personal ones, and one
// other event. Each case states exactly which ids a user sees, in the provider's order.
TEST_F(Notificaciones, CadaRolVeLoSuyoYLosDirectivosVenUnaCopiaPorEvento) {
    // Same title and date for every role, so these five are copies of one event.
    for (const char* rol : {"gerencia", "directorServicios", "superAdministrador", "controlInternoCalidad", "tecnico"}) {
        ASSERT_TRUE(provider.agregarNotificacion(nueva(QStringLiteral("ev-") + rol, rol)));
    }
    // These carry a user id. The add still succeeds although title and date match the copies
    // above.
    ASSERT_TRUE(provider.agregarNotificacion(nueva("personal-t1", "tecnico", QStringLiteral("t1"))));
    ASSERT_TRUE(provider.agregarNotificacion(nueva("personal-g1", "gerencia", QStringLiteral("g1"))));
    // A different title makes this a separate event.
    ASSERT_TRUE(provider.agregarNotificacion(nueva("otro-evento", "gerencia", std::nullopt, QStringLiteral("Servicio finalizado"))));

    struct Caso {
        std::optional<UserModel> usuario;
        QStringList ve;
    };
    // Worked cases: with no user, nothing is visible. g1 and g2 (gerencia) each get one copy of
    // the shared event, 'ev-tecnico', which was added last and so leads the newest-first list,
    // plus the other event; only g1 also gets 'personal-g1'. d1 gets only its own role's copy. t1
    // gets its personal one but not the copy addressed to its role. t2 and a logistica user get
    // nothing.
    const std::vector<Caso> casos = {
        {std::nullopt, {}},
        // One copy of the event (the first in the list), its own personal one, the other event.
        {usuario("g1", UserRole::gerencia), {"otro-evento", "personal-g1", "ev-tecnico"}},
        {usuario("g2", UserRole::gerencia), {"otro-evento", "ev-tecnico"}},
        {usuario("d1", UserRole::directorServicios), {"ev-directorServicios"}},
        {usuario("t1", UserRole::tecnico), {"personal-t1"}},
        {usuario("t2", UserRole::tecnico), {}},
        {usuario("l1", UserRole::logistica), {}},
    };
    for (const Caso& c : casos) {
        // The streamed id names the failing case.
        EXPECT_EQ(ids(provider.notificacionesParaUsuario(c.usuario)), c.ve) << (c.usuario ? c.usuario->id.toStdString() : "nadie");
        // Nothing is read yet, so the unread count equals the size of the visible list, with
        // copies already collapsed to one.
        EXPECT_EQ(provider.cantidadNoLeidasParaUsuario(c.usuario), c.ve.size());
    }
}

// Marking one or all must queue one update per changed row. Marking all touches only the rows the
// user sees.
TEST_F(Notificaciones, MarcarLeidaEncolaLaFilaGuardadaYTodasSoloLasVisibles) {
    ASSERT_TRUE(provider.agregarNotificacion(nueva("ev-gerencia", "gerencia")));
    ASSERT_TRUE(provider.agregarNotificacion(nueva("ev-director", "directorServicios")));
    ASSERT_TRUE(provider.agregarNotificacion(nueva("fin", "gerencia", std::nullopt, QStringLiteral("Servicio finalizado"))));
    // Dropping the three creation rows makes the records count as already sent, so each read mark
    // has to be queued as its own update row.
    repo.eliminar("Notificacion_ev-gerencia_CREAR");
    repo.eliminar("Notificacion_ev-director_CREAR");
    repo.eliminar("Notificacion_fin_CREAR");

    QSignalSpy cambios(&provider, &NotificacionProvider::cambiado);
    // An unknown id neither queues anything nor emits.
    provider.marcarComoLeida("no-existe");
    EXPECT_TRUE(repo.obtenerPendientes().empty());
    EXPECT_EQ(cambios.count(), 0);

    // Of the two copies of one event, the first in the list (the newer one) is shown.
    const UserModel gerente = usuario("g1", UserRole::gerencia);
    // 'ev-director' is the newer of the event's two copies, so it stands for the event even though
    // its role is directorServicios. 'ev-gerencia' stays hidden.
    EXPECT_EQ(ids(provider.notificacionesParaUsuario(gerente)), QStringList({"fin", "ev-director"}));
    provider.marcarTodasComoLeidas(gerente);
    // The spy reads two after marking the two visible notifications; the unknown id added none.
    EXPECT_EQ(cambios.count(), 2);
    EXPECT_EQ(provider.cantidadNoLeidasParaUsuario(gerente), 0);

    QStringList cola;
    // Each queued update carries leida true in its payload.
    for (const SyncPendiente& p : repo.obtenerPendientes()) {
        cola << p.id;
        EXPECT_EQ(json::parsear(p.payload).value()["leida"], true);
    }
    // Sorted because the test does not pin the order in which the rows were queued.
    cola.sort();
    EXPECT_EQ(cola, QStringList({"Notificacion_ev-director_ACTUALIZAR", "Notificacion_fin_ACTUALIZAR"}));
    // The hidden copy stays unread, here and in the table.
    EXPECT_FALSE(repositorio.obtenerNotificaciones()[0].leida);
}

// Both read-mark paths are made to fail. 'enviada' has no queued creation and needs a new row, so
// the INSERT trigger blocks it. 'en-cola' still has one and needs it updated, so the UPDATE
// trigger blocks it.
TEST_F(Notificaciones, UnaMarcaDeLeidaCuyaFilaDeColaFallaDejaLaNotificacionSinLeer) {
    // The read mark is queued as a new row once the creation was sent, and merged into the
    // queued creation while it waits.
    ASSERT_TRUE(provider.agregarNotificacion(nueva("enviada", "gerencia")));
    // Another title, so it is not a duplicate of 'enviada'.
    ASSERT_TRUE(provider.agregarNotificacion(nueva("en-cola", "gerencia", std::nullopt, QStringLiteral("Otro"))));
    repo.eliminar("Notificacion_enviada_CREAR");
    db.ejecutar(QStringLiteral("CREATE TRIGGER falla_cola_alta BEFORE INSERT ON sync_pendientes "
                               "BEGIN SELECT RAISE(ABORT, 'cola llena'); END"));
    db.ejecutar(QStringLiteral("CREATE TRIGGER falla_cola_cambio BEFORE UPDATE ON sync_pendientes "
                               "BEGIN SELECT RAISE(ABORT, 'cola llena'); END"));
    QSignalSpy cambios(&provider, &NotificacionProvider::cambiado);

    // Each mark throws to the caller.
    for (const char* id : {"enviada", "en-cola"}) {
        EXPECT_ANY_THROW(provider.marcarComoLeida(QString::fromLatin1(id))) << id;
    }
    // Neither the table nor the provider's list shows a read mark, so the mark is undone together
    // with the failed queue write.
    for (const NotificacionModel& n : repositorio.obtenerNotificaciones()) EXPECT_FALSE(n.leida) << n.id.toStdString();
    for (const NotificacionModel& n : provider.notificaciones()) EXPECT_FALSE(n.leida) << n.id.toStdString();
    // No emission for either failed mark.
    EXPECT_EQ(cambios.count(), 0);
    // The waiting creation of 'en-cola' is untouched: it is still the only row, and its payload is
    // still unread.
    const auto cola = repo.obtenerPendientes();
    ASSERT_EQ(cola.size(), 1u);
    EXPECT_EQ(cola[0].id, "Notificacion_en-cola_CREAR");
    EXPECT_EQ(json::parsear(cola[0].payload).value()["leida"], false);
}

// A pull replaces local rows with the server's, except where the local side holds what the server
// lacks: a read mark stays, and a record whose creation is still queued keeps its local copy.
TEST_F(Notificaciones, ElServidorNoBorraUnaMarcaLocalNiPisaUnRegistroEncolado) {
    ASSERT_TRUE(provider.agregarNotificacion(nueva("encolada", "gerencia")));
    // Stored as if received from the server, then loaded into the provider's list.
    repositorio.guardarDesdeApi({nueva("leida-aqui", "gerencia", std::nullopt, QStringLiteral("Otro")),
                                 nueva("leida-alla", "gerencia", std::nullopt, QStringLiteral("Otro mas"))});
    provider.cargarNotificaciones();
    // Removing the creation row treats 'encolada' as already sent.
    repo.eliminar("Notificacion_encolada_CREAR");
    provider.marcarComoLeida("leida-aqui");
    // The read mark was sent: nothing of that record is queued any more.
    repo.eliminar("Notificacion_leida-aqui_ACTUALIZAR");
    // This one's creation stays queued, so the pull below must not overwrite it.
    provider.agregarNotificacion(nueva("nueva-local", "gerencia", std::nullopt, QStringLiteral("Local")));

    // Six entries, traced. 'leida-aqui' says unread (0) but was marked here. 'leida-alla' says
    // read with the string "1". 'nueva-local' is still queued. 'remota' is new, with an empty user
    // id and a text date. The last two are a non-object and an object without id, and both are
    // skipped. That leaves four usable entries, the count the log line reports.
    responder("GET", "/notificaciones.php",
              {{"status", "ok"},
               {"data",
                {{{"id", "leida-aqui"}, {"titulo", "Otro"}, {"leida", 0}, {"destinatario_rol", "gerencia"}},
                 {{"id", "leida-alla"}, {"titulo", "Otro mas"}, {"leida", "1"}, {"destinatario_rol", "gerencia"}},
                 {{"id", "nueva-local"}, {"titulo", "del servidor"}, {"leida", "1"}},
                 {{"id", "remota"}, {"titulo", "Remota"}, {"destinatario_usuario_id", ""}, {"fecha", "2025-03-02 10:00:00"}},
                 "no es objeto",
                 {{"titulo", "sin id"}}}}});
    QSignalSpy cambios(&provider, &NotificacionProvider::cambiado);
    runSync(provider.sincronizarDesdeApi(usuario("g1", UserRole::gerencia)));
    // One emission for the whole pull.
    EXPECT_EQ(cambios.count(), 1);

    const auto peticiones = api.peticionesA("/notificaciones.php");
    ASSERT_EQ(peticiones.size(), 1u);
    EXPECT_EQ(peticiones[0].metodo, "GET");
    // The request carries the token the base's token helper gives for 'notificaciones'.
    EXPECT_EQ(peticiones[0].cabecera("x-korvan-token"), token("notificaciones"));

    std::map<QString, NotificacionModel> porId;
    for (const auto& n : provider.notificaciones()) porId.emplace(n.id, n);
    // Five: the four received plus 'encolada', which the server did not send and which stays.
    ASSERT_EQ(porId.size(), 5u);
    EXPECT_TRUE(porId.at("leida-aqui").leida);
    EXPECT_TRUE(porId.at("leida-alla").leida);
    // Neither the server's title nor its read flag replaces the queued local row.
    EXPECT_EQ(porId.at("nueva-local").titulo, "Local");  // queued: the local row stays
    EXPECT_FALSE(porId.at("nueva-local").leida);
    // An empty user id is stored as none, and the text date is read as local time.
    EXPECT_EQ(porId.at("remota").destinatarioUsuarioId, std::nullopt);
    EXPECT_EQ(porId.at("remota").fecha, FechaHora::local(2025, 3, 2, 10, 0));
    EXPECT_TRUE(registro().join(u'\n').contains(QStringLiteral("4 recibidas del servidor para gerencia")));
}

// A body whose data is not a list stores nothing but still reloads and emits once. An error status
// reaches the caller as ApiException, with no emission.
TEST_F(Notificaciones, SinListaNoGuardaNadaPeroRecargaYUnErrorDeLaApiLlegaAlLlamador) {
    // Written to the table only and never loaded by the provider, so seeing it below shows that
    // the sync reloaded.
    repositorio.guardarDesdeApi({nueva("local", "gerencia")});
    // data is a single object, not a list, so 'x' is never stored.
    responder("GET", "/notificaciones.php", {{"status", "ok"}, {"data", {{"id", "x"}}}});
    QSignalSpy cambios(&provider, &NotificacionProvider::cambiado);
    runSync(provider.sincronizarDesdeApi(std::nullopt));
    EXPECT_EQ(cambios.count(), 1);
    EXPECT_EQ(ids(provider.notificaciones()), QStringList({"local"}));

    responder("GET", "/notificaciones.php", {{"status", "error"}, {"message", "caído"}}, 500);
    EXPECT_THROW(runSync(provider.sincronizarDesdeApi(std::nullopt)), ApiException);
    // Still one: the failed pull emitted nothing.
    EXPECT_EQ(cambios.count(), 1);
}

}  // namespace
