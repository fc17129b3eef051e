// The generated table layer on its own: table definitions, integrity check, row mapping,
// column maps, text and JSON forms, equality and hash. No database file is involved.

#include "database/app_database.h"
#include "database/tablas/borradores_informes_generales.h"
#include "database/tablas/contactos.h"
#include "database/tablas/empresas.h"
#include "database/tablas/equipos_en_servicio.h"
#include "database/tablas/informes_generales.h"
#include "database/tablas/intervenciones.h"
#include "database/tablas/inventarios.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "database/tablas/notificaciones.h"
#include "database/tablas/repuestos_utilizados.h"
#include "database/tablas/sesiones_usuarios.h"
#include "database/tablas/solicitudes_ingresos.h"
#include "database/tablas/sync_pendientes.h"
#include "database/tablas/ubicaciones.h"
#include "database/tablas/usuarios.h"
#include "database/tablas/usuarios_documentos.h"
#include "database/tablas/vehiculos.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

using namespace korvan;

namespace {

// Builds a result row from ordered name and value pairs. The names go into one shared vector and
// the values into a parallel vector, so the i-th value belongs to the i-th name exactly as listed.
// Names are not checked for duplicates.
FilaSql fila(std::vector<std::pair<QString, ValorSql>> columnas) {
    auto nombres = std::make_shared<std::vector<QString>>();
    std::vector<ValorSql> valores;
    for (auto& [n, v] : columnas) {
        nombres->push_back(n);
        valores.push_back(v);
    }
    return FilaSql(nombres, std::move(valores));
}

// Keeps only the field name of each integrity failure, in the order reported, so one EXPECT_EQ
// checks names, order and count together.
std::vector<QString> campos(const std::vector<FalloIntegridad>& fallos) {
    std::vector<QString> r;
    for (const auto& f : fallos) r.push_back(f.campo);
    return r;
}

}  // namespace

