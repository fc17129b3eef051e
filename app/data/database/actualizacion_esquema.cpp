/*
 * Brings the local SQLite schema from a stored version up to the current one by running, in
 * ascending order, each numbered step whose number is above the starting version. Before any step,
 * it renames a leftover report-table copy back into place. Most steps create a table or add
 * missing columns. Steps 46 to 48 rebuild the report table and step 58 rebuilds the written-off
 * parts table, each inside a transaction that creates a copy, fills and checks it, drops the
 * original and renames the copy. Each rebuild statement goes through _sentenciaDeReconstruccion,
 * which hands its text to an optional probe after it runs.
 */
#include "database/actualizacion_esquema.h"

#include "database/app_database.h"
#include "database/todas_las_tablas.h"

#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <algorithm>
#include <utility>

namespace korvan {

namespace {

const QString kEtiquetaActualizacion = QStringLiteral("BASE LOCAL: ");

// Several statements below spell these table names out literally, so those statements and these
// constants must change together.
const QString kInformes = QStringLiteral("informes_generales");
const QString kInformesCopia = QStringLiteral("informes_generales_new");
const QString kRepuestos = QStringLiteral("repuestos_dados_de_baja");
const QString kRepuestosCopia = QStringLiteral("repuestos_dados_de_baja_v58");

// A function-local static, so the probe exists on first use; it starts empty, and while it is
// empty _sentenciaDeReconstruccion calls nothing.
std::function<void(const QString&)>& sondaReconstruccion() {
    static std::function<void(const QString&)> sonda;
    return sonda;
}

// The report table as steps 46 and 47 rebuilt it: the eighteen columns of today plus, in the
// twenty-column form of step 46, the two variable-parameter columns that step 47 drops again.
// Step 48 gives it the binding's layout, with the check on `enviado_cliente`.
const QStringList kInformes18 = {
    QStringLiteral("id TEXT NOT NULL PRIMARY KEY"),
    QStringLiteral("servicio_id TEXT NOT NULL UNIQUE"),
    QStringLiteral("empresa_id TEXT NOT NULL"),
    QStringLiteral("ubicacion_id TEXT NOT NULL"),
    QStringLiteral("contacto_id TEXT NOT NULL"),
    QStringLiteral("tecnico_id TEXT NOT NULL"),
    QStringLiteral("consecutivo TEXT NOT NULL"),
    QStringLiteral("fecha INTEGER NOT NULL"),
    QStringLiteral("ots TEXT"),
    QStringLiteral("tipo_servicio TEXT NOT NULL"),
    QStringLiteral("trabajo_realizado TEXT"),
    QStringLiteral("diagnostico TEXT"),
    QStringLiteral("recomendaciones TEXT"),
    QStringLiteral("observaciones TEXT"),
    QStringLiteral("estado TEXT NOT NULL DEFAULT 'En Proceso'"),
    QStringLiteral("enviado_cliente INTEGER NOT NULL DEFAULT 0"),
    QStringLiteral("fecha_envio INTEGER"),
    QStringLiteral("fotos TEXT NOT NULL DEFAULT '[]'"),
};
// Appended after the eighteen, so in step 46's copy the two variable-parameter columns come last.
const QStringList kInformes20 = kInformes18 + QStringList{
    QStringLiteral("parametros_variables TEXT NOT NULL DEFAULT '[]'"),
    QStringLiteral("otro_parametro_variable TEXT"),
};

// The columns that the rebuild of the written-off parts table carries over, and the required
// ones whose emptiness stops it (text columns are empty when only blanks remain).
const QStringList kColumnasRepuestos = {
    QStringLiteral("id"), QStringLiteral("servicio_id"), QStringLiteral("tecnico_id"), QStringLiteral("inventario_id"),
    QStringLiteral("codigo"), QStringLiteral("nombre"), QStringLiteral("marca"), QStringLiteral("unidad"),
    QStringLiteral("cantidad"), QStringLiteral("motivo"), QStringLiteral("estado"), QStringLiteral("fecha"),
};
// The flag says whether the column is text: a text column counts as empty when it is NULL or when
// only spaces, tabs and line breaks remain after trimming, and any other column counts as empty
// only when it is NULL. marca is not listed, so it may be empty.
const std::pair<const char*, bool> kObligatoriosRepuestos[] = {
    {"servicio_id", true}, {"tecnico_id", true}, {"inventario_id", true}, {"codigo", true}, {"nombre", true},
    {"unidad", true}, {"cantidad", false}, {"motivo", true}, {"estado", true}, {"fecha", false},
};

// Keeps the first space-separated word of each definition, so "fecha INTEGER NOT NULL" gives
// "fecha"; these names become the INSERT ... SELECT column lists.
QStringList nombresDe(const QStringList& definiciones) {
    QStringList nombres;
    for (const QString& d : definiciones) nombres << d.section(QLatin1Char(' '), 0, 0);
    return nombres;
}

// For example, crearTabla("t", {"a TEXT", "b INTEGER"}) gives "CREATE TABLE t (a TEXT, b
// INTEGER)"; without IF NOT EXISTS, a leftover table of that name makes the statement fail.
QString crearTabla(const QString& nombre, const QStringList& definiciones) {
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(nombre, definiciones.join(QStringLiteral(", ")));
}

// A binding's layout under another name, without IF NOT EXISTS: a table left under that name
// makes the statement fail instead of receiving the copy.
QString crearConLayoutDe(const TablaBase& tabla, const QString& nombre) {
    DescripcionTabla descripcion = tabla.descripcion();
    descripcion.nombre = nombre;
    QString sql = sentenciaCreacion(descripcion);
    // This relies on sentenciaCreacion emitting exactly this prefix; any other spelling is left
    // unchanged by replace.
    sql.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "), QStringLiteral("CREATE TABLE "));
    return sql;
}

// "o.a IS c.a AND o.b IS c.b"
QString mismosValores(const QStringList& columnas) {
    QStringList terminos;
    for (const QString& c : columnas) {
        // IS rather than = makes two NULLs compare equal; with =, a row holding any NULL would
        // never match.
        const QString citada = identificadorCitado(c);
        terminos << QStringLiteral("o.%1 IS c.%1").arg(citada);
    }
    return terminos.join(QStringLiteral(" AND "));
}

// Every stop of step 58 goes through here, so each message carries the same prefix and the same
// note that the parts table is kept.
[[noreturn]] void detener(const QString& detalle) {
    throw ErrorEstado(QStringLiteral("Migración 58 detenida sin modificar datos: ") + detalle + QStringLiteral(" La tabla ") +
                      kRepuestos + QStringLiteral(" se conserva intacta; corrija el dato indicado y vuelva a abrir la app."));
}

}  // namespace

// Replaces any earlier probe; passing an empty function turns it off.
void ActualizacionEsquema::establecerSondaReconstruccion(std::function<void(const QString&)> sonda) {
    sondaReconstruccion() = std::move(sonda);
}

void ActualizacionEsquema::ejecutar(int desde) {
    diagnostico::escribir(diagnostico::categoria::db(), kEtiquetaActualizacion, QStringLiteral("actualizando el esquema de la base local."),
                          {{QStringLiteral("DESDE"), QString::number(desde)},
                           {QStringLiteral("HASTA"), QString::number(AppDatabase::schemaVersion)}});
    // Runs before the steps so that steps 29 and 46 to 48 find informes_generales under its own
    // name.
    _recuperarReconstruccionInterrumpida();

    // The step lambdas capture by reference, and the array and the bindings only need to live for
    // this call.
    const EsquemaKorvan& t = _db;
    // A step runs when its number is above desde. Starting from 45, steps 46 onward run; starting
    // from schemaVersion, none run. Numbers missing from the list run nothing.
    const std::pair<int, std::function<void()>> pasos[] = {
        {2, [&] { _crear(t.serviciosTecnicos()); }},
        {4, [&] { _crear(t.ubicaciones()); }},
        {5, [&] { _crear(t.contactos()); }},
        {7, [&] { _crear(t.notificaciones()); }},
        {8, [&] { _agregarSiFaltan({&t.notificaciones().destinatarioUsuarioId()}); }},
        {10, [&] { _crear(t.equipos()); }},
        {11, [&] { _agregarSiFaltan({&t.contactos().tipo()}); }},
        {12, [&] { _crear(t.horariosEmpresas()); }},
        {13, [&] { _agregarSiFaltan({&t.serviciosTecnicos().quienRecibeId()}); }},
        {14, [&] { _agregarSiFaltan({&t.serviciosTecnicos().vehiculo()}); }},
        {15, [&] { _agregarSiFaltan({&t.equipos().serialInterno()}); }},
        {16, [&] { _crear(t.vehiculos()); }},
        {17, [&] {
             // These columns are added one by one with raw SQL types written here, not taken from
             // the vehicle binding.
             const char* columnas[][2] = {{"tecnico_id", "TEXT"}, {"tarjeta_propiedad", "BLOB"},
                                          {"tarjeta_propiedad_nombre", "TEXT"}, {"soat", "BLOB"}, {"soat_nombre", "TEXT"},
                                          {"tecnomecanica", "BLOB"}, {"tecnomecanica_nombre", "TEXT"}};
             for (const auto& [columna, tipo] : columnas) {
                 _agregarSiFalta(QStringLiteral("vehiculos"), QLatin1String(columna), QLatin1String(tipo));
             }
         }},
        {18, [&] { _crear(t.evidenciasFotograficas()); }},
        {19, [&] {
             _crear(t.inventarios());
             _crear(t.inventariosTecnicos());
             _crear(t.movimientosInventario());
         }},
        {20, [&] { _crear(t.repuestosUtilizados()); }},
        {21, [&] { _crear(t.informesGenerales()); }},
        {22, [&] { _crear(t.equipoIntervenidos()); }},
        {23, [&] { _agregarSiFaltan({&t.equipoIntervenidos().requiereCertificado()}); }},
        {24, [&] { _crear(t.repuestosDadosDeBaja()); }},
        {25, [&] { _agregarSiFalta(kRepuestos, QStringLiteral("estado"), QStringLiteral("TEXT NOT NULL DEFAULT 'PENDIENTE'")); }},
        {26, [&] { _crear(t.seguimientosServicio()); }},
        {27, [&] {
             // The column is looked up first so that a run on a table without it does not fail on
             // the DROP.
             if (_columnas(QStringLiteral("servicios_tecnicos")).contains(QStringLiteral("tipo_informe"))) {
                 _db.ejecutar(QStringLiteral("ALTER TABLE servicios_tecnicos DROP COLUMN tipo_informe"));
             }
         }},
        {28, [&] { _agregarSiFaltan({&t.serviciosTecnicos().equiposProgramados()}); }},
        // Looks first: a table that already has the columns (a repeated run) keeps them as they are.
        {29, [&] {
             _agregarSiFalta(kInformes, QStringLiteral("parametros_variables"), QStringLiteral("TEXT NOT NULL DEFAULT '[]'"));
             _agregarSiFalta(kInformes, QStringLiteral("otro_parametro_variable"), QStringLiteral("TEXT"));
         }},
        {30, [&] { _crear(t.usuariosDocumentos()); }},
        {31, [&] { _crear(t.sesionesUsuarios()); }},
        {32, [&] {
             const auto& s = t.serviciosTecnicos();
             _agregarSiFaltan({&s.nombreQuienFirma(), &s.cargoQuienFirma(), &s.firmaQuienRecibe()});
         }},
        {38, [&] {
             // This step adds the column without looking first. It swallows only the
             // duplicate-column error for this exact column, so a repeated run passes while any
             // other error still propagates.
             try {
                 _db.ejecutar(QStringLiteral("ALTER TABLE equipo_intervenidos ADD COLUMN ") +
                              definicionColumna(t.equipoIntervenidos().magnitudVariable().descripcion()));
             } catch (const ErrorBaseDatos& e) {
                 if (!e.mensaje().contains(QStringLiteral("duplicate column name: magnitud_variable"))) throw;
             }
         }},
        {39, [&] { _agregarSiFaltan({&t.equipoIntervenidos().recomendaciones()}); }},
        {40, [&] {
             const auto& v = t.vehiculos();
             _agregarSiFaltan({&v.fechaVencimientoSoat(), &v.fechaVencimientoTecnomecanica()});
         }},
        {41, [&] {
             _crear(t.solicitudesIngresos());
             _crear(t.equiposEnServicio());
         }},
        {44, [&] {
             const auto& s = t.solicitudesIngresos();
             _agregarSiFaltan({&s.aNombreDe(), &s.direccionInforme(), &s.telefonoInforme(), &s.ciudadInforme(),
                               &s.correoInforme()});
         }},
        {45, [&] { _crear(t.trazabilidadesEquipo()); }},
        // Steps 46 and 47 start from the twenty-column table; once 47 or 48 has rebuilt it
        // (a repeated run) only step 48 runs again.
        {46, [&] {
             if (_informesTienenParametrosVariables()) {
                 // The copy has a fixed twenty-column layout, so whatever definitions these
                 // columns had are replaced by the ones in kInformes20.
                 _reconstruirInformesGenerales(crearTabla(kInformesCopia, kInformes20), nombresDe(kInformes20));
             }
         }},
        {47, [&] {
             if (_informesTienenParametrosVariables()) {
                 // Both the copy and the INSERT list hold only the eighteen columns, so the two
                 // variable-parameter columns and their data are left behind.
                 _reconstruirInformesGenerales(crearTabla(kInformesCopia, kInformes18), nombresDe(kInformes18));
             }
         }},
        {48, [&] {
             // Runs on every pass from below 48, even when the table already has this layout. A
             // row that breaks a constraint of the binding's layout makes the INSERT fail and
             // stops the step.
             _reconstruirInformesGenerales(crearConLayoutDe(t.informesGenerales(), kInformesCopia), nombresDe(kInformes18));
         }},
        {49, [&] { _crear(t.usuarios()); }},
        {50, [&] { _agregarSiFaltan({&t.usuarios().pilaVigente()}); }},
        {51, [&] {
             _crear(t.inventarioHerramientas());
             _crear(t.inventarioEquipos());
         }},
        {52, [&] {
             const auto& e = t.inventarioEquipos();
             _agregarSiFaltan({&e.rango(), &e.referencia(), &e.cantidad(), &e.certificadoCalibracion()});
         }},
        {53, [&] { _crear(t.intervenciones()); }},
        {54, [&] { _agregarSiFaltan({&t.inventarioHerramientas().cantidad()}); }},
        {56, [&] {
             const auto& e = t.equiposEnServicio();
             _agregarSiFaltan({&e.responsableEntregaId(), &e.numeroGuia(), &e.fotoGuia(), &e.pdfGuia(), &e.fotoPaquete(),
                               &e.observacionesEntrega()});
         }},
        {57, [&] { _crear(t.syncPendientes()); }},
        {58, [&] { _migrarRepuestosDadosDeBajaV58(); }},
        {59, [&] {
             // Creates the queue table only when no table of that name exists.
             if (!_existeTabla(QStringLiteral("sync_pendientes"))) _crear(t.syncPendientes());
         }},
        {60, [&] { _crear(t.inventarioHerramientaAsignaciones()); }},
        {61, [&] { _crear(t.inventarioHerramientaMovimientos()); }},
        {62, [&] { _db._crearTablaDocumentos(); }},
        {64, [&] { _db._crearSoporteCola(); }},
        {65, [&] { _agregarSiFaltan({&t.inventarios().usoGeneral()}); }},
        {66, [&] { _crear(t.informesLaboratorio()); }},
        {67, [&] { _crear(t.borradoresInformesGenerales()); }},
        {68, [&] { _crear(t.borradoresIngresoEquipos()); }},
        {69, [&] { _db._asegurarTipoUbicacion(); }},
        {70, [&] { _agregarSiFaltan({&t.equiposEnServicio().observacionesSolicitud()}); }},
    };
    // Pairs run in array order, so the entries must stay listed in ascending step number.
    for (const auto& [version, paso] : pasos) {
        if (desde < version) paso();
    }
}

// ---- the report table ----

// An older version rebuilt the report table without a transaction: when it died between the
// drop and the rename, only the copy is left. The copy was complete (the copy is one statement
// and came before the drop), so it takes the table's name back before any step looks for it.
void ActualizacionEsquema::_recuperarReconstruccionInterrumpida() {
    // Nothing to do when the table exists, because a copy left beside it is handled by the
    // rebuild, or when neither table exists.
    if (_existeTabla(kInformes) || !_existeTabla(kInformesCopia)) return;
    diagnostico::escribir(diagnostico::categoria::db(), kEtiquetaActualizacion, QStringLiteral("se recupera la tabla de informes de una reconstrucción interrumpida."),
                          {{QStringLiteral("TABLA"), kInformesCopia}});
    _db.ejecutar(QStringLiteral("ALTER TABLE informes_generales_new RENAME TO informes_generales"));
}

bool ActualizacionEsquema::_informesTienenParametrosVariables() {
    // Both columns must be present; a table holding only one of them is treated as already
    // rebuilt.
    const QSet<QString> columnas = _columnas(kInformes);
    return columnas.contains(QStringLiteral("parametros_variables")) &&
           columnas.contains(QStringLiteral("otro_parametro_variable"));
}

void ActualizacionEsquema::_reconstruirInformesGenerales(const QString& crearCopia, const QStringList& columnas) {
    const QString lista = columnas.join(QStringLiteral(", "));
    _db.transaccion([&] {
        // A copy left by an older version that died before its drop: the table is still whole,
        // so the copy may go, unless it holds a row the table lacks.
        if (_existeTabla(kInformesCopia)) {
            // Compares on the columns both tables share. The sort only fixes the order of the
            // terms. With no shared column, _filasSinIgual reports 1 and the step stops.
            QStringList comunes = (_columnas(kInformesCopia) & _columnas(kInformes)).values();
            std::sort(comunes.begin(), comunes.end());
            // Counts the copy's rows that have no row in the table with equal values in every
            // compared column, NULLs included.
            const std::int64_t sueltas = _filasSinIgual(kInformesCopia, kInformes, comunes);
            if (sueltas > 0) {
                throw ErrorEstado(QStringLiteral("La actualización de la base local se detuvo sin modificar datos: la copia "
                                                 "temporal %1 contiene %2 registro(s) que no están en %3 (un intento anterior "
                                                 "se interrumpió). Requiere revisión manual antes de continuar.")
                                      .arg(kInformesCopia)
                                      .arg(sueltas)
                                      .arg(kInformes));
            }
            _sentenciaDeReconstruccion(QStringLiteral("DROP TABLE informes_generales_new"));
        }
        // Order matters: the copy is filled before the original is dropped, and the rename comes
        // last, so informes_generales only ever names a complete table.
        _sentenciaDeReconstruccion(crearCopia);
        // One list names both the target and the source columns, so data is carried by name, not
        // by position; a listed column absent from the old table makes the statement fail.
        _sentenciaDeReconstruccion(QStringLiteral("INSERT INTO informes_generales_new (%1) SELECT %1 FROM informes_generales").arg(lista));
        _sentenciaDeReconstruccion(QStringLiteral("DROP TABLE informes_generales"));
        _sentenciaDeReconstruccion(QStringLiteral("ALTER TABLE informes_generales_new RENAME TO informes_generales"));
    });
}

// ---- the written-off parts table ----

// Gives the table its text key, REAL quantity, optional brand and required state. Its rows are
// named by stock movements, receptions and queued operations, so none may be lost or merged:
// the rows are proved transferable, copied, the copy is proved complete and identical, and only
// then does it replace the table. Everything runs in one transaction, so a stop undoes it all.
void ActualizacionEsquema::_migrarRepuestosDadosDeBajaV58() {
    _db.transaccion([&] {
        const bool hayTabla = _existeTabla(kRepuestos);
        const bool hayCopia = _existeTabla(kRepuestosCopia);
        // With neither table present there is nothing to carry over, so the table is created
        // directly in the new layout.
        if (!hayTabla && !hayCopia) {
            _crear(_db.repuestosDadosDeBaja());
            return;
        }
        // Unlike the report table, a lone copy here is neither renamed nor dropped.
        if (!hayTabla) {
            throw ErrorEstado(QStringLiteral(
                "Migración 58 detenida: existe repuestos_dados_de_baja_v58 pero no repuestos_dados_de_baja (un intento "
                "anterior se interrumpió). No es posible demostrar que la copia esté completa, por lo que no se renombra "
                "ni se borra. Requiere revisión manual antes de continuar."));
        }
        // The checks run before anything is copied, so a stop leaves both tables as they were.
        _verificarRepuestosDadosDeBaja();
        // Counted before the copy so it can be compared with the copy's count afterwards.
        const std::int64_t originales = _contar(QStringLiteral("SELECT COUNT(*) AS n FROM repuestos_dados_de_baja"));

        if (hayCopia) {
            const QSet<QString> enCopia = _columnas(kRepuestosCopia);
            QStringList comunes;
            // Only the carried-over columns that the leftover copy actually has are compared, in
            // kColumnasRepuestos order.
            for (const QString& c : kColumnasRepuestos) {
                if (enCopia.contains(c)) comunes << c;
            }
            const std::int64_t sueltas = _filasSinIgual(kRepuestosCopia, kRepuestos, comunes);
            if (sueltas > 0) {
                detener(QStringLiteral("la copia temporal %1 contiene %2 registro(s) que no están en %3; no se descarta "
                                       "información que podría no ser recuperable.")
                            .arg(kRepuestosCopia)
                            .arg(sueltas)
                            .arg(kRepuestos));
            }
            // The leftover copy is dropped only after each of its rows has been shown to exist in
            // the table, so a fresh copy can take its name.
            _sentenciaDeReconstruccion(QStringLiteral("DROP TABLE repuestos_dados_de_baja_v58"));
        }

        const QString lista = kColumnasRepuestos.join(QStringLiteral(", "));
        // The copy gets the binding's layout, so that layout's constraints apply to every copied
        // row, and a row that breaks one makes the INSERT fail.
        _sentenciaDeReconstruccion(crearConLayoutDe(_db.repuestosDadosDeBaja(), kRepuestosCopia));
        _sentenciaDeReconstruccion(
            QStringLiteral("INSERT INTO repuestos_dados_de_baja_v58 (%1) SELECT %1 FROM repuestos_dados_de_baja").arg(lista));
        // Counts the original rows whose copy, matched by id, holds the same value in each
        // carried-over column.
        const std::int64_t identicos = _contar(QStringLiteral("SELECT COUNT(*) AS n FROM repuestos_dados_de_baja o JOIN "
                                                              "repuestos_dados_de_baja_v58 c ON c.id = o.id WHERE ") +
                                               mismosValores(kColumnasRepuestos));
        const std::int64_t copiados = _contar(QStringLiteral("SELECT COUNT(*) AS n FROM repuestos_dados_de_baja_v58"));
        // All three counts must agree. For example, 10 originals, 10 copied and 9 identical means
        // one row changed on the way, and the step stops before the drop.
        if (originales != copiados || copiados != identicos) {
            detener(QStringLiteral("la verificación falló (originales=%1, copiados=%2, idénticos=%3).")
                        .arg(originales)
                        .arg(copiados)
                        .arg(identicos));
        }
        // Reached only after the checks pass; the rename then gives the verified copy the table's
        // name.
        _sentenciaDeReconstruccion(QStringLiteral("DROP TABLE repuestos_dados_de_baja"));
        _sentenciaDeReconstruccion(QStringLiteral("ALTER TABLE repuestos_dados_de_baja_v58 RENAME TO repuestos_dados_de_baja"));
    });
}

// The checks before the copy, in order; the first that fails stops the step.
void ActualizacionEsquema::_verificarRepuestosDadosDeBaja() {
    // Missing columns are checked first because every later query here names them.
    const QSet<QString> presentes = _columnas(kRepuestos);
    QStringList faltantes;
    for (const QString& c : kColumnasRepuestos) {
        if (!presentes.contains(c)) faltantes << c;
    }
    if (!faltantes.isEmpty()) {
        detener(QStringLiteral("a la tabla le faltan las columnas ") + faltantes.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }

    QStringList sinId;
    // LIMIT 20 caps how many offending rows a message lists; a single row is enough to stop. The
    // rowid is reported because the id itself is missing.
    for (const FilaSql& f : _db.consultar(QStringLiteral(
             "SELECT rowid AS fila FROM repuestos_dados_de_baja WHERE id IS NULL OR TRIM(id) = '' LIMIT 20"))) {
        sinId << f.texto(u"fila").value_or(QString());
    }
    if (!sinId.isEmpty()) {
        detener(QStringLiteral("registros sin id (filas internas ") + sinId.join(QStringLiteral(", ")) +
                QStringLiteral("); sus movimientos y operaciones pendientes no pueden asociarse inequívocamente."));
    }

    QStringList repetidos;
    // Runs only once every row has a non-blank id, so a group of NULL ids never shows up here.
    for (const FilaSql& f : _db.consultar(QStringLiteral(
             "SELECT id, COUNT(*) AS veces FROM repuestos_dados_de_baja GROUP BY id HAVING COUNT(*) > 1 LIMIT 20"))) {
        repetidos << f.texto(u"id").value_or(QString()) + QStringLiteral(" x") + f.texto(u"veces").value_or(QString());
    }
    if (!repetidos.isEmpty()) {
        detener(QStringLiteral("ids repetidos (") + repetidos.join(QStringLiteral(", ")) +
                QStringLiteral("); no se puede determinar a qué registro corresponden sus movimientos y recepciones."));
    }

    QStringList vacios;
    for (const auto& [nombre, esTexto] : kObligatoriosRepuestos) {
        const QString columna = QLatin1String(nombre);
        // For codigo this gives "codigo IS NULL OR TRIM(codigo, ' ' || char(9) || char(10) ||
        // char(13)) = ''", and for cantidad only "cantidad IS NULL".
        const QString condicion =
            esTexto ? QStringLiteral("%1 IS NULL OR TRIM(%1, ' ' || char(9) || char(10) || char(13)) = ''").arg(columna)
                    : QStringLiteral("%1 IS NULL").arg(columna);
        // Up to 20 ids per column; every column is scanned before stopping, so one message lists
        // all the empty fields found.
        for (const FilaSql& f : _db.consultar(QStringLiteral("SELECT id FROM repuestos_dados_de_baja WHERE ") + condicion +
                                              QStringLiteral(" LIMIT 20"))) {
            // Each entry reads as id.column; a NULL id in a result turns into an empty string
            // before the dot.
            vacios << f.texto(u"id").value_or(QString()) + QLatin1Char('.') + columna;
        }
    }
    if (!vacios.isEmpty()) {
        detener(QStringLiteral("campos obligatorios vacíos: ") + vacios.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }
}

// ---- shared pieces ----

bool ActualizacionEsquema::_existeTabla(const QString& nombre) {
    // The name is bound as a parameter, and only entries of type table count, so a view or index
    // of that name is ignored.
    return !_db.consultar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {nombre}).empty();
}

QSet<QString> ActualizacionEsquema::_columnas(const QString& tabla) { return _db._columnasDe(tabla); }

void ActualizacionEsquema::_crear(const TablaBase& tabla) { _db.ejecutar(tabla.sentenciaCreacion()); }

// Every column is taken to belong to the first column's table. The present columns are read once
// and only the absent ones are added, so a repeated run adds nothing.
void ActualizacionEsquema::_agregarSiFaltan(const std::vector<const ColumnaBase*>& columnas) {
    if (columnas.empty()) return;
    const QString tabla = columnas.front()->tabla();
    const QSet<QString> presentes = _columnas(tabla);
    for (const ColumnaBase* c : columnas) {
        if (presentes.contains(c->nombre())) continue;
        // Both the table name and the column definition come from the bindings, and the table name
        // is quoted.
        _db.ejecutar(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(identificadorCitado(tabla), definicionColumna(c->descripcion())));
    }
}

void ActualizacionEsquema::_agregarSiFalta(const QString& tabla, const QString& columna, const QString& definicion) {
    if (_columnas(tabla).contains(columna)) return;
    // Unlike _agregarSiFaltan, the table and column are spliced in unquoted and the definition is
    // raw SQL text.
    _db.ejecutar(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(tabla, columna, definicion));
}

std::int64_t ActualizacionEsquema::_contar(const QString& sql) {
    // Expects the query to name its count n; COUNT(*) yields one row, and a NULL or unreadable n
    // reads as 0.
    return _db.consultar(sql).front().entero(u"n").value_or(0);
}

std::int64_t ActualizacionEsquema::_filasSinIgual(const QString& copia, const QString& original, const QStringList& columnas) {
    // With no columns to compare nothing can be proved, so one unmatched row is reported, and both
    // callers stop on any count above zero.
    if (columnas.isEmpty()) return 1;
    return _contar(QStringLiteral("SELECT COUNT(*) AS n FROM %1 c WHERE NOT EXISTS (SELECT 1 FROM %2 o WHERE %3)")
                       .arg(identificadorCitado(copia), identificadorCitado(original), mismosValores(columnas)));
}

void ActualizacionEsquema::_sentenciaDeReconstruccion(const QString& sql) {
    // The statement runs first; a failing statement throws before the probe is called, so the
    // probe only sees statements that succeeded.
    _db.ejecutar(sql);
    if (const auto& sonda = sondaReconstruccion()) sonda(sql);
}

}  // namespace korvan
