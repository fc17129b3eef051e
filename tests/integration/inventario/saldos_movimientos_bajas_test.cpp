// The movement log, the technicians' balances by role, the write-offs and the stock protection
// of the downloads, against the API stand-in.

#include "base_inventario.h"

#include "repositories/inventario_sync_repository.h"
#include "services/servicios_inventario.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Fixture with a text snapshot of the write-off table and a factory for write-offs of part p1. The
// factory uses a fixed date and lets the caller choose the service, quantity, id and technician.
class SaldosMovimientosBajas : public BaseInventario {
protected:
    // "id estado servicio cantidad" of every write-off, sorted.
    QStringList bajasGuardadas() {
        QStringList r;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT * FROM repuestos_dados_de_baja ORDER BY id"))) {
            r << QStringList{f.texto(u"id").value_or(QString()), f.texto(u"estado").value_or(QString()),
                             f.texto(u"servicio_id").value_or(QString()), f.texto(u"cantidad").value_or(QString())}
                     .join(u' ');
        }
        return r;
    }
    // Passing no id leaves the repository to choose one when it saves.
    static RepuestoDadoDeBajaModel nueva(const QString& servicio, double cantidad, std::optional<QString> id = std::nullopt,
                                         const QString& tecnico = QStringLiteral("t1")) {
        return {.id = std::move(id),
                .servicioId = servicio,
                .tecnicoId = tecnico,
                .inventarioId = QStringLiteral("p1"),
                .codigo = QStringLiteral("C1"),
                .nombre = QStringLiteral("Filtro"),
                .unidad = QStringLiteral("Unidad"),
                .cantidad = cantidad,
                .motivo = QStringLiteral("Golpe"),
                .fecha = FechaHora::local(2025, 3, 1, 7)};
    }
};

TEST_F(SaldosMovimientosBajas, ElRegistroDeMovimientosAgregaLoNuevoYQuedaDelMasReciente) {
    // The local m-viejo stores its date as seconds since the epoch, in text. The server later
    // sends the same id with another type and quantity.
    fila(db.movimientosInventario(), {{"id", "m-viejo"}, {"inventario_id", "p1"}, {"tipo", "ASIGNACION"}, {"cantidad", "1"},
                                      {"fecha", QString::number(FechaHora::local(2025, 1, 1).segundosDesdeEpoca())}});
    // The answer holds two new movements and the known m-viejo. It also holds entries without
    // inventario_id and without id, plus a plain string; those are dropped.
    responder("GET", "/movimientos_inventario.php",
              {{"status", "ok"},
               {"data",
                {{{"id", "m-viejo"}, {"inventario_id", "p1"}, {"tipo", "BAJA"}, {"cantidad", 9}},
                 {{"id", "m-texto"}, {"inventario_id", "p1"}, {"tipo", "consumo_servicio"}, {"cantidad", "7"},
                  {"fecha", "2025-02-01 10:00:00"}},
                 {{"id", "m-sin"}, {"inventario_id", "p1"}, {"tipo", "CONSUMO_SERVICIO"}},
                 {{"id", "m-sin-parte"}, {"tipo", "BAJA"}},
                 {{"inventario_id", "p1"}, {"tipo", "BAJA"}},
                 "no es objeto"}}});
    runSync(movimientosLog.sincronizarDesdeApi());
    QStringList leidos;
    for (const MovimientoInventarioModel& m : movimientosLog.movimientos()) {
        leidos << m.id + u' ' + m.tipo + u' ' + json::textoNumero(m.cantidad) + u' ' + m.fecha.aTextoPlano();
    }
    // The list is newest first. m-texto keeps its lower-case type and reads "7" as 7.0. m-sin gets
    // a quantity of 0.0 and the fixed clock's date. m-viejo keeps its stored ASIGNACION 1.0.
    EXPECT_EQ(leidos, (QStringList{"m-sin CONSUMO_SERVICIO 0.0 2025-03-01 08:00:00", "m-texto consumo_servicio 7.0 2025-02-01 10:00:00",
                                   "m-viejo ASIGNACION 1.0 2025-01-01 00:00:00"}))
        << "sin fecha toma la hora de la descarga; lo guardado no cambia";
    EXPECT_TRUE(registro().contains(QStringLiteral("MOVIMIENTOS: 2 movimientos nuevos desde el servidor.")));
    EXPECT_FALSE(movimientosLog.cargando());

    // A "data" object instead of a list adds nothing and raises nothing.
    responder("GET", "/movimientos_inventario.php", {{"status", "ok"}, {"data", {{"id", "m9"}}}});
    runSync(movimientosLog.sincronizarDesdeApi());
    EXPECT_EQ(movimientosLog.movimientos().size(), 3u) << "\"data\" objeto: nada, sin error";

    // An entry stored with a date out of range cannot be read: the local load and the download's
    // read back both keep the list, show the error and raise nothing.
    fila(db.movimientosInventario(), {{"id", "m-rota"}, {"inventario_id", "p1"}, {"tipo", "BAJA"}, {"cantidad", "1"},
                                      {"fecha", "9000000000000000000"}});
    // The row with an unreadable date makes the local load fail. The error is set, and the three
    // movements already published stay.
    movimientosLog.cargarMovimientos();
    const QString errorCarga = QStringLiteral("No fue posible cargar los movimientos de inventario.");
    EXPECT_EQ(movimientosLog.error(), errorCarga);
    responder("GET", "/movimientos_inventario.php", {{"status", "ok"}, {"data", Json::array()}});
    // The download itself succeeds (empty error) but does not clear the load error.
    EXPECT_EQ(errorDe(movimientosLog.sincronizarDesdeApi()), QString());
    EXPECT_EQ(movimientosLog.error(), errorCarga);
    EXPECT_FALSE(movimientosLog.cargando());
    EXPECT_EQ(movimientosLog.movimientos().size(), 3u);

    MovimientosInventarioService servicioMovimientos(sesion);
    // "OK" in upper case is not taken as a confirmation of the creation.
    responder("POST", "/movimientos_inventario.php", {{"status", "OK"}});
    EXPECT_EQ(errorDe(servicioMovimientos.crear({.id = QStringLiteral("m1")})),
              QStringLiteral("ApiException: La API no confirmó la creación del movimiento de inventario."));
    // Without an id the creation is refused as an argument error.
    EXPECT_EQ(errorDe(servicioMovimientos.crear({})),
              QStringLiteral("Invalid argument(s): No se puede crear un movimiento de inventario sin id."));
}

