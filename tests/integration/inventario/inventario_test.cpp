// The general stock and the stock operations against the API stand-in: the download's edge
// cases, edits with equal and changed stock, deletes with their related rows, adjustments,
// assignments, receptions and the date forms of their payloads.

#include "base_inventario.h"

#include "cola/contexto_sincronizacion.h"

#include <QSignalSpy>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Fixture over BaseInventario. Its only addition is partes(), which renders the whole inventarios
// table as text so that one EXPECT_EQ can compare every row and column of a download at once.
class Inventario : public BaseInventario {
protected:
    // "id nombre stock mínimo" of every part, sorted.
    QStringList partes() {
        QStringList r;
        // ORDER BY id compares ids as text, which is why "77" and "C3" sort ahead of "p-act" and
        // "p1" in the download test. A null column becomes an empty string through value_or, so
        // each row always has four fields.
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT * FROM inventarios ORDER BY id"))) {
            r << QStringList{f.texto(u"id").value_or(QString()), f.texto(u"nombre").value_or(QString()),
                             f.texto(u"stock").value_or(QString()), f.texto(u"stock_minimo").value_or(QString())}
                     .join(u' ');
        }
        return r;
    }
};

// Two local parts are set up first. p-act has a queued update and p-aj has a queued stock
// adjustment. The second adjustment points at p-nuevo, which has no local row. The answer then
// mixes good maps, malformed values, keyless entries, a bare number and a numeric id, so one
// download covers every reading rule.
TEST_F(Inventario, LaDescargaLeeLosMapasYRespetaLoEncolado) {
    parte(QStringLiteral("p-act"), 1, QStringLiteral("Local"));
    parte(QStringLiteral("p-aj"), 4, QStringLiteral("Local"));
    encolar(QStringLiteral("inventarios.php"), QStringLiteral("InventarioGeneral"), QStringLiteral("p-act"), TipoOperacion::actualizar);
    encolarCon(modulos::ajustesStock, QStringLiteral("AJUSTE_STOCK_1"), QStringLiteral("AJUSTE_STOCK_1"), {{"inventario_id", "p-aj"}});
    encolarCon(modulos::ajustesStock, QStringLiteral("AJUSTE_STOCK_2"), QStringLiteral("AJUSTE_STOCK_2"), {{"inventario_id", "p-nuevo"}});
    // The expectations show how each entry is read. "12,5" becomes 12.5 and "abc" becomes 0.0. An
    // entry without id takes its codigo ("C3") as id. An empty id, an entry with neither id nor
    // codigo, and the bare 42 are dropped. The numeric id 77 is stored as the text "77", and
    // "stockMinimo" is accepted beside "stock_minimo".
    responder("GET", "/inventarios.php",
              {{"status", "ok"},
               {"data",
                {{{"id", "p1"}, {"codigo", "C1"}, {"nombre", "Filtro"}, {"stock", "12,5"}, {"stock_minimo", 3}},
                 {{"id", "p2"}, {"nombre", "Sin número"}, {"stock", "abc"}},
                 {{"codigo", "C3"}, {"nombre", "Por código"}, {"stock", 2}},
                 {{"id", ""}, {"codigo", "C4"}, {"nombre", "Id vacío"}},
                 {{"nombre", "Sin id ni código"}},
                 {{"id", "p-act"}, {"nombre", "Servidor"}, {"stock", 9}},
                 {{"id", "p-aj"}, {"nombre", "Servidor"}, {"stock", 9}, {"stockMinimo", 2}},
                 {{"id", "p-nuevo"}, {"nombre", "Solo servidor"}, {"stock", 7}},
                 42,
                 {{"id", 77}, {"nombre", "Id numérico"}, {"usoGeneral", true}}}}});
    const QStringList colaAntes = idsCola();
    QSignalSpy cambios(&inventario, &InventarioProvider::cambiado);

    runSync(inventario.sincronizarDesdeApi());

    // p-act keeps its local name and stock because its update is still queued. p-aj takes the
    // server's name and minimum (2.0) but keeps its local stock of 4, because a queued adjustment
    // protects only the stock. p-nuevo's adjustment protects nothing, since it had no local row,
    // so it is inserted with the server's 7.
    EXPECT_EQ(partes(), (QStringList{"77 Id numérico 0.0 0.0", "C3 Por código 2.0 0.0", "p-act Local 1.0 0.0",
                                     "p-aj Servidor 4.0 2.0", "p-nuevo Solo servidor 7.0 0.0", "p1 Filtro 12.5 3.0",
                                     "p2 Sin número 0.0 0.0"}));
    EXPECT_EQ(idsCola(), colaAntes) << "la descarga no encola nada";
    EXPECT_EQ(inventario.inventario().size(), 7u);
    // A single cambiado emission for the whole list, not one per written row.
    EXPECT_EQ(cambios.count(), 1);
    const auto numerico = inventario.obtenerPorId(QStringLiteral("77"));
    ASSERT_TRUE(numerico);
    EXPECT_TRUE(numerico->usoGeneral) << "la bandera se guarda como llega";
    EXPECT_FALSE(inventario.obtenerPorId(QStringLiteral("p1"))->usoGeneral);
    const QString diagnostico = registro().join(u'\n');
    // The diagnostics record the type of "data" and the id, codigo and nombre of the first entry
    // only.
    EXPECT_TRUE(diagnostico.contains(QStringLiteral("DIAGNOSTICO TIPO DATA: array")));
    EXPECT_TRUE(diagnostico.contains(QStringLiteral("DIAGNOSTICO INVENTARIO API: {id: p1, codigo: C1, nombre: Filtro}")));

    // A long answer is logged and read off the GUI thread, to the same result.
    Json larga = Json::array();
    // Each of the 2000 entries carries the comma decimal "1,5", so the same conversion rule is
    // exercised on the long path.
    for (int i = 0; i < 2000; ++i) larga.push_back({{"id", "l" + std::to_string(i)}, {"nombre", "Larga"}, {"stock", "1,5"}});
    responder("GET", "/inventarios.php", {{"status", "ok"}, {"data", std::move(larga)}});
    runSync(inventario.sincronizarDesdeApi());
    // 2007 is the 7 earlier rows plus the 2000 new ones. Rows that are missing from a later answer
    // are kept, not deleted.
    EXPECT_EQ(inventario.inventario().size(), 2007u);
    EXPECT_EQ(stockDe(QStringLiteral("l1999")), QStringLiteral("1.5"));
    // The first entry has no codigo, so the diagnostic prints it as "codigo: null".
    EXPECT_TRUE(registro().join(u'\n').contains(QStringLiteral("DIAGNOSTICO INVENTARIO API: {id: l0, codigo: null, nombre: Larga}")));

    // An edit sends the flag as stored, under both keys, and leaves the stored one.
    sesionDe(UserRole::superAdministrador);
    // The queue id is "Inventario_<id>_ACTUALIZAR", here with the numeric id read as text. The
    // flag travels as the string "true" under both key spellings, while the table keeps it as 1.
    inventario.actualizarRepuesto(numerico->copyWith({.nombre = QStringLiteral("Editado")}), QStringLiteral("u-1"));
    const Json payload = payloadDe(QStringLiteral("Inventario_77_ACTUALIZAR"));
    EXPECT_EQ(json::textoDe(payload, "usoGeneral"), QStringLiteral("true"));
    EXPECT_EQ(json::textoDe(payload, "uso_general"), QStringLiteral("true"));
    EXPECT_EQ(valor(QStringLiteral("inventarios"), QStringLiteral("uso_general"), QStringLiteral("77")), QStringLiteral("1"));
}

