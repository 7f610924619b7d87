-- Schema of the statistics database on the embedded engine.
-- Text columns are declared as the suite declares them; KELOCI compares
-- without regard to case or trailing blanks, and each len_ check rejects a
-- value longer than its column. Dates are stored as "yyyy-MM-dd HH:mm:ss".

-- Settings: one row per key and group; keys may repeat (the first row wins).
CREATE TABLE TA_CONFIGURACION (
    ID INTEGER PRIMARY KEY,
    CLAVE VARCHAR(100) COLLATE KELOCI NOT NULL CONSTRAINT len_CLAVE CHECK (length(CLAVE) <= 100),
    GRUPO VARCHAR(50) COLLATE KELOCI NOT NULL DEFAULT 'DATOS' CONSTRAINT len_GRUPO CHECK (length(GRUPO) <= 50),
    VALOR TEXT COLLATE KELOCI,
    VALORAUX TEXT COLLATE KELOCI,
    PoliticaNegocio BIT NOT NULL DEFAULT 0,
    DESCRIPCION VARCHAR(255) COLLATE KELOCI CONSTRAINT len_DESCRIPCION CHECK (length(DESCRIPCION) <= 255)
);
CREATE INDEX IX_TA_CONFIGURACION_CLAVE ON TA_CONFIGURACION (CLAVE, GRUPO);
CREATE INDEX IX_TA_CONFIGURACION_DESCRIPCION ON TA_CONFIGURACION (DESCRIPCION);

-- Schema version of this database, one row per kind of script applied.
CREATE TABLE SCHEMA_VERSION (
    KIND VARCHAR(20) COLLATE KELOCI NOT NULL PRIMARY KEY CONSTRAINT len_KIND CHECK (length(KIND) <= 20),
    VERSION INT NOT NULL,
    APLICADO DATETIME
);