// The expected statements pin the layout. Each column is quoted, then followed by its type, NULL
// or NOT NULL, an optional DEFAULT and, for boolean columns, a CHECK that limits it to 0 or 1. The
// primary key comes last as its own clause.
TEST(TablasTipadas, DefinicionDeTablaSigueLaReglaExacta) {
    // Only the table objects are reached here; nothing in this test touches the path given.
    const AppDatabase db(QStringLiteral("/nada"));
    struct Caso {
        QString obtenida;
        QString esperada;
    };
    const std::vector<Caso> casos = {
        {db.sesionesUsuarios().sentenciaCreacion(),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"sesiones_usuarios\" (\"id\" TEXT NOT NULL, \"usuario_id\" TEXT NOT NULL, "
                        "\"recordar_sesion\" INTEGER NOT NULL DEFAULT 0 CHECK (\"recordar_sesion\" IN (0, 1)), "
                        "\"fecha_actualizacion\" INTEGER NOT NULL, PRIMARY KEY (\"id\"));")},
        {db.contactos().sentenciaCreacion(),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"contactos\" (\"id\" TEXT NOT NULL, \"ubicacion_id\" TEXT NULL, "
                        "\"tipo\" TEXT NOT NULL DEFAULT 'solicitante', \"nombre\" TEXT NOT NULL, \"cargo\" TEXT NULL, "
                        "\"telefono\" TEXT NOT NULL, \"correo\" TEXT NULL, "
                        "\"activo\" INTEGER NOT NULL DEFAULT 1 CHECK (\"activo\" IN (0, 1)), PRIMARY KEY (\"id\"));")},
        {db.borradoresInformesGenerales().sentenciaCreacion(),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"borradores_informes_generales\" (\"servicio_id\" TEXT NOT NULL, "
                        "\"datos\" TEXT NOT NULL, \"actualizado_en\" INTEGER NOT NULL, PRIMARY KEY (\"servicio_id\"));")},
        {db.syncPendientes().sentenciaCreacion(),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"sync_pendientes\" (\"id\" TEXT NOT NULL, \"entidad\" TEXT NOT NULL, "
                        "\"registro_id\" TEXT NOT NULL, \"operacion\" TEXT NOT NULL, \"endpoint\" TEXT NOT NULL, "
                        "\"payload\" TEXT NOT NULL, \"creado_en\" INTEGER NOT NULL, "
                        "\"intentos\" INTEGER NOT NULL DEFAULT 0, \"ultimo_error\" TEXT NULL, PRIMARY KEY (\"id\"));")},
    };
    // Whole strings are compared, so any change in column order, quoting or spacing fails here.
    for (const auto& c : casos) EXPECT_EQ(c.obtenida, c.esperada);

    // Single column definitions: UNIQUE, REAL and non-ASCII text defaults, a nullable boolean, a BLOB.
    const auto definicion = [](const TablaBase& t, const char* columna) {
        // Finds the column by its SQL name and renders only that definition. An unknown name
        // yields an empty QString, which then fails the comparison visibly instead of crashing.
        for (const auto& c : t.descripcion().columnas) {
            if (c.nombre == QLatin1String(columna)) return definicionColumna(c);
        }
        return QString();
    };
    // A unique column carries UNIQUE right after NOT NULL and has no default.
    EXPECT_EQ(definicion(db.informesGenerales(), "servicio_id"), QStringLiteral("\"servicio_id\" TEXT NOT NULL UNIQUE"));
    EXPECT_EQ(definicion(db.informesGenerales(), "enviado_cliente"),
              QStringLiteral("\"enviado_cliente\" INTEGER NOT NULL DEFAULT 0 CHECK (\"enviado_cliente\" IN (0, 1))"));
    EXPECT_EQ(definicion(db.informesGenerales(), "fotos"), QStringLiteral("\"fotos\" TEXT NOT NULL DEFAULT '[]'"));
    // A REAL default is written with a decimal point, as 0.0 rather than 0.
    EXPECT_EQ(definicion(db.inventarios(), "stock"), QStringLiteral("\"stock\" REAL NOT NULL DEFAULT 0.0"));
    // A non-ASCII default is kept as written inside single quotes.
    EXPECT_EQ(definicion(db.intervenciones(), "estado"), QStringLiteral("\"estado\" TEXT NOT NULL DEFAULT 'Diagnóstico'"));
    // A nullable boolean still gets the CHECK. In SQLite a NULL does not fail a CHECK, so NULL
    // stays allowed.
    EXPECT_EQ(definicion(db.equiposEnServicio(), "presenta_golpes"),
              QStringLiteral("\"presenta_golpes\" INTEGER NULL CHECK (\"presenta_golpes\" IN (0, 1))"));
    // A nullable BLOB has neither a default nor a check.
    EXPECT_EQ(definicion(db.vehiculos(), "soat"), QStringLiteral("\"soat\" BLOB NULL"));
    // Date-time columns are stored as INTEGER.
    EXPECT_EQ(definicion(db.vehiculos(), "fecha_vencimiento_soat"), QStringLiteral("\"fecha_vencimiento_soat\" INTEGER NULL"));

    // A text default with an inner quote is written with the quote doubled.
    const DescripcionColumna conComilla{QStringLiteral("nota"), QStringLiteral("nota"), TipoColumna::Texto, false,
                                        ValorSql{QStringLiteral("d'Ávila")}, false};
    // Worked example: the default d'Ávila is written as 'd''Ávila'. The inner quote is doubled as
    // SQL requires, so the literal cannot end early.
    EXPECT_EQ(definicionColumna(conComilla), QStringLiteral("\"nota\" TEXT NOT NULL DEFAULT 'd''Ávila'"));
}

