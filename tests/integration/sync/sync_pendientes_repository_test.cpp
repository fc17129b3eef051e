// The pending-operation queue on a real database: merge rules, send order, compare-and-delete,
// error recording, re-enabling, owners and the active queue user.

#include "base_cola.h"

#include "database/tablas/usuarios.h"
#include "repositories/cola_offline.h"
#include "utils/diagnostico.h"

#include <QTest>

using namespace korvan;
using korvan::pruebas::BaseCola;
using korvan::pruebas::runSync;

namespace {

// Runs the pending-operation repository and the offline queue helper against a real database
// through the Cola fixture. The fixture relies on db, repo, contexto, the clock value ahora and
// the row readers filas and columna. Most tests reset the table, seed rows through the repository
// or straight into the table with previa, call one repository operation, and compare rows, column
// text or notice counts with a table of expected cases. Expected rows are written as id, operation
// and the payload's v value. The user-switch tests replace the context's suspension hook with a
// coroutine, so the order of waiting for a running pass, writing the user and resuming can be
// observed.
enum class Intento { Nunca, ConIntentos, SoloError, SoloHora };

// One row to seed for record "1": its id, its operation text and which trace of an earlier send
// attempt it carries. Nunca leaves 0 attempts, no error and no attempt time.
struct Previa {
    QString id;
    QString operacion;
    Intento intento = Intento::Nunca;
};

// Fixture that adds direct seeding and the id expected for an operation queued while its record is
// being sent.
class Cola : public BaseCola {
protected:
    // A queued row of record "1" written straight into the table, with its payload {"v": id}.
    void previa(const Previa& p) {
        // Inserting through the table rather than the repository skips the merge rules, so each
        // seeded row keeps exactly the given operation and attempt fields. All seeded rows share
        // one fixed creation time and target equipos.php, entity Equipo, record "1". ConIntentos
        // stores 2 attempts and SoloError stores only an error text.
        db.insertar(db.syncPendientes(),
                    SyncPendientesCompanion::insert({.id = p.id, .entidad = "Equipo", .registroId = "1",
                                                     .operacion = p.operacion, .endpoint = "equipos.php",
                                                     .payload = json::texto(Json{{"v", json::utf8(p.id)}}),
                                                     .creadoEn = FechaHora::local(2025, 2, 1),
                                                     .intentos = p.intento == Intento::ConIntentos ? 2 : 0,
                                                     .ultimoError = p.intento == Intento::SoloError
                                                                        ? std::optional<QString>("Exception: caída")
                                                                        : std::nullopt}));
        // SoloHora sets only the attempt time, by plain SQL, and leaves 0 attempts and no error,
        // so the time alone is the proof of an attempt that the deletion cases check.
        if (p.intento == Intento::SoloHora) {
            db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET ultimo_intento = '2025-02-01T13:00:00.000Z' WHERE id = ?"),
                        {p.id});
        }
    }

    // Id the repository is expected to give an operation queued while a send of its record is in
    // progress. With ahora at 5000000, pendiente("nuevo") is "nuevo_PENDIENTE_5000000".
    QString pendiente(const QString& id) { return id + QStringLiteral("_PENDIENTE_") + QString::number(ahora); }
};

}  // namespace

