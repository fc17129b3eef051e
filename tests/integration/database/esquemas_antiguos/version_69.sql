-- A file at schema version 69: everything but observaciones_solicitud of the laboratory items.

CREATE TABLE empresas (
  id TEXT NOT NULL, nombre TEXT NOT NULL, nit TEXT NOT NULL, codigo_cliente TEXT, nombre_comercial TEXT,
  activa INTEGER NOT NULL DEFAULT 1 CHECK (activa IN (0, 1)), fecha_creacion INTEGER NOT NULL,
  fecha_actualizacion INTEGER, PRIMARY KEY (id)
);

CREATE TABLE ubicaciones (
  id TEXT NOT NULL, empresa_id TEXT, nombre TEXT, direccion TEXT NOT NULL, ciudad TEXT NOT NULL,
  departamento TEXT NOT NULL, telefono TEXT, correo TEXT,
  activa INTEGER NOT NULL DEFAULT 1 CHECK (activa IN (0, 1)), tipo TEXT NOT NULL DEFAULT 'EMPRESA',
  PRIMARY KEY (id)
);

CREATE TABLE horarios_empresas (
  id TEXT NOT NULL, ubicacion_id TEXT NOT NULL, dia_semana INTEGER NOT NULL, hora_inicio TEXT, hora_fin TEXT,
  activo INTEGER NOT NULL DEFAULT 1 CHECK (activo IN (0, 1)), PRIMARY KEY (id)
);

CREATE TABLE contactos (
  id TEXT NOT NULL, ubicacion_id TEXT, tipo TEXT NOT NULL DEFAULT 'solicitante', nombre TEXT NOT NULL,
  cargo TEXT, telefono TEXT NOT NULL, correo TEXT, activo INTEGER NOT NULL DEFAULT 1 CHECK (activo IN (0, 1)),
  PRIMARY KEY (id)
);

CREATE TABLE solicitudes_ingresos (
  id TEXT NOT NULL, consecutivo TEXT NOT NULL, fecha_solicitud INTEGER NOT NULL,
  solicitado_por_id TEXT NOT NULL, empresa_id TEXT, ubicacion_id TEXT, contacto_id TEXT, nit TEXT,
  centro_costos TEXT, correo_facturacion TEXT, observaciones_facturacion TEXT, a_nombre_de TEXT,
  direccion_informe TEXT, telefono_informe TEXT, ciudad_informe TEXT, correo_informe TEXT,
  tipo_solicitud TEXT NOT NULL, cantidad_equipos INTEGER NOT NULL, estado TEXT NOT NULL, observaciones TEXT,
  fecha_creacion INTEGER NOT NULL, fecha_actualizacion INTEGER, PRIMARY KEY (id)
);