// Pins the position of tables in the list and shows that getters hand back stored objects, not
// fresh copies.
TEST(TablasTipadas, ContenedorListaLas32TablasEnOrdenYCadaGetterDevuelveSiempreLaMisma) {
    const AppDatabase db(QStringLiteral("/nada"));
    const auto todas = db.allSchemaEntities();
    // ASSERT stops the test if the count differs, so the index lookups below never go out of
    // range.
    ASSERT_EQ(todas.size(), 32u);
    EXPECT_EQ(todas.front()->nombreTabla(), QStringLiteral("empresas"));
    EXPECT_EQ(todas[5]->nombreTabla(), QStringLiteral("equipos_en_servicio"));
    EXPECT_EQ(todas[20]->nombreTabla(), QStringLiteral("inventario_herramienta_asignaciones"));
    EXPECT_EQ(todas.back()->nombreTabla(), QStringLiteral("sync_pendientes"));
    // Two calls give the same address, so the getter returns one stored table object.
    EXPECT_EQ(&db.empresas(), &db.empresas());
    EXPECT_EQ(todas.front(), &db.empresas());
    // Column count of this table; adding or dropping a column changes it.
    EXPECT_EQ(db.equiposEnServicio().columnas().size(), 76u);
    // This table's key is servicio_id, matching its CREATE statement in the previous test.
    EXPECT_EQ(db.borradoresInformesGenerales().clavePrimaria().front()->nombre(), QStringLiteral("servicio_id"));

    // Identity: same table, alias-or-name and database.
    const AppDatabase otra(QStringLiteral("/nada"));
    // "excluded" is the name SQLite gives the proposed row in an upsert's DO UPDATE clause. The
    // aliased copy qualifies its columns with that name instead of the table's.
    const auto excluded = db.solicitudesIngresos().conAlias(QStringLiteral("excluded"));
    // A table built directly on the same database equals the getter's and hashes the same.
    // Equality and hash therefore rest on table, alias-or-name and database, not on object
    // identity.
    EXPECT_EQ(SolicitudesIngresosTable(&db), db.solicitudesIngresos());
    EXPECT_EQ(qHash(SolicitudesIngresosTable(&db)), qHash(db.solicitudesIngresos()));
    EXPECT_FALSE(excluded == db.solicitudesIngresos());
    // The same table of another AppDatabase differs, even with the same path.
    EXPECT_FALSE(otra.solicitudesIngresos() == db.solicitudesIngresos());
    // Compared through the base class, different tables are still told apart.
    EXPECT_FALSE(static_cast<const TablaBase&>(db.empresas()) == static_cast<const TablaBase&>(db.contactos()));
    EXPECT_EQ(excluded.consecutivo().tabla(), QStringLiteral("excluded"));
    EXPECT_EQ(excluded.consecutivo().sqlCalificado(), QStringLiteral("\"excluded\".\"consecutivo\""));
    // An alias that is not a plain name is rejected with ErrorArgumento before it can be spliced
    // into SQL text.
    EXPECT_THROW(db.empresas().conAlias(QStringLiteral("x; DROP TABLE empresas")), ErrorArgumento);
}

