// The admission requests: the store with the renaming of their items, the holder's add (the row
// and its queued creation together), its download step, and their way to the API stand-in.

#include "base_laboratorio.h"

#include "claves_json.h"

#include "database/tablas/solicitudes_ingresos.h"
#include "providers/solicitud_ingreso_provider.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "repositories/solicitud_ingreso_repository.h"
#include "sync/sync_manager.h"

#include <QSignalSpy>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// The provisional consecutive at the fixture's clock (2025-03-01 08:00 in Bogotá,
// 1740834000000 ms since the epoch, in base 36).
const QString kProvisional = QStringLiteral("LAB-PEND-M7Q7M740");

// SetUp runs the base setup and then answers traceability posts with ok, so queue passes that send
// one do not stop on them.
class SolicitudesDeIngreso : public BaseLaboratorio {
protected:
    void SetUp() override {
        BaseLaboratorio::SetUp();
        responder("POST", "/trazabilidad_equipo.php", {{"status", "ok"}, {"data", {{"id", "t1"}}}});
    }

    // The consecutive defaults to empty. The quantity of 3 later shows up as the JSON integer 3
    // and as the form text "3".
    static SolicitudIngresoModel solicitud(const QString& id, const QString& consecutivo = {}) {
        SolicitudIngresoModel s;
        s.id = id;
        s.consecutivo = consecutivo;
        // A fraction the table does not keep: the queued payload comes from the stored row.
        s.fechaSolicitud = FechaHora::local(2025, 3, 1, 8, 0, 0, 123);
        s.solicitadoPorId = QStringLiteral("u1");
        s.empresaId = QStringLiteral("emp-1");
        s.nit = QStringLiteral("900123-4");
        s.tipoSolicitud = QStringLiteral("INDIVIDUAL");
        s.cantidadEquipos = 3;
        s.estado = QStringLiteral("SOLICITADA");
        s.fechaCreacion = FechaHora::local(2025, 3, 1, 8, 0, 0);
        return s;
    }

    // An item of a request as the items screen builds it.
    void insertarEquipo(const QString& id, const QString& solicitudId, const QString& consecutivo) {
        // The item goes straight to the item repository; the tests read back only its request id
        // and consecutive.
        EquipoEnServicioModel e = equipo(id, QStringLiteral("Ingresado al laboratorio"), solicitudId);
        e.consecutivo = consecutivo;
        EquipoEnServicioRepository(db).insertar(e);
    }

    // Reads the table, not the provider's memory. An absent row and a NULL consecutive both give
    // nullopt.
    std::optional<QString> consecutivoSolicitud(const QString& id) {
        const auto f = db.consultar(QStringLiteral("SELECT consecutivo FROM solicitudes_ingresos WHERE id = ?"), {id});
        return f.empty() ? std::nullopt : f.front().texto(u"consecutivo");
    }

    // Returns the ids in the provider's in-memory order, which the tests use to tell a load's
    // table order from the order of adds.
    std::vector<QString> idsSolicitudes() {
        std::vector<QString> r;
        for (const SolicitudIngresoModel& s : solicitudes.solicitudes()) r.push_back(s.id);
        return r;
    }

    // The queue rows of the requests: "id OPERACION".
    QStringList colaSolicitudes() {
        // Ordered by rowid. A row replaced for the same id keeps its place in this list, as the
        // re-add in the second test shows.
        QStringList r;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT id, operacion FROM sync_pendientes WHERE endpoint = "
                                                            "'solicitudes_ingresos.php' ORDER BY rowid"))) {
            r << *f.texto(u"id") + u' ' + *f.texto(u"operacion");
        }
        return r;
    }

    // Runs one queue row through the dispatcher with this fixture's services and returns its error
    // as text. The response test expects an empty string for every case, including the ignored
    // answers.
    QString enviar(const SyncPendiente& p) { return errorDe(despacho::procesar(servicios, p)); }

    // A server request with readable dates.
    static Json servidor(const char* id, const char* consecutivo) {
        // Mixes snake_case and camelCase keys and sends the quantity as the string "2". The
        // download must read both, which the tests check as the integer 2 and as a UTC creation
        // time turned local. A null id leaves the key out.
        Json s = {{"consecutivo", consecutivo}, {"fechaSolicitud", "2025-02-01"}, {"fecha_creacion", "2025-02-01T10:00:00Z"},
                  {"estado", "RECIBIDA"}, {"cantidad_equipos", "2"}};
        if (id) s["id"] = id;
        return s;
    }

    SolicitudIngresoProvider solicitudes{db};
    SolicitudIngresoRepository repositorioSolicitudes{db};
    std::shared_ptr<ServiciosEnvio> servicios = std::make_shared<ServiciosEnvio>(db, documentos);
    // Holds the table names reported by the write probe, one entry per write, in order.
    QStringList escrituras;
};

}  // namespace