CREATE TABLE equipos_en_servicio (
  id TEXT NOT NULL, consecutivo TEXT NOT NULL, solicitud_id TEXT NOT NULL, equipo_id TEXT, tipo_equipo TEXT,
  serial TEXT, servicio_requerido TEXT, marca TEXT, modelo TEXT, intervalo_medicion TEXT, ubicacion_equipo TEXT,
  serial_interno TEXT, a_nombre_de TEXT, nombre_recibe_informe TEXT, direccion_informe TEXT,
  ciudad_informe TEXT, telefono_informe TEXT, correo_informe TEXT, nombre_entrega TEXT, celular_entrega TEXT,
  correo_entrega TEXT, firma_entrega TEXT, cargo_entrega TEXT, telefono_entrega TEXT,
  estado_recepcion TEXT NOT NULL, observaciones_generales TEXT,
  presenta_golpes INTEGER CHECK (presenta_golpes IN (0, 1)),
  presenta_fisuras INTEGER CHECK (presenta_fisuras IN (0, 1)),
  presenta_deformaciones INTEGER CHECK (presenta_deformaciones IN (0, 1)),
  tiene_piezas_sueltas INTEGER CHECK (tiene_piezas_sueltas IN (0, 1)),
  presenta_corrosion INTEGER CHECK (presenta_corrosion IN (0, 1)),
  presenta_defectos_etiquetas INTEGER CHECK (presenta_defectos_etiquetas IN (0, 1)),
  presenta_faltantes_tornilleria INTEGER CHECK (presenta_faltantes_tornilleria IN (0, 1)),
  observaciones_carcasa TEXT, pantalla_buen_estado INTEGER CHECK (pantalla_buen_estado IN (0, 1)),
  botones_completos INTEGER CHECK (botones_completos IN (0, 1)),
  perillas_completas INTEGER CHECK (perillas_completas IN (0, 1)),
  conectores_buen_estado INTEGER CHECK (conectores_buen_estado IN (0, 1)),
  cables_buen_estado INTEGER CHECK (cables_buen_estado IN (0, 1)),
  terminal_alimentacion_buen_estado INTEGER CHECK (terminal_alimentacion_buen_estado IN (0, 1)),
  observaciones_componentes TEXT, equipo_enciende INTEGER CHECK (equipo_enciende IN (0, 1)),
  presenta_mensajes_error INTEGER CHECK (presenta_mensajes_error IN (0, 1)),
  display_funciona INTEGER CHECK (display_funciona IN (0, 1)),
  controles_responden INTEGER CHECK (controles_responden IN (0, 1)),
  indicadores_funcionan INTEGER CHECK (indicadores_funcionan IN (0, 1)),
  conectores_responden INTEGER CHECK (conectores_responden IN (0, 1)),
  permite_prueba_funcional INTEGER CHECK (permite_prueba_funcional IN (0, 1)), observaciones_funcionalidad TEXT,
  foto_equipo TEXT, accesorios TEXT, estado_entrega TEXT, fecha_entrega_cliente INTEGER,
  nombre_recibe_luxandrivo TEXT, cargo_recibe_luxandrivo TEXT, telefono_recibe_luxandrivo TEXT,
  firma_recibe_luxandrivo TEXT, nombre_recibe_cliente TEXT, cargo_recibe_cliente TEXT,
  telefono_recibe_cliente TEXT, firma_recibe_cliente TEXT, tipo_entrega TEXT, fecha_entrega INTEGER,
  responsable_entrega_id TEXT, numero_guia TEXT, foto_guia BLOB, pdf_guia BLOB, foto_paquete BLOB,
  observaciones_entrega TEXT, estado TEXT NOT NULL, fecha_ingreso INTEGER, fecha_inicio_diagnostico INTEGER,
  fecha_inicio_intervencion INTEGER, fecha_finalizacion INTEGER, tecnico_id TEXT, PRIMARY KEY (id)
);

CREATE TABLE trazabilidades_equipo (
  id TEXT NOT NULL, equipo_en_servicio_id TEXT NOT NULL, estado TEXT NOT NULL, fecha INTEGER NOT NULL,
  usuario_id TEXT, observacion TEXT, PRIMARY KEY (id)
);

CREATE TABLE servicios_tecnicos (
  id TEXT NOT NULL, consecutivo TEXT NOT NULL, empresa_id TEXT NOT NULL, ubicacion_id TEXT NOT NULL,
  contacto_id TEXT NOT NULL, quien_recibe_id TEXT, nombre_quien_firma TEXT, cargo_quien_firma TEXT,
  firma_quien_recibe BLOB, vehiculo TEXT, tecnico_id TEXT NOT NULL, fecha INTEGER NOT NULL,
  fecha_inicio INTEGER, fecha_reprogramacion INTEGER, fecha_finalizacion INTEGER,
  usuario_creacion TEXT NOT NULL, ots TEXT, tipo_servicio TEXT NOT NULL, prioridad TEXT NOT NULL,
  estado TEXT NOT NULL, observaciones TEXT,
  requiere_certificado INTEGER NOT NULL DEFAULT 0 CHECK (requiere_certificado IN (0, 1)),
  requiere_informe INTEGER NOT NULL DEFAULT 1 CHECK (requiere_informe IN (0, 1)), equipos_ids TEXT NOT NULL,
  equipos_programados TEXT NOT NULL DEFAULT '[]', PRIMARY KEY (id)
);