// integridad takes the values plus whether they are for an insert. On insert, a NOT NULL column
// without a default must be present. On insert and update alike, a present null in a NOT NULL
// column fails.
TEST(TablasTipadas, ChequeoDeIntegridad) {
    const AppDatabase db(QStringLiteral("/nada"));
    const FechaHora f = FechaHora::local(2025, 3, 1, 8);
    struct Caso {
        const char* nombre;
        std::vector<FalloIntegridad> obtenidos;
        std::vector<QString> esperados;
    };
    SyncPendientesCompanion sinRegistro = SyncPendientesCompanion::insert(
        {.id = "q1", .entidad = "Empresa", .registroId = "r1", .operacion = "CREAR", .endpoint = "empresas.php",
         .payload = "{}", .creadoEn = f});
    // Assigning {} puts registroId back in the absent state; it is the only field left unset.
    sinRegistro.registroId = {};
    // In the usuarios case, only the seven required fields are listed, in column order, and the
    // present null in the nullable correo adds nothing. In the usuariosDocumentos case, a null
    // nombre_archivo passes while a null contenido fails, even on update.
    const std::vector<Caso> casos = {
        {"falta un requerido al insertar", db.syncPendientes().integridad(sinRegistro, true), {"registroId"}},
        {"en una actualización nada falta", db.syncPendientes().integridad(sinRegistro, false), {}},
        {"un NOT NULL con defecto puede faltar al insertar",
         db.empresas().integridad(EmpresasCompanion{.id = "e1", .nombre = "A", .nit = "9", .fechaCreacion = f}, true), {}},
        {"todos los requeridos de usuarios, en orden de columnas",
         db.usuarios().integridad(UsuariosCompanion{.correo = std::nullopt}, true),
         {"id", "nombre", "usuario", "rol", "empresa", "cargo", "fechaActualizacion"}},
        {"un nulo presente en una columna nullable pasa",
         db.ubicaciones().integridad(UbicacionesCompanion{.empresaId = std::nullopt}, false), {}},
        {"un nulo presente en NOT NULL falla también al actualizar",
         db.usuariosDocumentos().integridad(
             MapaValores{{QStringLiteral("contenido"), ValorSql{}}, {QStringLiteral("nombre_archivo"), ValorSql{}}}, false),
         {"contenido"}},
        {"fila con nulos en columnas opcionales",
         db.vehiculos().integridad(Vehiculo{.id = "v1", .placa = "ABC123", .marca = "X", .tipo = "Moto", .estado = "Activo"},
                                   true),
         {}},
    };
    // The case name is streamed into the failure message, so a mismatch says which case broke.
    for (const auto& c : casos) EXPECT_EQ(campos(c.obtenidos), c.esperados) << c.nombre;

    // A present null in a NOT NULL column with a default is reported as a null, not as missing.
    MapaValores activaNula = EmpresasCompanion::insert({.id = "e1", .nombre = "A", .nit = "9", .fechaCreacion = f}).mapaColumnas();
    activaNula.emplace_back(QStringLiteral("activa"), ValorSql{});
    const auto fallos = db.empresas().integridad(activaNula, true);
    // There is exactly one failure, and its reason is the null, not that the column is missing.
    ASSERT_EQ(fallos.size(), 1u);
    EXPECT_EQ(fallos.front().campo, QStringLiteral("activa"));
    EXPECT_EQ(fallos.front().motivo, QStringLiteral("no admite un valor nulo"));

    // The message is the record's text form followed by one line per failure, written as "field:
    // reason".
    const ErrorIntegridad error(sinRegistro.texto(), db.syncPendientes().integridad(sinRegistro, true));
    EXPECT_TRUE(error.mensaje().startsWith(QStringLiteral("SyncPendientesCompanion(id: Value(q1), ")));
    EXPECT_TRUE(error.mensaje().endsWith(QStringLiteral("\nregistroId: es obligatorio y no se indicó")));
    // A huge value (a photo) is cut in the message.
    const ErrorIntegridad largo(QString(10000, QLatin1Char('x')), {{QStringLiteral("foto"), QStringLiteral("r")}});
    // A 10000-character text yields a message under 2100 characters, so the record text is cut
    // before it enters the message.
    EXPECT_LT(largo.mensaje().size(), 2100);
}

