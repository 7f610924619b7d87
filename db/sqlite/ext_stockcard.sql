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

-- Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor again, written so that SQLite can merge it into a query that reads a
-- few of its columns: the crossing of articles and warehouses (pr_crosstab) reads the code, description, unit,
-- category, cost, warehouse and stock of every row here and so computes those columns only. The view itself must
-- keep its shape (queries that read all its columns get the types they always got), so this one gives the very same
-- rows, column for column, in the columns of the same names:
--   * the children's sums under their parent come first. There is no GROUP BY (a grouping part keeps SQLite from
--     merging the union): each group of children's rows (parent code as written, warehouse under the codes'
--     collation) is the row of its first child in the children's index (IX_STK_STOCK_HIJOS), the one with no
--     earlier child of that parent in that warehouse, as the grouping took it, and its stock is the sum of the
--     group, added up in the index's order as the grouping adds it;
--   * every part gives each column the affinity and collation the view's first part gives it (SQLite merges a
--     union only when its parts agree): the parent's code is text under the codes' collation, and the stock of a
--     group is read as a number;
--   * the articles' own rows come second, so that the columns describe themselves by the stock and article
--     tables as the first part of the view does; each article is joined to its category once, before its stock
--     rows (CROSS JOIN keeps that order: an article typed is still found by its code, through the join);
--   * kelo_parte says which part a row comes from (1 the articles' own stock, 2 the children's sums, as the view
--     lists them) and kelo_stock is the stock as the view gives it (a whole sum of decimal quantities stays a
--     decimal number; Stock as a number may read it as a whole one).
DROP VIEW IF EXISTS Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor_Plana;
CREATE VIEW Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor_Plana AS
SELECT CAST(CASE WHEN instr(s.IDARTICULO, '|') > 1 THEN CASE WHEN trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) = '' THEN substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1) ELSE printf('%25s', trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1))) END END AS VARCHAR(25)) COLLATE KELOCI AS IdArticulo, a.ID, a.Descripcion, a.presentacion, a.IdUnidad, a.idTipo, a.idRubro, a.IdFamilia, a.CodigoBarra, a.CODIGOBARRADUN, a.CODIGOBARRA1, a.CODIGOBARRA2, a.CODIGOBARRA3, a.CODIGOBARRA4, a.UD_TTE, a.UMCB1, a.UMCB2, a.UMCB3, a.UMCB4, a.CuentaProveedor, a.CodigoArtProveedor, a.Costo, a.Moneda, a.fhultimocosto, a.fhalta, a.precio1, a.precio2, a.precio3, a.precio4, a.precio5, a.precio6, a.precio7, a.precio8, a.TasaIVA, a.Exento, a.Pesable, a.UsaSerie, a.UsaLote, a.Suspendido, a.no_controla_stock, a.perecedero, a.Largo, a.TalleDefault, a.PuntoPedido, a.RutaImagen, a.Imagen, a.DesdeTrigger, s.IDDEPOSITO AS Deposito,
    CAST((SELECT CASE WHEN typeof(SUM(t.STOCK)) = 'integer' THEN SUM(t.STOCK) ELSE round(SUM(t.STOCK), 4) END FROM STK_STOCK t WHERE instr(t.IDARTICULO, '|') > 0 AND CASE WHEN instr(t.IDARTICULO, '|') > 1 THEN CASE WHEN trim(substr(t.IDARTICULO, 1, instr(t.IDARTICULO, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(t.IDARTICULO, 1, instr(t.IDARTICULO, '|') - 1)) = '' THEN substr(t.IDARTICULO, 1, instr(t.IDARTICULO, '|') - 1) ELSE printf('%25s', trim(substr(t.IDARTICULO, 1, instr(t.IDARTICULO, '|') - 1))) END END = CASE WHEN instr(s.IDARTICULO, '|') > 1 THEN CASE WHEN trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) = '' THEN substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1) ELSE printf('%25s', trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1))) END END AND t.IDDEPOSITO = s.IDDEPOSITO) AS NUMERIC) AS Stock,
    r.Descripcion AS descRubro, NULL AS idarticulo_padre, 2 AS kelo_parte,
    (SELECT CASE WHEN typeof(SUM(t.STOCK)) = 'integer' THEN SUM(t.STOCK) ELSE round(SUM(t.STOCK), 4) END FROM STK_STOCK t WHERE instr(t.IDARTICULO, '|') > 0 AND CASE WHEN instr(t.IDARTICULO, '|') > 1 THEN CASE WHEN trim(substr(t.IDARTICULO, 1, instr(t.IDARTICULO, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(t.IDARTICULO, 1, instr(t.IDARTICULO, '|') - 1)) = '' THEN substr(t.IDARTICULO, 1, instr(t.IDARTICULO, '|') - 1) ELSE printf('%25s', trim(substr(t.IDARTICULO, 1, instr(t.IDARTICULO, '|') - 1))) END END = CASE WHEN instr(s.IDARTICULO, '|') > 1 THEN CASE WHEN trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) = '' THEN substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1) ELSE printf('%25s', trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1))) END END AND t.IDDEPOSITO = s.IDDEPOSITO) AS kelo_stock
