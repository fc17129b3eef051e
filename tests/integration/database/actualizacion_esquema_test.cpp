// The stepped upgrade of files written by older versions: from each older schema version the file
// reaches version 70 with every row kept and the tables of a new file; the guarded rebuild of the
// written-off parts table stops without changing anything and passes once the row is corrected;
// a failure between the statements of a rebuild loses nothing and the next opening completes.
// The older files are built at test time from the SQL scripts in esquemas_antiguos/.

#include "carpeta_temporal.h"

#include "database/actualizacion_esquema.h"
#include "database/app_database.h"
#include "database/todas_las_tablas.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <ostream>

using namespace korvan;
using korvan::pruebas::CarpetaTemporal;

namespace {

// ---- the older files ----

QString archivo(const CarpetaTemporal& carpeta) { return carpeta.archivo(QStringLiteral("korvan_database.sqlite")); }

QString guion(int version) {
    QFile f(QStringLiteral(":/esquemas_antiguos/version_%1.sql").arg(version, 2, 10, QLatin1Char('0')));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "falta el guion de la versión " << version;
    return QString::fromUtf8(f.readAll());
}

// Runs a script straight on the file (created when missing), as an older version left it.
void ejecutarGuion(const QString& ruta, const QString& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(ruta).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const std::string mensaje = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << mensaje;
}

// Opens the file with the application's database object, as a start of the program does.
void abrir(const CarpetaTemporal& carpeta) {
    AppDatabase db(carpeta.ruta());
    db.consultar(QStringLiteral("SELECT 1"));
}

class Sonda {
public:
    explicit Sonda(std::function<void(const QString&)> sonda) {
        ActualizacionEsquema::establecerSondaReconstruccion(std::move(sonda));
    }
    ~Sonda() { ActualizacionEsquema::establecerSondaReconstruccion({}); }
};

// ---- what a file holds ----

using Fila = QMap<QString, QString>;  // column -> value as text

struct Foto {
    std::int64_t version = -1;
    QMap<QString, QString> esquema;  // "table x", "index y", "trigger z" -> definition
    QMap<QString, QStringList> columnas;
    QMap<QString, QList<Fila>> filas;
};

// Numbers compare by value (an integer quantity copied into a REAL column is the same quantity).
QString textoValor(const ValorSql& v) {
    if (esNulo(v)) return QStringLiteral("NULL");
    if (const auto* i = std::get_if<std::int64_t>(&v)) return QString::number(static_cast<double>(*i), 'g', 17);
    if (const auto* r = std::get_if<double>(&v)) return QString::number(*r, 'g', 17);
    if (const auto* t = std::get_if<QString>(&v)) return QLatin1Char('\'') + *t + QLatin1Char('\'');
    return QStringLiteral("x'") + QString::fromLatin1(std::get<QByteArray>(v).toHex()) + QLatin1Char('\'');
}

// A table's stored text with what does not change the table left out: the order of its column
// definitions (a column added later stands after the others), quoting, and an explicit NULL.
QString normalizar(const QString& tipo, QString sql) {
    if (tipo != QLatin1String("table")) return sql.remove(QLatin1Char('"')).simplified();
    const qsizetype inicio = sql.indexOf(QLatin1Char('('));
    const qsizetype fin = sql.lastIndexOf(QLatin1Char(')'));
    QStringList partes;
    QString actual;
    int nivel = 0;
    bool enComillas = false;
    for (const QChar c : sql.mid(inicio + 1, fin - inicio - 1)) {
        if (c == QLatin1Char('\'')) enComillas = !enComillas;
        if (!enComillas && c == QLatin1Char('(')) ++nivel;
        if (!enComillas && c == QLatin1Char(')')) --nivel;
        if (!enComillas && nivel == 0 && c == QLatin1Char(',')) {
            partes << actual;
            actual.clear();
        } else {
            actual += c;
        }
    }
    partes << actual;
    static const QRegularExpression nuloExplicito(QStringLiteral("(?<!NOT) NULL\\b"));
    for (QString& p : partes) p = p.remove(QLatin1Char('"')).simplified().remove(nuloExplicito);
    partes.sort();
    return sql.left(inicio).remove(QLatin1Char('"')).simplified() + QStringLiteral(" (") + partes.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

Foto fotografiar(const QString& ruta) {
    ConexionSqlite c(ruta);
    Foto foto;
    foto.version = c.preparar(QStringLiteral("PRAGMA user_version")).todas().front().entero(u"user_version").value_or(-1);
    for (const FilaSql& objeto : c.preparar(QStringLiteral("SELECT type, name, sql FROM sqlite_master")).todas()) {
        const QString tipo = objeto.texto(u"type").value_or(QString());
        const QString nombre = objeto.texto(u"name").value_or(QString());
        foto.esquema.insert(tipo + QLatin1Char(' ') + nombre, normalizar(tipo, objeto.texto(u"sql").value_or(QString())));
        if (tipo != QLatin1String("table")) continue;
        SentenciaSqlite columnas = c.preparar(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        columnas.vincular({nombre});
        for (const FilaSql& f : columnas.todas()) foto.columnas[nombre] << f.texto(u"name").value_or(QString());
        QList<Fila>& filas = foto.filas[nombre];
        for (const FilaSql& f : c.preparar(QStringLiteral("SELECT * FROM \"%1\"").arg(nombre)).todas()) {
            Fila fila;
            for (std::size_t i = 0; i < f.nombres().size(); ++i) fila.insert(f.nombres()[i], textoValor(f.valores()[i]));
            filas << fila;
        }
    }
    return foto;
}

const Foto& fotoArchivoNuevo() {
    static const Foto foto = [] {
        CarpetaTemporal carpeta;
        abrir(carpeta);
        return fotografiar(archivo(carpeta));
    }();
    return foto;
}

// Every table of `antes` still holds the same rows with the same values in the columns it kept.
// Only the columns that the upgrade drops on purpose may go, and only the temporary copies of a
// rebuild may disappear as tables.
void esperarMismasFilas(const Foto& antes, const Foto& despues) {
    static const QSet<QString> columnasDescartadas = {QStringLiteral("tipo_informe"), QStringLiteral("parametros_variables"),
                                                      QStringLiteral("otro_parametro_variable")};
    static const QSet<QString> copiasTemporales = {QStringLiteral("informes_generales_new"),
                                                   QStringLiteral("repuestos_dados_de_baja_v58")};
    for (auto it = antes.filas.cbegin(); it != antes.filas.cend(); ++it) {
        const QString& tabla = it.key();
        SCOPED_TRACE(tabla.toStdString());
        if (!despues.filas.contains(tabla)) {
            EXPECT_TRUE(copiasTemporales.contains(tabla)) << "la tabla desapareció";
            continue;
        }
        QStringList comunes;
        for (const QString& c : antes.columnas[tabla]) {
            if (despues.columnas[tabla].contains(c)) {
                comunes << c;
            } else {
                EXPECT_TRUE(columnasDescartadas.contains(c)) << "se perdió la columna " << c.toStdString();
            }
        }
        comunes.sort();
        const auto proyectar = [&](const QList<Fila>& filas) {
            QStringList r;
            for (const Fila& f : filas) {
                QStringList valores;
                for (const QString& c : comunes) valores << c + QLatin1Char('=') + f.value(c);
                r << valores.join(QStringLiteral(" | "));
            }
            r.sort();
            return r;
        };
        EXPECT_EQ(proyectar(it.value()), proyectar(despues.filas[tabla]));
    }
}

void esperarMismoEsquema(const Foto& obtenido, const Foto& esperado) {
    QStringList objetos = obtenido.esquema.keys() + esperado.esquema.keys();
    objetos.removeDuplicates();
    for (const QString& o : objetos) {
        EXPECT_EQ(obtenido.esquema.value(o, QStringLiteral("<no existe>")), esperado.esquema.value(o, QStringLiteral("<no existe>")))
            << o.toStdString();
    }
}

void esperarSinCambios(const Foto& antes, const Foto& despues) {
    EXPECT_EQ(despues.version, antes.version);
    esperarMismoEsquema(despues, antes);
    esperarMismasFilas(antes, despues);
}

// Opens the file, which must reach version 70 with the tables of a new file and every row of `antes`.
Foto esperarAperturaCompleta(const CarpetaTemporal& carpeta, const Foto& antes) {
    abrir(carpeta);
    Foto despues = fotografiar(archivo(carpeta));
    EXPECT_EQ(despues.version, 70);
    esperarMismoEsquema(despues, fotoArchivoNuevo());
    esperarMismasFilas(antes, despues);
    return despues;
}

// The message of the state error that stops the opening; empty when the opening goes through.
QString mensajeDeParada(AppDatabase& db) {
    try {
        db.consultar(QStringLiteral("SELECT 1"));
    } catch (const ErrorEstado& e) {
        return e.mensaje();
    }
    return {};
}

// Every row of every table with a row record reads back through its binding (no NULL in a
// required column, no value of the wrong kind).
template <class... Tablas>
void esperarLecturaTipada(AppDatabase& db, const Foto& foto, const Tablas&... tablas) {
    const auto comprobar = [&](const auto& tabla) {
        EXPECT_EQ(db.seleccionar(tabla).size(), static_cast<std::size_t>(foto.filas.value(tabla.nombreTabla()).size()))
            << tabla.nombreTabla().toStdString();
    };
    (comprobar(tablas), ...);
}

void esperarLecturaTipada(AppDatabase& db, const Foto& foto) {
    esperarLecturaTipada(db, foto, db.empresas(), db.ubicaciones(), db.horariosEmpresas(), db.contactos(), db.solicitudesIngresos(),
                         db.equiposEnServicio(), db.trazabilidadesEquipo(), db.serviciosTecnicos(), db.seguimientosServicio(),
                         db.notificaciones(), db.equipos(), db.equipoIntervenidos(), db.vehiculos(), db.evidenciasFotograficas(),
                         db.inventarios(), db.inventariosTecnicos(), db.movimientosInventario(), db.repuestosUtilizados(),
                         db.repuestosDadosDeBaja(), db.inventarioHerramientas(), db.inventarioEquipos(),
                         db.borradoresInformesGenerales(), db.borradoresIngresoEquipos(), db.informesGenerales(),
                         db.informesLaboratorio(), db.intervenciones(), db.usuarios(), db.usuariosDocumentos(),
                         db.sesionesUsuarios(), db.syncPendientes());
}

QString detenida(const QString& detalle) {
    return QStringLiteral("Migración 58 detenida sin modificar datos: ") + detalle +
           QStringLiteral(" La tabla repuestos_dados_de_baja se conserva intacta; corrija el dato indicado y vuelva a abrir la app.");
}

// ---- from every older version ----

struct CasoVersion {
    const char* nombre;
    int version;
    const char* ajuste = "";  // run after the script, before the opening
    // Values that rows existing before the upgrade must show afterwards: a query and its text.
    std::vector<std::pair<const char*, const char*>> valores = {};
};

void PrintTo(const CasoVersion& caso, std::ostream* salida) { *salida << caso.nombre; }

class DesdeVersionAntigua : public ::testing::TestWithParam<CasoVersion> {};

TEST_P(DesdeVersionAntigua, LlegaA70ConTodasLasFilasYLasTablasDeUnArchivoNuevo) {
    const CasoVersion& caso = GetParam();
    CarpetaTemporal carpeta;
    const QString ruta = archivo(carpeta);
    ejecutarGuion(ruta, guion(caso.version) + QString::fromUtf8(caso.ajuste));
    const Foto antes = fotografiar(ruta);
    ASSERT_EQ(antes.version, caso.version);

    const Foto despues = esperarAperturaCompleta(carpeta, antes);
    {
        AppDatabase db(carpeta.ruta());
        esperarLecturaTipada(db, despues);
        for (const auto& [sql, esperado] : caso.valores) {
            const auto filas = db.consultar(QString::fromUtf8(sql));
            ASSERT_EQ(filas.size(), 1u) << sql;
            EXPECT_EQ(leerTexto(filas.front().valores().front()).value_or(QStringLiteral("NULL")), QString::fromUtf8(esperado)) << sql;
        }
    }

    // Every step may run again: an opening that failed after them leaves the old version stored.
    ejecutarGuion(ruta, QStringLiteral("PRAGMA user_version = %1").arg(caso.version));
    esperarAperturaCompleta(carpeta, despues);
}

INSTANTIATE_TEST_SUITE_P(
    ActualizacionEsquema, DesdeVersionAntigua,
    ::testing::Values(
        CasoVersion{"v01", 1},
        CasoVersion{"v21", 21, "",
                    {{"SELECT equipos_programados FROM servicios_tecnicos WHERE id = 's1'", "[]"},
                     {"SELECT tipo FROM ubicaciones WHERE id = 'u2'", "EMPRESA"},
                     {"SELECT uso_general FROM inventarios WHERE id = 'i1'", "0"}}},
        CasoVersion{"v26", 26, "", {{"SELECT typeof(cantidad) FROM repuestos_dados_de_baja WHERE id = 'r1'", "real"}}},
        CasoVersion{"v45", 45},
        CasoVersion{"v57", 57},
        CasoVersion{"v57_sin_repuestos_dados_de_baja", 57, "DROP TABLE repuestos_dados_de_baja;"},
        CasoVersion{"v58_sin_cola", 58},
        CasoVersion{"v69", 69},
        CasoVersion{"v69_con_observaciones_solicitud", 69,
                    "ALTER TABLE equipos_en_servicio ADD COLUMN observaciones_solicitud TEXT;"
                    "UPDATE equipos_en_servicio SET observaciones_solicitud = 'Frágil';"}),
    [](const ::testing::TestParamInfo<CasoVersion>& info) { return std::string(info.param.nombre); });

// ---- the guarded rebuild of the written-off parts table ----

struct ParadaRepuestos {
    const char* nombre;
    const char* preparar;    // run on the file at version 57
    const char* trasCopia;   // run inside the rebuild right after the copy, or nothing
    QString mensaje;
    const char* corregir;    // what the user's correction does
};

void PrintTo(const ParadaRepuestos& caso, std::ostream* salida) { *salida << caso.nombre; }

class ParadaDelRepuestosDadosDeBaja : public ::testing::TestWithParam<ParadaRepuestos> {};

TEST_P(ParadaDelRepuestosDadosDeBaja, NoCambiaNadaYSeSuperaAlCorregirElDato) {
    const ParadaRepuestos& caso = GetParam();
    CarpetaTemporal carpeta;
    const QString ruta = archivo(carpeta);
    ejecutarGuion(ruta, guion(57) + QString::fromUtf8(caso.preparar));
    const Foto antes = fotografiar(ruta);
    {
        AppDatabase db(carpeta.ruta());
        Sonda sonda([&](const QString& sql) {
            if (caso.trasCopia && sql.startsWith(QStringLiteral("INSERT INTO repuestos_dados_de_baja_v58"))) {
                db.ejecutar(QString::fromUtf8(caso.trasCopia));
            }
        });
        EXPECT_EQ(mensajeDeParada(db), caso.mensaje);
    }
    esperarSinCambios(antes, fotografiar(ruta));

    ejecutarGuion(ruta, QString::fromUtf8(caso.corregir));
    esperarAperturaCompleta(carpeta, fotografiar(ruta));
}

const char* const kFilaRepuesto = "INSERT INTO repuestos_dados_de_baja (id, servicio_id, tecnico_id, inventario_id, codigo, nombre, "
                                  "unidad, cantidad, motivo, fecha) VALUES ";

INSTANTIATE_TEST_SUITE_P(
    ActualizacionEsquema, ParadaDelRepuestosDadosDeBaja,
    ::testing::Values(
        ParadaRepuestos{"solo_la_copia", "ALTER TABLE repuestos_dados_de_baja RENAME TO repuestos_dados_de_baja_v58;", nullptr,
                        QStringLiteral("Migración 58 detenida: existe repuestos_dados_de_baja_v58 pero no repuestos_dados_de_baja "
                                       "(un intento anterior se interrumpió). No es posible demostrar que la copia esté completa, "
                                       "por lo que no se renombra ni se borra. Requiere revisión manual antes de continuar."),
                        "ALTER TABLE repuestos_dados_de_baja_v58 RENAME TO repuestos_dados_de_baja;"},
        ParadaRepuestos{"faltan_columnas",
                        "ALTER TABLE repuestos_dados_de_baja DROP COLUMN estado;"
                        "ALTER TABLE repuestos_dados_de_baja DROP COLUMN marca;",
                        nullptr, detenida(QStringLiteral("a la tabla le faltan las columnas marca, estado.")),
                        "ALTER TABLE repuestos_dados_de_baja ADD COLUMN marca TEXT;"
                        "ALTER TABLE repuestos_dados_de_baja ADD COLUMN estado TEXT NOT NULL DEFAULT 'PENDIENTE';"},
        ParadaRepuestos{"sin_id",
                        "INSERT INTO repuestos_dados_de_baja (id, servicio_id, tecnico_id, inventario_id, codigo, nombre, unidad, "
                        "cantidad, motivo, fecha) VALUES (NULL, 's1', 'us1', 'i1', 'R', 'N', 'UND', 1, 'M', 1),"
                        "(' ', 's1', 'us1', 'i1', 'R', 'N', 'UND', 1, 'M', 1);",
                        nullptr,
                        detenida(QStringLiteral("registros sin id (filas internas 4, 5); sus movimientos y operaciones "
                                                "pendientes no pueden asociarse inequívocamente.")),
                        "UPDATE repuestos_dados_de_baja SET id = 'r-' || rowid WHERE id IS NULL OR TRIM(id) = '';"},
        ParadaRepuestos{"ids_repetidos",
                        "INSERT INTO repuestos_dados_de_baja (id, servicio_id, tecnico_id, inventario_id, codigo, nombre, unidad, "
                        "cantidad, motivo, fecha) VALUES ('r1', 's1', 'us1', 'i1', 'R', 'N', 'UND', 1, 'M', 1),"
                        "('r3', 's1', 'us1', 'i1', 'R', 'N', 'UND', 1, 'M', 1), ('r3', 's1', 'us1', 'i1', 'R', 'N', 'UND', 2, 'M', 1);",
                        nullptr,
                        detenida(QStringLiteral("ids repetidos (r1 x2, r3 x3); no se puede determinar a qué registro "
                                                "corresponden sus movimientos y recepciones.")),
                        "UPDATE repuestos_dados_de_baja SET id = id || '-' || rowid WHERE rowid > 3;"},
        // A tab alone is empty; a missing brand is allowed.
        ParadaRepuestos{"campos_obligatorios_vacios",
                        "INSERT INTO repuestos_dados_de_baja (id, servicio_id, tecnico_id, inventario_id, codigo, nombre, marca, "
                        "unidad, cantidad, motivo, fecha) VALUES ('r7', 's1', 'us1', 'i1', char(9), 'N', NULL, 'UND', 1, 'M', 1),"
                        "('r8', 's1', 'us1', 'i1', 'R', 'N', 'X', 'UND', NULL, ' ' || char(10), 1);",
                        nullptr, detenida(QStringLiteral("campos obligatorios vacíos: r7.codigo, r8.cantidad, r8.motivo.")),
                        "UPDATE repuestos_dados_de_baja SET codigo = 'R-07' WHERE id = 'r7';"
                        "UPDATE repuestos_dados_de_baja SET cantidad = 1, motivo = 'Golpe' WHERE id = 'r8';"},
        // Once the stray row is gone the earlier copy matches the table: it is dropped and the rebuild proceeds.
        ParadaRepuestos{"copia_anterior_con_un_registro_ajeno",
                        "CREATE TABLE repuestos_dados_de_baja_v58 AS SELECT * FROM repuestos_dados_de_baja;"
                        "INSERT INTO repuestos_dados_de_baja_v58 (id, servicio_id, tecnico_id, inventario_id, codigo, nombre, unidad, "
                        "cantidad, motivo, fecha, estado) VALUES ('r9', 's1', 'us1', 'i1', 'R', 'N', 'UND', 1, 'M', 1, 'PENDIENTE');",
                        nullptr,
                        detenida(QStringLiteral("la copia temporal repuestos_dados_de_baja_v58 contiene 1 registro(s) que no "
                                                "están en repuestos_dados_de_baja; no se descarta información que podría no ser "
                                                "recuperable.")),
                        "DELETE FROM repuestos_dados_de_baja_v58 WHERE id = 'r9';"},
        ParadaRepuestos{"copia_anterior_sin_columnas_comunes", "CREATE TABLE repuestos_dados_de_baja_v58 (otra TEXT);", nullptr,
                        detenida(QStringLiteral("la copia temporal repuestos_dados_de_baja_v58 contiene 1 registro(s) que no "
                                                "están en repuestos_dados_de_baja; no se descarta información que podría no ser "
                                                "recuperable.")),
                        "DROP TABLE repuestos_dados_de_baja_v58;"},
        ParadaRepuestos{"copia_distinta", "", "UPDATE repuestos_dados_de_baja_v58 SET cantidad = 3 WHERE id = 'r1'",
                        detenida(QStringLiteral("la verificación falló (originales=3, copiados=3, idénticos=2).")), ""}),
    [](const ::testing::TestParamInfo<ParadaRepuestos>& info) { return std::string(info.param.nombre); });

// ---- repeated runs after a stop or a failure ----

// A stop from a version between 29 and 45 leaves the report table already rebuilt without the two
// variable-parameter columns; the next opening must not try to rebuild it from them again.
TEST(ActualizacionEsquema, UnaParadaDesdeUnaVersionEntre29Y45SeSuperaEnLaSiguienteApertura) {
    CarpetaTemporal carpeta;
    const QString ruta = archivo(carpeta);
    ejecutarGuion(ruta, guion(45) + QStringLiteral("INSERT INTO repuestos_dados_de_baja (id, servicio_id, tecnico_id, "
                                                   "inventario_id, codigo, nombre, unidad, cantidad, motivo, fecha) "
                                                   "VALUES ('r1', 's1', 'us1', 'i1', 'R', 'N', 'UND', 1, 'M', 1);"));
    const Foto antes = fotografiar(ruta);
    {
        AppDatabase db(carpeta.ruta());
        EXPECT_TRUE(mensajeDeParada(db).contains(QStringLiteral("ids repetidos (r1 x2)")));
    }
    const Foto detenida = fotografiar(ruta);
    EXPECT_EQ(detenida.version, 45);
    EXPECT_FALSE(detenida.columnas[QStringLiteral("informes_generales")].contains(QStringLiteral("parametros_variables")));
    esperarMismasFilas(antes, detenida);

    ejecutarGuion(ruta, QStringLiteral("UPDATE repuestos_dados_de_baja SET id = 'r1-b' WHERE rowid = 4;"));
    esperarAperturaCompleta(carpeta, fotografiar(ruta));
}

// The failure stands for anything that ends a rebuild halfway (a full disk, the program closed):
// it is raised after each statement of every rebuild in turn.
TEST(ActualizacionEsquema, UnFalloEntreLasSentenciasDeUnaReconstruccionNoPierdeFilas) {
    for (const int version : {26, 45}) {
        QStringList sentencias;
        {
            CarpetaTemporal carpeta;
            ejecutarGuion(archivo(carpeta), guion(version));
            Sonda sonda([&](const QString& sql) { sentencias << sql; });
            abrir(carpeta);
        }
        // Steps 46, 47, 48 and 58: create the copy, copy, drop, rename.
        ASSERT_EQ(sentencias.size(), 16) << sentencias.join(QLatin1Char('\n')).toStdString();

        for (qsizetype k = 0; k < sentencias.size(); ++k) {
            SCOPED_TRACE(QStringLiteral("versión %1, fallo tras: %2").arg(version).arg(sentencias[k].left(60)).toStdString());
            CarpetaTemporal carpeta;
            const QString ruta = archivo(carpeta);
            ejecutarGuion(ruta, guion(version));
            const Foto antes = fotografiar(ruta);
            {
                qsizetype n = 0;
                Sonda sonda([&](const QString&) {
                    if (n++ == k) throw Fallo(QStringLiteral("fallo simulado"));
                });
                EXPECT_THROW(abrir(carpeta), Fallo);
            }
            const Foto tras = fotografiar(ruta);
            EXPECT_EQ(tras.version, version);
            EXPECT_FALSE(tras.esquema.contains(QStringLiteral("table informes_generales_new")));
            EXPECT_FALSE(tras.esquema.contains(QStringLiteral("table repuestos_dados_de_baja_v58")));
            esperarMismasFilas(antes, tras);

            esperarAperturaCompleta(carpeta, antes);
        }
    }
}

// An older version rebuilt the report table without a transaction; a start that died in the
// middle left a copy beside the table, or only the copy.
TEST(ActualizacionEsquema, UnaReconstruccionInterrumpidaPorUnaVersionAnteriorSeRecupera) {
    struct Caso {
        const char* nombre;
        const char* ajuste;
    };
    for (const Caso& caso : {Caso{"solo la copia", "ALTER TABLE informes_generales RENAME TO informes_generales_new;"},
                             Caso{"copia completa", "CREATE TABLE informes_generales_new AS SELECT * FROM informes_generales;"},
                             Caso{"copia vacía", "CREATE TABLE informes_generales_new AS SELECT * FROM informes_generales WHERE 0;"}}) {
        SCOPED_TRACE(caso.nombre);
        CarpetaTemporal carpeta;
        const QString ruta = archivo(carpeta);
        ejecutarGuion(ruta, guion(45));
        const Foto antes = fotografiar(ruta);
        ejecutarGuion(ruta, QString::fromUtf8(caso.ajuste));
        esperarAperturaCompleta(carpeta, antes);
    }

    // A copy holding a report that the table lacks is not thrown away.
    CarpetaTemporal carpeta;
    const QString ruta = archivo(carpeta);
    ejecutarGuion(ruta, guion(45) + QStringLiteral("CREATE TABLE informes_generales_new AS SELECT * FROM informes_generales;"
                                                   "DELETE FROM informes_generales WHERE id = 'ig2';"));
    const Foto antes = fotografiar(ruta);
    {
        AppDatabase db(carpeta.ruta());
        const QString mensaje = mensajeDeParada(db);
        EXPECT_TRUE(mensaje.contains(QStringLiteral("la copia temporal informes_generales_new contiene 1 registro(s)")))
            << mensaje.toStdString();
    }
    const Foto tras = fotografiar(ruta);
    EXPECT_EQ(tras.version, 45);
    EXPECT_EQ(tras.filas[QStringLiteral("informes_generales_new")].size(), 2);
    esperarMismasFilas(antes, tras);
}

}  // namespace
