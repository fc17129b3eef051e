// The stored definition of every table of a new file, pinned column by column: a dropped UNIQUE,
// a changed NULL rule or default, a lost CHECK or a column out of place fails here.

#include "carpeta_temporal.h"

#include "database/app_database.h"

#include <gtest/gtest.h>

#include <map>

using namespace korvan;
using korvan::pruebas::CarpetaTemporal;

// Creates the database in a fresh temporary folder, reads back the table definitions SQLite
// stored, and compares each one with the text held in esperadas. The expected map is keyed by
// table name, so the loop runs in the map's sorted key order rather than in the order the tables
// were created. Each stored definition must match exactly, character for character, including
// quoting, spacing and clause order. A missing table ends the test at once. A differing definition
// is reported and the loop moves on. A final count check catches tables that exist in the file but
// are not listed here.
TEST(DefinicionesTablas, ArchivoNuevoGuardaLaDefinicionExactaDeCadaTabla) {
    // What sqlite_master holds: the creation text without IF NOT EXISTS and the final semicolon;
    // the columns that later ALTER TABLE statements add sit before the key.
    const std::map<QString, const char*> esperadas = {
        {"empresas",
         R"sql(CREATE TABLE "empresas" ("id" TEXT NOT NULL, "nombre" TEXT NOT NULL, "nit" TEXT NOT NULL, )sql"
         R"sql("codigo_cliente" TEXT NULL, "nombre_comercial" TEXT NULL, )sql"
         R"sql("activa" INTEGER NOT NULL DEFAULT 1 CHECK ("activa" IN (0, 1)), "fecha_creacion" INTEGER NOT NULL, )sql"
         R"sql("fecha_actualizacion" INTEGER NULL, PRIMARY KEY ("id")))sql"},
        {"ubicaciones",
         R"sql(CREATE TABLE "ubicaciones" ("id" TEXT NOT NULL, "empresa_id" TEXT NULL, "nombre" TEXT NULL, )sql"
         R"sql("direccion" TEXT NOT NULL, "ciudad" TEXT NOT NULL, "departamento" TEXT NOT NULL, "telefono" TEXT NULL, )sql"
         R"sql("correo" TEXT NULL, "activa" INTEGER NOT NULL DEFAULT 1 CHECK ("activa" IN (0, 1)), )sql"
         R"sql(tipo TEXT NOT NULL DEFAULT 'EMPRESA', PRIMARY KEY ("id")))sql"},
        {"horarios_empresas",
         R"sql(CREATE TABLE "horarios_empresas" ("id" TEXT NOT NULL, "ubicacion_id" TEXT NOT NULL, )sql"
         R"sql("dia_semana" INTEGER NOT NULL, "hora_inicio" TEXT NULL, "hora_fin" TEXT NULL, )sql"
         R"sql("activo" INTEGER NOT NULL DEFAULT 1 CHECK ("activo" IN (0, 1)), PRIMARY KEY ("id")))sql"},
        {"contactos",
         R"sql(CREATE TABLE "contactos" ("id" TEXT NOT NULL, "ubicacion_id" TEXT NULL, )sql"
         R"sql("tipo" TEXT NOT NULL DEFAULT 'solicitante', "nombre" TEXT NOT NULL, "cargo" TEXT NULL, )sql"
         R"sql("telefono" TEXT NOT NULL, "correo" TEXT NULL, )sql"
         R"sql("activo" INTEGER NOT NULL DEFAULT 1 CHECK ("activo" IN (0, 1)), PRIMARY KEY ("id")))sql"},
        {"solicitudes_ingresos",
         R"sql(CREATE TABLE "solicitudes_ingresos" ("id" TEXT NOT NULL, "consecutivo" TEXT NOT NULL, )sql"
         R"sql("fecha_solicitud" INTEGER NOT NULL, "solicitado_por_id" TEXT NOT NULL, "empresa_id" TEXT NULL, )sql"
         R"sql("ubicacion_id" TEXT NULL, "contacto_id" TEXT NULL, "nit" TEXT NULL, "centro_costos" TEXT NULL, )sql"
         R"sql("correo_facturacion" TEXT NULL, "observaciones_facturacion" TEXT NULL, "a_nombre_de" TEXT NULL, )sql"
         R"sql("direccion_informe" TEXT NULL, "telefono_informe" TEXT NULL, "ciudad_informe" TEXT NULL, )sql"
         R"sql("correo_informe" TEXT NULL, "tipo_solicitud" TEXT NOT NULL, "cantidad_equipos" INTEGER NOT NULL, )sql"
         R"sql("estado" TEXT NOT NULL, "observaciones" TEXT NULL, "fecha_creacion" INTEGER NOT NULL, )sql"
         R"sql("fecha_actualizacion" INTEGER NULL, PRIMARY KEY ("id")))sql"},
        {"equipos_en_servicio",
         R"sql(CREATE TABLE "equipos_en_servicio" ("id" TEXT NOT NULL, "consecutivo" TEXT NOT NULL, )sql"
         R"sql("solicitud_id" TEXT NOT NULL, "equipo_id" TEXT NULL, "tipo_equipo" TEXT NULL, "serial" TEXT NULL, )sql"
         R"sql("servicio_requerido" TEXT NULL, "marca" TEXT NULL, "modelo" TEXT NULL, "intervalo_medicion" TEXT NULL, )sql"
         R"sql("ubicacion_equipo" TEXT NULL, "observaciones_solicitud" TEXT NULL, "serial_interno" TEXT NULL, )sql"
         R"sql("a_nombre_de" TEXT NULL, "nombre_recibe_informe" TEXT NULL, "direccion_informe" TEXT NULL, )sql"
         R"sql("ciudad_informe" TEXT NULL, "telefono_informe" TEXT NULL, "correo_informe" TEXT NULL, )sql"
         R"sql("nombre_entrega" TEXT NULL, "celular_entrega" TEXT NULL, "correo_entrega" TEXT NULL, )sql"
         R"sql("firma_entrega" TEXT NULL, "cargo_entrega" TEXT NULL, "telefono_entrega" TEXT NULL, )sql"
         R"sql("estado_recepcion" TEXT NOT NULL, "observaciones_generales" TEXT NULL, )sql"
         R"sql("presenta_golpes" INTEGER NULL CHECK ("presenta_golpes" IN (0, 1)), )sql"
         R"sql("presenta_fisuras" INTEGER NULL CHECK ("presenta_fisuras" IN (0, 1)), )sql"
         R"sql("presenta_deformaciones" INTEGER NULL CHECK ("presenta_deformaciones" IN (0, 1)), )sql"
         R"sql("tiene_piezas_sueltas" INTEGER NULL CHECK ("tiene_piezas_sueltas" IN (0, 1)), )sql"
         R"sql("presenta_corrosion" INTEGER NULL CHECK ("presenta_corrosion" IN (0, 1)), )sql"
         R"sql("presenta_defectos_etiquetas" INTEGER NULL CHECK ("presenta_defectos_etiquetas" IN (0, 1)), )sql"
         R"sql("presenta_faltantes_tornilleria" INTEGER NULL CHECK ("presenta_faltantes_tornilleria" IN (0, 1)), )sql"
         R"sql("observaciones_carcasa" TEXT NULL, )sql"
         R"sql("pantalla_buen_estado" INTEGER NULL CHECK ("pantalla_buen_estado" IN (0, 1)), )sql"
         R"sql("botones_completos" INTEGER NULL CHECK ("botones_completos" IN (0, 1)), )sql"
         R"sql("perillas_completas" INTEGER NULL CHECK ("perillas_completas" IN (0, 1)), )sql"
         R"sql("conectores_buen_estado" INTEGER NULL CHECK ("conectores_buen_estado" IN (0, 1)), )sql"
         R"sql("cables_buen_estado" INTEGER NULL CHECK ("cables_buen_estado" IN (0, 1)), )sql"
         R"sql("terminal_alimentacion_buen_estado" INTEGER NULL CHECK ("terminal_alimentacion_buen_estado" IN (0, 1)), )sql"
         R"sql("observaciones_componentes" TEXT NULL, )sql"
         R"sql("equipo_enciende" INTEGER NULL CHECK ("equipo_enciende" IN (0, 1)), )sql"
         R"sql("presenta_mensajes_error" INTEGER NULL CHECK ("presenta_mensajes_error" IN (0, 1)), )sql"
         R"sql("display_funciona" INTEGER NULL CHECK ("display_funciona" IN (0, 1)), )sql"
         R"sql("controles_responden" INTEGER NULL CHECK ("controles_responden" IN (0, 1)), )sql"
         R"sql("indicadores_funcionan" INTEGER NULL CHECK ("indicadores_funcionan" IN (0, 1)), )sql"
         R"sql("conectores_responden" INTEGER NULL CHECK ("conectores_responden" IN (0, 1)), )sql"
         R"sql("permite_prueba_funcional" INTEGER NULL CHECK ("permite_prueba_funcional" IN (0, 1)), )sql"
         R"sql("observaciones_funcionalidad" TEXT NULL, "foto_equipo" TEXT NULL, "accesorios" TEXT NULL, )sql"
         R"sql("estado_entrega" TEXT NULL, "fecha_entrega_cliente" INTEGER NULL, "nombre_recibe_luxandrivo" TEXT NULL, )sql"
         R"sql("cargo_recibe_luxandrivo" TEXT NULL, "telefono_recibe_luxandrivo" TEXT NULL, )sql"
         R"sql("firma_recibe_luxandrivo" TEXT NULL, "nombre_recibe_cliente" TEXT NULL, )sql"
         R"sql("cargo_recibe_cliente" TEXT NULL, "telefono_recibe_cliente" TEXT NULL, )sql"
         R"sql("firma_recibe_cliente" TEXT NULL, "tipo_entrega" TEXT NULL, "fecha_entrega" INTEGER NULL, )sql"
         R"sql("responsable_entrega_id" TEXT NULL, "numero_guia" TEXT NULL, "foto_guia" BLOB NULL, )sql"
         R"sql("pdf_guia" BLOB NULL, "foto_paquete" BLOB NULL, "observaciones_entrega" TEXT NULL, )sql"
         R"sql("estado" TEXT NOT NULL, "fecha_ingreso" INTEGER NULL, "fecha_inicio_diagnostico" INTEGER NULL, )sql"
         R"sql("fecha_inicio_intervencion" INTEGER NULL, "fecha_finalizacion" INTEGER NULL, "tecnico_id" TEXT NULL, )sql"
         R"sql(PRIMARY KEY ("id")))sql"},
        {"trazabilidades_equipo",
         R"sql(CREATE TABLE "trazabilidades_equipo" ("id" TEXT NOT NULL, "equipo_en_servicio_id" TEXT NOT NULL, )sql"
         R"sql("estado" TEXT NOT NULL, "fecha" INTEGER NOT NULL, "usuario_id" TEXT NULL, "observacion" TEXT NULL, )sql"
         R"sql(PRIMARY KEY ("id")))sql"},
        {"servicios_tecnicos",
         R"sql(CREATE TABLE "servicios_tecnicos" ("id" TEXT NOT NULL, "consecutivo" TEXT NOT NULL, )sql"
         R"sql("empresa_id" TEXT NOT NULL, "ubicacion_id" TEXT NOT NULL, "contacto_id" TEXT NOT NULL, )sql"
         R"sql("quien_recibe_id" TEXT NULL, "nombre_quien_firma" TEXT NULL, "cargo_quien_firma" TEXT NULL, )sql"
         R"sql("firma_quien_recibe" BLOB NULL, "vehiculo" TEXT NULL, "tecnico_id" TEXT NOT NULL, )sql"
         R"sql("fecha" INTEGER NOT NULL, "fecha_inicio" INTEGER NULL, "fecha_reprogramacion" INTEGER NULL, )sql"
         R"sql("fecha_finalizacion" INTEGER NULL, "usuario_creacion" TEXT NOT NULL, "ots" TEXT NULL, )sql"
         R"sql("tipo_servicio" TEXT NOT NULL, "prioridad" TEXT NOT NULL, "estado" TEXT NOT NULL, )sql"
         R"sql("observaciones" TEXT NULL, )sql"
         R"sql("requiere_certificado" INTEGER NOT NULL DEFAULT 0 CHECK ("requiere_certificado" IN (0, 1)), )sql"
         R"sql("requiere_informe" INTEGER NOT NULL DEFAULT 1 CHECK ("requiere_informe" IN (0, 1)), )sql"
         R"sql("equipos_ids" TEXT NOT NULL, "equipos_programados" TEXT NOT NULL DEFAULT '[]', PRIMARY KEY ("id")))sql"},
        {"seguimientos_servicio",
         R"sql(CREATE TABLE "seguimientos_servicio" ("id" TEXT NOT NULL, "servicio_id" TEXT NOT NULL, )sql"
         R"sql("evento" TEXT NOT NULL, "fecha" INTEGER NOT NULL, "usuario_id" TEXT NULL, PRIMARY KEY ("id")))sql"},
        {"notificaciones",
         R"sql(CREATE TABLE "notificaciones" ("id" TEXT NOT NULL, "titulo" TEXT NOT NULL, "mensaje" TEXT NOT NULL, )sql"
         R"sql("servicio_id" TEXT NOT NULL, "destinatario_rol" TEXT NOT NULL, "destinatario_usuario_id" TEXT NULL, )sql"
         R"sql("fecha" INTEGER NOT NULL, "leida" INTEGER NOT NULL DEFAULT 0 CHECK ("leida" IN (0, 1)), )sql"
         R"sql(PRIMARY KEY ("id")))sql"},
        {"equipos",
         R"sql(CREATE TABLE "equipos" ("id" TEXT NOT NULL, "empresa_id" TEXT NOT NULL, "ubicacion_id" TEXT NOT NULL, )sql"
         R"sql("codigo_interno" TEXT NOT NULL, "codigo_cliente" TEXT NULL, "serial" TEXT NULL, )sql"
         R"sql("serial_interno" TEXT NULL, "activo_fijo" TEXT NULL, "nombre" TEXT NOT NULL, "tipo" TEXT NOT NULL, )sql"
         R"sql("marca" TEXT NOT NULL, "modelo" TEXT NOT NULL, "fabricante" TEXT NULL, "rango" TEXT NULL, )sql"
         R"sql("resolucion" TEXT NULL, "capacidad" TEXT NULL, "estado" TEXT NOT NULL, "observaciones" TEXT NULL, )sql"
         R"sql(PRIMARY KEY ("id")))sql"},
        {"equipo_intervenidos",
         R"sql(CREATE TABLE "equipo_intervenidos" ("id" TEXT NOT NULL, "intervencion_id" TEXT NOT NULL, )sql"
         R"sql("fecha_intervencion" INTEGER NOT NULL, "tipo_intervencion" TEXT NOT NULL, )sql"
         R"sql("tipo_servicio_realizado" TEXT NULL, "magnitud_variable" TEXT NULL, "equipo_id" TEXT NULL, )sql"
         R"sql("nombre" TEXT NOT NULL, "marca" TEXT NULL, "modelo" TEXT NULL, "serial" TEXT NULL, )sql"
         R"sql("serial_interno" TEXT NULL, "capacidad" TEXT NULL, "ubicacion" TEXT NULL, )sql"
         R"sql("estado_equipo" TEXT NOT NULL, "trabajo_realizado" TEXT NULL, "sello_servicio" TEXT NULL, )sql"
         R"sql("observaciones" TEXT NULL, "recomendaciones" TEXT NULL, )sql"
         R"sql("requiere_certificado" INTEGER NOT NULL DEFAULT 0 CHECK ("requiere_certificado" IN (0, 1)), )sql"
         R"sql(PRIMARY KEY ("id")))sql"},
        {"vehiculos",
         R"sql(CREATE TABLE "vehiculos" ("id" TEXT NOT NULL, "placa" TEXT NOT NULL, "marca" TEXT NOT NULL, )sql"
         R"sql("modelo" TEXT NULL, "tipo" TEXT NOT NULL, "tecnico_id" TEXT NULL, "estado" TEXT NOT NULL, )sql"
         R"sql("tarjeta_propiedad" BLOB NULL, "tarjeta_propiedad_nombre" TEXT NULL, "soat" BLOB NULL, )sql"
         R"sql("soat_nombre" TEXT NULL, "tecnomecanica" BLOB NULL, "tecnomecanica_nombre" TEXT NULL, )sql"
         R"sql("fecha_vencimiento_soat" INTEGER NULL, "fecha_vencimiento_tecnomecanica" INTEGER NULL, )sql"
         R"sql("anio" INTEGER NULL, "observaciones" TEXT NULL, PRIMARY KEY ("id")))sql"},
        {"evidencias_fotograficas",
         R"sql(CREATE TABLE "evidencias_fotograficas" ("id" TEXT NOT NULL, "equipo_intervenido_id" TEXT NOT NULL, )sql"
         R"sql("intervencion_id" TEXT NOT NULL, "foto" BLOB NOT NULL, "fecha" INTEGER NOT NULL, PRIMARY KEY ("id")))sql"},
        {"inventarios",
         R"sql(CREATE TABLE "inventarios" ("id" TEXT NOT NULL, "codigo" TEXT NOT NULL, "nombre" TEXT NOT NULL, )sql"
         R"sql("marca" TEXT NULL, "categoria" TEXT NOT NULL, )sql"
         R"sql("uso_general" INTEGER NOT NULL DEFAULT 0 CHECK ("uso_general" IN (0, 1)), "unidad" TEXT NOT NULL, )sql"
         R"sql("stock" REAL NOT NULL DEFAULT 0.0, "stock_minimo" REAL NOT NULL DEFAULT 0.0, "ubicacion" TEXT NULL, )sql"
         R"sql("observaciones" TEXT NULL, PRIMARY KEY ("id")))sql"},
        {"inventarios_tecnicos",
         R"sql(CREATE TABLE "inventarios_tecnicos" ("id" TEXT NOT NULL, "inventario_id" TEXT NOT NULL, )sql"
         R"sql("tecnico_id" TEXT NOT NULL, "cantidad" REAL NOT NULL DEFAULT 0.0, "fecha_asignacion" INTEGER NOT NULL, )sql"
         R"sql("observaciones" TEXT NULL, PRIMARY KEY ("id")))sql"},
        {"movimientos_inventario",
         R"sql(CREATE TABLE "movimientos_inventario" ("id" TEXT NOT NULL, "inventario_id" TEXT NOT NULL, )sql"
         R"sql("tecnico_id" TEXT NULL, "servicio_id" TEXT NULL, "tipo" TEXT NOT NULL, "cantidad" REAL NOT NULL, )sql"
         R"sql("fecha" INTEGER NOT NULL, "usuario_id" TEXT NULL, "observaciones" TEXT NULL, PRIMARY KEY ("id")))sql"},
        {"repuestos_utilizados",
         R"sql(CREATE TABLE "repuestos_utilizados" ("id" TEXT NOT NULL, "intervencion_id" TEXT NOT NULL, )sql"
         R"sql("equipo_id" TEXT NOT NULL, "inventario_id" TEXT NOT NULL, "codigo" TEXT NOT NULL, )sql"
         R"sql("nombre" TEXT NOT NULL, "marca" TEXT NULL, "unidad" TEXT NOT NULL, "cantidad" REAL NOT NULL, )sql"
         R"sql("observacion" TEXT NULL, PRIMARY KEY ("id")))sql"},
        {"repuestos_dados_de_baja",
         R"sql(CREATE TABLE "repuestos_dados_de_baja" ("id" TEXT NOT NULL, "servicio_id" TEXT NOT NULL, )sql"
         R"sql("tecnico_id" TEXT NOT NULL, "inventario_id" TEXT NOT NULL, "codigo" TEXT NOT NULL, )sql"
         R"sql("nombre" TEXT NOT NULL, "marca" TEXT NULL, "unidad" TEXT NOT NULL, "cantidad" REAL NOT NULL, )sql"
         R"sql("motivo" TEXT NOT NULL, "estado" TEXT NOT NULL DEFAULT 'PENDIENTE', "fecha" INTEGER NOT NULL, )sql"
         R"sql(PRIMARY KEY ("id")))sql"},
        {"inventario_herramientas",
         R"sql(CREATE TABLE "inventario_herramientas" ("id" TEXT NOT NULL, "codigo_interno" TEXT NOT NULL, )sql"
         R"sql("nombre" TEXT NOT NULL, "marca" TEXT NULL, "modelo" TEXT NULL, "serial" TEXT NULL, )sql"
         R"sql("estado" TEXT NOT NULL, "cantidad" INTEGER NOT NULL DEFAULT 1, "responsable_usuario_id" TEXT NULL, )sql"
         R"sql("observaciones" TEXT NULL, "fecha_actualizacion" INTEGER NOT NULL, PRIMARY KEY ("id")))sql"},
        {"inventario_herramienta_asignaciones",
         R"sql(CREATE TABLE "inventario_herramienta_asignaciones" ("id" TEXT NOT NULL, "herramienta_id" TEXT NOT NULL, )sql"
         R"sql("tecnico_usuario_id" TEXT NOT NULL, "cantidad" INTEGER NOT NULL DEFAULT 1, )sql"
         R"sql("estado" TEXT NOT NULL DEFAULT 'ASIGNADA', "fecha_asignacion" INTEGER NOT NULL, )sql"
         R"sql("fecha_devolucion" INTEGER NULL, "observaciones" TEXT NULL, "fecha_actualizacion" INTEGER NOT NULL, )sql"
         R"sql(PRIMARY KEY ("id")))sql"},
        {"inventario_herramienta_movimientos",
         R"sql(CREATE TABLE "inventario_herramienta_movimientos" ("id" TEXT NOT NULL, "herramienta_id" TEXT NOT NULL, )sql"
         R"sql("asignacion_id" TEXT NULL, "tipo" TEXT NOT NULL, "tecnico_origen_id" TEXT NULL, )sql"
         R"sql("tecnico_destino_id" TEXT NULL, "cantidad" INTEGER NOT NULL, "usuario_id" TEXT NULL, )sql"
         R"sql("fecha" INTEGER NOT NULL, "observaciones" TEXT NULL, PRIMARY KEY ("id")))sql"},
        {"inventario_equipos",
         R"sql(CREATE TABLE "inventario_equipos" ("id" TEXT NOT NULL, "codigo_interno" TEXT NOT NULL, )sql"
         R"sql("nombre" TEXT NOT NULL, "categoria" TEXT NOT NULL, "rango" TEXT NULL, "marca" TEXT NULL, )sql"
         R"sql("referencia" TEXT NULL, "modelo" TEXT NULL, "serial" TEXT NULL, "estado" TEXT NOT NULL, )sql"
         R"sql("cantidad" INTEGER NOT NULL DEFAULT 1, "responsable_usuario_id" TEXT NULL, )sql"
         R"sql("fecha_calibracion" INTEGER NULL, "certificado_calibracion" TEXT NULL, "observaciones" TEXT NULL, )sql"
         R"sql("fecha_actualizacion" INTEGER NOT NULL, PRIMARY KEY ("id")))sql"},
        {"borradores_informes_generales",
         R"sql(CREATE TABLE "borradores_informes_generales" ("servicio_id" TEXT NOT NULL, "datos" TEXT NOT NULL, )sql"
         R"sql("actualizado_en" INTEGER NOT NULL, PRIMARY KEY ("servicio_id")))sql"},
        {"borradores_ingreso_equipos",
         R"sql(CREATE TABLE "borradores_ingreso_equipos" ("id" TEXT NOT NULL, "solicitud_id" TEXT NOT NULL, )sql"
         R"sql("indice" INTEGER NOT NULL, "datos" TEXT NOT NULL, "actualizado_en" INTEGER NOT NULL, PRIMARY KEY ("id")))sql"},
        {"informes_generales",
         R"sql(CREATE TABLE "informes_generales" ("id" TEXT NOT NULL, "servicio_id" TEXT NOT NULL UNIQUE, )sql"
         R"sql("empresa_id" TEXT NOT NULL, "ubicacion_id" TEXT NOT NULL, "contacto_id" TEXT NOT NULL, )sql"
         R"sql("tecnico_id" TEXT NOT NULL, "consecutivo" TEXT NOT NULL, "fecha" INTEGER NOT NULL, "ots" TEXT NULL, )sql"
         R"sql("tipo_servicio" TEXT NOT NULL, "trabajo_realizado" TEXT NULL, "diagnostico" TEXT NULL, )sql"
         R"sql("recomendaciones" TEXT NULL, "observaciones" TEXT NULL, "estado" TEXT NOT NULL DEFAULT 'En Proceso', )sql"
         R"sql("enviado_cliente" INTEGER NOT NULL DEFAULT 0 CHECK ("enviado_cliente" IN (0, 1)), )sql"
         R"sql("fecha_envio" INTEGER NULL, "fotos" TEXT NOT NULL DEFAULT '[]', PRIMARY KEY ("id")))sql"},
        {"informes_laboratorio",
         R"sql(CREATE TABLE "informes_laboratorio" ("id" TEXT NOT NULL, "equipo_en_servicio_id" TEXT NOT NULL UNIQUE, )sql"
         R"sql("solicitud_id" TEXT NOT NULL, "empresa_id" TEXT NOT NULL, "ubicacion_id" TEXT NOT NULL, )sql"
         R"sql("contacto_id" TEXT NOT NULL, "tecnico_id" TEXT NOT NULL, "consecutivo" TEXT NOT NULL, )sql"
         R"sql("fecha" INTEGER NOT NULL, "ots" TEXT NULL, "tipo_servicio" TEXT NOT NULL, )sql"
         R"sql("trabajo_realizado" TEXT NULL, "diagnostico" TEXT NULL, "recomendaciones" TEXT NULL, )sql"
         R"sql("observaciones" TEXT NULL, "estado" TEXT NOT NULL DEFAULT 'En Proceso', )sql"
         R"sql("enviado_cliente" INTEGER NOT NULL DEFAULT 0 CHECK ("enviado_cliente" IN (0, 1)), )sql"
         R"sql("fecha_envio" INTEGER NULL, "fotos" TEXT NOT NULL DEFAULT '[]', "contenido" TEXT NOT NULL DEFAULT '{}', )sql"
         R"sql(PRIMARY KEY ("id")))sql"},
        {"intervenciones",
         R"sql(CREATE TABLE "intervenciones" ("id" TEXT NOT NULL, "empresa_id" TEXT NOT NULL, )sql"
         R"sql("ubicacion_id" TEXT NOT NULL, "contacto_id" TEXT NOT NULL, "tecnico_id" TEXT NOT NULL, )sql"
         R"sql("consecutivo" TEXT NOT NULL, "fecha" INTEGER NOT NULL, "ots" TEXT NULL, )sql"
         R"sql("equipo_en_servicio_id" TEXT NULL, "servicio_tecnico_id" TEXT NULL, )sql"
         R"sql("estado" TEXT NOT NULL DEFAULT 'Diagnóstico', "diagnostico" TEXT NULL, )sql"
         R"sql("fecha_diagnostico" INTEGER NULL, "fecha_inicio" INTEGER NULL, "fecha_finalizacion" INTEGER NULL, )sql"
         R"sql("observaciones" TEXT NULL, PRIMARY KEY ("id")))sql"},
        {"usuarios",
         R"sql(CREATE TABLE "usuarios" ("id" TEXT NOT NULL, "nombre" TEXT NOT NULL, "usuario" TEXT NOT NULL, )sql"
         R"sql("correo" TEXT NULL, "telefono" TEXT NULL, "pila_vigente" TEXT NULL, "rol" TEXT NOT NULL, )sql"
         R"sql("empresa" TEXT NOT NULL, "cargo" TEXT NOT NULL, )sql"
         R"sql("activo" INTEGER NOT NULL DEFAULT 1 CHECK ("activo" IN (0, 1)), "fecha_actualizacion" INTEGER NOT NULL, )sql"
         R"sql(PRIMARY KEY ("id")))sql"},
        {"usuarios_documentos",
         R"sql(CREATE TABLE "usuarios_documentos" ("id" TEXT NOT NULL, "usuario_id" TEXT NOT NULL, )sql"
         R"sql("tipo_documento" TEXT NOT NULL, "nombre_archivo" TEXT NULL, "mime_type" TEXT NULL, )sql"
         R"sql("contenido" BLOB NOT NULL, "fecha_actualizacion" INTEGER NOT NULL, PRIMARY KEY ("id")))sql"},
        {"sesiones_usuarios",
         R"sql(CREATE TABLE "sesiones_usuarios" ("id" TEXT NOT NULL, "usuario_id" TEXT NOT NULL, )sql"
         R"sql("recordar_sesion" INTEGER NOT NULL DEFAULT 0 CHECK ("recordar_sesion" IN (0, 1)), )sql"
         R"sql("fecha_actualizacion" INTEGER NOT NULL, PRIMARY KEY ("id")))sql"},
        {"sync_pendientes",
         R"sql(CREATE TABLE "sync_pendientes" ("id" TEXT NOT NULL, "entidad" TEXT NOT NULL, )sql"
         R"sql("registro_id" TEXT NOT NULL, "operacion" TEXT NOT NULL, "endpoint" TEXT NOT NULL, )sql"
         R"sql("payload" TEXT NOT NULL, "creado_en" INTEGER NOT NULL, "intentos" INTEGER NOT NULL DEFAULT 0, )sql"
         R"sql("ultimo_error" TEXT NULL, usuario_id TEXT, ultimo_intento TEXT, PRIMARY KEY ("id")))sql"},
        {"korvan_contexto", "CREATE TABLE korvan_contexto (clave TEXT NOT NULL PRIMARY KEY, valor TEXT)"},
        {"modulo_documentos",
         R"sql(CREATE TABLE modulo_documentos (modulo TEXT NOT NULL, id TEXT NOT NULL, datos TEXT NOT NULL, )sql"
         R"sql(actualizado_en TEXT NOT NULL, origen TEXT NOT NULL DEFAULT 'remoto', PRIMARY KEY (modulo, id)))sql"},
    };

    // The folder is declared before db, and C++ destroys locals in reverse order, so db is torn
    // down while the folder object still exists. The schema is read right after construction, so
    // the check pins whatever AppDatabase writes for the file at carpeta.ruta(). A folder that
    // already held a database from another run would turn this into a check of that file's state
    // instead of a newly created one.
    CarpetaTemporal carpeta;
    // No other call comes between construction and the schema query below, so the constructor
    // alone must leave every table of esperadas in place with its final columns. If table creation
    // or the later column additions moved to a separate step, the lookups would stop at the first
    // table not yet created.
    AppDatabase db(carpeta.ruta());
    // Holds each table name with its stored CREATE text. Lookups in it are by exact QString
    // comparison, so case and spelling matter.
    std::map<QString, QString> guardadas;
    // The filter on type = 'table' leaves out the indexes, views and triggers that sqlite_master
    // also lists. For example, the automatic index SQLite builds for the UNIQUE servicio_id column
    // of informes_generales does not enter guardadas and does not affect the final count. Any
    // internal table that SQLite records with type 'table' would still be counted.
    for (const FilaSql& f : db.consultar(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'"))) {
        // The name column of sqlite_master always holds a value for a table row, so texto(u"name")
        // is dereferenced directly. The sql column instead goes through value_or, so a row with no
        // text becomes an empty QString. That empty string cannot equal any expected definition,
        // so it fails the comparison rather than aborting the run. Table names in one schema are
        // distinct, so emplace never has to choose between two rows.
        guardadas.emplace(*f.texto(u"name"), f.texto(u"sql").value_or(QString()));
    }
    // Structured bindings give each table name and its expected text. Because esperadas is a
    // std::map, several mismatches are reported in sorted name order, for example
    // borradores_informes_generales before contactos before empresas, not in creation order.
    for (const auto& [tabla, sql] : esperadas) {
        // find matches the exact name. A table created under a different spelling or letter case
        // counts as missing here, even though SQLite itself treats table names case-insensitively.
        const auto guardada = guardadas.find(tabla);
        // ASSERT_NE returns from the test at the first missing table. That is required because the
        // next line dereferences the iterator, and dereferencing end() is undefined. The streamed
        // name tells which table was absent.
        ASSERT_NE(guardada, guardadas.end()) << tabla.toStdString();
        // EXPECT_EQ records a mismatch and keeps going, so one run lists every table whose text
        // differs. The expected text is one string because adjacent literals are joined at compile
        // time. Each R"sql(...)sql" piece but the last ends with a comma and a space inside the
        // delimiters, so the joined pieces keep single spaces between columns. The sql delimiter
        // lets the text hold double quotes and the closing parentheses after PRIMARY KEY ("id").
        // QString::fromUtf8 decodes the bytes as UTF-8, which matters for non-ASCII defaults such
        // as 'Diagnóstico' in intervenciones.
        EXPECT_EQ(guardada->second, QString::fromUtf8(sql)) << tabla.toStdString();
    }
    // Reaching this line means every expected name was found, and map keys are distinct, so equal
    // sizes show guardadas holds no extra table. With the 34 names listed in esperadas, a file
    // that held a 35th table would pass every lookup and comparison above and fail only here,
    // since the sizes would be 35 and 34.
    EXPECT_EQ(guardadas.size(), esperadas.size());
}