// Each case seeds rows of record "1" and then merges a new operation whose id and payload value
// are "nuevo". With no send in progress, a CREAR absorbs a later CREAR or ACTUALIZAR under its own
// id, and a new ACTUALIZAR or ELIMINAR otherwise replaces what was queued. ELIMINAR against a
// CREAR that was never attempted removes everything and gives no notice. With a send in progress,
// the existing rows stay untouched and the new one is added under a pendiente id.
TEST_F(Cola, ReglasDeFusionPorRegistroConYSinEnvioEnCurso) {
    const QString C = QStringLiteral("CREAR"), A = QStringLiteral("ACTUALIZAR"), E = QStringLiteral("ELIMINAR");
    struct Caso {
        const char* nombre;
        std::vector<Previa> previas;
        TipoOperacion operacion;
        bool enCurso;
        QStringList esperadas;  // rows of record "1" after the enqueue of "nuevo"
        // Notices expected from the merge alone. The count is 0 only when the deletion cancels an
        // unsent creation.
        int avisos;
    };
    // In "dos CREAR" both rows share a creation time and c2 is seeded first, so c2 is the row
    // kept. Any trace of an attempt on any CREAR (a count, an error or only a time) makes ELIMINAR
    // stay queued instead of cancelling.
    const std::vector<Caso> casos = {
        {"vacío + CREAR", {}, TipoOperacion::crear, false, {"nuevo CREAR nuevo"}, 1},
        {"vacío + ACTUALIZAR", {}, TipoOperacion::actualizar, false, {"nuevo ACTUALIZAR nuevo"}, 1},
        {"vacío + ELIMINAR", {}, TipoOperacion::eliminar, false, {"nuevo ELIMINAR nuevo"}, 1},
        {"CREAR + CREAR", {{"c1", C}}, TipoOperacion::crear, false, {"c1 CREAR nuevo"}, 1},
        {"CREAR + ACTUALIZAR", {{"c1", C}}, TipoOperacion::actualizar, false, {"c1 CREAR nuevo"}, 1},
        {"CREAR y ACTUALIZAR + ACTUALIZAR", {{"c1", C}, {"a1", A}}, TipoOperacion::actualizar, false, {"c1 CREAR nuevo"}, 1},
        {"dos CREAR: sobrevive el más antiguo", {{"c2", C}, {"c1", C}}, TipoOperacion::actualizar, false, {"c2 CREAR nuevo"}, 1},
        {"CREAR nunca intentado + ELIMINAR", {{"c1", C}, {"a1", A}}, TipoOperacion::eliminar, false, {}, 0},
        {"CREAR con intentos + ELIMINAR", {{"c1", C, Intento::ConIntentos}}, TipoOperacion::eliminar, false, {"nuevo ELIMINAR nuevo"}, 1},
        {"CREAR con error + ELIMINAR", {{"c1", C, Intento::SoloError}}, TipoOperacion::eliminar, false, {"nuevo ELIMINAR nuevo"}, 1},
        {"CREAR con hora de intento + ELIMINAR", {{"c1", C, Intento::SoloHora}}, TipoOperacion::eliminar, false, {"nuevo ELIMINAR nuevo"}, 1},
        {"un CREAR intentado de dos + ELIMINAR", {{"c1", C}, {"c2", C, Intento::ConIntentos}}, TipoOperacion::eliminar, false,
         {"nuevo ELIMINAR nuevo"}, 1},
        {"ACTUALIZAR + ELIMINAR", {{"a1", A}}, TipoOperacion::eliminar, false, {"nuevo ELIMINAR nuevo"}, 1},
        {"ELIMINAR + CREAR", {{"e1", E}}, TipoOperacion::crear, false, {"nuevo CREAR nuevo"}, 1},
        {"ACTUALIZAR + ACTUALIZAR", {{"a1", A}}, TipoOperacion::actualizar, false, {"nuevo ACTUALIZAR nuevo"}, 1},
        {"ACTUALIZAR y ELIMINAR + ACTUALIZAR", {{"a1", A}, {"e1", E}}, TipoOperacion::actualizar, false, {"nuevo ACTUALIZAR nuevo"}, 1},
        {"vacío + CREAR en curso", {}, TipoOperacion::crear, true, {pendiente("nuevo") + " CREAR nuevo"}, 1},
        {"CREAR + ACTUALIZAR en curso", {{"c1", C}}, TipoOperacion::actualizar, true, {"c1 CREAR c1", pendiente("nuevo") + " ACTUALIZAR nuevo"}, 1},
        {"CREAR + ELIMINAR en curso", {{"c1", C}}, TipoOperacion::eliminar, true, {"c1 CREAR c1", pendiente("nuevo") + " ELIMINAR nuevo"}, 1},
        {"ACTUALIZAR + CREAR en curso", {{"a1", A}}, TipoOperacion::crear, true, {"a1 ACTUALIZAR a1", pendiente("nuevo") + " CREAR nuevo"}, 1},
        {"ELIMINAR + ELIMINAR en curso", {{"e1", E}}, TipoOperacion::eliminar, true, {"e1 ELIMINAR e1", pendiente("nuevo") + " ELIMINAR nuevo"}, 1},
    };
    // Rows that the two agregar calls below seed at the start of every case. They come first in
    // filas and must come through each merge unchanged.
    const QStringList ajenas = {"otro-registro CREAR ajena", "otro-endpoint CREAR ajena"};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case starts from an empty table, so rows left by the previous case cannot feed this
        // merge.
        db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
        // Rows of another record of the same entity and of the same id at another endpoint are never touched.
        repo.agregar(operacion("otro-registro", TipoOperacion::crear, "ajena", "2"));
        // This row has the same entity and record "1" but another endpoint, so only the endpoint
        // tells it apart from the record being merged.
        repo.agregar({.endpoint = "inventario_equipos.php", .entidad = "Equipo", .operacion = TipoOperacion::crear, .id = "otro-endpoint",
                      .payload = Json{{"v", "ajena"}}, .registroId = "1"});
        for (const Previa& p : caso.previas) previa(p);
        avisosDados();  // the notices of the set-up are not this case's
        avisos = 0;

        {
            // The in-progress mark exists only inside this block, so it covers this merge and is
            // gone before the checks and the next case.
            std::optional<EnvioEnCurso> envio;
            if (caso.enCurso) envio.emplace(contexto.operacionesEnCurso().marcar("equipos.php", "Equipo", "1"));
            repo.reemplazarPendientesDeRegistroEnTransaccion(operacion("nuevo", caso.operacion, "nuevo"));
        }

        // The foreign rows come first, then the record's expected rows in the listed order.
        EXPECT_EQ(filas(), ajenas + caso.esperadas);
        EXPECT_EQ(avisosDados(), caso.avisos);
        // The merged row is stamped now, so it goes behind everything queued before it.
        if (!caso.esperadas.isEmpty()) {
            // The row to check is the last expected one. Its id is the text before the first
            // space, for example "c1" from "c1 CREAR nuevo".
            const QString id = caso.esperadas.back().section(u' ', 0, 0);
            // creado_en holds whole seconds while ahora is in microseconds, so 7500000 becomes
            // "7". A seeded CREAR that survives the merge is restamped this way too.
            EXPECT_EQ(columna("creado_en", id), QString::number(ahora / 1000000));
        }
    }
}