// Each case is a download that cannot be read as a whole. The checks after each case show that
// neither the table nor the published list changed.
TEST_F(Inventario, UnaDescargaIlegibleNoEscribeNada) {
    struct Caso {
        const char* nombre;
        Json respuesta;
        const char* error;
    };
    // In the second case the good map for p1 (stock 1) comes before the map whose stock is an
    // array. p1 still reading 5.0 afterwards shows that the whole list is read before any row is
    // written.
    const Caso casos[] = {
        {"data es un objeto", {{"status", "ok"}, {"data", {{"id", "p1"}}}}, "La API no devolvió una lista de inventario."},
        {"un mapa ilegible tras uno bueno",
         {{"status", "ok"}, {"data", {{{"id", "p1"}, {"stock", 1}}, {{"id", "p2"}, {"stock", {1, 2}}}}}},
         "no es un número"},
    };
    parte(QStringLiteral("p1"), 5, QStringLiteral("Local"));
    for (const Caso& c : casos) {
        responder("GET", "/inventarios.php", c.respuesta);
        // The match uses contains because the second case checks only a fragment of its message.
        EXPECT_TRUE(errorDe(inventario.sincronizarDesdeApi()).contains(QString::fromUtf8(c.error))) << c.nombre;
        EXPECT_EQ(stockDe(QStringLiteral("p1")), QStringLiteral("5.0")) << c.nombre;
        EXPECT_EQ(valor(QStringLiteral("inventarios"), QStringLiteral("nombre"), QStringLiteral("p1")), QStringLiteral("Local"));
        EXPECT_TRUE(inventario.inventario().empty()) << "sin recarga: " << c.nombre;
    }
}