CREATE TABLE seguimientos_servicio (
  id TEXT NOT NULL, servicio_id TEXT NOT NULL, evento TEXT NOT NULL, fecha INTEGER NOT NULL, usuario_id TEXT,
  PRIMARY KEY (id)
);

CREATE TABLE notificaciones (
  id TEXT NOT NULL, titulo TEXT NOT NULL, mensaje TEXT NOT NULL, servicio_id TEXT NOT NULL,
  destinatario_rol TEXT NOT NULL, destinatario_usuario_id TEXT, fecha INTEGER NOT NULL,
  leida INTEGER NOT NULL DEFAULT 0 CHECK (leida IN (0, 1)), PRIMARY KEY (id)
);

CREATE TABLE equipos (
  id TEXT NOT NULL, empresa_id TEXT NOT NULL, ubicacion_id TEXT NOT NULL, codigo_interno TEXT NOT NULL,
  codigo_cliente TEXT, serial TEXT, serial_interno TEXT, activo_fijo TEXT, nombre TEXT NOT NULL,
  tipo TEXT NOT NULL, marca TEXT NOT NULL, modelo TEXT NOT NULL, fabricante TEXT, rango TEXT, resolucion TEXT,
  capacidad TEXT, estado TEXT NOT NULL, observaciones TEXT, PRIMARY KEY (id)
);

CREATE TABLE equipo_intervenidos (
  id TEXT NOT NULL, intervencion_id TEXT NOT NULL, fecha_intervencion INTEGER NOT NULL,
  tipo_intervencion TEXT NOT NULL, tipo_servicio_realizado TEXT, magnitud_variable TEXT, equipo_id TEXT,
  nombre TEXT NOT NULL, marca TEXT, modelo TEXT, serial TEXT, serial_interno TEXT, capacidad TEXT,
  ubicacion TEXT, estado_equipo TEXT NOT NULL, trabajo_realizado TEXT, sello_servicio TEXT, observaciones TEXT,
  recomendaciones TEXT, requiere_certificado INTEGER NOT NULL DEFAULT 0 CHECK (requiere_certificado IN (0, 1)),
  PRIMARY KEY (id)
);

CREATE TABLE vehiculos (
  id TEXT NOT NULL, placa TEXT NOT NULL, marca TEXT NOT NULL, modelo TEXT, tipo TEXT NOT NULL, tecnico_id TEXT,
  estado TEXT NOT NULL, tarjeta_propiedad BLOB, tarjeta_propiedad_nombre TEXT, soat BLOB, soat_nombre TEXT,
  tecnomecanica BLOB, tecnomecanica_nombre TEXT, fecha_vencimiento_soat INTEGER,
  fecha_vencimiento_tecnomecanica INTEGER, anio INTEGER, observaciones TEXT, PRIMARY KEY (id)
);

CREATE TABLE evidencias_fotograficas (
  id TEXT NOT NULL, equipo_intervenido_id TEXT NOT NULL, intervencion_id TEXT NOT NULL, foto BLOB NOT NULL,
  fecha INTEGER NOT NULL, PRIMARY KEY (id)
);

CREATE TABLE inventarios (
  id TEXT NOT NULL, codigo TEXT NOT NULL, nombre TEXT NOT NULL, marca TEXT, categoria TEXT NOT NULL,
  uso_general INTEGER NOT NULL DEFAULT 0 CHECK (uso_general IN (0, 1)), unidad TEXT NOT NULL,
  stock REAL NOT NULL DEFAULT 0.0, stock_minimo REAL NOT NULL DEFAULT 0.0, ubicacion TEXT, observaciones TEXT,
  PRIMARY KEY (id)
);

CREATE TABLE inventarios_tecnicos (
  id TEXT NOT NULL, inventario_id TEXT NOT NULL, tecnico_id TEXT NOT NULL, cantidad REAL NOT NULL DEFAULT 0.0,
  fecha_asignacion INTEGER NOT NULL, observaciones TEXT, PRIMARY KEY (id)
);