// Two balances exist, one for "usuario-tecnico" and one for t2. The server answers with an empty
// list, so only the local rows and the request parameters vary by role.
TEST_F(SaldosMovimientosBajas, LosSaldosSiguenElAlcanceDelRol) {
    saldo(QStringLiteral("usuario-tecnico"), QStringLiteral("p1"), 2);
    saldo(QStringLiteral("t2"), QStringLiteral("p1"), 3);
    responder("GET", "/inventarios_tecnicos.php", {{"status", "ok"}, {"data", Json::array()}});
    struct Caso {
        std::optional<UserRole> rol;
        std::size_t cargados;
        QString consultaTecnico;  // the "tecnico_id" of the download; "-" without request
        QString ajeno;            // what asking for t2 gives
    };
    const QString sinPermiso = QStringLiteral("Exception: No tiene permiso para consultar inventarios técnicos.");
    // No user and the commercial role load nothing, send no request and may not read t2. The
    // technician loads only their own row and asks with their own id. The services director loads
    // both, sends no tecnico_id, and may read t2, where falla returns an empty string.
    const Caso casos[] = {
        {std::nullopt, 0, QStringLiteral("-"), sinPermiso},
        {UserRole::comercial, 0, QStringLiteral("-"), sinPermiso},
        {UserRole::tecnico, 1, QStringLiteral("usuario-tecnico"),
         QStringLiteral("Exception: Solo puede consultar su propio inventario.")},
        {UserRole::directorServicios, 2, QString(), QString()},
    };
    for (const Caso& c : casos) {
        if (c.rol) {
            sesionDe(*c.rol);
        } else {
            runSync(usuarios.cerrarSesion());
        }
        const std::string nombre = c.rol ? nombreRol(*c.rol).toStdString() : "sin usuario";
        // Clearing the recorded requests makes peticionesA see only this iteration's download.
        api.olvidarPeticiones();
        tecnicos.cargarAsignaciones();
        EXPECT_EQ(tecnicos.asignaciones().size(), c.cargados) << nombre;
        runSync(tecnicos.sincronizarDesdeApi());
        const auto peticiones = api.peticionesA("/inventarios_tecnicos.php");
        if (c.consultaTecnico == QStringLiteral("-")) {
            EXPECT_TRUE(peticiones.empty()) << nombre;
        } else {
            ASSERT_EQ(peticiones.size(), 1u) << nombre;
            EXPECT_EQ(QString::fromStdString(peticiones.front().parametro("tecnico_id")), c.consultaTecnico) << nombre;
        }
        EXPECT_EQ(falla([&] { tecnicos.obtenerPorTecnico(QStringLiteral("t2")); }), c.ajeno) << nombre;
    }
    // The loop leaves the director signed in; an unknown technician gives an empty list, not an
    // error.
    EXPECT_TRUE(tecnicos.obtenerPorTecnico(QStringLiteral("nadie")).empty());

    parte(QStringLiteral("p1"), 10);
    // Neither of these roles may assign, even though the part has stock.
    for (const UserRole rol : {UserRole::supervisorServicios, UserRole::ingenieraJunior}) {
        sesionDe(rol);
        EXPECT_EQ(falla([&] { tecnicos.agregarAsignacion({.inventarioId = QStringLiteral("p1"), .tecnicoId = QStringLiteral("t2"), .cantidad = 1}, {}); }),
                  QStringLiteral("Exception: El usuario no tiene permisos para asignar inventario técnico."));
    }
    sesionDe(UserRole::directorServicios);
    // The director's assignment adds 1 to t2's existing 3, giving 4.0 on "t2_p1".
    tecnicos.agregarAsignacion({.inventarioId = QStringLiteral("p1"), .tecnicoId = QStringLiteral("t2"), .cantidad = 1}, {});
    EXPECT_EQ(saldoDe(QStringLiteral("t2_p1")), QStringLiteral("4.0"));
}