// Every edit below starts from the same loaded copy, which has stock 10 and the name "Filtro".
// Each call therefore differs from that copy only in the fields it overrides.
TEST_F(Inventario, EditarConStockIgualOCambiadoYUnAjusteRechazadoDeshaceTodo) {
    sesionDe(UserRole::superAdministrador);
    parte(QStringLiteral("p1"), 10, QStringLiteral("Filtro"));
    // cargarInventario fills the provider's list from the table; without it obtenerPorId would
    // find nothing to dereference.
    inventario.cargarInventario();
    const InventarioModel cargado = *inventario.obtenerPorId(QStringLiteral("p1"));

    // A name-only change sends no "stock" key and records no movement.
    inventario.actualizarRepuesto(cargado.copyWith({.nombre = QStringLiteral("Filtro grande")}), QStringLiteral("u-1"));
    EXPECT_EQ(idsCola(), QStringList{"Inventario_p1_ACTUALIZAR"});
    const Json payload = payloadDe(QStringLiteral("Inventario_p1_ACTUALIZAR"));
    EXPECT_FALSE(payload.contains("stock"));
    EXPECT_EQ(json::textoDe(payload, "nombre"), QStringLiteral("Filtro grande"));
    EXPECT_EQ(json::textoDe(payload, "usoGeneral"), QStringLiteral("false"));
    EXPECT_TRUE(movimientos().isEmpty());

    // Going from 10 to 7 writes the stock and logs an AJUSTE_SALIDA of 3.0 (10 − 7). Because the
    // copy still carries the name "Filtro", this edit also puts back the name that the first edit
    // changed.
    inventario.actualizarRepuesto(cargado.copyWith({.stock = 7}), QStringLiteral("u-1"));
    EXPECT_EQ(stockDe(QStringLiteral("p1")), QStringLiteral("7.0"));
    EXPECT_EQ(movimientos().size(), 1);
    EXPECT_TRUE(movimientos().front().endsWith(QStringLiteral("AJUSTE_SALIDA 3.0")));
    EXPECT_EQ(idsCola().size(), 2);

    const QStringList cola = idsCola();
    // falla returns the thrown text with its type prefix ("Exception: ", "Bad state: "). The
    // negative stock is refused before anything is written, even though the name also changed.
    EXPECT_EQ(falla([&] { inventario.actualizarRepuesto(cargado.copyWith({.nombre = QStringLiteral("Otro"), .stock = -1}), QStringLiteral("u-1")); }),
              QStringLiteral("Exception: El stock debe ser un número válido no negativo."));
    // "Filtro" here is the name restored by the previous edit; "Otro" never reaches the table.
    EXPECT_EQ(valor(QStringLiteral("inventarios"), QStringLiteral("nombre"), QStringLiteral("p1")), QStringLiteral("Filtro"));
    EXPECT_EQ(idsCola(), cola);

    sesionDe(UserRole::tecnico);
    // A technician is refused even for an unchanged model.
    EXPECT_THROW(inventario.actualizarRepuesto(cargado, QStringLiteral("u-1")), Fallo);
}