CREATE TABLE movimientos_inventario (
  id TEXT NOT NULL, inventario_id TEXT NOT NULL, tecnico_id TEXT, servicio_id TEXT, tipo TEXT NOT NULL,
  cantidad REAL NOT NULL, fecha INTEGER NOT NULL, usuario_id TEXT, observaciones TEXT, PRIMARY KEY (id)
);

CREATE TABLE repuestos_utilizados (
  id TEXT NOT NULL, intervencion_id TEXT NOT NULL, equipo_id TEXT NOT NULL, inventario_id TEXT NOT NULL,
  codigo TEXT NOT NULL, nombre TEXT NOT NULL, marca TEXT, unidad TEXT NOT NULL, cantidad REAL NOT NULL,
  observacion TEXT, PRIMARY KEY (id)
);

CREATE TABLE repuestos_dados_de_baja (
  id TEXT NOT NULL, servicio_id TEXT NOT NULL, tecnico_id TEXT NOT NULL, inventario_id TEXT NOT NULL,
  codigo TEXT NOT NULL, nombre TEXT NOT NULL, marca TEXT, unidad TEXT NOT NULL, cantidad REAL NOT NULL,
  motivo TEXT NOT NULL, estado TEXT NOT NULL DEFAULT 'PENDIENTE', fecha INTEGER NOT NULL, PRIMARY KEY (id)
);

CREATE TABLE inventario_herramientas (
  id TEXT NOT NULL, codigo_interno TEXT NOT NULL, nombre TEXT NOT NULL, marca TEXT, modelo TEXT, serial TEXT,
  estado TEXT NOT NULL, cantidad INTEGER NOT NULL DEFAULT 1, responsable_usuario_id TEXT, observaciones TEXT,
  fecha_actualizacion INTEGER NOT NULL, PRIMARY KEY (id)
);

CREATE TABLE inventario_herramienta_asignaciones (
  id TEXT NOT NULL, herramienta_id TEXT NOT NULL, tecnico_usuario_id TEXT NOT NULL,
  cantidad INTEGER NOT NULL DEFAULT 1, estado TEXT NOT NULL DEFAULT 'ASIGNADA',
  fecha_asignacion INTEGER NOT NULL, fecha_devolucion INTEGER, observaciones TEXT,
  fecha_actualizacion INTEGER NOT NULL, PRIMARY KEY (id)
);

CREATE TABLE inventario_herramienta_movimientos (
  id TEXT NOT NULL, herramienta_id TEXT NOT NULL, asignacion_id TEXT, tipo TEXT NOT NULL,
  tecnico_origen_id TEXT, tecnico_destino_id TEXT, cantidad INTEGER NOT NULL, usuario_id TEXT,
  fecha INTEGER NOT NULL, observaciones TEXT, PRIMARY KEY (id)
);

CREATE TABLE inventario_equipos (
  id TEXT NOT NULL, codigo_interno TEXT NOT NULL, nombre TEXT NOT NULL, categoria TEXT NOT NULL, rango TEXT,
  marca TEXT, referencia TEXT, modelo TEXT, serial TEXT, estado TEXT NOT NULL,
  cantidad INTEGER NOT NULL DEFAULT 1, responsable_usuario_id TEXT, fecha_calibracion INTEGER,
  certificado_calibracion TEXT, observaciones TEXT, fecha_actualizacion INTEGER NOT NULL, PRIMARY KEY (id)
);

CREATE TABLE borradores_informes_generales (
  servicio_id TEXT NOT NULL, datos TEXT NOT NULL, actualizado_en INTEGER NOT NULL, PRIMARY KEY (servicio_id)
);

CREATE TABLE borradores_ingreso_equipos (
  id TEXT NOT NULL, solicitud_id TEXT NOT NULL, indice INTEGER NOT NULL, datos TEXT NOT NULL,
  actualizado_en INTEGER NOT NULL, PRIMARY KEY (id)
);

