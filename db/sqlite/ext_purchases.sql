-- Extension of the company schema: the items of purchase vouchers. Applied after main.sql on new databases and
-- as the step to version 4 on older ones, so every statement must be idempotent (IF NOT EXISTS).

-- Items of purchase vouchers (C_MV_CPTE): the voucher number is the supplier's, so the account is part of
-- the voucher's key. IMPORTE is the price in the line's unit, TOTAL the line's amount, both as the
-- supplier billed them (net of VAT on letter A, with AlicIVA the VAT rate).
CREATE TABLE IF NOT EXISTS C_MV_CPTEINSUMOS (
    ID INTEGER PRIMARY KEY,
    TC VARCHAR(4) COLLATE KELOCI NOT NULL CONSTRAINT len_TC CHECK (length(TC) <= 4),
    IDCOMPROBANTE VARCHAR(13) COLLATE KELOCI NOT NULL CONSTRAINT len_IDCOMPROBANTE CHECK (length(IDCOMPROBANTE) <= 13),
    IdComplemento INT NOT NULL DEFAULT 0,
    CUENTA VARCHAR(15) COLLATE KELOCI CONSTRAINT len_CUENTA CHECK (length(CUENTA) <= 15),
    ITEM INT,
    IDARTICULO VARCHAR(25) COLLATE KELOCI CONSTRAINT len_IDARTICULO CHECK (length(IDARTICULO) <= 25),
    DESCRIPCION VARCHAR(100) COLLATE KELOCI CONSTRAINT len_DESCRIPCION CHECK (length(DESCRIPCION) <= 100),
    IDDEPOSITO VARCHAR(4) COLLATE KELOCI CONSTRAINT len_IDDEPOSITO CHECK (length(IDDEPOSITO) <= 4),
    CANTIDAD DECIMAL(18,4),
    CANTIDADUD DECIMAL(18,4),
    IDUNIDAD VARCHAR(4) COLLATE KELOCI CONSTRAINT len_IDUNIDAD CHECK (length(IDUNIDAD) <= 4),
    IMPORTE MONEY,
    TOTAL MONEY,
    importe_s_iva MONEY,
    AlicIVA DECIMAL(9,4),
    NRO_LOTE VARCHAR(25) COLLATE KELOCI CONSTRAINT len_NRO_LOTE CHECK (length(NRO_LOTE) <= 25),
    NRO_SERIE VARCHAR(25) COLLATE KELOCI CONSTRAINT len_NRO_SERIE CHECK (length(NRO_SERIE) <= 25)
);
CREATE INDEX IF NOT EXISTS IX_C_MV_CPTEINSUMOS_CPTE ON C_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, CUENTA);