TEST_F(Cola, UnaActualizacionEntreCrearYEliminarConservaLaPruebaDelIntento) {
    // A create that was offered to the server may be there: an update merged into it must not
    // hide that, or the deletion that follows would drop the record here and leave it there.
    struct Caso {
        const char* nombre;
        Intento intento;
        // Expected text of c1's three attempt columns after the update, with nullopt standing for
        // NULL.
        std::optional<QString> intentos, error, hora;
    };
    const std::vector<Caso> casos = {
        {"nunca intentado", Intento::Nunca, "0", std::nullopt, std::nullopt},
        {"con intentos", Intento::ConIntentos, "2", std::nullopt, std::nullopt},
        {"con error", Intento::SoloError, "0", "Exception: caída", std::nullopt},
        {"con hora de intento", Intento::SoloHora, "0", std::nullopt, "2025-02-01T13:00:00.000Z"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
        // Each case seeds one CREAR with a different trace of an attempt.
        previa({"c1", "CREAR", caso.intento});

        repo.reemplazarPendientesDeRegistroEnTransaccion(operacion("a1", TipoOperacion::actualizar, "a"));
        // The update folds into the CREAR: the id and operation stay, and only the payload value
        // becomes "a".
        EXPECT_EQ(filas(), QStringList{"c1 CREAR a"});
        EXPECT_EQ(columna("intentos", "c1"), caso.intentos);
        EXPECT_EQ(columna("ultimo_error", "c1"), caso.error);
        EXPECT_EQ(columna("ultimo_intento", "c1"), caso.hora);

        repo.reemplazarPendientesDeRegistroEnTransaccion(operacion("e1", TipoOperacion::eliminar, "e"));
        // Only a creation that was never attempted vanishes together with the deletion. Any trace
        // of an attempt leaves the deletion queued alone under its own id.
        EXPECT_EQ(filas(), caso.intento == Intento::Nunca ? QStringList{} : QStringList{"e1 ELIMINAR e"});
    }
}

TEST_F(Cola, UnaCreacionFusionadaConservaSuLugarEnElOrdenDeEnvioCuandoSeLePide) {
    // The record's rows were queued on 1 February, another record's row on 15 February; the new
    // operation comes now. Only a creation merged with `conservarLugarDeCreacion` stays ahead.
    const QString C = QStringLiteral("CREAR"), A = QStringLiteral("ACTUALIZAR");
    struct Caso {
        const char* nombre;
        std::vector<Previa> previas;
        TipoOperacion operacion;
        bool conservar;
        // True when record "1" is expected to be sent before record "2".
        bool delante;
    };
    // ACTUALIZAR + ACTUALIZAR has no creation whose place could be kept. The attempted CREAR +
    // ELIMINAR ends as a new deletion row. In both cases the flag changes nothing and the row is
    // stamped now.
    const std::vector<Caso> casos = {
        {"CREAR + ACTUALIZAR", {{"c1", C}}, TipoOperacion::actualizar, true, true},
        {"CREAR y ACTUALIZAR + ACTUALIZAR", {{"c1", C}, {"a1", A}}, TipoOperacion::actualizar, true, true},
        {"CREAR + CREAR", {{"c1", C}}, TipoOperacion::crear, true, true},
        {"CREAR + ACTUALIZAR sin pedirlo", {{"c1", C}}, TipoOperacion::actualizar, false, false},
        {"ACTUALIZAR + ACTUALIZAR", {{"a1", A}}, TipoOperacion::actualizar, true, false},
        {"CREAR intentado + ELIMINAR", {{"c1", C, Intento::ConIntentos}}, TipoOperacion::eliminar, true, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
        for (const Previa& p : caso.previas) previa(p);
        // Record "2" is seeded with a creation time later than record "1"'s rows but earlier than
        // now. The resulting order therefore shows whether record "1" kept its seeded time.
        db.insertar(db.syncPendientes(),
                    SyncPendientesCompanion::insert({.id = "otro", .entidad = "Equipo", .registroId = "2", .operacion = "CREAR",
                                                     .endpoint = "equipos.php", .payload = "{}",
                                                     .creadoEn = FechaHora::local(2025, 2, 15)}));
        OperacionCola nueva = operacion("nuevo", caso.operacion, "nuevo");
        nueva.conservarLugarDeCreacion = caso.conservar;
        repo.reemplazarPendientesDeRegistroEnTransaccion(nueva);

        QStringList registros;
        // obtenerPendientes returns rows in send order. Only the record ids are compared.
        for (const SyncPendiente& p : repo.obtenerPendientes()) registros << p.registroId;
        EXPECT_EQ(registros, caso.delante ? QStringList({"1", "2"}) : QStringList({"2", "1"}));
    }
}

// The ACTUALIZAR of record "1" would be replaced, but the new id "compartido" already belongs to
// record "2", so the insert fails with ErrorBaseDatos. This variant runs in its own transaction,
// so the removal of the old row is undone as well.
TEST_F(Cola, InsercionSimpleFallaConIdDeOtroRegistroYEnTransaccionPropiaNoPierdeNada) {
    repo.agregar(operacion("Equipo_1_ACTUALIZAR", TipoOperacion::actualizar, "viejo", "1"));
    repo.agregar(operacion("compartido", TipoOperacion::crear, "de-otro", "2"));

    EXPECT_THROW(repo.reemplazarPendientesDeRegistro(operacion("compartido", TipoOperacion::actualizar, "nuevo", "1")), ErrorBaseDatos);
    // Nothing is lost: the old update and the other record's creation are both unchanged.
    EXPECT_EQ(filas(), (QStringList{"Equipo_1_ACTUALIZAR ACTUALIZAR viejo", "compartido CREAR de-otro"}));
}

// encolar builds the row id from entity, record and operation, so record "7" gives
// "Equipo_7_CREAR". The second call merges the update into that creation, which keeps its id and
// takes payload "b".
TEST_F(Cola, ColaOfflineFormaElIdDelRegistroYSeUneALaTransaccionDelLlamador) {
    ColaOffline::encolar(db, "equipos.php", "Equipo", TipoOperacion::crear, Json{{"v", "a"}}, "7");
    ColaOffline::encolar(db, "equipos.php", "Equipo", TipoOperacion::actualizar, Json{{"v", "b"}}, "7");
    EXPECT_EQ(filas(), QStringList{"Equipo_7_CREAR CREAR b"});

    // A failure later in the caller's transaction takes the queued row back with the business row.
    EXPECT_THROW(db.transaccion([&] {
        ColaOffline::encolar(db, "equipos.php", "Equipo", TipoOperacion::actualizar, Json{{"v", "c"}}, "8");
        // The exception leaves the transaction after encolar has written. The check below
        // therefore shows that record 8's queued row was rolled back together with it.
        throw Fallo(QStringLiteral("la escritura del negocio falló"));
    }),
                 Fallo);
    EXPECT_EQ(filas(), QStringList{"Equipo_7_CREAR CREAR b"});
}

TEST_F(Cola, OrdenDeEnvioAgrupaPorRegistroDentroDelMismoSegundo) {
    struct Fila {
        const char* id;
        const char* registro;
        const char* operacion;
        int segundo;
        // Defaults to equipos.php. Only row "g" sets another endpoint, so it forms a separate
        // group for record X.
        const char* endpoint = "equipos.php";
    };
    // Ids sort against the wanted order on purpose.
    const std::vector<Fila> filasCola = {
        {"a", "X", "ELIMINAR", 10}, {"b", "Y", "CREAR", 10},   {"c", "X", "CREAR", 10},
        {"d", "X", "ACTUALIZAR", 10}, {"e", "Y", "OTRA", 10},  {"f", "X", "ACTUALIZAR", 10},
        {"g", "X", "CREAR", 10, "inventario_equipos.php"},     {"z", "X", "ACTUALIZAR", 5},
        {"0", "X", "ELIMINAR", 20},
    };
    // Within one group the expected order puts CREAR first and ACTUALIZAR next, with ties broken
    // by id (d before f), and ELIMINAR last. Y's OTRA comes after its CREAR. Groups follow the
    // order of their first ids a, b and g.
    for (const Fila& f : filasCola) {
        db.insertar(db.syncPendientes(),
                    SyncPendientesCompanion::insert({.id = f.id, .entidad = "Equipo", .registroId = f.registro,
                                                     .operacion = f.operacion, .endpoint = f.endpoint, .payload = "{}",
                                                     .creadoEn = FechaHora::local(2025, 3, 1, 8, 0, f.segundo, 400)}));
    }
    QStringList ids;
    // Row z at second 5 precedes all of second 10. Row "0" at second 20 comes last despite having
    // the smallest id, so time ranks above grouping.
    for (const SyncPendiente& p : repo.obtenerPendientes()) ids << p.id;
    // Second 5; second 10: record X (first row "a"), then Y ("b"), then X at the other endpoint ("g"); second 20.
    EXPECT_EQ(ids, (QStringList{"z", "c", "d", "f", "a", "b", "e", "g", "0"}));
}

// A row is read as if it were being sent, and each case then changes it before the outcome is
// recorded. eliminarSiNoHaCambiado and registrarError must act only while the stored row still
// matches the copy read. A new payload, another operation under the same id, a rewrite by
// encolar's merge and a deletion all count as changed.
TEST_F(Cola, UnaFilaCambiadaDuranteElEnvioNoSeBorraNiCargaConElError) {
    struct Caso {
        const char* nombre;
        std::function<void()> cambio;  // what happens to the row while it is being sent
        bool borrada;
    };
    const std::vector<Caso> casos = {
        {"sin cambios", [] {}, true},
        {"reescrita con agregar (mismo id, otro payload)",
         [&] { repo.agregar(operacion("Equipo_1_ACTUALIZAR", TipoOperacion::actualizar, "nuevo")); }, false},
        {"otra operación bajo el mismo id",
         [&] { repo.agregar(operacion("Equipo_1_ACTUALIZAR", TipoOperacion::eliminar, "viejo")); }, false},
        {"reencolada por la fusión con el mismo id",
         [&] { ColaOffline::encolar(db, "equipos.php", "Equipo", TipoOperacion::actualizar, Json{{"v", "nuevo"}}, "1"); }, false},
        {"eliminada", [&] { repo.eliminar("Equipo_1_ACTUALIZAR"); }, false},
    };
    // Every case runs twice, once for each outcome of a send: deleting after success and recording
    // an error after failure.
    for (const bool borrar : {true, false}) {
        for (const Caso& caso : casos) {
            SCOPED_TRACE(std::string(caso.nombre) + (borrar ? " / eliminarSiNoHaCambiado" : " / registrarError"));
            db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
            // The row gets the id "Equipo_1_ACTUALIZAR", which is the id the cases rewrite or
            // delete.
            ColaOffline::encolar(db, "equipos.php", "Equipo", TipoOperacion::actualizar, Json{{"v", "viejo"}}, "1");
            const SyncPendiente leida = repo.obtenerPendientes().front();
            caso.cambio();
            // Snapshot taken after the change, so the checks can require that a changed row stays
            // exactly as the change left it.
            const QStringList antes = filas();

            if (borrar) {
                // Returns whether it deleted. When it returns false, the changed row must stay.
                EXPECT_EQ(repo.eliminarSiNoHaCambiado(leida), caso.borrada);
                EXPECT_EQ(filas(), caso.borrada ? QStringList{} : antes);
            } else {
                repo.registrarError(leida.id, QStringLiteral("Exception: sin conexión"), leida);
                EXPECT_EQ(filas(), antes);
                const bool contado = caso.borrada;  // only the unchanged row carries the attempt
                // With the row deleted, antes is empty and the column reads as absent. Otherwise
                // an unchanged row counts 1 attempt and a changed one keeps 0.
                EXPECT_EQ(columna("intentos", leida.id), antes.isEmpty() ? std::nullopt : std::optional<QString>(contado ? "1" : "0"));
                EXPECT_EQ(columna("ultimo_error", leida.id),
                          contado ? std::optional<QString>("Exception: sin conexión") : std::nullopt);
                EXPECT_EQ(columna("ultimo_intento", leida.id),
                          contado ? std::optional<QString>(FechaHora::desdeMicrosegundos(ahora, true).aIso8601()) : std::nullopt);
            }
        }
    }
}

// The second failure is counted even though the copy passed was read before the first one, so
// recording an error does not make the row count as changed. The two failures give 2 attempts.
TEST_F(Cola, RegistrarErrorCuentaCadaIntentoYNoGuardaSecretos) {
    ColaOffline::encolar(db, "equipos.php", "Equipo", TipoOperacion::crear, Json{{"v", "a"}}, "1");
    const SyncPendiente leida = repo.obtenerPendientes().front();
    repo.registrarError(leida.id, QStringLiteral("Exception: fallo"), leida);
    repo.registrarError(leida.id, QStringLiteral("Exception: X-KORVAN-SESSION: abcdef123456 rechazada"), leida);
    const SyncPendiente despues = repo.obtenerPendientes().front();
    EXPECT_EQ(despues.intentos, 2);
    ASSERT_TRUE(despues.ultimoError);
    // The session header's value must be left out of the stored error. If it is not, the stored
    // text is printed.
    EXPECT_FALSE(despues.ultimoError->contains(QStringLiteral("abcdef123456"))) << despues.ultimoError->toStdString();

    const auto meta = repo.metadatos();
    ASSERT_TRUE(meta.contains(leida.id));
    // metadatos reads the attempt time back as the clock value ahora.
    EXPECT_EQ(meta[leida.id].ultimoIntento, FechaHora::desdeMicrosegundos(ahora, true));
}

// Writing the same id again through agregar replaces the payload but keeps the attempt count, the
// last error and the attempt time.
TEST_F(Cola, AgregarConservaIntentosErrorYHoraDelIntento) {
    repo.agregar(operacion("op-1", TipoOperacion::actualizar, "a"));
    EXPECT_EQ(columna("intentos", "op-1"), "0");
    EXPECT_EQ(columna("ultimo_error", "op-1"), std::nullopt);
    const SyncPendiente leida = repo.obtenerPendientes().front();
    repo.registrarError("op-1", QStringLiteral("Exception: caída"), leida);

    // Adding 5000000 microseconds moves the clock 5 seconds, so the rewrite's creation time can be
    // told from the first one.
    ahora += 5'000'000;
    repo.agregar(operacion("op-1", TipoOperacion::actualizar, "b"));
    EXPECT_EQ(filas(), QStringList{"op-1 ACTUALIZAR b"});
    EXPECT_EQ(columna("intentos", "op-1"), "1");
    EXPECT_EQ(columna("ultimo_error", "op-1"), "Exception: caída");
    EXPECT_TRUE(columna("ultimo_intento", "op-1").has_value());
    // creado_en is restamped to the advanced clock in whole seconds.
    EXPECT_EQ(columna("creado_en", "op-1"), QString::number(ahora / 1000000));
    EXPECT_EQ(avisosDados(), 1);  // both notices fall into one countdown
}

// Every row is set to 3 attempts with one stored error. Re-enabling must set the attempts back to
// 0 and clear the error only for the errors marked true: non-JSON responses, closed transactions,
// format errors, payload-too-large or 413 errors and database errors. Duplicate-code conflicts,
// unavailable endpoints and connection failures stay as they are.
TEST_F(Cola, RehabilitaSoloLosErroresYaCorregidos) {
    struct Caso {
        const char* error;
        bool rehabilitada;
    };
    const std::vector<Caso> casos = {
        {"CONFLICTO_PERMANENTE: La API devolvió una respuesta no válida. (respuesta_no_json)", true},
        {"Bad state: Transaction was closed", true},
        {"Exception: cannot use a closed transaction", true},
        {"FormatException: Unexpected character", true},
        {"ApiException(413): Request Entity Too Large", true},
        {"Error del servidor (413)", true},
        {"PAYLOAD_DEMASIADO_GRANDE: la foto es muy grande", true},
        {"Error de base de datos: disk I/O error (code 10)", true},
        {"CONFLICTO_PERMANENTE: codigo_duplicado: ya existe", false},
        {"ENDPOINT_NO_DISPONIBLE: no existe", false},
        {"Exception: sin conexión", false},
    };
    int i = 0;
    for (const Caso& c : casos) {
        const QString id = QStringLiteral("op-%1").arg(i++);
        // Each operation uses its own id as its record id, so no merge joins them.
        repo.agregar(operacion(id, TipoOperacion::crear, id, id));
        db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET intentos = 3, ultimo_error = ? WHERE id = ?"),
                    {QString::fromUtf8(c.error), id});
    }
    std::vector<std::size_t> entregas;
    // The watch runs while vigilancia lives, and each delivery records the size of the list.
    const auto vigilancia = repo.watchPendientes([&](const auto& f) { entregas.push_back(f.size()); });
    // The first delivery is the initial list. It is awaited for up to 5 seconds, so the next
    // delivery can only come from the re-enabling.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entregas.size() == 1; }, 5000));

    // 8 is the number of cases marked true.
    EXPECT_EQ(repo.rehabilitarBloqueadasPorErroresCorregidos(), 8);
    i = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.error);
        const QString id = QStringLiteral("op-%1").arg(i++);
        EXPECT_EQ(columna("intentos", id), c.rehabilitada ? "0" : "3");
        EXPECT_EQ(columna("ultimo_error", id).has_value(), !c.rehabilitada);
    }
    // Watched lists refresh.
    EXPECT_TRUE(QTest::qWaitFor([&] { return entregas.size() == 2; }, 5000));
}

