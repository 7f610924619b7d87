-- Extension of the company schema: saved form state. Applied after main.sql on new databases and
-- as the step to version 2 on older ones, so every statement must be idempotent
-- (IF NOT EXISTS, DROP ... IF EXISTS before CREATE).

-- What each form remembers per user: one row per saved value (the contents
-- of its input controls, its lists' and grids' layout, the window's place),
-- and the paged grid's chosen columns. Read back in ID order.
CREATE TABLE IF NOT EXISTS TA_CONFIG_FORM (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    FORMULARIO VARCHAR(100) COLLATE KELOCI CONSTRAINT len_FORMULARIO CHECK (length(FORMULARIO) <= 100),
    USUARIO VARCHAR(50) COLLATE KELOCI CONSTRAINT len_USUARIO CHECK (length(USUARIO) <= 50),
    TIPOOBJETO VARCHAR(50) COLLATE KELOCI CONSTRAINT len_TIPOOBJETO CHECK (length(TIPOOBJETO) <= 50),
    NOMBRE VARCHAR(50) COLLATE KELOCI CONSTRAINT len_NOMBRE CHECK (length(NOMBRE) <= 50),
    PROPIEDAD VARCHAR(50) COLLATE KELOCI CONSTRAINT len_PROPIEDAD CHECK (length(PROPIEDAD) <= 50),
    DATAFIELD VARCHAR(50) COLLATE KELOCI CONSTRAINT len_DATAFIELD CHECK (length(DATAFIELD) <= 50),
    VALOR TEXT
);
CREATE INDEX IF NOT EXISTS IX_TA_CONFIG_FORM ON TA_CONFIG_FORM (FORMULARIO, USUARIO, NOMBRE);