// Items are renamed only when they belong to the renamed request and their consecutive is the old
// consecutive, a dot and one or more ASCII digits. The tail after the dot is kept.
TEST_F(SolicitudesDeIngreso, ElConsecutivoDelServidorRenombraSoloLosEquiposDeLaSolicitud) {
    repositorioSolicitudes.guardarOActualizarDesdeApi(solicitud(QStringLiteral("s1"), QStringLiteral("LAB-PEND-K9")));
    repositorioSolicitudes.guardarOActualizarDesdeApi(solicitud(QStringLiteral("s2"), QStringLiteral("LAB-PEND-K9")));
    repositorioSolicitudes.guardarOActualizarDesdeApi(solicitud(QStringLiteral("s3"), QString()));
    struct Caso {
        const char* id;
        const char* solicitud;
        const char* antes;
        const char* despues;
    };
    // Traced: s1 goes from LAB-PEND-K9 to LAB-77, so "LAB-PEND-K9.12" becomes "LAB-77.12". Items
    // without the dot, with a letter after the digits, with no suffix or with nothing after the
    // dot stay as they are. s3 has an empty old consecutive, so ".4" matches and "x.4" does not.
    const std::vector<Caso> casos = {
        {"s1-1", "s1", "LAB-PEND-K9.1", "LAB-77.1"},
        {"s1-2", "s1", "LAB-PEND-K9.12", "LAB-77.12"},
        {"s1-3", "s1", "LAB-PEND-K91", "LAB-PEND-K91"},
        {"s1-4", "s1", "LAB-PEND-K9.1b", "LAB-PEND-K9.1b"},
        {"s1-5", "s1", "LAB-PEND-K9", "LAB-PEND-K9"},
        {"s1-6", "s1", "LAB-PEND-K9.", "LAB-PEND-K9."},
        {"s1-7", "s1", "LAB-PEND-K9.\u0663", "LAB-PEND-K9.\u0663"},  // an Arabic-Indic digit is no ASCII digit
        {"s2-1", "s2", "LAB-PEND-K9.1", "LAB-PEND-K9.1"},            // another request's item
        {"w1", "", "LAB-PEND-K9.1", "LAB-PEND-K9.1"},                // a walk-in item
        {"s3-1", "s3", ".4", "LAB-90.4"},                            // an empty old consecutive
        {"s3-2", "s3", "x.4", "x.4"},
    };
    // The probe is installed after the inserts, so only the renaming's writes are recorded.
    for (const Caso& c : casos) insertarEquipo(QString::fromUtf8(c.id), QString::fromUtf8(c.solicitud), QString::fromUtf8(c.antes));
    db.establecerSondaEscritura([this](const QString& tabla) { escrituras << tabla; });

    EXPECT_TRUE(repositorioSolicitudes.actualizarConsecutivo(QStringLiteral("s1"), QStringLiteral("LAB-77")));
    EXPECT_TRUE(repositorioSolicitudes.actualizarConsecutivo(QStringLiteral("s3"), QStringLiteral("LAB-90")));

    for (const Caso& c : casos) {
        EXPECT_EQ(columnaEquipo("consecutivo", QString::fromUtf8(c.id)), QString::fromUtf8(c.despues)) << c.id;
    }
    EXPECT_EQ(consecutivoSolicitud(QStringLiteral("s1")), QStringLiteral("LAB-77"));
    EXPECT_EQ(consecutivoSolicitud(QStringLiteral("s2")), QStringLiteral("LAB-PEND-K9"));
    // Each request write is followed by one write per renamed item: s1-1 and s1-2 for s1, then
    // s3-1 for s3.
    EXPECT_EQ(escrituras, (QStringList{"solicitudes_ingresos", "equipos_en_servicio", "equipos_en_servicio",
                                       "solicitudes_ingresos", "equipos_en_servicio"}));

    // The same consecutive again writes nothing; a request no longer stored changes nothing.
    escrituras.clear();
    EXPECT_FALSE(repositorioSolicitudes.actualizarConsecutivo(QStringLiteral("s1"), QStringLiteral("LAB-77")));
    EXPECT_FALSE(repositorioSolicitudes.actualizarConsecutivo(QStringLiteral("s9"), QStringLiteral("LAB-5")));
    EXPECT_TRUE(escrituras.isEmpty());
    // A later one renames again, from the stored one.
    EXPECT_TRUE(repositorioSolicitudes.actualizarConsecutivo(QStringLiteral("s1"), QStringLiteral("LAB-78")));
    // The old prefix is read from the stored row, now LAB-77, so LAB-77.12 becomes LAB-78.12.
    EXPECT_EQ(columnaEquipo("consecutivo", QStringLiteral("s1-2")), QStringLiteral("LAB-78.12"));

    // One transaction: an item that cannot be written leaves the request as it was too.
    db.ejecutar(QStringLiteral("CREATE TRIGGER sin_renombrar BEFORE UPDATE OF consecutivo ON equipos_en_servicio "
                               "BEGIN SELECT RAISE(ABORT, 'equipo bloqueado'); END"));
    // The trigger aborts the first item update. The request's new consecutive is rolled back with
    // it, so both tables still show LAB-78.
    EXPECT_THROW(repositorioSolicitudes.actualizarConsecutivo(QStringLiteral("s1"), QStringLiteral("LAB-79")), ErrorBaseDatos);
    EXPECT_EQ(consecutivoSolicitud(QStringLiteral("s1")), QStringLiteral("LAB-78"));
    EXPECT_EQ(columnaEquipo("consecutivo", QStringLiteral("s1-1")), QStringLiteral("LAB-78.1"));
}