TEST_F(Cola, VigilanciaPorEndpointYConsultaDePendientesDeUnRegistro) {
    std::vector<QStringList> entregas;
    // The watch is limited to vehiculos.php, so the equipos.php row e-1 never appears in its
    // lists.
    const auto vigilancia = repo.watchPendientes(
        [&](const std::vector<SyncPendiente>& f) {
            QStringList ids;
            for (const auto& p : f) ids << p.id;
            entregas.push_back(ids);
        },
        QStringLiteral("vehiculos.php"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return entregas.size() == 1; }, 5000));

    repo.agregar({.endpoint = "vehiculos.php", .entidad = "Vehiculo", .operacion = TipoOperacion::crear, .id = "v-2", .payload = Json::object(), .registroId = "2"});
    ahora -= 10'000'000;  // queued earlier: comes first
    repo.agregar({.endpoint = "vehiculos.php", .entidad = "Vehiculo", .operacion = TipoOperacion::crear, .id = "v-1", .payload = Json::object(), .registroId = "1"});
    repo.agregar(operacion("e-1", TipoOperacion::crear, "x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return entregas.size() == 2; }, 5000));
    // The delivery holds both vehicle rows, ordered by creation time rather than by the order they
    // were added.
    EXPECT_EQ(entregas.back(), (QStringList{"v-1", "v-2"}));

    // A match needs the endpoint, the entity and the record all to be equal. Changing any one of
    // the three gives false.
    EXPECT_TRUE(repo.tienePendienteDeRegistro("vehiculos.php", "Vehiculo", "1"));
    EXPECT_FALSE(repo.tienePendienteDeRegistro("vehiculos.php", "Vehiculo", "3"));
    EXPECT_FALSE(repo.tienePendienteDeRegistro("vehiculos.php", "Equipo", "1"));
    EXPECT_FALSE(repo.tienePendienteDeRegistro("equipos.php", "Vehiculo", "1"));
}

TEST_F(Cola, MetadatosLeenDuenoYHoraDelUltimoIntento) {
    repo.agregar(operacion("a", TipoOperacion::crear, "a", "1"));
    repo.agregar(operacion("b", TipoOperacion::crear, "b", "2"));
    repo.agregar(operacion("c", TipoOperacion::crear, "c", "3"));
    db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET usuario_id = 'u1', ultimo_intento = '2025-03-01T13:00:05.000Z' WHERE id = 'a'"));
    db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET ultimo_intento = 'ayer' WHERE id = 'b'"));
    const auto meta = repo.metadatos();
    // Every row gets an entry, even one with neither an owner nor an attempt time.
    ASSERT_EQ(meta.size(), 3);
    EXPECT_EQ(meta["a"].usuarioId, "u1");
    // Attempt times are stored as ISO 8601 UTC text and read back as that UTC instant.
    EXPECT_EQ(meta["a"].ultimoIntento, FechaHora::utc(2025, 3, 1, 13, 0, 5));
    EXPECT_EQ(meta["b"].ultimoIntento, std::nullopt);  // unreadable counts as absent
    EXPECT_EQ(meta["c"].usuarioId, std::nullopt);
    EXPECT_EQ(meta["c"].ultimoIntento, std::nullopt);
}

TEST_F(Cola, ElDuenoLoSellanLosDisparadoresConElUsuarioActivo) {
    // runSync drives the returned task to completion before the checks run.
    runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
    EXPECT_EQ(contexto.usuarioActivo(), "u1");
    ColaOffline::encolar(db, "equipos.php", "Equipo", TipoOperacion::crear, Json{{"v", "a"}}, "1");
    repo.agregar(operacion("op-1", TipoOperacion::actualizar, "a", "2"));
    // encolar's row gets owner u1 just like a row written by agregar.
    EXPECT_EQ(columna("usuario_id", "Equipo_1_CREAR"), "u1");

    runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u2")));
    // An error count leaves the owner; a rewrite of the payload takes the current user.
    const SyncPendiente leida = repo.obtenerPendientes().front();
    repo.registrarError(leida.id, QStringLiteral("Exception: x"), leida);
    EXPECT_EQ(columna("usuario_id", leida.id), "u1");
    repo.agregar(operacion("op-1", TipoOperacion::actualizar, "b", "2"));
    EXPECT_EQ(columna("usuario_id", "op-1"), "u2");

    // "" is no user: the context row holds NULL and new or rewritten rows have no owner.
    runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QString()));
    EXPECT_EQ(contexto.usuarioActivo(), std::nullopt);
    // The context row is read directly to check that the stored value is NULL and not an empty
    // string.
    const auto fila = db.consultar(QStringLiteral("SELECT valor FROM korvan_contexto WHERE clave = 'usuario_activo'"));
    ASSERT_EQ(fila.size(), 1u);
    EXPECT_TRUE(esNulo(fila.front().valores().front()));
    repo.agregar(operacion("op-1", TipoOperacion::actualizar, "c", "2"));
    // Both a rewrite of op-1 and a new row for record 3 are written while no user is active.
    ColaOffline::encolar(db, "equipos.php", "Equipo", TipoOperacion::crear, Json{{"v", "a"}}, "3");
    EXPECT_EQ(columna("usuario_id", "op-1"), std::nullopt);
    EXPECT_EQ(columna("usuario_id", "Equipo_3_CREAR"), std::nullopt);
}