FROM STK_STOCK s JOIN V_MA_ARTICULOS a ON a.IdArticulo = CASE WHEN instr(s.IDARTICULO, '|') > 1 THEN CASE WHEN trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) = '' THEN substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1) ELSE printf('%25s', trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1))) END END
LEFT JOIN V_TA_RUBROS r ON r.idRubro = a.idRubro
WHERE instr(s.IDARTICULO, '|') > 0
    AND NOT EXISTS (SELECT 1 FROM STK_STOCK u WHERE instr(u.IDARTICULO, '|') > 0 AND CASE WHEN instr(u.IDARTICULO, '|') > 1 THEN CASE WHEN trim(substr(u.IDARTICULO, 1, instr(u.IDARTICULO, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(u.IDARTICULO, 1, instr(u.IDARTICULO, '|') - 1)) = '' THEN substr(u.IDARTICULO, 1, instr(u.IDARTICULO, '|') - 1) ELSE printf('%25s', trim(substr(u.IDARTICULO, 1, instr(u.IDARTICULO, '|') - 1))) END END = CASE WHEN instr(s.IDARTICULO, '|') > 1 THEN CASE WHEN trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1)) = '' THEN substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1) ELSE printf('%25s', trim(substr(s.IDARTICULO, 1, instr(s.IDARTICULO, '|') - 1))) END END
        AND u.IDDEPOSITO = s.IDDEPOSITO AND u.IDARTICULO < s.IDARTICULO)
UNION ALL
SELECT s.IDARTICULO, a.ID, a.Descripcion, a.presentacion, a.IdUnidad, a.idTipo, a.idRubro, a.IdFamilia, a.CodigoBarra, a.CODIGOBARRADUN, a.CODIGOBARRA1, a.CODIGOBARRA2, a.CODIGOBARRA3, a.CODIGOBARRA4, a.UD_TTE, a.UMCB1, a.UMCB2, a.UMCB3, a.UMCB4, a.CuentaProveedor, a.CodigoArtProveedor, a.Costo, a.Moneda, a.fhultimocosto, a.fhalta, a.precio1, a.precio2, a.precio3, a.precio4, a.precio5, a.precio6, a.precio7, a.precio8, a.TasaIVA, a.Exento, a.Pesable, a.UsaSerie, a.UsaLote, a.Suspendido, a.no_controla_stock, a.perecedero, a.Largo, a.TalleDefault, a.PuntoPedido, a.RutaImagen, a.Imagen, a.DesdeTrigger, s.IDDEPOSITO, s.STOCK, r.Descripcion, NULL, 1, +s.STOCK
FROM V_MA_ARTICULOS a LEFT JOIN V_TA_RUBROS r ON r.idRubro = a.idRubro
CROSS JOIN STK_STOCK s ON a.IdArticulo = s.IDARTICULO
WHERE instr(s.IDARTICULO, '|') = 0;

-- Every article code the movements hold (one row for the codes that differ only in case and trailing blanks), kept
-- by the movements' triggers; codes no movement holds any more may stay, they find no movement. The size/colour
-- stock view below starts the movements of a code here: the code's article (its base unit) is looked up once per
-- code instead of once per movement, so the card of a busy article and the opening balance before a date (a
-- grouping over the view, which SQLite reads as a subquery computing every column) no longer seek the article
-- for each of their rows. A program that loads movements with the triggers set aside fills the table again.
CREATE TABLE IF NOT EXISTS STK_MV_CODIGOS (
    IDARTICULO VARCHAR(25) COLLATE KELOCI NOT NULL CONSTRAINT len_IDARTICULO CHECK (length(IDARTICULO) <= 25),
    PRIMARY KEY (IDARTICULO)
) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS TR_MV_STOCK_CODIGOS AFTER INSERT ON MV_STOCK
WHEN NOT EXISTS (SELECT 1 FROM STK_MV_CODIGOS c WHERE c.IDARTICULO = NEW.IDARTICULO)
BEGIN
    INSERT INTO STK_MV_CODIGOS (IDARTICULO) VALUES (NEW.IDARTICULO);