TEST_F(SolicitudesDeIngreso, AgregarGuardaLaSolicitudYEncolaSuCopiaGuardada) {
    // Written through the repository only, so the provider's list stays empty until a load; the
    // final order checks rely on this.
    repositorioSolicitudes.insertar(solicitud(QStringLiteral("s0"), QStringLiteral("LAB-5")));
    EXPECT_EQ(solicitudes.obtenerPorId(QStringLiteral("s0")), std::nullopt) << "antes de la primera carga no hay nada en memoria";

    // Pairs of given and stored consecutive. An empty one gets the provisional consecutive from
    // the fixture's clock, "LAB-9" is kept, and the lower-case "lab-9" is replaced by the
    // provisional one.
    const std::vector<std::pair<QString, QString>> consecutivos = {
        {QString(), kProvisional}, {QStringLiteral("LAB-9"), QStringLiteral("LAB-9")}, {QStringLiteral("lab-9"), kProvisional}};
    int n = 0;
    for (const auto& [dado, guardado] : consecutivos) {
        const QString id = QStringLiteral("s") + QString::number(++n);
        SCOPED_TRACE(id.toStdString());
        ASSERT_TRUE(solicitudes.agregarSolicitudEnApi(solicitud(id, dado)));
        EXPECT_EQ(consecutivoSolicitud(id), guardado);
        // The queued payload carries the stored consecutive, which differs from the given one in
        // the first and third cases.
        EXPECT_EQ(payloadDe(QStringLiteral("sol-crear-") + id)["consecutivo"], json::utf8(guardado));
        EXPECT_EQ(solicitudes.obtenerPorId(id)->consecutivo, guardado);
    }
    // Each add queues one CREAR row whose id is sol-crear- plus the request id.
    EXPECT_EQ(colaSolicitudes(), (QStringList{"sol-crear-s1 CREAR", "sol-crear-s2 CREAR", "sol-crear-s3 CREAR"}));
    EXPECT_EQ(columna(QStringLiteral("entidad"), QStringLiteral("sol-crear-s1")), QStringLiteral("solicitud_ingreso"));
    EXPECT_EQ(columna(QStringLiteral("registro_id"), QStringLiteral("sol-crear-s1")), QStringLiteral("s1"));

    const Json payload = payloadDe(QStringLiteral("sol-crear-s1"));
    // Lists the 22 keys in a fixed order. The form the server gets keeps this order, so index 1 is
    // consecutivo, 17 is cantidadEquipos and 21 is fechaActualizacion.
    EXPECT_EQ(claves(payload),
              (std::vector<std::string>{"id", "consecutivo", "fechaSolicitud", "solicitadoPorId", "empresaId", "ubicacionId",
                                        "contactoId", "nit", "centroCostos", "correoFacturacion", "observacionesFacturacion",
                                        "aNombreDe", "direccionInforme", "telefonoInforme", "ciudadInforme", "correoInforme",
                                        "tipoSolicitud", "cantidadEquipos", "estado", "observaciones", "fechaCreacion",
                                        "fechaActualizacion"}));
    EXPECT_EQ(payload["cantidadEquipos"], Json(3));
    EXPECT_TRUE(payload["cantidadEquipos"].is_number_integer());
    // Unset fields are JSON null here and become empty form fields when sent.
    EXPECT_TRUE(payload["fechaActualizacion"].is_null());
    EXPECT_TRUE(payload["ubicacionId"].is_null());
    EXPECT_EQ(payload["fechaSolicitud"], "2025-03-01T08:00:00.000") << "la copia guardada, en segundos enteros";
    EXPECT_EQ(payload["empresaId"], "emp-1");

    // Added again while its creation is still queued: the stored copy replaces that row.
    ASSERT_TRUE(solicitudes.agregarSolicitudEnApi(solicitud(QStringLiteral("s1"), QStringLiteral("LAB-OTRO"))));
    // The re-add does not queue a second row, and the payload shows the provisional consecutive
    // rather than LAB-OTRO.
    EXPECT_EQ(colaSolicitudes(), (QStringList{"sol-crear-s1 CREAR", "sol-crear-s2 CREAR", "sol-crear-s3 CREAR"}));
    EXPECT_EQ(payloadDe(QStringLiteral("sol-crear-s1"))["consecutivo"], json::utf8(kProvisional));
    // Once its creation has left the queue, adding it again sends nothing twice.
    repo.eliminar(QStringLiteral("sol-crear-s2"));
    // Deleting the queue row stands for a creation already sent, so the re-add of s2 adds nothing
    // to the queue.
    ASSERT_TRUE(solicitudes.agregarSolicitudEnApi(solicitud(QStringLiteral("s2"))));
    EXPECT_EQ(colaSolicitudes(), (QStringList{"sol-crear-s1 CREAR", "sol-crear-s3 CREAR"}));
    // The table holds s0 to s3, while memory holds only the three adds, each re-add moved to the
    // end. s1 s2 s3 becomes s2 s3 s1, then s3 s1 s2.
    EXPECT_EQ(cuantas("solicitudes_ingresos"), 4);
    EXPECT_EQ(idsSolicitudes(), (std::vector<QString>{"s3", "s1", "s2"})) << "agregada de nuevo, cada una pasa al final";

    // A load takes the table's order; a failing one keeps the list.
    runSync(solicitudes.cargarSolicitudes());
    EXPECT_EQ(idsSolicitudes(), (std::vector<QString>{"s0", "s1", "s2", "s3"}));
    // Renaming the table away makes the load fail with SQLite's "no such table". The table is
    // renamed back before the checks, and the list from the previous load is kept.
    db.ejecutar(QStringLiteral("ALTER TABLE solicitudes_ingresos RENAME TO solicitudes_apartadas"));
    runSync(solicitudes.cargarSolicitudes());
    db.ejecutar(QStringLiteral("ALTER TABLE solicitudes_apartadas RENAME TO solicitudes_ingresos"));
    EXPECT_EQ(idsSolicitudes().size(), 4u);
    ASSERT_TRUE(solicitudes.error());
    EXPECT_TRUE(solicitudes.error()->contains(QStringLiteral("no such table"))) << solicitudes.error()->toStdString();
    EXPECT_FALSE(solicitudes.cargando());
}