TEST(TablasTipadas, MapeoDeFilas) {
    const AppDatabase db(QStringLiteral("/nada"));
    // Date-times are read from whole seconds since the epoch, so the row carries this integer.
    const std::int64_t segundos = FechaHora::local(2025, 3, 1, 8, 0, 0).segundosDesdeEpoca();

    // A boolean holding 2 reads true; an extra column of plain SQL is ignored.
    const SesionesUsuario sesion = db.sesionesUsuarios().mapearFila(fila({{"id", QStringLiteral("sesion-actual")},
                                                                          {"usuario_id", QStringLiteral("u1")},
                                                                          {"recordar_sesion", std::int64_t{2}},
                                                                          {"fecha_actualizacion", segundos},
                                                                          {"otra", QStringLiteral("x")}}));
    // A stored 2 in a boolean column reads as true rather than failing. The extra column "otra"
    // matches no field and is skipped.
    EXPECT_TRUE(sesion.recordarSesion);
    EXPECT_EQ(sesion.fechaActualizacion, FechaHora::local(2025, 3, 1, 8));
    // The date comes back as local time, not UTC, equal to the local value it came from.
    EXPECT_FALSE(sesion.fechaActualizacion.esUtc());

    // A REAL column stored as an integer, NULL and missing nullable columns, under a prefix.
    const RepuestosUtilizado r = db.repuestosUtilizados().mapearFila(
        fila({{"r.id", QStringLiteral("1")}, {"r.intervencion_id", QStringLiteral("s")}, {"r.equipo_id", QStringLiteral("e")},
              {"r.inventario_id", QStringLiteral("i")}, {"r.codigo", QStringLiteral("C")}, {"r.nombre", QStringLiteral("N")},
              {"r.marca", ValorSql{}}, {"r.unidad", QStringLiteral("und")}, {"r.cantidad", std::int64_t{3}}}),
        QStringLiteral("r"));
    // With prefix "r", each column is looked up as "r.<name>". The INTEGER 3 stored in a REAL
    // column reads as 3.0.
    EXPECT_EQ(r.cantidad, 3.0);
    // NULL in a nullable column gives an empty optional.
    EXPECT_FALSE(r.marca.has_value());
    // observacion is absent from the row altogether and also gives an empty optional, not an
    // error.
    EXPECT_FALSE(r.observacion.has_value());

    // A NULL (or missing) NOT NULL column makes the mapping fail.
    struct Caso {
        const char* nombre;
        FilaSql fila;
    };
    // Three ways a NOT NULL column breaks mapping: a stored NULL, the column left out, and a date
    // column holding text that is not a number.
    const std::vector<Caso> fallidas = {
        {"nulo", fila({{"id", QStringLiteral("s")}, {"usuario_id", ValorSql{}}, {"recordar_sesion", std::int64_t{0}},
                       {"fecha_actualizacion", segundos}})},
        {"ausente", fila({{"id", QStringLiteral("s")}, {"recordar_sesion", std::int64_t{0}}, {"fecha_actualizacion", segundos}})},
        {"texto que no es fecha", fila({{"id", QStringLiteral("s")}, {"usuario_id", QStringLiteral("u")},
                                        {"recordar_sesion", std::int64_t{0}}, {"fecha_actualizacion", QStringLiteral("ayer")}})},
    };
    // Each case must throw ErrorEstado; any other exception type escapes and fails the test.
    for (const auto& c : fallidas) EXPECT_THROW(db.sesionesUsuarios().mapearFila(c.fila), ErrorEstado) << c.nombre;
}