// The part is created without an id, so its codigo C9 names the queued creation,
// "Inventario_C9_CREAR".
TEST_F(Inventario, UnaEdicionSobreUnaCreacionEnColaConservaElStock) {
    sesionDe(UserRole::directorServicios);
    inventario.agregarRepuesto({.codigo = QStringLiteral("C9"), .nombre = QStringLiteral("Sello"), .usoGeneral = true, .stock = 6});
    EXPECT_EQ(idsCola(), QStringList{"Inventario_C9_CREAR"});
    // The model is looked up by codigo because the creation gave it no id.
    const InventarioModel cargado = *std::find_if(inventario.inventario().begin(), inventario.inventario().end(),
                                                  [](const InventarioModel& m) { return m.codigo == QStringLiteral("C9"); });
    // While the creation is still queued, an edit adds no ACTUALIZAR row. Instead it rewrites the
    // CREAR payload, keeping the created stock (6.0) and the usoGeneral flag.
    inventario.actualizarRepuesto(cargado.copyWith({.nombre = QStringLiteral("Sello doble")}), QStringLiteral("u-1"));
    EXPECT_EQ(idsCola(), QStringList{"Inventario_C9_CREAR"});
    const Json payload = payloadDe(QStringLiteral("Inventario_C9_CREAR"));
    EXPECT_EQ(json::textoDe(payload, "nombre"), QStringLiteral("Sello doble"));
    EXPECT_EQ(json::textoDe(payload, "stock"), QStringLiteral("6.0"));
    EXPECT_EQ(json::textoDe(payload, "uso_general"), QStringLiteral("true")) << "la bandera de la creación se conserva";
}

// p1 gets a balance, two movements, a used part and a write-off. Seven queued operations then
// reference it through different keys: "inventario_id", record ids m1, ru1 and b1, "inventarioId",
// "baja_id" and the balance id t1_p1. Two queued rows must survive: one for another part, and one
// with an unreadable payload.
TEST_F(Inventario, BorrarUnaParteSeLlevaSusFilasYSusPendientesSalvoConUnoEnCurso) {
    sesionDe(UserRole::superAdministrador);
    const QString p = QStringLiteral("p1");
    parte(p, 5);
    parte(QStringLiteral("otra"), 5);
    saldo(QStringLiteral("t1"), p, 3);
    fila(db.movimientosInventario(), {{"id", "m1"}, {"inventario_id", p}});
    fila(db.movimientosInventario(), {{"id", "m2"}, {"inventario_id", p}});
    fila(db.repuestosUtilizados(), {{"id", "ru1"}, {"inventario_id", p}});
    // Write-off b1 for service s1, technician t1, part p1, quantity 1.
    baja(QStringLiteral("b1"), QStringLiteral("s1"), QStringLiteral("t1"), p, 1);
    encolarCon(modulos::asignacionesRepuesto, QStringLiteral("q-asig"), QStringLiteral("ASIG_1"), {{"inventario_id", "p1"}});
    encolarCon(modulos::movimientosInventario, QStringLiteral("q-mov"), QStringLiteral("m1"), {{"x", 1}});
    encolarCon(modulos::repuestosUtilizados, QStringLiteral("q-ru"), QStringLiteral("ru1"), Json::array());
    encolarCon(modulos::repuestosDadosDeBaja, QStringLiteral("q-baja"), QStringLiteral("b1"), {{"inventarioId", "p1"}});
    encolarCon(modulos::recepcionesBaja, QStringLiteral("q-rec"), QStringLiteral("b1"), {{"baja_id", "b1"}});
    encolarCon(modulos::ajustesStock, QStringLiteral("q-aj"), QStringLiteral("AJ_1"), {{"inventario_id", "p1"}});
    encolarCon(modulos::inventariosTecnicos, QStringLiteral("q-saldo"), QStringLiteral("t1_p1"), {{"id", "t1_p1"}});
    encolarCon(modulos::ajustesStock, QStringLiteral("q-otra"), QStringLiteral("AJ_2"), {{"inventario_id", "otra"}});
    // q-ilegible shares q-saldo's record id, yet the delete keeps it while removing q-saldo, whose
    // payload names t1_p1. The payload is a plain string instead of an object.
    encolarCon(modulos::inventariosTecnicos, QStringLiteral("q-ilegible"), QStringLiteral("t1_p1"), Json("no es objeto"));

    {
        // One related row being sent: nothing changes.
        const EnvioEnCurso enCurso = contexto.operacionesEnCurso().marcar(modulos::movimientosInventario.endpoint,
                                                                          modulos::movimientosInventario.entidad,
                                                                          QStringLiteral("m1"));
        // enCurso lives until the closing brace, so m1 counts as being sent only inside this
        // block. During that time the delete is refused and both the queue and the movements stay
        // as they were.
        const QStringList cola = idsCola();
        EXPECT_EQ(falla([&] { inventario.eliminarRepuesto(p); }),
                  QStringLiteral("Bad state: No se puede eliminar el repuesto: tiene una sincronización en curso."));
        EXPECT_EQ(idsCola(), cola);
        EXPECT_EQ(idsDe(QStringLiteral("movimientos_inventario")), (QStringList{"m1", "m2"}));
    }

    // The id is trimmed before lookup. The delete removes the part, every related row in the four
    // tables, and every matching queued operation, then queues its own ELIMINAR.
    inventario.eliminarRepuesto(QStringLiteral(" p1 "));
    EXPECT_EQ(idsDe(QStringLiteral("inventarios")), QStringList{"otra"});
    for (const char* tabla : {"inventarios_tecnicos", "movimientos_inventario", "repuestos_utilizados", "repuestos_dados_de_baja"}) {
        EXPECT_TRUE(idsDe(QString::fromLatin1(tabla)).isEmpty()) << tabla;
    }
    EXPECT_EQ(idsCola(), (QStringList{"Inventario_p1_ELIMINAR", "q-ilegible", "q-otra"}));

    // Once the part is gone, a second delete fails with a state error, not an argument error.
    EXPECT_EQ(falla([&] { inventario.eliminarRepuesto(QStringLiteral("p1")); }),
              QStringLiteral("Bad state: El repuesto no existe en el inventario general."));
    // A blank id is refused as an argument error, not as a missing part.
    EXPECT_THROW(inventario.eliminarRepuesto(QStringLiteral("  ")), ErrorArgumento);
}

