-- Extension of the company schema: indexes the report modes need. Applied after main.sql on new databases and
-- as the step to version 2 on older ones, so every statement must be idempotent
-- (IF NOT EXISTS, DROP ... IF EXISTS before CREATE).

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