// The trigger refuses every queue insert, and the request row goes with it. The result is nothing
// in the table, nothing in memory, the trigger's message as the error and one announcement.
TEST_F(SolicitudesDeIngreso, SiNoSePuedeEncolarNoQuedaLaSolicitud) {
    db.ejecutar(QStringLiteral("CREATE TRIGGER cola_llena BEFORE INSERT ON sync_pendientes BEGIN SELECT RAISE(ABORT, 'cola llena'); END"));
    QSignalSpy avisos(&solicitudes, &SolicitudIngresoProvider::cambiado);

    EXPECT_FALSE(solicitudes.agregarSolicitudEnApi(solicitud(QStringLiteral("s1"))));

    EXPECT_EQ(cuantas("solicitudes_ingresos"), 0);
    EXPECT_TRUE(solicitudes.solicitudes().empty());
    ASSERT_TRUE(solicitudes.error());
    EXPECT_TRUE(solicitudes.error()->contains(QStringLiteral("cola llena"))) << solicitudes.error()->toStdString();
    EXPECT_EQ(avisos.size(), 1);

    db.ejecutar(QStringLiteral("DROP TRIGGER cola_llena"));
    // A whitespace-only id is refused with its own message and leaves no row, as the count of 1
    // below shows.
    EXPECT_FALSE(solicitudes.agregarSolicitudEnApi(solicitud(QStringLiteral("  "))));
    EXPECT_EQ(solicitudes.error(), QStringLiteral("No se puede guardar una solicitud sin identificador."));
    EXPECT_TRUE(solicitudes.agregarSolicitudEnApi(solicitud(QStringLiteral("s1"))));
    // A successful add clears the previous error.
    EXPECT_EQ(solicitudes.error(), std::nullopt);
    EXPECT_EQ(cuantas("solicitudes_ingresos"), 1);
}