// Each case resets the three tables and starts from stock 10. The cases are no change (no
// movement, no queue row), a decrease of 3 and an increase of 2.5.
TEST_F(Inventario, AjustesDeStock) {
    struct Caso {
        double nuevo;
        QStringList movimientos;
        QString stock;
    };
    const Caso casos[] = {
        {10, {}, QStringLiteral("10.0")},
        {7, {QStringLiteral("AJUSTE_SALIDA 3.0")}, QStringLiteral("7.0")},
        {12.5, {QStringLiteral("AJUSTE_ENTRADA 2.5")}, QStringLiteral("12.5")},
    };
    for (const Caso& c : casos) {
        db.ejecutar(QStringLiteral("DELETE FROM inventarios"));
        db.ejecutar(QStringLiteral("DELETE FROM movimientos_inventario"));
        db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
        parte(QStringLiteral("p1"), 10);
        // The part id carries spaces and the note is blank. The checks show that the id is trimmed
        // and the blank note is replaced by "Ajuste manual de inventario.".
        servicio.ajustarStock(QStringLiteral(" p1 "), QStringLiteral("u-1"), c.nuevo, QStringLiteral("  "));
        EXPECT_EQ(stockDe(QStringLiteral("p1")), c.stock);
        QStringList tipos;
        // section(u' ', 1) keeps everything from the second field to the end. A log line "id
        // AJUSTE_SALIDA 3.0" therefore becomes "AJUSTE_SALIDA 3.0", dropping only the movement id.
        for (const QString& m : movimientos()) tipos << m.section(u' ', 1);
        EXPECT_EQ(tipos, c.movimientos) << c.nuevo;
        // One queue row for each movement logged, and none when the stock is unchanged.
        EXPECT_EQ(idsCola().size(), c.movimientos.size());
        if (c.movimientos.isEmpty()) continue;
        const QString operacion = idsCola().front();
        EXPECT_TRUE(operacion.startsWith(QStringLiteral("AJUSTE_STOCK_")));
        const Json payload = payloadDe(operacion);
        QStringList claves;
        // The keys are collected in iteration order, so the check fixes their order as well as
        // their set.
        for (const auto& [k, v] : payload.items()) claves << QString::fromStdString(k);
        EXPECT_EQ(claves, (QStringList{"operacion_id", "movimiento_id", "inventario_id", "tipo", "cantidad", "usuario_id", "fecha",
                                       "observaciones"}));
        EXPECT_EQ(json::textoDe(payload, "movimiento_id"), QStringLiteral("MOV_") + operacion);
        // Adjustments send the fixed clock in UTC with a trailing Z. Assignments send local time
        // with no zone, and receptions send an explicit +00:00 offset.
        EXPECT_EQ(json::textoDe(payload, "fecha"), QStringLiteral("2025-03-01T13:00:00.000Z"));
        EXPECT_EQ(json::textoDe(payload, "observaciones"), QStringLiteral("Ajuste manual de inventario."));
    }
    // A blank user, a NaN amount and an unknown part are each refused.
    EXPECT_EQ(falla([&] { servicio.ajustarStock(QStringLiteral("p1"), QStringLiteral(" "), 3); }),
              QStringLiteral("Exception: El inventario y el usuario son obligatorios."));
    EXPECT_THROW(servicio.ajustarStock(QStringLiteral("p1"), QStringLiteral("u"), std::nan("")), Fallo);
    EXPECT_THROW(servicio.ajustarStock(QStringLiteral("nada"), QStringLiteral("u"), 1), Fallo);
}