TEST(TablasTipadas, FechaFueraDeRangoEsErrorDeEstado) {
    // A damaged or edited file may hold any number in a date-time column.
    const AppDatabase db(QStringLiteral("/nada"));
    // Builds a session row that differs only in its date value, so any throw comes from that
    // column.
    const auto sesion = [&](ValorSql fecha) {
        return db.sesionesUsuarios().mapearFila(fila({{"id", QStringLiteral("s")}, {"usuario_id", QStringLiteral("u")},
                                                      {"recordar_sesion", std::int64_t{0}}, {"fecha_actualizacion", fecha}}));
    };
    // The widest numbers of seconds that microseconds still hold read as dates.
    EXPECT_EQ(sesion(std::int64_t{9223372036854}).fechaActualizacion.segundosDesdeEpoca(), 9223372036854);
    // Worked bound: INT64_MAX microseconds is 9223372036854775807, which is 9223372036854.775807
    // seconds. So ±9223372036854 whole seconds fit and read back unchanged.
    EXPECT_EQ(sesion(std::int64_t{-9223372036854}).fechaActualizacion.segundosDesdeEpoca(), -9223372036854);

    struct Caso {
        const char* nombre;
        ValorSql valor;
        const char* mensaje;
    };
    // One second past that bound (9223372036855) and INT64_MIN count as out of range. Reals that
    // no int64 holds are reported as unreadable integers instead, including 2^63 =
    // 9223372036854775808, which is one above INT64_MAX.
    const std::vector<Caso> casos = {
        {"entero apenas fuera", std::int64_t{9223372036855}, "fuera del rango"},
        {"entero mínimo", std::numeric_limits<std::int64_t>::min(), "fuera del rango"},
        {"real enorme", 1e300, "no se puede leer como número entero"},
        {"real enorme negativo", -1e300, "no se puede leer como número entero"},
        {"real 2^63", 0x1p63, "no se puede leer como número entero"},
    };
    // If nothing is thrown, ADD_FAILURE records the case. If ErrorEstado is thrown, its message
    // must contain the expected phrase.
    for (const auto& c : casos) {
        try {
            sesion(c.valor);
            ADD_FAILURE() << c.nombre;
        } catch (const ErrorEstado& e) {
            EXPECT_TRUE(e.mensaje().contains(QString::fromUtf8(c.mensaje))) << c.nombre << ": " << e.mensaje().toStdString();
        }
    }
}

TEST(TablasTipadas, FormasDeTextoYJson) {
    const FechaHora f = FechaHora::local(2025, 3, 1, 8);
    const SesionesUsuario sesion{.id = "sesion-actual", .usuarioId = "u1", .recordarSesion = true, .fechaActualizacion = f};
    // The row text uses field names, prints booleans as true, and formats dates as yyyy-MM-dd
    // HH:mm:ss.zzz.
    EXPECT_EQ(sesion.texto(), QStringLiteral("SesionesUsuario(id: sesion-actual, usuarioId: u1, recordarSesion: true, "
                                             "fechaActualizacion: 2025-03-01 08:00:00.000)"));
    // A companion wraps each field: Value(x) when present, Value.absent() when not. recordarSesion
    // stays absent even though it has a default, and rowid appears although the row record has no
    // such field.
    EXPECT_EQ(SesionesUsuariosCompanion::insert({.id = "sesion-actual", .usuarioId = "u1", .fechaActualizacion = f}).texto(),
              QStringLiteral("SesionesUsuariosCompanion(id: Value(sesion-actual), usuarioId: Value(u1), "
                             "recordarSesion: Value.absent(), fechaActualizacion: Value(2025-03-01 08:00:00.000), "
                             "rowid: Value.absent())"));

    // The explicit length keeps exactly these three bytes, whose values are 1, 2 and 255.
    const UsuariosDocumento doc{.id = "d1", .usuarioId = "u1", .tipoDocumento = "FIRMA", .contenido = QByteArray("\x01\x02\xff", 3),
                                .fechaActualizacion = FechaHora::local(2025, 3, 1, 8, 0, 0, 250)};
    // Null fields print as null and the blob prints as its unsigned byte values, so 0xff shows as
    // 255. The added 250 ms appears as .250.
    EXPECT_EQ(doc.texto(), QStringLiteral("UsuariosDocumento(id: d1, usuarioId: u1, tipoDocumento: FIRMA, nombreArchivo: null, "
                                          "mimeType: null, contenido: [1, 2, 255], fechaActualizacion: 2025-03-01 08:00:00.250)"));
    // In JSON the date is milliseconds since the epoch: f's milliseconds plus the 250 added. Nulls
    // and bytes keep the same shape as in the text form.
    EXPECT_EQ(json::texto(doc.aJson()),
              QStringLiteral("{\"id\":\"d1\",\"usuarioId\":\"u1\",\"tipoDocumento\":\"FIRMA\",\"nombreArchivo\":null,"
                             "\"mimeType\":null,\"contenido\":[1,2,255],\"fechaActualizacion\":%1}")
                  .arg(f.milisegundosDesdeEpoca() + 250));

    // nullopt in a companion field means a present null, printed as Value(null). A field left
    // unset prints as Value.absent() instead.
    const InventariosTecnicosCompanion balance{.cantidad = 0.5, .observaciones = std::nullopt};
    EXPECT_EQ(balance.texto(), QStringLiteral("InventariosTecnicosCompanion(id: Value.absent(), inventarioId: Value.absent(), "
                                              "tecnicoId: Value.absent(), cantidad: Value(0.5), fechaAsignacion: Value.absent(), "
                                              "observaciones: Value(null), rowid: Value.absent())"));
    // A whole double keeps its decimal point: 1.0 prints as "1.0", not "1".
    EXPECT_EQ(textoCampo(1.0), QStringLiteral("1.0"));
}