// A rename needs data that is an object with a non-empty consecutive, for a request that is
// stored. Every other answer here is still a successful send that writes nothing.
TEST_F(SolicitudesDeIngreso, LaRespuestaDelEnvioRenombraEnUnaTransaccionOMantieneTodo) {
    ASSERT_TRUE(solicitudes.agregarSolicitudEnApi(solicitud(QStringLiteral("s1"))));
    insertarEquipo(QStringLiteral("s1-1"), QStringLiteral("s1"), kProvisional + QStringLiteral(".1"));
    insertarEquipo(QStringLiteral("s1-2"), QStringLiteral("s1"), kProvisional + QStringLiteral(".2"));
    const Json payload = payloadDe(QStringLiteral("sol-crear-s1"));
    // Writes made outside a transaction get " suelta" appended, so the expected list proves that
    // all three renaming writes ran inside one.
    db.establecerSondaEscritura([this](const QString& tabla) { escrituras << tabla + (db.enTransaccion() ? "" : " suelta"); });
    struct Caso {
        const char* nombre;
        Json respuesta;
        const char* registro;
        bool renombra;
    };
    const std::vector<Caso> casos = {
        {"sin data", {{"status", "ok"}}, "s1", false},
        {"data que no es objeto", {{"status", "ok"}, {"data", Json::array({"LAB-77"})}}, "s1", false},
        {"consecutivo vacío", {{"status", "ok"}, {"data", {{"consecutivo", ""}}}}, "s1", false},
        {"consecutivo nulo", {{"status", "ok"}, {"data", {{"consecutivo", nullptr}}}}, "s1", false},
        {"una solicitud que ya no está", {{"status", "ok"}, {"data", {{"consecutivo", "LAB-5"}}}}, "s9", false},
        {"el consecutivo del servidor", {{"status", "ok"}, {"data", {{"consecutivo", "LAB-77"}}}}, "s1", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Cleared for each case, so the single request and the writes counted belong to this case
        // alone.
        api.olvidarPeticiones();
        escrituras.clear();
        responder("POST", "/solicitudes_ingresos.php", c.respuesta);
        QSignalSpy cambios(&db, &AppDatabase::tablasCambiadas);

        // The s9 case sends a row for a request that is not stored, so s1 keeps its provisional
        // consecutive.
        EXPECT_EQ(enviar(fila("solicitudes_ingresos.php", "CREAR", payload, c.registro)), QString());

        ASSERT_EQ(api.peticionesA("/solicitudes_ingresos.php").size(), 1u);
        // The renaming case is last, so every earlier case still sees the provisional consecutive
        // on the request and the items.
        const QString esperado = c.renombra ? QStringLiteral("LAB-77") : kProvisional;
        EXPECT_EQ(consecutivoSolicitud(QStringLiteral("s1")), esperado);
        EXPECT_EQ(columnaEquipo("consecutivo", QStringLiteral("s1-2")), esperado + QStringLiteral(".2"));
        if (c.renombra) {
            EXPECT_EQ(escrituras, (QStringList{"solicitudes_ingresos", "equipos_en_servicio", "equipos_en_servicio"}));
            // One transaction gives one tablasCambiadas signal naming both tables.
            ASSERT_EQ(cambios.size(), 1) << "una sola transacción";
            EXPECT_EQ(cambios.front().front().value<QSet<QString>>(),
                      (QSet<QString>{QStringLiteral("solicitudes_ingresos"), QStringLiteral("equipos_en_servicio")}));
        } else {
            EXPECT_TRUE(escrituras.isEmpty());
        }
    }
    // What the server received: the queued payload as a form, with the module's token.
    const PeticionRecibida post = api.peticionesA("/solicitudes_ingresos.php").front();
    // Every case posts the same payload, so the first request shows what was sent: the queued JSON
    // as form fields in key order, with the module's token in the header.
    EXPECT_EQ(post.cabecera("x-korvan-token"), token("solicitudes_ingresos"));
    const CamposFormulario cuerpo = camposFormulario(post.cuerpo);
    ASSERT_EQ(cuerpo.size(), 22u);
    EXPECT_EQ(cuerpo[1], (std::pair<std::string, std::string>{"consecutivo", kProvisional.toStdString()}));
    EXPECT_EQ(cuerpo[17], (std::pair<std::string, std::string>{"cantidadEquipos", "3"}));
    EXPECT_EQ(cuerpo[21], (std::pair<std::string, std::string>{"fechaActualizacion", ""}));
}

// An ACTUALIZAR row for requests fails without any HTTP request and is marked as a permanent
// conflict. After two passes its attempt count is still 1, so the second pass does not retry it.
TEST_F(SolicitudesDeIngreso, OtraOperacionEsUnConflictoPermanenteSinPeticion) {
    SyncManager motor(db, contexto, documentos);
    runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
    const ModuloApi& m = modulos::solicitudesIngresos;
    repo.agregar({.endpoint = m.endpoint,
                  .entidad = m.entidad,
                  .operacion = TipoOperacion::actualizar,
                  .id = QStringLiteral("sol-act-s1"),
                  .payload = Json{{"id", "s1"}},
                  .registroId = QStringLiteral("s1")});

    runSync(motor.sincronizarPendientes(true));
    runSync(motor.sincronizarPendientes(true));

    EXPECT_EQ(api.cuantas(), 0u);
    const std::optional<QString> error = columna(QStringLiteral("ultimo_error"), QStringLiteral("sol-act-s1"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("CONFLICTO_PERMANENTE: operación no soportada para solicitudes: ACTUALIZAR")))
        << error->toStdString();
    EXPECT_EQ(columna(QStringLiteral("intentos"), QStringLiteral("sol-act-s1")), QStringLiteral("1")) << "no se reintenta";
}

// Even when its items were queued before it, a request reaches the server first, and its items
// then carry the server's consecutive here.
TEST_F(SolicitudesDeIngreso, LaSolicitudLlegaAlServidorAntesQueSusEquipos) {
    // The items are added, and so queued, before their request. A pass that reaches them first
    // defers them and logs that the request is pending.
    SyncManager motor(db, contexto, documentos);
    runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
    responder("POST", "/solicitudes_ingresos.php", {{"status", "ok"}, {"data", {{"consecutivo", "LAB-77"}}}});
    responder("POST", "/equipos_en_servicio.php", {{"status", "ok"}});
    for (int n = 1; n <= 3; ++n) {
        EquipoEnServicioModel e = equipo(QStringLiteral("s1-%1").arg(n), QStringLiteral("Ingresado al laboratorio"), QStringLiteral("s1"));
        e.consecutivo = kProvisional + u'.' + QString::number(n);
        proveedor.agregarEquipo(e);
    }
    ASSERT_TRUE(solicitudes.agregarSolicitudEnApi(solicitud(QStringLiteral("s1"))));

    // Runs several passes, so items deferred in one pass can go in a later one, after the request.
    for (int pasada = 0; pasada < 3; ++pasada) runSync(motor.sincronizarPendientes(true));

    std::vector<std::string> orden;
    for (const PeticionRecibida& p : api.peticiones()) {
        if (p.ruta == "/solicitudes_ingresos.php" || p.ruta == "/equipos_en_servicio.php") orden.push_back(p.ruta);
    }
    EXPECT_EQ(orden, (std::vector<std::string>{"/solicitudes_ingresos.php", "/equipos_en_servicio.php",
                                               "/equipos_en_servicio.php", "/equipos_en_servicio.php"}));
    EXPECT_TRUE(registro().contains(QStringLiteral("SYNC: equipo s1-1 aplazado. Solicitud s1 pendiente.")));
    EXPECT_EQ(colaLaboratorio().filter(QStringLiteral("solicitudes_ingresos.php|equipos_en_servicio.php")), QStringList());
    // The server's LAB-77 reached the items too: the provisional .3 item now reads LAB-77.3.
    EXPECT_EQ(columnaEquipo("consecutivo", QStringLiteral("s1-3")), QStringLiteral("LAB-77.3"));
}

// A download leaves a request whose creation is queued as it is and updates or adds the others. It
// drops server entries that have no id or are not objects.
TEST_F(SolicitudesDeIngreso, LaDescargaRespetaLaColaYOmiteLasSolicitudesSinId) {
    ASSERT_TRUE(solicitudes.agregarSolicitudEnApi(solicitud(QStringLiteral("s1"))));
    repositorioSolicitudes.guardarOActualizarDesdeApi(solicitud(QStringLiteral("s0"), QStringLiteral("LAB-1")));
    // This walk-in item has an empty request id. An id-less server request stored under an empty
    // id would match it, which the empty-id check below rules out.
    insertarEquipo(QStringLiteral("w1"), QString(), QStringLiteral("w1"));
    responder("GET", "/solicitudes_ingresos.php",
              lista({servidor("s1", "LAB-77"), servidor("s0", "LAB-2"), servidor(nullptr, "LAB-3"), "no es objeto",
                     servidor("s2", "LAB-4")}));

    runSync(solicitudes.cargarSolicitudesDesdeApi());

    EXPECT_EQ(consecutivoSolicitud(QStringLiteral("s1")), kProvisional) << "en cola: intacta";
    EXPECT_EQ(consecutivoSolicitud(QStringLiteral("s0")), QStringLiteral("LAB-2"));
    EXPECT_EQ(consecutivoSolicitud(QStringLiteral("s2")), QStringLiteral("LAB-4"));
    EXPECT_EQ(consecutivoSolicitud(QString()), std::nullopt) << "sin id no reclama los equipos sin solicitud";
    EXPECT_TRUE(registro().contains(QStringLiteral("SOLICITUD INGRESO PROVIDER: solicitud ignorada porque no tiene ID. | CONSECUTIVO: LAB-3")));
    // Memory follows the table's insertion order: s1 from the add, s0 from the repository, s2 from
    // the download.
    EXPECT_EQ(idsSolicitudes(), (std::vector<QString>{"s1", "s0", "s2"})) << "en el orden de la tabla";
    const SolicitudIngresoModel s2 = *solicitudes.obtenerPorId(QStringLiteral("s2"));
    EXPECT_EQ(s2.cantidadEquipos, 2);
    EXPECT_EQ(s2.fechaCreacion, FechaHora::utc(2025, 2, 1, 10, 0, 0).aLocal());
    // The server sent no nit, yet the row has every column written, the missing ones as NULL.
    EXPECT_EQ(s2.nit, std::nullopt) << "las 22 columnas se escriben, vacías incluidas";
    EXPECT_EQ(solicitudes.error(), std::nullopt);

    // Once its queue row is gone, the next download writes the server's copy.
    repo.eliminar(QStringLiteral("sol-crear-s1"));
    // With the queue row gone, this download overwrites s1 with the server's LAB-77.
    runSync(solicitudes.cargarSolicitudesDesdeApi());
    EXPECT_EQ(consecutivoSolicitud(QStringLiteral("s1")), QStringLiteral("LAB-77"));
    EXPECT_EQ(api.peticionesA("/solicitudes_ingresos.php").front().cabecera("x-korvan-token"), token("solicitudes_ingresos"));
}

// One unreadable required date aborts the whole download. The valid s1 is not stored either, and
// the error names the format failure.
TEST_F(SolicitudesDeIngreso, UnaFechaIlegibleNoGuardaNadaYElErrorSeBorraAlEmpezarDeNuevo) {
    std::vector<std::pair<bool, std::optional<QString>>> estados;
    QObject::connect(&solicitudes, &SolicitudIngresoProvider::cambiado,
                     [&] { estados.emplace_back(solicitudes.cargando(), solicitudes.error()); });
    Json ilegible = servidor("s2", "LAB-2");
    ilegible["fecha_creacion"] = "ayer";
    responder("GET", "/solicitudes_ingresos.php", lista({servidor("s1", "LAB-1"), ilegible}));

    runSync(solicitudes.cargarSolicitudesDesdeApi());

    const QString kInvalida = QStringLiteral("FormatException: La API devolvió una fecha obligatoria inválida.");
    EXPECT_EQ(cuantas("solicitudes_ingresos"), 0);
    EXPECT_EQ(solicitudes.error(), kInvalida);
    EXPECT_FALSE(solicitudes.cargando());
    using Estado = std::pair<bool, std::optional<QString>>;
    // Expects two announcements: loading with the error cleared at the start, then finished with
    // the error at the end.
    EXPECT_EQ(estados, (std::vector<Estado>{{true, std::nullopt}, {false, kInvalida}}));

    // The next start clears the error while it loads.
    RespuestaGuion retenida = RespuestaGuion::json(200, lista({servidor("s1", "LAB-1")}).dump());
    // The held answer waits for api.liberar(), so the task is caught mid-load. A QCoro task runs
    // eagerly up to its first suspension, so the checks below see the started state.
    retenida.esperarLiberacion = true;
    api.responder("GET", "/solicitudes_ingresos.php", retenida);
    QCoro::Task<> descarga = solicitudes.cargarSolicitudesDesdeApi();
    EXPECT_TRUE(solicitudes.cargando());
    EXPECT_EQ(solicitudes.error(), std::nullopt);
    api.liberar();
    runSync(std::move(descarga));
    EXPECT_FALSE(solicitudes.cargando());
    EXPECT_EQ(idsSolicitudes(), std::vector<QString>{"s1"});

    // A failing server keeps the list and the rows.
    responder("GET", "/solicitudes_ingresos.php", {{"status", "error"}, {"message", "caído"}}, 500);
    // A 500 answer becomes an ApiException text with its status and message, while the list and
    // rows from the last load stay.
    runSync(solicitudes.cargarSolicitudesDesdeApi());
    EXPECT_EQ(solicitudes.error(), QStringLiteral("ApiException (500): caído"));
    EXPECT_EQ(idsSolicitudes(), std::vector<QString>{"s1"});
    EXPECT_FALSE(solicitudes.cargando());
}