TEST_F(Inventario, AsignacionesAlTecnico) {
    parte(QStringLiteral("p1"), 3, QStringLiteral("Filtro"));
    // Asking for 4 when 3 are in stock fails before any write; the message shows the available
    // amount as 3.0.
    EXPECT_EQ(falla([&] { servicio.asignarRepuestoATecnico(QStringLiteral("p1"), QStringLiteral("t1"), 4); }),
              QStringLiteral("Exception: Stock insuficiente para Filtro. Disponible: 3.0"));
    EXPECT_TRUE(idsCola().isEmpty());
    EXPECT_TRUE(idsDe(QStringLiteral("inventarios_tecnicos")).isEmpty());

    // Two assignments in one microsecond (the clock is fixed): two queue rows, two movements.
    servicio.asignarRepuestoATecnico(QStringLiteral("p1"), QStringLiteral("t1"), 1, QStringLiteral("u-1"), QStringLiteral("Primera"));
    // The second call has no user and a blank note. Stock goes 3 − 1 − 1.5 = 0.5, and both amounts
    // accumulate on the single balance row "t1_p1" (technician_part), reaching 2.5.
    servicio.asignarRepuestoATecnico(QStringLiteral("p1"), QStringLiteral("t1"), 1.5, std::nullopt, QStringLiteral("  "));
    EXPECT_EQ(stockDe(QStringLiteral("p1")), QStringLiteral("0.5"));
    EXPECT_EQ(idsDe(QStringLiteral("inventarios_tecnicos")), QStringList{"t1_p1"});
    EXPECT_EQ(saldoDe(QStringLiteral("t1_p1")), QStringLiteral("2.5"));
    EXPECT_EQ(valor(QStringLiteral("inventarios_tecnicos"), QStringLiteral("observaciones"), QStringLiteral("t1_p1")),
              QStringLiteral("NULL"))
        << "una nota ausente borra la anterior";
    const QStringList cola = idsCola();
    ASSERT_EQ(cola.size(), 2);
    EXPECT_NE(cola[0], cola[1]);
    EXPECT_EQ(movimientos().size(), 2);
    for (const QString& id : cola) {
        // Each assignment has its own queue id with the prefix "ASIGNACION_t1_p1_". Its movement
        // is "MOV_" plus that id, of type ASIGNACION, with the quantity the payload sent.
        EXPECT_TRUE(id.startsWith(QStringLiteral("ASIGNACION_t1_p1_")));
        EXPECT_TRUE(movimientos().contains(QStringLiteral("MOV_") + id + QStringLiteral(" ASIGNACION ") +
                                           json::textoDe(payloadDe(id), "cantidad").value_or(QString())));
    }
    const Json sinUsuario = payloadDe(cola[1]);
    EXPECT_EQ(json::textoDe(sinUsuario, "fecha"), QStringLiteral("2025-03-01T08:00:00.000")) << "hora local sin zona";
    // A missing user and a blank note both go out as JSON null.
    EXPECT_TRUE(json::miembro(sinUsuario, "usuario_id")->is_null());
    EXPECT_TRUE(json::miembro(sinUsuario, "observaciones")->is_null());

    // A blank part id is an argument error; a zero quantity is a failure of another type.
    EXPECT_THROW(servicio.asignarRepuestoATecnico(QStringLiteral(" "), QStringLiteral("t1"), 1), ErrorArgumento);
    EXPECT_THROW(servicio.asignarRepuestoATecnico(QStringLiteral("p1"), QStringLiteral("t1"), 0), Fallo);
}

