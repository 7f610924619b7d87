-- Extension of the company schema: report files, voucher printers, accounting entries. Applied after main.sql on new databases and
-- as the step to version 2 on older ones, so every statement must be idempotent
-- (IF NOT EXISTS, DROP ... IF EXISTS before CREATE).
-- The ALTER TABLE lines add columns to tables of main.sql and of the scripts before this one: they run
-- once, on a new database right after those scripts and on an older one as part of its single step.

-- Report files per report type: NOMBRE is the type ("FC-A", "STK5", "OPG-X" ...) for the general row,
-- or "machine|user|type" for one workstation's own row. Archivo prints the single print and copy 1,
-- Archivo2 to Archivo4 copies 2 to 4. A value is a base name in the program's folder (".rpt" added)
-- or a path ending in ".rpt", kept in the form it was typed on the suite's workstations.
CREATE TABLE IF NOT EXISTS TA_REPORTES (
    NOMBRE VARCHAR(150) COLLATE KELOCI NOT NULL PRIMARY KEY CONSTRAINT len_NOMBRE CHECK (length(NOMBRE) <= 150),
    Archivo VARCHAR(255) COLLATE KELOCI CONSTRAINT len_Archivo CHECK (length(Archivo) <= 255),
    Archivo2 VARCHAR(255) COLLATE KELOCI CONSTRAINT len_Archivo2 CHECK (length(Archivo2) <= 255),
    Archivo3 VARCHAR(255) COLLATE KELOCI CONSTRAINT len_Archivo3 CHECK (length(Archivo3) <= 255),
    Archivo4 VARCHAR(255) COLLATE KELOCI CONSTRAINT len_Archivo4 CHECK (length(Archivo4) <= 255)
);

-- Printer, copies and default destination of a voucher type and letter: USUARIO is the workstation
-- ("machine|user"), NULL for the row every workstation falls back to. impresora holds
-- "device|driver"; DestinoDefault one of Pantalla, Impresora, E-M@ail, Ninguno, Selectivo,
-- "Controlador Fiscal:" or a kitchen printer ("Comandera : COCINA").
CREATE TABLE IF NOT EXISTS TA_CONFIG_IMP_CPTE (
    ID INTEGER PRIMARY KEY,
    TC VARCHAR(4) COLLATE KELOCI NOT NULL CONSTRAINT len_TC CHECK (length(TC) <= 4),
    LETRA VARCHAR(1) COLLATE KELOCI CONSTRAINT len_LETRA CHECK (length(LETRA) <= 1),
    USUARIO VARCHAR(255) COLLATE KELOCI CONSTRAINT len_USUARIO CHECK (length(USUARIO) <= 255),
    impresora VARCHAR(255) COLLATE KELOCI CONSTRAINT len_impresora CHECK (length(impresora) <= 255),
    CantCopias VARCHAR(10) COLLATE KELOCI CONSTRAINT len_CantCopias CHECK (length(CantCopias) <= 10),
    CantLineas VARCHAR(10) COLLATE KELOCI CONSTRAINT len_CantLineas CHECK (length(CantLineas) <= 10),
    DestinoDefault VARCHAR(100) COLLATE KELOCI CONSTRAINT len_DestinoDefault CHECK (length(DestinoDefault) <= 100)
);
CREATE INDEX IF NOT EXISTS IX_TA_CONFIG_IMP_CPTE ON TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO);

-- VAT conditions (the company's code and its description on the voucher header).
CREATE TABLE IF NOT EXISTS TA_CONDIVA (
    Codigo VARCHAR(4) COLLATE KELOCI NOT NULL PRIMARY KEY CONSTRAINT len_Codigo CHECK (length(Codigo) <= 4),
    DESCRIPCION VARCHAR(50) COLLATE KELOCI CONSTRAINT len_DESCRIPCION CHECK (length(DESCRIPCION) <= 50)
);

-- Business units that print their electronic vouchers with the forms of their own folder.
ALTER TABLE V_TA_UNIDADNEGOCIO ADD COLUMN usaefc BIT NOT NULL DEFAULT 0;

-- The date of an electronic voucher, which decides the form with or without the fiscal QR.
ALTER TABLE V_MV_CPTE_ELECTRONICOS ADD COLUMN Fecha_CPTE DATETIME;

-- Orders of the restaurant: the table (transporte) and the waiter, and what is left to invoice.
ALTER TABLE V_MV_CPTE ADD COLUMN transporte VARCHAR(20) COLLATE KELOCI;
ALTER TABLE V_MV_CPTE ADD COLUMN IdVendedor VARCHAR(4) COLLATE KELOCI;
ALTER TABLE V_MV_CPTEINSUMOS ADD COLUMN CANTIDADAFACTURAR DECIMAL(18,4);

-- Salesmen and waiters.
CREATE TABLE IF NOT EXISTS V_TA_VENDEDORES (
    IdVendedor VARCHAR(4) COLLATE KELOCI NOT NULL PRIMARY KEY CONSTRAINT len_IdVendedor CHECK (length(IdVendedor) <= 4),
    NOMBRE VARCHAR(50) COLLATE KELOCI CONSTRAINT len_NOMBRE CHECK (length(NOMBRE) <= 50)
);
