"""The one description of the 32 typed tables of the local database.

Order of the list = order in which a new database creates the tables (allSchemaEntities).
Each column is given in declaration order with its SQL name, its type, whether it admits NULL,
its SQL default and its constraint. The generator (generar_tablas.py) derives every name,
binding, row record and companion from this file.

Types: TEXT, INTEGER, REAL, BOOLEAN (INTEGER 0/1 with CHECK), DATETIME (INTEGER Unix seconds),
BLOB. Defaults are Python values: str for TEXT, int for INTEGER, float for REAL, bool for BOOLEAN.
"""

TEXT, INTEGER, REAL, BOOLEAN, DATETIME, BLOB = "TEXT", "INTEGER", "REAL", "BOOLEAN", "DATETIME", "BLOB"


def col(nombre, tipo=TEXT, nula=False, defecto=None, unica=False):
    return {"nombre": nombre, "tipo": tipo, "nula": nula, "defecto": defecto, "unica": unica}


def nulo(nombre, tipo=TEXT):
    return col(nombre, tipo, nula=True)


def tabla(nombre, columnas, clave="id", registro=True, companion=True, insert=True):
    return {"nombre": nombre, "columnas": columnas, "clave": clave,
            "registro": registro, "companion": companion, "insert": insert}


TABLAS = [
    tabla("empresas", [
        col("id"), col("nombre"), col("nit"),
        nulo("codigo_cliente"), nulo("nombre_comercial"),
        col("activa", BOOLEAN, defecto=True),
        col("fecha_creacion", DATETIME),
        nulo("fecha_actualizacion", DATETIME),
    ]),
    tabla("ubicaciones", [
        col("id"), nulo("empresa_id"), nulo("nombre"),
        col("direccion"), col("ciudad"), col("departamento"),
        nulo("telefono"), nulo("correo"),
        col("activa", BOOLEAN, defecto=True),
    ]),
    tabla("horarios_empresas", [
        col("id"), col("ubicacion_id"), col("dia_semana", INTEGER),
        nulo("hora_inicio"), nulo("hora_fin"),
        col("activo", BOOLEAN, defecto=True),
    ]),
    tabla("contactos", [
        col("id"), nulo("ubicacion_id"),
        col("tipo", defecto="solicitante"),
        col("nombre"), nulo("cargo"), col("telefono"), nulo("correo"),
        col("activo", BOOLEAN, defecto=True),
    ]),
    tabla("solicitudes_ingresos", [
        col("id"), col("consecutivo"),
        col("fecha_solicitud", DATETIME), col("solicitado_por_id"),
        nulo("empresa_id"), nulo("ubicacion_id"), nulo("contacto_id"),
        nulo("nit"), nulo("centro_costos"), nulo("correo_facturacion"), nulo("observaciones_facturacion"),
        nulo("a_nombre_de"), nulo("direccion_informe"), nulo("telefono_informe"),
        nulo("ciudad_informe"), nulo("correo_informe"),
        col("tipo_solicitud"), col("cantidad_equipos", INTEGER), col("estado"),
        nulo("observaciones"),
        col("fecha_creacion", DATETIME), nulo("fecha_actualizacion", DATETIME),
    ]),
    tabla("equipos_en_servicio", [
        col("id"), col("consecutivo"), col("solicitud_id"),
        nulo("equipo_id"), nulo("tipo_equipo"), nulo("serial"), nulo("servicio_requerido"),
        nulo("marca"), nulo("modelo"), nulo("intervalo_medicion"), nulo("ubicacion_equipo"),
        nulo("observaciones_solicitud"), nulo("serial_interno"),
        nulo("a_nombre_de"), nulo("nombre_recibe_informe"), nulo("direccion_informe"),
        nulo("ciudad_informe"), nulo("telefono_informe"), nulo("correo_informe"),
        nulo("nombre_entrega"), nulo("celular_entrega"), nulo("correo_entrega"),
        nulo("firma_entrega"), nulo("cargo_entrega"), nulo("telefono_entrega"),
        col("estado_recepcion"), nulo("observaciones_generales"),
        nulo("presenta_golpes", BOOLEAN), nulo("presenta_fisuras", BOOLEAN),
        nulo("presenta_deformaciones", BOOLEAN), nulo("tiene_piezas_sueltas", BOOLEAN),
        nulo("presenta_corrosion", BOOLEAN), nulo("presenta_defectos_etiquetas", BOOLEAN),
        nulo("presenta_faltantes_tornilleria", BOOLEAN),
        nulo("observaciones_carcasa"),
        nulo("pantalla_buen_estado", BOOLEAN), nulo("botones_completos", BOOLEAN),
        nulo("perillas_completas", BOOLEAN), nulo("conectores_buen_estado", BOOLEAN),
        nulo("cables_buen_estado", BOOLEAN), nulo("terminal_alimentacion_buen_estado", BOOLEAN),
        nulo("observaciones_componentes"),
        nulo("equipo_enciende", BOOLEAN), nulo("presenta_mensajes_error", BOOLEAN),
        nulo("display_funciona", BOOLEAN), nulo("controles_responden", BOOLEAN),
        nulo("indicadores_funcionan", BOOLEAN), nulo("conectores_responden", BOOLEAN),
        nulo("permite_prueba_funcional", BOOLEAN),
        nulo("observaciones_funcionalidad"),
        nulo("foto_equipo"), nulo("accesorios"), nulo("estado_entrega"),
        nulo("fecha_entrega_cliente", DATETIME),
        nulo("nombre_recibe_luxandrivo"), nulo("cargo_recibe_luxandrivo"),
        nulo("telefono_recibe_luxandrivo"), nulo("firma_recibe_luxandrivo"),
        nulo("nombre_recibe_cliente"), nulo("cargo_recibe_cliente"),
        nulo("telefono_recibe_cliente"), nulo("firma_recibe_cliente"),
        nulo("tipo_entrega"), nulo("fecha_entrega", DATETIME), nulo("responsable_entrega_id"),
        nulo("numero_guia"), nulo("foto_guia", BLOB), nulo("pdf_guia", BLOB), nulo("foto_paquete", BLOB),
        nulo("observaciones_entrega"),
        col("estado"),
        nulo("fecha_ingreso", DATETIME), nulo("fecha_inicio_diagnostico", DATETIME),
        nulo("fecha_inicio_intervencion", DATETIME), nulo("fecha_finalizacion", DATETIME),
        nulo("tecnico_id"),
    ]),
    tabla("trazabilidades_equipo", [
        col("id"), col("equipo_en_servicio_id"), col("estado"), col("fecha", DATETIME),
        nulo("usuario_id"), nulo("observacion"),
    ]),
    tabla("servicios_tecnicos", [
        col("id"), col("consecutivo"), col("empresa_id"), col("ubicacion_id"), col("contacto_id"),
        nulo("quien_recibe_id"), nulo("nombre_quien_firma"), nulo("cargo_quien_firma"),
        nulo("firma_quien_recibe", BLOB), nulo("vehiculo"),
        col("tecnico_id"), col("fecha", DATETIME),
        nulo("fecha_inicio", DATETIME), nulo("fecha_reprogramacion", DATETIME),
        nulo("fecha_finalizacion", DATETIME),
        col("usuario_creacion"), nulo("ots"), col("tipo_servicio"), col("prioridad"), col("estado"),
        nulo("observaciones"),
        col("requiere_certificado", BOOLEAN, defecto=False),
        col("requiere_informe", BOOLEAN, defecto=True),
        col("equipos_ids"),
        col("equipos_programados", defecto="[]"),
    ]),
    tabla("seguimientos_servicio", [
        col("id"), col("servicio_id"), col("evento"), col("fecha", DATETIME), nulo("usuario_id"),
    ]),
    tabla("notificaciones", [
        col("id"), col("titulo"), col("mensaje"), col("servicio_id"), col("destinatario_rol"),
        nulo("destinatario_usuario_id"), col("fecha", DATETIME),
        col("leida", BOOLEAN, defecto=False),
    ]),
    tabla("equipos", [
        col("id"), col("empresa_id"), col("ubicacion_id"), col("codigo_interno"),
        nulo("codigo_cliente"), nulo("serial"), nulo("serial_interno"), nulo("activo_fijo"),
        col("nombre"), col("tipo"), col("marca"), col("modelo"),
        nulo("fabricante"), nulo("rango"), nulo("resolucion"), nulo("capacidad"),
        col("estado"), nulo("observaciones"),
    ]),
    tabla("equipo_intervenidos", [
        col("id"), col("intervencion_id"), col("fecha_intervencion", DATETIME), col("tipo_intervencion"),
        nulo("tipo_servicio_realizado"), nulo("magnitud_variable"), nulo("equipo_id"),
        col("nombre"), nulo("marca"), nulo("modelo"), nulo("serial"), nulo("serial_interno"),
        nulo("capacidad"), nulo("ubicacion"), col("estado_equipo"), nulo("trabajo_realizado"),
        nulo("sello_servicio"), nulo("observaciones"), nulo("recomendaciones"),
        col("requiere_certificado", BOOLEAN, defecto=False),
    ]),
    tabla("vehiculos", [
        col("id"), col("placa"), col("marca"), nulo("modelo"), col("tipo"), nulo("tecnico_id"),
        col("estado"),
        nulo("tarjeta_propiedad", BLOB), nulo("tarjeta_propiedad_nombre"),
        nulo("soat", BLOB), nulo("soat_nombre"),
        nulo("tecnomecanica", BLOB), nulo("tecnomecanica_nombre"),
        nulo("fecha_vencimiento_soat", DATETIME), nulo("fecha_vencimiento_tecnomecanica", DATETIME),
        nulo("anio", INTEGER), nulo("observaciones"),
    ]),
    tabla("evidencias_fotograficas", [
        col("id"), col("equipo_intervenido_id"), col("intervencion_id"), col("foto", BLOB),
        col("fecha", DATETIME),
    ], insert=False),
    tabla("inventarios", [
        col("id"), col("codigo"), col("nombre"), nulo("marca"), col("categoria"),
        col("uso_general", BOOLEAN, defecto=False),
        col("unidad"),
        col("stock", REAL, defecto=0.0), col("stock_minimo", REAL, defecto=0.0),
        nulo("ubicacion"), nulo("observaciones"),
    ]),
    tabla("inventarios_tecnicos", [
        col("id"), col("inventario_id"), col("tecnico_id"),
        col("cantidad", REAL, defecto=0.0),
        col("fecha_asignacion", DATETIME), nulo("observaciones"),
    ]),
    tabla("movimientos_inventario", [
        col("id"), col("inventario_id"), nulo("tecnico_id"), nulo("servicio_id"), col("tipo"),
        col("cantidad", REAL), col("fecha", DATETIME), nulo("usuario_id"), nulo("observaciones"),
    ]),
    tabla("repuestos_utilizados", [
        col("id"), col("intervencion_id"), col("equipo_id"), col("inventario_id"),
        col("codigo"), col("nombre"), nulo("marca"), col("unidad"), col("cantidad", REAL),
        nulo("observacion"),
    ]),
    tabla("repuestos_dados_de_baja", [
        col("id"), col("servicio_id"), col("tecnico_id"), col("inventario_id"),
        col("codigo"), col("nombre"), nulo("marca"), col("unidad"), col("cantidad", REAL),
        col("motivo"), col("estado", defecto="PENDIENTE"), col("fecha", DATETIME),
    ]),
    tabla("inventario_herramientas", [
        col("id"), col("codigo_interno"), col("nombre"), nulo("marca"), nulo("modelo"), nulo("serial"),
        col("estado"), col("cantidad", INTEGER, defecto=1), nulo("responsable_usuario_id"),
        nulo("observaciones"), col("fecha_actualizacion", DATETIME),
    ]),
    tabla("inventario_herramienta_asignaciones", [
        col("id"), col("herramienta_id"), col("tecnico_usuario_id"),
        col("cantidad", INTEGER, defecto=1), col("estado", defecto="ASIGNADA"),
        col("fecha_asignacion", DATETIME), nulo("fecha_devolucion", DATETIME),
        nulo("observaciones"), col("fecha_actualizacion", DATETIME),
    ], registro=False, companion=False),
    tabla("inventario_herramienta_movimientos", [
        col("id"), col("herramienta_id"), nulo("asignacion_id"), col("tipo"),
        nulo("tecnico_origen_id"), nulo("tecnico_destino_id"), col("cantidad", INTEGER),
        nulo("usuario_id"), col("fecha", DATETIME), nulo("observaciones"),
    ], registro=False, companion=False),
    tabla("inventario_equipos", [
        col("id"), col("codigo_interno"), col("nombre"), col("categoria"),
        nulo("rango"), nulo("marca"), nulo("referencia"), nulo("modelo"), nulo("serial"),
        col("estado"), col("cantidad", INTEGER, defecto=1), nulo("responsable_usuario_id"),
        nulo("fecha_calibracion", DATETIME), nulo("certificado_calibracion"), nulo("observaciones"),
        col("fecha_actualizacion", DATETIME),
    ]),
    tabla("borradores_informes_generales", [
        col("servicio_id"), col("datos"), col("actualizado_en", DATETIME),
    ], clave="servicio_id"),
    tabla("borradores_ingreso_equipos", [
        col("id"), col("solicitud_id"), col("indice", INTEGER), col("datos"),
        col("actualizado_en", DATETIME),
    ]),
    tabla("informes_generales", [
        col("id"), col("servicio_id", unica=True), col("empresa_id"), col("ubicacion_id"),
        col("contacto_id"), col("tecnico_id"), col("consecutivo"), col("fecha", DATETIME),
        nulo("ots"), col("tipo_servicio"), nulo("trabajo_realizado"), nulo("diagnostico"),
        nulo("recomendaciones"), nulo("observaciones"),
        col("estado", defecto="En Proceso"),
        col("enviado_cliente", BOOLEAN, defecto=False),
        nulo("fecha_envio", DATETIME),
        col("fotos", defecto="[]"),
    ], insert=False),
    tabla("informes_laboratorio", [
        col("id"), col("equipo_en_servicio_id", unica=True), col("solicitud_id"), col("empresa_id"),
        col("ubicacion_id"), col("contacto_id"), col("tecnico_id"), col("consecutivo"),
        col("fecha", DATETIME), nulo("ots"), col("tipo_servicio"), nulo("trabajo_realizado"),
        nulo("diagnostico"), nulo("recomendaciones"), nulo("observaciones"),
        col("estado", defecto="En Proceso"),
        col("enviado_cliente", BOOLEAN, defecto=False),
        nulo("fecha_envio", DATETIME),
        col("fotos", defecto="[]"), col("contenido", defecto="{}"),
    ]),
    tabla("intervenciones", [
        col("id"), col("empresa_id"), col("ubicacion_id"), col("contacto_id"), col("tecnico_id"),
        col("consecutivo"), col("fecha", DATETIME), nulo("ots"), nulo("equipo_en_servicio_id"),
        nulo("servicio_tecnico_id"), col("estado", defecto="Diagnóstico"), nulo("diagnostico"),
        nulo("fecha_diagnostico", DATETIME), nulo("fecha_inicio", DATETIME),
        nulo("fecha_finalizacion", DATETIME), nulo("observaciones"),
    ], companion=False),
    tabla("usuarios", [
        col("id"), col("nombre"), col("usuario"), nulo("correo"), nulo("telefono"), nulo("pila_vigente"),
        col("rol"), col("empresa"), col("cargo"),
        col("activo", BOOLEAN, defecto=True),
        col("fecha_actualizacion", DATETIME),
    ]),
    tabla("usuarios_documentos", [
        col("id"), col("usuario_id"), col("tipo_documento"), nulo("nombre_archivo"), nulo("mime_type"),
        col("contenido", BLOB), col("fecha_actualizacion", DATETIME),
    ]),
    tabla("sesiones_usuarios", [
        col("id"), col("usuario_id"),
        col("recordar_sesion", BOOLEAN, defecto=False),
        col("fecha_actualizacion", DATETIME),
    ]),
    tabla("sync_pendientes", [
        col("id"), col("entidad"), col("registro_id"), col("operacion"), col("endpoint"), col("payload"),
        col("creado_en", DATETIME),
        col("intentos", INTEGER, defecto=0),
        nulo("ultimo_error"),
    ]),
]
