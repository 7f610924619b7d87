-- Extension of the company schema: points of sale and group replication. Applied after main.sql on new databases and
-- as the step to version 2 on older ones, so every statement must be idempotent
-- (IF NOT EXISTS, DROP ... IF EXISTS before CREATE).

-- Register of the points of sale: each terminal's own database (Server,
-- Dbname; the login and the password are the database name), whether it is
-- reached over the Internet or retired, the table groups it is left out of,
-- and what the last connection attempt found.
CREATE TABLE IF NOT EXISTS V_TA_TPV (
    CODIGO VARCHAR(25) COLLATE KELOCI NOT NULL PRIMARY KEY CONSTRAINT len_CODIGO CHECK (length(CODIGO) <= 25),
    Descripcion VARCHAR(50) COLLATE KELOCI CONSTRAINT len_Descripcion CHECK (length(Descripcion) <= 50),
    Server VARCHAR(100) COLLATE KELOCI CONSTRAINT len_Server CHECK (length(Server) <= 100),
    Dbname VARCHAR(50) COLLATE KELOCI CONSTRAINT len_Dbname CHECK (length(Dbname) <= 50),
    Usuario VARCHAR(50) COLLATE KELOCI CONSTRAINT len_Usuario CHECK (length(Usuario) <= 50),
    Password VARCHAR(50) COLLATE KELOCI CONSTRAINT len_Password CHECK (length(Password) <= 50),
    INTERNET BIT NOT NULL DEFAULT 0,
    BAJA BIT NOT NULL DEFAULT 0,
    OL_ExceptoArticulos BIT,
    OL_ExceptoPrecios BIT,
    OL_ExceptoCuentas BIT,
    OL_ExceptoTablas BIT,
    CONECTADO BIT NOT NULL DEFAULT 0,
    ULTIMA_DETECCION DATETIME,
    PEND_CLIENTES BIT NOT NULL DEFAULT 0,
    PEND_PROVEEDORES BIT NOT NULL DEFAULT 0,
    PEND_TABLAS BIT NOT NULL DEFAULT 0,
    PEND_ARTICULOS BIT NOT NULL DEFAULT 0,
    PEND_PRECIOS BIT NOT NULL DEFAULT 0
);
