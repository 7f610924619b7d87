-- Extension of the company schema: the indexes the movement card of the stock card and its per-warehouse panel
-- read, so that the card of an article reads a run of index pages of its own instead of a page of the table for
-- almost every row. Applied after main.sql on new databases and as the step to version 5 on older ones, so every
-- statement must be idempotent (IF NOT EXISTS, DROP ... IF EXISTS).

-- Every column of the movements, in the order of article and date: the movement card (V_MV_STOCK and the
-- size/colour view read with the article's code, in date order) finds its rows and all they show in this index
-- alone. The movements are stored as they happen, so one article's rows lie on nearly every page of MV_STOCK; here
-- they lie together. It takes the place of IX_MV_STOCK_ARTICULO_FECHA (dropped first, so that the new index is
-- written into the pages the old one leaves free), and orders the rows as it did: the row's ID right after the
-- date keeps the movements of one moment in the order they were written, so the card lists them and sums its
-- running balance as before.
DROP INDEX IF EXISTS IX_MV_STOCK_ARTICULO_FECHA;
CREATE INDEX IF NOT EXISTS IX_MV_STOCK_FICHA ON MV_STOCK (IDARTICULO, FECHA, ID, IDDEPOSITO, TC, IDCOMPROBANTE,
    IdComplemento, ITEM, CANTIDAD, CANTIDADUD, IDUNIDAD, PRECIOVENTA, NROLOTE, NROSERIE, CUENTAPROVEEDOR, UNEGOCIO,
    IDMOTIVOSTOCK, IDDEPOSITO_DESTINO, TC_ORIGEN, IDCOMPROBANTE_ORIGEN, CANT_BL, ANULADO, USUARIO);

-- The items of an article with their voucher's key and the quantities the pending deliveries subtract: the
-- panel's pending-delivery sum (VT_V_MV_Insumos_RepartoPendiente of one article) reads the article's items here
-- without their table rows. It takes the place of IX_V_MV_CPTEINSUMOS_ARTICULO (IDARTICULO, TC), in its order: the
-- row's ID after the voucher type keeps the items in the order they were written, so sums add them as before.
DROP INDEX IF EXISTS IX_V_MV_CPTEINSUMOS_ARTICULO;
CREATE INDEX IF NOT EXISTS IX_V_MV_CPTEINSUMOS_ARTICULO_CPTE
    ON V_MV_CPTEINSUMOS (IDARTICULO, TC, ID, IDCOMPROBANTE, IdComplemento, CANTIDAD, CANTIDADENTREGADA);

-- The vouchers with home delivery that are not cancelled, the only ones with pending deliveries: a small index
-- that the pending-delivery sum looks each item's voucher up in, instead of reading the voucher's row.
CREATE INDEX IF NOT EXISTS IX_V_MV_CPTE_REPARTO_PENDIENTE
    ON V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, REPARTO, ANULADA) WHERE REPARTO = 1 AND ANULADA = 0;

-- Accounts by their code without blanks on either side, as the one-row lookups compare it
-- (LTRIM(RTRIM(Codigo)) = '...'): the movement card looks up the name of each supplier it lists through this index
-- instead of reading every account.
CREATE INDEX IF NOT EXISTS IX_MA_CUENTAS_CODIGO_RECORTADO ON MA_CUENTAS (LTRIM(RTRIM(Codigo)));

-- The stock rows of the size/colour children (codes with a "|"), by their parent's code as the stock views write it,
-- then the child and the warehouse, with the stock: the list of the children with their stock
-- (Stk_Ma_Articulos_Padre_Hijo, in the order of the parent and the child) and the sums of the children under their
-- parent (Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor) read the few children here instead of every stock row, in
-- the order they list or group them.
CREATE INDEX IF NOT EXISTS IX_STK_STOCK_HIJOS ON STK_STOCK ((CASE WHEN instr(IDARTICULO, '|') > 1 THEN CASE WHEN trim(substr(IDARTICULO, 1, instr(IDARTICULO, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(IDARTICULO, 1, instr(IDARTICULO, '|') - 1)) = '' THEN substr(IDARTICULO, 1, instr(IDARTICULO, '|') - 1) ELSE printf('%25s', trim(substr(IDARTICULO, 1, instr(IDARTICULO, '|') - 1))) END END), IDARTICULO, IDDEPOSITO, STOCK)
    WHERE instr(IDARTICULO, '|') > 0;