CREATE TABLE informes_generales (
  id TEXT NOT NULL, servicio_id TEXT NOT NULL UNIQUE, empresa_id TEXT NOT NULL, ubicacion_id TEXT NOT NULL,
  contacto_id TEXT NOT NULL, tecnico_id TEXT NOT NULL, consecutivo TEXT NOT NULL, fecha INTEGER NOT NULL,
  ots TEXT, tipo_servicio TEXT NOT NULL, trabajo_realizado TEXT, diagnostico TEXT, recomendaciones TEXT,
  observaciones TEXT, estado TEXT NOT NULL DEFAULT 'En Proceso',
  enviado_cliente INTEGER NOT NULL DEFAULT 0 CHECK (enviado_cliente IN (0, 1)), fecha_envio INTEGER,
  fotos TEXT NOT NULL DEFAULT '[]', PRIMARY KEY (id)
);

CREATE TABLE informes_laboratorio (
  id TEXT NOT NULL, equipo_en_servicio_id TEXT NOT NULL UNIQUE, solicitud_id TEXT NOT NULL,
  empresa_id TEXT NOT NULL, ubicacion_id TEXT NOT NULL, contacto_id TEXT NOT NULL, tecnico_id TEXT NOT NULL,
  consecutivo TEXT NOT NULL, fecha INTEGER NOT NULL, ots TEXT, tipo_servicio TEXT NOT NULL,
  trabajo_realizado TEXT, diagnostico TEXT, recomendaciones TEXT, observaciones TEXT,
  estado TEXT NOT NULL DEFAULT 'En Proceso',
  enviado_cliente INTEGER NOT NULL DEFAULT 0 CHECK (enviado_cliente IN (0, 1)), fecha_envio INTEGER,
  fotos TEXT NOT NULL DEFAULT '[]', contenido TEXT NOT NULL DEFAULT '{}', PRIMARY KEY (id)
);

CREATE TABLE intervenciones (
  id TEXT NOT NULL, empresa_id TEXT NOT NULL, ubicacion_id TEXT NOT NULL, contacto_id TEXT NOT NULL,
  tecnico_id TEXT NOT NULL, consecutivo TEXT NOT NULL, fecha INTEGER NOT NULL, ots TEXT,
  equipo_en_servicio_id TEXT, servicio_tecnico_id TEXT, estado TEXT NOT NULL DEFAULT 'Diagnóstico',
  diagnostico TEXT, fecha_diagnostico INTEGER, fecha_inicio INTEGER, fecha_finalizacion INTEGER,
  observaciones TEXT, PRIMARY KEY (id)
);

CREATE TABLE usuarios (
  id TEXT NOT NULL, nombre TEXT NOT NULL, usuario TEXT NOT NULL, correo TEXT, telefono TEXT, pila_vigente TEXT,
  rol TEXT NOT NULL, empresa TEXT NOT NULL, cargo TEXT NOT NULL,
  activo INTEGER NOT NULL DEFAULT 1 CHECK (activo IN (0, 1)), fecha_actualizacion INTEGER NOT NULL,
  PRIMARY KEY (id)
);

CREATE TABLE usuarios_documentos (
  id TEXT NOT NULL, usuario_id TEXT NOT NULL, tipo_documento TEXT NOT NULL, nombre_archivo TEXT, mime_type TEXT,
  contenido BLOB NOT NULL, fecha_actualizacion INTEGER NOT NULL, PRIMARY KEY (id)
);

CREATE TABLE sesiones_usuarios (
  id TEXT NOT NULL, usuario_id TEXT NOT NULL,
  recordar_sesion INTEGER NOT NULL DEFAULT 0 CHECK (recordar_sesion IN (0, 1)),
  fecha_actualizacion INTEGER NOT NULL, PRIMARY KEY (id)
);

CREATE TABLE sync_pendientes (
  id TEXT NOT NULL, entidad TEXT NOT NULL, registro_id TEXT NOT NULL, operacion TEXT NOT NULL,
  endpoint TEXT NOT NULL, payload TEXT NOT NULL, creado_en INTEGER NOT NULL,
  intentos INTEGER NOT NULL DEFAULT 0, ultimo_error TEXT, usuario_id TEXT, ultimo_intento TEXT,
  PRIMARY KEY (id)
);

CREATE TABLE modulo_documentos (modulo TEXT NOT NULL, id TEXT NOT NULL, datos TEXT NOT NULL, actualizado_en TEXT NOT NULL, origen TEXT NOT NULL DEFAULT 'remoto', PRIMARY KEY (modulo, id));

