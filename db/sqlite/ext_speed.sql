-- Extension of the company schema: indexes the report modes need. Applied after main.sql on new databases, as
-- part of the step to version 2 and again as the step to version 3 on older ones, so every statement must be
-- idempotent (IF NOT EXISTS, DROP ... IF EXISTS before CREATE).

-- Movements by article, warehouse and date, with what the balances sum: the
-- stock card's per-warehouse panel and the package counts of the balances
-- read this index alone.
CREATE INDEX IF NOT EXISTS IX_MV_STOCK_ARTICULO_DEPOSITO_FECHA
    ON MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, ANULADO, CANTIDADUD, CANT_BL);

-- The parent code of a size/colour child as the stock views compare it (with
-- the text collation of the codes): a movement card or a balance of a parent
-- article finds its children through this index instead of working out the
-- parent of every article.
CREATE INDEX IF NOT EXISTS IX_V_MA_ARTICULOS_PADRE_CI ON V_MA_ARTICULOS ((CASE WHEN instr(IdArticulo, '|') > 1 THEN CASE WHEN trim(substr(IdArticulo, 1, instr(IdArticulo, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(IdArticulo, 1, instr(IdArticulo, '|') - 1)) = '' THEN substr(IdArticulo, 1, instr(IdArticulo, '|') - 1) ELSE printf('%25s', trim(substr(IdArticulo, 1, instr(IdArticulo, '|') - 1))) END END) COLLATE KELOCI);

-- Articles by their code without blanks on either side, as the one-row
-- lookups compare it (LTRIM(RTRIM(IDARTICULO)) = '...'): the description of
-- an article is found through this index instead of reading every article.
CREATE INDEX IF NOT EXISTS IX_V_MA_ARTICULOS_CODIGO_RECORTADO ON V_MA_ARTICULOS (LTRIM(RTRIM(IdArticulo)));

-- The size/colour stock view with the parent code of a child as text under the
-- codes' collation, as the codes of the other half are: with both halves alike
-- SQLite merges the view into a query that reads it in date order, each half in
-- the order of an index, instead of sorting every movement of the article. The
-- index finds a parent's children by that text.
DROP VIEW IF EXISTS VT_V_MV_STOCK_CodigoPadre_TalleColor;
CREATE VIEW VT_V_MV_STOCK_CodigoPadre_TalleColor AS
SELECT m.ID, m.IDARTICULO, m.IDDEPOSITO, m.FECHA, m.TC, m.IDCOMPROBANTE, m.IdComplemento, m.ITEM, m.CANTIDAD, m.CANTIDADUD, m.IDUNIDAD, m.PRECIOVENTA, m.NROLOTE, m.NROSERIE, m.CUENTAPROVEEDOR, m.UNEGOCIO, m.IDMOTIVOSTOCK, m.IDDEPOSITO_DESTINO, m.TC_ORIGEN, m.IDCOMPROBANTE_ORIGEN, m.CANT_BL, m.ANULADO, m.USUARIO, a.IdUnidad AS IdUnidadBase, m.IDARTICULO AS IdArticuloHijo
FROM MV_STOCK m LEFT JOIN V_MA_ARTICULOS a ON a.IdArticulo = m.IDARTICULO
WHERE instr(m.IDARTICULO, '|') = 0
UNION ALL
SELECT m.ID, CAST(CASE WHEN instr(a.IdArticulo, '|') > 1 THEN CASE WHEN trim(substr(a.IdArticulo, 1, instr(a.IdArticulo, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(a.IdArticulo, 1, instr(a.IdArticulo, '|') - 1)) = '' THEN substr(a.IdArticulo, 1, instr(a.IdArticulo, '|') - 1) ELSE printf('%25s', trim(substr(a.IdArticulo, 1, instr(a.IdArticulo, '|') - 1))) END END AS VARCHAR(25)) COLLATE KELOCI AS IDARTICULO, m.IDDEPOSITO, m.FECHA, m.TC, m.IDCOMPROBANTE, m.IdComplemento, m.ITEM, m.CANTIDAD, m.CANTIDADUD, m.IDUNIDAD, m.PRECIOVENTA, m.NROLOTE, m.NROSERIE, m.CUENTAPROVEEDOR, m.UNEGOCIO, m.IDMOTIVOSTOCK, m.IDDEPOSITO_DESTINO, m.TC_ORIGEN, m.IDCOMPROBANTE_ORIGEN, m.CANT_BL, m.ANULADO, m.USUARIO, a.IdUnidad AS IdUnidadBase, m.IDARTICULO AS IdArticuloHijo
FROM V_MA_ARTICULOS a JOIN MV_STOCK m ON m.IDARTICULO = a.IdArticulo
WHERE instr(a.IdArticulo, '|') > 0;
CREATE INDEX IF NOT EXISTS IX_V_MA_ARTICULOS_PADRE_TEXTO ON V_MA_ARTICULOS (CAST(CASE WHEN instr(IdArticulo, '|') > 1 THEN CASE WHEN trim(substr(IdArticulo, 1, instr(IdArticulo, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(IdArticulo, 1, instr(IdArticulo, '|') - 1)) = '' THEN substr(IdArticulo, 1, instr(IdArticulo, '|') - 1) ELSE printf('%25s', trim(substr(IdArticulo, 1, instr(IdArticulo, '|') - 1))) END END AS VARCHAR(25)) COLLATE KELOCI);