TEST_F(Cola, CambioDeUsuarioEsperaLaPasadaYReanudaAunqueFalleLaEscritura) {
    std::vector<std::string> pasos;
    SuspensionSincronizacion& suspension = contexto.suspension();
    // The suspension hook becomes a coroutine that logs "suspender" and waits through
    // suspenderYEsperar for any running pass to end. It returns a Suspension whose closing logs
    // "reanudar" and closes the inner one.
    contexto.suspenderSincronizacion = [&]() -> QCoro::Task<Suspension> {
        pasos.push_back("suspender");
        auto espera = suspension.suspenderYEsperar();
        Suspension propia = co_await std::move(espera);
        // The inner Suspension is moved into a shared_ptr captured by the closing callback, so it
        // lives as long as the callback and is closed from it.
        co_return Suspension([&pasos, propia = std::make_shared<Suspension>(std::move(propia))] {
            pasos.push_back("reanudar");
            propia->cerrar();
        });
    };

    // A running pass holds the change back: nothing is written until it ends.
    std::optional<Pasada> pasada(suspension.iniciarPasada());
    auto cambio = SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1"));
    // Runs the queued events so the change gets as far as it can while the pass is open.
    pruebas::procesarEventos();
    EXPECT_TRUE(db.consultar(QStringLiteral("SELECT valor FROM korvan_contexto")).empty());
    EXPECT_TRUE(suspension.estaSuspendida());
    // Ending the pass lets the pending change finish.
    pasada.reset();
    runSync(std::move(cambio));
    EXPECT_EQ(contexto.usuarioActivo(), "u1");
    EXPECT_FALSE(suspension.estaSuspendida());

    // A failed write still resumes sending; the active user stays none and the error reaches the caller.
    db.ejecutar(QStringLiteral("DROP TABLE korvan_contexto"));
    pasos.clear();
    EXPECT_THROW(runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u2"))), ErrorBaseDatos);
    // Sending is resumed exactly once even though the write threw.
    EXPECT_EQ(pasos, (std::vector<std::string>{"suspender", "reanudar"}));
    EXPECT_EQ(contexto.usuarioActivo(), std::nullopt);
    EXPECT_FALSE(suspension.estaSuspendida());
    // The table is recreated with the key and value columns the context reads, so the database has
    // it again after the test.
    db.ejecutar(QStringLiteral("CREATE TABLE korvan_contexto (clave TEXT NOT NULL PRIMARY KEY, valor TEXT)"));
}

TEST_F(Cola, CambiosDeUsuarioSolapadosNoReanudanElEnvioAntesDeTiempo) {
    std::vector<bool> suspendidaTrasReanudar;
    SuspensionSincronizacion& suspension = contexto.suspension();
    // Each change's closing callback records whether sending is still suspended right after that
    // change's own suspension has closed.
    contexto.suspenderSincronizacion = [&]() -> QCoro::Task<Suspension> {
        auto espera = suspension.suspenderYEsperar();
        Suspension propia = co_await std::move(espera);
        co_return Suspension([&, propia = std::make_shared<Suspension>(std::move(propia))] {
            propia->cerrar();
            suspendidaTrasReanudar.push_back(suspension.estaSuspendida());
        });
    };

    std::optional<Pasada> pasada(suspension.iniciarPasada());
    auto primero = SyncPendientesRepository::establecerUsuarioActivo(&db, QString());
    auto segundo = SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u2"));
    // Both changes are started while one pass runs, so they hold two suspensions at once.
    EXPECT_EQ(suspension.suspensiones(), 2);
    pasada.reset();
    // The changes finish in the order they were started, so the last user written is u2.
    runSync(std::move(primero));
    runSync(std::move(segundo));

    // The first switch to finish leaves sending suspended for the second one.
    EXPECT_EQ(suspendidaTrasReanudar, (std::vector<bool>{true, false}));
    EXPECT_EQ(contexto.usuarioActivo(), "u2");
    EXPECT_EQ(suspension.suspensiones(), 0);
}

TEST_F(Cola, RecuperaDuenosIdentificablesDeFilasHuerfanas) {
    // Two known users exist. The rows below are queued without an owner, except con-dueno, which
    // is given u9 by SQL.
    for (const char* u : {"u1", "u2"}) {
        db.insertar(db.usuarios(), UsuariosCompanion::insert({.id = u, .nombre = u, .usuario = u, .rol = "tecnico",
                                                               .empresa = "K", .cargo = "T",
                                                               .fechaActualizacion = FechaHora::local(2025, 1, 1)}));
    }
    // Each row uses its id as its record id too, so no two rows merge.
    const auto encolar = [&](const QString& id, const Json& payload) {
        repo.agregar({.endpoint = "equipos.php", .entidad = "Equipo", .operacion = TipoOperacion::crear, .id = id, .payload = payload, .registroId = id});
    };
    encolar("uno", Json{{"usuario_id", "u1"}});
    // tecnico_id names no known user and is passed over, while datos.creado_por, once trimmed of
    // spaces, matches u2.
    encolar("datos", Json{{"tecnico_id", "ajeno"}, {"datos", {{"creado_por", " u2 "}}}});
    // This payload names two known users, u1 and u2, so no single owner can be suggested.
    encolar("dos", Json{{"usuario_id", "u1"}, {"tecnico_id", "u2"}});
    encolar("ninguno", Json{{"v", 1}});
    // A payload that is not JSON leaves nothing to read an owner from.
    db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET payload = 'no es json' WHERE id = 'ninguno'"));
    encolar("con-dueno", Json{{"usuario_id", "u1"}});
    // A row that already has an owner, even one that is not among the users, is neither listed nor
    // changed.
    db.ejecutar(QStringLiteral("UPDATE sync_pendientes SET usuario_id = 'u9' WHERE id = 'con-dueno'"));

    std::map<QString, std::optional<QString>> diagnostico;
    // Maps each unowned row to its suggested owner, with nullopt where none can be picked.
    for (const auto& p : repo.diagnosticarSinPropietario()) diagnostico[p.item.id] = p.propietarioSugerido;
    EXPECT_EQ(diagnostico, (std::map<QString, std::optional<QString>>{
                               {"uno", "u1"}, {"datos", "u2"}, {"dos", std::nullopt}, {"ninguno", std::nullopt}}));

    QStringList lineas;
    // Diagnostic lines are captured in lineas. vaciar flushes them before restablecer restores the
    // normal output.
    diagnostico::establecerSalida([&](const QString& l) { lineas << l; });
    // Only the two rows with a suggestion get an owner, so two rows stay unowned afterwards.
    EXPECT_EQ(repo.recuperarPropietariosIdentificables(), 2);
    diagnostico::vaciar();
    diagnostico::restablecer();
    EXPECT_TRUE(lineas.contains("COLA: 2 operaciones sin propietario recuperadas con su autor original.")) << lineas.join('\n').toStdString();
    EXPECT_EQ(columna("usuario_id", "uno"), "u1");
    EXPECT_EQ(columna("usuario_id", "datos"), "u2");
    EXPECT_EQ(columna("usuario_id", "dos"), std::nullopt);
    EXPECT_EQ(columna("usuario_id", "con-dueno"), "u9");
    EXPECT_EQ(repo.diagnosticarSinPropietario().size(), 2u);
}