CREATE TABLE korvan_contexto (clave TEXT NOT NULL PRIMARY KEY, valor TEXT);

CREATE TRIGGER trg_sync_pendientes_dueno AFTER INSERT ON sync_pendientes WHEN NEW.usuario_id IS NULL BEGIN UPDATE sync_pendientes SET usuario_id = (SELECT valor FROM korvan_contexto WHERE clave = 'usuario_activo') WHERE id = NEW.id; END;

CREATE TRIGGER trg_sync_pendientes_dueno_upd AFTER UPDATE OF payload ON sync_pendientes BEGIN UPDATE sync_pendientes SET usuario_id = (SELECT valor FROM korvan_contexto WHERE clave = 'usuario_activo') WHERE id = NEW.id; END;

INSERT INTO empresas VALUES ('e1', 'Básculas del Valle S.A.S.', '900123456-1', 'C-001', NULL, 1, 1735689600, NULL);
INSERT INTO empresas (id, nombre, nit, activa, fecha_creacion, fecha_actualizacion)
  VALUES ('e2', 'O''Neil & Cía', '800', 0, 1735776000, 1740787200);
INSERT INTO ubicaciones VALUES ('u1', 'e1', 'Planta', 'Cra 1 # 2-3', 'Cali', 'Valle', NULL, 'planta@valle.co', 1, 'EMPRESA');
INSERT INTO ubicaciones (id, direccion, ciudad, departamento, activa) VALUES ('u2', 'Cl 10', 'Palmira', 'Valle', 0);
UPDATE ubicaciones SET tipo = 'SEDE' WHERE id = 'u2';
INSERT INTO contactos VALUES ('c1', 'u1', 'receptor', 'Ana Ruiz', NULL, '3001234567', NULL, 1);
INSERT INTO notificaciones VALUES ('n1', 'Servicio', 'Programado', 's1', 'TECNICO', 'us1', 1735700000, 0);
INSERT INTO equipos (id, empresa_id, ubicacion_id, codigo_interno, serial_interno, nombre, tipo, marca, modelo, estado)
  VALUES ('eq1', 'e1', 'u1', 'BAL-01', 'SI-9', 'Balanza', 'Balanza', 'Ohm', 'X1', 'Activo');
INSERT INTO servicios_tecnicos (id, consecutivo, empresa_id, ubicacion_id, contacto_id, quien_recibe_id, vehiculo, tecnico_id, fecha, usuario_creacion, tipo_servicio, prioridad, estado, requiere_certificado, equipos_ids, equipos_programados, nombre_quien_firma, firma_quien_recibe)
  VALUES ('s1', 'ST-1', 'e1', 'u1', 'c1', 'c1', 'ABC123', 'us1', 1735700000, 'us0', 'Calibración', 'Alta', 'Programado', 1, '["eq1"]', '[{"tipo":"Balanza","cantidad":2}]', 'Ana Ruiz', X'89504E47'),
         ('s2', 'PENDIENTE-s2', 'e1', 'u2', 'c1', NULL, NULL, 'us1', 1735790000, 'us0', 'Mantenimiento', 'Baja', 'Finalizado', 0, '[]', '[]', NULL, NULL);
INSERT INTO vehiculos (id, placa, marca, tipo, tecnico_id, estado, tarjeta_propiedad, tarjeta_propiedad_nombre, anio, fecha_vencimiento_soat)
  VALUES ('v1', 'ABC123', 'Renault', 'Camioneta', 'us1', 'Activo', X'0001FF', 'tarjeta.pdf', 2019, 1767225600);
INSERT INTO inventarios (id, codigo, nombre, marca, categoria, unidad, stock, stock_minimo)
  VALUES ('i1', 'R-01', 'Celda de carga', 'Ohm', 'Repuestos', 'UND', 12.5, 2);