// Each case prepares a state, runs one operation that must fail with an exact message, and then
// compares a text snapshot of five tables taken before and after the attempt.
TEST_F(Inventario, UnaOperacionRechazadaNoTocaStockSaldosMovimientosNiCola) {
    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        std::function<void()> operar;
        QString error;
    };
    const auto recibir = [&] { servicio.registrarRecepcionBaja(QStringLiteral("b1"), QStringLiteral("lab-1")); };
    // The returned closure captures cantidad by value, so each Caso keeps its own amount.
    const auto asignar = [&](double cantidad) {
        return [this, cantidad] { servicio.asignarRepuestoATecnico(QStringLiteral("p1"), QStringLiteral("t1"), cantidad); };
    };
    const QString pendienteInvalida =
        QStringLiteral("Bad state: Hay una baja pendiente con cantidad inválida. Corríjala antes de registrar la recepción.");
    const Caso casos[] = {
        {"recepción sin saldo", [&] { baja(QStringLiteral("b1"), QStringLiteral("s1"), QStringLiteral("t1"), QStringLiteral("p1"), 2); },
         recibir, QStringLiteral("Exception: No existe una asignación de este repuesto para la persona que registró el daño.")},
        {"recepción de una baja anulada",
         [&] {
             saldo(QStringLiteral("t1"), QStringLiteral("p1"), 5);
             baja(QStringLiteral("b1"), QStringLiteral("s1"), QStringLiteral("t1"), QStringLiteral("p1"), 2, QStringLiteral("ANULADO"));
         },
         recibir, QStringLiteral("Bad state: El registro de baja no está pendiente de recepción.")},
        {"recepción junto a otra baja pendiente de 0",
         [&] {
             saldo(QStringLiteral("t1"), QStringLiteral("p1"), 5);
             baja(QStringLiteral("b1"), QStringLiteral("s1"), QStringLiteral("t1"), QStringLiteral("p1"), 2);
             baja(QStringLiteral("b2"), QStringLiteral("s2"), QStringLiteral("t1"), QStringLiteral("p1"), 0);
         },
         recibir, pendienteInvalida},
        {"recepción de una baja de 0",
         [&] {
             saldo(QStringLiteral("t1"), QStringLiteral("p1"), 5);
             baja(QStringLiteral("b1"), QStringLiteral("s1"), QStringLiteral("t1"), QStringLiteral("p1"), 0);
         },
         recibir, QStringLiteral("Exception: La cantidad del repuesto dañado debe ser mayor que cero.")},
        {"asignación sobre un saldo negativo",
         [&] {
             parte(QStringLiteral("p1"), 10);
             saldo(QStringLiteral("t1"), QStringLiteral("p1"), -1);
         },
         asignar(4), QStringLiteral("Bad state: La cantidad asignada local no es válida.")},
        {"asignación que desborda el saldo",
         [&] {
             // A stock of 1e308 covers a request of 1e308. The balance is what fails, because
             // 1e308 + 1e308 overflows a double to infinity.
             parte(QStringLiteral("p1"), 1e308);
             saldo(QStringLiteral("t1"), QStringLiteral("p1"), 1e308);
         },
         asignar(1e308), QStringLiteral("Bad state: La cantidad asignada excede el límite permitido.")},
    };
    // Stock, balances, write-offs, movements and queue, as text.
    const auto estado = [&] {
        // SQLite's || joins id and value into one column. A "|" after each query keeps rows from
        // one table from being mistaken for rows of the next.
        QStringList r;
        for (const char* sql : {"SELECT id || ' ' || stock AS v FROM inventarios ORDER BY id",
                                "SELECT id || ' ' || cantidad AS v FROM inventarios_tecnicos ORDER BY id",
                                "SELECT id || ' ' || estado AS v FROM repuestos_dados_de_baja ORDER BY id",
                                "SELECT id AS v FROM movimientos_inventario ORDER BY id", "SELECT id AS v FROM sync_pendientes ORDER BY id"}) {
            for (const FilaSql& f : db.consultar(QString::fromLatin1(sql))) r << f.texto(u"v").value_or(QString());
            r << QStringLiteral("|");
        }
        return r;
    };
    for (const Caso& c : casos) {
        // SCOPED_TRACE tags every failure inside this iteration with the case name.
        SCOPED_TRACE(c.nombre);
        for (const char* tabla :
             {"inventarios", "inventarios_tecnicos", "repuestos_dados_de_baja", "movimientos_inventario", "sync_pendientes"}) {
            // All five tables are emptied first, so each case's snapshot holds only what its
            // preparar wrote.
            db.ejecutar(QStringLiteral("DELETE FROM ") + QString::fromLatin1(tabla));
        }
        c.preparar();
        const QStringList antes = estado();
        EXPECT_EQ(falla(c.operar), c.error);
        EXPECT_EQ(estado(), antes);
    }
}

