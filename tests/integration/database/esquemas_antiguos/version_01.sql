-- A file at schema version 1: only the companies table exists; every later table comes from the upgrade.

CREATE TABLE empresas (
  id TEXT NOT NULL, nombre TEXT NOT NULL, nit TEXT NOT NULL, codigo_cliente TEXT, nombre_comercial TEXT,
  activa INTEGER NOT NULL DEFAULT 1 CHECK (activa IN (0, 1)), fecha_creacion INTEGER NOT NULL,
  fecha_actualizacion INTEGER, PRIMARY KEY (id)
);

INSERT INTO empresas VALUES ('e1', 'Básculas del Valle S.A.S.', '900123456-1', 'C-001', NULL, 1, 1735689600, NULL);
INSERT INTO empresas (id, nombre, nit, activa, fecha_creacion, fecha_actualizacion)
  VALUES ('e2', 'O''Neil & Cía', '800', 0, 1735776000, 1740787200);

PRAGMA user_version = 1;