INSERT INTO informes_generales (id, servicio_id, empresa_id, ubicacion_id, contacto_id, tecnico_id, consecutivo, fecha, ots, tipo_servicio, trabajo_realizado, diagnostico, recomendaciones, observaciones, estado, enviado_cliente, fecha_envio, fotos)
  VALUES ('ig1', 's1', 'e1', 'u1', 'c1', 'us1', 'ST-1', 1735700000, 'OT-7', 'Calibración', 'Ajuste', 'Deriva', 'Revisar', 'Sin novedad', 'Finalizado', 1, 1735800000, '["f1.jpg"]'),
         ('ig2', 's2', 'e1', 'u2', 'c1', 'us1', 'PENDIENTE-s2', 1735790000, NULL, 'Mantenimiento', NULL, NULL, NULL, NULL, 'En Proceso', 0, NULL, '[]');
INSERT INTO equipo_intervenidos (id, intervencion_id, fecha_intervencion, tipo_intervencion, equipo_id, nombre, estado_equipo, requiere_certificado)
  VALUES ('ei1', 's1', 1735700000, 'Calibración', 'eq1', 'Balanza', 'Operativo', 1);
INSERT INTO repuestos_dados_de_baja (id, servicio_id, tecnico_id, inventario_id, codigo, nombre, marca, unidad, cantidad, motivo, fecha, estado)
  VALUES ('r1', 's1', 'us1', 'i1', 'R-01', 'Celda de carga', 'Ohm', 'UND', 2.0, 'Golpe', 1735700000, 'PENDIENTE'),
         ('r2', 's1', 'us1', 'i1', 'R-01', 'Celda de carga', NULL, 'UND', 1.5, '', 1735700100, 'RECIBIDO');
INSERT INTO seguimientos_servicio VALUES ('sg1', 's1', 'Inicio', 1735700000, 'us1');
INSERT INTO solicitudes_ingresos (id, consecutivo, fecha_solicitud, solicitado_por_id, empresa_id, a_nombre_de, tipo_solicitud, cantidad_equipos, estado, fecha_creacion)
  VALUES ('si1', 'SI-1', 1735700000, 'us0', 'e1', 'Básculas del Valle', 'Calibración', 1, 'Pendiente', 1735700000);
INSERT INTO equipos_en_servicio (id, consecutivo, solicitud_id, tipo_equipo, serial, firma_entrega, estado_recepcion, presenta_golpes, estado, fecha_ingreso, numero_guia, foto_guia)
  VALUES ('si1-1', 'SI-1.1', 'si1', 'Balanza', 'SN-1', 'archivo:firma.png', 'Recibido', 0, 'Recibido', 1735700000, 'G-77', X'FFD8FF');
INSERT INTO trazabilidades_equipo VALUES ('t1', 'si1-1', 'Recibido', 1735700000, 'us0', NULL);
INSERT INTO usuarios VALUES ('us1', 'Luis Mora', 'lmora', NULL, '3000000000', 'pila-1', 'TECNICO', 'Luxandrivo', 'Técnico', 1, 1735700000);
INSERT INTO inventario_equipos (id, codigo_interno, nombre, categoria, rango, estado, cantidad, fecha_actualizacion)
  VALUES ('ie1', 'PAT-1', 'Juego de pesas', 'Patrones', '1 g - 1 kg', 'Activo', 3, 1735700000);
INSERT INTO inventario_herramientas (id, codigo_interno, nombre, estado, cantidad, fecha_actualizacion)
  VALUES ('h1', 'HT-1', 'Destornillador', 'Disponible', 4, 1735700000);
INSERT INTO sync_pendientes (id, entidad, registro_id, operacion, endpoint, payload, creado_en, intentos, ultimo_error, usuario_id, ultimo_intento)
  VALUES ('q1', 'Empresa', 'e1', 'ACTUALIZAR', 'empresas.php', '{"id":"e1"}', 1735700000, 2, 'sin_conexion', 'us1', '2025-01-01T03:00:00.000Z');
INSERT INTO korvan_contexto VALUES ('usuario_activo', 'us1');
INSERT INTO modulo_documentos VALUES ('laboratorio', 'si1-1', '{"estado":"Recibido"}', '2025-01-01T00:00:00Z', 'local');

PRAGMA user_version = 69;
