-- Extension of the company schema: what the account lookup, the tree dialog
-- and the LIKE search read. Applied once after main.sql on new databases and
-- as part of the step to version 2 on older ones.

-- The chart of accounts' columns the suite relies on besides the code and
-- description: the optional code an account may be typed by, its means of
-- payment, its kind (PR supplier, BC bank, CH cheques), whether it is a title
-- that takes no entries, and whether it is a cash or bank account.
ALTER TABLE MA_CUENTAS ADD COLUMN CodigoOpcional VARCHAR(15) COLLATE KELOCI CONSTRAINT len_CodigoOpcional CHECK (length(CodigoOpcional) <= 15);
ALTER TABLE MA_CUENTAS ADD COLUMN MedioDePago VARCHAR(2) COLLATE KELOCI CONSTRAINT len_MedioDePago CHECK (length(MedioDePago) <= 2);
ALTER TABLE MA_CUENTAS ADD COLUMN TipoVista VARCHAR(2) COLLATE KELOCI CONSTRAINT len_TipoVista CHECK (length(TipoVista) <= 2);
ALTER TABLE MA_CUENTAS ADD COLUMN TITULO BIT NOT NULL DEFAULT 0;
ALTER TABLE MA_CUENTAS ADD COLUMN CAJAYBANCO BIT NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS IX_MA_CUENTAS_CodigoOpcional ON MA_CUENTAS (CodigoOpcional);

-- The synonym non-administrators read the accounts through.
DROP VIEW IF EXISTS SS_MA_CUENTAS;
CREATE VIEW SS_MA_CUENTAS AS SELECT * FROM MA_CUENTAS;

-- Clients and suppliers as the lookups list them, with the tax id as the
-- document number the client search also matches.
DROP VIEW IF EXISTS VT_CLIENTES;
CREATE VIEW VT_CLIENTES AS
    SELECT Codigo AS CODIGO, Descripcion AS RAZON_SOCIAL, NULL AS CONTACTO, Cuit AS CUIT, Domicilio AS DOMICILIO,
           Localidad AS LOCALIDAD, Telefono AS TELEFONO, Email AS EMAIL, Suspendido AS Dada_De_Baja,
           NULL AS IDVENDEDOR, Cuit AS NUMERO_DOCUMENTO
    FROM MA_CUENTAS WHERE Tipo = 'C';
DROP VIEW IF EXISTS VT_PROVEEDORES;
CREATE VIEW VT_PROVEEDORES AS
    SELECT Codigo AS CODIGO, Descripcion AS RAZON_SOCIAL, NULL AS CONTACTO, Cuit AS CUIT, Domicilio AS DOMICILIO,
           Localidad AS LOCALIDAD, Telefono AS TELEFONO, Email AS EMAIL, Suspendido AS Dada_De_Baja,
           Cuit AS NUMERO_DOCUMENTO
    FROM MA_CUENTAS WHERE Tipo = 'P';

-- Positions and cost centres, code tables the tree dialog returns codes of.
CREATE TABLE IF NOT EXISTS MA_POSICIONES (
    IDPOSICION VARCHAR(15) COLLATE KELOCI NOT NULL PRIMARY KEY CONSTRAINT len_IDPOSICION CHECK (length(IDPOSICION) <= 15),
    DESCRIPCION VARCHAR(100) COLLATE KELOCI CONSTRAINT len_DESCRIPCION CHECK (length(DESCRIPCION) <= 100)
);
CREATE TABLE IF NOT EXISTS TA_CCOSTO (
    CODIGO VARCHAR(15) COLLATE KELOCI NOT NULL PRIMARY KEY CONSTRAINT len_CODIGO CHECK (length(CODIGO) <= 15),
    DESCRIPCION VARCHAR(100) COLLATE KELOCI CONSTRAINT len_DESCRIPCION CHECK (length(DESCRIPCION) <= 100)
);

-- One row per article and warehouse with its quantity in the base unit: the
-- stock the article lookup joins when it lists articles with their stock.
DROP VIEW IF EXISTS Stk_Stock_UDKG;
CREATE VIEW Stk_Stock_UDKG AS
    SELECT IDARTICULO AS IDArticulo, IDDEPOSITO AS IdDeposito, STOCK AS CantidadUD FROM STK_STOCK;