TEST(TablasTipadas, MapasDeColumnas) {
    const FechaHora conMilisegundos = FechaHora::local(2025, 3, 1, 8, 0, 0, 999);
    // A row record leaves its null fields out; booleans go as 1/0 and date-times as whole seconds.
    const Ubicacione u{.id = "u1", .direccion = "Cra 1", .ciudad = "Cali", .departamento = "Valle", .activa = true};
    // Entries follow the table's column order.
    const MapaValores mapa = u.mapaColumnas();
    std::vector<QString> columnas;
    for (const auto& [c, v] : mapa) columnas.push_back(c);
    // Fields left unset on the row are omitted from the map.
    EXPECT_EQ(columnas, (std::vector<QString>{"id", "direccion", "ciudad", "departamento", "activa"}));
    // activa set to true maps to the integer 1.
    EXPECT_EQ(mapa.back().second, ValorSql{std::int64_t{1}});

    // A companion writes its present values only, a present null as NULL.
    const MapaValores comp = NotificacionesCompanion{.destinatarioUsuarioId = std::nullopt, .fecha = conMilisegundos}.mapaColumnas();
    // Only the two fields that were set appear.
    ASSERT_EQ(comp.size(), 2u);
    // destinatarioUsuarioId set to nullopt goes out as NULL.
    EXPECT_TRUE(esNulo(comp[0].second));
    // The date with 999 ms is written as the whole-second value segundosDesdeEpoca gives, so its
    // milliseconds never reach the column.
    EXPECT_EQ(comp[1].second, ValorSql{conMilisegundos.segundosDesdeEpoca()});
}

TEST(TablasTipadas, IgualdadYHashDeFilas) {
    const FechaHora f = FechaHora::local(2025, 3, 1, 8);
    QByteArray a("firma");
    QByteArray b;
    // b is assembled in two appends, so it is a separate buffer holding the same bytes. Equal rows
    // and equal hashes show that both compare contents.
    b.append("fir").append("ma");
    const UsuariosDocumento d1{.id = "d1", .usuarioId = "u1", .tipoDocumento = "FIRMA", .contenido = a, .fechaActualizacion = f};
    UsuariosDocumento d2 = d1;
    d2.contenido = b;
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(qHash(d1), qHash(d2));

    UsuariosDocumento otroByte = d1;
    // Writing one byte detaches the copy's shared buffer, so d1 keeps its bytes and the two rows
    // differ.
    otroByte.contenido[0] = 'F';
    EXPECT_NE(d1, otroByte);

    // A date-time with milliseconds is not equal to its whole-second reading.
    UsuariosDocumento conMs = d1;
    // Adding 1000 microseconds is 1 ms, which is enough to make the rows unequal.
    conMs.fechaActualizacion = f.sumarMicrosegundos(1000);
    EXPECT_NE(d1, conMs);
    UsuariosDocumento enUtc = d1;
    // The same instant expressed in UTC is also unequal, so equality depends on whether the date
    // is local or UTC.
    enUtc.fechaActualizacion = f.aUtc();
    EXPECT_NE(d1, enUtc);
}
