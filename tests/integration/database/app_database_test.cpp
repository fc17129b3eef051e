// The database file: opening, creation, queue support, typed and plain statements,
// transactions with savepoints and watched queries, on real files in a temporary folder.

#include "carpeta_temporal.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "database/tablas/contactos.h"
#include "database/tablas/empresas.h"
#include "database/tablas/sync_pendientes.h"
#include "database/tablas/ubicaciones.h"
#include "database/tablas/usuarios_documentos.h"
#include "database/tablas/vehiculos.h"
#include "repositories/escritura_por_lotes.h"
#include "utils/diagnostico.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace korvan;
using korvan::pruebas::CarpetaTemporal;

namespace {

// Runs the query and returns the first column of its first row as text. It returns "<sin filas>"
// when the query yields no rows, and "<null>" when leerTexto gives no value, as for a NULL column.
// The tests below compare against both markers.
QString texto(AppDatabase& db, const QString& sql, const std::vector<ValorSql>& valores = {}) {
    const auto filas = db.consultar(sql, valores);
    return filas.empty() ? QStringLiteral("<sin filas>") : leerTexto(filas.front().valores().front()).value_or(QStringLiteral("<null>"));
}

std::int64_t entero(AppDatabase& db, const QString& sql, const std::vector<ValorSql>& valores = {}) {
    return leerEntero(db.consultar(sql, valores).front().valores().front()).value_or(-1);
}

// Every schema object with its stored definition, in a stable order.
QStringList esquema(AppDatabase& db) {
    // Ordering by type and then name makes two snapshots of the same file compare equal with ==.
    // value_or turns a NULL sql column, as SQLite stores for automatic indexes, into an empty
    // text.
    QStringList r;
    for (const auto& f : db.consultar(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"))) {
        r << f.texto(u"type").value_or(QString()) + QLatin1Char(' ') + f.texto(u"name").value_or(QString()) +
                 QLatin1Char(' ') + f.texto(u"sql").value_or(QString());
    }
    return r;
}

// Every queue row built here has the same entity, operation and endpoint, a registroId of "r-"
// plus the id, and a payload of "{}" unless one is given. creadoEn carries 750 ms, which the
// trigger test shows read back as whole seconds.
SyncPendientesCompanion cola(const QString& id, const QString& payload = QStringLiteral("{}")) {
    return SyncPendientesCompanion::insert({.id = id, .entidad = "Empresa", .registroId = "r-" + id, .operacion = "CREAR",
                                            .endpoint = "empresas.php", .payload = payload,
                                            .creadoEn = FechaHora::local(2025, 3, 1, 8, 0, 0, 750)});
}

// Because the owner is read through texto, a NULL usuario_id compares as "<null>" and a missing
// row as "<sin filas>".
QString dueno(AppDatabase& db, const QString& id) {
    return texto(db, QStringLiteral("SELECT usuario_id FROM sync_pendientes WHERE id = ?"), {id});
}

// Upserts the usuario_activo key, which needs clave to be unique for ON CONFLICT(clave) to apply.
// std::nullopt binds a default ValorSql, which the trigger test reads back as a NULL owner.
void usuarioActivo(AppDatabase& db, std::optional<QString> usuario) {
    db.ejecutar(QStringLiteral("INSERT INTO korvan_contexto (clave, valor) VALUES ('usuario_activo', ?) "
                               "ON CONFLICT(clave) DO UPDATE SET valor = excluded.valor"),
                {usuario ? ValorSql{*usuario} : ValorSql{}});
}

// Every company gets the same nit, "900", which EscriturasTipadas uses to show that a repeated nit
// is accepted.
EmpresasCompanion empresa(const QString& id) {
    return EmpresasCompanion::insert({.id = id, .nombre = "Empresa " + id, .nit = "900", .fechaCreacion = FechaHora::local(2025, 1, 2)});
}

}  // namespace

TEST(AppDatabase, ArchivoNuevoTieneTodoElEsquemaConPermisos0600) {
    CarpetaTemporal carpeta;
    QStringList antes;
    {
        // The block ends db's lifetime before the file mode is checked and the file is reopened as
        // otra.
        AppDatabase db(carpeta.ruta());
        EXPECT_FALSE(QFile::exists(db.ruta()));  // nothing is read or created before the first statement
        // This first statement is what opens and creates the file. ruta() is the folder joined
        // with korvan_database.sqlite, as the next check shows.
        EXPECT_EQ(entero(db, QStringLiteral("SELECT 1")), 1);
        EXPECT_EQ(db.ruta(), carpeta.archivo(QStringLiteral("korvan_database.sqlite")));

        EXPECT_EQ(entero(db, QStringLiteral("PRAGMA user_version")), 70);
        QStringList tablas;
        // Collects only the names of objects of type 'table', so indexes and triggers do not count
        // towards the total checked below.
        for (const auto& f : db.consultar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
            tablas << *f.texto(u"name");
        }
        // The streamed table name labels any failure, so a missing typed table is reported by
        // name.
        for (const TablaBase* t : db.allSchemaEntities()) EXPECT_TRUE(tablas.contains(t->nombreTabla())) << t->nombreTabla().toStdString();
        EXPECT_TRUE(tablas.contains(QStringLiteral("korvan_contexto")));
        EXPECT_TRUE(tablas.contains(QStringLiteral("modulo_documentos")));
        // The exact count catches an extra table as well as a missing one. It covers the typed
        // entities plus korvan_contexto and modulo_documentos.
        EXPECT_EQ(tablas.size(), 34);
        // Both owner-stamping triggers must exist. The trigger test below exercises what they do.
        EXPECT_EQ(entero(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                                            "('trg_sync_pendientes_dueno', 'trg_sync_pendientes_dueno_upd')")),
                  2);
        for (const auto& [tabla, columna] : std::vector<std::pair<QString, QString>>{{"sync_pendientes", "usuario_id"},
                                                                                      {"sync_pendientes", "ultimo_intento"},
                                                                                      {"ubicaciones", "tipo"}}) {
            EXPECT_EQ(entero(db, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?"), {tabla, columna}), 1)
                << columna.toStdString();
        }
        // The typed definition is what the file holds.
        EXPECT_EQ(texto(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'contactos'")),
                  db.contactos().sentenciaCreacion().replace(QStringLiteral(" IF NOT EXISTS"), QString()).chopped(1));
        // Snapshot of every object and definition, kept so reopening can be shown to rewrite
        // nothing.
        antes = esquema(db);
    }
#ifdef Q_OS_UNIX
    struct stat info {};
    // stat must succeed on the database file itself, not the folder. Masking with 0777 keeps only
    // the permission bits, so 0600 means read and write for the owner and nothing for anyone else.
    ASSERT_EQ(::stat(QFile::encodeName(carpeta.archivo(QStringLiteral("korvan_database.sqlite"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    // Reopening changes nothing.
    AppDatabase otra(carpeta.ruta());
    // Equal snapshots show that opening an existing file at version 70 leaves every stored
    // definition as it was.
    EXPECT_EQ(esquema(otra), antes);
    EXPECT_EQ(entero(otra, QStringLiteral("PRAGMA user_version")), 70);
}

TEST(AppDatabase, UnaCarpetaDeDocumentosQueFaltaSeCrea) {
    CarpetaTemporal carpeta;
    // The path is two levels below the temporary folder, and neither level exists before the
    // database is opened.
    const QString documentos = carpeta.archivo(QStringLiteral("usuario/Documents"));
    AppDatabase db(documentos);
    EXPECT_EQ(entero(db, QStringLiteral("PRAGMA user_version")), 70);
    EXPECT_TRUE(QFile::exists(documentos + QStringLiteral("/korvan_database.sqlite")));
}

// DROP COLUMN leaves user_version at 70. The column therefore comes back through a check that runs
// on opening the file, not through a version step.
TEST(AppDatabase, ArchivoEnVersion70SinUltimoIntentoLoRecibeAlAbrir) {
    CarpetaTemporal carpeta;
    {
        AppDatabase db(carpeta.ruta());
        db.ejecutar(QStringLiteral("ALTER TABLE sync_pendientes DROP COLUMN ultimo_intento"));
    }
    AppDatabase db(carpeta.ruta());
    EXPECT_EQ(entero(db, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('sync_pendientes') WHERE name = 'ultimo_intento'")), 1);
}

TEST(AppDatabase, VersionMasNuevaSeAbreSinBajarlaYConAviso) {
    CarpetaTemporal carpeta;
    {
        AppDatabase db(carpeta.ruta());
        // A version above the 70 that a new file gets.
        db.ejecutar(QStringLiteral("PRAGMA user_version = 75"));
    }
    QStringList lineas;
    diagnostico::establecerLimite(1 << 20, 1000);
    // Diagnostic lines are collected in lineas instead of going to the usual output.
    diagnostico::establecerSalida([&](const QString& l) { lineas << l; });
    AppDatabase db(carpeta.ruta());
    EXPECT_EQ(entero(db, QStringLiteral("PRAGMA user_version")), 75);
    // vaciar and restablecer run before any assertion. That way an ASSERT that returns early
    // cannot leave the diagnostic output pointing at the local lineas.
    diagnostico::vaciar();
    diagnostico::restablecer();
    // Exactly one warning line is expected for the newer version, carrying the stored version
    // number.
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(lineas.front().startsWith(QStringLiteral("BASE LOCAL: "))) << lineas.front().toStdString();
    EXPECT_TRUE(lineas.front().contains(QStringLiteral("VERSION: 75")));
    // The before-open step still ran.
    EXPECT_EQ(entero(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")), 2);
}

TEST(AppDatabase, AperturaFallidaEsDefinitivaYNoTocaLaVersion) {
    CarpetaTemporal carpeta;
    {
        // An upgrade that has to stop: only the temporary copy of the written-off parts is left.
        AppDatabase db(carpeta.ruta());
        // Renaming the table to the _v58 name and setting the version back to 40 makes the next
        // opening run the upgrade path that has to stop at step 58.
        db.ejecutar(QStringLiteral("ALTER TABLE repuestos_dados_de_baja RENAME TO repuestos_dados_de_baja_v58"));
        db.ejecutar(QStringLiteral("PRAGMA user_version = 40"));
    }
    // Constructing the object does not throw. The failure appears only at the first statement, as
    // the try block shows.
    AppDatabase db(carpeta.ruta());
    QString primero;
    try {
        db.consultar(QStringLiteral("SELECT 1"));
        FAIL() << "la apertura debió fallar";
    } catch (const ErrorEstado& e) {
        primero = e.texto();
    }
    EXPECT_TRUE(primero.contains(QStringLiteral("Migración 58 detenida"))) << primero.toStdString();
    {
        // A separate ConexionSqlite, in its own block, reads the version straight from the file.
        // It is still 40, so the stopped upgrade advanced nothing.
        ConexionSqlite directa(carpeta.archivo(QStringLiteral("korvan_database.sqlite")));
        EXPECT_EQ(directa.preparar(QStringLiteral("PRAGMA user_version")).todas().front().entero(u"user_version"), 40);
    }

    // The file is mended meanwhile, so an opening tried again would now succeed: the second
    // statement still fails with the first error, because the opening is not tried again.
    sqlite3* directa = nullptr;
    // SQLITE_OPEN_READWRITE without SQLITE_OPEN_CREATE only opens a file that already exists.
    // Setting the version to 70 makes a fresh opening succeed.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db.ruta()).constData(), &directa, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(directa, "PRAGMA user_version = 70", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(directa);
    try {
        // A different statement on the same object fails with exactly the first error text, so the
        // failed opening is remembered per object.
        db.ejecutar(QStringLiteral("SELECT 1"));
        FAIL() << "la segunda sentencia debió fallar";
    } catch (const ErrorEstado& e) {
        EXPECT_EQ(e.texto(), primero);
    }
    // A new AppDatabase tries the opening again and succeeds on the mended file.
    AppDatabase reparada(carpeta.ruta());
    EXPECT_EQ(entero(reparada, QStringLiteral("SELECT 1")), 1);

    // A folder that cannot be made (a plain file stands in its way) makes the opening fail too.
    QFile estorbo(carpeta.archivo(QStringLiteral("no")));
    // Creating the plain file "no" means "no/existe" can never be made as a folder.
    ASSERT_TRUE(estorbo.open(QIODevice::WriteOnly));
    estorbo.close();
    AppDatabase sinCarpeta(carpeta.archivo(QStringLiteral("no/existe")));
    // The opening fails with Fallo, and the next check shows nothing was created at the target
    // path.
    EXPECT_THROW(sinCarpeta.consultar(QStringLiteral("SELECT 1")), Fallo);
    EXPECT_FALSE(QFile::exists(carpeta.archivo(QStringLiteral("no/existe"))));
}

TEST(AppDatabase, LosDisparadoresEstampanAlUsuarioActivoDeLaCola) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    const auto& q = db.syncPendientes();

    // With no usuario_activo row in korvan_contexto, the insert trigger stamps NULL as the owner.
    db.insertar(q, cola(QStringLiteral("sin-usuario")));
    EXPECT_EQ(dueno(db, QStringLiteral("sin-usuario")), QStringLiteral("<null>"));

    usuarioActivo(db, QStringLiteral("u1"));
    db.insertar(q, cola(QStringLiteral("a")));
    EXPECT_EQ(dueno(db, QStringLiteral("a")), QStringLiteral("u1"));
    // seleccionarUno with a key filter yields at most one row, returned as an optional.
    const auto fila = db.seleccionarUno(q, {.donde = q.id().igual(QStringLiteral("a"))});
    ASSERT_TRUE(fila.has_value());
    // intentos starts at 0 and ultimoError is absent when cola does not set them.
    EXPECT_EQ(fila->intentos, 0);
    EXPECT_FALSE(fila->ultimoError.has_value());
    EXPECT_EQ(fila->creadoEn, FechaHora::local(2025, 3, 1, 8));  // whole seconds

    // Plain SQL that names usuario_id itself keeps 'u2' even though 'u1' is active, so the insert
    // stamp does not overwrite an owner that is given.
    db.ejecutar(QStringLiteral("INSERT INTO sync_pendientes (id, entidad, registro_id, operacion, endpoint, payload, creado_en, usuario_id) "
                               "VALUES ('b', 'E', 'r', 'CREAR', 'e.php', '{}', 0, 'u2')"));
    EXPECT_EQ(dueno(db, QStringLiteral("b")), QStringLiteral("u2"));

    // Assigning the payload re-stamps the owner, even with the same value; other columns do not.
    db.actualizar(q, SyncPendientesCompanion{.payload = "{}"}, q.id().igual(QStringLiteral("b")));
    // The payload update replaces u2 with the active u1.
    EXPECT_EQ(dueno(db, QStringLiteral("b")), QStringLiteral("u1"));

    usuarioActivo(db, std::nullopt);
    // Changing intentos and ultimoError leaves the owner u1, even though the active user is now
    // NULL.
    db.actualizar(q, SyncPendientesCompanion{.intentos = std::int64_t{3}, .ultimoError = "x"}, q.id().igual(QStringLiteral("a")));
    EXPECT_EQ(dueno(db, QStringLiteral("a")), QStringLiteral("u1"));
    // A payload write with no active user stamps NULL as the owner.
    db.actualizar(q, SyncPendientesCompanion{.payload = "{\"n\":1}"}, q.id().igual(QStringLiteral("a")));
    EXPECT_EQ(dueno(db, QStringLiteral("a")), QStringLiteral("<null>"));

    // An insert that turns into an update on the key counts as a payload write.
    usuarioActivo(db, QStringLiteral("u3"));
    // Row 'b' already exists, so InsertarOActualizar turns into an update of the payload and the
    // owner becomes u3.
    db.insertar(q, cola(QStringLiteral("b"), QStringLiteral("{\"n\":2}")), ModoInsercion::InsertarOActualizar);
    EXPECT_EQ(dueno(db, QStringLiteral("b")), QStringLiteral("u3"));
    // ultimo_intento stays NULL after the upsert.
    EXPECT_EQ(texto(db, QStringLiteral("SELECT ultimo_intento FROM sync_pendientes WHERE id = 'b'")), QStringLiteral("<null>"));
}

TEST(AppDatabase, EscriturasTipadas) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    const auto& e = db.empresas();

    // insertar returns the number of rows written.
    EXPECT_EQ(db.insertar(e, empresa(QStringLiteral("e1"))), 1);
    EXPECT_EQ(db.insertar(e, empresa(QStringLiteral("e2"))), 1);  // same nit accepted
    // activa defaults to true and codigoCliente to absent when the insert companion leaves them
    // out.
    const auto e1 = db.seleccionarUno(e, {.donde = e.id().igual(QStringLiteral("e1"))});
    ASSERT_TRUE(e1);
    EXPECT_TRUE(e1->activa);
    EXPECT_FALSE(e1->codigoCliente.has_value());

    // Plain insert of an existing key fails; insert-or-ignore writes nothing; upsert overwrites the present values.
    EXPECT_THROW(db.insertar(e, empresa(QStringLiteral("e1"))), ErrorBaseDatos);
    // InsertarOIgnorar on an existing key returns 0 and keeps the stored row.
    EXPECT_EQ(db.insertar(e, empresa(QStringLiteral("e1")), ModoInsercion::InsertarOIgnorar), 0);
    // The upsert returns 1 and overwrites nombre and nit with the values given.
    EXPECT_EQ(db.insertar(e, EmpresasCompanion{.id = "e1", .nombre = "Nueva", .nit = "901", .fechaCreacion = FechaHora::local(2025, 1, 2)},
                          ModoInsercion::InsertarOActualizar),
              1);
    // Only the two fields set in the companion are written, so nombre keeps "Nueva" from the
    // upsert.
    db.actualizar(e, EmpresasCompanion{.codigoCliente = "C-1", .activa = false}, e.id().igual(QStringLiteral("e1")));
    const auto leida = *db.seleccionarUno(e, {.donde = e.id().igual(QStringLiteral("e1"))});
    EXPECT_EQ(leida.nombre, QStringLiteral("Nueva"));
    EXPECT_EQ(leida.codigoCliente, QStringLiteral("C-1"));
    EXPECT_FALSE(leida.activa);

    // The integrity check stops the write before any SQL.
    EXPECT_THROW(db.insertar(e, EmpresasCompanion{.id = "e3", .nombre = "x", .nit = "1"}), ErrorIntegridad);
    // A companion with no field set has nothing to update and is refused with ErrorArgumento.
    EXPECT_THROW(db.actualizar(e, EmpresasCompanion{}, e.id().igual(QStringLiteral("e1"))), ErrorArgumento);
    // Still the two companies e1 and e2, so neither refused write reached the table.
    EXPECT_EQ(db.seleccionar(e).size(), 2u);

    // A CHECK refuses a boolean other than 0 or 1 written by plain SQL.
    EXPECT_THROW(db.ejecutar(QStringLiteral("UPDATE empresas SET activa = 2")), ErrorBaseDatos);

    // Ordering, limits, sets and counts.
    db.insertar(e, empresa(QStringLiteral("e3")));
    // With e1, e2 and e3 stored, descending id with a limit of 2 gives e3 and e2.
    const auto orden = db.seleccionar(e, {.orden = {e.id().desc()}, .limite = 2});
    ASSERT_EQ(orden.size(), 2u);
    EXPECT_EQ(orden[0].id, QStringLiteral("e3"));
    // Of e1 and e3, only e3 is still active, because e1 was set inactive above. The result is 1
    // row.
    EXPECT_EQ(db.seleccionar(e, {.donde = e.id().enLista({QStringLiteral("e1"), QStringLiteral("e3")}) && e.activa().igual(true)}).size(), 1u);
    // seleccionarUno without a filter finds three rows and throws ErrorEstado.
    EXPECT_THROW(db.seleccionarUno(e), ErrorEstado);
    // Every row except e1 is deleted, that is e2 and e3, and the returned count is 2.
    EXPECT_EQ(db.eliminar(e, e.id().fueraDeLista({QStringLiteral("e1")})), 2);
    EXPECT_EQ(db.seleccionar(e).size(), 1u);

    // A location written through its binding keeps its plain-SQL kind.
    const auto& u = db.ubicaciones();
    // The companion gives no tipo, so the row gets the stored default, which is read back as
    // EMPRESA.
    const auto ubicacion = UbicacionesCompanion::insert({.id = "u1", .direccion = "Cra 1", .ciudad = "Cali", .departamento = "Valle"});
    db.insertar(u, ubicacion);
    EXPECT_EQ(texto(db, QStringLiteral("SELECT tipo FROM ubicaciones WHERE id = 'u1'")), QStringLiteral("EMPRESA"));
    db.ejecutar(QStringLiteral("UPDATE ubicaciones SET tipo = 'SEDE' WHERE id = ?"), {QStringLiteral("u1")});
    // The upsert writes only the fields present in the companion, so the 'SEDE' set by plain SQL
    // survives.
    db.insertar(u, ubicacion, ModoInsercion::InsertarOActualizar);
    EXPECT_EQ(texto(db, QStringLiteral("SELECT tipo FROM ubicaciones WHERE id = 'u1'")), QStringLiteral("SEDE"));

    // Blobs and date-times round-trip (date-times to whole seconds, as local time).
    const auto& docs = db.usuariosDocumentos();
    // The 750 ms are dropped on the round trip, as the comparison with whole seconds shows.
    const FechaHora conMs = FechaHora::local(2025, 3, 1, 10, 15, 30, 750);
    // The explicit length 3 keeps the zero byte and the bytes after it in the blob.
    db.insertar(docs, UsuariosDocumentosCompanion::insert({.id = "d1", .usuarioId = "u1", .tipoDocumento = "FIRMA",
                                                            .contenido = QByteArray("\x00\x01\xff", 3), .fechaActualizacion = conMs}));
    // Only one document row exists, so seleccionarUno needs no filter here.
    const auto doc = *db.seleccionarUno(docs);
    EXPECT_EQ(doc.contenido, QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(doc.fechaActualizacion, FechaHora::local(2025, 3, 1, 10, 15, 30));
    EXPECT_FALSE(doc.nombreArchivo.has_value());

    // A row record writes its null fields as NULL and reads back equal.
    const Vehiculo moto{.id = "v1", .placa = "ABC123", .marca = "X", .tipo = "Moto", .estado = "Activo",
                        .fechaVencimientoSoat = FechaHora::local(2026, 5, 1, 14, 30)};
    db.insertar(db.vehiculos(), moto);
    const auto vehiculo = *db.seleccionarUno(db.vehiculos(), {.donde = db.vehiculos().placa().igual(QStringLiteral("ABC123"))});
    // Equality compares the whole record, including the fields that were left empty.
    EXPECT_EQ(vehiculo, moto);
    EXPECT_FALSE(vehiculo.soat.has_value());
    // The empty soat field was stored as SQL NULL, not as an empty text.
    EXPECT_EQ(texto(db, QStringLiteral("SELECT typeof(soat) FROM vehiculos")), QStringLiteral("null"));

    // Values out of declaration order (a hand-made map) bind in their own order, every time.
    struct EnOtroOrden : MapaValores {
        // Returns the map itself, which is enough for insertar to take this type as the values of
        // a row.
        MapaValores mapaColumnas() const { return *this; }
        QString texto() const { return QStringLiteral("EnOtroOrden"); }
    };
    const auto valor = [](const char* v) { return ValorSql{QString::fromUtf8(v)}; };
    // Date-times are stored as seconds since the epoch, so the raw value is bound as an integer.
    const ValorSql creada = FechaHora::local(2025, 1, 2).segundosDesdeEpoca();
    EnOtroOrden primera, segunda;
    primera.assign({{"nit", valor("1")}, {"id", valor("x1")}, {"fecha_creacion", creada}, {"nombre", valor("N1")}});
    // Same columns in another order. If the second insert bound its values in the first one's
    // order, x2 would not read back as N2/2.
    segunda.assign({{"nombre", valor("N2")}, {"fecha_creacion", creada}, {"id", valor("x2")}, {"nit", valor("2")}});
    db.insertar(e, primera);
    db.insertar(e, segunda);
    EXPECT_EQ(texto(db, QStringLiteral("SELECT nombre || '/' || nit FROM empresas WHERE id = 'x1'")), QStringLiteral("N1/1"));
    EXPECT_EQ(texto(db, QStringLiteral("SELECT nombre || '/' || nit FROM empresas WHERE id = 'x2'")), QStringLiteral("N2/2"));
}

TEST(AppDatabase, LaLecturaTipadaSigueLosNombresDeCadaConsulta) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    const auto& e = db.empresas();
    db.insertar(e, EmpresasCompanion::insert({.id = "e1", .nombre = "Uno", .nit = "901", .codigoCliente = "C-1",
                                              .fechaCreacion = FechaHora::local(2025, 1, 2)}));
    db.insertar(e, EmpresasCompanion::insert({.id = "e2", .nombre = "Dos", .nit = "902", .fechaCreacion = FechaHora::local(2025, 1, 3)}));
    // Maps each row of arbitrary SQL through the table's mapearFila, so the result depends on the
    // column names each query returns.
    const auto leer = [&](const QString& sql) {
        QStringList r;
        for (const FilaSql& f : db.consultar(sql)) {
            const Empresa fila = e.mapearFila(f);
            // dia() gives the day of fechaCreacion, which is 2 for e1 and 3 for e2. A missing
            // codigoCliente prints as "-".
            r << fila.id + u'/' + fila.nombre + u'/' + fila.nit + u'/' + fila.codigoCliente.value_or(QStringLiteral("-")) + u'/' +
                     QString::number(fila.fechaCreacion.dia());
        }
        return r;
    };
    const QStringList esperadas{"e1/Uno/901/C-1/2", "e2/Dos/902/-/3"};
    // The same table in its own order and in another, one query after the other, and again
    // after a column was added (the statement is prepared anew).
    const QString propio = QStringLiteral("SELECT * FROM empresas ORDER BY id");
    // All eight columns in a different order from the table's own.
    const QString otro = QStringLiteral(
        "SELECT fecha_actualizacion, activa, nombre_comercial, codigo_cliente, nit, nombre, id, fecha_creacion FROM empresas ORDER BY id");
    // Two rounds, so the second runs the same texts again after the first.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        EXPECT_EQ(leer(propio), esperadas);
        EXPECT_EQ(leer(otro), esperadas);
    }
    db.ejecutar(QStringLiteral("ALTER TABLE empresas ADD COLUMN nota TEXT"));
    // The extra nota column in front shifts every position by one. Mapping by name still fills
    // each field correctly.
    EXPECT_EQ(leer(QStringLiteral("SELECT nota, * FROM empresas ORDER BY id")), esperadas);
    EXPECT_EQ(leer(propio), esperadas);
    EXPECT_EQ(leer(otro), esperadas);
}

TEST(AppDatabase, UnaTablaLeidaPorTramosDesdeLaSentenciaEsLaMismaQueLaLecturaTipada) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    const auto& e = db.empresas();
    db.transaccion([&] {
        // 1300 rows. codigoCliente is absent when i is a multiple of 3, activa is false when i is
        // a multiple of 5, and fechaCreacion advances one second per row.
        for (int i = 0; i < 1300; ++i) {
            const QString n = QString::number(i);
            db.insertar(e, EmpresasCompanion::insert({.id = "e" + n, .nombre = "Compañía Ñandú " + n, .nit = "90" + n,
                                                      .codigoCliente = i % 3 ? std::optional<QString>("C-" + n) : std::nullopt,
                                                      .activa = i % 5 != 0, .fechaCreacion = FechaHora::local(2025, 1, 2, 8).sumarSegundos(i)}));
        }
    });
    // Gaps in the rowids between and across slices.
    db.ejecutar(QStringLiteral("DELETE FROM empresas WHERE rowid % 7 = 0 OR rowid BETWEEN 480 AND 530"));
    // Comparing text lines gives a readable diff of the first differing row if the check fails.
    const auto comoTexto = [](const std::vector<Empresa>& filas) {
        QStringList r;
        for (const Empresa& f : filas) {
            r << f.id + u'/' + f.nombre + u'/' + f.nit + u'/' + f.codigoCliente.value_or(QStringLiteral("-")) + u'/' +
                     QString::number(f.activa) + u'/' + f.fechaCreacion.aIso8601();
        }
        return r;
    };
    const auto porTramos = [&] {
        QObject dueno;
        // Each mapped Empresa is passed through unchanged, so the result holds rows exactly as the
        // slice reader builds them. dueno is the QObject handed to leerTablaPorTramos as its first
        // argument.
        return pruebas::runSync(leerTablaPorTramos<EmpresasTable, Empresa>(&dueno, &db, [](Empresa&& f) { return std::move(f); }));
    };
    // The expected rows come from the typed select, ordered by id.
    const std::vector<Empresa> esperadas = db.seleccionar(e, {.orden = {e.id().asc()}});
    std::vector<Empresa> leidas = porTramos();
    ASSERT_EQ(leidas.size(), esperadas.size());
    // Rows are sorted by id before comparing, so the order in which the slices arrive does not
    // matter.
    std::sort(leidas.begin(), leidas.end(), [](const Empresa& a, const Empresa& b) { return a.id < b.id; });
    EXPECT_EQ(comoTexto(leidas), comoTexto(esperadas));
    // operator== also compares the fields that comoTexto does not print.
    EXPECT_TRUE(leidas == esperadas);

    // The same rows in a table whose stored column order is not the declared one (as a column
    // added to an older file lies at the end): each column is still read into its own field.
    db.transaccion([&] {
        // The same columns, but with id last and fecha_creacion moved.
        db.ejecutar(QStringLiteral(
            "CREATE TABLE empresas_nueva (fecha_actualizacion INTEGER, activa INTEGER NOT NULL DEFAULT 1, nombre_comercial TEXT, "
            "codigo_cliente TEXT, nit TEXT NOT NULL, nombre TEXT NOT NULL, fecha_creacion INTEGER NOT NULL, id TEXT PRIMARY KEY)"));
        // Copies by column name, so each value lands in its own column whatever the position.
        db.ejecutar(QStringLiteral("INSERT INTO empresas_nueva (fecha_actualizacion, activa, nombre_comercial, codigo_cliente, nit, "
                                   "nombre, fecha_creacion, id) SELECT fecha_actualizacion, activa, nombre_comercial, "
                                   "codigo_cliente, nit, nombre, fecha_creacion, id FROM empresas"));
        // The drop and the rename happen inside one transaction, together with the create and the
        // copy.
        db.ejecutar(QStringLiteral("DROP TABLE empresas"));
        db.ejecutar(QStringLiteral("ALTER TABLE empresas_nueva RENAME TO empresas"));
    });
    leidas = porTramos();
    std::sort(leidas.begin(), leidas.end(), [](const Empresa& a, const Empresa& b) { return a.id < b.id; });
    // Compared with the rows read before the rebuild, which shows the new stored order changes
    // nothing.
    EXPECT_EQ(comoTexto(leidas), comoTexto(esperadas));
}

TEST(AppDatabase, SoloElHiloQueLaAbrioLaUsa) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    EXPECT_EQ(entero(db, QStringLiteral("SELECT 1")), 1);
    // The connection takes no lock of its own: another thread is refused before it reaches it.
    bool rechazada = false;
    // rechazada is written only here and read after join, so the two threads never touch it at the
    // same time.
    std::thread otro([&] {
        try {
            db.consultar(QStringLiteral("SELECT 1"));
        } catch (const ErrorEstado& e) {
            // Only an ErrorEstado with exactly this message counts as refused. Any other outcome
            // leaves rechazada false.
            rechazada = e.mensaje() == QStringLiteral("La base local solo se puede usar desde el hilo que la abrió.");
        }
    });
    otro.join();
    EXPECT_TRUE(rechazada);
    // After the refusal the opening thread still uses the connection normally.
    EXPECT_EQ(entero(db, QStringLiteral("SELECT 2")), 2);
}

TEST(AppDatabase, SqlPlanoConValoresVinculados) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    const QString malicioso = QStringLiteral("x'); DROP TABLE empresas; --");
    // Both values are bound, so the quote and the semicolons are stored as plain text.
    db.ejecutar(QStringLiteral("INSERT INTO korvan_contexto (clave, valor) VALUES (?, ?)"), {QStringLiteral("k"), malicioso});
    EXPECT_EQ(texto(db, QStringLiteral("SELECT valor FROM korvan_contexto WHERE clave = ?"), {QStringLiteral("k")}), malicioso);
    // A text with two statements is refused with ErrorArgumento.
    EXPECT_THROW(db.ejecutar(QStringLiteral("SELECT 1; DROP TABLE empresas")), ErrorArgumento);
    // A placeholder without a value is also refused with ErrorArgumento.
    EXPECT_THROW(db.ejecutar(QStringLiteral("SELECT ?"), {}), ErrorArgumento);
    // empresas still exists, so neither text above ran its DROP.
    EXPECT_EQ(entero(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'empresas'")), 1);

    db.insertar(db.empresas(), empresa(QStringLiteral("e1")));
    // ejecutarCambio returns the number of rows changed, here 1. The third argument lists the
    // tables the statement touches.
    EXPECT_EQ(db.ejecutarCambio(QStringLiteral("UPDATE empresas SET nombre = ? WHERE id = ?"), {QStringLiteral("B"), QStringLiteral("e1")},
                                {&db.empresas()}),
              1);
    EXPECT_EQ(db.consultar(QStringLiteral("SELECT nombre, activa FROM empresas")).front().texto(u"nombre"), QStringLiteral("B"));
}

TEST(AppDatabase, TransaccionesAnidadasSonPuntosDeGuardado) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    const auto& e = db.empresas();
    const auto ids = [&] {
        QStringList r;
        // Lists the stored ids in ascending order.
        for (const auto& f : db.seleccionar(e, {.orden = {e.id().asc()}})) r << f.id;
        return r;
    };

    // An inner failure caught by the outer block undoes only the inner block.
    const int resultado = db.transaccion([&] {
        db.insertar(e, empresa(QStringLiteral("a")));
        try {
            // The inner block runs as a savepoint. The clash on "a" throws ErrorBaseDatos, and
            // undoing the savepoint also removes "b".
            db.transaccion([&] {
                db.insertar(e, empresa(QStringLiteral("b")));
                db.insertar(e, empresa(QStringLiteral("a")));  // key clash
            });
        } catch (const ErrorBaseDatos&) {
        }
        // Catching the inner error leaves the outer transaction open.
        EXPECT_TRUE(db.enTransaccion());
        db.insertar(e, empresa(QStringLiteral("c")));
        return 7;
    });
    // The value returned by the block comes back from transaccion.
    EXPECT_EQ(resultado, 7);
    // "b" is gone with its savepoint, while "a" and "c" are committed.
    EXPECT_EQ(ids(), (QStringList{"a", "c"}));
    EXPECT_FALSE(db.enTransaccion());

    // An uncaught one rolls everything back and reaches the caller unchanged.
    EXPECT_THROW(db.transaccion([&] {
        db.insertar(e, empresa(QStringLiteral("d")));
        db.transaccion([&] {
            db.insertar(e, empresa(QStringLiteral("f")));
            // Thrown inside the inner block and caught by nobody, so the outer block fails too and
            // "d" and "f" are both undone.
            throw ErrorEstado(QStringLiteral("fallo interno"));
        });
    }),
                 ErrorEstado);
    // Unchanged from before the failed block.
    EXPECT_EQ(ids(), (QStringList{"a", "c"}));

    // The database stays usable for a new transaction.
    db.transaccion([&] { db.insertar(e, empresa(QStringLiteral("g"))); });
    EXPECT_EQ(ids(), (QStringList{"a", "c", "g"}));
}

TEST(AppDatabase, CuandoSqliteDeshaceTodaLaTransaccionNadaDeEllaQueda) {
    // INSERT OR ROLLBACK on a key clash makes SQLite roll the whole transaction back, as a full
    // disk or an I/O error may: the writes the caller makes after catching the error must not
    // be committed one by one (a business row without its queue row).
    const QString choque = QStringLiteral(
        "INSERT OR ROLLBACK INTO empresas (id, nombre, nit, fecha_creacion) VALUES ('a', 'x', '1', 0)");
    // A named way of running the clashing statement in the middle of a transaction. Each case
    // swallows the error it raises.
    struct Caso {
        const char* nombre;
        std::function<void(AppDatabase&)> bloque;
    };
    const std::vector<Caso> casos = {
        {"el bloque de fuera captura el error del anidado",
         [&](AppDatabase& db) {
             try {
                 db.transaccion([&] { db.ejecutar(choque); });
             } catch (const ErrorBaseDatos&) {
             }
         }},
        {"el mismo bloque captura el error", [&](AppDatabase& db) {
             try {
                 db.ejecutar(choque);
             } catch (const ErrorBaseDatos&) {
             }
         }},
    };
    // Each case gets a fresh folder and database, so rows never carry over from one case to the
    // next.
    for (const auto& caso : casos) {
        CarpetaTemporal carpeta;
        AppDatabase db(carpeta.ruta());
        int avisos = 0;
        // Counts change notices. No notice may be sent, because nothing is committed.
        QObject::connect(&db, &AppDatabase::tablasCambiadas, [&] { ++avisos; });
        try {
            db.transaccion([&] {
                db.insertar(db.empresas(), empresa(QStringLiteral("a")));
                // The clash on "a" rolls back the whole transaction, including the "a" inserted
                // just above. The block then swallows the error.
                caso.bloque(db);
                db.insertar(db.empresas(), empresa(QStringLiteral("b")));
                db.insertar(db.syncPendientes(), cola(QStringLiteral("b")));
            });
            // ADD_FAILURE rather than FAIL, so the loop still goes on to the next case.
            ADD_FAILURE() << caso.nombre << ": la transacción debió fallar";
        } catch (const ErrorBaseDatos& e) {
            // The error that transaccion raises names the full rollback, even though the block
            // caught the first one.
            EXPECT_TRUE(e.mensaje().contains(QStringLiteral("deshizo toda la transacción"))) << caso.nombre;
        }
        // Neither "a", "b" nor the queue row for "b" is left.
        EXPECT_EQ(entero(db, QStringLiteral("SELECT COUNT(*) FROM empresas")), 0) << caso.nombre;
        EXPECT_EQ(entero(db, QStringLiteral("SELECT COUNT(*) FROM sync_pendientes")), 0) << caso.nombre;
        // The transaction state is cleared, so the next transaccion starts a new one.
        EXPECT_FALSE(db.enTransaccion());
        EXPECT_EQ(avisos, 0) << caso.nombre;

        // The next transaction works as usual.
        db.transaccion([&] { db.insertar(db.empresas(), empresa(QStringLiteral("c"))); });
        EXPECT_EQ(entero(db, QStringLiteral("SELECT COUNT(*) FROM empresas")), 1) << caso.nombre;
    }
}

TEST(AppDatabase, UnPuntoDeGuardadoDeshechoNoAnunciaSusTablas) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    std::vector<QSet<QString>> avisos;
    // Each notice is recorded as the set of table names it carries.
    QObject::connect(&db, &AppDatabase::tablasCambiadas, [&](const QSet<QString>& t) { avisos.push_back(t); });

    db.transaccion([&] {
        db.insertar(db.empresas(), empresa(QStringLiteral("a")));
        try {
            db.transaccion([&] {
                db.insertar(db.syncPendientes(), cola(QStringLiteral("q")));
                // The savepoint with the queue row is undone, so sync_pendientes must not appear
                // in any notice.
                throw Fallo(QStringLiteral("no"));
            });
        } catch (const Fallo&) {
        }
        db.transaccion([&] {
            // This savepoint is released, so ubicaciones joins the outer transaction's notice.
            db.insertar(db.ubicaciones(), UbicacionesCompanion::insert({.id = "u", .direccion = "d", .ciudad = "c",
                                                                         .departamento = "x"}));
            // A write that changes no row announces nothing.
            db.eliminar(db.contactos());
        });
        // Inside the outer block nothing has been announced yet, and the notice comes only at the
        // commit.
        EXPECT_TRUE(avisos.empty());
    });
    // One notice for the whole transaction, naming only the tables of the savepoints that were
    // kept.
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos.front(), (QSet<QString>{"empresas", "ubicaciones"}));
    // The queue row from the undone savepoint was not committed.
    EXPECT_EQ(entero(db, QStringLiteral("SELECT COUNT(*) FROM sync_pendientes")), 0);

    // Outside a transaction every kind of write announces at once, through the same path.
    avisos.clear();
    db.insertar(db.empresas(), empresa(QStringLiteral("b")));
    db.actualizar(db.empresas(), EmpresasCompanion{.nombre = "B"}, db.empresas().id().igual(QStringLiteral("b")));
    // ejecutarCambio announces the tables it is given. contactos is among them even though the
    // DELETE only touches ubicaciones.
    db.ejecutarCambio(QStringLiteral("DELETE FROM ubicaciones"), {}, {&db.ubicaciones(), &db.contactos()});
    db.eliminar(db.empresas());
    // One notice per write, in the order the writes ran. The last delete removes both companies.
    EXPECT_EQ(avisos, (std::vector<QSet<QString>>{{"empresas"}, {"empresas"}, {"ubicaciones", "contactos"}, {"empresas"}}));
}

TEST(AppDatabase, EsperaElBloqueoDeOtroProgramaEnVezDeFallarAlInstante) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    EXPECT_EQ(entero(db, QStringLiteral("SELECT 1")), 1);

    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db.ruta()).constData(), &otro, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on the other connection before this one tries to write.
    ASSERT_EQ(sqlite3_exec(otro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread termina([otro] {
        // The lock is held for about 300 ms before the commit releases it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(otro, "COMMIT", nullptr, nullptr, nullptr);
    });
    // The write waits until the other connection lets go of its lock.
    EXPECT_NO_THROW(db.insertar(db.empresas(), empresa(QStringLiteral("a"))));
    // The thread is joined before the other connection is closed, so the COMMIT has finished by
    // then.
    termina.join();
    sqlite3_close(otro);
    EXPECT_EQ(entero(db, QStringLiteral("SELECT COUNT(*) FROM empresas")), 1);
}

TEST(AppDatabase, LasSentenciasGuardadasParaReusarSiguenAlEsquema) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    const QString todo = QStringLiteral("SELECT * FROM korvan_contexto");
    db.ejecutar(QStringLiteral("INSERT INTO korvan_contexto (clave, valor) VALUES ('k', 'v')"));
    // The column names come from the statement, so they show the table as it was when it ran.
    EXPECT_EQ(db.consultar(todo).front().nombres(), (std::vector<QString>{"clave", "valor"}));

    // The same text after the table changed reads the new columns under their new names.
    db.ejecutar(QStringLiteral("ALTER TABLE korvan_contexto ADD COLUMN nota TEXT DEFAULT 'n'"));
    // The existing row gets the column default 'n'.
    EXPECT_EQ(db.consultar(todo).front().texto(u"nota"), QStringLiteral("n"));
    db.ejecutar(QStringLiteral("ALTER TABLE korvan_contexto RENAME COLUMN nota TO comentario"));
    // The same text now returns the renamed column under its new name.
    EXPECT_EQ(db.consultar(todo).front().nombres(), (std::vector<QString>{"clave", "valor", "comentario"}));

    // More different statements than the connection keeps: the oldest give way and still run.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(entero(db, QStringLiteral("SELECT %1").arg(i)), i);
    // SELECT 0 was the first of the 300 different texts. It still runs after all the others.
    EXPECT_EQ(entero(db, QStringLiteral("SELECT 0")), 0);
    EXPECT_EQ(db.consultar(todo).size(), 1u);

    // Texts are bound as UTF-8 from a buffer the statement keeps: an empty text stays a text,
    // and one statement binds texts of any length and script one after the other.
    const QString guardar = QStringLiteral("INSERT INTO korvan_contexto (clave, valor) VALUES (?, ?)");
    // An empty text, 70000 non-ASCII characters, mixed scripts including a character outside the
    // basic plane, a one-letter text, and non-ASCII after an ASCII start. One statement binds them
    // all, one after the other.
    const std::vector<std::pair<QString, QString>> textos = {
        {"vacio", ""}, {"largo", QString(70000, QChar(u'ñ'))}, {"mixto", QStringLiteral("Ñandú 10 € 𝄞")}, {"corto", "x"},
        {"ascii y luego no", QStringLiteral("Sede 10 – Ñandú 𝄞 fin")}};
    for (const auto& [clave, valor] : textos) db.ejecutar(guardar, {clave, valor});
    for (const auto& [clave, valor] : textos) {
        EXPECT_EQ(texto(db, QStringLiteral("SELECT valor FROM korvan_contexto WHERE clave = ?"), {clave}), valor) << clave.toStdString();
    }
    // typeof shows the empty value was stored as text, not as NULL.
    EXPECT_EQ(texto(db, QStringLiteral("SELECT typeof(valor) FROM korvan_contexto WHERE clave = 'vacio'")), QStringLiteral("text"));
    // The bytes are those of Qt's UTF-8 encoder, lone surrogates (a pasted text can carry them)
    // included, wherever they stand.
    const QChar alto(0xD834), bajo(0xDD1E);
    // alto lies in the high-surrogate range and bajo in the low one. The cases put them alone,
    // paired, doubled and at either end.
    const std::vector<std::pair<QString, QString>> bytes = {
        {"bmp", QStringLiteral("aé€ÿ\u07FF\u0800\uFFFF")}, {"par", QStringLiteral("𝄞x😀")},
        {"alto al final", QStringLiteral("ñ") + alto}, {"bajo solo", QString(bajo) + QStringLiteral("ñ")},
        {"alto y luego otra cosa", QStringLiteral("x") + alto + QStringLiteral("€") + alto + bajo},
        {"dos altos", QString(alto) + alto + bajo}};
    // Stateless makes each encode start fresh, so a high surrogate at the end of one value is not
    // held over into the next value's expected bytes.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    for (const auto& [clave, valor] : bytes) {
        db.ejecutar(guardar, {clave, valor});
        const QByteArray esperados = utf8.encode(valor);
        // hex() compares the stored bytes exactly, not their decoded text.
        EXPECT_EQ(texto(db, QStringLiteral("SELECT hex(valor) FROM korvan_contexto WHERE clave = ?"), {clave}),
                  QString::fromLatin1(esperados.toHex().toUpper()))
            << clave.toStdString();
    }

    // A text still in use gets a statement of its own.
    ConexionSqlite conexion(db.ruta());
    const QString una = QStringLiteral("SELECT * FROM korvan_contexto WHERE clave = 'k'");
    // primera has stepped onto its row and is still in use when the same text is prepared again.
    SentenciaSqlite primera = conexion.preparar(una);
    ASSERT_TRUE(primera.paso());
    SentenciaSqlite segunda = conexion.preparar(una);
    // segunda has a statement of its own, so it runs through its one row to the end.
    ASSERT_TRUE(segunda.paso());
    EXPECT_FALSE(segunda.paso());
    // primera still stands on its own row, untouched by segunda's steps.
    EXPECT_EQ(primera.fila().texto(u"clave"), QStringLiteral("k"));
    EXPECT_FALSE(primera.paso());
}

TEST(AppDatabase, ConsultasVigiladasSeRenuevanConCadaEscrituraDeSuTabla) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    const auto& q = db.syncPendientes();
    std::vector<std::size_t> entregas;
    // The handle is kept in a local for the whole test. The callback records only how many rows
    // each delivery holds.
    const auto vigilancia = db.vigilar(q, {.orden = {q.creadoEn().asc(), q.id().asc()}},
                                       [&](const std::vector<SyncPendiente>& filas) { entregas.push_back(filas.size()); });
    // The first delivery comes asynchronously, so the test waits for it for up to 5000 ms. The
    // table is empty at that point, so it holds no rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entregas.size() == 1; }, 5000));
    EXPECT_EQ(entregas.back(), 0u);

    db.insertar(q, cola(QStringLiteral("a")));
    db.insertar(q, cola(QStringLiteral("b")));  // a burst gives one reading
    // Exactly one more delivery follows the two inserts, and it holds both rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entregas.size() == 2; }, 5000));
    EXPECT_EQ(entregas.back(), 2u);

    // Other tables, plain statements and rolled-back transactions do not refresh it.
    db.insertar(db.empresas(), empresa(QStringLiteral("e")));
    // A plain ejecutar names no table, so it sends no refresh even though it deletes "b".
    db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes WHERE id = 'b'"));
    EXPECT_THROW(db.transaccion([&] {
        db.insertar(q, cola(QStringLiteral("c")));
        throw Fallo(QStringLiteral("no"));
    }),
                 Fallo);
    // The 50 ms wait lets queued events run, so any refresh that should not happen would be
    // counted.
    QTest::qWait(50);
    EXPECT_EQ(entregas.size(), 2u);

    // A plain update that names the table does; inside a transaction only after the commit.
    db.transaccion([&] {
        db.ejecutarCambio(QStringLiteral("UPDATE sync_pendientes SET intentos = 1"), {}, {&q});
        // Events run inside the transaction, and still nothing is delivered before the commit.
        QCoreApplication::processEvents();
        EXPECT_EQ(entregas.size(), 2u);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return entregas.size() == 3; }, 5000));
    // Only "a" is left after "b" was deleted, so the new delivery holds one row.
    EXPECT_EQ(entregas.back(), 1u);
}