// Both cases hold pending write-offs b1 (2) and b2 (1), 3 in total, for the pair t1/p1. Against a
// balance of 5, receiving b1 goes through and leaves 5 − 2 = 3.0. Against a balance of 2 it is
// refused and nothing changes.
TEST_F(Inventario, RecepcionesDeBajas) {
    struct Caso {
        const char* nombre;
        double saldo;
        QString error;
        QString saldoFinal;
    };
    const Caso casos[] = {
        {"saldo 5 con otra baja pendiente de 1", 5, {}, QStringLiteral("3.0")},
        {"saldo 2", 2,
         QStringLiteral("Bad state: El total de bajas pendientes no coincide con el saldo asignado. Revise las bajas pendientes "
                        "antes de registrar la recepción."),
         QStringLiteral("2.0")},
    };
    for (const Caso& c : casos) {
        // inventarios is not cleared and no part row is created, so receptions are checked against
        // the technician's balance and the write-offs alone.
        for (const char* tabla : {"inventarios_tecnicos", "repuestos_dados_de_baja", "movimientos_inventario", "sync_pendientes"}) {
            db.ejecutar(QStringLiteral("DELETE FROM ") + QString::fromLatin1(tabla));
        }
        saldo(QStringLiteral("t1"), QStringLiteral("p1"), c.saldo);
        baja(QStringLiteral("b1"), QStringLiteral("s1"), QStringLiteral("t1"), QStringLiteral("p1"), 2);
        baja(QStringLiteral("b2"), QStringLiteral("s2"), QStringLiteral("t1"), QStringLiteral("p1"), 1);
        EXPECT_EQ(falla([&] { servicio.registrarRecepcionBaja(QStringLiteral("b1"), QStringLiteral("lab-1")); }),
                  c.error)
            << c.nombre;
        EXPECT_EQ(saldoDe(QStringLiteral("t1_p1")), c.saldoFinal) << c.nombre;
        const bool recibida = c.error.isEmpty();
        EXPECT_EQ(valor(QStringLiteral("repuestos_dados_de_baja"), QStringLiteral("estado"), QStringLiteral("b1")),
                  recibida ? QStringLiteral("RECIBIDO") : QStringLiteral("PENDIENTE"));
        // A reception logs a movement "BAJA_<write-off id>" of type BAJA for the write-off's
        // quantity, and queues "RECEPCION_BAJA_<id>".
        EXPECT_EQ(movimientos(), recibida ? QStringList{"BAJA_b1 BAJA 2.0"} : QStringList{}) << c.nombre;
        EXPECT_EQ(idsCola(), recibida ? QStringList{"RECEPCION_BAJA_b1"} : QStringList{}) << c.nombre;
    }
    // The first case again, received twice.
    db.ejecutar(QStringLiteral("UPDATE inventarios_tecnicos SET cantidad = 5"));
    servicio.registrarRecepcionBaja(QStringLiteral("b1"), QStringLiteral("lab-1"));
    const Json payload = payloadDe(QStringLiteral("RECEPCION_BAJA_b1"));
    EXPECT_EQ(json::textoDe(payload, "fecha"), QStringLiteral("2025-03-01T13:00:00.000+00:00"));
    EXPECT_EQ(json::textoDe(payload, "movimiento_id"), QStringLiteral("BAJA_b1"));
    EXPECT_EQ(json::textoDe(payload, "observaciones"), QStringLiteral("Recepción de repuesto dañado en laboratorio."));
    // A second reception of the same write-off is refused and the balance stays at 3.0.
    EXPECT_EQ(falla([&] { servicio.registrarRecepcionBaja(QStringLiteral("b1"), QStringLiteral("lab-1")); }),
              QStringLiteral("Exception: Este repuesto dañado ya fue recibido anteriormente."));
    EXPECT_EQ(saldoDe(QStringLiteral("t1_p1")), QStringLiteral("3.0"));
}

}  // namespace