TEST_F(SaldosMovimientosBajas, LasBajasReservanElSaldoYLasRecibidasSonFinales) {
    saldo(QStringLiteral("t1"), QStringLiteral("p1"), 5);
    responder("GET", "/repuestos_dados_de_baja.php", {{"status", "ok"}, {"data", Json::array()}});
    RepuestoDadoDeBajaRepository repositorio(db);

    // A save without id creates one starting with "s1_p1_" (service_part_) and queues a CREAR for
    // it.
    repositorio.sincronizarPorServicio({nueva(QStringLiteral("s1"), 3)}, QStringLiteral("s1"));
    const QString id = idsDe(QStringLiteral("repuestos_dados_de_baja")).front();
    EXPECT_TRUE(id.startsWith(QStringLiteral("s1_p1_"))) << id.toStdString();
    EXPECT_EQ(cola(), QStringList{"repuestos_dados_de_baja.php " + id + " CREAR"});
    // Saving the same write-off again while its creation is queued keeps a single queue row, named
    // "BAJA_SYNC_<id>".
    repositorio.sincronizarPorServicio({nueva(QStringLiteral("s1"), 3, id)}, QStringLiteral("s1"));
    EXPECT_EQ(idsCola(), QStringList{"BAJA_SYNC_" + id}) << "una sola creación mientras sigue en cola";

    // Pending now totals 3 + 2 = 5, exactly the technician's balance of 5, so any further unit is
    // refused.
    repositorio.sincronizarPorServicio({nueva(QStringLiteral("s2"), 2, QStringLiteral("b2"))}, QStringLiteral("s2"));
    const QStringList tabla = bajasGuardadas();
    const QStringList encolado = idsCola();
    struct Caso {
        const char* nombre;
        RepuestoDadoDeBajaModel baja;
        QString error;
    };
    const QString supera = QStringLiteral("Bad state: Las bajas pendientes de este repuesto superan el saldo asignado al técnico. "
                                          "Reciba las bajas en laboratorio o corrija las cantidades antes de guardar.");
    const QString invalida = QStringLiteral("Invalid argument(s): El técnico, el repuesto y una cantidad válida son obligatorios.");
    // The first case would bring pending to 6 against a balance of 5. The others fail validation:
    // zero, infinity and a blank technician. None of them changes the table or the queue.
    const Caso casos[] = {
        {"una unidad más en otro servicio", nueva(QStringLiteral("s3"), 1), supera},
        {"cantidad cero", nueva(QStringLiteral("s3"), 0), invalida},
        {"cantidad no finita", nueva(QStringLiteral("s3"), std::numeric_limits<double>::infinity()), invalida},
        {"técnico en blanco", nueva(QStringLiteral("s3"), 1, std::nullopt, QStringLiteral(" ")), invalida},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(falla([&] { repositorio.sincronizarPorServicio({c.baja}, QStringLiteral("s3")); }), c.error) << c.nombre;
        EXPECT_EQ(bajasGuardadas(), tabla) << c.nombre;
        EXPECT_EQ(idsCola(), encolado) << c.nombre;
    }

    // Received write-offs: skipped by a save (also under another service's id) and not counted.
    db.ejecutar(QStringLiteral("UPDATE repuestos_dados_de_baja SET estado = 'RECIBIDO' WHERE id = 'b2'"));
    db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
    repositorio.sincronizarPorServicio({nueva(QStringLiteral("s9"), 2, QStringLiteral("b2")), nueva(QStringLiteral("s9"), 2, QStringLiteral("b9"))},
                                       QStringLiteral("s9"));
    EXPECT_TRUE(bajasGuardadas().contains(QStringLiteral("b2 RECIBIDO s2 2.0")));
    EXPECT_EQ(idsCola(), QStringList{"BAJA_SYNC_b9"});

    // A received write-off cannot be deleted. Deleting b9 also drops its only-queued creation, and
    // an unknown id raises nothing.
    EXPECT_EQ(falla([&] { repositorio.eliminar(QStringLiteral("b2")); }),
              QStringLiteral("Exception: No se puede eliminar una baja que ya fue recibida."));
    repositorio.eliminar(QStringLiteral("b9"));
    EXPECT_TRUE(idsCola().isEmpty()) << "su creación nunca se envió";
    repositorio.eliminar(QStringLiteral("no-existe"));

    // Import: "recibido" stored upper case, no "estado" pending, a queued record left alone; the
    // received one never overwritten. Offline, the local rows are still published.
    encolarCon(modulos::repuestosDadosDeBaja, QStringLiteral("BAJA_SYNC_r3"), QStringLiteral("r3"), {{"id", "r3"}});
    // Local r3 for s5, quantity 1, with its record queued.
    baja(QStringLiteral("r3"), QStringLiteral("s5"), QStringLiteral("t1"), QStringLiteral("p1"), 1);
    // The answer covers these cases: "recibido" in lower case; r2 with camelCase keys and no
    // estado; r3 with a different quantity; the locally received b2; and r4 with quantity 0, which
    // is not published.
    responder("GET", "/repuestos_dados_de_baja.php",
              {{"status", "ok"},
               {"data",
                {{{"id", "r1"}, {"servicio_id", "s5"}, {"tecnico_id", "t1"}, {"inventario_id", "p1"}, {"cantidad", "1"},
                  {"fecha", "2025-02-02T10:00:00"}, {"estado", "recibido"}},
                 {{"id", "r2"}, {"tecnicoId", "t1"}, {"inventarioId", "p1"}, {"cantidad", 2}, {"fecha", "2025-02-02"}},
                 {{"id", "r3"}, {"tecnicoId", "t1"}, {"inventarioId", "p1"}, {"cantidad", 4}, {"fecha", "2025-02-02"}},
                 {{"id", "b2"}, {"tecnicoId", "t1"}, {"inventarioId", "p1"}, {"cantidad", 4}, {"fecha", "2025-02-02"}},
                 {{"id", "r4"}, {"tecnicoId", "t1"}, {"inventarioId", "p1"}, {"cantidad", 0}, {"fecha", "2025-02-02"}}}}});
    // The service id is trimmed. r2 carries no servicio_id yet is published under s5, and r3 keeps
    // its local 1.0 while its record is queued.
    runSync(bajas.cargarPorServicio(QStringLiteral(" s5 ")));
    QStringList publicadas;
    for (const RepuestoDadoDeBajaModel& b : bajas.bajas()) publicadas << *b.id + u' ' + b.estado + u' ' + json::textoNumero(b.cantidad);
    EXPECT_EQ(publicadas, (QStringList{"r3 PENDIENTE 1.0", "r2 PENDIENTE 2.0", "r1 RECIBIDO 1.0"}));
    EXPECT_TRUE(bajasGuardadas().contains(QStringLiteral("b2 RECIBIDO s2 2.0")));

    // With the connection closed, the three local rows are still published, and the failure is
    // logged instead of raised.
    api.responder("GET", "/repuestos_dados_de_baja.php", RespuestaGuion::cerrada());
    runSync(bajas.cargarPorServicio(QStringLiteral("s5")));
    EXPECT_EQ(bajas.bajas().size(), 3u) << "sin servidor se publican las locales";
    EXPECT_TRUE(registro().join(u'\n').contains(QStringLiteral("No fue posible actualizar las bajas desde el servidor: ")));
    // A blank service id is refused as an argument error.
    EXPECT_EQ(errorDe(RepuestoDadoDeBajaService(sesion).obtenerPorServicio(QStringLiteral(" "))),
              QStringLiteral("Invalid argument(s): El ID del servicio no puede estar vacío."));
}