END;
CREATE TRIGGER IF NOT EXISTS TR_MV_STOCK_CODIGOS_UPDATE AFTER UPDATE OF IDARTICULO ON MV_STOCK
WHEN NOT EXISTS (SELECT 1 FROM STK_MV_CODIGOS c WHERE c.IDARTICULO = NEW.IDARTICULO)
BEGIN
    INSERT INTO STK_MV_CODIGOS (IDARTICULO) VALUES (NEW.IDARTICULO);
END;
INSERT INTO STK_MV_CODIGOS (IDARTICULO)
SELECT d.IDARTICULO FROM (SELECT DISTINCT IDARTICULO FROM MV_STOCK) d
WHERE NOT EXISTS (SELECT 1 FROM STK_MV_CODIGOS c WHERE c.IDARTICULO = d.IDARTICULO);

-- The size/colour stock view (as ext_speed.sql writes it, the same rows and columns): its first part reaches the
-- movements of a code through STK_MV_CODIGOS, the code's article joined to the code (never to each movement), and
-- reads the movements last, so that their index still gives them in date order.
DROP VIEW IF EXISTS VT_V_MV_STOCK_CodigoPadre_TalleColor;
CREATE VIEW VT_V_MV_STOCK_CodigoPadre_TalleColor AS
SELECT m.ID, m.IDARTICULO, m.IDDEPOSITO, m.FECHA, m.TC, m.IDCOMPROBANTE, m.IdComplemento, m.ITEM, m.CANTIDAD, m.CANTIDADUD, m.IDUNIDAD, m.PRECIOVENTA, m.NROLOTE, m.NROSERIE, m.CUENTAPROVEEDOR, m.UNEGOCIO, m.IDMOTIVOSTOCK, m.IDDEPOSITO_DESTINO, m.TC_ORIGEN, m.IDCOMPROBANTE_ORIGEN, m.CANT_BL, m.ANULADO, m.USUARIO, a.IdUnidad AS IdUnidadBase, m.IDARTICULO AS IdArticuloHijo
FROM STK_MV_CODIGOS k LEFT JOIN V_MA_ARTICULOS a ON a.IdArticulo = k.IDARTICULO
CROSS JOIN MV_STOCK m ON m.IDARTICULO = k.IDARTICULO
WHERE instr(m.IDARTICULO, '|') = 0
UNION ALL
SELECT m.ID, CAST(CASE WHEN instr(a.IdArticulo, '|') > 1 THEN CASE WHEN trim(substr(a.IdArticulo, 1, instr(a.IdArticulo, '|') - 1)) GLOB '*[^0-9]*' OR trim(substr(a.IdArticulo, 1, instr(a.IdArticulo, '|') - 1)) = '' THEN substr(a.IdArticulo, 1, instr(a.IdArticulo, '|') - 1) ELSE printf('%25s', trim(substr(a.IdArticulo, 1, instr(a.IdArticulo, '|') - 1))) END END AS VARCHAR(25)) COLLATE KELOCI AS IDARTICULO, m.IDDEPOSITO, m.FECHA, m.TC, m.IDCOMPROBANTE, m.IdComplemento, m.ITEM, m.CANTIDAD, m.CANTIDADUD, m.IDUNIDAD, m.PRECIOVENTA, m.NROLOTE, m.NROSERIE, m.CUENTAPROVEEDOR, m.UNEGOCIO, m.IDMOTIVOSTOCK, m.IDDEPOSITO_DESTINO, m.TC_ORIGEN, m.IDCOMPROBANTE_ORIGEN, m.CANT_BL, m.ANULADO, m.USUARIO, a.IdUnidad AS IdUnidadBase, m.IDARTICULO AS IdArticuloHijo
FROM V_MA_ARTICULOS a JOIN MV_STOCK m ON m.IDARTICULO = a.IdArticulo
WHERE instr(a.IdArticulo, '|') > 0;

-- The stock rows of a warehouse by article: the balances of all articles with a warehouse typed (mode 6, the lots
-- of modes 7 and 8), ordered by the article's code as the stock rows write it, read that warehouse's rows here in
-- that order instead of every article and then a sort of the whole list.
CREATE INDEX IF NOT EXISTS IX_STK_STOCK_DEPOSITO ON STK_STOCK (IDDEPOSITO, IDARTICULO);