// Five balances of technician T (I, J, K under id "saldo-k", L, M) and a write-off b-l on L. The
// queue holds four rows that protect pairs or parts in different ways.
TEST_F(SaldosMovimientosBajas, LaDescargaDeSaldosProtegeLosParesConOperacionesEnCola) {
    InventarioSyncRepository sincronizacion(db);
    saldo(QStringLiteral("T"), QStringLiteral("I"), 1);
    saldo(QStringLiteral("T"), QStringLiteral("J"), 1);
    saldo(QStringLiteral("T"), QStringLiteral("K"), 1, QStringLiteral("saldo-k"));
    saldo(QStringLiteral("T"), QStringLiteral("L"), 1);
    saldo(QStringLiteral("T"), QStringLiteral("M"), 1);
    baja(QStringLiteral("b-l"), QStringLiteral("s1"), QStringLiteral("T"), QStringLiteral("L"), 1);
    // A queued assignment of I to T; a reception whose payload has only the write-off of L; a
    // balance row whose record id is the balance of K; a part deletion of X.
    encolarCon(modulos::asignacionesRepuesto, QStringLiteral("a"), QStringLiteral("ASIG"), {{"tecnico_id", "T"}, {"inventario_id", "I"}});
    encolarCon(modulos::recepcionesBaja, QStringLiteral("r"), QStringLiteral("b-l"), {{"baja_id", "b-l"}});
    encolarCon(modulos::inventariosTecnicos, QStringLiteral("s"), QStringLiteral("saldo-k"), {{"cantidad", 1}});
    encolarCon(modulos::inventarios, QStringLiteral("Inventario_X_ELIMINAR"), QStringLiteral("X"), {{"id", "X"}},
               TipoOperacion::eliminar);
    EXPECT_EQ(sincronizacion.inventariosConStockPendiente(), (QSet<QString>{"X", "I"}));
    EXPECT_EQ(sincronizacion.paresConPendientes(), (QSet<QString>{"T|I", "T|L", "T|K"}));

    const auto servidor = [](const char* parte, double cantidad, std::optional<QString> id = std::nullopt) {
        return InventarioTecnicoModel{.id = std::move(id), .inventarioId = QString::fromLatin1(parte), .tecnicoId = QStringLiteral("T"),
                                      .cantidad = cantidad, .fechaAsignacion = FechaHora::local(2025, 2, 1)};
    };
    // Of the six server rows, I, K and L are protected. J is overwritten, N is inserted as "T_N",
    // and O is inserted under the server's "srv-o", giving 3 writes.
    const int escritos = runSync(InventarioSyncRepository::guardarAsignacionesDesdeApi(
        &inventario, &db, {servidor("I", 9), servidor("J", 9), servidor("K", 9), servidor("L", 9), servidor("N", 4), servidor("O", 5, QStringLiteral("srv-o"))}));
    EXPECT_EQ(escritos, 3);
    EXPECT_EQ((QStringList{saldoDe("T_I"), saldoDe("T_J"), saldoDe("saldo-k"), saldoDe("T_L"), saldoDe("T_N"), saldoDe("srv-o")}),
              (QStringList{"1.0", "9.0", "1.0", "1.0", "4.0", "5.0"}));
    EXPECT_TRUE(registro().contains(QStringLiteral("INVENTARIO TÉCNICO: 3 saldos actualizados desde el servidor (3 protegidos por pendientes).")));

    // Two local balances of one pair the list writes: found before the first write.
    saldo(QStringLiteral("T"), QStringLiteral("M"), 2, QStringLiteral("otro-m"));
    // The list would set J to 1, but the second M row makes the whole call fail, so J stays 9.0.
    EXPECT_EQ(errorDe(InventarioSyncRepository::guardarAsignacionesDesdeApi(&inventario, &db, {servidor("J", 1), servidor("M", 1)})),
              QStringLiteral("Bad state: Hay más de un saldo local del técnico T para el repuesto M."));
    EXPECT_EQ(saldoDe(QStringLiteral("T_J")), QStringLiteral("9.0"));

    // Movements: one already in the log is not counted and not changed.
    fila(db.movimientosInventario(), {{"id", "m1"}, {"inventario_id", "I"}, {"tipo", "BAJA"}, {"cantidad", "1"}});
    // m1 already exists, so only m2 counts. The stored m1 keeps BAJA 1.0 instead of the sent X
    // 5.0.
    const int nuevos = runSync(InventarioSyncRepository::guardarMovimientosDesdeApi(
        &inventario, &db, {{.id = QStringLiteral("m1"), .inventarioId = QStringLiteral("I"), .tipo = QStringLiteral("X"), .cantidad = 5},
                           {.id = QStringLiteral("m2"), .inventarioId = QStringLiteral("I"), .tipo = QStringLiteral("X"), .cantidad = 5}}));
    EXPECT_EQ(nuevos, 1);
    EXPECT_EQ(movimientos(), (QStringList{"m1 BAJA 1.0", "m2 X 5.0"}));
}

}  // namespace
